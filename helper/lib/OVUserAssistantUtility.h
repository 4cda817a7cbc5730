#pragma once
// Small facts about this computer for error reports, and the optional test
// observer.

#include <QString>
#include <QStringList>

class OVUserAssistantUtility {
 public:
  OVUserAssistantUtility() = delete;
  // The os-release text ("" when none can be read).
  static QString systemName();
  // The first preferred language of the user, "" when none.
  static QString systemLanguage();
  // The first IPv4 address of the interface of the default route; "error".
  static QString ipAddress();
  // The interface of the default route from a /proc/net/route text; "" when none.
  static QString defaultRouteInterface(const QByteArray& routeTable);

  // The test observer: when the Info.plist flag "DemoTestMode" is on and a
  // local socket named name listens, message lines ("<selector> <argument>")
  // are sent to it; otherwise nothing is sent. True when delivered.
  static bool demoDelegate4(const QString& name, const QString& selector, const QString& argument);
  static constexpr const char* kObserverName = "UserAssistantErrorLogForMac";
};
