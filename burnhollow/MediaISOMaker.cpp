/*
 * Runs the ISO tool as a child process on a thread of its own and turns its error output into
 * progress and finish reports. makeDVDToISO() puts what a run needs into one shared Run and starts
 * checkProgress() on it, which reads, signals and hands over written data until the child has
 * ended. cancel() only sets a flag in the Run; the loop does the signalling. One mutex guards the
 * state and another the delegate calls. No report is sent with the state mutex held, so a delegate
 * can call isRunning() or cancel() inside a report.
 */
#include "MediaISOMaker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "BurnhollowConstants.h"
#include "ChildProcess.h"
#include "IM_Logger.h"
#include "MediaDVDCommon.h"

namespace {

const QString kNoName = QStringLiteral("NO Name");
const QString kProgressMarker = QStringLiteral("% done, estimate finish");
// A tool asked to end that is still running after this long is killed.
constexpr auto kTermGrace = std::chrono::seconds(5);
// What the tool has written of the image is handed to the disk every so
// often while it runs, so that writing it out overlaps with making it and
// the sync of the finished image does not wait for all of it at once.
constexpr off_t kWritebackBytes = off_t(32) << 20;

// Starts the writeback of the image's new part, as the tool grows it.
class ImageWriteback {
 public:
  explicit ImageWriteback(const QString& path) : path_(QFile::encodeName(path)) {}
  ~ImageWriteback() {
    if (fd_ >= 0) ::close(fd_);
  }
  ImageWriteback(const ImageWriteback&) = delete;
  ImageWriteback& operator=(const ImageWriteback&) = delete;

  // Called on each pass of the reading loop; it does nothing until at least 32 MiB are new. An
  // image grown to 40 MiB is handed over whole, and the next hand-over comes at 72 MiB or more.
  void handOver() {
    if (fd_ == -1) {
      // The tool makes the file when it starts writing; only a regular file
      // of this very name is followed.
      fd_ = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ < 0) return;
      struct stat st {};
      if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -2;  // not an image file: left alone
      }
    }
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size - handedOver_ < kWritebackBytes) return;
    ::sync_file_range(fd_, handedOver_, st.st_size - handedOver_, SYNC_FILE_RANGE_WRITE);
    handedOver_ = st.st_size;
  }

 private:
  QByteArray path_;
  // -1: not opened yet, tried again on the next call; -2: given up for good; 0 or more: open,
  // closed by the destructor.
  int fd_ = -1;
  off_t handedOver_ = 0;
};

QString joinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

}  // namespace

// Shared by the maker and the reading thread, so it lives as long as either needs it. The fields
// are filled in before the thread starts; afterwards only cancelled changes, which is why it alone
// is atomic.
struct MediaISOMaker::Run {
  QString program;
  QStringList arguments;
  QString outputPath;
  bool outputExisted = false;
  std::atomic<bool> cancelled{false};
};

struct MediaISOMaker::Impl {
  std::mutex mutex;  // guards the fields below but the delegate
  QString mkisoOverride;
  std::thread thread;
  std::shared_ptr<Run> run;
  bool running = false;
  std::condition_variable doneCv;
  std::vector<std::shared_ptr<void>> heldUntilDone;

  // Held while the delegate is called, so that setDelegate() and the
  // destructor never leave a call running on a delegate that goes away.
  std::mutex deliveryMutex;
  MediaISOMakeDelegate* delegate = nullptr;
  bool silent = false;
};

MediaISOMaker::MediaISOMaker(MediaISOMakeDelegate* delegate) : d(std::make_unique<Impl>()) {
  d->delegate = delegate;
}

MediaISOMaker::~MediaISOMaker() {
  {
    // Taking the lock waits for a report in progress, and silent stops later ones. It is released
    // before the join, because the reading thread needs it to get through its own finish report.
    std::lock_guard lock(d->deliveryMutex);
    d->silent = true;
  }
  // Must come before the join, which would otherwise last until the tool ended by itself.
  cancel();
  joinThread();
}

void MediaISOMaker::setDelegate(MediaISOMakeDelegate* delegate) {
  std::lock_guard lock(d->deliveryMutex);
  d->delegate = delegate;
}

QString MediaISOMaker::mkisoPath() const {
  {
    std::lock_guard lock(d->mutex);
    if (!d->mkisoOverride.isEmpty()) return d->mkisoOverride;
  }
  return MediaDVDCommon::bundleResourcePath(QStringLiteral("mkisofs"));
}

