#include "OVHPInstaller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantMap>
#include <vector>

#include "Bundle.h"
#include "ChildProcess.h"
#include "ExtractArchive.h"
#include "ExtractDMG.h"
#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPProcessList.h"
#include "OVHPProductManager.h"
#include "OVHPStrings.h"
#include "Paths.h"
#include "PropertyList.h"

extern char** environ;

namespace {

QMutex g_seamMutex;
QString g_installToolPath;
QString g_applicationsFolder;
QString g_selfBundlePath;

QString seam(const QString& value) {
  QMutexLocker lock(&g_seamMutex);
  return value;
}

bool isApplicationFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir() &&
         QFileInfo(path + QStringLiteral("/resources/Info.plist")).isFile();
}

QVariantMap infoOf(const QString& app) {
  const std::optional<QVariant> v =
      platform::PropertyList::readFile(app + QStringLiteral("/resources/Info.plist"));
  return v ? v->toMap() : QVariantMap();
}

// The first application folder in folder (name order); empty when none.
QString firstApplicationIn(const QString& folder) {
  const QStringList names =
      QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    const QString path = folder + QLatin1Char('/') + name;
    if (isApplicationFolder(path)) return path;
  }
  return QString();
}

// The localisation folders (resources/<lang>.lproj) of the application that
// carries the start page of a companion application: NEW itself, or the
// application its "CustomizeFilePath" names inside it.
QStringList lprojFolders(const QString& newApp) {
  const QVariantMap info = infoOf(newApp);
  QString app = newApp;
  const QVariant custom = info.value(QStringLiteral("CustomizeFilePath"));
  if (custom.isValid()) {
    const QString value = custom.toString();
    if (!value.isEmpty() && value != QLatin1String("/Contents") &&
        value != QLatin1String("/resources")) {
      const QString candidate = QDir::cleanPath(newApp + value);
      // Only ever inside the unpacked application.
      if (candidate.startsWith(newApp + QLatin1Char('/'))) {
        if (QFileInfo::exists(candidate))
          app = candidate;
        else if (const QString first = firstApplicationIn(QFileInfo(candidate).absolutePath());
                 !first.isEmpty() && first.startsWith(newApp + QLatin1Char('/')))
          app = first;
      }
    }
  } else if (QFileInfo(newApp).fileName().contains(QLatin1String("Recovery"))) {
    if (const QString first = firstApplicationIn(newApp); !first.isEmpty()) app = first;
  }
  QStringList out;
  const QString resources = app + QStringLiteral("/resources");
  for (const QString& name :
       QDir(resources).entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot))
    out << resources + QLatin1Char('/') + name;
  return out;
}

// "m=i" becomes "m=si" in the start-page address of every localisation.
void rewriteJumpAfterInstallURL(const QString& newApp) {
  static const QString kKey = QStringLiteral("JumpAfterInstallURL");
  for (const QString& lproj : lprojFolders(newApp)) {
    const QString file = lproj + QStringLiteral("/InfoPlist.strings");
    const std::optional<QVariantMap> dict = OVHPStrings::readFile(file);
    if (!dict || !dict->contains(kKey)) continue;
    QString url = dict->value(kKey).toString();
    url.replace(QStringLiteral("m=i"), QStringLiteral("m=si"));
    if (!OVHPStrings::saveFile({{kKey, url}}, file))
      IM_Logger::share().error(QStringLiteral("cannot rewrite %1").arg(file));
  }
}

void removeFolder(const QString& path) {
  if (!path.isEmpty() && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
    QDir(path).removeRecursively();
}

}  // namespace

struct OVHPInstaller::CopyJob {
  Mode mode = Mode::Other;
  QString target;       // T, the unpacked folder
  QString appPath;      // the installed application (may not exist)
  QString bundleId;     // expected; empty for a companion application
  QString productName;  // the application found in the download
  QString applications;
  QString tool;
  bool reOpen = false;
  bool bindDmg = false;
};

struct OVHPInstaller::CopyOutcome {
  bool success = false;
  bool toolStarted = false;
  int toolStatus = -1;
  QString appPath;
  QString error;
};

OVHPInstaller::OVHPInstaller(const QString& downFilePath, Result result)
    : downFilePath_(downFilePath),
      result_(std::move(result)),
      cancel_(std::make_shared<std::atomic<bool>>(false)),
      alive_(std::make_shared<OVHPInstaller*>(this)) {}

OVHPInstaller::OVHPInstaller(std::shared_ptr<ExtractBase> extract, Result result)
    : result_(std::move(result)),
      extracter_(std::move(extract)),
      cancel_(std::make_shared<std::atomic<bool>>(false)),
      alive_(std::make_shared<OVHPInstaller*>(this)) {
  if (extracter_) downFilePath_ = extracter_->sourcePath();
}

