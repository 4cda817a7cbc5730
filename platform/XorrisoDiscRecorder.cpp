/*
 * Drives xorriso as a child process and turns its printed text into media facts, burn progress and
 * failure messages. Facts and eject run on the caller's thread under a time limit, through
 * runToEnd(). A burn has its own worker thread inside XorrisoBurn, which reads the output line by
 * line, calls the status handler and maps the exit status to Done or Failed. Destroying the burn
 * silences the handler first, then stops the tool and joins the thread. The program name is global
 * and sits behind a mutex, because callers and workers both read it.
 */
#include "XorrisoDiscRecorder.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ChildProcess.h"

namespace platform {

namespace {

QMutex gProgramMutex;
// Empty means the default name, so setProgram() with an empty string restores "xorriso".
QString gProgram;

// Media facts come at once; a drive that spins up a disc takes a while.
constexpr int kFactsTimeLimitMs = 60000;
// After SIGTERM, a tool still running this long is killed.
constexpr int kTermGraceMs = 5000;

QString addressOf(const OpticalDrive& drive) { return drive.devicePath; }

// Runs xorriso to its end and returns its output and error output together.
QByteArray runToEnd(const QStringList& args, int timeoutMs, bool* ok) {
  // *ok turns true only on a normal exit with status 0. A failed start returns empty output, and a
  // time-out returns whatever had arrived by then, both with *ok false.
  ChildProcess child;
  ChildProcess::Options options;
  options.mergeErrorIntoOutput = true;
  *ok = false;
  if (!child.start(XorrisoDiscRecorder::program(), args, options)) return QByteArray();
  QByteArray out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The deadline is looked at between reads. It is taken from the steady clock, so a change of the
  // system time neither shortens nor stretches it.
  while (!child.atEnd(ChildProcess::Channel::Output)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      child.signal(SIGKILL);
      // The killed child is still waited for, so that no zombie process stays behind.
      child.waitForFinished(-1);
      return out;
    }
    out += child.read(ChildProcess::Channel::Output, 200);
  }
  child.waitForFinished(-1);
  *ok = child.exitedNormally() && child.exitStatus() == 0;
  return out;
}

// One burn in progress. The worker writes the start result under startMutex_ and reports under
// reportMutex_; cancelled_ and finished_ are atomics, so cancel() and isFinished() take no lock
// and can be called from inside the handler.
class XorrisoBurn : public DiscBurn {
 public:
  XorrisoBurn(QStringList args, DiscRecorderBackend::StatusHandler handler)
      : args_(std::move(args)), handler_(std::move(handler)) {}

  ~XorrisoBurn() override {
    {
      // Taking the lock waits out a handler call in progress, and every later report sees silent_
      // and returns. The handler's owner may therefore go away once the destructor is done. The
      // handler itself must not destroy the burn: it runs with this mutex held.
      std::lock_guard lock(reportMutex_);
      silent_ = true;
    }
    cancelled_ = true;
    // The join waits until xorriso has ended, which can take the SIGTERM grace time and longer.
    if (thread_.joinable()) thread_.join();
  }

  // Starts the worker and waits until xorriso runs (or could not start).
  bool start(QString* error) {
    // The thread starts here and not in the constructor, so all members are built before work()
    // touches them.
    thread_ = std::thread([this] { work(); });
    std::unique_lock lock(startMutex_);
    // The predicate covers both a worker that decided before this wait began and a spurious
    // wake-up. startDecided_ is separate from started_ because a failed start must end the wait
    // too.
    startCv_.wait(lock, [this] { return startDecided_; });
    if (!started_) {
      lock.unlock();
      thread_.join();
      if (error) *error = startError_;
      return false;
    }
    return true;
  }

  // Only sets a flag. The worker sees it on its next pass through the read loop and sends the
  // signal itself, so the child process is handled by one thread.
  void cancel() override { cancelled_ = true; }
  bool isFinished() const override { return finished_; }

 private:
  void report(const DiscBurnStatus& status) {
    std::lock_guard lock(reportMutex_);
    if (silent_) return;
    if (handler_) handler_(status);
    // Finished once the last report has been handed over, not before: a
    // caller that sees it finished reads that report at once.
    if (status.state != DiscBurnStatus::State::Burning) finished_ = true;
  }

