/*
 * Turns the text of a decimal field into a clamped float and back. validate() first filters the
 * characters, then converts the text there and back, and fixup() writes the result of the same
 * conversion into the field.
 */
#include "CFFloatFormatter.h"

#include "CFIntegerFormatter.h"
#include "StringNumberValues.h"

#include <QApplication>

namespace {

const QString kDecimalCharacters = QStringLiteral("0123456789.");

}  // namespace

CFFloatFormatter::CFFloatFormatter(QObject* parent) : QValidator(parent) {}

QString CFFloatFormatter::stringForObjectValue(const QVariant& object) const {
  return CFIntegerFormatter::stringValueOfObject(object);
}

bool CFFloatFormatter::getObjectValue(QVariant* object, const QString& string, QString* error) const {
  (void)error;
  if (!object) return true;
  // The whole part decides, so "0.5" gives no number even when the minimum is below 1.
  if (stringHasOnlyCharacters(string, kDecimalCharacters) && stringIntValue(string) > 0) {
    float value = stringFloatValue(string);
    if (value > fMax_) value = fMax_;
    if (value < fMin_) value = fMin_;
    *object = QVariant(value);
  } else {
    *object = QVariant();
  }
  return true;
}

bool CFFloatFormatter::isPartialStringValid(const QString& partialString) const {
  // Splitting at the point gives one part more than there are points: "1.2.3" makes three and is
  // refused, "29." makes two and passes.
  if (stringHasOnlyCharacters(partialString, kDecimalCharacters) &&
      partialString.split(QLatin1Char('.')).size() < 3)
    return true;
  beep();
  return false;
}

QValidator::State CFFloatFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (!isPartialStringValid(input)) return Invalid;
  QVariant object;
  getObjectValue(&object, input);
  // With bounds 1 to 60, "30.0" converts back to "30", so it is only Intermediate and fixup()
  // rewrites it.
  return object.isValid() && stringForObjectValue(object) == input ? Acceptable : Intermediate;
}

void CFFloatFormatter::fixup(QString& input) const {
  QVariant object;
  getObjectValue(&object, input);
  input = stringForObjectValue(object);
}

void CFFloatFormatter::beep() const { QApplication::beep(); }
