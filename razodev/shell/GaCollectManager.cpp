#include "GaCollectManager.h"

#include "AppPathConfiger.h"
#include "Bundle.h"
#include "IM_Logger.h"
#include "PropertyList.h"
#include "SystemInfo.h"
#include "UserDefaults.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace {

const QString kUserClientIdentifier = QStringLiteral("UserClientIdentifier");
constexpr int kBatchThreshold = 10;
constexpr int kRequestTimeoutMs = 30000;
QUrl g_defaultServiceURL;

QString infoString(const QString& key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(key).toString();
}

// One "key=value" pair of an application/x-www-form-urlencoded body.
QString formPair(const QString& key, const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
}

const QHash<QString, QString>& languageTable() {
  static const QHash<QString, QString> table = {
      {"en", "en_us"}, {"it", "it"}, {"fr", "fr"},    {"de", "de"}, {"es", "es"}, {"es-419", "es"},
      {"zh_HK", "hk"}, {"zh_TW", "hk"}, {"ja", "jp"}, {"pt", "pt"}, {"ar", "ar"},
  };
  return table;
}

}  // namespace

GaCollectManager& GaCollectManager::shareGaCollectManager() {
  static GaCollectManager* instance = [] {
    auto* m = new GaCollectManager;  // lives until the process ends
    m->start();
    return m;
  }();
  return *instance;
}

GaCollectManager::GaCollectManager() {
  sendQueue_.setMaxThreadCount(5);
  serviceURL_ = g_defaultServiceURL.isEmpty() ? QUrl(infoString(QStringLiteral("AnalyticsServiceURL")))
                                              : g_defaultServiceURL;
}

GaCollectManager::~GaCollectManager() { sendQueue_.waitForDone(kRequestTimeoutMs); }

void GaCollectManager::start() {
  isFirstTimeRunApp_ = true;
  auto& defaults = platform::UserDefaults::standard();
  const QString stored = defaults.stringForKey(kUserClientIdentifier);
  if (!stored.isEmpty()) {
    userIdentifier_ = stored;
    isFirstTimeRunApp_ = false;
  } else {
    userIdentifier_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    defaults.setString(userIdentifier_, kUserClientIdentifier);
  }
  appPid_ = infoString(QStringLiteral("PID"));
  if (appPid_.isEmpty()) appPid_ = QStringLiteral("746");
  appVersion_ = infoString(QStringLiteral("CFBundleVersion"));
  gaId_ = infoString(QStringLiteral("AnalyticsTrackingID"));
  preParamStr_ = QStringList{formPair(QStringLiteral("v"), QStringLiteral("1")),
                             formPair(QStringLiteral("tid"), gaId_),
                             formPair(QStringLiteral("cid"), userIdentifier_),
                             formPair(QStringLiteral("cd1"), QStringLiteral("Buy")),
                             formPair(QStringLiteral("cd2"), appVersion_),
                             formPair(QStringLiteral("cd3"), appPid_),
                             formPair(QStringLiteral("t"), QStringLiteral("event"))}
                     .join(QLatin1Char('&'));
  loadData();
  sendDataToGoogleAnalytics({getDicWith(QStringLiteral("Version"), QStringLiteral("test"))});
}

GaEvent GaCollectManager::getDicWith(const QString& category, const QString& action,
                                     const QString& label, const QString& value) {
  GaEvent event;
  if (!category.isEmpty()) event.insert(QStringLiteral("ec"), category);
  if (!action.isEmpty()) event.insert(QStringLiteral("ea"), action);
  if (!event.isEmpty()) {
    event.insert(QStringLiteral("el"), label.isEmpty() ? QStringLiteral("nil") : label);
    event.insert(QStringLiteral("ev"), value.isEmpty() ? QStringLiteral("1") : value);
  }
  return event;
}

GaEvent GaCollectManager::getDicWith(const QString& category, const QString& action) {
  return getDicWith(category, action, QString(), QString());
}

