#include "OVHPZipFileManager.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "IM_Logger.h"
#include "OVHPConfig.h"
#include "OVHPProductInfoManager.h"
#include "ZipArchive.h"

namespace {

QDate dayOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (name.size() <= 4) return QDate();
  return QDate::fromString(name.left(name.size() - 4), QStringLiteral("yy.MM.dd"));
}

struct BuildResult {
  bool ok = false;
  QString dataFolder;
  QString customFolder;
  QStringList added;
};

// One pass: every file with an extension below folder, under its relative
// path; remembers the "data" and "custom" folders.
BuildResult buildOnce(const QString& folder, const QString& zipFilePath) {
  BuildResult result;
  if (QFileInfo::exists(zipFilePath)) QFile::remove(zipFilePath);
  ZipArchive zip;
  if (!zip.CreateZipFile2(zipFilePath)) return result;
  const QDir root(folder);
  QStringList relative;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) relative << root.relativeFilePath(it.next());
  std::sort(relative.begin(), relative.end());
  bool ok = true;
  for (const QString& rel : relative) {
    const QFileInfo info(root.filePath(rel));
    if (info.suffix().isEmpty()) {
      if (rel == QLatin1String("data")) result.dataFolder = info.absoluteFilePath();
      if (rel == QLatin1String("custom")) result.customFolder = info.absoluteFilePath();
      continue;
    }
    if (info.isDir()) continue;  // a folder with a dot in its name holds entries of its own
    if (!zip.addFileToZip(info.absoluteFilePath(), rel)) {
      ok = false;
      break;
    }
    result.added << rel;
  }
  if (!ok) {
    zip.abandon();
    return result;
  }
  result.ok = zip.CloseZipFile2();
  return result;
}

}  // namespace

QString OVHPZipFileManager::zipFilePath(const QString& productId, const QString& version) {
  return OVHPConfig::roomLanuchPath() + u'/' +
         OVHPProductInfoManager::share().setZipFileName(productId, version);
}

bool OVHPZipFileManager::zipSingleProductFiles(const QString& productFolder,
                                               const QString& productId, const QString& version,
                                               QStringList* added) const {
  const QString path = zipFilePath(productId, version);
  // Temporary files of an earlier run that ended while zipping.
  const QFileInfo target(path);
  for (const QString& stale :
       QDir(target.absolutePath())
           .entryList({QStringLiteral(".") + target.fileName() + QStringLiteral(".*")},
                      QDir::Files | QDir::Hidden))
    QFile::remove(target.absolutePath() + u'/' + stale);
  const bool ok = createZipFile(productFolder, path, added);
  if (!ok) QFile::remove(path);
  return ok;
}

bool OVHPZipFileManager::createZipFile(const QString& folder, const QString& zipFilePath,
                                       QStringList* added) const {
  const qint64 cap = OVHPConfig::dataMaxFileSize();
  if (added) added->clear();
  // Every pass that stays too large deletes data, so the loop ends at the
  // latest when no data is left.
  for (;;) {
    const BuildResult built = buildOnce(folder, zipFilePath);
    if (!built.ok) return false;
    if (!hasData(built.dataFolder) && !hasData(built.customFolder)) return false;
    if (QFileInfo(zipFilePath).size() <= cap) {
      if (added) *added = built.added;
      return true;
    }
    if (!built.customFolder.isEmpty()) {
      IM_Logger::share().info(QStringLiteral("data archive over the cap: custom strings dropped"));
      if (!QDir(built.customFolder).removeRecursively()) return false;
      continue;
    }
    if (built.dataFolder.isEmpty() || deleteTheOldestFiles(built.dataFolder, zipFilePath) < 1)
      return false;
  }
}

bool OVHPZipFileManager::hasData(const QString& folder) {
  if (folder.isEmpty()) return false;
  return !OVHPProductInfoManager::share().readDirectoryFileList(folder).isEmpty();
}

int OVHPZipFileManager::deleteTheOldestFiles(const QString& dataFolder,
                                             const QString& zipFilePath) {
  QStringList files = OVHPProductInfoManager::share().readDirectoryFileList(dataFolder);
  if (files.isEmpty()) return 0;
  std::stable_sort(files.begin(), files.end(), &OVHPZipFileManager::fileSort);
  const double sizeMiB = double(QFileInfo(zipFilePath).size()) / double(1 << 20);
  const int wanted = calculateToDeleteFiles(int(files.size()), sizeMiB, 1.0);
  // At least the oldest day goes, so that shrinking always makes progress.
  const int count = std::clamp(wanted, 1, int(files.size()));
  int deleted = 0;
  for (int i = 0; i < count; ++i)
    if (QFile::remove(files.at(i))) ++deleted;
  IM_Logger::share().info(
      QStringLiteral("data archive over the cap: %1 oldest day files dropped").arg(deleted));
  return deleted;
}

int OVHPZipFileManager::calculateToDeleteFiles(int count, double fileSizeMiB, double referenceMiB) {
  if (fileSizeMiB <= 0) return 0;
  return int(std::lround((fileSizeMiB - referenceMiB) * (double(count) / fileSizeMiB)));
}

bool OVHPZipFileManager::fileSort(const QString& a, const QString& b) {
  const QDate da = dayOf(a);
  const QDate db = dayOf(b);
  if (da.isValid() != db.isValid()) return da.isValid();
  if (!da.isValid() || da == db) return QFileInfo(a).fileName() < QFileInfo(b).fileName();
  return da < db;
}
