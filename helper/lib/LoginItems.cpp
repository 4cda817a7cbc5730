#include "LoginItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "Bundle.h"
#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPDesktopEntry.h"
#include "Paths.h"
#include "PropertyList.h"

namespace {

const QString kMarkerKey = QStringLiteral("X-Zivezoz-Helper-Bundle");
const QString kHiddenKey = QStringLiteral("X-Zivezoz-Hidden");

struct Item {
  QString file;
  QString name;
  QString bundlePath;  // "" when Exec names no absolute program
  bool ours = false;
};

// The entries of the autostart folder, by file name. False when the folder
// is there but cannot be read (a missing folder is an empty list).
bool listItems(QList<Item>* items) {
  items->clear();
  const QString folder = LoginItems::autostartFolder();
  const QFileInfo info(folder);
  if (!info.exists()) return true;
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  const QStringList names =
      QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const QString file = folder + QLatin1Char('/') + name;
    const std::optional<OVHPDesktopEntry> entry = OVHPDesktopEntry::read(file);
    if (!entry) continue;
    Item item;
    item.file = file;
    item.name = entry->value(QStringLiteral("Name"));
    const QString program = entry->program();
    if (!program.isEmpty()) item.bundlePath = QFileInfo(program).absolutePath();
    item.ours = entry->contains(kMarkerKey);
    items->append(item);
  }
  return true;
}

bool samePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QVariantMap infoOfBundle(const QString& bundlePath) {
  const QString path = bundlePath + QStringLiteral("/resources/Info.plist");
  if (!QFileInfo(path).isFile()) return {};
  const std::optional<QVariant> v = platform::PropertyList::readFile(path);
  return v ? v->toMap() : QVariantMap();
}

// Whether the entry at entryPath may give way to one for bundlePath (of
// bundleId): it is ours, and it does not start a newer copy of the same
// application elsewhere.
bool mayReplace(const QString& entryPath, const QString& bundlePath, const QString& bundleId,
                QString* why) {
  const std::optional<OVHPDesktopEntry> existing = OVHPDesktopEntry::read(entryPath);
  if (!existing || !existing->contains(kMarkerKey)) {
    *why = QStringLiteral("%1 was not written by the helper").arg(entryPath);
    return false;
  }
  const QString program = existing->program();
  if (program.isEmpty()) return true;
  const QString otherPath = QFileInfo(program).absolutePath();
  if (samePath(otherPath, bundlePath) || bundleId.isEmpty()) return true;
  if (OVHPComm::getBundleIDByBundlePath(otherPath) != bundleId) return true;
  if (OVHPComm::compareVersion(OVHPComm::getVersionByBundlePath(bundlePath),
                               OVHPComm::getVersionByBundlePath(otherPath)) == -1) {
    *why = QStringLiteral("%1 starts a newer copy in %2").arg(entryPath, otherPath);
    return false;
  }
  return true;
}

QString entryFileBase(const QString& bundleId, const QString& name) {
  if (!bundleId.isEmpty() && OVHPComm::isSafePathComponent(bundleId)) return bundleId;
  QString base;
  for (const QChar c : name) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                       c == QLatin1Char('_') || c == QLatin1Char('-');
    base += plain ? c : QLatin1Char('-');
  }
  if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) return QString();
  return base;
}

}  // namespace

LoginItems& LoginItems::sharedLoginItems() {
  static LoginItems* instance = new LoginItems;
  return *instance;
}

QString LoginItems::autostartFolder() {
  return platform::Paths::preferences() + QStringLiteral("/autostart");
}

QString LoginItems::mainBundlePath() {
  const platform::Bundle& bundle = platform::Bundle::main();
  const QString resources = bundle.resourcePath();
  if (!resources.isEmpty()) return QFileInfo(resources).absolutePath();
  return QFileInfo(bundle.executablePath()).absolutePath();
}

QString LoginItems::mainProgramPath() {
  const platform::Bundle& bundle = platform::Bundle::main();
  const QString executable = bundle.executablePath();
  const QString bundlePath = mainBundlePath();
  if (samePath(QFileInfo(executable).absolutePath(), bundlePath)) return executable;
  const QString name =
      bundle.infoDictionary().value(QStringLiteral("CFBundleExecutable")).toString();
  if (!name.isEmpty() && OVHPComm::isSafePathComponent(name))
    return bundlePath + QLatin1Char('/') + name;
  return executable;
}

QString LoginItems::entryPathForIdentifier(const QString& bundleId) {
  return autostartFolder() + QLatin1Char('/') + bundleId + QStringLiteral(".desktop");
}

bool LoginItems::writeEntry(const QString& entryPath, const QString& name, const QString& program,
                            const QString& bundleId, bool hidden) {
  const QString bundlePath = QFileInfo(program).absolutePath();
  QString why;
  if (QFileInfo::exists(entryPath) && !mayReplace(entryPath, bundlePath, bundleId, &why)) {
    IM_Logger::share().info(QStringLiteral("LoginItems: login item kept: %1").arg(why));
    return false;
  }
  OVHPDesktopEntry entry;
  entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
  entry.setValue(QStringLiteral("Name"), name);
  entry.setValue(QStringLiteral("Exec"), OVHPDesktopEntry::quoteExecArgument(program));
  entry.setValue(kMarkerKey, bundleId);
  if (hidden) entry.setValue(kHiddenKey, QStringLiteral("true"));
  QString error;
  if (!entry.write(entryPath, &error)) {
    IM_Logger::share().error(
        QStringLiteral("LoginItems: cannot write %1: %2").arg(entryPath, error));
    return false;
  }
  return true;
}

