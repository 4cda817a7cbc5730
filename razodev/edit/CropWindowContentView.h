#pragma once
// The crop overlay's content view: transparent, it dims (black at half
// opacity) everything outside the crop rectangle when dimming is on. A
// zero-sized rectangle draws nothing. Coordinates are the view's own (y
// grows downwards).

#include <QRectF>
#include <QWidget>

class CropWindowContentView : public QWidget {
  Q_OBJECT

 public:
  // Zero rectangle, no dimming.
  explicit CropWindowContentView(QWidget* parent = nullptr);
  CropWindowContentView(const QRect& frame, QWidget* parent);

  QRectF cropRect() const { return cropRect_; }
  void setCropRect(const QRectF& rect);  // redraws
  bool needOutFade() const { return needFade_; }
  void setNeedOutFade(bool fade);  // redraws

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF cropRect_;
  bool needFade_ = false;
};
