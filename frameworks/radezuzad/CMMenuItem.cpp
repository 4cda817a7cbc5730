#include "CMMenuItem.h"

#include "CMMenu.h"

#include <QKeySequence>

CMMenuItem::CMMenuItem() = default;

CMMenuItem::CMMenuItem(const QString& title, const QString& action, const QString& keyEquivalent)
    : title_(title), action_(action), keyEquivalent_(keyEquivalent) {}

CMMenuItem::~CMMenuItem() = default;

CMMenuItemPtr CMMenuItem::menuItemWithTitle(const QString& title, const QString& action,
                                             const QString& keyEquivalent) {
  return std::make_shared<CMMenuItem>(title, action, keyEquivalent);
}

CMMenuItemPtr CMMenuItem::menuItemWithTitle(const QString& title, const QString& action,
                                             Action handler, const QString& keyEquivalent) {
  auto item = std::make_shared<CMMenuItem>(title, action, keyEquivalent);
  item->handler_ = std::move(handler);
  return item;
}

CMMenuItemPtr CMMenuItem::separatorItem() {
  auto item = std::make_shared<CMMenuItem>();
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

void CMMenuItem::setTitle(const QString& title) {
  title_ = title;
}

void CMMenuItem::setImage(const QImage& image) {
  image_ = image;
}

void CMMenuItem::setState(int state) {
  state_ = (state == OffState || state == MixedState) ? state : OnState;
}

void CMMenuItem::setAction(const QString& action, Action handler) {
  action_ = action;
  handler_ = std::move(handler);
}

CMMenu* CMMenuItem::menu() const {
  return menu_.lock().get();
}

void CMMenuItem::setSubmenu(const CMMenuPtr& submenu) {
  if (submenu == submenu_) return;
  // A menu cannot hang below itself: refuse a submenu that holds (at any
  // depth) the menu this item sits in.
  if (submenu) {
    if (CMMenu* own = menu()) {
      for (CMMenu* m = own; m; m = m->supermenu()) {
        if (m == submenu.get()) return;
      }
    }
    if (submenu->supermenu() && submenu->supermenu() != menu()) return;  // belongs elsewhere
  }
  if (submenu_) submenu_->supermenu_.reset();
  submenu_ = submenu;
  if (submenu_) submenu_->supermenu_ = menu_;
}

static int keyForCharacter(QChar c) {
  switch (c.unicode()) {
    case '\r':
    case 0x03:
      return Qt::Key_Return;
    case '\n':
      return Qt::Key_Enter;
    case '\t':
      return Qt::Key_Tab;
    case 0x19:
      return Qt::Key_Backtab;
    case 0x1b:
      return Qt::Key_Escape;
    case 0x08:
    case 0x7f:
      return Qt::Key_Backspace;
    case ' ':
      return Qt::Key_Space;
    case 0xF700:
      return Qt::Key_Up;
    case 0xF701:
      return Qt::Key_Down;
    case 0xF702:
      return Qt::Key_Left;
    case 0xF703:
      return Qt::Key_Right;
    case 0xF727:
      return Qt::Key_Insert;
    case 0xF728:
      return Qt::Key_Delete;
    case 0xF729:
      return Qt::Key_Home;
    case 0xF72B:
      return Qt::Key_End;
    case 0xF72C:
      return Qt::Key_PageUp;
    case 0xF72D:
      return Qt::Key_PageDown;
    default:
      break;
  }
  if (c.unicode() >= 0xF704 && c.unicode() <= 0xF726) return Qt::Key_F1 + (c.unicode() - 0xF704);
  // Letters map to their upper-case key code; other printable characters
  // (digits, punctuation) are their own Latin-1/Unicode key code.
  return c.toUpper().unicode();
}

QKeyCombination CMMenuItem::keyCombinationForKeyEquivalent(const QString& key,
                                                           Qt::KeyboardModifiers mask) {
  if (key.size() != 1) return QKeyCombination(Qt::Key_unknown);
  const QChar c = key.at(0);
  Qt::KeyboardModifiers mods =
      mask & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (c.isLetter() && c.isUpper()) mods |= Qt::ShiftModifier;
  return QKeyCombination(mods, Qt::Key(keyForCharacter(c)));
}

QKeyCombination CMMenuItem::keyEquivalentCombination() const {
  return keyCombinationForKeyEquivalent(keyEquivalent_, keyMask_);
}

QString CMMenuItem::keyEquivalentDisplayText() const {
  const QKeyCombination combo = keyEquivalentCombination();
  if (combo.key() == Qt::Key_unknown) return {};
  return QKeySequence(combo).toString(QKeySequence::NativeText);
}

bool CMMenuItem::matchesKeyEquivalent(int key, Qt::KeyboardModifiers modifiers) const {
  if (separator_) return false;
  const QKeyCombination combo = keyEquivalentCombination();
  if (combo.key() == Qt::Key_unknown) return false;
  const Qt::KeyboardModifiers relevant =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  int pressed = key;
  if (pressed == Qt::Key_Enter && combo.key() == Qt::Key_Return) pressed = Qt::Key_Return;
  return pressed == int(combo.key()) && relevant == combo.keyboardModifiers();
}
