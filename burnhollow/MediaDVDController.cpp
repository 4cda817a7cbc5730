#include "MediaDVDController.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Burnhollow.h"
#include "BurnhollowConstants.h"
#include "DVDSourceStaging.h"
#include "DVDWorkFiles.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaCopyQueue.h"
#include "MediaDVDCommon.h"
#include "MediaDVDControllerCore.h"
#include "MediaDVDCopyer.h"
#include "MediaISOMaker.h"
#include "NotificationCenter.h"

const QString MediaDVDErrorDescriptionKey = QStringLiteral("MediaDVDErrorDescription");

namespace {

const QString kDomain = QStringLiteral("MediaDVDController");
const QString kCopyStartFailed =
    QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive.");
const QString kBurnFailedDefault = QStringLiteral(
    "It might be caused by drive overheating or some compatible problem of the blank disc, Please "
    "cool off "
    "the DVD drive or try again with another blank disc.");
const QString kBurnRefused =
    QStringLiteral("Unsupported ISO disc image, please select a valid DVD Video image file.");

// After a stop, how long a step may take to come to its end before the job
// reports its stop anyway.
constexpr std::chrono::seconds kStepEndGrace(60);
// After a stop, how long the job's own thread may take to end before its
// stop is reported to the delegate all the same (the copy engine gives up
// on a read after 2 s and reports its stop itself).
constexpr std::chrono::milliseconds kStopReportBound(2500);

// Stopped jobs of this process that still wait for a read of their source,
// holding up the copy queue.
std::atomic<int>& stuckJobs() {
  static std::atomic<int> count{0};
  return count;
}

const QString kDriveStillBusy = QStringLiteral(
    "The DVD drive is still busy: a copy that was stopped still waits for a read of its "
    "source. Wait until the drive has finished reading (or take the disc out), and try again.");

bool nonEmpty(const QString& s) { return !s.isEmpty(); }

// The volume name of an image: its file name without the extension, cut
// (never inside a character) to fewer than 33 bytes of UTF-8.
QString volumeNameFor(const QString& isoPath) {
  QString name = QFileInfo(isoPath).completeBaseName();
  while (!name.isEmpty() && name.toUtf8().size() >= 33) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  }
  return name;
}

// A disc name as a file name inside the temporary folder.
QString safeFileName(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('/'), QLatin1Char('_'));
  out.remove(QChar(0));
  // A long disc name (in bytes: letters beyond ASCII take more than one)
  // is cut so that "<name>.iso" fits a file name.
  while (!out.isEmpty() && QFile::encodeName(out).size() > 251) {
    out.chop(1);
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  }
  if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
    out = QStringLiteral("DVD");
  return out;
}

// What the user reads for a failed copy step.
QString copyFailureText(int code, const QString& info) {
  switch (code) {
    case 1:
      return QStringLiteral(
          "The source is not a video DVD: no readable VIDEO_TS was found in it. Please choose "
          "a DVD folder, an ISO image or a disc that holds a video DVD.");
    case 2: {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("No\\. (\\d+)")).match(info);
      const int ifo = m.hasMatch() ? m.captured(1).toInt() : -1;
      const QString files = ifo == 0 ? QStringLiteral("VIDEO_TS.IFO and its backup VIDEO_TS.BUP")
                            : ifo > 0
                                ? QStringLiteral("VTS_%1_0.IFO and its backup VTS_%1_0.BUP")
                                      .arg(ifo, 2, 10, QLatin1Char('0'))
                                : QStringLiteral("an information file (IFO) and its backup (BUP)");
      return QStringLiteral(
                 "The source is damaged: %1 cannot be read. Please try another copy of the DVD, or "
                 "clean the disc and try again.")
          .arg(files);
    }
    case 3:
      return QStringLiteral(
          "The disk is full. Please free up space on it, or choose a target on another disk, "
          "and copy again.");
    case 4:
      return QStringLiteral(
          "There is no write permission for the target folder. Please choose another target "
          "folder.");
    case 5:
      return QStringLiteral(
          "The source could not be read while copying: the image may be damaged or cut "
          "short, or the disc cannot be read. Please check the source (clean the disc) or "
          "use another copy.");
    case 6:
      return QStringLiteral("The copy was stopped.");
    default:
      return kCopyStartFailed;
  }
}

// What the user reads for a failed ISO step, from the tool's error output.
QString isoFailureText(const std::optional<BurnhollowError>& error) {
  const QString output = error ? error->userInfo.value(ISOMakeErrorKey).toString() : QString();
  if (output.contains(QLatin1String("No space left on device")))
    return QStringLiteral(
        "The disk is full: the ISO image could not be written. Please free up space, or "
        "choose a target on another disk, and try again.");
  if (output.contains(QLatin1String("Read-only file system")))
    return QStringLiteral(
        "The target folder is on a read-only disk. Please choose another target folder.");
  if (output.contains(QLatin1String("Permission denied")))
    return QStringLiteral(
        "There is no write permission for the target folder. Please choose another target "
        "folder.");
  QString last;
  const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
    if (it->contains(QLatin1String("% done"))) continue;
    last = it->trimmed();
    break;
  }
  if (last.size() > 300) last = last.left(300) + QStringLiteral("…");
  return last.isEmpty()
             ? QStringLiteral(
                   "The ISO image could not be made. Please check that the target folder can be "
                   "written and has room, and try again.")
             : QStringLiteral(
                   "The ISO image could not be made (%1). Please check that the target folder can "
                   "be written and has room, and try again.")
                   .arg(last);
}

}  // namespace

// --- MediaDVDController::Core ---------------------------------------------------

QString MediaDVDController::Core::tmpPath() const {
  QMutexLocker l(&stringsMutex);
  return strTmpPath;
}

QString MediaDVDController::Core::dvdTempPath() const {
  QMutexLocker l(&stringsMutex);
  return strDVDTempPath;
}

void MediaDVDController::Core::setShare(quint32 location, quint32 length) {
  rgPercent = (quint64(location) << 32) | length;
}

quint32 MediaDVDController::Core::shareLocation() const { return quint32(rgPercent.load() >> 32); }

quint32 MediaDVDController::Core::shareLength() const {
  return quint32(rgPercent.load() & 0xffffffffu);
}

void MediaDVDController::Core::raise(std::atomic<bool>& flag) {
  {
    std::lock_guard<std::mutex> l(waitMutex);
    flag = true;
  }
  wake.notify_all();
}

void MediaDVDController::Core::post(std::function<void(Core&)> fn) {
  std::shared_ptr<Core> self = weak_from_this().lock();
  if (!self) return;
  const quint64 number = jobNumber.load();
  platform::MainThread::post([self = std::move(self), fn = std::move(fn), number] {
    // A job whose stop was reported while it still waited says nothing more.
    if (number != 0 && number <= self->silencedUpTo.load()) return;
    fn(*self);
  });
}

