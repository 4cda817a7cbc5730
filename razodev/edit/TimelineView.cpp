/*
 * Lays tracks and clips out on a canvas, selects clips with a click or a rubber band, and moves
 * the selected ones by dragging. mouseDown() settles which clip, if any, owns the gesture, and
 * later moves and the release go to that clip or to the rubber band. During a move the clips stay
 * in place while DragFlagViews follow the pointer; once it rests, a timer shows the drop markers
 * and shifts clips to open a gap. Positions are worked out from mouseDownPoint_, curMousePoint_
 * and the stored origins, so clipViewMovingDidStarted() must run before clipViewsMoving(), and
 * clipViewsMovingDidEnded() takes the flags down.
 */
#include "TimelineView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ClipView.h"
#include "DragFlagView.h"
#include "IM_Logger.h"
#include "MarkDstView.h"
#include "SeekTimePositionView.h"
#include "TimelineViewDelegate.h"
#include "TrackView.h"
#include "UIManager.h"

namespace {

// Clips of these two track types get a drop marker and move as one block; clips of other types
// keep their own distances.
bool isMainTrack(int trackType) { return trackType == 0 || trackType == 1; }

// Hidden by the caller (not merely not shown yet, as a fresh widget is).
bool isExplicitlyHidden(const QWidget* w) {
  return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

}  // namespace

TimelineView::TimelineView(QWidget* parent) : QWidget(parent) {
  seekPositionView_ = new SeekTimePositionView(QRect(-4, 0, 9, height()), this);
  scrollDirection_ = -1;
  backgroundColor_ = QColor::fromRgbF(202 / 255.0, 200 / 255.0, 200 / 255.0, 1.0);
  markDstTimer_ = new QTimer(this);
  // Single shot and started again on each move, so the gap and the markers are worked out only
  // after the pointer has rested for kMarkDstDelayMs.
  markDstTimer_->setSingleShot(true);
  markDstTimer_->setInterval(kMarkDstDelayMs);
  connect(markDstTimer_, &QTimer::timeout, this, &TimelineView::flushClipViewsToMarkDstStatus);
  timerScrollTimelineView_ = new QTimer(this);
  timerScrollTimelineView_->setInterval(kScrollTickMs);
  connect(timerScrollTimelineView_, &QTimer::timeout, this, &TimelineView::scrollTick);
  // Without tracking, Qt sends moves only while a button is down, and mouseMovedAction() would get
  // no hover.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

// The detached and the released clip have no parent widget, so Qt would not delete them with the
// canvas; they are deleted here.
TimelineView::~TimelineView() {
  IM_Logger::share().debug("%s Enter", Q_FUNC_INFO);
  markDstTimer_->stop();
  timerScrollTimelineView_->stop();
  qDeleteAll(arrDragfligViews_);
  arrDragfligViews_.clear();
  delete detachedClipView_;
  detachedClipView_ = nullptr;
  delete releasedClipView_;
  releasedClipView_ = nullptr;
  IM_Logger::share().debug("%s Leave", Q_FUNC_INFO);
}

// Without a delegate, or when it gives no answer, the operation is allowed.
bool TimelineView::canOperation() {
  if (!delegate_) return true;
  return delegate_->isAcceptKeyDown().value_or(true);
}

// ---------------------------------------------------------------- views

void TimelineView::setArrTrackViews(const QList<TrackView*>& trackViews) {
  for (TrackView* old : std::as_const(arrTrackViews_)) {
    if (!old || trackViews.contains(old)) continue;
    old->hide();
    old->deleteLater();
  }
  arrTrackViews_ = trackViews;
  for (TrackView* track : std::as_const(arrTrackViews_)) {
    if (!track || track->parentWidget() == this) continue;
    // Read before setParent(), which hides the widget. A track the caller hid stays hidden, and
    // one that was just not shown yet appears.
    const bool hidden = isExplicitlyHidden(track);
    track->setParent(this);
    track->setVisible(!hidden);
  }
  rebuildClipViewsOfTracks();
}

// Clips that are not in the new list are hidden and deleted later. The one the mouse went down on
// is parked in detachedClipView_ instead, until releaseMouseDownClipView() lets it go.
void TimelineView::setArrClipViews(const QList<ClipView*>& clipViews) {
  for (ClipView* old : std::as_const(arrClipViews_)) {
    if (!old || clipViews.contains(old)) continue;
    old->hide();
    if (old == mouseDownClipView_.data() && old != detachedClipView_) {
      // The gesture that began on it still sends it the mouse.
      delete detachedClipView_;
      // With no parent the clip also outlives its track, which would otherwise delete it as a
      // child.
      old->setParent(nullptr);
      detachedClipView_ = old;
    } else if (old != detachedClipView_) {
      old->deleteLater();
    }
  }
  arrClipViews_ = clipViews;
  rebuildClipViewsOfTracks();
}

// Depends on both lists, so both setters call it. A clip belongs to a track as its child or by
// matching type and index. The clips keep their order from arrClipViews_, and
// flushClipViewsToMarkDstStatus() reads that order as left to right.
void TimelineView::rebuildClipViewsOfTracks() {
  arrClipViewsOfTracks_.clear();
  for (TrackView* track : std::as_const(arrTrackViews_)) {
    if (!track) continue;
    TrackClips entry;
    entry.trackView = track;
    for (ClipView* clip : std::as_const(arrClipViews_)) {
      if (!clip) continue;
      if (clip->parentWidget() == track ||
          (clip->trackType() == track->trackType() && clip->piptrackIndex() == track->trackIndex()))
        entry.clipViews.append(clip);
    }
    arrClipViewsOfTracks_.append(entry);
  }
}

// Ends the gesture's hold on its clip. A clip that is still in the list is just forgotten; a
// detached one moves to releasedClipView_, which holds one clip at a time.
void TimelineView::releaseMouseDownClipView() {
  ClipView* clip = mouseDownClipView_.data();
  mouseDownClipView_ = nullptr;
  if (clip && clip == detachedClipView_) {
    // Its own code may still be on the stack: delete it when the next one is
    // released, or with the canvas.
    detachedClipView_ = nullptr;
    delete releasedClipView_;
    releasedClipView_ = clip;
  }
}

// One pixel at the top, then the height plus 2 for each shown track: two tracks of 40 give 85.
int TimelineView::caluTimelineHeightWithTrackViews() const {
  int height = 1;
  for (const TrackView* track : arrTrackViews_)
    if (track && !track->isHidden()) height += track->height() + 2;
  return height;
}

// Makes the canvas at least minHeight_ high and stacks the shown tracks from y = 1; hidden ones
// take no room. Tracks are raised in turn and the seek position view last, so that it stays on
// top.
void TimelineView::flushViews() {
  const int content = caluTimelineHeightWithTrackViews();
  resize(width(), std::max(minHeight_, content));
  seekPositionView_->resize(seekPositionView_->width(), height());
  int top = 1;
  for (TrackView* track : std::as_const(arrTrackViews_)) {
    if (!track || track->isHidden()) continue;
    track->setGeometry(0, top, width(), track->height());
    track->raise();
    top += track->height();
  }
  seekPositionView_->raise();
  for (ClipView* clip : std::as_const(arrClipViews_))
    if (clip) clip->update();
}

// Stacks the tracks as flushViews() does, but leaves the canvas's own size and the stacking order
// of the widgets alone.
void TimelineView::sortTrackViewsFrameWithTimelineViewSize() {
  int top = 1;
  for (TrackView* track : std::as_const(arrTrackViews_)) {
    if (!track || track->isHidden()) continue;
    track->setGeometry(0, top, width(), track->height());
    top += track->height();
  }
  for (ClipView* clip : std::as_const(arrClipViews_))
    if (clip) clip->update();
  seekPositionView_->resize(seekPositionView_->width(), height());
}

void TimelineView::sortTrackViewsFrameSize() {
  for (TrackView* track : std::as_const(arrTrackViews_))
    if (track) track->resize(width(), track->height());
}

QList<ClipView*> TimelineView::focusVideoClipViews(const QList<ClipView*>& clipViews) const {
  QList<ClipView*> result;
  for (ClipView* clip : clipViews)
    if (clip && clip->focus() && isMainTrack(clip->trackType())) result.append(clip);
  return result;
}

// Flags without a marker are left out, so callers may use markDstView() on the result without a
// null check.
QList<DragFlagView*> TimelineView::dragFlagViewsOfTrackType(int trackType, int trackIndex) const {
  QList<DragFlagView*> result;
  for (DragFlagView* flag : arrDragfligViews_)
    if (flag->trackType() == trackType && flag->pipTrackIndex() == trackIndex &&
        flag->markDstView())
      result.append(flag);
  return result;
}

QList<ClipView*> TimelineView::clipViewsOfTrackType(int trackType, int trackIndex) const {
  for (const TrackClips& entry : arrClipViewsOfTracks_) {
    if (entry.trackView && entry.trackView->trackType() == trackType &&
        entry.trackView->trackIndex() == trackIndex)
      return entry.clipViews;
  }
  return {};
}

// A clip may sit in a track or directly on the canvas. A clip at (30, 5) in a track at (0, 41)
// gives (30, 46).
QRect TimelineView::clipFrameInCanvas(ClipView* clip) const {
  QRect frame = clip->geometry();
  if (QWidget* track = clip->parentWidget(); track && track->parentWidget() == this)
    frame.translate(track->pos());
  return frame;
}

QRect TimelineView::visibleRect() const {
  QRect visible = rect();
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    // The ancestor's area in canvas coordinates; cutting with each one up to the window leaves
    // what no ancestor clips away.
    visible &= QRect(mapFrom(w, QPoint(0, 0)), w->size());
    if (w->isWindow()) break;
  }
  return visible;
}

QScrollArea* TimelineView::enclosingScrollArea() const {
  // Only a scroll area that has the canvas itself as its widget counts, not one further out that
  // holds it inside another widget.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() == this) return area;
  return nullptr;
}

// ---------------------------------------------------------------- drawing

void TimelineView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), backgroundColor_);
  if (!draggingRect_.isNull()) {
    QPen pen(Qt::white, 1);
    pen.setDashPattern({3, 3});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the line stays inside the
    // rectangle.
    painter.drawRect(QRectF(draggingRect_).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

// ---------------------------------------------------------------- mouse

void TimelineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  mouseDown(event);
}

void TimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  // Qt sends a double click in place of the second press, so it takes the same path; otherwise
  // that press would be lost.
  mouseDown(event);
}

