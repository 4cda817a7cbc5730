#include "TaskRunner.h"

#include "DVDTitleStream.h"
#include "IM_Logger.h"
#include "MainThread.h"

#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr qsizetype kErrorTailKeep = 48 * 1024;
constexpr qsizetype kErrorTailMax = 64 * 1024;
constexpr qint64 kFeedChunk = 256 * 1024;
// How long a thread other than the main one waits for a stopped feeder. A
// read that works comes back well within this; one that does not (a stalled
// share, a disc the drive struggles with) may take minutes, and the feeder
// is then left to end on its own.
constexpr std::chrono::milliseconds kFeederStopWait{1000};

int openPidfd(qint64 pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
  return fd >= 0 ? int(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

bool pidfdSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
#else
  (void)pidfd, (void)sig;
  return false;
#endif
}

// Writes everything; false when the reader has gone (or the pipe broke) or
// the feeding was stopped.
bool writeAll(int fd, const char* data, qint64 size, const std::atomic<bool>& stop) {
  while (size > 0) {
    if (stop.load()) return false;
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// "HH:MM:SS.micro" → seconds; -1 when unreadable.
double parseClock(const QByteArray& text) {
  const QList<QByteArray> parts = text.trimmed().split(':');
  if (parts.size() != 3) return -1;
  bool ok1 = false, ok2 = false, ok3 = false;
  const double h = parts[0].toDouble(&ok1);
  const double m = parts[1].toDouble(&ok2);
  const double s = parts[2].toDouble(&ok3);
  if (!ok1 || !ok2 || !ok3) return -1;
  return h * 3600 + m * 60 + s;
}

}  // namespace

// Shared by the runner and its feeding thread, so that a feeder left in a
// read can outlive the runner: the thread touches nothing else of it.
struct TaskRunner::FeedState {
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;  // the thread has finished its work; set last, under `lock`
  QString error;
  void fail(const QString& text) {
    std::lock_guard<std::mutex> l(lock);
    if (error.isEmpty()) error = text;
  }
};

std::shared_ptr<TaskRunner> TaskRunner::create() { return std::shared_ptr<TaskRunner>(new TaskRunner); }

TaskRunner::TaskRunner() = default;

TaskRunner::~TaskRunner() {
  if (process_) {
    QObject::disconnect(process_, nullptr, nullptr, nullptr);
    if (!exited_.load()) {
      sendSignal(SIGKILL);
      waitForExit(10000);
    }
  }
  joinFeeder();
  if (process_) {
    // The handlers only ever run from the main queue, never inside a signal
    // of the process, so it can go at once on the main thread.
    if (platform::MainThread::isMainThread())
      delete process_;
    else
      process_->deleteLater();
    process_ = nullptr;
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

void TaskRunner::endChildWithThisProcess(QProcess& process, int standardInput) {
  // Runs in the child after Qt has set up its channels. A parent that died
  // before the signal was set has already been replaced: the child leaves.
  // dup2 drops close-on-exec on the copy.
  const pid_t parent = ::getpid();
  process.setChildProcessModifier([parent, standardInput] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (standardInput >= 0) ::dup2(standardInput, STDIN_FILENO);
  });
}

void TaskRunner::start(const QString& program, const QStringList& arguments,
                       const QString& dvdTitlePath, qint64 dvdOffset, ProgressHandler progress,
                       FinishedHandler finished) {
  onProgress_ = std::move(progress);
  onFinished_ = std::move(finished);
  process_ = new QProcess;
  process_->setProgram(program);
  process_->setArguments(arguments);
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->setStandardInputFile(QProcess::nullDevice());

  int feedFds[2] = {-1, -1};
  if (!dvdTitlePath.isEmpty()) {
    if (::pipe2(feedFds, O_CLOEXEC) != 0) {
      Result r;
      r.startError = QStringLiteral("No pipe for the DVD data: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      std::weak_ptr<TaskRunner> w = weak_from_this();
      platform::MainThread::post([w, r] {
        if (auto self = w.lock()) self->finish(r);
      });
      return;
    }
    ::fcntl(feedFds[1], F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; best effort
  }
  // Started on the main thread; with a DVD title the title's pipe is the
  // child's standard input.
  endChildWithThisProcess(*process_, feedFds[0]);

  // The connections only queue the work, so no handler ever runs inside a
  // signal of the process (and the process may be deleted by a handler).
  std::weak_ptr<TaskRunner> w = weak_from_this();
  QObject::connect(process_, &QProcess::readyReadStandardOutput, [w] {
    platform::MainThread::post([w] {
      if (auto self = w.lock()) self->readOutput();
    });
  });
  QObject::connect(process_, &QProcess::readyReadStandardError, [w] {
    platform::MainThread::post([w] {
      if (auto self = w.lock()) self->readErrors();
    });
  });
  QObject::connect(process_, &QProcess::finished, [w](int exitCode, QProcess::ExitStatus status) {
    platform::MainThread::post([w, exitCode, status] {
      auto self = w.lock();
      if (!self) return;
      self->exited_ = true;
      self->readOutput();
      self->readErrors();
      self->joinFeeder();
      Result r;
      r.started = true;
      r.crashed = status == QProcess::CrashExit;
      // After a crash QProcess gives the signal's number as the exit code.
      r.signal = r.crashed ? exitCode : 0;
      r.exitCode = r.crashed ? -1 : exitCode;
      r.feedError = self->feedError();
      r.errorTail = self->errorTail_;
      r.lastOutTime = self->lastOutTime_;
      self->finish(r);
    });
  });
  QObject::connect(process_, &QProcess::errorOccurred, [w](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // the end is reported by finished()
    platform::MainThread::post([w] {
      auto self = w.lock();
      if (!self) return;
      self->exited_ = true;
      self->joinFeeder();
      Result r;
      r.started = false;
      r.startError = self->process_ ? self->process_->errorString() : QString();
      self->finish(r);
    });
  });

  process_->start();
  const qint64 pid = process_->processId();
  {
    std::lock_guard<std::mutex> l(lock_);
    pid_ = pid;
    // The child cannot have been reaped yet: that happens on this thread.
    if (pid > 0) pidfd_ = openPidfd(pid);
  }
  if (feedFds[0] >= 0) ::close(feedFds[0]);  // the child holds its copy
  if (feedFds[1] >= 0) {
    if (pid > 0) {
      feed_ = std::make_shared<FeedState>();
      std::lock_guard<std::mutex> l(lock_);
      feeder_ = std::thread(&TaskRunner::feed, feed_, feedFds[1], dvdTitlePath, dvdOffset);
    } else {
      ::close(feedFds[1]);
    }
  }
}

void TaskRunner::feed(std::shared_ptr<FeedState> state, int fd, QString titlePath, qint64 offset) {
  // Static, and given all it works on: the runner may be gone before a read
  // of the DVD comes back.
  pthread_setname_np(pthread_self(), "DVDTitleFeeder");
  // A child that stops reading makes write() fail with EPIPE instead of
  // raising SIGPIPE on this thread.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  QString error;
  std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(titlePath, &error);
  if (!stream) {
    state->fail(error.isEmpty() ? QStringLiteral("The DVD title %1 cannot be opened.").arg(titlePath) : error);
  } else if (offset > 0 && !stream->seek(offset)) {
    state->fail(QStringLiteral("The DVD title %1 has no data at byte %2.").arg(titlePath).arg(offset));
  } else {
    std::vector<char> buffer(kFeedChunk);
    while (!state->stop.load()) {
      const qint64 n = stream->read(buffer.data(), kFeedChunk);
      // A read that came back after the stop: the task has ended, and the
      // pipe is no longer the child's to be written.
      if (state->stop.load()) break;
      if (n == 0) break;
      if (n < 0) {
        const QString why = stream->errorString();
        state->fail(why.isEmpty() ? QStringLiteral("The DVD cannot be read.") : why);
        break;
      }
      // False: the child has stopped reading, or the feeding was stopped.
      if (!writeAll(fd, buffer.data(), n, state->stop)) break;
    }
  }
  // The DVD's files are let go before the child sees the end of its input.
  stream.reset();
  ::close(fd);
  std::lock_guard<std::mutex> l(state->lock);
  state->done = true;
  state->ended.notify_all();
}

QString TaskRunner::feedError() const {
  if (!feed_) return QString();
  std::lock_guard<std::mutex> l(feed_->lock);
  return feed_->error;
}

void TaskRunner::joinFeeder() {
  std::thread t;
  std::shared_ptr<FeedState> state;
  {
    std::lock_guard<std::mutex> l(lock_);
    state = feed_;
    if (state) state->stop = true;
    t = std::move(feeder_);
  }
  if (!t.joinable()) return;
  // A feeder at its end is joined at once. One still in a read of the DVD
  // may stay there for minutes: the main thread never waits for it, another
  // thread briefly, and it is then left to end on its own when the read
  // returns (it writes nothing more and releases the DVD itself).
  bool done;
  {
    std::unique_lock<std::mutex> l(state->lock);
    if (!platform::MainThread::isMainThread())
      state->ended.wait_for(l, kFeederStopWait, [&] { return state->done; });
    done = state->done;
  }
  if (done) {
    t.join();
  } else {
    IM_Logger::share().info(
        "TaskRunner: the DVD title's feeding thread is still in a read; it ends on its own");
    t.detach();
  }
}

qint64 TaskRunner::processId() const {
  std::lock_guard<std::mutex> l(lock_);
  return pid_;
}

bool TaskRunner::sendSignal(int sig) {
  std::lock_guard<std::mutex> l(lock_);
  if (pidfd_ >= 0) return pidfdSignal(pidfd_, sig);
  if (pid_ > 0 && !exited_.load()) return ::kill(pid_t(pid_), sig) == 0;
  return false;
}

bool TaskRunner::stopChild() { return sendSignal(SIGSTOP); }
bool TaskRunner::continueChild() { return sendSignal(SIGCONT); }
void TaskRunner::kill() {
  sendSignal(SIGKILL);
}

void TaskRunner::terminate(int graceMs) {
  sendSignal(SIGTERM);
  sendSignal(SIGCONT);  // a stopped child acts on the signal only once continued
  if (graceMs <= 0) {
    kill();
    return;
  }
  std::weak_ptr<TaskRunner> w = weak_from_this();
  platform::MainThread::post([w, graceMs] {
    QTimer::singleShot(graceMs, [w] {
      auto self = w.lock();
      if (self && !self->waitForExit(0)) {
        IM_Logger::share().info("TaskRunner: ffmpeg did not stop within the grace period; killing it");
        self->kill();
      }
    });
  });
}

bool TaskRunner::waitForExit(int timeoutMs) {
  if (exited_.load()) return true;
  int fd;
  qint64 pid;
  {
    std::lock_guard<std::mutex> l(lock_);
    fd = pidfd_;
    pid = pid_;
  }
  if (pid <= 0) return true;
  if (fd >= 0) {
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN;
    for (;;) {
      const int r = ::poll(&p, 1, timeoutMs);
      if (r > 0) return true;
      if (r == 0) return false;
      if (errno != EINTR) return exited_.load();
    }
  }
  // Without a pidfd (old kernels): look at the process now and then.
  for (int waited = 0; timeoutMs < 0 || waited <= timeoutMs; waited += 10) {
    if (exited_.load() || ::kill(pid_t(pid), 0) != 0) return true;
    ::usleep(10000);
  }
  return false;
}

void TaskRunner::readOutput() {
  if (!process_) return;
  outBuffer_ += process_->readAllStandardOutput();
  qsizetype start = 0;
  for (;;) {
    const qsizetype nl = outBuffer_.indexOf('\n', start);
    if (nl < 0) break;
    const QByteArray line = outBuffer_.mid(start, nl - start).trimmed();
    start = nl + 1;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    if (key == "out_time_us" || key == "out_time_ms") {  // both are microseconds
      bool ok = false;
      const qint64 us = value.toLongLong(&ok);
      if (ok && us >= 0) current_.outTime = double(us) / 1e6;
    } else if (key == "out_time" && current_.outTime < 0) {
      current_.outTime = parseClock(value);
    } else if (key == "speed") {
      QByteArray v = value.trimmed();
      if (v.endsWith('x')) v.chop(1);
      bool ok = false;
      const double s = v.toDouble(&ok);
      current_.speed = ok ? s : 0;
    } else if (key == "progress") {
      current_.end = value == "end";
      if (current_.outTime >= 0) lastOutTime_ = current_.outTime;
      const Progress p = current_;
      current_ = Progress();
      if (onProgress_) onProgress_(p);
    }
  }
  outBuffer_.remove(0, start);
  if (outBuffer_.size() > 64 * 1024) outBuffer_.clear();  // not progress output
}

void TaskRunner::readErrors() {
  if (!process_) return;
  errorTail_ += process_->readAllStandardError();
  if (errorTail_.size() > kErrorTailMax) errorTail_ = errorTail_.right(kErrorTailKeep);
}

void TaskRunner::finish(Result result) {
  if (finishedCalled_) return;
  finishedCalled_ = true;
  onProgress_ = nullptr;
  FinishedHandler handler = std::move(onFinished_);
  onFinished_ = nullptr;
  if (handler) handler(result);
}
