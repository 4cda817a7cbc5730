#pragma once
// Passes a DiskListener's events on to its own delegate for the disks
// that pass isItemValid() (the base filter: disks with a mounted volume).
// An update of a disk that newly passes is an addition, of one that no
// longer passes a removal.

#include <QList>
#include <memory>

#include "DiskListenerDelegate.h"

class DiskItem;
class DiskListener;

class DiskFilter : public DiskListenerDelegate {
 public:
  // nullptr unless both are given; registers with the listener.
  static std::unique_ptr<DiskFilter> initWithDiskListener(DiskListener* listener,
                                                          DiskListenerDelegate* delegate);
  ~DiskFilter() override;  // leaves the listener's delegates
  DiskFilter(const DiskFilter&) = delete;
  DiskFilter& operator=(const DiskFilter&) = delete;

  QList<std::shared_ptr<DiskItem>> filteredItems() const;
  virtual bool isItemValid(const std::shared_ptr<DiskItem>& item) const;

  void didAddDisk(const std::shared_ptr<DiskItem>& item) override;
  void didRemoveDisk(const std::shared_ptr<DiskItem>& item) override;
  void didUpdateDisk(const std::shared_ptr<DiskItem>& item) override;

 protected:
  DiskFilter(DiskListener* listener, DiskListenerDelegate* delegate);
  void attach();
  template <typename Filter>
  static std::unique_ptr<Filter> make(DiskListener* listener, DiskListenerDelegate* delegate) {
    if (!listener || !delegate) return nullptr;
    std::unique_ptr<Filter> filter(new Filter(listener, delegate));
    filter->attach();
    return filter;
  }

 private:
  bool contains(const std::shared_ptr<DiskItem>& item) const;

  DiskListener* listener_;
  DiskListenerDelegate* delegate_;
  QList<std::shared_ptr<DiskItem>> filteredItems_;
};
