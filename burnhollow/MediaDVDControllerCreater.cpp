// The authoring entry points of MediaDVDController: a job encodes the
// titles and menus through the authoring engine, builds the VIDEO_TS
// folder, and as far as the job goes makes its image and burns it, with the
// copy jobs' waits, ISO step, burn step, hidden targets and stop handling.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "BurnhollowConstants.h"
#include "DVDWorkFiles.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaDVDControllerCore.h"
#include "MediaDVDCopyer.h"
#include "MediaDVDCreater.h"
#include "NotificationCenter.h"

namespace {

// "1 title", "2 titles": the count with its word.
QString countOf(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

const QString kTitleFailedInfo = QStringLiteral("Failed to burn video to DVD!");
const QString kFolderFailedInfo = QStringLiteral("Failed to make the DVD folder.");
const QString kTitleFolderName = QStringLiteral("DVDTempVideo");
// The folder, inside the hidden target of a folder job, that the builder
// writes VIDEO_TS into; renamed to the chosen name at the end.
const QString kBuildFolderName = QStringLiteral("DVD");
constexpr int kMaxFramesOnAPage = 4;

// What is wrong with the pages for these titles; empty when they fit.
QString menuPagesProblem(const IM_MediaItemList& items, const MenuPageList& pages) {
  if (pages.isEmpty()) return QString();
  int frames = 0;
  for (int p = 0; p < pages.size(); ++p) {
    if (!pages[p])
      return QStringLiteral("Menu page %1 is missing. Please remove it or make it again.")
          .arg(p + 1);
    const int onPage = int(pages[p]->frames().size());
    if (onPage > kMaxFramesOnAPage)
      return QStringLiteral(
                 "Menu page %1 has %2 title frames, but a page holds at most %3. Please move "
                 "some of them to another page.")
          .arg(p + 1)
          .arg(onPage)
          .arg(kMaxFramesOnAPage);
    frames += onPage;
  }
  if (frames != items.size())
    return QStringLiteral(
               "The menu pages show %1 for %2. Please give every title exactly one frame on "
               "the menu pages.")
        .arg(countOf(frames, "title frame", "title frames"),
             countOf(int(items.size()), "title", "titles"));
  return QString();
}

}  // namespace

// --- the engine's delegate ------------------------------------------------------

struct MediaDVDController::Core::CreaterLink : MediaDVDCreaterDelegate {
  CreaterLink(std::weak_ptr<Core> core, int generation)
      : core_(std::move(core)), generation_(generation) {}

  void mediaDVDPrepareVideosProgress(int percent) override {
    toMain([percent](Core& c) { c.prepareVideosProgress(percent); });
  }
  void mediaDVDEncodeVideoUpgradeProgress(int percent, const QString& videoName) override {
    toMain([percent, videoName](Core& c) { c.encodeVideoUpgradeProgress(percent, videoName); });
  }
  void mediaDVDPrepareVideoDidFinished() override {
    toMain([](Core& c) { c.prepareVideoDidFinished(); });
  }
  void mediaDVDEncodeVideoDidFailed() override {
    toMain([](Core& c) { c.encodeVideoDidFailed(); });
  }

