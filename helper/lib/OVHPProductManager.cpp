#include "OVHPProductManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "Bundle.h"
#include "IM_Logger.h"
#include "OVHPAppleEventSender.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPConnectedCount.h"
#include "OVHPDesktopEntry.h"
#include "OVHPFTPFileUpload.h"
#include "OVHPInstaller.h"
#include "OVHPProcessList.h"
#include "Paths.h"
#include "PropertyList.h"
#include "UserDefaults.h"
#include "Workspace.h"

namespace {

const QString kPID = QStringLiteral("PID");
const QString kVersion = QStringLiteral("Version");
const QString kExecutableFile = QStringLiteral("ExecutableFile");
const QString kShortVersion = QStringLiteral("CFBundleShortVersionString");

// The text of a property-list value ("PID" may be stored as a number).
QString textOf(const QVariant& v) {
  if (!v.isValid()) return QString();
  if (v.metaType().id() == QMetaType::QString) return v.toString();
  if (v.canConvert<qint64>() && v.metaType().id() != QMetaType::Bool &&
      v.metaType().id() != QMetaType::QVariantMap && v.metaType().id() != QMetaType::QVariantList)
    return v.toString();
  return QString();
}

// The platform's reading of a boolean value: booleans and numbers as they
// are, text true when it starts with Y, y, T, t or a non-zero digit.
bool boolOf(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::QString: {
      QString t = v.toString().trimmed();
      if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) t.remove(0, 1);
      while (t.startsWith(QLatin1Char('0'))) t.remove(0, 1);
      if (t.isEmpty()) return false;
      const QChar c = t.front();
      return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
             c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    }
    default:
      return v.canConvert<double>() && v.toDouble() != 0.0;
  }
}

// The information list of an application folder, when the file is there.
std::optional<QVariantMap> infoOfApplication(const QString& folder) {
  if (folder.isEmpty()) return std::nullopt;
  const QString path = folder + QStringLiteral("/resources/Info.plist");
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) return std::nullopt;
  const std::optional<QVariant> v = platform::PropertyList::readFile(path);
  if (!v || v->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  return v->toMap();
}

QString nonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The folder of the program that "<id>.desktop" in the XDG applications
// folders starts (a program named without a path is looked up in PATH); a
// null string when there is no such entry.
QString applicationFolderFromDesktopEntry(const QString& id) {
  if (!OVHPComm::isSafePathComponent(id)) return QString();
  const QString desktop = platform::Workspace::findApplication(id + QStringLiteral(".desktop"));
  if (desktop.isEmpty()) return QString();
  const std::optional<OVHPDesktopEntry> entry = OVHPDesktopEntry::read(desktop);
  if (!entry) return QString();
  const QStringList args = OVHPDesktopEntry::splitExec(entry->value(QStringLiteral("Exec")));
  if (args.isEmpty() || args.front().isEmpty()) return QString();
  QString program = args.front();
  if (!QDir::isAbsolutePath(program)) program = QStandardPaths::findExecutable(program);
  // An entry left behind by an application that was removed starts nothing.
  if (program.isEmpty() || !QFileInfo(program).isFile()) return QString();
  return QFileInfo(program).absolutePath();
}

// The helper's channel to the client products: no reply awaited.
qint16 sendOverChannel(const QString& bundleId, const QString& className, const QString& selector,
                       const QStringList& args) {
  return OVHPAppleEventSender::share().sendEvnet(bundleId, className, selector, args);
}

}  // namespace

OVHPProductManager& OVHPProductManager::share() {
  static OVHPProductManager* instance = new OVHPProductManager;
  return *instance;
}

OVHPProductManager::OVHPProductManager() {
  const platform::Bundle& bundle = platform::Bundle::main();
  helperBundleID_ = bundle.bundleIdentifier();
  helperProductID_ = OVHPConfig::helperPID();
  helperVersion_ = bundle.infoDictionary().value(QStringLiteral("CFBundleVersion")).toString();
  getProductInfoFromInfoList();
}

// --- Product-family domains ---------------------------------------------------------

bool OVHPProductManager::isProductFamilyIdentifier(const QString& id) {
  const QStringList parts = id.split(QLatin1Char('.'));
  if (parts.size() <= 2) return false;
  const QString brand = OVHPConfig::brandName().toLower();
  return !brand.isEmpty() && parts.at(1).toLower() == brand;
}

