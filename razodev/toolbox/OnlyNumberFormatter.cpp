#include "OnlyNumberFormatter.h"

#include <QApplication>

OnlyNumberFormatter::OnlyNumberFormatter(QObject* parent) : QValidator(parent) {}

bool OnlyNumberFormatter::isPartialStringValid(const QString& partial) {
  if (partial.isEmpty()) return true;
  // One integer, scanned to the end: an optional sign and digits, nothing
  // around them.
  bool ok = false;
  (void)partial.toLongLong(&ok);
  return ok && !partial.front().isSpace() && !partial.back().isSpace();
}

QValidator::State OnlyNumberFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (isPartialStringValid(input)) return Acceptable;
  beep();
  return Invalid;
}

void OnlyNumberFormatter::beep() const { QApplication::beep(); }
