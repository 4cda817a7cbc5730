// The authoring engine at work with the real conversion engine, the menu
// renderer and the DVD-Video builder: whole runs with menu pages and with
// the empty menu, pause, resume and stop, and the failures that must end a
// run instead of leaving it waiting.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <mutex>

#include "AuthoringTestSupport.h"
#include "IM_ConvertTask.h"
#include "MediaDVDCreater.h"
#include "NotificationCenter.h"
#include "OVMediaFileInfo.h"
#include "UserDefaults.h"

using namespace authoringtest;

namespace {

// Upper bound of 400 s for waits on real conversions. The waits return as soon as their condition
// holds, so the limit matters when a run hangs: the test then fails instead of blocking the suite.
constexpr int kRunTimeoutMs = 400000;

// The engine, recording which task the queue started, in order, and the
// task count when the queue ran dry.
class ObservedCreater : public MediaDVDCreater {
 public:
  // The name is noted before the base class handles the start, so the list keeps the order in
  // which the queue announced its tasks. The inner block releases the mutex before the base call.
  // The mutex is not recursive, so a call to started() from inside the base handling would
  // otherwise deadlock.
  void mediaConvertMgrStartTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override {
    {
      std::lock_guard lock(mutex_);
      started_ << QFileInfo(task->outputFile()).fileName();
    }
    MediaDVDCreater::mediaConvertMgrStartTask(manager, task);
  }
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) override {
    // The count is read before the base class reacts, so it is the queue's size at the moment it
    // ran dry, whatever the base handler does next.
    lastCount = manager->count();
    MediaDVDCreater::mediaConvertMgrEndAllTasks(manager);
  }
  QStringList started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // Stays -1 until the queue has run dry, which keeps "never called" apart from a real count of 0.
  int lastCount = -1;

 private:
  // Mutable because started() is const and still has to lock.
  mutable std::mutex mutex_;
  QStringList started_;
};

// Every "TSFolderMakeProgressNotification" while it lives.
class FolderRecorder {
 public:
  // Registration happens here, so a recorder must exist before createDVDTSFold is called or early
  // notifications are missed. The handler captures this, which is why the destructor has to remove
  // the observer.
  FolderRecorder() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(kTSFolderMakeProgressNotification),
        [this](const platform::Notification& n) { seen.push_back(n.userInfo); });
  }
  ~FolderRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  // Looks at the latest notification alone: the folder has ended once that one carries the done or
  // the failed result. The empty check comes first because back() on an empty vector is undefined.
  bool ended() const {
    return !seen.empty() &&
           (seen.back().value(kTSFolderResultKey).toInt() == kTSFolderResultDone ||
            seen.back().value(kTSFolderResultKey).toInt() == kTSFolderResultFailed);
  }
  // -1 means that no notification has come yet.
  int result() const { return seen.empty() ? -1 : seen.back().value(kTSFolderResultKey).toInt(); }
  QString error() const {
    return seen.empty() ? QString() : seen.back().value(kTSFolderErrorKey).toString();
  }
  std::vector<QVariantMap> seen;
};

// A run's work folder and titles.
struct AuthoringRun {
  // The order of these members matters. The work path is built from dir, so dir must come first.
  // Destruction goes backwards: the engine goes first, then the recorder it reports to, and the
  // folder it writes into is deleted last.
  QTemporaryDir dir;
  QString work = dir.filePath(QStringLiteral("DVDTempVideo"));
  CreaterRecorder recorder;
  ObservedCreater engine;
  AuthoringRun() {
    QDir().mkpath(work);
    engine.setDeleate(&recorder);
    engine.setDvdTempPath(work);
  }
  // Runs before the members are destroyed, so the engine no longer holds the recorder as its
  // delegate while it is torn down.
  ~AuthoringRun() { engine.setDeleate(nullptr); }
  QString file(const QString& name) const { return work + QLatin1Char('/') + name; }
  // True for a failed run as well as a finished one. Callers must check recorder.failed and
  // recorder.finished afterwards to learn which it was; false means that neither came within the
  // time limit.
  bool waitForEnd() {
    return testsupport::waitFor([&] { return recorder.finished > 0 || recorder.failed > 0; },
                                kRunTimeoutMs);
  }
};

// The probe's JSON carries the duration as a string, so it is read as text and then converted. A
// missing field gives 0.0, which fails the length checks rather than crashing.
double durationOf(const QJsonObject& probed) {
  return probed.value("format").toObject().value("duration").toString().toDouble();
}

}  // namespace