QString OVHPProductManager::domainFilePath(const QString& id) {
  return platform::Paths::preferences() + QLatin1Char('/') + id + QStringLiteral(".plist");
}

QStringList OVHPProductManager::productFamilyDomainNames() {
  const QString ownId = platform::Bundle::main().bundleIdentifier();
  QStringList ids;
  const QStringList files = QDir(platform::Paths::preferences())
                                .entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const QString id = file.chopped(6);
    if (id == ownId || !OVHPComm::isSafePathComponent(id) || !isProductFamilyIdentifier(id))
      continue;
    ids.append(id);
  }
  return ids;
}

QString OVHPProductManager::mapApplicationsPath(const QString& path) {
  static const QString kApplications = QStringLiteral("/Applications");
  if (path == kApplications || path.startsWith(kApplications + QLatin1Char('/')))
    return platform::Paths::home() + kApplications + path.mid(kApplications.size());
  return path;
}

QString OVHPProductManager::applicationPathForIdentifier(const QString& id) const {
  if (id.isEmpty()) return QString();
  QVariantMap dict;
  {
    QMutexLocker lock(&mutex_);
    dict = productMapTable_.value(id);
  }
  const QString executable = mapApplicationsPath(textOf(dict.value(kExecutableFile)));
  if (!executable.isEmpty() && QFileInfo(executable).isDir()) return QDir::cleanPath(executable);
  return applicationFolderFromDesktopEntry(id);
}

// --- Refresh -------------------------------------------------------------------------

std::optional<bool> OVHPProductManager::flagOfProduct(const QString& id, const QVariantMap& dict,
                                                      const QStringList& keys) const {
  auto decide = [&](const QString& folder) -> std::optional<bool> {
    const std::optional<QVariantMap> info = infoOfApplication(folder);
    if (!info) return std::nullopt;
    for (const QString& key : keys)
      if (info->contains(key)) return boolOf(info->value(key));
    return std::nullopt;
  };
  const QString executable = mapApplicationsPath(textOf(dict.value(kExecutableFile)));
  if (std::optional<bool> decided = decide(executable)) return decided;
  // The folder the desktop finds for the identifier.
  const QString folder = applicationFolderFromDesktopEntry(id);
  if (folder.isEmpty()) return std::nullopt;
  if (QDir::cleanPath(folder) == QDir::cleanPath(executable)) return std::nullopt;
  return decide(folder);
}

bool OVHPProductManager::adEnabledLocked(const QString& id, const QVariantMap& dict) const {
  return flagOfProduct(id, dict, {QStringLiteral("EnableAD"), QStringLiteral("ADEnable")})
      .value_or(false);
}

bool OVHPProductManager::tipEnabledLocked(const QString& id, const QVariantMap& dict) const {
  return flagOfProduct(id, dict, {QStringLiteral("TipsEnable")}).value_or(false);
}

void OVHPProductManager::getProductInfoFromInfoList() {
  const QStringList ids = productFamilyDomainNames();
  QMutexLocker lock(&mutex_);
  productClientADEnable_ = false;
  productClientTipEnable_ = false;
  for (const QString& id : ids) {
    if (id == helperBundleID_) continue;
    const std::optional<QVariant> v = platform::PropertyList::readFile(domainFilePath(id));
    if (!v || v->metaType().id() != QMetaType::QVariantMap) continue;
    const QVariantMap dict = v->toMap();
    const QString pid = textOf(dict.value(kPID));
    const QString version = textOf(dict.value(kVersion));
    if (pid.isEmpty() || version.isEmpty()) continue;
    productMapTable_.insert(id, dict);
    nameTapMapTable_.insert(pid, id);
    nameAndVerMapTable_.insert(pid + QLatin1Char('|') + version, id);
    if (!productClientADEnable_ && adEnabledLocked(id, dict)) productClientADEnable_ = true;
    if (!productClientTipEnable_ && tipEnabledLocked(id, dict)) productClientTipEnable_ = true;
  }
}

void OVHPProductManager::reStartGetProductInfo() { getProductInfoFromInfoList(); }

QMap<QString, QVariantMap> OVHPProductManager::getProductMapTable() const {
  QMutexLocker lock(&mutex_);
  return productMapTable_;
}

