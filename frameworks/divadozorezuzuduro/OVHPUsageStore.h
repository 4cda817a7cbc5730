#pragma once
// The usage counts the helper client keeps until a helper takes them: in
// memory, and in a property-list file so that they outlive the process.
//
// File: an XML property list, a dictionary holding "Version" (1) and
// "Counts", an array of dictionaries with "Kind" ("Common", "AutoCreated",
// "CustomString"), "Target", "Key" and "Count" (an integer above 0). It is
// written atomically (a temporary file, then a rename). A file that cannot
// be parsed, or is no such dictionary, is kept aside as "<name>.corrupt"
// (".corrupt.1", ... when an older one is there) and the store starts empty;
// a file that cannot be read at all is left alone, and the counts then stay
// in memory only.
//
// Counting touches memory only; load() and save() do the disk work and are
// meant for a worker thread. Counts made before load() are added to those of
// the file. Thread-safe.
//
// Bounds: at most kMaxEntries different counts (a new one beyond is dropped,
// the ones held go on counting); targets and keys longer than kMaxTextLength
// characters are cut.

#include "OVHPUsageCount.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <tuple>

class OVHPUsageStore {
 public:
  static constexpr int kMaxEntries = 1000;
  static constexpr int kMaxTextLength = 256;

  explicit OVHPUsageStore(const QString& path);

  QString path() const { return path_; }

  // Adds to a count; false when it is not kept (empty target or key, or the
  // bound reached by a new count).
  bool add(OVHPUsageCount::Kind kind, const QString& target, const QString& key, qint64 amount = 1);
  // Takes away amounts that a helper has taken (never below zero; counts at
  // zero go away).
  void subtract(const QList<OVHPUsageCount>& counts);
  // The counts held, in a stable order (kind, target, key).
  QList<OVHPUsageCount> counts() const;
  qint64 amount(OVHPUsageCount::Kind kind, const QString& target, const QString& key) const;

  // Reads the file once and adds its counts to those in memory. False when
  // the file was damaged (and moved aside) or could not be read.
  bool load();
  bool isLoaded() const;
  // Writes the counts when they changed since the last write (an empty store
  // writes an empty list). False when the write failed or is blocked.
  bool save();

 private:
  using Key = std::tuple<int, QString, QString>;  // kind, target, key
  bool addLocked(OVHPUsageCount::Kind kind, QString target, QString key, qint64 amount);

  const QString path_;
  mutable QMutex lock_;
  QMap<Key, qint64> counts_;
  bool loaded_ = false;
  bool dirty_ = false;
  bool writeBlocked_ = false;
  bool droppedLogged_ = false;
  quint64 generation_ = 0;   // changes made; a save writes a snapshot of one generation
};
