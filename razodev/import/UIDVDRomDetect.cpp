/*
 * Follows optical drives through a platform monitor and tells delegates when a disc is mounted or
 * gone. The monitor's signals lead to the drDevice methods, which compare each report with the
 * stored state and call tellNewDVD or tellDVDQuit on a real change. arrDevices_ and
 * arrDevicesState_ run in parallel, one index for one drive, with state 1 for a disc on its way in
 * or present and 0 otherwise. arrDVDList_ holds the announced mount paths, and dicDVDList_ finds
 * such a path by the drive's serial number.
 */
#include "UIDVDRomDetect.h"

#include "IM_Logger.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "UIDVDRomDetectDelegate.h"

using platform::OpticalDeviceInfo;
using platform::OpticalDeviceStatus;

namespace {
const char* mediaStateText(OpticalDeviceStatus::MediaState state) {
  switch (state) {
    case OpticalDeviceStatus::MediaState::None:
      return "none";
    case OpticalDeviceStatus::MediaState::InTransition:
      return "in transition";
    case OpticalDeviceStatus::MediaState::Present:
      return "present";
  }
  // Reached only by a value outside the named states.
  return "unknown";
}
}  // namespace

UIDVDRomDetect& UIDVDRomDetect::defaultDVDRomDetect() {
  // The static's initialiser runs once, even with several threads calling. The lambda inside
  // writes to d by reference, so it has to finish before d is returned. The object is never
  // deleted here.
  static UIDVDRomDetect* detect = [] {
    UIDVDRomDetect* d = nullptr;
    // Made on the main thread: the monitor reports where it lives.
    platform::MainThread::run([&d] { d = new UIDVDRomDetect; }, true);
    return d;
  }();
  return *detect;
}

UIDVDRomDetect::UIDVDRomDetect() {
  IM_Logger::share().info("DVDRomDetect init");
  restartMonitor();
}

UIDVDRomDetect::~UIDVDRomDetect() = default;

void UIDVDRomDetect::restartMonitor() {
  // The old monitor goes first, so none of its signals can refill the lists cleared below.
  // Clearing tells no delegate; a disc that the new monitor reports as mounted is announced
  // afresh.
  monitor_.reset();
  mainDRDevice_.reset();
  arrDevices_.clear();
  arrDevicesState_.clear();
  arrDVDList_.clear();
  dicDVDList_.clear();
  monitor_ = platform::OpticalDeviceMonitor::create();
  // Without a monitor the lists stay empty and no disc is reported.
  if (!monitor_) return;
  using M = platform::OpticalDeviceMonitor;
  // Connected before start, so that reports made while starting are not lost.
  connect(monitor_.get(), &M::deviceAppeared, this, &UIDVDRomDetect::drDeviceDidAppeared);
  connect(monitor_.get(), &M::deviceStatusChanged, this, &UIDVDRomDetect::drDeviceDidChangeStatus);
  connect(monitor_.get(), &M::deviceDisappeared, this, &UIDVDRomDetect::drDeviceDidDisappeared);
  if (!monitor_->start())
    IM_Logger::share().error("DVDRomDetect: the drive monitor could not start");
}

void UIDVDRomDetect::addDVDDelegate(UIDVDRomDetectDelegate* delegate) {
  // Null and repeated delegates are dropped, so an entry is called once for a disc.
  if (delegate && !delegateArray_.contains(delegate)) delegateArray_.append(delegate);
}

void UIDVDRomDetect::removeDvdDelegate(UIDVDRomDetectDelegate* delegate) {
  delegateArray_.removeAll(delegate);
}

int UIDVDRomDetect::indexOfDevice(const OpticalDeviceInfo& device) const {
  for (qsizetype i = arrDevices_.size() - 1; i >= 0; --i) {
    // Drives are told apart by name alone here, while discs are filed under the serial number.
    if (arrDevices_[i].name == device.name) return int(i);
  }
  return -1;
}

void UIDVDRomDetect::drDeviceDidAppeared(const OpticalDeviceInfo& device) {
  IM_Logger::share().info("drDeviceDidAppeared in");
  if (indexOfDevice(device) < 0) {
    // Both lists grow together to keep their indexes matched. A drive that appears again keeps its
    // entry and state.
    arrDevices_.append(device);
    arrDevicesState_.append(0);
  }
  if (device.internal) mainDRDevice_ = device;
}

