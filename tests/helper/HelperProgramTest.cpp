// The helper program as its clients see it: one copy per user, its own
// resources, SIGTERM as a forced quit, quitting by itself when its clients
// are gone (or staying for tips), and writing nowhere but its own places.

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <utility>
#include <vector>

#include "HelperAppTestEnv.h"
#include "OVHPAppEventBase.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPEventAddress.h"
#include "Paths.h"
#include "ProcessHandle.h"

namespace {

const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");
const QString kClientId = QStringLiteral("com.zadovizo.razodev");

// The client's side of the helper's notices: records the helper's exit.
class ExitNoticeRecorder : public OVHPAppEventBase {
 public:
  QStringList notices;
  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override {
    static const Selector table[] = {
        {"helperExitNotify:",
         [](OVHPAppEventBase& self, const QStringList& a) -> std::optional<QString> {
           static_cast<ExitNoticeRecorder&>(self).notices << a[0];
           return std::nullopt;
         }},
    };
    return performFromTable(table, selector, args, known);
  }
};

struct HelperProgramTest : ::testing::Test {
  QString program;
  QProcess helper;

  void TearDown() override {
    if (helper.state() != QProcess::NotRunning) {
      helper.kill();
      helper.waitForFinished(20000);
    }
  }

  void makeApp(const QVariantMap& info) {
    program = helperapp::makeHelperApplication(testsupport::homeDir() + "/HelperApp", info);
  }
  // Started the way razodev starts it: razodev's resources inherited.
  void startHelper() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAZODEV_RESOURCES", testsupport::binDir() + "/resources");
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(program, {"--from-client"});
    ASSERT_TRUE(helper.waitForStarted(20000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return call({"OVHPHelperControl", "isAlive:prodeuctVersion:", "3571", "2.0"}) == 0;
        },
        60000))
        << "the helper does not answer";
  }
  // Started with `args` in the environment set: it comes to answer calls
  // (instead of ending) and ends on SIGTERM.
  void expectRunsUntilTerminated(const QStringList& args) {
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(program, args);
    ASSERT_TRUE(helper.waitForStarted(20000));
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          return helper.state() != QProcess::Running ||
                 call({"OVHPHelperControl", "isAlive:prodeuctVersion:", "3571", "2.0"}) == 0;
        },
        60000));
    ASSERT_EQ(helper.state(), QProcess::Running) << "status " << helper.exitCode();
    testsupport::signalChild(helper, SIGTERM);
    EXPECT_TRUE(waitForEnd(30000));
  }
  int call(const QStringList& args, QByteArray* out = nullptr) {
    QByteArray err;
    return testsupport::runProgram(program, QStringList{"--call"} + args, out, &err, 60000);
  }
  bool waitForEnd(int ms) {
    return testsupport::waitFor([&] { return helper.state() == QProcess::NotRunning; }, ms);
  }
  QString dayFile(const QString& room = "Room") {
    return platform::Paths::applicationSupport() + "/zadovizo/Helper/Log/Data/" + room +
           "/3571/2.0/data/" + QDate::currentDate().toString("yy.MM.dd") + ".xml";
  }
  QStringList childrenOf(qint64 pid) {
    QStringList names;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      const QByteArray stat = testsupport::readFile("/proc/" + entry + "/stat");
      const int close = stat.lastIndexOf(')');
      if (close < 0) continue;
      const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
      if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
        names << QString::fromUtf8(stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1));
    }
    return names;
  }
};

