#include "CMMenu.h"

#include "CMMenuWindow.h"
#include "IM_Logger.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

CMMenu::CMMenu() = default;

CMMenu::CMMenu(const QString& title) : title_(title) {}

CMMenu::~CMMenu() {
  for (const auto& item : items_) {
    item->menu_.reset();
    if (item->submenu_) item->submenu_->supermenu_.reset();
  }
  if (window_) {
    // Only reachable when the window no longer holds the menu (it keeps a
    // strong reference while it lives); forget it without touching it.
    window_ = nullptr;
  }
}

QFont CMMenu::font() const {
  return hasFont_ ? font_ : QApplication::font();
}

CMMenu* CMMenu::supermenu() const {
  return supermenu_.lock().get();
}

bool CMMenu::contains(const CMMenu* menu) const {
  if (menu == this) return true;
  for (const auto& item : items_) {
    if (item->submenu_ && item->submenu_->contains(menu)) return true;
  }
  return false;
}

void CMMenu::attach(const CMMenuItemPtr& item) {
  item->menu_ = weak_from_this();
  if (item->submenu_) item->submenu_->supermenu_ = weak_from_this();
}

void CMMenu::detach(const CMMenuItemPtr& item) {
  item->menu_.reset();
  if (item->submenu_) item->submenu_->supermenu_.reset();
}

// ---------------------------------------------------------------- items

void CMMenu::addItem(const CMMenuItemPtr& item) {
  insertItem(item, numberOfItems());
}

CMMenuItemPtr CMMenu::addItemWithTitle(const QString& title, const QString& action,
                                       const QString& keyEquivalent) {
  auto item = CMMenuItem::menuItemWithTitle(title, action, keyEquivalent);
  addItem(item);
  return item;
}

CMMenuItemPtr CMMenu::addItemWithTitle(const QString& title, const QString& action,
                                       CMMenuItem::Action handler, const QString& keyEquivalent) {
  auto item = CMMenuItem::menuItemWithTitle(title, action, std::move(handler), keyEquivalent);
  addItem(item);
  return item;
}

CMMenuItemPtr CMMenu::addItemWithTitleTag(const QString& title, int tag) {
  auto item = CMMenuItem::menuItemWithTitle(title, QString(), QString());
  item->setTag(tag);
  addItem(item);
  return item;
}

void CMMenu::addSeparator() {
  addItem(CMMenuItem::separatorItem());
}

void CMMenu::insertItem(const CMMenuItemPtr& item, int index, bool animate) {
  (void)animate;
  if (!item) return;
  // A submenu that holds this menu would make a loop.
  if (item->submenu_ && item->submenu_->contains(this)) {
    IM_Logger::share().error("%s refused: the item's submenu holds the menu", __PRETTY_FUNCTION__);
    return;
  }
  CMMenuItemPtr keep = item;  // the caller's reference may be one of ours
  if (CMMenu* old = item->menu()) {
    if (old == this) {
      const int at = indexOfItem(item.get());
      if (at >= 0) {
        items_.erase(items_.begin() + at);
        if (at < index) --index;
      }
    } else {
      old->removeItem(item);
    }
  }
  index = std::clamp(index, 0, numberOfItems());
  items_.insert(items_.begin() + index, keep);
  attach(keep);
}

void CMMenu::removeItem(const CMMenuItemPtr& item, bool animate) {
  removeItem(item.get(), animate);
}

void CMMenu::removeItem(CMMenuItem* item, bool animate) {
  const int at = indexOfItem(item);
  if (at >= 0) removeItemAtIndex(at, animate);
}

void CMMenu::removeItemAtIndex(int index, bool animate) {
  (void)animate;
  if (index < 0 || index >= numberOfItems()) return;
  CMMenuItemPtr item = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  detach(item);
}

void CMMenu::removeAllItems() {
  std::vector<CMMenuItemPtr> old;
  old.swap(items_);
  for (const auto& item : old) detach(item);
}

CMMenuItemPtr CMMenu::itemAtIndex(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[size_t(index)];
}

CMMenuItemPtr CMMenu::itemWithTitle(const QString& title) const {
  return itemAtIndex(indexOfItemWithTitle(title));
}

CMMenuItemPtr CMMenu::itemWithTag(int tag) const {
  return itemAtIndex(indexOfItemWithTag(tag));
}

int CMMenu::indexOfItem(const CMMenuItem* item) const {
  if (!item) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return int(i);
  }
  return -1;
}

int CMMenu::indexOfItemWithTitle(const QString& title) const {
  if (title.isNull()) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->separator_ && items_[i]->title_ == title) return int(i);
  }
  return -1;
}

int CMMenu::indexOfItemWithTag(int tag) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->tag_ == tag) return int(i);
  }
  return -1;
}

int CMMenu::indexOfItemWithRepresentedObject(const QVariant& object) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->representedObject_ == object) return int(i);
  }
  return -1;
}

int CMMenu::indexOfItemWithSubmenu(const CMMenu* submenu) const {
  if (!submenu) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->submenu_.get() == submenu) return int(i);
  }
  return -1;
}

// ---------------------------------------------------------------- choosing

