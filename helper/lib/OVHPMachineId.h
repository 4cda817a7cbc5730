#pragma once
// An identifier of this machine that is the helper's own: the HMAC-SHA256,
// keyed by the 128-bit machine id (/etc/machine-id), of a fixed application
// id, so that the machine id itself never leaves the machine. Its first 16
// bytes are marked as a version 4 UUID and written in upper case
// ("XXXXXXXX-XXXX-4XXX-XXXX-XXXXXXXXXXXX").

#include <QByteArray>
#include <QString>

class OVHPMachineId {
 public:
  // The application id the identifier is derived for.
  static constexpr const char* kAppId = "zivezoz-helper-client-id";

  // Null when there is no machine id, or it cannot be read or is not one.
  static QString appSpecificId();
  // The same from the text of a machine-id file (32 hexadecimal digits and
  // an optional line end).
  static QString appSpecificIdFromText(const QByteArray& machineIdText);

  // Reads the machine id from path instead; an empty path restores
  // /etc/machine-id.
  static void setMachineIdPathForTesting(const QString& path);
  static QString machineIdPath();
};
