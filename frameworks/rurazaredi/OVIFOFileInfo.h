#pragma once
// A DVD-Video source read with libdvdread: a folder holding VIDEO_TS (or the
// VIDEO_TS folder, or one of its IFO/VOB/BUP files), an ISO image, a mounted
// disc or an optical drive device. One program per title, with chapters,
// audio and subpicture streams and their languages.

#include "OVMediaFileInfo.h"

class OVIFOFileInfo : public OVMediaFileInfo {
 public:
  // Reads the DVD's information files. Always answers an object; isValid()
  // is false (with errorString()) when the path holds no readable DVD-Video.
  static std::shared_ptr<OVIFOFileInfo> initWithDVDPath(const QString& path);

  bool isDiskDVD() const override { return diskDVD_; }
  bool isDVD() const override { return true; }
  bool isISOImage() const { return isoImage_; }

  QString dvdPath() const { return dvdPath_; }          // what libdvdread opened
  QString volumeLabel() const { return volumeLabel_; }  // "" when unknown

  // The path of a title as items carry it: "<dvd path>:<title number>".
  QString titlePath(int titleNumber) const;

  void setDiskDVD(bool v) { diskDVD_ = v; }
  void setISOImage(bool v) { isoImage_ = v; }
  void setDVDPath(const QString& v) { dvdPath_ = v; }
  void setVolumeLabel(const QString& v) { volumeLabel_ = v; }

 private:
  bool diskDVD_ = false;
  bool isoImage_ = false;
  QString dvdPath_;
  QString volumeLabel_;
};

using OVIFOFileInfoPtr = std::shared_ptr<OVIFOFileInfo>;
