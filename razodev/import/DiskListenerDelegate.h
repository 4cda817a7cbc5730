#pragma once
// What a DiskListener (and a DiskFilter) tells its delegates. The calls run
// on the listener's thread; a delegate must not wait there for the main
// thread (the main thread may be waiting for the listener, e.g. in
// stopListener()).

#include <memory>

class DiskItem;

class DiskListenerDelegate {
 public:
  virtual ~DiskListenerDelegate() = default;

  virtual void didAddDisk(const std::shared_ptr<DiskItem>& item) { (void)item; }
  virtual void didRemoveDisk(const std::shared_ptr<DiskItem>& item) { (void)item; }
  virtual void didUpdateDisk(const std::shared_ptr<DiskItem>& item) { (void)item; }
};
