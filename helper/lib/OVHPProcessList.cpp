#include "OVHPProcessList.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <climits>

#include "Bundle.h"
#include "OVHPComm.h"
#include "OVHPProductManager.h"
#include "PropertyList.h"
#include "SingleInstance.h"

namespace {

// The program of a process; "" when it is gone or may not be looked at
// (another user's process), or for kernel threads.
QString programOfProcess(qint64 pid) {
  const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
  char buffer[PATH_MAX + 1];
  const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
  if (n <= 0) return QString();
  QString path = QFile::decodeName(QByteArray(buffer, int(n)));
  // A program replaced or removed since it started.
  static const QString kDeleted = QStringLiteral(" (deleted)");
  if (path.endsWith(kDeleted)) path.chop(kDeleted.size());
  return path;
}

// The information list of an application folder; empty when it has none.
QVariantMap infoOfFolder(const QString& folder) {
  const QString plist = folder + QStringLiteral("/resources/Info.plist");
  if (!QFileInfo(plist).isFile()) return {};
  const std::optional<QVariant> v = platform::PropertyList::readFile(plist);
  if (!v || v->metaType().id() != QMetaType::QVariantMap) return {};
  return v->toMap();
}

QVariantMap infoRecord(qint64 pid, const QString& folder, const QVariantMap& plist) {
  QVariantMap info;
  info.insert(QStringLiteral("CFBundleIdentifier"),
              plist.value(QStringLiteral("CFBundleIdentifier")).toString());
  info.insert(QStringLiteral("BundlePath"), folder);
  info.insert(QStringLiteral("CFBundleName"),
              plist.value(QStringLiteral("CFBundleName")).toString());
  info.insert(QStringLiteral("CFBundleVersion"),
              plist.value(QStringLiteral("CFBundleVersion")).toString());
  info.insert(QStringLiteral("pid"), pid);
  return info;
}

// The bundle ids of the processes in the table, each folder read once.
QStringList identifiersOfProcesses(const QList<qint64>& pids) {
  QHash<QString, QString> idOfFolder;
  QStringList ids;
  for (qint64 pid : pids) {
    const QString program = programOfProcess(pid);
    if (program.isEmpty()) continue;
    const QString folder = QFileInfo(program).absolutePath();
    auto it = idOfFolder.find(folder);
    if (it == idOfFolder.end())
      it = idOfFolder.insert(
          folder, infoOfFolder(folder).value(QStringLiteral("CFBundleIdentifier")).toString());
    if (!it->isEmpty() && !ids.contains(*it)) ids.append(*it);
  }
  return ids;
}

QByteArray readSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(64 * 1024);
}

}  // namespace

OVHPProcessList& OVHPProcessList::share() {
  // Made once, thread-safely, on first use; never freed.
  static OVHPProcessList* instance = new OVHPProcessList;
  return *instance;
}

const QStringList& OVHPProcessList::excludedFragments() {
  static const QStringList fragments = {QStringLiteral("helper_compact"),
                                        QStringLiteral("helperagent"),
                                        QStringLiteral("launchhelper")};
  return fragments;
}

