#pragma once
// Flat chrome of windows and pages: a view that fills itself with a colour,
// optionally rounded, with some corners squared off by an edge mask, an
// outline in the fully rounded modes and a one-point line along its bottom.
//
// Geometry is worked out by backgroundLayout() in the view's own drawing
// coordinates: y grows upwards from the bottom edge (so "minimum y" is the
// bottom) for BackgroundView, and downwards from the top for
// FlipBackgroundView, whose mask bits therefore name the flipped edges.

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QWidget>
#include <optional>

class BackgroundView : public QWidget {
 public:
  // Mask bits: each squares off the rounded shape along one edge strip.
  enum MaskBits : quint32 {
    MaskMinY = 1,  // the minimum-y strip (bottom unless flipped)
    MaskMaxY = 2,
    MaskMaxX = 4,
    MaskMinX = 8,
  };
  // The fill used while no background colour is set.
  static QColor defaultBackgroundColor() { return QColor(221, 221, 221); }
  static constexpr qreal kDefaultCornerRadius = 4.0;

  // What a drawing pass paints, in the view's drawing coordinates.
  struct Layout {
    QRectF area;                  // the filled area (bounds less the margin height)
    bool rounded = false;         // area filled as a rounded rectangle
    qreal radius = 0;             // its corner radius (stored back into the view)
    bool outline = false;         // stroke the rounded outline (masks 3 and 15 with a line colour)
    std::optional<QRectF> patch;  // filled over the rounded shape to square corners off
    std::optional<QRectF> bottomLine;
  };
  static Layout backgroundLayout(const QSizeF& bounds, quint32 mask, qreal cornerRadius,
                                 qreal marginHeight, bool hasBoundsLineColor,
                                 bool hasBottomLineColor);

  // The patch filled over a rounded area to square corners off, applied bit
  // by bit: 1 keeps the minimum-y strip `radius` high, 2 the maximum-y strip,
  // 4 the maximum-x strip `radius` wide, 8 the minimum-x strip; what is left
  // is the part of the area covering the corners to square. None when that
  // part is empty.
  static std::optional<QRectF> maskPatch(const QRectF& area, quint32 mask, qreal radius);

  explicit BackgroundView(QWidget* parent = nullptr);

  // An invalid colour means "none" (the default fill is used, no line drawn).
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color, bool display = true);
  QColor boundsLineColor() const { return boundsLineColor_; }
  void setBoundsLineColor(const QColor& color, bool display = true);
  QColor bottomLineColor() const { return bottomLineColor_; }
  void setBottomLineColor(const QColor& color, bool display = true);

  // Stored only; the next drawing uses them.
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius) { cornerRadius_ = radius; }
  quint32 boundsToMask() const { return boundsToMask_; }
  void setBoundsToMask(quint32 mask) { boundsToMask_ = mask; }
  float marginHeight() const { return marginHeight_; }
  void setMarginHeight(float height) { marginHeight_ = height; }

  // Whether y grows downwards in the view's drawing coordinates.
  virtual bool isFlipped() const { return false; }
  // Whether a press on the view may drag a window movable by its background.
  virtual bool mouseDownCanMoveWindow() const { return true; }

  // Maps a rectangle of the drawing coordinates to widget coordinates.
  QRectF toWidget(const QRectF& r) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  virtual void drawBackground(QPainter& painter);

 private:
  QColor backgroundColor_;
  QColor boundsLineColor_;
  QColor bottomLineColor_;
  quint32 boundsToMask_ = 0;
  float cornerRadius_ = 0;
  float marginHeight_ = 0;
};