// The owner of a menu, or of the nearest menu above it that has one.
static CMMenuTarget* effectiveOwner(const CMMenu* menu) {
  for (const CMMenu* m = menu; m; m = m->supermenu()) {
    if (CMMenuTarget* owner = m->owner()) return owner;
  }
  return nullptr;
}

bool CMMenu::validateItem(CMMenuItem* item) const {
  if (!item || item->isSeparatorItem()) return false;
  CMMenuTarget* asked[3] = {item->target(), effectiveOwner(this), delegate()};
  for (int i = 0; i < 3; ++i) {
    CMMenuTarget* t = asked[i];
    if (!t) continue;
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || asked[j] == t;
    if (seen) continue;
    if (auto answer = t->validateCMMenuItem(item)) return *answer;
    if (auto answer = t->validateMenuItem(item)) return *answer;
  }
  return item->isEnabled();
}

void CMMenu::performChoice(CMMenuItem* item) {
  if (!item || item->isSeparatorItem()) return;
  // An action may drop the last outside reference to the item or the menu.
  CMMenuItemPtr keep = item->weak_from_this().lock();
  auto self = weak_from_this().lock();
  CMMenu* home = item->menu() ? item->menu() : this;
  CMMenuTarget* owner = effectiveOwner(home);
  if (owner) owner->onCMMenuItemPerformAction(item);
  if (auto handler = item->actionHandler()) {
    handler(item);
    return;
  }
  if (item->action().isEmpty()) return;
  CMMenuTarget* receiver = item->target();
  if (!receiver) receiver = effectiveOwner(home);
  if (!receiver || !receiver->performCMMenuAction(item->action(), item)) {
    IM_Logger::share().debug("%s nobody performs %s", __PRETTY_FUNCTION__,
                             qUtf8Printable(item->action()));
  }
}

void CMMenu::performActionForItemAtIndex(int index) {
  CMMenuItemPtr item = itemAtIndex(index);
  if (!item || item->isSeparatorItem()) return;
  performChoice(item.get());
}

bool CMMenu::performKeyEquivalent(int key, Qt::KeyboardModifiers modifiers) {
  const std::vector<CMMenuItemPtr> items = items_;
  for (const auto& item : items) {
    if (item->separator_) continue;
    if (item->submenu_) {
      if (item->submenu_->performKeyEquivalent(key, modifiers)) return true;
      continue;
    }
    if (item->matchesKeyEquivalent(key, modifiers) && validateItem(item.get())) {
      performChoice(item.get());
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- showing

namespace {

// Gives the keyboard back to `window`, which had it when a menu opened over
// it. The pop-up took the window system's activation (Qt keeps its own
// active window while a pop-up is up) and nothing hands it back when the
// pop-up is destroyed: the window system is left without a focus window.
// Worse, where the pop-up's activation is still queued when the menu closes
// (a menu closed at once), it arrives for a window that is gone and
// deactivates the whole application, so that nothing has the keyboard.
// Asking for `window`'s activation again queues behind such a late one.
// A window that another one was activated over meanwhile is left alone.
void handKeyboardBack(const QPointer<QWidget>& window) {
  if (!window || !window->isVisible() || !window->windowHandle()) return;
  QWindow* focus = QGuiApplication::focusWindow();
  if (focus && focus != window->windowHandle()) return;
  QWidget* active = QApplication::activeWindow();
  if (active && active != window) return;
  window->activateWindow();
}

}  // namespace

bool CMMenu::popUpContextMenuAtLocation(const QPointF& location, QWidget* view) {
  if (items_.empty() || window_) return false;
  std::shared_ptr<CMMenu> self = weak_from_this().lock();
  if (!self) {
    IM_Logger::share().error("%s a menu must be made with std::make_shared", __PRETTY_FUNCTION__);
    return false;
  }

  CMMenuTargetRef delegateRef = delegate_;
  CMMenuTargetRef ownerRef = owner_;
  if (CMMenuTarget* d = delegateRef.get()) d->menuWillOpen(this);
  if (CMMenuTarget* o = ownerRef.get(); o && o != delegateRef.get()) o->menuWillOpen(this);
  if (items_.empty()) return false;  // the delegate may have emptied it

  QPoint global = location.toPoint();
  if (view) global = view->mapToGlobal(location).toPoint();

  // The window that has the keyboard now gets it back when the menu is gone.
  const QPointer<QWidget> keyboardWindow = QApplication::activeWindow();
  QPointer<CMMenuWindow> window = new CMMenuWindow(self, nullptr);
  window_ = window;
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->popUpAt(global);
  if (window) loop.exec();

  // The window deletes itself when it closes; it hands its choice over
  // before (see CMMenuWindow::closeEvent).
  window_ = nullptr;
  handKeyboardBack(keyboardWindow);
  CMMenuItemPtr chosen = std::move(pendingChoice_);
  pendingChoice_.reset();

  if (CMMenuTarget* d = delegateRef.get()) d->menuDidClose(this);
  if (CMMenuTarget* o = ownerRef.get(); o && o != delegateRef.get()) o->menuDidClose(this);
  if (chosen) {
    CMMenu* home = chosen->menu() ? chosen->menu() : this;
    home->performChoice(chosen.get());
  }
  return chosen != nullptr;
}

void CMMenu::cancelTracking() {
  if (window_) window_->closeAll();
}
