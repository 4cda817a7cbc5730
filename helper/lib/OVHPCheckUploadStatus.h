#pragma once
// Asks the web service for the server's collect switch of each client
// product. Not in this build yet: it only logs.

class OVHPCheckUploadStatus {
 public:
  OVHPCheckUploadStatus() = default;

  void startCheckDataCollectStatus();
};
