/*
 * Runs OVMediaLoader on real media files and DVD layouts and checks what it reports to its
 * delegate. A Recorder acts as that delegate: it answers the loader's questions as the test
 * configures them and writes each callback as an Event into a mutex-guarded Log. A test starts a
 * load, blocks in waitUntilIdle(), then compares the logged order, threads, user info and items
 * with what it expects. Nearly all tests share the process-wide default loader, so the fixture
 * waits for it to be idle before a test and cancels leftovers after it. Later tests cancel, queue,
 * detach or destroy things in the middle of a load.
 */
#include "OVMediaLoader.h"

#include "IM_MediaItem.h"
#include "MainThread.h"
#include "MediaFileSet.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <ostream>
#include <vector>

using testsupport::fixtureDvdFolder;
using testsupport::fixtureDvdIso;
using testsupport::fixtureMkv;
using testsupport::fixtureMp3;
using testsupport::fixtureMp4;
using testsupport::fixtureWav;

namespace {

// Two minutes, as an upper bound that stops a hung load from blocking the run; it is not an
// expected duration.
constexpr int kLoadTimeoutMs = 120000;

// The first four are notifications, the Ask values are questions whose answers steer the loader.
// Failure messages print the number, so 4 stands for AskPath.
enum class Ev { Start, Analysis, StartFile, End, AskPath, AskName, AskFilter, AskFailed, AskAnalyse };

// One flat record serves every kind of callback; fields that do not apply to a kind keep their
// defaults. The recorder fills it by position, so reordering the fields would change what those
// initialisers mean.
struct Event {
  Ev type;
  int who = 0;          // which delegate
  QVariant file;        // the file of a question
  QVariantMap info;     // notification user info or loading information
  IM_MediaItemList items;
  bool onMain = false;
  // Stays -1 for everything that is not an end, and for an end seen by a recorder that has no
  // loader.
  int loaderState = -1;  // the loader's state when an end arrived
};

// Everything the delegates saw; outlives them.
struct Log {
  // Needed because callbacks add from the main thread and the loader's thread while the test may
  // be reading.
  std::mutex mutex;
  std::vector<Event> events;

  void add(Event e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(e));
  }
  // Hands out a copy, so a caller can walk the events without holding the lock while callbacks go
  // on adding.
  std::vector<Event> all() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  // Takes its snapshot through all() and must not lock here itself, as a std::mutex cannot be
  // locked twice by one thread. A negative who matches every delegate; of(Ev::End, 2) gives only
  // the ends of delegate 2, in arrival order.
  std::vector<Event> of(Ev type, int who = -1) {
    std::vector<Event> out;
    for (const Event& e : all())
      if (e.type == type && (who < 0 || e.who == who)) out.push_back(e);
    return out;
  }
  // Cheap enough to call right after a deletion, where a later growth of the number reveals a
  // callback that came too late.
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
  }
};

// A delegate that records every callback and answers as configured.
class Recorder : public OVMediaLoaderDelegate {
 public:
  // The loader given here must be the one the recorder is passed to, because the destructor
  // detaches from it. Tests with several recorders give each its own who to tell their events
  // apart in one log.
  explicit Recorder(std::shared_ptr<Log> log, int who = 0,
                    OVMediaLoader* loader = &OVMediaLoader::defaultMediaLoader())
      : loader_(loader), log_(std::move(log)), who_(who) {}
  // Detaches while the members are still alive, since a callback in progress uses them. A null
  // loader_ means the loader was destroyed first and there is nothing to detach from.
  ~Recorder() override {
    if (loader_) loader_->detachDelegate(this);
  }

  OVMediaLoader* loader_;
  std::function<QString(const QVariant& file)> pathFor;  // unset: the default answer
  std::function<QString(const QVariant& file)> nameFor;  // unset: no name
  // When unset, the items pass through unchanged.
  std::function<IM_MediaItemList(const IM_MediaItemList&, const QVariantMap&)> filter;
  // Runs on the thread that asks, before the answer is given, so a test can stall the loader,
  // cancel it or remove a file at an exact point of the load.
  std::function<void(const QVariant& file)> onAskPath;
  // Receives the recorder itself so that the callback can delete it.
  std::function<void(Recorder* self, const platform::Notification&)> onStartFile;
  // The answer to whether a DVD should be analysed; false makes loadDVD() end without reading
  // titles.
  bool analyse = true;

  void mediaLoaderDidStartLoad(const platform::Notification& n) override { record(Ev::Start, {}, n.userInfo); }
  void mediaLoaderDidStartAnalysisDVD(const platform::Notification& n) override {
    record(Ev::Analysis, {}, n.userInfo);
  }
  void mediaLoaderDidStartLoadFile(const platform::Notification& n) override {
    // Copies the current file into the event's file field, so progress events and questions can be
    // compared in the same way.
    record(Ev::StartFile, n.userInfo.value(kCurrentFileKey), n.userInfo);
    if (onStartFile) {
      auto callback = onStartFile;  // it may delete this, and its own copy with it
      callback(this, n);
    }
  }
  // Builds its event by hand instead of using record(), because an end also carries the loaded
  // items and the loader's state.
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    Event e{Ev::End, who_, {}, n.userInfo, {}, platform::MainThread::isMainThread(), -1};
    // Read inside the callback, so the log tells what the loader reports at the moment the end
    // arrives, not after the wait.
    if (loader_) e.loaderState = loader_->mediaLoadState();
    // A missing key converts to an empty list, so tests that care about the key itself look for it
    // in the user info.
    e.items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
    log_->add(e);
  }
  bool mediaLoaderShouldAnalysisWhenLoadDVD(OVMediaLoader*) override {
    record(Ev::AskAnalyse, {}, {});
    return analyse;
  }
  QString mediaLoaderLoadPathForFile(OVMediaLoader* loader, const QVariant& file,
                                     const QVariantMap& info) override {
    // Logged before the hook runs, so the question is on record even when the hook then blocks,
    // cancels or waits.
    record(Ev::AskPath, file, info);
    if (onAskPath) onAskPath(file);
    // The qualified call runs the base class's own answer; an unqualified one would come straight
    // back here.
    return pathFor ? pathFor(file) : OVMediaLoaderDelegate::mediaLoaderLoadPathForFile(loader, file, info);
  }
  QString mediaLoaderMediaNameForFile(OVMediaLoader*, const QVariant& file, const QVariantMap& info) override {
    record(Ev::AskName, file, info);
    return nameFor ? nameFor(file) : QString();
  }
  IM_MediaItemList mediaLoaderItemsShouldLoadFromItems(OVMediaLoader*, const IM_MediaItemList& items,
                                                       const QVariantMap& info) override {
    // This question has no file parameter, so the file is taken from the loading information. The
    // items logged are those offered, before the filter below removes any.
    Event e{Ev::AskFilter, who_, info.value(kCurrentFileKey), info, items, platform::MainThread::isMainThread()};
    log_->add(e);
    return filter ? filter(items, info) : items;
  }
  bool mediaLoaderIsLoadingFailedForFile(OVMediaLoader* loader, const QVariant& file,
                                         const IM_MediaItemList& items) override {
    // The items logged here are what was left after the filter question.
    Event e{Ev::AskFailed, who_, file, {}, items, platform::MainThread::isMainThread()};
    log_->add(e);
    return OVMediaLoaderDelegate::mediaLoaderIsLoadingFailedForFile(loader, file, items);
  }

 private:
  // Checks the thread at the moment of the call, so this must run directly in the callback and not
  // be deferred.
  void record(Ev type, const QVariant& file, const QVariantMap& info) {
    log_->add(Event{type, who_, file, info, {}, platform::MainThread::isMainThread()});
  }

  // Shared with the test, so the events can still be read after the recorder has been deleted.
  std::shared_ptr<Log> log_;
  int who_;
};

