#include "DVDPathHelpers.h"

#include "Bundle.h"
#include "IM_Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

namespace {

// The path without its last component, as stringByDeletingLastPathComponent
// gives it: "/a/b" -> "/a", "/a" -> "/", "/" -> "/", "a" -> "".
QString deletingLastPathComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString(QLatin1String(""));
  if (slash == 0) return QStringLiteral("/");
  return p.left(slash);
}

QString withoutTrailingSlashes(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

uint64_t getFileSize(const QString& path) {
  if (path.isEmpty()) return 0;
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

QString convertSizeToString(uint64_t bytes) {
  if (bytes == 0) return platform::LocalizedString(QStringLiteral("0 MB"));
  const double k = static_cast<double>(bytes) / 1000.0;
  double value = k;
  QString unit = QStringLiteral("KB");
  if (k / 1000.0 / 1000.0 > 1) {
    value = k / 1000.0 / 1000.0;
    unit = QStringLiteral("GB");
  } else if (k / 1000.0 > 1) {
    value = k / 1000.0;
    unit = QStringLiteral("MB");
  }
  return QString::asprintf("%.1f ", value) + platform::LocalizedString(unit);
}

QImage createImageWithName(const QString& fileName) {
  if (fileName.isEmpty()) return QImage();
  const QFileInfo info(fileName);
  const QString suffix = info.suffix();
  const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
  const QString path = platform::Bundle::main().pathForResource(base, suffix);
  if (path.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("createImageWithName: no resource %1").arg(fileName));
    return QImage();
  }
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull())
    IM_Logger::share().error(
        QStringLiteral("createImageWithName: cannot read %1: %2").arg(path, reader.errorString()));
  return image;
}

bool isSubPath(const QString& parent, const QString& path) {
  if (parent.isNull() || path.isNull()) return false;
  const QString root = withoutTrailingSlashes(parent);
  QString current = withoutTrailingSlashes(path);
  for (int i = 0; i < 20; ++i) {
    if (current == root) return true;
    current = deletingLastPathComponent(current);
    if (current.size() < root.size()) break;
  }
  return false;
}

bool isOSOfLion() { return true; }

bool isFolderAvailableAsOutputFolder() { return false; }
