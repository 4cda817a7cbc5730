/*
 * Reads a range by trimming blanks, refusing foreign characters and splitting at the comma. Each
 * part gives a number and, from its outer mark, whether that end is inclusive. The result is built
 * in a local and copied out last, so a failed call leaves the caller's range as it was.
 */
#include "StringIntelligentParameterExtension.h"

#include "SmartFit.h"
#include "StringNumberValues.h"

#include <QStringList>

namespace {

const QString kRangeCharacters = QStringLiteral("0123456789.,(){}");
const QString kEndMarks = QStringLiteral(",(){}");

// Line breaks are no blanks here, so a text ending in one fails the character check.
bool isBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text.at(begin))) ++begin;
  while (end > begin && isBlank(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

// A part without digits reads as 0: "{,60}" is 0 to 60.
double endValue(const QString& part) {
  return stringDoubleValue(stringTrimmingCharacters(part, kEndMarks));
}

}  // namespace

bool parameterRange(const QString& text, ParameterRange* range) {
  if (!range || text.isNull()) return false;
  const QString trimmed = trimBlanks(text);
  // Trimming stops at the first foreign character from either end, so whatever remains proves
  // there is one; "{1, 2}" leaves its inner blank.
  if (!stringTrimmingCharacters(trimmed, kRangeCharacters).isEmpty()) return false;
  // The parts are read from the text without its outer blanks, so an ending
  // mark right after leading white space still counts.
  const QStringList parts = trimmed.split(QLatin1Char(','));
  ParameterRange out;
  if (parts.size() == 1) {
    out.lower = out.upper = endValue(parts.at(0));
    out.lowerInclusive = out.upperInclusive = true;
  } else if (parts.size() == 2) {
    out.lower = endValue(parts.at(0));
    out.upper = endValue(parts.at(1));
    out.lowerInclusive = parts.at(0).startsWith(QLatin1Char('{'));
    out.upperInclusive = parts.at(1).endsWith(QLatin1Char('}'));
  } else {
    return false;
  }
  if (out.lower > out.upper) {
    swapValue(&out.lower, &out.upper, sizeof out.lower);
    // The marks move with their numbers: "(30,24}" becomes 24 inclusive to 30 exclusive.
    swapValue(&out.lowerInclusive, &out.upperInclusive, sizeof out.lowerInclusive);
  }
  *range = out;
  return true;
}
