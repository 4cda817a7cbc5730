#pragma once
// Writes zip archives over minizip: each entry deflated at the default level
// and dated by its file's local modification time. The archive is written
// under a temporary name in the same folder and only gets its own name when
// it is closed, so a reader never sees a half archive under that name.
// Entries are copied from their files in pieces (never a whole file in
// memory).

#include <QString>

class ZipArchive {
 public:
  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens a new archive for path (nothing exists under path until
  // CloseZipFile2). false when one is open already or it cannot be made.
  bool CreateZipFile2(const QString& path);
  // Adds the file under the name given (relative, "/" separated).
  bool addFileToZip(const QString& filePath, const QString& newname);
  // Finishes the archive and renames it to the path given at creation
  // (replacing what is there). false when none is open or it fails; the
  // temporary file is then removed.
  bool CloseZipFile2();
  // Drops an open archive without giving it its name.
  void abandon();

  // The temporary name of the archive being written ("" when none).
  QString temporaryPath() const { return tempPath_; }

 private:
  void* zipFile_ = nullptr;
  QString path_;
  QString tempPath_;
};
