#include "DVDSourcePathKind.h"

#include <QDir>
#include <QFileInfo>

DVDSourcePathKind DVDSourcePathKindOf(const QString& path) {
  if (path.isEmpty()) return DVDSourcePathKind::None;
  // The name as written, without the trailing "/" that a folder may carry.
  const QFileInfo name(QDir::cleanPath(path));
  // The name is asked only of what is not a folder: a folder keeps its kind
  // whatever it is called, so that it is sized and copied as a folder.
  if (QFileInfo(path).isDir()) {
    return name.fileName().endsWith(QLatin1String(".dvdmedia"), Qt::CaseInsensitive)
               ? DVDSourcePathKind::Bundle
               : DVDSourcePathKind::Folder;
  }
  return name.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0
             ? DVDSourcePathKind::Image
             : DVDSourcePathKind::Other;
}
