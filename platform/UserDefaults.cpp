#include "UserDefaults.h"

#include "Bundle.h"
#include "Paths.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// How long after the first unsaved change the file is written. Changes made
// meanwhile go out in the same write.
constexpr std::chrono::milliseconds kWriteDelay{1000};

struct ObserverEntry {
  QString key;
  UserDefaults::Observer handler;
  bool active = true;  // guarded by Impl::mutex
};
using ObserverPtr = std::shared_ptr<ObserverEntry>;

struct Change {
  ObserverPtr observer;
  QString key;
  QVariant value;
};

// The observer calls one change (or one initial call) brings, to be made on
// the thread that made it.
struct Batch {
  std::thread::id owner;
  std::vector<Change> changes;
};

// The user's languages the way the system lists them: "en-US", "fr".
QVariantList systemLanguages() {
  const QStringList ui = QLocale::system().uiLanguages();
  QStringList out;
  for (const QString& l : ui) {
    if (l.isEmpty() || l == QLatin1String("C") || l == QLatin1String("POSIX")) continue;
    // "de-Latn-DE" next to "de-DE" says nothing more.
    const QStringList parts = l.split(QLatin1Char('-'));
    if (parts.size() == 3 && parts[1].size() == 4 &&
        ui.contains(parts[0] + QLatin1Char('-') + parts[2]))
      continue;
    if (!out.contains(l)) out << l;
  }
  if (out.isEmpty()) out << QStringLiteral("en");
  QVariantList list;
  for (const QString& l : out) list << l;
  return list;
}

bool isNumeric(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

qint64 clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
  return qint64(d);
}

// The number at the start of a string ("12", " -3.5 apples"), as the
// standard defaults read numbers stored as text.
double leadingNumber(const QString& s) {
  const QString t = s.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
  while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.') ||
                            t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E') ||
                            ((t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')) && end > 0 &&
                             (t[end - 1] == QLatin1Char('e') || t[end - 1] == QLatin1Char('E')))))
    ++end;
  // Shorten until it parses ("1e" -> "1").
  for (; end > 0; --end) {
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    if (ok) return d;
  }
  return 0.0;
}

}  // namespace

struct UserDefaults::Impl {
  mutable std::mutex mutex;
  QString path;
  QVariantMap persistent;
  QVariantMap global;
  QVariantMap registration;
  bool writeBlocked = false;  // the file on disk could not be read; never overwrite it
  bool dropped = false;       // no longer the shared object; changes stay in memory
  std::map<quint64, ObserverPtr> observers;
  quint64 nextToken = 1;

  // Observer calls, in the order the changes were stored. One thread at a
  // time delivers (`deliverer`); `running` is the observer being called.
  std::deque<Batch> pending;
  std::thread::id deliverer;
  const ObserverEntry* running = nullptr;
  std::condition_variable delivered;

  // Writing: `generation` counts changes of the persistent domain,
  // `savedGeneration` is the one last written. The writer thread writes
  // kWriteDelay after the first unsaved change; fileMutex keeps writes
  // (from it, synchronize(), quitting) one at a time, so an older snapshot
  // never replaces a newer one.
  quint64 generation = 0;
  quint64 savedGeneration = 0;
  bool writeScheduled = false;
  std::chrono::steady_clock::time_point writeDue;
  bool stopping = false;
  std::condition_variable writerWake;
  std::thread writer;
  std::mutex fileMutex;
  QMetaObject::Connection quitConnection;

  QVariant effective(const QString& key) const {
    auto it = persistent.constFind(key);
    if (it != persistent.cend()) return *it;
    it = global.constFind(key);
    if (it != global.cend()) return *it;
    return registration.value(key);
  }

  // The observer calls for a key whose effective value was `before`; the
  // lock is held.
  void collect(const QString& key, const QVariant& before, std::vector<Change>& out) const {
    const QVariant after = effective(key);
    if (after == before && after.metaType() == before.metaType()) return;
    for (const auto& [token, o] : observers)
      if (o->key == key) out.push_back({o, key, after});
  }

  // Queues observer calls behind those of earlier changes; the lock is held.
  void enqueue(std::vector<Change>&& changes) {
    if (!changes.empty()) pending.push_back({std::this_thread::get_id(), std::move(changes)});
  }

