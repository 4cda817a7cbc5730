/*
 * Sends synthetic input to timeline widgets and supplies the delegate and fixture that the tests
 * build on. An event goes to a view, the view calls the delegate, and the delegate notes the call
 * and acts back on the canvas, all before the helper returns. TimelineFixture wires the parts
 * together: the delegate needs its canvas pointer before a callback arrives, and the layout is
 * flushed last so that positions are final when a test starts.
 */
#pragma once
// Real timeline widgets offscreen, driven by mouse and key events, with a
// recording delegate that applies focus changes and moves as the timeline
// controller does.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "ClipView.h"
#include "ClipViewDelegate.h"
#include "DragFlagView.h"
#include "TimelineView.h"
#include "TimelineViewDelegate.h"
#include "TrackView.h"

namespace timelinetest {

// pos is in the widget's own coordinates. buttons holds what is down after the event, as Qt
// defines it, so a press includes its button and a release does not. sendEvent delivers
// synchronously, which is why an event on the stack is enough.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &event);
}
inline void press(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
}
// Sends the double-click event alone, without the press and release that precede it in real use.
inline void doubleClick(QWidget* w, QPoint pos) {
  sendMouse(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
}
inline void drag(QWidget* w, QPoint pos) {
  // A move names no button as its cause; the left button in the held set is what tells a drag from
  // a hover.
  sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}
inline void hover(QWidget* w, QPoint pos) {
  sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}
inline void release(QWidget* w, QPoint pos) {
  sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}
inline void key(QWidget* w, int k) {
  // Goes straight to the widget, so it need not have the keyboard focus. No key release follows.
  QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// Plays the timeline controller: 100 ms per pixel, focus rules, the move.
class RecordingTimelineDelegate : public TimelineViewDelegate, public ClipViewDelegate {
 public:
  TimelineView* canvas = nullptr;
  // Callbacks in order of arrival. Plain queries, such as the moving step or the track length, are
  // not noted, so tests can compare the whole list.
  QStringList calls;
  // The optionals are handed on unchanged: empty stands for no answer, while 0 reaches the view as
  // a real value.
  std::optional<int> moveStep;
  std::optional<int> trackLength;
  std::optional<int> trimStep;
  bool permitDelete = true;
  bool editAnswered = false;
  // True from the first clipViewsMoving of a drag until the move ends.
  bool moving = false;
  // Stays empty until a move has ended, so a test can tell a missing end from an offset of 0.
  std::optional<int64_t> endOffset;
  QList<int> seeks;
  QList<int64_t> trimEndTimes;

  // The canvas's current list, returned by value. Once a move has begun, the moved clips are no
  // longer in it.
  QList<ClipView*> clips() const { return canvas->arrClipViews(); }

  // TimelineViewDelegate and ClipViewDelegate
  void resetAllFocusClipViews() override {
    calls << "resetAllFocusClipViews";
    for (ClipView* c : clips()) c->setFocus(false);
  }
  void setViewNotResetPreFocusViews(ClipView* c, bool focus) override {
    calls << QStringLiteral("setViewNotResetPreFocusViews %1 %2").arg(c->clipIndex()).arg(focus);
    c->setFocus(focus);
  }
  bool isPermitDelete() override {
    calls << "isPermitDelete";
    return permitDelete;
  }
  std::optional<int64_t> timeOfClipView(ClipView*, int pixel, const QList<ClipView*>&) override {
    return int64_t(pixel) * 100;
  }

  // TimelineViewDelegate
  void focusChangedToTimelineView() override { calls << "focusChangedToTimelineView"; }
  void clipViewsMovingDidEnded() override {
    calls << "clipViewsMovingDidEnded";
    moving = false;
    // Read before the canvas ends the move, because ending it takes away the drag flags.
    endOffset = canvas->dragViewMoveOffsetDistanceTime();
    canvas->clipViewsMovingDidEnded();
  }
  bool deleteFocusClips() override {
    calls << "deleteFocusClips";
    return true;
  }
  std::optional<int> minMovingOffsetDistance() override { return moveStep; }
  std::optional<int> videoTrackLengthPixel() override { return trackLength; }

  // ClipViewDelegate
  void setFocusView(ClipView* c) override {
    calls << QStringLiteral("setFocusView %1").arg(c->clipIndex());
    // With Shift or Command the click toggles this clip and leaves the others alone; otherwise it
    // becomes the only focused clip in the list.
    if (c->isShiftKeyDown() || c->isCommondKeyDown()) {
      c->setFocus(!c->focus());
      return;
    }
    for (ClipView* other : clips()) other->setFocus(other == c);
  }
  bool answersEditSelectedClip() const override { return editAnswered; }
  void editSelectedClip(ClipView*) override { calls << "editSelectedClip"; }
  void clipViewsMoving() override {
    calls << "clipViewsMoving";
    if (!moving) {
      moving = true;
      // Must come before the list is cut down, while the canvas still holds the focused clips.
      // With A and C focused, the list afterwards is just B.
      canvas->clipViewMovingDidStarted();
      // The controller takes the moved clips out of the timeline and shows the rest.
      QList<ClipView*> rest;
      for (ClipView* c : clips())
        if (!c->focus()) rest << c;
      canvas->setArrClipViews(rest);
    }
    // Runs on the first call too, so the drag that starts a move also positions it.
    canvas->clipViewsMoving();
  }
  void clipViewTrimmingToSeekPlayer(int pixel) override { seeks << pixel; }
  void clipViewTrimmingDidEnded(ClipView* c) override {
    calls << "clipViewTrimmingDidEnded";
    trimEndTimes << c->curTrimmingTime();
  }
  std::optional<int> minTrimmingOffsetDistance() override { return trimStep; }
  std::optional<QList<ClipView*>> allClipViews() override { return clips(); }
  // The reverse of timeOfClipView; a part of a pixel is dropped, so 199 ms gives 1.
  int timeToPixel(int64_t ms) override { return int(ms / 100); }
};

// A canvas 1000 x 200 with one video track (80 high, y 1 to 81) holding
// clips A (0-100), B (100-200) and C (300-400), in a top-level window.
struct TimelineFixture {
  // Owns the widgets through Qt parenthood: the canvas is its child and goes with it.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  TimelineView* canvas = new TimelineView(window.get());
  TrackView* track = nullptr;
  QList<ClipView*> clips;
  RecordingTimelineDelegate delegate;

  explicit TimelineFixture(const QList<QRect>& frames = {QRect(0, 0, 100, 80),
                                                         QRect(100, 0, 100, 80),
                                                         QRect(300, 0, 100, 80)}) {
    window->resize(1000, 200);
    canvas->resize(1000, 200);
    canvas->setMinHeight(200);
    canvas->setDelegate(&delegate);
    // Callbacks reach the clips through this pointer, so it is set before any event is sent.
    delegate.canvas = canvas;
    track = new TrackView(QRect(0, 0, 1000, 80), canvas);
    track->setTrackType(0);
    track->setTrackIndex(0);
    int index = 0;
    for (const QRect& frame : frames) {
      auto* clip = new ClipView(frame, track);
      clip->setDelegate(&delegate);
      clip->setTrackType(0);
      // Indexes follow the order of frames and appear in the recorded calls, as in "setFocusView
      // 1".
      clip->setClipIndex(index++);
      clip->setOrignRect(frame);
      clips << clip;
    }
    canvas->setArrTrackViews({track});
    canvas->setArrClipViews(clips);
    // Moves the track from y 0 to y 1, which at() relies on.
    canvas->flushViews();
  }
  // Members are destroyed in reverse order, so the delegate goes before the window and its
  // widgets. Clearing the pointers first keeps these views from calling a dead delegate.
  ~TimelineFixture() {
    for (ClipView* c : canvas->arrClipViews()) c->setDelegate(nullptr);
    canvas->setDelegate(nullptr);
  }
  // A point of the canvas at x of the track, halfway down the clips.
  QPoint at(int x) const { return QPoint(x, track->y() + 40); }
};

}  // namespace timelinetest
