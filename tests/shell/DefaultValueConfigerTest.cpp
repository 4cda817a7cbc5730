/*
 * Puts UserDefaults::standard() and its preferences file into a known state, runs one step of
 * DefaultValueConfiger and checks what can then be read, what reached the file and which folders
 * exist. The tests work through that one shared object, so a change made in the file itself is
 * seen only after resetStandardUserDefaults. Two layers matter throughout: registered defaults,
 * which answer reads but stay out of the file, and stored values, which win over them. A test that
 * needs an old file must write it before the configurer runs.
 */
#include "DefaultValueConfiger.h"

#include "Bundle.h"
#include "Paths.h"
#include "PropertyList.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::UserDefaults;

namespace {

// The file as it stands once pending changes are written.
QVariantMap storedFile() {
  // Pending changes have to be on disk first, because the next lines read the file directly and
  // not through UserDefaults. That keeps registered defaults out of the result. A file that cannot
  // be read gives an empty map.
  EXPECT_TRUE(UserDefaults::standard().synchronize());
  const auto root = platform::PropertyList::readFile(UserDefaults::standard().filePath());
  return root ? root->toMap() : QVariantMap();
}

// Writes a preferences file as an older version left it, then starts afresh.
void writeOldPreferences(const QVariantMap& values) {
  // The path is asked of a fresh object, and that object is dropped again before the file is
  // written beneath it. The last reset makes the next standard() call start from the new file.
  UserDefaults::resetStandardUserDefaults();
  const QString path = UserDefaults::standard().filePath();
  UserDefaults::resetStandardUserDefaults();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // ASSERT_TRUE leaves only this helper when it fails, so the calling test runs on. It also needs
  // a function that returns void.
  ASSERT_TRUE(platform::PropertyList::writeFile(path, values, platform::PropertyList::Format::Xml));
  UserDefaults::resetStandardUserDefaults();
}

}  // namespace

TEST(DefaultValueConfiger, FirstStartResetsOldPreferencesOnceAndRegistersTable) {
  // The file holds no reset marker, which is what makes it count as old.
  writeOldPreferences({{"OldSetting", 7}});
  DefaultValueConfiger::initDefaultValues();
  auto& d = UserDefaults::standard();
  EXPECT_FALSE(d.objectForKey("OldSetting").isValid()) << "the old file was not discarded";
  // The first start leaves the marker behind. It is what lets the second start below keep the
  // stored 5 instead of discarding the file again.
  EXPECT_TRUE(d.boolForKey(KUDKeyReplaceOldPreferenceMarker));

  // Registered values are readable but never written to the file.
  EXPECT_EQ(d.integerForKey(KUDKeyGeneralCheckForUpdata), 3);
  EXPECT_EQ(d.integerForKey(KUDKeySubtitleDefaultEncoding), -1);
  EXPECT_EQ(d.integerForKey(kUDKeyMaxDownlingTaskCount), 4);
  EXPECT_TRUE(d.boolForKey(KUDKeyShowLoadDVDPreferencesWindow));
  EXPECT_FALSE(d.boolForKey(KUDKeyYouTubeAutoDownloadMode));
  EXPECT_EQ(d.stringForKey(kUDKeyDownloadPath),
            platform::Paths::movies() + "/Zadovizo Razodev/Downloaded");
  EXPECT_EQ(d.stringForKey(KUDKeyBurnVideoExporterCustomizePath),
            platform::Paths::movies() + "/Zadovizo Razodev/Burned");
  const int cores = platform::SystemInfo::physicalCoreCount();
  // A core count of 0 or less must still give one task, so the expected default never falls below
  // 1.
  EXPECT_EQ(d.integerForKey(KUDKeyConvertTaskNumber), cores > 0 ? cores : 1);
  // These two keys have no entry in the table, so reading them gives an invalid value and not
  // false or 0.
  EXPECT_FALSE(d.objectForKey(KUDKeyDataCollectOfSystemFlag).isValid());
  EXPECT_FALSE(d.objectForKey(FirstUsedDownloadModule).isValid());

  const QVariantMap file = storedFile();
  EXPECT_TRUE(file.contains(KUDKeyReplaceOldPreferenceMarker));
  EXPECT_FALSE(file.contains(KUDKeyGeneralCheckForUpdata));
  EXPECT_FALSE(file.contains(KUDKeyConvertTaskNumber));

  // A second start keeps what the user stored since.
  d.setInteger(5, KUDKeyConvertTaskNumber);
  UserDefaults::resetStandardUserDefaults();
  DefaultValueConfiger::initDefaultValues();
  EXPECT_EQ(UserDefaults::standard().integerForKey(KUDKeyConvertTaskNumber), 5);
}

TEST(DefaultValueConfiger, ResetMarkerDecidesWhetherOldPreferencesGo) {
  struct Case {
    const char* name;
    // An invalid QVariant stands for a file without the marker; the loop then leaves the key out.
    QVariant marker;
    bool resets;
  };
  // The marker counts as set when it is true or a number other than 0. A string counts as set
  // whatever it says: "NO" as text keeps the old preferences, while the boolean false discards
  // them.
  const Case cases[] = {
      {"missing", QVariant(), true},       {"NO", false, true},
      {"zero", 0, true},                   {"YES", true, false},
      {"one", 1, false},                   {"a string", QStringLiteral("NO"), false},
  };
  for (const Case& c : cases) {
    QVariantMap old{{"Kept", 1}};
    if (c.marker.isValid()) old.insert(KUDKeyReplaceOldPreferenceMarker, c.marker);
    writeOldPreferences(old);
    DefaultValueConfiger::initDefaultValues();
    // "Kept" serves as the probe: if it is gone after the start, the old file was discarded.
    EXPECT_EQ(!UserDefaults::standard().objectForKey("Kept").isValid(), c.resets) << c.name;
  }
}

