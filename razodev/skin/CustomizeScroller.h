#pragma once
// A scroll bar whose owner can paint the knob slot in a solid colour, with a
// track and a knob stretched from slices of the "window" atlas, a lit knob
// while the pointer is over the bar, or the style's own knob.
//
// Painting order: the slot first (colour fill, then the track in three
// pieces), then the bar the style's way around it: the style's arrows and
// this class's knob. The track image is not spread over the whole bar. The
// knob is not painted at all when it is shorter than 8 points either way,
// unless the style's knob is asked for. Hovering changes the knob only at
// the next repaint.
//
// Qt keeps the scrolling, part rectangles and mouse handling. Geometry is in
// the bar's own coordinates (y grows downwards).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QScrollBar>
#include <QSizeF>
#include <QStyle>
#include <QVector>

class CustomizeScroller : public QScrollBar {
  Q_OBJECT
 public:
  explicit CustomizeScroller(QWidget* parent = nullptr);
  CustomizeScroller(const QRect& frame, QWidget* parent = nullptr);

  // Slice names of the "window" atlas.
  static const QString kAtlas;
  static const QString kVerticalTrackSlice;
  static const QString kHorizontalTrackSlice;
  static const QString kKnobSlice;
  static const QString kKnobHighlightSlice;

  QImage increaseImage() const { return increase_; }
  void setIncreaseImage(const QImage& i) { increase_ = i; }
  QImage increaseHightlightImage() const { return increaseHighlight_; }
  void setIncreaseHightlightImage(const QImage& i) { increaseHighlight_ = i; }
  QImage decreaseImage() const { return decrease_; }
  void setDecreaseImage(const QImage& i) { decrease_ = i; }
  QImage decreaseHightlightImage() const { return decreaseHighlight_; }
  void setDecreaseHightlightImage(const QImage& i) { decreaseHighlight_ = i; }
  QImage knobImage() const { return knob_; }
  void setKnobImage(const QImage& i) { knob_ = i; }
  QImage knobHightlightImage() const { return knobHighlight_; }
  void setKnobHightlightImage(const QImage& i) { knobHighlight_ = i; }
  // The track; unless the owner sets one, the slice of the bar's orientation
  // at paint time.
  QImage bkImage() const;
  void setBkImage(const QImage& i);

  QColor slotColor() const { return slotColor_; }
  void setSlotColor(const QColor& c) { slotColor_ = c; }
  bool drawSlot() const { return drawSlot_; }
  void setDrawSlot(bool on) { drawSlot_ = on; }
  bool drawSystemKnob() const { return drawSystemKnob_; }
  void setDrawSystemKnob(bool on) { drawSystemKnob_ = on; }
  // The pointer is over the bar.
  bool isHighlighted() const { return highlight_; }

  bool isHorizontal() const { return orientation() == Qt::Horizontal; }

  // ---- geometry ----
  struct Piece {
    QRectF source;
    QRectF target;
  };
  // Cap length of a slice `length` points long: trunc((length - 1) / 2).
  static qreal capLength(qreal length);
  // Pieces of the track image `track` for the slot size `slot`; a horizontal
  // bar with no knob (`knobWidth` 0 or less) stretches the track's middle
  // over the whole slot. Placed from the slot's origin. Empty when the track
  // is empty or the slot has no area.
  static QVector<Piece> slotPieces(const QSizeF& track, const QSizeF& slot, bool horizontal,
                                   qreal knobWidth);
  // Pieces of the knob image `image` for the knob rectangle `knob`, centred
  // across the bar at the image's own thickness; empty when the knob is
  // shorter than 8 points either way.
  static QVector<Piece> knobPieces(const QSizeF& image, const QRectF& knob, bool horizontal);
  // Draws the pieces of `image` (geometry in points; the image's pixel ratio
  // is taken into account). Pieces without area are skipped.
  static void drawPieces(QPainter* painter, const QImage& image, const QVector<Piece>& pieces);

  // The slices of the "window" atlas: the track of an orientation and the
  // knob, plain or lit; null images while the atlas is missing.
  static QImage trackSlice(bool horizontal);
  static QImage knobSlice(bool highlighted);

  // Rectangle of a part as the style lays it out; empty for the knob while
  // the range is empty (nothing to scroll).
  QRectF partRect(QStyle::SubControl part) const;

  // Logs a rectangle (diagnostics).
  void showRect(const QRectF& rect) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  void drawKnobSlot(QPainter* painter, const QRectF& slot);
  void drawKnob(QPainter* painter);
  // Draws one arrow from the four arrow images (only when all are set).
  void drawArrow(QPainter* painter, bool decrement);
  void drawStyleParts(QPainter* painter, QStyle::SubControls parts);

 private:
  void initImage();

  QImage increase_, increaseHighlight_, decrease_, decreaseHighlight_;
  QImage knob_, knobHighlight_, bkImage_;
  bool bkImageSet_ = false;
  QColor slotColor_;
  bool drawSlot_ = false;
  bool highlight_ = false;
  bool drawSystemKnob_ = false;
  QStyle::SubControl hitPart_ = QStyle::SC_None;
};
