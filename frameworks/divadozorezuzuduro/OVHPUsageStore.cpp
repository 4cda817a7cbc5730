/*
 * Keeps usage counts in a sorted map under one mutex and mirrors them to a property-list file.
 * Additions and subtractions change the map, mark it dirty and raise a generation number; load()
 * merges the file into the map, and save() copies the map under the lock and writes the copy
 * without it. save() refuses until load() has run, so a file not yet read is not overwritten. Once
 * load() finds the file unreadable, or cannot move a damaged one aside, writing stays blocked for
 * the object's life.
 */
#include "OVHPUsageStore.h"

#include "IM_Logger.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {
const QString kVersion = QStringLiteral("Version");
const QString kCounts = QStringLiteral("Counts");
const QString kKind = QStringLiteral("Kind");
const QString kTarget = QStringLiteral("Target");
const QString kKey = QStringLiteral("Key");
const QString kCount = QStringLiteral("Count");

// Checks the stored type because toLongLong() alone would also convert a text such as "12".
bool isInteger(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}
}  // namespace

OVHPUsageStore::OVHPUsageStore(const QString& path) : path_(path) {}

// Needs lock_ held by the caller. load() uses this instead of add() because the mutex is not
// recursive.
bool OVHPUsageStore::addLocked(OVHPUsageCount::Kind kind, QString target, QString key, qint64 amount) {
  if (target.isEmpty() || key.isEmpty() || amount <= 0) return false;
  // Cut before the lookup, so texts that share their first 256 characters fall into one count.
  target.truncate(kMaxTextLength);
  key.truncate(kMaxTextLength);
  const Key k{int(kind), target, key};
  auto it = counts_.find(k);
  if (it == counts_.end()) {
    if (counts_.size() >= kMaxEntries) {
      if (!droppedLogged_) {
        droppedLogged_ = true;
        IM_Logger::share().info("usage counts: %d different counts kept; new ones are dropped",
                                kMaxEntries);
      }
      return false;
    }
    it = counts_.insert(k, 0);
  }
  // Stops at the maximum instead of overflowing: at 2 below it, adding 5 finds room for 2.
  const qint64 room = std::numeric_limits<qint64>::max() - *it;
  *it += std::min(amount, room);
  dirty_ = true;
  ++generation_;
  return true;
}

bool OVHPUsageStore::add(OVHPUsageCount::Kind kind, const QString& target, const QString& key,
                         qint64 amount) {
  QMutexLocker l(&lock_);
  return addLocked(kind, target, key, amount);
}

void OVHPUsageStore::subtract(const QList<OVHPUsageCount>& counts) {
  QMutexLocker l(&lock_);
  for (const OVHPUsageCount& c : counts) {
    // Texts are looked up uncut, so pass entries as counts() returns them. Counts added since that
    // snapshot survive: 5 taken from 7 leaves 2.
    auto it = counts_.find(Key{int(c.kind), c.target, c.key});
    if (it == counts_.end() || c.amount <= 0) continue;
    *it -= std::min(c.amount, *it);
    if (*it == 0) counts_.erase(it);
    dirty_ = true;
    ++generation_;
  }
}

QList<OVHPUsageCount> OVHPUsageStore::counts() const {
  QMutexLocker l(&lock_);
  QList<OVHPUsageCount> out;
  out.reserve(counts_.size());
  for (auto it = counts_.cbegin(); it != counts_.cend(); ++it)
    out.append({OVHPUsageCount::Kind(std::get<0>(it.key())), std::get<1>(it.key()),
                std::get<2>(it.key()), it.value()});
  return out;
}

qint64 OVHPUsageStore::amount(OVHPUsageCount::Kind kind, const QString& target,
                              const QString& key) const {
  QMutexLocker l(&lock_);
  return counts_.value(Key{int(kind), target, key});
}

bool OVHPUsageStore::isLoaded() const {
  QMutexLocker l(&lock_);
  return loaded_;
}

