#pragma once
// The user's defaults: a persistent domain stored as a property list in the
// XDG config folder, named after the bundle identifier
// ($XDG_CONFIG_HOME/<CFBundleIdentifier>.plist), over a registration domain
// that lives in memory only and is never written.
//
// Lookup order: persistent domain, then the global domain (system values such
// as "AppleLanguages", read from the locale), then the registration domain.
// Thread-safe. Every change is written out at once, atomically, as XML (as
// binary only for a value XML cannot carry, such as a control character); a
// file that cannot be parsed is kept aside as "<name>.corrupt" (".corrupt.1",
// ... when an older one is there) and not overwritten. A file that cannot be
// read at all is left alone and changes stay in memory.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

class UserDefaults {
 public:
  static UserDefaults& standard();
  // Writes out and drops the shared object; the next standard() builds a fresh one
  // (reading the file again). Observers of the old object are dropped too.
  static void resetStandardUserDefaults();

  // The file of the persistent domain.
  QString filePath() const;

  QVariant objectForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;      // strings; numbers as text
  qint64 integerForKey(const QString& key) const;      // numbers, bools and numeric strings
  bool boolForKey(const QString& key) const;           // numbers, bools, "YES"/"true"/"1"
  double doubleForKey(const QString& key) const;
  QVariantList arrayForKey(const QString& key) const;
  QVariantMap dictionaryForKey(const QString& key) const;
  QByteArray dataForKey(const QString& key) const;
  bool hasPersistentValue(const QString& key) const;   // stored by the user, not registered

  // An invalid QVariant removes the key.
  void setObject(const QVariant& value, const QString& key);
  void setInteger(qint64 value, const QString& key);
  void setBool(bool value, const QString& key);
  void setDouble(double value, const QString& key);
  void setString(const QString& value, const QString& key);
  void removeObjectForKey(const QString& key);

  // Adds to the registration domain (later registrations win per key).
  void registerDefaults(const QVariantMap& defaults);
  QVariantMap registeredDefaults() const;
  QVariantMap persistentDomain() const;

  // Writes the persistent domain now; false when the file could not be written.
  bool synchronize();

  // Observation of one key. The handler runs on the thread that made the
  // change (after the value is stored) whenever the effective value changes,
  // and once at once when `initial` is set. Returns a token for removal.
  using Observer = std::function<void(const QString& key, const QVariant& value)>;
  quint64 addObserver(const QString& key, Observer handler, bool initial = false);
  void removeObserver(quint64 token);

  ~UserDefaults();

 private:
  UserDefaults();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