QMap<QString, QString> OVHPProductManager::getNameTapMapTable() const {
  QMutexLocker lock(&mutex_);
  return nameTapMapTable_;
}

QMap<QString, QString> OVHPProductManager::getNameAndVerMapTable() const {
  QMutexLocker lock(&mutex_);
  return nameAndVerMapTable_;
}

QString OVHPProductManager::getBundleId(const QString& productId) const {
  QMutexLocker lock(&mutex_);
  return nameTapMapTable_.value(productId);
}

QString OVHPProductManager::getBundleIdVersion(const QString& productId,
                                               const QString& version) const {
  QMutexLocker lock(&mutex_);
  return nameAndVerMapTable_.value(productId + QLatin1Char('|') + version);
}

std::optional<QVariantMap> OVHPProductManager::getProductDict(int index) {
  getProductInfoFromInfoList();
  QMutexLocker lock(&mutex_);
  if (index < 0 || index >= productMapTable_.size()) return std::nullopt;
  auto it = std::next(productMapTable_.cbegin(), index);
  if (!adEnabledLocked(it.key(), it.value())) return std::nullopt;
  productClientADEnable_ = true;
  return it.value();
}

bool OVHPProductManager::productClientADEnable() const {
  QMutexLocker lock(&mutex_);
  return productClientADEnable_;
}

bool OVHPProductManager::productClientTipEnable() const {
  QMutexLocker lock(&mutex_);
  return productClientTipEnable_;
}

// --- Init request --------------------------------------------------------------------

