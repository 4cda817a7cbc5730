#pragma once
// What an edit menu tells the object that watches it. Both operations are
// optional (empty by default). The menu holds its delegate without owning
// it; a delegate detaches itself (setDelegate(nullptr)) before it goes away.

class EditMenu;

class EditMenuDelegate {
 public:
  virtual ~EditMenuDelegate() = default;
  // Before the menu is shown.
  virtual void editMenuWillOpen(EditMenu* menu) { (void)menu; }
  // After the menu has been hidden.
  virtual void editMenuWillClose(EditMenu* menu) { (void)menu; }
};
