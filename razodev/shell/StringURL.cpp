/*
 * Takes web addresses apart, normalises and compares them by plain text operations, and leaves
 * only the percent encoding to QUrl. httpURL builds the common form, and urlCompare puts both
 * addresses through it and removeHttpPrefix before comparing. isValidURL and urlDomain share the
 * scheme list through knownScheme. decodeURL gathers bytes first and decodes them at the end, with
 * a null result as its sign of failure.
 */
#include "StringURL.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

const char* const kSchemes[] = {"http://", "https://", "ftp://",  "smtp://",
                                "telnet://", "pop3://", "file://"};

const char* const kEndings[] = {"com",  "edu",  "gov",    "int",   "mil",  "net", "org",  "biz",
                                "info", "tv",   "pro",    "name",  "museum", "coop", "aero",
                                "xxx",  "idv",  "top",    "cn",    "hk",   "travel", "uk",
                                "us",   "tw",   "th",     "jp",    "ca",   "de",  "es",   "fr",
                                "pt",   "it",   "html",   "php",   "jps",  "shtml", "asp"};

const char* const kSymbols[] = {"%", ":", ";", ",", "'", "(", ")", "*", "!",
                                "~", "+", "/", "=", "?", "&", "\"", "_"};

// The scheme the lower-cased text begins with, or "" (first match in list order).
QString knownScheme(const QString& lower) {
  for (const char* scheme : kSchemes)
    if (lower.startsWith(QLatin1String(scheme))) return QString::fromLatin1(scheme);
  return QString();
}

// The -1 for anything but a hexadecimal digit lets decodeURL refuse the escape.
int hexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUpperLetter(QChar c) { return c.isUpper() || c.isTitleCase(); }

}  // namespace

QString encodeURI(const QString& text) {
  if (text.isNull()) return QString();
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decodeURL(const QString& text) {
  if (text.isNull()) return QString();
  QString source = text;
  // This has to come before the escapes are decoded, so that "%2B" still yields a real plus sign.
  source.replace(QLatin1Char('+'), QLatin1Char(' '));

  QByteArray bytes;
  bytes.reserve(source.size());
  QString plain;  // characters between escapes, converted to UTF-8 in one go
  auto flushPlain = [&] {
    bytes += plain.toUtf8();
    plain.clear();
  };
  for (qsizetype i = 0; i < source.size(); ++i) {
    const QChar c = source.at(i);
    if (c != QLatin1Char('%')) {
      plain.append(c);
      continue;
    }
    // An escape needs two characters behind the "%"; a text ending in "%4" is refused.
    if (i + 2 >= source.size()) return QString();
    const int hi = hexValue(source.at(i + 1).unicode());
    const int lo = hexValue(source.at(i + 2).unicode());
    if (hi < 0 || lo < 0) return QString();
    // The plain characters gathered so far go out first, which keeps the bytes in text order.
    flushPlain();
    bytes.append(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  flushPlain();

  // Decoding waits until all bytes are there, because one character may span several escapes:
  // "%C3%A9" is the two bytes of "é".
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = decoder.decode(bytes);
  if (decoder.hasError()) return QString();
  // Null means failure to the caller, so an empty result must be empty but not null.
  if (result.isNull()) result = QStringLiteral("");
  return result;
}

QString UTF8URL(const QString& text) {
  if (text.isNull()) return QString();
  // "%" is not among the characters kept, so an existing escape is escaped again: "%20" becomes
  // "%2520".
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'();:@&=+$,/?#")));
}

bool isValidURL(const QString& text) {
  // A known scheme is enough; what follows it is not examined.
  if (!knownScheme(text.toLower().trimmed()).isEmpty()) return true;
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() < 2) return false;
  const QString& last = parts.last();
  if (last.isEmpty()) return false;
  for (const char* ending : kEndings)
    if (last == QLatin1String(ending)) return true;
  return false;
}

QString httpURL(const QString& text) {
  if (text.isNull()) return QString();
  QString address = text;
  const QString lower = text.toLower();
  if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")) &&
      !lower.startsWith(QLatin1String("file://")))
    address = QStringLiteral("http://%1/").arg(text);
  // Needed for addresses that kept their own scheme; the form built above already ends in a slash.
  if (!address.endsWith(QLatin1Char('/'))) address.append(QLatin1Char('/'));
  if (!address.contains(QLatin1String("://www.")))
    address.replace(QLatin1String("://"), QLatin1String("://www."));
  return address;
}

QString urlTitle(const QString& text) {
  QString rest = text;
  if (rest.startsWith(QLatin1String("http://")))
    rest.remove(0, 7);
  else if (rest.startsWith(QLatin1String("https://")))
    rest.remove(0, 8);
  const QStringList parts = rest.split(QLatin1Char('.'));
  if (parts.size() < 2) return text;
  return parts.at(parts.size() - 2);
}

QString urlDomain(const QString& text) {
  if (text.isNull()) return QString();
  const QString lower = text.toLower();
  const QString scheme = knownScheme(lower);
  QString rest = scheme.isEmpty() ? lower : text.mid(scheme.size());
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  if (slash >= 0) rest.truncate(slash);
  return scheme + rest;
}

QString removeHttpPrefix(const QString& text) {
  if (text.startsWith(QLatin1String("http://"))) return text.mid(7);
  if (text.startsWith(QLatin1String("https://"))) return text.mid(8);
  return text;
}

bool urlCompare(const QString& text, const QString& other) {
  if (other.isNull() || text.isNull()) return false;
  return removeHttpPrefix(httpURL(text)).toLower() == removeHttpPrefix(httpURL(other)).toLower();
}

bool isFirstDomain(const QString& text) {
  const QStringList parts = removeHttpPrefix(text).split(QLatin1Char('/'));
  if (parts.size() < 2) return true;
  if (parts.size() > 2) return false;
  // "host/" splits into "host" and an empty part, so a single trailing slash still counts as a
  // bare domain.
  return parts.at(1).isEmpty();
}

QString stringByReplaceSymbolsWithSpace(const QString& text) {
  QString result = text;
  // One space for each symbol, so the length stays the same and neighbouring symbols leave several
  // spaces.
  for (const char* symbol : kSymbols) result.replace(QLatin1String(symbol), QLatin1String(" "));
  return result;
}

QString stringSeparatedByUpperCharacter(const QString& text) {
  if (text.isEmpty()) return text;
  qsizetype start = -1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (isUpperLetter(text.at(i))) {
      start = i;
      break;
    }
  if (start < 0) return text;

  QStringList pieces;
  // Text before the first capital is a piece of its own.
  if (start > 0) pieces << text.left(start).trimmed();
  while (start < text.size()) {
    qsizetype next = text.size();
    for (qsizetype i = start + 1; i < text.size(); ++i)
      if (isUpperLetter(text.at(i))) {
        next = i;
        break;
      }
    // Each capital starts a piece, so "myDVD" becomes "my D V D". Trimming keeps a space already
    // in the text from being doubled by the join.
    pieces << text.mid(start, next - start).trimmed();
    start = next;
  }
  return pieces.join(QLatin1Char(' '));
}
