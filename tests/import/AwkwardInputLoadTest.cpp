// Every awkward input gives a loaded item or a clear reason, quickly, and
// leaves nothing behind: through the media loader and through background
// loading.

#include "AwkwardInputs.h"
#include "ImportTestSupport.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MediaLoadInBackground.h"
#include "MediaLoaderCtr.h"
#include "OVMediaLoader.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using testsupport::AwkwardInput;

namespace {

// Each entry alone: a probe of a small file, a DVD read or a folder listing.
constexpr int kEntryLimitMs = 10000;
// Twice the per-entry limit, so an entry that takes 12 s still delivers its answer and fails only
// the time check, with its label, instead of ending the test as "no answer".
constexpr int kWaitMs = 20000;
// Set only in the environment of the child started by the last test; its presence tells that
// process it must already have lost the power to read any file.
const char* const kChildEnv = "RAZODEV_UNPRIVILEGED_CHILD";

const QString kNoDVD = QStringLiteral("No DVD video was found");

struct Answer {
  bool ended = false;
  IM_MediaItemList items;
  QVariantList failed;
  qint64 ms = 0;
};

// The loader is one shared instance that outlives the recorder, so the destructor detaches it.
// That also covers a failed ASSERT, which leaves the test while a load may still be running.
class EndRecorder : public OVMediaLoaderDelegate {
 public:
  ~EndRecorder() override { OVMediaLoader::defaultMediaLoader().detachDelegate(this); }
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    answer.ended = true;
    answer.items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
    answer.failed = n.userInfo.value(kFailLoadFilesKey).toList();
  }
  Answer answer;
};

// Stores the background loader's answer in the same form as EndRecorder, so checkAnswer serves
// both ways of loading.
class BackgroundRecorder : public MediaLoadDelegate {
 public:
  void mediaLoadDidFinished(MediaLoadInBackground*, const IM_MediaItemList& items,
                            const QVariantList& failed) override {
    answer.ended = true;
    answer.items = items;
    answer.failed = failed;
  }
  Answer answer;
};

// A failure is either a map with the path under "FileNameID" or the bare path. For a bare path
// reasonOf gives an empty string, since a string converts to an empty map, and checkAnswer then
// reports a failure without a reason.
QString fileOf(const QVariant& failure) {
  return failure.typeId() == QMetaType::QVariantMap ? failure.toMap().value("FileNameID").toString()
                                                    : failure.toString();
}
QString reasonOf(const QVariant& failure) { return failure.toMap().value("reason").toString(); }

// The item came from the entry: the entry itself, a file in it, or one of its DVD titles.
bool belongsTo(const IM_MediaItemPtr& item, const QString& entry) {
  const QString p = item->mediaPath();
  // The separator is part of the prefix so that neighbours don't match: for the entry /c/dvd,
  // /c/dvd/a.mp4 and /c/dvd:1 belong to it, but /c/dvd2/a.mp4 doesn't.
  return p == entry || p.startsWith(entry + '/') || p.startsWith(entry + ':');
}

// Checks one entry's answer: items or one failure with a reason, as the entry expects.
void checkAnswer(const AwkwardInput& in, const IM_MediaItemList& items,
                 const QVariantList& failures) {
  SCOPED_TRACE(in.label.toStdString());
  for (const QVariant& f : failures) {
    const QString reason = reasonOf(f);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << "a failure without a reason";
    if (in.isFolder) {
      EXPECT_FALSE(reason.contains(kNoDVD)) << reason.toStdString();
    }
  }
  // Exactly one of the two lists may be empty. No items and no failures compare true with true,
  // two items and one failure compare false with false, and both cases fail.
  EXPECT_NE(items.isEmpty(), failures.isEmpty()) << "neither items nor a reason, or both";
  switch (in.outcome) {
    case AwkwardInput::Outcome::Loads:
      EXPECT_FALSE(items.isEmpty());
      // A negative count means that the entry fixes no number of items; it must then only give at
      // least one.
      if (in.items >= 0) {
        EXPECT_EQ(items.size(), in.items);
      }
      break;
    case AwkwardInput::Outcome::Fails:
      EXPECT_TRUE(items.isEmpty());
      // One failure for the entry as a whole, even when the entry is a folder holding several
      // files.
      EXPECT_EQ(failures.size(), 1);
      break;
    case AwkwardInput::Outcome::Either:
      // Both results are allowed here, but the check above the switch still demands one of them.
      break;
  }
  for (const auto& item : items) {
    EXPECT_TRUE(belongsTo(item, in.path)) << item->mediaPath().toStdString();
    EXPECT_GT(item->length(), 0.0) << item->mediaPath().toStdString();
  }
}

