#pragma once
// The application's bundle: its information list (resources/Info.plist),
// its resources and its localisations.
//
// The resources folder is found, in this order: $RAZODEV_RESOURCES, the
// folder "resources" beside the executable, "../share/razodev" from the
// executable's folder (an installed copy).
//
// Localisation: "<lang>.lproj/<table>.strings" inside the resources folder,
// with the English text as key. The information list is localised by
// "<lang>.lproj/InfoPlist.strings". The preferred language comes from
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG (first one that names a language the
// bundle has), else "en".

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace platform {

class Bundle {
 public:
  static Bundle& main();

  QString bundleIdentifier() const;               // CFBundleIdentifier
  QString executablePath() const;
  QString resourcePath() const;                   // "" when no resources folder was found

  QVariantMap infoDictionary() const;
  QVariantMap localizedInfoDictionary() const;    // only the localised keys
  // The localised value when there is one, else the information list's.
  QVariant objectForInfoDictionaryKey(const QString& key) const;

  // Path of "<name>.<type>" in the resources folder (type may be empty or
  // already part of the name), searching the preferred localisation's
  // .lproj first; "" when missing.
  QString pathForResource(const QString& name, const QString& type,
                          const QString& subdirectory = QString()) const;
  QStringList pathsForResourcesOfType(const QString& type,
                                      const QString& subdirectory = QString()) const;

  QStringList localizations() const;              // languages with a .lproj folder
  QStringList preferredLocalizations() const;     // best first; never empty ("en")

  // The translation of key from table (default "Localizable"); when none,
  // value if non-empty, else key itself.
  QString localizedString(const QString& key, const QString& value = QString(),
                          const QString& table = QString()) const;

  // Re-reads Info.plist and forgets cached tables (tests change the resources).
  void reload();

  ~Bundle();

 private:
  Bundle();
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The main bundle's translation of an English text.
QString LocalizedString(const QString& key);

}  // namespace platform
