#pragma once
// Unpacks an archive, chosen by its last extension:
//   "zip" zip; "tar" tar; "gz", "tgz" gzip-compressed tar;
//   "bz2", "tbz", "bz" bzip2-compressed tar.
// targetPath() = the archive path without its last extension (update.tar.gz
// unpacks into update.tar beside it). A target that already exists is never
// replaced: the unpacking then fails.

#include <functional>

#include "ExtractBase.h"

class ExtractArchive : public ExtractBase {
 public:
  ExtractArchive(const QString& archivePath, std::function<void(ExtractArchive*)> result);
  ~ExtractArchive() override;

  // False, with nothing reported, for no extension or one outside the table.
  bool extract() override;
  QString archivePath() const { return sourcePath(); }

  // The unpacking kind of a path by its last extension; empty when none.
  static QString typeForPath(const QString& path);

 protected:
  void deliverResult() override;

 private:
  std::function<void(ExtractArchive*)> result_;
};
