/*
 * Keeps the running bundle version and a UTC time in the standard user defaults and reads the
 * version back; the object holds no state itself, and a new reservation overwrites the previous
 * one.
 */
#include "Didadadid.h"

#include "Bundle.h"
#include "UserDefaults.h"

#include <QDateTime>

Didadadid& Didadadid::share() {
  static Didadadid instance;
  return instance;
}

void Didadadid::autoSaveUpdateReserve() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString(),
      QStringLiteral("UpdateReserveVersion"));
  defaults.setObject(QDateTime::currentDateTimeUtc(), QStringLiteral("UpdateReserveDate"));
}

QString Didadadid::reservedVersion() const {
  return platform::UserDefaults::standard().stringForKey(QStringLiteral("UpdateReserveVersion"));
}