void GaCollectManager::sendAnalyticsWithEvents(const GaEventList& events) {
  if (events.isEmpty()) return;
  GaEventList batch;
  {
    QMutexLocker lock(&waitLock_);
    waitSendEventArray_ += events;
    if (waitSendEventArray_.size() - heldBack_ >= kBatchThreshold) {
      batch.swap(waitSendEventArray_);
      heldBack_ = 0;
    } else {
      trimWaitingLocked();
    }
  }
  if (!batch.isEmpty()) sendDataToGoogleAnalytics(batch);
}

void GaCollectManager::sendAnalyticsWithEvent(const GaEvent& event) {
  sendAnalyticsWithEvents(GaEventList{event});
}

void GaCollectManager::sendCollect(const QString& category, const QString& action,
                                   const QString& label, const QString& value) {
  sendAnalyticsWithEvent(getDicWith(category, action, label, value));
}

void GaCollectManager::sendCollect(const QString& category, const QString& action) {
  sendCollect(category, action, QString(), QString());
}

QString GaCollectManager::hitLine(const GaEvent& event) const {
  if (event.isEmpty()) return {};
  QString line = preParamStr_;
  for (auto it = event.cbegin(); it != event.cend(); ++it)
    line += QLatin1Char('&') + formPair(it.key(), it.value().toString());
  return line;
}

void GaCollectManager::trimWaitingLocked() {
  const qsizetype excess = waitSendEventArray_.size() - kMaxKeptEvents;
  if (excess <= 0) return;
  waitSendEventArray_.remove(0, excess);
  heldBack_ = std::max(0, heldBack_ - int(excess));
}

void GaCollectManager::keepUndelivered(const GaEventList& events) {
  GaEventList kept;
  for (const GaEvent& e : events)
    if (!e.isEmpty()) kept << e;
  if (kept.isEmpty()) return;
  QMutexLocker lock(&waitLock_);
  waitSendEventArray_ = kept + waitSendEventArray_;
  heldBack_ += int(kept.size());
  trimWaitingLocked();
}

void GaCollectManager::sendDataToGoogleAnalytics(const GaEventList& events) {
  if (events.isEmpty()) return;
  sendQueue_.start([this, events] { post(events); });
}

void GaCollectManager::post(const GaEventList& events) {
  QStringList lines;
  for (const GaEvent& e : events) {
    const QString line = hitLine(e);
    if (!line.isEmpty()) lines << line;
  }
  if (lines.isEmpty()) return;
  QUrl url = serviceURL();
  if (url.isEmpty()) {
    IM_Logger::share().debug(QStringLiteral("analytics: no service configured, %1 event(s) dropped")
                                 .arg(lines.size()));
    return;
  }
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + (events.size() == 1 ? QStringLiteral("/collect") : QStringLiteral("/batch")));

  QNetworkAccessManager nam;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/x-www-form-urlencoded"));
  request.setTransferTimeout(kRequestTimeoutMs);
  if (abortPosts_) {
    keepUndelivered(events);
    return;
  }
  QNetworkReply* reply = nam.post(request, lines.join(QStringLiteral("\r\n")).toUtf8());
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The process may be ending (finishPosts): give up rather than wait.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, reply, [this, reply] {
    if (abortPosts_) reply->abort();
  });
  watch.start(50);
  if (!reply->isFinished()) loop.exec();
  watch.stop();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int code = status.isValid() ? status.toInt() : 0;
  if (!status.isValid()) {
    IM_Logger::share().info("sendDataToGoogleAnalytics: Failed --参数错误");
    IM_Logger::share().info(QStringLiteral("sendDataToGoogleAnalytics: %1").arg(reply->errorString()));
  } else if (code < 200 || code > 299) {
    IM_Logger::share().info(QStringLiteral("sendDataToGoogleAnalytics: the service answered %1").arg(code));
  }
  delete reply;
  if (code < 200 || code > 299) keepUndelivered(events);
}

QString GaCollectManager::cacheFilePath() {
  return AppPathConfiger::defaultDAZSupportPath() + QStringLiteral("/ga.data");
}

void GaCollectManager::cacheData() {
  QVariantList list;
  {
    QMutexLocker lock(&waitLock_);
    for (const GaEvent& e : waitSendEventArray_) list << e;
  }
  const QString path = cacheFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QString error;
  if (!platform::PropertyList::writeFile(path, list, platform::PropertyList::Format::Xml, &error))
    IM_Logger::share().error(QStringLiteral("cacheGAData:%1").arg(error));
}

