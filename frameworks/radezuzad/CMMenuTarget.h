#pragma once
// What a menu item's target, a menu's owner and a menu's delegate may answer.
//
// Every operation is optional: the default bodies answer "no opinion"
// (std::nullopt) or do nothing. An object derives from this class to be
// handed to CMMenuItem::setTarget, CMMenu::setOwner or CMMenu::setDelegate.
//
// Menus and items never keep a target alive; they hold a weak reference that
// lapses by itself when the target is destroyed, so a target needs no
// explicit detaching.

#include <QString>

#include <memory>
#include <optional>

class CMMenu;
class CMMenuItem;

class CMMenuTarget {
public:
  CMMenuTarget() : alive_(std::make_shared<char>(0)) {}
  CMMenuTarget(const CMMenuTarget&) : alive_(std::make_shared<char>(0)) {}
  CMMenuTarget& operator=(const CMMenuTarget&) { return *this; }
  virtual ~CMMenuTarget() = default;

  // Asked first before a menu is shown: may the item be chosen?
  virtual std::optional<bool> validateCMMenuItem(CMMenuItem* item) {
    (void)item;
    return std::nullopt;
  }
  // Asked when validateCMMenuItem gave no answer.
  virtual std::optional<bool> validateMenuItem(CMMenuItem* item) {
    (void)item;
    return std::nullopt;
  }

  // Sent to a menu's owner when one of the menu's items is chosen.
  virtual void onCMMenuItemPerformAction(CMMenuItem* item) { (void)item; }

  // An item's action given only by name (e.g. "playVideo:") arrives here when
  // the item has no handler of its own. Answers whether the action was known.
  virtual bool performCMMenuAction(const QString& action, CMMenuItem* sender) {
    (void)action;
    (void)sender;
    return false;
  }

  // Sent to a menu's delegate (and to its owner) around showing the menu.
  virtual void menuWillOpen(CMMenu* menu) { (void)menu; }
  virtual void menuDidClose(CMMenu* menu) { (void)menu; }

  // Lapses when this object is destroyed (used by menus and items).
  std::weak_ptr<void> cmMenuTargetLifetime() const { return alive_; }

private:
  std::shared_ptr<char> alive_;
};

// A non-owning reference to a CMMenuTarget that answers nullptr once the
// target has been destroyed.
class CMMenuTargetRef {
public:
  CMMenuTargetRef() = default;
  CMMenuTargetRef(CMMenuTarget* target)  // NOLINT: implicit on purpose
      : target_(target), lifetime_(target ? target->cmMenuTargetLifetime() : std::weak_ptr<void>()) {}
  CMMenuTarget* get() const { return (target_ && !lifetime_.expired()) ? target_ : nullptr; }

private:
  CMMenuTarget* target_ = nullptr;
  std::weak_ptr<void> lifetime_;
};
