/*
 * Forwards udev's block-device events as Qt signals: the constructor sets up a netlink monitor, a
 * socket notifier drains it from the event loop, and the destructor takes both down.
 */
#include "UdevBlockWatcher.h"

#include <libudev.h>

#include <QSocketNotifier>

namespace platform {

UdevBlockWatcher::UdevBlockWatcher(QObject* parent) : QObject(parent) {
  udev_ = udev_new();
  if (!udev_) return;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    // notifier_ stays null here, which is what isWatching() reports; the destructor releases
    // whatever was created.
    return;
  }
  const int fd = udev_monitor_get_fd(monitor_);
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
      const char* action = udev_device_get_action(dev);
      const char* name = udev_device_get_sysname(dev);
      const QString a = QString::fromLatin1(action ? action : "");
      const QString n = QString::fromLocal8Bit(name ? name : "");
      // The action and name strings belong to dev, so they are copied into QStrings before it is
      // released.
      udev_device_unref(dev);
      emit blockDeviceEvent(a, n);
    }
  });
}

UdevBlockWatcher::~UdevBlockWatcher() {
  // The notifier goes first because it watches a descriptor that the monitor owns.
  delete notifier_;
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

}  // namespace platform
