#pragma once
// Web-address helpers for strings: percent encoding and decoding, a validity
// test, normalisation to an "http://www." form, the domain and the title word
// of an address, comparison of addresses and two text clean-ups that turn
// names into words. Pure functions; a null QString stands for "no string".

#include <QString>

// Percent-encoded as UTF-8; only letters, digits and "-._~" stay as they are
// (every character of "!*'();:@&=+$,/?%#[]" is escaped too).
QString encodeURI(const QString& text);

// "+" becomes a space, then percent escapes are decoded as UTF-8. A null
// QString when an escape is malformed or the bytes are not UTF-8.
QString decodeURL(const QString& text);

// Percent escapes added (UTF-8) for the characters that may not stand in an
// address; the address's own delimiters (":/?#@&=+$,;!*'()") stay.
QString UTF8URL(const QString& text);

// Known schemes, then the accepted endings of the last dot-separated part.
bool isValidURL(const QString& text);

// The address normalised to "scheme://www.host/..." with a trailing "/".
QString httpURL(const QString& text);

// The title word of an address: the second-to-last dot-separated part behind
// "http://" or "https://"; the text itself when it has no dot.
QString urlTitle(const QString& text);

// Scheme (lower case) and host (as written) of an address.
QString urlDomain(const QString& text);

// Without a leading "http://" or else "https://" (case-sensitive, once).
QString removeHttpPrefix(const QString& text);

// Whether both addresses are the same after httpURL, removeHttpPrefix and
// lower-casing; false when other is null.
bool urlCompare(const QString& text, const QString& other);

// True for a bare domain ("host" or "host/"), false when a path follows.
bool isFirstDomain(const QString& text);

// Each of % : ; , ' ( ) * ! ~ + / = ? & " _ replaced by a space.
QString stringByReplaceSymbolsWithSpace(const QString& text);

// Split before each capital letter and joined with single spaces
// ("myHomeVideo" -> "my Home Video").
QString stringSeparatedByUpperCharacter(const QString& text);
