/*
 * Judges addresses by their text alone, without network access. acceptedUrl handles typed text and
 * hands the parsed URL to isFetchable, which also serves URLs that are already parsed; the other
 * two methods guess from query, path and host.
 */
#include "VDAddress.h"

#include <QUrlQuery>

QUrl VDAddress::acceptedUrl(const QString& address) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return {};
  // Control characters have no place in an address; a tolerant parse would
  // quietly encode them.
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
  const QUrl url(text, QUrl::TolerantMode);
  if (!isFetchable(url)) return {};
  return url;
}

bool VDAddress::isFetchable(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return !url.host().isEmpty();
}

bool VDAddress::looksLikePlaylist(const QUrl& url) {
  const QUrlQuery query(url);
  const QString path = url.path().toLower();
  // A "list" item beside a "v" item means one video opened from within a list, so it does not
  // count here.
  if (query.hasQueryItem(QStringLiteral("list")) && !query.hasQueryItem(QStringLiteral("v")))
    return true;
  // Whole segments are compared: "/sets/x" matches, "/datasets/x" does not.
  for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (segment == QLatin1String("playlist") || segment == QLatin1String("playlists") ||
        segment == QLatin1String("sets") || segment == QLatin1String("album"))
      return true;
  }
  return false;
}

bool VDAddress::isSiteOf(const QUrl& url, const QString& site) {
  const QString name = site.trimmed().toLower();
  if (name.isEmpty()) return false;
  const QString host = url.host().toLower();
  const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (labels.contains(name)) return true;
  // The short-link domains of sites whose name is not one of their labels.
  if (name == QLatin1String("youtube"))
    return host == QLatin1String("youtu.be") || host.endsWith(QLatin1String(".youtu.be"));
  return false;
}
