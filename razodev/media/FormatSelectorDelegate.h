#pragma once
// What the format picker (FormatSelector) tells the page that opened it.
// Every operation is optional: the bodies here are what a page that does
// not answer gives. The page detaches itself (setDelegate(nullptr)) before
// it goes away.

#include "EngineRecords.h"

class FormatSelectorDelegate {
 public:
  virtual ~FormatSelectorDelegate() = default;

  // A format was chosen: its catalogue id.
  virtual void formatSelectorDidSelectItem(int formatId) { (void)formatId; }
  // The encoding settings of a format were changed and accepted with OK in
  // the settings window the picker opened. A page that takes the format with
  // `settings` in place of its defaults answers true; the picker then closes
  // as after a choice. False leaves the picker open with nothing chosen.
  virtual bool formatSelectorDidChangeSettings(int formatId, const tagEncodeParamEx& settings) {
    (void)formatId;
    (void)settings;
    return false;
  }
  // The picker is about to close (every close, chosen or not).
  virtual void formatSelectorWillDismiss() {}
  // The picker has closed.
  virtual void formatSelectorDidClose() {}
};