  // Makes this thread's queued observer calls, each once every earlier
  // change has been delivered. Inside a handler (this thread is delivering)
  // it returns at once: the delivery loop further up the stack makes them
  // after the current call.
  void deliverPending() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    if (deliverer == me) return;
    auto haveMine = [&] {
      for (const Batch& b : pending)
        if (b.owner == me) return true;
      return false;
    };
    while (haveMine()) {
      delivered.wait(lock, [&] { return deliverer == std::thread::id() && pending.front().owner == me; });
      Batch batch = std::move(pending.front());
      pending.pop_front();
      deliverer = me;
      for (const Change& c : batch.changes) {
        if (!c.observer->active || !c.observer->handler) continue;
        running = c.observer.get();
        lock.unlock();
        try {
          c.observer->handler(c.key, c.value);
        } catch (const std::exception& e) {
          qWarning("UserDefaults: observer of \"%s\" threw: %s", qPrintable(c.key), e.what());
        } catch (...) {
          qWarning("UserDefaults: observer of \"%s\" threw", qPrintable(c.key));
        }
        lock.lock();
        running = nullptr;
        delivered.notify_all();
      }
      deliverer = std::thread::id();
      delivered.notify_all();
    }
  }

  // Waits until no call of `entry` is under way on another thread; the lock
  // is held. A call under way on this thread is the caller's own handler,
  // which has begun already.
  void waitForCallsOf(std::unique_lock<std::mutex>& lock, const ObserverEntry* entry) {
    if (deliverer == std::this_thread::get_id()) return;
    delivered.wait(lock, [&] { return running != entry; });
  }

  void load() {
    QFileInfo fi(path);
    if (!fi.exists()) return;
    if (fi.size() == 0) return;  // nothing to lose; the first change writes it
    QString error;
    std::optional<QVariant> v = PropertyList::readFile(path, nullptr, &error);
    if (v && v->metaType().id() == QMetaType::QVariantMap) {
      persistent = v->toMap();
      return;
    }
    if (!v && !QFile(path).open(QIODevice::ReadOnly)) {
      // Unreadable (permissions, I/O): leave it alone and keep it.
      qWarning("UserDefaults: cannot read %s (%s); changes will not be saved", qPrintable(path),
               qPrintable(error));
      writeBlocked = true;
      return;
    }
    // An older damaged copy is kept too.
    QString aside = path + QStringLiteral(".corrupt");
    for (int n = 1; QFileInfo::exists(aside) && n < 1000; ++n)
      aside = path + QStringLiteral(".corrupt.%1").arg(n);
    qWarning("UserDefaults: %s is damaged (%s); moving it to %s", qPrintable(path),
             qPrintable(v ? QStringLiteral("not a dictionary") : error), qPrintable(aside));
    if (!QFile::rename(path, aside)) {
      qWarning("UserDefaults: cannot move %s aside; changes will not be saved", qPrintable(path));
      writeBlocked = true;
    }
  }

  // Asks for a write kWriteDelay from now unless one is due already; the
  // lock is held. A steady stream of changes is still written every
  // kWriteDelay, not put off for as long as it lasts.
  void scheduleWrite() {
    if (dropped || writeScheduled) return;
    writeScheduled = true;
    writeDue = std::chrono::steady_clock::now() + kWriteDelay;
    if (!writer.joinable() && !stopping) writer = std::thread([this] { writerLoop(); });
    writerWake.notify_all();
  }

  void writerLoop() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (!writeScheduled) {
        writerWake.wait(lock);
        continue;
      }
      // True when woken because it is over or a write made this one needless.
      if (writerWake.wait_until(lock, writeDue, [&] { return stopping || !writeScheduled; })) continue;
      lock.unlock();
      flush(false);
      lock.lock();
    }
  }

  void stopWriter() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      writerWake.notify_all();
    }
    if (writer.joinable()) writer.join();
  }

  // Writes the persistent domain when it changed since the last write, or
  // always with `force`. The disk work happens outside the lock: reading and
  // changing values never waits for the disk.
  bool flush(bool force) {
    std::lock_guard fileLock(fileMutex);
    QVariantMap snapshot;
    quint64 snapshotGeneration = 0;
    {
      std::lock_guard lock(mutex);
      writeScheduled = false;
      writerWake.notify_all();
      if (dropped) return true;
      if (!force && generation == savedGeneration) return true;
      if (writeBlocked) {
        qWarning("UserDefaults: %s could not be moved aside; changes stay in memory", qPrintable(path));
        return false;
      }
      snapshot = persistent;
      snapshotGeneration = generation;
    }
    // XML, or binary for the rare value XML cannot carry (control characters
    // in a string), so no stored value is ever refused for the format's sake.
    QString error;
    QByteArray data = PropertyList::toData(snapshot, PropertyList::Format::Xml, &error);
    if (data.isEmpty()) data = PropertyList::toData(snapshot, PropertyList::Format::Binary, &error);
    bool ok = !data.isEmpty();
    if (ok) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QSaveFile f(path);
      ok = f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
      if (!ok) error = f.errorString();
    }
    if (!ok) {
      // The changes stay in memory; the next change or synchronize() retries.
      qWarning("UserDefaults: cannot write %s: %s", qPrintable(path), qPrintable(error));
      return false;
    }
    std::lock_guard lock(mutex);
    savedGeneration = qMax(savedGeneration, snapshotGeneration);
    return true;
  }

  // Stores (or removes, for an invalid value) one key; the file follows.
  void store(const QString& key, const QVariant& value) {
    if (value.isValid()) {
      // Refused now what the file could not hold (nesting deeper than a
      // property list allows, counting the domain's own level), rather than
      // at the next write, where it would hold up every other change.
      QString error;
      if (PropertyList::toData(QVariantMap{{key, value}}, PropertyList::Format::Binary, &error).isEmpty()) {
        qWarning("UserDefaults: cannot store \"%s\": %s", qPrintable(key), qPrintable(error));
        return;
      }
    }
    {
      std::lock_guard lock(mutex);
      if (!value.isValid() && !persistent.contains(key)) return;
      const QVariant before = effective(key);
      if (value.isValid()) persistent.insert(key, value);
      else persistent.remove(key);
      ++generation;
      scheduleWrite();
      std::vector<Change> changes;
      collect(key, before, changes);
      enqueue(std::move(changes));
    }
    deliverPending();
  }
};

