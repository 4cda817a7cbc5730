#pragma once
// Unpacks a disk image: an ISO 9660 image (extension "dmg" or "iso"), read
// in process. Every entry at the image's top is copied to targetPath()
// except symbolic links; an Apple UDIF image (a "koly" trailer in its last
// 512 bytes) cannot be read here and fails with a message saying so.
//
// targetPath() = the image's folder joined with a unique name. The image is
// never mounted: mountPoint() is empty.

#include <functional>

#include "ExtractBase.h"

class ExtractDMG : public ExtractBase {
 public:
  ExtractDMG(const QString& imagePath, std::function<void(ExtractDMG*)> result);
  ~ExtractDMG() override;

  bool extract() override;
  QString dmgPath() const { return sourcePath(); }
  QString mountPoint() const { return QString(); }

  // Whether the file is an Apple UDIF image.
  static bool isUDIFImage(const QString& path);

 protected:
  void deliverResult() override;

 private:
  std::function<void(ExtractDMG*)> result_;
};
