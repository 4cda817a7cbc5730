/*
 * Keeps a local copy of the udisks2 object tree, keyed by object path, then interface name, then
 * property name. start() subscribes to the bus signals and fills the copy with one blocking call;
 * after that the three slots apply each signal to it and emit changed. Slots ignore messages with
 * too few arguments and objects they do not know, except that an added interface creates its
 * object. The static text helpers decode property values whether or not Qt has already
 * demarshalled them.
 */
#include "UDisks2Objects.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QtDebug>

using UDisks2InterfaceMap = QMap<QString, QVariantMap>;
using UDisks2ObjectMap = QMap<QDBusObjectPath, UDisks2InterfaceMap>;
// The aliases are needed here: the comma in a bare QMap<K, V> would split it into two macro
// arguments.
Q_DECLARE_METATYPE(UDisks2InterfaceMap)
Q_DECLARE_METATYPE(UDisks2ObjectMap)

namespace platform {

namespace {
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
constexpr int kCallTimeoutMs = 10000;

// The static initialiser runs the registration once per process, however many objects are
// constructed. Without it qdbus_cast could not demarshal the nested maps.
void registerTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<UDisks2InterfaceMap>();
    qDBusRegisterMetaType<UDisks2ObjectMap>();
    return true;
  }();
  (void)done;
}

bool isArgument(const QVariant& v) { return v.metaType() == QMetaType::fromType<QDBusArgument>(); }

// Values in a{sv} arrive demarshalled for simple types; containers and
// structures stay QDBusArgument until cast.
QVariantMap plainMap(const QVariant& v) {
  if (isArgument(v)) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}
}  // namespace

const QString UDisks2Objects::kService = QStringLiteral("org.freedesktop.UDisks2");
const QString UDisks2Objects::kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString UDisks2Objects::kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString UDisks2Objects::kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString UDisks2Objects::kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Asks the bus daemon only, so it does not start udisks2. A failed ListActivatableNames call gives
// an empty list or one without the name, and so false.
bool UDisks2Objects::serviceRuns(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(kService)) return true;
  // udisks2 is usually started on demand.
  const QStringList activatable = bus.interface()
                                      ->call(QStringLiteral("ListActivatableNames"))
                                      .arguments()
                                      .value(0)
                                      .toStringList();
  return activatable.contains(kService);
}

UDisks2Objects::UDisks2Objects(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
  registerTypes();
}

UDisks2Objects::~UDisks2Objects() {
  // Each disconnect has to repeat the service, path, interface, signal and slot that start() used,
  // or it matches no subscription.
  bus_.disconnect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                  SLOT(onInterfacesAdded(QDBusMessage)));
  bus_.disconnect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(onInterfacesRemoved(QDBusMessage)));
  bus_.disconnect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
}

bool UDisks2Objects::start() {
  if (!bus_.isConnected()) return false;
  // Subscribed before the objects are read, so no change falls between.
  bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
               SLOT(onInterfacesAdded(QDBusMessage)));
  bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
               SLOT(onInterfacesRemoved(QDBusMessage)));
  // The empty path matches every object of the service, so one subscription covers them all; the
  // slot tells them apart by message.path().
  bus_.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
               SLOT(onPropertiesChanged(QDBusMessage)));
  const QDBusMessage call = QDBusMessage::createMethodCall(kService, kRoot, kObjectManager,
                                                           QStringLiteral("GetManagedObjects"));
  // Blocks the calling thread for up to ten seconds. Signals that arrive meanwhile reach the slots
  // later, through the event loop.
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    qWarning() << "udisks2 GetManagedObjects failed:" << reply.errorMessage();
    return false;
  }
  const UDisks2ObjectMap all =
      qdbus_cast<UDisks2ObjectMap>(reply.arguments().at(0).value<QDBusArgument>());
  for (auto it = all.begin(); it != all.end(); ++it) objects_[it.key().path()] = it.value();
  emit changed();
  return true;
}

void UDisks2Objects::onInterfacesAdded(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  const QString path = args[0].value<QDBusObjectPath>().path();
  const UDisks2InterfaceMap added = qdbus_cast<UDisks2InterfaceMap>(args[1].value<QDBusArgument>());
  // operator[] creates the entry for a new path. For a known one the new interfaces are merged in,
  // since udisks2 also sends this signal when an existing object gains an interface, for example
  // Filesystem after formatting.
  Interfaces& object = objects_[path];
  for (auto it = added.begin(); it != added.end(); ++it) object[it.key()] = it.value();
  emit changed();
}

void UDisks2Objects::onInterfacesRemoved(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  const QString path = args[0].value<QDBusObjectPath>().path();
  auto it = objects_.find(path);
  if (it == objects_.end()) return;
  for (const QString& name : args[1].toStringList()) it->remove(name);
  // An object lives only as long as it has an interface, so unplugging a disk leaves no empty
  // entry behind.
  if (it->isEmpty()) objects_.erase(it);
  emit changed();
}

void UDisks2Objects::onPropertiesChanged(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  auto it = objects_.find(message.path());
  if (it == objects_.end()) return;
  const QString interface = args[0].toString();
  // An interface is never created from a property change, because readers take the presence of its
  // key as proof that the object has it.
  if (!it->contains(interface)) return;
  QVariantMap& props = (*it)[interface];
  const QVariantMap changedProps = plainMap(args[1]);
  // Only the named properties are overwritten; the others keep their values. Invalidated names are
  // removed afterwards, so a name in both lists ends up absent.
  for (auto p = changedProps.begin(); p != changedProps.end(); ++p) props[p.key()] = p.value();
  // Invalidated properties carry no value; they are dropped, and read as
  // absent until the next change reports them.
  for (const QString& name : args.value(2).toStringList()) props.remove(name);
  emit changed();
}

QString UDisks2Objects::bytesText(const QVariant& value) {
  QByteArray bytes;
  if (isArgument(value)) {
    bytes = qdbus_cast<QByteArray>(value.value<QDBusArgument>());
  } else {
    bytes = value.toByteArray();
  }
  // udisks2 sends paths with their terminating NUL. "/dev/sda1" arrives as 10 bytes with the NUL
  // at index 9 and is cut to 9; left in, it would become part of the text and spoil comparisons
  // and file names.
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  return QFile::decodeName(bytes);
}

QStringList UDisks2Objects::bytesTextList(const QVariant& value) {
  QList<QByteArray> list;
  if (isArgument(value)) {
    list = qdbus_cast<QList<QByteArray>>(value.value<QDBusArgument>());
  } else {
    list = value.value<QList<QByteArray>>();
  }
  QStringList out;
  for (QByteArray b : list) {
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0) b.truncate(nul);
    // Empty entries are dropped, so a caller taking the first element gets a real path.
    if (!b.isEmpty()) out << QFile::decodeName(b);
  }
  return out;
}

// An absent property is an invalid QVariant and yields an empty string, which is distinct from the
// "/" udisks2 sends for no object.
QString UDisks2Objects::objectPathText(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return value.value<QDBusObjectPath>().path();
  return value.toString();
}

}  // namespace platform
