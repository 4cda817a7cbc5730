/*
 * Formats sizes, speeds and durations, cleans and decodes text, and keeps two property-list files.
 * custom.plist is read from disk on each access under g_customMutex, while the failed-download
 * list is loaded once into g_failedList and guarded by g_failedMutex; no code here holds both
 * locks at once. A failure record goes from addDowbloadFailedLog to a pool thread, where the
 * engine log is read, the cached list is changed and the whole list is written back. Link
 * resolution also runs on a pool thread and hands its answer to the callback there.
 */
#include "GolobFun.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "PropertyList.h"
#include "Workspace.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <ctime>

namespace {

// Host names of the video site and of its short-link service.
const char* const kYouTubeHosts[] = {"youtube.com", "youtu.be"};
// What the player is called on PATH and as a desktop entry.
const char* const kVlcNames[] = {"vlc", "org.videolan.VLC"};

// Passed to the callback in place of an address, so it must stay the same text as the header
// documents.
const char kResolveError[] = "___RError____RError__RError";
// Applies to each request; zazResponstString may make two, one after the other.
constexpr int kResolveTimeoutMs = 30000;
constexpr int kMaxFailedEntries = 6;
constexpr int kMinEngineLogLength = 11;

QString tr(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// Fills the first printf placeholder of a (translated) format with a value
// already formatted; the format itself is never given to printf.
QString fillPlaceholder(const QString& format, const QString& placeholder, const QString& value) {
  QString out = format;
  const qsizetype at = out.indexOf(placeholder);
  // A translation that lost its placeholder is returned as it is, without the value.
  if (at < 0) return out;
  return out.replace(at, placeholder.size(), value);
}

// The leading integer of a text, like a C library's atoi: white space, an
// optional sign and the digits that follow; 0 when there are none.
qint64 leadingInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  qint64 v = 0;
  for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    // Stops before v * 10 + 9 could overflow. The digits left over are dropped, so an overlong
    // number keeps its leading digits and is not clamped.
    if (v > (INT64_MAX - 9) / 10) break;
    v = v * 10 + (text.at(i).unicode() - '0');
  }
  return negative ? -v : v;
}

// --- HTML entity table ---------------------------------------------------------

struct EntityTable {
  QList<QPair<QString, QString>> entries;  // in replacement order
  bool present = false;
};

// The table is built on first use, and the language makes that initialisation thread-safe. A
// failed load is kept as well: present stays false and the file is not tried again in this
// process.
const EntityTable& entityTable() {
  static const EntityTable table = [] {
    EntityTable t;
    const QString path = platform::Bundle::main().pathForResource(QStringLiteral("htmltrans"),
                                                                   QStringLiteral("plist"));
    if (path.isEmpty()) return t;
    QString error;
    const std::optional<QVariant> root = platform::PropertyList::readFile(path, nullptr, &error);
    if (!root || root->typeId() != QMetaType::QVariantMap) {
      IM_Logger::share().error(QStringLiteral("htmltrans.plist unreadable: %1").arg(error));
      return t;
    }
    const QVariantMap map = root->toMap();
    QList<QPair<QString, QString>> last;
    // QVariantMap iterates in ascending key order, so the replacement order does not depend on the
    // order in the file.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      QPair<QString, QString> e(it.key(), it.value().toString());
      // An empty key matches every text, and replacing it would insert its value throughout.
      if (e.first.isEmpty()) continue;
      // Entities that stand for "&" go last, so that "&amp;lt;" ends as the
      // text "&lt;" and is not decoded a second time.
      if (e.second.contains(QLatin1Char('&')))
        last << e;
      else
        t.entries << e;
    }
    t.entries << last;
    t.present = true;
    return t;
  }();
  return table;
}

// --- Cached images -------------------------------------------------------------