TEST(DefaultValueConfiger, SubtitleLanguageFollowsFirstOpenFlag) {
  auto& d = UserDefaults::standard();
  d.setBool(true, KUDKeyReplaceOldPreferenceMarker);
  d.setObject(QVariantList{"de-DE", "en"}, KUDKeyAppleLanguages);

  // The flag is stored as the text "true" or "false", not as a boolean. With "false" the first
  // entry of the language list is taken over unchanged, region included: "de-DE" stays "de-DE".
  d.setString("false", KUDKeyFirstOpenFlag);
  EXPECT_EQ(DefaultValueConfiger::buildDefaultValues().value(KUDKeySubtitleDefaultLanguage), "de-DE");

  d.setString("true", KUDKeyFirstOpenFlag);
  EXPECT_EQ(DefaultValueConfiger::buildDefaultValues().value(KUDKeySubtitleDefaultLanguage),
            platform::LocalizedString("en"));

  // Once a language is stored, the table leaves the key out altogether.
  d.setString("fr", KUDKeySubtitleDefaultLanguage);
  EXPECT_FALSE(DefaultValueConfiger::buildDefaultValues().contains(KUDKeySubtitleDefaultLanguage));
}

TEST(DefaultValueConfiger, OutputFoldersAreMigratedStoredAndCreated) {
  auto& d = UserDefaults::standard();
  const QString home = testsupport::homeDir();
  const QString movies = platform::Paths::movies();
  QDir().mkpath(movies);

  // An old output folder becomes the Convert page's folder.
  d.setString(home + "/Old Output", Selected_Path_Key);
  DefaultValueConfiger::initDefaultProductFolder();
  EXPECT_EQ(d.stringForKey(KUDKeyConvertedPath), home + "/Old Output");
  // The old key has to go, or the next run would find the same folder to migrate again.
  EXPECT_FALSE(d.objectForKey(Selected_Path_Key).isValid());
  EXPECT_TRUE(QFileInfo(home + "/Old Output").isDir());
  EXPECT_EQ(d.stringForKey(KUDKeyEditedPath), movies + "/Zadovizo Razodev/Edited");
  EXPECT_TRUE(QFileInfo(movies + "/Zadovizo Razodev/Edited").isDir());
  EXPECT_EQ(d.stringForKey(SNAPFOLDERPATH), platform::Paths::pictures() + "/Razodev");
  // No empty folders beside the real ones: the product folder is not made
  // at all, the snapshot folder only by the first snapshot.
  EXPECT_FALSE(QFileInfo::exists(movies + "/Razodev"));
  EXPECT_FALSE(QFileInfo::exists(platform::Paths::pictures() + "/Razodev"));

  // "Same as source" switches that option on; the default folder is stored.
  d.removeObjectForKey(KUDKeyConvertedPath);
  // This value is a marker and not a path, so it must not turn up as the Convert folder. The
  // stored folder was removed just before, which lets the default one take its place.
  d.setString("SameAsSourceID", Selected_Path_Key);
  DefaultValueConfiger::initDefaultProductFolder();
  EXPECT_EQ(d.integerForKey(KUDKeyConvertSameAsSource), 1);
  EXPECT_EQ(d.stringForKey(KUDKeyConvertedPath), movies + "/Zadovizo Razodev/Converted");
  EXPECT_TRUE(QFileInfo(movies + "/Zadovizo Razodev/Converted").isDir());

  // A snapshot folder the user chose is neither changed nor created.
  d.setString(home + "/My Snaps", SNAPFOLDERPATH);
  DefaultValueConfiger::initDefaultProductFolder();
  EXPECT_EQ(d.stringForKey(SNAPFOLDERPATH), home + "/My Snaps");
  EXPECT_FALSE(QFileInfo::exists(home + "/My Snaps"));
}

TEST(DefaultValueConfiger, DeleteConfirmationsOfDownloadsAskUntilTheUserSaysNo) {
  DefaultValueConfiger::initDefaultValues();
  auto& d = UserDefaults::standard();
  // The keys the download pages read, beside the older "...Item" pair.
  for (const QString& key : {KUDKeyAlertWhenDeleteDownloading, KUDKeyAlertWhenDeleteAllDownloading,
                             KUDKeyAlertWhenDeleteDownloadingItem, kUDKeyAlertWhenDeleteAllDownlodingItem}) {
    // Looking in the table itself checks the type as well: a registered number 1 would also pass
    // toBool and boolForKey.
    const QVariant registered = d.registeredDefaults().value(key);
    EXPECT_EQ(registered.typeId(), QMetaType::Bool) << qPrintable(key) << " is not registered as a boolean";
    EXPECT_TRUE(registered.toBool()) << qPrintable(key);
    EXPECT_TRUE(d.boolForKey(key)) << qPrintable(key);
    // Nothing is stored under the key, so the true read above can only come from the registered
    // table.
    EXPECT_FALSE(d.hasPersistentValue(key)) << qPrintable(key);
  }
  // "Do not ask again" is the user's answer and wins over the table.
  d.setBool(false, KUDKeyAlertWhenDeleteDownloading);
  // After the reset the answer has to come from the file, as it would at the next start. The other
  // key still reads true, so one answer does not silence both questions.
  UserDefaults::resetStandardUserDefaults();
  DefaultValueConfiger::initDefaultValues();
  EXPECT_FALSE(UserDefaults::standard().boolForKey(KUDKeyAlertWhenDeleteDownloading));
  EXPECT_TRUE(UserDefaults::standard().boolForKey(KUDKeyAlertWhenDeleteAllDownloading));
}
