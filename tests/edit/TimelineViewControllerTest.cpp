// The trim timeline's controller with the real model, canvas, clip views and
// time scale offscreen, a recording trim window as its delegate, and media
// items over generated clips where pictures or levels are needed.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "ClipView.h"
#include "CommonTimeline.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "OVMediaFileInfo.h"
#include "PlayerViewController.h"
#include "ScaleAndVernierView.h"
#include "SeekTimePositionView.h"
#include "TestSupport.h"
#include "TimelineModelTestSupport.h"
#include "TimelineRuler.h"
#include "TimelineView.h"
#include "TimelineViewController.h"
#include "TimelineViewControllerDelegate.h"
#include "TimelineViewsTestSupport.h"
#include "TrackView.h"

using namespace timelinetest;

namespace {

// The trim window as far as the controller sees it: records what it is told
// and rebuilds the views on the change notice as the window does.
class RecordingTrimWindow : public TimelineViewControllerDelegate {
 public:
  TimelineViewController* controller = nullptr;
  int trimmed = 0;
  int scaleChanged = 0;
  std::vector<bool> splitEnabled;
  std::vector<double> minValues;
  std::vector<QVariantMap> notices;

  RecordingTrimWindow() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kTimelineViewDidChangedNotification, [this](const platform::Notification& n) {
          notices.push_back(n.userInfo);
          if (!controller) return;
          controller->reloadDataFromTimeline();
          controller->resetMaxZoomValue();
        });
  }
  ~RecordingTrimWindow() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
  }

  void timelineUpdateTrimed() override { ++trimmed; }
  void timelineUpdateSplitEnabled(bool enabled) override { splitEnabled.push_back(enabled); }
  void timelineScaleMinValueChanged(double value) override { minValues.push_back(value); }
  void timelineScaleValueChanged() override { ++scaleChanged; }
};

// Records the seeks the controller asks of the preview player (there is
// none in these tests).
class RecordingController : public TimelineViewController {
 public:
  struct Seek {
    int64_t timeMs;
    bool play;
  };
  std::vector<Seek> seeks;
  void seekPlayerToPosition(int64_t timeMs, bool isPlay) override {
    seeks.push_back({timeMs, isPlay});
    TimelineViewController::seekPlayerToPosition(timeMs, isPlay);
  }
};

struct ControllerFixture {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  RecordingTrimWindow trimWindow;
  std::unique_ptr<RecordingController> ctrl = std::make_unique<RecordingController>();
  IM_MediaItemPtr item;

  // `zoom` < 0 keeps the time scale's own zoom.
  explicit ControllerFixture(const IM_MediaItemPtr& mediaItem, double zoom = 304.0)
      : item(mediaItem) {
    window->resize(800, 200);
    ctrl->setDelegate(&trimWindow);
    trimWindow.controller = ctrl.get();
    ctrl->view()->setParent(window.get());
    ctrl->view()->setGeometry(0, 0, 800, 200);
    window->show();
    ctrl->resetMediaItem(item);
    if (zoom >= 0) ctrl->setTimelineScaleValue(780.0 - zoom);
  }
  ~ControllerFixture() {
    if (ctrl) ctrl->clearOnExit();
    ctrl.reset();
    trimWindow.controller = nullptr;
  }

  QList<ClipView*> clips() const { return ctrl->clipViews(); }
  TimelineView* canvas() const { return ctrl->timelineView(); }
  // A point of the canvas over the track at x.
  QPoint at(int x) const { return QPoint(x, canvas()->arrTrackViews().first()->y() + 40); }
  void playHeadAt(int64_t t) { ctrl->vernierCurrrentTime(t, ctrl->timeToPixel(t)); }
  int markerX() const { return canvas()->seekPositionView()->x(); }
  int64_t lastSeek() const { return ctrl->seeks.empty() ? -1 : ctrl->seeks.back().timeMs; }
};