void MediaDVDController::Core::resetForNextJob() {
  std::lock_guard<std::mutex> l(stepMutex);
  if (jobs > 0) {
    // A stopped job still winds down (its stop already reported): it must
    // go on seeing its stop until it ends.
    resetPending = true;
    return;
  }
  stopRequested = false;
  isOperateCanceled = false;
}

void MediaDVDController::Core::reportStopOfStuckJob(quint64 number) {
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (jobs == 0 || endedUpTo >= number) return;  // it has ended
    // The job under way still waits: the queue's next jobs wait behind it.
    const quint64 running = jobNumber.load();
    if (running > endedUpTo && stuckCounted != running) {
      stuckCounted = running;
      ++stuckJobs();
    }
  }
  if (silencedUpTo.load() >= number) return;
  silencedUpTo = number;
  IM_Logger::share().error(
      "MediaDVDController: the stopped job still waits for a read of its source; its stop is "
      "reported now, and it ends on its own when the read comes back");
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl)) dg->dvdControlDidStop(ctrl);
}

void MediaDVDController::Core::refuseWhileStuck() {
  IM_Logger::share().error(QStringLiteral("MediaDVDController: %1").arg(kDriveStillBusy));
  const QVariantMap info{{QStringLiteral("info"), kDriveStillBusy},
                         {MediaDVDErrorDescriptionKey, kDriveStillBusy}};
  // Not through post(): the jobs silenced so far have nothing to do with it.
  const std::weak_ptr<Core> weak = weak_from_this();
  platform::MainThread::post([weak, info] {
    const std::shared_ptr<Core> c = weak.lock();
    if (!c) return;
    MediaDVDController* ctrl = nullptr;
    MediaDVDControlDelegate* dg = c->currentDelegate(&ctrl);
    if (!dg) return;
    const BurnhollowError error{kDomain, c->curDVDStatus.load(), info};
    dg->dvdControlDidFinish(ctrl, &error);
    if ((dg = c->currentDelegate(&ctrl))) dg->dvdControlDidStop(ctrl);
  });
}

void MediaDVDController::Core::runOnMain(const std::function<void()>& fn) {
  platform::MainThread::run([self = shared_from_this(), &fn] { fn(); }, true);
}

MediaDVDControlDelegate* MediaDVDController::Core::currentDelegate(
    MediaDVDController** ctrl) const {
  std::lock_guard<std::mutex> l(delegateMutex);
  if (ctrl) *ctrl = owner;
  return owner ? delegate : nullptr;
}

bool MediaDVDController::Core::silenced() const {
  return jobNumber.load() != 0 && jobNumber.load() <= silencedUpTo.load();
}

void MediaDVDController::Core::controlDidProgress() {
  if (silenced()) return;
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl))
    dg->dvdControlDidRecieveProgress(ctrl, curProPercent);
}

void MediaDVDController::Core::controlDidFinish(const QVariantMap* info) {
  if (silenced()) return;
  MediaDVDController* ctrl = nullptr;
  MediaDVDControlDelegate* dg = currentDelegate(&ctrl);
  if (!dg) return;
  if (!info) {
    dg->dvdControlDidFinish(ctrl, nullptr);
    return;
  }
  const BurnhollowError error{kDomain, curDVDStatus.load(), *info};
  IM_Logger::share().error(QStringLiteral("MediaDVDController: %1")
                               .arg(info->value(MediaDVDErrorDescriptionKey).toString()));
  dg->dvdControlDidFinish(ctrl, &error);
}

void MediaDVDController::Core::controlDidStop() {
  if (silenced()) return;
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl)) dg->dvdControlDidStop(ctrl);
}

void MediaDVDController::Core::controlAllFinish() {
  if (silenced()) return;
  curProPercent = 0;
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl)) dg->dvdControlAllFinish(ctrl);
}

void MediaDVDController::Core::reportJobFailure(const QString& text) {
  const QVariantMap info{{QStringLiteral("info"), text}, {MediaDVDErrorDescriptionKey, text}};
  post([info](Core& c) { c.controlDidFinish(&info); });
}

void MediaDVDController::Core::dvdCopyProgress(const QVariantMap& info) {
  curDVDStatus = 3;
  curProPercent =
      shareLocation() + shareLength() / 100.0 * info.value(QStringLiteral("progress")).toDouble();
  controlDidProgress();
}

void MediaDVDController::Core::dvdCopyFinish() {
  raise(isCopyFinished);
  curDVDStatus = 9;
  curProPercent = shareLocation() + shareLength();
  controlDidFinish(nullptr);
}

void MediaDVDController::Core::dvdCopyFailed(const QVariantMap& notificationInfo) {
  // The stop is seen before the end, so the job does not go on.
  raise(isOperateCanceled);
  raise(isCopyFinished);
  QVariantMap info = notificationInfo;
  const int code = info.contains(QStringLiteral("progress"))
                       ? info.value(QStringLiteral("progress")).toInt()
                       : 0;
  info.insert(MediaDVDErrorDescriptionKey,
              copyFailureText(code, info.value(QStringLiteral("info")).toString()));
  controlDidFinish(&info);
}

void MediaDVDController::Core::copyStartFailed(const QString& source) {
  QVariantMap info{{QStringLiteral("info"), kCopyStartFailed}};
  // Why the source's files could not be handed to the engine, when that
  // was it (no private folder for reading them, say).
  const QString refusal = copyer->refusal();
  info.insert(MediaDVDErrorDescriptionKey, refusal.isEmpty() ? refusedSourceText(source) : refusal);
  raise(isOperateCanceled);
  raise(isCopyFinished);
  post([info](Core& c) { c.controlDidFinish(&info); });
}

