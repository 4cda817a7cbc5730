#include "OTDataColleciton.h"

#include "Bundle.h"
#include "GaCollectManager.h"
#include "IM_Logger.h"
#include "OVHPHelper.h"
#include "Paths.h"
#include "PropertyList.h"
#include "SystemInfo.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace {

const QString kFirstTimeRunKey = QStringLiteral("IsFirstTimeRunDAZ");
const QString kClientIdKey = QStringLiteral("MAC_IDENTITY");
const char kAppName[] = "Razodev";

OVHPHelper& helper() { return OVHPHelper::share(); }

QString dec(int value) { return QString::asprintf("%d", value); }

QStringList xdgList(const char* variable, const QString& fallback) {
  const QString value = QString::fromLocal8Bit(qgetenv(variable));
  QStringList out;
  for (const QString& dir : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QFileInfo(dir).isAbsolute()) out << dir;
  return out;
}

// The desktop entries a mimeapps.list names as the default for a type.
QStringList defaultsIn(const QString& file, const QString& type) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inDefaults = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      inDefaults = line == QLatin1String("[Default Applications]");
      continue;
    }
    if (!inDefaults) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.left(eq).trimmed() != type) continue;
    return line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  return {};
}

}  // namespace

OTDataColleciton& OTDataColleciton::share() {
  // Destroyed with the process's static objects, before those the
  // constructor makes first, so a report still running at exit finishes
  // while they live and its counts reach the store the helper client
  // writes last.
  static OTDataColleciton instance;
  return instance;
}

OTDataColleciton::~OTDataColleciton() { collectQueue_.waitForDone(); }

OTDataColleciton::OTDataColleciton()
    : languageDict_{{"en", "en_us"}, {"it", "it"},    {"fr", "fr"},    {"de", "de"},
                    {"es", "es"},    {"es-419", "es"}, {"zh_HK", "hk"}, {"zh_TW", "hk"},
                    {"ja", "jp"},    {"pt", "pt"}} {
  // What the first-run report uses, made before this object.
  IM_Logger::share();
  platform::Bundle::main();
  platform::UserDefaults::standard();
  OVHPHelper::share();
  collectQueue_.setObjectName(QStringLiteral("com.Zidivuv.Razodev.CollectData"));
  collectQueue_.setMaxThreadCount(1);
}

// ---- forwarding ---------------------------------------------------------------

void OTDataColleciton::autoCreatedIncreaseDataCollect(const QString& target, const QString& key) {
  helper().autoCreatedIncreaseDataCollect(target, key);
}

void OTDataColleciton::customStringDataCollect(const QString& target, const QString& value) {
  helper().customStringDataCollect(target, value);
}

void OTDataColleciton::commIncreaseDataCollect(const QString& group, const QString& key) {
  helper().commIncreaseDataCollect(group, key);
}

// ---- counters -------------------------------------------------------------------

void OTDataColleciton::collectMainFeature(const QString& feature) {
  if (!feature.isNull()) commIncreaseDataCollect(QStringLiteral("MainFeature"), feature);
}

void OTDataColleciton::collectTransferComplete(bool complete) {
  autoCreatedIncreaseDataCollect(QStringLiteral("Transfer_Complete"),
                                 complete ? QStringLiteral("Transfer_Complete_Yes")
                                          : QStringLiteral("Transfer_Complete_No"));
}

void OTDataColleciton::collectTransferState(const QString& state) {
  if (!state.isEmpty()) commIncreaseDataCollect(QStringLiteral("TransferRate"), state);
}

void OTDataColleciton::collectTransferFailedReason(const QString& reason) {
  if (!reason.isEmpty()) autoCreatedIncreaseDataCollect(QStringLiteral("TransferFailedReason"), reason);
}

void OTDataColleciton::collectTransferSourceFormat(const QString& format) {
  if (!format.isEmpty()) autoCreatedIncreaseDataCollect(QStringLiteral("Transfer_SourceFormat"), format);
}

void OTDataColleciton::collectTransferSourceFrom(const QString& from) {
  if (!from.isEmpty()) commIncreaseDataCollect(QStringLiteral("Transfer_SourceFrom"), from);
}