// A probed item of the file's first program.
IM_MediaItemPtr itemForFile(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// The names of the process's threads, less Qt's own pool (its idle threads
// live on for a while, whoever started the work).
QStringList threadNames() {
  QStringList names;
  for (const QString& task :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString name = QString::fromUtf8(testsupport::readFile(
                                               QStringLiteral("/proc/self/task/%1/comm").arg(task)))
                             .trimmed();
    if (name != QLatin1String("Thread (pooled)")) names << name;
  }
  return names;
}

int threadCount() { return int(threadNames().size()); }

// ---- a source without usable length ------------------------------------------------

TEST(TimelineViewController, ASourceWithoutUsableLengthOpensInAClearState) {
  struct Case {
    const char* label;
    double lengthSec;
    int wantClipViews;
    bool fitChanges;
  };
  const Case cases[] = {
      {"length 0", 0.0, 1, false},
      {"unknown length", -1.0, 1, false},
      {"shorter than one frame", 0.02, 1, true},
  };
  for (const Case& c : cases) {
    ControllerFixture f(videoItem(c.lengthSec));
    ScaleAndVernierView* scale = f.ctrl->scaleAndVernierView();
    scale->setLimitMaxZoom(500.0);
    const double valueBefore = f.ctrl->timelineScaleValue();
    f.trimWindow.minValues.clear();
    f.ctrl->fitTimeline();
    f.ctrl->resetMaxZoomValue();
    QApplication::processEvents();
    EXPECT_EQ(f.clips().size(), c.wantClipViews) << c.label;
    if (c.fitChanges) {
      EXPECT_NE(f.ctrl->timelineScaleValue(), valueBefore) << c.label;
      EXPECT_EQ(f.trimWindow.minValues.size(), 1u) << c.label;
    } else {
      EXPECT_EQ(f.ctrl->timelineScaleValue(), valueBefore) << c.label;
      EXPECT_EQ(scale->limitMaxZoom(), 500.0) << c.label;
      EXPECT_TRUE(f.trimWindow.minValues.empty()) << c.label;
      EXPECT_EQ(f.ctrl->timelineLength(), 0) << c.label;
    }
    // The play-head has nowhere to go, and nothing can be cut.
    EXPECT_EQ(f.ctrl->maxVernierPosition().value_or(-1),
              std::max<int64_t>(0, f.ctrl->timelineLength() - 1))
        << c.label;
    EXPECT_GE(*f.ctrl->maxVernierPosition(), 0) << c.label;
    ASSERT_FALSE(f.trimWindow.splitEnabled.empty()) << c.label;
    EXPECT_FALSE(f.trimWindow.splitEnabled.back()) << c.label;
    f.ctrl->splitFocusClips();
    f.ctrl->deleteFocusClips();
    EXPECT_GE(f.ctrl->curVernierTime(), 0) << c.label;
    // Every step of the play-head grid, the move and the trim is a pixel or more.
    EXPECT_GE(*f.ctrl->minOffSetDistOfVernierMoving(), 1) << c.label;
    EXPECT_GE(*f.ctrl->minMovingOffsetDistance(), 1) << c.label;
    EXPECT_GE(*f.ctrl->minTrimmingOffsetDistance(), 1) << c.label;
  }
}

// ---- fit ------------------------------------------------------------------------------------

TEST(TimelineViewController, FitShowsTheWholeTimelineAndNarrowsTheWidestZoom) {
  for (const double seconds : {2.4, 10.0, 7200.0}) {
    ControllerFixture f(videoItem(
        seconds, {{0, qint64(seconds * 500)}, {qint64(seconds * 500), qint64(seconds * 500)}}));
    f.ctrl->fitTimeline();
    f.ctrl->resetMaxZoomValue();
    const double zoom = f.ctrl->scaleAndVernierView()->timeLineRuler()->zoom();
    EXPECT_EQ(f.ctrl->scaleAndVernierView()->limitMaxZoom(), zoom) << seconds;
    ASSERT_FALSE(f.trimWindow.minValues.empty()) << seconds;
    EXPECT_DOUBLE_EQ(f.trimWindow.minValues.back(), 780.0 - zoom) << seconds;
    const int width = f.ctrl->scrollView()->viewport()->width();
    ClipView* last = f.clips().last();
    EXPECT_LE(last->x() + last->width(), width) << seconds;
    EXPECT_GT(last->x() + last->width(), width * 3 / 4) << seconds;
    // The value read back is taken again as it is, even at the limit.
    f.ctrl->setTimelineScaleValue(f.ctrl->timelineScaleValue() - 5.0);
    f.ctrl->setTimelineScaleValue(780.0 - zoom);
    EXPECT_EQ(f.ctrl->scaleAndVernierView()->timeLineRuler()->zoom(), zoom) << seconds;
  }
}

// ---- snapping -------------------------------------------------------------------------

TEST(TimelineViewController, SnappingTiesGoToTheLaterEdge) {
  // At zoom 304 (86 pixels per 5 s) the clips end at pixels 100 and 104.
  ControllerFixture f(videoItem(20.0, {{0, 5814}, {10000, 232}}));
  ASSERT_EQ(f.clips().size(), 2);
  ASSERT_EQ(f.clips()[0]->x() + f.clips()[0]->width(), 100);
  ASSERT_EQ(f.clips()[1]->x() + f.clips()[1]->width(), 104);
  EXPECT_EQ(f.ctrl->findTimeByPositionPixel(102, 2, {}), 5814 + 232);
  // Out of reach: the pixel's time on the 40 ms grid.
  EXPECT_EQ(f.ctrl->findTimeByPositionPixel(102, 1, {}), 5920);
  // An ignored view is no target.
  EXPECT_EQ(f.ctrl->findTimeByPositionPixel(102, 2, {f.clips()[1]}), 5814);
}

// ---- trims ----------------------------------------------------------------------------

TEST(TimelineViewController, TrimsDraggedPastTheOtherEndLeaveTheShortestClip) {
  struct Case {
    const char* label;
    bool leftEdge;
    int dragTo;
    std::pair<qint64, qint64> wantSection;
  };
  const Case cases[] = {
      {"left edge past the right end", true, 600, {9960, 10000}},
      {"right edge before the left end", false, 0, {0, 40}},
  };
  for (const Case& c : cases) {
    ControllerFixture f(videoItem(10.0));
    ASSERT_EQ(f.clips().size(), 1);
    ClipView* clip = f.clips().first();
    ASSERT_TRUE(clip->focus());
    const int edge = c.leftEdge ? clip->x() + 3 : clip->x() + clip->width() - 3;
    press(f.canvas(), f.at(edge));
    ASSERT_EQ(clip->dragType(), c.leftEdge ? 2 : 3) << c.label;
    drag(f.canvas(), f.at(c.leftEdge ? edge + 50 : edge - 50));
    drag(f.canvas(), f.at(c.dragTo));
    release(f.canvas(), f.at(c.dragTo));
    QApplication::processEvents();
    EXPECT_EQ(sectionRanges(f.item), (std::vector<std::pair<qint64, qint64>>{c.wantSection}))
        << c.label;
    EXPECT_EQ(f.trimWindow.trimmed, 1) << c.label;
    EXPECT_TRUE(f.ctrl->isChanged()) << c.label;
    // The play-head stands at the trimmed edge: the start after a left trim,
    // the end after a right trim.
    EXPECT_EQ(f.ctrl->curVernierTime(), c.leftEdge ? 0 : 40) << c.label;
    ASSERT_EQ(f.clips().size(), 1) << c.label;
    EXPECT_EQ(f.clips().first()->width(), f.ctrl->timeToPixel(40)) << c.label;
  }
}

// ---- delete, focus and the play-head ------------------------------------------------------

TEST(TimelineViewController, DeletingTheLastClipUnderThePlayHeadMovesItToTheNewEnd) {
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {3000, 2000}, {6000, 2000}}));
  ASSERT_EQ(f.clips().size(), 3);
  f.ctrl->setFocusView(f.clips()[2]);
  f.playHeadAt(6000);
  f.ctrl->deleteFocusClips();
  EXPECT_EQ(sectionRanges(f.item),
            (std::vector<std::pair<qint64, qint64>>{{0, 2000}, {3000, 5000}}));
  EXPECT_EQ(f.clips().size(), 2);
  EXPECT_EQ(f.ctrl->curVernierTime(), 4000);
  EXPECT_EQ(f.ctrl->scaleAndVernierView()->currentTime(), 4000);
  EXPECT_EQ(f.markerX(), f.ctrl->timeToPixel(4000) - 4);
  ASSERT_FALSE(f.trimWindow.notices.empty());
  EXPECT_EQ(f.trimWindow.notices.back().value("NeedPlay"), QVariant(false));
}

