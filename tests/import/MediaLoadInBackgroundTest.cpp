/*
 * Checks how MediaLoadInBackground turns a list of paths into one start call and one finish call
 * on its delegate. The tests share a fixture with a temporary folder and an empty log, and it
 * waits before and after each test for the process-wide loader to go idle. A recording delegate
 * appends both kinds of call to that one log, so the order across several loading objects can be
 * read from it. A test normally starts a load, waits until the expected finishes are logged and
 * nothing is queued, then compares files, items and reasons.
 */
#include "Bundle.h"
#include "MainThread.h"
#include "MediaFixtures.h"
#include "MediaLoadInBackground.h"
#include "OVMediaLoader.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

// One logged delegate call. The delegate fills it by position, so the order of the fields matters;
// a finish leaves out the last one, which then stays false.
struct Call {
  enum Kind { Start, Finish } kind;
  int who = 0;
  QStringList files;       // start: the supported files
  IM_MediaItemList items;  // finish
  QVariantList failed;     // finish
  bool onMain = false;
  bool blockStillQueued = false;  // start: the queue block was still waiting
};

// Writes into a log it does not own, which must outlive it. The number passed as who tells several
// delegates apart when they share one log.
class RecordingDelegate : public MediaLoadDelegate {
 public:
  explicit RecordingDelegate(std::vector<Call>* log, int who = 0) : log_(log), who_(who) {}
  void mediaLoadDidStart(MediaLoadInBackground* loader, const QStringList& files) override {
    // The thread and the queue state are read inside the callback, because both may be different
    // by the time the test looks at the log.
    Call c{Call::Start,
           who_,
           files,
           {},
           {},
           platform::MainThread::isMainThread(),
           loader->hasQueuedWork()};
    log_->push_back(c);
  }
  void mediaLoadDidFinished(MediaLoadInBackground*, const IM_MediaItemList& items,
                            const QVariantList& failed) override {
    log_->push_back(
        Call{Call::Finish, who_, {}, items, failed, platform::MainThread::isMainThread()});
  }

 private:
  std::vector<Call>* log_;
  int who_;
};

QStringList pathsOf(const IM_MediaItemList& items) {
  QStringList out;
  for (const auto& i : items) out << i->mediaPath();
  return out;
}

// Returns an empty string when no entry carries this path, so a test can check for a reason by
// checking that the result is not empty.
QString reasonFor(const QVariantList& failed, const QString& path) {
  for (const QVariant& v : failed)
    if (v.toMap().value("FileNameID").toString() == path)
      return v.toMap().value("reason").toString();
  return QString();
}

// A negative who counts the calls of every delegate. With calls from 1, 2 and 2, the default gives
// 3 and who = 2 gives 2.
int countOf(const std::vector<Call>& log, Call::Kind kind, int who = -1) {
  int n = 0;
  for (const Call& c : log)
    if (c.kind == kind && (who < 0 || c.who == who)) ++n;
  return n;
}

// The pointer leads into the vector, so it is good only until the log grows or is cleared. Tests
// therefore take it after the load has settled.
const Call* firstOf(const std::vector<Call>& log, Call::Kind kind, int who = 0) {
  for (const Call& c : log)
    if (c.kind == kind && c.who == who) return &c;
  return nullptr;
}

// A logged finish alone is not taken as the end. The object must have nothing queued and the
// shared loader must be back in state 0, or the next load could meet a busy loader.
bool settled(const MediaLoadInBackground& bg) {
  return !bg.hasQueuedWork() && OVMediaLoader::defaultMediaLoader().mediaLoadState() == 0;
}

class MediaLoadInBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The loader is shared by the whole process, so work left over from an earlier test would
    // otherwise mix with this one.
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  }
  void TearDown() override {
    EXPECT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  }
  QString file(const QString& name) const { return dir_.path() + "/" + name; }

  QTemporaryDir dir_;
  std::vector<Call> log_;
};

}  // namespace

