/*
 * Checks a format's attributes against required values, stopping at the first mismatch.
 */
#include "FormatItemAutoTest.h"

bool meetTestCondition(const FormatItem& format, const QVariantMap& condition) {
  if (condition.isEmpty()) return true;
  const QVariantMap description = format.attributes();
  for (auto it = condition.cbegin(); it != condition.cend(); ++it) {
    const auto found = description.constFind(it.key());
    // Compared as text, so a number 2 equals the string "2"; a missing key fails.
    if (found == description.cend() || found->toString() != it.value().toString()) return false;
  }
  return true;
}
