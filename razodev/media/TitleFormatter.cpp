/*
 * Converts titles to and from plain strings and limits their length while they are edited.
 */
#include "TitleFormatter.h"

QString TitleFormatter::stringForObjectValue(const QVariant& object) const {
  // A string is itself; anything else (a number) gives its text value.
  return object.toString();
}

bool TitleFormatter::getObjectValue(QVariant* object, const QString& string, QString* error) const {
  (void)error;
  if (object) *object = string;
  return true;
}

bool TitleFormatter::isPartialStringValid(QString* proposed, Range* proposedSelection, const QString& original,
                                          const Range& originalSelection, QString* error) const {
  (void)error;
  if (!proposed) return true;
  // With an original of 300 characters, a proposal of 299 passes and one of 301 is refused; from
  // 240, a proposal of 241 is refused.
  if (proposed->size() <= kMaxTitleLength || proposed->size() <= original.size()) return true;
  *proposed = original;
  if (proposedSelection) *proposedSelection = originalSelection;
  return false;
}
