#include "DeviceVideoSearch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "DefaultImportVideoExt.h"

namespace {

QString cleanPath(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool isInside(const QString& inner, const QString& outer) {
  return inner == outer ||
         inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

void addIfDir(QStringList& roots, const QString& path) {
  if (QFileInfo(path).isDir()) roots << path;
}

}  // namespace

QStringList DeviceVideoSearch::volumeRoots(const QString& volumePath) {
  QStringList roots;
  if (volumePath.isEmpty()) return roots;
  for (const char* sub : {"AVCHD", "PRIVATE/AVCHD", "DCIM", "AVF_INFO/AVCHD", "MP_ROOT"})
    addIfDir(roots, volumePath + QLatin1Char('/') + QLatin1String(sub));
  return roots;
}

QStringList DeviceVideoSearch::folderRoots(const QString& p) {
  QStringList roots;
  if (p.isEmpty()) return roots;
  if (p.contains(QLatin1String("AVCHD"))) {
    roots << p;
  } else {
    for (const char* sub : {"AVCHD", "PRIVATE/AVCHD", "AVF_INFO/AVCHD"})
      addIfDir(roots, p + QLatin1Char('/') + QLatin1String(sub));
  }
  if (p.contains(QLatin1String("DCIM"))) {
    roots << p;
  } else {
    addIfDir(roots, p + QStringLiteral("/DCIM"));
  }
  if (p.contains(QLatin1String("MP_ROOT"))) {
    roots << p;
  } else {
    addIfDir(roots, p + QStringLiteral("/MP_ROOT"));
  }
  return roots;
}

QStringList DeviceVideoSearch::withoutNestedRoots(const QStringList& roots) {
  // Compared by their real paths, so a link or "a/../a" is no second root.
  QStringList kept;
  QStringList keptReal;
  for (const QString& root : roots) {
    const QString real = cleanPath(root);
    bool covered = false;
    for (qsizetype i = 0; i < keptReal.size(); ++i) {
      if (isInside(real, keptReal[i])) {
        covered = true;
        break;
      }
      if (isInside(keptReal[i], real)) {
        // The new root holds an earlier one: it takes that place and every
        // other earlier root it holds goes.
        kept[i] = root;
        keptReal[i] = real;
        for (qsizetype j = keptReal.size() - 1; j > i; --j) {
          if (isInside(keptReal[j], real)) {
            kept.removeAt(j);
            keptReal.removeAt(j);
          }
        }
        covered = true;
        break;
      }
    }
    if (!covered) {
      kept << root;
      keptReal << real;
    }
  }
  return kept;
}

bool DeviceVideoSearch::isVideoExtension(const QString& extension) {
  if (extension.isEmpty()) return false;
  static const QSet<QString> extensions = [] {
    QSet<QString> set;
    for (const QString& e : DefaultImportVideoExt.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      set.insert(e);
    return set;
  }();
  return extensions.contains(extension);
}

QStringList DeviceVideoSearch::videosUnderRoots(const QStringList& roots,
                                                const std::atomic<bool>* cancel) {
  QStringList videos;
  for (const QString& root : withoutNestedRoots(roots)) {
    // Links to folders are not entered: a link loop would never end.
    QDirIterator it(root,
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      if (cancel && cancel->load()) return videos;
      const QString path = it.next();
      const QFileInfo info = it.fileInfo();
      if (info.isDir()) continue;
      if (!isVideoExtension(info.suffix().toLower())) continue;
      videos << path;
    }
  }
  return videos;
}
