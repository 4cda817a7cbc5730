#pragma once
// Block-device events from udev (added, removed, changed: a disc inserted
// or ejected is a "change" of its drive), read from udev's netlink monitor
// in the event loop. Inactive where udev cannot be reached.

#include <QObject>
#include <QString>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace platform {

class UdevBlockWatcher : public QObject {
  Q_OBJECT

 public:
  explicit UdevBlockWatcher(QObject* parent = nullptr);
  ~UdevBlockWatcher() override;
  bool isWatching() const { return notifier_ != nullptr; }

 signals:
  // action: "add", "remove", "change", ...; name: "sdb1", "sr0".
  void blockDeviceEvent(const QString& action, const QString& name);

 private:
  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
