#include "OVHPUploadCollectData.h"

#include "StandInLog.h"

void OVHPUploadCollectData::uploadZipFiles() {
  StandInLog::note("OVHPUploadCollectData", "uploadZipFiles");
}

void OVHPUploadCollectData::uploadCurrentData(const QString& productId, const QString& version) {
  StandInLog::note("OVHPUploadCollectData", "uploadCurrentData", {productId, version});
}
