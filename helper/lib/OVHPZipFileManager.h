#pragma once
// Builds the archive of one product version's folder for upload and keeps it
// under the size cap by giving up data: first the custom strings, then the
// oldest day files of counters.

#include <QString>
#include <QStringList>

class OVHPZipFileManager {
 public:
  // The archive of the product folder in the "RoomLanuch" folder (created
  // when missing); false, and no archive left, when it cannot be built or
  // holds no data. With added, the paths (relative to the product folder)
  // of the files the archive holds.
  bool zipSingleProductFiles(const QString& productFolder, const QString& productId,
                             const QString& version, QStringList* added = nullptr) const;
  // The archive path that zipSingleProductFiles writes.
  static QString zipFilePath(const QString& productId, const QString& version);

  // Every file with an extension below folder, under its relative path. When
  // it is larger than OVHPConfig::dataMaxFileSize(), custom strings and then
  // the oldest day files are deleted and the archive made again, until it
  // fits or no data is left (then false). false when neither "data" nor
  // "custom" holds a file. With added, the relative paths the archive holds.
  bool createZipFile(const QString& folder, const QString& zipFilePath,
                     QStringList* added = nullptr) const;
  // false for an empty path, else whether a file lies anywhere below folder.
  static bool hasData(const QString& folder);
  // Deletes the oldest day files of dataFolder for an archive that is too
  // large: round((S - 1) * n / S) of them (S the archive's size in MiB, n
  // the number of files), but at least one. Returns how many went.
  static int deleteTheOldestFiles(const QString& dataFolder, const QString& zipFilePath);
  // round((size - reference) * (count / size)).
  static int calculateToDeleteFiles(int count, double fileSizeMiB, double referenceMiB);
  // Oldest first by the day stamp of the name ("yy.MM.dd" + 4-character
  // extension); names without a stamp after all dated ones.
  static bool fileSort(const QString& a, const QString& b);
};
