// Installing products, companion applications and the helper's own update:
// the installed-copy search, the checks before the install tool runs, the
// tool's exit statuses, and real replacements through the relaunch tool in
// the test's own home folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "ExtractArchive.h"
#include "ExtractDMG.h"
#include "InstallTestSupport.h"
#include "OVHPComm.h"
#include "OVHPInstaller.h"
#include "OVHPStrings.h"
#include "Paths.h"

using namespace installtest;

namespace {

QString realInstallTool() {
  return testsupport::binDir() + QStringLiteral("/zivezoz/resources/install");
}

struct Outcome {
  int calls = 0;
  bool withInstaller = false;
  bool success = false;
  int toolStatus = -1;
  QString appPath;
  QString error;
};

OVHPInstaller::Result recordInto(Outcome* o) {
  return [o](OVHPInstaller* i) {
    ++o->calls;
    o->withInstaller = i != nullptr;
    if (!i) return;
    o->success = i->installSuccess();
    o->toolStatus = i->toolExitStatus();
    o->appPath = i->appPath();
    o->error = i->errorText();
  };
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    work_ = dir_.path();
    downloads_ = work_ + QStringLiteral("/downloads");
    QDir().mkpath(downloads_);
    apps_ = platform::Paths::home() + QStringLiteral("/Applications");
    QDir(apps_).removeRecursively();
    OVHPInstaller::setInstallToolPath(realInstallTool());
    ASSERT_TRUE(QFileInfo(realInstallTool()).isExecutable());
  }
  void TearDown() override {
    OVHPInstaller::setInstallToolPath(QString());
    OVHPInstaller::setApplicationsFolder(QString());
    OVHPInstaller::setSelfBundlePath(QString());
    QDir(apps_).removeRecursively();
    QFile::remove(platform::Paths::preferences() + QStringLiteral("/com.zadovizo.player.plist"));
  }

  // A download of the product: the application folder "name" packed as file.
  QString makeDownload(const QString& file, const QString& name, const QString& bundleId,
                       const QString& version, const QVariantMap& moreInfo = {}) {
    const QString payload = work_ + QStringLiteral("/payload-") + file;
    QDir(payload).removeRecursively();
    const QString app =
        makeApplication(payload + QLatin1Char('/') + name, bundleId, version, moreInfo);
    testsupport::writeFile(app + QStringLiteral("/new-only.txt"), version.toUtf8());
    const QString path = downloads_ + QLatin1Char('/') + file;
    QFile::remove(path);
    const QString ext = QFileInfo(file).suffix();
    const bool ok = ext == QLatin1String("dmg") || ext == QLatin1String("iso")
                        ? makeIso(path, payload)
                        : bsdtarPack(path, payload, {name});
    EXPECT_TRUE(ok) << file.toStdString();
    return path;
  }

  QString installedProduct(const QString& version) {
    const QString app = makeApplication(apps_ + QStringLiteral("/player"),
                                        QStringLiteral("com.zadovizo.player"), version);
    testsupport::writeFile(app + QStringLiteral("/old-only.txt"), "old");
    return app;
  }

  bool wait(const Outcome& o) {
    return testsupport::waitFor([&] { return o.calls > 0; }, 120000);
  }

  // Only the downloads themselves are left in their folder.
  std::string leftInDownloads() {
    return QDir(downloads_)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .join(QLatin1Char(' '))
        .toStdString();
  }

  QTemporaryDir dir_{testsupport::homeDir() + QStringLiteral("/install-XXXXXX")};
  QString work_;
  QString downloads_;
  QString apps_;
};