QByteArray OVHPProductManager::initServiceProductInfoWithCliendID(const QString& clientId) const {
  QDomDocument doc;
  doc.appendChild(doc.createProcessingInstruction(
      QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement root = doc.createElement(QStringLiteral("platform_init"));
  root.setAttribute(QStringLiteral("client_sign"), nonNull(clientId));
  doc.appendChild(root);
  auto addInfo = [&](const QString& name, const QString& pid, const QString& version) {
    QDomElement info = doc.createElement(name);
    QDomElement p = doc.createElement(QStringLiteral("product_id"));
    if (!pid.isEmpty()) p.appendChild(doc.createTextNode(pid));
    QDomElement v = doc.createElement(QStringLiteral("version_id"));
    if (!version.isEmpty()) v.appendChild(doc.createTextNode(version));
    info.appendChild(p);
    info.appendChild(v);
    root.appendChild(info);
  };
  {
    QMutexLocker lock(&mutex_);
    for (const QVariantMap& dict : productMapTable_)
      addInfo(QStringLiteral("product_info"), textOf(dict.value(kPID)),
              textOf(dict.value(kVersion)));
  }
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  addInfo(QStringLiteral("platform_info"), defaults.stringForKey(kPID),
          defaults.stringForKey(kVersion));
  return doc.toByteArray(-1);
}

// --- Running and installed products ---------------------------------------------------

bool OVHPProductManager::isAllClientProductTerminated() { return runningClientProduct().pid <= 0; }

OVHPProcessList::Running OVHPProductManager::runningClientProduct() {
  QString fragment = helperBundleID_;
  fragment.remove(QStringLiteral("helper_compact"));
  const OVHPProcessList::Running running =
      OVHPProcessList::share().runningApplicationWithBundleID(fragment);
  if (running.pid <= 0) OVHPConnectedCount::share().noneProductConnect();
  return running;
}

QStringList OVHPProductManager::distinctIdentifiersLocked() const {
  QStringList ids;
  for (const QString& id : nameAndVerMapTable_)
    if (!ids.contains(id)) ids.append(id);
  return ids;
}

bool OVHPProductManager::isAllClientProductRemoved() const {
  QStringList ids;
  {
    QMutexLocker lock(&mutex_);
    ids = distinctIdentifiersLocked();
  }
  for (const QString& id : ids)
    if (!applicationPathForIdentifier(id).isEmpty()) return false;
  return true;
}

bool OVHPProductManager::isProductRunning(const QString& productId) const {
  const QString id = getBundleId(productId);
  return !id.isEmpty() && OVHPProcessList::share().processIdentifier(id) > 0;
}

bool OVHPProductManager::isHasProductionRunning() {
  getProductInfoFromInfoList();
  const QStringList ids = getProductMapTable().keys();
  for (const QString& id : ids)
    if (OVHPProcessList::share().processIdentifier(id) > 0) return true;
  return false;
}

bool OVHPProductManager::updateProductInstalledInfo(const QString& productId,
                                                    const QString& version) {
  const QString id = getBundleId(productId);
  if (id.isEmpty() || !productFamilyDomainNames().contains(id)) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: no defaults of product %1 to update").arg(productId));
    return false;
  }
  const QString path = domainFilePath(id);
  platform::PropertyList::Format format = platform::PropertyList::Format::Xml;
  QString error;
  const std::optional<QVariant> v = platform::PropertyList::readFile(path, &format, &error);
  if (!v || v->metaType().id() != QMetaType::QVariantMap) {
    IM_Logger::share().error(
        QStringLiteral("OVHPProductManager: cannot read %1: %2").arg(path, error));
    return false;
  }
  QVariantMap dict = v->toMap();
  dict.insert(kVersion, version);
  // The old text format cannot be written: such a file becomes XML.
  if (format == platform::PropertyList::Format::OpenStep)
    format = platform::PropertyList::Format::Xml;
  if (!platform::PropertyList::writeFile(path, dict, format, &error)) {
    IM_Logger::share().error(
        QStringLiteral("OVHPProductManager: cannot write %1: %2").arg(path, error));
    return false;
  }
  return true;
}

// A product's own switch in its application's information list; YES when
// the product, its application or the key is unknown.
bool OVHPProductManager::productSwitch(const QString& productId, const QString& key) {
  getProductInfoFromInfoList();
  QMutexLocker lock(&mutex_);
  const QString id = nameTapMapTable_.value(productId);
  if (id.isEmpty() || !productMapTable_.contains(id)) return true;
  const std::optional<QVariantMap> info = infoOfApplication(
      mapApplicationsPath(textOf(productMapTable_.value(id).value(kExecutableFile))));
  if (!info || !info->contains(key)) return true;
  return boolOf(info->value(key));
}

bool OVHPProductManager::checkTipsEnable(const QString& productId) {
  return productSwitch(productId, QStringLiteral("TipsEnable"));
}

bool OVHPProductManager::checkADSEnable(const QString& productId) {
  return productSwitch(productId, QStringLiteral("EnableAD"));
}

QString OVHPProductManager::getProductionVersion(const QString& productId) {
  getProductInfoFromInfoList();
  QMutexLocker lock(&mutex_);
  for (const QVariantMap& dict : productMapTable_)
    if (textOf(dict.value(kPID)) == productId) return textOf(dict.value(kShortVersion));
  return QString();
}

bool OVHPProductManager::judgeHasSpecialApp(const QString& productId,
                                            const QString& version) const {
  const QString folder = mapApplicationsPath(QStringLiteral("/Applications"));
  const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries) {
    const std::optional<QVariantMap> info = infoOfApplication(folder + QLatin1Char('/') + entry);
    if (!info) continue;
    if (!isProductFamilyIdentifier(info->value(QStringLiteral("CFBundleIdentifier")).toString()))
      continue;
    if (textOf(info->value(kPID)) != productId) continue;
    const QString installed = textOf(info->value(QStringLiteral("CFBundleVersion")));
    if (OVHPComm::compareVersion(installed, version) != -1) return true;
  }
  return false;
}

// --- Bind apps and FTP hand-off --------------------------------------------------------

void OVHPProductManager::addBindProductInfo(const QString& productId, const QString& path,
                                            const QString& action) {
  QMutexLocker lock(&mutex_);
  bindProductTable_.insert(productId, path);
  productActionTable_.insert(productId, action);
}

void OVHPProductManager::installBindProduct(const QString& productId, const QString& answer) {
  if (answer != QLatin1String("YES")) return;
  QString path;
  QString action;
  {
    QMutexLocker lock(&mutex_);
    path = bindProductTable_.value(productId);
    action = productActionTable_.value(productId);
  }
  if (path.isEmpty()) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: no downloaded bind app of product %1 to install")
            .arg(productId));
    return;
  }
  // The result names no installer when the unpack failed: the installer
  // that reports is known by the call itself.
  auto own = std::make_shared<OVHPInstaller*>(nullptr);
  auto installer = std::make_shared<OVHPInstaller>(path, [this, own](OVHPInstaller* done) {
    releaseBindInstaller(*own);
    productInstallSuccss(done);
  });
  *own = installer.get();
  {
    QMutexLocker lock(&mutex_);
    bindInstallers_.append(installer);
  }
  // Open after installing: flag 2.
  installer->runInstanllBindApp(productId, (action.toInt() & 2) != 0);
}

