#include "LibraryFileMove.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// rename() that fails with EEXIST instead of replacing.
bool renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray a = QFile::encodeName(from);
  const QByteArray b = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name.
  if (::link(a.constData(), b.constData()) != 0) return false;
  ::unlink(a.constData());
  return true;
}

// Claims "<folder>/<base><ext>", else "<base>(n)<ext>" for `from`. The
// answer is the claimed path, or null with errno set.
QString claimName(const QString& from, const QString& folder, const QString& base,
                  const QString& ext) {
  for (int n = 0; n < 10000; ++n) {
    const QString name = n == 0 ? base + ext : QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(ext);
    const QString target = folder + QLatin1Char('/') + name;
    if (renameWithoutReplacing(from, target)) return target;
    if (errno != EEXIST) return QString();
  }
  errno = EEXIST;
  return QString();
}

}  // namespace

QString moveFileIntoFolderWithoutReplacing(const QString& source, const QString& folder,
                                           QString* error) {
  const QFileInfo fi(source);
  if (!fi.isFile()) {
    if (error) *error = QStringLiteral("%1 is not a file").arg(source);
    return QString();
  }
  const QString base = fi.completeBaseName();
  const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  QString moved = claimName(source, folder, base, ext);
  if (!moved.isEmpty()) return moved;
  int err = errno;
  if (err != EXDEV) {
    if (error) *error = errnoText(err);
    return QString();
  }
  // Another file system: a complete copy beside the target claims the name,
  // and only then does the original go.
  QTemporaryFile copy(folder + QStringLiteral("/.moving-XXXXXX"));
  copy.setAutoRemove(true);
  QFile in(source);
  if (!copy.open() || !in.open(QIODevice::ReadOnly)) {
    if (error) *error = copy.isOpen() ? in.errorString() : copy.errorString();
    return QString();
  }
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) break;
    if (copy.write(chunk) != chunk.size()) {
      if (error) *error = copy.errorString();
      return QString();
    }
  }
  if (in.error() != QFileDevice::NoError || !copy.flush() || ::fsync(copy.handle()) != 0) {
    if (error) *error = in.error() != QFileDevice::NoError ? in.errorString() : copy.errorString();
    return QString();
  }
  moved = claimName(copy.fileName(), folder, base, ext);
  if (moved.isEmpty()) {
    err = errno;
    if (error) *error = errnoText(err);
    return QString();
  }
  copy.setAutoRemove(false);  // it has its name now
  in.close();
  QFile::remove(source);
  return moved;
}
