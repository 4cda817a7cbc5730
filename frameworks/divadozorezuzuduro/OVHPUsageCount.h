#pragma once
// One usage count as the helper client keeps it until a helper takes it: a
// counter group (the target), an item in it and how many times it was counted.
//
// Counts carry words, format names, sizes, versions and yes/no results from
// the application; nothing that names the user.

#include <QString>
#include <QtGlobal>

#include <optional>

struct OVHPUsageCount {
  enum class Kind {
    Common,        // an item the group defines ("Record_Complete" / "Yes")
    AutoCreated,   // an item named by a free value, made when first seen ("RecordTime" / "42")
    CustomString,  // a free text recorded under the target
  };

  Kind kind = Kind::Common;
  QString target;
  QString key;       // the item, or the text of a custom string
  qint64 amount = 0; // times counted (for a custom string: times given)

  // The helper's collection type for the kind in the current record layout:
  // "3" common, "4" auto-created, "5" custom string.
  QString collectionType() const;

  // "Common", "AutoCreated", "CustomString": the names in the store file.
  static QString kindName(Kind kind);
  static std::optional<Kind> kindFromName(const QString& name);

  friend bool operator==(const OVHPUsageCount& a, const OVHPUsageCount& b) {
    return a.kind == b.kind && a.target == b.target && a.key == b.key && a.amount == b.amount;
  }
};