// Nearly all tests go through this one instance, so a load left running by one of them would reach
// into the next.
OVMediaLoader& loader() { return OVMediaLoader::defaultMediaLoader(); }

// Notifications and questions travel on different threads, so only the
// order among the notifications (main thread) is fixed.
Ev firstNotification(const std::vector<Event>& events) {
  // The log is in arrival order, so the first event marked as main-thread is the first
  // notification, even if a question was logged earlier.
  for (const Event& e : events)
    if (e.onMain) return e.type;
  // With no notification at all it returns a question kind, which makes a comparison with
  // Ev::Start fail as it should.
  return Ev::AskAnalyse;
}

// An entry that does not convert to a string becomes an empty one, so the length still matches the
// input.
QStringList stringsOf(const QVariantList& list) {
  QStringList out;
  for (const QVariant& v : list) out << v.toString();
  return out;
}

// Keeps the order of the items, so comparing the result with a list of files checks order as well
// as content.
QStringList pathsOf(const IM_MediaItemList& items) {
  QStringList out;
  for (const auto& item : items) out << item->mediaPath();
  return out;
}

// The "FileNameID" of each failure entry.
QStringList failedFiles(const QVariantMap& endInfo) {
  QStringList out;
  for (const QVariant& v : endInfo.value(kFailLoadFilesKey).toList())
    out << (v.typeId() == QMetaType::QVariantMap ? v.toMap().value("FileNameID").toString() : v.toString());
  return out;
}

// Gives a null string both when the file has no entry and when its entry has no reason, so one
// isEmpty() check covers both. The first matching entry wins.
QString failureReason(const QVariantMap& endInfo, const QString& file) {
  for (const QVariant& v : endInfo.value(kFailLoadFilesKey).toList())
    if (v.toMap().value("FileNameID").toString() == file) return v.toMap().value("reason").toString();
  return QString();
}

// Gives each test its own temporary folder and log around the shared loader.
class MediaLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running without a usable folder.
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
    log_ = std::make_shared<Log>();
  }
  void TearDown() override {
    // Cancelling first keeps the wait short when a test returned early from a failed assertion
    // with loads still queued.
    loader().cancelLoads();
    EXPECT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  }

  // Fixtures that every test needs; skipped as a whole when ffmpeg failed.
  void needFixtures() {
    mp4_ = fixtureMp4();
    mkv_ = fixtureMkv();
    wav_ = fixtureWav();
    mp3_ = fixtureMp3();
    ASSERT_FALSE(mp4_.isEmpty() || mkv_.isEmpty() || wav_.isEmpty() || mp3_.isEmpty()) << "media fixtures missing";
  }

  // Only builds a path inside the test's folder; whether anything exists there is up to the
  // caller.
  QString file(const QString& name) const { return dir_.path() + "/" + name; }

  // `count` distinct paths that all point at `target` (symbolic links).
  QStringList links(const QString& target, int count, const QString& stem = "clip") {
    QStringList out;
    const QString ext = QFileInfo(target).suffix();
    for (int i = 0; i < count; ++i) {
      // The index is padded to five digits so that sorting by name equals creation order: for a
      // .wav target, clip-00009.wav comes before clip-00010.wav. The cancel test depends on this
      // when it sorts paths and compares them with the original list.
      const QString p = file(QStringLiteral("%1-%2.%3").arg(stem).arg(i, 5, 10, QLatin1Char('0')).arg(ext));
      EXPECT_TRUE(QFile::link(target, p)) << p.toStdString();
      out << p;
    }
    return out;
  }

  // Returns an empty map when no end arrived, so a check that a key is absent says little by
  // itself. Tests count the ends separately, as only the first one is looked at here.
  QVariantMap endOf(int who = 0) {
    auto ends = log_->of(Ev::End, who);
    return ends.empty() ? QVariantMap() : ends.front().info;
  }
  IM_MediaItemList itemsOf(int who = 0) {
    auto ends = log_->of(Ev::End, who);
    return ends.empty() ? IM_MediaItemList() : ends.front().items;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Log> log_;
  // Empty until needFixtures() has filled them, so a test that uses them calls it first.
  QString mp4_, mkv_, wav_, mp3_;
};

// ---------------------------------------------------------------------------

TEST(MediaLoaderDelegateDefaults, LoadPathOfAFile) {
  // Overrides nothing, so each call below reaches the base class's own answer.
  struct Plain : OVMediaLoaderDelegate {} d;
  OVMediaLoader* l = &loader();
  QVariantMap withPath{{"name", "Title 2"}, {"path", "/dvd:2"}};
  QVariantMap withoutPath{{"name", "Title 2"}};
  QVariantMap numberPath{{"path", 7}};
  EXPECT_EQ(d.mediaLoaderLoadPathForFile(l, QVariant("/x/a.mp4"), {}), "/x/a.mp4");
  EXPECT_EQ(d.mediaLoaderLoadPathForFile(l, QVariant(withPath), {}), "/dvd:2");
  EXPECT_TRUE(d.mediaLoaderLoadPathForFile(l, QVariant(withoutPath), {}).isNull());
  // A path has to be a string: 7 could be converted to "7", but the expected answer is null, the
  // same as for a missing path or an invalid variant.
  EXPECT_TRUE(d.mediaLoaderLoadPathForFile(l, QVariant(numberPath), {}).isNull());
  EXPECT_TRUE(d.mediaLoaderLoadPathForFile(l, QVariant(), {}).isNull());
  // The other defaults: no name, keep everything, failed exactly when nothing is left.
  EXPECT_TRUE(d.mediaLoaderMediaNameForFile(l, QVariant("/x/a.mp4"), {}).isNull());
  EXPECT_TRUE(d.mediaLoaderShouldAnalysisWhenLoadDVD(l));
  // A default-constructed item is enough here, because the defaults depend on how many items there
  // are and not on what they hold.
  IM_MediaItemList one{std::make_shared<IM_MediaItem>()};
  EXPECT_EQ(d.mediaLoaderItemsShouldLoadFromItems(l, one, {}), one);
  EXPECT_FALSE(d.mediaLoaderIsLoadingFailedForFile(l, QVariant("/x"), one));
  EXPECT_TRUE(d.mediaLoaderIsLoadingFailedForFile(l, QVariant("/x"), {}));
}

