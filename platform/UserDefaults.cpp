#include "UserDefaults.h"

#include "Bundle.h"
#include "Paths.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct ObserverEntry {
  QString key;
  UserDefaults::Observer handler;
  std::atomic<bool> active{true};
};
using ObserverPtr = std::shared_ptr<ObserverEntry>;

struct Change {
  ObserverPtr observer;
  QString key;
  QVariant value;
};

void deliver(const std::vector<Change>& changes) {
  for (const Change& c : changes)
    if (c.observer->active.load() && c.observer->handler) c.observer->handler(c.key, c.value);
}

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

// The file's content: XML, or binary for the rare value XML cannot carry
// (control characters in a string), so no stored value is ever refused for
// the file format's sake.
QByteArray serialize(const QVariantMap& domain, QString* error) {
  QByteArray data = PropertyList::toData(domain, PropertyList::Format::Xml, error);
  if (data.isEmpty()) data = PropertyList::toData(domain, PropertyList::Format::Binary, error);
  return data;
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

  QVariant effective(const QString& key) const {
    auto it = persistent.constFind(key);
    if (it != persistent.cend()) return *it;
    it = global.constFind(key);
    if (it != global.cend()) return *it;
    return registration.value(key);
  }

  void collect(const QString& key, const QVariant& before, std::vector<Change>& out) const {
    const QVariant after = effective(key);
    if (after == before && after.metaType() == before.metaType()) return;
    for (const auto& [token, o] : observers)
      if (o->key == key) out.push_back({o, key, after});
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

  // Writes serialized domain data to the file; the lock is held.
  bool writeData(const QByteArray& data, QString* error) {
    if (dropped) return true;
    if (writeBlocked) {
      if (error) *error = QStringLiteral("the damaged preferences file could not be moved aside");
      return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
      if (error) *error = f.errorString();
      return false;
    }
    return true;
  }

  // Stores (or removes, for an invalid value) one key, writing the file.
  void store(const QString& key, const QVariant& value) {
    std::vector<Change> changes;
    {
      std::lock_guard lock(mutex);
      if (!value.isValid() && !persistent.contains(key)) return;
      const QVariant before = effective(key);
      QVariantMap next = persistent;
      if (value.isValid()) next.insert(key, value);
      else next.remove(key);
      // A value the file cannot hold is refused; a disk failure keeps the
      // change in memory and the next change or synchronize() retries.
      QString error;
      const QByteArray data = serialize(next, &error);
      if (data.isEmpty()) {
        qWarning("UserDefaults: cannot store \"%s\": %s", qPrintable(key), qPrintable(error));
        return;
      }
      if (!writeData(data, &error))
        qWarning("UserDefaults: cannot write %s: %s", qPrintable(path), qPrintable(error));
      persistent = std::move(next);
      collect(key, before, changes);
    }
    deliver(changes);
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

}  // namespace

UserDefaults::UserDefaults() : d(std::make_unique<Impl>()) {
  d->path = Paths::preferences() + QLatin1Char('/') + Bundle::main().bundleIdentifier() +
            QStringLiteral(".plist");
  d->global.insert(QStringLiteral("AppleLanguages"), systemLanguages());
  d->load();
}

UserDefaults::~UserDefaults() = default;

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
  s.current->synchronize();
  {
    std::lock_guard inner(s.current->d->mutex);
    s.current->d->dropped = true;
    for (auto& [token, o] : s.current->d->observers) o->active = false;
    s.current->d->observers.clear();
  }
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
  std::vector<Change> changes;
  {
    std::lock_guard lock(d->mutex);
    std::vector<std::pair<QString, QVariant>> before;
    for (auto it = clean.cbegin(); it != clean.cend(); ++it)
      before.emplace_back(it.key(), d->effective(it.key()));
    for (auto it = clean.cbegin(); it != clean.cend(); ++it) d->registration.insert(it.key(), *it);
    for (const auto& [key, value] : before) d->collect(key, value, changes);
  }
  deliver(changes);
}

QVariantMap UserDefaults::registeredDefaults() const {
  std::lock_guard lock(d->mutex);
  return d->registration;
}

QVariantMap UserDefaults::persistentDomain() const {
  std::lock_guard lock(d->mutex);
  return d->persistent;
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(d->mutex);
  if (d->persistent.isEmpty() && !QFileInfo::exists(d->path)) return !d->writeBlocked;
  QString error;
  const QByteArray data = serialize(d->persistent, &error);
  if (data.isEmpty() || !d->writeData(data, &error)) {
    qWarning("UserDefaults: cannot write %s: %s", qPrintable(d->path), qPrintable(error));
    return false;
  }
  return true;
}

quint64 UserDefaults::addObserver(const QString& key, Observer handler, bool initial) {
  auto entry = std::make_shared<ObserverEntry>();
  entry->key = key;
  entry->handler = std::move(handler);
  quint64 token = 0;
  QVariant current;
  {
    std::lock_guard lock(d->mutex);
    token = d->nextToken++;
    d->observers.emplace(token, entry);
    current = d->effective(key);
  }
  if (initial) deliver({{entry, key, current}});
  return token;
}

void UserDefaults::removeObserver(quint64 token) {
  std::lock_guard lock(d->mutex);
  auto it = d->observers.find(token);
  if (it == d->observers.end()) return;
  it->second->active = false;
  d->observers.erase(it);
}

}  // namespace platform
