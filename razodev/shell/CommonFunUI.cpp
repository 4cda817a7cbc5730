#include "CommonFunUI.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "StringEnhance.h"
#include "StringURL.h"
#include "Workspace.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <utility>

namespace {

const char kDefaultFolderName[] = "Razodev";
constexpr int kMaxFileNumber = 99999;

// Whether anything lies at the path, a dangling symbolic link included.
bool itemExists(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
}

bool typeMatches(const QString& path, const QStringList& types) {
  const QString ext = QFileInfo(path).suffix();
  for (const QString& t : types)
    if (ext.compare(t, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The folder's entries in listing order (by name, hidden ones included).
QFileInfoList folderListing(const QString& folder) {
  return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

void collectFiles(const QString& folder, const QStringList& types, QSet<QString>& visited,
                  QStringList& out) {
  // A link back to a folder being walked would never end.
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || visited.contains(canonical)) return;
  visited.insert(canonical);
  const QFileInfoList entries = folderListing(folder);
  for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
    const QString path = folder + QLatin1Char('/') + it->fileName();
    if (it->isDir())
      collectFiles(path, types, visited, out);
    else if (it->exists() && typeMatches(path, types))
      out << path;
  }
  visited.remove(canonical);
}

// Leading integer of a text (0 when there is none), as a clock part is read.
int intValue(const QString& text) {
  bool ok = false;
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  qsizetype j = i;
  if (j < text.size() && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+'))) ++j;
  while (j < text.size() && text.at(j).isDigit()) ++j;
  const int v = text.mid(i, j - i).toInt(&ok);
  return ok ? v : 0;
}

const QHash<QString, QString>& deviceNames() {
  static const QHash<QString, QString> table = {
      {QStringLiteral("iPhone1,1"), QStringLiteral("iPhone 1G")},
      {QStringLiteral("iPhone1,2"), QStringLiteral("iPhone 3G")},
      {QStringLiteral("iPhone2,1"), QStringLiteral("iPhone 3GS")},
      {QStringLiteral("iPhone3,1"), QStringLiteral("iPhone 4")},
      {QStringLiteral("iPhone3,2"), QStringLiteral("iPhone 4 Verizon")},
      {QStringLiteral("iPhone3,3"), QStringLiteral("iPhone 4 CDMA")},
      {QStringLiteral("iPhone4,1"), QStringLiteral("iPhone 4S")},
      {QStringLiteral("iPhone5,1"), QStringLiteral("iPhone 5")},
      {QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5")},
      {QStringLiteral("iPhone5,3"), QStringLiteral("iPhone 5C (GSM)")},
      {QStringLiteral("iPhone5,4"), QStringLiteral("iPhone 5C")},
      {QStringLiteral("iPhone6,1"), QStringLiteral("iPhone 5S (GSM)")},
      {QStringLiteral("iPhone6,2"), QStringLiteral("iPhone 5S")},
      {QStringLiteral("iPhone7,1"), QStringLiteral("iPhone 6 Plus")},
      {QStringLiteral("iPhone7,2"), QStringLiteral("iPhone 6")},
      {QStringLiteral("iPhone8,2"), QStringLiteral("iPhone 6S Plus")},
      {QStringLiteral("iPhone8,1"), QStringLiteral("iPhone 6S")},
      {QStringLiteral("iPhone8,4"), QStringLiteral("iPhone SE")},
      {QStringLiteral("iPhone9,1"), QStringLiteral("iPhone 7")},
      {QStringLiteral("iPhone9,2"), QStringLiteral("iPhone 7 Plus")},
      {QStringLiteral("iPod1,1"), QStringLiteral("iPod Touch 1G")},
      {QStringLiteral("iPod2,1"), QStringLiteral("iPod Touch 2G")},
      {QStringLiteral("iPod3,1"), QStringLiteral("iPod Touch 3G")},
      {QStringLiteral("iPod4,1"), QStringLiteral("iPod Touch 4G")},
      {QStringLiteral("iPod5,1"), QStringLiteral("iPod Touch 5G")},
      {QStringLiteral("iPad1,1"), QStringLiteral("iPad")},
      {QStringLiteral("iPad2,1"), QStringLiteral("iPad 2 (WiFi)")},
      {QStringLiteral("iPad2,2"), QStringLiteral("iPad 2 (GSM)")},
      {QStringLiteral("iPad2,3"), QStringLiteral("iPad 2 (CDMA)")},
      {QStringLiteral("iPad2,5"), QStringLiteral("iPad mini (WiFi)")},
      {QStringLiteral("iPad2,6"), QStringLiteral("iPad mini (GSM)")},
      {QStringLiteral("iPad2,7"), QStringLiteral("iPad mini")},
      {QStringLiteral("iPad3,1"), QStringLiteral("iPad 3 (WiFi)")},
      {QStringLiteral("iPad3,2"), QStringLiteral("iPad 3 (CDMA)")},
      {QStringLiteral("iPad3,3"), QStringLiteral("iPad 3")},
      {QStringLiteral("iPad3,4"), QStringLiteral("iPad 4 (WiFi)")},
      {QStringLiteral("iPad3,5"), QStringLiteral("iPad 4 (GSM)")},
      {QStringLiteral("iPad3,6"), QStringLiteral("iPad 4")},
      {QStringLiteral("iPad4,4"), QStringLiteral("iPad mini 2 (WiFi)")},
      {QStringLiteral("iPad4,5"), QStringLiteral("iPad mini 2 (Cellular)")},
      {QStringLiteral("iPad4,8"), QStringLiteral("iPad mini 3 (Cellular)")},
      {QStringLiteral("iPad4,1"), QStringLiteral("iPad Air (WiFi)")},
      {QStringLiteral("iPad4,2"), QStringLiteral("iPad Air (Celluar)")},
      {QStringLiteral("iPad5,3"), QStringLiteral("iPad Air 2 (WiFi)")},
  };
  return table;
}

}  // namespace

// --- Bundle and language ----------------------------------------------------------

QVariant CommonFunUI::mainBundleInfoForKey(const QString& key) {
  const platform::Bundle& bundle = platform::Bundle::main();
  const QVariantMap localized = bundle.localizedInfoDictionary();
  if (localized.contains(key)) return localized.value(key);
  return bundle.infoDictionary().value(key);
}

QVariant CommonFunUI::bundleForKey(const QString& key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(key);
}

QString CommonFunUI::bundleDisplayName() {
  return platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
}

QString CommonFunUI::localLanguage() {
  const QStringList langs = platform::Bundle::main().preferredLocalizations();
  if (langs.isEmpty() || langs.first().isEmpty()) return {};
  return langs.first().toLower();
}

bool CommonFunUI::isCpc() {
  const QVariant pid = platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("PID"));
  if (!pid.isValid()) return false;
  return trim(pid.toString()) == QLatin1String("1730");
}

void CommonFunUI::localizeMenu(QMenu* menu, bool needLocalizeSubMenu) {
  if (!menu) return;
  const platform::Bundle& bundle = platform::Bundle::main();
  if (!menu->title().isEmpty()) menu->setTitle(bundle.localizedString(menu->title(), QString()));
  for (QAction* action : menu->actions()) {
    if (!action->text().isEmpty()) action->setText(bundle.localizedString(action->text(), QString()));
    if (needLocalizeSubMenu && action->menu()) localizeMenu(action->menu(), true);
  }
}

// --- Opening things -------------------------------------------------------------

bool CommonFunUI::openURL(const QString& urlStr) {
  if (urlStr.isEmpty()) {
    IM_Logger::share().debug("openURL urlStr is nil.");
    return false;
  }
  const QUrl url(UTF8URL(urlStr), QUrl::StrictMode);
  if (!url.isValid() || url.isEmpty()) {
    IM_Logger::share().debug(QStringLiteral("openURL create URL %1 failed.").arg(urlStr));
    return false;
  }
  return platform::Workspace::openURL(url);
}

bool CommonFunUI::openMainBundleURLForKey(const QString& key) {
  const QString value = bundleForKey(key).toString();
  if (value.isEmpty()) {
    IM_Logger::share().debug(QStringLiteral("openMainBundleURLForKey %1 falied.").arg(key));
    return false;
  }
  return openURL(value);
}

void CommonFunUI::showFileInFinder(const QString& path) {
  if (path.isEmpty()) return;
  platform::Workspace::revealFiles({path});
}

void CommonFunUI::showFileInFinders(const QList<QUrl>& fileUrls) {
  QStringList paths;
  for (const QUrl& u : fileUrls)
    if (u.isLocalFile()) paths << u.toLocalFile();
  if (!paths.isEmpty()) platform::Workspace::revealFiles(paths);
}

void CommonFunUI::showDirectoryInFinder(const QString& path) {
  if (path.isEmpty()) return;
  platform::Workspace::openFolder(path);
}

// --- Files and folders ----------------------------------------------------------

bool CommonFunUI::createDir(const QString& path) {
  if (path.isEmpty()) return false;
  if (QFileInfo(path).isDir()) return true;
  return QDir().mkpath(path);
}

bool CommonFunUI::deleteFile(const QString& path) {
  if (path.isEmpty()) return true;
  const QFileInfo fi(path);
  if (!fi.exists() && !fi.isSymLink()) return true;
  if (fi.isDir() && !fi.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

QString CommonFunUI::filePathWithExistFile(const QString& path) {
  if (path.isEmpty() || !itemExists(path)) return path;
  const QFileInfo fi(path);
  const QString folder = fi.path();
  const QString name = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
  const QString ext = fi.suffix();
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    const QString candidate = QStringLiteral("%1/%2 %3.%4").arg(folder, name).arg(n).arg(ext);
    if (!itemExists(candidate)) return candidate;
  }
  return {};
}

QString CommonFunUI::getNoExistsFileName(const QString& name, const QString& folder,
                                         const QString& suffix) {
  if (name.isEmpty() || folder.isEmpty()) return {};
  const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".%1").arg(suffix);
  const QDir dir(folder);
  QString candidate = dir.filePath(name + ext);
  for (qint64 n = 1; itemExists(candidate); ++n)
    candidate = dir.filePath(QStringLiteral("%1 %2%3").arg(name).arg(n).arg(ext));
  return candidate;
}

QStringList CommonFunUI::getFilesFromDirectory(const QString& folder, const QStringList& types) {
  QStringList out;
  if (folder.isEmpty() || !QFileInfo(folder).isDir() || types.isEmpty()) return out;
  QSet<QString> visited;
  QString root = folder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  collectFiles(root, types, visited, out);
  return out;
}

QStringList CommonFunUI::getFilesFromArrayURL(const QStringList& paths, const QStringList& types,
                                              bool* hasDir) {
  QStringList out;
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;
    const QFileInfo fi(path);
    if (!fi.exists()) continue;
    if (fi.isDir()) {
      if (hasDir) *hasDir = true;
      out << getFilesFromDirectory(path, types);
    } else if (typeMatches(path, types)) {
      out << path;
    }
  }
  return out;
}

QStringList CommonFunUI::getFilesFromArrayURL(const QList<QUrl>& items, const QStringList& types,
                                              bool* hasDir) {
  QStringList paths;
  for (const QUrl& u : items) paths << (u.isLocalFile() ? u.toLocalFile() : u.toString());
  return getFilesFromArrayURL(paths, types, hasDir);
}

QString CommonFunUI::temporaryPath() {
  const QString path = platform::Paths::fromHomeRelative(
      QStringLiteral("Music/%1/Temporary/%2/").arg(QLatin1String(kDefaultFolderName), uuid()));
  if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
    IM_Logger::share().info("%s:%s", "temporaryPath",
                            qPrintable(QStringLiteral("cannot create %1").arg(path)));
  return path;
}

QString CommonFunUI::localTempPath() {
  QString name = bundleDisplayName();
  if (name.isEmpty()) name = QLatin1String(kDefaultFolderName);
  const QString path =
      platform::Paths::fromHomeRelative(QStringLiteral("Library/Application Support/%1").arg(name));
  if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
    IM_Logger::share().error(QStringLiteral("localTempPath: cannot create %1").arg(path));
  return path;
}

QString CommonFunUI::uuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// --- Windows and text -----------------------------------------------------------

QRect CommonFunUI::centerRectFromWindow(const QRect& window, const QRect& parent) {
  const int x = parent.x() + (parent.width() - window.width()) / 2;
  const int y = parent.y() + (parent.height() - window.height()) / 2;
  return QRect(x, y, window.width(), window.height());
}

QRect CommonFunUI::centerRectFromWindow(const QWidget* window, const QWidget* parent) {
  const QRect w = window ? window->frameGeometry() : QRect(0, 0, 0, 0);
  const QRect p = parent ? parent->frameGeometry() : QRect(0, 0, 0, 0);
  return centerRectFromWindow(w, p);
}

void CommonFunUI::centerWindow(QWidget* window, const QWidget* parent) {
  if (!window || !parent) return;
  const QRect r = centerRectFromWindow(window, parent);
  window->move(r.topLeft());  // move() places the frame
  window->update();
}

void CommonFunUI::setWinAnimationBehavior(QWidget* window) {
  // Opening and closing animations of top-level windows belong to the
  // desktop's window manager, which gives ordinary document windows its
  // standard animation already; there is nothing to choose here.
  Q_UNUSED(window);
}

std::optional<AttributedString> CommonFunUI::makeupString(const QString& text,
                                                          const TextAttributes& attributes) {
  if (text.isEmpty()) return std::nullopt;
  return AttributedString{text, attributes};
}

AttributedString CommonFunUI::attributedString(const QString& text, const std::optional<QFont>& font,
                                               const std::optional<QColor>& color,
                                               Qt::Alignment alignment, bool underline) {
  AttributedString s;
  if (text.isEmpty()) return s;
  s.text = text;
  s.attributes.font = font;
  if (color && color->isValid()) s.attributes.color = color;
  s.attributes.paragraph = ParagraphStyle{alignment, Qt::ElideNone};
  s.attributes.underline = underline;
  return s;
}

double CommonFunUI::randomFloatBetween(double a, double b) {
  qint64 low = static_cast<qint64>(a * 10000);
  qint64 high = static_cast<qint64>(b * 10000);
  if (low == high) return a;
  if (high < low) std::swap(low, high);  // the bounds came the other way round
  const quint64 span = static_cast<quint64>(high - low);
  const quint64 r = QRandomGenerator::global()->generate() % span;
  return static_cast<double>(static_cast<qint64>(r) + low) / 10000.0;
}

// --- Formatting -----------------------------------------------------------------

QString CommonFunUI::convertSizeToString(qint64 bytes) {
  if (bytes <= 0) return platform::LocalizedString(QStringLiteral("0 MB"));
  const double mb = bytes / 1024.0 / 1024.0;
  double number = bytes / 1024.0;
  QString unit = QStringLiteral("KB");
  if (mb / 1024.0 > 1.0) {
    number = mb / 1024.0;
    unit = QStringLiteral("GB");
  } else if (mb > 1.0) {
    number = mb;
    unit = QStringLiteral("MB");
  }
  return QString::asprintf("%.1f ", number) + platform::LocalizedString(unit);
}

int CommonFunUI::calcBitrate(qint64 size, double duration) {
  if (duration == 0) return 128000;
  const float r = static_cast<float>(size / duration);
  if (r < 32000) return 128000;
  if (r < 40000) return 256000;
  if (r < 50000) return 320000;
  return static_cast<int>(r * 12800 / 16703);
}

QString CommonFunUI::samsungToSamSung(const QString& text) {
  if (!text.contains(QLatin1String("samsung"))) return text;
  QString out = text;
  return out.replace(QLatin1String("samsung"), QLatin1String("Samsung"), Qt::CaseSensitive);
}

QString CommonFunUI::deviceNameWithKey(const QString& key) {
  return deviceNames().value(key, key);
}

QString CommonFunUI::fetchStr(const QString& text, const QString& left, const QString& right) {
  if (text.isNull() || left.isNull() || right.isNull()) return {};
  if (text == left || text == right) return {};
  const qsizetype l = text.indexOf(left, 0, Qt::CaseInsensitive);
  const qsizetype r = text.indexOf(right, 0, Qt::CaseInsensitive);
  if (l < 0 || r < 0) return {};
  const qsizetype start = l + left.size();
  if (r < start) return {};
  return text.mid(start, r - start);
}

QString CommonFunUI::formatYoutobeDuration(const QString& duration) {
  const QString h = fetchStr(duration, QStringLiteral("PT"), QStringLiteral("H"));
  QString m = fetchStr(duration, QStringLiteral("H"), QStringLiteral("M"));
  if (m.isNull()) m = fetchStr(duration, QStringLiteral("PT"), QStringLiteral("M"));
  const QString s = fetchStr(duration, QStringLiteral("M"), QStringLiteral("S"));
  if (!h.isNull() && !m.isNull() && !s.isNull())
    return QString::asprintf("%02d:%02d:%02d", intValue(h), intValue(m), intValue(s));
  if (!m.isNull() && !s.isNull()) return QString::asprintf("%02d:%02d", intValue(m), intValue(s));
  if (!s.isNull()) return QString::asprintf("00:%02d", intValue(s));
  return duration;
}

QString CommonFunUI::formatYoutobeViews(qint64 views) {
  return QLocale().toString(views);
}
