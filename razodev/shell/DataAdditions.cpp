/*
 * Converts between bytes and Base64 text and compares the start or end of a byte array with a
 * given pattern. Both directions work on groups of four characters for three bytes, and they share
 * the standard alphabet: the encoder indexes it, the decoder computes the same positions from
 * character ranges. The decoder is lenient and reports no errors, so a caller can't tell skipped
 * characters from valid input.
 */
#include "DataAdditions.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the character's position in kAlphabet, or -1 for any other character, which the decoder
// then skips, line breaks included.
int decodeValue(char16_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

QByteArray dataWithBase64EncodedString(const QString& text) {
  QByteArray out;
  if (text.isEmpty()) return out;
  // An upper bound, since four characters yield at most three bytes.
  out.reserve(text.size());
  unsigned values[4];
  int held = 0;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == '=') {
      // One or two values give one byte, three give two; text after is ignored.
      if (held >= 1) out.append(static_cast<char>((values[0] << 2) | (held >= 2 ? values[1] >> 4 : 0)));
      // For "TWE=" the values are 19, 22 and 4: the line above gives 77 ("M") and this one 6 * 16
      // + 1 = 97 ("a").
      if (held == 3) out.append(static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2)));
      return out;
    }
    const int v = decodeValue(c);
    if (v < 0) continue;
    values[held++] = static_cast<unsigned>(v);
    if (held == 4) {
      out.append(static_cast<char>((values[0] << 2) | (values[1] >> 4)));
      out.append(static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2)));
      out.append(static_cast<char>(((values[2] & 0x03) << 6) | values[3]));
      held = 0;
    }
  }
  return out;  // a partial group without "=" is dropped
}

QByteArray initWithBase64EncodedString(const QString& text) { return dataWithBase64EncodedString(text); }

QString base64Encoding(const QByteArray& data) { return base64EncodingWithLineLength(data, 0); }

QString base64EncodingWithLineLength(const QByteArray& data, unsigned lineLength) {
  QString out;
  const qsizetype n = data.size();
  out.reserve((n + 2) / 3 * 4 + (lineLength ? (n / 3 * 4) / lineLength + 1 : 0));
  // Going through unsigned char keeps bytes from 0x80 up positive where char is signed; otherwise
  // the alphabet index would be wrong.
  const auto byte = [&](qsizetype i) { return static_cast<unsigned>(static_cast<unsigned char>(data.at(i))); };
  unsigned column = 0;
  for (qsizetype i = 0; i < n; i += 3) {
    const qsizetype left = n - i;
    const unsigned b0 = byte(i);
    // Missing bytes count as 0 and their characters become "=": the single byte "M" gives "TQ==".
    const unsigned b1 = left > 1 ? byte(i + 1) : 0;
    const unsigned b2 = left > 2 ? byte(i + 2) : 0;
    out.append(QLatin1Char(kAlphabet[b0 >> 2]));
    out.append(QLatin1Char(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]));
    out.append(left > 1 ? QLatin1Char(kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)]) : QLatin1Char('='));
    out.append(left > 2 ? QLatin1Char(kAlphabet[b2 & 0x3F]) : QLatin1Char('='));
    column += 4;
    // Lines break only between groups, so a length of 10 gives lines of 12 characters. A full last
    // line also gets its line break.
    if (lineLength > 0 && column >= lineLength) {
      out.append(QLatin1Char('\n'));
      column = 0;
    }
  }
  return out;
}

// An empty pattern never matches, nor does one longer than the data.
bool hasPrefixBytes(const QByteArray& data, const void* bytes, std::size_t length) {
  if (!bytes || length == 0 || length > static_cast<std::size_t>(data.size())) return false;
  return std::memcmp(data.constData(), bytes, length) == 0;
}

bool hasSuffixBytes(const QByteArray& data, const void* bytes, std::size_t length) {
  // The length test must come before the subtraction below, which would wrap around for a longer
  // pattern.
  if (!bytes || length == 0 || length > static_cast<std::size_t>(data.size())) return false;
  return std::memcmp(data.constData() + (static_cast<std::size_t>(data.size()) - length), bytes, length) == 0;
}
