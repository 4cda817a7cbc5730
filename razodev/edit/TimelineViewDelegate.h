#pragma once
// What the trim timeline's canvas asks of and tells its owner (the timeline
// controller). Every operation has a default body; an optional query that the
// owner may leave unanswered answers std::nullopt by default, which the canvas
// treats exactly as "not answered".

#include <QList>
#include <QRectF>
#include <cstdint>
#include <optional>

class ClipView;

class TimelineViewDelegate {
 public:
  virtual ~TimelineViewDelegate() = default;

  // Asked before every mouse, menu and key event; false makes the canvas pass
  // the event on. No answer: the canvas operates.
  virtual std::optional<bool> isAcceptKeyDown() { return std::nullopt; }
  // The canvas's visible rectangle is about to become `proposedVisibleRect`.
  virtual void timelineViewScrolled(const QRectF& proposedVisibleRect) {
    (void)proposedVisibleRect;
  }
  // A mouse-down on no clip: unfocus every clip, then the focus went to the canvas.
  virtual void resetAllFocusClipViews() {}
  virtual void focusChangedToTimelineView() {}
  // Rubber band: focus (or unfocus) `clipView` without touching the others.
  virtual void setViewNotResetPreFocusViews(ClipView* clipView, bool focus) {
    (void)clipView, (void)focus;
  }
  // The mouse-up of a move of the selected clips; read the offset with
  // TimelineView::dragViewMoveOffsetDistanceTime() before the canvas ends the move.
  virtual void clipViewsMovingDidEnded() {}
  // Asked before deleteFocusClips(); a delegate that does not override it permits.
  virtual bool isPermitDelete() { return true; }
  // The Delete key; answer false when the delegate does not handle it (the key
  // is then passed on).
  virtual bool deleteFocusClips() { return false; }
  // The move step in pixels; 0 or no answer: no step.
  virtual std::optional<int> minMovingOffsetDistance() { return std::nullopt; }
  // The time at pixel x of the timeline (clipView may be null); no answer: no times.
  virtual std::optional<int64_t> timeOfClipView(ClipView* clipView, int pixel,
                                                const QList<ClipView*>& ignoreClipViews) {
    (void)clipView, (void)pixel, (void)ignoreClipViews;
    return std::nullopt;
  }
  // The right end of the main track in pixels; no answer: 0 (no limit).
  virtual std::optional<int> videoTrackLengthPixel() { return std::nullopt; }
};
