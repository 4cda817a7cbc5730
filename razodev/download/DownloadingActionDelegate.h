#pragma once
// What the hover action strip of a running download reports: 1 delete,
// 2 pause, 3 retry, 4 resume, 5 stop. Optional.

class DownloadingActionDelegate {
 public:
  virtual ~DownloadingActionDelegate() = default;
  virtual void downloadingActionChangedWithType(int type) { (void)type; }
};