// Gives each test its own root with two folders: "corpus" with the inputs, which must not change,
// and "tmp", which stands in for the temporary folder and must end up empty. TearDown compares
// both, so a test only has to load and check answers.
class AwkwardInputLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // The loader is shared by all tests in the process, so work left from an earlier one has to
    // end before the folders are watched.
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
    inputs_ = testsupport::makeAwkwardInputs(root_.filePath("corpus"), &skipped_);
    ASSERT_FALSE(inputs_.isEmpty()) << "media fixtures missing";
    for (const QString& s : skipped_) std::printf("[ corpus   ] left out: %s\n", qPrintable(s));
    before_ = testsupport::folderListing(root_.filePath("corpus"));
    // Whatever the loaders put into the temporary folder shows up here.
    ASSERT_TRUE(QDir().mkpath(root_.filePath("tmp")));
    tmpGuard_ = std::make_unique<testsupport::EnvGuard>("TMPDIR");
    // Redirected only after the corpus is made, so that anything written while making it can't
    // count as a stray file of the loaders.
    qputenv("TMPDIR", QFile::encodeName(root_.filePath("tmp")));
  }
  void TearDown() override {
    // Has to come before the listings: a load still running could be creating or deleting files
    // while they are taken.
    EXPECT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
    EXPECT_EQ(testsupport::folderListing(root_.filePath("corpus")), before_)
        << "the inputs changed";
    EXPECT_EQ(testsupport::folderListing(root_.filePath("tmp")), QStringList())
        << "stray temporary files";
    // Catches files put beside the two folders, hidden ones included. QDir sorts by name by
    // default, hence the fixed order of the expected list.
    EXPECT_EQ(QDir(root_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"corpus", "tmp"}));
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the guard may be null here;
    // reset() then does nothing.
    tmpGuard_.reset();
  }

  QTemporaryDir root_;
  QList<AwkwardInput> inputs_;
  QStringList skipped_;
  QStringList before_;
  std::unique_ptr<testsupport::EnvGuard> tmpGuard_;
};

}  // namespace

TEST_F(AwkwardInputLoadTest, EachEntryThroughTheLoaderAnswersQuickly) {
  qint64 slowest = 0;
  QString slowestLabel;
  for (const AwkwardInput& in : inputs_) {
    // A new recorder for each entry, so an answer can't be mistaken for that of the entry before.
    EndRecorder rec;
    QElapsedTimer clock;
    clock.start();
    OVMediaLoader::defaultMediaLoader().loadFiles({in.path}, 0, &rec);
    const bool ended = testsupport::waitFor([&] { return rec.answer.ended; }, kWaitMs);
    const qint64 ms = clock.elapsed();
    // Fatal, because the next entry would otherwise be loaded while this one still occupies the
    // loader.
    ASSERT_TRUE(ended) << in.label.toStdString() << ": no answer";
    EXPECT_LT(ms, kEntryLimitMs) << in.label.toStdString();
    if (ms > slowest) slowest = ms, slowestLabel = in.label;
    for (const QVariant& f : rec.answer.failed)
      EXPECT_EQ(fileOf(f), in.path) << in.label.toStdString();
    checkAnswer(in, rec.answer.items, rec.answer.failed);
    if (in.outcome == AwkwardInput::Outcome::Either)
      std::printf("[ corpus   ] %s: %s\n", qPrintable(in.label),
                  rec.answer.items.isEmpty()
                      ? qPrintable(reasonOf(rec.answer.failed.value(0)))
                      : qPrintable(QStringLiteral("%1 items").arg(rec.answer.items.size())));
    // The end is reported to the delegate before this wait, so the loader may still be finishing;
    // without the wait that time would be charged to the next entry.
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  }
  std::printf("[ corpus   ] %d entries; slowest %s: %lld ms\n", int(inputs_.size()),
              qPrintable(slowestLabel), static_cast<long long>(slowest));
}

