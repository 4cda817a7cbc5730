#include "OVHPConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <limits>

#include "Bundle.h"
#include "IM_Logger.h"
#include "OVCrypto.h"
#include "OVHPComm.h"
#include "OVHPMachineId.h"
#include "Paths.h"
#include "PropertyList.h"
#include "SystemInfo.h"
#include "UserDefaults.h"

namespace {

// Deployment values: the maker's servers. Installations set them in the
// information list ("Service URL", "FTP Service URL", "Test Service URL",
// "Statistics Host"); these only stand when a key is absent.
const char kDefaultServiceBase[] = "http://service.zivezoz.example/";
const char kTestServiceBase[] = "http://test.zivezoz.example/";
const char kFtpServiceBase[] = "http://api.zivezoz.example/";
const char kStatisticsHost[] = "stat.%@.example";
const char kMakerName[] = "zadovizo";

const char kCollectSettingKey[] = "ProductCollectSetting";
const char kServerCollectKey[] = "ServerAutoSetProductCollect";
const char kClientOpenedKey[] = "ClientCollectOpened";
const char kServerOpenedKey[] = "ServerOpened";

const char kRoom[] = "Room";
const char kRoomSwap[] = "RoomSwap";

QVariant info(const char* key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(QString::fromLatin1(key));
}

// An information-list number; 0, absent or not a positive number gives the
// default.
qint64 infoNumber(const char* key, qint64 fallback) {
  bool ok = false;
  const qint64 v = info(key).toLongLong(&ok);
  return ok && v > 0 ? v : fallback;
}

// A truth value as property lists and hand-written lists carry it: a
// boolean, a number, or a text starting with Y, T or a non-zero digit.
bool infoFlag(const char* key) {
  const QVariant v = info(key);
  if (!v.isValid() || v.isNull()) return false;
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      if (s.isEmpty()) return false;
      const QChar c = s.at(0).toLower();
      if (c == u'y' || c == u't') return true;
      bool ok = false;
      const qint64 n = s.toLongLong(&ok);
      return ok && n != 0;
    }
    default:
      return v.toLongLong() != 0;
  }
}

