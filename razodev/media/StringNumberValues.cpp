/*
 * Scans a leading number by hand, accepting ASCII digits only, so neither the locale nor the
 * digits of other scripts affect the result. The double reader gathers the accepted characters in
 * a byte buffer and leaves the conversion to from_chars; the float reader narrows its result. The
 * integer reader does its own arithmetic and saturates. The helpers at the end test and trim a
 * text against a set of characters.
 */
#include "StringNumberValues.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <limits>

namespace {

// Index of the first character that is not white space.
qsizetype skipSpace(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  return i;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

int stringIntValue(const QString& text) {
  qsizetype i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  // 2147483648, one more than the largest int and also the magnitude of the smallest, so one limit
  // serves both signs.
  constexpr long long kLimit = 1LL + std::numeric_limits<int>::max();
  for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    // Held at the limit, value * 10 + 9 stays near 21.5 billion, well inside a long long however
    // many digits follow.
    if (value > kLimit) value = kLimit;  // saturate, keep scanning digits
  }
  // "-2147483648" reaches the limit and takes the first branch, so the negation only sees
  // magnitudes that fit an int.
  if (negative) return value >= kLimit ? std::numeric_limits<int>::min() : int(-value);
  return value >= kLimit ? std::numeric_limits<int>::max() : int(value);
}

double stringDoubleValue(const QString& text) {
  const qsizetype start = skipSpace(text);
  qsizetype i = start;
  QByteArray number;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
    number.append(char(text.at(i++).unicode()));
  qsizetype digits = 0;
  for (; i < text.size() && isAsciiDigit(text.at(i)); ++i, ++digits)
    number.append(char(text.at(i).unicode()));
  if (i < text.size() && text.at(i) == QLatin1Char('.')) {
    number.append('.');
    for (++i; i < text.size() && isAsciiDigit(text.at(i)); ++i, ++digits)
      number.append(char(text.at(i).unicode()));
  }
  // Digits on both sides of the point count together: ".5" and "5." are numbers, while "-." reads
  // as 0.
  if (digits == 0) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
    // j runs ahead of the accepted text, so "12em" still reads as 12.
    qsizetype j = i + 1;
    QByteArray exponent("e");
    if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
      exponent.append(char(text.at(j++).unicode()));
    const qsizetype firstDigit = j;
    for (; j < text.size() && isAsciiDigit(text.at(j)); ++j) exponent.append(char(text.at(j).unicode()));
    if (j > firstDigit) number.append(exponent);
  }
  // from_chars reads the C format whatever the process's locale is.
  const char* first = number.constData();
  const char* last = first + number.size();
  const bool negative = *first == '-';
  // from_chars accepts no leading plus, so the sign is skipped here and a minus is applied to the
  // final value.
  if (*first == '+' || *first == '-') ++first;
  double value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small reads as 0, too large as the largest double.
    const qsizetype e = number.indexOf('e');
    const bool tiny = e >= 0 && number.indexOf('-', e) > e;
    value = tiny ? 0.0 : std::numeric_limits<double>::max();
  } else if (result.ec != std::errc() || !std::isfinite(value)) {
    value = 0.0;
  }
  return negative ? -value : value;
}

float stringFloatValue(const QString& text) {
  const double value = stringDoubleValue(text);
  constexpr double kMax = std::numeric_limits<float>::max();
  // The limits are applied before the cast because converting a double outside the range of float
  // is undefined.
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return float(value);
}

bool stringHasOnlyCharacters(const QString& text, const QString& set) {
  for (const QChar c : text)
    if (!set.contains(c)) return false;
  return true;
}

QString stringTrimmingCharacters(const QString& text, const QString& set) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && set.contains(text.at(begin))) ++begin;
  while (end > begin && set.contains(text.at(end - 1))) --end;
  // When every character is in the set, begin meets end and the result is empty.
  return text.mid(begin, end - begin);
}
