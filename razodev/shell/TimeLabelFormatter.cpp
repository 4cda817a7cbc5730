/*
 * Decides whether an edit of a short numeric field may stand. isPartialStringValid and validate
 * both leave the decision to accepts and differ only in which characters count as newly typed;
 * both beep on refusal. The limits are read at each check, so a change applies from the next edit.
 */
#include "TimeLabelFormatter.h"

#include <QApplication>

#include <limits>

namespace {

// Only ASCII digits count; QChar::isDigit would also let in those of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The number a text starts with, as a string's integer value reads it:
// leading white space, an optional sign, then digits; 0 when there are none.
// Saturates at the limits of a signed 32-bit integer.
int leadingIntValue(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  // One past the largest int, which is the magnitude of the smallest. Clamping to it after each
  // digit keeps the long long from overflowing on long texts.
  constexpr long long kLimit = 1LL + std::numeric_limits<int>::max();
  long long value = 0;
  for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return value >= kLimit ? std::numeric_limits<int>::min() : int(-value);
  return value >= kLimit ? std::numeric_limits<int>::max() : int(value);
}

}  // namespace

TimeLabelFormatter::TimeLabelFormatter(QObject* parent) : QValidator(parent) {}

QString TimeLabelFormatter::stringForObjectValue(const QVariant& object) const {
  if (object.typeId() == QMetaType::QString) return object.toString();
  return QString();
}

bool TimeLabelFormatter::getObjectValue(QVariant* object, const QString& string, QString* error) const {
  (void)error;
  if (object) *object = string;
  return true;
}

bool TimeLabelFormatter::accepts(const QString& proposed, qsizetype typedFrom, qsizetype typedTo) const {
  if (proposed.size() >= 3) return false;
  // Clamping keeps the loop inside the text, even when a deletion left it shorter than the old
  // position.
  typedFrom = qBound<qsizetype>(0, typedFrom, proposed.size());
  typedTo = qBound<qsizetype>(0, typedTo, proposed.size());
  for (qsizetype i = typedFrom; i < typedTo; ++i)
    if (!isAsciiDigit(proposed.at(i))) return false;
  // An empty text reads as 0, so it passes only if 0 lies within the limits.
  const int value = leadingIntValue(proposed);
  return value >= minIntValue_ && value <= maxIntValue_;
}

bool TimeLabelFormatter::isPartialStringValid(const QString& proposed, int proposedSelStart,
                                              const QString& original, int originalSelStart,
                                              QString* error) const {
  (void)original;
  (void)error;
  // A deletion (the proposed selection starts before the old one) types nothing.
  const qsizetype typedTo = proposedSelStart > originalSelStart ? proposedSelStart : originalSelStart;
  // With the old selection at 1 and the new at 2 in "12", only the "2" is checked as typed, but
  // the range check covers 12.
  if (accepts(proposed, originalSelStart, typedTo)) return true;
  beep();
  return false;
}

QValidator::State TimeLabelFormatter::validate(QString& input, int& pos) const {
  (void)pos;
  if (accepts(input, 0, input.size())) return Acceptable;
  beep();
  return Invalid;
}

void TimeLabelFormatter::beep() const { QApplication::beep(); }
