/*
 * Drives a real timeline canvas with synthetic mouse and key events and checks its layout, focus,
 * rubber band, deletion, moves and auto-scroll. Each test builds its own TimelineFixture, whose
 * delegate answers the canvas and records callbacks, so expectations cover both widget geometry
 * and the order of calls. A move runs as press, drag, release: the drag puts up flags and starts a
 * delay, resting past that delay shifts the unselected clips, and the release ends the move
 * through the delegate. Positions are canvas pixels, worth 100 ms each.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "MarkDstView.h"
#include "SeekTimePositionView.h"
#include "TimelineViewsTestSupport.h"

using namespace timelinetest;

namespace {

TEST(TimelineView, LayoutStacksShownTracksFromTheTopAndCountsTheirHeights) {
  TimelineFixture f;
  auto* audio = new TrackView(QRect(0, 0, 1000, 50), f.canvas);
  audio->setTrackType(1);
  auto* hidden = new TrackView(QRect(0, 0, 1000, 30), f.canvas);
  hidden->setHidden(true);
  f.canvas->setArrTrackViews({f.track, hidden, audio});
  // The fixture sets a minimum height of 200, which is more than the 135 expected from the tracks
  // alone.
  f.canvas->setMinHeight(0);
  f.canvas->flushViews();
  // One pixel at the top plus height + 2 per shown track: 80 + 2 and 50 + 2 give 135, and the
  // hidden 30 adds nothing. Positions step by the bare heights instead, so the audio track starts
  // at 1 + 80 = 81.
  EXPECT_EQ(f.canvas->caluTimelineHeightWithTrackViews(), 1 + 82 + 52);
  EXPECT_EQ(f.canvas->height(), 135);
  EXPECT_EQ(f.track->geometry(), QRect(0, 1, 1000, 80));
  EXPECT_EQ(audio->geometry(), QRect(0, 81, 1000, 50));
  EXPECT_EQ(f.canvas->seekPositionView()->height(), 135);
}

TEST(TimelineView, ClickOnEmptySpaceClearsTheFocus) {
  TimelineFixture f;
  f.clips[0]->setFocus(true);
  press(f.canvas, f.at(600));
  release(f.canvas, f.at(600));
  EXPECT_EQ(f.delegate.calls,
            QStringList({"resetAllFocusClipViews", "focusChangedToTimelineView"}));
  EXPECT_FALSE(f.clips[0]->focus());
}

TEST(TimelineView, RubberBandFocusesExactlyTheClipsItMeets) {
  TimelineFixture f;
  f.clips[0]->setFocus(true);
  // y 150 lies below the track, which ends at 81, so the press meets no clip. Dragging up and left
  // must still give a rectangle with positive size; its x range 150-350 meets B (100-200) and C
  // (300-400) but not A (0-100), whose earlier focus is dropped.
  press(f.canvas, QPoint(350, 150));
  drag(f.canvas, QPoint(150, 60));
  EXPECT_EQ(f.canvas->draggingRect(), QRect(150, 60, 200, 90));
  EXPECT_FALSE(f.clips[0]->focus());
  EXPECT_TRUE(f.clips[1]->focus());
  EXPECT_TRUE(f.clips[2]->focus());
  release(f.canvas, QPoint(150, 60));
  EXPECT_TRUE(f.canvas->draggingRect().isNull());
}

TEST(TimelineView, DragsShorterThanTenPixelsInBothDirectionsAreIgnored) {
  TimelineFixture f;
  press(f.canvas, QPoint(600, 150));
  // Drops what the press recorded, so the counts below belong to the drags alone.
  f.delegate.calls.clear();
  drag(f.canvas, QPoint(609, 141));
  EXPECT_TRUE(f.delegate.calls.isEmpty());
  EXPECT_TRUE(f.canvas->draggingRect().isNull());
  // 9 pixels across but 10 down: reaching the limit in one direction is enough. The distance
  // counts from the press at (600, 150), not from the previous drag.
  drag(f.canvas, QPoint(609, 160));
  EXPECT_EQ(f.delegate.calls.size(), 3);  // one focus decision per clip
  EXPECT_EQ(f.canvas->draggingRect(), QRect(600, 150, 9, 10));
  release(f.canvas, QPoint(609, 160));
}

TEST(TimelineView, DeleteAsksWhetherDeletingIsPermitted) {
  for (bool permit : {false, true}) {
    TimelineFixture f;
    f.delegate.permitDelete = permit;
    key(f.canvas, Qt::Key_Delete);
    QStringList want{"isPermitDelete"};
    if (permit) want << "deleteFocusClips";
    EXPECT_EQ(f.delegate.calls, want) << permit;
  }
}

// Clips A (0-100) and C (300-400) selected; C's body pressed at x 350.
struct MoveCase {
  const char* label;
  // Empty means the delegate gives no step, which is a different answer from a step of 0.
  std::optional<int> step;
  std::optional<int> trackLength;
  int dragTo;
  // A starts at x 0, so this is also the distance moved: 380 - 350 = 30. With step 20 an offset of
  // 33 lands on 40; an offset of 95 snaps to B's left edge at 100; -250 is held at 0; 640 is held
  // at 500, so the limit applies to the block's left edge.
  int wantFirstFlagX;
};

TEST(TimelineView, MovePacksTheMainTrackFlagsSnapsLimitsAndReportsTheOffsetTime) {
  const MoveCase cases[] = {
      {"plain", {}, {}, 380, 30},       {"step 0 is no step", 0, {}, 383, 33},
      {"step 20", 20, {}, 383, 40},     {"left edges meet within 10 pixels", {}, {}, 445, 100},
      {"stops at x 0", {}, {}, 100, 0}, {"stops at the track's end", {}, 500, 990, 500},
  };
  for (const MoveCase& c : cases) {
    TimelineFixture f;
    f.delegate.moveStep = c.step;
    f.delegate.trackLength = c.trackLength;
    f.clips[0]->setFocus(true);
    f.clips[2]->setFocus(true);
    // A QPointer turns null when its widget is destroyed, so the later check proves that B
    // outlived the move.
    QPointer<ClipView> b = f.clips[1];
    press(f.canvas, f.at(350));
    drag(f.canvas, f.at(c.dragTo));
    const QList<DragFlagView*> flags = f.canvas->arrDragfligViews();
    ASSERT_EQ(flags.size(), 2) << c.label;
    EXPECT_EQ(flags[0]->x(), c.wantFirstFlagX) << c.label;
    // The selected clips move as one gap-free block.
    EXPECT_EQ(flags[1]->x(), flags[0]->x() + flags[0]->width()) << c.label;
    EXPECT_EQ(flags[0]->y(), f.track->y()) << c.label;
    EXPECT_TRUE(f.canvas->isMarkDstPending()) << c.label;
    release(f.canvas, f.at(c.dragTo));
    EXPECT_EQ(f.delegate.calls.last(), "clipViewsMovingDidEnded") << c.label;
    ASSERT_TRUE(f.delegate.endOffset) << c.label;
    // The delegate reads the offset as the move ends, at 100 ms a pixel: 30 pixels give 3000.
    EXPECT_EQ(*f.delegate.endOffset, int64_t(c.wantFirstFlagX) * 100) << c.label;
    EXPECT_TRUE(f.canvas->arrDragfligViews().isEmpty()) << c.label;
    EXPECT_FALSE(f.canvas->isMarkDstPending()) << c.label;
    ASSERT_TRUE(b) << c.label;
    EXPECT_EQ(f.canvas->arrClipViews(), QList<ClipView*>{b.data()}) << c.label;
  }
}

TEST(TimelineView, ARestingMoveMakesRoomForTheBlockAfterHalfASecond) {
  TimelineFixture f;
  f.clips[0]->setFocus(true);
  f.clips[2]->setFocus(true);
  ClipView* b = f.clips[1];
  press(f.canvas, f.at(350));
  drag(f.canvas, f.at(380));  // the block spans 30-230 over B (100-200)
  EXPECT_EQ(b->x(), 100);
  // qWait keeps the event loop running, so the delay can expire; the extra 150 ms is slack for a
  // late timer.
  QTest::qWait(TimelineView::kMarkDstDelayMs + 150);
  EXPECT_FALSE(f.canvas->isMarkDstPending());
  EXPECT_EQ(b->x(), 230);  // B starts inside the block: it slides to the block's end
  const QList<DragFlagView*> flags = f.canvas->arrDragfligViews();
  ASSERT_TRUE(flags[0]->markDstView());
  EXPECT_EQ(flags[0]->markDstView()->x(), 30);
  // A further step puts the clips back until the pointer rests again.
  drag(f.canvas, f.at(381));
  EXPECT_EQ(b->x(), 100);
  release(f.canvas, f.at(381));
}

TEST(TimelineView, BlockOverASecondHalfGoesAfterThatClip) {
  TimelineFixture f({QRect(0, 0, 100, 80), QRect(200, 0, 100, 80), QRect(340, 0, 100, 80)});
  f.clips[0]->setFocus(true);
  press(f.canvas, f.at(50));
  drag(f.canvas, f.at(50 + 270));  // block 270-370 over the second half of clip 1 (200-300)
  // Called directly, so the test need not rest the pointer for the delay.
  f.canvas->flushClipViewsToMarkDstStatus();
  // The block's left edge at 270 is past the clip's middle at 250, so the landing place is the
  // clip's end at 300. The block then covers 300-400, which pushes the clip at 340 to 400.
  EXPECT_EQ(f.canvas->arrDragfligViews()[0]->markDstView()->x(), 300);
  EXPECT_EQ(f.clips[1]->x(), 200);
  EXPECT_EQ(f.clips[2]->x(), 400);  // slides only as far as needed
  release(f.canvas, f.at(320));
}

TEST(TimelineView, AMoveNearTheRightEdgeScrollsAndCarriesTheFlags) {
  TimelineFixture f;
  auto* area = new QScrollArea(f.window.get());
  area->resize(300, 200);
  area->setWidget(f.canvas);
  f.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
  f.clips[0]->setFocus(true);
  press(f.canvas, f.at(50));
  // The viewport is at most 300 wide, so x 280 is close to its right edge.
  drag(f.canvas, f.at(280));
  ASSERT_EQ(f.canvas->arrDragfligViews().size(), 1);
  const int before = f.canvas->arrDragfligViews()[0]->x();
  EXPECT_TRUE(f.canvas->isAutoScrolling());
  // No mouse event is sent during the wait: the scrolling has to go on by itself while the pointer
  // rests.
  QTest::qWait(8 * TimelineView::kScrollTickMs);
  EXPECT_GT(area->horizontalScrollBar()->value(), 0);
  EXPECT_GT(f.canvas->arrDragfligViews()[0]->x(), before);
  release(f.canvas, f.at(280));
  EXPECT_FALSE(f.canvas->isAutoScrolling());
  EXPECT_TRUE(f.canvas->arrDragfligViews().isEmpty());
}

TEST(TimelineView, ZeroSizedCanvasAndViewsNeitherCrashNorHang) {
  TimelineFixture f({QRect(0, 0, 0, 80)});
  f.canvas->setMinHeight(0);
  f.canvas->resize(0, 0);
  f.canvas->flushViews();
  f.canvas->sortTrackViewsFrameWithTimelineViewSize();
  f.delegate.moveStep = 0;
  f.clips[0]->setFocus(true);
  // These calls go straight to the canvas in the order a drag would cause, without the delegate,
  // so the focused clip stays in the canvas's list.
  f.canvas->clipViewMovingDidStarted();
  f.canvas->clipViewsMoving();
  f.canvas->flushClipViewsToMarkDstStatus();
  EXPECT_EQ(f.canvas->dragViewMoveOffsetDistanceTime(), 0);
  f.canvas->clipViewsMovingDidEnded();
  // One track of 80 gives 1 + 82, even though the canvas was resized to 0 x 0.
  EXPECT_EQ(f.canvas->height(), 83);
  // Grabbing renders the widget, so the paint code runs here, and next for a clip of zero width.
  f.canvas->grab();
  f.clips[0]->grab();
  hover(f.canvas, f.at(0));
  EXPECT_TRUE(f.canvas->arrDragfligViews().isEmpty());
}

}  // namespace
