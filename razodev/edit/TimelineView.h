#pragma once
// The canvas of the trim timeline: the content widget of a horizontally
// scrolling scroll area. It holds one TrackView per track (clip views are
// their children), the play-position line and, while selected clips are
// moved, one DragFlagView per moved clip. It turns the mouse and the keyboard
// into selection (click, rubber band), the ripple move of the selected clips
// with snapping, the make-room preview, auto-scroll and the Delete key. It
// never edits the model: every change goes to its TimelineViewDelegate.
//
// Track views are stacked from the top; clip views and track views let the
// mouse through to the canvas, which dispatches it.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>

class ClipView;
class DragFlagView;
class QScrollArea;
class QTimer;
class SeekTimePositionView;
class TimelineViewDelegate;
class TrackView;

class TimelineView : public QWidget {
  Q_OBJECT
 public:
  // Pixels the pointer must travel from the mouse-down (in x or y) before a drag counts.
  static constexpr int kDragThreshold = 10;
  // Delay of the make-room preview after the last move step.
  static constexpr int kMarkDstDelayMs = 500;
  // Auto-scroll tick.
  static constexpr int kScrollTickMs = 50;

  explicit TimelineView(QWidget* parent = nullptr);
  ~TimelineView() override;

  TimelineViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TimelineViewDelegate* delegate) { delegate_ = delegate; }

  int minHeight() const { return minHeight_; }
  void setMinHeight(int height) { minHeight_ = height; }

  // The controller's track and clip views. The canvas parents the track views
  // (clip views stay children of their track views) and deletes, later, the
  // views a new list no longer holds; callers never delete them. A dropped clip
  // view that the mouse went down on lives on, detached, until the gesture ends.
  const QList<TrackView*>& arrTrackViews() const { return arrTrackViews_; }
  void setArrTrackViews(const QList<TrackView*>& trackViews);
  const QList<ClipView*>& arrClipViews() const { return arrClipViews_; }
  void setArrClipViews(const QList<ClipView*>& clipViews);

  // 1 + for each shown track view: its height + 2.
  int caluTimelineHeightWithTrackViews() const;
  // Lays out the whole canvas.
  void flushViews();
  // Relayout after a resize (track frames) and after a zoom change (track widths).
  void sortTrackViewsFrameWithTimelineViewSize();
  void sortTrackViewsFrameSize();

  SeekTimePositionView* seekPositionView() const { return seekPositionView_; }

  // The move of the selected clips: started by the controller on the first
  // drag of a clip body, one clipViewsMoving() per drag step, the offset read
  // at the end, then clipViewsMovingDidEnded().
  void clipViewMovingDidStarted();
  void clipViewsMoving();
  int64_t dragViewMoveOffsetDistanceTime();
  void clipViewsMovingDidEnded();

  // Inside helpers, public for the controller and tests.
  QList<ClipView*> focusVideoClipViews(const QList<ClipView*>& clipViews) const;
  QList<DragFlagView*> dragFlagViewsOfTrackType(int trackType, int trackIndex) const;
  QList<ClipView*> clipViewsOfTrackType(int trackType, int trackIndex) const;
  int dragViewMoveOffsetDistance() const;
  bool canOperation();

  // State for the controller and tests.
  const QList<DragFlagView*>& arrDragfligViews() const { return arrDragfligViews_; }
  QRect draggingRect() const { return draggingRect_; }
  bool isMouseDownOnClip() const { return isMouseDownOnClip_; }
  ClipView* mouseDownClipView() const { return mouseDownClipView_.data(); }
  QPoint mouseDownPoint() const { return mouseDownPoint_; }
  QPoint curMousePoint() const { return curMousePoint_; }
  QColor backgroundColor() const { return backgroundColor_; }
  bool isAutoScrolling() const;
  bool isMarkDstPending() const;
  // Runs the make-room preview now (normally 0.5 s after the last move step).
  void flushClipViewsToMarkDstStatus();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Scrolling moves the canvas inside its scroll area: tells the delegate.
  void moveEvent(QMoveEvent* event) override;

 private:
  void mouseDown(QMouseEvent* event);
  void mouseDraggedAcction(QMouseEvent* event);
  void mouseUpAcction(QMouseEvent* event);
  void mouseMovedAction(QMouseEvent* event);
  void resetClipViewsToOriginPoint();
  void flushDraggingMovingClipViews();
  void sortCurrentDraggingPoint();
  int64_t dragVideoClipViewMoveOffsetDistanceTime();
  void timelineViewScroll();
  void scrollTick();
  void stopScrollTimer();
  QScrollArea* enclosingScrollArea() const;
  QRect visibleRect() const;
  QRect clipFrameInCanvas(ClipView* clipView) const;
  void rebuildClipViewsOfTracks();
  void releaseMouseDownClipView();

  struct TrackClips {
    QPointer<TrackView> trackView;
    QList<ClipView*> clipViews;
  };

  TimelineViewDelegate* delegate_ = nullptr;
  int minHeight_ = 0;
  QList<TrackView*> arrTrackViews_;
  QList<ClipView*> arrClipViews_;
  QList<TrackClips> arrClipViewsOfTracks_;
  QList<DragFlagView*> arrDragfligViews_;
  SeekTimePositionView* seekPositionView_ = nullptr;
  QColor backgroundColor_;
  QRect draggingRect_;
  QPoint mouseDownPoint_;
  QPoint curMousePoint_;
  bool isMouseDownOnClip_ = false;
  QPointer<ClipView> mouseDownClipView_;
  int minMouseMoveOffset_ = -1;
  int64_t startMovingTime_ = 0;
  int64_t curMovingTime_ = 0;
  int64_t startVideoTrackClipsMovingTime_ = 0;
  int64_t curVideoTrackClipsMovingTime_ = 0;
  QPointer<DragFlagView> minPosVideoDragView_;
  QPointer<DragFlagView> minPosOtherDragView_;
  QTimer* timerScrollTimelineView_ = nullptr;
  QTimer* markDstTimer_ = nullptr;
  int scrollSpeed_ = 0;
  int scrollDirection_ = -1;
  ClipView* detachedClipView_ = nullptr;  // dropped while the mouse was down on it
  ClipView* releasedClipView_ =
      nullptr;  // a detached view whose gesture ended; deleted with the next
  QPoint lastWindowPos_;
  // Mouse tracking of one press.
  bool tracking_ = false;
  bool passedThreshold_ = false;
};
