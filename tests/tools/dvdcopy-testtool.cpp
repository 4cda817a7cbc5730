// A program with a DVD copy window that quits while the window's blank-disc
// check waits for a slow drive; the drive answers only as the process ends,
// after the application's objects (the drive list, the recorder, the
// localised texts) are gone. A check that still used them then crashes.
//
//   dvdcopy-testtool quit-during-check <work folder> <source folder>
//
// The drive is a pseudo-drive of the fake drives whose disc is xorriso's
// file drive; "xorriso" is a script in the work folder that runs the real
// one; after an earlier check, answered at once, the next run waits until
// the program has returned from main.
// Prints, one line each: "asked" (the earlier check), "checking" (the slow
// check waits), "quit" (main returns), "answered" (at the end, the drive
// answered and the check's thread ended), then exits 0. Exits 3 when a step
// failed (with its reason on stderr).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CMMenu.h"
#include "DVDCopyWndCtrl.h"
#include "DriveList.h"
#include "FakeDiscDrives.h"
#include "IM_MediaItem.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "XorrisoDiscRecorder.h"

namespace {

// Plain C strings: the end handler runs after the static objects are gone.
char gGoPipe[4096];
char gWaitingFile[4096];

void say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

[[noreturn]] void failStep(const char* why) {
  std::fprintf(stderr, "dvdcopy-testtool: %s\n", why);
  std::fflush(stderr);
  ::_exit(3);
}

int threadCount() {
  int count = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "Threads:", 8) == 0) count = std::atoi(line + 8);
    std::fclose(status);
  }
  return count;
}

// Runs after main has returned and the static objects made during it were
// destroyed: the waiting drive answers now, and the check's thread is given
// the time to take the answer and end.
void answerAtTheEnd() {
  if (!gGoPipe[0]) return;
  const int before = threadCount();
  // The drive said it waits just before it opens the pipe.
  int fd = -1;
  for (int i = 0; i < 500 && fd < 0; ++i) {
    fd = ::open(gGoPipe, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ::usleep(10000);
  }
  if (fd < 0) failStep("the slow drive was not waiting at the end");
  if (::write(fd, "go\n", 3) != 3) failStep("the slow drive could not be told to answer");
  ::close(fd);
  // The thread that waited for the drive ends once it has the answer.
  for (int i = 0; i < 2000 && threadCount() >= before; ++i) ::usleep(10000);
  if (threadCount() >= before) failStep("the check's thread did not end after the answer");
  // Whatever it touched on its way out has been touched by now.
  ::usleep(200000);
  say("answered");
}

bool writeScript(const QString& path, const QString& work) {
  // Runs answer at once, but the one after the drive was made slow: it
  // says it waits, and waits until the end handler writes to the pipe.
  const QString text = QStringLiteral(
                           "#!/bin/sh\n"
                           "work='%1'\n"
                           "if [ -e \"$work/slow\" ]; then\n"
                           "  rm -f \"$work/slow\"\n"
                           "  echo $$ > \"$work/waiting\"\n"
                           "  read go < \"$work/go\"\n"
                           "fi\n"
                           "exec xorriso \"$@\"\n")
                           .arg(work);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text.toUtf8());
  file.close();
  return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

int quitDuringCheck(const QString& work, const QString& source) {
  const QString goPipe = work + QStringLiteral("/go");
  const QString waiting = work + QStringLiteral("/waiting");
  if (::mkfifo(QFile::encodeName(goPipe).constData(), 0600) != 0) failStep("no pipe");
  std::snprintf(gGoPipe, sizeof gGoPipe, "%s", QFile::encodeName(goPipe).constData());
  std::snprintf(gWaitingFile, sizeof gWaitingFile, "%s", QFile::encodeName(waiting).constData());
  const QString script = work + QStringLiteral("/xorriso");
  if (!writeScript(script, work)) failStep("no drive script");
  platform::XorrisoDiscRecorder::setProgram(script);

  auto drives = std::make_shared<platform::FakeDiscDrives>();
  platform::DriveList::share().setBackend(drives);
  if (!drives->addPseudoDrive(QStringLiteral("pseudo"), work + QStringLiteral("/disc.iso")))
    failStep("no pseudo drive");

  // An earlier check, answered at once.
  QString tip;
  if (!DVDCopyWndCtrl::discCheck(0, 1, &tip))
    failStep(qPrintable(QStringLiteral("earlier check: ") + tip));
  say("asked");
  // The next question to the drive is answered only at the end.
  if (!QFile(work + QStringLiteral("/slow")).open(QIODevice::WriteOnly)) failStep("no slow mark");

  {
    auto window = std::make_unique<DVDCopyWndCtrl>();
    window->show();
    auto item = std::make_shared<IM_MediaItem>();
    item->setMediaPath(source);
    window->importFileDidEnd(nullptr, IM_MediaItemList{item}, std::nullopt);
    window->pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(0);  // the pseudo drive
    if (window->copyDestType() != DVDCopyWndCtrl::kTargetDisc) failStep("no disc target");
    window->lblCopySaveName()->setText(QStringLiteral("Quit"));
    window->startCopy();
    if (!window->isCheckingDisc()) failStep("the blank-disc check did not start");
    if (!waitUntil([] { return QFileInfo::exists(QFile::decodeName(gWaitingFile)); }, 30000))
      failStep("the drive was not asked");
    say("checking");
    // Quitting as the application does: its tasks stop, the windows go.
    window->stopForQuit();
    window->close();
  }
  QApplication::processEvents();
  say("quit");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Registered before any of the application's static objects exist, so
  // it runs after they have been destroyed.
  std::atexit(answerAtTheEnd);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4 || args[1] != QLatin1String("quit-during-check")) {
    std::fprintf(stderr,
                 "usage: dvdcopy-testtool quit-during-check <work folder> <source folder>\n");
    return 2;
  }
  return quitDuringCheck(args[2], args[3]);
}
