/*
 * Converts between the digits in a field and a clamped int, and holds the number-to-text
 * conversion that the float and frame-rate formatters also call. validate() and fixup() both go
 * through getObjectValue(), so what is judged and what is shown follow the same rule.
 */
#include "CFIntegerFormatter.h"

#include "StringNumberValues.h"

#include <QApplication>

namespace {

bool hasOnlyDecimalDigits(const QString& text) {
  // An empty text has no character to fail on and passes, which lets the user clear the field.
  for (const QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

CFIntegerFormatter::CFIntegerFormatter(QObject* parent) : QValidator(parent) {}

QString CFIntegerFormatter::stringValueOfObject(const QVariant& object) {
  if (!object.isValid() || object.isNull()) return QString(QLatin1String(""));
  switch (object.typeId()) {
    case QMetaType::Float:
      // Seven digits hide the rounding of single precision: 29.97f widened to double is about
      // 29.969999, yet prints as "29.97".
      return QString::number(double(object.toFloat()), 'g', 7);
    case QMetaType::Double:
      return QString::number(object.toDouble(), 'g', 16);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
      return QString::number(object.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
      return QString::number(object.toULongLong());
    case QMetaType::Bool:
      // QVariant's own text for a bool would be "true" or "false".
      return object.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return object.canConvert<QString>() ? object.toString() : QString(QLatin1String(""));
  }
}

QString CFIntegerFormatter::stringForObjectValue(const QVariant& object) const {
  return stringValueOfObject(object);
}

bool CFIntegerFormatter::getObjectValue(QVariant* object, const QString& string, QString* error) const {
  (void)error;  // a bad text gives no number, never an error
  if (!object) return true;
  const int value = stringIntValue(string);
  if (hasOnlyDecimalDigits(string) && value > 0) {
    // With bounds 100 to 2000, 5000 becomes 2000 and 50 becomes 100. If the bounds are crossed,
    // the minimum wins because it is applied last.
    int clamped = value > nMax_ ? nMax_ : value;
    if (clamped < nMin_) clamped = nMin_;
    *object = QVariant(clamped);
  } else {
    *object = QVariant();
  }
  return true;
}

bool CFIntegerFormatter::isPartialStringValid(const QString& partialString) const {
  if (hasOnlyDecimalDigits(partialString)) return true;
  beep();
  return false;
}

QValidator::State CFIntegerFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (!isPartialStringValid(input)) return Invalid;
  QVariant object;
  getObjectValue(&object, input);
  // A number outside the bounds differs from its clamped text and is Intermediate, not Invalid, so
  // "5" can still grow into "500".
  return object.isValid() && stringForObjectValue(object) == input ? Acceptable : Intermediate;
}

void CFIntegerFormatter::fixup(QString& input) const {
  QVariant object;
  getObjectValue(&object, input);
  input = stringForObjectValue(object);
}

void CFIntegerFormatter::beep() const { QApplication::beep(); }
