/*
 * Checks a resolution text and passes it on unchanged, without splitting it into numbers. The
 * filter for typing and the reading of the value are separate tests: the first allows unfinished
 * text, the second wants a width.
 */
#include "CFResolutionFormatter.h"

#include "StringNumberValues.h"

#include <QApplication>

namespace {

const QString kResolutionCharacters = QStringLiteral("0123456789*");

}  // namespace

CFResolutionFormatter::CFResolutionFormatter(QObject* parent) : QValidator(parent) {}

QString CFResolutionFormatter::stringForObjectValue(const QVariant& object) const {
  if (!object.isValid() || object.isNull()) return QString(QLatin1String(""));
  return object.toString();
}

bool CFResolutionFormatter::getObjectValue(QVariant* object, const QString& string,
                                           QString* error) const {
  (void)error;
  if (!object) return true;
  // Only the width is tested, so "1280" and "1280*" are values just as "1280*720" is.
  if (!string.isNull() && stringHasOnlyCharacters(string, kResolutionCharacters) &&
      stringIntValue(string) >= 1)
    *object = QVariant(string);
  else
    *object = QVariant();
  return true;
}

bool CFResolutionFormatter::isPartialStringValid(const QString& partialString) const {
  // "1280*720" splits into two parts and passes; a second "*" would make three.
  if (stringHasOnlyCharacters(partialString, kResolutionCharacters) &&
      partialString.split(QLatin1Char('*')).size() < 3)
    return true;
  beep();
  return false;
}

QValidator::State CFResolutionFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (!isPartialStringValid(input)) return Invalid;
  QVariant object;
  getObjectValue(&object, input);
  // "*720" may stand while typing but has no width, so it is Intermediate.
  return object.isValid() ? Acceptable : Intermediate;
}

// A text that gives a value comes back as it was; one that gives none, such as "0*720", empties
// the field.
void CFResolutionFormatter::fixup(QString& input) const {
  QVariant object;
  getObjectValue(&object, input);
  input = stringForObjectValue(object);
}

void CFResolutionFormatter::beep() const { QApplication::beep(); }
