#include "AppDelegate.h"

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "GaCollectManager.h"
#include "MainWindowCtrl.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PropertyList.h"
#include "SingleInstance.h"
#include "ProcessHandle.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <optional>

namespace {

QVariantList gaDataRecords() {
  const auto root = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
  return root ? root->toList() : QVariantList();
}

bool hasRecord(const QVariantList& records, const QString& category, const QString& action) {
  for (const QVariant& r : records)
    if (r.toMap().value("ec") == category && r.toMap().value("ea") == action) return true;
  return false;
}

}  // namespace

TEST(AppDelegate, LaunchSequenceAndTermination) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  // A work file of a conversion whose process has gone, listed in the
  // engine's journal as that process left it.
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString leftover = work.path() + "/.abc123.partial.mp4";
  ASSERT_TRUE(testsupport::writeFile(leftover, "half a conversion"));
  {
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForFinished());
    QVariantMap entry{{"path", leftover},
                      {"folder", false},
                      {"pid", gone.processId()},
                      {"started", qint64(1)},
                      {"boot", QString::fromLatin1(testsupport::readFile("/proc/sys/kernel/random/boot_id").trimmed())},
                      {"listed", QDateTime::currentDateTimeUtc()}};
    const QString journal = platform::Paths::state() + "/Vododeveda/ConvertJournal.plist";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(journal).absolutePath()));
    ASSERT_TRUE(platform::PropertyList::writeFile(journal, QVariantList{entry}, platform::PropertyList::Format::Xml));
  }

  AppDelegate delegate;
  ASSERT_FALSE(delegate.checkAppDuplicate({})) << "the only copy must become the running one";
  AppDelegate::initialize();
  delegate.awakeFromNib();
  delegate.applicationWillFinishLaunching();

  EXPECT_FALSE(QFileInfo::exists(leftover)) << "the work file of the earlier run is still there";

  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.stringForKey(KUDKeyFirstStartPID), "3571");
  EXPECT_TRUE(QFileInfo(defaults.stringForKey(KUDKeyConvertedPath)).isDir());
  ASSERT_NE(delegate.crashReporter(), nullptr);
  EXPECT_TRUE(delegate.crashReporter()->isInstalled());

  // The catalogue is loaded before the main window exists.
  EXPECT_EQ(EncFormatMgr::sharedManager(), nullptr);
  delegate.applicationDidFinishLaunching();
  ASSERT_NE(EncFormatMgr::sharedManager(), nullptr);
  EXPECT_EQ(EncFormatMgr::sharedManager()->customFormatFile(),
            platform::Paths::applicationSupport() + "/Zadovizo/Razodev/CustomFormat2.pro");
  EXPECT_TRUE(QFileInfo(AppDelegate::formatCatalogueFolder()).isDir());
  ASSERT_NE(delegate.mainWindow(), nullptr);
  EXPECT_TRUE(delegate.mainWindow()->isVisible());
  EXPECT_EQ(delegate.mainWindow()->windowTitle(), "Razodev");

  // The engine log of the foundation lies in the XDG state folder.
  EXPECT_TRUE(testsupport::waitFor([] {
    return QFileInfo(platform::Paths::logs() + "/Vuvavador/Razodev").size() > 0;
  }, 2000));

  int quitNotifications = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      &quitNotifications, "AppWillQuitNotification", [&](const platform::Notification&) { ++quitNotifications; });

  // The close event is queued before ga.data is written, so it is kept.
  ASSERT_TRUE(delegate.applicationShouldTerminate());
  delegate.applicationWillTerminate();
  EXPECT_TRUE(hasRecord(gaDataRecords(), "StartTG", "Close"));
  EXPECT_EQ(quitNotifications, 1);
  platform::NotificationCenter::defaultCenter().removeObserver(&quitNotifications);
}