QString MediaDVDController::Core::refusedSourceText(const QString& source) {
  const QFileInfo fi(source);
  if (source.isEmpty())
    return QStringLiteral(
        "The disc cannot be read: it is not mounted. Please insert the disc again, or check "
        "the drive.");
  if (!fi.exists())
    return QStringLiteral("The source \"%1\" is not there any more. Please choose it again.")
        .arg(source);
  if (fi.isDir() && !QFileInfo::exists(source + QStringLiteral("/VIDEO_TS.IFO")) &&
      !QFileInfo::exists(source + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")))
    return copyFailureText(1, QString());
  return kCopyStartFailed;
}

void MediaDVDController::Core::burnRecieveProgress(const QVariantMap& info) {
  if (!burning) return;
  curDVDStatus = 4;
  setCurDVDStateInfo(QStringLiteral("burning to disc..."));
  const double f = info.value(QStringLiteral("progress")).toDouble();
  if (f > 0 && 1 - f > 0.01) {
    curProPercent = shareLocation() + shareLength() * f;
    controlDidProgress();
  }
}

void MediaDVDController::Core::burnDidFinished() {
  if (!burning.exchange(false)) return;
  raise(isBurnToDiscFinished);
  curDVDStatus = 10;
  curProPercent = shareLocation() + shareLength();
  controlDidProgress();
  controlDidFinish(nullptr);
}

void MediaDVDController::Core::burnDidFailed(const QVariantMap& status) {
  if (!burning.exchange(false)) return;
  const bool stopped = isOperateCanceled.load();
  raise(isOperateCanceled);
  raise(isBurnToDiscFinished);
  QString text =
      status.value(DRErrorStatusKey).toMap().value(DRErrorStatusErrorStringKey).toString();
  if (text.isEmpty()) text = kBurnFailedDefault;
  // A burn that ends because the job was stopped is no failure to report.
  if (stopped) return;
  const QVariantMap info{{QStringLiteral("ErrorInfo"), text}, {MediaDVDErrorDescriptionKey, text}};
  controlDidFinish(&info);
}

void MediaDVDController::Core::dvdIsIn() {
  if (!copyer->isListenCDROM()) return;
  QString tip;
  if (!isAllowToBurn())
    tip = QStringLiteral("No CDROM found.");
  else
    isValidDiscToBurn(&tip);
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl)) dg->dvdControlDvdInOut(ctrl, true, tip);
}

void MediaDVDController::Core::dvdIsOut() {
  if (!copyer->isListenCDROM()) return;
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl))
    dg->dvdControlDvdInOut(ctrl, false, QString());
}

void MediaDVDController::Core::makeDidProgress(MediaISOMaker*, float percent) {
  post([percent](Core& c) {
    c.curDVDStatus = 2;
    c.curProPercent = c.shareLocation() + c.shareLength() / 100.0 * percent;
    c.controlDidProgress();
  });
}

void MediaDVDController::Core::makeDidFinish(MediaISOMaker*,
                                             const std::optional<BurnhollowError>& error) {
  post([error](Core& c) {
    if (!error) {
      c.curDVDStatus = 13;
      c.curProPercent = c.shareLocation() + c.shareLength();
      c.controlDidProgress();
      c.raise(c.isTranslateISOFinished);
      IM_Logger::share().debug("Make ISO Finished!!");
      return;
    }
    IM_Logger::share().error(QStringLiteral("make iso failed: %1 %2")
                                 .arg(error->domain)
                                 .arg(error->userInfo.value(ISOMakeErrorKey).toString()));
    const bool stopped = c.isOperateCanceled.load();
    c.raise(c.isOperateCanceled);
    c.raise(c.isTranslateISOFinished);
    if (stopped) return;  // only the first failure of a job is reported; a stop is none
    const QVariantMap info{{QStringLiteral("errorInfo"), QStringLiteral("make iso failed")},
                           {MediaDVDErrorDescriptionKey, isoFailureText(error)}};
    c.controlDidFinish(&info);
  });
}

void MediaDVDController::Core::setCurDVDStateInfo(const QString& info) {
  QMutexLocker l(&stringsMutex);
  curDVDStateInfo = info;
}

bool MediaDVDController::Core::isAllowToBurn() const {
  return !MediaDVDCommon::drDeviceNames().isEmpty();
}

bool MediaDVDController::Core::isValidDiscToBurn(QString* tip) {
  QString message;
  bool valid = false;
  if (!copyer->mediaPresent()) {
    message = QStringLiteral("There is no disc in the drive, please insert a blank disc.");
  } else if (copyer->dvdIsBlank()) {
    const double free = double(copyer->curDeviceDiscFreeSize()) * 1024.0;
    if (free >= fTotalMediaSize.load()) {
      valid = true;
    } else if (free < 4812.8) {
      message = QStringLiteral("File size exceeds DVD capacity,try again with another blank disc.");
    } else {
      message = QStringLiteral(
          "File size exceeds DVD capacity, please change the Video Quality option or import less "
          "files at a "
          "time.");
    }
  } else {
    message = QStringLiteral("The target disc is not blank, please insert a new one.");
  }
  IM_Logger::share().debug(
      QStringLiteral("isValidDiscToBurn:%1,tip:%2").arg(int(valid)).arg(message));
  if (tip) *tip = message;
  return valid;
}

MediaISOMaker* MediaDVDController::Core::isoMaker() {
  std::lock_guard<std::mutex> l(isoMakerLock);
  if (!isoMakerObject) isoMakerObject = std::make_unique<MediaISOMaker>(this);
  return isoMakerObject.get();
}

bool MediaDVDController::Core::mayStart(Step s) {
  if (stopRequested || isOperateCanceled) return false;
  step = s;
  return true;
}

void MediaDVDController::Core::stepEnded() {
  std::lock_guard<std::mutex> l(stepMutex);
  step = Step::None;
}

bool MediaDVDController::Core::waitTaskDone(std::atomic<bool>& flag) {
  std::unique_lock<std::mutex> l(waitMutex);
  wake.wait(l, [&] { return flag.load() || isOperateCanceled.load(); });
  if (!isOperateCanceled.load()) return true;
  if (!wake.wait_for(l, kStepEndGrace, [&] { return flag.load(); }))
    IM_Logger::share().error("MediaDVDController: a stopped step did not come to its end");
  return false;
}

bool MediaDVDController::Core::internalCopyDiscToFolder(
    int driveIndex, const std::shared_ptr<DVDSourceFiles>& source, const QString& folder) {
  QDir().mkpath(folder);
  // The drive watch lives on the main thread; the disc tool and the engine,
  // which read the disc, run here.
  runOnMain([&] { copyer->initCDRom(driveIndex); });
  copyer->recordDVDVersion();
  if (isOperateCanceled.load()) return false;
  copyer->initHDVDCOPY();
  if (copyer->setCopyTask(source, folder)) {
    IM_Logger::share().debug("setCopyTask finished");
    if (isOperateCanceled.load()) return false;
    if (copyer->beginCopy()) return true;
  }
  if (!isOperateCanceled.load()) copyStartFailed(source->source());
  return false;
}

bool MediaDVDController::Core::internalCopyFolderToFolder(
    const std::shared_ptr<DVDSourceFiles>& source, const QString& folder) {
  copyer->initHDVDCOPY();
  if (copyer->setCopyTask(source, folder)) {
    if (isOperateCanceled.load()) return false;
    if (copyer->beginCopy()) return true;
    copyer->stopCopy();
  }
  if (!isOperateCanceled.load()) copyStartFailed(source->source());
  return false;
}

