/*
 * Converts between Qt strings and the plain forms used elsewhere: seconds, 32-bit codes and
 * zero-terminated UTF-32 text. The functions keep no state and replace what cannot be represented
 * instead of failing.
 */
#include "VuvavadorFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogates (0xD800 to 0xDFFF) and values above 0x10FFFF are not characters.
bool isValidScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

QString GetTimeString(double seconds) {
  // Truncated to whole seconds; NaN and negative values count as 0, values
  // beyond what a 64-bit count holds are capped.
  qint64 total = 0;
  // NaN fails this comparison too. 3661.9 gives 3661, so "01:01:01"; 360000 gives "100:00:00".
  if (seconds > 0) {
    const double capped = std::min(std::floor(seconds), 9.0e15);
    total = static_cast<qint64>(capped);
  }
  const qint64 hours = total / 3600;
  const qint64 minutes = (total / 60) % 60;
  const qint64 secs = total % 60;
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(secs, 2, 10, QLatin1Char('0'));
}

QString FourCCToString(uint32_t fourcc) {
  QString text;
  text.reserve(4);
  // 0x61766331 yields 0x61, 0x76, 0x63, 0x31, which is "avc1".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned byte = (fourcc >> shift) & 0xFFu;
    text.append(byte >= 0x20 && byte <= 0x7E ? QChar(static_cast<char16_t>(byte)) : QLatin1Char('?'));
  }
  return text;
}

uint32_t StringToFourCC(const QString& text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    // "ac3" becomes 0x61633320, the last byte being the padding space.
    unsigned byte = ' ';
    if (i < text.size()) {
      const char16_t c = text.at(i).unicode();
      byte = c <= 0xFF ? c : '?';
    }
    code = (code << 8) | byte;
  }
  return code;
}

QString WCharToString(const char32_t* text, std::size_t maxChars) {
  QString result;
  if (!text) return result;
  // The count is tested before the element is read, so a full field without terminator is not
  // overrun.
  for (std::size_t i = 0; i < maxChars && text[i] != 0; ++i) {
    const char32_t c = isValidScalar(text[i]) ? text[i] : kReplacement;
    // QString holds UTF-16: U+1F600 becomes the pair D83D DE00.
    if (c > 0xFFFF) {
      result.append(QChar(QChar::highSurrogate(c)));
      result.append(QChar(QChar::lowSurrogate(c)));
    } else {
      result.append(QChar(static_cast<char16_t>(c)));
    }
  }
  return result;
}

std::size_t StringToWChar(const QString& text, char32_t* buffer, std::size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  std::size_t written = 0;
  const qsizetype size = text.size();
  // One slot stays reserved for the terminator: capacity 4 takes at most 3 characters.
  for (qsizetype i = 0; i < size && written + 1 < capacity; ++i) {
    const char16_t c = text.at(i).unicode();
    char32_t scalar = c;
    // A pair uses two units of text but one slot of buffer.
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      scalar = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
      ++i;
    } else if (QChar::isSurrogate(c)) {
      scalar = kReplacement;  // a lone half of a pair
    }
    buffer[written++] = scalar;
  }
  buffer[written] = 0;
  return written;
}
