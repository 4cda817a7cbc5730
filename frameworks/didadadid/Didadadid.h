#pragma once
// Update reservation: remembers which version was running when an update
// check or an update was about to start, so the next start can tell that
// the application was updated.

#include <QString>

class Didadadid {
 public:
  static Didadadid& share();

  // Stores the running version and the time under "UpdateReserveVersion"
  // and "UpdateReserveDate" in the user defaults.
  void autoSaveUpdateReserve();

  // The version recorded by the last reservation ("" when none).
  QString reservedVersion() const;

 private:
  Didadadid() = default;
};
