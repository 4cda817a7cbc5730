#pragma once
// Where the local event channel of a program listens: one socket file per
// bundle id and user in the user's runtime folder. Needs nothing but QtCore,
// so that the helper's small command-line client finds the same file as the
// endpoint that serves it.

#include <QString>

class OVHPEventAddress {
 public:
  // "<runtime folder>/<bundle id>-<uid>.ae".
  static QString pathForBundleIdentifier(const QString& bundleId);
};
