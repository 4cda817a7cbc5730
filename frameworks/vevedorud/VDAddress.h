#pragma once
// What the engine accepts as an address, and what it can tell of one
// without fetching it.

#include <QString>
#include <QUrl>

class VDAddress {
 public:
  // The address as a URL when it is one the engine may fetch: http or https
  // with a host. Anything else (file://, ftp://, data:, javascript:, a path,
  // text without a scheme) gives an invalid URL.
  static QUrl acceptedUrl(const QString& address);
  static bool isAccepted(const QString& address) { return acceptedUrl(address).isValid(); }
  // Whether a URL handed over by a page (a media, subtitle or picture
  // address) may be fetched: http or https only.
  static bool isFetchable(const QUrl& url);
  // Whether the address looks like a playlist page (by its form only).
  static bool looksLikePlaylist(const QUrl& url);
  // Whether the host of the address belongs to the site ("youtube" for
  // www.youtube.com and youtu.be).
  static bool isSiteOf(const QUrl& url, const QString& site);
};