TEST_F(AwkwardInputLoadTest, AllEntriesInOneLoadEachGetTheirOwnAnswer) {
  QStringList paths;
  for (const AwkwardInput& in : inputs_) paths << in.path;
  EndRecorder rec;
  OVMediaLoader::defaultMediaLoader().loadFiles(paths, 0, &rec);
  // One limit for the whole corpus, since a single load answers for every entry at once.
  ASSERT_TRUE(testsupport::waitFor([&] { return rec.answer.ended; }, 60000));

  // Items keep the order of the entries they came from.
  int lastEntry = -1;
  for (const auto& item : rec.answer.items) {
    int entry = -1;
    for (int i = 0; i < inputs_.size() && entry < 0; ++i)
      if (belongsTo(item, inputs_[i].path)) entry = i;
    ASSERT_GE(entry, 0) << item->mediaPath().toStdString();
    // Equal indexes and gaps are fine, as a folder gives several items and a failed entry none: 0,
    // 0, 2, 5 passes, while 0, 2, 1 fails at the 1.
    EXPECT_GE(entry, lastEntry);
    lastEntry = entry;
  }
  // Sorts the mixed answer back into one per entry. An entry the load passed over gets two empty
  // lists here and fails in checkAnswer.
  for (const AwkwardInput& in : inputs_) {
    IM_MediaItemList items;
    for (const auto& item : rec.answer.items)
      if (belongsTo(item, in.path)) items << item;
    QVariantList failures;
    for (const QVariant& f : rec.answer.failed)
      if (fileOf(f) == in.path) failures << f;
    checkAnswer(in, items, failures);
  }
  // The grouping above silently drops a failure whose path matches no entry, so those are looked
  // for separately.
  for (const QVariant& f : rec.answer.failed)
    EXPECT_TRUE(paths.contains(fileOf(f)))
        << "a failure that names no entry: " << fileOf(f).toStdString();
}

TEST_F(AwkwardInputLoadTest, EachEntryThroughBackgroundLoadingAnswersQuickly) {
  for (const AwkwardInput& in : inputs_) {
    SCOPED_TRACE(in.label.toStdString());
    MediaLoadInBackground bg;
    BackgroundRecorder rec;
    bg.setDelegate(&rec);
    QElapsedTimer clock;
    clock.start();
    bg.loadMediaFiles({in.path});
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.answer.ended; }, kWaitMs)) << "no answer";
    EXPECT_LT(clock.elapsed(), kEntryLimitMs);
    // A path of a type that is not loaded (the ISO images here) is refused
    // with a reason of its own; anything else is answered like the loader does.
    const bool supported =
        QFileInfo(in.path).isDir() || !bg.filterUnSupportFormats({in.path}).isEmpty();
    // filterUnSupportFormats returns the paths it keeps, so a result that isn't empty means the
    // type is supported. Folders count as supported without being asked about.
    if (supported) {
      checkAnswer(in, rec.answer.items, rec.answer.failed);
    } else {
      EXPECT_TRUE(rec.answer.items.isEmpty());
      ASSERT_EQ(rec.answer.failed.size(), 1);
      EXPECT_EQ(fileOf(rec.answer.failed[0]), in.path);
      EXPECT_TRUE(reasonOf(rec.answer.failed[0]).contains("not a media file of a supported type"));
    }
    // The background queue must be empty before bg is destroyed at the end of this pass; the
    // shared loader is waited for separately.
    ASSERT_TRUE(testsupport::waitFor([&] { return !bg.hasQueuedWork(); }, kWaitMs));
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  }
}

