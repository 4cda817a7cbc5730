/*
 * Gathers cookies from several text forms into one list and builds the Cookie header for a given
 * address from it. Every form is parsed into QNetworkCookie objects that pass through add(), which
 * completes them and keeps one per name, domain and path. headerFor() leaves the matching to Qt's
 * cookie jar.
 */
#include "VDCookies.h"
#include "DateTimeZones.h"

#include <QDateTime>
#include <QNetworkCookieJar>
#include <QStringList>
#include <optional>

namespace {

// "a=1; b=2" as name and value pairs (text without "=" is not a cookie).
QList<std::pair<QByteArray, QByteArray>> pairsOf(const QString& text) {
  QList<std::pair<QByteArray, QByteArray>> out;
  for (const QString& part : text.split(QLatin1Char(';'))) {
    // The first "=" divides, so "t=a=b" gives the name t and the value "a=b".
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QByteArray name = part.left(eq).trimmed().toUtf8();
    if (name.isEmpty()) continue;
    out.append({name, part.mid(eq + 1).trimmed().toUtf8()});
  }
  return out;
}

bool isHttps(const QUrl& url) {
  return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void VDCookies::add(QNetworkCookie cookie, const QUrl& url) {
  if (cookie.name().isEmpty()) return;
  // The bare host has no leading dot, so the jar sends such a cookie to that host alone and not to
  // its subdomains.
  if (cookie.domain().isEmpty()) cookie.setDomain(url.host().toLower());
  // Happens when neither the cookie nor the address names a host; it could match nothing.
  if (cookie.domain().isEmpty() || cookie.domain() == QLatin1String(".")) return;
  if (cookie.path().isEmpty()) cookie.setPath(QStringLiteral("/"));
  // The same cookie again (name, domain, path) takes the place of the first.
  for (QNetworkCookie& c : cookies_) {
    if (c.hasSameIdentifier(cookie)) {
      c = cookie;
      return;
    }
  }
  cookies_ << cookie;
}

void VDCookies::addHandOver(const QString& text, const QUrl& page) {
  for (const auto& [name, value] : pairsOf(text)) {
    QNetworkCookie c(name, value);
    // The text carries no attributes, so the page's scheme decides: cookies of an https page are
    // not sent to http addresses.
    c.setSecure(isHttps(page));
    add(c, page);
  }
}

void VDCookies::addSentTo(const QString& header, const QUrl& url) { addHandOver(header, url); }

// Attributes belong to the cookie before them: "a=1; Path=/v; b=2" stores a with the path /v when
// b begins, and b at the final flush. Attributes ahead of the first cookie are ignored.
void VDCookies::addYtDlp(const QString& text, const QUrl& url) {
  std::optional<QNetworkCookie> current;
  const auto flush = [&] {
    if (current) add(*current, url);
    current.reset();
  };
  for (const QString& raw : text.split(QLatin1Char(';'))) {
    const QString part = raw.trimmed();
    if (part.isEmpty()) continue;
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? part : part.left(eq)).trimmed().toLower();
    const QString value = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
    if (key == QLatin1String("secure")) {
      if (current) current->setSecure(true);
    } else if (key == QLatin1String("httponly")) {
      if (current) current->setHttpOnly(true);
    } else if (key == QLatin1String("domain")) {
      if (current) current->setDomain(value.toLower());
    } else if (key == QLatin1String("path")) {
      if (current) current->setPath(value.isEmpty() ? QStringLiteral("/") : value);
    } else if (key == QLatin1String("expires")) {
      bool ok = false;
      // Seconds since 1970; anything else, or 0, leaves a cookie without an expiry date.
      const qint64 seconds = value.toLongLong(&ok);
      if (current && ok && seconds > 0)
        current->setExpirationDate(QDateTime::fromSecsSinceEpoch(seconds, kUtcZone));
    } else if (key == QLatin1String("version") || key == QLatin1String("max-age") ||
               key == QLatin1String("samesite") || key == QLatin1String("comment")) {
      // Nothing that says where the cookie goes.
    } else if (eq > 0) {
      flush();
      current = QNetworkCookie(part.left(eq).trimmed().toUtf8(), value.toUtf8());
    }
  }
  flush();
}

QByteArray VDCookies::headerFor(const QUrl& url) const {
  if (cookies_.isEmpty() || url.host().isEmpty()) return {};
  // A new jar for each call, so expiry is judged at the time of asking.
  QNetworkCookieJar jar;
  for (const QNetworkCookie& c : cookies_) jar.insertCookie(c);
  QByteArray header;
  for (const QNetworkCookie& c : jar.cookiesForUrl(url)) {
    if (!header.isEmpty()) header += "; ";
    header += c.toRawForm(QNetworkCookie::NameAndValueOnly);
  }
  return header;
}