void OVHPProductManager::releaseBindInstaller(OVHPInstaller* installer) {
  std::shared_ptr<OVHPInstaller> done;
  {
    QMutexLocker lock(&mutex_);
    for (qsizetype i = 0; i < bindInstallers_.size(); ++i) {
      if (bindInstallers_.at(i).get() == installer) {
        done = bindInstallers_.takeAt(i);
        break;
      }
    }
  }
  // Let go once its own report has returned.
  if (done && QCoreApplication::instance())
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done] {}, Qt::QueuedConnection);
}

void OVHPProductManager::productInstallSuccss(OVHPInstaller* installer) {
  if (!installer) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: a bind app could not be unpacked; not installed"));
    return;
  }
  QString action;
  {
    QMutexLocker lock(&mutex_);
    action = productActionTable_.value(installer->productID());
  }
  if (!installer->installSuccess()) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: the bind app of product %1 was not installed")
            .arg(installer->productID()));
    return;
  }
  const int flags = action.toInt();
  const QString appPath = installer->appPath();
  if (flags & 1) {
    if (!applicationExistsInDock(appPath)) {
      judgeWhetherOtherDockPlistExsit();
      addApplication2Dock(appPath);
    }
  }
  if (flags & 4) {
    const QString program = helpInitProgram(appPath);
    if (QFileInfo(program).isFile() && QFileInfo(program).isExecutable()) {
      ProgramStarter starter;
      {
        QMutexLocker lock(&mutex_);
        starter = starter_;
      }
      const bool started = starter ? starter(program) : QProcess::startDetached(program, {});
      IM_Logger::share().info(
          QStringLiteral("OVHPProductManager: %1 %2")
              .arg(started ? QStringLiteral("started") : QStringLiteral("could not start"),
                   program));
    }
  }
}

int OVHPProductManager::pendingBindInstalls() const {
  QMutexLocker lock(&mutex_);
  return int(bindInstallers_.size());
}

QString OVHPProductManager::helpInitProgram(const QString& appPath) {
  if (appPath.isEmpty()) return QString();
  return appPath + QStringLiteral("/resources/HelpInit");
}

void OVHPProductManager::setProgramStarter(ProgramStarter starter) {
  QMutexLocker lock(&mutex_);
  starter_ = std::move(starter);
}

QMap<QString, QString> OVHPProductManager::getBindProductTable() const {
  QMutexLocker lock(&mutex_);
  return bindProductTable_;
}

QMap<QString, QString> OVHPProductManager::getProductActionTable() const {
  QMutexLocker lock(&mutex_);
  return productActionTable_;
}

void OVHPProductManager::setProductFTPFilePath(const QString& productId, const QString& filePath) {
  QMutexLocker lock(&mutex_);
  productFTPFilePathTable_.insert(productId, filePath);
}

void OVHPProductManager::uploadFileToFTPServer(const QVariantMap& account) {
  const QString path = account.value(QStringLiteral("path")).toString();
  const QString productId = path.section(QLatin1Char('/'), 0, 0);
  QString file;
  {
    QMutexLocker lock(&mutex_);
    file = productFTPFilePathTable_.value(productId);
  }
  auto upload = std::make_shared<OVHPFTPFileUpload>();
  upload->ftpurl = account.value(QStringLiteral("host")).toString();
  upload->ftpdir = path;
  upload->filepath = file;
  upload->username = account.value(QStringLiteral("username")).toString();
  upload->password = account.value(QStringLiteral("password")).toString();
  upload->setProgressSink([this](const QString& bundleId, const QString& percent) {
    sendEvent(bundleId, QStringLiteral("OVHPHelperControl"),
              QStringLiteral("uploadProcessPercent::"), {bundleId, percent});
  });
  const QString bundleId = getBundleId(productId);
  IM_Logger::share().info(
      QStringLiteral("OVHPProductManager: FTP upload of %1 for product %2 to %3")
          .arg(file, productId, upload->ftpurl));
  {
    QMutexLocker lock(&mutex_);
    ftpUploads_.removeIf([](const auto& done) { return done->hasEnded(); });
    ftpUploads_.append(upload);
  }
  upload->start(bundleId);
}