TEST_F(MediaLoaderTest, CallbacksComeInOrderWithTheirKeysAndThreads) {
  needFixtures();
  const QStringList files{mp4_, mkv_, wav_, mp3_};
  Recorder rec(log_);
  loader().loadFiles(files, 0, &rec);
  // The checks after this rely on the wait returning only once the end has been delivered to the
  // delegate.
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  EXPECT_EQ(loader().mediaLoadState(), 0);

  const auto events = log_->all();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(firstNotification(events), Ev::Start);
  // Looks at the whole log, so no question may arrive after the end either.
  EXPECT_EQ(events.back().type, Ev::End);
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_TRUE(log_->of(Ev::Analysis).empty());
  EXPECT_TRUE(log_->of(Ev::AskAnalyse).empty());

  // Notifications on the main thread; questions on the loader's thread.
  for (const Event& e : events) {
    const bool notification = e.type == Ev::Start || e.type == Ev::StartFile || e.type == Ev::End;
    EXPECT_EQ(e.onMain, notification) << int(e.type);
  }

  // One progress notification per file, in order, with the counts.
  const auto starts = log_->of(Ev::StartFile);
  // Fatal, because the loop below indexes four entries.
  ASSERT_EQ(starts.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(starts[i].info.value(kCurrentFileKey).toString(), files[i]);
    // Counts the files before this one, so it runs 0, 1, 2, 3 while the total stays 4.
    EXPECT_EQ(starts[i].info.value(kLoadedFileCountKey).toInt(), i);
    EXPECT_EQ(starts[i].info.value(kAllLoadFiesCountKey).toInt(), 4);
  }
  // Each kind of question once per file, in file order; within a file
  // the path comes before the name, the name before the filter, the filter
  // before the failure question.
  for (Ev kind : {Ev::AskPath, Ev::AskName, Ev::AskFilter, Ev::AskFailed}) {
    const auto asked = log_->of(kind);
    ASSERT_EQ(asked.size(), 4u) << int(kind);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(asked[i].file.toString(), files[i]) << int(kind);
  }
  // Gives the position of a file's question in the full log, or -1. The counts asserted above
  // ensure it is found; otherwise a -1 on the left would satisfy the comparisons below. Questions
  // about different files may interleave, as only the order within a file is compared.
  auto indexOf = [&](Ev kind, const QString& f) {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].type == kind && events[i].file.toString() == f) return int(i);
    return -1;
  };
  for (const QString& f : files) {
    EXPECT_LT(indexOf(Ev::AskPath, f), indexOf(Ev::AskName, f));
    EXPECT_LT(indexOf(Ev::AskName, f), indexOf(Ev::AskFilter, f));
    EXPECT_LT(indexOf(Ev::AskFilter, f), indexOf(Ev::AskFailed, f));
  }
  for (const Event& e : log_->of(Ev::AskFilter)) {
    EXPECT_TRUE(e.info.contains(kIsDVDKey));
    EXPECT_FALSE(e.info.value(kIsDVDKey).toBool());
    EXPECT_EQ(e.items.size(), 1);
  }

  // The end: every file loaded, in file order, nothing failed or cancelled,
  // and the loader already free when the end arrives.
  const auto end = log_->of(Ev::End).front();
  EXPECT_EQ(end.loaderState, 0);
  EXPECT_FALSE(end.info.value(kIsCancelKey).toBool());
  EXPECT_FALSE(end.info.value(kIsDVDKey).toBool());
  EXPECT_FALSE(end.info.contains(kFailLoadFilesKey));
  EXPECT_FALSE(end.info.contains(kDVDPathKey));
  // Accepts a missing key and an empty list alike.
  EXPECT_TRUE(end.info.value(kCancelItemsKey).toList().isEmpty());
  ASSERT_EQ(pathsOf(end.items), files);
}

TEST_F(MediaLoaderTest, StateIsOneFromTheCallUntilTheEnd) {
  needFixtures();
  // Holds the loader's thread inside the path question, so the load cannot finish while the state
  // is checked. Declared before the recorder and therefore destroyed after it, which keeps the
  // flag alive for the hook that reads it.
  std::atomic_bool release{false};
  Recorder rec(log_);
  rec.onAskPath = [&](const QVariant&) {
    while (!release) QThread::msleep(1);
  };
  // Runs in the middle of the load on the loader's thread, which checks the state from there as
  // well.
  rec.filter = [](const IM_MediaItemList& items, const QVariantMap&) {
    EXPECT_EQ(loader().mediaLoadState(), 1);
    return items;
  };
  EXPECT_EQ(loader().mediaLoadState(), 0);
  loader().loadFiles({mp4_}, 0, &rec);
  // Checked right after the call, so the state has to change before loadFiles() returns and not
  // when its thread gets going.
  EXPECT_EQ(loader().mediaLoadState(), 1);
  // The condition stays false, so this simply lets 50 ms pass with the load still held.
  testsupport::waitFor([] { return false; }, 50);
  EXPECT_EQ(loader().mediaLoadState(), 1);
  // The wait has to give up and report false while the load is held, instead of treating a stalled
  // load as finished.
  EXPECT_FALSE(loader().waitUntilIdle(20));
  // Must come before the long wait; the held question would otherwise use up the whole timeout.
  release = true;
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_EQ(log_->of(Ev::End)[0].loaderState, 0);  // free again before the end arrives
  EXPECT_EQ(loader().mediaLoadState(), 0);
}