TEST(AppDelegate, FileArgumentsBecomeAbsoluteAndAddressesStayAsTheyAre) {
  const QString wd = "/home/u/My Movies";
  const struct {
    QString given;
    QString opened;
  } cases[] = {
      {"clip one.mp4", "/home/u/My Movies/clip one.mp4"},
      {"./sub/../other.mkv", "/home/u/My Movies/other.mkv"},
      {"../Music/song.mp3", "/home/u/Music/song.mp3"},
      {"/media/disc/VIDEO_TS", "/media/disc/VIDEO_TS"},
      {"/media//x/./y.mp4", "/media/x/y.mp4"},
      {"odd:name.mp4", "/home/u/My Movies/odd:name.mp4"},
      {"ravededa://aGVsbG8=", "ravededa://aGVsbG8="},
      {"https://example.com/watch?v=1&t=2", "https://example.com/watch?v=1&t=2"},
      {"http://127.0.0.1:8080/a b", "http://127.0.0.1:8080/a b"},
      {"file:///tmp/a.mp4", "file:///tmp/a.mp4"},
      {"--verbose", "--verbose"},
      {"", ""},
  };
  QStringList given, expected;
  for (const auto& c : cases) {
    given << c.given;
    expected << c.opened;
  }
  EXPECT_EQ(AppDelegate::openArgumentsFor(given, wd).join('\n').toStdString(), expected.join('\n').toStdString());
}

