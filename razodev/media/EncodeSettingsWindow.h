#pragma once
// What the encode parameter manager needs of the encoding settings window:
// a modal window editing a private copy of an encode record for one format,
// optionally under a new custom-format name. The window itself belongs to
// the settings-window code; the manager gets one through a settable factory
// (EnCodecParamsManager::setSettingsWindowFactory), tests use a fake.

#include "EngineRecords.h"
#include "FormatItem.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

// Asked by the window before Create/Save finishes.
class EncodeSettingsWindowDelegate {
 public:
  virtual ~EncodeSettingsWindowDelegate() = default;
  // `isContinue` starts as false; set it to true to let Create/Save finish.
  virtual void willDoneIfContinue(bool* isContinue) { (void)isContinue; }
};

class EncodeSettingsWindow {
 public:
  static constexpr int kStopCode = -1000;    // OK, accepted Create/Save, close box
  static constexpr int kAbortCode = -1001;   // Cancel

  virtual ~EncodeSettingsWindow() = default;
  // Not owned; the window never outlives the run that set it.
  virtual void setDelegate(EncodeSettingsWindowDelegate* delegate) = 0;
  // Keeps the entry and copies the record whole; nothing unless both are given.
  virtual void setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) = 0;
  // Runs modally: kStopCode or kAbortCode.
  virtual int runModal() = 0;
  // True after an accepted Create/Save.
  virtual bool hasCustomInput() const = 0;
  // The text of the title field (the custom format's name).
  virtual QString title() const = 0;
  // The window's record; valid while the window lives.
  virtual const tagEncodeParamEx* encodeParam() const = 0;
  // The entry being edited.
  virtual FormatItemPtr curFormatItem() const = 0;
  // The window's frame on screen; an empty rectangle without a window.
  virtual QRect frame() const { return {}; }
};

using EncodeSettingsWindowFactory = std::function<std::unique_ptr<EncodeSettingsWindow>()>;