QList<qint64> OVHPProcessList::allPids() const {
  QList<qint64> pids;
  const QStringList names =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool ok = false;
    const qint64 pid = name.toLongLong(&ok);
    if (ok && pid > 0) pids.append(pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

qint64 OVHPProcessList::processIdentifier(const QString& bundleId) const {
  if (bundleId.isEmpty()) return 0;
  const qint64 pid =
      platform::SingleInstance::holderPid(platform::SingleInstance::keyForIdentifier(bundleId));
  return pid > 0 ? pid : 0;
}

QString OVHPProcessList::getBundlePathWithBundleID(const QString& bundleId) const {
  const qint64 pid = processIdentifier(bundleId);
  if (pid <= 0) return QString();
  const QVariantMap info = infoForPID(pid);
  if (info.isEmpty()) return QString();
  return info.value(QStringLiteral("BundlePath")).toString();
}

QList<qint64> OVHPProcessList::processIDList(const QString& bundleId) const {
  QList<qint64> pids;
  if (bundleId.isEmpty()) return pids;
  if (const qint64 holder = processIdentifier(bundleId)) pids.append(holder);
  QHash<QString, bool> folderMatches;
  for (qint64 pid : allPids()) {
    if (pids.contains(pid)) continue;
    const QString program = programOfProcess(pid);
    if (program.isEmpty()) continue;
    const QString folder = QFileInfo(program).absolutePath();
    auto it = folderMatches.find(folder);
    if (it == folderMatches.end())
      it = folderMatches.insert(
          folder,
          infoOfFolder(folder).value(QStringLiteral("CFBundleIdentifier")).toString() == bundleId);
    if (*it) pids.append(pid);
  }
  return pids;
}

QVariantMap OVHPProcessList::infoForPID(qint64 pid) const {
  if (pid <= 0) return {};
  const QString program = programOfProcess(pid);
  if (program.isEmpty()) return {};
  const QString folder = QFileInfo(program).absolutePath();
  const QVariantMap plist = infoOfFolder(folder);
  if (plist.isEmpty()) return {};
  return infoRecord(pid, folder, plist);
}

QList<QVariantMap> OVHPProcessList::getBSDProcessList() const {
  QList<QVariantMap> table;
  QHash<QString, QString> nameOfFolder;  // each application folder read once
  for (qint64 pid : allPids()) {
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    const QByteArray status = readSmallFile(base + QStringLiteral("status"));
    if (status.isEmpty()) continue;  // gone meanwhile
    QString uid;
    for (const QByteArray& line : status.split('\n')) {
      if (!line.startsWith("Uid:")) continue;
      // Real, effective, saved, file-system user ids.
      const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
      if (fields.size() >= 2) uid = QString::fromLatin1(fields.at(1));
      break;
    }
    if (uid.isEmpty()) continue;
    QString name;
    const QString program = programOfProcess(pid);
    if (!program.isEmpty()) {
      const QString folder = QFileInfo(program).absolutePath();
      auto it = nameOfFolder.find(folder);
      if (it == nameOfFolder.end())
        it = nameOfFolder.insert(
            folder, infoOfFolder(folder).value(QStringLiteral("CFBundleName")).toString());
      name = *it;
    }
    if (name.isEmpty())
      name = QString::fromUtf8(readSmallFile(base + QStringLiteral("comm"))).trimmed();
    QVariantMap record;
    record.insert(QStringLiteral("pname"), name);
    record.insert(QStringLiteral("pid"), QString::number(pid));
    record.insert(QStringLiteral("uid"), uid);
    table.append(record);
  }
  return table;
}

bool OVHPProcessList::applicationIsRunning(const QString& bundleId, const QString& path,
                                           bool* isLowerVersion) const {
  if (isLowerVersion) *isLowerVersion = false;
  if (path.isEmpty()) return false;
  const qint64 pid = processIdentifier(bundleId);
  if (pid <= 0) return false;
  if (isLowerVersion) {
    const QString runningPath = infoForPID(pid).value(QStringLiteral("BundlePath")).toString();
    const QString runningVersion =
        runningPath.isEmpty() ? QString() : OVHPComm::getVersionByBundlePath(runningPath);
    // A running copy whose version cannot be learnt is not known to be older.
    if (!runningVersion.isEmpty())
      *isLowerVersion =
          OVHPComm::compareVersion(runningVersion, OVHPComm::getVersionByBundlePath(path)) == -1;
  }
  return true;
}

bool OVHPProcessList::applicationIsRunningWithBundleID(const QString& fragment) const {
  return runningApplicationWithBundleID(fragment).pid > 0;
}

OVHPProcessList::Running OVHPProcessList::runningApplicationWithBundleID(
    const QString& fragment) const {
  if (fragment.isEmpty()) return {};
  const QString ownId = platform::Bundle::main().bundleIdentifier();
  QStringList candidates = OVHPProductManager::productFamilyDomainNames();
  for (const QString& id : identifiersOfProcesses(allPids()))
    if (!candidates.contains(id)) candidates.append(id);
  for (const QString& id : candidates) {
    if (id.isEmpty() || id == ownId) continue;
    if (!id.contains(fragment, Qt::CaseInsensitive)) continue;
    const QString lower = id.toLower();
    bool excluded = false;
    for (const QString& f : excludedFragments()) excluded = excluded || lower.contains(f);
    if (excluded) continue;
    if (const qint64 pid = processIdentifier(id); pid > 0) return {id, pid};
  }
  return {};
}
