// Damaged VOB and VRO files are copied without their damaged packs before
// loading. The copies live under "<user cache>/Razodev/VOBRepair/<source
// path>", a folder only the user can enter (mode 0700), and are reused by
// later imports. OVVOBRepair writes a copy under a temporary name and
// renames it only when the copy is complete; once it is, the import leaves
// its mark beside it (".<name>.repaired": which source, in which version,
// gave a copy of which size). Only a copy with a matching mark is ever taken
// for its source: a file that merely sits at the copy's path, however new,
// is repaired over.

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Bundle.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"
#include "MainThread.h"
#include "MediaLoaderCtr.h"
#include "OVVOBRepair.h"

namespace {

std::atomic<int> gRepairStallLimitMs{60000};
// How long a stopped repair may take to report its end.
constexpr int kRepairStopGraceMs = 10000;
// One repair at a time in the process.
std::mutex gRepairProcessMutex;

bool isVobOrVro(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  return ext == QLatin1String("vob") || ext == QLatin1String("vro");
}

const QByteArray kRepairMarkTag = QByteArrayLiteral("Razodev VOB repair 1");
// A mark is a few short lines; anything longer is not one.
constexpr qint64 kRepairMarkMaxBytes = 64 * 1024;

bool lstatPath(const QString& path, struct stat* st) {
  return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Which version of the source: size, change time and file number. "" when
// the source is not a file that can be read.
QByteArray sourceVersion(const QString& source) {
  struct stat st;
  if (::stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return QByteArray::number(qint64(st.st_size)) + ' ' +
         QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
         QByteArray::number(quint64(st.st_ino));
}

QByteArray repairMarkText(const QString& source, const QByteArray& version, qint64 copySize) {
  return kRepairMarkTag + '\n' + QFileInfo(source).absoluteFilePath().toUtf8() + '\n' + version +
         '\n' + QByteArray::number(copySize) + '\n';
}

// Leaves the mark of a completed repair of `source` (as it was in `version`)
// beside its copy.
bool markRepairedCopy(const QString& source, const QByteArray& version, const QString& copy) {
  struct stat st;
  if (version.isEmpty() || !lstatPath(copy, &st) || !S_ISREG(st.st_mode)) return false;
  QSaveFile mark(MediaLoaderCtr::repairMarkPath(copy));
  const QByteArray text = repairMarkText(source, version, qint64(st.st_size));
  if (!mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size() || !mark.commit()) {
    IM_Logger::share().error(QStringLiteral("The repaired copy %1 could not be marked: %2")
                                 .arg(copy, mark.errorString()));
    return false;
  }
  return true;
}

qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Shared by the main thread, the repair loop and the repair engine's
// callback; kept alive by each of them.
struct MediaLoaderCtr::RepairRun {
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;  // code 1 of the current file
  int lastValue = -1;     // last progress of the current file
  qint64 lastProgressMs = 0;
  int count = 0;                 // files to repair in this run
  int completedShare = 0;        // whole percent of the run
  QPointer<MediaLoaderCtr> ctr;  // read on the main thread only
  QStringList paths;
};

namespace {

int VOBRepairCallBackFunction(int code, int64_t value, void* pointer, void* privateData) {
  (void)pointer;
  auto* run = static_cast<MediaLoaderCtr::RepairRun*>(privateData);
  if (!run) return 1;
  if (code == kVOBRepairFinished) {
    IM_Logger::share().info("MESSAGE_REPAIR_FINISH");
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->finished = true;
    }
    run->changed.notify_all();
    return 1;
  }
  if (code != kVOBRepairProgress) return 1;
  int shown = 0;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    const int v = int(qBound<int64_t>(int64_t(0), value, int64_t(100)));
    if (v == run->lastValue) return 1;
    run->lastValue = v;
    run->lastProgressMs = nowMs();
    shown = run->count > 0 ? run->completedShare + v / run->count : v;
  }
  // The run outlives this post only through the controller's pointer,
  // which the main thread checks.
  QPointer<MediaLoaderCtr> ctr;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    ctr = run->ctr;
  }
  platform::MainThread::run(
      [ctr, shown] {
        if (ctr && ctr->mgProgressIndicator())
          ctr->mgProgressIndicator()->setDoubleValue(qMin(shown, 100));
      },
      false);
  return 1;
}

// Repairs one file; false when the engine did not end in time (the repair
// object is then left to end on its own). `succeeded` tells whether the copy
// was completed.
bool doRepairVOBFileWithSourcePath(const std::shared_ptr<MediaLoaderCtr::RepairRun>& run,
                                   const QString& src, const QString& dst, bool* succeeded) {
  *succeeded = false;
  IM_Logger::share().info("doRepairVOB");
  IM_Logger::share().info(QStringLiteral("init repair  %1 -- %2").arg(src, dst));
  std::unique_ptr<OVVOBRepair> repair = OVVOBRepair::initVobRepairWithSrcFileName(src, dst);
  IM_Logger::share().info("init repair end");
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    run->finished = false;
    run->lastValue = -1;
    run->lastProgressMs = nowMs();
  }
  repair->setCallBack(&VOBRepairCallBackFunction, run.get());
  IM_Logger::share().info("VOBRepair_ startRepair");
  if (!repair->startRepair()) {
    IM_Logger::share().error("The VOB repair could not start");
    return true;
  }
  bool stopSent = false;
  qint64 stopSentAt = 0;
  bool ended = true;
  std::unique_lock<std::mutex> lock(run->mutex);
  while (!run->finished) {
    run->changed.wait_for(lock, std::chrono::milliseconds(200));
    if (run->finished) break;
    const qint64 now = nowMs();
    const bool stalled = now - run->lastProgressMs > gRepairStallLimitMs.load();
    if (!stopSent && (run->cancel.load() || stalled)) {
      if (stalled)
        IM_Logger::share().error(
            QStringLiteral("The repair of %1 made no progress; it is stopped").arg(src));
      repair->stopRepair();
      stopSent = true;
      stopSentAt = now;
    }
    if (stopSent && now - stopSentAt > kRepairStopGraceMs) {
      ended = false;
      break;
    }
  }
  lock.unlock();
  if (!ended) {
    // Still running: it ends by itself (it was told to stop); its callback
    // keeps the run alive until then.
    IM_Logger::share().error(QStringLiteral("The repair of %1 did not stop in time").arg(src));
    std::thread([repair = std::move(repair), run]() mutable { repair.reset(); }).detach();
    return false;
  }
  *succeeded = repair->succeeded();
  repair.reset();
  IM_Logger::share().info("doRepairVOB end");
  return true;
}

}  // namespace

