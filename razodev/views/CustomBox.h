#pragma once
// A flat box: a colour, optionally rounded with some corners squared off by
// an edge mask (the bits of BackgroundView), and a one-point line along its
// top edge. No title and no border. Geometry in the box's unflipped
// coordinates (y up from the bottom edge).

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

class CustomBox : public QWidget {
 public:
  // What a drawing pass paints, in the box's unflipped coordinates.
  struct Layout {
    QRectF area;
    bool rounded = false;
    qreal radius = 0;  // stored back into the box
    std::optional<QRectF> patch;
    std::optional<QRectF> topLine;
  };
  // Unlike BackgroundView, mask 3 is not special here (it squares the
  // strips like any other mask), only mask 15 leaves the shape fully
  // rounded; there is never an outline.
  static Layout boxLayout(const QSizeF& bounds, quint32 mask, qreal cornerRadius,
                          bool hasTopLineColor);

  explicit CustomBox(QWidget* parent = nullptr);

  // An invalid colour means "none" ((221, 221, 221) fill, no top line).
  // None of the setters redraws.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
  QColor topLineColor() const { return topLineColor_; }
  void setTopLineColor(const QColor& color) { topLineColor_ = color; }
  quint32 boundsToMask() const { return boundsToMask_; }
  void setBoundsToMask(quint32 mask) { boundsToMask_ = mask; }
  // 0 or less becomes 4 when a rounded box is drawn (and is kept).
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius) { cornerRadius_ = radius; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  virtual void drawBox(QPainter& painter);
  QRectF toWidget(const QRectF& r) const;

 private:
  QColor backgroundColor_;
  QColor topLineColor_;
  quint32 boundsToMask_ = 0;
  float cornerRadius_ = 0;
};
