#pragma once
// A translucent mask laid over a window's content while it waits: a 20 %
// black veil, an optional dark rounded square in the middle, a white spinner
// in the centre and a caption under it. The mask keeps clicks and keys from
// the views beneath it.
//
// Geometry works with y growing upwards from the bottom edge and is turned
// into widget coordinates where it is applied.

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "SpinningProgressIndicator.h"

class QLabel;

class SimpleHUDView : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kRoundRectSide = 128;
  static constexpr qreal kRoundRectRadius = 15;

  explicit SimpleHUDView(QWidget* parent = nullptr);

  // The spinner, made on first use; every call centres it in the current
  // bounds and makes it white.
  SpinningProgressIndicator* progressIndicator();
  // Replaces the spinner (the view takes it; the previous one is deleted).
  void setProgressIndicator(SpinningProgressIndicator* indicator);
  // The caption, made on first use under the spinner; it stays where it was
  // made, so size the view first.
  QLabel* lable();
  void setTitle(const QString& title);
  void setTitleColor(const QColor& color);

  // Starts the spinner and shows the caption; stopping does the reverse.
  void startAnimation();
  void stopAnimation();

  bool drawRoundRect() const { return drawRoundRect_; }
  void setDrawRoundRect(bool draw);

  // The rounded square (y up): 128 x 128 centred when the view is at least
  // 256 wide, else the zero rectangle.
  QRectF roundRectFrame() const { return roundRectFrameForBounds(size()); }
  static QRectF roundRectFrameForBounds(const QSizeF& bounds);
  // The spinner's side for a control size: 32 regular, 16 otherwise.
  static int indicatorSide(SpinningProgressIndicator::ControlSize size);
  static QRectF indicatorFrameForBounds(const QSizeF& bounds, int side);
  // The caption under the spinner, inside the square.
  static QRectF labelFrame(const QRectF& roundRect, const QRectF& indicatorFrame);

  // A rectangle of the y-up geometry in widget coordinates.
  QRectF toWidget(const QRectF& r) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPointer<SpinningProgressIndicator> progressIndicator_;
  QPointer<QLabel> label_;
  bool drawRoundRect_ = false;
};
