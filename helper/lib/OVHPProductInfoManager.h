#pragma once
// Paths and listings of the usage-record folders. A room (the current one
// being filled, the last one waiting for upload) holds one folder per
// product id, and in it one folder per version: the product folder, with
// "head.xml", "data/<day>.xml" and "custom/<target>/<day>.txt".
//
// Product ids, versions and targets come from client programs and become
// folder names: only names that isUsableName accepts are used ("", ".",
// "..", a "/", a control character or a broken UTF-16 text are refused: the
// operation answers a null path or nothing and touches no file).
//
// roomPath() and lastDataPath() are the rooms when the shared instance was
// made; every other operation reads the settings afresh.

#include <QString>
#include <QStringList>
#include <optional>

class OVHPProductInfoManager {
 public:
  static OVHPProductInfoManager& share();

  QString roomPath() const { return roomPath_; }
  QString lastDataPath() const { return lastDataPath_; }

  // Sub-folders of the current room (one per product id), full paths.
  QStringList readProductList() const;
  // Sub-folders of the last room; nullopt when the last-room setting is empty.
  std::optional<QStringList> readUploadProductList() const;
  // Sub-folders of the folder (a product id's versions).
  QStringList readSingleProductVersionList(const QString& folder) const;
  // The folder's immediate entries that are folders, full paths, by name.
  QStringList topDirectoryList(const QString& folder) const;
  // Every file below the folder, at any depth, whose name has an extension.
  QStringList readDirectoryFileList(const QString& folder) const;
  // readDirectoryFileList of the last room.
  QStringList readLastDataList() const;

  // "<product id>_<version>_<day stamp>.zip".
  QString setZipFileName(const QString& productId, const QString& version) const;
  // "<current room>/<product id>/<version>", created with its parents when
  // missing; null for a refused name or when no room is set.
  QString setProductDataCollectPath(const QString& productId, const QString& version) const;
  // "<product folder>/data", created when missing.
  QString createDataPath(const QString& productFolder) const;
  // "<product folder>/custom/<target>", created when missing; null for a
  // refused target.
  QString createCustomPath(const QString& productFolder, const QString& target) const;
  // Removes the product folder of the current / last room when it exists.
  void deleteProductCurrentRecordData(const QString& productId, const QString& version) const;
  void deleteProductLastRecordData(const QString& productId, const QString& version) const;

  // Whether a name from a client may become one folder name
  // (OVHPComm::isSafePathComponent) and be written faithfully, in a file
  // name as in a document (only XML characters, no lone surrogate).
  static bool isUsableName(const QString& name);
  // "<room>/<product id>/<version>" without touching the disk; null for a
  // refused name or an empty room.
  static QString productFolderIn(const QString& room, const QString& productId,
                                 const QString& version);
  // Joins a folder and a name with one "/".
  static QString joinPath(const QString& folder, const QString& name);

 private:
  OVHPProductInfoManager();
  static void deleteProductFolder(const QString& room, const QString& productId,
                                  const QString& version);

  QString roomPath_;
  QString lastDataPath_;
};