// Two titles of 3 s on one PAL 16:9 menu page of two frames: previews, the
// titles, the page's picture and menu movie, all in the work folder; then
// the VIDEO_TS folder.
TEST(MediaDVDCreaterMenuTest, RunWithAMenuPageMakesEveryFile) {
  const QString a = clip("authoring-a-3s.mp4", 3), b = clip("authoring-b-3s.mp4", 3, "640x360");
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  const IM_MediaItemList items = loadItems({a, b});
  ASSERT_EQ(items.size(), 2);
  AuthoringRun run;
  const MenuPagePtr page = makePage(run.dir.filePath("art"), 2, 1, MenuPage::kPageOnly);
  page->addTitle({{kMenuTitleKey, QStringLiteral("Holiday")}});
  run.engine.setMenuPages({page});
  // tvType 1 with ratioType 0 is what leads to the 720x576, 25 frames a second and 16:9 checked
  // further down.
  run.engine.setupFolderWithMediaItems(items,
                                       {{"tvType", 1}, {"ratioType", 0}, {"qualityType", 0}});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd());
  // Checked before the finished count so that a failed run stops here with the engine's own error
  // text.
  ASSERT_EQ(run.recorder.failed, 0) << run.engine.lastError().toStdString();
  EXPECT_EQ(run.recorder.finished, 1);

  // One task at a time, previews first, the menu appended: P + 2N tasks.
  EXPECT_EQ(run.engine.started(),
            (QStringList{"menu0_0.mov", "menu0_1.mov", "slide0.mpg", "slide1.mpg", "menu0.mpg"}));
  // With P = 1 page and N = 2 titles this is 1 + 4 = 5: two previews, two titles and one menu,
  // matching the five names above.
  EXPECT_EQ(run.engine.lastCount, 1 + 2 * 2);
  const std::vector<int> progress = run.recorder.progress();
  ASSERT_FALSE(progress.empty());
  for (int p : progress) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
  EXPECT_GT(run.recorder.menuFile.load(), 0);

  for (const char* name : {"menu0_0.mov", "menu0_1.mov"}) {
    SCOPED_TRACE(name);
    const QJsonObject probed = probe(run.file(name));
    const QJsonObject v = videoStream(probed);
    EXPECT_EQ(v.value("codec_name").toString(), QStringLiteral("h264"));
    EXPECT_EQ(v.value("width").toInt(), 140);
    EXPECT_EQ(v.value("height").toInt(), 80);
    EXPECT_EQ(v.value("r_frame_rate").toString(), QStringLiteral("24/1"));
    EXPECT_FALSE(hasAudio(probed));
    EXPECT_NEAR(durationOf(probed), 3.0, 0.3);  // the whole 3-s title: under 15 s
  }
  for (const char* name : {"slide0.mpg", "slide1.mpg", "menu0.mpg"}) {
    SCOPED_TRACE(name);
    const QJsonObject probed = probe(run.file(name));
    EXPECT_EQ(probed.value("format").toObject().value("format_name").toString(),
              QStringLiteral("mpeg"));
    const QJsonObject v = videoStream(probed);
    EXPECT_EQ(v.value("codec_name").toString(), QStringLiteral("mpeg2video"));
    EXPECT_EQ(v.value("width").toInt(), 720);
    EXPECT_EQ(v.value("height").toInt(), 576);
    EXPECT_EQ(v.value("r_frame_rate").toString(), QStringLiteral("25/1"));
    EXPECT_EQ(v.value("display_aspect_ratio").toString(), QStringLiteral("16:9"));
  }
  // The menu lasts 15 s although both previews last 3 s, so its length is not taken from the
  // titles here.
  EXPECT_NEAR(durationOf(probe(run.file("menu0.mpg"))), 15.0, 0.5);
  const QImage background(run.file("imgBack0.bmp"), "BMP");
  EXPECT_EQ(background.size(), QSize(720, 576));
  EXPECT_TRUE(QFileInfo(run.file("menu0.mov")).isFile());

  // Each preview plays inside its frame's video rectangle (page coordinates
  // as stored), where the background picture is plain white.
  QByteArray png;
  // Takes a single picture from the composed menu movie as PNG on standard output. One second in
  // lies well within the 3-s previews, so both should be showing.
  ASSERT_EQ(testsupport::runProgram("ffmpeg",
                                    {"-v", "error", "-ss", "1", "-i", run.file("menu0.mov"),
                                     "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"},
                                    &png),
            0);
  const QImage menuFrame = QImage::fromData(png, "PNG");
  ASSERT_EQ(menuFrame.size(), QSize(720, 576));
  for (const QVariantMap& frame : page->frames()) {
    const QRectF v = frame.value(kMenuFrameVideoRectKey).toRectF();
    // Frame rectangles count y upwards from the bottom of the page, while QImage counts rows down
    // from the top, so the top row is 576 - (y + height). With y = 100 and height = 80 that is 576
    // - 180 = 396. The inset of 10 pixels on each side then leaves rows 406 to 465, clear of
    // blurred edges.
    const QRect inside(int(v.x()) + 10, 576 - int(v.y() + v.height()) + 10, int(v.width()) - 20,
                       int(v.height()) - 20);
    // A sample counts as white when all three channels are above 235, which leaves room for lossy
    // coding.
    int white = 0, notWhite = 0;
    // Every fourth pixel in both directions is enough to tell a picture from an empty frame.
    for (int y = inside.top(); y <= inside.bottom(); y += 4)
      for (int x = inside.left(); x <= inside.right(); x += 4) {
        // The still background must be white at this same point; otherwise a coloured pixel in the
        // movie would not prove that a preview was drawn there.
        EXPECT_EQ(background.pixelColor(x, y), QColor(Qt::white));
        const QColor c = menuFrame.pixelColor(x, y);
        (c.red() > 235 && c.green() > 235 && c.blue() > 235 ? white : notWhite)++;
      }
    // More than three quarters of the samples must be coloured: of 100 samples, 24 white ones pass
    // (76 > 72) and 25 fail (75 > 75 is false). An empty rectangle fails too, since 0 > 0 is
    // false.
    EXPECT_GT(notWhite, 3 * white) << "no preview at " << v.x() << "," << v.y();
  }

  // The DVD-Video folder from these files.
  FolderRecorder folder;
  const QString target = run.dir.filePath("DVD");
  ASSERT_TRUE(QDir().mkpath(target));
  run.engine.createDVDTSFold(target);
  ASSERT_TRUE(testsupport::waitFor([&] { return folder.ended(); }, kRunTimeoutMs));
  EXPECT_EQ(folder.result(), kTSFolderResultDone) << folder.error().toStdString();
  EXPECT_TRUE(QFileInfo(target + "/VIDEO_TS/VIDEO_TS.IFO").isFile());
  // Progress notifications are held to the same three keys as the final one, so an observer can
  // read them without first asking which kind it got.
  for (const QVariantMap& info : folder.seen) {
    EXPECT_TRUE(info.contains(kTSFolderSpumuxKey));
    EXPECT_TRUE(info.contains(kTSFolderProgressKey));
    EXPECT_TRUE(info.contains(kTSFolderResultKey));
  }
}

