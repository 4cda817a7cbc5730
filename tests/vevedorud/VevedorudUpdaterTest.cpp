/*
 * Drives the updater against a loopback server that plays the release folder, and checks which
 * yt-dlp ends up being run: the system's or the kept copy. The programs involved are real zip
 * applications built with Python, so version checks start actual processes. The fixture's server
 * answers from two response members, which a test alters before starting a check; check() then
 * turns the updater's two signals into one result. Tests share the kept copy's path, so the
 * fixture clears it first. The later tests go through the engine's dispatcher instead, to cover
 * the daily check, the clean-up of partial downloads and a kept copy that hangs.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "EngineTestSupport.h"
#include "IM_Logger.h"
#include "LoopStallWatch.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "Vevedorud.h"
#include "VevedorudUpdater.h"
#include "VideoSite.h"

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

// A Python zip application, like a yt-dlp release, that answers --version
// with the given text.
QByteArray makeZipapp(const QString& version) {
  // Keeps the bytes per version, so a repeated version costs no further Python run and gives the
  // identical file. Failures return empty and are not stored, so the next call tries again.
  static QHash<QString, QByteArray> made;
  if (made.contains(version)) return made.value(version);
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString src = dir.path() + QStringLiteral("/src");
  // The version is pasted into a single-quoted Python literal, so it must hold no quote or
  // backslash. Called without --version, the program exits with 1.
  const QByteArray main = "import sys\nif '--version' in sys.argv:\n    print('" +
                          version.toUtf8() + "')\n    sys.exit(0)\nsys.exit(1)\n";
  if (!testsupport::writeFile(src + QStringLiteral("/__main__.py"), main)) return {};
  const QString out = dir.path() + QStringLiteral("/app");
  if (testsupport::runProgram(
          QStringLiteral("python3"),
          {QStringLiteral("-m"), QStringLiteral("zipapp"), src, QStringLiteral("-o"), out,
           QStringLiteral("-p"), QStringLiteral("/usr/bin/env python3")}) != 0)
    return {};
  const QByteArray bytes = testsupport::readFile(out);
  made.insert(version, bytes);
  return bytes;
}

// Gives 64 lowercase hex digits, the same text serve() puts in the sums list. The wrong-sum case
// relies on that to find and replace it there.
QByteArray sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Writes first and sets the mode second, since the file has to exist by then. Group and others get
// no rights, unlike a copy the updater installs itself.
bool writeExecutable(const QString& path, const QByteArray& bytes) {
  return testsupport::writeFile(path, bytes) &&
         QFile::setPermissions(
             path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The program chooseTool() hands over, waited for on the event loop.
QString chosenTool() {
  // Empty until the callback has run, so a time-out shows up as "(none)", which matches no
  // expected program.
  std::optional<QString> chosen;
  QObject context;
  VevedorudUpdater::chooseTool(&context, [&](const QString& program) { chosen = program; });
  EXPECT_TRUE(testsupport::waitFor([&] { return chosen.has_value(); }, 30000));
  return chosen.value_or(QStringLiteral("(none)"));
}

// A release folder on a loopback server, and a stand-in for the system's
// yt-dlp first on PATH (version 2020.01.01).
class VevedorudUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    systemTool_ = makeZipapp(QStringLiteral("2020.01.01"));
    ASSERT_FALSE(systemTool_.isEmpty()) << "python3 -m zipapp failed";
    const QString bin = testsupport::homeDir() + QStringLiteral("/fake-system-bin");
    ASSERT_TRUE(writeExecutable(bin + QStringLiteral("/yt-dlp"), systemTool_));
    // Goes in front of the old PATH rather than replacing it: makeZipapp() still has to find
    // python3, and the built programs look it up through env.
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    // A copy left by an earlier test would win over the system's tool and change which releases
    // count as newer.
    QFile::remove(VevedorudUpdater::keptToolPath());

    // The handler reads sums_ and tool_ when a request arrives, so a test can change them after
    // the server has started.
    server_ = std::make_unique<testsupport::LoopbackHttpServer>([this](const HttpRequest& r) {
      if (r.path == "/release/SHA2-256SUMS") return sums_;
      if (r.path == "/release/yt-dlp") return tool_;
      HttpResponse notFound;
      notFound.status = 404;
      notFound.reason = "Not Found";
      return notFound;
    });
    // By default the release on offer is newer than the system's 2020.01.01, so a plain check()
    // completes.
    serve(makeZipapp(QStringLiteral("2099.01.01")));
    updater_.setUpdateURL(server_->url(QStringLiteral("/release/")).toString());
  }
  // The handler uses sums_ and tool_, which are declared after server_ and would be destroyed
  // before it. Stopping the server here keeps it from reading them too late.
  void TearDown() override { server_.reset(); }

  // Serves the file with a correct sums list (and another file's line).
  void serve(const QByteArray& tool) {
    // Starting from fresh responses drops any status, delay or dropped connection set earlier. For
    // the same reason, changes to tool_ or sums_ have to come after serve(), not before.
    tool_ = HttpResponse();
    tool_.body = tool;
    sums_ = HttpResponse();
    // The lines around the real one carry names that begin with yt-dlp, so only a match on the
    // whole file name finds the right sum.
    sums_.body = QByteArray(64, 'a') + "  yt-dlp.exe\n" + sha256Hex(tool) + "  yt-dlp\n" +
                 QByteArray(64, 'b') + "  yt-dlp_macos\n";
  }

  // One of the two is set once a check has ended: completed for an installed update, reason for
  // anything else. Both stay empty if the wait in check() times out.
  struct Result {
    std::optional<QVariantMap> completed;
    std::optional<QString> reason;
  };
  // Runs one check to its end on the event loop. The slots write to a local, so they are
  // disconnected before it is returned; updater_ lives on and may be checked again.
  Result check() {
    Result result;
    auto c1 = QObject::connect(&updater_, &VevedorudUpdater::updateDidComplete,
                               [&](const QVariantMap& info) { result.completed = info; });
    auto c2 = QObject::connect(&updater_, &VevedorudUpdater::finished,
                               [&](const QString& reason) { result.reason = reason; });
    updater_.checkForUpdate();
    // Must hold for a check that is bound to fail as well, such as one with no address: the
    // outcome comes later through a signal, not inside the call.
    EXPECT_TRUE(updater_.isChecking());
    EXPECT_TRUE(testsupport::waitFor([&] { return result.completed || result.reason; }, 60000));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_FALSE(updater_.isChecking());
    return result;
  }

  // Whatever is in the kept copy's folder besides the kept copy.
  QStringList strays() const {
    // Hidden is needed because the partial downloads have names that start with a dot and would
    // otherwise go unnoticed.
    QStringList names = QDir(QFileInfo(VevedorudUpdater::keptToolPath()).absolutePath())
                            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("yt-dlp"));
    return names;
  }

  testsupport::EnvGuard path_{"PATH"};
  QByteArray systemTool_;
  std::unique_ptr<testsupport::LoopbackHttpServer> server_;
  HttpResponse sums_;
  HttpResponse tool_;
  VevedorudUpdater updater_;
};

}  // namespace

TEST_F(VevedorudUpdaterTest, ANewerReleaseIsVerifiedKeptAndUsed) {
  EXPECT_EQ(chosenTool(), "yt-dlp");
  // Not newer than the system's: nothing is kept.
  const QByteArray release = tool_.body;
  // Equal versions count as not newer, so the release is refused although its sum is right and it
  // runs.
  serve(makeZipapp(QStringLiteral("2020.01.01")));
  const Result same = check();
  ASSERT_TRUE(same.reason.has_value());
  EXPECT_TRUE(same.reason->contains("not newer than the system's")) << same.reason->toStdString();
  EXPECT_FALSE(QFileInfo::exists(VevedorudUpdater::keptToolPath()));
  EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();

  serve(release);
  const Result result = check();
  ASSERT_TRUE(result.completed.has_value()) << result.reason.value_or("").toStdString();
  const QString kept = VevedorudUpdater::keptToolPath();
  EXPECT_EQ(result.completed->value("version").toString(), "2099.01.01");
  EXPECT_EQ(result.completed->value("path").toString(), kept);
  EXPECT_EQ(kept, qEnvironmentVariable("XDG_DATA_HOME") + "/Zadovizo/Razodev/Vevedorud/yt-dlp");
  // Beyond the bytes, the mode is compared with the mask 0x7077, which leaves out the digit where
  // Qt reports the current user's rights. What remains is 7 for the owner and 5 each for group and
  // others.
  EXPECT_EQ(testsupport::readFile(kept), tool_.body);
  // rwxr-xr-x
  EXPECT_EQ(int(QFile::permissions(kept) & QFileDevice::Permissions(0x7077)), 0x7055);
  EXPECT_EQ(VevedorudUpdater::toolVersion(kept), "2099.01.01");
  EXPECT_EQ(chosenTool(), kept);
  EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();

  // The same release again is nothing new; the kept copy stays.
  const Result again = check();
  EXPECT_FALSE(again.completed.has_value());
  ASSERT_TRUE(again.reason.has_value());
  EXPECT_TRUE(again.reason->contains("not newer")) << again.reason->toStdString();
  EXPECT_EQ(testsupport::readFile(kept), tool_.body);

  // A yet newer one replaces it.
  serve(makeZipapp(QStringLiteral("2099.01.01.5")));
  // 2099.01.01.5 beats the kept 2099.01.01 because it has one more part after an equal beginning.
  const Result newer = check();
  ASSERT_TRUE(newer.completed.has_value()) << newer.reason.value_or("").toStdString();
  EXPECT_EQ(VevedorudUpdater::toolVersion(kept), "2099.01.01.5");
  EXPECT_TRUE(strays().isEmpty());
}

// Puts a good kept copy in place and then offers one unusable release after another. After each,
// the kept file must have the same bytes, still be executable and have no leftovers beside it.
TEST_F(VevedorudUpdaterTest, AnythingWrongLeavesTheKeptCopyAsItWas) {
  // An earlier update is kept (newer than the system's).
  const QByteArray earlier = makeZipapp(QStringLiteral("2050.06.01"));
  const QString kept = VevedorudUpdater::keptToolPath();
  ASSERT_TRUE(writeExecutable(kept, earlier));

  const QByteArray newer = makeZipapp(QStringLiteral("2099.01.01"));
  // Each case calls serve() first, which also clears what the case before it broke. The 2040.01.01
  // release is newer than the system's 2020.01.01 but older than the kept 2050.06.01, so it shows
  // that the kept copy is compared too.
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* reasonPart;
  } cases[] = {
      {"wrong sum",
       [&] {
         serve(newer);
         // The replacement is a well-formed digest of other bytes, so the list still parses and
         // only the comparison can fail.
         sums_.body.replace(sha256Hex(newer), sha256Hex(newer + "x"));
       },
       "checksum"},
      {"sums missing",
       [&] {
         serve(newer);
         sums_.status = 404;
         sums_.reason = "Not Found";
       },
       "checksum list could not be fetched"},
      {"no line for the tool",
       [&] {
         serve(newer);
         // The sum is the right one but stands beside yt-dlp.exe, so taking the first line or
         // matching a prefix would wrongly accept it.
         sums_.body = sha256Hex(newer) + "  yt-dlp.exe\n";
       },
       "names no yt-dlp"},
      {"older than both", [&] { serve(makeZipapp(QStringLiteral("2010.01.01"))); }, "not newer"},
      {"older than the kept one", [&] { serve(makeZipapp(QStringLiteral("2040.01.01"))); },
       "not newer"},
      {"does not run", [&] { serve("#!/no/such/interpreter\nnothing\n"); }, "does not run"},
      {"answers no version", [&] { serve(makeZipapp(QStringLiteral("Traceback: broken"))); },
       "does not run"},
      {"network failure",
       [&] {
         serve(newer);
         // Only the program's response is cut off; the sums list still arrives, so the failure
         // falls in the second request.
         tool_.dropConnection = true;
       },
       "could not be downloaded"},
      {"server error",
       [&] {
         serve(newer);
         tool_.status = 500;
         tool_.reason = "Internal Server Error";
       },
       "could not be downloaded"},
      {"too large",
       [&] {
         QByteArray huge = newer;
         // Appending a full kMaxToolSize of zeros to a non-empty program puts it over the limit by
         // the program's own size. serve() then lists the correct sum, so size alone is the ground
         // for refusal.
         huge.append(QByteArray(VevedorudUpdater::kMaxToolSize, '\0'));
         serve(huge);
       },
       "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const Result result = check();
    EXPECT_FALSE(result.completed.has_value());
    ASSERT_TRUE(result.reason.has_value());
    EXPECT_TRUE(result.reason->contains(QString::fromUtf8(c.reasonPart)))
        << result.reason->toStdString();
    EXPECT_EQ(testsupport::readFile(kept), earlier);
    EXPECT_TRUE(QFileInfo(kept).isExecutable());
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
  }
  // The kept 2050.06.01 is still preferred to the system's 2020.01.01 after all the failed checks.
  EXPECT_EQ(chosenTool(), kept);
}

// Covers an empty address, a blank one, a scheme other than HTTP and text that is no address. Each
// still has to end with a reason, so that a caller waiting for finished is not left hanging.
TEST_F(VevedorudUpdaterTest, NoAddressNoUpdateAndNoRequest) {
  for (const QString& address : {QString(), QStringLiteral("  "), QStringLiteral("file:///etc"),
                                 QStringLiteral("not an address")}) {
    updater_.setUpdateURL(address);
    const Result result = check();
    EXPECT_FALSE(result.completed.has_value());
    EXPECT_TRUE(result.reason.has_value()) << address.toStdString();
  }
  // SetUp() had given the updater a working address, so a count of zero also shows that the old
  // address is not used once it has been replaced.
  EXPECT_EQ(server_->requestCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(VevedorudUpdater::keptToolPath()));
}

TEST_F(VevedorudUpdaterTest, TheCheckDoesNotHoldUpTheEventLoop) {
  // The server sits on the release this long: a check that waited for the
  // download, in the call or on the loop, would stand still for all of it.
  constexpr int kHeldMs = 6000;
  // Delays the program only; the sums list is answered at once.
  tool_.delayMs = kHeldMs;
  testsupport::LoopStallWatch watch;
  Result result;
  QObject::connect(&updater_, &VevedorudUpdater::updateDidComplete,
                   [&](const QVariantMap& info) { result.completed = info; });
  QElapsedTimer clock;
  clock.start();
  updater_.checkForUpdate();
  // Bounds the call itself, while the stall watch below bounds the loop. Both are needed, as work
  // moved out of the call could still block the loop.
  EXPECT_LT(clock.elapsed(), testsupport::stallBound(kHeldMs));
  EXPECT_FALSE(result.completed.has_value());
  updater_.checkForUpdate();  // a second start while one runs changes nothing
  ASSERT_TRUE(testsupport::waitFor([&] { return result.completed.has_value(); }, 60000));
  // The 500 ms are slack for timing. If the server had not held the release, the stall limits
  // would pass without proving anything.
  EXPECT_GE(clock.elapsed(), kHeldMs - 500) << "the release was not held";
  // The loop kept turning through the download and the version checks.
  EXPECT_LT(watch.longest(), testsupport::stallBound(kHeldMs));
  EXPECT_FALSE(updater_.isChecking());
  // One request for the sums list and one for the program. A second check started by the repeated
  // call would have added to this.
  EXPECT_EQ(server_->requestCount(), 2);
}

// Only 2030.01.01 beats the system's 2020.01.01. A tie goes to the system's tool, and so does a
// kept copy that cannot run.
TEST_F(VevedorudUpdaterTest, TheSystemsToolIsUsedUnlessTheKeptOneIsNewerAndRuns) {
  const QString kept = VevedorudUpdater::keptToolPath();
  const struct {
    QByteArray bytes;
    bool used;
  } cases[] = {
      {makeZipapp(QStringLiteral("2030.01.01")), true},
      {makeZipapp(QStringLiteral("2020.01.01")), false},  // the same as the system's
      {makeZipapp(QStringLiteral("2019.12.31")), false},
      {QByteArray("#!/no/such/interpreter\n"), false},
  };
  for (const auto& c : cases) {
    // The same path gets a new file in every round, so chooseTool() must not go by what an earlier
    // file there answered.
    ASSERT_TRUE(writeExecutable(kept, c.bytes));
    EXPECT_EQ(chosenTool(), c.used ? kept : QStringLiteral("yt-dlp"))
        << c.bytes.left(40).constData();
  }
  EXPECT_EQ(VevedorudUpdater::toolVersion(QStringLiteral("yt-dlp")), "2020.01.01");
  EXPECT_EQ(VevedorudUpdater::toolVersion(testsupport::homeDir() + "/no-such-program"), "");
}

// The first differing part decides, compared as a number: 2023.10.01 is newer than 2023.9.30 since
// 10 > 9, though as text "1" sorts before "9". If one version merely continues the other, the
// longer is newer. Empty or non-numeric text loses to a real version.
TEST(VevedorudUpdater, VersionsCompareAsNumbers) {
  const struct {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"2023.03.04", "2023.03.03", true},
      {"2023.03.04", "2023.03.04", false},
      {"2023.10.01", "2023.9.30", true},
      {"2023.03.04.1", "2023.03.04", true},
      {"2023.03.04", "2023.03.04.1", false},
      {"2024.01.01", "2023.12.31.235959", true},
      {"2023.03.04", "", true},
      {"", "2023.03.04", false},
      {"garbage", "2023.03.04", false},
      {"2023.03.04", "garbage", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VevedorudUpdater::isNewer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer)
        << c.a << " vs " << c.b;
}

TEST_F(VevedorudUpdaterTest, AnUpdaterGoneMidwayLeavesNothingBehind) {
  // Keeps the release unanswered while the updater below goes out of scope.
  tool_.delayMs = 2000;
  {
    VevedorudUpdater updater;
    // Unlike SetUp()'s address, this one has no closing slash; it has to lead to the same two
    // files.
    updater.setUpdateURL(server_->url(QStringLiteral("/release")).toString());
    updater.checkForUpdate();
    ASSERT_TRUE(server_->waitForRequests(2));  // the release is being fetched
  }
  // Nothing waits between the updater's end and these checks, so its destructor must have removed
  // the partial download by the time it returns.
  EXPECT_FALSE(QFileInfo::exists(VevedorudUpdater::keptToolPath()));
  EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

namespace {

// Collects every update the dispatcher reports, so a test can count them as well as read them.
class UpdateListener : public OVMediaDownloadTaskDispatcherDelegate {
 public:
  void vevedorudUpdateDidComplete2(const QVariantMap& info) override { updates << info; }
  QList<QVariantMap> updates;
};

}  // namespace

TEST_F(VevedorudUpdaterTest, TheDispatcherLooksOnceADayAndTellsItsDelegate) {
  testsupport::EnvGuard address("VEVEDORUD_UPDATE_URL");
  qputenv("VEVEDORUD_UPDATE_URL", server_->url(QStringLiteral("/release/")).toEncoded());
  // The day's check is noted in this file beside the kept copy. One left from before could make
  // the first start skip its check, and the wait below would time out.
  QFile::remove(QFileInfo(VevedorudUpdater::keptToolPath()).absolutePath() +
                QStringLiteral("/update-checked"));
  QTemporaryDir library;
  const QString db = library.filePath(QStringLiteral("Library.db"));

  // Declared outside the engines' blocks, so it outlives both and its list covers both starts.
  UpdateListener listener;
  {
    const OVMediaDownloadTaskDispatcherPtr engine =
        Vevedorud::createMediaDownloadTaskDispatcherWithPreference({});
    // Set before the database is loaded, so that an update found by this start has someone to
    // tell.
    engine->setDelegate(&listener);
    ASSERT_TRUE(engine->loadMediaDownloadTasksCompatibleDatabase(db));
    ASSERT_TRUE(testsupport::waitFor([&] { return !listener.updates.isEmpty(); }, 60000));
    engine->setDelegate(nullptr);
  }
  EXPECT_EQ(listener.updates.front().value(QStringLiteral("version")).toString(),
            QStringLiteral("2099.01.01"));
  EXPECT_EQ(listener.updates.front().value(QStringLiteral("path")).toString(),
            VevedorudUpdater::keptToolPath());
  EXPECT_EQ(chosenTool(), VevedorudUpdater::keptToolPath());

  // A second start the same day asks the server nothing.
  const int requests = server_->requestCount();
  {
    const OVMediaDownloadTaskDispatcherPtr engine =
        Vevedorud::createMediaDownloadTaskDispatcherWithPreference({});
    engine->setDelegate(&listener);
    ASSERT_TRUE(engine->loadMediaDownloadTasksCompatibleDatabase(db));
    // There is no signal for a check that does not happen, so the loop simply runs a while to let
    // an unwanted request show itself.
    QTest::qWait(300);
    engine->setDelegate(nullptr);
  }
  EXPECT_EQ(server_->requestCount(), requests);
  EXPECT_EQ(listener.updates.size(), 1);
}

TEST_F(VevedorudUpdaterTest, PartFilesOfUpdatesThatDiedGoAtTheNextCheckAndStart) {
  const QString folder = QFileInfo(VevedorudUpdater::keptToolPath()).absolutePath();
  // Names of the updater's own partial downloads, and the user's files with
  // names like them, which stay.
  const QStringList dead = {".yt-dlp-1a2b3c4d.part", ".yt-dlp-0.part", ".yt-dlp-ffffffff.part"};
  // The names to be removed have one to eight lowercase hex digits between ".yt-dlp-" and ".part".
  // Each name here misses that in one way or another: letters beyond f, a further ending, no
  // leading dot, capitals, no digits, nine digits, or another name altogether.
  const QStringList theirs = {".yt-dlp-notes.part",
                              ".yt-dlp-1a2b3c4d.part.keep",
                              "yt-dlp-1a2b3c4d.part",
                              ".yt-dlp-1A2B.part",
                              ".yt-dlp-.part",
                              ".yt-dlp-123456789.part",
                              "notes.txt"};
  // Can be called again: files are written anew, and mkpath() also succeeds when the folder is
  // already there.
  const auto plant = [&] {
    for (const QString& name : dead + theirs)
      ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, QByteArray(1 << 20, 'p')));
    ASSERT_TRUE(QDir().mkpath(folder + "/.yt-dlp-abcdef.part"));  // a folder is not one
  };
  // Lists folders and hidden entries too, so that the planted folder is seen. The kept program and
  // the check's note are the updater's own and are left out; sorting makes the text comparable
  // with expected.
  const auto left = [&] {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("yt-dlp"));
    names.removeAll(QStringLiteral("update-checked"));
    names.sort();
    return names.join(' ').toStdString();
  };
  QStringList kept = theirs;
  kept << ".yt-dlp-abcdef.part";
  kept.sort();
  const std::string expected = kept.join(' ').toStdString();

  // The next check.
  plant();
  const Result result = check();
  ASSERT_TRUE(result.completed.has_value()) << result.reason.value_or("").toStdString();
  EXPECT_EQ(left(), expected);

  // The next start of the engine, with no check due (updates are off).
  plant();
  {
    // The check of the folder follows directly, with no event loop in between, so the clean-up
    // must be done when the load statement ends.
    QTemporaryDir library;
    Vevedorud::createMediaDownloadTaskDispatcherWithPreference({})
        ->loadMediaDownloadTasksCompatibleDatabase(library.filePath("Library.db"));
  }
  EXPECT_EQ(left(), expected);

  // The partial download of an update under way in this process stays.
  serve(makeZipapp(QStringLiteral("2099.02.02")));
  // Set after serve(), which would reset it. The delay has to outlast the block below, since the
  // part file goes away once the update is finished.
  tool_.delayMs = 1500;
  Result running;
  QObject::connect(&updater_, &VevedorudUpdater::updateDidComplete,
                   [&](const QVariantMap& info) { running.completed = info; });
  QObject::connect(&updater_, &VevedorudUpdater::finished,
                   [&](const QString& reason) { running.reason = reason; });
  updater_.checkForUpdate();
  QStringList underWay;
  ASSERT_TRUE(testsupport::waitFor([&] {
    underWay = QDir(folder).entryList({".yt-dlp-*.part"}, QDir::Files | QDir::Hidden);
    // The pattern also matches planted names such as .yt-dlp-notes.part. Without taking them out,
    // the wait would end before the running download had made its file.
    for (const QString& name : theirs) underWay.removeAll(name);
    return !underWay.isEmpty();
  }));
  {
    // Both occasions for a clean-up, another updater's check and an engine start, are tried while
    // the download is open. This updater has no address, so its check ends without replacing the
    // kept copy.
    VevedorudUpdater other;
    other.setUpdateURL(QString());
    other.checkForUpdate();
    QTemporaryDir library;
    Vevedorud::createMediaDownloadTaskDispatcherWithPreference({})
        ->loadMediaDownloadTasksCompatibleDatabase(library.filePath("Library.db"));
    EXPECT_TRUE(testsupport::waitFor([&] { return !other.isChecking(); }));
  }
  for (const QString& name : underWay)
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
  ASSERT_TRUE(testsupport::waitFor([&] { return running.completed || running.reason; }, 60000));
  EXPECT_TRUE(running.completed.has_value()) << running.reason.value_or("").toStdString();
  EXPECT_EQ(VevedorudUpdater::toolVersion(VevedorudUpdater::keptToolPath()).toStdString(),
            "2099.02.02");
}

TEST(VevedorudToolChoice, AKeptCopyThatNeverAnswersIsPassedOverWithoutHoldingUpTheWindow) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  // The kept copy: notes each start, then never ends (whatever it is asked).
  const QString kept = VevedorudUpdater::keptToolPath();
  const QString calls = testsupport::homeDir() + QStringLiteral("/kept-calls.txt");
  // The script appends to this file, so lines from an earlier run would spoil the exact comparison
  // at the end.
  QFile::remove(calls);
  // With exec, sleep takes over the shell's process, so ending the started program ends the sleep
  // too and leaves no child behind.
  ASSERT_TRUE(writeExecutable(
      kept, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(calls) + "'\nexec sleep 1000\n"));
  // Removes the hanging copy even when an ASSERT leaves the test early; later tests would
  // otherwise find it at the shared path.
  struct Remove {
    QString path;
    ~Remove() { QFile::remove(path); }
  } remove{kept};
  const QString logFile = testsupport::homeDir() + QStringLiteral("/tool-choice.log");
  const QString earlierLog = IM_Logger::share().logFilePath();
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(logFile));
  // Puts the log path back on every way out. The earlier path has to be read before
  // setLogFilePath() replaces it.
  struct RestoreLog {
    QString path;
    ~RestoreLog() { IM_Logger::share().setLogFilePath(path); }
  } restoreLog{earlierLog};

  enginetest::Engine engine(QStringLiteral("tool-choice"), false);
  enginetest::Recorder window;
  // The kept copy never answers, and is given 10 s to: a call or a loop
  // that asked it would stand still that long.
  constexpr qint64 kHeldMs = 10000;
  const qint64 kNoWaitMs = testsupport::stallBound(kHeldMs);
  testsupport::LoopStallWatch watch;

  // Adds a link, limits how long the call itself may take, and then waits for the analysis to
  // succeed or fail. Waiting for either outcome lets a failure show at once instead of after 60 s.
  const auto analyse = [&] {
    QElapsedTimer call;
    call.start();
    const OVMediaDownloadTaskPtr task =
        engine.dispatcher->addMediaSnifferTask(site.url("/watch/clip.html"), "firefox", {&window});
    EXPECT_LT(call.elapsed(), kNoWaitMs);
    window.seen << task;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          return window.heard(task, "SniffingCompleted") || window.heard(task, "SniffingFailed");
        },
        60000));
    // The system's yt-dlp did the analysis.
    EXPECT_TRUE(window.heard(task, "SniffingCompleted")) << window.of(task).join(' ').toStdString();
    return task;
  };
  analyse();
  // The kept copy is unchanged here, so its silence must be remembered from the first analysis.
  // Asking again would add a line to the calls file.
  const OVMediaDownloadTaskPtr second = analyse();

  // A download start that asks again for a kept copy it has not seen yet.
  ASSERT_TRUE(writeExecutable(kept, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(calls) +
                                        "'\nexec sleep 1000 # another\n"));
  // The new script differs only by a trailing shell comment: it hangs just the same, but counts as
  // another copy and has to be asked afresh.
  QElapsedTimer call;
  call.start();
  engine.dispatcher->snifferTaskStartDownload(second, {{QStringLiteral("Contents"), 2}});
  EXPECT_LT(call.elapsed(), kNoWaitMs);
  EXPECT_TRUE(testsupport::waitFor([&] { return window.heard(second, "Completed"); }, 60000))
      << window.of(second).join(' ').toStdString();
  EXPECT_LT(watch.longest(), kNoWaitMs) << "the main thread waited for a program";

  // Each kept copy was asked for its version once, and used for nothing else.
  EXPECT_EQ(testsupport::readFile(calls).toStdString(), "--version\n--version\n");
  const QString log = QString::fromUtf8(testsupport::readFile(logFile));
  EXPECT_EQ(log.count(kept + " does not answer --version"), 2) << log.toStdString();
}