void MediaISOMaker::setMkisoPath(const QString& path) {
  std::lock_guard lock(d->mutex);
  d->mkisoOverride = path;
}

QStringList MediaISOMaker::argumentsFor(const QString& srcFolder, const QString& destPath,
                                        const QString& isoName, const QString& volName,
                                        bool followLinks) {
  // The output path must stay at index 4, where makeDVDToISO() picks it up; optional arguments
  // therefore go behind it.
  QStringList arguments{QStringLiteral("-volid"), volName.isEmpty() ? kNoName : volName,
                        QStringLiteral("-dvd-video"), QStringLiteral("-output"),
                        joinPath(destPath, isoName.isEmpty() ? kNoName : isoName)};
  if (followLinks) arguments << QStringLiteral("-follow-links");
  arguments << srcFolder;
  return arguments;
}

std::optional<float> MediaISOMaker::progressInChunk(const QByteArray& chunk) {
  static const QRegularExpression number(
      QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
  const QString text = QString::fromUtf8(chunk);
  const qsizetype marker = text.indexOf(kProgressMarker);
  if (marker < 0) return std::nullopt;
  const QRegularExpressionMatch m = number.match(text.left(marker));
  // " 12.34% done, estimate finish" gives 12.34. Text that does not start with a number counts as
  // 0 and, like a real 0.00, gives no report.
  const float value = m.hasMatch() ? m.captured(1).toFloat() : 0.0f;
  if (value > 0.0f && value <= 100.0f) return value;
  return std::nullopt;
}

bool MediaISOMaker::isRunning() const {
  std::lock_guard lock(d->mutex);
  return d->running;
}

void MediaISOMaker::holdUntilDone(std::shared_ptr<void> held) {
  std::lock_guard lock(d->mutex);
  if (d->running) d->heldUntilDone.push_back(std::move(held));
  // else: let go as this returns, outside the lock
}

bool MediaISOMaker::waitUntilDone(int timeoutMs) {
  std::unique_lock lock(d->mutex);
  // True at once when no run is under way.
  return d->doneCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !d->running; });
}

void MediaISOMaker::cancel() {
  std::lock_guard lock(d->mutex);
  if (d->run && d->running) {
    IM_Logger::share().info("MediaISOMaker cancel");
    d->run->cancelled = true;
  }
}

void MediaISOMaker::joinThread() {
  std::thread t;
  {
    std::lock_guard lock(d->mutex);
    // The thread is moved out under the lock but joined without it, since checkProgress() takes
    // the same mutex to clear running before it ends.
    t = std::move(d->thread);
  }
  if (!t.joinable()) return;
  if (t.get_id() == std::this_thread::get_id())
    t.detach();  // called from the finish report: the thread ends right after it
  else
    t.join();
}

void MediaISOMaker::sendProgress(float percent) {
  std::lock_guard lock(d->deliveryMutex);
  if (!d->silent && d->delegate) d->delegate->makeDidProgress(this, percent);
}

void MediaISOMaker::sendFinishWithError(const std::optional<BurnhollowError>& error) {
  std::lock_guard lock(d->deliveryMutex);
  if (!d->silent && d->delegate) d->delegate->makeDidFinish(this, error);
}

void MediaISOMaker::makeDVDToISO(const QString& srcFolder, const QString& destPath,
                                 const QString& isoName, const QString& volName, bool followLinks) {
  if (srcFolder.isEmpty() || destPath.isEmpty()) {
    sendFinishWithError(BurnhollowError{
        QStringLiteral("MediaISOMaker"), -1, {{ISOMakeErrorKey, QStringLiteral("Invid param")}}});
    return;
  }
  joinThread();
  auto run = std::make_shared<Run>();
  run->program = mkisoPath();
  run->arguments = argumentsFor(srcFolder, destPath, isoName, volName, followLinks);
  run->outputPath = run->arguments.at(4);
  // Looked up before the tool can create the file, so that a failed run removes only an image that
  // was not there before.
  run->outputExisted = QFileInfo::exists(run->outputPath);
  // Locked only here: joinThread() and mkisoPath() above take this same non-recursive mutex. The
  // new thread cannot mark the run as done before all three fields are set.
  std::lock_guard lock(d->mutex);
  d->run = run;
  d->running = true;
  d->thread = std::thread([this, run] { checkProgress(run); });
}

