#include "Bundle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>

using platform::Bundle;

namespace {

const char* const kLocaleVars[] = {"RAZODEV_RESOURCES", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Saves the locale variables and the resources override, and restores them
// (and the bundle's caches) when the test ends.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kLocaleVars)
      if (const char* value = std::getenv(v)) saved_[v] = value;
    clearLocale();
  }
  void TearDown() override {
    for (const char* v : kLocaleVars) {
      auto it = saved_.find(v);
      if (it != saved_.end()) ::setenv(v, it->second.c_str(), 1);
      else ::unsetenv(v);
    }
    Bundle::main().reload();
  }
  static void clearLocale() {
    for (const char* v : kLocaleVars)
      if (std::string(v) != "RAZODEV_RESOURCES") ::unsetenv(v);
  }
  // A resources folder with English and French tables.
  void makeResources() {
    ASSERT_TRUE(dir_.isValid());
    const QString r = dir_.path();
    ASSERT_TRUE(testsupport::writeFile(r + "/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>Test</string>
	<key>CFBundleDisplayName</key>
	<string>Test Display</string>
	<key>CFBundleDevelopmentRegion</key>
	<string>en</string>
</dict>
</plist>
)"));
    ASSERT_TRUE(testsupport::writeFile(r + "/en.lproj/Localizable.strings",
                                       "/* English text is the key */\n\"Save\" = \"Save as File\";\n"));
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(testsupport::writeFile(
        r + "/fr.lproj/Localizable.strings",
        utf16.encode(QString::fromUtf8("\"Open\" = \"Ouvrir\";\n\"Quit\" = \"Quitter\";\n\"%@ files\" = \"%@ fichiers\";"))));
    ASSERT_TRUE(testsupport::writeFile(r + "/fr.lproj/Menu.strings", "\"Open\" = \"Ouvrir…\";"));
    ASSERT_TRUE(testsupport::writeFile(r + "/fr.lproj/InfoPlist.strings",
                                       "CFBundleDisplayName = \"Test affiché\";"));
    ASSERT_TRUE(testsupport::writeFile(r + "/fr.lproj/Help.html", "<p>aide</p>"));
    ASSERT_TRUE(testsupport::writeFile(r + "/Help.html", "<p>help</p>"));
    ASSERT_TRUE(testsupport::writeFile(r + "/Finished.wav", "RIFF"));
    ASSERT_TRUE(testsupport::writeFile(r + "/Skins/Main.plist", "{}"));
    ASSERT_TRUE(testsupport::writeFile(r + "/Skins/Alt.plist", "{}"));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(r).constData(), 1);
    Bundle::main().reload();
  }
  QString res(const QString& rel) const { return QDir(dir_.path()).filePath(rel); }

  QTemporaryDir dir_;
  std::map<std::string, std::string> saved_;
};

}  // namespace

TEST_F(BundleTest, RealResourcesBesideTheExecutable) {
  ::unsetenv("RAZODEV_RESOURCES");
  Bundle& b = Bundle::main();
  b.reload();
  EXPECT_EQ(QFileInfo(b.executablePath()).fileName(), "test-platform");
  EXPECT_EQ(b.resourcePath(), QDir::cleanPath(testsupport::binDir() + "/resources"));
  EXPECT_EQ(b.infoDictionary().value("CFBundleName"), QVariant("Razodev"));
  EXPECT_EQ(b.objectForInfoDictionaryKey("CFBundleName"), QVariant("Razodev"));
  EXPECT_EQ(b.bundleIdentifier(), "com.zadovizo.razodev");
  EXPECT_TRUE(b.localizations().contains("en"));
  EXPECT_EQ(b.preferredLocalizations(), QStringList{"en"});
  EXPECT_EQ(platform::LocalizedString("Convert"), "Convert");
}

TEST_F(BundleTest, LanguageChoiceFollowsTheLocaleVariables) {
  makeResources();
  struct Case {
    std::map<std::string, std::string> env;
    QString first;
    QString open;
  };
  const Case cases[] = {
      {{}, "en", "Open"},
      {{{"LANGUAGE", "fr"}}, "fr", "Ouvrir"},
      {{{"LANGUAGE", "de:fr_CA"}}, "fr", "Ouvrir"},  // no German: the next one
      {{{"LANGUAGE", "de"}}, "en", "Open"},
      {{{"LANG", "fr_FR.UTF-8"}}, "fr", "Ouvrir"},
      {{{"LC_ALL", "fr_BE.UTF-8@euro"}, {"LANG", "en_US.UTF-8"}}, "fr", "Ouvrir"},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "en", "Open"},
      {{{"LANGUAGE", "en"}, {"LANG", "fr_FR.UTF-8"}}, "en", "Open"},
      {{{"LANG", "C.UTF-8"}}, "en", "Open"},
  };
  Bundle& b = Bundle::main();
  for (const Case& c : cases) {
    clearLocale();
    std::string label;
    for (const auto& [k, v] : c.env) {
      ::setenv(k.c_str(), v.c_str(), 1);
      label += k + "=" + v + " ";
    }
    b.reload();
    SCOPED_TRACE(label);
    EXPECT_EQ(b.preferredLocalizations().value(0), c.first);
    EXPECT_EQ(b.preferredLocalizations().last(), "en");  // the development region closes the list
    EXPECT_EQ(b.localizedString("Open"), c.open);
  }
  EXPECT_EQ(b.localizations(), (QStringList{"en", "fr"}));
}