// Without pages: the titles, then the black empty menu (N + 1 tasks).
TEST(MediaDVDCreaterMenuTest, RunWithoutPagesMakesTheEmptyMenu) {
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  ASSERT_EQ(items.size(), 1);
  AuthoringRun run;
  // No menu pages are set, which selects the empty menu. tvType 0 with ratioType 1 gives the
  // 720x480 and 4:3 expected below.
  run.engine.setupFolderWithMediaItems(items, {{"tvType", 0}, {"ratioType", 1}});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd());
  ASSERT_EQ(run.recorder.failed, 0) << run.engine.lastError().toStdString();
  EXPECT_EQ(run.engine.started(), (QStringList{"slide0.mpg", "blank.mpg"}));
  // One title and the empty menu. There are no preview tasks, because no page has a frame to fill.
  EXPECT_EQ(run.engine.lastCount, 1 + 1);
  const QImage blank(run.file("blank.bmp"), "BMP");
  ASSERT_EQ(blank.size(), QSize(720, 480));
  EXPECT_EQ(blank.pixelColor(360, 240), QColor(Qt::black));
  const QJsonObject v = videoStream(probe(run.file("blank.mpg")));
  EXPECT_EQ(v.value("codec_name").toString(), QStringLiteral("mpeg2video"));
  EXPECT_EQ(v.value("height").toInt(), 480);
  EXPECT_EQ(v.value("display_aspect_ratio").toString(), QStringLiteral("4:3"));

  FolderRecorder folder;
  const QString target = run.dir.filePath("DVD");
  ASSERT_TRUE(QDir().mkpath(target));
  run.engine.createDVDTSFold(target);
  ASSERT_TRUE(testsupport::waitFor([&] { return folder.ended(); }, kRunTimeoutMs));
  EXPECT_EQ(folder.result(), kTSFolderResultDone) << folder.error().toStdString();
  // VTS_01_1.VOB is the first video part of the first title set, so the title itself reached the
  // disc folder and not just the menu.
  EXPECT_TRUE(QFileInfo(target + "/VIDEO_TS/VTS_01_1.VOB").isFile());
}