 private:
  // The call runs on the main thread, and only while this link's engine is
  // still the controller's engine.
  void toMain(std::function<void(Core&)> fn) {
    platform::MainThread::post([core = core_, gen = generation_, fn = std::move(fn)] {
      const std::shared_ptr<Core> c = core.lock();
      if (c && c->createrLink && c->createrGeneration == gen) fn(*c);
    });
  }
  std::weak_ptr<Core> core_;
  int generation_;
};

// --- engine reports (main thread) -----------------------------------------------

void MediaDVDController::Core::prepareVideosProgress(int percent) {
  if (isPrepareVideoFinished) return;  // a late report of a finished step
  if (percent < 0 || percent > 100) {
    IM_Logger::share().debug(QStringLiteral("mediaDVDPrepareVideosProgress: %1 taken as %2")
                                 .arg(percent)
                                 .arg(std::clamp(percent, 0, 100)));
    percent = std::clamp(percent, 0, 100);
  }
  curDVDStatus = 0;
  if (percent != 0) {
    // Never backwards within the step.
    curProPercent = std::max(curProPercent, shareLocation() + shareLength() / 100.0 * percent);
  } else if (curProPercent < 0.1) {
    curProPercent = 0;
  }
  controlDidProgress();
}

void MediaDVDController::Core::encodeVideoUpgradeProgress(int percent, const QString& videoName) {
  setCurDVDStateInfo(videoName.isEmpty() ? QStringLiteral("Ready") : videoName);
  prepareVideosProgress(percent);
}

void MediaDVDController::Core::prepareVideoDidFinished() {
  if (isPrepareVideoFinished) return;
  // The end of the step is reported before the job hears of it and moves
  // on to the next share.
  curDVDStatus = 11;
  curProPercent = shareLocation() + shareLength();
  controlDidProgress();
  IM_Logger::share().debug("TSFolder Prepare Video Did Finished!!");
  raise(isPrepareVideoFinished);
}

void MediaDVDController::Core::encodeVideoDidFailed() {
  QString why = dvdCreater ? dvdCreater->lastError() : QString();
  if (why.isEmpty())
    why = QStringLiteral(
        "A title or menu of the DVD could not be encoded. Please check that every video can be "
        "played, and try again.");
  authoringFailed({{QStringLiteral("info"), kTitleFailedInfo}, {MediaDVDErrorDescriptionKey, why}});
}

void MediaDVDController::Core::makeTSFolderProgress(const QVariantMap& info) {
  curDVDStatus = 1;
  setCurDVDStateInfo(QStringLiteral("making DVD folder..."));
  const int progress = std::clamp(info.value(QStringLiteral("progress")).toInt(), 0, 100);
  const int result = info.value(QStringLiteral("Result")).toInt();
  if (isMakeTSFolderFinished) return;
  if (result == kTSFolderResultFailed) {
    // The builder failed or was stopped: the job ends here.
    const QString error = info.value(QStringLiteral("Error")).toString();
    const QString why =
        error.isEmpty()
            ? QStringLiteral(
                  "The DVD folder could not be built. Please check that the target disk has room "
                  "and can be written, and try again.")
            : error;
    authoringFailed({{QStringLiteral("info"), kFolderFailedInfo},
                     {QStringLiteral("Error"), error},
                     {MediaDVDErrorDescriptionKey, why}});
    return;
  }
  if (progress < 99) {
    curProPercent = std::max(curProPercent, shareLocation() + shareLength() / 100.0 * progress);
    controlDidProgress();
  }
  if (result != kTSFolderResultDone) return;
  curDVDStatus = 12;
  curProPercent = shareLocation() + shareLength();
  controlDidProgress();
  // A folder job's folder is not there until it has its name.
  if (!folderSuccessAfterCommit) controlDidFinish(nullptr);
  raise(isMakeTSFolderFinished);
}

void MediaDVDController::Core::authoringFailed(const QVariantMap& given) {
  QVariantMap info = given;
  {
    QMutexLocker l(&stringsMutex);
    if (!hiddenInMessages.isEmpty())
      for (const QString& key : {MediaDVDErrorDescriptionKey, QStringLiteral("Error")})
        if (info.contains(key))
          info.insert(key, info.value(key).toString().replace(hiddenInMessages, finalInMessages));
  }
  // Only the job's first failure is reported, and none after a stop.
  bool report = false;
  {
    std::lock_guard<std::mutex> l(stepMutex);
    report = !stopRequested && !isOperateCanceled;
  }
  raise(isOperateCanceled);
  if (report) controlDidFinish(&info);
}

// --- the engine (main thread) ---------------------------------------------------

void MediaDVDController::Core::makeCreater(const IM_MediaItemList& items, const MenuPageList& pages,
                                           const QVariantMap& options) {
  releaseCreater();
  auto engine = std::make_shared<MediaDVDCreater>();
  createrLink = std::make_shared<CreaterLink>(weak_from_this(), ++createrGeneration);
  engine->setDeleate(createrLink.get());
  const QString tmp = tmpPath();
  QString titleFolder;
  if (!tmp.isEmpty()) {
    titleFolder = tmp + QLatin1Char('/') + kTitleFolderName;
    if (::mkdir(QFile::encodeName(titleFolder).constData(), 0777) != 0 && errno != EEXIST)
      IM_Logger::share().error(QStringLiteral("prepareDVDCreateParam: %1")
                                   .arg(DVDWorkFiles::writeFailureText(tmp, errno)));
  }
  engine->setDvdTempPath(titleFolder);
  engine->setMenuPages(pages);
  engine->setupFolderWithMediaItems(items, options);
  dvdCreater = std::move(engine);
}

void MediaDVDController::Core::releaseCreater() {
  if (folderObserver) {
    platform::NotificationCenter::defaultCenter().removeObserver(folderObserver);
    folderObserver = 0;
  }
  if (dvdCreater) {
    dvdCreater->setDeleate(nullptr);
    dvdCreater->stopEncoding();
    dvdCreater->stopDVDAuthoring();
    // Waits for the engine's threads, its renderer and its tools.
    dvdCreater.reset();
  }
  createrLink.reset();
}

void MediaDVDController::Core::stopAuthoringStep(Step running) {
  if (!dvdCreater) return;
  if (running == Step::Titles)
    dvdCreater->stopEncoding();
  else if (running == Step::Folder)
    dvdCreater->stopDVDAuthoring();
}

// --- the job (queue thread) -----------------------------------------------------

bool MediaDVDController::Core::waitAuthoringStep(std::atomic<bool>& flag) {
  std::unique_lock<std::mutex> l(waitMutex);
  wake.wait(l, [&] { return flag.load() || isOperateCanceled.load(); });
  return !isOperateCanceled.load();
}

bool MediaDVDController::Core::runTitlesStep() {
  bool started = false;
  runOnMain([&] {
    {
      std::lock_guard<std::mutex> l(stepMutex);
      started = dvdCreater && mayStart(Step::Titles);
    }
    if (!started) return;
    isPrepareVideoFinished = false;
    curDVDStatus = 0;
    IM_Logger::share().info("DVDCreator prepareDVDVideos");
    dvdCreater->prepareDVDVideos();
  });
  if (!started) return false;
  const bool ok = waitAuthoringStep(isPrepareVideoFinished);
  stepEnded();
  return ok;
}

bool MediaDVDController::Core::runFolderStep(const QString& folder) {
  isMakeTSFolderFinished = false;
  if (!QDir().mkpath(folder)) {
    reportJobFailure(DVDWorkFiles::writeFailureText(QFileInfo(folder).absolutePath(), errno));
    raise(isOperateCanceled);
    return false;
  }
  bool started = false;
  runOnMain([&] {
    {
      std::lock_guard<std::mutex> l(stepMutex);
      started = dvdCreater && mayStart(Step::Folder);
    }
    if (!started) return;
    // Only this job's folder step listens to the builder's reports.
    const std::weak_ptr<Core> weak = weak_from_this();
    folderObserver = platform::NotificationCenter::defaultCenter().addObserver(
        this, TSFolderMakeProgressNotification, [weak](const platform::Notification& n) {
          if (const std::shared_ptr<Core> c = weak.lock(); c && c->folderObserver)
            c->makeTSFolderProgress(n.userInfo);
        });
    curDVDStatus = 1;
    IM_Logger::share().info("Begining create TSFolder");
    dvdCreater->createDVDTSFold(folder);
  });
  if (!started) return false;
  const bool ok = waitAuthoringStep(isMakeTSFolderFinished);
  runOnMain([&] {
    // A stop or failure: the builder's tools end before the job goes on.
    if (!ok && dvdCreater) dvdCreater->stopDVDAuthoring();
    if (folderObserver) {
      platform::NotificationCenter::defaultCenter().removeObserver(folderObserver);
      folderObserver = 0;
    }
  });
  stepEnded();
  return ok;
}

bool MediaDVDController::Core::runAuthoringJob(CopyJob& job) {
  int steps = job.authoringSteps;
  setShare(0, quint32(100 - 20 * steps));
  if (!runTitlesStep()) return false;
  setShare(shareLocation() + shareLength(), 20);
  if (!runFolderStep(job.buildFolder)) return false;
  // The titles and menus are in the folder now.
  DVDWorkFiles::removeTree(job.copyFolder);
  if (--steps <= 0) return true;

  setShare(shareLocation() + shareLength(), 20);
  IM_Logger::share().info("DVDCreator Begining convert iso");
  const QString volumeSource = job.finalTarget.isEmpty() ? job.isoPath : job.finalTarget;
  if (!runISOStep(job.buildFolder, job.isoPath, volumeSource)) return false;
  if (--steps <= 0) return true;

  setShare(shareLocation() + shareLength(), 20);
  // A delegate that does not take the question lets the burn start.
  {
    std::lock_guard<std::mutex> l(stepMutex);
    if (!mayStart(Step::Ask)) return false;
  }
  MediaDVDController* ctrl = nullptr;
  std::optional<bool> answer;
  if (MediaDVDControlDelegate* dg = currentDelegate(&ctrl))
    answer = dg->dvdControlAllReadyToBurn(ctrl);
  stepEnded();
  if (answer && !*answer) {
    IM_Logger::share().info("dvdControlAllReadyToBurn: NO");
    return false;
  }
  IM_Logger::share().info(QStringLiteral("DVDCreator burn iso to Disc %1").arg(job.burner));
  return runBurnStep(job.burner, job.isoPath, job.discName);
}

void MediaDVDController::Core::cleanUpAuthoring(const CopyJob& job, bool ok) {
  // The engine stops first (its conversions, menus and the builder, with
  // their tools), so nothing writes into what is removed below.
  runOnMain([&] { releaseCreater(); });
  if (ok) return;
  DVDWorkFiles::removeTree(job.copyFolder);
  if (job.authoringSteps > 1) {
    DVDWorkFiles::removeTree(job.buildFolder + QStringLiteral("/VIDEO_TS"));
    DVDWorkFiles::removeTree(job.buildFolder + QStringLiteral("/AUDIO_TS"));
  }
  if (job.authoringSteps == 3) DVDWorkFiles::removeTree(job.isoPath);
}

void MediaDVDController::Core::queueAuthoring(CopyJob job) {
  folderSuccessAfterCommit = job.authoringSteps == 1;
  isPrepareVideoFinished = false;
  isMakeTSFolderFinished = false;
  setShare(0, quint32(100 - 20 * job.authoringSteps));
  queue(std::move(job));
}

// --- MediaDVDController ---------------------------------------------------------

bool MediaDVDController::prepareDVDCreateParam(const IM_MediaItemList& items,
                                               const MenuPageList& menuPages,
                                               const QVariantMap& options, double totalSize,
                                               int burnSpeed, QString* whyNot) {
  const auto refuse = [&](const QString& log, const QString& why) {
    IM_Logger::share().error(log);
    if (whyNot) *whyNot = why;
    return false;
  };
  if (items.isEmpty() || options.isEmpty())
    return refuse(QStringLiteral("prepareDVDCreateParam imMediaItems or aOptionDic is nil."),
                  items.isEmpty() ? QStringLiteral("There are no videos for the DVD. Please add "
                                                   "at least one video.")
                                  : QStringLiteral("The DVD options are missing."));
  for (int i = 0; i < items.size(); ++i)
    if (!items[i])
      return refuse(
          QStringLiteral("prepareDVDCreateParam: title %1 is nil.").arg(i + 1),
          QStringLiteral("Title %1 of the DVD is missing. Please add it again.").arg(i + 1));
  {
    std::lock_guard<std::mutex> l(d->stepMutex);
    if (d->jobs > 0)
      return refuse(QStringLiteral("prepareDVDCreateParam: a job is running."),
                    QStringLiteral("A DVD is being made. Please wait until it has ended, or "
                                   "stop it, and try again."));
  }
  if (const QString problem = menuPagesProblem(items, menuPages); !problem.isEmpty()) {
    d->releaseCreater();
    return refuse(QStringLiteral("prepareDVDCreateParam: %1").arg(problem), problem);
  }
  d->iBurnSpeed = burnSpeed;
  d->fTotalMediaSize = totalSize;
  d->copyer->setIsListenCDROM(true);
  d->iCreatorSteps = 0;
  // initDVDState
  d->resetForNextJob();
  d->curProPercent = 0;
  d->curDVDStatus = 13;
  d->releaseCreater();
  initDVDTempDir();
  d->makeCreater(items, menuPages, options);
  setCurDVDStateInfo(QStringLiteral("Creating DVD"));
  if (whyNot) whyNot->clear();
  return true;
}

void MediaDVDController::initDVDTempDir() { d->initDVDCopyTempDir(); }

void MediaDVDController::createDVDFolder(const QString& path) {
  if (!d->dvdCreater || path.isEmpty()) {
    IM_Logger::share().error("createDVDFolder dvdCreater or folderDir is nil.");
    return;
  }
  {
    QMutexLocker l(&d->stringsMutex);
    d->strDestDVDPath = path;
  }
  d->iCreatorSteps = 1;
  createTSFolder(path, QString(), 0, QString());
}

void MediaDVDController::createDVDMedia(const QString& path) {
  d->lastJobQueued = false;
  createDVDFolder(path);
  // Once more, when the job started.
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = d->lastJobQueued ? d->currentDelegate(&ctrl) : nullptr)
    dg->dvdControlDidStart(ctrl);
}