QString infoText(const char* key) {
  const QVariant v = info(key);
  if (!v.isValid() || v.isNull()) return {};
  return v.toString();
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

void setFlag(const char* key, bool on) {
  defaults().setBool(on, QString::fromLatin1(key));
  defaults().synchronize();
}

QStringList bundleIdParts() { return platform::Bundle::main().bundleIdentifier().split(u'.'); }

QString productKey(const QString& productId, const QString& version) {
  return productId + u'_' + version;
}

void setSwitch(const char* dictionaryKey, const char* valueKey, const QString& productId,
               const QString& version, bool on) {
  QVariantMap map = defaults().dictionaryForKey(QString::fromLatin1(dictionaryKey));
  map.insert(productKey(productId, version), QVariantMap{{QString::fromLatin1(valueKey), on}});
  defaults().setObject(map, QString::fromLatin1(dictionaryKey));
  defaults().synchronize();
}

// YES whenever the dictionary, the entry or the value is missing.
bool switchOf(const char* dictionaryKey, const char* valueKey, const QString& productId,
              const QString& version) {
  const QVariantMap map = defaults().dictionaryForKey(QString::fromLatin1(dictionaryKey));
  const QVariant entry = map.value(productKey(productId, version));
  if (entry.typeId() != QMetaType::QVariantMap) return true;
  const QVariant value = entry.toMap().value(QString::fromLatin1(valueKey));
  if (!value.isValid() || value.isNull()) return true;
  return value.toBool();
}

QString storedPath(const char* key) { return defaults().stringForKey(QString::fromLatin1(key)); }

QString folderNameOf(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

QString parentOf(const QString& path) { return QFileInfo(QDir::cleanPath(path)).path(); }

// The room folder name a stored path stands for; null for none or a name
// that cannot be a room.
QString roomNameOf(const QString& path) {
  if (path.isEmpty()) return {};
  const QString name = folderNameOf(path);
  return OVHPComm::isSafePathComponent(name) ? name : QString();
}

QString roomPath(const QString& name) {
  return QDir::cleanPath(OVHPConfig::dataCollectPath() + u'/' + name);
}

// An interval in seconds; at most what a timer can take in milliseconds, so
// that a mistyped huge value cannot overflow the timers that use it.
int infoSeconds(const char* key, int fallback) {
  constexpr qint64 kMaxSeconds = std::numeric_limits<int>::max() / 1000;
  return int(std::min(infoNumber(key, fallback), kMaxSeconds));
}

}  // namespace

// --- Info.plist numbers ---

int OVHPConfig::webConnectTimeoutInterval() {
  return infoSeconds("Web Request Timeout interval", 20);
}
int OVHPConfig::startShowTipInterval() { return infoSeconds("Start Show Tip Interval", 60); }
int OVHPConfig::showTipInterval() { return infoSeconds("Show Tip Interval", 1); }
int OVHPConfig::checkNewTipInterval() { return infoSeconds("Check New Tip Interval", 600); }
int OVHPConfig::checkAutoAppTerminateInterval() {
  return infoSeconds("Check Auto App Terminate Interval", 10);
}
int OVHPConfig::checkNextworkInterval() { return infoSeconds("Check Network Interval", 3); }
int OVHPConfig::startShowRemindTipsTimerInterval() {
  return infoSeconds("Remind Start Show Interval", 60);
}
int OVHPConfig::checkRemindTipsTimerInterval() {
  return infoSeconds("Remind Check Tips Interval", 3600);
}
qint64 OVHPConfig::dataMaxFileSize() { return infoNumber("DataMaxFileSize", 0x100000); }
int OVHPConfig::dataAutoSaveTime() { return infoSeconds("DataAutoSaveTime", 60); }
int OVHPConfig::dataBeginCheck() { return infoSeconds("DataBeginCheck", 30); }

// --- Info.plist flags ---

bool OVHPConfig::encodeURL() { return !infoFlag("Org Sevice URL"); }
bool OVHPConfig::isTestEnvironment() { return infoFlag("IsTestEnvironment"); }
bool OVHPConfig::showLog() { return infoFlag("ShowLog"); }
bool OVHPConfig::testWindowProduct() { return infoFlag("TestWindowProduct"); }
bool OVHPConfig::serverDefaultOpenDontCheck() { return infoFlag("ServerDefaultOpenDontCheck"); }
bool OVHPConfig::testLocalControlServerOpen() { return infoFlag("TestLocalControlServerOpen"); }
bool OVHPConfig::testForceServerOpen() { return infoFlag("TestForceServerOpen"); }
bool OVHPConfig::testServerOpenRightClick() { return infoFlag("TestServerOpenRightClick"); }
bool OVHPConfig::CheckServerOpen() { return !serverDefaultOpenDontCheck(); }
bool OVHPConfig::isMountainLionOS() { return true; }

// --- Info.plist texts ---

QString OVHPConfig::zidivuvHomeURL() { return infoText("Home URL"); }
QString OVHPConfig::zidivuvHelperSupprotURL() { return infoText("Supprot URL"); }
QString OVHPConfig::helperPID() { return infoText("PID"); }
QString OVHPConfig::helperBundleIndentifiter() { return infoText("Helper Bundle indentifiter"); }

// --- Service endpoints ---

QString OVHPConfig::customEncodeKey() { return QStringLiteral("5d0e8a3f91c2b7e46a08d3f5c1e9b274"); }

QString OVHPConfig::serviceHttpURLPrefix() {
  if (isTestEnvironment()) {
    const QString test = infoText("Test Service URL").trimmed();
    return test.isEmpty() ? QString::fromLatin1(kTestServiceBase) : test;
  }
  QString base = infoText("Service URL");
  if (base.isEmpty()) return QString::fromLatin1(kDefaultServiceBase);
  if (encodeURL()) {
    const QString decoded = OVCrypto::CustomDecode(base, customEncodeKey());
    if (decoded.isNull()) {
      IM_Logger::share().error("the configured service address cannot be decoded");
      return QString::fromLatin1(kDefaultServiceBase);
    }
    base = decoded;
    auto trimmed = [](QChar c) {
      return c == QChar(1) || c == QChar(2) || c == u'\t' || c == u'\n';
    };
    qsizetype start = 0;
    qsizetype end = base.size();
    while (start < end && trimmed(base.at(start))) ++start;
    while (end > start && trimmed(base.at(end - 1))) --end;
    base = base.mid(start, end - start);
  }
  return base;
}

QString OVHPConfig::serviceHttpURLIndexPrefix() {
  return serviceHttpURLPrefix() + QStringLiteral("index.php?");
}
QString OVHPConfig::serviceHttpURLInterfacePrefix() {
  return serviceHttpURLPrefix() + QStringLiteral("interface.php?");
}
QString OVHPConfig::serviceAdsURL() {
  return serviceHttpURLPrefix() + QStringLiteral("rest/v2/message/getlist/");
}
QString OVHPConfig::serviceFTPURLPrefix() {
  const QString base = infoText("FTP Service URL").trimmed();
  return base.isEmpty() ? QString::fromLatin1(kFtpServiceBase) : base;
}
QString OVHPConfig::serviceFTPURLInterfacePrefix() {
  return serviceFTPURLPrefix() + QStringLiteral("interface.php?");
}
QString OVHPConfig::adsCollectionURL() {
  QString brand = brandName();
  if (brand.isEmpty()) brand = QString::fromLatin1(kMakerName);
  QString host = infoText("Statistics Host").trimmed();
  if (host.isEmpty()) host = QString::fromLatin1(kStatisticsHost);
  host.replace(QStringLiteral("%@"), brand);
  return QStringLiteral("http://%1/general/?").arg(host);
}

// --- Names and paths ---

QString OVHPConfig::brandName() {
  static const QString name = [] {
    const QStringList parts = bundleIdParts();
    return parts.size() > 1 ? parts.at(1).toLower() : QStringLiteral("");
  }();
  return name;
}

QString OVHPConfig::helperName() {
  static const QString name = [] {
    const QStringList parts = bundleIdParts();
    const QString second = parts.size() > 1 ? parts.at(1) : QString();
    const QString third = parts.size() > 2 ? parts.at(2) : QString();
    return QStringLiteral("%1 %2").arg(second, third).toLower();
  }();
  return name;
}

QString OVHPConfig::tempDir() {
  const QString dir =
      platform::Paths::applicationSupport() + u'/' + brandName() + QStringLiteral("/Helper/");
  QDir().mkpath(dir);
  return dir;
}

QString OVHPConfig::tipsInfoFile() { return tempDir() + QStringLiteral("tipInfo.xml"); }
QString OVHPConfig::downloadResumFile() { return tempDir() + QStringLiteral("downloadInfo.xml"); }

QString OVHPConfig::productUpdateDownloadPath() {
  // Downloads wait in a folder of the user's own cache that only the user
  // may enter, never in the shared temporary folder.
  const QString parent = platform::Paths::caches() + u'/' + brandName();
  const QString dir = parent + QStringLiteral("/Downloads");
  const auto kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  QDir().mkpath(parent);
  const QFileInfo fi(dir);
  if (!fi.exists() && !fi.isSymLink()) QDir().mkdir(dir, kPrivate);
  const QFileInfo made(dir);
  if (made.isDir() && !made.isSymLink()) {
    if ((made.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)) != 0) {
      QFile::setPermissions(dir, kPrivate);
    }
    return dir;
  }
  IM_Logger::share().error(QStringLiteral("cannot make the download folder %1").arg(dir));
  const QString fallback = platform::Paths::downloads() + u'/' + brandName();
  QDir().mkpath(fallback);
  return fallback;
}

