#pragma once
// What the hover action strip of a finished-file row reports: 1 delete,
// 2 convert, 3 add to the edit list (transfer), 4 resume conversion,
// 5 pause conversion, 6 stop conversion. Optional.

class DownloadedActionDelegate {
 public:
  virtual ~DownloadedActionDelegate() = default;
  virtual void downloadedActionChangedWithType(int type) { (void)type; }
};