OVHPInstaller::~OVHPInstaller() {
  alive_.reset();
  cancel_->store(true);
  if (copyThread_.joinable()) copyThread_.join();
}

// --- Seams -----------------------------------------------------------------------

void OVHPInstaller::setInstallToolPath(const QString& path) {
  QMutexLocker lock(&g_seamMutex);
  g_installToolPath = path;
}

QString OVHPInstaller::installToolPath() {
  const QString set = seam(g_installToolPath);
  if (!set.isEmpty()) return set;
  return selfBundlePath() + QStringLiteral("/resources/install");
}

void OVHPInstaller::setApplicationsFolder(const QString& path) {
  QMutexLocker lock(&g_seamMutex);
  g_applicationsFolder = path;
}

QString OVHPInstaller::applicationsFolder() {
  const QString set = seam(g_applicationsFolder);
  return set.isEmpty() ? platform::Paths::home() + QStringLiteral("/Applications") : set;
}

void OVHPInstaller::setSelfBundlePath(const QString& path) {
  QMutexLocker lock(&g_seamMutex);
  g_selfBundlePath = path;
}

QString OVHPInstaller::selfBundlePath() {
  const QString set = seam(g_selfBundlePath);
  return set.isEmpty() ? QCoreApplication::applicationDirPath() : set;
}

int OVHPInstaller::removeLeftoverStaging(const QString& folder) {
  return ArchiveUnpacker::removeLeftoverStaging(folder);
}

// --- The installed copy ------------------------------------------------------------

QString OVHPInstaller::getAppPath(const QString& bundleId) {
  const QStringList parts = bundleId.split(QLatin1Char('.'));
  // No third part, no name to look for: no installed copy.
  if (parts.size() < 3 || !OVHPComm::isSafePathComponent(bundleId) ||
      !OVHPComm::isSafePathComponent(parts.at(2)))
    return QString();
  const QString name = parts.at(2);
  const QString applications = applicationsFolder();

  const std::optional<QVariant> defaults = platform::PropertyList::readFile(
      platform::Paths::preferences() + QLatin1Char('/') + bundleId + QStringLiteral(".plist"));
  if (defaults) {
    const QString executable = OVHPProductManager::mapApplicationsPath(
        defaults->toMap().value(QStringLiteral("ExecutableFile")).toString());
    if (!executable.isEmpty() && QFileInfo::exists(executable)) return QDir::cleanPath(executable);
  }
  const QString inApplications = applications + QLatin1Char('/') + name;
  if (QFileInfo::exists(inApplications)) return inApplications;
  const QString inUtilities = applications + QStringLiteral("/Utilities/") + name;
  if (QFileInfo::exists(inUtilities)) return inUtilities;
  const QString running = OVHPProcessList::share().getBundlePathWithBundleID(bundleId);
  if (!running.isEmpty()) return running;
  return inApplications;
}

// --- The runs ------------------------------------------------------------------------

std::shared_ptr<ExtractBase> OVHPInstaller::makeExtracter(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("dmg") || ext == QLatin1String("iso"))
    return std::make_shared<ExtractDMG>(path, [this](ExtractDMG* e) {
      mode_ == Mode::Self ? isUpgradeSelfSucess(e) : isUpgradeOtherSucess(e);
    });
  return std::make_shared<ExtractArchive>(path, [this](ExtractArchive* e) {
    mode_ == Mode::Self ? isUpgradeSelfSucess(e) : isUpgradeOtherSucess(e);
  });
}

bool OVHPInstaller::runInstanllOther(const QString& bundleId, bool reOpen) {
  isReOpen_ = reOpen;
  upgradeFileBundleID_ = bundleId;
  appPath_ = getAppPath(bundleId);
  mode_ = Mode::Other;
  extracter_ = makeExtracter(downFilePath_);
  return extracter_->extract();
}

void OVHPInstaller::runInstanllOtherWithExtract(const QString& bundleId, bool reOpen) {
  upgradeFileBundleID_ = bundleId;
  appPath_ = getAppPath(bundleId);
  isReOpen_ = reOpen;
  mode_ = Mode::Other;
  isUpgradeOtherSucess(extracter_.get());
}

bool OVHPInstaller::runInstanllSelf() {
  appPath_ = selfBundlePath();
  mode_ = Mode::Self;
  extracter_ = makeExtracter(downFilePath_);
  return extracter_->extract();
}