QImage bundleImage(const char* name) {
  const QString path = platform::Bundle::main().pathForResource(QString::fromLatin1(name),
                                                                 QStringLiteral("png"));
  // A missing or unreadable picture leaves img null; callers get that null image and only the log
  // tells of it.
  QImage img;
  if (path.isEmpty() || !img.load(path))
    IM_Logger::share().error("Image %s is missing from the resources", name);
  return img;
}

// --- custom.plist ----------------------------------------------------------------

QMutex g_customMutex;

// Moves a file that cannot be parsed out of the way, so that it is neither
// lost nor read again.
void setAsideCorrupt(const QString& path) {
  const QString aside = path + QStringLiteral(".corrupt");
  // QFile::rename does not overwrite, so an earlier copy has to go first. Only the latest bad file
  // is kept.
  QFile::remove(aside);
  if (!QFile::rename(path, aside)) QFile::remove(path);
  IM_Logger::share().error(QStringLiteral("%1 could not be read; kept as %2").arg(path, aside));
}

// --- Failed-download list ------------------------------------------------------

// Guards loading and every change of the list ("zerudeveVev-CreateFailedArray").
QMutex g_failedMutex;
// True once a load was tried, even if the file was missing or corrupt, so the disk is not read
// again until reloadDownloadFailedList() clears it.
bool g_failedLoaded = false;
QVariantList g_failedList;

// The caller must hold g_failedMutex. The mutex is not recursive, so locking it in here would
// deadlock.
void loadFailedListLocked() {
  if (g_failedLoaded) return;
  g_failedList.clear();
  const QString path = GolobFun::downloadFailedLogPath();
  if (QFileInfo::exists(path)) {
    QString error;
    const std::optional<QVariant> root = platform::PropertyList::readFile(path, nullptr, &error);
    if (root && root->typeId() == QMetaType::QVariantList) {
      // Items that are not dictionaries are dropped here, and so vanish from the file at the next
      // write.
      for (const QVariant& v : root->toList())
        if (v.typeId() == QMetaType::QVariantMap) g_failedList << v;
    } else {
      IM_Logger::share().error(QStringLiteral("DownloadFailedLog.plist: %1")
                                   .arg(error.isEmpty() ? QStringLiteral("the root is not a list") : error));
      setAsideCorrupt(path);
    }
  }
  g_failedLoaded = true;
}

// --- Address resolution ----------------------------------------------------------

struct ResolveOutcome {
  // Stays 0 when no HTTP answer arrived, for instance after a timeout or a failed host lookup.
  int status = 0;
  QUrl url;
};

// One GET; follows redirects and stops reading once the final response's
// header is in (only its status and address are wanted).
ResolveOutcome resolveOnce(const QUrl& url) {
  ResolveOutcome out;
  out.url = url;
  QNetworkAccessManager nam;
  QNetworkRequest request(url);
  request.setTransferTimeout(kResolveTimeoutMs);
  QEventLoop loop;
  QNetworkReply* reply = nam.get(request);
  bool haveHeader = false;
  // With final false a redirect status is skipped. With final true any status is taken, so a 3xx
  // that was not followed is reported as such and the caller sees something other than 200.
  auto capture = [&](bool final) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    // A redirect is followed by the access manager; only the last answer counts.
    if (!final && code >= 300 && code < 400) return;
    out.status = code;
    out.url = reply->url();
    haveHeader = true;
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    capture(false);
    // Aborting skips the body. It makes the reply emit finished, which ends the loop below.
    if (haveHeader) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // If the reply had already finished, its signal would be past and the loop would never quit.
  if (!reply->isFinished()) loop.exec();
  if (!haveHeader) capture(true);
  // Deleted only after the loop has returned, so not from within one of the reply's own signals,
  // and before the manager that is its parent goes away.
  delete reply;
  return out;
}

}  // namespace

// --- Texts and numbers -------------------------------------------------------------

