/*
 * Lets a frame rate with or without its unit through as text. Unlike a formatter that clamps, it
 * never rewrites a number: getObjectValue() hands back the string it was given, unit included.
 */
#include "CFFrameRateFormatter.h"

#include "CFIntegerFormatter.h"
#include "StringNumberValues.h"

#include <QApplication>

namespace {

const QString kDecimalCharacters = QStringLiteral("0123456789.");
// Used as a set of characters to trim, while kSuffix with the same text is compared as a whole.
const QString kSuffixCharacters = QStringLiteral(" fps");
const QString kSuffix = QStringLiteral(" fps");

}  // namespace

CFFrameRateFormatter::CFFrameRateFormatter(QObject* parent) : QValidator(parent) {}

QString CFFrameRateFormatter::stringForObjectValue(const QVariant& object) const {
  return CFIntegerFormatter::stringValueOfObject(object);
}

bool CFFrameRateFormatter::getObjectValue(QVariant* object, const QString& string,
                                          QString* error) const {
  (void)error;
  if (!object) return true;
  if (string.isNull()) {
    *object = QVariant();
    return true;
  }
  const bool negative = stringIntValue(stringTrimmingCharacters(string, kSuffixCharacters)) < 0;
  // A minus sign is not among the decimal characters, so a text such as "-5 fps" ends here without
  // a value.
  if (negative && !stringHasOnlyCharacters(string, kDecimalCharacters))
    *object = QVariant();
  else
    *object = QVariant(string);
  return true;
}

bool CFFrameRateFormatter::isPartialStringValid(const QString& partialString) const {
  bool accept = false;
  // Trimming digits and points from "29.97 fps" leaves " fps", which passes. "29.97 f" leaves " f"
  // and is refused.
  if (partialString.split(QLatin1Char('.')).size() <= 2)
    accept = stringTrimmingCharacters(partialString, kDecimalCharacters) == kSuffix ||
             partialString.isEmpty() || stringHasOnlyCharacters(partialString, kDecimalCharacters);
  if (!accept) beep();
  return accept;
}

QValidator::State CFFrameRateFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (!isPartialStringValid(input)) return Invalid;
  QVariant object;
  getObjectValue(&object, input);
  // An empty text that is not null still counts as a value in getObjectValue(), so emptiness is
  // tested here to keep a blank field Intermediate.
  return object.isValid() && !input.isEmpty() ? Acceptable : Intermediate;
}

void CFFrameRateFormatter::fixup(QString& input) const {
  QVariant object;
  getObjectValue(&object, input);
  input = stringForObjectValue(object);
}

void CFFrameRateFormatter::beep() const { QApplication::beep(); }