void MediaDVDController::createDVDISO(const QString& isoPath) {
  if (!d->dvdCreater || isoPath.isEmpty()) {
    IM_Logger::share().error("createDVDISO dvdCreater or isoPath is nil.");
    return;
  }
  d->iCreatorSteps = 2;
  createTSFolder(strDVDTempPath(), isoPath, 0, QString());
}

void MediaDVDController::createDVDDisc(int discIndex, const QString& discName) {
  if (discIndex < 0 || discName.isEmpty() || !d->dvdCreater) {
    IM_Logger::share().error("createDVDDisc discIndex or discName is not valid.");
    return;
  }
  d->iCreatorSteps = 3;
  createTSFolder(strDVDTempPath(), isoTempPath(discName), discIndex, discName);
}

void MediaDVDController::createTSFolder(const QString& folder, const QString& isoPath,
                                        int discIndex, const QString& discName) {
  if (!d->dvdCreater || (folder.isEmpty() && isoPath.isEmpty())) {
    IM_Logger::share().error("createTSFolder dvdCreater or folder is nil.");
    return;
  }
  {
    std::lock_guard<std::mutex> l(d->stepMutex);
    if (d->jobs > 0) {
      IM_Logger::share().error("createTSFolder: a job is running; this one is not started.");
      return;
    }
  }
  CopyJob job;
  job.kind = CopyJob::Kind::Author;
  job.usesTemporaryFolder = true;
  job.copyFolder = d->dvdCreater->dvdTempPath();
  job.burner = discIndex;
  job.discName = discName;
  if (isoPath.isEmpty()) {
    // A folder: built inside a hidden folder beside it, renamed in at the end.
    job.authoringSteps = 1;
    job.finalTarget = folder;
    job.targetKind = DVDWorkFiles::TargetKind::Folder;
  } else if (discName.isEmpty()) {
    // An image: the folder in the temporary folder, the image under a
    // hidden name beside the chosen one.
    job.authoringSteps = 2;
    job.buildFolder = folder;
    job.finalTarget = isoPath;
    job.targetKind = DVDWorkFiles::TargetKind::File;
  } else {
    // A disc: the image to burn stays for further copies.
    job.authoringSteps = 3;
    job.buildFolder = folder;
    job.isoPath = isoPath;
  }
  d->queueAuthoring(std::move(job));
  d->lastJobQueued = true;
  MediaDVDController* ctrl = nullptr;
  if (MediaDVDControlDelegate* dg = d->currentDelegate(&ctrl)) dg->dvdControlDidStart(ctrl);
}

