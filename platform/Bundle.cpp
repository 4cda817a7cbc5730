/*
 * Finds the resources folder, reads its Info.plist, and from then on answers lookups of
 * information values, localised files and translated strings. load() fills the paths and the
 * information list and empties the caches; the language order, the string tables and the localised
 * information list are worked out on first use and kept until the next load(). The public lookups
 * lock one mutex and hand over to Impl, whose methods call one another without locking. That mutex
 * is not recursive, so code in Impl must not call back into a public method that locks.
 */
#include "Bundle.h"

#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace platform {
namespace {

const QString kDefaultIdentifier = QStringLiteral("com.zadovizo.razodev");
const QString kDefaultTable = QStringLiteral("Localizable");
const QString kInfoPlistTable = QStringLiteral("InfoPlist");

QString findExecutable() {
  const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
  return target.isEmpty() ? QString() : QFileInfo(target).absoluteFilePath();
}

// A variable that names no existing folder is passed over, and the search goes on beside the
// executable. For /opt/x/bin/app the candidates are /opt/x/bin/resources and then
// /opt/x/share/razodev, once cleanPath() has folded the "..".
QString findResources(const QString& executable) {
  const QString fromEnv = qEnvironmentVariable("RAZODEV_RESOURCES");
  if (!fromEnv.isEmpty() && QFileInfo(fromEnv).isDir()) return QDir(fromEnv).absolutePath();
  if (executable.isEmpty()) return {};
  const QString exeDir = QFileInfo(executable).absolutePath();
  for (const QString& candidate :
       {exeDir + QStringLiteral("/resources"), exeDir + QStringLiteral("/../share/razodev")}) {
    if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
  }
  return {};
}

// Language names from a locale variable: "fr_FR.UTF-8@euro" -> "fr_FR";
// LANGUAGE holds a colon-separated list.
QStringList languagesFromEnvironment() {
  QStringList out;
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(var);
    for (QString item : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      item = item.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
      // The encoding is cut off before this test, so "C.UTF-8" is skipped just as "C" is. These
      // names ask for no translation, and the search moves on to the next item or variable.
      // Repeated languages stay in the list, which does no harm as its reader stops at the first
      // match.
      if (item.isEmpty() || item == QLatin1String("C") || item == QLatin1String("POSIX")) continue;
      out << item;
    }
  }
  return out;
}

// The .lproj names that may stand for a locale name, best first.
QStringList lprojCandidates(const QString& locale) {
  // "pt-BR" gives pt_BR, pt-BR, pt; "zh_TW" gives zh_TW, zh-TW, zh-Hant, zh. The plain language
  // comes last, so a regional folder wins over the general one.
  QString l = locale;
  l.replace(QLatin1Char('-'), QLatin1Char('_'));
  const QString lang = l.section(QLatin1Char('_'), 0, 0).toLower();
  const QString region = l.section(QLatin1Char('_'), 1, 1);
  QStringList out;
  if (!region.isEmpty()) {
    out << lang + QLatin1Char('_') + region << lang + QLatin1Char('-') + region;
    if (lang == QLatin1String("zh")) {
      // Upper case lets the script name in "zh-Hant" match "HANT" as well. Regions outside this
      // list, "CN" among them, lead to the simplified texts.
      const QString r = region.toUpper();
      out << ((r == QLatin1String("TW") || r == QLatin1String("HK") || r == QLatin1String("MO") ||
               r == QLatin1String("HANT"))
                  ? QStringLiteral("zh-Hant")
                  : QStringLiteral("zh-Hans"));
    }
  } else if (lang == QLatin1String("zh")) {
    out << QStringLiteral("zh-Hans");
  }
  out << lang;
  return out;
}

}  // namespace

struct Bundle::Impl {
  // Guards the fields below. Impl's methods expect the caller to hold it; the constructor calls
  // load() without it, when no other thread can know the object yet.
  mutable QMutex mutex;
  QString executable;
  QString resources;
  QVariantMap info;
  // No value means "not worked out yet". For localizedInfo that differs from an empty map, which
  // is a finished answer: no localised list exists.
  std::optional<QStringList> preferred;
  std::optional<QVariantMap> localizedInfo;
  QHash<QString, QVariantMap> tables;  // "<lang>/<table>" -> table