QString OVHPConfig::helperUpdateDMGName() {
  return productUpdateDownloadPath() + u'/' + helperName() + QStringLiteral(".DMG");
}

QString OVHPConfig::netConnectErrorPath() {
  return platform::Bundle::main().pathForResource(QStringLiteral("mac"), QStringLiteral("html"));
}

QString OVHPConfig::systemVersion() {
  const platform::SystemInfo::OsVersion v = platform::SystemInfo::osVersion();
  if (!v.known) return {};
  return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
}

QString OVHPConfig::languageCode() {
  const platform::Bundle& bundle = platform::Bundle::main();
  const QString path =
      bundle.pathForResource(QStringLiteral("TranslateLanguage"), QStringLiteral("plist"));
  const QStringList preferred = bundle.preferredLocalizations();
  if (!path.isEmpty() && !preferred.isEmpty()) {
    const auto root = platform::PropertyList::readFile(path);
    if (root && root->typeId() == QMetaType::QVariantMap) {
      const QString code = root->toMap().value(preferred.first()).toString();
      if (!code.isEmpty()) return code;
    }
  }
  return QStringLiteral("en-US");
}

// --- User-defaults settings ---

bool OVHPConfig::settingParticipatePlan() {
  return defaults().boolForKey(QStringLiteral("OVHPParticipatePlan"));
}
void OVHPConfig::settingSetParticipatePlan(bool on) { setFlag("OVHPParticipatePlan", on); }
bool OVHPConfig::settingInForntOfWindows() {
  return defaults().boolForKey(QStringLiteral("OVHPInForntOfWindows"));
}
bool OVHPConfig::settingAutoRunHelper() {
  return defaults().boolForKey(QStringLiteral("OVHPAutoRunHelper"));
}
bool OVHPConfig::settingShowTips() { return defaults().boolForKey(QStringLiteral("OVHPShowTips")); }
void OVHPConfig::settingSetShowTips(bool on) { setFlag("OVHPShowTips", on); }
bool OVHPConfig::settingUseCustomSetting() {
  return defaults().boolForKey(QStringLiteral("Use custom setting"));
}
void OVHPConfig::settingSetUseCustomSetting(bool on) { setFlag("Use custom setting", on); }
bool OVHPConfig::settingServerOpen() {
  return !defaults().boolForKey(QStringLiteral("OVHPServerClosed"));
}
void OVHPConfig::settingSetServerOpen(bool open) { setFlag("OVHPServerClosed", !open); }
bool OVHPConfig::settingCloseToExit() { return false; }

