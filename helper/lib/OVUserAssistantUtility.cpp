#include "OVUserAssistantUtility.h"

#include <QFile>
#include <QLocalSocket>
#include <QLocale>
#include <QNetworkInterface>

#include "Bundle.h"

QString OVUserAssistantUtility::systemName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    QFile f(QString::fromLatin1(path));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.read(64 * 1024));
  }
  return QString();
}

QString OVUserAssistantUtility::systemLanguage() {
  return QLocale::system().uiLanguages().value(0);
}

QString OVUserAssistantUtility::defaultRouteInterface(const QByteArray& routeTable) {
  const QList<QByteArray> lines = routeTable.split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> f = lines.at(i).simplified().split(' ');
    // Iface Destination Gateway Flags ...; the default route has destination
    // 0 and mask 0, and is up (flag 1).
    if (f.size() < 8) continue;
    bool ok = false;
    const uint flags = f.at(3).toUInt(&ok, 16);
    if (f.at(1) == "00000000" && f.at(7) == "00000000" && ok && (flags & 1u))
      return QString::fromLatin1(f.at(0));
  }
  return QString();
}

QString OVUserAssistantUtility::ipAddress() {
  QFile route(QStringLiteral("/proc/net/route"));
  if (!route.open(QIODevice::ReadOnly)) return QStringLiteral("error");
  const QString name = defaultRouteInterface(route.readAll());
  if (name.isEmpty()) return QStringLiteral("error");
  const QNetworkInterface iface = QNetworkInterface::interfaceFromName(name);
  for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
    if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) return entry.ip().toString();
  }
  return QStringLiteral("error");
}

bool OVUserAssistantUtility::demoDelegate4(const QString& name, const QString& selector,
                                           const QString& argument) {
  const QVariant flag =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("DemoTestMode"));
  if (!flag.toBool()) return false;
  QLocalSocket socket;
  socket.connectToServer(name, QIODevice::WriteOnly);
  if (!socket.waitForConnected(200)) return false;
  QByteArray line = selector.toUtf8() + ' ' + argument.toUtf8();
  line.replace('\n', ' ');
  socket.write(line + '\n');
  const bool sent = socket.waitForBytesWritten(200);
  socket.disconnectFromServer();
  return sent;
}
