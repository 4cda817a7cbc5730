#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "LoginItems.h"
#include "OVHPDesktopEntry.h"
#include "RegistryTestSupport.h"

using registrytest::MainBundleScope;

namespace {

QString ownEntry() { return LoginItems::entryPathForIdentifier(registrytest::kHelperId); }

QString programOf(const QString& entryPath) {
  const auto entry = OVHPDesktopEntry::read(entryPath);
  return entry ? entry->program() : QStringLiteral("<unreadable>");
}

class LoginItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QDir(LoginItems::autostartFolder()).removeRecursively();
  }
  void TearDown() override {
    bundle_.reset();
    QDir(LoginItems::autostartFolder()).removeRecursively();
  }
  // The helper's own folder, at a path that needs quoting in Exec.
  void useHelper(const QString& version) {
    helperFolder_ = tmp_.path() + QStringLiteral("/My \"Apps\" $HOME 50% `x`/Zivezoz Helper");
    bundle_ = std::make_unique<MainBundleScope>(helperFolder_, registrytest::helperInfo(version));
    ASSERT_TRUE(bundle_->ok());
  }
  // Another copy of the helper, with an entry of its own (as that copy
  // would have written it).
  QString otherCopy(const QString& name, const QString& version,
                    const QString& id = registrytest::kHelperId) {
    const QString folder = tmp_.path() + QStringLiteral("/Copies/") + name;
    QVariantMap info = registrytest::helperInfo(version);
    info.insert(QStringLiteral("CFBundleIdentifier"), id);
    if (!registrytest::makeApplicationFolder(folder, info)) return {};
    return folder;
  }

  QTemporaryDir tmp_;
  QString helperFolder_;
  std::unique_ptr<MainBundleScope> bundle_;
};

TEST_F(LoginItemsTest, TheHelpersEntryStartsItsProgramAndGoesAgain) {
  useHelper(QStringLiteral("1.0.0.1"));
  LoginItems& items = LoginItems::sharedLoginItems();
  EXPECT_FALSE(items.isAppInLoginItem());
  items.installDaemon();
  ASSERT_TRUE(QFileInfo::exists(ownEntry()));
  EXPECT_TRUE(items.isAppInLoginItem());
  EXPECT_TRUE(items.hasItemWithDisplayName(QStringLiteral("Zivezoz Helper")));

  const QString program = helperFolder_ + QStringLiteral("/zivezoz-helper");
  const QByteArray text = testsupport::readFile(ownEntry());
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
  EXPECT_TRUE(text.contains("\nType=Application\n")) << text.constData();
  EXPECT_TRUE(text.contains("\nName=Zivezoz Helper\n")) << text.constData();
  // Quoted, with \" \$ \` \\ inside the quotes, "%%", and the backslashes of
  // those escapes escaped once more as a string value.
  QString quoted = program;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\\\\\""))
      .replace(QLatin1Char('$'), QStringLiteral("\\\\$"))
      .replace(QLatin1Char('`'), QStringLiteral("\\\\`"))
      .replace(QLatin1Char('%'), QStringLiteral("%%"));
  EXPECT_TRUE(text.contains("\nExec=\"" + quoted.toUtf8() + "\"\n")) << text.constData();
  EXPECT_EQ(programOf(ownEntry()), program);

  items.unInstallDaemon();
  EXPECT_FALSE(QFileInfo::exists(ownEntry()));
  EXPECT_FALSE(items.isAppInLoginItem());
  items.unInstallDaemon();  // nothing there: no harm
}

TEST_F(LoginItemsTest, OtherCopiesEntriesGoUnlessTheCopyIsNewer) {
  struct Case {
    const char* name;
    const char* version;
    bool kept;
  };
  const Case cases[] = {
      {"same", "2.0.0.1", false}, {"older", "1.9.9", false}, {"newer", "2.0.0.2", true}};
  useHelper(QStringLiteral("2.0.0.1"));
  LoginItems& items = LoginItems::sharedLoginItems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(LoginItems::autostartFolder()).removeRecursively();
    const QString copy = otherCopy(QString::fromLatin1(c.name), QString::fromLatin1(c.version));
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_TRUE(items.addItemWithDisplayName(QStringLiteral("Zivezoz Helper"),
                                             QUrl::fromLocalFile(copy), false));
    ASSERT_EQ(programOf(ownEntry()), copy + QStringLiteral("/zivezoz-helper"));

    items.removeLowerVersionLoginItem();
    EXPECT_EQ(QFileInfo::exists(ownEntry()), c.kept);
    // Start-up then wants the helper at log-in: a newer copy's entry stays
    // in place, otherwise ours is written.
    items.installDaemon();
    EXPECT_EQ(programOf(ownEntry()), c.kept ? copy + QStringLiteral("/zivezoz-helper")
                                            : helperFolder_ + QStringLiteral("/zivezoz-helper"));
    EXPECT_EQ(items.isAppInLoginItem(), !c.kept);
    // And when it does not: a newer copy's entry is not ours to remove.
    items.unInstallDaemon();
    EXPECT_EQ(QFileInfo::exists(ownEntry()), c.kept);
  }
}

