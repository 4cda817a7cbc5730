/*
 * Finds out which VA-API encoders work by running short FFmpeg encodes on a worker thread, and
 * remembers the answer in memory and in a property list. lookup does not wait: it returns the
 * known answer for the current program, or an empty one after making sure a probe is started, so
 * the caller asks again later. The worker first tries the file, whose key describes the program
 * and the render nodes, and runs test encodes when that does not match. lock_ guards the result,
 * the flags and the thread handle. After stop no probe starts again, whereas forget allows a new
 * one.
 */
#include "HardwareEncoderProbe.h"

#include "EncoderTable.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "Process.h"
#include "PropertyList.h"
#include "TaskRunner.h"
#include "Vododeveda.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QVariantMap>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

constexpr int kStartLimitMs = 5000;
constexpr int kEncodeLimitMs = 15000;
// The wait for an encode is split into steps of this length, so a cancel is noticed quickly
// instead of after the full encode limit.
constexpr int kPollMs = 50;
// A file with another number is rejected and probed again, so this must change whenever the stored
// layout does.
constexpr qint64 kCacheFormat = 1;

// What identifies the program's version without running it: a new build
// or a replaced file changes its size, time or inode. "ffmpeg" is looked up
// in PATH.
QString programKey(const QString& program) {
  const QString found = platform::Process::findExecutable(program);
  const QString file = found.isEmpty() ? program : found;
  struct stat st {};
  // A missing program still gets a usable key, which stops matching once the file appears.
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return QStringLiteral("%1 (missing)").arg(file);
  return QStringLiteral("%1 size %2 mtime %3.%4 inode %5:%6")
      .arg(file)
      .arg(qint64(st.st_size))
      .arg(qint64(st.st_mtim.tv_sec))
      .arg(qint64(st.st_mtim.tv_nsec))
      .arg(quint64(st.st_dev))
      .arg(quint64(st.st_ino));
}

// System is needed because device nodes are not regular files. Sorting by name keeps the key
// stable and sets the order of testing, renderD128 before renderD129. A missing folder gives an
// empty list.
QStringList renderNodes(const QString& folder) {
  const QDir dir(folder);
  QStringList nodes;
  for (const QString& name :
       dir.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files, QDir::Name))
    nodes << dir.filePath(name);
  return nodes;
}

// Each node with its device number and kernel driver, so another card in
// the same slot counts as a change.
QString nodesKey(const QStringList& nodes) {
  QStringList parts;
  for (const QString& node : nodes) {
    QString part = node;
    struct stat st {};
    // A character device adds its details, for example "/dev/dri/renderD128 dev 226:128 driver
    // i915"; anything else adds its path alone.
    if (::stat(QFile::encodeName(node).constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
      const QString number = QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
      const QString driver =
          QFileInfo(QStringLiteral("/sys/dev/char/%1/device/driver").arg(number)).symLinkTarget();
      part += QStringLiteral(" dev %1 driver %2").arg(number, QFileInfo(driver).fileName());
    }
    parts << part;
  }
  return parts.isEmpty() ? QStringLiteral("no render nodes") : parts.join(QStringLiteral(", "));
}

// The remembered answer when the file holds one for `key`; nullopt when it
// is missing, for another key or damaged.
std::optional<HardwareEncoderProbe::Answer> readCache(const QString& file, const QString& key) {
  if (file.isEmpty() || !QFileInfo::exists(file)) return std::nullopt;
  QString error;
  const std::optional<QVariant> root = platform::PropertyList::readFile(file, nullptr, &error);
  const QVariantMap map = root ? root->toMap() : QVariantMap();
  const QVariant device = map.value(QStringLiteral("Device"));
  const QVariant encoders = map.value(QStringLiteral("Encoders"));
  // The types are checked as well as the values, because a damaged file could otherwise convert
  // quietly into empty strings and lists and pass for "nothing works".
  const bool sound = root && root->typeId() == QMetaType::QVariantMap &&
                     map.value(QStringLiteral("Format")).toLongLong() == kCacheFormat &&
                     map.value(QStringLiteral("Key")).typeId() == QMetaType::QString &&
                     device.typeId() == QMetaType::QString &&
                     encoders.typeId() == QMetaType::QVariantList;
  if (!sound) {
    IM_Logger::share().info(QStringLiteral("Hardware encoding: the remembered answer in %1 is damaged (%2); "
                                           "probing again")
                                .arg(file, error.isEmpty() ? QStringLiteral("unexpected content") : error));
    return std::nullopt;
  }
  // Another key is the normal result of an update or a new card, so it is not logged as damage.
  if (map.value(QStringLiteral("Key")).toString() != key) return std::nullopt;
  HardwareEncoderProbe::Answer answer;
  answer.known = true;
  answer.device = device.toString();
  for (const QVariant& e : encoders.toList()) {
    if (e.typeId() != QMetaType::QString) return std::nullopt;
    answer.encoders << e.toString();
  }
  // Device and encoders must be both set or both empty. Both empty is a valid answer, so a machine
  // without working hardware encoding is not tested again on each start.
  if (answer.device.isEmpty() != answer.encoders.isEmpty()) return std::nullopt;
  return answer;
}

// A failure is merely logged: the answer still serves this process, and the next one probes again.
// An empty path turns saving off.
void writeCache(const QString& file, const QString& key, const HardwareEncoderProbe::Answer& answer) {
  if (file.isEmpty()) return;
  QString error;
  const QString dir = QFileInfo(file).absolutePath();
  QVariantList encoders;
  for (const QString& e : answer.encoders) encoders << e;
  const QVariantMap map{{QStringLiteral("Format"), kCacheFormat},
                        {QStringLiteral("Key"), key},
                        {QStringLiteral("Device"), answer.device},
                        {QStringLiteral("Encoders"), encoders}};
  if (!QDir().mkpath(dir) ||
      !platform::PropertyList::writeFile(file, map, platform::PropertyList::Format::Xml, &error))
    IM_Logger::share().error(QStringLiteral("Hardware encoding: the answer cannot be remembered in %1: %2")
                                 .arg(file, error.isEmpty() ? QStringLiteral("the folder cannot be made") : error));
}

}  // namespace