namespace {

struct Shared {
  std::mutex mutex;
  std::unique_ptr<UserDefaults> current;
  // Objects dropped by resetStandardUserDefaults stay alive: a caller may
  // still hold a reference. They no longer write the file.
  std::vector<std::unique_ptr<UserDefaults>> dropped;
};

Shared& shared() {
  static Shared s;
  return s;
}

// Run as the application object goes away, after the event loop and what
// follows it (changes made while quitting) but while Qt is still whole; the
// destructor at exit is the last resort.
void flushAtApplicationEnd() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (s.current) s.current->synchronizeIfChanged();
}

}  // namespace

UserDefaults::UserDefaults() : d(std::make_unique<Impl>()) {
  d->path = Paths::preferences() + QLatin1Char('/') + Bundle::main().bundleIdentifier() +
            QStringLiteral(".plist");
  d->global.insert(QStringLiteral("AppleLanguages"), systemLanguages());
  d->load();
  // Emitted on the main thread as the event loop ends.
  if (QCoreApplication* app = QCoreApplication::instance())
    d->quitConnection = QObject::connect(
        app, &QCoreApplication::aboutToQuit, app, [impl = d.get()] { impl->flush(false); },
        Qt::DirectConnection);
  static std::once_flag postRoutine;
  std::call_once(postRoutine, [] { qAddPostRoutine(flushAtApplicationEnd); });
}

UserDefaults::~UserDefaults() {
  QObject::disconnect(d->quitConnection);
  d->stopWriter();
  d->flush(false);
}

UserDefaults& UserDefaults::standard() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.current) s.current.reset(new UserDefaults());
  return *s.current;
}

void UserDefaults::resetStandardUserDefaults() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.current) return;
  Impl& d = *s.current->d;
  s.current->synchronize();
  {
    std::lock_guard inner(d.mutex);
    d.dropped = true;
    for (auto& [token, o] : d.observers) o->active = false;
    d.observers.clear();
  }
  QObject::disconnect(d.quitConnection);
  d.stopWriter();
  s.dropped.push_back(std::move(s.current));
}

QString UserDefaults::filePath() const { return d->path; }