TEST_F(LoginItemsTest, EntriesOfOtherApplicationsAndVanishedCopies) {
  useHelper(QStringLiteral("2.0"));
  LoginItems& items = LoginItems::sharedLoginItems();
  // An application with another bundle id keeps its entry, whatever its version.
  const QString other = otherCopy(QStringLiteral("player"), QStringLiteral("0.1"),
                                  QStringLiteral("com.zadovizo.player"));
  ASSERT_TRUE(
      items.addItemWithDisplayName(QStringLiteral("Player"), QUrl::fromLocalFile(other), true));
  const QString otherEntry =
      LoginItems::entryPathForIdentifier(QStringLiteral("com.zadovizo.player"));
  ASSERT_TRUE(QFileInfo::exists(otherEntry));
  items.removeLowerVersionLoginItem();
  EXPECT_TRUE(QFileInfo::exists(otherEntry));

  // An entry of ours whose copy was deleted is replaced, and removed by the
  // uninstall.
  const QString gone = otherCopy(QStringLiteral("gone"), QStringLiteral("9.0"));
  ASSERT_TRUE(items.addItemWithDisplayName(QStringLiteral("Zivezoz Helper"),
                                           QUrl::fromLocalFile(gone), false));
  ASSERT_TRUE(QDir(gone).removeRecursively());
  items.removeLowerVersionLoginItem();
  items.unInstallDaemon();
  EXPECT_FALSE(QFileInfo::exists(ownEntry()));
  ASSERT_TRUE(items.addItemWithDisplayName(
      QStringLiteral("Zivezoz Helper"),
      QUrl::fromLocalFile(otherCopy(QStringLiteral("gone2"), QStringLiteral("9.0"))), false));
  ASSERT_TRUE(QDir(tmp_.path() + QStringLiteral("/Copies/gone2")).removeRecursively());
  items.installDaemon();
  EXPECT_TRUE(items.isAppInLoginItem());
  EXPECT_TRUE(QFileInfo::exists(otherEntry));
}

TEST_F(LoginItemsTest, EntriesTheHelperDidNotWriteAreLeftAlone) {
  useHelper(QStringLiteral("1.0"));
  LoginItems& items = LoginItems::sharedLoginItems();
  const QString folder = LoginItems::autostartFolder();
  const QByteArray foreign =
      "[Desktop Entry]\nType=Application\nName=Zivezoz Helper\nExec=" +
      OVHPDesktopEntry::escapeValue(
          OVHPDesktopEntry::quoteExecArgument(helperFolder_ + QStringLiteral("/zivezoz-helper")) +
          QStringLiteral(" --user-made"))
          .toUtf8() +
      "\n";
  ASSERT_TRUE(testsupport::writeFile(ownEntry(), foreign));
  const QByteArray chat = "[Desktop Entry]\nType=Application\nName=Chat\nExec=/usr/bin/chat\n";
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/chat.desktop"), chat));

  EXPECT_TRUE(items.isAppInLoginItem()) << "the user's entry starts this copy";
  EXPECT_TRUE(items.hasItemWithDisplayName(QStringLiteral("Chat")));
  EXPECT_FALSE(items.removeItemWithDisplayName(QStringLiteral("Chat")));
  EXPECT_FALSE(items.addAppAsLoginItem());
  items.deleteAppFromLoginItem(helperFolder_);
  items.unInstallDaemon();
  EXPECT_EQ(testsupport::readFile(ownEntry()), foreign);
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/chat.desktop")), chat);
}

TEST_F(LoginItemsTest, AnEntryTheUserSwitchedOffStaysOff) {
  useHelper(QStringLiteral("1.0"));
  LoginItems& items = LoginItems::sharedLoginItems();
  ASSERT_TRUE(items.addAppAsLoginItem());
  // What a desktop's start-up settings do to switch an entry off.
  QByteArray text = testsupport::readFile(ownEntry());
  text += "Hidden=true\n";
  ASSERT_TRUE(testsupport::writeFile(ownEntry(), text));
  items.removeLowerVersionLoginItem();
  items.installDaemon();
  EXPECT_EQ(testsupport::readFile(ownEntry()), text);
  // Switching start at log-in off removes it all the same.
  items.unInstallDaemon();
  EXPECT_FALSE(QFileInfo::exists(ownEntry()));
}

