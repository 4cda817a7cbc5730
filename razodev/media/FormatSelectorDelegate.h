#pragma once
// What the format picker (FormatSelector) tells the page that opened it.
// Every operation is optional: the bodies here are what a page that does
// not answer gives. The page detaches itself (setDelegate(nullptr)) before
// it goes away.

class FormatSelectorDelegate {
 public:
  virtual ~FormatSelectorDelegate() = default;

  // A format was chosen: its catalogue id.
  virtual void formatSelectorDidSelectItem(int formatId) { (void)formatId; }
  // The picker is about to close (every close, chosen or not).
  virtual void formatSelectorWillDismiss() {}
  // The picker has closed.
  virtual void formatSelectorDidClose() {}
};
