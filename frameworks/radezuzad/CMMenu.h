#pragma once
// A custom menu: an ordered list of CMMenuItem that pops up as a frameless
// window drawn by us (CMMenuWindow).
//
// Create menus with std::make_shared<CMMenu>(...): a menu hands its items a
// weak reference to itself, and a shown menu keeps itself alive until it
// closes.
//
// Index lookups answer -1 when nothing matches; itemAtIndex answers nullptr
// for an index out of range.
//
// Choosing an item (with the mouse, the keyboard, its key equivalent, or
// performActionForItemAtIndex): the menu's owner gets onCMMenuItemPerformAction
// first, then the item's action runs: its handler, else the named action goes
// to the item's target (CMMenuTarget::performCMMenuAction), else to the owner.
//
// Before a menu is shown every item is validated (validateItem): the item's
// target, then the menu's owner, then its delegate are asked
// validateCMMenuItem and, when that gives no answer, validateMenuItem; the
// first answer wins. Without any answer the item's own enabled flag decides.
// Separators are never enabled.

#include "CMMenuItem.h"
#include "CMMenuTarget.h"

#include <QFont>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QWidget;
class CMMenuWindow;

class CMMenu : public std::enable_shared_from_this<CMMenu> {
public:
  CMMenu();
  explicit CMMenu(const QString& title);
  ~CMMenu();

  CMMenu(const CMMenu&) = delete;
  CMMenu& operator=(const CMMenu&) = delete;

  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }

  // --- items ---
  // Appends an item. An item that sits in another menu leaves that menu
  // first; an item already in this menu moves to the end. nullptr is ignored.
  void addItem(const CMMenuItemPtr& item);
  // Makes an item (CMMenuItem::menuItemWithTitle) and appends it.
  CMMenuItemPtr addItemWithTitle(const QString& title, const QString& action,
                                 const QString& keyEquivalent);
  CMMenuItemPtr addItemWithTitle(const QString& title, const QString& action,
                                 CMMenuItem::Action handler, const QString& keyEquivalent);
  // Makes an item with a title and a tag, no action and no key equivalent, and
  // appends it.
  CMMenuItemPtr addItemWithTitleTag(const QString& title, int tag);
  // Appends a separator.
  void addSeparator();
  // Inserts at index (clamped to 0..numberOfItems). The animation flag is
  // accepted for callers that pass it; menus change without animation.
  void insertItem(const CMMenuItemPtr& item, int index, bool animate = false);
  void removeItem(const CMMenuItemPtr& item, bool animate = false);
  void removeItem(CMMenuItem* item, bool animate = false);
  // Out-of-range indices are ignored.
  void removeItemAtIndex(int index, bool animate = false);
  void removeAllItems();

  const std::vector<CMMenuItemPtr>& itemArray() const { return items_; }
  int numberOfItems() const { return int(items_.size()); }

  CMMenuItemPtr itemAtIndex(int index) const;
  CMMenuItemPtr itemWithTitle(const QString& title) const;
  CMMenuItemPtr itemWithTag(int tag) const;

  int indexOfItem(const CMMenuItem* item) const;
  int indexOfItem(const CMMenuItemPtr& item) const { return indexOfItem(item.get()); }
  int indexOfItemWithTitle(const QString& title) const;
  int indexOfItemWithTag(int tag) const;
  int indexOfItemWithRepresentedObject(const QVariant& object) const;
  int indexOfItemWithSubmenu(const CMMenu* submenu) const;

  // The menu whose item holds this menu as its submenu, or nullptr.
  CMMenu* supermenu() const;

  // --- owner and delegate (not kept alive by the menu) ---
  CMMenuTarget* owner() const { return owner_.get(); }
  void setOwner(CMMenuTarget* owner) { owner_ = CMMenuTargetRef(owner); }
  CMMenuTarget* delegate() const { return delegate_.get(); }
  void setDelegate(CMMenuTarget* delegate) { delegate_ = CMMenuTargetRef(delegate); }

  // --- look ---
  double minimumWidth() const { return minimumWidth_; }
  void setMinimumWidth(double width) { minimumWidth_ = width < 0 ? 0 : width; }
  QFont font() const;
  void setFont(const QFont& font) { font_ = font; hasFont_ = true; }

  // --- validation and choosing ---
  // Whether the item may be chosen now (see the top of this file).
  bool validateItem(CMMenuItem* item) const;
  // Runs the choice of the item at index as if the user had chosen it (owner
  // first, then the action), without showing the menu and without
  // validation. Separators and out-of-range indices do nothing.
  void performActionForItemAtIndex(int index);
  // Chooses the first enabled item (after validation) whose key equivalent
  // matches, searching submenus too. Answers whether one was chosen.
  bool performKeyEquivalent(int key, Qt::KeyboardModifiers modifiers);

  // --- showing ---
  // Shows the menu with its top-left corner at location, given in the view's
  // own coordinates (y grows downward), moved as needed to stay on the
  // screen; without a view the location is in screen coordinates. Returns
  // when the menu has closed, after the chosen item (if any) has been
  // performed; answers whether an item was chosen. An empty menu, or a menu
  // that is already shown, is not shown.
  bool popUpContextMenuAtLocation(const QPointF& location, QWidget* view);
  // Closes the shown menu (and its open submenus) without a choice.
  void cancelTracking();
  bool isShown() const { return window_ != nullptr; }
  // The window of the shown menu, or nullptr.
  CMMenuWindow* window() const { return window_; }

private:
  friend class CMMenuItem;
  friend class CMMenuWindow;

  void attach(const CMMenuItemPtr& item);
  void detach(const CMMenuItemPtr& item);
  bool contains(const CMMenu* menu) const;  // this menu or a submenu below it
  void performChoice(CMMenuItem* item);

  QString title_;
  std::vector<CMMenuItemPtr> items_;
  CMMenuTargetRef owner_;
  CMMenuTargetRef delegate_;
  double minimumWidth_ = 0;
  QFont font_;
  bool hasFont_ = false;
  std::weak_ptr<CMMenu> supermenu_;
  CMMenuWindow* window_ = nullptr;
  CMMenuItemPtr pendingChoice_;  // handed over by the closing window
};
