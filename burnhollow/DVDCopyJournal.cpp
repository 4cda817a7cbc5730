#include "DVDCopyJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <cerrno>
#include <cstring>

#include "DVDWorkFiles.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "ProcessOwner.h"
#include "PropertyList.h"

namespace {

constexpr qint64 kKeepUnreachableDays = 30;

QMutex g_lock;  // this process's side of the journal's lock

QVariantList readEntries(const QString& file) {
  if (!QFileInfo::exists(file)) return {};
  QString error;
  const std::optional<QVariant> root = platform::PropertyList::readFile(file, nullptr, &error);
  if (!root || root->typeId() != QMetaType::QVariantList) {
    IM_Logger::share().error(
        QStringLiteral("DVDCopyJournal: %1 cannot be read (%2); starting a new list")
            .arg(file, error.isEmpty() ? QStringLiteral("not a list") : error));
    return {};
  }
  return root->toList();
}

bool writeEntries(const QString& file, const QVariantList& entries) {
  QString error;
  if (entries.isEmpty()) {
    if (!QFile::exists(file) || QFile::remove(file)) return true;
    error = QStringLiteral("cannot be removed");
  } else if (platform::PropertyList::writeFile(file, entries, platform::PropertyList::Format::Xml,
                                               &error)) {
    return true;
  }
  IM_Logger::share().error(
      QStringLiteral("DVDCopyJournal: %1 cannot be written: %2").arg(file, error));
  return false;
}

// Runs `change` on the entries under both locks and writes them back when
// it says they changed.
template <typename Change>
bool update(Change change) {
  QMutexLocker l(&g_lock);
  const QString file = DVDCopyJournal::path();
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
    IM_Logger::share().error(QStringLiteral("DVDCopyJournal: no folder for %1").arg(file));
    return false;
  }
  platform::FileLock lock(file + QStringLiteral(".lock"));
  QVariantList entries = readEntries(file);
  if (!change(entries)) return true;
  return writeEntries(file, entries);
}

enum class Outcome { kRemoved, kGone, kRefused, kFailed, kUnreachable };

// Removes one listed path, if it is still what was listed.
Outcome removeListed(const QString& path, DVDCopyJournal::Kind kind) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  const bool nameFits = kind == DVDCopyJournal::Kind::TemporaryFolder
                            ? DVDWorkFiles::isTemporaryFolderName(name)
                            : DVDWorkFiles::isHiddenTargetName(name);
  if (!QDir::isAbsolutePath(path) || !nameFits) return Outcome::kRefused;
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno != ENOENT) return Outcome::kFailed;
    // Its folder not there at all: a drive that is not connected now.
    return QFileInfo(fi.absolutePath()).isDir() ? Outcome::kGone : Outcome::kUnreachable;
  }
  if (st.st_uid != ::geteuid()) return Outcome::kRefused;
  if (kind == DVDCopyJournal::Kind::TemporaryFolder && !S_ISDIR(st.st_mode))
    return Outcome::kRefused;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
    return Outcome::kRefused;  // a link took its name
  return DVDWorkFiles::removeTree(path) ? Outcome::kRemoved : Outcome::kFailed;
}

}  // namespace

QString DVDCopyJournal::path() {
  return platform::Paths::state() + QStringLiteral("/Burnhollow/CopyJournal.plist");
}

DVDCopyJournal::Owner DVDCopyJournal::processOwner(qint64 pid) { return Owner::ofProcess(pid); }

DVDCopyJournal::Owner DVDCopyJournal::currentProcess() { return processOwner(::getpid()); }

bool DVDCopyJournal::isAlive(const Owner& owner) { return owner.isAlive(); }

bool DVDCopyJournal::add(const QString& path, Kind kind) {
  const Owner me = currentProcess();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return update([&](QVariantList& entries) {
    QVariantMap e;
    e.insert(QStringLiteral("path"), path);
    e.insert(QStringLiteral("kind"), kind == Kind::TemporaryFolder ? QStringLiteral("temporary")
                                                                   : QStringLiteral("target"));
    me.writeTo(e);
    e.insert(QStringLiteral("listed"), now);
    entries.append(e);
    return true;
  });
}

bool DVDCopyJournal::remove(const QStringList& paths) {
  if (paths.isEmpty()) return true;
  const QSet<QString> gone(paths.cbegin(), paths.cend());
  const qint64 me = ::getpid();
  return update([&](QVariantList& entries) {
    const qsizetype before = entries.size();
    entries.removeIf([&](const QVariant& v) {
      const QVariantMap e = v.toMap();
      return e.value(QStringLiteral("pid")).toLongLong() == me &&
             gone.contains(e.value(QStringLiteral("path")).toString());
    });
    return entries.size() != before;
  });
}

QStringList DVDCopyJournal::listedByThisProcess() {
  QStringList out;
  const qint64 me = ::getpid();
  update([&](QVariantList& entries) {
    for (const QVariant& v : std::as_const(entries)) {
      const QVariantMap e = v.toMap();
      if (e.value(QStringLiteral("pid")).toLongLong() == me)
        out << e.value(QStringLiteral("path")).toString();
    }
    return false;
  });
  return out;
}

int DVDCopyJournal::removeLeftovers() {
  int removed = 0;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  update([&](QVariantList& entries) {
    QVariantList kept;
    for (const QVariant& v : std::as_const(entries)) {
      const QVariantMap e = v.toMap();
      if (isAlive(Owner::readFrom(e))) {
        kept.append(v);
        continue;
      }
      const QString p = e.value(QStringLiteral("path")).toString();
      const Kind kind = e.value(QStringLiteral("kind")).toString() == QLatin1String("temporary")
                            ? Kind::TemporaryFolder
                            : Kind::HiddenTarget;
      const QDateTime listed = e.value(QStringLiteral("listed")).toDateTime();
      const bool old = !listed.isValid() || listed.daysTo(now) > kKeepUnreachableDays;
      switch (removeListed(p, kind)) {
        case Outcome::kRemoved:
          ++removed;
          IM_Logger::share().info(
              QStringLiteral("DVDCopyJournal: removed %1, left by an earlier run").arg(p));
          break;
        case Outcome::kGone:
          break;
        case Outcome::kRefused:
          IM_Logger::share().error(
              QStringLiteral("DVDCopyJournal: %1 is not what was listed; it is left alone").arg(p));
          break;
        case Outcome::kFailed:
        case Outcome::kUnreachable:
          if (!old) kept.append(v);  // tried again at a later start
          break;
      }
    }
    const bool changed = kept.size() != entries.size();
    entries = kept;
    return changed;
  });
  return removed;
}
