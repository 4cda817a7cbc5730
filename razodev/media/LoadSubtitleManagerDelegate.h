#pragma once
// What a subtitle manager (LoadSubtitleManager) tells the object that
// shows the bound media item: the list row, the edit window's subtitle tab.

class LoadSubtitleManagerDelegate {
 public:
  virtual ~LoadSubtitleManagerDelegate() = default;
  // Sent after every change of the bound item's subtitle choice made through
  // the manager (a menu entry, a loaded file, setNoSubTitleEx). The item has
  // its new choice when this arrives.
  virtual void loadSubTitleDidChange() {}
};