void GaCollectManager::loadData() {
  const QString path = cacheFilePath();
  if (!QFile::exists(path)) return;
  QString error;
  const auto root = platform::PropertyList::readFile(path, nullptr, &error);
  if (!root) {
    IM_Logger::share().error(QStringLiteral("loadGAData:%1").arg(error));
  } else if (root->typeId() == QMetaType::QVariantList) {
    GaEventList loaded;
    for (const QVariant& v : root->toList())
      if (v.typeId() == QMetaType::QVariantMap) loaded << v.toMap();
    QMutexLocker lock(&waitLock_);
    waitSendEventArray_ += loaded;
    trimWaitingLocked();
  }
  QFile::remove(path);
}

GaEventList GaCollectManager::getSystemParam() {
  if (!shareGaCollectManager().isFirstTimeRunApp()) return {};
  const QString pc = QStringLiteral("PC");
  return {
      getDicWith(pc, QStringLiteral("SysScreenSize"), getSystemPix(), QStringLiteral("1")),
      getDicWith(pc, QStringLiteral("SysCountry"), getCountryFromTimeZone(), QStringLiteral("1")),
      getDicWith(pc, QStringLiteral("SysOS"),
                 QStringLiteral("%1-%2").arg(getCurMacType(), getCurMacSystemVersion()),
                 QStringLiteral("1")),
      getDicWith(pc, QStringLiteral("SysLanguage"), getCurrentLanguageName(), QStringLiteral("1")),
  };
}

QString GaCollectManager::getSystemPix() {
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                        ? QGuiApplication::primaryScreen()
                        : nullptr;
  if (!screen) return QStringLiteral("0*0");
  const QSize s = screen->size();
  return QStringLiteral("%1*%2").arg(s.width()).arg(s.height());
}

QString GaCollectManager::getCountryFromTimeZone() {
  return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QString GaCollectManager::getCurMacType() {
  const QString model = platform::SystemInfo::model();
  return model.isEmpty() ? QStringLiteral("Just an Apple Computer") : model;
}

QString GaCollectManager::getCurMacSystemVersion() {
  const QString v = platform::SystemInfo::osVersion().versionText;
  return v.isEmpty() ? QStringLiteral("ERROR") : v;
}

QString GaCollectManager::getCurrentLanguageName() {
  const QStringList prefs = platform::Bundle::main().preferredLocalizations();
  return languageNameForLocalization(prefs.isEmpty() ? QString() : prefs.first());
}

QString GaCollectManager::languageNameForLocalization(const QString& localization) {
  return languageTable().value(localization, QStringLiteral("en_us"));
}

QString GaCollectManager::getCurLanguageForMacOS() {
  const QVariantList langs =
      platform::UserDefaults::standard().arrayForKey(QStringLiteral("AppleLanguages"));
  if (langs.isEmpty()) {
    IM_Logger::share().info("getCurLanguageForMac___ERRor");
    return QStringLiteral("ERROR");
  }
  return langs.first().toString();
}

QUrl GaCollectManager::serviceURL() const {
  QMutexLocker lock(&urlLock_);
  return serviceURL_;
}

void GaCollectManager::setDefaultServiceURL(const QUrl& url) { g_defaultServiceURL = url; }

void GaCollectManager::setServiceURL(const QUrl& url) {
  QMutexLocker lock(&urlLock_);
  serviceURL_ = url;
}

GaEventList GaCollectManager::waitingEvents() const {
  QMutexLocker lock(&waitLock_);
  return waitSendEventArray_;
}

void GaCollectManager::waitForPosts(int timeoutMs) { sendQueue_.waitForDone(timeoutMs); }

void GaCollectManager::finishPosts(int timeoutMs) {
  if (sendQueue_.waitForDone(timeoutMs)) return;
  IM_Logger::share().info("analytics: ending the posts still running");
  abortPosts_ = true;
  sendQueue_.waitForDone();
  abortPosts_ = false;
}
