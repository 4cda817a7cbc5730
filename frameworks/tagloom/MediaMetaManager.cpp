/*
 * Keeps the open file records in one shared list and passes the tag work itself to the tagloom
 * functions. Loading adds a record and removal takes it out, while the static read and save calls
 * leave the list alone. A save first checks the target and loads the picture, then gives
 * replaceWithEditedCopy() a callback that writes the tags into the copy.
 */
#include "MediaMetaManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>

#include "Paths.h"
#include "SafeSave.h"
#include "TagFiles.h"

struct MediaMetaManager::Impl {
  QList<MediaFileItemPtr> items;
};

namespace {

// Makes the artwork folder private to the user: created with mode 0700, and
// refused when something else (a link, another user's folder) sits there.
bool prepareArtworkFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!QDir().mkpath(info.absolutePath())) return false;
  const QByteArray name = QFile::encodeName(folder);
  // A folder left by an earlier run is normal, so EEXIST goes on to the checks below.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat() reports a link as a link, so even a link to a directory fails S_ISDIR here.
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  // mkdir() does not change the mode of an existing folder; one found at 0755 is narrowed here.
  if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0) return false;
  return true;
}

}  // namespace

MediaMetaManager::MediaMetaManager() : d(std::make_unique<Impl>()) {}

MediaMetaManager& MediaMetaManager::share() {
  static MediaMetaManager manager;
  return manager;
}

QString MediaMetaManager::artworkCacheFolder() {
  return platform::Paths::caches() + QStringLiteral("/Razodev/Artwork");
}

bool MediaMetaManager::startService() {
  const int removed = tagloom::sweepLeftoverCopies();
  if (removed > 0) qInfo() << "tagloom: removed" << removed << "copies left by interrupted saves";
  return prepareArtworkFolder(artworkCacheFolder());
}

MediaFileItemPtr MediaMetaManager::loadMediaItem(const QString& path) {
  if (path.isEmpty()) return nullptr;
  MediaFileItemPtr item(new MediaFileItem(path));
  d->items.append(item);
  return item;
}

void MediaMetaManager::removeMediaItem(const MediaFileItemPtr& item) {
  if (!item) return;
  // The caller or others may still hold the shared record after it leaves the list, so its
  // delegate is cleared as well.
  item->setDelegate(nullptr);
  d->items.removeAll(item);
}

MediaMetaDataPtr MediaMetaManager::readFileMetaData(const QString& path, int* fileType,
                                                    MediaFileError* error) {
  const QString folder = artworkCacheFolder();
  return tagloom::readTags(path, prepareArtworkFolder(folder) ? folder : QString(), fileType,
                           error);
}

bool MediaMetaManager::saveFileMetaData(const QString& path, const MediaMetaData& record,
                                        MediaFileError* error) {
  MediaFileError ignored;
  // From here on error is non-null, whatever the caller passed.
  if (!error) error = &ignored;
  // Everything that can be refused is refused before a copy is made.
  if (!tagloom::checkWritable(path, error)) return false;
  tagloom::Picture picture;
  const bool withPicture = !record.artworkPath.isEmpty();
  if (withPicture && !tagloom::loadPicture(record.artworkPath, &picture, error)) return false;
  // The format follows the original path, not the name of the copy.
  const tagloom::TagFormat format = tagloom::tagFormatForPath(path);
  return tagloom::replaceWithEditedCopy(
      path,
      [&](const QString& copy, MediaFileError* why) {
        return tagloom::writeTags(copy, format, record, withPicture ? &picture : nullptr, why);
      },
      error);
}
