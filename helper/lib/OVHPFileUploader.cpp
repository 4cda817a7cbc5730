#include "OVHPFileUploader.h"

#include "StandInLog.h"

OVHPFileUploader& OVHPFileUploader::shareFileUploader() {
  static OVHPFileUploader* instance = new OVHPFileUploader;
  return *instance;
}

void OVHPFileUploader::uploadFile(const QString& url, const QString& filePath) {
  StandInLog::note("OVHPFileUploader", "uploadFile", {url, filePath});
}