namespace {

// A "razodev" started as a second copy from `workingDirectory`.
struct SecondStart {
  QProcess process;
  QByteArray out, err;
  int run(const QStringList& args, const QString& workingDirectory,
          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(env);
    process.start(testsupport::binDir() + "/razodev", args);
    if (!process.waitForStarted(10000)) return -1;
    // The primary may live in this process: keep its event loop turning.
    // The copy ends by itself (the hand-over has its own time limit); a
    // sanitized start alone took more than 15 s on a loaded machine, so the
    // bound here only stops a hang.
    if (!testsupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    out = process.readAllStandardOutput();
    err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
};

}  // namespace

TEST(AppDelegate, SecondStartHandsCompleteAbsoluteArgumentsToTheRunningCopy) {
  // This process is the running copy; its delegate is the receiving object.
  AppDelegate running;
  ASSERT_FALSE(running.checkAppDuplicate({}));
  QList<QStringList> received;
  QObject::connect(&running, &AppDelegate::openArgumentsReceived,
                   [&](const QStringList& args) { received << args; });

  const QString wd = testsupport::homeDir() + "/Movies here";
  ASSERT_TRUE(QDir().mkpath(wd + "/sub"));
  SecondStart second;
  const int rc = second.run({"clip one.mp4", "sub/../other.mkv", "/media/disc/VIDEO_TS",
                             "ravededa://aGVsbG8=", "https://example.com/watch?v=1"},
                            wd);
  EXPECT_EQ(rc, 0) << second.err.toStdString();
  ASSERT_TRUE(testsupport::waitFor([&] { return !received.isEmpty(); }, 5000));
  EXPECT_EQ(received.size(), 1);
  const QStringList expected{wd + "/clip one.mp4", wd + "/other.mkv", "/media/disc/VIDEO_TS", "ravededa://aGVsbG8=",
                             "https://example.com/watch?v=1"};
  EXPECT_EQ(received.value(0).join('\n').toStdString(), expected.join('\n').toStdString());
}

// "--help" and "-h" print the command line and end; an option razodev does
// not know is refused. Neither reaches the running copy. After "--" every
// argument is a file name, also one that begins with "-".
TEST(AppDelegate, TheCommandLineHasAHelpAndRefusesUnknownOptions) {
  AppDelegate running;
  ASSERT_FALSE(running.checkAppDuplicate({}));
  QList<QStringList> received;
  QObject::connect(&running, &AppDelegate::openArgumentsReceived,
                   [&](const QStringList& args) { received << args; });
  const QString wd = testsupport::homeDir() + "/command line";
  ASSERT_TRUE(QDir().mkpath(wd));

  const struct {
    QStringList args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: razodev", ""},
      {{"-h"}, 0, "-h, --help", ""},
      {{"clip.mp4", "--help"}, 0, "Usage: razodev", ""},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"clip.mp4", "-x"}, 2, "", "unknown option \"-x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    SecondStart start;
    EXPECT_EQ(start.run(c.args, wd), c.status) << start.err.toStdString();
    EXPECT_TRUE(start.out.contains(c.out)) << start.out.toStdString();
    EXPECT_TRUE(start.err.contains(c.err)) << start.err.toStdString();
  }
  // Had any reached the running copy, it would be here by now: the one
  // below comes after them over the same channel.
  SecondStart names;
  EXPECT_EQ(names.run({"--", "-odd name.mp4", "--help"}, wd), 0) << names.err.toStdString();
  ASSERT_TRUE(testsupport::waitFor([&] { return !received.isEmpty(); }, 5000));
  EXPECT_EQ(received.size(), 1);
  const QStringList expected{wd + "/-odd name.mp4", wd + "/--help"};
  EXPECT_EQ(received.value(0).join('\n').toStdString(), expected.join('\n').toStdString());
}

// The command line is read before the application object: without any
// display the help and an unknown option are still answered, with the
// program's own words and status, not the toolkit's abort.
TEST(AppDelegate, TheCommandLineIsAnsweredWithoutADisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  const struct {
    QStringList args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--bogus"}, 2, "", "razodev: unknown option \"--bogus\""},
      {{"clip.mp4", "-x"}, 2, "", "unknown option \"-x\""},
      {{"-style=fusion", "--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"--help"}, 0, "Usage: razodev", ""},
      {{"-platform", "xcb", "-h"}, 0, "-h, --help", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    SecondStart start;
    EXPECT_EQ(start.run(c.args, testsupport::homeDir(), env), c.status) << start.err.toStdString();
    EXPECT_TRUE(start.out.contains(c.out)) << start.out.toStdString();
    EXPECT_TRUE(start.err.contains(c.err)) << start.err.toStdString();
    EXPECT_FALSE(start.err.contains("display")) << "the toolkit was started: " << start.err.toStdString();
  }
}

namespace {

// An X11 display number that no server listens on, by its socket in the
// file system or in the abstract namespace.
QString unservedDisplay() {
  const QByteArray sockets = testsupport::readFile("/proc/net/unix");
  for (int n = 4000; n < 4100; ++n) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (QFileInfo::exists(socket) || sockets.contains(socket.toUtf8())) continue;
    return QStringLiteral(":%1").arg(n);
  }
  return QString();
}

}  // namespace

// Without a display, razodev says so and how to run it, and ends with a
// status of its own instead of the toolkit's abort; a platform that needs no
// display (offscreen) still starts (here: hands its arguments over).
TEST(AppDelegateDisplay, WithoutADisplayRazodevSaysSoAndEndsWithItsOwnStatus) {
  AppDelegate running;
  ASSERT_FALSE(running.checkAppDuplicate({}));
  int handedOver = 0;
  QObject::connect(&running, &AppDelegate::openArgumentsReceived,
                   [&](const QStringList&) { ++handedOver; });
  const QString display = unservedDisplay();
  ASSERT_FALSE(display.isEmpty());

  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
    bare.remove(name);
  const auto with = [&bare](std::initializer_list<std::pair<const char*, QString>> set) {
    QProcessEnvironment env = bare;
    for (const auto& [name, value] : set) env.insert(QString::fromLatin1(name), value);
    return env;
  };
  const struct {
    const char* what;
    QProcessEnvironment env;
    QStringList args;
    int status;
    QString err;
  } cases[] = {
      {"nothing set", bare, {}, 3,
       "razodev: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {"names after --", bare, {"--", "--bogus"}, 3, "razodev: no display found"},
      {"a file", bare, {"clip.mp4"}, 3, "razodev: no display found"},
      {"X11 asked for", with({{"QT_QPA_PLATFORM", "xcb"}}), {}, 3,
       "QT_QPA_PLATFORM asks for \"xcb\", and DISPLAY is not set"},
      {"X11 asked for on the command line", with({{"QT_QPA_PLATFORM", "offscreen"}}),
       {"-platform", "xcb"}, 3, "-platform asks for \"xcb\", and DISPLAY is not set"},
      {"a display no server serves", with({{"DISPLAY", display}}), {}, 3,
       "razodev: no display found (the display \"" + display + "\" could not be opened)"},
      {"offscreen", with({{"QT_QPA_PLATFORM", "offscreen"}}), {"clip.mp4"}, 0, ""},
      {"offscreen on the command line", bare, {"-platform", "offscreen", "clip.mp4"}, 0, ""},
  };
  int expectedHandOvers = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SecondStart start;
    EXPECT_EQ(start.run(c.args, testsupport::homeDir(), c.env), c.status)
        << start.err.toStdString();
    EXPECT_TRUE(start.err.contains(c.err.toUtf8())) << start.err.toStdString();
    EXPECT_FALSE(start.err.contains("platform plugin")) << start.err.toStdString();
    if (c.status == 3) {
      EXPECT_TRUE(start.err.contains("xvfb-run"))
          << "no word on how to run it: " << start.err.toStdString();
      EXPECT_TRUE(start.out.isEmpty()) << start.out.toStdString();
    } else {
      ++expectedHandOvers;
    }
  }
  EXPECT_TRUE(testsupport::waitFor([&] { return handedOver >= expectedHandOvers; }, 5000));
  EXPECT_EQ(handedOver, expectedHandOvers);
}

namespace {

// What the stand-in Convert page of razodev-pagefakes was given, and the
// layout direction of the application and of its window then.
struct OpenedRecord {
  QStringList paths;
  QString application, window;
};

// Starts razodev-pagefakes with `args` in `wd` and answers the first files
// its Convert page got.
std::optional<OpenedRecord> firstOpened(const QStringList& args, const QString& wd) {
  const QString journal = testsupport::homeDir() + "/opened.jsonl";
  QFile::remove(journal);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RAZODEV_FAKE_OPENED", journal);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setWorkingDirectory(wd);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(testsupport::binDir() + "/razodev-pagefakes", args);
  if (!app.waitForStarted()) return std::nullopt;
  const bool got = testsupport::waitFor([&] { return !testsupport::readFile(journal).isEmpty(); }, 30000);
  app.terminate();
  app.waitForFinished(20000);
  if (!got) return std::nullopt;
  const QJsonObject o =
      QJsonDocument::fromJson(testsupport::readFile(journal).trimmed().split('\n').value(0)).object();
  OpenedRecord r;
  for (const QJsonValue& v : o.value("paths").toArray()) r.paths << v.toString();
  r.application = o.value("application").toString();
  r.window = o.value("window").toString();
  return r;
}

}  // namespace

// After "--" every argument is a file name: the toolkit never sees one of
// them as its own option (here "-reverse", which would turn every window
// right to left, and "-style=fusion"). Before "--" its options still work.
TEST(AppDelegate, WhatFollowsTheSeparatorNeverReachesTheToolkit) {
  const QString wd = testsupport::homeDir() + "/names";
  ASSERT_TRUE(QDir().mkpath(wd));
  const auto names = firstOpened({"--", "-reverse", "-style=fusion", "clip.mp4"}, wd);
  ASSERT_TRUE(names.has_value()) << "the Convert page got no files";
  EXPECT_EQ(names->paths, (QStringList{wd + "/-reverse", wd + "/-style=fusion", wd + "/clip.mp4"}));
  EXPECT_EQ(names->application, "leftToRight");
  EXPECT_EQ(names->window, "leftToRight");

  const auto option = firstOpened({"-reverse", "--", "clip.mp4"}, wd);
  ASSERT_TRUE(option.has_value()) << "the Convert page got no files";
  EXPECT_EQ(option->paths, QStringList{wd + "/clip.mp4"});
  EXPECT_EQ(option->application, "rightToLeft") << "the toolkit's option before \"--\" is taken";
  EXPECT_EQ(option->window, "rightToLeft");
}

// The real program takes names after "--" that look like the toolkit's
// options as files to load: "-reverse" (no media file, passed over by the
// import) and a clip named "-style=clip.mp4", which becomes a row.
TEST(AppDelegate, TheProgramLoadsNamesAfterTheSeparatorAsFiles) {
  const QString wd = testsupport::homeDir() + "/names";
  ASSERT_TRUE(QDir().mkpath(wd));
  ASSERT_TRUE(QFile::copy(testsupport::fixtureMp4(), wd + "/-style=clip.mp4"));
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setWorkingDirectory(wd);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(testsupport::binDir() + "/razodev", {"--", "-reverse", "-style=clip.mp4"});
  ASSERT_TRUE(app.waitForStarted());
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return testsupport::readFile(log).contains("importFileDidEnd:result:  1 items"); }, 60000))
      << testsupport::readFile(log).toStdString();
  EXPECT_EQ(app.state(), QProcess::Running);
  app.terminate();
  EXPECT_TRUE(app.waitForFinished(20000));
}

