#pragma once
// Uploads a file to an address of the platform service as a multipart form.
// Not in this build yet: the upload is only logged.

#include <QString>

class OVHPFileUploader {
 public:
  static OVHPFileUploader& shareFileUploader();

  void uploadFile(const QString& url, const QString& filePath);

 private:
  OVHPFileUploader() = default;
};