QString GolobFun::convertSizeToString(qint64 bytes) {
  // The comparisons are strict, so an exact step keeps the smaller unit: 1,000,000 bytes give
  // "1000.0 KB" and 1,500,000 give "1.5 MB". 500 bytes give "0.5 KB".
  if (bytes <= 0) return tr("0 MB");
  const double k = bytes / 1000.0;
  double number = k;
  QString unit = tr("KB");
  if (k / 1000.0 / 1000.0 > 1.0) {
    number = k / 1000000.0;
    unit = tr("GB");
  } else if (k / 1000.0 > 1.0) {
    number = k / 1000.0;
    unit = tr("MB");
  }
  return QString::asprintf("%.1f ", number) + unit;
}

// Each unit is rounded from the already rounded smaller one, and a larger unit is used only from 2
// upwards. 1,400,000 gives k = 1400 and m = 1, so "1400 KB/S"; 1,500,000 gives m = 2, so "2 MB/S".
// Negative input counts as 0.
QString GolobFun::speed(qint64 bytesPerSecond) {
  const qint64 bytes = std::max<qint64>(bytesPerSecond, 0);
  auto roundedThousandth = [](qint64 x) { return static_cast<qint64>(x / 1000.0 + 0.5); };
  const qint64 k = roundedThousandth(bytes);
  const qint64 m = roundedThousandth(k);
  const qint64 g = roundedThousandth(m);
  if (g >= 2) return QString::asprintf("%lld %s/S", static_cast<long long>(g), "GB");
  // For an integer the precision .1 means at least one digit, not a decimal place.
  if (m >= 2) return QString::asprintf("%.1lld %s/S", static_cast<long long>(m), "MB");
  return QString::asprintf("%.1lld %s/S", static_cast<long long>(k), "KB");
}

// Zero and negative durations also read "1 second". 90 gives 1.5 minutes and 5400 gives 1.5 hours;
// 3599 is still below an hour and shows as 60.0 minutes.
QString GolobFun::ConvertTimeToString(qint64 seconds) {
  if (seconds <= 0 || seconds == 1) return tr("1 second");
  const double hours = seconds / 3600.0;
  if (hours >= 1.0)
    return fillPlaceholder(tr("%.1f hours"), QStringLiteral("%.1f"), QString::asprintf("%.1f", hours));
  const double minutes = seconds / 60.0;
  if (minutes >= 1.0)
    return fillPlaceholder(tr("%.1f minutes"), QStringLiteral("%.1f"),
                           QString::asprintf("%.1f", minutes));
  return fillPlaceholder(tr("%lld seconds"), QStringLiteral("%lld"), QString::number(seconds));
}

// An empty or non-numeric part counts as 0, so "5:" gives 300 and an empty text gives 0.
qint64 GolobFun::convertStringToTime(const QString& clock) {
  qint64 total = 0;
  for (const QString& part : clock.split(QLatin1Char(':'))) total = total * 60 + leadingInteger(part);
  return total;
}

// A text without "*" has height 0 and yields 0. "1280*700" lies 20 from 720 and 220 from 480, so
// it yields 720.
int GolobFun::covertStringToResolution(const QString& size) {
  const QStringList parts = size.split(QLatin1Char('*'));
  const qint64 height = parts.size() >= 2 ? leadingInteger(parts.at(1)) : 0;
  static const int kHeights[] = {0, 240, 360, 480, 720, 1080, 1440, 2160};
  int best = kHeights[0];
  qint64 bestDistance = std::llabs(height - best);
  for (int h : kHeights) {
    const qint64 d = std::llabs(height - h);
    // The strict comparison lets the lower height win a tie: 600 is 120 away from both 480 and 720
    // and becomes 480.
    if (d < bestDistance) {
      best = h;
      bestDistance = d;
    }
  }
  return best;
}

quint64 GolobFun::timeGetTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The nanoseconds are cut to whole milliseconds, so two close calls can return the same value.
  // Changes of the wall clock have no effect.
  return static_cast<quint64>(ts.tv_sec) * 1000u + static_cast<quint64>(ts.tv_nsec) / 1000000u;
}