void MediaISOMaker::checkProgress(std::shared_ptr<Run> run) {
  using platform::ChildProcess;
  IM_Logger::share().info(QStringLiteral("_isoTask strat:%1 %2")
                              .arg(run->program, run->arguments.join(QLatin1Char(' '))));
  ChildProcess child;
  ChildProcess::Options options;
  options.discardOutput = true;
  QString startError;
  std::optional<BurnhollowError> error;
  // An empty program path or an early cancel leaves the child unstarted; both then end as error -2
  // below, with startError as the reason.
  if (run->program.isEmpty()) {
    startError = QStringLiteral("the ISO tool mkisofs is missing");
  } else if (!run->cancelled) {
    child.start(run->program, run->arguments, options, &startError);
  } else {
    startError = QStringLiteral("stopped before it started");
  }

  if (child.pid() <= 0) {
    IM_Logger::share().error(QStringLiteral("_isoTask cannot start: %1").arg(startError));
    error = BurnhollowError{QStringLiteral("MediaISOMaker"), -2, {{ISOMakeErrorKey, startError}}};
  } else {
    QByteArray buffer;
    auto handle = [&](const QByteArray& chunk) {
      // All output is kept, not just progress lines, because it becomes the error text if the tool
      // fails.
      buffer += chunk;
      IM_Logger::share().info(QStringLiteral("_isoTask strat:%1").arg(QString::fromUtf8(chunk)));
      if (const std::optional<float> p = progressInChunk(chunk)) sendProgress(*p);
    };
    bool terminated = false;
    auto termAt = std::chrono::steady_clock::now();
    ImageWriteback writeback(run->outputPath);
    while (true) {
      writeback.handOver();
      // SIGTERM goes out once, on the first pass that sees the flag. If the tool is still there
      // more than 5 seconds later, SIGKILL follows.
      if (run->cancelled && !terminated) {
        child.signal(SIGTERM);
        terminated = true;
        termAt = std::chrono::steady_clock::now();
      } else if (terminated && std::chrono::steady_clock::now() - termAt > kTermGrace) {
        child.signal(SIGKILL);
      }
      // A tool can close its error output and still be running; from then on the loop waits for
      // the process instead of the pipe.
      if (!child.atEnd(ChildProcess::Channel::Error)) {
        const QByteArray chunk = child.read(ChildProcess::Channel::Error, 100);
        if (!chunk.isEmpty()) handle(chunk);
      } else {
        child.waitForFinished(100);
      }
      if (child.hasEnded()) {
        // Read what the tool left in the pipe.
        while (!child.atEnd(ChildProcess::Channel::Error)) {
          const QByteArray chunk = child.read(ChildProcess::Channel::Error, 0);
          if (chunk.isEmpty()) break;
          handle(chunk);
        }
        break;
      }
    }
    const int status = child.exitedNormally() ? child.exitStatus() : child.termSignal();
    IM_Logger::share().info("_isoTask status:%d", status);
    // A cancel is not treated apart: a tool that dies by SIGTERM gives status 15 and an error,
    // while one that still managed to exit with 163 counts as a success.
    if (!child.exitedNormally() || child.exitStatus() != 163) {
      QVariantMap info;
      if (!buffer.isEmpty()) {
        // Stateless makes a character cut off at the end of the output an error too, so such
        // output is passed on as bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(buffer);
        if (utf8.hasError())
          info.insert(ISOMakeErrorKey, buffer);
        else
          info.insert(ISOMakeErrorKey, text);
      }
      error = BurnhollowError{QStringLiteral("mkisofs"), status, info};
    }
  }
  if (error && !run->outputExisted) QFile::remove(run->outputPath);  // the run's own partial image
  // Sent while running is still true, so waitUntilDone() on another thread returns only after the
  // delegate has handled the report.
  sendFinishWithError(error);
  IM_Logger::share().info("_isoTask Finish!");
  // Swapped out under the lock and released after it, so that destructors of the held objects
  // never run with the mutex held.
  std::vector<std::shared_ptr<void>> held;
  {
    std::lock_guard lock(d->mutex);
    // The delegate may have started the next run from inside the finish report. Then d->run is
    // already another Run, and its running flag and held objects must be left alone.
    if (d->run == run) {
      d->running = false;
      held.swap(d->heldUntilDone);
    }
  }
  held.clear();  // the tool has ended: what it read through may go
  d->doneCv.notify_all();
}
