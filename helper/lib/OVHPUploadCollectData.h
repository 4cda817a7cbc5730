#pragma once
// Uploads the collected usage data of the client products (archives of the
// data rooms). Not in this build yet: every operation only logs.

#include <QString>

class OVHPUploadCollectData {
 public:
  OVHPUploadCollectData() = default;

  // Uploads the archives left from earlier runs.
  void uploadZipFiles();
  // Uploads one product version's current data at once.
  void uploadCurrentData(const QString& productId, const QString& version);
};
