#pragma once
// The truth value of a client's text the way the suite's products read one:
// leading blanks skipped, then an optional sign and leading zeros; true when
// the next character is Y, y, T, t or a digit 1 to 9 ("YES", "true", "1",
// "+01"), false otherwise ("NO", "0", "", "ignore").

#include <QString>

inline bool stringBoolValue(const QString& text) {
  int i = 0;
  const int n = int(text.size());
  while (i < n && text.at(i).isSpace()) ++i;
  if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
  while (i < n && text.at(i) == QLatin1Char('0')) ++i;
  if (i >= n) return false;
  const QChar c = text.at(i);
  return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
         c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}
