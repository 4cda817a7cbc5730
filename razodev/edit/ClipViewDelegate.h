#pragma once
// What a clip view of the trim timeline asks of and tells its owner (the
// timeline controller). Every operation has a default body; optional queries
// answer std::nullopt ("not answered") by default.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>

class ClipView;
class QMouseEvent;
class QPainter;

class ClipViewDelegate {
 public:
  virtual ~ClipViewDelegate() = default;

  // Asked before key, menu and mouse-move events; false passes the event on.
  // No answer: the clip operates.
  virtual std::optional<bool> isAcceptKeyDown() { return std::nullopt; }
  // The mouse moved inside `clipView`.
  virtual void mouseMovedOnClipView(ClipView* clipView, QMouseEvent* event) {
    (void)clipView, (void)event;
  }
  // Focus (or unfocus) `clipView` without unfocusing the others.
  virtual void setViewNotResetPreFocusViews(ClipView* clipView, bool focus) {
    (void)clipView, (void)focus;
  }
  // Apply the selection rule to `clipView` (read its isShiftKeyDown() and isCommondKeyDown()).
  virtual void setFocusView(ClipView* clipView) { (void)clipView; }
  // Unfocus every clip.
  virtual void resetAllFocusClipViews() {}
  // A double click asks to edit the selected clip. A delegate that does not
  // handle it answers false from answersEditSelectedClip(); the double click
  // then changes nothing.
  virtual bool answersEditSelectedClip() const { return false; }
  virtual void editSelectedClip(ClipView* clipView) { (void)clipView; }
  // A right-click focused `clipView` alone.
  virtual void clipViewsFocused(ClipView* clipView) { (void)clipView; }
  // A drag step of a move of the selected clips.
  virtual void clipViewsMoving() {}
  // Show the preview at pixel x of the track (a trimmed edge or a click).
  virtual void clipViewTrimmingToSeekPlayer(int pixel) { (void)pixel; }
  // A trim ended; read clipView->curTrimmingTime() and dragType().
  virtual void clipViewTrimmingDidEnded(ClipView* clipView) { (void)clipView; }
  // The Delete key on a clip view (the same operation as the canvas's
  // TimelineViewDelegate::deleteFocusClips; the clip view ignores the answer).
  virtual bool deleteFocusClips() { return false; }
  // The least clip length in pixels (the trim step); no answer: 0.
  virtual std::optional<int> minTrimmingOffsetDistance() { return std::nullopt; }
  // Every clip view of the timeline (trim snapping targets); no answer: no snapping.
  virtual std::optional<QList<ClipView*>> allClipViews() { return std::nullopt; }
  // The time at pixel x (clipView may be null); no answer: the trim time stays.
  virtual std::optional<int64_t> timeOfClipView(ClipView* clipView, int pixel,
                                                const QList<ClipView*>& ignoreClipViews) {
    (void)clipView, (void)pixel, (void)ignoreClipViews;
    return std::nullopt;
  }
  // The pixel of a time (asked once allClipViews() answered).
  virtual int timeToPixel(int64_t timeMs) {
    (void)timeMs;
    return 0;
  }
  // Paint the picture strip of a video clip / the waveform of an audio clip
  // into `rect` (the clip view's coordinates; only the part being repainted).
  virtual QSizeF drawVideoClipView(QPainter& painter, ClipView* clipView, const QRectF& rect,
                                   const QSizeF& thumbImageSize) {
    (void)painter, (void)clipView, (void)rect;
    return thumbImageSize;
  }
  virtual void drawAudioClipView(QPainter& painter, ClipView* clipView, const QRectF& rect) {
    (void)painter, (void)clipView, (void)rect;
  }
};