TEST_F(InstallTest, InstalledCopySearch) {
  const QString home = platform::Paths::home();
  const QString defaults =
      platform::Paths::preferences() + QStringLiteral("/com.zadovizo.player.plist");
  struct Case {
    const char* name;
    const char* executableFile;  // nullptr: no defaults file
    QStringList folders;         // made below the home folder
    const char* bundleId;
    QString expected;
  };
  const Case cases[] = {
      {"defaults first",
       "/elsewhere/Player",
       {"elsewhere/Player", "Applications/player"},
       "com.zadovizo.player",
       home + "/elsewhere/Player"},
      {"defaults naming /Applications",
       "/Applications/Custom",
       {"Applications/Custom", "Applications/player"},
       "com.zadovizo.player",
       home + "/Applications/Custom"},
      {"defaults naming nothing",
       "/gone/Player",
       {"Applications/player"},
       "com.zadovizo.player",
       home + "/Applications/player"},
      {"applications",
       nullptr,
       {"Applications/player", "Applications/Utilities/player"},
       "com.zadovizo.player",
       home + "/Applications/player"},
      {"utilities",
       nullptr,
       {"Applications/Utilities/player"},
       "com.zadovizo.player",
       home + "/Applications/Utilities/player"},
      {"nowhere", nullptr, {}, "com.zadovizo.player", home + "/Applications/player"},
      {"two parts", nullptr, {"Applications/zadovizo"}, "com.zadovizo", QString()},
      {"one part", nullptr, {}, "player", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(home + QStringLiteral("/elsewhere")).removeRecursively();
    QDir(apps_).removeRecursively();
    QFile::remove(defaults);
    for (const QString& f : c.folders) QDir().mkpath(home + QLatin1Char('/') + f);
    if (c.executableFile) {
      QDir().mkpath(platform::Paths::preferences());
      QString value = QString::fromLatin1(c.executableFile);
      if (value.startsWith(QLatin1String("/elsewhere")) || value.startsWith(QLatin1String("/gone")))
        value = home + value;
      ASSERT_TRUE(platform::PropertyList::writeFile(
          defaults, QVariantMap{{"ExecutableFile", value}}, platform::PropertyList::Format::Xml));
    }
    EXPECT_EQ(OVHPInstaller::getAppPath(QString::fromLatin1(c.bundleId)), c.expected);
  }
  QDir(home + QStringLiteral("/elsewhere")).removeRecursively();
}

TEST_F(InstallTest, ProductUpdateReplacesTheInstalledCopy) {
  for (const char* file : {"update.tar.gz", "update.zip", "update.dmg"}) {
    SCOPED_TRACE(file);
    const QString app = installedProduct(QStringLiteral("1.0"));
    const QString download =
        makeDownload(QString::fromLatin1(file), QStringLiteral("player"),
                     QStringLiteral("com.zadovizo.player"), QStringLiteral("2.0"));
    const std::string expected =
        tree(work_ + QStringLiteral("/payload-") + file + QStringLiteral("/player"));
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(installer.runInstanllOther(QStringLiteral("com.zadovizo.player"), false));
    EXPECT_EQ(installer.appPath(), app);
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.calls, 1);
    ASSERT_TRUE(o.withInstaller);
    EXPECT_TRUE(o.success) << o.error.toStdString();
    EXPECT_EQ(o.toolStatus, 0);
    EXPECT_EQ(tree(app), expected);
    EXPECT_EQ(QDir(apps_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"player"});
    EXPECT_EQ(leftInDownloads(), std::string(file));
    QFile::remove(download);
  }
}

TEST_F(InstallTest, NotNewerIsNotInstalledAndItsFolderGoes) {
  for (const char* offered : {"1.0", "0.9"}) {
    SCOPED_TRACE(offered);
    const QString app = installedProduct(QStringLiteral("1.0"));
    const std::string before = tree(app);
    const QString download =
        makeDownload(QStringLiteral("same.tar.gz"), QStringLiteral("player"),
                     QStringLiteral("com.zadovizo.player"), QString::fromLatin1(offered));
    // A tool that cannot start: had it been started, the install would fail.
    OVHPInstaller::setInstallToolPath(work_ + QStringLiteral("/no-such-tool"));
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(installer.runInstanllOther(QStringLiteral("com.zadovizo.player"), false));
    ASSERT_TRUE(wait(o));
    EXPECT_TRUE(o.success) << o.error.toStdString();
    EXPECT_EQ(o.toolStatus, -1);
    EXPECT_EQ(tree(app), before);
    EXPECT_EQ(leftInDownloads(), "same.tar.gz");
  }
}

