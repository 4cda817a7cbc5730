#pragma once
// What the title field of a list row asks and tells its owner. Both
// operations are optional: the default bodies answer "no opinion" and do
// nothing.

#include <optional>

class TWEditTitle;

class TWEditTitleDelegate {
 public:
  virtual ~TWEditTitleDelegate() = default;
  // Asked on every click: may the field be edited now? nullopt: not
  // answered, and a click then never makes the field editable.
  virtual std::optional<bool> twEditTitleShouldBeginEdit(TWEditTitle* field) {
    (void)field;
    return std::nullopt;
  }
  // Editing ended: Return or Enter, Tab, Escape (the text is back to what it
  // was), or the field lost the keyboard focus.
  virtual void controlTextDidEndEditing(TWEditTitle* field) { (void)field; }
};