bool MediaDVDController::Core::openSource(CopyJob& job, const QString& path) {
  QString why;
  DVDSourceFiles::Failure failure = DVDSourceFiles::Failure::None;
  job.sourceFiles = DVDSourceFiles::open(path, &why, &failure);
  if (job.sourceFiles) return true;
  IM_Logger::share().info(QStringLiteral("DVD source %1 not read: %2").arg(path, why));
  if (failure == DVDSourceFiles::Failure::Refused || failure == DVDSourceFiles::Failure::Unreadable)
    reportJobFailure(why);
  else
    copyStartFailed(path);  // not there, or no DVD: said as the engine's refusal is
  return false;
}

bool MediaDVDController::Core::runCopyStep(int driveIndex,
                                           const std::shared_ptr<DVDSourceFiles>& source,
                                           const QString& folder) {
  isCopyFinished = false;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (!mayStart(Step::Copy)) return false;
  }
  // Everything that reads the source (the disc tool, the engine opening the
  // disc, its copy thread's end) is done on this thread, never on the main
  // thread; a stop only wakes this wait.
  copyer->setOwnerStopsEngine(true);
  const bool running = driveIndex >= 0 ? internalCopyDiscToFolder(driveIndex, source, folder)
                                       : internalCopyFolderToFolder(source, folder);
  bool ok = false;
  if (running) {
    {
      std::unique_lock<std::mutex> l(waitMutex);
      wake.wait(l, [&] { return isCopyFinished.load() || isOperateCanceled.load(); });
    }
    ok = !isOperateCanceled.load();
    if (!ok) {
      // Waits for the read under way; the engine reports its stop before
      // this returns, and that report ends the step on the main thread.
      copyer->stopCopy();
      std::unique_lock<std::mutex> l(waitMutex);
      if (!wake.wait_for(l, kStepEndGrace, [&] { return isCopyFinished.load(); }))
        IM_Logger::share().error("MediaDVDController: a stopped copy did not report its end");
    }
  } else {
    raise(isOperateCanceled);
  }
  // The copy thread is at its end (or never ran): the engine goes before
  // the job removes or renames what it wrote.
  copyer->destoryCopy();
  stepEnded();
  return ok;
}

void MediaDVDController::Core::translateFolderPathToISO(const QString& folder,
                                                        const QString& isoPath,
                                                        const QString& volumeSource,
                                                        bool followLinks) {
  IM_Logger::share().info(QStringLiteral("translateFolderPathToISO %1 -> %2").arg(folder, isoPath));
  const QFileInfo fi(isoPath);
  QDir().mkpath(fi.absolutePath());
  isoMaker()->makeDVDToISO(folder, fi.absolutePath(), fi.fileName(), volumeNameFor(volumeSource),
                           followLinks);
}

bool MediaDVDController::Core::runISOStep(const QString& folder, const QString& isoPath,
                                          const QString& volumeSource, bool followLinks) {
  isTranslateISOFinished = false;
  {
    // Started under the lock, so that a stop sees the run it must end.
    std::lock_guard<std::mutex> l(stepMutex);
    if (!mayStart(Step::ISO)) return false;
    translateFolderPathToISO(folder, isoPath, volumeSource, followLinks);
  }
  const bool ok = waitTaskDone(isTranslateISOFinished);
  stepEnded();
  return ok;
}

bool MediaDVDController::Core::stageFolderSource(CopyJob& job, quint32 copyLocation,
                                                 quint32 copyLength) {
  QString why;
  if (DVDSourceStaging::linkDVDFiles(*job.sourceFiles, job.copyFolder, &why) ==
      DVDSourceStaging::Staging::Linked) {
    job.followLinks = true;
    return true;
  }
  IM_Logger::share().info(
      QStringLiteral("%1 is copied before its image is made: %2").arg(job.source, why));
  job.followLinks = false;
  setShare(copyLocation, copyLength);
  return runCopyStep(-1, job.sourceFiles, job.copyFolder);
}

void MediaDVDController::Core::releaseStaging(CopyJob& job) {
  if (!job.followLinks || !job.sourceFiles) return;
  // A number let go may name another file of this program next: the tool
  // must no longer find it, by the links or at all.
  DVDWorkFiles::removeTree(job.copyFolder + QStringLiteral("/VIDEO_TS"));
  MediaISOMaker* maker = isoMaker();
  if (maker->isRunning() &&
      !maker->waitUntilDone(int(std::chrono::milliseconds(kStepEndGrace).count()))) {
    // The tool reads through this process's open files: they stay open
    // until it ends, and are closed then (so the disc can be ejected).
    IM_Logger::share().error(
        "MediaDVDController: the ISO tool still runs; the DVD's files stay open until it ends");
    maker->holdUntilDone(job.sourceFiles);
  }
  job.followLinks = false;
}

void MediaDVDController::Core::burnISOToDisc(int burner, const QString& isoPath,
                                             const QString& discName, float speedKBps) {
  (void)discName;
  copyer->initCDRom(burner);
  burning = true;
  if (copyer->beginBurnAtSpeed(isoPath, speedKBps)) return;
  burning = false;
  raise(isOperateCanceled);
  raise(isBurnToDiscFinished);
  const QVariantMap info{{QStringLiteral("ErrorInfo"), kBurnRefused},
                         {MediaDVDErrorDescriptionKey, kBurnRefused}};
  controlDidFinish(&info);
}

bool MediaDVDController::Core::runBurnStep(int burner, const QString& isoPath,
                                           const QString& discName) {
  isBurnToDiscFinished = false;
  // The drive is asked for its speeds here, not on the main thread.
  const std::optional<platform::OpticalDrive> device = MediaDVDBurner::deviceAtIndex(burner);
  const float speed = device ? MediaDVDBurner::burnSpeedLevel(*device, iBurnSpeed.load()) : 0.0f;
  bool started = false;
  runOnMain([&] {
    {
      std::lock_guard<std::mutex> l(stepMutex);
      started = mayStart(Step::Burn);
    }
    if (started) burnISOToDisc(burner, isoPath, discName, speed);
  });
  if (!started) return false;
  const bool ok = waitTaskDone(isBurnToDiscFinished);
  stepEnded();
  return ok;
}

bool MediaDVDController::Core::askReadyToBurn() {
  curDVDStatus = 5;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (!mayStart(Step::Ask)) return false;
  }
  std::optional<bool> answer;
  {
    // Held while the delegate answers, so that a delegate is not let go
    // (setDeleate, the controller's end) in the middle of its answer.
    std::lock_guard<std::mutex> asking(askMutex);
    MediaDVDController* ctrl = nullptr;
    MediaDVDControlDelegate* dg = currentDelegate(&ctrl);
    if (dg) answer = dg->dvdControlAllReadyToBurn(ctrl);
  }
  stepEnded();
  IM_Logger::share().info(QStringLiteral("dvdControlAllReadyToBurn: %1")
                              .arg(answer ? (*answer ? QStringLiteral("YES") : QStringLiteral("NO"))
                                          : QStringLiteral("not answered")));
  return answer.value_or(false) && !isOperateCanceled.load();
}