TEST_F(InstallTest, TheDownloadMustHoldTheExpectedApplication) {
  struct Case {
    const char* name;
    const char* bundleIdAsked;
    const char* folder;
    const char* bundleIdInside;
    const char* says;
  } cases[] = {
      {"another bundle id", "com.zadovizo.player", "player", "com.other.player",
       "com.other.player"},
      {"no application of that name", "com.zadovizo.player", "Player2", "com.zadovizo.player",
       "no application"},
      {"no third part", "com.zadovizo", "zadovizo", "com.zadovizo", "no installed copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString app = installedProduct(QStringLiteral("1.0"));
    const std::string before = tree(app);
    const QString download =
        makeDownload(QStringLiteral("odd.tar.gz"), QString::fromLatin1(c.folder),
                     QString::fromLatin1(c.bundleIdInside), QStringLiteral("9.0"));
    OVHPInstaller::setInstallToolPath(QStringLiteral("/bin/true"));
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(installer.runInstanllOther(QString::fromLatin1(c.bundleIdAsked), false));
    ASSERT_TRUE(wait(o));
    ASSERT_TRUE(o.withInstaller);
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.toolStatus, -1);
    EXPECT_TRUE(o.error.contains(QString::fromLatin1(c.says))) << o.error.toStdString();
    EXPECT_EQ(tree(app), before);
    EXPECT_EQ(leftInDownloads(), "odd.tar.gz");
  }
}

