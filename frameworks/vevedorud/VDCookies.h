#pragma once
// The cookies of a task, each with the hosts and paths it belongs to, and
// the Cookie header they make for one address. The rules are those of
// QNetworkCookieJar: a host-only cookie goes to its own host only, a
// domain cookie (".example.com") to the domain and its subdomains, the
// address's path must lie under the cookie's path, a secure cookie goes over
// https only, an expired one nowhere. Ports play no part.
//
// A plain value, copied into each transfer's plan.

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

class VDCookies {
 public:
  // Cookies handed over with a page ("a=1; b=2", from the browser): without
  // attributes, they are the page host's own (host-only, path "/", secure
  // when the page is https).
  void addHandOver(const QString& text, const QUrl& page);
  // A Cookie header that yt-dlp made for one address: cookies of that
  // address's host, as above.
  void addSentTo(const QString& header, const QUrl& url);
  // yt-dlp's "cookies" field of a format: "a=1; Domain=.example.com; Path=/;
  // Secure; Expires=1767225600; b=2; Domain=www.example.com; ...", each
  // cookie followed by its attributes. A Domain with a leading dot is a
  // domain cookie, one without is host-only (as yt-dlp writes them). A
  // cookie without a Domain belongs to `url`'s host.
  void addYtDlp(const QString& text, const QUrl& url);

  // The Cookie header value for an address; empty when no cookie belongs there.
  QByteArray headerFor(const QUrl& url) const;
  bool isEmpty() const { return cookies_.isEmpty(); }
  QList<QNetworkCookie> cookies() const { return cookies_; }

 private:
  void add(QNetworkCookie cookie, const QUrl& url);
  QList<QNetworkCookie> cookies_;
};
