#pragma once
// A short list of text rows on a three-part background picture (a bubble
// with an arrow), with a hover highlight and a press that reports the row to
// a delegate. The first row added is shown at the top.
//
// Geometry is in the view's coordinates with y growing upwards from its
// bottom edge; rows are counted in display order from the bottom (row 0 is
// the row added last). Painting and events convert at the boundary.
// Without all three pictures the rows are drawn on white.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

class MTArrowPopViewDelegate;

class MTArrowPopView : public QWidget {
  Q_OBJECT

 public:
  // Each non-empty name is looked up as a named image, else as a slice of
  // the main atlas.
  MTArrowPopView(const QString& headPath, const QString& bodyPath, const QString& tailPath,
                 bool isVertical, QWidget* parent = nullptr);
  ~MTArrowPopView() override;

  // Adds a row (an empty text is ignored) above the rows already there.
  void addOneRowString(const QString& text);
  // Rows in display order (bottom first).
  QStringList rowStrings() const { return rowStringArray_; }

  MTArrowPopViewDelegate* delegate() const { return delegate_; }
  void setDelegate(MTArrowPopViewDelegate* delegate) { delegate_ = delegate; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QImage headImg() const { return headImg_; }
  void setHeadImg(const QImage& image);
  QImage bodyImg() const { return bodyImg_; }
  void setBodyImg(const QImage& image);
  QImage tailImg() const { return tailImg_; }
  void setTailImg(const QImage& image);

  // The highlighted row (display order) and whether one is highlighted.
  int downRow() const { return nDownRow_; }
  bool isMouseDown() const { return bMouseDown_; }

  // Geometry (y up). Row i's band, its text rectangle, and the display row
  // under a point's y.
  static QRectF rowRect(int displayRow, qreal width);
  static QRectF rowTextRect(int displayRow, qreal width);
  static int rowAtY(qreal y);
  // The index reported for a display row among `count` rows (the order the
  // rows were added); -1 when the row is not one of them.
  static int reportedRow(int displayRow, int count);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRectF toWidget(const QRectF& r) const;
  qreal yUp(const QPointF& widgetPos) const { return height() - widgetPos.y(); }

  QImage headImg_, bodyImg_, tailImg_;
  bool bVertical_ = false;
  bool bMouseDown_ = false;
  int nDownRow_ = 0;
  QStringList rowStringArray_;
  MTArrowPopViewDelegate* delegate_ = nullptr;
  int type_ = 0;
};
