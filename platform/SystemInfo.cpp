/*
 * Reads facts about the machine, mostly from kernel and system files, and falls back to a second
 * source or a fixed answer where the first says nothing. The operations without arguments choose
 * the paths and hand what they read to parsing functions that take a folder or text, so the
 * parsing can run on any input. A file that cannot be read looks like an empty one and leads to
 * the fallback. No result is kept between calls, and no order of calls is needed.
 */
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

// Callers take an empty result as "no information", whether the file is empty or cannot be opened.
// Anything past 64 KiB is cut off.
QByteArray readSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.read(64 * 1024);
}

// One value of an os-release file: unquoted, or in single or double quotes
// with backslash escapes.
QString osReleaseValue(QByteArray raw) {
  raw = raw.trimmed();
  // The size check keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    const char quote = raw.front();
    raw = raw.mid(1, raw.size() - 2);
    // Escapes are undone in double quotes only: a\"b becomes a"b there, while single-quoted text
    // stays as written. A backslash at the very end has nothing to escape and is kept.
    if (quote == '"') {
      QByteArray out;
      out.reserve(raw.size());
      for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        out.append(raw[i]);
      }
      raw = out;
    }
  }
  return QString::fromUtf8(raw);
}

// Up to three leading numbers of a version text ("22.04", "6.1.0-18-amd64").
bool parseVersionNumbers(const QString& text, int* major, int* minor, int* patch) {
  // Absent parts capture nothing and become 0, so "22.04" gives 22, 4, 0. Without a leading number
  // the outputs stay untouched, and the caller can try another text.
  static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return false;
  *major = m.captured(1).toInt();
  *minor = m.captured(2).toInt();
  *patch = m.captured(3).toInt();
  return true;
}

QString kernelRelease() {
  struct utsname u;
  if (::uname(&u) != 0) return QString();
  return QString::fromUtf8(u.release);
}

}  // namespace

int SystemInfo::physicalCoreCountFromSysfs(const QString& cpuFolder) {
  static const QRegularExpression cpuName(QStringLiteral("^cpu\\d+$"));
  const QDir dir(cpuFolder);
  QSet<QByteArray> cores;
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // Keeps cpu0, cpu12 and the like; passes over neighbours such as cpufreq and cpuidle.
    if (!cpuName.match(name).hasMatch()) continue;
    const QString topology = dir.filePath(name + QStringLiteral("/topology/"));
    // Every logical processor of one core has the same sibling list, which
    // tells cores apart also where core numbers repeat between clusters.
    QByteArray siblings = readSmallFile(topology + QStringLiteral("core_cpus_list")).trimmed();
    if (siblings.isEmpty()) siblings = readSmallFile(topology + QStringLiteral("thread_siblings_list")).trimmed();
    if (!siblings.isEmpty()) {
      // With two threads per core, cpu0 and cpu1 may both read "0-1" and so add one entry,
      // "s:0-1". The prefixes s: and p: keep the two kinds of key apart.
      cores.insert("s:" + siblings);
      continue;
    }
    const QByteArray core = readSmallFile(topology + QStringLiteral("core_id")).trimmed();
    if (core.isEmpty()) continue;  // offline: no topology
    const QByteArray package = readSmallFile(topology + QStringLiteral("physical_package_id")).trimmed();
    cores.insert("p:" + package + ":" + core);
  }
  return static_cast<int>(cores.size());
}

int SystemInfo::physicalCoreCountFromCpuInfo(const QByteArray& cpuinfo) {
  QSet<QByteArray> cores;
  QByteArray package = "0";
  QByteArray core;
  // Adds the core of the block just read, if it named one, and resets for the next. Two threads of
  // core 3 in package 0 both give "0:3" and count once; text without "core id" lines gives 0.
  auto flush = [&] {
    if (!core.isEmpty()) cores.insert(package + ":" + core);
    package = "0";
    core.clear();
  };
  for (const QByteArray& rawLine : cpuinfo.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty()) {
      flush();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    const QByteArray key = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Ends the previous block even where no blank line did. After a blank line core is already
    // empty, so this second flush adds nothing.
    if (key == "processor") {
      flush();
    } else if (key == "physical id") {
      package = value;
    } else if (key == "core id") {
      core = value;
    }
  }
  flush();
  return static_cast<int>(cores.size());
}

int SystemInfo::physicalCoreCount() {
  const int fromSysfs = physicalCoreCountFromSysfs(QStringLiteral("/sys/devices/system/cpu"));
  if (fromSysfs > 0) return fromSysfs;
  // Read whole, since the text grows with the number of processors and the cap in readSmallFile()
  // could drop the last ones.
  QFile f(QStringLiteral("/proc/cpuinfo"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return physicalCoreCountFromCpuInfo(f.readAll());
}

int SystemInfo::logicalCoreCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n >= 1 ? static_cast<int>(n) : -1;
}

QString SystemInfo::machineIdentifierFromText(const QByteArray& text) {
  const QByteArray id = text.trimmed().toUpper();
  // Exactly 32 hex digits pass: "0123456789abcdef0123456789abcdef" becomes
  // "01234567-89AB-CDEF-0123-456789ABCDEF". Text that already has dashes is too long and gives an
  // empty string.
  if (id.size() != 32) return QString();
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return QString();
  }
  const QString s = QString::fromLatin1(id);
  return s.mid(0, 8) + QLatin1Char('-') + s.mid(8, 4) + QLatin1Char('-') + s.mid(12, 4) +
         QLatin1Char('-') + s.mid(16, 4) + QLatin1Char('-') + s.mid(20, 12);
}

QString SystemInfo::machineIdentifier() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const QString id = machineIdentifierFromText(readSmallFile(QString::fromLatin1(path)));
    if (!id.isEmpty()) return id;
  }
  return QString();
}

SystemInfo::OsVersion SystemInfo::osVersionFrom(const QByteArray& osRelease,
                                                const QString& kernel) {
  QHash<QByteArray, QString> fields;
  for (const QByteArray& rawLine : osRelease.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    fields.insert(line.left(eq).trimmed(), osReleaseValue(line.mid(eq + 1)));
  }

  OsVersion v;
  v.kernelRelease = kernel;
  const QString versionId = fields.value("VERSION_ID");
  if (parseVersionNumbers(versionId, &v.major, &v.minor, &v.patch)) {
    v.known = true;
    v.versionText = versionId;
  } else if (parseVersionNumbers(kernel, &v.major, &v.minor, &v.patch)) {
    // Rolling systems name no version: the kernel's stands in.
    v.known = true;
    v.versionText = kernel;
  }

  v.displayText = fields.value("PRETTY_NAME");
  if (v.displayText.isEmpty()) {
    const QString name = fields.value("NAME");
    // versionId steps in only when VERSION is absent. The trim below removes the joining space
    // when either part is empty.
    const QString version = fields.value("VERSION", versionId);
    v.displayText = QStringList({name, version}).join(QLatin1Char(' ')).trimmed();
  }
  if (v.displayText.isEmpty()) v.displayText = QStringLiteral("Linux %1").arg(kernel).trimmed();
  return v;
}

SystemInfo::OsVersion SystemInfo::osVersion() {
  QByteArray text = readSmallFile(QStringLiteral("/etc/os-release"));
  if (text.isEmpty()) text = readSmallFile(QStringLiteral("/usr/lib/os-release"));
  return osVersionFrom(text, kernelRelease());
}

QString SystemInfo::model() {
  const QString name =
      QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
  return name.isEmpty() ? QStringLiteral("unknown") : name;
}

QString SystemInfo::hostName() { return QSysInfo::machineHostName(); }

}  // namespace platform