QString GolobFun::validFileName(const QString& name) {
  QString out = name;
  for (QChar c : QStringLiteral("*|:\"<>?\\/")) out.replace(c, QLatin1Char('_'));
  // The size counts UTF-16 units, not bytes. Names of 250 to 254 units stay uncut.
  if (out.size() >= 255) out.truncate(249);
  return out;
}

QString GolobFun::replacePercentString(const QString& text) {
  // The rows are applied in turn over the whole text, so their order matters. With "%25" first and
  // twice, doubly escaped text is decoded too: "%25253A" becomes "%253A", then "%3A", then ":".
  static const char* const kReplacements[][2] = {
      {"%25", "%"}, {"%25", "%"}, {"%3A", ":"}, {"%3B", ";"}, {"%2C", ","}, {"%27", "'"},
      {"%28", "("}, {"%29", ")"}, {"%2A", "*"}, {"%21", "!"}, {"%7E", "~"}, {"%2B", "+"},
      {"%2F", "/"}, {"%20", " "}, {"%09", "\t"}, {"%3D", "="}, {"%3F", "?"}, {"%26", "&"},
      {"%22", "\""},
  };
  QString out = text;
  for (const auto& r : kReplacements)
    out.replace(QLatin1String(r[0]), QLatin1String(r[1]), Qt::CaseSensitive);
  return out;
}

QString GolobFun::convertHtml(const QString& text) {
  // Text with neither "&" nor ";" is returned at once, without loading the table.
  if (text.isEmpty() || (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char(';'))))
    return text;
  const EntityTable& table = entityTable();
  if (!table.present) return text;
  QString out = text;
  for (const auto& e : table.entries)
    if (out.contains(e.first)) out.replace(e.first, e.second);
  return out;
}

QColor GolobFun::colorWithHexString(const QString& text) {
  // Upper case lets the prefix test and hexDigit handle one case only.
  QString s = text.trimmed().toUpper();
  // Shorter texts keep their prefix and end up white through the size test below, as "#FFF" does.
  // "0x1234" has six characters but only four after the prefix is removed, so it is white as well.
  if (s.size() >= 6) {
    if (s.startsWith(QStringLiteral("0X")))
      s.remove(0, 2);
    else if (s.startsWith(QLatin1Char('#')))
      s.remove(0, 1);
  }
  if (s.size() != 6) return QColor(Qt::white);
  // Each byte is scanned like a hexadecimal number: digits up to the first
  // character that is not one.
  auto hexDigit = [](QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return int(u - u'0');
    if (u >= u'A' && u <= u'F') return int(u - u'A' + 10);
    return -1;
  };
  // A bad first digit makes the byte 0 and a bad second one leaves the first digit alone: "1G"
  // gives 1 and "G1" gives 0.
  auto byteAt = [&](int i) {
    int v = 0;
    for (int j = 0; j < 2; ++j) {
      const int d = hexDigit(s.at(i + j));
      if (d < 0) break;
      v = v * 16 + d;
    }
    return v;
  };
  return QColor(byteAt(0), byteAt(2), byteAt(4));
}

// --- System tests ------------------------------------------------------------------

bool GolobFun::isOSOfSnowLeopard() { return true; }
bool GolobFun::isOSOfLion() { return true; }
bool GolobFun::isOSOfMountainLion() { return true; }
bool GolobFun::isMavericksOS() { return true; }
bool GolobFun::isHighSierraOS() { return true; }

bool GolobFun::isInstallVLC() {
  for (const char* name : kVlcNames) {
    // Either name is enough; a result of size two or less counts as not found.
    if (platform::Workspace::findApplication(QString::fromLatin1(name)).size() > 2) return true;
  }
  return false;
}

// Looks for the host name anywhere in the text, so subdomains and addresses without a scheme match
// too.
bool GolobFun::isYouTubeURL(const QString& text) {
  const QString lower = text.toLower();
  for (const char* host : kYouTubeHosts)
    if (lower.contains(QLatin1String(host))) return true;
  return false;
}