TEST_F(MediaLoadInBackgroundTest, SupportedFormatsAreTheAudioThenVideoListsOfMediaType) {
  const auto root = platform::PropertyList::readFile(
      platform::Bundle::main().pathForResource("MediaType", "plist"));
  ASSERT_TRUE(root.has_value());
  QStringList expected;
  // The order of the two keys is part of the check: the audio types come first, then the video
  // types, each in the order of the list.
  for (const char* key : {"AudioTypeKey", "VideoTypeKey"})
    for (const QVariant& v : root->toMap().value(key).toList()) expected << v.toString();
  ASSERT_FALSE(expected.isEmpty());

  MediaLoadInBackground bg;
  EXPECT_EQ(bg.getAllSupportFormats(), expected);

  // What counts is the whole text after the last dot of the file name, in any letter case. "mp"
  // and "mp44" fail although they resemble "mp4", "/m/a.txt.mkv" passes by its last part, and the
  // dot in "/m/dir.d/file" belongs to a folder.
  struct Case {
    const char* path;
    bool kept;
  } cases[] = {
      {"/m/clip.mp4", true},  {"/m/CLIP.MP4", true},       {"/m/song.Mp3", true},
      {"/m/a.txt.mkv", true}, {"/m/a.mkv.txt", false},     {"/m/noextension", false},
      {"/m/m", false},        {"/m/clip.mp4.part", false}, {"/m/dir.d/file", false},
      {"/m/clip.", false},    {"/m/clip.mp", false},       {"/m/clip.mp44", false},
  };
  QStringList in, want;
  for (const Case& c : cases) {
    in << c.path;
    if (c.kept) want << c.path;
  }
  EXPECT_EQ(bg.filterUnSupportFormats(in), want);
}

TEST_F(MediaLoadInBackgroundTest, WithoutTheMediaTypeResourceNothingIsSupported) {
  QTemporaryDir empty;
  {
    // The inner block ends the guard's life before the second reload(), so that reload sees the
    // normal resource folder again. Without it, later tests would find no supported format.
    testsupport::EnvGuard guard("RAZODEV_RESOURCES");
    qputenv("RAZODEV_RESOURCES", QFile::encodeName(empty.path()));
    platform::Bundle::main().reload();
    MediaLoadInBackground bg;
    EXPECT_TRUE(bg.getAllSupportFormats().isEmpty());
    EXPECT_TRUE(bg.filterUnSupportFormats({"/m/clip.mp4"}).isEmpty());
  }
  platform::Bundle::main().reload();
  EXPECT_FALSE(MediaLoadInBackground().getAllSupportFormats().isEmpty());
}

TEST_F(MediaLoadInBackgroundTest, OnlySupportedFilesReachTheLoaderAndTheRestGetAReason) {
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  const QString notes = file("notes.txt");
  ASSERT_TRUE(testsupport::writeFile(notes, "shopping list\n"));

  MediaLoadInBackground bg;
  RecordingDelegate rec(&log_);
  bg.setDelegate(&rec);
  bg.loadMediaFiles({notes, mp4});
  ASSERT_TRUE(testsupport::waitFor([&] { return countOf(log_, Call::Finish) == 1 && settled(bg); },
                                   kWaitMs));

  // Exactly two calls: the unsupported file causes no call of its own but appears in the failed
  // list of the finish.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].kind, Call::Start);
  EXPECT_EQ(log_[0].files, QStringList{mp4});
  EXPECT_TRUE(log_[0].onMain);
  // The queue block waits while the delegate hears of the start.
  EXPECT_TRUE(log_[0].blockStillQueued);
  EXPECT_EQ(log_[1].kind, Call::Finish);
  EXPECT_TRUE(log_[1].onMain);
  EXPECT_EQ(pathsOf(log_[1].items), QStringList{mp4});
  ASSERT_EQ(log_[1].failed.size(), 1);
  EXPECT_EQ(reasonFor(log_[1].failed, notes),
            "\"notes.txt\" is not a media file of a supported type.");
}

TEST_F(MediaLoadInBackgroundTest, AnEmptyListCallsNobodyAndANothingSupportedListStillEnds) {
  const QString notes = file("notes.txt");
  ASSERT_TRUE(testsupport::writeFile(notes, "x"));
  MediaLoadInBackground bg;
  RecordingDelegate rec(&log_);
  bg.setDelegate(&rec);
  bg.loadMediaFiles({});
  // An empty list queues nothing, whereas a list without one supported file still runs: it starts
  // with no files and ends with no items and a reason.
  EXPECT_FALSE(bg.hasQueuedWork());
  // A later load is the only one the delegate hears of.
  bg.loadMediaFiles({notes});
  ASSERT_TRUE(testsupport::waitFor([&] { return countOf(log_, Call::Finish) == 1 && settled(bg); },
                                   kWaitMs));
  // Let anything stray arrive.
  testsupport::waitFor([] { return false; }, 200);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_TRUE(log_[0].files.isEmpty());
  EXPECT_TRUE(log_[1].items.isEmpty());
  EXPECT_FALSE(reasonFor(log_[1].failed, notes).isEmpty());
}

