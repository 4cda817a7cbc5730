#pragma once
// Opening the web addresses of the kit's link labels and fields. Addresses
// are handed to the desktop (platform::Workspace, whose opener tests can
// replace) as data; only http and https addresses are opened, anything
// else is refused and logged.

#include <QString>
#include <QUrl>
#include <QVariant>

class LinkOpener {
 public:
  LinkOpener() = delete;

  // True for a valid http or https address with a host.
  static bool isOpenable(const QUrl& url);
  // Opens the address through the desktop; false (and a log line) when it
  // is refused or the desktop did not take it.
  static bool openWebURL(const QUrl& url);
  // A link value of a text (a QUrl or a string) as an address; a string is
  // parsed strictly. An invalid QUrl when there is no value.
  static QUrl urlFromLinkValue(const QVariant& value);
};