// ---- pause, resume, stop ------------------------------------------------------------

TEST(MediaDVDCreaterMenuTest, PauseAtTheStartHoldsTheTaskUntilResume) {
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  ASSERT_EQ(items.size(), 1);
  AuthoringRun run;
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  // Paused before the task has reported any progress.
  run.engine.pauseEncoding();
  // Without menu pages the first task is the title, the one that writes slide0.mpg. The tasks
  // already exist when prepareDVDVideos returns, so index 0 can be asked for at once.
  const IM_ConvertTaskPtr first = run.engine.convertTaskManager()->taskAtIndex(0);
  ASSERT_TRUE(first);
  // The pause is a request that may take effect a little later, so the test waits for the task's
  // own state instead of reading it once.
  ASSERT_TRUE(testsupport::waitFor([&] { return first->isPaused(); }, 60000))
      << "state " << first->state();
  // While the task is held, its output must not appear under its final name.
  EXPECT_FALSE(QFileInfo::exists(run.file("slide0.mpg")));
  run.engine.resumeEncoding();
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.recorder.failed, 0) << run.engine.lastError().toStdString();
  EXPECT_EQ(run.recorder.finished, 1);
  // blank.mpg is the last task's output, so the resumed run went on past the title to its end.
  EXPECT_TRUE(QFileInfo(run.file("blank.mpg")).isFile());
}

TEST(MediaDVDCreaterMenuTest, StopDuringTheMenuEndsEverything) {
  const QString a = clip("authoring-a-2s.mp4", 2), b = clip("authoring-b-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  const IM_MediaItemList items = loadItems({a, b});
  ASSERT_EQ(items.size(), 2);
  AuthoringRun run;
  // Two pages, so that when the stop comes during the first menu there is still a second page's
  // work that must not start.
  run.engine.setMenuPages({makePage(run.dir.filePath("art"), 1, 1, MenuPage::kPageFirst),
                           makePage(run.dir.filePath("art"), 1, 2, MenuPage::kPageLast)});
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  // The first page's picture is drawn once its preview has ended: the menu
  // is being composed.
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(run.file("imgBack0.bmp")); },
                                   kRunTimeoutMs));
  run.engine.stopEncoding();
  // Stopping may return before the running work has wound down. The checks below need the queue to
  // be idle, or a late file or active task could be missed.
  ASSERT_TRUE(run.engine.convertTaskManager()->waitUntilIdle(60000));
  testsupport::waitFor([] { return false; }, 300);  // late reports, if any, arrive now
  // A stopped run counts as neither finished nor failed: the delegate hears neither.
  EXPECT_EQ(run.recorder.finished, 0);
  EXPECT_EQ(run.recorder.failed, 0);
  EXPECT_FALSE(QFileInfo::exists(run.file("menu0.mpg")));
  for (const IM_ConvertTaskPtr& t : run.engine.convertTaskManager()->tasks())
    EXPECT_FALSE(t->isActive());
}

TEST(MediaDVDCreaterMenuTest, DestroyingARunningEngineStopsAndWaits) {
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  ASSERT_EQ(items.size(), 1);
  QTemporaryDir dir;
  // Declared outside the inner block so that it outlives the engine. The delegate is deliberately
  // left set here, unlike in AuthoringRun, so a report made during or after destruction would
  // still be counted.
  CreaterRecorder recorder;
  {
    // The block's end destroys the engine in the middle of its work; no stopEncoding is called
    // first, so the destructor alone has to end the run.
    MediaDVDCreater engine;
    engine.setDeleate(&recorder);
    engine.setDvdTempPath(dir.path());
    engine.setMenuPages({makePage(dir.filePath("art"), 1, 1, MenuPage::kPageOnly)});
    engine.setupFolderWithMediaItems(items, {});
    engine.prepareDVDVideos();
    // The menu movie is being composed when the engine goes.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          // Both conditions matter: reported progress shows that the tasks have been running, and
          // the background picture shows that the work has moved from the preview to the menu.
          return recorder.progress().size() > 0 && QFileInfo::exists(dir.filePath("imgBack0.bmp"));
        },
        kRunTimeoutMs));
  }
  // Nothing the engine started reports afterwards.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(recorder.finished, 0);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("menu0.mpg")));
}