// ---------------------------------------------------------------------------

HardwareEncoderProbe& HardwareEncoderProbe::share() {
  // The lambda runs once even when several threads arrive together, because C++ guards the
  // initialisation of a local static. The exit routine is thus registered at most once, and only
  // if the application object exists by then.
  static HardwareEncoderProbe& probe = []() -> HardwareEncoderProbe& {
    IM_Logger::share();  // made first, so it outlives the probe's worker
    static HardwareEncoderProbe instance(QStringLiteral("/dev/dri"), defaultCacheFile());
    // No test encode outlives the application object.
    if (QCoreApplication::instance()) qAddPostRoutine([] { share().stop(); });
    return instance;
  }();
  return probe;
}

QString HardwareEncoderProbe::defaultCacheFile() {
  return platform::Paths::caches() + QStringLiteral("/Razodev/HardwareEncoders.plist");
}

HardwareEncoderProbe::HardwareEncoderProbe(const QString& renderNodeFolder, const QString& cacheFile)
    : nodeFolder_(renderNodeFolder), cacheFile_(cacheFile) {}

// Destroying a std::thread that is still joinable would terminate the program, so the worker is
// joined first.
HardwareEncoderProbe::~HardwareEncoderProbe() { stop(); }

// Applies from the next probe on. A running probe keeps its own copy of the folder, and an answer
// already known stays valid until forget.
void HardwareEncoderProbe::setRenderNodeFolder(const QString& folder) {
  QMutexLocker l(&lock_);
  nodeFolder_ = folder;
}

QString HardwareEncoderProbe::renderNodeFolder() const {
  QMutexLocker l(&lock_);
  return nodeFolder_;
}

QString HardwareEncoderProbe::cacheFile() const {
  QMutexLocker l(&lock_);
  return cacheFile_;
}

void HardwareEncoderProbe::start() {
  const QString program = Vododeveda::ffmpegProgram();
  QMutexLocker l(&lock_);
  if (running_ || stopped_) return;
  // An answer belongs to one program, so a changed FFmpeg path leads to a new probe.
  if (result_.answer.known && result_.program == program) return;
  // Joining under the lock cannot deadlock here: the worker clears running_ as part of its last
  // locked section, so it no longer needs the lock. Assigning to a joinable std::thread would
  // terminate the program.
  if (worker_.joinable()) worker_.join();  // ended already: only its thread is left
  running_ = true;
  cancel_ = false;
  // The settings are copied into the thread, so it does not read members that a setter may change.
  // running_ is already true here, so waitUntilIdle works right after start.
  worker_ = std::thread([this, program, folder = nodeFolder_, cache = cacheFile_] { run(program, folder, cache); });
}

HardwareEncoderProbe::Answer HardwareEncoderProbe::lookup() {
  const QString program = Vododeveda::ffmpegProgram();
  {
    QMutexLocker l(&lock_);
    if (result_.answer.known && result_.program == program) return result_.answer;
    if (running_ || stopped_) return {};
  }
  // Called after the lock is released, since start takes it itself. Another thread may get in
  // between, which is why start repeats the checks.
  start();
  return {};
}

bool HardwareEncoderProbe::isRunning() const {
  QMutexLocker l(&lock_);
  return running_;
}

bool HardwareEncoderProbe::waitUntilIdle(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
  QMutexLocker l(&lock_);
  // The loop covers wake-ups without cause. After a timeout running_ is read once more, as the
  // worker may have finished just at the deadline. A negative timeout waits without limit.
  while (running_)
    if (!idle_.wait(&lock_, deadline)) return !running_;
  return true;
}

void HardwareEncoderProbe::forget() {
  // The worker must have ended before the result is cleared, or it could store its answer
  // afterwards. The file stays, so the next probe may be answered from it.
  cancelWorker();
  QMutexLocker l(&lock_);
  result_ = Result();
}