TEST_F(MediaLoaderTest, LoadedItemsCarryTheSourcesFacts) {
  needFixtures();
  Recorder rec(log_);
  loader().loadFiles({mp4_, mkv_, wav_, mp3_}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  const IM_MediaItemList items = itemsOf();
  ASSERT_EQ(items.size(), 4);

  // What each fixture is known to contain, in the order of the list loaded above. Width and height
  // are compared only for entries with video, so the zeros of the audio files are fillers.
  struct Expect {
    bool video;
    int width, height;
    double length;
    int audioTracks;
  };
  const Expect expected[] = {{true, 320, 240, 2.0, 1}, {true, 640, 360, 3.0, 2}, {false, 0, 0, 1.5, 1},
                             {false, 0, 0, 2.5, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(items[i]->mediaPath().toStdString());
    EXPECT_EQ(items[i]->mediaType(), IM_MediaItem::kMediaTypeFile);
    EXPECT_EQ(items[i]->hasVideo(), expected[i].video);
    EXPECT_TRUE(items[i]->hasAudio());
    if (expected[i].video) {
      EXPECT_EQ(items[i]->width(), expected[i].width);
      EXPECT_EQ(items[i]->height(), expected[i].height);
    }
    // Lengths are in seconds and containers do not store them exactly; an expected 2.0 accepts
    // 1.75 to 2.25.
    EXPECT_NEAR(items[i]->length(), expected[i].length, 0.25);
    EXPECT_EQ(items[i]->audioTrackDescriptions().size(), expected[i].audioTracks);
    // Fatal, because the next line dereferences it.
    ASSERT_TRUE(items[i]->mediaFileInfo());
    EXPECT_FALSE(items[i]->mediaFileInfo()->isDVD());
  }
  // Index 1 is the Matroska file, which also has the two audio tracks of the table.
  EXPECT_EQ(items[1]->subtitleDescriptions().size(), 1);
}

TEST_F(MediaLoaderTest, BadFilesFailWithAReasonWhileGoodFilesLoad) {
  needFixtures();
  // Noise, an empty file, a cut-off MP4, a folder that is no DVD, a missing path.
  QByteArray noise(64 * 1024, Qt::Uninitialized);
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  QRandomGenerator gen(42);
  for (char& c : noise) c = char(gen.generate() & 0xff);
  const QString noisy = file("noise.mp4");
  ASSERT_TRUE(testsupport::writeFile(noisy, noise));
  const QString empty = file("empty.mkv");
  ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
  const QString cut = file("cut.mp4");
  // Keeps the first 1500 bytes of a real MP4, so the file begins like a valid one but its media
  // cannot be read.
  ASSERT_TRUE(testsupport::writeFile(cut, testsupport::readFile(mp4_).left(1500)));
  const QString folder = file("just-a-folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Its parent folder does not exist either.
  const QString missing = file("gone/away.mov");

  // Good and bad files alternate, so a failure must not disturb the files after it. Both result
  // lists have to keep this order: mp4, wav, mp3 loaded, and noise, empty, cut, folder, missing
  // failed.
  const QStringList files{noisy, mp4_, empty, cut, wav_, folder, missing, mp3_};
  Recorder rec(log_);
  loader().loadFiles(files, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  const QVariantMap end = endOf();
  EXPECT_EQ(pathsOf(itemsOf()), (QStringList{mp4_, wav_, mp3_}));
  const QStringList bad{noisy, empty, cut, folder, missing};
  EXPECT_EQ(failedFiles(end), bad);
  // Only the presence of a reason is required; the wording is left open.
  for (const QString& f : bad) EXPECT_FALSE(failureReason(end, f).isEmpty()) << f.toStdString();
  EXPECT_FALSE(end.value(kIsCancelKey).toBool());
  // Failed files were still asked about, with no items.
  for (const Event& e : log_->of(Ev::AskFailed)) {
    if (bad.contains(e.file.toString())) {
      EXPECT_TRUE(e.items.isEmpty());
    }
  }
}

TEST_F(MediaLoaderTest, NullPathSkipsAFileAndAMediaNameRenamesItems) {
  needFixtures();
  // No file has this name, so the load can succeed only through the path that the delegate answers
  // with.
  const QString alias = QStringLiteral("library://song/42");
  Recorder rec(log_);
  rec.pathFor = [&](const QVariant& f) {
    if (f.toString() == wav_) return QString();        // skipped
    if (f.toString() == alias) return mp3_;            // loaded from elsewhere
    return f.toString();
  };
  rec.nameFor = [&](const QVariant& f) { return f.toString() == mp4_ ? QStringLiteral("Holiday") : QString(); };
  loader().loadFiles({mp4_, wav_, alias}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  // The skipped file still gets its progress notification; the skip takes effect at the path
  // question that follows.
  EXPECT_EQ(log_->of(Ev::StartFile).size(), 3u);
  EXPECT_EQ(log_->of(Ev::AskName).size(), 2u);    // not for the skipped file
  EXPECT_EQ(log_->of(Ev::AskFilter).size(), 2u);
  const IM_MediaItemList items = itemsOf();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->mediaPath(), mp4_);
  EXPECT_EQ(items[0]->displayName(), "Holiday");
  // A name given by the delegate reaches both the displayed name and the destination title.
  EXPECT_EQ(items[0]->dstTitle(), "Holiday");
  // The item carries the path it was read from, not the entry it was listed under.
  EXPECT_EQ(items[1]->mediaPath(), mp3_);
  // A null name leaves the item with a name of its own, and the name of another file must not leak
  // into it.
  EXPECT_NE(items[1]->displayName(), "Holiday");
  const QVariantMap end = endOf();
  EXPECT_FALSE(end.contains(kFailLoadFilesKey));  // a skipped file is no failure
  EXPECT_TRUE(end.value(kCancelItemsKey).toList().isEmpty());
}

TEST_F(MediaLoaderTest, TheFilterDecidesWhichItemsAreKept) {
  needFixtures();
  Recorder rec(log_);
  // Drops everything without video, which leaves the WAV and MP3 files with an empty list and so
  // turns them into failures.
  rec.filter = [](const IM_MediaItemList& items, const QVariantMap&) {
    IM_MediaItemList kept;
    for (const auto& i : items)
      if (i->hasVideo()) kept << i;
    return kept;
  };
  const QStringList files{mp4_, wav_, mkv_, mp3_};
  loader().loadFiles(files, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  const auto filters = log_->of(Ev::AskFilter);
  ASSERT_EQ(filters.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(filters[i].info.value(kCurrentFileKey).toString(), files[i]);
    EXPECT_FALSE(filters[i].info.value(kIsDVDKey).toBool());
  }
  EXPECT_EQ(pathsOf(itemsOf()), (QStringList{mp4_, mkv_}));
  // Audio-only files left with nothing count as failed, with a reason.
  EXPECT_EQ(failedFiles(endOf()), (QStringList{wav_, mp3_}));
  EXPECT_FALSE(failureReason(endOf(), wav_).isEmpty());
  // The failure question saw what the filter kept.
  for (const Event& e : log_->of(Ev::AskFailed))
    EXPECT_EQ(e.items.isEmpty(), e.file.toString() == wav_ || e.file.toString() == mp3_);
}

TEST_F(MediaLoaderTest, AnEmptyListEndsOnce) {
  Recorder rec(log_);
  loader().loadFiles({}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_EQ(log_->of(Ev::Start).size(), 1u);
  EXPECT_TRUE(log_->of(Ev::StartFile).empty());
  const QVariantMap end = endOf();
  // The key has to be present even with nothing loaded; itemsOf() alone could not tell an empty
  // list from a missing one.
  EXPECT_TRUE(end.contains(kLoadedItemsKey));
  EXPECT_TRUE(itemsOf().isEmpty());
  EXPECT_FALSE(end.contains(kFailLoadFilesKey));
  EXPECT_FALSE(end.value(kIsCancelKey).toBool());
  EXPECT_FALSE(end.value(kIsDVDKey).toBool());
}

// ---- DVDs ------------------------------------------------------------------

struct DvdCase {
  // The path is a function and not a string, so the DVD fixture is looked up inside the running
  // test and not when the parameters are created, which happens before any test runs.
  const char* name;
  std::function<QString()> path;
};
// GoogleTest finds this by its name and prints the case with it, instead of dumping the bytes of
// the struct.
void PrintTo(const DvdCase& c, std::ostream* os) { *os << c.name; }

class MediaLoaderDVDTest : public MediaLoaderTest, public ::testing::WithParamInterface<DvdCase> {};

// Follows one disc through loadDVD(): the analysis question, the analysis notification, then one
// round of progress, path and filter for its single title.
TEST_P(MediaLoaderDVDTest, LoadDVDYieldsTitleItems) {
  const QString dvd = GetParam().path();
  ASSERT_FALSE(dvd.isEmpty()) << "DVD fixture missing";
  Recorder rec(log_);
  rec.nameFor = [](const QVariant& f) { return f.toMap().value("name").toString(); };  // as the import sheet answers
  loader().loadDVD(dvd, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  const auto events = log_->all();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(firstNotification(events), Ev::Start);
  EXPECT_EQ(events.back().type, Ev::End);
  ASSERT_EQ(log_->of(Ev::AskAnalyse).size(), 1u);
  EXPECT_FALSE(log_->of(Ev::AskAnalyse)[0].onMain);
  ASSERT_EQ(log_->of(Ev::Analysis).size(), 1u);
  EXPECT_TRUE(log_->of(Ev::Analysis)[0].onMain);

  // One progress notification per title with a {"name", "path"} map.
  const auto starts = log_->of(Ev::StartFile);
  ASSERT_EQ(starts.size(), 1u);
  const QVariantMap current = starts[0].info.value(kCurrentFileKey).toMap();
  EXPECT_EQ(current.value("name").toString(), "Title 1");
  // The title number follows a colon at the end of the path, so "Title 1" goes with a path ending
  // in ":1".
  EXPECT_TRUE(current.value("path").toString().endsWith(":1")) << current.value("path").toString().toStdString();
  EXPECT_EQ(starts[0].info.value(kLoadedFileCountKey).toInt(), 0);
  EXPECT_EQ(starts[0].info.value(kAllLoadFiesCountKey).toInt(), 1);
  ASSERT_EQ(log_->of(Ev::AskPath).size(), 1u);
  // The path question has to receive the same map that the progress notification announced.
  EXPECT_EQ(log_->of(Ev::AskPath)[0].file.toMap(), current);

  // All titles go to the filter in one call, marked as a DVD.
  const auto filters = log_->of(Ev::AskFilter);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_TRUE(filters[0].info.value(kIsDVDKey).toBool());
  EXPECT_EQ(filters[0].items.size(), 1);

  const auto end = log_->of(Ev::End);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_TRUE(end[0].info.value(kIsDVDKey).toBool());
  // Reports the path exactly as it was passed in, whichever of the four forms of the disc that
  // was.
  EXPECT_EQ(end[0].info.value(kDVDPathKey).toString(), dvd);
  EXPECT_FALSE(end[0].info.contains(kFailLoadFilesKey));
  ASSERT_EQ(end[0].items.size(), 1);
  const auto title = end[0].items[0];
  EXPECT_TRUE(title->isDVDTitle());
  EXPECT_NE(title->mediaType(), IM_MediaItem::kMediaTypeFile);
  EXPECT_TRUE(title->mediaPath().endsWith(":1"));
  // Accepts 3.4 to 4.6 seconds, a wider margin than the plain files get.
  EXPECT_NEAR(title->length(), 4.0, 0.6);
  EXPECT_EQ(title->displayName(), "Title 1");
  ASSERT_TRUE(title->mediaFileInfo());
  EXPECT_TRUE(title->mediaFileInfo()->isDVD());
}

// The same four sources go through the general entry point, which has to recognise a DVD by
// itself.
TEST_P(MediaLoaderDVDTest, LoadFilesReadsADVDAsItsTitles) {
  const QString dvd = GetParam().path();
  ASSERT_FALSE(dvd.isEmpty()) << "DVD fixture missing";
  Recorder rec(log_);
  loader().loadFiles({dvd}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  const auto filters = log_->of(Ev::AskFilter);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_TRUE(filters[0].info.value(kIsDVDKey).toBool());
  const auto end = log_->of(Ev::End);
  ASSERT_EQ(end.size(), 1u);
  // The flag is set here, where the only entry is a DVD; the test that mixes folders with a DVD
  // expects it to be false. The DVD path below belongs to loadDVD() and stays absent.
  EXPECT_TRUE(end[0].info.value(kIsDVDKey).toBool());
  EXPECT_FALSE(end[0].info.contains(kDVDPathKey));
  EXPECT_FALSE(end[0].info.contains(kFailLoadFilesKey)) << failedFiles(end[0].info).join(",").toStdString();
  ASSERT_EQ(end[0].items.size(), 1);
  EXPECT_TRUE(end[0].items[0]->isDVDTitle());
  EXPECT_NEAR(end[0].items[0]->length(), 4.0, 0.6);
}

// Matches the name without regard to case and returns it as spelled on disk. No fixture or no such
// folder gives an empty string, which the test's ASSERT_FALSE then reports.
QString videoTsOf(const QString& dvd) {
  if (dvd.isEmpty()) return {};
  for (const QString& name : QDir(dvd).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (name.compare("VIDEO_TS", Qt::CaseInsensitive) == 0) return dvd + "/" + name;
  return {};
}

// An empty result from videoTsOf() is passed on, so a missing fixture shows up in the same way.
QString videoTsIfoOf(const QString& dvd) {
  const QString ts = videoTsOf(dvd);
  if (ts.isEmpty()) return {};
  for (const QString& name : QDir(ts).entryList(QDir::Files))
    if (name.compare("VIDEO_TS.IFO", Qt::CaseInsensitive) == 0) return ts + "/" + name;
  return {};
}

// Four ways to point at the same kind of disc: its root folder, an image, the VIDEO_TS folder
// inside it, and the IFO file in that folder. The last argument turns each name into the test's
// suffix, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, MediaLoaderDVDTest,
    ::testing::Values(DvdCase{"Folder", [] { return fixtureDvdFolder(); }},
                      DvdCase{"Iso", [] { return fixtureDvdIso(); }},
                      DvdCase{"VideoTsFolder", [] { return videoTsOf(fixtureDvdFolder()); }},
                      DvdCase{"IfoFile", [] { return videoTsIfoOf(fixtureDvdFolder()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that is no DVD gives the media files directly inside it; one
// without any says so (and never that it holds no DVD); a folder laid out
// like VIDEO_TS without its VIDEO_TS.IFO is still read as a DVD.
TEST_F(MediaLoaderTest, FoldersGiveTheirMediaFilesOrSayTheyHoldNone) {
  needFixtures();
  const QString dvd = fixtureDvdFolder();
  // A single picture that a media reader could open like a very short video, yet must not be
  // listed among a folder's media.
  const QString png = testsupport::ffmpegFixture(
      "still.png", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=1", "-frames:v", "1"});
  ASSERT_FALSE(dvd.isEmpty() || png.isEmpty());

  const QString plain = file("Summer");
  // Creates the outer folder together with the nested one.
  ASSERT_TRUE(QDir().mkpath(plain + "/nested"));
  // Each copy covers one rule. The song is written after the clip but expected before it, so the
  // result is ordered by name. An upper-case or missing extension still counts, while the picture,
  // the hidden file and the file one level down are left out.
  for (const auto& [from, to] : std::vector<std::pair<QString, QString>>{{mp4_, "b-clip.mp4"},
                                                                         {wav_, "a-song.WAV"},
                                                                         {mp4_, "no-extension"},
                                                                         {png, "photo.png"},
                                                                         {mp4_, ".hidden.mp4"},
                                                                         {mp4_, "nested/deeper.mp4"}})
    ASSERT_TRUE(QFile::copy(from, plain + "/" + to)) << to.toStdString();
  ASSERT_TRUE(testsupport::writeFile(plain + "/notes.txt", "not media\n"));
  // A named pipe with a media extension: opening it for reading would block until a writer
  // appears, so it has to be left out for what it is, not for its name.
  ASSERT_EQ(::mkfifo(QFile::encodeName(plain + "/pipe.mp4").constData(), 0644), 0);

  // A folder whose name looks like a video file; it must be handled by what it is on disk.
  const QString videoNamed = file("movie.mp4");
  ASSERT_TRUE(testsupport::writeFile(videoNamed + "/readme.txt", "x"));
  const QString empty = file("empty");
  ASSERT_TRUE(QDir().mkpath(empty));

  // The DVD's files laid out flat, the manager IFO lost (its backup kept).
  const QString flat = file("flat-dvd");
  ASSERT_TRUE(QDir().mkpath(flat));
  const QDir videoTs(dvd + "/VIDEO_TS");
  for (const QString& name : videoTs.entryList(QDir::Files))
    if (name != "VIDEO_TS.IFO") {
      ASSERT_TRUE(QFile::copy(videoTs.filePath(name), flat + "/" + name));
    }

  Recorder rec(log_);
  loader().loadFiles({plain, videoNamed, empty, flat}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  const IM_MediaItemList items = itemsOf();
  // Three files from the first folder and at least one title from the flat DVD. The number of
  // titles read without the manager file is not fixed.
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items[0]->mediaPath(), plain + "/a-song.WAV");
  EXPECT_EQ(items[1]->mediaPath(), plain + "/b-clip.mp4");
  EXPECT_EQ(items[2]->mediaPath(), plain + "/no-extension");  // read for what it holds
  for (int i = 3; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->mediaType(), IM_MediaItem::kMediaTypeDVD);
    EXPECT_TRUE(items[i]->mediaPath().startsWith(flat)) << items[i]->mediaPath().toStdString();
  }
  const QVariantMap end = endOf();
  // The first folder is no failure although several of its entries were passed over; only folders
  // that gave nothing are listed.
  EXPECT_EQ(failedFiles(end), (QStringList{videoNamed, empty}));
  // The message shows the folder's own name, while the failure entry carries its full path.
  EXPECT_EQ(failureReason(end, videoNamed), "The folder \"movie.mp4\" holds no media files.");
  EXPECT_EQ(failureReason(end, empty), "The folder \"empty\" holds no media files.");
  EXPECT_FALSE(end.value(kIsDVDKey).toBool());
}

TEST_F(MediaLoaderTest, DVDNotAnalysedEndsWithNothing) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  Recorder rec(log_);
  // Declining the analysis is a choice and not an error: the load ends normally, marked as a DVD,
  // with no items and no failure entry.
  rec.analyse = false;
  loader().loadDVD(dvd, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  EXPECT_TRUE(log_->of(Ev::Analysis).empty());
  EXPECT_TRUE(log_->of(Ev::StartFile).empty());
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_TRUE(itemsOf().isEmpty());
  EXPECT_FALSE(endOf().contains(kFailLoadFilesKey));
  EXPECT_TRUE(endOf().value(kIsDVDKey).toBool());
  EXPECT_EQ(endOf().value(kDVDPathKey).toString(), dvd);
}

TEST_F(MediaLoaderTest, UnreadableDVDsEndWithAFailureAndItsReason) {
  const QString emptyFolder = file("EMPTY_DVD");
  // Has the folder layout of a DVD but no files in it.
  ASSERT_TRUE(QDir().mkpath(emptyFolder + "/VIDEO_TS"));
  const QString junkIso = file("junk.iso");
  ASSERT_TRUE(testsupport::writeFile(junkIso, QByteArray(256 * 1024, 'x')));
  const QString missing = file("no-such-disc");
  int who = 0;
  // Held by pointer because the loader was given their addresses, and a growing vector may move
  // its elements.
  std::vector<std::unique_ptr<Recorder>> recs;
  for (const QString& dvd : {emptyFolder, junkIso, missing}) {
    recs.push_back(std::make_unique<Recorder>(log_, who++));
    loader().loadDVD(dvd, recs.back().get());
  }
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  // Walks the list in the same order as above, so each number again belongs to the same source.
  who = 0;
  for (const QString& dvd : {emptyFolder, junkIso, missing}) {
    SCOPED_TRACE(dvd.toStdString());
    ASSERT_EQ(log_->of(Ev::End, who).size(), 1u);
    const QVariantMap end = endOf(who);
    EXPECT_TRUE(itemsOf(who).isEmpty());
    EXPECT_TRUE(end.value(kIsDVDKey).toBool());
    EXPECT_EQ(end.value(kDVDPathKey).toString(), dvd);
    // With no titles to name, the failure entry carries the path of the disc itself.
    EXPECT_EQ(failedFiles(end), QStringList{dvd});
    EXPECT_FALSE(failureReason(end, dvd).isEmpty());
    ++who;
  }
}

// ---- cancelling, queueing, detaching -------------------------------------------

struct CancelCase {
  const char* name;
  bool fromLoaderThread;  // inside the path question, else from a main-thread notification
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class MediaLoaderCancelTest : public MediaLoaderTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(MediaLoaderCancelTest, CancelStopsBetweenFilesAndEndsOnce) {
  needFixtures();
  // Links to one small file make many distinct entries cheaply, enough for the cancel to land well
  // before the end.
  const QStringList files = links(wav_, 150);
  Recorder rec(log_);
  if (GetParam().fromLoaderThread) {
    rec.onAskPath = [&](const QVariant& f) {
      if (f.toString() == files[10]) loader().cancelLoads();
    };
  } else {
    rec.onStartFile = [](Recorder*, const platform::Notification& n) {
      // A count of 3 means the fourth file. The loader's thread may already be further ahead when
      // this arrives, so the exact position of the cut is checked only in the other case.
      if (n.userInfo.value(kLoadedFileCountKey).toInt() == 3) loader().cancelLoads();
    };
  }
  loader().loadFiles(files, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  const QVariantMap end = endOf();
  EXPECT_TRUE(end.value(kIsCancelKey).toBool());
  const QStringList loaded = pathsOf(itemsOf());
  const QStringList cancelled = stringsOf(end.value(kCancelItemsKey).toList());
  // Files dropped by a cancel must not show up as failures.
  EXPECT_FALSE(end.contains(kFailLoadFilesKey));
  // The load stopped early; every file is either loaded or listed as cancelled,
  // loaded files keep their order, and the last file was never reached.
  EXPECT_LT(log_->of(Ev::AskPath).size(), size_t(files.size()));
  ASSERT_FALSE(cancelled.isEmpty());
  EXPECT_TRUE(cancelled.contains(files.last()));
  // Sorting both results together and comparing with the input proves that no file is missing and
  // none is listed twice. It works because the names made by links() sort in creation order.
  QStringList together = loaded + cancelled;
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, files);
  for (int i = 1; i < loaded.size(); ++i) EXPECT_LT(files.indexOf(loaded[i - 1]), files.indexOf(loaded[i]));
  if (GetParam().fromLoaderThread) {
    // Cancelled before its probe began: that file and all after it (probes of
    // earlier files still waiting for a thread are dropped too).
    const int at = int(cancelled.indexOf(files[10]));
    // Files before index 10 may be in the cancelled list too, so the check starts at files[10] and
    // not at the front. From there the list must hold exactly the remaining 140 of the 150 files.
    ASSERT_GE(at, 0);
    EXPECT_EQ(cancelled.mid(at), files.mid(10));
    // Only indexes 0 to 9 can have loaded, and fewer if some of them were still waiting.
    EXPECT_LE(loaded.size(), 10);
  }
  // The loader serves the next load normally.
  auto log2 = std::make_shared<Log>();
  Recorder next(log2);
  loader().loadFiles({mp4_}, 0, &next);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_EQ(log2->of(Ev::End).size(), 1u);
  EXPECT_FALSE(log2->of(Ev::End)[0].info.value(kIsCancelKey).toBool());
  EXPECT_EQ(pathsOf(log2->of(Ev::End)[0].items), QStringList{mp4_});
}

INSTANTIATE_TEST_SUITE_P(From, MediaLoaderCancelTest,
                         ::testing::Values(CancelCase{"LoaderThread", true}, CancelCase{"MainThread", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaLoaderTest, QueuedLoadsRunInCallOrderAndEachEndsOnce) {
  needFixtures();
  // Numbered in the order the loads are started; the ordering checks below compare these numbers.
  Recorder a(log_, 1), b(log_, 2), c(log_, 3);
  // The last load holds on until the first one's end has arrived, so that end
  // sees the loader still busy.
  c.onAskPath = [&](const QVariant&) {
    // Gives up after about ten seconds, so an end that does not arrive fails the test instead of
    // hanging it. It blocks only the loader's thread and leaves the main thread free to deliver
    // that end.
    for (int i = 0; i < 10000 && log_->of(Ev::End, 1).empty(); ++i) QThread::msleep(1);
  };
  loader().loadFiles({mp4_, wav_}, 0, &a);
  // An empty list in the middle still has to wait its turn and end once.
  loader().loadFiles({}, 0, &b);
  loader().loadFiles({mp3_}, 0, &c);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  const auto events = log_->all();
  std::vector<int> endOrder;
  int lastWho = 0;
  for (const Event& e : events) {
    if (!e.onMain) continue;
    // Loads do not overlap: each one's notifications come after the previous one's end.
    EXPECT_GE(e.who, lastWho);
    if (e.type == Ev::End) {
      endOrder.push_back(e.who);
      // Raises the bar past a finished load: after the end of load 1 the value is 2, so a late
      // notification from load 1 would fail the check above.
      lastWho = e.who + 1;
    } else {
      lastWho = std::max(lastWho, e.who);
    }
  }
  EXPECT_EQ(endOrder, (std::vector<int>{1, 2, 3}));
  // The questions of a load come after those of the loads before it.
  lastWho = 0;
  // Questions are checked apart from notifications because they travel on another thread. The
  // second load asks nothing, so the numbers step from 1 to 3.
  for (const Event& e : events) {
    if (e.onMain) continue;
    EXPECT_GE(e.who, lastWho);
    lastWho = e.who;
  }
  EXPECT_EQ(log_->of(Ev::End, 1)[0].loaderState, 1);  // more were waiting
  EXPECT_EQ(log_->of(Ev::End, 3)[0].loaderState, 0);
  EXPECT_EQ(pathsOf(log_->of(Ev::End, 1)[0].items), (QStringList{mp4_, wav_}));
  EXPECT_TRUE(log_->of(Ev::End, 2)[0].items.isEmpty());
  EXPECT_EQ(pathsOf(log_->of(Ev::End, 3)[0].items), QStringList{mp3_});
}

TEST_F(MediaLoaderTest, CancelDropsQueuedLoadsAndEachStillEndsOnce) {
  needFixtures();
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const QStringList many = links(wav_, 120);
  Recorder a(log_, 1), b(log_, 2), c(log_, 3);
  // Keeps the cancel back until all three loads are queued; an earlier one would miss the later
  // loads, which would then run normally.
  std::atomic_bool othersQueued{false};
  a.onAskPath = [&](const QVariant& f) {
    // Only the third link triggers the cancel, so some work has been started by then.
    if (f.toString() != many[2]) return;
    while (!othersQueued) QThread::msleep(1);
    loader().cancelLoads();
  };
  loader().loadFiles(many, 0, &a);
  loader().loadFiles({mp4_, mp3_}, 0, &b);
  loader().loadDVD(dvd, &c);
  othersQueued = true;
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));

  for (int who : {1, 2, 3}) {
    // Fatal, since the checks after this read the one end of that load.
    ASSERT_EQ(log_->of(Ev::End, who).size(), 1u) << who;
    EXPECT_TRUE(endOf(who).value(kIsCancelKey).toBool()) << who;
  }
  EXPECT_FALSE(stringsOf(endOf(1).value(kCancelItemsKey).toList()).isEmpty());
  // The waiting loads never ran: no questions, every path listed as cancelled.
  for (int who : {2, 3}) {
    EXPECT_TRUE(log_->of(Ev::AskPath, who).empty());
    EXPECT_TRUE(log_->of(Ev::AskAnalyse, who).empty());
    EXPECT_TRUE(itemsOf(who).isEmpty());
  }
  EXPECT_EQ(stringsOf(endOf(2).value(kCancelItemsKey).toList()), (QStringList{mp4_, mp3_}));
  // The titles were not read yet, so the disc's own path is listed in their place.
  EXPECT_EQ(stringsOf(endOf(3).value(kCancelItemsKey).toList()), QStringList{dvd});
  EXPECT_TRUE(endOf(3).value(kIsDVDKey).toBool());
  EXPECT_EQ(endOf(3).value(kDVDPathKey).toString(), dvd);
  // A cancel with nothing running changes nothing for the next load.
  loader().cancelLoads();
  // Reuses the log under a new number, which keeps its single end apart from the three cancelled
  // ones.
  Recorder d(log_, 4);
  loader().loadFiles({mp4_}, 0, &d);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  EXPECT_FALSE(endOf(4).value(kIsCancelKey).toBool());
  EXPECT_EQ(itemsOf(4).size(), 1);
}

struct DetachCase {
  const char* name;
  bool insideCallback;  // the delegate deletes itself inside a progress notification
};
void PrintTo(const DetachCase& c, std::ostream* os) { *os << c.name; }

class MediaLoaderDetachTest : public MediaLoaderTest, public ::testing::WithParamInterface<DetachCase> {};

TEST_P(MediaLoaderDetachTest, ADeletedDelegateIsNeverCalledAgain) {
  needFixtures();
  const QStringList files = links(wav_, 100);
  // A plain pointer, because the moment of deletion is what the test controls.
  auto* rec = new Recorder(log_);
  // The log size just after the deletion; the same size at the end proves that no callback came
  // later.
  std::atomic<size_t> eventsAtDeletion{0};
  std::atomic_bool deleted{false};
  // Slow questions widen the window in which the loader thread is inside a call.
  rec->onAskPath = [](const QVariant&) { QThread::msleep(5); };
  if (GetParam().insideCallback) {
    rec->onStartFile = [&](Recorder* self, const platform::Notification& n) {
      // A count of 2 is reached at the third file, in the middle of the load.
      if (n.userInfo.value(kLoadedFileCountKey).toInt() == 2) {
        // From here on only captured locals may be used. The recorder runs a copy of this
        // callback, so the captures outlive the object.
        delete self;
        eventsAtDeletion = log_->size();
        deleted = true;
      }
    };
  }
  loader().loadFiles(files, 0, rec);
  if (!GetParam().insideCallback) {
    // Waits for the first progress notification, so the deletion hits a running load and not one
    // that is yet to start.
    ASSERT_TRUE(testsupport::waitFor([&] { return !log_->of(Ev::StartFile).empty(); }, kLoadTimeoutMs));
    // Relies on detachDelegate() waiting for a question still running on the loader's thread,
    // because that call goes on using the recorder's members.
    delete rec;
    eventsAtDeletion = log_->size();
    deleted = true;
  }
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_TRUE(deleted);
  // Delivers whatever is still posted to the main thread, so a late notification would be counted
  // in the comparison below.
  QCoreApplication::processEvents();
  EXPECT_EQ(log_->size(), eventsAtDeletion.load());
  EXPECT_TRUE(log_->of(Ev::End).empty());
  // Fewer questions than files shows that the deletion really came before the load was through.
  EXPECT_LT(log_->of(Ev::AskPath).size(), size_t(files.size()));
  EXPECT_EQ(loader().mediaLoadState(), 0);

  // The loader goes on serving others.
  auto log2 = std::make_shared<Log>();
  Recorder next(log2);
  loader().loadFiles({mp4_}, 0, &next);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_EQ(log2->of(Ev::End).size(), 1u);
  EXPECT_EQ(log2->of(Ev::End)[0].items.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Where, MediaLoaderDetachTest,
                         ::testing::Values(DetachCase{"FromOutside", false}, DetachCase{"InsideItsCallback", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaLoaderTest, AFileDeletedBeforeItsProbeFailsAndTheRestLoad) {
  needFixtures();
  const QString victim = file("victim.mp4");
  // A copy, so that removing it leaves the shared fixture intact for other tests.
  ASSERT_TRUE(QFile::copy(mp4_, victim));
  Recorder rec(log_);
  // The file disappears after the call, just before the loader reads it.
  rec.onAskPath = [&](const QVariant& f) {
    if (f.toString() == victim) QFile::remove(victim);
  };
  // The file that vanishes sits in the middle, so one file before it and one after it must still
  // load.
  loader().loadFiles({wav_, victim, mp3_}, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_EQ(pathsOf(itemsOf()), (QStringList{wav_, mp3_}));
  EXPECT_EQ(failedFiles(endOf()), QStringList{victim});
  EXPECT_FALSE(failureReason(endOf(), victim).isEmpty());
}

TEST_F(MediaLoaderTest, ThousandsOfFilesWithManyBadOnesAllSettle) {
  needFixtures();
  // 2000 entries: every other one a missing file.
  const QStringList good = links(wav_, 1000);
  QStringList files, missing;
  // Puts good file i at position 2i and missing file i at 2i + 1, so the list starts with
  // clip-00000, missing-0, clip-00001, missing-1.
  for (int i = 0; i < good.size(); ++i) {
    files << good[i];
    missing << file(QStringLiteral("missing-%1.mp4").arg(i));
    files << missing.last();
  }
  Recorder rec(log_);
  // The time is only printed; the sole limit is the timeout of the wait.
  QElapsedTimer timer;
  timer.start();
  loader().loadFiles(files, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  std::printf("[ loader   ] %lld files in %lld ms\n", static_cast<long long>(files.size()),
              static_cast<long long>(timer.elapsed()));
  ASSERT_EQ(log_->of(Ev::End).size(), 1u);
  EXPECT_EQ(pathsOf(itemsOf()), good);
  EXPECT_EQ(failedFiles(endOf()), missing);
  const auto starts = log_->of(Ev::StartFile);
  ASSERT_EQ(starts.size(), size_t(files.size()));
  // Failed files count as well, so the last value is 1999 and not 999. Fatal, to stop at the first
  // mismatch instead of printing up to 2000 of them.
  for (size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(starts[i].info.value(kLoadedFileCountKey).toInt(), int(i));
}

TEST_F(MediaLoaderTest, ThreeHundredSmallFilesLoadInOrderWithTheirFacts) {
  // Uses its own generated set and therefore does not call needFixtures().
  const QStringList files = testsupport::smallMediaFileSet(file("set"), 300);
  ASSERT_EQ(files.size(), 300);
  Recorder rec(log_);
  QElapsedTimer timer;
  timer.start();
  loader().loadFiles(files, 0, &rec);
  ASSERT_TRUE(loader().waitUntilIdle(kLoadTimeoutMs));
  std::printf("[ loader   ] %lld small media files in %lld ms\n", static_cast<long long>(files.size()),
              static_cast<long long>(timer.elapsed()));
  const IM_MediaItemList items = itemsOf();
  // Fatal, because the loop below pairs each index with a kind and needs the full list in order.
  ASSERT_EQ(pathsOf(items), files);
  EXPECT_FALSE(endOf().contains(kFailLoadFilesKey));
  // The set cycles MP4, Matroska, WAV, MP3: every item matches its kind.
  for (int i = 0; i < items.size(); ++i) {
    // Remainders 0 and 1 are the two video kinds. Item 5 leaves 1, a Matroska file 640 wide; item
    // 6 leaves 2, a WAV file without video.
    ASSERT_EQ(items[i]->hasVideo(), i % 4 < 2) << i;
    if (i % 4 == 0) {
      ASSERT_EQ(items[i]->width(), 320) << i;
    } else if (i % 4 == 1) {
      ASSERT_EQ(items[i]->width(), 640) << i;
    }
  }
}

TEST_F(MediaLoaderTest, ALoaderDestroyedMidLoadStopsAndCallsNoMore) {
  needFixtures();
  const QStringList files = links(wav_, 300);
  // A separate instance, because the shared one has to survive for the other tests.
  auto* own = new OVMediaLoader;
  // Names this loader, so that a detach would go to it and not to the default one.
  Recorder rec(log_, 0, own);
  // Slows each question a little, so the load is still running when the loader is deleted.
  rec.onAskPath = [](const QVariant&) { QThread::msleep(2); };
  own->loadFiles(files, 0, &rec);
  ASSERT_TRUE(testsupport::waitFor([&] { return !log_->of(Ev::StartFile).empty(); }, kLoadTimeoutMs));
  QElapsedTimer timer;
  timer.start();
  delete own;
  // Keeps the recorder's destructor from detaching from a loader that no longer exists.
  rec.loader_ = nullptr;
  // Catches a destructor that hangs on its threads; that the load was cut short is shown by the
  // missing end below.
  EXPECT_LT(timer.elapsed(), 10000);
  const size_t atDeletion = log_->size();
  testsupport::waitFor([] { return false; }, 200);  // let anything still queued arrive
  EXPECT_EQ(log_->size(), atDeletion);
  // Unlike cancelLoads(), destroying the loader gives the delegate no end at all.
  EXPECT_TRUE(log_->of(Ev::End).empty());
}

TEST_F(MediaLoaderTest, AProcessLeavingDuringALoadExitsCleanly) {
  needFixtures();
  const QStringList files = links(wav_, 300);
  // In this style the child process starts the test program afresh and runs this test up to the
  // exit statement, instead of continuing from a bare fork, which would carry over only the
  // calling thread. The load there has no delegate, and the 30 ms pause gives its threads time to
  // get busy before the exit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The shared loader is destroyed with the process's static objects while
  // its threads are busy: they stop, and the process exits normally.
  EXPECT_EXIT(
      {
        loader().loadFiles(files, 0, nullptr);
        QThread::msleep(30);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