TEST(TimelineViewController, APlayHeadOnAClipsRightEdgeStaysOnlyForTheLastClip) {
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {5000, 2000}}));
  ASSERT_EQ(f.clips().size(), 2);
  const int y = f.at(0).y();
  auto click = [&](ClipView* clip) {
    const QPoint p(clip->x() + clip->width() / 2, y);
    press(f.canvas(), p);
    release(f.canvas(), p);
  };
  // Not the last clip: the player jumps to the clicked clip's start.
  click(f.clips()[1]);
  f.playHeadAt(2000);
  f.ctrl->seeks.clear();
  click(f.clips()[0]);
  ASSERT_TRUE(f.clips()[0]->focus());
  ASSERT_FALSE(f.ctrl->seeks.empty());
  EXPECT_EQ(f.lastSeek(), 0);
  // The last clip: the play-head at its end stays.
  f.playHeadAt(4000);
  f.ctrl->seeks.clear();
  click(f.clips()[1]);
  ASSERT_TRUE(f.clips()[1]->focus());
  ASSERT_FALSE(f.ctrl->seeks.empty());
  EXPECT_EQ(f.lastSeek(), 4000);
}

TEST(TimelineViewController, CutIsEnabledOnlyFortyMillisecondsInsideTheOneSelectedClip) {
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {4000, 2000}}));
  ASSERT_EQ(f.clips().size(), 2);
  const std::pair<int64_t, bool> cases[] = {{0, false},    {39, false},  {40, true},
                                            {1000, true},  {1960, true}, {1961, false},
                                            {2000, false}, {3000, false}};
  for (const auto& [t, want] : cases) {
    f.playHeadAt(t);
    ASSERT_FALSE(f.trimWindow.splitEnabled.empty());
    EXPECT_EQ(f.trimWindow.splitEnabled.back(), want) << "at " << t;
  }
  // Two selected clips: no cut.
  f.ctrl->setViewNotResetPreFocusViews(f.clips()[1], true);
  f.playHeadAt(1000);
  EXPECT_FALSE(f.trimWindow.splitEnabled.back());
}

