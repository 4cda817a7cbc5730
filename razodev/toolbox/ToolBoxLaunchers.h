#pragma once
// The tools the toolbox page starts but that live in other subsystems: the
// DVD copy window and the screen recorder. Each registers a launcher here
// once at start; the page makes a new launcher for every use. A tool with no
// launcher registered is not there: its tile answers like an unknown tool.
//
// Main thread only.

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The DVD copy window, run as a modal window on the application's main
// window. runModal() returns when the window's modal session ends.
class DVDCopyLauncher {
 public:
  virtual ~DVDCopyLauncher() = default;
  virtual void runModal(QWidget* mainWindow) = 0;
  // A copy runs in the window.
  virtual bool isCopying() const { return false; }
  // The application quits: the running copy is stopped without a question
  // and without waiting for it (it ends by itself); the window closes.
  virtual void stopForQuit() {}
};

class ScreenRecordLauncher;

// What the screen recorder tells the page that started it. Exactly one of
// the two calls ends a recording started through showScreenRecordWnd().
class ScreenRecordCtrlDelegate {
 public:
  virtual ~ScreenRecordCtrlDelegate() = default;
  // The user closed the recording area without recording.
  virtual void cropWillClose(ScreenRecordLauncher* recorder) = 0;
  // A recording ended; outFile is the finished recording.
  virtual void recordDidEnd(ScreenRecordLauncher* recorder, const QString& outFile) = 0;
};

// The screen recorder's entry: the recording area and its controls.
class ScreenRecordLauncher {
 public:
  virtual ~ScreenRecordLauncher() = default;
  // Not owned; the launcher never calls a delegate it was told to forget
  // (nullptr).
  virtual void setDelegate(ScreenRecordCtrlDelegate* delegate) = 0;
  // Shows the recording window; returns at once.
  virtual void showScreenRecordWnd() = 0;
};

class ToolBoxLaunchers {
 public:
  using DVDCopyFactory = std::function<std::unique_ptr<DVDCopyLauncher>()>;
  using ScreenRecordFactory = std::function<std::unique_ptr<ScreenRecordLauncher>()>;
  // The recorder's process-wide flag: a recording runs, whoever started it.
  using RecordingQuery = std::function<bool()>;

  // An empty factory removes the tool.
  static void registerDVDCopy(DVDCopyFactory factory);
  static void registerScreenRecorder(ScreenRecordFactory factory, RecordingQuery isRecording);
  static void removeAll();

  static bool hasDVDCopy();
  static bool hasScreenRecorder();
  // A new launcher, or nullptr when the tool is not there.
  static std::unique_ptr<DVDCopyLauncher> makeDVDCopy();
  static std::unique_ptr<ScreenRecordLauncher> makeScreenRecorder();
  // false when no recorder is registered or it answers no query.
  static bool isScreenRecording();
};
