#include "ApplicationSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "RelaunchLog.h"

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void stopAt(const char* step) {
  static const QByteArray at = qgetenv("RELAUNCH_TEST_KILL_AT");
  if (!at.isEmpty() && at == step) ::raise(SIGKILL);
}

bool pathExists(const QString& path) {
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0;
}

// rename() that never replaces what is at the target (EEXIST instead).
bool renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray a = native(from);
  const QByteArray b = native(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: look first, then rename.
  if (pathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.constData(), b.constData()) == 0;
}

// The two entries swap their names in one step.
bool exchange(const QString& a, const QString& b) {
  if (qEnvironmentVariableIsSet("RELAUNCH_TEST_NO_EXCHANGE")) {
    errno = EINVAL;
    return false;
  }
  return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                     RENAME_EXCHANGE) == 0;
}

bool exchangeUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool isFolder(const QString& path) {
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool syncPath(const QString& path) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// ".<name>.relaunch-<tag>-<random>" in the folder, a name nothing has yet.
QString freeHiddenName(const QString& folder, const QString& name, const QString& tag) {
  for (;;) {
    const QString candidate = folder + QStringLiteral("/.") + name + QStringLiteral(".relaunch-") +
                              tag + QLatin1Char('-') +
                              QString::number(QRandomGenerator::global()->generate(), 16);
    if (!pathExists(candidate)) return candidate;
  }
}

QString readyName(const QString& folder, const QString& name, ino_t inode) {
  return folder + QStringLiteral("/.") + name + QStringLiteral(".relaunch-ready-") +
         QString::number(qulonglong(inode));
}

// Copies a file, a symbolic link or a whole folder to a new path (which must
// not exist), keeping permissions; every file and folder is on the disk when
// it returns true.
bool copyTree(const QString& from, const QString& to, QString* error) {
  struct stat st {};
  if (::lstat(native(from).constData(), &st) != 0) {
    *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
    if (n < 0 || ::symlink(target.left(n).constData(), native(to).constData()) != 0) {
      *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
      return false;
    }
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    // Writable while it is filled; its own permissions at the end.
    if (::mkdir(native(to).constData(), S_IRWXU) != 0) {
      *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
      return false;
    }
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
      if (!copyTree(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, error))
        return false;
    }
    if (::chmod(native(to).constData(), st.st_mode & 07777) != 0 || !syncPath(to)) {
      *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
      return false;
    }
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = QStringLiteral("%1: not a file or folder").arg(from);
    return false;
  }
  const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
    return false;
  }
  const int out =
      ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
    stopAt("copying");
  }
  ::close(in);
  // The umask must not narrow what the staged copy allowed (its execute bits).
  if (ok && (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0)) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ok = false;
  }
  return ok;
}

// Removes a file, a link or a folder with everything in it; only ever
// called on what the tool itself moved or made.
bool removeTree(const QString& path, bool oldApplication = false) {
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    // A folder of the application without write permission still loses its entries.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(native(path).constData(), S_IRWXU);
    bool ok = true;
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries)
      ok = removeTree(path + QLatin1Char('/') + name, oldApplication) && ok;
    return ::rmdir(native(path).constData()) == 0 && ok;
  }
  if (::unlink(native(path).constData()) != 0) return false;
  if (oldApplication) stopAt("removing");
  return true;
}

// What an interrupted run left in a folder, read from the names alone.
struct Leftover {
  enum Kind { HalfCopy, NewCopy, OldApplication };
  QString path;
  Kind kind = HalfCopy;
  qint64 renamedAt = 0;  // the last change of the entry (a rename is one), in ns
};