bool OVHPUsageStore::load() {
  {
    QMutexLocker l(&lock_);
    // A repeated call reads nothing and tells only whether writing is allowed.
    if (loaded_) return !writeBlocked_;
  }
  QFileInfo fi(path_);
  std::optional<QVariant> root;
  QString error;
  bool damaged = false;
  bool unreadable = false;
  // A missing or zero-length file is a plain first start, not damage.
  if (fi.exists() && fi.size() > 0) {
    root = platform::PropertyList::readFile(path_, nullptr, &error);
    // The trial open separates a file that cannot be opened from one that opens but does not
    // parse; only the latter is moved aside.
    if (!root && !QFile(path_).open(QIODevice::ReadOnly)) {
      unreadable = true;
    } else if (!root || root->typeId() != QMetaType::QVariantMap ||
               root->toMap().value(kCounts).typeId() != QMetaType::QVariantList) {
      damaged = true;
      if (error.isEmpty()) error = QStringLiteral("not a list of usage counts");
    }
  }

  QMutexLocker l(&lock_);
  loaded_ = true;
  if (unreadable) {
    IM_Logger::share().error(QStringLiteral("usage counts: cannot read %1 (%2); counts stay in memory")
                                 .arg(path_, error));
    writeBlocked_ = true;
    return false;
  }
  if (damaged) {
    QString aside = path_ + QStringLiteral(".corrupt");
    // If the names up to ".corrupt.999" are taken, QFile::rename refuses to overwrite and writing
    // is blocked.
    for (int n = 1; QFileInfo::exists(aside) && n < 1000; ++n)
      aside = path_ + QStringLiteral(".corrupt.%1").arg(n);
    IM_Logger::share().error(
        QStringLiteral("usage counts: %1 is damaged (%2); moved to %3").arg(path_, error, aside));
    if (!QFile::rename(path_, aside)) {
      IM_Logger::share().error(QStringLiteral("usage counts: cannot move %1 aside; counts stay in memory")
                                   .arg(path_));
      writeBlocked_ = true;
    }
    dirty_ = true;
    return false;
  }
  if (root) {
    // What is read is on disk already; only counts made before the load are not.
    const bool pending = dirty_;
    for (const QVariant& v : root->toMap().value(kCounts).toList()) {
      const QVariantMap entry = v.toMap();
      const auto kind = OVHPUsageCount::kindFromName(entry.value(kKind).toString());
      const QVariant count = entry.value(kCount);
      if (!kind || !isInteger(count)) continue;
      // The usual limits apply here too: amounts of 0 or less are skipped, and duplicate entries
      // of 2 and 3 add up to 5.
      addLocked(*kind, entry.value(kTarget).toString(), entry.value(kKey).toString(),
                count.toLongLong());
    }
    dirty_ = pending;
  }
  return true;
}

bool OVHPUsageStore::save() {
  QVariantList list;
  quint64 generation = 0;
  {
    QMutexLocker l(&lock_);
    if (writeBlocked_ || !loaded_) return false;
    if (!dirty_) return true;
    generation = generation_;
    for (auto it = counts_.cbegin(); it != counts_.cend(); ++it)
      list << QVariantMap{{kKind, OVHPUsageCount::kindName(OVHPUsageCount::Kind(std::get<0>(it.key())))},
                          {kTarget, std::get<1>(it.key())},
                          {kKey, std::get<2>(it.key())},
                          {kCount, it.value()}};
  }
  QString error;
  const QVariantMap root{{kVersion, 1}, {kCounts, list}};
  const bool ok = QDir().mkpath(QFileInfo(path_).absolutePath()) &&
                  platform::PropertyList::writeFile(path_, root, platform::PropertyList::Format::Xml, &error);
  if (!ok) {
    IM_Logger::share().error(QStringLiteral("usage counts: cannot write %1: %2").arg(path_, error));
    return false;
  }
  QMutexLocker l(&lock_);
  // A count added during the write moves generation_ on, say from 7 to 8; the flag then stays set
  // and the next save() writes it.
  if (generation_ == generation) dirty_ = false;
  return true;
}