  void load() {
    executable = findExecutable();
    resources = findResources(executable);
    // Cleared ahead of the early returns below, so that a reload which finds no folder or no
    // Info.plist keeps nothing of the previous one.
    info.clear();
    preferred.reset();
    localizedInfo.reset();
    tables.clear();
    if (resources.isEmpty()) {
      qWarning("Bundle: no resources folder found (set RAZODEV_RESOURCES)");
      return;
    }
    const QString path = resources + QStringLiteral("/Info.plist");
    // A missing Info.plist gives no warning: the list stays empty, the identifier falls back to
    // the default and the development region to "en".
    if (!QFileInfo::exists(path)) return;
    QString error;
    std::optional<QVariant> v = PropertyList::readFile(path, nullptr, &error);
    if (v && v->metaType().id() == QMetaType::QVariantMap) info = v->toMap();
    else qWarning("Bundle: cannot read %s: %s", qPrintable(path), qPrintable(error));
  }

  QStringList localizations() const {
    if (resources.isEmpty()) return {};
    QStringList out;
    const QStringList dirs = QDir(resources).entryList({QStringLiteral("*.lproj")}, QDir::Dirs);
    // Six characters are ".lproj": "fr.lproj" becomes "fr". The name filter above ensures that
    // they are there.
    for (const QString& d : dirs) out << d.chopped(6);
    return out;
  }

  QString developmentRegion() const {
    const QString r = info.value(QStringLiteral("CFBundleDevelopmentRegion")).toString();
    return r.isEmpty() ? QStringLiteral("en") : r;
  }

  const QStringList& preferredLocalizations() {
    if (preferred) return *preferred;
    // The first language the user names that the bundle has, then the
    // development region. Other languages the user names are not mixed in:
    // English (the key language) must not pick up a French text.
    const QStringList available = localizations();
    QStringList out;
    // With LANGUAGE="nl:fr_FR" and the folders en and fr, "nl" matches nothing, "fr_FR" reaches
    // "fr" through its last candidate, and both outer loops stop. The result is fr, then en.
    for (const QString& locale : languagesFromEnvironment()) {
      for (const QString& candidate : lprojCandidates(locale)) {
        // .lproj names compare without regard to case ("pt_BR" and "pt_br").
        for (const QString& a : available) {
          if (a.compare(candidate, Qt::CaseInsensitive) == 0) {
            // Keeps the folder's own spelling, not the candidate's, because paths are built from
            // it and file names may be case-sensitive.
            out << a;
            break;
          }
        }
        if (!out.isEmpty()) break;
      }
      if (!out.isEmpty()) break;
    }
    const QString dev = developmentRegion();
    // Added even when it has no folder, which keeps the list from being empty; not added twice
    // when the user's language is the development region.
    if (!out.contains(dev)) out << dev;
    preferred = out;
    return *preferred;
  }

  // The reference points into the hash, where a later insertion or load() may invalidate it.
  // Finish with it, or copy it, before asking for another table.
  const QVariantMap& table(const QString& lang, const QString& name) {
    const QString cacheKey = lang + QLatin1Char('/') + name;
    auto it = tables.find(cacheKey);
    if (it != tables.end()) return *it;
    QVariantMap t;
    const QString path = QStringLiteral("%1/%2.lproj/%3.strings").arg(resources, lang, name);
    QFile f(path);
    if (!resources.isEmpty() && f.open(QIODevice::ReadOnly)) {
      QString error;
      std::optional<QVariantMap> parsed = PropertyList::fromStringsData(f.readAll(), &error);
      if (parsed) t = *parsed;
      else qWarning("Bundle: cannot read %s: %s", qPrintable(path), qPrintable(error));
    }
    // A missing or unreadable file is stored as an empty table too, so the disk is not tried, nor
    // the warning repeated, until the next load().
    return *tables.insert(cacheKey, t);
  }

  const QVariantMap& localizedInfoDictionary() {
    if (localizedInfo) return *localizedInfo;
    localizedInfo = QVariantMap();
    for (const QString& lang : preferredLocalizations()) {
      // The first preferred language with this file supplies the whole map; languages are not
      // merged. With fr and en both present, a key that fr lacks falls back to Info.plist, not to
      // en.
      if (QFileInfo::exists(QStringLiteral("%1/%2.lproj/%3.strings").arg(resources, lang, kInfoPlistTable))) {
        localizedInfo = table(lang, kInfoPlistTable);
        break;
      }
    }
    return *localizedInfo;
  }
};

Bundle::Bundle() : d(std::make_unique<Impl>()) { d->load(); }
Bundle::~Bundle() = default;

// The bundle is made and loaded on the first call; the language guarantees that this happens once,
// even when threads race for it.
Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