void MediaLoaderCtr::setRepairStallLimitMs(int ms) {
  gRepairStallLimitMs.store(ms > 0 ? ms : 60000);
}

bool MediaLoaderCtr::isVobRepairCanceled() const { return repairRun_ && repairRun_->cancel.load(); }

QString MediaLoaderCtr::getTmpVOBRepairPath() {
  const QString folder = DefaultVOBRepairPath();
  QDir().mkpath(QFileInfo(folder).path());
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    IM_Logger::share().error(
        QStringLiteral("Cannot create the folder of repaired copies %1").arg(folder));
    return {};
  }
  // The folder must be the user's own and closed to everyone else; a link
  // or a folder of another user is not used.
  struct stat st;
  if (!lstatPath(folder, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    IM_Logger::share().error(
        QStringLiteral("%1 is not a private folder of this user; no copies are made").arg(folder));
    return {};
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
    IM_Logger::share().error(
        QStringLiteral("Cannot close the folder %1 to other users").arg(folder));
    return {};
  }
  return folder;
}

QString MediaLoaderCtr::repairMarkPath(const QString& copyPath) {
  const QFileInfo copy(copyPath);
  return copy.path() + QStringLiteral("/.") + copy.fileName() + QStringLiteral(".repaired");
}

bool MediaLoaderCtr::isCompletedRepairCopy(const QString& sourcePath, const QString& copyPath) {
  if (copyPath.isEmpty()) return false;
  struct stat copy;
  struct stat mark;
  const QString markPath = repairMarkPath(copyPath);
  if (!lstatPath(copyPath, &copy) || !S_ISREG(copy.st_mode)) return false;
  if (!lstatPath(markPath, &mark) || !S_ISREG(mark.st_mode) || mark.st_size > kRepairMarkMaxBytes)
    return false;
  const QByteArray version = sourceVersion(sourcePath);
  if (version.isEmpty()) return false;
  QFile file(markPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.readAll() == repairMarkText(sourcePath, version, qint64(copy.st_size));
}

QString MediaLoaderCtr::getRepairVOBPath(const QString& sourcePath) {
  const QString root = getTmpVOBRepairPath();
  if (root.isEmpty()) return {};
  const QString source = QFileInfo(sourcePath).absoluteFilePath();
  const QString copy = QDir::cleanPath(root + QLatin1Char('/') + source);
  IM_Logger::share().info(QStringLiteral("get temp sourcePath %1").arg(copy));
  const QString folder = QFileInfo(copy).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    IM_Logger::share().info(QStringLiteral("create source path:%1").arg(folder));
    QDir().mkpath(folder);
  }
  return copy;
}

