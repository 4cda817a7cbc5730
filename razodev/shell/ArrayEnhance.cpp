/*
 * Picks or cleans elements of variant lists and returns copies, leaving the list passed in
 * unchanged.
 */
#include "ArrayEnhance.h"

#include <QString>

QVariant firstObject(const QVariantList& list) { return list.isEmpty() ? QVariant() : list.first(); }

QVariant find(const QVariantList& list, const VariantComparison& compare) {
  if (list.isEmpty() || !compare) return QVariant();
  qsizetype best = 0;
  // The strict less-than keeps the earlier of equal elements: 3, 1, 1 gives index 1.
  for (qsizetype i = 1; i < list.size(); ++i)
    if (compare(list.at(i), list.at(best)) < 0) best = i;
  return list.at(best);
}

QVariantList trimObject(const QVariantList& list) {
  QVariantList result;
  result.reserve(list.size());
  for (const QVariant& value : list) {
    // Tested by stored type, since toString() would also turn numbers into text.
    if (value.typeId() != QMetaType::QString) {
      result.append(value);
      continue;
    }
    const QString trimmed = value.toString().trimmed();
    if (!trimmed.isEmpty()) result.append(trimmed);
  }
  return result;
}