// Through the import sheet as the Convert list's drop does it (type 0): each
// entry ends the import with items, or names the entry in the sheet's
// failure message.
TEST_F(AwkwardInputLoadTest, EachEntryThroughTheImportSheetAnswersQuickly) {
  // Written before the first import so that the result doesn't depend on what the stored settings
  // happen to hold.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
  defaults.setInteger(1, KUDKeyConvertExportContent);
  QWidget window;
  window.resize(640, 480);
  window.show();
  importtest::RecordingDelegate rec;
  MediaLoaderCtr ctr;
  ctr.setDelegate(&rec);
  // The message box may be a window of its own or a child of the import's window, so both places
  // are searched. Hidden boxes are skipped, as one from an earlier entry may still exist.
  auto shownBox = [&]() -> MGMessageBox* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible()) return box;
    for (auto* box : window.findChildren<MGMessageBox*>())
      if (box->isVisible()) return box;
    return nullptr;
  };

  for (const AwkwardInput& in : inputs_) {
    SCOPED_TRACE(in.label.toStdString());
    // The recorder serves all entries, so ends are counted from here: with 2 so far, the wait is
    // for a third, and a fourth fails the equality check below.
    const int ends = rec.endCount;
    QElapsedTimer clock;
    clock.start();
    ctr.runSheetForWindow(&window, 0, {in.path});
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.endCount > ends; }, kWaitMs)) << "no answer";
    EXPECT_LT(clock.elapsed(), kEntryLimitMs);
    EXPECT_EQ(rec.endCount, ends + 1);
    const IM_MediaItemList items = rec.result.value_or(IM_MediaItemList());
    // The message comes with the end.
    testsupport::waitFor([&] { return shownBox() != nullptr; }, items.isEmpty() ? 2000 : 0);
    MGMessageBox* box = shownBox();
    const QString message = box ? box->messageTextField()->text() : QString();
    if (box) box->clickButton(box->defaultButtion());
    // The old box must be gone before the next entry, or shownBox would return it and its text
    // would be taken for the new message.
    ASSERT_TRUE(testsupport::waitFor([&] { return shownBox() == nullptr; }, kWaitMs));

    if (in.outcome == AwkwardInput::Outcome::Loads) {
      EXPECT_FALSE(items.isEmpty());
      if (in.items >= 0) {
        EXPECT_EQ(items.size(), in.items);
      }
    }
    if (in.outcome == AwkwardInput::Outcome::Fails) {
      EXPECT_TRUE(items.isEmpty());
    }
    // Also covers entries that may go either way: whenever nothing was loaded, the message has to
    // name the entry, by file name and not by full path.
    if (items.isEmpty()) {
      EXPECT_TRUE(message.contains(QFileInfo(in.path).fileName()))
          << "no word of it: " << message.toStdString();
      if (in.isFolder) {
        EXPECT_FALSE(message.contains(kNoDVD)) << message.toStdString();
      }
    }
    std::printf("[ sheet    ] %s: %s\n", qPrintable(in.label),
                items.isEmpty() ? qPrintable(message.simplified())
                                : qPrintable(QStringLiteral("%1 items").arg(items.size())));
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  }
  ctr.setDelegate(nullptr);
}

