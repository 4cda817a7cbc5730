/*
 * Narrows the base disk filter to volumes that look like a camcorder's, judged by the folders
 * found on them.
 */
#include "AVCHDDiskFilter.h"

#include <QFileInfo>

#include "DiskItem.h"

std::unique_ptr<AVCHDDiskFilter> AVCHDDiskFilter::initWithDiskListener(
    DiskListener* listener, DiskListenerDelegate* delegate) {
  return make<AVCHDDiskFilter>(listener, delegate);
}

bool AVCHDDiskFilter::isCamcorderVolume(const QString& volume) {
  // An empty volume would otherwise turn into paths such as "/DCIM" and test the root of the file
  // system.
  if (volume.isEmpty()) return false;
  for (const char* sub : {"AVCHD/BDMV", "PRIVATE/AVCHD/BDMV", "DCIM"}) {
    if (QFileInfo(volume + QLatin1Char('/') + QLatin1String(sub)).isDir()) return true;
  }
  return false;
}

bool AVCHDDiskFilter::isItemValid(const std::shared_ptr<DiskItem>& item) const {
  return DiskFilter::isItemValid(item) && isCamcorderVolume(item->volumeURL().toLocalFile());
}
