/*
 * Reads and writes the archives of the converted lists and looks after the thumbnail folder.
 * Nothing is cached: each call works from the path it is given and from what the disk holds then.
 * load and save do their file work under one mutex, while the thumbnail functions do not take it.
 * Deleting a thumbnail goes through the check of its folder first, so a path read from an old
 * record cannot remove a file elsewhere.
 */
#include "ConvertedFinishArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include "IM_Logger.h"
#include "KeyedArchiver.h"
#include "Paths.h"

const QString ConvertedFinishArchive::kConverterArchiveName =
    QStringLiteral("ConverterFinishItem.plist");
const QString ConvertedFinishArchive::kEditArchiveName = QStringLiteral("EditFinishItem.plist");

QString ConvertedFinishArchive::libraryFolder() {
  return platform::Paths::fromHomeRelative(
      QStringLiteral("Library/Application Support/Zadovizo/Razodev"));
}

QString ConvertedFinishArchive::archivePath(const QString& archiveName) {
  return libraryFolder() + QLatin1Char('/') + archiveName;
}

// This path has no "Zadovizo" level, so thumbnails do not lie beside the archives.
// isInsideThumbnailFolder compares against it: after a change here, pictures in the previous
// folder would no longer count as inside and would not be deleted.
QString ConvertedFinishArchive::thumbnailFolder() {
  return platform::Paths::fromHomeRelative(
      QStringLiteral("Library/Application Support/Razodev/Thumbnail"));
}

// Made on first use, which C++ guarantees to be thread-safe. The mutex is not recursive, so code
// that already holds it must not call load or save.
QMutex& ConvertedFinishArchive::archiveLock() {
  // Stands for the constant string "OVKRXLoadFinishItem" both lists lock on.
  static QMutex lock;
  return lock;
}

namespace {

// A name beside `path` that no file holds yet, marked with the time.
QString damagedName(const QString& path) {
  const QString base = path + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = base;
  // The time is exact to a second only; a second file set aside within that second gets "-2", the
  // next "-3".
  for (int n = 2; QFileInfo::exists(name); ++n) name = base + QLatin1Char('-') + QString::number(n);
  return name;
}

// Makes a rename inside `folder` survive a power cut.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure is passed over, because the rename has already taken place and only its durability
  // is in doubt.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

QVariantList ConvertedFinishArchive::load(const QString& path, QString* setAsidePath) {
  QMutexLocker locker(&archiveLock());
  if (!QFileInfo::exists(path)) return {};
  QString why;
  const std::optional<QVariant> root =
      platform::KeyedUnarchiver::unarchiveObjectWithFile(path, &why);
  // An empty array is a valid archive and comes back as it is; it is not treated as damage.
  if (root && root->typeId() == QMetaType::QVariantList) return root->toList();
  if (root && why.isEmpty()) why = QStringLiteral("the root object is not an array");
  const QString aside = damagedName(path);
  const bool moved = QFile::rename(path, aside);
  IM_Logger::share().info("load wait transfer Item exception:%s (%s %s)", qPrintable(why),
                          moved ? "kept as" : "could not set aside",
                          qPrintable(moved ? aside : path));
  // Written only after a successful rename, so the caller's string keeps its value when the file
  // could not be moved.
  if (moved && setAsidePath) *setAsidePath = aside;
  return {};
}

bool ConvertedFinishArchive::save(const QString& path, const QVariantList& root, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // Archiving comes before the lock and the disk work, so the lock is held for a shorter time and
  // a list that cannot be archived touches no file.
  const QByteArray data = platform::KeyedArchiver::archivedData(QVariant(root));
  if (data.isEmpty()) return fail(QStringLiteral("the list could not be archived"));

  QMutexLocker locker(&archiveLock());
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot make %1").arg(folder));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  // flush hands Qt's buffer to the system and fsync forces it to disk. Both must come before
  // commit renames the file, or a power cut could leave the archive's name on incomplete data.
  if (file.write(data) != data.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    const QString why = file.errorString();
    file.cancelWriting();
    return fail(why);
  }
  if (!file.commit()) return fail(file.errorString());
  syncFolder(folder);
  return true;
}

bool ConvertedFinishArchive::moveIntoThumbnailFolder(const QString& picturePath,
                                                     QString* movedPath) {
  const QFileInfo source(picturePath);
  if (!source.isFile()) return false;
  const QString folder = thumbnailFolder();
  if (!QDir().mkpath(folder)) return false;
  const QString target = folder + QLatin1Char('/') + source.fileName();
  // A picture already lying in the folder under this name is skipped; without this test the
  // removal below would delete the only copy. The removal itself is needed because QFile::rename
  // does not overwrite.
  if (QFileInfo(target).absoluteFilePath() != source.absoluteFilePath()) {
    // The same picture name comes back for the same source: the newer wins.
    if (QFileInfo::exists(target)) QFile::remove(target);
    if (!QFile::rename(picturePath, target)) {
      // Across file systems a rename fails; copy, then drop the original.
      if (!QFile::copy(picturePath, target)) return false;
      QFile::remove(picturePath);
    }
  }
  if (!QFileInfo(target).isFile()) return false;
  if (movedPath) *movedPath = target;
  return true;
}

bool ConvertedFinishArchive::isInsideThumbnailFolder(const QString& path) {
  if (path.isEmpty()) return false;
  // Pictures lie directly in the folder: compare the file's folder, links
  // resolved, so that "../" or a linked folder cannot lead outside.
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  const QString folder = QFileInfo(thumbnailFolder()).canonicalFilePath();
  const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
  // canonicalFilePath is empty for a folder that does not exist. Without the first test two
  // missing folders would compare equal and the answer would be true. Pictures in subfolders are
  // not counted as inside.
  return !folder.isEmpty() && parent == folder;
}

bool ConvertedFinishArchive::deleteThumbnail(const QString& path) {
  if (!isInsideThumbnailFolder(path)) return false;
  // A link inside the folder is removed itself, never what it points to.
  return ::unlink(QFile::encodeName(path).constData()) == 0;
}
