#pragma once
// A small waiting animation: it shows its frames one after the other, by
// default the six "DownloadAnimcation-N" slices of the main skin. The
// options window runs it while a page is being analysed.
//
// startAnimationWithDuration() plays all frames once per `seconds`,
// `repeatCount` times (startAnimation(): 0.5 s, endlessly). Once started,
// the view holds its animation until stopAnimation(): a finished run leaves
// it on its last frame, and starting again needs a stopAnimation() first;
// starting while it runs restarts it. Main thread only.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <climits>

class QTimer;
class MGAnimationView;

class MGAnimationViewDelegate {
 public:
  virtual ~MGAnimationViewDelegate() = default;
  virtual void animationDidStart(MGAnimationView* view) { (void)view; }
  virtual void animationDidStop(MGAnimationView* view, bool finished) {
    (void)view;
    (void)finished;
  }
};

class MGAnimationView : public QWidget {
  Q_OBJECT
 public:
  explicit MGAnimationView(QWidget* parent = nullptr);
  ~MGAnimationView() override;

  // Space left free around the frame (left, top, right, bottom as x, y,
  // width, height); the view repaints when it changes.
  QRectF fillMargins() const { return fillMargins_; }
  void setFillMargins(const QRectF& margins);

  void setAnimationImages(const QList<QImage>& images);
  QList<QImage> animationImages() const { return images_; }

  void setDelegate(MGAnimationViewDelegate* delegate) { delegate_ = delegate; }
  MGAnimationViewDelegate* delegate() const { return delegate_; }

  void startAnimation() { startAnimationWithDuration(0.5, INT_MAX); }
  void startAnimationWithDuration(double seconds, int repeatCount);
  bool isAnimating() const;
  void stopAnimation();

  // The frame shown now (tests).
  int currentFrame() const { return frame_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void advance();

  QRectF fillMargins_;
  MGAnimationViewDelegate* delegate_ = nullptr;
  QList<QImage> images_;
  QTimer* timer_ = nullptr;
  bool hasAnimation_ = false;
  int frame_ = 0;
  int repeatsLeft_ = 0;
};