TEST(TimelineViewController, CommandClickOffTheOnlyFocusedClipSeeksToTheStart) {
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {5000, 2000}}));
  ClipView* second = f.clips()[1];
  f.ctrl->setFocusView(second);
  f.playHeadAt(3000);
  f.ctrl->seeks.clear();
  const QPoint p(second->x() + second->width() / 2, f.at(0).y());
  press(f.canvas(), p, Qt::ControlModifier);
  release(f.canvas(), p);
  for (ClipView* clip : f.clips()) EXPECT_FALSE(clip->focus());
  EXPECT_FALSE(CommonTimeline::defaultCommonTimeline().selectedClip());
  ASSERT_FALSE(f.ctrl->seeks.empty());
  EXPECT_EQ(f.lastSeek(), 0);
  EXPECT_FALSE(f.ctrl->seeks.back().play);
}

// ---- the player's progress ---------------------------------------------------------------------

TEST(TimelineViewController, ThePlayHeadFollowsThePlayerAndStaysInSight) {
  // Zoom 60: 10 s are 4500 pixels, far wider than the view.
  ControllerFixture f(videoItem(10.0), 60.0);
  QScrollBar* bar = f.ctrl->scrollView()->horizontalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  const int visibleWidth = f.ctrl->scrollView()->viewport()->width();
  f.ctrl->playerChangedProgressTime(1.0);  // 450 px: in sight
  EXPECT_EQ(f.ctrl->curVernierTime(), 1000);
  EXPECT_EQ(f.markerX(), f.ctrl->timeToPixel(1000) - 4);
  EXPECT_EQ(bar->value(), 0);
  f.ctrl->playerChangedProgressTime(6.0);  // 2700 px: scrolled to the middle
  EXPECT_EQ(f.ctrl->curVernierTime(), 6000);
  EXPECT_EQ(f.ctrl->scaleAndVernierView()->currentTime(), 6000);
  EXPECT_EQ(bar->value(), f.ctrl->timeToPixel(6000) - visibleWidth / 2);
  // The time scale scrolls along.
  EXPECT_EQ(f.ctrl->scaleScrollView()->horizontalScrollBar()->value(), bar->value());
  // Out of the window the reports are ignored.
  f.ctrl->view()->setParent(nullptr);
  f.ctrl->playerChangedProgressTime(2.0);
  EXPECT_EQ(f.ctrl->curVernierTime(), 6000);
  f.ctrl->view()->setParent(f.window.get());
}

