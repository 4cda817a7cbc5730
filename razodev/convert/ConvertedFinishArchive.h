#pragma once
// The files the converted lists keep: the archive of each list (a keyed
// archive whose root is the array of the list's records, newest first) and
// the folder their thumbnails are moved into.
//
//   archives     <library folder>/ConverterFinishItem.plist (Convert page)
//                <library folder>/EditFinishItem.plist      (Edit page)
//   library      "Library/Application Support/Zadovizo/Razodev" under the home
//                folder, mapped onto the XDG data folder
//   thumbnails   "Library/Application Support/Razodev/Thumbnail", mapped alike
//
// Loading and saving of both lists take one process-wide lock, so a list
// never reads an archive that the other is half-way through replacing.
// Writes go to a temporary file in the same folder that is flushed to disk
// and then renamed over the archive: a crash mid-write leaves the previous
// archive whole. An archive that cannot be read is renamed aside
// ("<name>.damaged-<time>") so that the next save cannot overwrite what a
// user might still recover, and the list starts empty.

#include <QMutex>
#include <QString>
#include <QVariantList>

class ConvertedFinishArchive {
 public:
  static const QString kConverterArchiveName;  // "ConverterFinishItem.plist"
  static const QString kEditArchiveName;       // "EditFinishItem.plist"

  static QString libraryFolder();
  static QString archivePath(const QString& archiveName);
  static QString thumbnailFolder();

  // The lock shared by every load and save of both lists.
  static QMutex& archiveLock();

  // The root array of the archive at `path`: empty when there is no file;
  // when the file is not a readable keyed archive holding an array, the file
  // is renamed aside (the new name goes to `setAsidePath` when given), a line
  // is logged, and the answer is empty. Takes the archive lock.
  static QVariantList load(const QString& path, QString* setAsidePath = nullptr);

  // Replaces the archive at `path` with `root` (an array of archivable
  // records) atomically; creates the folder when it is missing. Takes the
  // archive lock. False (and the previous file untouched) on any failure.
  static bool save(const QString& path, const QVariantList& root, QString* error = nullptr);

  // Moves a picture file into the thumbnail folder under its own name
  // (created with the default permissions when missing). True, with the new
  // path in `movedPath`, only when the file is there afterwards.
  static bool moveIntoThumbnailFolder(const QString& picturePath, QString* movedPath);

  // Deletes `path` when, links resolved, it lies inside the thumbnail folder;
  // any other path is left alone. True when a file was deleted.
  static bool deleteThumbnail(const QString& path);
  static bool isInsideThumbnailFolder(const QString& path);
};
