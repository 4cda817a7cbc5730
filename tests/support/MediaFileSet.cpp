/*
 * Fetches the four fixtures first, so nothing is copied unless all exist, then copies them round
 * robin. Copies made before a failure stay in the folder.
 */
#include "MediaFileSet.h"

#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace testsupport {

QStringList smallMediaFileSet(const QString& folder, int count) {
  const QStringList sources{fixtureMp4(), fixtureMkv(), fixtureWav(), fixtureMp3()};
  for (const QString& s : sources)
    if (s.isEmpty()) return {};
  if (!QDir().mkpath(folder)) return {};
  QStringList out;
  for (int i = 0; i < count; ++i) {
    // Index 5 takes source 5 % 4 = 1, the Matroska one, and becomes media-00005.mkv.
    const QString& source = sources.at(i % sources.size());
    const QString path = QStringLiteral("%1/media-%2.%3")
                             .arg(folder)
                             .arg(i, 5, 10, QLatin1Char('0'))
                             .arg(QFileInfo(source).suffix());
    // QFile::copy() does not overwrite, so a file left by an earlier run has to go first.
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
      std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(source), qPrintable(path));
      return {};
    }
    out << path;
  }
  return out;
}

}  // namespace testsupport