QMap<QString, QString> OVHPProductManager::getProductFTPFilePathTable() const {
  QMutexLocker lock(&mutex_);
  return productFTPFilePathTable_;
}

// --- Outbound events -------------------------------------------------------------------

void OVHPProductManager::setEventSender(EventSender sender) {
  QMutexLocker lock(&mutex_);
  sender_ = std::move(sender);
}

qint16 OVHPProductManager::sendEvent(const QString& bundleId, const QString& className,
                                     const QString& selector, const QStringList& args) const {
  EventSender sender;
  {
    QMutexLocker lock(&mutex_);
    sender = sender_;
  }
  QStringList texts;
  for (const QString& a : args) texts.append(nonNull(a));
  return sender ? sender(bundleId, className, selector, texts)
                : sendOverChannel(bundleId, className, selector, texts);
}

void OVHPProductManager::checkServerOpenCallBack(const QString& status, int errorCode,
                                                 const QString& errorDescription) {
  QStringList ids;
  {
    QMutexLocker lock(&mutex_);
    ids = distinctIdentifiersLocked();
  }
  for (const QString& id : ids)
    sendEvent(id, QStringLiteral("OVHPHelperControl"),
              QStringLiteral("checkServerOpenCallBack::::"),
              {id, status, QString::number(errorCode), errorDescription});
}

void OVHPProductManager::productUpgradeCallBack(const QString& productId, const QString& versionId,
                                                const QString& result, int errorCode,
                                                const QString& errorDescription) {
  const QString id = getBundleId(productId);
  if (id.isEmpty()) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: no product %1 (version %2) to tell of its update")
            .arg(productId, versionId));
    return;
  }
  sendEvent(id, QStringLiteral("OVHPUpgradeByHelper"), QStringLiteral("productUpgradeCallBack::::"),
            {id, result, QString::number(errorCode), errorDescription});
}

void OVHPProductManager::bindAppHasDownloaded(const QString& bundleId, const QString& percent) {
  if (bundleId.isEmpty()) return;
  sendEvent(bundleId, QStringLiteral("OVHPHelperControl"), QStringLiteral("bindAppHasDownloaded::"),
            {bundleId, percent});
}

void OVHPProductManager::helperAskInstallBindApp(const QString& bundleId,
                                                 const QString& bindAppName) {
  if (bundleId.isEmpty()) {
    IM_Logger::share().info(
        QStringLiteral("OVHPProductManager: no product to ask about the bind app %1")
            .arg(bindAppName));
    return;
  }
  sendEvent(bundleId, QStringLiteral("OVHPHelperControl"),
            QStringLiteral("helperAskInstallBindApp::"), {bundleId, bindAppName});
}

void OVHPProductManager::notifyAllProductHelperExit() {
  QStringList ids;
  {
    QMutexLocker lock(&mutex_);
    ids = distinctIdentifiersLocked();
  }
  for (const QString& id : ids)
    sendEvent(id, QStringLiteral("OVHPHelperControl"), QStringLiteral("helperExitNotify:"), {id});
}

// --- Connected count -------------------------------------------------------------------

void OVHPProductManager::productConnectedCountRestart(bool up) {
  OVHPConnectedCount::share().restart(up);
}

int OVHPProductManager::productConnectedCount() const {
  return OVHPConnectedCount::share().count();
}

// --- Dock ------------------------------------------------------------------------------

bool OVHPProductManager::applicationExistsInDock(const QString& path) const {
  IM_Logger::share().info(
      QStringLiteral("OVHPProductManager: Linux desktops share no dock; %1 is not in one")
          .arg(path));
  return false;
}

void OVHPProductManager::judgeWhetherOtherDockPlistExsit() const {
  IM_Logger::share().info(
      QStringLiteral("OVHPProductManager: Linux desktops share no dock; no dock file to clean"));
}

void OVHPProductManager::addApplication2Dock(const QString& path) const {
  IM_Logger::share().info(
      QStringLiteral("OVHPProductManager: Linux desktops share no dock; %1 not added").arg(path));
}

bool OVHPProductManager::addApplicationToDock(const QString& path) const {
  IM_Logger::share().info(
      QStringLiteral("OVHPProductManager: Linux desktops share no dock; %1 not added").arg(path));
  return false;
}
