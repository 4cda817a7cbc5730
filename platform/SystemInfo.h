#pragma once
// Facts about the machine and the running system: processor counts, a
// stable machine identifier, the system's version, the model and host names.

#include <QByteArray>
#include <QString>

namespace platform {

class SystemInfo {
 public:
  struct OsVersion {
    bool known = false;  // major/minor/patch were read from the system
    int major = 0;
    int minor = 0;
    int patch = 0;
    QString versionText;    // the system's version as it writes it ("12", "22.04")
    QString displayText;    // "Debian GNU/Linux 12 (bookworm)"
    QString kernelRelease;  // "6.1.0-18-amd64"
  };

  // Physical processor cores (hyper-threads not counted); 0 when unknown,
  // so that callers apply their own default.
  static int physicalCoreCount();
  // Logical processors online; -1 when unknown.
  static int logicalCoreCount();
  // The machine's identifier (/etc/machine-id) as an upper-case UUID
  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; empty when there is none.
  static QString machineIdentifier();
  // The version of the system from os-release, falling back to the kernel's.
  static OsVersion osVersion();
  // The machine's product name; "unknown" when the firmware gives none.
  static QString model();
  static QString hostName();

  // The readers behind the operations above, taking their sources.
  // cpuFolder is laid out as /sys/devices/system/cpu.
  static int physicalCoreCountFromSysfs(const QString& cpuFolder);
  static int physicalCoreCountFromCpuInfo(const QByteArray& cpuinfo);
  static QString machineIdentifierFromText(const QByteArray& text);
  static OsVersion osVersionFrom(const QByteArray& osRelease, const QString& kernelRelease);
};

}  // namespace platform