QVariant UserDefaults::objectForKey(const QString& key) const {
  std::lock_guard lock(d->mutex);
  return d->effective(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QString) return v.toString();
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  if (isNumeric(v)) return v.toString();
  return {};
}

qint64 UserDefaults::integerForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return clampToInt64(v.toDouble());
    case QMetaType::QString: {
      bool ok = false;
      const qint64 i = v.toString().trimmed().toLongLong(&ok);
      return ok ? i : clampToInt64(leadingNumber(v.toString()));
    }
    default:
      return isNumeric(v) ? v.toLongLong() : 0;
  }
}

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      return true;
    return leadingNumber(s) != 0.0;
  }
  return isNumeric(v) && v.toDouble() != 0.0;
}

double UserDefaults::doubleForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QString) return leadingNumber(v.toString());
  return isNumeric(v) ? v.toDouble() : 0.0;
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QVariantList) return v.toList();
  if (v.metaType().id() == QMetaType::QStringList) {
    QVariantList out;
    for (const QString& s : v.toStringList()) out << s;
    return out;
  }
  return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool UserDefaults::hasPersistentValue(const QString& key) const {
  std::lock_guard lock(d->mutex);
  return d->persistent.contains(key);
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
  if (!value.isValid()) {
    removeObjectForKey(key);
    return;
  }
  QString error;
  std::optional<QVariant> v = PropertyList::normalized(value, &error);
  if (!v) {
    qWarning("UserDefaults: cannot store \"%s\": %s", qPrintable(key), qPrintable(error));
    return;
  }
  d->store(key, *v);
}

void UserDefaults::setInteger(qint64 value, const QString& key) { d->store(key, QVariant(value)); }
void UserDefaults::setBool(bool value, const QString& key) { d->store(key, QVariant(value)); }
void UserDefaults::setDouble(double value, const QString& key) { d->store(key, QVariant(value)); }
void UserDefaults::setString(const QString& value, const QString& key) {
  d->store(key, QVariant(value));
}
void UserDefaults::removeObjectForKey(const QString& key) { d->store(key, QVariant()); }

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  QVariantMap clean;
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
    if (!it.value().isValid()) continue;  // a key named without a value stays absent
    std::optional<QVariant> v = PropertyList::normalized(it.value());
    clean.insert(it.key(), v ? *v : it.value());
  }
  {
    std::lock_guard lock(d->mutex);
    std::vector<std::pair<QString, QVariant>> before;
    for (auto it = clean.cbegin(); it != clean.cend(); ++it)
      before.emplace_back(it.key(), d->effective(it.key()));
    for (auto it = clean.cbegin(); it != clean.cend(); ++it) d->registration.insert(it.key(), *it);
    std::vector<Change> changes;
    for (const auto& [key, value] : before) d->collect(key, value, changes);
    d->enqueue(std::move(changes));
  }
  d->deliverPending();
}

QVariantMap UserDefaults::registeredDefaults() const {
  std::lock_guard lock(d->mutex);
  return d->registration;
}

QVariantMap UserDefaults::persistentDomain() const {
  std::lock_guard lock(d->mutex);
  return d->persistent;
}

bool UserDefaults::synchronizeIfChanged() { return d->flush(false); }

bool UserDefaults::synchronize() {
  {
    std::lock_guard lock(d->mutex);
    if (d->persistent.isEmpty() && !QFileInfo::exists(d->path)) return !d->writeBlocked;
  }
  return d->flush(true);
}

quint64 UserDefaults::addObserver(const QString& key, Observer handler, bool initial) {
  auto entry = std::make_shared<ObserverEntry>();
  entry->key = key;
  entry->handler = std::move(handler);
  quint64 token = 0;
  {
    std::lock_guard lock(d->mutex);
    token = d->nextToken++;
    d->observers.emplace(token, entry);
    // Queued with the changes, so the initial value comes before any later one.
    if (initial) d->enqueue({{entry, key, d->effective(key)}});
  }
  if (initial) d->deliverPending();
  return token;
}

void UserDefaults::removeObserver(quint64 token) {
  std::unique_lock lock(d->mutex);
  auto it = d->observers.find(token);
  if (it == d->observers.end()) return;
  const ObserverPtr entry = it->second;
  entry->active = false;
  d->observers.erase(it);
  d->waitForCallsOf(lock, entry.get());
}

}  // namespace platform
