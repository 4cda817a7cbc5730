#pragma once
// A pop-up menu made from a frameless window instead of the system menu:
// rows (EditMenuItem) stacked from the top, a white rounded panel behind
// them (EditMenuBgView) or a list box (BoxView, optionally scrolling), the
// chosen row's action sent on release, and a delegate told when the menu
// opens and closes.
//
// Three kinds, made by the init functions:
// - initWithView: the given view as the whole content on a "#f5f8fa"
//   background, 20 points kept free at the left of every row; it stays open
//   when another window becomes active.
// - initWithImage: the image tiled as the background (transparent without
//   one) and the white panel; closes when it stops being the active window.
// - initWithSize: a transparent background and a BoxView, inside a vertical
//   scroll area when asked; closes when it stops being the active window.
// Every kind closes on Escape and through hideMenu/dropDown. It does not
// close by itself after a choice; the action's receiver closes it.
//
// Geometry: the functions below work as the menu's layout is defined, with
// y growing upwards (window content from its bottom edge, screen from the
// bottom of the primary screen); the BoxView alone runs top-down. The
// widget converts when it places children and itself on screen.
//
// Rows belong to the menu: rows it makes, and rows handed to addItem or
// resetItems, become its children; rows taken out of the window stay with
// the menu (hidden) until it is destroyed.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

#include "EditMenuDelegate.h"
#include "SkinTypes.h"

class BoxView;
class EditMenuBgView;
class EditMenuItem;
class QScrollArea;

namespace editmenu {

// Colour from "#"-prefixed six-digit hexadecimal text: trimmed and
// upper-cased; at 6 characters or more a leading "0X", then a leading "#",
// is dropped; exactly 6 hexadecimal digits left give that opaque colour,
// anything else the clear colour (transparent black).
QColor colorWithHexString(const QString& text);

// The background of a hovered row: device RGB (9, 141, 255).
inline QColor selectionBlue() { return QColor(9, 141, 255); }

}  // namespace editmenu

class EditMenu : public QWidget, public EditMenuDelegate {
  Q_OBJECT

 public:
  static constexpr qreal kRowHeight = 30;

  // nullptr for a null view. The menu takes the view over.
  static std::unique_ptr<EditMenu> initWithView(QWidget* view);
  // The image's size, or `size` without an image.
  static std::unique_ptr<EditMenu> initWithImage(const QImage& image, const QSizeF& size);
  static std::unique_ptr<EditMenu> initWithSize(const QSizeF& size, bool isScroll);

  ~EditMenu() override;

  // A new row placed below the rows already there (nullptr for a null title).
  EditMenuItem* addItemWithTitle(const QString& title, QObject* target, SkinAction action);
  // A new row appended to the list only (not placed in the window).
  EditMenuItem* addItemTarget(const QString& title, QObject* target, SkinAction action);
  // Appends and places a row or separator (nothing for nullptr).
  void addItem(EditMenuItem* row);
  // Appends and places a separator row.
  void addSeparator();
  // Replaces every row; the window takes the rows' total height.
  void resetItems(const QList<EditMenuItem*>& rows);
  // Lays the rows out as a list in the BoxView (nothing without one).
  void arrangeFrame();

  int numberOfItems() const { return int(items_.size()); }
  EditMenuItem* menuItemAtIndex(int index) const;
  EditMenuItem* itemAtIndex(int index) const { return menuItemAtIndex(index); }
  // Index of that very row; NSNotFound when it is not in the list.
  int indexOfItemWithObjectValue(const EditMenuItem* row) const;
  // Gives the first row with that title the hover look.
  void selectItemWithValue(const QString& title);
  void cancelAllSelected();
  // Empties the list; the rows stay where they are in the window.
  void removeAllItems();
  // Takes every row out of the window, then empties the list.
  void removeAllItemsView();

  QPointF anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(const QPointF& anchor) { anchorPoint_ = anchor; }
  qreal knobWidth() const { return knobWidth_; }
  void setKnobWidth(qreal width) { knobWidth_ = width; }
  EditMenuDelegate* delegate() const { return delegate_; }
  void setDelegate(EditMenuDelegate* delegate) { delegate_ = delegate; }

  // Opens the menu with the anchor point at `screenPoint` (screen
  // coordinates, y up from the bottom of the primary screen).
  void popUpAtPoint(const QPointF& screenPoint);
  // Hides the menu, then tells the delegate.
  void hideMenu();
  // hideMenu when the menu is shown.
  void dropDown();
  // The Escape key.
  void cancelOperation() { dropDown(); }

  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return false; }
  bool isExcludedFromWindowsMenu() const { return true; }
  bool worksWhenModal() const { return true; }
  // Whether the menu closes when it stops being the active window.
  bool closesOnResignKey() const { return observesResignKey_; }

  QWidget* view() const { return view_; }
  EditMenuBgView* bgView() const { return bgView_; }
  BoxView* boxView() const { return boxView_; }
  QScrollArea* scrollView() const { return scrollView_; }
  bool isScroll() const { return isScroll_; }

  // A child's frame in content coordinates (y up from the window's bottom).
  QRectF contentFrameOf(const QWidget* child) const;
  void setContentFrame(QWidget* child, const QRectF& frame);

  // Geometry, y up. A row placed below rows of total height `heightAbove`
  // (counted from the top edge) in a window of `window` size.
  static QRectF rowFrame(const QSizeF& window, qreal knobWidth, qreal heightAbove, qreal rowHeight);
  // The panel after such a row: its x and width kept, reaching from the top
  // edge to 4 points below the row.
  static QRectF panelFrame(const QRectF& panel, const QSizeF& window, qreal heightAbove,
                           qreal rowHeight);
  // The list box: 30 high without rows, else 30 per row + 4; row `index` at
  // y 2 + 30 * index (top-down inside the box).
  static qreal arrangedBoxHeight(int count);
  static QRectF arrangedRowFrame(int index, qreal boxWidth, qreal knobWidth);
  // The window's frame on screen when opened at `point`: its top-left corner
  // at (point.x - anchor.x, point.y + anchor.y).
  static QRectF popUpFrame(const QPointF& point, const QPointF& anchor, const QSizeF& size);
  // A y-up screen frame in Qt's screen coordinates, given the primary
  // screen's geometry.
  static QRect toQtScreen(const QRectF& frame, const QRect& primaryScreen);
  static QRectF fromQtScreen(const QRect& frame, const QRect& primaryScreen);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Kind { View, Image, Size };
  EditMenu(Kind kind, const QSizeF& size);

  // The rows still alive, in order.
  QList<EditMenuItem*> liveItems() const;
  qreal heightOfItems() const;
  // Whether the row is in the window and contains the point (menu
  // coordinates).
  bool rowContains(const EditMenuItem* row, const QPointF& menuPos) const;
  void placeInContent(EditMenuItem* row, const QRectF& frame);
  void updatePanel(qreal heightAbove, qreal rowHeight);
  QWidget* spareHolder();

  Kind kind_;
  QPointer<QWidget> view_;
  QList<QPointer<EditMenuItem>> items_;
  QPointF anchorPoint_;
  qreal knobWidth_ = 0;
  EditMenuBgView* bgView_ = nullptr;
  bool isScroll_ = false;
  BoxView* boxView_ = nullptr;
  QScrollArea* scrollView_ = nullptr;
  EditMenuDelegate* delegate_ = nullptr;
  bool observesResignKey_ = false;
  bool hiding_ = false;
  QColor backgroundColor_;
  QImage backgroundImage_;
  QWidget* spare_ = nullptr;
};
