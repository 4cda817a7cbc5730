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
#include <QStringList>
#include <QSysInfo>
#include <QVariantList>
#include <QVariantMap>
#include <cerrno>
#include <cstring>
#include <vector>

#include "DVDWorkFiles.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "ProcessOwner.h"
#include "PropertyList.h"

namespace {

constexpr qint64 kKeepUnreachableDays = 30;

QMutex g_lock;  // this process's side of the journal's lock

QByteArray readSmallFile(const char* path) {
  QFile f(QString::fromLatin1(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(256).trimmed();
}

// Which machine this is: the journal may sit in a home folder that several
// machines share (a network home), and a process of another machine can
// be neither seen nor judged from here.
QString thisMachine() {
  static const QString id = [] {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      const QByteArray text = readSmallFile(file);
      if (!text.isEmpty()) return QString::fromLatin1(text);
    }
    return QStringLiteral("host:") + QSysInfo::machineHostName();
  }();
  return id;
}

const QString kMachineKey = QStringLiteral("machine");

// An entry of this machine: one that names it, or one written before
// entries named their machine.
bool isThisMachines(const QVariantMap& e) {
  const QString machine = e.value(kMachineKey).toString();
  return machine.isEmpty() || machine == thisMachine();
}

// An entry of this very process: by its life lock (another process in
// another PID namespace may have this one's number).
bool isThisProcess(const QVariantMap& e) {
  return isThisMachines(e) && platform::ProcessOwner::readFrom(e).isThisProcess();
}

// What tells one entry from every other.
QString identity(const QVariantMap& e) {
  return QStringList{e.value(QStringLiteral("path")).toString(),
                     e.value(QStringLiteral("pid")).toString(),
                     e.value(QStringLiteral("started")).toString(),
                     e.value(QStringLiteral("boot")).toString(), e.value(kMachineKey).toString(),
                     e.value(QStringLiteral("life")).toString(),
                     e.value(QStringLiteral("listed")).toDateTime().toString(Qt::ISODateWithMs)}
      .join(QChar(0));
}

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

DVDCopyJournal::Owner DVDCopyJournal::currentProcess() { return Owner::current(); }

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
    e.insert(kMachineKey, thisMachine());
    e.insert(QStringLiteral("listed"), now);
    entries.append(e);
    return true;
  });
}

bool DVDCopyJournal::remove(const QStringList& paths) {
  if (paths.isEmpty()) return true;
  const QSet<QString> gone(paths.cbegin(), paths.cend());
  return update([&](QVariantList& entries) {
    const qsizetype before = entries.size();
    entries.removeIf([&](const QVariant& v) {
      const QVariantMap e = v.toMap();
      return isThisProcess(e) && gone.contains(e.value(QStringLiteral("path")).toString());
    });
    return entries.size() != before;
  });
}

QStringList DVDCopyJournal::listedByThisProcess() {
  QStringList out;
  update([&](QVariantList& entries) {
    for (const QVariant& v : std::as_const(entries)) {
      const QVariantMap e = v.toMap();
      if (isThisProcess(e))
        out << e.value(QStringLiteral("path")).toString();
    }
    return false;
  });
  return out;
}

int DVDCopyJournal::removeLeftovers() {
  // The entries of owners that have gone are picked under the lock; their
  // paths are removed without it (a large partial copy takes a while, and
  // other processes list and unlist meanwhile), and the entries dealt with
  // are then taken off. Only this machine's owners are judged: an entry of
  // another machine sharing this home is that machine's to remove.
  struct Dead {
    QString identity;
    QString path;
    Kind kind;
    bool old;
  };
  std::vector<Dead> dead;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  update([&](QVariantList& entries) {
    for (const QVariant& v : std::as_const(entries)) {
      const QVariantMap e = v.toMap();
      if (!isThisMachines(e) || isAlive(Owner::readFrom(e))) continue;
      const QDateTime listed = e.value(QStringLiteral("listed")).toDateTime();
      dead.push_back({identity(e), e.value(QStringLiteral("path")).toString(),
                      e.value(QStringLiteral("kind")).toString() == QLatin1String("temporary")
                          ? Kind::TemporaryFolder
                          : Kind::HiddenTarget,
                      !listed.isValid() || listed.daysTo(now) > kKeepUnreachableDays});
    }
    return false;
  });
  platform::ProcessOwner::removeEndedLives();
  if (dead.empty()) return 0;

  int removed = 0;
  QSet<QString> done;
  for (const Dead& d : dead) {
    switch (removeListed(d.path, d.kind)) {
      case Outcome::kRemoved:
        ++removed;
        IM_Logger::share().info(
            QStringLiteral("DVDCopyJournal: removed %1, left by an earlier run").arg(d.path));
        done.insert(d.identity);
        break;
      case Outcome::kGone:
        done.insert(d.identity);
        break;
      case Outcome::kRefused:
        IM_Logger::share().error(
            QStringLiteral("DVDCopyJournal: %1 is not what was listed; it is left alone")
                .arg(d.path));
        done.insert(d.identity);
        break;
      case Outcome::kFailed:
      case Outcome::kUnreachable:
        if (d.old) done.insert(d.identity);  // else tried again at a later start
        break;
    }
  }
  update([&](QVariantList& entries) {
    const qsizetype before = entries.size();
    entries.removeIf([&](const QVariant& v) { return done.contains(identity(v.toMap())); });
    return entries.size() != before;
  });
  return removed;
}
