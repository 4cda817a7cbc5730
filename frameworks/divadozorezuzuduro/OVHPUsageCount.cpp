/*
 * Maps a count's kind to its collection type and to its name, and reads such a name back into a
 * kind.
 */
#include "OVHPUsageCount.h"

QString OVHPUsageCount::collectionType() const {
  switch (kind) {
    case Kind::Common: return QStringLiteral("3");
    case Kind::AutoCreated: return QStringLiteral("4");
    case Kind::CustomString: return QStringLiteral("5");
  }
  return QString();
}

QString OVHPUsageCount::kindName(Kind kind) {
  switch (kind) {
    case Kind::Common: return QStringLiteral("Common");
    case Kind::AutoCreated: return QStringLiteral("AutoCreated");
    case Kind::CustomString: return QStringLiteral("CustomString");
  }
  return QString();
}

std::optional<OVHPUsageCount::Kind> OVHPUsageCount::kindFromName(const QString& name) {
  // Comparing against kindName() keeps both directions in step; the match is exact, so "common"
  // gives nullopt.
  for (Kind k : {Kind::Common, Kind::AutoCreated, Kind::CustomString})
    if (name == kindName(k)) return k;
  return std::nullopt;
}