void TimelineView::mouseDown(QMouseEvent* event) {
  // Cleared first, so a press that is refused or returns early leaves no drag for later moves to
  // continue.
  tracking_ = false;
  if (!canOperation()) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (!rect().contains(pos)) return;
  mouseDownPoint_ = pos;
  curMousePoint_ = pos;
  // Kept in window coordinates, which stay valid while the canvas scrolls under a resting pointer;
  // timelineViewScroll() compares it with the edges.
  lastWindowPos_ = mapTo(window(), pos);
  isMouseDownOnClip_ = false;
  releaseMouseDownClipView();

  // A clip or the delegate may destroy the canvas during a call, so self is checked after such
  // calls before a member is touched. The loop runs over a copy because a call may also replace
  // arrClipViews_.
  QPointer<TimelineView> self(this);
  ClipView* hit = nullptr;
  const QList<ClipView*> clips = arrClipViews_;
  for (ClipView* clip : clips) {
    if (clip && clip->mouseDownAction(event)) {
      hit = clip;
      break;
    }
    if (!self) return;
  }
  if (!self) return;
  // tracking_ is still false here, so the moves and the release after a double click on a clip do
  // not start a drag.
  if (hit && event->type() == QEvent::MouseButtonDblClick) return;  // the clip asked for editing
  if (hit) {
    isMouseDownOnClip_ = true;
    mouseDownClipView_ = hit;
  } else if (delegate_) {
    // A press on empty canvas drops the selection before the rubber band starts a new one.
    delegate_->resetAllFocusClipViews();
    if (!self) return;
    delegate_->focusChangedToTimelineView();
    if (!self) return;
  }
  // Hovering leaves drag type 0 on clips without focus, so the pressed clip gets the hover call it
  // missed before any drag begins.
  if (ClipView* clip = mouseDownClipView_.data(); clip && clip->dragType() == 0)
    clip->mouseMovedAction(event);

  bool anyFocused = false;
  for (ClipView* clip : std::as_const(arrClipViews_))
    if (clip && clip->focus()) anyFocused = true;
  // A pressed clip with no clip in focus leaves nothing to drag. A press on empty canvas goes on,
  // since the rubber band needs no selection.
  if (!anyFocused && hit) return;
  tracking_ = true;
  passedThreshold_ = false;
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint pos = event->position().toPoint();
    if (!passedThreshold_) {
      // Small shakes of the hand during a click are ignored while both distances are below
      // kDragThreshold. Once passed, the threshold is not tested again in this gesture, so
      // dragging back to the start still counts.
      if (std::abs(pos.x() - mouseDownPoint_.x()) < kDragThreshold &&
          std::abs(pos.y() - mouseDownPoint_.y()) < kDragThreshold)
        return;
      passedThreshold_ = true;
    }
    mouseDraggedAcction(event);
    return;
  }
  if (canOperation() && rect().contains(event->position().toPoint())) {
    mouseMovedAction(event);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  tracking_ = false;
  mouseUpAcction(event);
}