TEST(AppDelegate, SecondStartThatCannotHandOverFailsWithAMessage) {
  // A running copy (here: its lock and socket, played by this test) that
  // refuses what it is sent.
  platform::SingleInstance names(
      platform::SingleInstance::keyForIdentifier(platform::Bundle::main().bundleIdentifier()));
  QLockFile lock(names.lockFilePath());
  lock.setStaleLockTime(0);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(names.lockFilePath()).absolutePath()));
  ASSERT_TRUE(lock.tryLock(0));
  QLocalServer server;
  QLocalServer::removeServer(names.serverPath());
  ASSERT_TRUE(server.listen(names.serverPath()));
  QObject::connect(&server, &QLocalServer::newConnection, [&] {
    while (QLocalSocket* s = server.nextPendingConnection()) {
      const QByteArray reply = R"({"ack":false,"error":"busy"})";
      QByteArray framed(4, 0);
      qToBigEndian<quint32>(quint32(reply.size()), framed.data());
      s->write(framed + reply);
      s->flush();
    }
  });
  SecondStart second;
  EXPECT_EQ(second.run({"clip.mp4"}, testsupport::homeDir()), 1);
  EXPECT_TRUE(second.err.contains("busy")) << second.err.toStdString();
}

TEST(AppDelegate, StartsWhenTheSingleInstanceLockCannotBeTaken) {
  // A runtime folder that cannot exist (its parent is a file) used to count
  // as "another copy runs": the program ended at once, status 0.
  const QString blocker = testsupport::homeDir() + "/not-a-folder";
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", blocker + "/run");
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";
  const qsizetype logStart = testsupport::readFile(log).size();

  QProcess app;
  app.setProcessEnvironment(env);
  app.start(testsupport::binDir() + "/razodev", {});
  ASSERT_TRUE(app.waitForStarted());
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return testsupport::readFile(log).mid(logStart).contains("load format items cost"); }, 20000))
      << "the program did not launch; state " << int(app.state()) << ", status " << app.exitCode() << ": "
      << app.readAllStandardError().toStdString();
  EXPECT_EQ(app.state(), QProcess::Running);
  EXPECT_TRUE(app.readAllStandardError().contains("starting anyway"));
  app.kill();
  app.waitForFinished(20000);
}