bool MediaDVDController::createMoreBurnDisc(int discIndex, const QString& discName) {
  d->copyer->initCDRom(discIndex);
  QString tip;
  if (!d->isValidDiscToBurn(&tip)) {
    IM_Logger::share().error(
        QStringLiteral("createMoreBurnDisc no valid disc to burn. (%1)").arg(tip));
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
  job.isoPath = isoTempPath(discName);
  job.burner = discIndex;
  job.discName = discName;
  d->queue(job);
  return true;
}

void MediaDVDController::stopEncoding() {
  if (!d->stop() && d->dvdCreater) d->dvdCreater->stopEncoding();
}

void MediaDVDController::stopDVDAuthoring() {
  if (!d->stop() && d->dvdCreater) d->dvdCreater->stopDVDAuthoring();
}

void MediaDVDController::pauseEncoding() {
  if (d->dvdCreater) d->dvdCreater->pauseEncoding();
}

void MediaDVDController::resumeEncoding() {
  if (d->dvdCreater) d->dvdCreater->resumeEncoding();
}

MediaDVDCreater* MediaDVDController::dvdCreater() const { return d->dvdCreater.get(); }

namespace {

// On the main thread: at once there, else queued.
void onMain(const std::shared_ptr<MediaDVDController::Core>& core,
            std::function<void(MediaDVDController::Core&)> fn) {
  if (platform::MainThread::isMainThread()) {
    fn(*core);
    return;
  }
  platform::MainThread::post([core, fn = std::move(fn)] { fn(*core); });
}

}  // namespace

void MediaDVDController::mediaDVDPrepareVideosProgress(int percent) {
  onMain(d, [percent](Core& c) { c.prepareVideosProgress(percent); });
}

void MediaDVDController::mediaDVDEncodeVideoUpgradeProgress(int percent, const QString& videoName) {
  onMain(d, [percent, videoName](Core& c) { c.encodeVideoUpgradeProgress(percent, videoName); });
}

void MediaDVDController::mediaDVDPrepareVideoDidFinished() {
  onMain(d, [](Core& c) { c.prepareVideoDidFinished(); });
}

void MediaDVDController::mediaDVDEncodeVideoDidFailed() {
  onMain(d, [](Core& c) { c.encodeVideoDidFailed(); });
}

void MediaDVDController::mediaDVDGenerateDVDMenuFile() {}

void MediaDVDController::makeTSFolderProgress(const QVariantMap& userInfo) {
  onMain(d, [userInfo](Core& c) { c.makeTSFolderProgress(userInfo); });
}