  // The worker's whole life: start the child, publish the result to start(), read until the output
  // ends, then send one closing report. A failed start sends no report, as start() hands that
  // error to its caller.
  void work() {
    ChildProcess child;
    ChildProcess::Options options;
    options.mergeErrorIntoOutput = true;
    QString error;
    const bool ok = child.start(XorrisoDiscRecorder::program(), args_, options, &error);
    {
      std::lock_guard lock(startMutex_);
      started_ = ok;
      startError_ = error;
      startDecided_ = true;
    }
    startCv_.notify_all();
    if (!ok) return;

    QByteArray pending;
    QString failure;
    double last = 0;
    bool terminated = false;
    std::chrono::steady_clock::time_point termAt;
    auto handleLine = [&](const QByteArray& line) {
      // Only a growing fraction is reported. "UPDATE : 50 of 200 MB written" gives 0.25; the same
      // line again, or one with a lower figure, is dropped, and so is the first "0 of 200". Other
      // lines give -1 and go on to the failure check.
      const double f = XorrisoDiscRecorder::parseProgress(line);
      if (f > last) {
        last = f;
        report(DiscBurnStatus{DiscBurnStatus::State::Burning, f, QString()});
        return;
      }
      // The first complaint names the cause; later ones are its consequences.
      const QString message = XorrisoDiscRecorder::parseFailure(line);
      if (!message.isEmpty() && failure.isEmpty()) failure = message;
    };
    while (!child.atEnd(ChildProcess::Channel::Output)) {
      // SIGTERM goes out once, and termAt starts the grace time. Reading continues after it, so
      // the tool's last lines are still collected and the loop ends with the output.
      if (cancelled_ && !terminated) {
        child.signal(SIGTERM);
        terminated = true;
        termAt = std::chrono::steady_clock::now();
      }
      if (terminated &&
          std::chrono::steady_clock::now() - termAt > std::chrono::milliseconds(kTermGraceMs))
        child.signal(SIGKILL);
      pending += child.read(ChildProcess::Channel::Output, 100);
      qsizetype cut;
      // Carriage returns end a line as well, so progress that rewrites one terminal line is seen
      // while it happens. A piece without either character stays in pending until the rest
      // arrives.
      while ((cut = pending.indexOf('\n')) >= 0 || (cut = pending.indexOf('\r')) >= 0) {
        handleLine(pending.left(cut));
        pending.remove(0, cut + 1);
      }
    }
    // The last line may come without a line end, and it may be the one that names the failure.
    if (!pending.isEmpty()) handleLine(pending);
    child.waitForFinished(-1);

    // Cancellation is tested before the exit status, because a tool ended by SIGTERM would
    // otherwise be reported as a failure of the program.
    if (cancelled_) {
      report(DiscBurnStatus{DiscBurnStatus::State::Failed, last,
                            QStringLiteral("The burn was stopped.")});
    } else if (child.exitedNormally() && child.exitStatus() == 0) {
      report(DiscBurnStatus{DiscBurnStatus::State::Done, 1.0, QString()});
    } else {
      // With no complaint found in the output, the message falls back on the exit status or the
      // signal number.
      if (failure.isEmpty()) {
        failure = child.exitedNormally()
                      ? QStringLiteral("The burning program ended with status %1.")
                            .arg(child.exitStatus())
                      : QStringLiteral("The burning program was ended by signal %1.")
                            .arg(child.termSignal());
      }
      report(DiscBurnStatus{DiscBurnStatus::State::Failed, last, failure});
    }
  }

  const QStringList args_;
  DiscRecorderBackend::StatusHandler handler_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::mutex reportMutex_;
  bool silent_ = false;
  std::mutex startMutex_;
  std::condition_variable startCv_;
  bool startDecided_ = false;
  bool started_ = false;
  QString startError_;
};

}  // namespace

QString XorrisoDiscRecorder::program() {
  QMutexLocker lock(&gProgramMutex);
  return gProgram.isEmpty() ? QStringLiteral("xorriso") : gProgram;
}

void XorrisoDiscRecorder::setProgram(const QString& program) {
  QMutexLocker lock(&gProgramMutex);
  gProgram = program;
}

QStringList XorrisoDiscRecorder::burnArguments(const QString& address, const QString& imagePath,
                                               double speedKBps) {
  QStringList args{QStringLiteral("-as"), QStringLiteral("cdrecord"), QStringLiteral("-v"),
                   QStringLiteral("dev=") + address, QStringLiteral("-dao")};
  // A speed of 0 or less adds no option and leaves the choice to xorriso; 5540.4 becomes
  // "speed=5540k".
  if (speedKBps > 0) args << QStringLiteral("speed=%1k").arg(qRound64(speedKBps));
  args << QStringLiteral("-eject") << imagePath;
  return args;
}