bool MediaDVDController::Core::prepareJob(CopyJob& job) {
  {
    std::lock_guard<std::mutex> l(stepMutex);
    stopRequested = false;
  }
  {
    QMutexLocker l(&stringsMutex);
    hiddenInMessages.clear();
    finalInMessages.clear();
  }
  if (isOperateCanceled.load()) return false;  // failed or stopped earlier, and not prepared anew
  if (job.usesTemporaryFolder && dvdTempPath().isEmpty()) {
    QMutexLocker l(&stringsMutex);
    reportJobFailure(QStringLiteral("No temporary folder could be made for the copy: %1")
                         .arg(tempFolderError.isEmpty() ? QStringLiteral("none was prepared")
                                                        : tempFolderError));
    return false;
  }
  if (job.usesTemporaryFolder)
    DVDWorkFiles::removeTree(dvdTempPath() + QStringLiteral("/VIDEO_TS"));
  if (job.finalTarget.isEmpty()) return true;
  const QString source =
      job.sourceDrive >= 0 ? MediaDVDCommon::getDVDPath(job.sourceDrive) : job.source;
  QString error;
  if (!DVDWorkFiles::checkTargetAgainstSource(source, job.finalTarget, &error)) {
    reportJobFailure(error);
    return false;
  }
  struct stat st {};
  if (::lstat(QFile::encodeName(job.finalTarget).constData(), &st) == 0) {
    reportJobFailure(
        QStringLiteral("An item named \"%1\" already exists in \"%2\". Please use a different "
                       "name.")
            .arg(QFileInfo(job.finalTarget).fileName(), QFileInfo(job.finalTarget).absolutePath()));
    return false;
  }
  // A name the disk cannot take is refused now, not after the whole copy.
  if (!DVDWorkFiles::checkTargetName(job.finalTarget, job.targetKind, &error)) {
    reportJobFailure(error);
    return false;
  }
  job.hiddenTarget = DVDWorkFiles::claimHiddenTarget(job.finalTarget, job.targetKind, &error);
  if (job.hiddenTarget.isEmpty()) {
    reportJobFailure(error);
    return false;
  }
  if (job.kind == CopyJob::Kind::Author) {
    // The builder writes VIDEO_TS (and its own work folder) inside the
    // hidden folder; the folder holding VIDEO_TS takes the name at the end.
    if (job.targetKind == DVDWorkFiles::TargetKind::Folder)
      job.buildFolder = job.hiddenTarget + QStringLiteral("/DVD");
    else
      job.isoPath = job.hiddenTarget;
    QMutexLocker l(&stringsMutex);
    hiddenInMessages =
        job.targetKind == DVDWorkFiles::TargetKind::Folder ? job.buildFolder : job.hiddenTarget;
    finalInMessages = job.finalTarget;
  } else if (job.targetKind == DVDWorkFiles::TargetKind::Folder) {
    job.copyFolder = job.hiddenTarget;
  } else {
    job.isoPath = job.hiddenTarget;
  }
  return true;
}

void MediaDVDController::Core::finishJob(CopyJob& job, bool ok) {
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (stopRequested || isOperateCanceled) ok = false;
    step = ok ? Step::Commit : Step::None;
  }
  const bool author = job.kind == CopyJob::Kind::Author;
  // The engine has stopped (and, after a failure, its files are gone)
  // before the target is renamed in or removed.
  if (author) cleanUpAuthoring(job, ok);
  bool kept = false;
  if (ok && !job.hiddenTarget.isEmpty()) {
    // An authored folder is the folder the builder wrote into, inside the
    // hidden one.
    const QString built = author && job.targetKind == DVDWorkFiles::TargetKind::Folder
                              ? job.buildFolder
                              : job.hiddenTarget;
    QString error;
    if (DVDWorkFiles::commitTarget(built, job.finalTarget, &error)) {
      if (built != job.hiddenTarget) DVDWorkFiles::discard(job.hiddenTarget);
    } else {
      // What is finished is never thrown away: it is kept under a name
      // that is free, and the user is told where.
      const QString where =
          DVDWorkFiles::keepUnderFreeName(built, job.finalTarget, job.hiddenTarget);
      const QFileInfo fi(job.finalTarget);
      const QString what = author ? QStringLiteral("the DVD") : QStringLiteral("the copy");
      const QString made = author ? QStringLiteral("the DVD was being made")
                                  : QStringLiteral("the DVD was being copied");
      struct stat st {};
      error = ::lstat(QFile::encodeName(job.finalTarget).constData(), &st) == 0
                  ? QStringLiteral(
                        "An item named \"%1\" appeared in \"%2\" while %3, so %4 was not put "
                        "in its place. It is kept as \"%5\". Please rename it or move it where "
                        "you want it.")
                        .arg(fi.fileName(), fi.absolutePath(), made, what, where)
                  : QStringLiteral(
                        "%1 could not be given the name \"%2\" (%3). It is kept as \"%4\". "
                        "Please rename it or move it where you want it.")
                        .arg(author ? QStringLiteral("The DVD") : QStringLiteral("The copy"),
                             job.finalTarget, error, where);
      kept = true;
      reportJobFailure(error);
      ok = false;
    }
  }
  if (!ok && !kept) DVDWorkFiles::discard(job.hiddenTarget);
  {
    std::lock_guard<std::mutex> l(stepMutex);
    step = Step::None;
    --jobs;
    endedUpTo = jobNumber.load();
    if (stuckCounted != 0 && stuckCounted == endedUpTo) {
      stuckCounted = 0;
      --stuckJobs();
    }
  }
  // A folder job's folder step is reported done once the folder has its
  // name.
  if (ok && author && job.authoringSteps == 1)
    post([](Core& c) {
      c.curDVDStatus = 12;
      c.controlDidFinish(nullptr);
    });
  if (ok)
    post([](Core& c) { c.controlAllFinish(); });
  else
    post([](Core& c) { c.controlDidStop(); });
}

