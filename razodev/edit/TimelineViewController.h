#pragma once
// Drives the trim timeline: builds the track and clip views from the timeline
// model (CommonTimeline), lays them out at the ruler's zoom, keeps the
// play-head, the time scale and the preview player in step, and turns the
// views' mouse gestures into model edits (split, delete, ripple trim, lift
// and drop, focus). Its owner, the trim window, hears about it through
// TimelineViewControllerDelegate.
//
// The view tree (view()): a time scale (ScaleAndVernierView) in its own
// scroll area above a horizontally scrolling scroll area whose content is the
// canvas (TimelineView); the time scale follows the canvas's scrolling. The
// time scale hangs out by its margin on both sides, so a time stands at the
// same x on both. The controller owns view() (and deletes it when it goes
// unless its parent deleted it first); the owner only parents and sizes it.
//
// Threads: main thread only. Pictures of the strip are made on the snapshot
// stream's thread (one clip view waits for one at a time; the stream posts
// "ThumbnailDataChanged"); waveform levels are decoded on the plot's thread
// and polled by a 2 s redraw timer. Nothing is decoded while the views are
// rebuilt or laid out.
//
// Times are milliseconds on the timeline; the player takes seconds.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QVariantMap>
#include <cstdint>
#include <mutex>
#include <optional>

#include "ClipViewDelegate.h"
#include "CommonClip.h"
#include "CommonTimelineDelegate.h"
#include "IM_MediaItem.h"
#include "ScaleAndVernierViewDelegate.h"
#include "TimelineViewDelegate.h"

class ClipView;
class CommonTimeline;
class PlayerViewController;

class QScrollArea;
class QTimer;
class QWidget;
class ScaleAndVernierView;
class TimelineRuler;
class TimelineView;
class TimelineViewControllerDelegate;
class TrackView;

inline const QString kTimelineViewDidChangedNotification =
    QStringLiteral("TimelineViewDidChangedNotification");

