#pragma once
// Changes of the machine's network: a link going up or down, an address or
// a route added or removed, read from the kernel's routing netlink socket in
// the event loop. Nothing is polled: an idle program that waits for the
// network to come back sleeps until it does. Inactive where the socket
// cannot be opened (isWatching() is then false).

#include <QObject>

class QSocketNotifier;

namespace platform {

class NetworkChangeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit NetworkChangeWatcher(QObject* parent = nullptr);
  ~NetworkChangeWatcher() override;
  bool isWatching() const { return notifier_ != nullptr; }

 signals:
  // Once for each batch of messages read; a burst of changes (an interface
  // coming up with its addresses and routes) may give several.
  void changed();

 private:
  void readMessages();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