TEST_F(LoginItemsTest, RemovingByDisplayName) {
  useHelper(QStringLiteral("1.0"));
  LoginItems& items = LoginItems::sharedLoginItems();
  EXPECT_TRUE(items.removeItemWithDisplayName(QStringLiteral("Nobody"))) << "no folder at all";
  ASSERT_TRUE(items.addAppAsLoginItem());
  EXPECT_TRUE(items.removeItemWithDisplayName(QStringLiteral("Nobody"))) << "no such entry";
  EXPECT_TRUE(QFileInfo::exists(ownEntry()));
  EXPECT_FALSE(items.hasItemWithDisplayName(QStringLiteral("zivezoz helper")))
      << "names compare exactly";
  EXPECT_TRUE(items.removeItemWithDisplayName(QStringLiteral("Zivezoz Helper")));
  EXPECT_FALSE(QFileInfo::exists(ownEntry()));
  EXPECT_FALSE(items.hasItemWithDisplayName(QStringLiteral("Zivezoz Helper")));

  // A program file given directly: its folder is the application.
  const QString tool = tmp_.path() + QStringLiteral("/tools/run tool");
  ASSERT_TRUE(testsupport::writeFile(tool, "#!/bin/sh\n"));
  ASSERT_TRUE(
      items.addItemWithDisplayName(QStringLiteral("Run: Tool"), QUrl::fromLocalFile(tool), false));
  const QString entry = LoginItems::autostartFolder() + QStringLiteral("/Run--Tool.desktop");
  EXPECT_EQ(programOf(entry), tool);
  EXPECT_TRUE(items.removeItemWithDisplayName(QStringLiteral("Run: Tool")));
  EXPECT_FALSE(QFileInfo::exists(entry));
  EXPECT_FALSE(items.addItemWithDisplayName(QStringLiteral("Web"),
                                            QUrl(QStringLiteral("https://example.org/")), false));
  EXPECT_FALSE(items.addItemWithDisplayName(
      QStringLiteral("Missing"), QUrl::fromLocalFile(tmp_.path() + QStringLiteral("/nothing")),
      false));
}

TEST(DesktopEntry, ExecProgramsSurviveQuotingAndEscapes) {
  const QStringList paths = {
      QStringLiteral("/opt/app/run"),         QStringLiteral("/opt/My App/run"),
      QStringLiteral("/opt/q\"uote/run"),     QStringLiteral("/opt/back\\slash/run"),
      QStringLiteral("/opt/$HOME/`cmd`/run"), QStringLiteral("/opt/100%/%f/run"),
      QStringLiteral("/opt/tab\there/run"),   QStringLiteral("/opt/new\nline/run"),
      QStringLiteral("/opt/ünï cødé/run"),
  };
  for (const QString& path : paths) {
    OVHPDesktopEntry entry;
    entry.setValue(QStringLiteral("Name"), QStringLiteral(" leading space"));
    entry.setValue(QStringLiteral("Exec"), OVHPDesktopEntry::quoteExecArgument(path));
    const auto back = OVHPDesktopEntry::fromData(entry.toData());
    ASSERT_TRUE(back.has_value()) << path.toStdString();
    EXPECT_EQ(back->program(), path) << entry.toData().constData();
    EXPECT_EQ(back->value(QStringLiteral("Name")), QStringLiteral(" leading space"));
  }
}

TEST(DesktopEntry, ReadsEntriesWrittenByOthers) {
  struct Case {
    const char* text;
    const char* program;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/usr/bin/foo %U\n", "/usr/bin/foo"},
      {"[Desktop Entry]\nExec = \"/opt/My App/run\" --flag\n", "/opt/My App/run"},
      {"[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/run\"\n", "/opt/a\\b/run"},
      {"# comment\n[Desktop Entry]\r\nName=X\r\nExec=/opt/crlf/run\r\n", "/opt/crlf/run"},
      {"[Desktop Entry]\nExec=foo --bar\n", ""},  // not an absolute path
      {"[Desktop Entry]\nExec=/first/run\nExec=/second/run\n", "/first/run"},
      {"[Other]\nExec=/other/run\n[Desktop Entry]\nName=Y\n", ""},
      {"[Desktop Entry]\nExec=/usr/bin/a/../b/run\n", "/usr/bin/b/run"},
  };
  for (const Case& c : cases) {
    const auto entry = OVHPDesktopEntry::fromData(QByteArray(c.text));
    ASSERT_TRUE(entry.has_value()) << c.text;
    EXPECT_EQ(entry->program(), QString::fromUtf8(c.program)) << c.text;
  }
  EXPECT_FALSE(OVHPDesktopEntry::fromData("Exec=/usr/bin/foo\n").has_value());
  EXPECT_FALSE(OVHPDesktopEntry::fromData("[KDE Desktop Entry]\nExec=/usr/bin/foo\n").has_value());
}

TEST(DesktopEntry, ValuesThatCannotBeWrittenAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + QStringLiteral("/x.desktop");
  ASSERT_TRUE(testsupport::writeFile(path, "[Desktop Entry]\nName=Old\n"));
  OVHPDesktopEntry entry;
  entry.setValue(QStringLiteral("Exec"),
                 OVHPDesktopEntry::quoteExecArgument(QStringLiteral("/opt/bell\x07/run")));
  QString error;
  EXPECT_FALSE(entry.write(path, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(testsupport::readFile(path), QByteArray("[Desktop Entry]\nName=Old\n"));
}

}  // namespace
