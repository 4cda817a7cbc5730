#include "ConvertJournal.h"

#include "IM_Logger.h"
#include "Paths.h"
#include "ProcessOwner.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kKeepUnreachableDays = 30;
const char kFolderPrefix[] = "razodev-ffmpeg-";

QMutex g_lock;  // this process's side of the journal's lock

QVariantList readEntries() {
  const QString file = ConvertJournal::path();
  if (!QFileInfo::exists(file)) return {};
  QString error;
  const std::optional<QVariant> root = platform::PropertyList::readFile(file, nullptr, &error);
  if (!root || root->typeId() != QMetaType::QVariantList) {
    IM_Logger::share().error(QStringLiteral("ConvertJournal: %1 cannot be read (%2); starting a new list")
                                 .arg(file, error.isEmpty() ? QStringLiteral("not a list") : error));
    return {};
  }
  return root->toList();
}

// Replaces the list in one step (a new file renamed over it), without
// waiting for the disk: the list is rewritten on the main thread as tasks
// start and end, and what it guards against is this process dying, after
// which whatever was written is there to read. Called under both locks, so
// the new file's name is ours alone.
bool replaceList(const QString& file, const QByteArray& data, QString* error) {
  const QString fresh = file + QStringLiteral(".new");
  QFile f(fresh);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush()) {
    *error = f.errorString();
    f.close();
    QFile::remove(fresh);
    return false;
  }
  f.close();
  if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) != 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(fresh);
    return false;
  }
  return true;
}

bool writeEntries(const QVariantList& entries) {
  const QString file = ConvertJournal::path();
  QString error;
  if (entries.isEmpty()) {
    if (!QFile::exists(file) || QFile::remove(file)) return true;
    error = QStringLiteral("cannot be removed");
  } else if (const QByteArray data = platform::PropertyList::toData(entries, platform::PropertyList::Format::Xml, &error);
             !data.isEmpty() && replaceList(file, data, &error)) {
    return true;
  }
  IM_Logger::share().error(QStringLiteral("ConvertJournal: %1 cannot be written: %2").arg(file, error));
  return false;
}

// Runs `change` on the entries under both locks and writes them back when
// it says they changed.
template <typename Change>
bool update(Change change) {
  QMutexLocker l(&g_lock);
  const QString file = ConvertJournal::path();
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
    IM_Logger::share().error(QStringLiteral("ConvertJournal: no folder for %1").arg(file));
    return false;
  }
  platform::FileLock lock(file + QStringLiteral(".lock"));
  QVariantList entries = readEntries();
  if (!change(entries)) return true;
  return writeEntries(entries);
}

bool ownedByMe(const struct stat& st) { return st.st_uid == ::geteuid(); }

enum class Outcome { kRemoved, kGone, kRefused, kFailed, kUnreachable };

// Removes one listed path, if it is still what was listed.
Outcome removeListed(const QString& path, bool folder) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  if (!QDir::isAbsolutePath(path) || name.isEmpty() ||
      (folder ? !name.startsWith(QLatin1String(kFolderPrefix)) : !name.startsWith(QLatin1Char('.'))))
    return Outcome::kRefused;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) {
    if (errno != ENOENT) return Outcome::kFailed;
    // Its folder not there at all: a drive that is not connected now.
    return QFileInfo(fi.absolutePath()).isDir() ? Outcome::kGone : Outcome::kUnreachable;
  }
  if (!ownedByMe(st)) return Outcome::kRefused;
  if (folder) {
    if (!S_ISDIR(st.st_mode)) return Outcome::kRefused;  // a link or a file took its name
    return QDir(path).removeRecursively() ? Outcome::kRemoved : Outcome::kFailed;
  }
  if (!S_ISREG(st.st_mode)) return Outcome::kRefused;
  return ::unlink(native.constData()) == 0 || errno == ENOENT ? Outcome::kRemoved : Outcome::kFailed;
}

}  // namespace

QString ConvertJournal::path() {
  return platform::Paths::state() + QStringLiteral("/Vododeveda/ConvertJournal.plist");
}

ConvertJournal::Owner ConvertJournal::processOwner(qint64 pid) { return Owner::ofProcess(pid); }

ConvertJournal::Owner ConvertJournal::currentProcess() { return Owner::current(); }

bool ConvertJournal::isAlive(const Owner& owner) { return owner.isAlive(); }

bool ConvertJournal::add(const QStringList& files, const QStringList& folders) {
  if (files.isEmpty() && folders.isEmpty()) return true;
  const Owner me = currentProcess();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return update([&](QVariantList& entries) {
    auto append = [&](const QString& p, bool folder) {
      QVariantMap e;
      e.insert(QStringLiteral("path"), p);
      e.insert(QStringLiteral("folder"), folder);
      me.writeTo(e);
      e.insert(QStringLiteral("listed"), now);
      entries.append(e);
    };
    for (const QString& f : files) append(f, false);
    for (const QString& d : folders) append(d, true);
    return true;
  });
}

bool ConvertJournal::remove(const QStringList& paths) {
  if (paths.isEmpty()) return true;
  const QSet<QString> gone(paths.cbegin(), paths.cend());
  return update([&](QVariantList& entries) {
    const qsizetype before = entries.size();
    // Only this process's own: another in another PID namespace may have its number.
    entries.removeIf([&](const QVariant& v) {
      const QVariantMap e = v.toMap();
      return gone.contains(e.value(QStringLiteral("path")).toString()) && Owner::readFrom(e).isThisProcess();
    });
    return entries.size() != before;
  });
}

int ConvertJournal::removeLeftovers() {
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
      const bool folder = e.value(QStringLiteral("folder")).toBool();
      const QDateTime listed = e.value(QStringLiteral("listed")).toDateTime();
      const bool old = !listed.isValid() || listed.daysTo(now) > kKeepUnreachableDays;
      switch (removeListed(p, folder)) {
        case Outcome::kRemoved:
          ++removed;
          IM_Logger::share().info(QStringLiteral("ConvertJournal: removed %1, left by an earlier run").arg(p));
          break;
        case Outcome::kGone:
          break;
        case Outcome::kRefused:
          IM_Logger::share().error(
              QStringLiteral("ConvertJournal: %1 is not what was listed; it is left alone").arg(p));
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
  Owner::removeEndedLives();
  return removed;
}