TEST(AppDelegate, SecondStartReachesTheRunningProgramAndTheSessionEndRunsTermination) {
  const QString program = testsupport::binDir() + "/razodev";
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";

  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(log).contains("load format items cost"); }, 20000))
      << "the first copy did not finish launching";

  // Status 0 means the running copy acknowledged the arguments within the
  // hand-over's own time limit.
  SecondStart second;
  const int rc = second.run({"clip one.mp4", "ravededa://aGVsbG8="}, testsupport::homeDir());
  EXPECT_EQ(rc, 0) << second.err.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running) << "the first copy must keep running";

  const QString line = testsupport::homeDir() + "/clip one.mp4 | ravededa://aGVsbG8=";
  EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(log).contains(line.toUtf8()); }, 10000))
      << testsupport::readFile(log).toStdString();

  // Ending the session (SIGTERM) still runs the termination steps.
  testsupport::signalChild(first, SIGTERM);
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(hasRecord(gaDataRecords(), "StartTG", "Close"));
}

namespace {

// Whether the process catches SIGTERM: the program sets that up last in its
// launch.
bool catchesSigterm(qint64 pid) {
  const QByteArray status = testsupport::readFile(QStringLiteral("/proc/%1/status").arg(pid));
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

}  // namespace

// Started with TMPDIR naming a folder that does not exist, and without
// XDG_RUNTIME_DIR (so that the runtime folder is looked for in the temporary
// folder), the program runs on /tmp, says why, and never makes that folder.
TEST(AppDelegate, ATemporaryFolderThatDoesNotExistIsNeverMade) {
  const QString missingRoot = testsupport::homeDir() + "/missing";
  const QString missing = missingRoot + "/tmp";
  // The program in an application folder of its own (its libraries taken
  // from the build), with no helper beside it, and a bundle identifier of
  // this test's own: its one-copy lock lies in the runtime folder in /tmp,
  // which every copy of the user started without XDG_RUNTIME_DIR shares.
  const QString app = testsupport::homeDir() + "/TemporaryFolderApp";
  ASSERT_TRUE(QDir().mkpath(app + "/resources"));
  const QString program = app + "/razodev";
  if (::link(QFile::encodeName(testsupport::binDir() + "/razodev").constData(),
             QFile::encodeName(program).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(testsupport::binDir() + "/razodev", program));
  }
  const QDir builtResources(testsupport::binDir() + "/resources");
  for (const QString& name : builtResources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (name == "Info.plist") continue;
    ASSERT_TRUE(QFile::link(builtResources.filePath(name), app + "/resources/" + name))
        << name.toStdString();
  }
  const auto builtInfo = platform::PropertyList::readFile(builtResources.filePath("Info.plist"));
  ASSERT_TRUE(builtInfo);
  QVariantMap info = builtInfo->toMap();
  const QString bundleId = "com.zadovizo.razodev.tmpdir-" + QFileInfo(testsupport::homeDir()).fileName();
  info.insert("CFBundleIdentifier", bundleId);
  ASSERT_TRUE(platform::PropertyList::writeFile(app + "/resources/Info.plist", info,
                                                platform::PropertyList::Format::Xml));

  // Its lock, looked for as the program looks for it: no XDG_RUNTIME_DIR,
  // the temporary folder /tmp.
  QString lockFile;
  const QString key = platform::SingleInstance::keyForIdentifier(bundleId);
  const auto lockHeld = [&] {
    testsupport::EnvGuard runtime("XDG_RUNTIME_DIR"), tmpdir("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TMPDIR");
    lockFile = platform::SingleInstance(key).lockFilePath();
    return platform::SingleInstance::isHeldByLiveProcess(key);
  };
  ASSERT_FALSE(lockHeld());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_RUNTIME_DIR");
  env.insert("TMPDIR", missing);
  env.insert("RAZODEV_RESOURCES", app + "/resources");
  env.insert("LD_LIBRARY_PATH", testsupport::binDir());
  QProcess razodev;
  razodev.setProcessEnvironment(env);
  razodev.setStandardOutputFile(QProcess::nullDevice());
  razodev.start(program, {});
  ASSERT_TRUE(razodev.waitForStarted());
  QByteArray err;
  const bool launched = testsupport::waitFor(
      [&] {
        err += razodev.readAllStandardError();
        return razodev.state() != QProcess::Running || catchesSigterm(razodev.processId());
      },
      45000);
  err += razodev.readAllStandardError();
  ASSERT_TRUE(launched && razodev.state() == QProcess::Running)
      << "the program did not launch; status " << razodev.exitCode() << ": " << err.toStdString();
  EXPECT_TRUE(lockHeld()) << lockFile.toStdString();
  EXPECT_FALSE(QFileInfo::exists(missingRoot)) << "made while starting";
  EXPECT_TRUE(err.contains("TMPDIR") && err.contains(QFile::encodeName(missing))) << err.toStdString();

  testsupport::signalChild(razodev, SIGTERM);
  ASSERT_TRUE(razodev.waitForFinished(30000));
  EXPECT_EQ(razodev.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(razodev.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(missingRoot)) << "made while quitting";
  EXPECT_FALSE(lockHeld());
  // The shared runtime folder keeps nothing of this test's own copy.
  QFile::remove(lockFile);
}