void MediaDVDController::Core::runJob(CopyJob& job) {
  bool stopped = false;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    jobNumber = job.number;
    stopped = job.number <= stoppedUpTo;  // stopped while it waited in the queue
  }
  if (stopped) {
    finishJob(job, false);
    return;
  }
  if (resetPending.exchange(false)) isOperateCanceled = false;
  if (!prepareJob(job)) {
    finishJob(job, false);
    return;
  }
  bool ok = false;
  switch (job.kind) {
    case CopyJob::Kind::FolderToISO:
      // The image is made of the DVD's own files only, never of the
      // source folder as it is: other files of the folder stay out, and a
      // damaged information file is mended by a copy first.
      ok = openSource(job, job.source) && stageFolderSource(job, 0, 50);
      if (ok) {
        if (job.followLinks)
          setShare(0, 100);
        else
          setShare(50, 50);
        ok = runISOStep(job.copyFolder, job.isoPath, job.finalTarget, job.followLinks);
        releaseStaging(job);
      }
      break;
    case CopyJob::Kind::FolderToFolder:
      setShare(0, 100);
      ok = openSource(job, job.source) && runCopyStep(-1, job.sourceFiles, job.copyFolder);
      break;
    case CopyJob::Kind::FolderToDisc:
      // Made like a folder's image (above), then burned.
      ok = openSource(job, job.source) && stageFolderSource(job, 0, 40);
      if (ok) {
        if (job.followLinks)
          setShare(0, 50);
        else
          setShare(40, 20);
        ok = runISOStep(job.copyFolder, job.isoPath, job.isoPath, job.followLinks);
        releaseStaging(job);
      }
      if (ok) {
        if (job.followLinks)
          setShare(50, 50);
        else
          setShare(60, 40);
        ok = runBurnStep(job.burner, job.isoPath, job.discName);
      }
      break;
    case CopyJob::Kind::ISOToDisc:
      setShare(0, 100);
      ok = runBurnStep(job.burner, job.isoPath, job.discName);
      break;
    case CopyJob::Kind::ISOToISO:
      setShare(0, 50);
      ok = openSource(job, job.source) && runCopyStep(-1, job.sourceFiles, job.copyFolder);
      if (ok) {
        setShare(50, 50);
        ok = runISOStep(job.copyFolder, job.isoPath, job.finalTarget);
      }
      break;
    case CopyJob::Kind::Disc:
      ok = runDiscJob(job);
      break;
    case CopyJob::Kind::Author:
      ok = runAuthoringJob(job);
      break;
  }
  if (!ok && job.sameDrive && !job.isoPath.isEmpty()) DVDWorkFiles::removeTree(job.isoPath);
  finishJob(job, ok);
}

bool MediaDVDController::Core::runDiscJob(CopyJob& job) {
  // The disc's files are read as they are mounted, where a link could
  // lead off the disc: the copy reads them as checked and held.
  if (!openSource(job, MediaDVDCommon::getDVDPath(job.sourceDrive))) return false;
  if (isCopyingSameDisc)
    setShare(0, 50);
  else
    setShare(0, quint32(120 - 20 * iCreatorSteps.load()));
  if (!runCopyStep(job.sourceDrive, job.sourceFiles, job.copyFolder)) return false;
  if (--iCreatorSteps <= 0) return true;
  if (isCopyingSameDisc)
    setShare(50, 50);
  else
    setShare(shareLocation() + shareLength(), 20);
  if (!runISOStep(job.copyFolder, job.isoPath,
                  job.finalTarget.isEmpty() ? job.isoPath : job.finalTarget))
    return false;
  if (--iCreatorSteps <= 0) return true;
  if (isCopyingSameDisc) {
    if (!askReadyToBurn()) return false;
    post([](Core& c) {
      c.curDVDStatus = 7;
      c.curProPercent = 0;
      c.controlDidProgress();
    });
    setShare(0, 100);
  } else {
    setShare(shareLocation() + shareLength(), 20);
  }
  return runBurnStep(job.burner, job.isoPath, job.discName);
}

void MediaDVDController::Core::queue(CopyJob job) {
  if (stuckJobs().load() > 0) {
    refuseWhileStuck();
    return;
  }
  {
    std::lock_guard<std::mutex> l(stepMutex);
    ++jobs;
    job.number = ++queuedNumber;
  }
  mediaCopyQueue().async([core = shared_from_this(), job]() mutable {
    core->runJob(job);
    // The core is let go on the main thread, where its parts live.
    platform::MainThread::post([c = std::move(core)]() mutable { c.reset(); });
  });
}

bool MediaDVDController::Core::stop() {
  Step running;
  quint64 number = 0;
  bool windsDown = false;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (jobs == 0 || step == Step::Commit) return false;
    stopRequested = true;
    // A job queued behind one that still winds down is stopped as well.
    resetPending = false;
    running = step;
    stoppedUpTo = queuedNumber;
    // A job of this controller under way, whose stop has not been reported,
    // is given the time to come to its end; jobs that only wait in the
    // queue have nothing to wind down.
    const quint64 current = jobNumber.load();
    windsDown = current > endedUpTo && current > silencedUpTo.load();
    number = windsDown ? current : queuedNumber;
  }
  IM_Logger::share().info("MediaDVDController: stopping the job");
  switch (running) {
    case Step::Copy:
      // The job's thread stops the engine (waiting for the read under way)
      // once the raised flag wakes it; the engine's stop report reaches the
      // delegate before the job's stop.
      break;
    case Step::ISO:
      isoMaker()->cancel();
      break;
    case Step::Burn:
      copyer->cancelBurn();
      break;
    case Step::Titles:
    case Step::Folder:
      // The engine stops its conversions, menus or builder; the job then
      // lets it go, which waits for all of it.
      stopAuthoringStep(running);
      break;
    case Step::None:
    case Step::Ask:
    case Step::Commit:
      break;
  }
  raise(isOperateCanceled);
  // The job ends at once but for a read of the source that does not come
  // back (a stalled share, a disc the drive struggles with): then its stop
  // is reported after kStopReportBound all the same. Jobs that only wait
  // in the queue (behind another controller's job, or behind a stopped one
  // that still waits for its read) are reported stopped at once.
  const std::weak_ptr<Core> weak = weak_from_this();
  const std::chrono::milliseconds after =
      windsDown ? kStopReportBound : std::chrono::milliseconds(0);
  platform::MainThread::post([weak, number, after] {
    QTimer::singleShot(after, [weak, number] {
      if (const std::shared_ptr<Core> c = weak.lock()) c->reportStopOfStuckJob(number);
    });
  });
  return true;
}

