#pragma once
// A D-Bus message bus of the test's own: a dbus-daemon started for the test
// on a socket in the test's temporary home, stopped when the object goes.
// Nothing the test sends on it reaches the machine's real buses.

#include <QProcess>
#include <QString>

namespace testsupport {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();  // stops the daemon
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Starts the daemon; false (with the reason in *error) when it cannot.
  bool start(QString* error = nullptr);
  // The bus's address for QDBusConnection::connectToBus(); empty until started.
  QString address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace testsupport