TEST_F(MediaLoadInBackgroundTest, CallsInQuickSuccessionRunInCallOrder) {
  const QString mp4 = testsupport::fixtureMp4();
  const QString wav = testsupport::fixtureWav();
  const QString mp3 = testsupport::fixtureMp3();
  ASSERT_FALSE(mp4.isEmpty() || wav.isEmpty() || mp3.isEmpty());

  // Three separate objects use one loader. They are started without waiting in between, so the
  // order seen in the log comes from the queue and not from the test.
  MediaLoadInBackground a, b, c;
  RecordingDelegate ra(&log_, 1), rb(&log_, 2), rc(&log_, 3);
  a.setDelegate(&ra);
  b.setDelegate(&rb);
  c.setDelegate(&rc);
  a.loadMediaFiles({mp4, wav});
  b.loadMediaFiles({wav});
  c.loadMediaFiles({mp3, mp4});
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return countOf(log_, Call::Finish) == 3 && settled(a) && settled(b) && settled(c); },
      kWaitMs));

  // Starts and ends come in call order, each once.
  std::vector<int> starts, ends;
  for (const Call& call : log_) (call.kind == Call::Start ? starts : ends).push_back(call.who);
  EXPECT_EQ(starts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ends, (std::vector<int>{1, 2, 3}));
  // The lists differ in length and order, so a result handed to the wrong object would show up
  // here.
  EXPECT_EQ(pathsOf(firstOf(log_, Call::Finish, 1)->items), (QStringList{mp4, wav}));
  EXPECT_EQ(pathsOf(firstOf(log_, Call::Finish, 2)->items), (QStringList{wav}));
  EXPECT_EQ(pathsOf(firstOf(log_, Call::Finish, 3)->items), (QStringList{mp3, mp4}));
  // The same object may be used again, and keeps its loads apart.
  log_.clear();
  // "a.txt" is never created; it is refused by its type. The second load follows at once, and its
  // empty failed list shows that the refusal did not leak into it.
  a.loadMediaFiles({mp3, file("a.txt")});
  a.loadMediaFiles({wav});
  ASSERT_TRUE(testsupport::waitFor([&] { return countOf(log_, Call::Finish) == 2 && settled(a); },
                                   kWaitMs));
  std::vector<const Call*> finishes;
  for (const Call& call : log_)
    if (call.kind == Call::Finish) finishes.push_back(&call);
  ASSERT_EQ(finishes.size(), 2u);
  EXPECT_EQ(pathsOf(finishes[0]->items), QStringList{mp3});
  EXPECT_EQ(finishes[0]->failed.size(), 1);
  EXPECT_EQ(pathsOf(finishes[1]->items), QStringList{wav});
  EXPECT_TRUE(finishes[1]->failed.isEmpty());
}

TEST_F(MediaLoadInBackgroundTest, FoldersGiveTheirMediaFilesOrSayTheyHoldNone) {
  const QString mp4 = testsupport::fixtureMp4();
  const QString wav = testsupport::fixtureWav();
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(mp4.isEmpty() || wav.isEmpty() || dvd.isEmpty());

  const QString plain = file("holiday");
  // The song is written before the clip, yet the clip is expected first, so the result goes by
  // name and not by creation. The nested clip and the readme must not appear.
  ASSERT_TRUE(QDir().mkpath(plain + "/nested"));
  ASSERT_TRUE(QFile::copy(wav, plain + "/b-song.wav"));
  ASSERT_TRUE(QFile::copy(mp4, plain + "/a-clip.mp4"));
  ASSERT_TRUE(QFile::copy(mp4, plain + "/nested/deeper.mp4"));
  ASSERT_TRUE(testsupport::writeFile(plain + "/readme.txt", "x"));
  const QString videoNamed = file("movie.mp4");
  // A folder whose name looks like a video file. It must be treated as the empty folder it is, and
  // the reason must say so.
  ASSERT_TRUE(QDir().mkpath(videoNamed));

  MediaLoadInBackground bg;
  RecordingDelegate rec(&log_);
  bg.setDelegate(&rec);
  bg.loadMediaFiles({plain, videoNamed, dvd});
  ASSERT_TRUE(testsupport::waitFor([&] { return countOf(log_, Call::Finish) == 1 && settled(bg); },
                                   kWaitMs));

  const Call* start = firstOf(log_, Call::Start);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->files, (QStringList{plain + "/a-clip.mp4", plain + "/b-song.wav", dvd}));
  const Call* end = firstOf(log_, Call::Finish);
  ASSERT_TRUE(end);
  const IM_MediaItemList items = end->items;
  // The first two items are the plain files; the disc comes after them and may give more than one
  // item.
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0]->mediaPath(), plain + "/a-clip.mp4");
  EXPECT_EQ(items[1]->mediaPath(), plain + "/b-song.wav");
  EXPECT_EQ(items[2]->mediaType(), IM_MediaItem::kMediaTypeDVD);
  // One failure only: the readme found inside a folder is passed over without a reason, unlike a
  // text file named directly.
  ASSERT_EQ(end->failed.size(), 1);
  const QString reason = reasonFor(end->failed, videoNamed);
  EXPECT_EQ(reason, "The folder \"movie.mp4\" holds no media files.");
  EXPECT_FALSE(reason.contains("DVD"));
}

