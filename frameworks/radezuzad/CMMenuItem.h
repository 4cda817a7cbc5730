#pragma once
// One entry of a custom menu (CMMenu): a titled item or a separator.
//
// Items are shared objects (std::shared_ptr): a menu keeps the items it
// holds, and callers may keep items of their own (a remembered entry, a
// button's selected item) beyond the menu's lifetime.
//
// Actions: an item carries an action name (the selector text, e.g.
// "playVideo:"; empty means no action) and optionally a handler
// (std::function) that runs when the item is chosen. Without a handler the
// named action goes to the target's CMMenuTarget::performCMMenuAction, or to
// the menu's owner when the item has no target.

#include "CMMenuTarget.h"

#include <QImage>
#include <QKeyCombination>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class CMMenu;
class CMMenuItem;

using CMMenuItemPtr = std::shared_ptr<CMMenuItem>;
using CMMenuPtr = std::shared_ptr<CMMenu>;

class CMMenuItem : public std::enable_shared_from_this<CMMenuItem> {
public:
  using Action = std::function<void(CMMenuItem* sender)>;

  // Check-mark states.
  static constexpr int OffState = 0;
  static constexpr int OnState = 1;
  static constexpr int MixedState = -1;

  CMMenuItem();
  CMMenuItem(const QString& title, const QString& action, const QString& keyEquivalent);
  ~CMMenuItem();

  CMMenuItem(const CMMenuItem&) = delete;
  CMMenuItem& operator=(const CMMenuItem&) = delete;

  // A new item with a title, an action name (may be empty) and a key
  // equivalent (may be empty).
  static CMMenuItemPtr menuItemWithTitle(const QString& title, const QString& action,
                                         const QString& keyEquivalent);
  // The same with a handler that runs when the item is chosen.
  static CMMenuItemPtr menuItemWithTitle(const QString& title, const QString& action,
                                         Action handler, const QString& keyEquivalent);
  // A new separator item.
  static CMMenuItemPtr separatorItem();

  bool isSeparatorItem() const { return separator_; }

  QString title() const { return title_; }
  void setTitle(const QString& title);

  QImage image() const { return image_; }
  void setImage(const QImage& image);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // OffState, OnState or MixedState; any other value is taken as OnState.
  int state() const { return state_; }
  void setState(int state);

  // The item's own enabled flag. What the user can choose is decided when the
  // menu is shown (CMMenu::validateItem), with this flag as the last word.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  QVariant representedObject() const { return representedObject_; }
  void setRepresentedObject(const QVariant& object) { representedObject_ = object; }

  CMMenuTarget* target() const { return target_.get(); }
  void setTarget(CMMenuTarget* target) { target_ = CMMenuTargetRef(target); }

  QString action() const { return action_; }
  void setAction(const QString& action) { action_ = action; }
  void setAction(const QString& action, Action handler);
  Action actionHandler() const { return handler_; }
  void setActionHandler(Action handler) { handler_ = std::move(handler); }
  // An action name or a handler is set.
  bool hasAction() const { return !action_.isEmpty() || bool(handler_); }

  // The key equivalent: a single character ("s", "S", "\r", "\x7f", ...) or
  // a function-key character; empty for none. An upper-case letter implies
  // the Shift key, as usual for menus.
  QString keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(const QString& key) { keyEquivalent_ = key; }
  // Modifiers that go with the key equivalent; Ctrl (the command key) by default.
  Qt::KeyboardModifiers keyEquivalentModifierMask() const { return keyMask_; }
  void setKeyEquivalentModifierMask(Qt::KeyboardModifiers mask) { keyMask_ = mask; }
  // The key combination of the key equivalent (Qt::Key_unknown without one).
  QKeyCombination keyEquivalentCombination() const;
  // Text shown at the right of the item ("Ctrl+Shift+S"), empty without one.
  QString keyEquivalentDisplayText() const;
  // Whether a key press (key and modifiers as Qt reports them) is this item's
  // key equivalent.
  bool matchesKeyEquivalent(int key, Qt::KeyboardModifiers modifiers) const;

  // Turns a key-equivalent text and its modifier mask into a key combination.
  static QKeyCombination keyCombinationForKeyEquivalent(const QString& key,
                                                        Qt::KeyboardModifiers mask);

  CMMenuPtr submenu() const { return submenu_; }
  void setSubmenu(const CMMenuPtr& submenu);
  bool hasSubmenu() const { return bool(submenu_); }

  // The menu that holds this item, or nullptr.
  CMMenu* menu() const;

private:
  friend class CMMenu;

  QString title_;
  QImage image_;
  int tag_ = 0;
  int state_ = OffState;
  bool enabled_ = true;
  bool separator_ = false;
  QVariant representedObject_;
  CMMenuTargetRef target_;
  QString action_;
  Action handler_;
  QString keyEquivalent_;
  Qt::KeyboardModifiers keyMask_ = Qt::ControlModifier;
  CMMenuPtr submenu_;
  std::weak_ptr<CMMenu> menu_;
};