TEST_F(HelperProgramTest, SigtermSavesTellsTheClientsAndEnds) {
  // Nothing but the signal ends it during the test.
  makeApp({{"Check Auto App Terminate Interval", 600}, {"DataAutoSaveTime", 600}});
  helperapp::installFakeProduct(kClientId, "3571", "2.0", false);
  OVHPAppleEventProcesser client;
  ExitNoticeRecorder recorder;
  client.setObjectforKeyToMapTable(&recorder, "OVHPHelperControl");
  ASSERT_TRUE(client.regist(kClientId));

  startHelper();
  const qint64 pid = helper.processId();
  EXPECT_TRUE(platform::SingleInstance::isHeldByLiveProcess(
      platform::SingleInstance::keyForIdentifier(kHelperId)));
  // Its own information list, not razodev's inherited one.
  EXPECT_EQ(helperapp::readPlist(platform::Paths::preferences() + "/" + kHelperId + ".plist")
                .value("PID")
                .toString(),
            "3500");
  // Idle: no web engine.
  EXPECT_FALSE(childrenOf(pid).join(",").contains("WebEngine"))
      << childrenOf(pid).join(",").toStdString();

  ASSERT_EQ(call({"OVHPHelperControl", "start:prodeuctVersion:processId:", "3571", "2.0", "1"}), 0);
  ASSERT_EQ(call({"OVHPUploadByHelper", "collectData:version:collectionType:target:keyID:value:",
                  "3571", "2.0", "3", "", "BeforeSignal", ""}),
            0);
  EXPECT_FALSE(testsupport::readFile(dayFile()).contains("BeforeSignal")) << "written early";

  ASSERT_TRUE(testsupport::signalChild(helper, SIGTERM)) << "the helper has ended early";
  ASSERT_TRUE(waitForEnd(30000));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_TRUE(testsupport::readFile(dayFile()).contains("BeforeSignal"));
  testsupport::waitFor([&] { return !recorder.notices.isEmpty(); }, 5000);
  EXPECT_EQ(recorder.notices, QStringList{kClientId})
      << testsupport::readFile(platform::Paths::logs() + "/zadovizo/Helper/zivezoz-helper.log")
             .toStdString();
  EXPECT_FALSE(platform::SingleInstance::isHeldByLiveProcess(
      platform::SingleInstance::keyForIdentifier(kHelperId)));
  client.removeObjectforKeyToMapTable("OVHPHelperControl");
}

TEST_F(HelperProgramTest, ASecondStartHandsOverAndEnds) {
  makeApp({{"Check Auto App Terminate Interval", 600}});
  startHelper();
  QByteArray out, err;
  EXPECT_EQ(testsupport::runProgram(program, {"--from-client"}, &out, &err, 60000), 0)
      << err.toStdString();
  EXPECT_EQ(helper.state(), QProcess::Running);
  testsupport::signalChild(helper, SIGTERM);
  EXPECT_TRUE(waitForEnd(30000));
}

// "--help" and "-h" print the options and start nothing; an option the
// helper does not know is refused, also while a copy runs (which must not be
// handed it).
TEST_F(HelperProgramTest, TheCommandLineHasAHelpAndRefusesUnknownOptions) {
  makeApp({{"Check Auto App Terminate Interval", 600}});
  const QString log = platform::Paths::logs() + "/zadovizo/Helper/zivezoz-helper.log";
  const struct {
    QStringList args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: zivezoz-helper", ""},
      {{"-h"}, 0, "--call CLASS SELECTOR", ""},
      {{"--from-client", "--help"}, 0, "--settings", ""},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"--from-client", "-x"}, 2, "", "unknown option \"-x\""},
  };
  auto check = [&](bool running) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args.join(' ').toStdString() + (running ? " (a copy runs)" : ""));
      const qsizetype logSize = testsupport::readFile(log).size();
      QByteArray out, err;
      EXPECT_EQ(testsupport::runProgram(program, c.args, &out, &err, 30000), c.status)
          << err.toStdString();
      EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
      EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
      if (c.status == 0) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
      } else {
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
      }
      if (!running) {
        EXPECT_FALSE(platform::SingleInstance::isHeldByLiveProcess(
            platform::SingleInstance::keyForIdentifier(kHelperId)));
        EXPECT_EQ(testsupport::readFile(log).size(), logSize) << "the helper started";
      }
    }
  };
  check(false);
  startHelper();
  check(true);
  EXPECT_EQ(helper.state(), QProcess::Running);
  testsupport::signalChild(helper, SIGTERM);
  EXPECT_TRUE(waitForEnd(30000));
}