// --- Element names and codes ---

QString OVHPConfig::webConnectResponseSessionIDName() { return QStringLiteral("sid"); }
QString OVHPConfig::webConnectResponseHelperUpdataURLStringName() {
  return QStringLiteral("download_url");
}
QString OVHPConfig::webConnectResponseStatuesCode() { return QStringLiteral("status"); }
QString OVHPConfig::webConnectResponseStatuesDesc() { return QStringLiteral("status_desc"); }
QString OVHPConfig::webConnectUploadFileStatusYesCode() { return QStringLiteral("ok"); }
QString OVHPConfig::webConnectUploadStatusOKCode() { return QStringLiteral("open"); }
QString OVHPConfig::webConnectResponseTipURL() { return QStringLiteral("url"); }
QString OVHPConfig::webConnectResponseTipResponse() { return QStringLiteral("tips_interface"); }
QString OVHPConfig::webConnectBindAppPID() { return QStringLiteral("pid"); }
QString OVHPConfig::webConnectBindAppName() { return QStringLiteral("name"); }
QString OVHPConfig::webConnectBindAppVersion() { return QStringLiteral("version"); }
QString OVHPConfig::webConnectBindappURL() { return QStringLiteral("download_url_with_framework"); }
QString OVHPConfig::webConnectBindAppAction() { return QStringLiteral("action"); }
QString OVHPConfig::webConnectFTPData() { return QStringLiteral("item"); }
int OVHPConfig::webConnectResponseSeverCloseCode() { return 0; }
int OVHPConfig::webConnectResponseSeverOpenCode() { return 1; }
int OVHPConfig::webConnectResponseSuccessCode() { return 200; }

// --- Client id ---

QString OVHPConfig::clientID() {
  // One id for every caller: two threads asking at once must not each make
  // and store a new one.
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  const QString stored = defaults().stringForKey(QStringLiteral("client ID"));
  if (!stored.isEmpty()) return stored;
  QString id = infoText("client ID");
  if (id.isEmpty()) {
    const QString machine = OVHPMachineId::appSpecificId();
    if (!machine.isEmpty()) id = u'{' + machine + u'}';
  }
  if (id.isEmpty()) id = u'[' + OVHPComm::createGUID() + u']';
  defaults().setString(id, QStringLiteral("client ID"));
  defaults().synchronize();
  return id;
}

// --- Data-collection folders ---

QString OVHPConfig::dataCollectPath() {
  const QString stored = storedPath("DataCollectPath");
  if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
  const QString path = tempDir() + QStringLiteral("Log/Data");
  QDir().mkpath(path);
  defaults().setString(path, QStringLiteral("DataCollectPath"));
  return path;
}

QString OVHPConfig::setDataCollectPath() {
  const QString path = tempDir() + QStringLiteral("Log/Data");
  QDir().mkpath(path);
  defaults().setString(path, QStringLiteral("DataCollectPath"));
  defaults().synchronize();
  return path;
}