// ---- the redraw queue
// ------------------------------------------------------------------------------

TEST(TimelineViewController, TheRedrawQueueRunsItsTimerOnlyWhileAViewWaits) {
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {4000, 2000}}));
  ClipView* first = f.clips()[0];
  ClipView* second = f.clips()[1];
  f.ctrl->addNeedDisplayLaterView(first);
  f.ctrl->addNeedDisplayLaterView(second);
  f.ctrl->addNeedDisplayLaterView(second);
  EXPECT_EQ(f.ctrl->needDisplayLaterViewCount(), 2);
  EXPECT_TRUE(f.ctrl->isRedrawTimerActive());
  f.ctrl->removeDisplayedView(first);
  EXPECT_EQ(f.ctrl->needDisplayLaterViewCount(), 1);
  EXPECT_TRUE(f.ctrl->isRedrawTimerActive());
  // A rebuild replaces the views: the next tick finds none of them waiting
  // and stops the timer.
  f.ctrl->reloadDataFromTimeline();
  f.ctrl->timerToDisplayView();
  EXPECT_EQ(f.ctrl->needDisplayLaterViewCount(), 0);
  EXPECT_FALSE(f.ctrl->isRedrawTimerActive());
}

// ---- with the real preview ----------------------------------------------------------------------

TEST(TimelineViewController, ACutPausesThePlayingPreviewAndEditsReachIt) {
  const QString path = testsupport::fixtureMp4();  // 2 s
  ASSERT_FALSE(path.isEmpty());
  IM_MediaItemPtr item = itemForFile(path);
  ASSERT_TRUE(item);
  ControllerFixture f(item);
  PlayerViewController player(f.window.get());
  player.setGeometry(0, 0, 480, 320);
  player.show();
  player.initPlayerWithOptionHeight(40, true);
  f.ctrl->setPlayerCtrl(&player);
  player.resetMediaItem(item);
  player.playOrPause();
  ASSERT_TRUE(
      testsupport::waitFor([&] { return !player.isLoadingMedia() && player.isPlay(); }, 10000));

  f.playHeadAt(800);
  f.ctrl->splitFocusClips();
  EXPECT_FALSE(player.isPlay());
  ASSERT_EQ(f.clips().size(), 2);
  // Delete the second part: the preview plays only the first 800 ms.
  f.ctrl->setFocusView(f.clips()[1]);
  f.ctrl->deleteFocusClips();
  EXPECT_EQ(sectionRanges(item), (std::vector<std::pair<qint64, qint64>>{{0, 800}}));
  EXPECT_NEAR(player.length(), 0.8, 0.001);
  f.ctrl->setPlayerCtrl(nullptr);
}

// ---- the change notice ---------------------------------------------------------------------

TEST(TimelineViewController, AChangeOfTheModelIsPostedWithNeedPlay) {
  ControllerFixture f(videoItem(10.0));
  f.playHeadAt(4000);
  f.ctrl->splitFocusClips();
  ASSERT_EQ(f.trimWindow.notices.size(), 1u);
  EXPECT_EQ(f.trimWindow.notices[0], (QVariantMap{{"NeedPlay", false}}));
  EXPECT_EQ(sectionRanges(f.item),
            (std::vector<std::pair<qint64, qint64>>{{0, 4000}, {4000, 10000}}));
  EXPECT_EQ(f.clips().size(), 2);
  EXPECT_TRUE(f.ctrl->isChanged());
  f.ctrl->commonTimelineDataChanged(true);
  ASSERT_EQ(f.trimWindow.notices.size(), 2u);
  EXPECT_EQ(f.trimWindow.notices[1], (QVariantMap{{"NeedPlay", true}}));
}

// ---- move -------------------------------------------------------------------------------------