// --- Resources and files -----------------------------------------------------------

QImage GolobFun::defaultThumbnail() {
  // Loaded once, on the first call; a failed load is kept as a null image.
  static const QImage img = bundleImage("defaultThumbnail");
  return img;
}

QImage GolobFun::defaultWebIcon() {
  static const QImage img = bundleImage("defaultWebIcon");
  return img;
}

QString GolobFun::customPlistPath() {
  return platform::Paths::preferences() + QStringLiteral("/Razodev/custom.plist");
}

QVariant GolobFun::infoValueForKey(const QString& key) {
  // The lock keeps a reader from meeting the file while setInfoValue() or removeCustomPlist() is
  // changing it. A corrupt file is left in place here; only setInfoValue() moves it away.
  QMutexLocker lock(&g_customMutex);
  const std::optional<QVariant> root = platform::PropertyList::readFile(customPlistPath());
  if (!root || root->typeId() != QMetaType::QVariantMap) return {};
  return root->toMap().value(key);
}

bool GolobFun::setInfoValue(const QVariant& value, const QString& key) {
  // Held over the reading, the change and the writing; otherwise two threads setting different
  // keys could each write a map without the other's key.
  QMutexLocker lock(&g_customMutex);
  const QString path = customPlistPath();
  QVariantMap map;
  // Tells a first use, where no file is normal, from a file that cannot be parsed. In both cases
  // the map starts empty, so after a corrupt file only the new key is written.
  if (QFileInfo::exists(path)) {
    const std::optional<QVariant> root = platform::PropertyList::readFile(path);
    if (root && root->typeId() == QMetaType::QVariantMap)
      map = root->toMap();
    else
      setAsideCorrupt(path);
  }
  if (value.isValid())
    map.insert(key, value);
  else
    map.remove(key);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QString error;
  if (!platform::PropertyList::writeFile(path, map, platform::PropertyList::Format::Xml, &error)) {
    IM_Logger::share().error(QStringLiteral("==>>setInfoValue Failed:%1!!!").arg(error));
    return false;
  }
  return true;
}

void GolobFun::removeCustomPlist() {
  QMutexLocker lock(&g_customMutex);
  const QString path = customPlistPath();
  // A file that is already gone is no error and is not logged.
  if (!QFileInfo::exists(path)) return;
  QFile f(path);
  if (!f.remove())
    IM_Logger::share().error(QStringLiteral("==>>removeCustomPlist Failed:%1!!!").arg(f.errorString()));
}

QString GolobFun::downloadFailedLogPath() {
  return platform::Paths::fromHomeRelative(
      QStringLiteral("Library/Application Support/Zadovizo/Razodev/DownloadFailedLog.plist"));
}

QString GolobFun::downloadEngineLogFolder() {
  return platform::Paths::fromHomeRelative(QStringLiteral("Library/Application Support/Vevedorud/aLogs"));
}

QVariantMap GolobFun::createDowbloadFailedInfo(const QString& logId, const QString& url) {
  QVariantMap entry;
  // Both values go into one arg() call, so a "%2" inside logId is not itself replaced. A logId of
  // "42" gives "42-core.log".
  const QString logFile =
      downloadEngineLogFolder() + QLatin1Char('/') + QStringLiteral("%1-%2.log").arg(logId, QStringLiteral("core"));
  QFile f(logFile);
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(f.readAll());
    if (text.size() >= kMinEngineLogLength) entry.insert(QStringLiteral("core"), text);
  }
  // Without usable log text the address is left out as well, so an empty map tells the caller that
  // there is nothing to record.
  if (entry.isEmpty()) return entry;
  if (!url.isEmpty()) entry.insert(QStringLiteral("FailedURL"), url);
  return entry;
}

void GolobFun::addDowbloadFailedLog(const QString& logId, const QString& url) {
  // The strings are captured by value because the task can outlive the caller's. The result is
  // dropped; failures show only in the log.
  QThreadPool::globalInstance()->start([logId, url] { recordDowbloadFailedLog(logId, url); });
}

