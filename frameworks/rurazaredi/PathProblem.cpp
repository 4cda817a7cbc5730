/*
 * Turns a failed stat() or open() into one sentence for the user. PathReachProblem() asks whether
 * the path resolves, and PathReadProblem() whether it opens. Both hand errno to
 * PathErrorSentence(), and an empty string means no problem. PathReachSentence() wraps the first
 * of them for callers with their own wording for a missing file.
 */
#include "PathProblem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString PathErrorSentence(int err, const QString& subject, bool opening) {
  const QString the = QStringLiteral("The ") + subject;
  switch (err) {
    case ENOENT:
      return the + QStringLiteral(" does not exist");
    case ELOOP:
      return the + QStringLiteral(" cannot be reached: its path is a loop of symbolic links");
    case ENOTDIR:
      return the + QStringLiteral(" cannot be reached: a part of its path is a file, not a folder");
    case ENAMETOOLONG:
      return the + QStringLiteral(" cannot be reached: its path or one of its names is too long");
    // The one case where `opening` matters: a denied stat() means that a folder on the way cannot
    // be searched, a denied open() usually that the file itself cannot be read.
    case EACCES:
    case EPERM:
      return opening ? the + QStringLiteral(" cannot be read: permission denied")
                     : the + QStringLiteral(" cannot be reached: permission to open a folder on its path "
                                            "is denied");
    case EISDIR:
      return the + QStringLiteral(" is a folder");
    case EIO:
      return the + QStringLiteral(" cannot be read: the disk reported an input/output error");
    case ENXIO:
    case ENODEV:
      return the + QStringLiteral(" cannot be read: its device is not there");
    default:
      return the + QStringLiteral(" cannot be read: ") + QString::fromLocal8Bit(std::strerror(err));
  }
}

QString PathReachProblem(const QString& path, const QString& subject, struct stat* st) {
  if (path.isEmpty()) return PathErrorSentence(ENOENT, subject, false);
  const QByteArray name = QFile::encodeName(path);
  struct stat own {};
  struct stat* facts = st ? st : &own;
  if (::stat(name.constData(), facts) == 0) return QString();
  // Kept before lstat() below, which may overwrite errno.
  const int err = errno;
  struct stat link {};
  // stat() follows links and lstat() does not, so ENOENT from the first and success from the
  // second mean that the last part of the path is a dangling link.
  if (err == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
    return QStringLiteral("The ") + subject + QStringLiteral(" is a symbolic link to something that does not exist");
  return PathErrorSentence(err, subject, false);
}

QString PathReachSentence(const QString& path, const QString& subject, const QString& missing, struct stat* st) {
  const QString problem = PathReachProblem(path, subject, st);
  if (problem.isEmpty()) return QString();
  // Compares whole sentences, so subject and flag must be the same as in PathReachProblem(). An
  // empty path also ends here; a dangling link does not, as its sentence differs.
  if (problem == PathErrorSentence(ENOENT, subject, false)) return missing;
  return QStringLiteral("%1: \"%2\".").arg(problem, QDir::toNativeSeparators(path));
}

QString PathReadProblem(const QString& path, const QString& subject) {
  // O_NONBLOCK lets a pipe without a writer open at once, and O_NOCTTY keeps a terminal from
  // becoming the controlling one. A folder opens read-only too, so success does not prove a
  // regular file.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return PathErrorSentence(errno, subject, true);
  ::close(fd);
  return QString();
}