// The installed path is replaced only when it holds an installed copy of
// the same application (the same bundle id, whatever its version);
// another application, a folder of the user's, a file or a link there stays
// as it is, and the install fails with the reason.
TEST_F(InstallTest, OnlyAnInstalledCopyOfTheSameApplicationIsReplaced) {
  enum class What { Notes, OtherApp, File, LinkToNotes, SameAppNoVersion, SameAppOlder };
  struct Case {
    const char* name;
    bool companion;  // a companion install, else a product update
    What what;
    bool replaced;
  } cases[] = {
      {"a folder of notes", false, What::Notes, false},
      {"another application", false, What::OtherApp, false},
      {"a file", false, What::File, false},
      {"a link to a folder of notes", false, What::LinkToNotes, false},
      {"the product without a version", false, What::SameAppNoVersion, true},
      {"a folder of notes named as the companion", true, What::Notes, false},
      {"another application named as the companion", true, What::OtherApp, false},
      {"the companion, older", true, What::SameAppOlder, true},
  };
  const QString notes = work_ + QStringLiteral("/notes");
  // What a path holds, links and files included.
  const auto look = [](const QString& path) {
    const QFileInfo f(path);
    if (f.isSymLink()) return "link -> " + f.symLinkTarget().toStdString() + "\n" + tree(path);
    if (f.isFile()) return "file " + testsupport::readFile(path).toStdString();
    return tree(path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(apps_).removeRecursively();
    QDir(notes).removeRecursively();
    QDir().mkpath(apps_);
    testsupport::writeFile(notes + QStringLiteral("/todo.txt"), "buy milk");
    testsupport::writeFile(notes + QStringLiteral("/ideas/one.txt"), "an idea");
    const QString name = c.companion ? QStringLiteral("Companion") : QStringLiteral("player");
    const QString bundleId = c.companion ? QStringLiteral("com.zadovizo.companion")
                                         : QStringLiteral("com.zadovizo.player");
    const QString path = apps_ + QLatin1Char('/') + name;
    switch (c.what) {
      case What::Notes:
        testsupport::writeFile(path + QStringLiteral("/diary.txt"), "dear diary");
        break;
      case What::OtherApp:
        makeApplication(path, QStringLiteral("com.other.") + name.toLower(), QStringLiteral("0.1"));
        break;
      case What::File:
        testsupport::writeFile(path, "a file of the user's");
        break;
      case What::LinkToNotes:
        ASSERT_TRUE(QFile::link(notes, path));
        break;
      case What::SameAppNoVersion:
        makeApplication(path, bundleId, QString());
        break;
      case What::SameAppOlder:
        makeApplication(path, bundleId, QStringLiteral("0.5"));
        break;
    }
    const std::string before = look(path);
    const std::string notesBefore = tree(notes);
    const QString file =
        c.companion ? QStringLiteral("companion.tar.gz") : QStringLiteral("update.tar.gz");
    const QString download = makeDownload(file, name, bundleId, QStringLiteral("2.0"));
    const std::string offered = tree(work_ + QStringLiteral("/payload-") + file + u'/' + name);
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(c.companion ? installer.runInstanllBindApp(QStringLiteral("4001"), false)
                            : installer.runInstanllOther(bundleId, false));
    ASSERT_TRUE(wait(o));
    ASSERT_TRUE(o.withInstaller);
    EXPECT_EQ(o.success, c.replaced) << o.error.toStdString();
    if (c.replaced) {
      EXPECT_EQ(o.toolStatus, 0);
      EXPECT_EQ(tree(path), offered);
    } else {
      EXPECT_EQ(o.toolStatus, -1) << "the install tool never ran";
      EXPECT_EQ(look(path), before);
      EXPECT_TRUE(o.error.contains(path)) << o.error.toStdString();
      EXPECT_EQ(QDir(apps_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System),
                QStringList{name})
          << "nothing beside it either";
    }
    EXPECT_EQ(tree(notes), notesBefore);
    EXPECT_EQ(leftInDownloads(), file.toStdString());
    QFile::remove(download);
  }
}

TEST_F(InstallTest, OnlyTheToolsSuccessCountsAsInstalled) {
  struct Case {
    const char* name;
    QString tool;
    const char* killAt;  // RELAUNCH_TEST_KILL_AT for the real tool
    bool success;
    int status;
  } cases[] = {
      {"installed", realInstallTool(), nullptr, true, 0},
      {"a tool that succeeds", QStringLiteral("/bin/true"), nullptr, true, 0},
      {"a tool that fails", QStringLiteral("/bin/false"), nullptr, false, 1},
      {"the tool killed before the swap", realInstallTool(), "copied", false, -1},
      {"the tool killed after the swap", realInstallTool(), "exchanged", false, -1},
      {"the tool killed removing the old copy", realInstallTool(), "removing", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::EnvGuard guard("RELAUNCH_TEST_KILL_AT");
    if (c.killAt)
      ::setenv("RELAUNCH_TEST_KILL_AT", c.killAt, 1);
    else
      ::unsetenv("RELAUNCH_TEST_KILL_AT");
    const QString app = installedProduct(QStringLiteral("1.0"));
    const std::string oldTree = tree(app);
    const QString download =
        makeDownload(QStringLiteral("update.tar.gz"), QStringLiteral("player"),
                     QStringLiteral("com.zadovizo.player"), QStringLiteral("2.0"));
    const std::string newTree = tree(work_ + QStringLiteral("/payload-update.tar.gz/player"));
    OVHPInstaller::setInstallToolPath(c.tool);
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(installer.runInstanllOther(QStringLiteral("com.zadovizo.player"), false));
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.success, c.success) << o.error.toStdString();
    EXPECT_EQ(o.toolStatus, c.status);
    // Whatever happened, a whole application is in place.
    const std::string now = tree(app);
    EXPECT_TRUE(now == oldTree || now == newTree) << now;
    if (c.tool == realInstallTool() && c.success) {
      EXPECT_EQ(now, newTree);
    }
    EXPECT_EQ(leftInDownloads(), "update.tar.gz");
    // What a killed tool left beside the application is its own to put right.
    QDir(apps_).removeRecursively();
  }
}

TEST_F(InstallTest, AFailedUnpackReportsNoInstaller) {
  const QString app = installedProduct(QStringLiteral("1.0"));
  const std::string before = tree(app);
  testsupport::writeFile(downloads_ + QStringLiteral("/broken.tar.gz"), noise(5000));
  Outcome o;
  OVHPInstaller installer(downloads_ + QStringLiteral("/broken.tar.gz"), recordInto(&o));
  ASSERT_TRUE(installer.runInstanllOther(QStringLiteral("com.zadovizo.player"), false));
  ASSERT_TRUE(wait(o));
  EXPECT_EQ(o.calls, 1);
  EXPECT_FALSE(o.withInstaller);
  EXPECT_FALSE(installer.installSuccess());
  EXPECT_FALSE(installer.errorText().isEmpty());
  EXPECT_EQ(tree(app), before);
}

TEST_F(InstallTest, CompanionApplicationGetsItsStartPageRewrittenFromAnImage) {
  const QByteArray en =
      "\"JumpAfterInstallURL\" = \"http://s.example/i.php?m=i&pid=3\";\n\"CFBundleName\" = "
      "\"Companion\";\n";
  const QByteArray fr =
      "\"JumpAfterInstallURL\" = \"http://s.example/?m=i\";\n\"Other\" = \"m=i\";\n";
  struct Case {
    const char* file;
    bool rewritten;
  } cases[] = {{"companion.dmg", true}, {"companion.tar.gz", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QDir(apps_).removeRecursively();
    const QString payload = work_ + QStringLiteral("/companion-payload");
    QDir(payload).removeRecursively();
    const QString appSrc =
        makeApplication(payload + QStringLiteral("/Companion"),
                        QStringLiteral("com.zadovizo.companion"), QStringLiteral("1.0"));
    testsupport::writeFile(appSrc + QStringLiteral("/resources/en.lproj/InfoPlist.strings"), en);
    testsupport::writeFile(appSrc + QStringLiteral("/resources/fr.lproj/InfoPlist.strings"), fr);
    const QString download = downloads_ + QLatin1Char('/') + QString::fromLatin1(c.file);
    ASSERT_TRUE(QString::fromLatin1(c.file).endsWith(QLatin1String(".dmg"))
                    ? makeIso(download, payload)
                    : bsdtarPack(download, payload, {"Companion"}));
    Outcome o;
    OVHPInstaller installer(download, recordInto(&o));
    ASSERT_TRUE(installer.runInstanllBindApp(QStringLiteral("4001"), false));
    ASSERT_TRUE(wait(o));
    ASSERT_TRUE(o.withInstaller);
    EXPECT_TRUE(o.success) << o.error.toStdString();
    EXPECT_EQ(installer.productID(), QStringLiteral("4001"));
    const QString installed = apps_ + QStringLiteral("/Companion");
    EXPECT_EQ(o.appPath, installed);
    EXPECT_EQ(OVHPComm::getBundleIDByBundlePath(installed),
              QStringLiteral("com.zadovizo.companion"));
    const auto enDict =
        OVHPStrings::readFile(installed + QStringLiteral("/resources/en.lproj/InfoPlist.strings"));
    const auto frDict =
        OVHPStrings::readFile(installed + QStringLiteral("/resources/fr.lproj/InfoPlist.strings"));
    ASSERT_TRUE(enDict && frDict);
    const QString page = c.rewritten ? QStringLiteral("m=si") : QStringLiteral("m=i");
    EXPECT_EQ(*enDict,
              (QVariantMap{{"JumpAfterInstallURL", "http://s.example/i.php?" + page + "&pid=3"},
                           {"CFBundleName", "Companion"}}));
    EXPECT_EQ(*frDict, (QVariantMap{{"JumpAfterInstallURL", "http://s.example/?" + page},
                                    {"Other", "m=i"}}));
    EXPECT_EQ(leftInDownloads(), std::string(c.file));
    QFile::remove(download);
  }
}

TEST_F(InstallTest, RunningProductIsReplacedFromAnEarlierUnpack) {
  const QString app = installedProduct(QStringLiteral("1.0"));
  const QString download =
      makeDownload(QStringLiteral("update.dmg"), QStringLiteral("player"),
                   QStringLiteral("com.zadovizo.player"), QStringLiteral("3.1"));
  int unpacked = 0;
  auto extract = std::make_shared<ExtractDMG>(download, [&](ExtractDMG*) { ++unpacked; });
  extract->setProductInfo(QStringLiteral("2001"), QStringLiteral("3.1"));
  ASSERT_TRUE(extract->extract());
  ASSERT_TRUE(testsupport::waitFor([&] { return unpacked > 0; }, 120000));
  ASSERT_TRUE(extract->isExtractSucess()) << extract->errorText().toStdString();
  Outcome o;
  OVHPInstaller installer(extract, recordInto(&o));
  installer.runInstanllOtherWithExtract(QStringLiteral("com.zadovizo.player"), true);
  ASSERT_TRUE(wait(o));
  EXPECT_TRUE(o.success) << o.error.toStdString();
  // Installed; an application folder is no program the tool could start again.
  EXPECT_EQ(o.toolStatus, 3);
  EXPECT_EQ(OVHPComm::getVersionByBundlePath(app), QStringLiteral("3.1"));
  EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/old-only.txt")));
  extract->clean();
  EXPECT_EQ(leftInDownloads(), "update.dmg");
}

TEST_F(InstallTest, HelperUpdateOfAnotherApplicationIsRefused) {
  const QString self =
      makeApplication(work_ + QStringLiteral("/zivezoz"),
                      QStringLiteral("com.zadovizo.helper_compact"), QStringLiteral("1.0"));
  OVHPInstaller::setSelfBundlePath(self);
  OVHPInstaller::setInstallToolPath(QStringLiteral("/bin/true"));
  const std::string before = tree(self);
  for (const char* id : {"com.zadovizo.player", "com.zadovizo.helper_compact"}) {
    SCOPED_TRACE(id);
    const bool ownId = QByteArray(id) == "com.zadovizo.helper_compact";
    // Ours, but not newer; or newer, but not ours.
    const QString download = makeDownload(QStringLiteral("helper.dmg"), QStringLiteral("zivezoz"),
                                          QString::fromLatin1(id),
                                          ownId ? QStringLiteral("1.0") : QStringLiteral("2.0"));
    int unpacked = 0;
    auto extract = std::make_shared<ExtractDMG>(download, [&](ExtractDMG*) { ++unpacked; });
    ASSERT_TRUE(extract->extract());
    ASSERT_TRUE(testsupport::waitFor([&] { return unpacked > 0; }, 120000));
    ASSERT_TRUE(extract->isExtractSucess());
    int terminated = 0;
    OVHPInstaller installer(extract, [](OVHPInstaller*) { ADD_FAILURE() << "no result expected"; });
    installer.setTerminate([&] { ++terminated; });
    installer.runInstanllSelfWithExtract();
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(installer.installSuccess());
    EXPECT_EQ(tree(self), before);
    EXPECT_FALSE(QFileInfo::exists(extract->targetPath()));
    QCoreApplication::processEvents();
  }
}

}  // namespace

namespace {

// The callers keep an unpacker or installer until its result and let go of
// it in the result callback, then go on with what the callback holds.
TEST(InstallReleaseTest, ACallerMayLetGoInsideTheResult) {
  QTemporaryDir dir(testsupport::homeDir() + QStringLiteral("/release-XXXXXX"));
  ASSERT_TRUE(writeArchive(dir.path() + QStringLiteral("/good.tar.gz"), Format::TarGzip,
                           {{"x.txt", Entry::File, "x"}}));
  testsupport::writeFile(dir.path() + QStringLiteral("/bad.tar.gz"), noise(1000));
  for (const char* file : {"good.tar.gz", "bad.tar.gz"}) {
    SCOPED_TRACE(file);
    const QString path = dir.path() + QLatin1Char('/') + QString::fromLatin1(file);
    auto done = std::make_shared<QStringList>();
    std::shared_ptr<ExtractBase> extract;
    extract = std::make_shared<ExtractArchive>(path, [&extract, done](ExtractArchive* e) {
      const QString target = e->targetPath();
      extract.reset();  // the unpacker goes here
      done->append(target);
    });
    ASSERT_TRUE(extract->extract());
    ASSERT_TRUE(testsupport::waitFor([&] { return !done->isEmpty(); }, 60000));
    EXPECT_FALSE(extract);

    std::shared_ptr<OVHPInstaller> installer;
    installer = std::make_shared<OVHPInstaller>(path, [&installer, done](OVHPInstaller*) {
      installer.reset();  // the installer goes here
      done->append(QStringLiteral("installer"));
    });
    ASSERT_TRUE(installer->runInstanllOther(QStringLiteral("com.zadovizo.nothing"), false));
    ASSERT_TRUE(testsupport::waitFor([&] { return done->size() == 2; }, 60000));
    EXPECT_FALSE(installer);
    QDir(dir.path() + QStringLiteral("/good.tar")).removeRecursively();
  }
}

}  // namespace
