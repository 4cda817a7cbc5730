/*
 * Checks a field's text by length alone and answers Acceptable or Invalid, never Intermediate, so
 * an overlong edit is refused at once.
 */
#include "MaxLengthFormatter.h"

MaxLengthFormatter::MaxLengthFormatter(QObject* parent) : QValidator(parent) {}

bool MaxLengthFormatter::isPartialStringValid(const QString& proposed) const {
  // QString counts UTF-16 units.
  return proposed.size() <= maxLength_;
}

QString MaxLengthFormatter::stringForObjectValue(const QVariant& value) const {
  return value.toString();
}

bool MaxLengthFormatter::getObjectValue(QVariant* value, const QString& text) const {
  // A null pointer only skips the store; the conversion still succeeds.
  if (value) *value = text;
  return true;
}

QValidator::State MaxLengthFormatter::validate(QString& input, int& /*pos*/) const {
  return isPartialStringValid(input) ? Acceptable : Invalid;
}
