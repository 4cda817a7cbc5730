#include "ConvertTaskCore.h"

#include "ConvertJournal.h"
#include "FFmpegMessages.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaProbe.h"
#include "OutputLengthCheck.h"
#include "PathProblem.h"
#include "UserDefaults.h"
#include "Vododeveda.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Guards every task's delegate list and the set of living tasks, so a
// delegate being destroyed can take itself off all of them.
QMutex g_delegateLock;
QSet<ConvertTaskCore*>& liveCores() {
  static QSet<ConvertTaskCore*> cores;
  return cores;
}

// The report being delivered on this thread (innermost first).
struct DeliveryContext {
  const ConvertTaskCore* core;
  ConvertTaskCore::Snapshot snap;
  bool valid;
  DeliveryContext* outer;
};
thread_local DeliveryContext* t_delivery = nullptr;

constexpr int kCancelGraceMs = 3000;
constexpr qint64 kFullDiskBytes = 256 * 1024;

bool userDefaultOn(const QString& key) {
  if (key.isEmpty()) return false;  // the application never named the key
  return platform::UserDefaults::standard().boolForKey(key);
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Longest extension of the output's name that the work files keep.
constexpr qsizetype kMaxKeptExtensionBytes = 32;

// A random word naming one task's work files.
QString newToken() {
  return QString::number(QRandomGenerator::global()->generate64() >> 20, 36);
}

// A short hidden name in `folder` for work in progress ("." token "." tag
// extension). It does not grow with the output's own name, so every name the
// file system takes for the output also leaves room for this one; the real
// extension is kept so that ffmpeg chooses the same muxer.
QString temporaryPath(const QString& folder, const QString& token, const QString& tag, const QString& extension) {
  return folder + QStringLiteral("/.") + token + QLatin1Char('.') + tag + extension;
}

bool sameFile(const QString& source, const QString& output) {
  const QFileInfo src(source);
  const QFileInfo out(output);
  if (QDir::cleanPath(src.absoluteFilePath()) == QDir::cleanPath(out.absoluteFilePath())) return true;
  const QString canonicalSource = src.canonicalFilePath();
  const QString canonicalDir = QFileInfo(out.absolutePath()).canonicalFilePath();
  if (!canonicalSource.isEmpty() && !canonicalDir.isEmpty() &&
      canonicalDir + QLatin1Char('/') + out.fileName() == canonicalSource)
    return true;
  struct stat a {}, b {};
  if (::stat(QFile::encodeName(source).constData(), &a) == 0 &&
      ::stat(QFile::encodeName(output).constData(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;  // hard links
  return false;
}

bool isDVDSource(const IM_MediaItem& item) {
  return item.isDVDTitle() || item.isDVDChapter() || item.mediaType() != IM_MediaItem::kMediaTypeFile;
}

bool checkSource(const IM_MediaItem& source, const QString& output, QString* reason) {
  const QString path = source.mediaPath();
  if (path.isEmpty()) {
    *reason = QStringLiteral("The media item has no source.");
    return false;
  }
  if (isDVDSource(source)) return true;  // read through the DVD reader; it gives its own reasons
  // The errno of stat() and open() names the cause (a link loop is not a missing file).
  if (const QString problem = PathReachProblem(path, QStringLiteral("source file")); !problem.isEmpty()) {
    *reason = QStringLiteral("%1: %2").arg(problem, path);
    return false;
  }
  if (QFileInfo(path).isDir()) {
    *reason = QStringLiteral("The source is a folder, not a media file: %1").arg(path);
    return false;
  }
  if (const QString problem = PathReadProblem(path, QStringLiteral("source file")); !problem.isEmpty()) {
    *reason = QStringLiteral("%1: %2").arg(problem, path);
    return false;
  }
  if (sameFile(path, output)) {
    *reason = QStringLiteral("The output file would overwrite its own source: %1").arg(output);
    return false;
  }
  return true;
}

bool checkOutput(const QString& output, QString* reason) {
  if (output.isEmpty()) {
    *reason = QStringLiteral("No output file was given.");
    return false;
  }
  const QFileInfo fi(output);
  if (fi.fileName().isEmpty()) {
    *reason = QStringLiteral("The output file has no name: %1").arg(output);
    return false;
  }
  if (fi.isDir()) {
    *reason = QStringLiteral("The output path is a folder: %1").arg(output);
    return false;
  }
  const QString dir = fi.absolutePath();
  const QFileInfo di(dir);
  if (const QString problem = PathReachProblem(dir, QStringLiteral("output folder")); !problem.isEmpty()) {
    *reason = QStringLiteral("%1: %2").arg(problem, dir);
    return false;
  }
  if (!di.isDir()) {
    *reason = QStringLiteral("The output folder is not a folder: %1").arg(dir);
    return false;
  }
  if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0) {
    *reason = QStringLiteral("The output folder cannot be written: %1 (%2)").arg(dir, errnoText(errno));
    return false;
  }
  return true;
}

bool folderIsFull(const QString& dir) {
  struct statvfs s {};
  if (::statvfs(QFile::encodeName(dir).constData(), &s) != 0) return false;
  return qint64(s.f_bavail) * qint64(s.f_frsize) < kFullDiskBytes;
}

// The longest name (in bytes) a Linux file system takes.
constexpr qsizetype kMaxNameBytes = 255;

// rename() that never replaces an existing file (EEXIST instead).
bool renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray a = QFile::encodeName(from);
  const QByteArray b = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name.
  if (::link(a.constData(), b.constData()) == 0) {
    ::unlink(a.constData());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  // Nor hard links (FAT and the like): look first, then rename.
  struct stat st {};
  if (::lstat(b.constData(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.constData(), b.constData()) == 0;
}

// "name (converted).ext", "name (converted 2).ext", … shortened to fit.
QString visibleNameFor(const QString& outputName, int number) {
  const QFileInfo fi(outputName);
  QString base = fi.completeBaseName();
  const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  const QString label =
      number <= 1 ? QStringLiteral(" (converted)") : QStringLiteral(" (converted %1)").arg(number);
  while (!base.isEmpty() && (base + label + suffix).toUtf8().size() > kMaxNameBytes) {
    base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);  // never half a character
  }
  return base + label + suffix;
}

// A finished file that could not take the output's name: moved to a visible
// name beside the output, never over anything there. Answers where the file
// is now: that name, its work name when no new name was taken, or "" when
// it is gone.
QString keepFinishedFile(const QString& temporary, const QString& output) {
  struct stat st {};
  if (::lstat(QFile::encodeName(temporary).constData(), &st) != 0) return QString();
  const QFileInfo fi(output);
  for (int number = 1; number <= 50; ++number) {
    const QString candidate = fi.absolutePath() + QLatin1Char('/') + visibleNameFor(fi.fileName(), number);
    if (renameWithoutReplacing(temporary, candidate)) return candidate;
    if (errno != EEXIST) {
      IM_Logger::share().error(QStringLiteral("ConvertTask: the finished file %1 cannot be moved to %2: %3")
                                   .arg(temporary, candidate, errnoText(errno)));
      break;
    }
  }
  return temporary;
}

// "title(n).ext" beside `output`, the title taken without a trailing "(n)"
// of its own, shortened to fit a file name.
QString numberedNameFor(const QString& output, int number) {
  const QFileInfo fi(output);
  QString base = fi.completeBaseName();
  const qsizetype open = base.lastIndexOf(QLatin1Char('('));
  if (open >= 1 && base.endsWith(QLatin1Char(')'))) {
    bool digits = open + 2 < base.size();
    for (qsizetype i = open + 1; digits && i < base.size() - 1; ++i) digits = base.at(i).isDigit();
    if (digits) base.truncate(open);
  }
  const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  const QString label = QStringLiteral("(%1)").arg(number);
  while (!base.isEmpty() && (base + label + suffix).toUtf8().size() > kMaxNameBytes) {
    base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return fi.absolutePath() + QLatin1Char('/') + base + label + suffix;
}

// rename() over `to` when what is there is a plain file (or nothing): the
// one replacement a user can choose. A folder, a link or a device stays.
bool renameOverPlainFile(const QString& from, const QString& to) {
  const QByteArray b = QFile::encodeName(to);
  struct stat st {};
  if (::lstat(b.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(QFile::encodeName(from).constData(), b.constData()) == 0;
}

// Moves the finished file to its output name without ever replacing a file:
// when that name was taken meanwhile, the next free "(n)" name is used.
// Answers the name the file got, or "" with errno set.
QString claimFinalName(const QString& temporary, const QString& output) {
  if (renameWithoutReplacing(temporary, output)) return output;
  for (int number = 1; errno == EEXIST && number <= 9999; ++number) {
    const QString candidate = numberedNameFor(output, number);
    if (renameWithoutReplacing(temporary, candidate)) return candidate;
  }
  return QString();
}

// A private folder in the temporary folder for the files a task writes for
// ffmpeg; it and `workFiles` are listed in the journal before any of them
// exists. Its name ends in a fresh random word, so it is never taken: when
// it cannot be made, "" (the files then go straight into the temporary
// folder, as single files).
QString createTaskFolder(const QStringList& workFiles, QStringList* journaled) {
  const QString folder = QDir::tempPath() + QStringLiteral("/razodev-ffmpeg-") + newToken();
  ConvertJournal::add(workFiles, {folder});
  *journaled << workFiles;
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
    *journaled << folder;
    return folder;
  }
  const int err = errno;
  ConvertJournal::remove({folder});
  IM_Logger::share().error(QStringLiteral("ConvertTask: no work folder %1: %2").arg(folder, errnoText(err)));
  return QString();
}

// Removes a run's work files and its folder, and takes off the journal
// what is gone.
void discardWork(const QStringList& files, const QString& folder, const QStringList& journaled) {
  for (const QString& f : files) QFile::remove(f);
  const bool folderGone = folder.isEmpty() || QDir(folder).removeRecursively();
  QStringList gone;
  for (const QString& p : journaled)
    if (p == folder ? folderGone : !QFileInfo::exists(p)) gone << p;
  ConvertJournal::remove(gone);
}

// Seconds of media in a finished file; -1 unknown.
double writtenLength(const QString& path) {
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  return info && info->isValid() && info->duration() > 0 ? info->duration() : -1;
}

// "signal 9, SIGKILL": which signal ended a child, so that a report tells a
// kill from outside (SIGKILL, SIGTERM) from a crash (SIGSEGV, SIGABRT).
QString signalText(int signal) {
  if (signal <= 0) return QStringLiteral("a signal");
  const char* name = ::sigabbrev_np(signal);
  return name ? QStringLiteral("signal %1, SIG%2").arg(signal).arg(QLatin1String(name))
              : QStringLiteral("signal %1").arg(signal);
}

// Flushes a finished file to the disk before it replaces anything.
void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Flushes the result of a run that has reported its end, on a worker thread.
// ffmpeg reports its end once it has written the file, some milliseconds
// before it has exited and been reaped: the disk writes the file meanwhile,
// and the flush after the run (saveResult) finds little or nothing left to
// write. That flush stays, so whatever is written after the report is on
// the disk too before the file takes the output's name.
void flushEarly(const QString& path) {
  QThreadPool::globalInstance()->start([path] { syncFile(path); });
}

}  // namespace

// ---------------------------------------------------------------------------

ConvertTaskCore::ConvertTaskCore(IM_ConvertTask* owner, const IM_MediaItemPtr& item, const QString& outputFile)
    : owner_(owner), item_(item), outputFile_(outputFile) {
  QMutexLocker g(&g_delegateLock);
  liveCores().insert(this);
}

ConvertTaskCore::~ConvertTaskCore() {
  {
    QMutexLocker g(&g_delegateLock);
    liveCores().remove(this);
  }
  runner_.reset();  // a child still there is killed by its runner
}

// ---- settings ---------------------------------------------------------------

void ConvertTaskCore::setOutputFile(const QString& path) {
  QMutexLocker l(&lock_);
  outputFile_ = path;
}
QString ConvertTaskCore::outputFile() const {
  QMutexLocker l(&lock_);
  return outputFile_;
}
void ConvertTaskCore::setAccelerateDisabled(bool disabled) {
  QMutexLocker l(&lock_);
  accelerateDisabled_ = disabled;
}
void ConvertTaskCore::setHttpMp4Repair(bool repair) {
  QMutexLocker l(&lock_);
  httpMp4Repair_ = repair;
}
void ConvertTaskCore::setReplaceOutputAllowed(bool allowed) {
  QMutexLocker l(&lock_);
  replaceablePath_ =
      allowed && !outputFile_.isEmpty() ? QFileInfo(outputFile_).absoluteFilePath() : QString();
}
void ConvertTaskCore::setExportChapters(bool on) {
  QMutexLocker l(&lock_);
  exportChapters_ = on ? 1 : 0;
}
void ConvertTaskCore::setExportToiTunes(bool on) {
  QMutexLocker l(&lock_);
  exportToiTunes_ = on ? 1 : 0;
}

// ---- delegates ----------------------------------------------------------------

void ConvertTaskCore::addDelegate(IM_ConvertTaskDelegate* delegate) {
  if (!delegate) return;
  QMutexLocker g(&g_delegateLock);
  if (!delegates_.contains(delegate)) delegates_.append(delegate);
}

void ConvertTaskCore::removeDelegate(IM_ConvertTaskDelegate* delegate) {
  QMutexLocker g(&g_delegateLock);
  delegates_.removeAll(delegate);
}

void ConvertTaskCore::detachDelegateEverywhere(IM_ConvertTaskDelegate* delegate) {
  QMutexLocker g(&g_delegateLock);
  for (ConvertTaskCore* core : liveCores()) core->delegates_.removeAll(delegate);
}

// ---- host ---------------------------------------------------------------------

void ConvertTaskCore::setHost(const std::weak_ptr<ConvertTaskHost>& host) {
  QMutexLocker l(&lock_);
  host_ = host;
}
std::shared_ptr<ConvertTaskHost> ConvertTaskCore::host() const {
  QMutexLocker l(&lock_);
  return host_.lock();
}
IM_ConvertTask* ConvertTaskCore::owner() const {
  QMutexLocker l(&lock_);
  return owner_;
}

// ---- queries --------------------------------------------------------------------

ConvertTaskCore::Snapshot ConvertTaskCore::liveSnapshot() const {
  Snapshot s;
  s.state = state_;
  s.percent = percent_;
  s.remain = remain_;
  return s;
}

ConvertTaskCore::Snapshot ConvertTaskCore::snapshot() const {
  for (DeliveryContext* c = t_delivery; c; c = c->outer)
    if (c->core == this && c->valid) return c->snap;
  QMutexLocker l(&lock_);
  return liveSnapshot();
}

void ConvertTaskCore::invalidateDeliveredValues() const {
  for (DeliveryContext* c = t_delivery; c; c = c->outer)
    if (c->core == this) c->valid = false;
}

unsigned ConvertTaskCore::liveState() const {
  QMutexLocker l(&lock_);
  return state_;
}
bool ConvertTaskCore::isAccelerate() const {
  QMutexLocker l(&lock_);
  return accelerate_;
}
bool ConvertTaskCore::isSupportAccelerate() const {
  QMutexLocker l(&lock_);
  return supportAccelerate_;
}
IM_MediaItemPtr ConvertTaskCore::mediaItem() const {
  QMutexLocker l(&lock_);
  return item_;
}
int ConvertTaskCore::exportToiTunesState() const {
  QMutexLocker l(&lock_);
  return iTunesState_;
}
QString ConvertTaskCore::lastErrorString() const {
  QMutexLocker l(&lock_);
  return error_;
}
bool ConvertTaskCore::hasEnded() const {
  QMutexLocker l(&lock_);
  return ended_;
}
qint64 ConvertTaskCore::childProcessId() const {
  std::shared_ptr<TaskRunner> r;
  {
    QMutexLocker l(&lock_);
    r = runner_;
  }
  return r ? r->processId() : 0;
}

bool ConvertTaskCore::waitForFinished(int timeoutMs) {
  // The events handled below may destroy the task that owns this core.
  const std::shared_ptr<ConvertTaskCore> self = shared_from_this();
  QElapsedTimer timer;
  timer.start();
  auto done = [this] {
    QMutexLocker l(&lock_);
    return ended_ && (endDelivered_ || silent_ || !owner_);
  };
  if (!platform::MainThread::isMainThread()) {
    QMutexLocker l(&lock_);
    while (!ended_) {
      const qint64 left = timeoutMs - timer.elapsed();
      if (left <= 0) return false;
      endedCondition_.wait(&lock_, QDeadlineTimer(left));
    }
    return true;
  }
  while (!done()) {
    const qint64 left = timeoutMs - timer.elapsed();
    if (left <= 0) return false;
    QEventLoop loop;
    QTimer::singleShot(int(std::min<qint64>(left, 10)), &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// ---- control ----------------------------------------------------------------------

void ConvertTaskCore::start() {
  invalidateDeliveredValues();
  if (std::shared_ptr<ConvertTaskHost> h = host()) {
    h->convertTaskWantsStart(this);
    return;
  }
  {
    QMutexLocker l(&lock_);
    if (state_ != kConvertTaskIdle || ending_) return;
    state_ = kConvertTaskPreparing;
    threads_ = 0;  // alone: every core
  }
  postBegin();
}

bool ConvertTaskCore::launchFromManager(int threads) {
  {
    QMutexLocker l(&lock_);
    if (state_ != kConvertTaskIdle || ending_) return false;
    state_ = kConvertTaskPreparing;
    threads_ = std::max(0, threads);
  }
  postBegin();
  return true;
}

void ConvertTaskCore::postBegin() {
  std::weak_ptr<ConvertTaskCore> w = weak_from_this();
  platform::MainThread::post([w] {
    if (auto c = w.lock()) c->beginRun();
  });
}

void ConvertTaskCore::postLaunch(int index) {
  std::weak_ptr<ConvertTaskCore> w = weak_from_this();
  platform::MainThread::post([w, index] {
    if (auto c = w.lock()) c->launchJob(index);
  });
}

void ConvertTaskCore::pause() {
  invalidateDeliveredValues();
  std::shared_ptr<TaskRunner> r;
  Snapshot snap;
  {
    QMutexLocker l(&lock_);
    if (ending_ || canceled_) return;
    if (state_ == kConvertTaskConverting) {
      snap = liveSnapshot();
      r = runner_;
      state_ = kConvertTaskPaused;
    } else if (state_ == kConvertTaskPreparing) {
      snap = liveSnapshot();
      state_ = kConvertTaskPausedBeforeStart;
    } else {
      return;
    }
  }
  if (r) r->stopChild();
  post(kEvWillPause, snap);
}

void ConvertTaskCore::resume() {
  invalidateDeliveredValues();
  std::shared_ptr<TaskRunner> r;
  bool begin = false;
  int launch = -1;
  {
    QMutexLocker l(&lock_);
    if (ending_ || canceled_) return;
    if (state_ == kConvertTaskPaused) {
      state_ = kConvertTaskConverting;
      r = runner_;
      lastWallMs_ = -1;  // the paused time is not conversion time
    } else if (state_ == kConvertTaskPausedBeforeStart) {
      state_ = kConvertTaskPreparing;
      begin = deferredBegin_;
      deferredBegin_ = false;
    } else {
      return;
    }
    launch = deferredLaunch_;
    deferredLaunch_ = -1;
  }
  if (r) r->continueChild();
  if (begin) postBegin();
  if (launch >= 0) postLaunch(launch);
}

void ConvertTaskCore::cancel() {
  invalidateDeliveredValues();
  std::shared_ptr<TaskRunner> r;
  {
    QMutexLocker l(&lock_);
    if (ending_ || ended_) return;
    canceled_ = true;
    r = runner_;
  }
  if (r)
    r->terminate(kCancelGraceMs);  // its end is handled where it is reported
  else
    finish(kConvertTaskCanceled, QString());  // nothing runs: ends now
}

void ConvertTaskCore::cancelSilently() {
  {
    QMutexLocker l(&lock_);
    silent_ = true;
  }
  cancel();
}

void ConvertTaskCore::syncCancel(int graceMs) {
  cancel();
  for (;;) {
    std::shared_ptr<TaskRunner> r;
    {
      QMutexLocker l(&lock_);
      if (ended_) return;
      r = runner_;
    }
    if (r) {
      if (!r->waitForExit(graceMs)) {
        r->kill();
        r->waitForExit(10000);
      }
      r->joinFeeder();
    }
    // End it here: the main thread may be the one waiting for this call.
    finish(kConvertTaskCanceled, QString());
    QMutexLocker l(&lock_);
    if (!ended_) endedCondition_.wait(&lock_, 200);  // another thread is ending it
    if (ended_) return;
  }
}

void ConvertTaskCore::abandon() {
  {
    QMutexLocker l(&lock_);
    owner_ = nullptr;
    silent_ = true;
    if (ended_ || (state_ == kConvertTaskIdle && !ending_)) return;
  }
  syncCancel(0);
}

// ---- the run ----------------------------------------------------------------------

// The command as one line for the log, arguments with blanks or quotes quoted.
QString ConvertTaskCore::commandLineText(const QStringList& arguments) {
  QStringList parts{Vododeveda::ffmpegProgram()};
  for (const QString& a : arguments) {
    const bool plain = !a.isEmpty() && std::none_of(a.cbegin(), a.cend(), [](QChar c) {
      return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"') ||
             c == QLatin1Char('\\');
    });
    if (plain) {
      parts << a;
    } else {
      QString q = a;
      q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
      parts << QLatin1Char('\'') + q + QLatin1Char('\'');
    }
  }
  return parts.join(QLatin1Char(' '));
}

QStringList ConvertTaskCore::runArguments(const FFmpegJob& job) const {
  const QStringList& a = job.arguments;
  QStringList args;
  if (!a.contains(QLatin1String("-hide_banner"))) args << QStringLiteral("-hide_banner");
  if (!a.contains(QLatin1String("-loglevel")) && !a.contains(QLatin1String("-v")))
    args << QStringLiteral("-loglevel") << QStringLiteral("error");
  if (job.dvdTitlePath.isEmpty() && !a.contains(QLatin1String("-nostdin"))) args << QStringLiteral("-nostdin");
  if (!a.contains(QLatin1String("-nostats"))) args << QStringLiteral("-nostats");
  if (!a.contains(QLatin1String("-progress"))) args << QStringLiteral("-progress") << QStringLiteral("pipe:1");
  // The output is our own temporary name; a leftover of it may be replaced.
  if (!a.contains(QLatin1String("-y")) && !a.contains(QLatin1String("-n"))) args << QStringLiteral("-y");
  args += a;
  return args;
}

bool ConvertTaskCore::preparePlan(Plan* plan, QString* reason) {
  IM_MediaItemPtr item;
  QString output;
  ConversionOptions options;
  {
    QMutexLocker l(&lock_);
    item = item_;
    output = outputFile_;
    options.accelerateAllowed = !accelerateDisabled_;
    options.httpMp4Repair = httpMp4Repair_;
    options.exportChapters = exportChapters_ >= 0
                                 ? exportChapters_ != 0
                                 : userDefaultOn(Vododeveda::userDefaultsConvertedOpenChapterOfDvdKey());
    // There is no iTunes library here: the music-library step is left out
    // and exportToiTunesState stays 0, whatever exportToiTunes_ says.
    iTunesState_ = kExportToiTunesNone;
    options.threads = threads_;
  }
  options.keepMetadata = userDefaultOn(Vododeveda::userDefaultsConvertedKeepMediaMetadataKey());

  if (!item) {
    *reason = QStringLiteral("There is no media item to convert.");
    return false;
  }
  if (!checkOutput(output, reason)) return false;
  output = QFileInfo(output).absoluteFilePath();

  const QString suffix = QFileInfo(output).suffix();
  const QString extension = suffix.isEmpty() || suffix.toUtf8().size() > kMaxKeptExtensionBytes
                                ? ExtensionForContainer(item->encodeParam()->dwFourCC)
                                : QLatin1Char('.') + suffix;
  const QString outputFolder = QFileInfo(output).absolutePath();
  QString token;
  do {
    token = newToken();
  } while (QFileInfo::exists(temporaryPath(outputFolder, token, QStringLiteral("partial"), extension)));
  plan->temporaryOutput = temporaryPath(outputFolder, token, QStringLiteral("partial"), extension);
  plan->isMerge = item->numberOfChildren() > 0 && !item->isDVDTitle();

  // Every work file is listed before it exists, so that a later start can
  // remove what an abrupt end leaves behind.
  QStringList workFiles{plan->temporaryOutput};
  if (plan->isMerge)
    for (int number = 1; number <= item->numberOfChildren(); ++number)
      workFiles << temporaryPath(outputFolder, token, QStringLiteral("part%1").arg(number), extension);
  plan->temporaryFolder = createTaskFolder(workFiles, &plan->journaled);
  options.temporaryFolder = plan->temporaryFolder;

  auto addJob = [&](const IM_MediaItem& source, const QString& target, const ConversionOptions& opts,
                    bool segment) -> bool {
    PlannedJob pj;
    pj.job = BuildConversionJob(source, target, opts);
    if (!pj.job.error.isEmpty()) {
      *reason = pj.job.error;
      plan->temporaryFiles += pj.job.temporaryFiles;
      return false;
    }
    if (pj.job.outputPath.isEmpty()) pj.job.outputPath = target;
    if (pj.job.usesHardwareEncoder) {
      ConversionOptions software = opts;
      software.accelerateAllowed = false;
      pj.softwareJob = BuildConversionJob(source, target, software);
      if (pj.softwareJob.outputPath.isEmpty()) pj.softwareJob.outputPath = target;
      pj.hasSoftwareFallback = pj.softwareJob.error.isEmpty();
      plan->temporaryFiles += pj.softwareJob.temporaryFiles;
    }
    pj.isSegment = segment;
    pj.expected = pj.job.expectedDuration > 0 ? pj.job.expectedDuration : source.trimLength();
    plan->temporaryFiles += pj.job.temporaryFiles;
    plan->temporaryFiles << pj.job.outputPath;
    plan->jobs.push_back(pj);
    return true;
  };

  if (!plan->isMerge) {
    if (!checkSource(*item, output, reason)) return false;
    if (!addJob(*item, plan->temporaryOutput, options, false)) return false;
    const FFmpegJob& job = plan->jobs.front().job;
    plan->temporaryOutput = job.outputPath;
    plan->chapters = item->isDVDTitle() && item->numberOfChildren() > 0 && options.exportChapters;
    // A working hardware encoder was chosen (never when acceleration is off).
    plan->supportAccelerate = job.usesHardwareEncoder;
    return true;
  }

  // A merge: every source is made into a segment with the merge item's
  // parameters, then the segments are joined without encoding again. One
  // merged file has one encoding: a kind of stream is copied only where the
  // merge item asks for copies and every source would copy it unchanged
  // under the merge's record; where one source must encode it (a bit rate
  // chosen below its stream's, another picture size), every source does.
  const tagMediaInfo* info = item->mediaInfo();
  bool copyVideo = info->bDecVideoStreamLossless != 0;
  bool copyAudio = info->bDecAudioStreamLossless != 0;
  ConversionOptions segmentOptions = options;
  segmentOptions.forcedParams = item->encodeParam();
  segmentOptions.exportChapters = false;
  const auto segmentSource = [&](const IM_MediaItemPtr& child) {
    IM_MediaItemPtr source = child->copy();
    source->mediaInfo()->bDecVideoStreamLossless = copyVideo ? 1 : 0;
    source->mediaInfo()->bDecAudioStreamLossless = copyAudio ? 1 : 0;
    return source;
  };
  if (copyVideo || copyAudio) {
    for (const IM_MediaItemPtr& child : item->children()) {
      if (!child) continue;
      const PlannedStreamCopies copies = PlanStreamCopies(*segmentSource(child), segmentOptions);
      copyVideo = copyVideo && copies.video;
      copyAudio = copyAudio && copies.audio;
    }
    IM_Logger::share().info(QStringLiteral("ConvertTask: the merge copies video %1, audio %2")
                                .arg(int(copyVideo))
                                .arg(int(copyAudio)));
  }
  QStringList segments;
  int number = 0;
  for (const IM_MediaItemPtr& child : item->children()) {
    ++number;
    if (!child) continue;
    if (!checkSource(*child, output, reason)) return false;
    const IM_MediaItemPtr source = segmentSource(child);
    const QString segment = temporaryPath(outputFolder, token, QStringLiteral("part%1").arg(number), extension);
    if (!addJob(*source, segment, segmentOptions, true)) {
      *reason = QStringLiteral("Source %1 of the merge cannot be converted: %2").arg(number).arg(*reason);
      return false;
    }
    segments << plan->jobs.back().job.outputPath;
  }
  if (segments.isEmpty()) {
    *reason = QStringLiteral("The merge has no sources.");
    return false;
  }
  const QString listFile = plan->temporaryFolder.isEmpty()
                               ? temporaryPath(outputFolder, token, QStringLiteral("list"), QStringLiteral(".txt"))
                               : plan->temporaryFolder + QStringLiteral("/parts.txt");
  if (plan->temporaryFolder.isEmpty()) {
    ConvertJournal::add({listFile}, {});
    plan->journaled << listFile;
  }
  plan->temporaryFiles << listFile;
  {
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(ConcatListText(segments).toUtf8()) < 0 || !f.flush()) {
      *reason = QStringLiteral("The list of the merged parts cannot be written in %1: %2")
                    .arg(QFileInfo(output).absolutePath(), f.errorString());
      return false;
    }
  }
  PlannedJob concat;
  concat.job = BuildConcatJob(segments, listFile, plan->temporaryOutput, *item->encodeParam());
  plan->temporaryFiles += concat.job.temporaryFiles;
  if (!concat.job.error.isEmpty()) {
    *reason = concat.job.error;
    return false;
  }
  if (concat.job.outputPath.isEmpty()) concat.job.outputPath = plan->temporaryOutput;
  plan->temporaryOutput = concat.job.outputPath;
  plan->temporaryFiles << concat.job.outputPath;
  concat.isConcat = true;
  for (const PlannedJob& pj : plan->jobs) concat.expected += pj.expected;
  plan->jobs.push_back(concat);
  plan->supportAccelerate = plan->jobs.front().job.usesHardwareEncoder;
  return true;
}

void ConvertTaskCore::beginRun() {
  {
    QMutexLocker l(&lock_);
    if (ending_ || ended_) return;
    if (state_ == kConvertTaskPausedBeforeStart) {
      deferredBegin_ = true;
      return;
    }
    if (state_ != kConvertTaskPreparing) return;
  }
  Plan plan;
  QString reason;
  const bool ok = preparePlan(&plan, &reason);
  bool canceled;
  {
    QMutexLocker l(&lock_);
    supportAccelerate_ = plan.supportAccelerate;
    plan_ = plan;
    canceled = ending_;  // canceled while the plan was made
  }
  if (canceled) discardWork(plan.temporaryFiles, plan.temporaryFolder, plan.journaled);
  if (canceled || !ok) {
    if (!ok && !canceled) {
      IM_Logger::share().error(QStringLiteral("ConvertTask: cannot convert %1: %2").arg(outputFile(), reason));
      finish(kConvertTaskFailed, reason);
    }
    return;
  }
  launchJob(0);
}

void ConvertTaskCore::launchJob(int index) {
  bool first = false;
  Snapshot snap;
  {
    QMutexLocker l(&lock_);
    if (ending_ || ended_) return;
    if (canceled_) {
      l.unlock();
      finish(kConvertTaskCanceled, QString());
      return;
    }
    if (state_ == kConvertTaskPausedBeforeStart || state_ == kConvertTaskPaused) {
      deferredLaunch_ = index;  // starts on resume
      return;
    }
    if (index < 0 || index >= int(plan_.jobs.size())) return;
    const PlannedJob& pj = plan_.jobs[size_t(index)];
    const FFmpegJob& job = pj.usedFallback ? pj.softwareJob : pj.job;
    QFile::remove(job.outputPath);  // a leftover of an earlier attempt
    std::shared_ptr<TaskRunner> runner = TaskRunner::create();
    runner_ = runner;
    jobIndex_ = index;
    lastWallMs_ = -1;
    if (pj.isSegment) percent_ = 0;
    if (!clock_.isValid()) clock_.start();
    first = state_ == kConvertTaskPreparing;
    if (first) state_ = kConvertTaskConverting;
    std::weak_ptr<ConvertTaskCore> w = weak_from_this();
    TaskRunner* raw = runner.get();
    const QStringList arguments = runArguments(job);
    IM_Logger::share().info(
        QStringLiteral("ConvertTask: running %1").arg(commandLineText(arguments)));
    // Started under the lock, so a cancel from another thread either sees
    // this child or has already stopped the run.
    runner->start(
        Vododeveda::ffmpegProgram(), arguments, job.dvdTitlePath, job.dvdStartOffset,
        [w, raw, index](const TaskRunner::Progress& p) {
          if (auto c = w.lock()) c->onProgress(raw, index, p);
        },
        [w, raw, index](const TaskRunner::Result& r) {
          if (auto c = w.lock()) c->onFinished(raw, index, r);
        });
    snap = liveSnapshot();
  }
  if (first) post(kEvStart, snap);
}

void ConvertTaskCore::onProgress(TaskRunner* runner, int index, const TaskRunner::Progress& p) {
  bool changed = false;
  Snapshot snap;
  QString written;  // the result, written when the last run reports its end
  {
    QMutexLocker l(&lock_);
    if (runner_.get() != runner || ending_ || canceled_) return;
    const PlannedJob& pj = plan_.jobs[size_t(index)];
    if (p.end && size_t(index) + 1 == plan_.jobs.size())
      written = (pj.usedFallback ? pj.softwareJob : pj.job).outputPath;
  }
  if (!written.isEmpty()) flushEarly(written);
  {
    QMutexLocker l(&lock_);
    if (runner_.get() != runner || ending_ || canceled_ || p.outTime < 0) return;
    const PlannedJob& pj = plan_.jobs[size_t(index)];
    if (pj.isConcat) return;  // the join is quick; the sources were 100 % each
    const FFmpegJob& job = pj.usedFallback ? pj.softwareJob : pj.job;

    // Speed of conversion (output seconds per second), smoothed.
    const double now = double(clock_.elapsed());
    if (lastWallMs_ < 0) {
      lastWallMs_ = now;
      lastMedia_ = p.outTime;
      if (rate_ <= 0 && p.speed > 0) rate_ = p.speed;
    } else if (now - lastWallMs_ >= 200) {
      const double instant = (p.outTime - lastMedia_) / ((now - lastWallMs_) / 1000.0);
      if (instant >= 0) rate_ = rate_ > 0 ? 0.7 * rate_ + 0.3 * instant : instant;
      lastWallMs_ = now;
      lastMedia_ = p.outTime;
    }

    int percent = percent_;
    if (pj.expected > 0) percent = std::clamp(int(p.outTime * 100.0 / pj.expected), 0, 99);
    percent = std::max(percent, percent_);
    double left = std::max(0.0, pj.expected - p.outTime);
    for (size_t k = size_t(index) + 1; k < plan_.jobs.size(); ++k)
      if (plan_.jobs[k].isSegment) left += plan_.jobs[k].expected;
    unsigned remain = remain_;
    if (rate_ > 1e-3) remain = unsigned(std::min(std::ceil(left / rate_), 1e8));
    const bool accelerate = accelerate_ || (job.usesHardwareEncoder && p.outTime > 0);
    changed = percent != percent_ || remain != remain_ || accelerate != accelerate_;
    percent_ = percent;
    remain_ = remain;
    accelerate_ = accelerate;
    if (state_ != kConvertTaskConverting) changed = false;  // reported as converting only
    snap = liveSnapshot();
  }
  if (changed) post(kEvProgress, snap);
}

void ConvertTaskCore::onFinished(TaskRunner* runner, int index, const TaskRunner::Result& r) {
  {
    QMutexLocker l(&lock_);
    if (runner_.get() != runner) return;
    runner_.reset();
    if (ending_ || ended_) return;
    if (canceled_) {
      l.unlock();
      finish(kConvertTaskCanceled, QString());
      return;
    }
  }
  const PlannedJob& pj = plan_.jobs[size_t(index)];
  const FFmpegJob& job = pj.usedFallback ? pj.softwareJob : pj.job;
  bool ok = r.started && !r.crashed && r.exitCode == 0 && r.feedError.isEmpty();
  bool noOutput = false;
  if (ok) {
    const QFileInfo fi(job.outputPath);
    if (!fi.exists() || fi.size() == 0) ok = false, noOutput = true;
  }
  if (ok) {
    // Status 0 also when a source ran out early: the result must be as
    // long as planned.
    double expected = pj.expected;
    if (pj.isConcat) {  // the parts as they came out
      double parts = 0;
      bool known = true;
      for (const PlannedJob& other : plan_.jobs)
        if (other.isSegment) {
          known = known && other.written >= 0;
          parts += other.written;
        }
      if (known) expected = parts;
    }
    // ffmpeg 5 ends its progress with the output's latest time; ffmpeg 7
    // with the time where its first stream ended (an attached cover's only
    // frame, a sound that stops before the picture). Short of the plan, the
    // file itself is measured.
    const bool reported = r.lastOutTime >= 0;
    double written = reported ? r.lastOutTime : writtenLength(job.outputPath);
    if (reported && expected > 0 && written < OutputLengthCheck::shortestAccepted(expected))
      written = std::max(written, writtenLength(job.outputPath));
    const QString shortBy = OutputLengthCheck::judge(job, expected, written);
    if (!shortBy.isEmpty()) {
      IM_Logger::share().error(
          QStringLiteral("ConvertTask: conversion to %1 failed: %2").arg(outputFile(), shortBy));
      finish(kConvertTaskFailed, shortBy);
      return;
    }
    QMutexLocker l(&lock_);
    plan_.jobs[size_t(index)].written = written;
  }
  if (!ok) {
    const bool full = r.errorTail.toLower().contains("no space left on device") ||
                      folderIsFull(QFileInfo(job.outputPath).absolutePath());
    if (pj.hasSoftwareFallback && !pj.usedFallback && r.started && r.lastOutTime <= 0 && !full &&
        r.feedError.isEmpty()) {
      IM_Logger::share().error(
          QStringLiteral("ConvertTask: the hardware encoder failed (%1); encoding in software")
              .arg(FFmpegMessageSummary(r.errorTail, 2)));
      {
        QMutexLocker l(&lock_);
        plan_.jobs[size_t(index)].usedFallback = true;
        accelerate_ = false;
      }
      launchJob(index);
      return;
    }
    QString reason = noOutput ? QStringLiteral("ffmpeg ended without writing the output file.")
                              : describeFailure(r, pj);
    IM_Logger::share().error(QStringLiteral("ConvertTask: conversion to %1 failed: %2").arg(outputFile(), reason));
    finish(kConvertTaskFailed, reason);
    return;
  }
  if (pj.isSegment) {
    Snapshot snap;
    const bool lastSource = size_t(index) + 1 < plan_.jobs.size() && plan_.jobs[size_t(index) + 1].isConcat;
    {
      QMutexLocker l(&lock_);
      percent_ = 100;
      snap = liveSnapshot();
    }
    post(kEvProgress, snap);
    // The last source counts as done once the join has worked.
    if (!lastSource) post(kEvFinishOne, snap);
    launchJob(index + 1);
    return;
  }
  if (size_t(index) + 1 < plan_.jobs.size()) {
    launchJob(index + 1);
    return;
  }
  finishSuccess();
}

void ConvertTaskCore::finishSuccess() {
  if (!claimEnd()) return;
  QString output;
  {
    QMutexLocker l(&lock_);
    output = QFileInfo(outputFile_).absoluteFilePath();
  }
  const QString temporary = plan_.temporaryOutput;
  // Flushing a large file can take seconds on a busy or slow drive, and the
  // main thread draws the application: the result is saved, and the task
  // ends, on a worker thread. Nothing stops or pauses an ending task, and
  // one that is destroyed meanwhile waits for the end (syncCancel).
  const std::shared_ptr<ConvertTaskCore> self = shared_from_this();
  QThreadPool::globalInstance()->start([self, temporary, output] { self->saveResult(temporary, output); });
}

void ConvertTaskCore::saveResult(const QString& temporary, const QString& output) {
  syncFile(temporary);
  // The name is claimed only now, by a rename that never replaces: a file
  // that took the name while the task ran (the user's, another task's) stays.
  // Only the very file the user chose to replace may be replaced.
  QString replaceable;
  {
    QMutexLocker l(&lock_);
    replaceable = replaceablePath_;
  }
  QString saved;
  if (!replaceable.isEmpty() && replaceable == output && renameOverPlainFile(temporary, output))
    saved = output;
  if (saved.isEmpty()) saved = claimFinalName(temporary, output);
  if (saved.isEmpty()) {
    const int err = errno;
    // A finished encode is never thrown away: it stays beside the output.
    const QString kept = keepFinishedFile(temporary, output);
    {
      QMutexLocker l(&lock_);
      plan_.temporaryFiles.removeAll(temporary);
    }
    ConvertJournal::remove({temporary});  // no later start may take it for a leftover
    QString reason = QStringLiteral("The converted file could not be saved as %1: %2.").arg(output, errnoText(err));
    if (!kept.isEmpty()) reason += QStringLiteral(" The finished file was kept as %1.").arg(kept);
    IM_Logger::share().error(QStringLiteral("ConvertTask: %1").arg(reason));
    complete(kConvertTaskFailed, reason);
    return;
  }
  if (saved != output)
    IM_Logger::share().info(QStringLiteral("ConvertTask: %1 was taken meanwhile; saved as %2").arg(output, saved));
  Snapshot snap;
  bool progressed;
  {
    QMutexLocker l(&lock_);
    outputFile_ = saved;  // the row and the converted list show the name the file got
    progressed = percent_ != 100 || remain_ != 0;
    percent_ = 100;
    remain_ = 0;
    snap = liveSnapshot();
  }
  if (progressed) post(kEvProgress, snap);
  if (plan_.chapters) post(kEvChapters, snap);
  if (plan_.isMerge) post(kEvFinishOne, snap);
  IM_Logger::share().info(QStringLiteral("ConvertTask: converted %1").arg(saved));
  complete(kConvertTaskFinished, QString());
}

bool ConvertTaskCore::claimEnd() {
  QMutexLocker l(&lock_);
  if (ending_ || ended_) return false;
  ending_ = true;
  return true;
}

void ConvertTaskCore::finish(unsigned finalState, const QString& reason) {
  if (claimEnd()) complete(finalState, reason);
}

void ConvertTaskCore::complete(unsigned finalState, const QString& reason) {
  std::shared_ptr<TaskRunner> r;
  QStringList files;
  QString folder;
  QStringList journaled;
  {
    QMutexLocker l(&lock_);
    r = std::move(runner_);
    files = plan_.temporaryFiles;
    folder = plan_.temporaryFolder;
    journaled = plan_.journaled;
  }
  if (r) {  // only when ending from outside the run (cancel, destruction)
    if (!r->waitForExit(0)) {
      r->kill();
      r->waitForExit(10000);
    }
    r->joinFeeder();
    r.reset();
  }
  discardWork(files, folder, journaled);

  Snapshot snap;
  std::shared_ptr<ConvertTaskHost> h;
  {
    QMutexLocker l(&lock_);
    state_ = finalState;
    if (finalState == kConvertTaskFinished) percent_ = 100;
    remain_ = 0;
    error_ = reason;
    ended_ = true;
    snap = liveSnapshot();
    h = host_.lock();
    endedCondition_.wakeAll();
  }
  if (finalState == kConvertTaskCanceled) IM_Logger::share().info(QStringLiteral("ConvertTask: canceled %1").arg(outputFile()));
  post(kEvEnd, snap);
  if (h) h->convertTaskDidEnd(this);
}

QString ConvertTaskCore::describeFailure(const TaskRunner::Result& r, const PlannedJob& pj) const {
  const FFmpegJob& job = pj.usedFallback ? pj.softwareJob : pj.job;
  const QString dir = QFileInfo(job.outputPath).absolutePath();
  const QString lower = QString::fromLocal8Bit(r.errorTail).toLower();
  QString why;
  if (!r.feedError.isEmpty()) {
    why = QStringLiteral("The DVD title could not be read: %1").arg(r.feedError);
  } else if (!r.started) {
    why = QStringLiteral("The conversion program \"%1\" could not be started: %2")
              .arg(Vododeveda::ffmpegProgram(), r.startError);
  } else if (lower.contains(QLatin1String("no space left on device")) || folderIsFull(dir)) {
    why = QStringLiteral("Not enough space on the disk for the output file in %1.").arg(dir);
  } else if (const QString cause = FFmpegFailureCause(r.errorTail, r.crashed ? -1 : r.exitCode, dir);
             !cause.isEmpty()) {
    why = cause;
  } else if (r.crashed) {
    why = QStringLiteral("ffmpeg stopped unexpectedly.");
  } else {
    why = QStringLiteral("The conversion failed.");
  }
  QString status;
  if (!r.started)
    status = QString();
  else if (r.crashed)
    status = QStringLiteral(" (ffmpeg ended by %1").arg(signalText(r.signal));
  else
    status = QStringLiteral(" (ffmpeg exit status %1").arg(r.exitCode);
  if (!status.isEmpty()) {
    const QString tail = FFmpegMessageSummary(r.errorTail, 4);
    status += tail.isEmpty() ? QStringLiteral(")") : QStringLiteral(": %1)").arg(tail);
  }
  return why + status;
}

// ---- reports ------------------------------------------------------------------------

void ConvertTaskCore::post(Event event) {
  Snapshot snap;
  {
    QMutexLocker l(&lock_);
    snap = liveSnapshot();
  }
  post(event, snap);
}

void ConvertTaskCore::post(Event event, const Snapshot& snap) {
  {
    QMutexLocker l(&lock_);
    if (silent_ || !owner_) return;
  }
  std::weak_ptr<ConvertTaskCore> w = weak_from_this();
  platform::MainThread::post([w, event, snap] {
    if (auto c = w.lock()) c->deliver(event, snap);
  });
}

void ConvertTaskCore::deliver(Event event, const Snapshot& snap) {
  // The task is held for the whole report, so a delegate may drop its last
  // reference. It is taken under the lock: while owner_ is set, the task's
  // destructor has not yet passed abandon(), so the task is still there to
  // ask. A task whose last reference has gone (being destroyed, perhaps on
  // another thread) gets no report.
  std::shared_ptr<IM_ConvertTask> keep;
  {
    QMutexLocker l(&lock_);
    if (!owner_ || silent_) return;
    keep = owner_->weak_from_this().lock();
  }
  if (!keep) return;
  IM_ConvertTask* const task = keep.get();
  DeliveryContext ctx{this, snap, true, t_delivery};
  t_delivery = &ctx;
  struct Restore {
    DeliveryContext* outer;
    ~Restore() { t_delivery = outer; }
  } restore{ctx.outer};

  QList<IM_ConvertTaskDelegate*> delegates;
  {
    QMutexLocker g(&g_delegateLock);
    delegates = delegates_;
  }
  auto stillThere = [this](IM_ConvertTaskDelegate* d) {
    {
      QMutexLocker l(&lock_);
      if (!owner_ || silent_) return false;
    }
    QMutexLocker g(&g_delegateLock);
    return delegates_.contains(d);
  };
  for (IM_ConvertTaskDelegate* d : delegates) {
    if (!stillThere(d)) continue;
    switch (event) {
      case kEvStart: d->mediaConvertStartTask(task); break;
      case kEvProgress: d->mediaConvertProgressTask(task); break;
      case kEvWillPause: d->mediaConvertWillPauseTask(task); break;
      case kEvChapters: d->mediaConvertWillExportChapters(task); break;
      case kEvFinishOne: d->mediaConvertFinishOneFile(task); break;
      case kEvEnd: d->mediaConvertEndTask(task); break;
    }
  }
  if (event == kEvStart || event == kEvProgress || event == kEvEnd) {
    std::shared_ptr<ConvertTaskHost> h = host();
    bool alive;
    {
      QMutexLocker l(&lock_);
      alive = owner_ != nullptr;
    }
    if (h && alive) {
      const ConvertTaskHost::Report report = event == kEvStart      ? ConvertTaskHost::kReportStart
                                             : event == kEvProgress ? ConvertTaskHost::kReportProgress
                                                                    : ConvertTaskHost::kReportEnd;
      h->deliverTaskReport(task, this, report, snap.state);
    }
  }
  if (event == kEvEnd) {
    QMutexLocker l(&lock_);
    endDelivered_ = true;
  }
}
