/*
 * Limits and checks file names; lengths count UTF-16 units, so a character outside the basic plane
 * uses two of the 200.
 */
#include "DownloadedFileName.h"

QString rightFileNameLength(const QString& name) {
  return name.size() > 200 ? name.left(200) : name;
}

bool isRightFileName(const QString& name) {
  if (name.isNull()) return false;
  QString compact = name;
  compact.remove(QLatin1Char(' '));
  if (compact.isEmpty()) return false;
  static const QString forbidden = QStringLiteral("*|:\"<>?\\/");
  for (const QChar c : name)
    if (forbidden.contains(c)) return false;
  return true;
}