void HardwareEncoderProbe::stop() {
  {
    QMutexLocker l(&lock_);
    // Set before the worker is cancelled, so that no other thread can start a new one in between.
    stopped_ = true;
  }
  cancelWorker();
}

void HardwareEncoderProbe::cancelWorker() {
  std::thread worker;
  {
    QMutexLocker l(&lock_);
    cancel_ = true;
    // The handle is moved out so that the join happens without the lock. The worker takes the lock
    // at its end, and joining while holding it would block both threads for good.
    worker = std::move(worker_);
  }
  if (worker.joinable()) worker.join();
}

void HardwareEncoderProbe::run(QString program, QString nodeFolder, QString cacheFile) {
  const QStringList nodes = renderNodes(nodeFolder);
  const QString key = programKey(program) + QStringLiteral(" | ") + nodesKey(nodes);
  Answer answer;
  bool complete = true;
  if (std::optional<Answer> cached = readCache(cacheFile, key)) {
    answer = *cached;
    IM_Logger::share().info(QStringLiteral("Hardware encoding (remembered): %1")
                                .arg(answer.device.isEmpty()
                                         ? QStringLiteral("no working VA-API device")
                                         : QStringLiteral("VA-API on %1 (%2)")
                                               .arg(answer.device, answer.encoders.join(QStringLiteral(", ")))));
  } else {
    answer.known = true;
    for (const QString& node : nodes) {
      QStringList works;
      for (const QString& encoder : HardwareVideoEncoders()) {
        if (cancel_) break;
        if (encodeWorks(program, node, encoder)) works << encoder;
      }
      // A cancelled test also reports false, so the list may lack encoders that do work. The
      // partial answer is neither saved nor stored, and a later start probes afresh.
      if (cancel_) {
        complete = false;
        break;
      }
      // The first node with a working encoder wins and later nodes are not tried. If renderD128
      // fails every test, renderD129 is next.
      if (!works.isEmpty()) {
        answer.device = node;
        answer.encoders = works;
        break;
      }
    }
    if (complete) {
      IM_Logger::share().info(QStringLiteral("Hardware encoding: %1")
                                  .arg(answer.device.isEmpty()
                                           ? QStringLiteral("no working VA-API device")
                                           : QStringLiteral("VA-API on %1 (%2)")
                                                 .arg(answer.device, answer.encoders.join(QStringLiteral(", ")))));
      // Without render nodes nothing was run: there is nothing to save.
      if (!nodes.isEmpty()) writeCache(cacheFile, key, answer);
    }
  }
  // The result and running_ change under one lock, so a thread woken by idle_ finds the answer in
  // place.
  QMutexLocker l(&lock_);
  if (complete) result_ = Result{program, answer};
  running_ = false;
  idle_.wakeAll();
}

bool HardwareEncoderProbe::encodeWorks(const QString& program, const QString& device, const QString& encoder) {
  QProcess p;
  // Brings FFmpeg's error output into the text that readAll logs below.
  p.setProcessChannelMode(QProcess::MergedChannels);
  // This worker waits for the encode, so it never ends before the child.
  TaskRunner::endChildWithThisProcess(p);
  // Generates 0.4 s at 25 frames per second, 10 frames, and encodes 8 of them into nothing. The
  // frames are made in software and uploaded to the device, so both the upload and the encoder are
  // exercised.
  p.start(program,
          {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
           QStringLiteral("error"), QStringLiteral("-vaapi_device"), device, QStringLiteral("-f"),
           QStringLiteral("lavfi"), QStringLiteral("-i"),
           QStringLiteral("testsrc=size=320x240:rate=25:duration=0.4"), QStringLiteral("-vf"),
           QStringLiteral("format=nv12,hwupload"), QStringLiteral("-c:v"), encoder,
           QStringLiteral("-frames:v"), QStringLiteral("8"), QStringLiteral("-f"),
           QStringLiteral("null"), QStringLiteral("-")});
  if (!p.waitForStarted(kStartLimitMs)) {
    IM_Logger::share().info(QStringLiteral("VA-API test of %1 on %2: %3 could not be started: %4")
                                .arg(encoder, device, program, p.errorString()));
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  while (p.state() != QProcess::NotRunning && !p.waitForFinished(kPollMs)) {
    // waitForFinished also returns false for a process that has already ended; this keeps such an
    // encode from being taken for a timeout.
    if (p.state() == QProcess::NotRunning) break;
    if (cancel_ || clock.elapsed() > kEncodeLimitMs) {
      p.kill();
      // Lets the killed child end before the QProcess object goes away.
      p.waitForFinished(2000);
      if (!cancel_)
        IM_Logger::share().info(QStringLiteral("VA-API test of %1 on %2 timed out").arg(encoder, device));
      return false;
    }
  }
  // The exit code means nothing after a crash, so the exit status is checked too; an encoder that
  // crashes FFmpeg counts as not working.
  const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok)
    IM_Logger::share().info(QStringLiteral("VA-API test of %1 on %2 failed: %3")
                                .arg(encoder, device, QString::fromLocal8Bit(p.readAll()).trimmed()));
  return ok;
}
