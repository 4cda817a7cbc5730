#pragma once
// A scroll bar drawn entirely from loose image files of the application:
// the track, the two arrow buttons in two arrangements (both arrows together
// at the far end, or one at each end) each with a pressed look, a cap for the
// near end while the arrows are together, and a knob in three pieces.
//
// Qt keeps the scrolling, the part rectangles and the mouse handling; the
// scroller only paints. The image set (vertical or horizontal) is chosen at
// the first paint by the bar's orientation and kept for its life. Images are
// read once per class and shared by every scroller of the class. A missing
// image falls back as follows: no track or no knob start cap: the style
// paints that part; no knob middle or end cap, no arrow: that piece is left
// out; no end cap: only the cap is left out.
//
// Geometry is in the bar's own coordinates (y grows downwards).

#include <QImage>
#include <QRectF>
#include <QScrollBar>
#include <QSizeF>
#include <QStyle>

class QStyleOptionSlider;

class MyScroller : public QScrollBar {
  Q_OBJECT
 public:
  // The thirteen images of one orientation.
  struct ImageSet {
    QImage increase, increaseHighlight, decrease, decreaseHighlight;
    QImage knobMid, knobLeft, knobRight, background;
    QImage nincrease, nincreaseHighlight, ndecrease, ndecreaseHighlight;
    QImage arrowOtherSiderEndPart;
  };
  // The 26 images shared by the scrollers of one class.
  struct ImageCache {
    ImageSet vertical;
    ImageSet horizontal;
  };

  explicit MyScroller(QWidget* parent = nullptr);
  MyScroller(const QRect& frame, QWidget* parent = nullptr);
  ~MyScroller() override;

  // File base names ("<name>.png") of the thirteen images of an orientation,
  // in the order of ImageSet.
  static QStringList imageFileNames(bool horizontal);
  // Reads the 26 images by name (null where a file is missing).
  static ImageCache loadImageCache();

  QImage increaseImage() const { return images_.increase; }
  void setIncreaseImage(const QImage& i) { images_.increase = i; }
  QImage increaseHightlightImage() const { return images_.increaseHighlight; }
  void setIncreaseHightlightImage(const QImage& i) { images_.increaseHighlight = i; }
  QImage decreaseImage() const { return images_.decrease; }
  void setDecreaseImage(const QImage& i) { images_.decrease = i; }
  QImage decreaseHightlightImage() const { return images_.decreaseHighlight; }
  void setDecreaseHightlightImage(const QImage& i) { images_.decreaseHighlight = i; }
  QImage nincreaseImage() const { return images_.nincrease; }
  void setNincreaseImage(const QImage& i) { images_.nincrease = i; }
  QImage nincreaseHightlightImage() const { return images_.nincreaseHighlight; }
  void setNincreaseHightlightImage(const QImage& i) { images_.nincreaseHighlight = i; }
  QImage ndecreaseImage() const { return images_.ndecrease; }
  void setNdecreaseImage(const QImage& i) { images_.ndecrease = i; }
  QImage ndecreaseHightlightImage() const { return images_.ndecreaseHighlight; }
  void setNdecreaseHightlightImage(const QImage& i) { images_.ndecreaseHighlight = i; }
  QImage arrowOtherSiderEndPartImage() const { return images_.arrowOtherSiderEndPart; }
  void setArrowOtherSiderEndPartImage(const QImage& i) { images_.arrowOtherSiderEndPart = i; }
  QImage knobMidImage() const { return images_.knobMid; }
  void setKnobMidImage(const QImage& i) { images_.knobMid = i; }
  QImage knobLeftImage() const { return images_.knobLeft; }
  void setKnobLeftImage(const QImage& i) { images_.knobLeft = i; }
  QImage knobRightImage() const { return images_.knobRight; }
  void setKnobRightImage(const QImage& i) { images_.knobRight = i; }
  QImage background() const { return images_.background; }
  void setBackground(const QImage& i) { images_.background = i; }

  // Takes the image set of the bar's orientation from the class cache,
  // unless the increment image is already set.
  void initImage();
  bool isHorizontal() const;
  bool isArrowTogether() const;

  // ---- geometry ----
  // Two arrows sit together when their rectangles' origins lie at most the
  // decrement arrow's length + 5 apart along the bar.
  static bool arrowsTogether(const QRectF& decrement, const QRectF& increment, bool horizontal);
  // Where an arrow image of size `img` is drawn for its part rectangle `r`.
  static QRectF arrowRect(bool decrement, bool together, bool horizontal, const QRectF& r,
                          const QSizeF& img);
  // Where the near-end cap goes, for the decrement part `r`.
  static QRectF endCapRect(bool horizontal, const QRectF& r, const QSizeF& cap);
  // The knob rectangle after the vertical adjustment (none when horizontal).
  static QRectF adjustedKnobRect(const QRectF& knob, bool horizontal, bool together);
  struct KnobPieces {
    QRectF start, middle, end;
  };
  // Destinations of the knob's start cap, middle and end cap.
  static KnobPieces knobPieces(const QRectF& knob, bool horizontal, const QSizeF& left,
                               const QSizeF& mid, const QSizeF& right);

  // Part under the pressed mouse (QStyle::SC_None when none).
  QStyle::SubControl hitPart() const { return hitPart_; }
  // Rectangle of a part as the style lays it out for the current state;
  // empty for the knob while the range is empty (nothing to scroll).
  QRectF partRect(QStyle::SubControl part) const;

  // Logs a rectangle (diagnostics).
  virtual void showRect(const QRectF& rect) const;

 protected:
  // The cache of this class; subclasses keep their own.
  virtual const ImageCache& imageCache() const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  void drawKnobSlot(QPainter* painter, const QRectF& slot);
  void drawArrow(QPainter* painter, bool decrement);
  void drawKnob(QPainter* painter);
  // Lets the style paint the given parts only.
  void drawStyleParts(QPainter* painter, QStyle::SubControls parts);

 private:
  void styleOption(QStyleOptionSlider* option) const;

  ImageSet images_;
  QStyle::SubControl hitPart_ = QStyle::SC_None;
};