// The first focused clip under the pointer gets the event and the others go back to drag type 0.
// Nothing happens while drag flags exist, so hovering cannot disturb the cursor or the drag types
// of a move.
void TimelineView::mouseMovedAction(QMouseEvent* event) {
  if (!arrDragfligViews_.isEmpty()) return;
  bool taken = false;
  const QList<ClipView*> clips = arrClipViews_;
  for (ClipView* clip : clips) {
    if (!clip) continue;
    const QPoint inClip = clip->mapFromGlobal(event->globalPosition()).toPoint();
    if (!taken && clip->rect().contains(inClip) && clip->focus()) {
      clip->mouseMovedAction(event);
      taken = true;
    } else {
      clip->setDragType(0);
    }
  }
  if (!taken) setCursor(Qt::ArrowCursor);
}

void TimelineView::leaveEvent(QEvent* event) {
  setCursor(Qt::ArrowCursor);
  QWidget::leaveEvent(event);
}

// A gesture that began on a clip goes to that clip. Otherwise this is the rubber band, whose
// corners are put in order: a press at (100, 50) dragged to (40, 80) gives x 40, y 50, width 60,
// height 30.
void TimelineView::mouseDraggedAcction(QMouseEvent* event) {
  curMousePoint_ = event->position().toPoint();
  lastWindowPos_ = mapTo(window(), curMousePoint_);
  if (isMouseDownOnClip_) {
    if (ClipView* clip = mouseDownClipView_.data()) clip->mouseDraggedAction(event);
    return;
  }
  setCursor(Qt::ArrowCursor);
  draggingRect_ = QRect(QPoint(std::min(mouseDownPoint_.x(), curMousePoint_.x()),
                               std::min(mouseDownPoint_.y(), curMousePoint_.y())),
                        QSize(std::abs(curMousePoint_.x() - mouseDownPoint_.x()),
                              std::abs(curMousePoint_.y() - mouseDownPoint_.y())));
  QPointer<TimelineView> self(this);
  const QList<ClipView*> clips = arrClipViews_;
  for (ClipView* clip : clips) {
    if (!clip || !delegate_) continue;
    // Told for every clip on each move, true or false, so a clip the shrinking rectangle no longer
    // touches is reported too.
    delegate_->setViewNotResetPreFocusViews(clip,
                                            draggingRect_.intersects(clipFrameInCanvas(clip)));
    if (!self) return;
  }
  update();
}

