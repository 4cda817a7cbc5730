#pragma once
// Told by the web front what an upload-status answer said for a product:
// status 1 (uploads open) or 2 (closed).

class OVHPCheckUploadStatusResponseParser;

class CheckProductStatusDelegate {
 public:
  virtual ~CheckProductStatusDelegate() = default;
  virtual void checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser*, int) {}
};