void OTDataColleciton::collectRecordComplete(bool complete) {
  commIncreaseDataCollect(QStringLiteral("Record_Complete"), complete ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void OTDataColleciton::collectRecordState(const QString& state) {
  if (!state.isEmpty()) commIncreaseDataCollect(QStringLiteral("Record_State"), state);
}

void OTDataColleciton::collectRecordTime(int seconds) {
  if (seconds > 0) autoCreatedIncreaseDataCollect(QStringLiteral("RecordTime"), dec(seconds));
}

void OTDataColleciton::collectRecordScreenSize(int lines) {
  autoCreatedIncreaseDataCollect(QStringLiteral("RecordSize"), QString::asprintf("%dp", lines));
}

void OTDataColleciton::collectRecordAudioCardState(bool installed) {
  commIncreaseDataCollect(QStringLiteral("VirtualCardInstalled"),
                          installed ? QStringLiteral("VirtualCardInstalledSuccess")
                                    : QStringLiteral("VirtualCardInstalledFailed"));
}

void OTDataColleciton::collectRecordAudioCardFailedReason(const QString& reason) {
  if (!reason.isEmpty()) autoCreatedIncreaseDataCollect(QStringLiteral("VirtualCardFailedReason"), reason);
}

void OTDataColleciton::collectitunesLibMusicCount(int count) {
  autoCreatedIncreaseDataCollect(QStringLiteral("iTunesMusicAmount"), dec(count));
}

void OTDataColleciton::collectitunesLibMusicSize(int size) {
  autoCreatedIncreaseDataCollect(QStringLiteral("iTunesMusicSize"), dec(size));
}

void OTDataColleciton::collectDeviceInfoDeviceBrand(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceBrand"), v);
}
void OTDataColleciton::collectDeviceInfoDeviceType(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceType"), v);
}
void OTDataColleciton::collectDeviceInfoDeviceSystem(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceSystem"), v);
}
void OTDataColleciton::collectDeviceInfoDeviceModel(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceNameModel"), v);
}
void OTDataColleciton::collectDeviceInfoSystemVersionAndroid(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("SystemVersionAndroid"), v);
}
void OTDataColleciton::collectDeviceInfoSystemVersioniOS(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("SystemVersioniOS"), v);
}
void OTDataColleciton::collectiOSDeviceCapacity(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeivceCapacityiOS"), v);
}
void OTDataColleciton::collectDeviceInfoDeviceCarrier(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceCarrier"), v);
}
void OTDataColleciton::collectDeviceInfoDeviceScreenSize(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeviceScreenSize"), v);
}
void OTDataColleciton::collectDeviceInfoDeivceCapacity(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("DeivceCapacityAndroid"), v);
}
void OTDataColleciton::collectDeviceInfoSDCardCapacity(const QString& v) {
  autoCreatedIncreaseDataCollect(QStringLiteral("SDCardCapacity"), v);
}

void OTDataColleciton::collectSDCardOrNot(bool hasCard) {
  commIncreaseDataCollect(QStringLiteral("AndroidSDCard"),
                          hasCard ? QStringLiteral("AndroidSDCard_Yes") : QStringLiteral("AndroidSDCard_No"));
}

void OTDataColleciton::collectAndroidIsRoot(bool rooted) {
  commIncreaseDataCollect(QStringLiteral("AndroidRoot"),
                          rooted ? QStringLiteral("AndroidRoot_Yes") : QStringLiteral("AndroidRoot_No"));
}

void OTDataColleciton::dataCollectionCastDeviceConnectState(const MediaCastDevice*, int) {}
void OTDataColleciton::dataCollectionCastDeviceResultState(const MediaCastDevice*, int) {}

// ---- machine and run ------------------------------------------------------------

bool OTDataColleciton::isFirstTimeRunApp() const {
  return platform::UserDefaults::standard().stringForKey(kFirstTimeRunKey).isEmpty();
}

void OTDataColleciton::writeFirstTimeFlagToUserInfo() {
  platform::UserDefaults::standard().setString(QStringLiteral("FirstTime"), kFirstTimeRunKey);
}

