#pragma once
// The application's progress bar. With a background image it draws the
// background and fill slices of the main atlas in three parts; without one
// it draws flat colours. For waiting states it runs a frame animation (a
// timer stepping through twelve slices, 0.5 seconds a round) that replaces
// the bar's drawing while it runs.
//
// The fill: a value below 0.0001 draws nothing (flat drawing); a value
// within 1 of the maximum fills the whole bar; otherwise the fill covers
// value / (maximum - minimum) of the width less the insets. Equal minimum
// and maximum give no fraction: then no fill is drawn.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QColor>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <optional>

class MGProgressIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAnimationDurationMs = 500;

  explicit MGProgressIndicator(QWidget* parent = nullptr);
  ~MGProgressIndicator() override;

  // Kept (a change redraws); the drawing does not read them.
  QString backgroundName() const { return backgroundName_; }
  void setBackgroundName(const QString& name);
  QString fillName() const { return fillName_; }
  void setFillName(const QString& name);
  bool showProgressText() const { return showProgressText_; }
  void setShowProgressText(bool show);
  bool isIndeterminate() const { return indeterminate_; }
  void setIndeterminate(bool on) { indeterminate_ = on; }

  // Insets of the flat fill: x left, y bottom, width right, height top.
  QRectF fillMargins() const { return fillMargins_; }
  void setFillMargins(const QRectF& margins);
  double maxValue() const { return maxValue_; }
  void setMaxValue(double value);
  double minValue() const { return minValue_; }
  void setMinValue(double value);
  double doubleValue() const { return doubleValue_; }
  void setDoubleValue(double value);

  // The three-part images (by default the main atlas's slices) and cap width.
  QImage bgImage() const { return bgImage_; }
  void setBgImage(const QImage& image);
  QImage fillImage() const { return fillImage_; }
  void setFillImage(const QImage& image);
  float redianLength() const { return redianLength_; }

  // Frames of the waiting animation.
  const QVector<QImage>& animationImages() const { return animationImages_; }
  // Builds the default twelve frames (once) and takes the bar's slices.
  void initCoverAnimcationImages();
  // Replaces the frames by these slices of the atlas "Animation4", in order;
  // missing names are skipped.
  void setAnimationImages(const QStringList& sliceNames);
  // Replaces the frames by these images.
  void setAnimationFrames(const QVector<QImage>& frames) { animationImages_ = frames; }

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating_; }
  // Index of the frame shown now.
  int animationFrameIndex() const { return frameIndex_; }
  // Shows the next frame (the timer's step).
  void advanceAnimationFrame();

  // --- geometry (unflipped, y up) ----------------------------------------
  // The flat fill rectangle, or nothing when no fill is drawn.
  static std::optional<QRectF> flatFillRect(const QSizeF& bounds, double value, double minValue, double maxValue,
                                            const QRectF& margins);
  // The width of the three-part fill.
  static double imageFillWidth(double width, double value, double minValue, double maxValue, const QRectF& margins);
  static QColor flatBackgroundColor() { return QColor(154, 154, 154); }
  static QColor flatFillColor() { return QColor::fromRgbF(0.22f, 0.204f, 0.208f); }

  void drawContents(QPainter* painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawFlat(QPainter* painter) const;
  void drawRectByImage(QPainter* painter) const;

  QString backgroundName_;
  QString fillName_;
  bool showProgressText_ = false;
  bool indeterminate_ = false;
  QRectF fillMargins_;
  double maxValue_ = 100.0;
  double minValue_ = 0.0;
  double doubleValue_ = 0.0;
  QVector<QImage> animationImages_;
  QImage bgImage_;
  QImage fillImage_;
  float redianLength_ = 2.0f;
  bool animating_ = false;
  int frameIndex_ = 0;
  QTimer animationTimer_;
};