DiscMediaFacts XorrisoDiscRecorder::parseFacts(const QByteArray& output) {
  // Not static: a drive can answer on a thread that outlives the
  // application's static objects (a quit does not wait for a slow drive),
  // and the facts are parsed after that answer.
  const QRegularExpression status(QStringLiteral(R"(^Media status\s*:\s*(.*)$)"),
                                  QRegularExpression::MultilineOption);
  const QRegularExpression blocks(QStringLiteral(R"(^Media blocks\s*:.*?(\d+)\s+writable)"),
                                  QRegularExpression::MultilineOption);
  const QRegularExpression speed(
      QStringLiteral(R"(^Write speed\s*([A-Za-z0-9]?)\s*:\s*([0-9.]+)k)"),
      QRegularExpression::MultilineOption);
  const QString text = QString::fromUtf8(output);
  DiscMediaFacts facts;
  const QString lower = text.toLower();
  facts.busy = lower.contains(QStringLiteral("busy"));
  const QRegularExpressionMatch m = status.match(text);
  if (m.hasMatch()) {
    const QString s = m.captured(1);
    if (s.contains(QStringLiteral("is blank")))
      facts.state = DiscMediaFacts::State::Blank;
    else if (s.contains(QStringLiteral("is written")) || s.contains(QStringLiteral("is closed")) ||
             s.contains(QStringLiteral("is appendable")))
      facts.state = DiscMediaFacts::State::NotBlank;
  }
  // Blocks are read for a blank disc only. From "Media blocks : 0 readable , 2295104 writable" the
  // pattern passes over the 0 and takes 2295104.
  if (facts.state == DiscMediaFacts::State::Blank) {
    const QRegularExpressionMatch b = blocks.match(text);
    if (b.hasMatch()) facts.freeBlocks = b.captured(1).toLongLong();
  }
  double highest = 0;
  double fromH = 0;
  // A line marked H decides the maximum. Without one, the highest speed counts, leaving out the
  // entry marked 0: entries 0 at 9000k, 1 at 5540k and 2 at 7200k give 7200. With no usable line
  // the result is 0.
  for (auto it = speed.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch s = it.next();
    const double v = s.captured(2).toDouble();
    if (s.captured(1) == QLatin1String("H")) fromH = v;
    if (s.captured(1) != QLatin1String("0") && v > highest) highest = v;
  }
  facts.maximumWriteSpeed = fromH > 0 ? fromH : highest;
  return facts;
}

double XorrisoDiscRecorder::parseProgress(const QByteArray& line) {
  static const QRegularExpression update(
      QStringLiteral(R"(UPDATE\s*:\s*(\d+)\s+of\s+(\d+)\s+MB written)"));
  const QRegularExpressionMatch m = update.match(QString::fromUtf8(line));
  if (!m.hasMatch()) return -1;
  const double total = m.captured(2).toDouble();
  // Guards the division: "0 of 0 MB" counts as no progress line. The bound below holds a count
  // that runs past the total at 1.0.
  if (total <= 0) return -1;
  return qBound(0.0, m.captured(1).toDouble() / total, 1.0);
}

QString XorrisoDiscRecorder::parseFailure(const QByteArray& line) {
  // Anchored at the line start and limited to three severities: "libburn : SORRY : Drive is in
  // use" gives "Drive is in use", while a NOTE or WARNING line gives an empty string.
  static const QRegularExpression failure(QStringLiteral(
      R"(^\s*(?:xorriso|libburn|libisofs)\s*:\s*(?:FAILURE|SORRY|FATAL)\s*:\s*(.+)$)"));
  const QRegularExpressionMatch m = failure.match(QString::fromUtf8(line));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

DiscMediaFacts XorrisoDiscRecorder::mediaFacts(const OpticalDrive& drive) {
  bool ok = false;
  const QByteArray out = runToEnd({QStringLiteral("-outdev"), addressOf(drive),
                                   QStringLiteral("-toc"), QStringLiteral("-list_speeds")},
                                  kFactsTimeLimitMs, &ok);
  // ok is not consulted: whatever was printed is parsed, even after a non-zero exit or a time-out,
  // since a busy drive shows itself in the text. Empty output leaves the state at its default.
  return parseFacts(out);
}

std::unique_ptr<DiscBurn> XorrisoDiscRecorder::burn(const OpticalDrive& drive,
                                                    const QString& imagePath, double speedKBps,
                                                    StatusHandler handler, QString* error) {
  const QFileInfo image(imagePath);
  // Checked before anything starts, so a bad path gives a plain message and the drive is not
  // touched.
  if (!image.isFile() || !image.isReadable()) {
    if (error) *error = QStringLiteral("The image %1 cannot be read.").arg(imagePath);
    return nullptr;
  }
  auto b = std::make_unique<XorrisoBurn>(
      burnArguments(addressOf(drive), image.absoluteFilePath(), speedKBps), std::move(handler));
  if (!b->start(error)) return nullptr;
  return b;
}

bool XorrisoDiscRecorder::eject(const OpticalDrive& drive) {
  bool ok = false;
  runToEnd({QStringLiteral("-outdev"), addressOf(drive), QStringLiteral("-eject"),
            QStringLiteral("all")},
           kFactsTimeLimitMs, &ok);
  return ok;
}

}  // namespace platform
