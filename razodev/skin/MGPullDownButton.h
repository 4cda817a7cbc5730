#pragma once
// A skinned button that opens a custom menu (CMMenu) and shows the chosen
// item's title, with the item operations of a pop-up button: add, insert,
// remove, find and select items by index, title or tag. The button is the
// menu's owner and is told of the chosen item; its look is its cell
// (MGPullDownButtonCell).
//
// Selection and title move together: every change of the selection goes
// through setSelectedItem, which sets the title, which tells the delegate
// when the text changed. Indices are always asked of the menu.
//
// Not found is answered as NSNotFound (SkinTypes.h).

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CMMenuTarget.h"
#include "MGPullDownButtonCell.h"
#include "NotificationCenter.h"
#include "SkinTypes.h"

class MGPullDownButton;

// Told when the title of a pull-down button changes. The notification is
// handed over directly (never posted); its name is
// "PullDownButtonTitleDidChangeNotification" and its object the button.
class MGPullDownButtonDelegate {
 public:
  virtual ~MGPullDownButtonDelegate() = default;
  virtual void titleDidChange(const platform::Notification& notification) { (void)notification; }
};

class MGPullDownButton : public QAbstractButton, public CMMenuTarget {
  Q_OBJECT

 public:
  static const QString kTitleDidChangeNotification;

  explicit MGPullDownButton(QWidget* parent = nullptr);
  ~MGPullDownButton() override;

  MGPullDownButtonCell* cell() { return &cell_; }
  const MGPullDownButtonCell* cell() const { return &cell_; }

  // ---- menu ----
  CMMenuPtr cmmenu() const { return cmmenu_; }
  // When the menu differs from the current one: keeps it, lets the old one
  // go, becomes its owner and selects its item 0 (nothing selected for an
  // empty menu or nullptr).
  void setCmmenu(const CMMenuPtr& menu);

  void addItemWithTitle(const QString& title);
  void addItemsWithTitles(const QStringList& titles);
  void insertItemWithTitle(const QString& title, int index);
  void removeItemWithTitle(const QString& title);
  void removeItemAtIndex(int index);
  void removeAllItems();

  std::vector<CMMenuItemPtr> itemArray() const;
  int numberOfItems() const;
  // NSNotFound for a null argument, without a menu, or when not found.
  int indexOfItem(const CMMenuItemPtr& item) const;
  int indexOfItemWithTitle(const QString& title) const;
  // The menu's answer (negative when no item has the tag); NSNotFound
  // without a menu.
  int indexOfItemWithTag(int tag) const;
  CMMenuItemPtr itemAtIndex(int index) const;
  CMMenuItemPtr itemWithTitle(const QString& title) const;
  CMMenuItemPtr lastItem() const;
  QStringList itemTitles() const;
  // A null string when the index is out of range.
  QString itemTitleAtIndex(int index) const;

  // ---- selection ----
  // Selects the item only when it belongs to the menu.
  void selectItem(const CMMenuItemPtr& item);
  void selectItemAtIndex(int index);
  void selectItemWithTitle(const QString& title);
  // Selects the first item with the tag and answers true; otherwise answers
  // false and leaves the selection.
  bool selectItemWithTag(int tag);
  CMMenuItemPtr selectedItem() const { return selectedItem_; }
  int selectedTag() const;
  int indexOfSelectedItem() const;
  // A null string without a selection.
  QString titleOfSelectedItem() const;
  void setSelectedItem(const CMMenuItemPtr& item);

  // The menu tells its owner of the chosen item; separators are never
  // selected.
  void onCMMenuItemPerformAction(CMMenuItem* item) override;

  // ---- title and look ----
  QString title() const { return cell_.title(); }
  void setTitle(const QString& title);
  void setTitleColor(const QColor& color);
  void setIconStyle(qint64 style);
  // Colour of the attributed title (nothing for an invalid colour or an
  // empty title); the cell's title colours decide what is drawn.
  void changeTextColor(const QColor& color);
  QColor attributedTitleColor() const { return attributedTitleColor_; }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color) { textColor_ = color; }

  bool mouseInside() const { return mouseInside_; }
  void setMouseInside(bool inside);

  MGPullDownButtonDelegate* delegate() const { return delegate_; }
  void setDelegate(MGPullDownButtonDelegate* delegate) { delegate_ = delegate; }

  // The button's own action, sent with the button when it is clicked.
  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  SkinAction action() const { return action_; }
  void setAction(SkinAction action) { action_ = std::move(action); }

  // Where the menu shows: its top-left corner at the button's lower-left
  // corner, in the coordinates of `view` (the parent, or the button itself
  // when it has none).
  QPointF menuLocation(QWidget** view);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MGPullDownButtonCell cell_;
  CMMenuPtr cmmenu_;
  CMMenuItemPtr selectedItem_;
  QColor textColor_;
  QColor attributedTitleColor_;
  bool mouseInside_ = false;
  MGPullDownButtonDelegate* delegate_ = nullptr;
  QPointer<QObject> target_;
  SkinAction action_;
};
