#include "DiskFilter.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

#include "DiskItem.h"
#include "DiskListener.h"

namespace {
QRecursiveMutex& itemsLock() {
  static QRecursiveMutex m;
  return m;
}
}  // namespace

std::unique_ptr<DiskFilter> DiskFilter::initWithDiskListener(DiskListener* listener,
                                                             DiskListenerDelegate* delegate) {
  return make<DiskFilter>(listener, delegate);
}

DiskFilter::DiskFilter(DiskListener* listener, DiskListenerDelegate* delegate)
    : listener_(listener), delegate_(delegate) {}

void DiskFilter::attach() { listener_->addDelegate(this); }

DiskFilter::~DiskFilter() {
  if (listener_) listener_->removeDelegate(this);
}

QList<std::shared_ptr<DiskItem>> DiskFilter::filteredItems() const {
  QMutexLocker lock(&itemsLock());
  return filteredItems_;
}

bool DiskFilter::isItemValid(const std::shared_ptr<DiskItem>& item) const {
  return item && !item->volumeURL().isEmpty();
}

bool DiskFilter::contains(const std::shared_ptr<DiskItem>& item) const {
  QMutexLocker lock(&itemsLock());
  return filteredItems_.contains(item);
}

void DiskFilter::didAddDisk(const std::shared_ptr<DiskItem>& item) {
  if (!isItemValid(item)) return;
  {
    QMutexLocker lock(&itemsLock());
    if (!filteredItems_.contains(item)) filteredItems_.append(item);
  }
  delegate_->didAddDisk(item);
}

void DiskFilter::didRemoveDisk(const std::shared_ptr<DiskItem>& item) {
  {
    QMutexLocker lock(&itemsLock());
    if (!filteredItems_.removeOne(item)) return;
  }
  delegate_->didRemoveDisk(item);
}

void DiskFilter::didUpdateDisk(const std::shared_ptr<DiskItem>& item) {
  if (!contains(item)) {
    didAddDisk(item);
  } else if (isItemValid(item)) {
    delegate_->didUpdateDisk(item);
  } else {
    didRemoveDisk(item);
  }
}
