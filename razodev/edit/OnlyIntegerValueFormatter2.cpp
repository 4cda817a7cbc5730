/*
 * Checks a field's whole proposed text on each edit and answers Acceptable or Invalid, with no
 * state between, so a refused edit does not reach the field.
 */
#include "OnlyIntegerValueFormatter2.h"

#include <QApplication>

OnlyIntegerValueFormatter2::OnlyIntegerValueFormatter2(QObject* parent) : QValidator(parent) {}

void OnlyIntegerValueFormatter2::setMaxLength(uint32_t length) {
  if (length != 0) iMaxLength_ = length;
}

// The format's length is the width: "00" turns 7 into "07", and an empty format pads nothing.
QString OnlyIntegerValueFormatter2::stringForValue(int value) const {
  const int width = int(format_.size());
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

bool OnlyIntegerValueFormatter2::isPartialStringValid(const QString& text) const {
  if (text.isEmpty()) return true;
  // One whole number and nothing else: an optional sign, then digits.
  const qsizetype first =
      (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')) ? 1 : 0;
  // A sign alone is not a number.
  if (first == text.size()) return false;
  for (qsizetype i = first; i < text.size(); ++i)
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
  if (iMaxLength_ != 0 && uint32_t(text.size()) > iMaxLength_) return false;
  bool ok = false;
  // Parsed as 64 bits so that 2147483648 is compared with the range instead of overflowing an int.
  const qlonglong v = text.toLongLong(&ok);
  return ok && v >= minimum_ && v <= maximum_;
}

QValidator::State OnlyIntegerValueFormatter2::validate(QString& input, int& pos) const {
  (void)pos;
  if (isPartialStringValid(input)) return Acceptable;
  QApplication::beep();
  return Invalid;
}