TEST(TimelineViewController, AMoveThroughTheCanvasReordersTheSections) {
  // Zoom 200: 1 s is 70 pixels; clips of 2 s are 140 pixels wide.
  ControllerFixture f(videoItem(10.0, {{0, 2000}, {3000, 2000}, {6000, 2000}}), 200.0);
  ASSERT_EQ(f.clips().size(), 3);
  ASSERT_EQ(f.clips()[1]->x(), 140);
  ASSERT_TRUE(f.clips()[0]->focus());
  // Drag the first clip's body 100 pixels right: past the middle of the
  // second clip once the first is lifted out.
  press(f.canvas(), f.at(40));
  drag(f.canvas(), f.at(60));
  EXPECT_TRUE(f.ctrl->clipIsStartMoving());
  EXPECT_EQ(f.clips().size(), 2);  // the lifted clip left the track
  drag(f.canvas(), f.at(140));
  release(f.canvas(), f.at(140));
  QApplication::processEvents();
  EXPECT_FALSE(f.ctrl->clipIsStartMoving());
  EXPECT_EQ(sectionRanges(f.item),
            (std::vector<std::pair<qint64, qint64>>{{3000, 5000}, {0, 2000}, {6000, 8000}}));
  ASSERT_EQ(f.clips().size(), 3);
  EXPECT_TRUE(f.clips()[1]->focus());
  EXPECT_FALSE(f.clips()[0]->focus());
  EXPECT_EQ(f.ctrl->curVernierTime(), 2000);
  EXPECT_EQ(f.markerX(), f.clips()[1]->x() - 4);
  EXPECT_TRUE(f.ctrl->isChanged());
}

// ---- waveform
// ------------------------------------------------------------------------------------

// The first column where the waveform rises well above its silent base
// line, or -1.
int firstLoudColumn(const QImage& image, int baseLineY) {
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < baseLineY - 12; ++y)
      if (qAlpha(image.pixel(x, y)) > 0) return x;
  return -1;
}

TEST(TimelineViewController, TheWaveformPlacesEveryLevelAtItsOwnTime) {
  const QString path = testsupport::fixtureSilenceThenTone();  // silence 1 s, then a tone
  ASSERT_FALSE(path.isEmpty());
  IM_MediaItemPtr item = itemForFile(path);
  ASSERT_TRUE(item);
  ASSERT_FALSE(item->hasVideo());
  // The kept range starts 5 ms into the source, so the levels asked for end
  // off the plot's 10 ms grid.
  item->addTrimSection(TrimSection::initWithStart(0.005, 1.995));
  ControllerFixture f(item, 60.0);  // 200 ms per 90 pixels
  const auto plot = CommonTimeline::defaultCommonTimeline().mediaTrack()->waveformPlot();
  ASSERT_TRUE(plot);
  ASSERT_TRUE(testsupport::waitFor([&] { return plot->isFinished(); }, 20000));
  ASSERT_FALSE(plot->hasFailed());
  ASSERT_EQ(f.clips().size(), 1);
  ClipView* clip = f.clips().first();

  QImage image(clip->width(), clip->height(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    f.ctrl->drawAudioClipView(painter, clip, QRectF(0, 24, clip->width(), clip->height() - 36));
  }
  const int baseLine = 24 + (clip->height() - 36) - 4;
  // The tone starts at 1 s of the source, 995 ms into the clip; the rise is
  // drawn at the level before it, 10 ms earlier.
  const int want = f.ctrl->timeToPixel(985);
  const int got = firstLoudColumn(image, baseLine);
  EXPECT_NEAR(got, want, 6);
  EXPECT_EQ(f.ctrl->needDisplayLaterViewCount(), 0);

  // Empty rectangles and a rectangle ending on the timeline's first grid step
  // draw nothing and leave nothing waiting.
  for (const QRectF& rect : {QRectF(0, 24, 0, 51), QRectF(0, 24, 10, 0), QRectF(0, 24, 1, 51)}) {
    QPainter painter(&image);
    f.ctrl->drawAudioClipView(painter, clip, rect);
  }
  EXPECT_EQ(f.ctrl->needDisplayLaterViewCount(), 0);
  EXPECT_FALSE(f.ctrl->isRedrawTimerActive());
}

// ---- the picture strip
// ----------------------------------------------------------------------------

// Pixels of a clip view's strip that are strongly coloured (the generated
// clip's colour bars; the badge and the background are not).
int colouredPixels(ClipView* clip) {
  const QImage image = clip->grab().toImage();
  int count = 0;
  for (int y = 24; y < image.height() - 12; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)).hsvSaturation() > 200) ++count;
  return count;
}