class TimelineViewController : public QObject,
                               public TimelineViewDelegate,
                               public ClipViewDelegate,
                               public ScaleAndVernierViewDelegate,
                               public CommonTimelineDelegate {
  Q_OBJECT

 public:
  // Height of a track and its clips for track types 0 and 1, and for others.
  static constexpr int kMainTrackHeight = 87;
  static constexpr int kOtherTrackHeight = 26;
  // The play-head marker stands this far left of the play-head's x.
  static constexpr int kSeekMarkerOffset = 4;
  // A focused clip keeps this border on each side for its trim handles.
  static constexpr int kFocusBorder = 8;
  // Mouse times fall on this grid; the shortest clip.
  static constexpr int64_t kTimeGrid = 40;
  // The widest zoom; the scale value shown to the user is this minus the zoom.
  static constexpr double kMaxZoom = 780.0;
  // Height of the time scale strip.
  static constexpr int kScaleHeight = 30;
  // Interval of the waveform redraw timer.
  static constexpr int kRedrawIntervalMs = 2000;
  // The size of one picture of the strip as the clip views ask for it.
  static constexpr QSizeF kThumbImageSize{79, 49};

  // init + awakeFromNib: builds the view tree, becomes the delegate of the
  // canvas, the time scale and the model, enters timeline mode and starts
  // observing the view's size and "ThumbnailDataChanged".
  explicit TimelineViewController(QObject* parent = nullptr);
  ~TimelineViewController() override;

  QWidget* view() const;
  TimelineView* timelineView() const;
  ScaleAndVernierView* scaleAndVernierView() const;
  QScrollArea* scrollView() const;
  QScrollArea* scaleScrollView() const;

  TimelineViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(TimelineViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned
  PlayerViewController* playerCtrl() const;
  void setPlayerCtrl(PlayerViewController* player);  // not owned

  // ---- operations of the trim window ---------------------------------------
  // Starts editing `item`: zoom limits 780/0, model rebuilt, play-head at 0,
  // not changed.
  void resetMediaItem(const IM_MediaItemPtr& item);
  // Ends editing: stops observing, drops the player, stops the redraw timer,
  // empties the redraw queue, frees the item's picture decoder and the
  // model's objects (waveform plot and its thread included).
  void clearOnExit();
  // Zooms so that the whole timeline fills the width (nothing for an empty
  // timeline or a zero-width view).
  void fitTimeline();
  // Narrows the widest zoom to the one that fits the timeline and tells the
  // delegate the new smallest scale value.
  void resetMaxZoomValue();
  // Splits the focused clip at the play-head (pauses a playing player).
  void splitFocusClips();
  // Deletes the focused clips (also the Delete key of the canvas and of a
  // clip view); always handled (true).
  bool deleteFocusClips() override;
  // Rebuilds every view from the model; the leftmost focused clip view.
  ClipView* reloadDataFromTimeline();
  // One image per video clip view (empty for an audio track).
  QList<QImage> clipViewsThumbnailArray() const;
  void setTimelineScaleValue(double value);
  double timelineScaleValue() const;
  CommonTimeline& timelineObj() const;
  void showTimelineNotReloadDates();
  // The player's time (seconds on the trimmed time line) moved.
  void playerChangedProgressTime(double seconds);
  virtual void seekPlayerToPosition(int64_t timeMs, bool isPlay);
  void updatePlayerTrims();
  bool isChanged() const { return bChanged_; }

  // CommonTimelineDelegate: posts "TimelineViewDidChangedNotification"
  // with {"NeedPlay": isPlaying}.
  void commonTimelineDataChanged(bool isPlaying) override;

  // {"position", "duration"} (ms) of the view's clip; 0 and 0 without one.
  QVariantMap focusClipStartTimePositionAndDurationByClipView(ClipView* clipView) const;
  // The focused view with the smallest x, or nullptr.
  static ClipView* MinPositionfocusClipRect(const QList<ClipView*>& clipViews);
  // The view's frame with its track's y when focused, else an empty rectangle.
  QRect focusRectByClipView(ClipView* clipView) const;
  int timeToPixel(int64_t timeMs) override;
  std::optional<QList<ClipView*>> allClipViews() override;
  QList<ClipView*> clipViews() const;

  // ---- rules, public for the trim window and tests --------------------------
  // The ruler time of `pixel` lowered to the 40 ms grid.
  int64_t pixelToModeTime(int pixel) const;
  // Snaps `pixel` to the nearest clip edge within `allowMinDist` pixels (later
  // edges win ties), else pixelToModeTime.
  int64_t findTimeByPositionPixel(int pixel, int allowMinDist,
                                  const QList<ClipView*>& ignoreClipViews) const;
  // The timeline's length, never negative.
  int64_t timelineLength() const;
  int64_t curVernierTime() const { return curVernierTime_; }
  bool clipIsStartMoving() const { return clipIsStartMoving_; }
  ClipView* shiftStartClipView() const;
  ClipView* curGetThumbClipView() const;
  // The model's clip of a view, or null when its index is out of range.
  CommonClipPtr clipOfClipView(ClipView* clipView) const;
  int needDisplayLaterViewCount() const;
  bool isRedrawTimerActive() const;
  // The controller's view is in a parent (the trim window shows it).
  bool isTimelineMode() const;

  // ---- ScaleAndVernierViewDelegate ------------------------------------------
  std::optional<int> minOffSetDistOfVernierMoving() override;
  std::optional<int64_t> maxVernierPosition() override;
  void vernierCurrrentTime(int64_t currentTime, int vernierPosition) override;
  void scaleZoomIsChange(const QPointF& vernierPos, float visiblePosition) override;

  // ---- ClipViewDelegate and TimelineViewDelegate ------------------------------
  void mouseMovedOnClipView(ClipView* clipView, QMouseEvent* event) override;
  void setViewNotResetPreFocusViews(ClipView* clipView, bool focus) override;
  void setFocusView(ClipView* clipView) override;
  void resetAllFocusClipViews() override;
  void clipViewsFocused(ClipView* clipView) override;
  void clipViewsMoving() override;
  void clipViewTrimmingToSeekPlayer(int pixel) override;
  void clipViewTrimmingDidEnded(ClipView* clipView) override;
  std::optional<int> minTrimmingOffsetDistance() override;
  std::optional<int64_t> timeOfClipView(ClipView* clipView, int pixel,
                                        const QList<ClipView*>& ignoreClipViews) override;
  QSizeF drawVideoClipView(QPainter& painter, ClipView* clipView, const QRectF& rect,
                           const QSizeF& thumbImageSize) override;
  void drawAudioClipView(QPainter& painter, ClipView* clipView, const QRectF& rect) override;

  void focusChangedToTimelineView() override;
  void clipViewsMovingDidEnded() override;
  std::optional<int> minMovingOffsetDistance() override;
  std::optional<int> videoTrackLengthPixel() override;
  void timelineViewScrolled(const QRectF& proposedVisibleRect) override;

  // ---- the redraw queue of waveforms without levels yet ---------------------
  void addNeedDisplayLaterView(ClipView* clipView);
  // Removes the view (nullptr: none) and every view that left the canvas.
  void removeDisplayedView(ClipView* clipView);
  void timerToDisplayView();
  void invalidateTimer();
  // "ThumbnailDataChanged": the waiting view's picture is ready.
  void needToFlushClipThumb();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildViews();
  void awakeFromNib();
  void layoutSubviews();
  void observe();
  void stopObserving();
  TimelineRuler* ruler() const;
  static int trackHeightForType(int trackType);
  QRect visibleRect() const;
  void scrollToPoint(int x, int y);
  void setCanvasFirstResponder();

  void needReloadTimelineEx();
  void reloadOnlyClipsFromTimeline();
  ClipView* createClipView(const CommonClipPtr& clip, int clipIndex, int trackType, int trackIndex,
                           TrackView* trackView);
  QRect clipViewFrameByClip(const CommonClipPtr& clip, int trackType) const;
  void applyClipGeometry(ClipView* clipView, const CommonClipPtr& clip);
  void calcAndChangeTimelineViewWidth();
  void windowFrameChanged();
  void enterTimelineMode();
  // The zoom that shows the whole timeline in the width; nullopt when there
  // is no timeline or no width.
  std::optional<double> fittingZoom() const;
  void setFocusFromClipView(ClipView* from, ClipView* to);
  void mirrorFocusToModel(ClipView* clipView, bool resetPreFocus);
  void flushSeekPositionViewPositionWithTime(int64_t timeMs, int pixel);
  void movePlayHeadTo(int64_t timeMs);
  bool isPlayerPlaying() const;
  void pausePlayerIfPlaying();
  bool isClipViewVisible(ClipView* clipView) const;
  void dropWaitingThumbView(bool freeDecoderWhenHidden);

  QPointer<QWidget> view_;
  QPointer<QScrollArea> scaleScrollView_;
  QPointer<QScrollArea> scrollView_;
  QPointer<ScaleAndVernierView> scaleAndVernierView_;
  QPointer<TimelineView> timelineView_;

  TimelineViewControllerDelegate* delegate_ = nullptr;
  QPointer<ClipView> shiftStartClipView_;
  bool clipIsStartMoving_ = false;
  QPointer<PlayerViewController> playerCtrl_;
  int64_t curVernierTime_ = 0;
  QTimer* timer_ = nullptr;
  QList<QPointer<ClipView>> arrNeedDisplayLaterViews_;
  mutable std::mutex condition_;
  QPointer<ClipView> curGetThumbClipView_;
  CommonClipPtr curGetThumbClip_;  // the waiting view's clip, to free its decoder
  IM_MediaItemPtr mediaItem_;      // the item being edited (for its decoder)
  bool bChanged_ = false;
  bool observing_ = false;
  bool inRebuild_ = false;
};