bool GolobFun::recordDowbloadFailedLog(const QString& logId, const QString& url) {
  // An exception that escaped a pool task would end the program, so each one is caught and logged
  // here.
  try {
    // Reads the engine log before taking the lock, so that a large file does not hold up other
    // users of the list.
    const QVariantMap entry = createDowbloadFailedInfo(logId, url);
    QMutexLocker lock(&g_failedMutex);
    loadFailedListLocked();
    if (entry.isEmpty()) return false;
    if (!url.isEmpty()) {
      // A repeated address is taken out of its old place and appended below with its new log,
      // which makes it the newest entry.
      for (qsizetype i = 0; i < g_failedList.size(); ++i) {
        const QVariant failed = g_failedList.at(i).toMap().value(QStringLiteral("FailedURL"));
        if (failed.isValid() && failed.toString() == url) {
          g_failedList.removeAt(i);
          break;
        }
      }
    }
    while (g_failedList.size() > kMaxFailedEntries - 1) g_failedList.removeFirst();
    // At most five older entries are left at this point, so the list never grows past
    // kMaxFailedEntries, even if the file held more.
    g_failedList << entry;

    const QString path = downloadFailedLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // When writing fails, the entry still stays in g_failedList and goes out with the next
    // successful write, unless the list is reloaded before that.
    if (!platform::PropertyList::writeFile(path, g_failedList, platform::PropertyList::Format::Xml,
                                           &error)) {
      IM_Logger::share().info(QStringLiteral("addDowbloadFailedLog %1").arg(error));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    IM_Logger::share().info("addDowbloadFailedLog %s", e.what());
  } catch (...) {
    IM_Logger::share().info("addDowbloadFailedLog %s", "unknown error");
  }
  return false;
}

QString GolobFun::getLastFailedURLS() {
  QMutexLocker lock(&g_failedMutex);
  loadFailedListLocked();
  if (g_failedList.isEmpty()) return {};
  QString text = QStringLiteral("Failed URL:");
  for (const QVariant& v : g_failedList) {
    const QString url = v.toMap().value(QStringLiteral("FailedURL")).toString();
    // One arg() call with both values leaves percent escapes such as "%20" in an address
    // untouched. Entries without an address are skipped, so the heading can stand alone.
    if (!url.isEmpty()) text = QStringLiteral("%1\n%2").arg(text, url);
  }
  return text;
}

QVariantList GolobFun::downloadFailedList() {
  QMutexLocker lock(&g_failedMutex);
  loadFailedListLocked();
  // Returns a copy, so the caller can use it after the lock is released.
  return g_failedList;
}

void GolobFun::reloadDownloadFailedList() {
  QMutexLocker lock(&g_failedMutex);
  g_failedLoaded = false;
  g_failedList.clear();
}

void GolobFun::zazResponstString(const QString& address, std::function<void(const QString&)> block) {
  const QUrl url(address, QUrl::StrictMode);
  // The callback is not called in this case, so a caller must not wait for it.
  if (address.isEmpty() || !url.isValid()) return;
  QThreadPool::globalInstance()->start([url, block = std::move(block)] {
    const ResolveOutcome first = resolveOnce(url);
    QString answer;
    if (first.status == 200) {
      answer = first.url.toString(QUrl::FullyEncoded);
    } else {
      // Any first answer other than 200, a missing one included, gets one more try at the original
      // address.
      const ResolveOutcome second = resolveOnce(url);
      answer = second.status == 200 ? second.url.toString(QUrl::FullyEncoded)
                                    : QString::fromLatin1(kResolveError);
    }
    if (block) block(answer);
    // Logs the first attempt only, even when the second supplied the answer, and does so after the
    // callback has returned.
    IM_Logger::share().info(QStringLiteral("%1  %2").arg(first.status).arg(first.url.toString()));
  });
}
