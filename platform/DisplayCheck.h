#pragma once
// Whether a program with windows has a display to show them on, asked
// before its application object is made. Without one the toolkit's
// application object aborts the process and prints the list of its platform
// plugins; a program asks here first, says that no display was found and
// how to run it, and ends with kNoDisplayStatus.
//
//   platform::CommandLine line(argc, argv);
//   if (platform::DisplayCheck::reportMissingDisplay(line, "prog", hint))
//     return platform::DisplayCheck::kNoDisplayStatus;
//   std::optional<platform::DisplayCheck::StartGuard> guard(std::in_place, "prog", hint);
//   QApplication app(line.toolkitArgc(), line.toolkitArgv());
//   guard.reset();  // a display named but not there has been said by now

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

  // missingDisplay() for `program`: when a display is missing, writes
  // noDisplayMessage() to stderr and answers true (the program then ends
  // with kNoDisplayStatus).
  static bool reportMissingDisplay(const CommandLine& line, const QString& program,
                                   const QString& howToRun);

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