// The options are read before the application object: an unknown option is
// refused in the helper's words also where the toolkit could not start (the
// X11 toolkit asked for, no display). After "--" nothing is an option, the
// helper's or the toolkit's.
TEST_F(HelperProgramTest, TheCommandLineIsReadBeforeTheApplicationObject) {
  makeApp({{"Check Auto App Terminate Interval", 600}});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  env.insert("QT_QPA_PLATFORM", "xcb");
  for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"-style=fusion", "--bogus"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(20000));
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("zivezoz-helper: unknown option \"--bogus\"")) << err.toStdString();
    EXPECT_FALSE(err.contains("display")) << err.toStdString();
  }

  // Neither "-x" nor "--help" after "--" is an option: the helper starts.
  expectRunsUntilTerminated({"--from-client", "--", "-x", "--help"});
}

// Without any display named the helper runs without one; a display that is
// asked for but not there is said, with a status of its own, instead of the
// toolkit's abort.
TEST_F(HelperProgramTest, ADisplayAskedForButNotThereIsSaidNotAborted) {
  makeApp({{"Check Auto App Terminate Interval", 600}});
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
    bare.remove(name);
  // An X11 display no server listens on.
  QString display;
  const QByteArray sockets = testsupport::readFile("/proc/net/unix");
  for (int n = 4000; n < 4100 && display.isEmpty(); ++n) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (!QFileInfo::exists(socket) && !sockets.contains(socket.toUtf8()))
      display = ":" + QString::number(n);
  }
  ASSERT_FALSE(display.isEmpty());
  const struct {
    const char* what;
    std::vector<std::pair<QString, QString>> set;
    QStringList args;
    QString err;
  } cases[] = {
      {"X11 asked for", {{"QT_QPA_PLATFORM", "xcb"}}, {"--from-client"},
       "zivezoz-helper: no display found (QT_QPA_PLATFORM asks for \"xcb\", and DISPLAY is not "
       "set)"},
      {"X11 asked for on the command line", {}, {"-platform", "xcb", "--from-client"},
       "zivezoz-helper: no display found (-platform asks for \"xcb\", and DISPLAY is not set)"},
      {"a display no server serves", {{"DISPLAY", display}}, {"--from-client"},
       "zivezoz-helper: no display found (the display \"" + display + "\" could not be opened)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment env = bare;
    for (const auto& [name, value] : c.set) env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, c.args);
    ASSERT_TRUE(p.waitForStarted(20000));
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(err.contains(c.err.toUtf8())) << err.toStdString();
    EXPECT_FALSE(err.contains("platform plugin")) << err.toStdString();
    EXPECT_FALSE(platform::SingleInstance::isHeldByLiveProcess(
        platform::SingleInstance::keyForIdentifier(kHelperId)));
  }

  // Nothing named: the helper starts without a display.
  helper.setProcessEnvironment(bare);
  expectRunsUntilTerminated({"--from-client"});
}