// ---- failures that must end the run ----------------------------------------------------

namespace {

// A clip copied to a place of its own; the copy can be taken away.
QString ownCopy(const QString& source, const QString& folder, const QString& name) {
  // QFile::copy does not create missing folders, so this has to come first.
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  // QFile::copy refuses to overwrite, so a name already in use gives an empty string just as an
  // unreadable source does. Callers check for that before deleting anything.
  return QFile::copy(source, path) ? path : QString();
}

}  // namespace

TEST(MediaDVDCreaterMenuTest, AFailedLastPreviewOfAPageEndsTheRun) {
  AuthoringRun run;
  // A private copy, because the file is deleted below and the clip itself may serve other tests.
  const QString gone = ownCopy(clip("authoring-a-2s.mp4", 2), run.dir.filePath("src"), "beach.mp4");
  ASSERT_FALSE(gone.isEmpty());
  // Loading has to come before the removal: the item must be valid when the run is set up, so that
  // the failure happens in the conversion and not in loading.
  const IM_MediaItemList items = loadItems({gone});
  ASSERT_EQ(items.size(), 1);
  ASSERT_TRUE(QFile::remove(gone));  // the preview cannot be made now
  // With one frame on one page, the failing preview is also the last that the page waits for.
  // Nothing later would come to move the run on, so the failure itself must end it.
  run.engine.setMenuPages({makePage(run.dir.filePath("art"), 1, 1, MenuPage::kPageOnly)});
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd()) << "the run was left waiting";
  EXPECT_EQ(run.recorder.failed, 1);
  EXPECT_EQ(run.recorder.finished, 0);
  // The message has to name the source file, so that a user with many titles can tell which one
  // failed.
  EXPECT_TRUE(run.engine.lastError().contains(QStringLiteral("beach.mp4")))
      << run.engine.lastError().toStdString();
  ASSERT_TRUE(run.engine.convertTaskManager()->waitUntilIdle(60000));
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(run.recorder.failed, 1);                          // told once
  EXPECT_FALSE(QFileInfo::exists(run.file("imgBack0.bmp")));  // no menu was started
}

TEST(MediaDVDCreaterMenuTest, AFailedLastTitleWithoutMenuIsNotReportedAsFinished) {
  AuthoringRun run;
  const QString gone = ownCopy(clip("authoring-a-2s.mp4", 2), run.dir.filePath("src"), "party.mp4");
  ASSERT_FALSE(gone.isEmpty());
  const IM_MediaItemList items = loadItems({gone});
  ASSERT_EQ(items.size(), 1);
  ASSERT_TRUE(QFile::remove(gone));
  // With no pages and a single title, the failing task is the last before the empty menu would be
  // added. Running out of tasks must not be taken for success here.
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.recorder.failed, 1);
  EXPECT_TRUE(run.engine.lastError().contains(QStringLiteral("party.mp4")))
      << run.engine.lastError().toStdString();
  ASSERT_TRUE(run.engine.convertTaskManager()->waitUntilIdle(60000));
  testsupport::waitFor([] { return false; }, 300);
  // Checked after the queue is idle and a further 300 ms have passed, so a finish report that
  // trails the failure is caught too.
  EXPECT_EQ(run.recorder.finished, 0);
  EXPECT_FALSE(QFileInfo::exists(run.file("blank.bmp")));  // no empty menu for a failed run
}

TEST(MediaDVDCreaterMenuTest, AMenuPictureThatCannotBeWrittenEndsTheRun) {
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  ASSERT_EQ(items.size(), 1);
  AuthoringRun run;
  // A folder where the page's picture goes: it cannot be written, and there
  // is no picture to make the renderer with.
  ASSERT_TRUE(QDir().mkpath(run.file("imgBack0.bmp")));
  run.engine.setMenuPages({makePage(run.dir.filePath("art"), 1, 1, MenuPage::kPageOnly)});
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd()) << "the run was left waiting";
  EXPECT_EQ(run.recorder.failed, 1);
  EXPECT_EQ(run.recorder.finished, 0);
  // Messages count pages from 1 while file names count from 0: the page behind imgBack0.bmp is
  // "menu page 1".
  EXPECT_TRUE(run.engine.lastError().contains(QStringLiteral("menu page 1")))
      << run.engine.lastError().toStdString();
}