// chmod 000 stops nobody with the power to read any file (root as usual); the
// test then runs again in a child process that has given that power up.
TEST(AwkwardInputUnreadable, AnUnreadableFileSaysItCannotBeRead) {
  const bool child = qEnvironmentVariableIsSet(kChildEnv);
  if (testsupport::canReadUnreadableFiles()) {
    // Stops a child that kept the power from starting a child of its own, and so on without end.
    ASSERT_FALSE(child) << "the child could still read any file";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Built from the running test's own names, so the child runs just this test and the filter
    // survives a rename.
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, "1");
    p.setProcessEnvironment(env);
    // setpriv writes its errors to standard error; merged, they can be searched together with the
    // test output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Both capabilities let a process pass over file read permissions. They leave the bounding and
    // the inheritable set alike, because a program started by root regains whatever either set
    // still holds.
    p.start("setpriv", {"--bounding-set", "-dac_override,-dac_read_search", "--inh-caps",
                        "-dac_override,-dac_read_search", "--",
                        QCoreApplication::applicationFilePath(), filter});
    if (!p.waitForStarted(10000))
      GTEST_SKIP() << "this process reads any file and setpriv is missing";
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAll();
    // The text alone isn't enough, since a test run that succeeded could print it too.
    if (out.contains("Operation not permitted") && p.exitCode() != 0)
      GTEST_SKIP() << "this process reads any file and may not give that power up: "
                   << out.constData();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();
    // An exit status of 0 is also what a skipped test or a filter matching nothing gives, so the
    // output must show that one test really passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    return;
  }

  // Reached only where file permissions apply: in the child, or in a process that never had the
  // power. This test has no fixture, so it makes its own corpus.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList skipped;
  const QList<AwkwardInput> inputs =
      testsupport::makeAwkwardInputs(dir.filePath("corpus"), &skipped);
  const AwkwardInput* unreadable = nullptr;
  for (const AwkwardInput& in : inputs)
    if (in.label == "unreadable file") unreadable = &in;
  // Without the entry the test would prove nothing, so it fails and prints what was left out of
  // the corpus.
  ASSERT_TRUE(unreadable) << skipped.join("; ").toStdString();

  EndRecorder rec;
  OVMediaLoader::defaultMediaLoader().loadFiles({unreadable->path}, 0, &rec);
  ASSERT_TRUE(testsupport::waitFor([&] { return rec.answer.ended; }, kWaitMs));
  checkAnswer(*unreadable, rec.answer.items, rec.answer.failed);
  // Fatal, as the next check reads the first failure.
  ASSERT_EQ(rec.answer.failed.size(), 1);
  EXPECT_TRUE(reasonOf(rec.answer.failed[0]).contains("permission", Qt::CaseInsensitive))
      << reasonOf(rec.answer.failed[0]).toStdString();

  MediaLoadInBackground bg;
  BackgroundRecorder bgRec;
  bg.setDelegate(&bgRec);
  bg.loadMediaFiles({unreadable->path});
  ASSERT_TRUE(testsupport::waitFor([&] { return bgRec.answer.ended; }, kWaitMs));
  checkAnswer(*unreadable, bgRec.answer.items, bgRec.answer.failed);
  ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));

  // The import sheet's message says it in plain words beside the name.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
  QWidget window;
  window.resize(640, 480);
  window.show();
  importtest::RecordingDelegate sheetRec;
  MediaLoaderCtr ctr;
  ctr.setDelegate(&sheetRec);
  ctr.runSheetForWindow(&window, 0, {unreadable->path});
  ASSERT_TRUE(testsupport::waitFor([&] { return sheetRec.endCount > 0; }, kWaitMs));
  MGMessageBox* box = nullptr;
  // The box may appear after the end is reported, so it gets 3 s; the check after the wait decides
  // whether it came.
  testsupport::waitFor(
      [&] {
        for (auto* b : window.findChildren<MGMessageBox*>())
          if (b->isVisible()) box = b;
        return box != nullptr;
      },
      3000);
  ASSERT_NE(box, nullptr);
  // The name and the reason must close the message, as in "clip.mp4 — permission denied"; any text
  // after them fails.
  EXPECT_TRUE(box->messageTextField()->text().endsWith(QFileInfo(unreadable->path).fileName() +
                                                       QStringLiteral(" \u2014 permission denied")))
      << box->messageTextField()->text().toStdString();
  box->close();
  ctr.setDelegate(nullptr);
  ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
}