void OVHPInstaller::runInstanllSelfWithExtract() {
  appPath_ = selfBundlePath();
  mode_ = Mode::Self;
  isUpgradeSelfSucess(extracter_.get());
}

bool OVHPInstaller::runInstanllBindApp(const QString& productID, bool reOpen) {
  appPath_ = QStringLiteral("");
  isReOpen_ = reOpen;
  productID_ = productID;
  mode_ = Mode::BindApp;
  extracter_ = makeExtracter(downFilePath_);
  const bool started = extracter_->extract();
  if (started && dynamic_cast<ExtractDMG*>(extracter_.get())) bBindDmg_ = true;
  return started;
}

void OVHPInstaller::report(bool withInstaller) {
  const std::weak_ptr<OVHPInstaller*> alive = alive_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [alive, withInstaller] {
        const std::shared_ptr<OVHPInstaller*> self = alive.lock();
        if (!self) return;
        OVHPInstaller* installer = *self;
        // A copy: the caller may let go of the installer while it is called.
        const Result result = installer->result_;
        if (result) result(withInstaller ? installer : nullptr);
      },
      Qt::QueuedConnection);
}

void OVHPInstaller::isUpgradeOtherSucess(ExtractBase* extract) {
  if (!extract || !extract->isExtractSucess()) {
    installSuccess_ = false;
    errorText_ = extract ? extract->errorText() : QStringLiteral("nothing was unpacked");
    IM_Logger::share().error(
        QStringLiteral("install of %1 failed: %2").arg(downFilePath_, errorText_));
    report(false);
    return;
  }
  if (copyThread_.joinable()) return;  // one installation each
  CopyJob job;
  job.mode = mode_;
  job.target = extract->targetPath();
  job.appPath = appPath_;
  job.bundleId = upgradeFileBundleID_;
  job.productName = extract->productName();
  job.applications = applicationsFolder();
  job.tool = installToolPath();
  job.reOpen = isReOpen_;
  job.bindDmg = bBindDmg_;
  bBindDmg_ = false;
  // The unpacked folder belongs to the install from now on.
  extract->setHandedOver(true);
  const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  const std::weak_ptr<OVHPInstaller*> alive = alive_;
  copyThread_ = std::thread([job, cancel, alive] {
    const CopyOutcome outcome = runProductCopy(job, *cancel);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, outcome] {
          if (const std::shared_ptr<OVHPInstaller*> self = alive.lock())
            (*self)->finishCopy(outcome);
        },
        Qt::QueuedConnection);
  });
}

OVHPInstaller::CopyOutcome OVHPInstaller::runProductCopy(const CopyJob& job,
                                                         const std::atomic<bool>& cancel) {
  CopyOutcome out;
  out.appPath = job.appPath;
  const auto fail = [&](const QString& why) {
    out.success = false;
    out.error = why;
    removeFolder(job.target);
    return out;
  };
  if (out.appPath.isEmpty()) {
    if (job.mode != Mode::BindApp)
      return fail(QStringLiteral("%1 has no installed copy to replace").arg(job.bundleId));
    if (job.productName.isEmpty()) return fail(QStringLiteral("the download holds no application"));
    out.appPath = job.applications + QLatin1Char('/') + job.productName;
  }
  const QString newApp = job.target + QLatin1Char('/') + QFileInfo(out.appPath).fileName();
  if (!isApplicationFolder(newApp))
    return fail(QStringLiteral("the download holds no application %1")
                    .arg(QFileInfo(out.appPath).fileName()));
  QString bundleId = job.bundleId;
  const QString newId = OVHPComm::getBundleIDByBundlePath(newApp);
  if (bundleId.isEmpty()) bundleId = newId;
  if (bundleId.isEmpty() || newId != bundleId)
    return fail(QStringLiteral("the downloaded application is %1, not %2").arg(newId, bundleId));

  // Only an installed copy of this very application is ever replaced: what
  // else has its path (another application, a folder or a file of the
  // user's, a link) stays as it is, and the install fails.
  struct stat st {};
  if (::lstat(QFile::encodeName(out.appPath).constData(), &st) == 0 &&
      (S_ISLNK(st.st_mode) || !isApplicationFolder(out.appPath) ||
       OVHPComm::getBundleIDByBundlePath(out.appPath) != bundleId))
    return fail(QStringLiteral("%1 is not an installed copy of %2; it is left as it is")
                    .arg(out.appPath, bundleId));

  if (job.bindDmg) rewriteJumpAfterInstallURL(newApp);

  const QString installed = OVHPComm::getVersionByBundlePath(out.appPath);
  const QString offered = OVHPComm::getVersionByBundlePath(newApp);
  if (OVHPComm::compareVersion(installed, offered) != -1) {
    // Already as new as the download.
    removeFolder(job.target);
    out.success = true;
    return out;
  }
  QDir().mkpath(QFileInfo(out.appPath).absolutePath());
  platform::ChildProcess tool;
  platform::ChildProcess::Options options;
  options.mergeErrorIntoOutput = true;
  QString error;
  const QStringList args{out.appPath, job.target, bundleId,
                         job.reOpen ? QStringLiteral("YES") : QStringLiteral("NO")};
  if (!tool.start(job.tool, args, options, &error))
    return fail(QStringLiteral("the install tool cannot be started: %1").arg(error));
  out.toolStarted = true;
  QByteArray log;
  while (!tool.hasEnded()) {
    if (cancel.load()) {
      // The helper is going away: the tool ends with it (it leaves a whole
      // application behind whenever it is stopped).
      tool.signal(SIGKILL);
      tool.waitForFinished(-1);
      break;
    }
    log += tool.read(platform::ChildProcess::Channel::Output, 200);
    if (tool.atEnd(platform::ChildProcess::Channel::Output)) tool.waitForFinished(200);
  }
  log += tool.read(platform::ChildProcess::Channel::Output, 0);
  if (!log.isEmpty()) IM_Logger::share().info(QString::fromLocal8Bit(log).trimmed());
  out.toolStatus = tool.exitedNormally() ? tool.exitStatus() : -1;
  // 0: installed; 3: installed but not started again. Anything else,
  // a signal included, left the application as it was.
  if (out.toolStatus == 0 || out.toolStatus == 3) {
    out.success = true;
    removeFolder(job.target);  // the tool leaves it when something else is in it
    return out;
  }
  return fail(
      tool.exitedNormally()
          ? QStringLiteral("the install tool ended with status %1").arg(out.toolStatus)
          : QStringLiteral("the install tool was ended by signal %1").arg(tool.termSignal()));
}

