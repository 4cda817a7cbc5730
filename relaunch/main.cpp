// relaunch <app-path> <folder-path> <bundle-id> <flag>
//
// Finishes an in-place update of an application (see TerminationListener):
//   flag "YES" / "NO": wait until the application with the bundle
//     identifier has quit, then install, and start it again for "YES";
//   any other flag: its leading number is a process id to wait for; the
//     application is not started again.
// Exit status: 1 for any other number of arguments (nothing else happens);
// otherwise that of the run (0 done, 2 nothing installed, 3 not restarted).

#include <QCoreApplication>
#include <QString>
#include <climits>
#include <memory>

#include "Paths.h"
#include "RelaunchLog.h"
#include "TerminationListener.h"

namespace {

// The number a text starts with: blanks, a sign and decimal digits; 0 when
// there is none, clamped to the range of an int.
int leadingInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
    negative = text.at(i++) == QLatin1Char('-');
  long long value = 0;
  for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      if (negative) return INT_MIN;
      break;
    }
  }
  return int(negative ? -value : value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  // Before anything reads TMPDIR (the toolkit, the application started again).
  platform::Paths::settleTemporaryFolder();
  const QString appPath = QString::fromUtf8(argv[1]);
  const QString folderPath = QString::fromUtf8(argv[2]);
  const QString boundID = QString::fromUtf8(argv[3]);
  const QString flag = QString::fromUtf8(argv[4]);

  QCoreApplication app(argc, argv);
  relaunchLog(QStringLiteral("main argv originalPath:%1 folderPath:%2 boundID:%3 flag:%4 ")
                  .arg(appPath, folderPath, boundID, flag));

  std::unique_ptr<TerminationListener> listener;
  if (flag == QLatin1String("YES") || flag == QLatin1String("NO"))
    listener = TerminationListener::initWithExecutablePath(appPath, folderPath, boundID,
                                                           flag == QLatin1String("YES"));
  else
    listener = TerminationListener::initWithExecutablePathParentProcessId(
        appPath, folderPath, boundID, leadingInteger(flag));
  return app.exec();
}
