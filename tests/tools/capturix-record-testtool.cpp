// A program that records a corner of its screen with the recorder, for the
// tests of what becomes of a recording's files.
//
//   capturix-record-testtool [--pid <number>] <folder>
//
// Prints "capture <process id of the capture>" once frames are written. A
// line "stop" on its input stops the recording; it then prints "over <path>"
// when the recording is saved and ends (0 with a saved file, 1 without).
// Without that line it records until it is killed.
//
// With --pid it starts as the first process of a new PID namespace (under
// `unshare --pid --fork`): it stays there as the namespace's init and runs
// the recorder as a second process with the number <number> of that
// namespace, where the kernel allows choosing it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QRect>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScreenRecordServer.h"
#include "ScreenRecordServerDelegate.h"

namespace {

class Reporter : public ScreenRecordServerDelegate {
 public:
  explicit Reporter(ScreenRecordServer* server) : server_(server) {}
  void screenRecordIsStartNeedUpdateButtonState() override {
    std::printf("capture %lld\n", static_cast<long long>(server_->captureProcessId()));
    std::fflush(stdout);
  }
  void screenRecordIsOverNeedAddFileToResource(const QString& path) override {
    saved_ = true;
    std::printf("over %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
  }
  void screenRecordIsStoppedNeedUpdateButtonState() override { QApplication::exit(saved_ ? 0 : 1); }

 private:
  ScreenRecordServer* server_;
  bool saved_ = false;
};

// As the namespace's init: runs this program again (without --pid) as the
// process `number`, reaps every orphan of the namespace, and ends with the
// recorder's status (which ends the namespace).
int runAsInit(char* self, long number, char* folder) {
  // The next number the namespace hands out follows the last one given.
  // Nothing else runs in the namespace yet, so it is the recorder's.
  const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
  const std::string last = std::to_string(number - 1);
  if (fd < 0 || ::write(fd, last.data(), last.size()) != ssize_t(last.size()))
    std::fprintf(stderr, "the recorder's number cannot be chosen: %s\n", std::strerror(errno));
  if (fd >= 0) ::close(fd);
  const pid_t recorder = ::fork();
  if (recorder < 0) return 3;
  if (recorder == 0) {
    char* const argv[] = {self, folder, nullptr};
    ::execv("/proc/self/exe", argv);
    std::_Exit(127);
  }
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return 3;
    if (ended == recorder) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--pid") == 0)
    return runAsInit(argv[0], std::strtol(argv[2], nullptr, 10), argv[3]);
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  ScreenRecordServer* server = ScreenRecordServer::sharedScreenRecordServer();
  server->setShowsWindows(false);
  server->setRecordsSound(false);
  server->setOutputFolder(QString::fromLocal8Bit(argv[1]));
  Reporter reporter(server);
  server->setDelegate(&reporter);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);  // the input closed: no stop will come
      return;
    }
    pending.append(buffer, size_t(n));
    if (pending.find("stop\n") != std::string::npos) {
      input.setEnabled(false);
      server->stopRecording();
    }
  });
  if (!server->startRecording(QRect(0, 0, 160, 120))) return 1;
  return app.exec();
}