TEST(TimelineViewController, ThePictureStripFillsFromTheStreamsThread) {
  const QString path = testsupport::fixtureMp4();
  ASSERT_FALSE(path.isEmpty());
  IM_MediaItemPtr item = itemForFile(path);
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(0.0, 1.0));
  item->addTrimSection(TrimSection::initWithStart(1.0, 1.0));
  ControllerFixture f(item, 60.0);  // each clip 450 pixels wide
  ASSERT_EQ(f.clips().size(), 2);
  f.ctrl->view()->resize(1100, 200);
  f.window->resize(1100, 200);
  // Nothing is decoded while the views are made: the first paint only asks.
  EXPECT_LT(colouredPixels(f.clips()[0]), 1000);
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return colouredPixels(f.clips()[0]) > 5000 && colouredPixels(f.clips()[1]) > 5000; },
      15000))
      << colouredPixels(f.clips()[0]) << " and " << colouredPixels(f.clips()[1])
      << " coloured pixels";
}

TEST(TimelineViewController, ARebuildDuringPictureWorkKeepsThePicturesMade) {
  IM_MediaItemPtr item = itemForFile(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  ControllerFixture f(item, 120.0);  // 2 s in 300 pixels
  ASSERT_EQ(f.clips().size(), 1);
  ASSERT_TRUE(testsupport::waitFor([&] { return colouredPixels(f.clips()[0]) > 5000; }, 15000));
  ASSERT_TRUE(
      testsupport::waitFor([&] { return f.ctrl->curGetThumbClipView() == nullptr; }, 15000));
  // A picture is asked for (beyond what is in sight), then the views are
  // made again before it arrives.
  f.ctrl->setViewNotResetPreFocusViews(f.clips()[0], false);  // no borders kept
  QImage scratch(400, 100, QImage::Format_ARGB32);
  {
    QPainter painter(&scratch);
    f.ctrl->drawVideoClipView(painter, f.clips()[0],
                              QRectF(f.clips()[0]->width() + 200, 24, 79, 51),
                              TimelineViewController::kThumbImageSize);
  }
  ASSERT_EQ(f.ctrl->curGetThumbClipView(), f.clips()[0]);
  f.ctrl->reloadDataFromTimeline();
  // The new view shows the pictures made so far at once.
  EXPECT_GT(colouredPixels(f.clips()[0]), 5000);
}

// ---- closing during picture and waveform work -------------------------------------------------

TEST(TimelineViewController, ClosingDuringPictureOrWaveformWorkFreesEverything) {
  const QString video = testsupport::fixtureMp4();
  const QString audio = testsupport::fixtureWav();
  ASSERT_FALSE(video.isEmpty());
  ASSERT_FALSE(audio.isEmpty());
  {
    // Whatever the platform starts on a first window is not counted.
    QWidget warmUp;
    warmUp.show();
    QTest::qWait(50);
  }
  for (const QString& path : {video, audio}) {
    IM_MediaItemPtr item = itemForFile(path);
    ASSERT_TRUE(item) << qPrintable(path);
    QApplication::processEvents();
    const int threadsBefore = threadCount();
    {
      ControllerFixture f(item);
      ASSERT_EQ(f.clips().size(), 1);
      if (item->hasVideo()) {
        // The first paint asks the snapshot stream's thread for a picture.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return f.ctrl->curGetThumbClipView() != nullptr; }, 5000));
      } else {
        // A waveform without levels waits in the redraw queue with its timer.
        f.ctrl->addNeedDisplayLaterView(f.clips().first());
        ASSERT_TRUE(f.ctrl->isRedrawTimerActive());
      }
      f.ctrl->clearOnExit();
      EXPECT_FALSE(f.ctrl->isRedrawTimerActive());
      EXPECT_EQ(f.ctrl->curGetThumbClipView(), nullptr);
      f.ctrl.reset();
    }
    // Late pictures, notices and timer ticks find nobody.
    QTest::qWait(2300);
    EXPECT_TRUE(testsupport::waitFor([&] { return threadCount() <= threadsBefore; }, 5000))
        << qPrintable(path) << ": " << threadCount() << " threads, " << threadsBefore
        << " before: " << qPrintable(threadNames().join(QStringLiteral(", ")));
    EXPECT_EQ(item.use_count(), 1) << qPrintable(path);
    EXPECT_FALSE(CommonTimeline::defaultCommonTimeline().mediaTrack()) << qPrintable(path);
  }
}

}  // namespace
