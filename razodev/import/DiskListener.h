#pragma once
// Watches the machine's disks on a thread of its own (with an event loop)
// and keeps one DiskItem per disk; delegates hear of disks being added,
// removed and updated, on that thread.
//
// Locks: the disk set, the delegate list and the filters' sets are guarded
// by process-wide re-entrant locks; delegates are called on snapshots,
// outside the locks. removeDelegate() waits for a delivery running on the
// listener thread, so a delegate that has removed itself is not called
// again and may be destroyed.

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "DiskDescription.h"

class DiskItem;
class DiskListenerDelegate;
class QObject;
class QThread;
namespace platform {
class DiskMonitor;
}

class DiskListener {
 public:
  DiskListener();
  ~DiskListener();  // stops the listener
  DiskListener(const DiskListener&) = delete;
  DiskListener& operator=(const DiskListener&) = delete;

  // Starts the thread and the session on it (waits until the session runs).
  void startListener();
  // Ends the session on the thread (waiting) and the thread.
  void stopListener();
  bool isStarted() const;

  // Kept but without effect, as before.
  bool autoAddPerviousDisk() const { return autoAddPreviousDisk_; }
  void setAutoAddPerviousDisk(bool value) { autoAddPreviousDisk_ = value; }

  void addDelegate(DiskListenerDelegate* delegate);
  void removeDelegate(DiskListenerDelegate* delegate);
  std::vector<DiskListenerDelegate*> delegates() const;
  QList<std::shared_ptr<DiskItem>> diskItems() const;
  std::shared_ptr<DiskItem> diskItemForDiskRef(const platform::DiskDescription& disk) const;

  // The listener thread while started (tests), else nullptr.
  QThread* listenThread() const { return listenThread_; }

  // The three disk events; called on the listener thread.
  void diskAdded(const platform::DiskDescription& disk);
  void diskRemoved(const platform::DiskDescription& disk);
  void diskDescriptionUpdated(const platform::DiskDescription& disk, const QStringList& keys);

 private:
  void _startSession();
  void _stopSession();
  enum class Event { Add, Remove, Update };
  void tellDelegates(Event event, const std::shared_ptr<DiskItem>& item);

  bool autoAddPreviousDisk_ = false;
  QThread* listenThread_ = nullptr;
  QObject* threadContext_ = nullptr;  // lives on the listener thread
  std::unique_ptr<platform::DiskMonitor> daSession_;
  std::vector<DiskListenerDelegate*> delegates_;
  QList<std::shared_ptr<DiskItem>> diskItems_;
};
