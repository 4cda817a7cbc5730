#pragma once
// Sizes and times in the service's answers: whole or decimal numbers of at
// least 0; anything else (no number, a negative one, one too large) is 0.

#include <QString>
#include <limits>

namespace OVHPXmlNumbers {

inline int size(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > std::numeric_limits<int>::max()) return 0;
  return int(value);
}

inline float amount(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !(value >= 0) || value > 1e9) return 0;
  return float(value);
}

inline qint32 code(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < std::numeric_limits<qint32>::min() ||
      value > std::numeric_limits<qint32>::max())
    return 0;
  return qint32(value);
}

}  // namespace OVHPXmlNumbers
