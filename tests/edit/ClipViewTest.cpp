#include <gtest/gtest.h>

#include <QPainter>

#include "TimelineViewsTestSupport.h"

using namespace timelinetest;

namespace {

TEST(ClipView, PointerOverAFocusedClipArmsTheHandlesOrTheBody) {
  struct Case {
    const char* label;
    QRect frame;
    bool focused;
    int x;
    int wantDragType;
    const char* wantCursor;
  } cases[] = {
      {"left handle", QRect(100, 0, 100, 80), true, 103, 2, "timeline-lefttrim_"},
      {"body", QRect(100, 0, 100, 80), true, 150, 1, "timeline-dragmove_"},
      {"right handle", QRect(100, 0, 100, 80), true, 197, 3, "timeline-right_"},
      {"unfocused", QRect(100, 0, 100, 80), false, 150, 0, ""},
      {"narrow clip has no handles", QRect(100, 0, 20, 80), true, 101, 1, "timeline-dragmove_"},
  };
  for (const Case& c : cases) {
    TimelineFixture f({c.frame});
    ClipView* clip = f.clips[0];
    clip->setFocus(c.focused);
    hover(f.canvas, f.at(c.x));
    EXPECT_EQ(clip->dragType(), c.wantDragType) << c.label;
    EXPECT_EQ(clip->currentCursorName(), QString::fromLatin1(c.wantCursor)) << c.label;
  }
}

// B (100-200) focused, A (0-100) and C (300-400) around it; B may trim 30
// pixels out to the left and 40 to the right; the least clip is 10 pixels.
struct TrimCase {
  const char* label;
  int pressX;
  int dragX;
  QRect wantFlag;  // in the track's coordinates
  int64_t wantTime;
  bool atLimit;
};

TEST(ClipView, TrimSnapsAndStopsAtTheLimitsAndReportsTheTimeAtTheShownEdge) {
  const TrimCase cases[] = {
      {"right edge free", 197, 230, QRect(100, 0, 130, 80), 23000, false},
      {"right edge past the media's end", 197, 290, QRect(100, 0, 140, 80), 24000, true},
      {"right edge kept the least length", 197, 104, QRect(100, 0, 10, 80), 11000, true},
      {"left edge past the media's start", 103, 20, QRect(70, 0, 130, 80), 7000, true},
      {"left edge free", 103, 85, QRect(85, 0, 115, 80), 8500, false},
      {"left edge kept the least length", 103, 195, QRect(190, 0, 10, 80), 19000, true},
  };
  for (const TrimCase& c : cases) {
    TimelineFixture f;
    f.delegate.trimStep = 10;
    ClipView* b = f.clips[1];
    b->setMinLeftTrimPixel(-30);
    b->setMaxRigthTrimPixel(40);
    b->setFocus(true);
    press(f.canvas, f.at(c.pressX));
    drag(f.canvas, f.at(c.dragX));
    ASSERT_TRUE(b->dragTrimmingView()) << c.label;
    EXPECT_EQ(b->dragTrimmingView()->geometry(), c.wantFlag.translated(0, f.track->y())) << c.label;
    EXPECT_EQ(b->dragTrimmingView()->dragFlagType(), 2) << c.label;
    EXPECT_EQ(b->curTrimmingTime(), c.wantTime) << c.label;
    ASSERT_FALSE(f.delegate.seeks.isEmpty()) << c.label;
    const int edge = c.pressX < 150 ? c.wantFlag.left() : c.wantFlag.left() + c.wantFlag.width();
    EXPECT_EQ(f.delegate.seeks.last(), edge) << c.label;
    drag(f.canvas, f.at(c.dragX));  // the flag exists now: a held limit shows the "no" cursor
    EXPECT_EQ(b->currentCursorName() == "timeline-disabletrim_", c.atLimit) << c.label;
    release(f.canvas, f.at(c.dragX));
    EXPECT_FALSE(b->dragTrimmingView()) << c.label;
    EXPECT_EQ(f.delegate.trimEndTimes, QList<int64_t>{c.wantTime}) << c.label;
    EXPECT_EQ(b->dragType(), 0) << c.label;
  }
}

TEST(ClipView, TrimmedEdgeJumpsToANearbyClipEdge) {
  TimelineFixture f;
  ClipView* b = f.clips[1];
  b->setMaxRigthTrimPixel(500);
  b->setFocus(true);
  press(f.canvas, f.at(197));
  drag(f.canvas, f.at(292));  // within 10 pixels of C's left edge (300)
  ASSERT_TRUE(b->dragTrimmingView());
  EXPECT_EQ(b->dragTrimmingView()->width(), 200);
  EXPECT_EQ(b->curTrimmingTime(), 30000);
  release(f.canvas, f.at(292));
}

TEST(ClipView, DoubleClickEditsOnlyWhenTheDelegateAnswersAndStartsNoDrag) {
  for (bool answered : {false, true}) {
    TimelineFixture f;
    f.delegate.editAnswered = answered;
    f.clips[1]->setFocus(true);
    doubleClick(f.canvas, f.at(150));
    drag(f.canvas, f.at(250));
    release(f.canvas, f.at(250));
    QStringList want;
    if (answered)
      want << "resetAllFocusClipViews"
           << "setViewNotResetPreFocusViews 1 1"
           << "editSelectedClip";
    EXPECT_EQ(f.delegate.calls, want) << answered;
    EXPECT_TRUE(f.canvas->arrDragfligViews().isEmpty());
    EXPECT_EQ(f.clips[1]->x(), 100);
  }
}

TEST(ClipView, ClickOnAnUnselectedClipSelectsItAtMouseUpAndOnASelectedOneSeeks) {
  TimelineFixture f;
  f.clips[0]->setFocus(true);
  press(f.canvas, f.at(150));
  EXPECT_TRUE(f.clips[1]->focus());
  EXPECT_TRUE(f.clips[0]->focus());  // joined the selection at mouse-down
  release(f.canvas, f.at(150));
  EXPECT_FALSE(f.clips[0]->focus());  // the rule applied at mouse-up
  EXPECT_TRUE(f.delegate.calls.contains("setFocusView 1"));
  EXPECT_TRUE(f.delegate.seeks.isEmpty());
  press(f.canvas, f.at(150));
  release(f.canvas, f.at(150));
  EXPECT_EQ(f.delegate.seeks, QList<int>{146});
}

class PaintRecorder : public ClipViewDelegate {
 public:
  QList<QRectF> videoRects;
  QList<QRectF> audioRects;
  QSizeF drawVideoClipView(QPainter&, ClipView*, const QRectF& rect, const QSizeF& size) override {
    videoRects << rect;
    return size;
  }
  void drawAudioClipView(QPainter&, ClipView*, const QRectF& rect) override { audioRects << rect; }
};

TEST(ClipView, AsksForPicturesAndWaveformOnlyInTheRectangleBeingPainted) {
  QWidget track;
  PaintRecorder recorder;
  ClipView video(QRect(0, 0, 4000, 80), &track);
  ClipView audio(QRect(0, 0, 4000, 80), &track);
  audio.setClipType(1);
  video.setDelegate(&recorder);
  audio.setDelegate(&recorder);
  QImage image(200, 80, QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    video.render(&painter, QPoint(), QRegion(1000, 0, 200, 80));
  }
  {
    QPainter painter(&image);
    audio.render(&painter, QPoint(), QRegion(1000, 0, 200, 80));
  }
  ASSERT_EQ(recorder.videoRects.size(), 1);
  EXPECT_EQ(recorder.videoRects[0], QRectF(1000, 24, 200, 44));
  ASSERT_EQ(recorder.audioRects.size(), 1);
  EXPECT_EQ(recorder.audioRects[0], QRectF(1004, 24, 192, 44));  // unfocused: 4-pixel inset
  // An unfocused clip is filled with the track colour and outlined.
  const QImage shot = video.grab(QRect(0, 0, 40, 80)).toImage();
  EXPECT_EQ(QColor(shot.pixel(20, 70)), QColor(202, 200, 200));
  EXPECT_EQ(QColor(shot.pixel(0, 70)), QColor(164, 162, 162));
  // A repaint of an inner rectangle draws no outline along its edges.
  const QImage inner = video.grab(QRect(20, 0, 40, 80)).toImage();
  EXPECT_EQ(QColor(inner.pixel(0, 70)), QColor(202, 200, 200));
  EXPECT_EQ(video.titleText(), "Segment 1");
}

TEST(ClipView, DeleteKeyDeletesWithoutAsking) {
  TimelineFixture f;
  key(f.clips[0], Qt::Key_Delete);
  EXPECT_EQ(f.delegate.calls, QStringList{"deleteFocusClips"});
}

}  // namespace