TEST(MediaDVDCreaterMenuTest, AMenuMovieThatCannotBeWrittenEndsTheRun) {
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  ASSERT_EQ(items.size(), 1);
  AuthoringRun run;
  // A folder where the finished menu movie goes: the renderer fails.
  ASSERT_TRUE(QDir().mkpath(run.file("menu0.mov/in-the-way")));
  // The preview and the page's picture can still be made in this run; the blocked path is the
  // composed movie, so the failure comes one stage later than in the test before.
  run.engine.setMenuPages({makePage(run.dir.filePath("art"), 1, 1, MenuPage::kPageOnly)});
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  ASSERT_TRUE(run.waitForEnd()) << "the run was left waiting";
  EXPECT_EQ(run.recorder.failed, 1);
  EXPECT_EQ(run.recorder.finished, 0);
  EXPECT_TRUE(run.engine.lastError().contains(QStringLiteral("menu page 1")))
      << run.engine.lastError().toStdString();
  // The blocking folder has content and must survive: the engine may not clear a whole folder out
  // of the way to place its movie.
  EXPECT_TRUE(QFileInfo(run.file("menu0.mov/in-the-way")).isDir());
}

TEST(MediaDVDCreaterMenuTest, AMissingBuilderIsReportedAsAFailedFolder) {
  AuthoringRun run;
  // The one candidate is a path inside the fresh temporary folder where nothing has been put, so
  // no builder can be loaded, whatever is installed on the machine.
  run.engine.setFerrowindCandidates({run.dir.filePath("lib/Ferrowind.so")});
  run.engine.setupFolderWithMediaItems({}, {});
  FolderRecorder folder;
  const QString target = run.dir.filePath("DVD");
  QDir().mkpath(target);
  run.engine.createDVDTSFold(target);
  // Ten seconds are enough because nothing is converted: the failure has to be notified as soon as
  // loading does not succeed.
  ASSERT_TRUE(testsupport::waitFor([&] { return folder.ended(); }, 10000))
      << "no result: the caller would wait for ever";
  EXPECT_EQ(folder.result(), kTSFolderResultFailed);
  // The error must say both which library was missing and, below, which step it was needed for.
  EXPECT_TRUE(folder.error().contains(QStringLiteral("Ferrowind.so")))
      << folder.error().toStdString();
  EXPECT_TRUE(folder.error().contains(QStringLiteral("DVD-Video folder")));
  EXPECT_FALSE(QFileInfo::exists(target + "/VIDEO_TS"));
}