QList<Leftover> leftoversIn(const QString& folder, const QString& name) {
  // "new" is the half copy of earlier versions of this tool.
  static const QRegularExpression pattern(
      QStringLiteral("^(?:(copy|new|old)-[0-9a-f]{1,16}|ready-([0-9]{1,20}))$"));
  const QString prefix = QLatin1Char('.') + name + QStringLiteral(".relaunch-");
  QList<Leftover> found;
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& entry : entries) {
    if (!entry.startsWith(prefix)) continue;
    const QRegularExpressionMatch m = pattern.match(entry.mid(prefix.size()));
    if (!m.hasMatch()) continue;
    Leftover l;
    l.path = folder + QLatin1Char('/') + entry;
    struct stat st {};
    if (::lstat(native(l.path).constData(), &st) != 0) continue;
    l.renamedAt = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (!m.captured(2).isEmpty())
      l.kind = m.captured(2).toULongLong() == qulonglong(st.st_ino) ? Leftover::NewCopy
                                                                    : Leftover::OldApplication;
    else
      l.kind =
          m.captured(1) == QLatin1String("old") ? Leftover::OldApplication : Leftover::HalfCopy;
    found << l;
  }
  return found;
}

}  // namespace

ApplicationSwap::ApplicationSwap(const QString& appPath) : appPath_(appPath) {
  const QFileInfo fi(appPath);
  folder_ = fi.absolutePath();
  name_ = fi.fileName();
  folderFd_ = ::open(native(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ >= 0) {
    while (::flock(folderFd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

ApplicationSwap::~ApplicationSwap() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

bool ApplicationSwap::syncFolder() { return folderFd_ >= 0 && ::fsync(folderFd_) == 0; }

bool ApplicationSwap::recover() {
  QList<Leftover> left = leftoversIn(folder_, name_);
  if (left.isEmpty()) return false;
  bool finished = false;
  if (!pathExists(appPath_)) {
    // The newest complete new copy, else the newest old application.
    qsizetype pick = -1;
    for (const Leftover::Kind kind : {Leftover::NewCopy, Leftover::OldApplication}) {
      for (qsizetype i = 0; i < left.size(); ++i) {
        if (left[i].kind == kind && (pick < 0 || left[i].renamedAt > left[pick].renamedAt))
          pick = i;
      }
      if (pick >= 0) break;
    }
    if (pick >= 0) {
      const Leftover chosen = left.takeAt(pick);
      if (!renameWithoutReplacing(chosen.path, appPath_)) {
        // Nothing else goes while the application is missing.
        relaunchLog(QStringLiteral("cannot restore %1 from %2: %3")
                        .arg(appPath_, chosen.path, errnoText(errno)));
        return false;
      }
      syncFolder();
      if (chosen.kind == Leftover::NewCopy) {
        finished = true;
        relaunchLog(QStringLiteral("finished the interrupted update of %1 with %2")
                        .arg(appPath_, chosen.path));
      } else {
        relaunchLog(QStringLiteral("restored %1 from %2").arg(appPath_, chosen.path));
      }
    }
  }
  for (const Leftover& l : left) {
    if (removeTree(l.path))
      relaunchLog(QStringLiteral("removed %1, left by an interrupted run").arg(l.path));
    else
      relaunchLog(QStringLiteral("cannot remove %1: %2").arg(l.path, errnoText(errno)));
  }
  syncFolder();
  return finished;
}

void ApplicationSwap::removeLeftoversIn(const QString& folder) {
  if (QFileInfo(folder).absoluteFilePath() == folder_) return;  // recover() looks after it
  for (const Leftover& l : leftoversIn(folder, name_)) {
    if (removeTree(l.path))
      relaunchLog(QStringLiteral("removed %1, left by an interrupted run").arg(l.path));
    else
      relaunchLog(QStringLiteral("cannot remove %1: %2").arg(l.path, errnoText(errno)));
  }
}

bool ApplicationSwap::install(const QString& stagedPath, QString* error) {
  oldCopy_.clear();
  copiedFrom_.clear();
  const auto cannotMove = [&](int e) {
    *error = QStringLiteral("cannot move %1 to %2: %3 (nothing was changed)")
                 .arg(stagedPath, appPath_, errnoText(e));
    return false;
  };

  // 1. The complete new copy beside the application, under its hidden name.
  struct stat st {};
  if (::lstat(native(stagedPath).constData(), &st) != 0) return cannotMove(errno);
  QString ready = readyName(folder_, name_, st.st_ino);
  const bool moved = renameWithoutReplacing(stagedPath, ready);
  if (!moved) {
    if (errno != EXDEV) return cannotMove(errno);
    // Another file system: a copy, on the disk before it gets its name.
    const QString copy = freeHiddenName(folder_, name_, QStringLiteral("copy"));
    QString why;
    if (!copyTree(stagedPath, copy, &why)) {
      removeTree(copy);
      *error = QStringLiteral("cannot copy %1 to %2: %3 (nothing was changed)")
                   .arg(stagedPath, copy, why);
      return false;
    }
    struct stat cst {};
    if (::lstat(native(copy).constData(), &cst) != 0 ||
        !renameWithoutReplacing(copy, ready = readyName(folder_, name_, cst.st_ino))) {
      const int e = errno;
      removeTree(copy);
      return cannotMove(e);
    }
  }
  // Puts the staged copy back as it was.
  const auto undo = [&] {
    if (!moved)
      removeTree(ready);
    else if (!renameWithoutReplacing(ready, stagedPath))
      relaunchLog(
          QStringLiteral("cannot move %1 back to %2: %3").arg(ready, stagedPath, errnoText(errno)));
    syncFolder();
  };
  if (!syncFolder()) {
    const int e = errno;
    undo();
    return cannotMove(e);
  }
  stopAt("copied");

  // 2. The swap.
  if (!pathExists(appPath_)) {
    if (!renameWithoutReplacing(ready, appPath_)) {
      const int e = errno;
      undo();
      return cannotMove(e);
    }
  } else if (exchange(ready, appPath_)) {
    oldCopy_ = ready;
  } else if (!exchangeUnsupported(errno)) {
    const int e = errno;
    undo();
    return cannotMove(e);
  } else if (!isFolder(appPath_) && !isFolder(ready)) {
    // A file replaces a file in one rename; the old one goes with it.
    if (::rename(native(ready).constData(), native(appPath_).constData()) != 0) {
      const int e = errno;
      undo();
      return cannotMove(e);
    }
  } else {
    const QString aside = freeHiddenName(folder_, name_, QStringLiteral("old"));
    if (!renameWithoutReplacing(appPath_, aside)) {
      const int e = errno;
      undo();
      *error = QStringLiteral("cannot move %1 aside to %2: %3 (nothing was changed)")
                   .arg(appPath_, aside, errnoText(e));
      return false;
    }
    syncFolder();
    stopAt("aside");
    if (!renameWithoutReplacing(ready, appPath_)) {
      const int e = errno;
      if (!renameWithoutReplacing(aside, appPath_)) {
        // Both stay under their names: the next run puts one of them in place.
        *error = QStringLiteral("cannot move %1 to %2: %3; cannot restore %2 from %4: %5")
                     .arg(ready, appPath_, errnoText(e), aside, errnoText(errno));
        return false;
      }
      relaunchLog(QStringLiteral("restored %1").arg(appPath_));
      undo();
      return cannotMove(e);
    }
    oldCopy_ = aside;
  }
  syncFolder();
  stopAt("exchanged");
  if (!moved) copiedFrom_ = stagedPath;
  return true;
}

void ApplicationSwap::finish() {
  // 3. The old application goes, then a staged copy that was copied in.
  if (!oldCopy_.isEmpty() && !removeTree(oldCopy_, true))
    relaunchLog(QStringLiteral("cannot remove the old copy %1").arg(oldCopy_));
  syncFolder();
  if (copiedFrom_.isEmpty()) return;
  // A folder goes under a hidden name first: a half-removed copy must
  // never look like a staged one.
  const QFileInfo staged(copiedFrom_);
  QString doomed = copiedFrom_;
  if (isFolder(copiedFrom_)) {
    doomed = freeHiddenName(staged.absolutePath(), staged.fileName(), QStringLiteral("old"));
    if (!renameWithoutReplacing(copiedFrom_, doomed)) doomed.clear();
  }
  if (doomed.isEmpty() || !removeTree(doomed))
    relaunchLog(
        QStringLiteral("cannot remove the staged copy %1 after copying it").arg(copiedFrom_));
}