QString OVHPConfig::roomLanuchPath() {
  const QString stored = storedPath("RoomLanuch");
  if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
  return setRoomLanuchPath();
}

QString OVHPConfig::setRoomLanuchPath() {
  const QString path = dataCollectPath() + QStringLiteral("/RoomLanuch");
  QDir().mkpath(path);
  defaults().setString(path, QStringLiteral("RoomLanuch"));
  defaults().synchronize();
  return path;
}

void OVHPConfig::createDataPath() {
  const QString data = dataCollectPath();
  QDir().mkpath(data + u'/' + QString::fromLatin1(kRoom));
  QDir().mkpath(data + u'/' + QString::fromLatin1(kRoomSwap));
}

QString OVHPConfig::currentDataRoom() { return storedPath("CurrentDataRoom"); }
QString OVHPConfig::lastDataRoom() { return storedPath("DataLastRoom"); }

QString OVHPConfig::setCurrentDataRoom(const QString& name) {
  if (!OVHPComm::isSafePathComponent(name)) {
    IM_Logger::share().error(QStringLiteral("refused data room name \"%1\"").arg(name));
    return {};
  }
  const QString path = roomPath(name);
  QDir().mkpath(path);
  defaults().setString(path, QStringLiteral("CurrentDataRoom"));
  defaults().synchronize();
  return path;
}

void OVHPConfig::setLastDataRoom(const QString& name) {
  if (!OVHPComm::isSafePathComponent(name)) {
    IM_Logger::share().error(QStringLiteral("refused data room name \"%1\"").arg(name));
    return;
  }
  const QString path = roomPath(name);
  QDir().mkpath(path);
  defaults().setString(path, QStringLiteral("DataLastRoom"));
  defaults().synchronize();
}

void OVHPConfig::initDataCollectDefaults() {
  createDataPath();
  const QString room = QString::fromLatin1(kRoom);
  const QString swap = QString::fromLatin1(kRoomSwap);
  QString current = currentDataRoom();
  QString last = lastDataRoom();
  const QString currentName = roomNameOf(current);
  const QString lastName = roomNameOf(last);

  if (currentName.isNull() && lastName.isNull()) {
    setCurrentDataRoom(room);
    setLastDataRoom(swap);
  } else if (lastName.isNull()) {
    setLastDataRoom(currentName == room ? swap : room);
  } else if (currentName.isNull()) {
    setCurrentDataRoom(lastName == room ? swap : room);
  } else if (QDir::cleanPath(current) == QDir::cleanPath(last) || currentName == lastName) {
    setCurrentDataRoom(room);
    setLastDataRoom(swap);
  }

  // Rooms left in different folders (a data folder that moved) both move
  // under the present data folder.
  current = currentDataRoom();
  last = lastDataRoom();
  if (parentOf(current) != parentOf(last)) {
    setCurrentDataRoom(folderNameOf(current));
    setLastDataRoom(folderNameOf(last));
  }
}

void OVHPConfig::changeDataCollectDefaults() {
  if (roomNameOf(currentDataRoom()).isNull() || roomNameOf(lastDataRoom()).isNull()) {
    initDataCollectDefaults();
  }
  const QString current = folderNameOf(currentDataRoom());
  const QString last = folderNameOf(lastDataRoom());
  setCurrentDataRoom(last);
  setLastDataRoom(current);
}

// --- Per-product collect switches ---

void OVHPConfig::setProductCollectSettings(const QString& productId, const QString& version,
                                           bool isServerOpen) {
  setSwitch(kCollectSettingKey, kClientOpenedKey, productId, version, isServerOpen);
}

bool OVHPConfig::productCollectSettings(const QString& productId, const QString& version) {
  return switchOf(kCollectSettingKey, kClientOpenedKey, productId, version);
}

void OVHPConfig::setProductCollectStatusByServer(const QString& productId, const QString& version,
                                                 bool isServerOpen) {
  setSwitch(kServerCollectKey, kServerOpenedKey, productId, version, isServerOpen);
}

bool OVHPConfig::productCollectStatusFromServer(const QString& productId, const QString& version) {
  return switchOf(kServerCollectKey, kServerOpenedKey, productId, version);
}

QVariantMap OVHPConfig::productCollectSettingsList() {
  return defaults().dictionaryForKey(QString::fromLatin1(kCollectSettingKey));
}