TEST_F(HelperProgramTest, QuitsWhenItsLastClientStopsAndWritesOnlyItsOwnPlaces) {
  // The stop itself ends it: no auto-quit check comes between (one would
  // end a helper that no client has announced itself to yet).
  makeApp({{"Check Auto App Terminate Interval", 600}});
  helperapp::installFakeProduct(kClientId, "3571", "2.0", false);
  const QString home = testsupport::homeDir();
  const QMap<QString, QString> before = helperapp::fileTree(home);

  startHelper();
  ASSERT_EQ(call({"OVHPHelperControl", "start:prodeuctVersion:processId:", "3571", "2.0", "1"}), 0);
  ASSERT_EQ(call({"OVHPUploadByHelper", "collectData:version:collectionType:target:keyID:value:",
                  "3571", "2.0", "3", "", "Convert", ""}),
            0);
  ASSERT_EQ(call({"OVHPHelperControl", "stop:prodeuctVersion:", "3571", "2.0"}), 0);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(waitForEnd(15000)) << "still running after its last client stopped";
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_TRUE(testsupport::readFile(dayFile()).contains("Convert"));

  // Everything written lies in the helper's folders, its log-in entry or
  // the client's own domain.
  const QStringList allowed = {
      platform::Paths::applicationSupport() + "/zadovizo/Helper/",
      platform::Paths::logs() + "/zadovizo/Helper/",
      platform::Paths::caches() + "/zadovizo/",
      platform::Paths::preferences() + "/" + kHelperId + ".plist",
      helperapp::autostartFile(),
      platform::Paths::preferences() + "/" + kClientId + ".plist",
      platform::Paths::runtime() + "/" + kHelperId,
  };
  const QMap<QString, QString> after = helperapp::fileTree(home);
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (before.value(it.key()) == it.value()) continue;
    const bool ok = std::any_of(allowed.begin(), allowed.end(),
                                [&](const QString& a) { return it.key().startsWith(a); });
    EXPECT_TRUE(ok) << "written outside the helper's places: " << it.key().toStdString();
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    EXPECT_TRUE(after.contains(it.key())) << "removed: " << it.key().toStdString();
}

// The context switches of the helper's thread of that name so far (-1: no
// such thread, or the helper has ended). Read by the number QProcess has
// now: until it reaps the helper, that number is the helper's.
qint64 threadSwitches(const QProcess& helper, const QString& name) {
  const qint64 pid = helper.processId();
  if (pid <= 0) return -1;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (testsupport::readFile(tasks + "/" + tid + "/comm").trimmed() != name.toUtf8()) continue;
    qint64 total = 0;
    for (const QByteArray& line : testsupport::readFile(tasks + "/" + tid + "/status").split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:") ||
          line.startsWith("nonvoluntary_ctxt_switches:"))
        total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return total;
  }
  return -1;
}

TEST_F(HelperProgramTest, TheAutoQuitCheckSleepsWhileItsClientRunsAndQuitsWhenItGoes) {
  makeApp({{"Check Auto App Terminate Interval", 1}});
  helperapp::installFakeProduct(kClientId, "3571", "2.0", false);
  auto client = helperapp::runClient(kClientId);
  ASSERT_TRUE(client);
  startHelper();
  ASSERT_EQ(call({"OVHPHelperControl", "start:prodeuctVersion:processId:", "3571", "2.0",
                  QString::number(QCoreApplication::applicationPid())}),
            0);
  // The first checks find the client; then the check's thread sleeps.
  testsupport::waitFor([] { return false; }, 2500);
  const qint64 before = threadSwitches(helper, "auto-quit check");
  ASSERT_GE(before, 0);
  testsupport::waitFor([] { return false; }, 5000);
  const qint64 after = threadSwitches(helper, "auto-quit check");
  ASSERT_GE(after, 0) << "the helper has ended";
  EXPECT_LE(after - before, 1) << "the check woke every second while the client ran";
  EXPECT_EQ(helper.state(), QProcess::Running);

  // The client lets go of its lock: the check runs at once, and the helper
  // quits after its usual delay.
  client.reset();
  ASSERT_TRUE(waitForEnd(30000)) << "still running after its client ended";
  EXPECT_EQ(helper.exitCode(), 0);
}

TEST_F(HelperProgramTest, ATipEnablingProductKeepsItAndStartsItAtLogIn) {
  makeApp({{"Check Auto App Terminate Interval", 1}});
  helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", true);
  startHelper();
  ASSERT_TRUE(testsupport::waitFor([] { return QFileInfo::exists(helperapp::autostartFile()); }));
  const QString entry = QString::fromUtf8(testsupport::readFile(helperapp::autostartFile()));
  EXPECT_TRUE(entry.contains(program)) << entry.toStdString();
  // Several auto-quit checks pass without a connected product.
  EXPECT_FALSE(waitForEnd(4000));
  testsupport::signalChild(helper, SIGTERM);
  EXPECT_TRUE(waitForEnd(30000));
}