void OVHPInstaller::finishCopy(const CopyOutcome& outcome) {
  if (copyThread_.joinable()) copyThread_.join();
  installSuccess_ = outcome.success;
  errorText_ = outcome.error;
  toolExitStatus_ = outcome.toolStatus;
  if (appPath_.isEmpty()) appPath_ = outcome.appPath;
  if (!outcome.success)
    IM_Logger::share().error(
        QStringLiteral("install of %1 failed: %2").arg(downFilePath_, errorText_));
  // A copy: the caller may let go of the installer while it is called.
  const Result result = result_;
  if (result) result(this);
}

void OVHPInstaller::isUpgradeSelfSucess(ExtractBase* extract) {
  if (!extract || !extract->isExtractSucess()) {
    installSuccess_ = false;
    errorText_ = extract ? extract->errorText() : QStringLiteral("nothing was unpacked");
    const Result result = result_;
    if (result) result(this);
    return;
  }
  updateSelfCopyFile();
}

void OVHPInstaller::updateSelfCopyFile() {
  const QString target = extracter_->targetPath();
  const QString self = selfBundlePath();
  const QString newApp = target + QLatin1Char('/') + QFileInfo(self).fileName();
  QString ownId = OVHPComm::getBundleIDByBundlePath(self);
  if (ownId.isEmpty()) ownId = platform::Bundle::main().bundleIdentifier();
  const QString newId = OVHPComm::getBundleIDByBundlePath(newApp);
  if (!isApplicationFolder(newApp) || ownId.isEmpty() || newId != ownId) {
    errorText_ = QStringLiteral("the helper update holds %1, not the helper %2").arg(newId, ownId);
    IM_Logger::share().error(errorText_);
    removeFolder(target);
    return;
  }
  if (OVHPComm::compareVersion(OVHPComm::getVersionByBundlePath(self),
                               OVHPComm::getVersionByBundlePath(newApp)) != -1) {
    removeFolder(target);
    return;
  }
  // The tool waits for this process to end: started without waiting, in a
  // session of its own, not ended with the helper.
  const QString tool = installToolPath();
  std::vector<QByteArray> args{QFile::encodeName(tool), QFile::encodeName(self),
                               QFile::encodeName(target), ownId.toUtf8(),
                               QByteArray::number(qint64(::getpid()))};
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its standard streams go nowhere: whatever read the helper's output may
  // be gone before the tool writes its log (it also logs to the system log).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (r != 0) {
    errorText_ = QStringLiteral("the install tool cannot be started: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(r)));
    IM_Logger::share().error(errorText_);
    removeFolder(target);
    return;
  }
  extracter_->setHandedOver(true);
  installSuccess_ = true;
  toolExitStatus_ = -1;
  if (terminate_) terminate_();
}