void MediaDVDController::Core::initDVDCopyTempDir() {
  QString old;
  {
    QMutexLocker l(&stringsMutex);
    old = strTmpPath;
    strTmpPath.clear();
    strDVDTempPath.clear();
    tempFolderError.clear();
  }
  bool busy = false;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    busy = jobs > 0;
  }
  // A folder a running job still uses is left to the next start.
  if (!old.isEmpty() && !busy) DVDWorkFiles::discard(old);
  QString error;
  const QString tmp = DVDWorkFiles::makeTemporaryFolder(&error);
  QString dvdTemp;
  if (!tmp.isEmpty()) {
    dvdTemp = tmp + QStringLiteral("/DVDTempFolder");
    if (::mkdir(QFile::encodeName(dvdTemp).constData(), 0700) != 0) {
      error = DVDWorkFiles::writeFailureText(tmp, errno);
      dvdTemp.clear();
    }
  }
  if (!error.isEmpty())
    IM_Logger::share().error(QStringLiteral("initDVDCopyTempDir: %1").arg(error));
  QMutexLocker l(&stringsMutex);
  strTmpPath = tmp;
  strDVDTempPath = dvdTemp;
  tempFolderError = error;
}

void MediaDVDController::Core::observe() {
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  const QVariant fromCopier = QVariant::fromValue(static_cast<void*>(copyer.get()));
  const std::weak_ptr<Core> weak = weak_from_this();
  auto on = [&center, this, weak](const QString& name,
                                  void (*handle)(Core&, const platform::Notification&),
                                  const QVariant& sender = QVariant()) {
    center.addObserver(
        this, name,
        [weak, handle](const platform::Notification& n) {
          if (const std::shared_ptr<Core> c = weak.lock()) handle(*c, n);
        },
        sender);
  };
  on(DRDeviceCDRomDidInNotification, [](Core& c, const platform::Notification&) { c.dvdIsIn(); });
  on(DRDeviceCDRomDidOutNotification, [](Core& c, const platform::Notification&) { c.dvdIsOut(); });
  on(DVDCopyBurnProgressNotification,
     [](Core& c, const platform::Notification& n) { c.burnRecieveProgress(n.userInfo); });
  on(DVDCopyBurnDidFinishNotification,
     [](Core& c, const platform::Notification&) { c.burnDidFinished(); });
  on(DVDCopyBurnDidFaildNotification,
     [](Core& c, const platform::Notification& n) { c.burnDidFailed(n.userInfo); });
  on(
      DVDCopyProgressNotification,
      [](Core& c, const platform::Notification& n) { c.dvdCopyProgress(n.userInfo); }, fromCopier);
  on(
      DVDCopyDidFinishNotification,
      [](Core& c, const platform::Notification&) { c.dvdCopyFinish(); }, fromCopier);
  on(
      DVDCopyDidFaildNotification,
      [](Core& c, const platform::Notification& n) { c.dvdCopyFailed(n.userInfo); }, fromCopier);
}

MediaDVDController::Core::~Core() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  releaseCreater();        // waits for what the engine still runs
  isoMakerObject.reset();  // ends a tool still running; no report follows
  if (copyer) copyer->destoryCopy();
  DVDWorkFiles::discard(strTmpPath);
}

// --- MediaDVDController ------------------------------------------------------

MediaDVDController::MediaDVDController() : d(std::make_shared<Core>()) {
  Burnhollow::removeLeftoversOnce();
  d->owner = this;
  d->copyer = std::make_unique<MediaDVDCopyer>();
  d->observe();
}

MediaDVDController::~MediaDVDController() {
  {
    std::lock_guard<std::mutex> asking(d->askMutex);
    std::lock_guard<std::mutex> l(d->delegateMutex);
    d->owner = nullptr;
    d->delegate = nullptr;
  }
  d->stop();
}

void MediaDVDController::setDeleate(MediaDVDControlDelegate* delegate) {
  std::lock_guard<std::mutex> asking(d->askMutex);
  std::lock_guard<std::mutex> l(d->delegateMutex);
  d->delegate = delegate;
}

MediaDVDControlDelegate* MediaDVDController::delegate() const {
  std::lock_guard<std::mutex> l(d->delegateMutex);
  return d->delegate;
}

void MediaDVDController::prepareDVDCopyParam(const QVariant& param, double totalSize,
                                             int burnSpeed) {
  (void)param;
  d->iBurnSpeed = burnSpeed;
  d->fTotalMediaSize = totalSize;
  d->iCreatorSteps = 0;
  // initDVDState
  d->resetForNextJob();
  d->curProPercent = 0;
  d->curDVDStatus = 13;
  initDVDCopyTempDir();
  setCurDVDStateInfo(QStringLiteral("Creating DVD"));
}

void MediaDVDController::initDVDCopyTempDir() { d->initDVDCopyTempDir(); }

int MediaDVDController::curDVDStatus() const { return d->curDVDStatus.load(); }
void MediaDVDController::setCurDVDStatus(int status) { d->curDVDStatus = status; }

QString MediaDVDController::curDVDStateInfo() const {
  QMutexLocker l(&d->stringsMutex);
  return d->curDVDStateInfo;
}
void MediaDVDController::setCurDVDStateInfo(const QString& info) { d->setCurDVDStateInfo(info); }

QString MediaDVDController::strTmpPath() const { return d->tmpPath(); }
void MediaDVDController::setStrTmpPath(const QString& path) {
  QMutexLocker l(&d->stringsMutex);
  d->strTmpPath = path;
}

QString MediaDVDController::strDVDTempPath() const { return d->dvdTempPath(); }
void MediaDVDController::setStrDVDTempPath(const QString& path) {
  QMutexLocker l(&d->stringsMutex);
  d->strDVDTempPath = path;
}

QString MediaDVDController::getTempISOFilePath() const {
  QMutexLocker l(&d->stringsMutex);
  return d->strISOTempPath;
}

MediaDVDCopyer* MediaDVDController::dvdCopyer() const { return d->copyer.get(); }
MediaISOMaker* MediaDVDController::isoMaker() { return d->isoMaker(); }

QString MediaDVDController::isoTempPath(const QString& discName) {
  QMutexLocker l(&d->stringsMutex);
  d->strISOTempPath = d->strTmpPath.isEmpty()
                          ? QString()
                          : QStringLiteral("%1/%2.iso").arg(d->strTmpPath, safeFileName(discName));
  return d->strISOTempPath;
}

bool MediaDVDController::isValidDiscToBurn(QString* tip) { return d->isValidDiscToBurn(tip); }
bool MediaDVDController::isAllowToBurn() const { return d->isAllowToBurn(); }

bool MediaDVDController::stopCopy() {
  if (d->stop()) return true;
  return d->copyer->stopCopy();
}

void MediaDVDController::destoryCopy() { d->copyer->destoryCopy(); }
bool MediaDVDController::ejectCurrentDvd() { return d->copyer->ejectCurrentDvd(); }