void TimelineView::mouseUpAcction(QMouseEvent* event) {
  QPointer<TimelineView> self(this);
  // Existing drag flags mean a move is under way, and that comes before the clip's own release.
  // With a delegate, ending the move is left to it; without one the canvas cleans up itself.
  if (!arrDragfligViews_.isEmpty()) {
    stopScrollTimer();
    if (delegate_)
      delegate_->clipViewsMovingDidEnded();
    else
      clipViewsMovingDidEnded();
    if (!self) return;
  } else if (isMouseDownOnClip_) {
    if (ClipView* clip = mouseDownClipView_.data()) clip->mouseUpAction(event);
    if (!self) return;
  } else {
    draggingRect_ = QRect();
  }
  isMouseDownOnClip_ = false;
  // Only a detached clip is let go here; one still in the list stays remembered until the next
  // press.
  if (detachedClipView_) releaseMouseDownClipView();
  update();
}

// ---------------------------------------------------------------- keys and menu

void TimelineView::keyPressEvent(QKeyEvent* event) {
  const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
  // The order matters: deleteFocusClips() runs only after both permissions. If nothing was
  // deleted, the key goes on to the base class.
  if (deleteKey && canOperation() && delegate_ && delegate_->isPermitDelete() &&
      delegate_->deleteFocusClips()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TimelineView::contextMenuEvent(QContextMenuEvent* event) {
  if (!canOperation()) {
    event->ignore();
    return;
  }
  const QList<ClipView*> clips = arrClipViews_;
  for (ClipView* clip : clips) {
    if (!clip || !clip->rect().contains(clip->mapFromGlobal(event->globalPos()))) continue;
    // exec() runs its own event loop, in which clips may change, so nothing is touched after it.
    // Only the first clip under the pointer is asked, even if it has no menu.
    if (QMenu* menu = clip->menuForEvent(event->globalPos())) menu->exec(event->globalPos());
    return;
  }
}

void TimelineView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A scroll area scrolls by moving its widget, so a move of the canvas inside one means that the
  // visible part has changed.
  if (delegate_ && enclosingScrollArea()) delegate_->timelineViewScrolled(QRectF(visibleRect()));
}

// ---------------------------------------------------------------- move

void TimelineView::clipViewMovingDidStarted() {
  minPosVideoDragView_ = nullptr;
  minPosOtherDragView_ = nullptr;
  minMouseMoveOffset_ = -1;
  qDeleteAll(arrDragfligViews_);
  arrDragfligViews_.clear();

  ClipView* leftmostOther = nullptr;
  std::optional<int> minX;
  for (ClipView* clip : std::as_const(arrClipViews_)) {
    if (!clip || !clip->focus()) continue;
    const QRect frame = clipFrameInCanvas(clip);
    auto* flag = new DragFlagView(frame, this);
    // Later positions are this origin plus one shared offset, so rounding does not add up from
    // move to move.
    flag->setOrignPoint(frame.topLeft());
    flag->setOrignSize(frame.size());
    flag->setDragFlagType(1);
    flag->setTrackType(clip->trackType());
    flag->setPipTrackIndex(clip->piptrackIndex());
    if (isMainTrack(clip->trackType())) {
      auto* marker = new MarkDstView(frame, this);
      marker->hide();
      flag->setMarkDstView(marker);
    }
    arrDragfligViews_.append(flag);
    flag->show();
    flag->raise();
    if (!minPosVideoDragView_) minPosVideoDragView_ = flag;
    if (!isMainTrack(clip->trackType()) &&
        (!leftmostOther || frame.x() < clipFrameInCanvas(leftmostOther).x())) {
      leftmostOther = clip;
      minPosOtherDragView_ = flag;
    }
    if (!minX || frame.x() < *minX) minX = frame.x();
  }
  minMouseMoveOffset_ = minX.value_or(0);

  if (delegate_) {
    if (leftmostOther)
      startMovingTime_ =
          delegate_->timeOfClipView(leftmostOther, clipFrameInCanvas(leftmostOther).x(), {})
              .value_or(0);
    const QList<ClipView*> focused = focusVideoClipViews(arrClipViews_);
    ClipView* first = focused.isEmpty() ? nullptr : focused.first();
    startVideoTrackClipsMovingTime_ =
        delegate_->timeOfClipView(first, first ? clipFrameInCanvas(first).x() : 0, {}).value_or(0);
  }
  // Turned into the smallest allowed mouse offset: if the leftmost selected clip starts at 80, the
  // pointer may go at most 80 pixels left.
  minMouseMoveOffset_ = -minMouseMoveOffset_;

  // The selected main-track clips move as one gap-free block.
  DragFlagView* previous = nullptr;
  for (DragFlagView* flag : std::as_const(arrDragfligViews_)) {
    if (!isMainTrack(flag->trackType())) continue;
    if (previous) {
      // Clips at 100 (width 50) and 300 get origins 100 and 150. The flags themselves move there
      // with the next flushDraggingMovingClipViews().
      flag->setOrignPoint(
          QPoint(previous->orignPoint().x() + previous->width(), flag->orignPoint().y()));
      if (MarkDstView* marker = flag->markDstView()) marker->move(flag->orignPoint());
    }
    previous = flag;
  }
}

// The clips go back first, which undoes the gap of the last pause. Then the flags move, the pause
// timer starts over, and the edges are checked for auto-scroll.
void TimelineView::clipViewsMoving() {
  resetClipViewsToOriginPoint();
  flushDraggingMovingClipViews();
  markDstTimer_->start();
  timelineViewScroll();
}

bool TimelineView::isMarkDstPending() const { return markDstTimer_->isActive(); }

void TimelineView::resetClipViewsToOriginPoint() {
  for (DragFlagView* flag : std::as_const(arrDragfligViews_))
    if (MarkDstView* marker = flag->markDstView()) marker->hide();
  for (ClipView* clip : std::as_const(arrClipViews_))
    if (clip) clip->move(clip->orignRect().topLeft());
}

int TimelineView::dragViewMoveOffsetDistance() const {
  return curMousePoint_.x() - mouseDownPoint_.x();
}

// Adjusts curMousePoint_ so that the flags snap to an edge of another clip or, failing that, to
// the delegate's step. The first flag and clip within range win.
void TimelineView::sortCurrentDraggingPoint() {
  int step = delegate_ ? delegate_->minMovingOffsetDistance().value_or(0) : 0;
  if (step < 0) step = 0;  // no step
  const int snap = std::max(step, 10);
  // With step 8 a press at 103 becomes 96, and a pointer at 130 becomes 128 at the end, so the
  // offset is 32, a whole number of steps.
  if (step > 0) mouseDownPoint_.rx() -= mouseDownPoint_.x() % step;
  if (curMousePoint_.x() - mouseDownPoint_.x() < minMouseMoveOffset_)
    curMousePoint_.setX(mouseDownPoint_.x() + minMouseMoveOffset_);

  const int offset = dragViewMoveOffsetDistance();
  const int downX = mouseDownPoint_.x();
  for (DragFlagView* flag : std::as_const(arrDragfligViews_)) {
    const int ox = flag->orignPoint().x();
    const int l = ox + offset;
    const int w = flag->width();
    for (ClipView* clip : std::as_const(arrClipViews_)) {
      if (!clip || clip == mouseDownClipView_.data()) continue;
      const int cx = clip->orignRect().x();
      const int cw = clip->width();
      // The four tests pair the left and right edges of the flag and the clip. A flag with origin
      // 100 and width 50, dragged by 145, ends at 295; a clip at 300 is 5 away, so the offset
      // becomes 150 and the edges meet.
      if (std::abs(cx - l) <= snap) {
        curMousePoint_.setX(downX + cx - ox);
      } else if (std::abs(cx - l - w) <= snap) {
        curMousePoint_.setX(downX + cx - w - ox);
      } else if (std::abs(cx + cw - l) <= snap) {
        curMousePoint_.setX(downX + cx + cw - ox + 1);
      } else if (std::abs(cx + cw - l - w) <= snap) {
        curMousePoint_.setX(downX + cx + cw - ox - w + 1);
      } else {
        continue;
      }
      // Leaves before the rounding below, which could pull the flag off the edge it has just met.
      return;
    }
  }
  if (step > 0) curMousePoint_.rx() -= curMousePoint_.x() % step;
}

void TimelineView::flushDraggingMovingClipViews() {
  for (DragFlagView* flag : std::as_const(arrDragfligViews_)) flag->raise();
  sortCurrentDraggingPoint();
  const int maxLen = delegate_ ? delegate_->videoTrackLengthPixel().value_or(0) : 0;
  int offset = curMousePoint_.x() - mouseDownPoint_.x();
  std::optional<int> limit;
  for (DragFlagView* flag : std::as_const(arrDragfligViews_)) {
    const int ox = flag->orignPoint().x();
    if (isMainTrack(flag->trackType()) && !limit && maxLen > 0) {
      // The first main-track flag may go no further than the end of the video track: length 500
      // and origin 200 allow an offset of 300.
      if (const int l = maxLen - ox; l >= 0) limit = l;
    }
    if (ox + offset < 0) offset = -ox;  // no flag left of 0
    if (limit) offset = std::min(offset, *limit);
  }
  for (DragFlagView* flag : std::as_const(arrDragfligViews_)) {
    // All flags take the same final offset, so their distances stay as they were set at the start.
    flag->move(flag->orignPoint().x() + offset, flag->orignPoint().y());
    flag->show();
  }
  const QImage image = UIManager::sliceNamedInMain(QStringLiteral("timeline-dragmove_"));
  if (image.isNull()) {
    setCursor(Qt::SizeAllCursor);
  } else {
    const QPixmap pixmap = QPixmap::fromImage(image);
    // The hot spot is given in logical pixels, so the pixel size is divided by the pixel ratio to
    // find the centre.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    setCursor(QCursor(pixmap, int(size.width() / 2), int(size.height() / 2)));
  }
}

// For each main track, finds where the dragged block would land, shifts the clips behind that
// point and places the markers. The clips must be in left-to-right order, because the first match
// ends the search.
void TimelineView::flushClipViewsToMarkDstStatus() {
  markDstTimer_->stop();
  for (TrackView* track : std::as_const(arrTrackViews_)) {
    if (!track || !isMainTrack(track->trackType())) continue;
    const QList<DragFlagView*> flags =
        dragFlagViewsOfTrackType(track->trackType(), track->trackIndex());
    const QList<ClipView*> clips = clipViewsOfTrackType(track->trackType(), track->trackIndex());
    if (flags.isEmpty()) {
      for (ClipView* clip : clips)
        if (clip) clip->move(clip->orignRect().topLeft());
      continue;
    }
    // The span covers all flags on this track, which are treated as one block from left to right.
    int left = flags.first()->x();
    int right = flags.first()->x() + flags.first()->width();
    for (DragFlagView* flag : flags) {
      left = std::min(left, flag->x());
      right = std::max(right, flag->x() + flag->width());
    }
    int shift = -1;
    int insertion = -1;
    int markerX = left;
    for (int i = 0; i < clips.size(); ++i) {
      ClipView* clip = clips.at(i);
      if (!clip) continue;
      const int x = clip->orignRect().x();
      const int w = clip->width();
      // The clip starts inside the block, so it is pushed to the block's end: a block from 100 to
      // 200 and a clip at 150 give a shift of 50.
      if (x > left && x < right) {
        insertion = i;
        shift = right - x;
        break;
      }
      // The block starts in the left half of the clip and goes before it. With a clip at 100 of
      // width 80 and a block from 120 to 180, the marker stands at 100 and the clip moves by 60.
      if (left >= x && x + w / 2.0 >= left) {
        insertion = i;
        markerX = x;
        shift = right - left;
        break;
      }
      // The block starts in the right half and goes after the clip. For the same clip and a block
      // from 150 to 210 the new end is 240; a next clip at 200 moves by 40, while one at 240 or
      // later stays.
      if (left > x + w / 2.0 && x + w >= left) {
        markerX = x + w;
        if (i + 1 < clips.size() && clips.at(i + 1)) {
          const int next = clips.at(i + 1)->orignRect().x();
          const int end = right - left + x + w;
          if (end > next) {
            insertion = i + 1;
            shift = end - next;
          }
        }
        break;
      }
    }
    for (int i = 0; i < clips.size(); ++i) {
      ClipView* clip = clips.at(i);
      if (!clip) continue;
      // Starts from the original place and not the current one, so running this again does not add
      // a second shift.
      QPoint origin = clip->orignRect().topLeft();
      if (insertion >= 0 && i >= insertion) origin.rx() += shift;
      clip->move(origin);
    }
    // The first marker goes to markerX and the others move by the same distance, which keeps their
    // spacing.
    const int dx = markerX - flags.first()->markDstView()->x();
    for (DragFlagView* flag : flags) {
      MarkDstView* marker = flag->markDstView();
      if (marker->parentWidget() != flag->parentWidget()) marker->setParent(flag->parentWidget());
      marker->setGeometry(marker->x() + dx, flag->y(), marker->width(), flag->height());
      marker->show();
    }
  }
}

int64_t TimelineView::dragViewMoveOffsetDistanceTime() {
  // A selected clip outside the main tracks takes precedence; the main-track block is measured
  // only when there is none.
  if (DragFlagView* other = minPosOtherDragView_.data()) {
    if (!delegate_) return 0;
    curMovingTime_ = delegate_->timeOfClipView(nullptr, other->x(), {}).value_or(startMovingTime_);
    return curMovingTime_ - startMovingTime_;
  }
  return dragVideoClipViewMoveOffsetDistanceTime();
}

int64_t TimelineView::dragVideoClipViewMoveOffsetDistanceTime() {
  DragFlagView* flag = minPosVideoDragView_.data();
  if (!flag || !delegate_) return 0;
  curVideoTrackClipsMovingTime_ =
      delegate_->timeOfClipView(nullptr, flag->x(), {}).value_or(startVideoTrackClipsMovingTime_);
  return curVideoTrackClipsMovingTime_ - startVideoTrackClipsMovingTime_;
}

void TimelineView::clipViewsMovingDidEnded() {
  // Both timers stop before the flags are deleted, so no late tick shows markers or moves flags
  // after the move has ended.
  markDstTimer_->stop();
  stopScrollTimer();
  qDeleteAll(arrDragfligViews_);
  arrDragfligViews_.clear();
  minPosVideoDragView_ = nullptr;
  minPosOtherDragView_ = nullptr;
  releaseMouseDownClipView();
}

// ---------------------------------------------------------------- auto-scroll

bool TimelineView::isAutoScrolling() const { return timerScrollTimelineView_->isActive(); }

void TimelineView::stopScrollTimer() {
  timerScrollTimelineView_->stop();
  scrollDirection_ = -1;
}

// Picks a scroll direction when the pointer is near an edge with more canvas beyond it: 0 left, 1
// right, 2 up, 3 down. Later tests override earlier ones, so in a corner the vertical direction
// wins.
void TimelineView::timelineViewScroll() {
  QScrollArea* area = enclosingScrollArea();
  if (!area || !window()) return;
  const QPoint p = lastWindowPos_;
  const QRect s(area->mapTo(window(), QPoint(0, 0)), area->viewport()->size());
  const QRect v = visibleRect();
  int direction = -1;
  int speed = 0;
  // A twentieth of the visible width per tick, but at least 30: a width of 1000 gives 50, and 400
  // gives 30.
  const int horizontalSpeed = std::max(30, v.width() / 20);
  if (p.x() <= s.x() + 30 && v.x() > 0) {
    direction = 0;
    speed = horizontalSpeed;
  }
  if (p.x() >= s.x() + v.width() - 30 && width() > v.x() + v.width()) {
    direction = 1;
    speed = horizontalSpeed;
  }
  if (p.y() <= s.y() + 30 && v.y() > 0) {
    direction = 2;
    speed = 15;
  }
  if (p.y() >= s.y() + s.height() - 45 && height() > v.y() + v.height()) {
    direction = 3;
    speed = 15;
  }
  if (direction < 0) {
    stopScrollTimer();
    return;
  }
  scrollDirection_ = direction;
  scrollSpeed_ = speed;
  // A running timer is left alone, since starting it again on each mouse move would keep putting
  // off the next tick.
  if (!timerScrollTimelineView_->isActive()) timerScrollTimelineView_->start();
}

void TimelineView::scrollTick() {
  QScrollArea* area = enclosingScrollArea();
  if (!area || scrollDirection_ < 0) {
    stopScrollTimer();
    return;
  }
  QScrollBar* bar = scrollDirection_ <= 1 ? area->horizontalScrollBar() : area->verticalScrollBar();
  const int sign = (scrollDirection_ == 0 || scrollDirection_ == 2) ? -1 : 1;
  const int before = bar->value();
  bar->setValue(before + sign * scrollSpeed_);
  // The canvas slides under a pointer that may be still, so the pointer's canvas position moves by
  // the same amount, kept within the canvas. Without this the flags would scroll away from the
  // pointer.
  if (scrollDirection_ <= 1)
    curMousePoint_.setX(
        std::clamp(curMousePoint_.x() + sign * scrollSpeed_, 0, std::max(0, width())));
  else
    curMousePoint_.setY(
        std::clamp(curMousePoint_.y() + sign * scrollSpeed_, 0, std::max(0, height())));
  if (bar->value() == before) stopScrollTimer();  // at the end: nothing more to scroll
  // No mouse event comes from a resting pointer, so the flags are moved from here.
  if (!arrDragfligViews_.isEmpty()) flushDraggingMovingClipViews();
}
