#include "OVMediaFileInfo.h"

#include "MediaProbe.h"

std::shared_ptr<OVMediaFileInfo> OVMediaFileInfo::initWithMediaFilePath(const QString& path,
                                                                        OVMediaFileInfoDelegate* delegate) {
  OVMediaFileInfoPtr info = ProbeMediaFile(path);
  if (delegate) delegate->mediaFileInfoDidFinish(info.get());
  return info;
}

std::shared_ptr<OVMediaFileInfo> OVMediaFileInfo::mediafileInfoAtchildFileIndex(int index) const {
  // The only child of a plain file (and of a DVD, whose titles are its
  // programs) is the file itself.
  if (index < 0 || index >= childFileCount()) return nullptr;
  return std::const_pointer_cast<OVMediaFileInfo>(weak_from_this().lock());
}
