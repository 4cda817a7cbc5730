#include "OVHPCheckUploadStatus.h"

#include "StandInLog.h"

void OVHPCheckUploadStatus::startCheckDataCollectStatus() {
  StandInLog::note("OVHPCheckUploadStatus", "startCheckDataCollectStatus");
}
