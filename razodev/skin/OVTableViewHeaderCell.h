#pragma once
// The column header cell of the application's tables. It paints the whole
// header itself: in divider mode a gradient body with a 2-point white divider
// at the column's right edge; otherwise a fill colour with a light bottom line
// and an optional dark top line. The title has its own font, colour,
// alignment and left margin; an optional picture is centred in the header;
// the sort arrows come from the main atlas.
//
// Frames are in the header's own coordinates, which run top-down like a
// widget's: the minimum-y edge is the top.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

class OVTableViewHeaderCell {
 public:
  // A flat gradient: start colour at the top of the body, end colour at its bottom.
  struct Gradient {
    QColor start;
    QColor end;
  };

  // Hit results shared with the other table cells.
  enum HitResult : unsigned { HitNone = 0, HitContentArea = 1, HitEditableTextArea = 2, HitTrackableArea = 4 };

  // A text cell with the application's defaults (see the constants below).
  static OVTableViewHeaderCell textCell(const QString& title);
  // An image cell: the picture as its image and none of the text defaults.
  static OVTableViewHeaderCell imageCell(const QImage& image);

  static constexpr int kDefaultSortType = 2;
  static QColor defaultTextColor() { return QColor(59, 59, 59); }
  static QColor defaultBackgroundColor() { return QColor(78, 73, 74); }
  static QColor bottomLineColor() { return QColor(221, 221, 221); }
  static QColor topLineColor() { return QColor(53, 50, 50); }
  static QString ascendingArrowSlice() { return QStringLiteral("RedArrow_Btn_Normal_"); }
  static QString descendingArrowSlice() { return QStringLiteral("IncArrow_Btn_Normal_"); }

  QString stringValue() const { return title_; }
  void setStringValue(const QString& title) { title_ = title; }
  QImage image() const { return image_; }

  int sortType() const { return sortType_; }
  // Stores the sort type and asks the header to repaint (drawing ignores it).
  void setSortType(int type);
  QColor headTextColor() const { return headTextColor_; }
  void setHeadTextColor(const QColor& c) { headTextColor_ = c; }
  QFont headTextFont() const { return headTextFont_; }
  void setHeadTextFont(const QFont& f) { headTextFont_ = f; }
  Qt::Alignment headTextAlignment() const { return headTextAlignment_; }
  void setHeadTextAlignment(Qt::Alignment a) { headTextAlignment_ = a & Qt::AlignHorizontal_Mask; }
  unsigned headTextMarginLeft() const { return headTextMarginLeft_; }
  void setHeadTextMarginLeft(unsigned margin) { headTextMarginLeft_ = margin; }
  std::optional<Gradient> backgroundGradient() const { return backgroundGradient_; }
  void setBackgroundGradient(const std::optional<Gradient>& g) { backgroundGradient_ = g; }
  QImage headImage() const { return headImage_; }
  void setHeadImage(const QImage& image) { headImage_ = image; }
  bool drawDivider() const { return drawDivider_; }
  void setDrawDivider(bool draw) { drawDivider_ = draw; }
  bool drawTopLine() const { return drawTopLine_; }
  void setDrawTopLine(bool draw) { drawTopLine_ = draw; }
  // The cell's own background colour; invalid means none.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }

  // Called with the cell whenever a stored property asks for a repaint.
  void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

  // Geometry, in the header's top-down coordinates.
  // The 1-point strip along the bottom edge and the rest above it.
  static QRectF bottomStrip(const QRectF& frame);
  static QRectF bodyAboveBottomStrip(const QRectF& frame);
  // The white divider: 2 points wide, reaching 1 point past the right edge.
  static QRectF dividerRect(const QRectF& frame);
  // The body the title and picture are placed in for this cell's mode.
  QRectF bodyRect(const QRectF& frame) const;
  // Where the title goes for a title `titleHeight` high.
  QRectF titleRect(const QRectF& frame, qreal titleHeight) const;
  // Where the header picture goes.
  QRectF headImageRect(const QRectF& frame) const;
  // Where the sort arrow goes: a 12-point square at the right, centred vertically.
  static QRectF sortIndicatorRectForBounds(const QRectF& frame);

  void drawWithFrame(QPainter* painter, const QRectF& frame) const { drawWithFrame(painter, frame, false); }
  void highlight(bool flag, QPainter* painter, const QRectF& frame) const { drawWithFrame(painter, frame, flag); }
  void drawWithFrame(QPainter* painter, const QRectF& frame, bool highlighted) const;
  // Draws the ascending or descending arrow slice at the sort indicator's
  // origin; the priority is not looked at.
  void drawSortIndicator(QPainter* painter, const QRectF& frame, bool ascending, int priority) const;

  // The standard header answers, with a log line each.
  unsigned hitTest(const QPointF& point, const QRectF& frame) const;
  bool trackMouse(const QPointF& point, const QRectF& frame) const;

 private:
  OVTableViewHeaderCell() = default;

  QString title_;
  QImage image_;
  int sortType_ = 0;
  QColor headTextColor_;
  QFont headTextFont_;
  Qt::Alignment headTextAlignment_ = Qt::AlignLeft;
  unsigned headTextMarginLeft_ = 0;
  std::optional<Gradient> backgroundGradient_;
  QImage headImage_;
  bool drawDivider_ = false;
  bool drawTopLine_ = false;
  QColor backgroundColor_;
  std::function<void()> repaint_;
};