void UIDVDRomDetect::drDeviceDidChangeStatus(const OpticalDeviceInfo& device,
                                             const OpticalDeviceStatus& status) {
  IM_Logger::share().info("drDeviceDidChangeStatus");
  IM_Logger::share().info("Device status: busy %d, media %s, mount %s", int(status.busy),
                          mediaStateText(status.mediaState), qUtf8Printable(status.mountPath));
  int index = indexOfDevice(device);
  if (index < 0) {
    // A status before the appearance: the device is taken on here.
    drDeviceDidAppeared(device);
    index = indexOfDevice(device);
  }
  beforeState_ = arrDevicesState_[index];
  // A busy drive changes nothing; the next report that is not busy is judged against the same
  // stored state.
  if (status.busy) return;

  switch (status.mediaState) {
    case OpticalDeviceStatus::MediaState::InTransition:
      if (beforeState_ == 0) {
        beforeState_ = 1;
        arrDevicesState_[index] = 1;
        IM_Logger::share().info("DVD is inserted to  the CD-ROM\n");
      }
      break;
    case OpticalDeviceStatus::MediaState::Present: {
      IM_Logger::share().info("mountPath = %s", qUtf8Printable(device.devicePath));
      const QString path = status.mountPath;
      // An empty path means there is no mount to announce yet, and a known path has been announced
      // already. So the reports in transition, present without a path, present with a path and the
      // same again lead to one announcement, at the third.
      if (path.isEmpty() || arrDVDList_.contains(path)) break;
      beforeState_ = 1;
      arrDevicesState_[index] = 1;
      arrDVDList_.append(path);
      IM_Logger::share().info("[self getDVDPath:currentDevice] = %s", qUtf8Printable(path));
      dicDVDList_.insert(device.serialNumber, path);
      IM_Logger::share().info(device.internal ? "Internal CD-ROM now has a content!!!!!\n"
                                              : "External CD-ROM now has a content!!!!!\n");
      tellNewDVD(path);
      break;
    }
    case OpticalDeviceStatus::MediaState::None: {
      // Only an announced disc can leave: the serial number needs a path on file and the state
      // must be 1. Repeated empty reports therefore end here.
      if (!dicDVDList_.contains(device.serialNumber) || beforeState_ != 1) break;
      // Copied out, because the entry is removed before the delegates are told.
      const QString path = dicDVDList_.value(device.serialNumber);
      // Observers of this notification run while the lists still hold the disc; the delegates are
      // told after it is taken out.
      platform::NotificationCenter::defaultCenter().postNotificationName(
          QStringLiteral("dvdIsOut"), QVariant(), QVariantMap{{QStringLiteral("DVDPath"), path}});
      beforeState_ = 0;
      arrDevicesState_[index] = 0;
      arrDVDList_.removeAll(path);
      dicDVDList_.remove(device.serialNumber);
      IM_Logger::share().info("DVD exit the CD-ROM\n");
      IM_Logger::share().info("quit dvd path = %s", qUtf8Printable(path));
      tellDVDQuit(path);
      break;
    }
  }
}

void UIDVDRomDetect::drDeviceDidDisappeared(const OpticalDeviceInfo& device) {
  // A drive that goes away without an announced disc has nothing to report. With one, the
  // delegates are told, but dvdIsOut is not posted.
  if (!dicDVDList_.contains(device.serialNumber)) return;
  const QString path = dicDVDList_.value(device.serialNumber);
  if (!arrDVDList_.contains(path)) return;
  IM_Logger::share().info("quit dvd path = %s", qUtf8Printable(path));
  tellDVDQuit(path);
  arrDVDList_.removeAt(arrDVDList_.lastIndexOf(path));
  dicDVDList_.remove(device.serialNumber);
  // The drive stays known; a disc seen in it again is announced again.
  const int index = indexOfDevice(device);
  if (index >= 0) arrDevicesState_[index] = 0;
}

void UIDVDRomDetect::tellNewDVD(const QString& path) {
  // Walks a copy, so delegates may add or remove entries during the call. The contains check skips
  // one that was removed meanwhile: if the first delegate removes the second, the second is not
  // called. One added meanwhile waits for the next disc.
  const QList<UIDVDRomDetectDelegate*> listeners = delegateArray_;
  for (UIDVDRomDetectDelegate* d : listeners) {
    if (delegateArray_.contains(d)) d->dvdRomDetectorDidDetectNewDVD(path);
  }
  if (delegate_) delegate_->dvdRomDetectorDidDetectNewDVD(path);
}

void UIDVDRomDetect::tellDVDQuit(const QString& path) {
  // The same copy and check as in tellNewDVD, since a delegate may well remove itself when its
  // disc is gone.
  const QList<UIDVDRomDetectDelegate*> listeners = delegateArray_;
  for (UIDVDRomDetectDelegate* d : listeners) {
    if (delegateArray_.contains(d)) d->dvdRomDetectorDidDetectDVDQuit(path);
  }
  if (delegate_) delegate_->dvdRomDetectorDidDetectDVDQuit(path);
}