bool LoginItems::addItemWithDisplayName(const QString& name, const QUrl& url, bool hidden) {
  if (!url.isLocalFile()) return false;
  const QString path = QDir::cleanPath(url.toLocalFile());
  const QFileInfo info(path);
  QString bundlePath;
  QString program;
  if (info.isDir()) {
    bundlePath = path;
    const QString exe =
        infoOfBundle(bundlePath).value(QStringLiteral("CFBundleExecutable")).toString();
    if (exe.isEmpty() || !OVHPComm::isSafePathComponent(exe)) return false;
    program = bundlePath + QLatin1Char('/') + exe;
  } else if (info.isFile()) {
    program = info.absoluteFilePath();
    bundlePath = info.absolutePath();
  } else {
    return false;
  }
  const QString bundleId = OVHPComm::getBundleIDByBundlePath(bundlePath);
  const QString base = entryFileBase(bundleId, name);
  if (base.isEmpty()) return false;
  return writeEntry(autostartFolder() + QLatin1Char('/') + base + QStringLiteral(".desktop"), name,
                    program, bundleId, hidden);
}

bool LoginItems::removeItemWithDisplayName(const QString& name) {
  QList<Item> items;
  if (!listItems(&items)) return false;
  for (const Item& item : items) {
    if (item.name != name) continue;
    if (!item.ours) {
      IM_Logger::share().info(
          QStringLiteral("LoginItems: %1 was not written by the helper; left alone")
              .arg(item.file));
      return false;
    }
    return QFile::remove(item.file);
  }
  return true;
}

bool LoginItems::hasItemWithDisplayName(const QString& name) const {
  QList<Item> items;
  listItems(&items);
  for (const Item& item : items)
    if (item.name == name) return true;
  return false;
}

bool LoginItems::addAppAsLoginItem() {
  const QString bundlePath = mainBundlePath();
  const QString bundleId = OVHPComm::getBundleIDByBundlePath(bundlePath);
  if (bundleId.isEmpty() || !OVHPComm::isSafePathComponent(bundleId)) {
    IM_Logger::share().error(
        QStringLiteral("LoginItems: %1 names no bundle identifier").arg(bundlePath));
    return false;
  }
  QString name = infoOfBundle(bundlePath).value(QStringLiteral("CFBundleName")).toString();
  if (name.isEmpty()) name = bundleId;
  return writeEntry(entryPathForIdentifier(bundleId), name, mainProgramPath(), bundleId, false);
}

void LoginItems::deleteAppFromLoginItem(const QString& path) {
  QList<Item> items;
  listItems(&items);
  for (const Item& item : items) {
    if (!samePath(item.bundlePath, path)) continue;
    if (!item.ours) {
      IM_Logger::share().info(
          QStringLiteral("LoginItems: %1 was not written by the helper; left alone")
              .arg(item.file));
      continue;
    }
    if (!QFile::remove(item.file))
      IM_Logger::share().error(QStringLiteral("LoginItems: cannot remove %1").arg(item.file));
  }
}

bool LoginItems::isAppInLoginItem() const {
  const QString own = mainBundlePath();
  QList<Item> items;
  listItems(&items);
  for (const Item& item : items)
    if (samePath(item.bundlePath, own)) return true;
  return false;
}

void LoginItems::removeLowerVersionLoginItem() {
  const QString ownPath = mainBundlePath();
  const QString ownVersion = OVHPComm::getVersionByBundlePath(ownPath);
  const QString ownId = OVHPComm::getBundleIDByBundlePath(ownPath);
  QList<Item> items;
  listItems(&items);
  for (const Item& item : items) {
    if (item.bundlePath.isEmpty()) continue;
    const QString version = OVHPComm::getVersionByBundlePath(item.bundlePath);
    if (OVHPComm::compareVersion(ownVersion, version) == -1) continue;  // a newer copy's
    if (samePath(item.bundlePath, ownPath) || ownId.isEmpty()) continue;
    if (OVHPComm::getBundleIDByBundlePath(item.bundlePath) != ownId) continue;
    IM_Logger::share().info(
        QStringLiteral("LoginItems: removing the login item of %1 (version %2, ours %3)")
            .arg(item.bundlePath, version, ownVersion));
    deleteAppFromLoginItem(item.bundlePath);
  }
}

void LoginItems::installDaemon() {
  if (!isAppInLoginItem()) addAppAsLoginItem();
}

void LoginItems::unInstallDaemon() {
  const QString ownPath = mainBundlePath();
  const QString ownId = OVHPComm::getBundleIDByBundlePath(ownPath);
  if (!ownId.isEmpty() && OVHPComm::isSafePathComponent(ownId)) {
    // Our entry goes, also when it points at a copy that is gone; one that
    // starts a newer copy of the helper stays.
    const QString entryPath = entryPathForIdentifier(ownId);
    QString why;
    if (QFileInfo::exists(entryPath)) {
      if (mayReplace(entryPath, ownPath, ownId, &why))
        QFile::remove(entryPath);
      else
        IM_Logger::share().info(QStringLiteral("LoginItems: login item kept: %1").arg(why));
    }
  }
  if (isAppInLoginItem()) deleteAppFromLoginItem(ownPath);
}