QString Bundle::bundleIdentifier() const {
  QMutexLocker lock(&d->mutex);
  const QString id = d->info.value(QStringLiteral("CFBundleIdentifier")).toString();
  return id.isEmpty() ? kDefaultIdentifier : id;
}

QString Bundle::executablePath() const {
  QMutexLocker lock(&d->mutex);
  return d->executable;
}

QString Bundle::resourcePath() const {
  QMutexLocker lock(&d->mutex);
  return d->resources;
}

QVariantMap Bundle::infoDictionary() const {
  QMutexLocker lock(&d->mutex);
  return d->info;
}

QVariantMap Bundle::localizedInfoDictionary() const {
  QMutexLocker lock(&d->mutex);
  return d->localizedInfoDictionary();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const {
  QMutexLocker lock(&d->mutex);
  const QVariantMap& localized = d->localizedInfoDictionary();
  auto it = localized.constFind(key);
  // Presence decides, not content: an empty localised value still hides the one in Info.plist.
  if (it != localized.cend()) return *it;
  return d->info.value(key);
}

QString Bundle::pathForResource(const QString& name, const QString& type,
                                const QString& subdirectory) const {
  QMutexLocker lock(&d->mutex);
  if (d->resources.isEmpty() || name.isEmpty()) return {};
  QString file = name;
  if (!type.isEmpty()) {
    // "png" and ".png" are alike, and a name that already ends in the suffix is left as it is:
    // "logo" and "logo.png" both give "logo.png".
    const QString suffix = type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
    if (!name.endsWith(suffix)) file += suffix;
  }
  QString base = d->resources;
  if (!subdirectory.isEmpty()) base += QLatin1Char('/') + subdirectory;
  // The subdirectory comes before the language folder. With subdirectory "img" and languages fr,
  // en the order is img/fr.lproj, img/en.lproj, then img itself.
  for (const QString& lang : d->preferredLocalizations()) {
    const QString p = QStringLiteral("%1/%2.lproj/%3").arg(base, lang, file);
    if (QFileInfo::exists(p)) return QDir::cleanPath(p);
  }
  const QString p = base + QLatin1Char('/') + file;
  return QFileInfo::exists(p) ? QDir::cleanPath(p) : QString();
}

QStringList Bundle::pathsForResourcesOfType(const QString& type, const QString& subdirectory) const {
  QMutexLocker lock(&d->mutex);
  if (d->resources.isEmpty()) return {};
  QString base = d->resources;
  if (!subdirectory.isEmpty()) base += QLatin1Char('/') + subdirectory;
  // With an empty type the filter list stays empty, and entryList() then returns every file.
  QStringList filters;
  if (!type.isEmpty())
    filters << QStringLiteral("*") + (type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type);
  QStringList out;
  QStringList seen;
  // Localised copies first; a localised file hides the plain one of the same name.
  const QStringList& langs = d->preferredLocalizations();
  QStringList folders;
  for (const QString& lang : langs) folders << QStringLiteral("%1/%2.lproj").arg(base, lang);
  folders << base;
  for (const QString& folder : folders) {
    const QStringList files = QDir(folder).entryList(filters, QDir::Files, QDir::Name);
    for (const QString& f : files) {
      if (seen.contains(f)) continue;
      seen << f;
      out << QDir::cleanPath(folder + QLatin1Char('/') + f);
    }
  }
  return out;
}

QStringList Bundle::localizations() const {
  QMutexLocker lock(&d->mutex);
  return d->localizations();
}

QStringList Bundle::preferredLocalizations() const {
  QMutexLocker lock(&d->mutex);
  return d->preferredLocalizations();
}

QString Bundle::localizedString(const QString& key, const QString& value,
                                const QString& table) const {
  if (key.isEmpty()) return value;
  QMutexLocker lock(&d->mutex);
  const QString name = table.isEmpty() ? kDefaultTable : table;
  // table() may add to the table cache during this loop but leaves the language list alone, so the
  // list being walked stays valid. An entry that is not a string counts as missing, and the next
  // language is tried.
  for (const QString& lang : d->preferredLocalizations()) {
    const QVariantMap& t = d->table(lang, name);
    auto it = t.constFind(key);
    if (it != t.cend() && it->metaType().id() == QMetaType::QString) return it->toString();
  }
  return value.isEmpty() ? key : value;
}

// Results handed out earlier are copies and keep their old contents; later calls see the new ones.
void Bundle::reload() {
  QMutexLocker lock(&d->mutex);
  d->load();
}

QString LocalizedString(const QString& key) { return Bundle::main().localizedString(key); }

}  // namespace platform
