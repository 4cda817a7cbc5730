#pragma once
// The udisks2 service's objects as its ObjectManager reports them
// (GetManagedObjects, then InterfacesAdded / InterfacesRemoved and each
// object's PropertiesChanged), kept up to date on the bus connection given.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QVariantMap>

namespace platform {

class UDisks2Objects : public QObject {
  Q_OBJECT

 public:
  using Interfaces = QMap<QString, QVariantMap>;  // interface -> properties

  static const QString kService;     // "org.freedesktop.UDisks2"
  static const QString kBlock;       // "org.freedesktop.UDisks2.Block"
  static const QString kPartition;   // "org.freedesktop.UDisks2.Partition"
  static const QString kFilesystem;  // "org.freedesktop.UDisks2.Filesystem"
  static const QString kDrive;       // "org.freedesktop.UDisks2.Drive"

  // Whether the service runs (or can be started) on the bus.
  static bool serviceRuns(const QDBusConnection& bus);

  explicit UDisks2Objects(const QDBusConnection& bus, QObject* parent = nullptr);
  ~UDisks2Objects() override;

  // Subscribes to the changes and reads the objects; false when the
  // service does not answer.
  bool start();
  const QMap<QString, Interfaces>& objects() const { return objects_; }

  // Property helpers: a byte-string path ("ay", NUL-terminated) as text;
  // a list of them ("aay"); an object path ("o") as text.
  static QString bytesText(const QVariant& value);
  static QStringList bytesTextList(const QVariant& value);
  static QString objectPathText(const QVariant& value);

 signals:
  void changed();

 private slots:
  void onInterfacesAdded(const QDBusMessage& message);
  void onInterfacesRemoved(const QDBusMessage& message);
  void onPropertiesChanged(const QDBusMessage& message);

 private:
  QDBusConnection bus_;
  QMap<QString, Interfaces> objects_;
};

}  // namespace platform
