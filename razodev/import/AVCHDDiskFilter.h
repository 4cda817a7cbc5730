#pragma once
// The camcorder filter: a mounted volume holding "AVCHD/BDMV",
// "PRIVATE/AVCHD/BDMV" or "DCIM" as folders.

#include "DiskFilter.h"

class AVCHDDiskFilter : public DiskFilter {
 public:
  static std::unique_ptr<AVCHDDiskFilter> initWithDiskListener(DiskListener* listener,
                                                               DiskListenerDelegate* delegate);
  bool isItemValid(const std::shared_ptr<DiskItem>& item) const override;

  // The camcorder test on a volume path alone.
  static bool isCamcorderVolume(const QString& volumePath);

 private:
  friend class DiskFilter;
  using DiskFilter::DiskFilter;
};