TEST_F(BundleTest, TranslationsTablesAndFallbacks) {
  makeResources();
  ::setenv("LANGUAGE", "fr", 1);
  Bundle& b = Bundle::main();
  b.reload();
  struct Case {
    QString key, value, table, want;
  };
  const Case cases[] = {
      {"Open", "", "", "Ouvrir"},
      {"%@ files", "", "", "%@ fichiers"},
      {"Open", "", "Menu", QString::fromUtf8("Ouvrir…")},
      {"Quit", "", "Menu", "Quit"},                        // not in that table
      {"Save", "", "", "Save as File"},                    // English table as the fallback
      {"Missing", "", "", "Missing"},                      // the key itself
      {"Missing", "Default text", "", "Default text"},     // or the value given
      {"Open", "ignored", "NoSuchTable", "ignored"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.localizedString(c.key, c.value, c.table), c.want) << c.key.toStdString() << " in " << c.table.toStdString();
  EXPECT_EQ(platform::LocalizedString("Quit"), "Quitter");

  // Tables are cached until reload().
  ASSERT_TRUE(testsupport::writeFile(res("fr.lproj/Menu.strings"), "\"Open\" = \"Ouvrir un fichier\";"));
  EXPECT_EQ(b.localizedString("Open", {}, "Menu"), QString::fromUtf8("Ouvrir…"));
  b.reload();
  EXPECT_EQ(b.localizedString("Open", {}, "Menu"), "Ouvrir un fichier");
  // A broken table is ignored, not fatal.
  ASSERT_TRUE(testsupport::writeFile(res("fr.lproj/Menu.strings"), "\"Open\" = \"unterminated"));
  b.reload();
  EXPECT_EQ(b.localizedString("Open", {}, "Menu"), "Open");
}

TEST_F(BundleTest, InfoDictionaryAndItsLocalisation) {
  makeResources();
  Bundle& b = Bundle::main();
  EXPECT_EQ(b.resourcePath(), QDir(res(".")).absolutePath());
  EXPECT_EQ(b.bundleIdentifier(), "com.zadovizo.razodev");  // absent from this Info.plist
  EXPECT_TRUE(b.localizedInfoDictionary().isEmpty());
  EXPECT_EQ(b.objectForInfoDictionaryKey("CFBundleDisplayName"), QVariant("Test Display"));
  ::setenv("LANGUAGE", "fr", 1);
  b.reload();
  EXPECT_EQ(b.localizedInfoDictionary(), (QVariantMap{{"CFBundleDisplayName", QString::fromUtf8("Test affiché")}}));
  EXPECT_EQ(b.objectForInfoDictionaryKey("CFBundleDisplayName"), QVariant(QString::fromUtf8("Test affiché")));
  EXPECT_EQ(b.objectForInfoDictionaryKey("CFBundleName"), QVariant("Test"));
  EXPECT_EQ(b.infoDictionary().value("CFBundleDisplayName"), QVariant("Test Display"));
  EXPECT_FALSE(b.objectForInfoDictionaryKey("Nope").isValid());
}

TEST_F(BundleTest, ResourcePaths) {
  makeResources();
  ::setenv("LANGUAGE", "fr", 1);
  Bundle& b = Bundle::main();
  b.reload();
  struct Case {
    QString name, type, sub, want;
  };
  const Case cases[] = {
      {"Finished", "wav", "", res("Finished.wav")},
      {"Finished.wav", "", "", res("Finished.wav")},
      {"Finished.wav", "wav", "", res("Finished.wav")},
      {"Help", "html", "", res("fr.lproj/Help.html")},  // the localised copy first
      {"Main", "plist", "Skins", res("Skins/Main.plist")},
      {"Missing", "wav", "", ""},
      {"", "wav", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.pathForResource(c.name, c.type, c.sub), c.want) << c.name.toStdString();
  EXPECT_EQ(b.pathsForResourcesOfType("plist", "Skins"), (QStringList{res("Skins/Alt.plist"), res("Skins/Main.plist")}));
  EXPECT_EQ(b.pathsForResourcesOfType("html"), QStringList{res("fr.lproj/Help.html")});
  ::setenv("LANGUAGE", "en", 1);
  b.reload();
  EXPECT_EQ(b.pathForResource("Help", "html"), res("Help.html"));
}
