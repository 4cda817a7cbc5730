#pragma once
// A narrow scroll bar (12 points) drawing no images: it can fill its whole
// bounds with one colour (then no slot and no arrows are painted) and paints
// its knob as an even light-blue rounded rectangle.
//
// Qt keeps the scrolling and the mouse handling; without a fill colour the
// style paints the slot and the arrows and this class the knob.

#include <QColor>
#include <QRectF>
#include <QScrollBar>

class MGScroller : public QScrollBar {
  Q_OBJECT
 public:
  explicit MGScroller(QWidget* parent = nullptr);

  static qreal scrollerWidth() { return 12.0; }
  static qreal scrollerWidthForControlSize(int controlSize) {
    (void)controlSize;
    return scrollerWidth();
  }
  // The knob colour (63, 179, 244).
  static QColor knobColor();
  static constexpr qreal kKnobCornerRadius = 5.0;

  QColor currentColor() const { return currentColor_; }
  void setCurrentColor(const QColor& c);

  // The rectangle painted for the knob rectangle `knob`: a knob wider than
  // 25 points counts as horizontal. `legacyInsets` chooses the insets of the
  // older scroll bars, which do not depend on the fill colour.
  static QRectF knobPaintRect(const QRectF& knob, bool legacyInsets, bool colorSet);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  void drawKnob(QPainter* painter);

 private:
  QRectF knobRect() const;

  QColor currentColor_;
  bool trackingKnob_ = false;
};
