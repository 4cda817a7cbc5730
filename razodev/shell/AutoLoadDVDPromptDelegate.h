#pragma once
// What the DVD auto-load prompt (AutoLoadDVDPrompt) asks and tells its
// owner, the main window. All on the main thread.

#include <QString>
#include <QVariant>

class AutoLoadDVDPrompt;

class AutoLoadDVDPromptDelegate {
 public:
  virtual ~AutoLoadDVDPromptDelegate() = default;

  // Whether a DVD may be offered and loaded now.
  virtual bool shouldLoadDvd(AutoLoadDVDPrompt* prompt) = 0;
  // The user chose to load the DVD at `path` (a mount folder, VIDEO_TS
  // folder or ISO image) into the page of tool-bar tag `module`.
  virtual void dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int module) = 0;
  // The disc left the drive; `object` identifies it for the pages that
  // listed its titles.
  virtual void dvdAutoLoadDVDCtrDidDetectDVDQuit(const QVariant& object) = 0;
};