void MediaDVDController::copyFolderToISO(const QString& folderPath, const QString& isoPath) {
  if (!nonEmpty(folderPath) || !nonEmpty(isoPath)) {
    IM_Logger::share().error("copyFolderToISO folderPath or isoPath is nil.");
    return;
  }
  CopyJob job;
  job.kind = CopyJob::Kind::FolderToISO;
  job.source = folderPath;
  job.copyFolder = strDVDTempPath();
  job.finalTarget = isoPath;
  job.targetKind = DVDWorkFiles::TargetKind::File;
  job.usesTemporaryFolder = true;
  d->setShare(0, 100);
  d->queue(job);
}

void MediaDVDController::copyFolderToFolder(const QString& srcFolderPath,
                                            const QString& dstFolderPath) {
  if (!nonEmpty(srcFolderPath) || !nonEmpty(dstFolderPath)) {
    IM_Logger::share().error("copyFolderToFolder srcFolderPath or dstFolderPath is nil.");
    return;
  }
  CopyJob job;
  job.kind = CopyJob::Kind::FolderToFolder;
  job.source = srcFolderPath;
  job.finalTarget = dstFolderPath;
  job.targetKind = DVDWorkFiles::TargetKind::Folder;
  d->setShare(0, 100);
  d->queue(job);
}

void MediaDVDController::copyFolderToDisc(const QString& folderPath, int discIndex,
                                          const QString& discName) {
  if (!nonEmpty(folderPath) || !nonEmpty(discName)) {
    IM_Logger::share().error("copyFolderToDisc folderPath or discName is nil.");
    return;
  }
  CopyJob job;
  job.kind = CopyJob::Kind::FolderToDisc;
  job.source = folderPath;
  job.copyFolder = strDVDTempPath();
  job.isoPath = isoTempPath(discName);
  job.burner = discIndex;
  job.discName = discName;
  job.usesTemporaryFolder = true;
  d->queue(job);
}

void MediaDVDController::copyDiscToFolder(int srcDiscIndex, const QString& dstFolder) {
  if (!nonEmpty(dstFolder)) {
    IM_Logger::share().error("copyDiscToFolder dstFolder is nil.");
    return;
  }
  d->iCreatorSteps = 1;
  d->isCopyingSameDisc = false;
  CopyJob job;
  job.kind = CopyJob::Kind::Disc;
  job.sourceDrive = srcDiscIndex;
  job.finalTarget = dstFolder;
  job.targetKind = DVDWorkFiles::TargetKind::Folder;
  d->setShare(0, 100);
  d->queue(job);
}

void MediaDVDController::copyDiscToISO(int srcDiscIndex, const QString& isoPath) {
  if (!nonEmpty(isoPath)) {
    IM_Logger::share().error("copyDiscToISO isoPath is nil.");
    return;
  }
  d->iCreatorSteps = 2;
  d->isCopyingSameDisc = false;
  CopyJob job;
  job.kind = CopyJob::Kind::Disc;
  job.sourceDrive = srcDiscIndex;
  job.copyFolder = strDVDTempPath();
  job.finalTarget = isoPath;
  job.targetKind = DVDWorkFiles::TargetKind::File;
  job.usesTemporaryFolder = true;
  d->setShare(0, 80);
  d->queue(job);
}

void MediaDVDController::copyDiscToDisc(int srcDiscIndex, int dstDiscIndex,
                                        const QString& discName) {
  if (dstDiscIndex < 0 || !nonEmpty(discName)) {
    IM_Logger::share().error("copyDiscToDisc dstDiscIndex or discName is nil.");
    return;
  }
  d->iCreatorSteps = 3;
  d->isCopyingSameDisc = false;
  CopyJob job;
  job.kind = CopyJob::Kind::Disc;
  job.sourceDrive = srcDiscIndex;
  job.copyFolder = strDVDTempPath();
  job.isoPath = isoTempPath(discName);
  job.burner = dstDiscIndex;
  job.discName = discName;
  job.usesTemporaryFolder = true;
  d->setShare(0, 60);
  d->queue(job);
}

void MediaDVDController::copyTheSameDisc(int discIndex, const QString& discName) {
  if (discIndex < 0 || !nonEmpty(discName)) {
    IM_Logger::share().error("copyTheSameDisc dstDiscIndex or discName is nil.");
    return;
  }
  d->iCreatorSteps = 3;
  d->isCopyingSameDisc = true;
  CopyJob job;
  job.kind = CopyJob::Kind::Disc;
  job.sourceDrive = discIndex;
  job.copyFolder = strDVDTempPath();
  job.isoPath = isoTempPath(discName);
  job.burner = discIndex;
  job.discName = discName;
  job.sameDrive = true;
  job.usesTemporaryFolder = true;
  d->setShare(0, 50);
  d->queue(job);
}

void MediaDVDController::copyISOToDisc(const QString& isoPath, int discIndex,
                                       const QString& discName) {
  if (!nonEmpty(isoPath)) {
    IM_Logger::share().error("copyISOToDisc isoPath is nil.");
    return;
  }
  CopyJob job;
  job.kind = CopyJob::Kind::ISOToDisc;
  job.isoPath = isoPath;
  job.burner = discIndex;
  job.discName = nonEmpty(discName) ? discName : QFileInfo(isoPath).completeBaseName();
  d->setShare(0, 100);
  d->queue(job);
}

void MediaDVDController::copyISOToISO(const QString& srcISOPath, const QString& dstIOSPath) {
  if (!nonEmpty(srcISOPath) || !nonEmpty(dstIOSPath)) {
    IM_Logger::share().error("copyISOToISO srcISOPath or dstIOSPath is nil.");
    return;
  }
  CopyJob job;
  job.kind = CopyJob::Kind::ISOToISO;
  job.source = srcISOPath;
  job.copyFolder = strDVDTempPath();
  job.finalTarget = dstIOSPath;
  job.targetKind = DVDWorkFiles::TargetKind::File;
  job.usesTemporaryFolder = true;
  d->setShare(0, 50);
  d->queue(job);
}

bool MediaDVDController::moreCopyToDisc(const QString& isoPath, int discIndex,
                                        const QString& discName) {
  d->copyer->initCDRom(discIndex);
  QString tip;
  if (!d->isValidDiscToBurn(&tip)) {
    d->curDVDStatus = 6;
    IM_Logger::share().error(QStringLiteral("moreCopyToDisc no valid disc to burn. (%1)").arg(tip));
    return false;
  }
  d->copyer->setIsListenCDROM(true);
  d->curDVDStatus = 8;
  d->curProPercent = 0;
  d->isBurnToDiscFinished = false;
  d->resetForNextJob();
  d->setShare(0, 100);
  CopyJob job;
  job.kind = CopyJob::Kind::ISOToDisc;
  job.isoPath = isoPath;
  job.burner = discIndex;
  job.discName = discName;
  d->queue(job);
  return true;
}