TEST_F(MediaLoadInBackgroundTest, AWaitForABusyLoaderEndsAndKeepsTheEventLoopRunning) {
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  // Another user of the loader holds it busy until released.
  struct Holder : OVMediaLoaderDelegate {
    std::atomic_bool release{false};
    std::atomic_bool ended{false};
    // Detaching in the destructor keeps the loader from calling a holder that is gone, also when a
    // failed ASSERT leaves the test early.
    ~Holder() override { OVMediaLoader::defaultMediaLoader().detachDelegate(this); }
    QString mediaLoaderLoadPathForFile(OVMediaLoader* l, const QVariant& f,
                                       const QVariantMap& i) override {
      // Blocks the loader in 1 ms steps until release is set. The limit of 60000 steps, at least a
      // minute, lets the load end even if the test stops early.
      for (int n = 0; n < 60000 && !release; ++n) QThread::msleep(1);
      return OVMediaLoaderDelegate::mediaLoaderLoadPathForFile(l, f, i);
    }
    void mediaLoaderDidEndLoad(const platform::Notification&) override { ended = true; }
  } holder;
  OVMediaLoader::defaultMediaLoader().loadFiles({mp4}, 0, &holder);
  ASSERT_EQ(OVMediaLoader::defaultMediaLoader().mediaLoadState(), 1);

  int ticks = 0;
  QTimer ticker;
  // The ticker can only advance when the event loop runs, so its count shows whether the interface
  // stayed alive during the wait. More than 20 ticks of 10 ms mean over 200 ms of running events.
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);

  MediaLoadInBackground bg;
  RecordingDelegate rec(&log_);
  bg.setDelegate(&rec);
  QElapsedTimer clock;
  clock.start();
  bg.loadMediaFiles({mp4});
  const qint64 waited = clock.elapsed();
  // It gave up waiting after its limit, with the interface kept alive.
  EXPECT_GE(waited, MediaLoadInBackground::kBusyLoaderWaitMs - 100);
  EXPECT_LT(waited, MediaLoadInBackground::kBusyLoaderWaitMs + 5000);
  EXPECT_GT(ticks, 20);
  // The holder has not ended yet, so loadMediaFiles() really returned because of its own time
  // limit and not because the loader became free.
  EXPECT_FALSE(holder.ended);

  holder.release = true;
  ASSERT_TRUE(testsupport::waitFor([&] { return countOf(log_, Call::Finish) == 1 && settled(bg); },
                                   kWaitMs));
  EXPECT_TRUE(holder.ended);
  EXPECT_EQ(pathsOf(firstOf(log_, Call::Finish)->items), QStringList{mp4});
}

TEST_F(MediaLoadInBackgroundTest, AnObjectDestroyedWithWorkQueuedCallsNoMore) {
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  RecordingDelegate rec(&log_);
  // Three moments of destruction: round 0 right after the call, round 1 once the start has been
  // logged, round 2 after 5 ms. Forty files keep the load busy long enough to be interrupted.
  for (int round = 0; round < 3; ++round) {
    auto bg = std::make_unique<MediaLoadInBackground>();
    bg->setDelegate(&rec);
    QStringList files;
    for (int i = 0; i < 40; ++i) files << mp4;
    bg->loadMediaFiles(files);
    if (round == 1) testsupport::waitFor([&] { return !log_.empty(); }, kWaitMs);  // mid-load
    if (round == 2) QThread::msleep(5);
    bg.reset();
  }
  ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
  testsupport::waitFor([] { return false; }, 300);
  // A start may have been logged before an object went, but no finish may follow its destruction,
  // even after another 300 ms of events.
  EXPECT_EQ(countOf(log_, Call::Finish), 0);
  // The queue still serves others.
  MediaLoadInBackground next;
  next.setDelegate(&rec);
  next.loadMediaFiles({mp4});
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return countOf(log_, Call::Finish) == 1 && settled(next); }, kWaitMs));
}