QString OTDataColleciton::systemUUIDFromMachineId(const QString& machineId, const QString& appName) {
  QString digits = machineId;
  digits.remove(QLatin1Char('-'));
  if (platform::SystemInfo::machineIdentifierFromText(digits.toLatin1()).isEmpty() || appName.isEmpty())
    return QString();
  const QByteArray key = QByteArray::fromHex(digits.toLatin1());
  QByteArray id = QMessageAuthenticationCode::hash(appName.toUtf8(), key, QCryptographicHash::Sha256).left(16);
  id[6] = char((id[6] & 0x0F) | 0x40);  // version 4
  id[8] = char((id[8] & 0x3F) | 0x80);  // variant 1
  const QString hex = QString::fromLatin1(id.toHex().toUpper());
  return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
         QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QString OTDataColleciton::getSystemUUID() const {
  QString name = platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
  if (name.isEmpty()) name = QLatin1String(kAppName);
  return systemUUIDFromMachineId(platform::SystemInfo::machineIdentifier(), name);
}

QString OTDataColleciton::createClientID() const { return getSystemUUID(); }

void OTDataColleciton::writeClientIdToUserInfo(const QString& clientId) {
  if (!clientId.isEmpty()) platform::UserDefaults::standard().setString(clientId, kClientIdKey);
}

QString OTDataColleciton::getClietIdFromUserInfo() {
  auto& defaults = platform::UserDefaults::standard();
  const QString id = defaults.stringForKey(kClientIdKey);
  if (!id.isEmpty()) return id;
  defaults.removeObjectForKey(kClientIdKey);
  return QStringLiteral("ERROR");
}

QString OTDataColleciton::languageNameForLocalization(const QString& localization) {
  return share().languageDict_.value(localization, QStringLiteral("en_us"));
}

QString OTDataColleciton::getCurrentLanguageName() const {
  const QStringList prefs = platform::Bundle::main().preferredLocalizations();
  return languageDict_.value(prefs.value(0), QStringLiteral("en_us"));
}

QString OTDataColleciton::getCurLanguageForMacOS() const { return GaCollectManager::getCurLanguageForMacOS(); }
QString OTDataColleciton::getCurMacType() const { return GaCollectManager::getCurMacType(); }
QString OTDataColleciton::getCurMacSystemVersion() const { return GaCollectManager::getCurMacSystemVersion(); }
QString OTDataColleciton::getCountryFromTimeZone() const { return GaCollectManager::getCountryFromTimeZone(); }
QString OTDataColleciton::getSystemPix() const { return GaCollectManager::getSystemPix(); }

QString OTDataColleciton::getItunesVersion() const {
  if (!QFileInfo::exists(QStringLiteral("/Applications/iTunes.app"))) return QString();
  const auto info = platform::PropertyList::readFile(QStringLiteral("/Applications/iTunes.app/Contents/Version.plist"));
  return info ? info->toMap().value(QStringLiteral("CFBundleVersion")).toString() : QString();
}

QString OTDataColleciton::defaultBrowserFromMimeApps() {
  QStringList files;
  files << platform::Paths::preferences() + QStringLiteral("/mimeapps.list");
  for (const QString& dir : xdgList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
    files << dir + QStringLiteral("/mimeapps.list");
  files << platform::Paths::applicationSupport() + QStringLiteral("/applications/mimeapps.list");
  for (const QString& dir : xdgList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
    files << dir + QStringLiteral("/applications/mimeapps.list");
  for (const char* type : {"x-scheme-handler/https", "x-scheme-handler/http"}) {
    for (const QString& file : files) {
      const QStringList entries = defaultsIn(file, QLatin1String(type));
      for (QString entry : entries) {
        entry = entry.trimmed();
        if (entry.endsWith(QLatin1String(".desktop"))) entry.chop(8);
        if (!entry.isEmpty()) return entry;
      }
    }
  }
  return QString();
}

QString OTDataColleciton::getSystemBrowser() const { return defaultBrowserFromMimeApps(); }

QString OTDataColleciton::defaultSupportPath() const {
  return platform::Paths::fromHomeRelative(QStringLiteral("Library/Application Support/%1").arg(QLatin1String(kAppName)));
}

void OTDataColleciton::collectSystemParam() {
  if (!isFirstTimeRunApp()) return;
  // The screen is asked on the caller's thread, where the windowing system lives.
  const QString pix = getSystemPix();
  collectQueue_.start([this, pix] {
    auto& counts = helper();
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("SysOS"), getCurMacSystemVersion());
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("SysCountry"), getCountryFromTimeZone());
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("SysLanguage"), getCurLanguageForMacOS());
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("SysResolution"), pix);
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("MacType"), getCurMacType());
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("iTunesVersion"), getItunesVersion());
    counts.autoCreatedIncreaseDataCollect(QStringLiteral("Browser"), getSystemBrowser());
  });
}

bool OTDataColleciton::waitForCollectQueue(int timeoutMs) { return collectQueue_.waitForDone(timeoutMs); }
