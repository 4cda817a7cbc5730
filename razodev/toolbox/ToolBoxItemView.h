#pragma once
// One tile of the toolbox page: an icon, a title and a one-line
// description in a rounded frame. The pointer over the tile lightens it, a
// press darkens it; a single click released inside the tile sends the click
// action (a double click and a release outside send nothing).
//
// Main thread only.

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include "ActionView.h"
#include "AttributedString.h"

class QAbstractAnimation;

class ToolBoxItemView : public ActionView {
  Q_OBJECT

 public:
  explicit ToolBoxItemView(QWidget* parent = nullptr);
  ~ToolBoxItemView() override;

  QImage favicon() const { return favicon_; }
  void setFavicon(const QImage& favicon);
  AttributedString title() const { return title_; }
  void setTitle(const AttributedString& title);
  AttributedString subTitle() const { return subTitle_; }
  void setSubTitle(const AttributedString& subTitle);
  unsigned itemType() const { return itemType_; }
  void setItemType(unsigned type) { itemType_ = type; }

  bool isEntered() const { return isEntered_; }
  bool isPressed() const { return isPressed_; }
  // The area a release must fall into: the tile's bounds.
  QRect clickRect() const { return clickRect_; }

  // Where a tile of `bounds` size draws its parts (view coordinates, y down).
  struct Layout {
    QRectF icon;  // empty without an icon
    QRectF title;
    QRectF subTitle;
  };
  static Layout layoutFor(const QSizeF& bounds, const QSizeF& iconSize,
                          const AttributedString& title, const AttributedString& subTitle);
  Layout layout() const;
  // The size a text takes in a column `width` wide: its natural size when
  // it fits (or is empty), else the column's width and a height of one line
  // per started column width plus 13.
  static QSizeF calcTextSize(const AttributedString& text, qreal width);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void stopAnimation();
  QSizeF iconSize() const;

  QImage favicon_;
  AttributedString title_;
  AttributedString subTitle_;
  QPointer<QAbstractAnimation> animation_;
  bool isEntered_ = false;
  bool isPressed_ = false;
  int clickCount_ = 0;
  QRect clickRect_;
  unsigned itemType_ = 0;
};
