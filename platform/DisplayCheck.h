#pragma once
// Whether a program with windows has a display to show them on, asked
// before its application object is made. Without one the toolkit's
// application object aborts the process and prints the list of its platform
// plugins; a program asks here first, says that no display was found and
// how to run it, and ends with kNoDisplayStatus.
//
//   platform::CommandLine line(argc, argv);
//   const QString missing = platform::DisplayCheck::missingDisplay(line);
//   if (!missing.isEmpty()) {
//     std::fputs(qPrintable(DisplayCheck::noDisplayMessage("prog", missing, hint)), stderr);
//     return platform::DisplayCheck::kNoDisplayStatus;
//   }
//   platform::DisplayCheck::StartGuard guard("prog", hint);  // a display named but not there
//   QApplication app(line.toolkitArgc(), line.toolkitArgv());

#include <QByteArray>
#include <QString>

namespace platform {

class CommandLine;

class DisplayCheck {
 public:
  // The status a program with windows ends with when it has no display.
  static constexpr int kNoDisplayStatus = 3;

  // "" when the application object can have a platform for its windows,
  // otherwise what is missing, as a clause for the message (such as
  // "neither DISPLAY nor WAYLAND_DISPLAY is set"). The platforms asked for
  // are those of the toolkit option -platform, else of QT_QPA_PLATFORM (a
  // list separated by ";" is tried in its order), else the desktop's. X11
  // ("xcb") needs DISPLAY or the toolkit option -display, Wayland needs
  // WAYLAND_DISPLAY (or a compositor's socket); the desktop's is either.
  // Platforms that show nothing on a screen (offscreen, minimal, vnc ...)
  // need no display.
  static QString missingDisplay(const CommandLine& line);

  // The text for stderr: that `program` found no display (`missing` says
  // why), then `howToRun`.
  static QString noDisplayMessage(const QString& program, const QString& missing,
                                  const QString& howToRun);

  // While it lives, a toolkit that cannot start its platform because the
  // display it was given cannot be opened ends the process with
  // kNoDisplayStatus and the program's message, instead of aborting; any
  // other failure to start keeps the toolkit's own words. Made right before
  // the application object, let go right after it; one at a time.
  class StartGuard {
   public:
    StartGuard(const QString& program, const QString& howToRun);
    ~StartGuard();
    StartGuard(const StartGuard&) = delete;
    StartGuard& operator=(const StartGuard&) = delete;
  };
};

}  // namespace platform