// Started with TMPDIR naming a folder that does not exist, and without
// XDG_RUNTIME_DIR (so that the runtime folder is looked for in the temporary
// folder), the helper and its command-line calls run on /tmp and never make
// that folder.
TEST_F(HelperProgramTest, ATemporaryFolderThatDoesNotExistIsNeverMade) {
  const QString missingRoot = testsupport::homeDir() + "/missing";
  const QString missing = missingRoot + "/tmp";
  // A bundle identifier of this test's own: the lock and the endpoint lie in
  // the runtime folder in /tmp, which every copy of the user started
  // without XDG_RUNTIME_DIR shares.
  const QString id = kHelperId + ".tmpdir-" + QFileInfo(testsupport::homeDir()).fileName();
  makeApp({{"CFBundleIdentifier", id},
           {"Helper Bundle indentifiter", id},
           {"Check Auto App Terminate Interval", 600},
           {"DataAutoSaveTime", 600}});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_RUNTIME_DIR");
  env.insert("TMPDIR", missing);
  env.insert("RAZODEV_RESOURCES", testsupport::binDir() + "/resources");

  // The lock and the endpoint, looked for as the helper looks for them: no
  // XDG_RUNTIME_DIR, the temporary folder /tmp.
  const QString key = platform::SingleInstance::keyForIdentifier(id);
  QString lockFile, endpoint;
  const auto lockHeld = [&] {
    testsupport::EnvGuard runtime("XDG_RUNTIME_DIR"), tmpdir("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TMPDIR");
    lockFile = platform::SingleInstance(key).lockFilePath();
    endpoint = OVHPEventAddress::pathForBundleIdentifier(id);
    return platform::SingleInstance::isHeldByLiveProcess(key);
  };
  ASSERT_FALSE(lockHeld());
  // A call as a client makes it, with the same environment.
  const auto callAlive = [&] {
    QProcess call;
    call.setProcessEnvironment(env);
    call.start(program, {"--call", "OVHPHelperControl", "isAlive:prodeuctVersion:", "3571", "2.0"});
    if (!call.waitForFinished(60000)) {
      call.kill();
      call.waitForFinished();
      return -1;
    }
    return call.exitStatus() == QProcess::NormalExit ? call.exitCode() : -1;
  };

  const QString log = platform::Paths::logs() + "/zadovizo/Helper/zivezoz-helper.log";
  const qsizetype logStart = testsupport::readFile(log).size();
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::MergedChannels);
  helper.start(program, {"--from-client"});
  ASSERT_TRUE(helper.waitForStarted(20000));
  QByteArray output;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        output += helper.readAll();
        return helper.state() != QProcess::Running ||
               testsupport::readFile(log).mid(logStart).contains("helper started");
      },
      60000));
  ASSERT_EQ(helper.state(), QProcess::Running) << "status " << helper.exitCode() << ": "
                                               << output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(missingRoot)) << "made while starting";
  EXPECT_TRUE(lockHeld()) << lockFile.toStdString();
  // It answers once its endpoint is up.
  EXPECT_TRUE(testsupport::waitFor([&] { return callAlive() == 0; }, 60000));
  EXPECT_FALSE(QFileInfo::exists(missingRoot)) << "made by a call";
  output += helper.readAll();
  EXPECT_TRUE(output.contains("TMPDIR") && output.contains(QFile::encodeName(missing)))
      << output.toStdString();

  testsupport::signalChild(helper, SIGTERM);
  ASSERT_TRUE(waitForEnd(30000));
  EXPECT_EQ(helper.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(missingRoot)) << "made while quitting";
  // The shared runtime folder keeps nothing of this test's own copy.
  QFile::remove(lockFile);
  QFile::remove(endpoint);
}

}  // namespace