TEST(MediaDVDCreaterMenuTest, ABuilderFailureCarriesItsError) {
  // The builder refuses a folder it cannot write into: the failure comes
  // back as Result 7 with the builder's sentence.
  const QString a = clip("authoring-a-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = loadItems({a});
  AuthoringRun run;
  run.engine.setupFolderWithMediaItems(items, {});
  FolderRecorder folder;
  run.engine.createDVDTSFold(run.dir.filePath("no/such/folder"));
  ASSERT_TRUE(testsupport::waitFor([&] { return folder.ended(); }, 60000));
  EXPECT_EQ(folder.result(), kTSFolderResultFailed);
  // The text is the builder's own, so the test asks for some message and not for exact words.
  EXPECT_FALSE(folder.error().isEmpty());
}

// ---- the builder's calls --------------------------------------------------------------

namespace {

// The calls the recording builder got since the last look.
QStringList recordedBuilderCalls() {
  const QByteArray path = QFile::encodeName(testsupport::binDir() + "/RecordingFerrowind.so");
  // RTLD_NOLOAD gives a handle only if the library is already in the process. The test thus looks
  // at the copy the engine loaded and never loads one itself, which would have an empty record of
  // its own.
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
  // The markers in angle brackets match no real call, so a missing library or symbol shows up
  // plainly in the failed comparison.
  if (!handle) return {QStringLiteral("<not loaded>")};
  auto taken = reinterpret_cast<const char* (*)()>(::dlsym(handle, "RecordedFerrowindCalls"));
  // The text is turned into QStrings before dlclose, so the result does not depend on the library
  // staying loaded.
  const QStringList calls = taken ? QString::fromUtf8(taken()).split('\n', Qt::SkipEmptyParts)
                                  : QStringList{QStringLiteral("<no record>")};
  ::dlclose(handle);
  return calls;
}

// Titles with a duration of 3 s and no file behind them. They suffice where the recording builder
// takes the paths without reading them.
IM_MediaItemList titlesWithoutFiles(int n) {
  IM_MediaItemList items;
  for (int i = 0; i < n; ++i) {
    tagMediaInfo info{};
    info.dDuration = 3;
    items << IM_MediaItem::initWithMediaInfo(&info);
  }
  return items;
}

// Frames refer to titles by consecutive tokens that count from 1 across all pages. framesPage(2,
// 1, ...) holds tokens 1 and 2, which become slide0.mpg and slide1.mpg; framesPage(1, 3, ...)
// holds token 3, which becomes slide2.mpg.
MenuPagePtr framesPage(int frames, int firstToken, int type) {
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  for (int i = 0; i < frames; ++i)
    page->addFrameWithItem(QVariant::fromValue(static_cast<quintptr>(firstToken + i)));
  page->setMenuPageType(type);
  return page;
}

}  // namespace

// Pins down the exact calls, their arguments and their order. createDVDTSFold is called without
// prepareDVDVideos, so the expected paths come from page and title numbers and not from files
// found on disk.
TEST(MediaDVDCreaterMenuTest, FolderIsBuiltWithThePagesButtonsAndOptions) {
  struct Case {
    const char* name;
    MenuPageList pages;
    int titles;
    QVariantMap options;
    QVariant burnDvdMenu;  // the user default; invalid: unset
    QStringList calls;     // W: the work folder, F: the target
  };
  // Button rectangles are flipped to count from the top, so they depend on the picture height. The
  // same frame is 220 to 310 at 480 lines and 316 to 406 at 576, a shift of 96; the empty menu's
  // (0, 0, 30, 30) becomes 546 to 576. A first page gets navigation buttons 1 and 3, a last page 1
  // and 2, a lone page just 1. BurnDvdMenu is passed inverted: true gives option 0, false gives 1,
  // and the empty menu sends no such call.
  const QList<Case> cases = {
      {"two NTSC 16:9 pages, the disc starts in the menu",
       {framesPage(2, 1, MenuPage::kPageFirst), framesPage(1, 3, MenuPage::kPageLast)},
       3,
       {{"tvType", 0}, {"ratioType", 0}},
       true,
       {"SetVideoStandard 1", "SetMenuVideo W/menu0.mpg", "SetPageOption 1",
        "AddTitleButton W/slide0.mpg 202,220,322,310",
        "AddTitleButton W/slide1.mpg 427,220,547,310", "AddNavigationButton 1 450,370,500,420",
        "AddNavigationButton 3 570,370,620,420", "AddMenuPage", "SetMenuVideo W/menu1.mpg",
        "SetPageOption 1", "AddTitleButton W/slide2.mpg 315,220,435,310",
        "AddNavigationButton 1 450,370,500,420", "AddNavigationButton 2 510,370,560,420",
        "AddMenuPage", "SetProgressCallback self", "SetAspectRatio 3", "SetMenuPagesOption 1",
        "SetBurnMenuOption 0", "StartBuild F 0"}},
      {"one PAL 4:3 page without previous and next, \"BurnDvdMenu\" false",
       {framesPage(1, 1, MenuPage::kPageOnly)},
       1,
       {{"tvType", 1}, {"ratioType", 1}},
       false,
       {"SetVideoStandard 2", "SetMenuVideo W/menu0.mpg", "SetPageOption 1",
        "AddTitleButton W/slide0.mpg 315,316,435,406", "AddNavigationButton 1 450,466,500,516",
        "AddMenuPage", "SetProgressCallback self", "SetAspectRatio 2", "SetMenuPagesOption 1",
        "SetBurnMenuOption 1", "StartBuild F 0"}},
      {"the empty menu: every title on one page at (0, 0, 30, 30)",
       {},
       2,
       {{"tvType", 1}, {"ratioType", 0}},
       QVariant(),
       {"SetVideoStandard 2", "SetMenuVideo W/blank.mpg",
        "AddTitleButton W/slide0.mpg 0,546,30,576", "AddTitleButton W/slide1.mpg 0,546,30,576",
        "AddMenuPage", "SetProgressCallback self", "SetAspectRatio 3", "SetBlankMenuOption 1",
        "StartBuild F 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user default is shared by the whole process, so each case sets its own value; the
    // invalid QVariant of the third case clears what the second left behind.
    platform::UserDefaults::standard().setObject(c.burnDvdMenu, QLatin1String(kBurnDvdMenuKey));
    AuthoringRun run;
    run.engine.setFerrowindCandidates({testsupport::binDir() + "/RecordingFerrowind.so"});
    run.engine.setMenuPages(c.pages);
    run.engine.setupFolderWithMediaItems(titlesWithoutFiles(c.titles), c.options);
    // The folder is not created: the recording builder gets the path as text, and it comes back in
    // the StartBuild line.
    const QString target = run.dir.filePath("DVD");
    FolderRecorder folder;
    recordedBuilderCalls();  // forget earlier cases
    run.engine.createDVDTSFold(target);
    ASSERT_TRUE(testsupport::waitFor([&] { return folder.ended(); }, 30000));
    QStringList expected;
    // A copy of each line, since replace() works in place and the case table is const.
    // "SetMenuVideo W/menu0.mpg" becomes the same call with the run's work folder, and "StartBuild
    // F 0" keeps its trailing 0. The space and slash around W keep other letters from matching.
    for (QString line : c.calls)
      expected << line.replace(QLatin1String(" W/"), QLatin1Char(' ') + run.work + QLatin1Char('/'))
                      .replace(QLatin1String("StartBuild F"),
                               QLatin1String("StartBuild ") + target);
    EXPECT_EQ(recordedBuilderCalls(), expected);
    // The builder's end: Result 6, its numbers, no error.
    ASSERT_EQ(folder.seen.size(), 1u);
    EXPECT_EQ(folder.seen[0].value(kTSFolderResultKey).toInt(), kTSFolderResultDone);
    EXPECT_EQ(folder.seen[0].value(kTSFolderSpumuxKey).toInt(), 100);
    EXPECT_EQ(folder.seen[0].value(kTSFolderProgressKey).toInt(), 100);
    EXPECT_FALSE(folder.seen[0].contains(kTSFolderErrorKey));
  }
  // Leaves the shared default unset for the tests that follow.
  platform::UserDefaults::standard().setObject(QVariant(), QLatin1String(kBurnDvdMenuKey));
}

// A title without trim sections and one whose first section is longer
// than 14.9 s both give previews of 15 s.
TEST(MediaDVDCreaterMenuTest, PreviewsAreFifteenSecondsAtMost) {
  // Clips of 20 s are longer than the limit, so a preview that was not cut would measure about 20
  // s and fail.
  const QString a = clip("authoring-a-20s.mp4", 20), b = clip("authoring-b-20s.mp4", 20);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  const IM_MediaItemList items = loadItems({a, b});
  ASSERT_EQ(items.size(), 2);
  // Starts at 2 s and lasts 17 s, which is over 14.9 s and still inside the 20-s clip. The preview
  // has to be cut from 17 s to 15 s.
  items[1]->addTrimSection(TrimSection::trimSectionStart(2, 17));
  AuthoringRun run;
  run.engine.setMenuPages({makePage(run.dir.filePath("art"), 2, 1, MenuPage::kPageOnly)});
  run.engine.setupFolderWithMediaItems(items, {});
  run.engine.prepareDVDVideos();
  // Tasks run one at a time, so the second preview's file means that the first is complete. The
  // test relies on a file getting its final name when it is done: a half-written one would be cut
  // short by the stop and fail the length check.
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(run.file("menu0_1.mov")); },
                                   kRunTimeoutMs));
  // The titles and the menu add nothing to this test, so the run ends here. As the check further
  // down shows, the stop must not count as a failure.
  run.engine.stopEncoding();
  for (const char* name : {"menu0_0.mov", "menu0_1.mov"}) {
    SCOPED_TRACE(name);
    const QJsonObject probed = probe(run.file(name));
    EXPECT_NEAR(durationOf(probed), 15.0, 0.2);
    EXPECT_FALSE(hasAudio(probed));
  }
  EXPECT_EQ(run.recorder.failed, 0) << run.engine.lastError().toStdString();
  // The 15-s cut must apply to the preview alone. Had it shortened the item's own section, the
  // title on the disc would lose its last 2 s.
  EXPECT_DOUBLE_EQ(items[1]->trimSections().first()->length(), 17.0);  // the title's own
}
