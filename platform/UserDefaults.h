#pragma once
// The user's defaults: a persistent domain stored as a property list in the
// XDG config folder, named after the bundle identifier
// ($XDG_CONFIG_HOME/<CFBundleIdentifier>.plist), over a registration domain
// that lives in memory only and is never written.
//
// Lookup order: persistent domain, then the global domain (system values such
// as "AppleLanguages", read from the locale), then the registration domain.
// Thread-safe.
//
// Memory is the truth and the file follows: a change is seen by every reader
// at once, and the file is written about a second after the first change not
// yet on disk, so a burst of changes costs one write. It is also written by
// synchronize(), when the application quits (QCoreApplication::aboutToQuit,
// and again as the application object goes away, for changes made while
// quitting) and when the object is destroyed. A crash, a kill or a power cut therefore
// loses the changes of at most the last second or so; the file itself is
// always whole, the old version or the new one, since each write goes to a
// temporary file that then replaces it. A failed write keeps the changes in
// memory; the next change or synchronize() tries again.
//
// The file is XML (binary only for a value XML cannot carry, such as a
// control character). A file that cannot be parsed (or describes a tree
// beyond reason, see PropertyList) is kept aside as "<name>.corrupt"
// (".corrupt.1", ... when an older one is there) and not overwritten. A file
// that cannot be read at all is left alone and changes stay in memory. The
// file is read once; a change made to it behind our back is replaced at our
// next write.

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
  // Writes it now when it changed since the last write.
  bool synchronizeIfChanged();

  // Observation of one key. The handler runs whenever the effective value
  // changes, and once at once when `initial` is set; it runs on the thread
  // that made the change, after the value is stored and before the call that
  // changed it returns. Handlers of one object run one at a time, in the
  // order the changes were stored, so every observer sees the values in that
  // order and ends with the current one. A change made on another thread
  // while a handler runs therefore waits for it: a handler must not wait for
  // another thread that changes defaults. A change made inside a handler is
  // delivered once that handler has returned. No lock is held while a
  // handler runs; an exception it throws is logged and goes no further.
  // Returns a token for removal.
  using Observer = std::function<void(const QString& key, const QVariant& value)>;
  quint64 addObserver(const QString& key, Observer handler, bool initial = false);
  // Once this returns the handler is not called again: a call under way on
  // another thread is waited for. Called from within a handler, it does not
  // wait for that handler itself.
  void removeObserver(quint64 token);

  ~UserDefaults();

 private:
  UserDefaults();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