void MediaLoaderCtr::showVOBRepairAlert(QStringList& paths) {
  bool any = false;
  for (const QString& path : paths) any = any || isVobOrVro(path);
  if (!any) return;
  ensureWindow();
  lblStartTitle_->setText(
      platform::LocalizedString(QStringLiteral("Repairing damaged VOB files...")));
  lblStartTitle_->show();
  lblImportTitle_->hide();
  lblMediaTitle_->hide();
  closeBtn_->show();
  closeBtn_->setEnabled(true);
  mgProgressIndicator_->stopAnimation();
  mgProgressIndicator_->setDoubleValue(0);
  beginSheet();
  vobRepairing_ = true;
  repairVOBFiles(paths);
}

void MediaLoaderCtr::repairVOBFiles(QStringList& paths) {
  auto run = std::make_shared<RepairRun>();
  run->ctr = this;
  run->paths = paths;
  repairRun_ = run;

  std::thread worker([run] {
    std::lock_guard<std::mutex> only(gRepairProcessMutex);
    QStringList& list = run->paths;
    int toRepair = 0;
    for (const QString& path : list) {
      if (!isVobOrVro(path)) continue;
      const QString copy = getRepairVOBPath(path);
      if (!copy.isEmpty() && !isCompletedRepairCopy(path, copy)) ++toRepair;
    }
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->count = toRepair;
      run->completedShare = 0;
    }
    for (int i = 0; i < list.size(); ++i) {
      const QString path = list.at(i);
      const QString copy = isVobOrVro(path) ? getRepairVOBPath(path) : QString();
      if (!copy.isEmpty()) {
        if (isCompletedRepairCopy(path, copy)) {
          list[i] = copy;
          continue;
        }
        // Whatever lies at the copy's path now is repaired over; its mark
        // goes first, so no crash can leave an old mark beside a new copy.
        QFile::remove(repairMarkPath(copy));
        const QByteArray version = sourceVersion(path);
        QPointer<MediaLoaderCtr> ctr;
        {
          std::lock_guard<std::mutex> lock(run->mutex);
          run->lastValue = -1;
          ctr = run->ctr;
        }
        platform::MainThread::run(
            [ctr, run] {
              int share = 0;
              {
                std::lock_guard<std::mutex> lock(run->mutex);
                share = run->completedShare;
              }
              if (ctr) ctr->mgProgressIndicator()->setDoubleValue(share);
            },
            false);
        bool succeeded = false;
        const bool ended = doRepairVOBFileWithSourcePath(run, path, copy, &succeeded);
        if (ended && succeeded && markRepairedCopy(path, version, copy) &&
            isCompletedRepairCopy(path, copy))
          list[i] = copy;
        {
          std::lock_guard<std::mutex> lock(run->mutex);
          if (run->count > 0) run->completedShare += 100 / run->count;
        }
        if (!ended) break;
      }
      if (run->cancel.load()) break;
    }
    run->done.store(true);
  });

  // The sheet stays up, modal on the caller's window, while the worker runs.
  QPointer<MediaLoaderCtr> self(this);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (run->done.load()) loop.quit();
  });
  poll.start(30);
  if (!run->done.load()) loop.exec();
  poll.stop();
  worker.join();

  paths = run->paths;
  if (!self) return;
  vobRepairing_ = false;
  endSheet();
  IM_Logger::share().info("end sheet VOB");
}

void MediaLoaderCtr::doRepairVOBFileOnMainProgress(int percent) {
  if (mgProgressIndicator_) mgProgressIndicator_->setDoubleValue(qBound(0, percent, 100));
}

void MediaLoaderCtr::cancelButtonClick() {
  if (vobRepairing_ && repairRun_) {
    IM_Logger::share().info("Cancel VobRepairing");
    repairRun_->cancel.store(true);
    repairRun_->changed.notify_all();
    return;
  }
  IM_Logger::share().info("cancle load files");
  if (mediaLoader_) mediaLoader_->cancelLoads();
}
