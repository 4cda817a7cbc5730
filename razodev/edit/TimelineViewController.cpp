/*
 * Builds the trim timeline from the shared CommonTimeline model and turns what the user does on it
 * into model edits and player seeks. Rebuilds run one way: the model's tracks and clips are read,
 * the old views are dropped and new ones are made that refer to their clip by track type, track
 * index and clip index. Trim, move, split and delete change the model and leave the views to be
 * made again from it. The play-head time is kept in curVernierTime_, and the marker, the time
 * scale and the player are brought in line with it. Clip pictures and waveforms may not be ready
 * when painted, so views are repainted later by notification or timer.
 */
#include "TimelineViewController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

#include "AudioClip.h"
#include "ClipView.h"
#include "CommonClip.h"
#include "CommonTimeline.h"
#include "DragFlagView.h"
#include "IM_Logger.h"
#include "IM_SnapshotStreamMgr.h"
#include "IM_WaveformPlot.h"
#include "NotificationCenter.h"
#include "NotificationCenterAdditions.h"
#include "PlayerViewController.h"
#include "ScaleAndVernierView.h"
#include "SeekTimePositionView.h"
#include "TimelineRuler.h"
#include "TimelineView.h"
#include "TimelineViewControllerDelegate.h"
#include "TrackView.h"
#include "UIManager.h"
#include "VideoClip.h"

namespace {

// The rebuild of the views runs under this lock ("reloadDataFromTimeline").
std::recursive_mutex& reloadDataFromTimelineLock() {
  // A function-local static is constructed on first use, whichever thread comes first. It is
  // recursive so that a rebuild which leads back into another rebuild on the same thread does not
  // deadlock on itself.
  static std::recursive_mutex lock;
  return lock;
}

const QColor kCanvasColor(202, 200, 200);
// The waveform's colour: calibrated 0.3255, 0.4078, 0.4667 at 0.6.
const QColor kWaveformColor = QColor::fromRgbF(0.3255f, 0.4078f, 0.4667f, 0.6f);
// Milliseconds per level of the waveform plot.
constexpr int64_t kWaveformSampleMs = 1000 / IM_WaveformPlot::kSamplesPerSecond;

}  // namespace

// ---- life --------------------------------------------------------------------

TimelineViewController::TimelineViewController(QObject* parent) : QObject(parent) {
  // init: no player, no anchor, no drag, not changed.
  playerCtrl_ = nullptr;
  shiftStartClipView_ = nullptr;
  clipIsStartMoving_ = false;
  bChanged_ = false;
  // The views must exist before awakeFromNib(), which uses the canvas and the time scale without
  // testing them.
  buildViews();
  awakeFromNib();
}

// Callbacks are cut off first (notifications, timer, delegates) and the widgets are deleted last,
// so nothing calls into a half-destroyed controller. clearOnExit() may have run before; it leaves
// mediaItem_ empty, and the item is then not released a second time.
TimelineViewController::~TimelineViewController() {
  IM_Logger::share().debug("%s Enter", "TimelineViewController::~TimelineViewController");
  stopObserving();
  invalidateTimer();
  {
    std::lock_guard<std::mutex> lock(condition_);
    arrNeedDisplayLaterViews_.clear();
  }
  CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
  // The model is shared and outlives this object. Its delegate is cleared only while it is still
  // this controller, since another one may have registered itself in the meantime.
  if (model.delegate() == this) model.setDelegate(nullptr);
  if (timelineView_) {
    timelineView_->setDelegate(nullptr);
    for (ClipView* clipView : timelineView_->arrClipViews())
      if (clipView) clipView->setDelegate(nullptr);
  }
  if (scaleAndVernierView_) scaleAndVernierView_->setDelegate(nullptr);
  // Searches the widget tree as well as the canvas's list: a clip view dropped from the list is
  // deleted later, so it can still be a child here and hold this delegate.
  if (view_)
    for (ClipView* clipView : view_->findChildren<ClipView*>()) clipView->setDelegate(nullptr);
  // Whatever clearOnExit did not free yet.
  dropWaitingThumbView(false);
  if (mediaItem_) {
    if (mediaItem_->hasVideo())
      IM_SnapshotStreamMgr::commonSnapshotStreamMgr().UninitThumbDecodeOfMediaItem(mediaItem_);
    if (model.mediaTrack() && model.mediaTrack()->mediaItem() == mediaItem_)
      model.clearAllObjects();
    mediaItem_.reset();
  }
  // The pointer is null if a parent widget has already deleted the view, and deleting null does
  // nothing.
  delete view_.data();
  IM_Logger::share().debug("%s Leave", "TimelineViewController::~TimelineViewController");
}

// Makes the widget tree: a root without a parent, which this object deletes unless a parent widget
// does so first, and in it two scroll areas, one for the time scale and one for the canvas. The
// scale shows no scroll bars of its own because its position is copied from the canvas's
// horizontal bar.
void TimelineViewController::buildViews() {
  auto* root = new QWidget();
  root->setObjectName(QStringLiteral("TimelineViewController"));
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, kCanvasColor);
  root->setPalette(palette);
  view_ = root;

  auto* scaleScroll = new QScrollArea(root);
  scaleScroll->setFrameShape(QFrame::NoFrame);
  scaleScroll->setWidgetResizable(false);
  scaleScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scaleScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scaleScroll->setFocusPolicy(Qt::NoFocus);
  auto* scale = new ScaleAndVernierView();
  scale->resize(scale->width(), kScaleHeight);
  scaleScroll->setWidget(scale);
  scaleScrollView_ = scaleScroll;
  scaleAndVernierView_ = scale;

  auto* scroll = new QScrollArea(root);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* canvas = new TimelineView();
  canvas->resize(1, kMainTrackHeight + 3);
  scroll->setWidget(canvas);
  scrollView_ = scroll;
  timelineView_ = canvas;

  // The time scale follows the canvas's horizontal scrolling.
  connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (scaleScrollView_) scaleScrollView_->horizontalScrollBar()->setValue(value);
  });
  // A new canvas width can change the range and leave the value as it was, and then valueChanged
  // is not emitted. The value is therefore copied again here.
  connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int) {
    if (scaleScrollView_ && scrollView_)
      scaleScrollView_->horizontalScrollBar()->setValue(
          scrollView_->horizontalScrollBar()->value());
  });
  root->resize(600, kScaleHeight + kMainTrackHeight + 30);
  layoutSubviews();
}

void TimelineViewController::awakeFromNib() {
  // The first least height is the one buildViews() gave the canvas;
  // calcAndChangeTimelineViewWidth() replaces it from the scroll area's height.
  timelineView_->setMinHeight(timelineView_->height());
  timelineView_->setDelegate(this);
  scaleAndVernierView_->setDelegate(this);
  CommonTimeline::defaultCommonTimeline().setDelegate(this);
  timer_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(condition_);
    arrNeedDisplayLaterViews_.clear();
  }
  enterTimelineMode();
  observe();
}

void TimelineViewController::observe() {
  // The flag makes both calls repeatable: a second observe() does not register twice, and
  // resetMediaItem() can call it to start again after clearOnExit() has stopped it.
  if (observing_) return;
  observing_ = true;
  if (view_) view_->installEventFilter(this);
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kThumbnailDataChangedNotification,
      [this](const platform::Notification&) { needToFlushClipThumb(); });
}

void TimelineViewController::stopObserving() {
  if (!observing_) return;
  observing_ = false;
  if (view_) view_->removeEventFilter(this);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The scroll areas get their new geometry first, because windowFrameChanged() derives the canvas
// size from them. The event is passed on to the base class and not swallowed here.
bool TimelineViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_.data() && event->type() == QEvent::Resize) {
    layoutSubviews();
    // TimelineFrameChanged: only while the view is placed in a window.
    if (view_->parentWidget()) windowFrameChanged();
  }
  return QObject::eventFilter(watched, event);
}

void TimelineViewController::layoutSubviews() {
  if (!view_ || !scaleScrollView_ || !scrollView_ || !scaleAndVernierView_) return;
  const int margin = std::max(0, scaleAndVernierView_->leftOrRightMargin());
  const int width = view_->width();
  const int height = view_->height();
  scaleScrollView_->setGeometry(0, 0, width, kScaleHeight);
  // The canvas lies inside the time scale's margins, so a time stands at
  // the same x on both.
  scrollView_->setGeometry(margin, kScaleHeight, std::max(0, width - 2 * margin),
                           std::max(0, height - kScaleHeight));
}

// Releases what belongs to the shown item while the controller itself and its widgets live on.
// Once mediaItem_ is empty, a second call finds nothing more to release. resetMediaItem() brings
// the controller back into use; the player has to be set again with setPlayerCtrl().
void TimelineViewController::clearOnExit() {
  IM_Logger::share().debug("%s Enter", "TimelineViewController::clearOnExit");
  stopObserving();
  playerCtrl_ = nullptr;
  invalidateTimer();
  {
    std::lock_guard<std::mutex> lock(condition_);
    arrNeedDisplayLaterViews_.clear();
  }
  dropWaitingThumbView(false);
  // Nothing of the item may outlive the window: its picture stream (and the
  // stream's thread) and the model's track with its waveform plot.
  if (mediaItem_) {
    if (mediaItem_->hasVideo())
      IM_SnapshotStreamMgr::commonSnapshotStreamMgr().UninitThumbDecodeOfMediaItem(mediaItem_);
    CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
    if (model.mediaTrack() && model.mediaTrack()->mediaItem() == mediaItem_)
      model.clearAllObjects();
    mediaItem_.reset();
  }
  IM_Logger::share().debug("%s Leave", "TimelineViewController::clearOnExit");
}

// ---- helpers -------------------------------------------------------------------

TimelineRuler* TimelineViewController::ruler() const {
  return scaleAndVernierView_ ? scaleAndVernierView_->timeLineRuler() : nullptr;
}

int TimelineViewController::trackHeightForType(int trackType) {
  return trackType == 0 || trackType == 1 ? kMainTrackHeight : kOtherTrackHeight;
}

// The shown part in canvas coordinates: the canvas is aligned to the top left, so the scroll bar
// values are its offset. An empty rectangle means there is no scroll area.
QRect TimelineViewController::visibleRect() const {
  if (!scrollView_) return {};
  return QRect(scrollView_->horizontalScrollBar()->value(),
               scrollView_->verticalScrollBar()->value(), scrollView_->viewport()->width(),
               scrollView_->viewport()->height());
}

// QScrollBar limits a value to its own range, so callers may pass a negative x or one past the
// end. For the same reason the canvas must have its final size before this is called, or the
// position is cut to the old range.
void TimelineViewController::scrollToPoint(int x, int y) {
  if (!scrollView_) return;
  scrollView_->horizontalScrollBar()->setValue(x);
  scrollView_->verticalScrollBar()->setValue(y);
}

void TimelineViewController::setCanvasFirstResponder() {
  if (timelineView_) timelineView_->setFocus(Qt::OtherFocusReason);
}

int TimelineViewController::timeToPixel(int64_t timeMs) {
  TimelineRuler* r = ruler();
  return r ? r->timeToPixel(timeMs) : 0;
}

std::optional<QList<ClipView*>> TimelineViewController::allClipViews() { return clipViews(); }

QList<ClipView*> TimelineViewController::clipViews() const {
  return timelineView_ ? timelineView_->arrClipViews() : QList<ClipView*>();
}

// Rounds towards zero to a multiple of kTimeGrid. Were the grid 100 ms, 1234 would give 1200 and
// -50 would give 0. The result is 0 without a ruler.
int64_t TimelineViewController::pixelToModeTime(int pixel) const {
  TimelineRuler* r = ruler();
  if (!r) return 0;
  const int64_t t = r->pixelToTime(pixel);
  return t - t % kTimeGrid;
}

int64_t TimelineViewController::timelineLength() const {
  return std::max<int64_t>(0, CommonTimeline::defaultCommonTimeline().timelineLength());
}

CommonTimeline& TimelineViewController::timelineObj() const {
  return CommonTimeline::defaultCommonTimeline();
}

// Finds the clip by its place in the model and not by a stored pointer. The indexes date from when
// the view was made, so once clips have been added or removed the views must be rebuilt before
// this lookup can be relied on. An index out of range gives null, and callers test for it.
CommonClipPtr TimelineViewController::clipOfClipView(ClipView* clipView) const {
  if (!clipView) return nullptr;
  const CommonClipList clips = CommonTimeline::defaultCommonTimeline().allClipByTrackType(
      clipView->trackType(), clipView->piptrackIndex());
  const int index = clipView->clipIndex();
  if (index < 0 || index >= clips.size()) return nullptr;
  return clips.at(index);
}

bool TimelineViewController::isTimelineMode() const { return view_ && view_->parentWidget(); }

QWidget* TimelineViewController::view() const { return view_.data(); }
TimelineView* TimelineViewController::timelineView() const { return timelineView_.data(); }
ScaleAndVernierView* TimelineViewController::scaleAndVernierView() const {
  return scaleAndVernierView_.data();
}
QScrollArea* TimelineViewController::scrollView() const { return scrollView_.data(); }
QScrollArea* TimelineViewController::scaleScrollView() const { return scaleScrollView_.data(); }
ClipView* TimelineViewController::shiftStartClipView() const { return shiftStartClipView_.data(); }
ClipView* TimelineViewController::curGetThumbClipView() const {
  return curGetThumbClipView_.data();
}

PlayerViewController* TimelineViewController::playerCtrl() const { return playerCtrl_.data(); }

void TimelineViewController::setPlayerCtrl(PlayerViewController* player) { playerCtrl_ = player; }

bool TimelineViewController::isPlayerPlaying() const {
  return playerCtrl_ && playerCtrl_->isPlay();
}

// Does nothing unless the player plays. Otherwise curVernierTime_ holds the stopping time on
// return, so callers must read the play-head after this call and not before. It stays as it was if
// the view is not in a window or the user is dragging the play-head, since
// playerChangedProgressTime() then ignores the report.
void TimelineViewController::pausePlayerIfPlaying() {
  if (!isPlayerPlaying()) return;
  playerCtrl_->playOrPause();
  // The play-head stands where the preview stopped before anything acts on
  // it (Cut cuts there): the player's own report of that place comes later.
  const double stoppedAt = playerCtrl_->progressTime();
  playerChangedProgressTime(stoppedAt);
  // A picture already under way when the pause was taken can still come up
  // after it, one past the play-head: the preview is held at the play-head's
  // own picture, so that what is shown is where Cut cuts.
  if (std::isfinite(stoppedAt))
    seekPlayerToPosition(CommonClip::msFromSeconds(std::clamp(stoppedAt, 0.0, 1e12)), false);
}

// The timeline counts in milliseconds and the player in seconds: 1500 becomes 1.5. Without a
// player this does nothing.
void TimelineViewController::seekPlayerToPosition(int64_t timeMs, bool isPlay) {
  if (playerCtrl_) playerCtrl_->seek(double(timeMs) / 1000.0, isPlay);
}

void TimelineViewController::updatePlayerTrims() {
  if (playerCtrl_) playerCtrl_->updateTrimsInfo();
}

// ---- operations of the trim window ----------------------------------------------

void TimelineViewController::resetMediaItem(const IM_MediaItemPtr& item) {
  // Comes before the item is changed, because the waiting clip belongs to the old one.
  dropWaitingThumbView(false);
  // Setting the same item again keeps its decoder open; only a different item, or null, closes it.
  if (mediaItem_ && mediaItem_ != item && mediaItem_->hasVideo())
    IM_SnapshotStreamMgr::commonSnapshotStreamMgr().UninitThumbDecodeOfMediaItem(mediaItem_);
  mediaItem_ = item;
  // The picture strip's decoder opens while the views are built and shown,
  // not only when the first picture is asked for.
  if (item && item->hasVideo()) {
    QSize size = kThumbImageSize.toSize();
    if (const auto stream =
            IM_SnapshotStreamMgr::commonSnapshotStreamMgr().snapshotStreamOfMediaItem(item, &size))
      stream->prepare();
  }
  observe();
  // Opens the zoom limits fully again, since fitTimeline() and resetMaxZoomValue() narrow the
  // upper one to suit the length of the timeline they were run on.
  scaleAndVernierView_->setLimitMaxZoom(kMaxZoom);
  scaleAndVernierView_->setLimitMinZoom(0.0);
  CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
  model.setDelegate(this);
  if (item)
    model.resetMediaItem(item);
  else
    model.clearAllObjects();
  enterTimelineMode();
  setCanvasFirstResponder();
  // Must stay last: enterTimelineMode() rebuilds the views, and every completed rebuild sets
  // bChanged_ to true.
  bChanged_ = false;
}

// The zoom at which the whole timeline fills the visible width, or nothing when there is no ruler,
// no length or no width to fit into. Callers then leave zoom and limits as they are.
std::optional<double> TimelineViewController::fittingZoom() const {
  TimelineRuler* r = ruler();
  const int64_t length = timelineLength();
  const int width = scrollView_ ? scrollView_->viewport()->width() : 0;
  if (!r || length <= 0 || width <= 0) return std::nullopt;
  double zoom = r->findZoomWithTime(length, width);
  if (zoom < 0) {
    // No band fits: a span too short even for the finest zoom shows at the
    // finest; one too long even for the widest shows at the widest.
    const double pixelsPerFinestUnit = double(width) / (double(length) / 200.0);
    // Decides between the two ends by the pixels a 200 ms unit would get. With a width of 600, a
    // length of 400 ms is 2 units of 300 pixels, above 150, and gives 0.0, the finest. A length of
    // 600000 ms is 3000 units of 0.2 pixels and gives kMaxZoom, the widest.
    zoom = pixelsPerFinestUnit > 150.0 ? 0.0 : kMaxZoom;
  }
  return std::clamp(zoom, 0.0, kMaxZoom);
}

void TimelineViewController::fitTimeline() {
  const std::optional<double> zoom = fittingZoom();
  if (!zoom) return;
  // The limit first, so that a zoom wider than the old limit is taken.
  scaleAndVernierView_->setLimitMaxZoom(*zoom);
  scaleAndVernierView_->changeZoom(*zoom);
  scrollToPoint(0, visibleRect().y());
}

// Moves only the upper limit after the timeline's length has changed and does not ask for a new
// zoom. The delegate is told the limit on its own scale, which runs the other way: with kMaxZoom
// at 780, a limit of 500 is reported as 280.
void TimelineViewController::resetMaxZoomValue() {
  const std::optional<double> zoom = fittingZoom();
  if (!zoom) return;
  scaleAndVernierView_->setLimitMaxZoom(*zoom);
  if (delegate_) delegate_->timelineScaleMinValueChanged(kMaxZoom - *zoom);
}

void TimelineViewController::splitFocusClips() {
  pausePlayerIfPlaying();
  // curVernierTime_ is read after the pause, which may just have moved it to where the player
  // stopped.
  CommonTimeline::defaultCommonTimeline().splitFocusClipsAtPosition(curVernierTime_, false);
  bChanged_ = true;
}

bool TimelineViewController::deleteFocusClips() {
  pausePlayerIfPlaying();
  CommonTimeline::defaultCommonTimeline().deleteFocusClips();
  const int64_t length = timelineLength();
  // Deleting can leave the play-head past the new end: at 9000 with a length now of 6000 it goes
  // to 6000, together with the marker and the player. A play-head still within the timeline stays
  // put.
  if (curVernierTime_ > length) {
    if (scaleAndVernierView_) scaleAndVernierView_->setCurrentTime(length);
    vernierCurrrentTime(length, timeToPixel(length));
  }
  setCanvasFirstResponder();
  bChanged_ = true;
  return true;
}

// Returns the leftmost focused view of the new set, or null when the timeline has no clips. Clip
// view pointers taken before this call are no longer in the canvas's list and must not be kept.
ClipView* TimelineViewController::reloadDataFromTimeline() {
  needReloadTimelineEx();
  return MinPositionfocusClipRect(clipViews());
}

// One image for each clip view of type 0, in the order of the views. A clip without a picture gets
// a placeholder, so the images keep step with those clips. The list is empty when the media
// track's type is 1.
QList<QImage> TimelineViewController::clipViewsThumbnailArray() const {
  QList<QImage> images;
  if (CommonTimeline::defaultCommonTimeline().mediaTrackType() == 1) return images;
  for (ClipView* clipView : clipViews()) {
    if (!clipView || clipView->clipType() != 0) continue;
    const QImage thumb = clipView->imgThumb();
    if (thumb.isNull())
      images.append(UIManager::sliceNamedInIllustration(QStringLiteral("illustration-244_")));
    else
      images.append(thumb.mirrored(true, true));  // turned by 180 degrees
  }
  return images;
}

void TimelineViewController::setTimelineScaleValue(double value) {
  if (!scaleAndVernierView_) return;
  // A value read back from the time scale (780 - zoom) may come back a hair
  // beyond a limit; it still means that limit.
  double zoom = kMaxZoom - value;
  // The subtraction can miss a limit by a rounding error, for example give 500.3000000000001 for a
  // limit of 500.3. Anything within a millionth of a limit is set to exactly that limit.
  for (const double limit :
       {scaleAndVernierView_->limitMinZoom(), scaleAndVernierView_->limitMaxZoom()})
    if (std::abs(zoom - limit) < 1e-6) zoom = limit;
  scaleAndVernierView_->changeZoom(zoom);
}

double TimelineViewController::timelineScaleValue() const {
  TimelineRuler* r = ruler();
  return kMaxZoom - (r ? r->zoom() : 0.0);
}

void TimelineViewController::showTimelineNotReloadDates() {
  if (timelineView_) timelineView_->flushViews();
}

void TimelineViewController::playerChangedProgressTime(double seconds) {
  if (!isTimelineMode() || !timelineView_ || !scaleAndVernierView_) return;
  if (!std::isfinite(seconds)) return;
  // While the user drags the play-head the player's reports do not move it, or the two would pull
  // against each other. The scrolling below still follows the marker.
  if (!scaleAndVernierView_->isMouseDraggingVernier()) {
    // Not a millisecond early for a time a hair below a picture's own (the
    // play-head is where Cut cuts: the picture on show starts the part after).
    const int64_t t = CommonClip::msFromSeconds(std::clamp(seconds, 0.0, 1e12));
    flushSeekPositionViewPositionWithTime(t, timeToPixel(t));
    curVernierTime_ = t;
  }
  const int x = timelineView_->seekPositionView()->x() + kSeekMarkerOffset;
  const QRect visible = visibleRect();
  // Scrolls only when the marker has left the visible part, and then puts it in the middle: with
  // 560 visible pixels and the marker at 700, the new left edge is 700 - 280 = 420.
  if (x < visible.x() || x > visible.x() + visible.width())
    scrollToPoint(x - visible.width() / 2, visible.y());
}

void TimelineViewController::commonTimelineDataChanged(bool isPlaying) {
  IM_Logger::share().info("%s Enter", "TimelineViewController::commonTimelineDataChanged");
  postNotificationNameOnMainThread(kTimelineViewDidChangedNotification, QVariant(),
                                   QVariantMap{{QStringLiteral("NeedPlay"), isPlaying}}, false);
}

// A view without a clip gives zero for both values, so a caller that seeks to the position goes to
// the start of the timeline.
QVariantMap TimelineViewController::focusClipStartTimePositionAndDurationByClipView(
    ClipView* clipView) const {
  const CommonClipPtr clip = clipOfClipView(clipView);
  const qint64 position = clip ? clip->position() : 0;
  const qint64 duration = clip ? clip->duration() : 0;
  return {{QStringLiteral("position"), position}, {QStringLiteral("duration"), duration}};
}

// The comparison is strict, so of two focused views at the same x, on different tracks for
// instance, the one earlier in the list wins. Null entries are skipped, and null is returned when
// nothing is focused.
ClipView* TimelineViewController::MinPositionfocusClipRect(const QList<ClipView*>& clipViews) {
  ClipView* best = nullptr;
  for (ClipView* clipView : clipViews)
    if (clipView && clipView->focus() && (!best || clipView->x() < best->x())) best = clipView;
  return best;
}

// Turns a clip view's frame, which is relative to its track view, into canvas coordinates. Only
// the top is replaced; x is taken over unchanged, which holds as long as track views start at the
// canvas's left edge.
QRect TimelineViewController::focusRectByClipView(ClipView* clipView) const {
  if (!clipView || !clipView->focus()) return {};
  QRect rect = clipView->geometry();
  if (QWidget* track = clipView->parentWidget()) rect.moveTop(track->y());
  return rect;
}

// ---- rebuild ----------------------------------------------------------------------

void TimelineViewController::needReloadTimelineEx() {
  // The full rebuild: it replaces the track and clip views, sizes the canvas, tells the player
  // about the trims and seeks it. Every clip view pointer obtained earlier is out of date
  // afterwards, so callers look their views up again.
  std::lock_guard<std::recursive_mutex> lock(reloadDataFromTimelineLock());
  if (!timelineView_ || !scaleAndVernierView_) return;
  // 1. The distance of the visible area from the top.
  const int top = visibleRect().y();

  // 2. Clear the canvas and the anchor.
  // The canvas lets the old views go (the one a drag is still on lives
  // until the drag ends).
  timelineView_->setArrTrackViews({});
  timelineView_->setArrClipViews({});
  shiftStartClipView_ = nullptr;

  // 3. The canvas width.
  calcAndChangeTimelineViewWidth();

  // 4. One track view per track, one clip view per clip.
  CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
  QList<TrackView*> trackViews;
  QList<ClipView*> newClips;
  int previousType = INT_MIN;
  int trackIndex = 0;
  for (const CommonTrackPtr& track : model.allTrack()) {
    if (!track) continue;
    const int type = track->trackType();
    // Numbers the tracks within each run of equal type: types 0, 0, 1, 2, 2 get indexes 0, 1, 0,
    // 0, 1. Tracks of one type must therefore follow each other in allTrack(), since a type that
    // came back later would start at 0 again. INT_MIN as the first previous type makes the first
    // track start at 0.
    trackIndex = type == previousType ? trackIndex + 1 : 0;
    previousType = type;
    auto* trackView = new TrackView(QRect(0, 0, timelineView_->width(), trackHeightForType(type)),
                                    timelineView_.data());
    trackView->setTrackType(type);
    trackView->setTrackIndex(trackIndex);
    const CommonClipList clips = track->getAllClips();
    QList<ClipView*> trackClips;
    // Runs from the last clip to the first because Qt places a younger sibling on top: where
    // frames overlap, the earlier clip covers the later one. Prepending still leaves the list in
    // clip order, so clips made as 2, 1, 0 are listed as 0, 1, 2.
    for (int i = int(clips.size()) - 1; i >= 0; --i)
      trackClips.prepend(createClipView(clips.at(i), i, type, trackIndex, trackView));
    newClips.append(trackClips);
    trackView->setHidden(false);
    trackViews.append(trackView);
  }

  // 5. Hand them over and lay out.
  timelineView_->setArrTrackViews(trackViews);
  if (!newClips.isEmpty()) timelineView_->setArrClipViews(newClips);
  timelineView_->flushViews();
  // A child widget added to a parent that is already visible stays hidden until it is shown
  // explicitly. This is done after the layout so that the views appear in their place.
  for (ClipView* clipView : newClips) clipView->show();
  updatePlayerTrims();

  // 6. Back to the same distance from the top.
  ClipView* leftmost = MinPositionfocusClipRect(newClips);
  scrollToPoint(visibleRect().x(), top);

  // 7. The play-head stays inside the timeline.
  const int64_t length = timelineLength();
  // An edit may have made the timeline shorter than the play-head's time; marker, time scale and
  // player must not point past the end.
  if (curVernierTime_ > length) {
    curVernierTime_ = length;
    flushSeekPositionViewPositionWithTime(length, timeToPixel(length));
  }
  seekPlayerToPosition(curVernierTime_, false);
  bChanged_ = true;

  // 8. Something is always focused.
  if (!leftmost && !newClips.isEmpty()) {
    // Read before setFocusView(), because that already seeks the player by way of
    // clipViewsFocused().
    const bool wasPlaying = isPlayerPlaying();
    ClipView* first = newClips.first();
    setFocusView(first);
    const CommonClipPtr clip = clipOfClipView(first);
    seekPlayerToPosition(clip ? clip->position() : 0, wasPlaying);
  }
}

// The lighter rebuild: the track views stay and only their clip views are made again. It does not
// lay out the canvas, seek the player or give a clip focus. clipViewsMoving() uses it once the
// dragged clips have been taken out of the model, when focusing another clip would disturb the
// move.
void TimelineViewController::reloadOnlyClipsFromTimeline() {
  std::lock_guard<std::recursive_mutex> lock(reloadDataFromTimelineLock());
  if (!timelineView_) return;
  timelineView_->setArrClipViews({});
  CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
  QList<ClipView*> newClips;
  for (TrackView* trackView : timelineView_->arrTrackViews()) {
    if (!trackView) continue;
    const CommonClipList clips =
        model.allClipByTrackType(trackView->trackType(), trackView->trackIndex());
    QList<ClipView*> trackClips;
    for (int i = int(clips.size()) - 1; i >= 0; --i)
      trackClips.prepend(createClipView(clips.at(i), i, trackView->trackType(),
                                        trackView->trackIndex(), trackView));
    newClips.append(trackClips);
  }
  if (!newClips.isEmpty()) timelineView_->setArrClipViews(newClips);
  for (ClipView* clipView : newClips) clipView->show();
}

QRect TimelineViewController::clipViewFrameByClip(const CommonClipPtr& clip, int trackType) const {
  auto* self = const_cast<TimelineViewController*>(this);
  const int x = self->timeToPixel(clip->position());
  // Both edges are converted and subtracted, instead of converting the duration, so that adjoining
  // clips meet. Were 100 ms one pixel, rounded down, a clip from 190 to 380 would span pixels 1 to
  // 3; its duration of 190 alone would give a width of 1 and leave a gap before the next clip.
  const int right = self->timeToPixel(clip->position() + std::max<int64_t>(0, clip->duration()));
  return QRect(x, 0, std::max(0, right - x), trackHeightForType(trackType));
}

// Places an existing view again after a zoom change, so the view, its focus and its indexes
// survive. The trim limits and the original frame are in pixels too and have to change along with
// the frame.
void TimelineViewController::applyClipGeometry(ClipView* clipView, const CommonClipPtr& clip) {
  const QRect frame = clipViewFrameByClip(clip, clipView->trackType());
  clipView->setGeometry(frame);
  clipView->setOrignRect(frame);
  clipView->setMinLeftTrimPixel(timeToPixel(clip->minLeftTrim()));
  clipView->setMaxRigthTrimPixel(timeToPixel(clip->maxRightTrim()));
}

// The track view becomes the parent and so owns the clip view. Track type, track index and clip
// index together are what clipOfClipView() later uses to find the clip, so they must match the
// clip's place in the model.
ClipView* TimelineViewController::createClipView(const CommonClipPtr& clip, int clipIndex,
                                                 int trackType, int trackIndex,
                                                 TrackView* trackView) {
  const QRect frame = clipViewFrameByClip(clip, trackType);
  auto* clipView = new ClipView(frame, trackView);
  clipView->setDelegate(this);
  // This is the clip's selection, copied from the model. Keyboard focus is a separate matter and
  // goes to the canvas through setCanvasFirstResponder().
  clipView->setFocus(clip->focus());
  clipView->setClipType(clip->clipType());
  clipView->setTrackType(trackType);
  clipView->setClipIndex(clipIndex);
  clipView->setPiptrackIndex(trackIndex);
  clipView->setImgThumb(clip->image());
  clipView->setStartPos(clip->position());
  clipView->setEndPos(clip->position() + clip->duration());
  clipView->setStrName(clip->name());
  clipView->setMinLeftTrimPixel(timeToPixel(clip->minLeftTrim()));
  clipView->setMaxRigthTrimPixel(timeToPixel(clip->maxRightTrim()));
  clipView->setOrignRect(frame);
  return clipView;
}

void TimelineViewController::calcAndChangeTimelineViewWidth() {
  if (!scrollView_ || !timelineView_ || !scaleAndVernierView_) return;
  const int width = std::max(0, scrollView_->viewport()->width());
  const int margin = width / 10;
  // A tenth of the visible width is kept free after the last clip, and the canvas is never
  // narrower than the view. With 600 visible pixels, a timeline of 900 gives 960, and one of 500
  // gives 560, which is raised to 600.
  int canvasWidth = std::max(timeToPixel(timelineLength()) + margin, margin);
  if (width > canvasWidth) canvasWidth = width;
  const int scaleMargin = std::max(0, scaleAndVernierView_->leftOrRightMargin());
  // Leaves room for the two margins added to the time scale below, so that it too stays under Qt's
  // largest widget size.
  canvasWidth = std::clamp(canvasWidth, 0, QWIDGETSIZE_MAX - 2 * scaleMargin - 1);
  // The least height leaves room for the horizontal scroll bar.
  const int scrollBarExtent = std::max(
      11, scrollView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollView_));
  const int minHeight = std::max(0, scrollView_->height() - scrollBarExtent);
  timelineView_->setMinHeight(minHeight);
  timelineView_->resize(canvasWidth,
                        std::max(timelineView_->caluTimelineHeightWithTrackViews(), minHeight));
  // The scale is wider than the canvas by exactly the margins its scroll area has more, so both
  // scroll equally far. With a view 600 wide, margins of 20 and a canvas of 960, that is 960 - 560
  // = 400 and 1000 - 600 = 400, as long as no vertical scroll bar takes up width.
  scaleAndVernierView_->resize(canvasWidth + 2 * scaleMargin, scaleAndVernierView_->height());
  scaleAndVernierView_->update();
}

void TimelineViewController::windowFrameChanged() {
  if (!timelineView_) return;
  const int top = visibleRect().y();
  calcAndChangeTimelineViewWidth();
  timelineView_->sortTrackViewsFrameWithTimelineViewSize();
  scrollToPoint(visibleRect().x(), top);
}

void TimelineViewController::enterTimelineMode() {
  if (!timelineView_ || !scaleAndVernierView_) return;
  scaleAndVernierView_->setCurrentTime(0);
  // Reset before the rebuild, which seeks the player to curVernierTime_ and would otherwise use
  // the time of the timeline shown before.
  curVernierTime_ = 0;
  // The marker's widget starts kSeekMarkerOffset pixels left of the line it stands for. Code that
  // reads the play-head's x from the widget adds the same offset back.
  timelineView_->seekPositionView()->move(-kSeekMarkerOffset, 0);
  scrollToPoint(0, 0);
  needReloadTimelineEx();
  // Repeated after the rebuild so that the delegate's split state is worked out against the clips
  // and the focus now in place.
  flushSeekPositionViewPositionWithTime(0, 0);
  setCanvasFirstResponder();
}

// ---- focus -------------------------------------------------------------------------

void TimelineViewController::mirrorFocusToModel(ClipView* clipView, bool resetPreFocus) {
  // Passes on the focus the view has at this moment, so the view must be changed first and
  // mirrored afterwards.
  CommonTimeline::defaultCommonTimeline().setIndexClipFocus(
      clipView->clipIndex(), clipView->focus(), clipView->trackType(), clipView->piptrackIndex(),
      resetPreFocus);
}

void TimelineViewController::resetAllFocusClipViews() {
  for (ClipView* clipView : clipViews())
    if (clipView) clipView->setFocus(false);
  CommonTimeline::defaultCommonTimeline().resetAllFocusClips();
}

void TimelineViewController::setViewNotResetPreFocusViews(ClipView* clipView, bool focus) {
  if (!clipView) return;
  clipView->setFocus(focus);
  mirrorFocusToModel(clipView, false);
  setCanvasFirstResponder();
}

void TimelineViewController::setFocusFromClipView(ClipView* from, ClipView* to) {
  QList<ClipView*> ordered = clipViews();
  ordered.removeAll(nullptr);
  // Puts the views in track order and then clip order, so a range can run across tracks: from a
  // clip in one track through the rest of it into the next.
  std::stable_sort(ordered.begin(), ordered.end(), [](ClipView* a, ClipView* b) {
    if (a->trackType() != b->trackType()) return a->trackType() < b->trackType();
    if (a->piptrackIndex() != b->piptrackIndex()) return a->piptrackIndex() < b->piptrackIndex();
    return a->clipIndex() < b->clipIndex();
  });
  qsizetype first = ordered.indexOf(from);
  const qsizetype last = ordered.indexOf(to);
  // If the anchor is no longer among the views, the range shrinks to the clicked clip alone.
  if (first < 0) first = last;
  const qsizetype low = std::min(first, last);
  const qsizetype high = std::max(first, last);
  for (qsizetype i = 0; i < ordered.size(); ++i) {
    // Sets every view, not only those in the range, so an earlier selection outside it is cleared.
    // In a track of five, going from clip 3 to clip 1 focuses 1, 2 and 3 and clears 0 and 4. If
    // the target is not in the list, low is -1 and nothing is focused.
    ordered[i]->setFocus(i >= low && i <= high && low >= 0);
    mirrorFocusToModel(ordered[i], false);
  }
}

void TimelineViewController::setFocusView(ClipView* clipView) {
  if (!clipView) return;
  if (clipView->isCommondKeyDown()) {
    // Command toggles this one clip and leaves the others alone; it also becomes the anchor for a
    // later Shift click. If that removes the last focus, clipViewsFocused() gets null and seeks to
    // 0.
    shiftStartClipView_ = clipView;
    clipView->setFocus(!clipView->focus());
    mirrorFocusToModel(clipView, false);
    clipViewsFocused(MinPositionfocusClipRect(clipViews()));
  } else if (clipView->isShiftKeyDown()) {
    // The anchor is set only when there is none, so repeated Shift clicks all stretch from the
    // same clip.
    if (!shiftStartClipView_) shiftStartClipView_ = clipView;
    setFocusFromClipView(shiftStartClipView_, clipView);
    clipViewsFocused(MinPositionfocusClipRect(clipViews()));
  } else {
    shiftStartClipView_ = clipView;
    resetAllFocusClipViews();
    clipView->setFocus(true);
    mirrorFocusToModel(clipView, false);
    clipViewsFocused(clipView);
  }
  setCanvasFirstResponder();
}

void TimelineViewController::clipViewsFocused(ClipView* clipView) {
  const QRect rect = focusRectByClipView(clipView);
  const int x = timelineView_ ? timelineView_->seekPositionView()->x() + kSeekMarkerOffset : 0;
  bool inside = false;
  if (!rect.isEmpty() && x >= rect.x()) {
    const int right = rect.x() + rect.width();
    bool isLast = false;
    if (clipView) {
      const CommonClipList clips = CommonTimeline::defaultCommonTimeline().allClipByTrackType(
          clipView->trackType(), clipView->piptrackIndex());
      isLast = clipView->clipIndex() == clips.size() - 1;
    }
    // A clip's right edge belongs to the next clip: for a clip from pixel 100 to 300, a play-head
    // at 300 is outside. Only the last clip of a track counts its end as inside, because nothing
    // follows it.
    inside = x < right || (x == right && isLast && clipView->focus());
  }
  const bool wasPlaying = isPlayerPlaying();
  if (inside) {
    // With the play-head inside the focused clip the preview stays at its time; otherwise it jumps
    // to the clip's start. Either way the player is told to go on as it was, playing or paused.
    seekPlayerToPosition(curVernierTime_, wasPlaying);
  } else {
    const QVariantMap info = focusClipStartTimePositionAndDurationByClipView(clipView);
    seekPlayerToPosition(info.value(QStringLiteral("position")).toLongLong(), wasPlaying);
  }
}

void TimelineViewController::focusChangedToTimelineView() {
  shiftStartClipView_ = nullptr;
  seekPlayerToPosition(curVernierTime_, false);
}

// ---- play-head -----------------------------------------------------------------------

void TimelineViewController::flushSeekPositionViewPositionWithTime(int64_t timeMs, int pixel) {
  if (!timelineView_ || !scaleAndVernierView_) return;
  SeekTimePositionView* marker = timelineView_->seekPositionView();
  // Moves the marker and the time scale but does not store the time: callers set curVernierTime_
  // themselves, and the player is not touched.
  marker->move(pixel - kSeekMarkerOffset, marker->y());
  timelineView_->update();
  scaleAndVernierView_->setCurrentTime(timeMs);
  const CommonClipPtr selected = CommonTimeline::defaultCommonTimeline().selectedClip();
  // Splitting needs at least one kTimeGrid on each side of the cut. Were that 100 ms, a clip from
  // 1000 to 3000 could be split from 1100 to 2900, both included. Without a focused selected clip
  // it is disabled.
  const bool enabled = selected && selected->focus() &&
                       selected->position() + kTimeGrid <= timeMs &&
                       timeMs <= selected->position() + selected->duration() - kTimeGrid;
  if (delegate_) delegate_->timelineUpdateSplitEnabled(enabled);
}

// Moves the play-head without seeking the player; callers pair it with seekPlayerToPosition()
// where the preview has to follow. vernierCurrrentTime() does both in one call.
void TimelineViewController::movePlayHeadTo(int64_t timeMs) {
  curVernierTime_ = timeMs;
  flushSeekPositionViewPositionWithTime(timeMs, timeToPixel(timeMs));
}

void TimelineViewController::vernierCurrrentTime(int64_t currentTime, int vernierPosition) {
  curVernierTime_ = currentTime;
  flushSeekPositionViewPositionWithTime(currentTime, vernierPosition);
  seekPlayerToPosition(currentTime, false);
}

std::optional<int64_t> TimelineViewController::maxVernierPosition() {
  // The last millisecond inside the timeline rather than its end: 4999 for a length of 5000, and 0
  // for an empty one.
  return std::max<int64_t>(0, timelineLength() - 1);
}

std::optional<int> TimelineViewController::minOffSetDistOfVernierMoving() {
  // When zoomed far out, one grid step can round to 0 pixels. The lower bound of 1 keeps the least
  // step a real distance, here and in the two methods below.
  return std::max(1, timeToPixel(kTimeGrid));
}

std::optional<int> TimelineViewController::minMovingOffsetDistance() {
  return std::max(1, timeToPixel(kTimeGrid));
}

std::optional<int> TimelineViewController::minTrimmingOffsetDistance() {
  return std::max(1, timeToPixel(kTimeGrid));
}

std::optional<int> TimelineViewController::videoTrackLengthPixel() {
  const CommonClipPtr last = CommonTimeline::lastClipOfArray(
      CommonTimeline::defaultCommonTimeline().allClipByTrackType(0, 0));
  return last ? timeToPixel(last->position() + last->duration()) : 0;
}

void TimelineViewController::timelineViewScrolled(const QRectF& proposedVisibleRect) {
  if (scaleScrollView_)
    scaleScrollView_->horizontalScrollBar()->setValue(int(proposedVisibleRect.x()));
}

void TimelineViewController::scaleZoomIsChange(const QPointF& vernierPos, float visiblePosition) {
  if (!timelineView_) return;
  // The width comes first, because the scrolling at the end is limited by the range that follows
  // from it. Clips are placed again in the views they have, with no rebuild, so zooming keeps the
  // selection and the Shift anchor.
  calcAndChangeTimelineViewWidth();
  timelineView_->sortTrackViewsFrameSize();
  for (ClipView* clipView : clipViews()) {
    if (!clipView) continue;
    if (const CommonClipPtr clip = clipOfClipView(clipView)) applyClipGeometry(clipView, clip);
  }
  timelineView_->seekPositionView()->move(int(vernierPos.x()) - kSeekMarkerOffset,
                                          int(vernierPos.y()));
  // Keeps the play-head at the same place on screen: at canvas x 1200, shown 300 pixels from the
  // left, the view scrolls to 900. A visiblePosition of zero or less leaves the scrolling alone.
  if (visiblePosition > 0) scrollToPoint(int(vernierPos.x() - visiblePosition), visibleRect().y());
  if (delegate_) delegate_->timelineScaleValueChanged();
}

// ---- snapping --------------------------------------------------------------------------

int64_t TimelineViewController::findTimeByPositionPixel(
    int pixel, int allowMinDist, const QList<ClipView*>& ignoreClipViews) const {
  // The allowed distance shrinks to that of the best edge so far, so the nearest one wins: for
  // pixel 105 with 9 allowed, an edge at 100 beats one at 112. At equal distance the edge looked
  // at later wins. The answer is that edge's own time from the model, free of pixel rounding.
  int best = allowMinDist;
  std::optional<int64_t> result;
  for (ClipView* clipView : clipViews()) {
    if (!clipView || ignoreClipViews.contains(clipView)) continue;
    const CommonClipPtr clip = clipOfClipView(clipView);
    const int64_t start = clip ? clip->position() : clipView->startPos();
    const int64_t end = clip ? clip->position() + clip->duration() : clipView->endPos();
    const int left = clipView->x();
    const int right = clipView->x() + clipView->width();
    if (std::abs(pixel - left) <= best) {
      result = start;
      best = std::abs(pixel - left);
    }
    if (std::abs(pixel - right) <= best) {
      result = end;
      best = std::abs(pixel - right);
    }
  }
  // With no edge close enough, the time comes from the pixel, rounded down to the grid.
  return result ? *result : pixelToModeTime(pixel);
}

std::optional<int64_t> TimelineViewController::timeOfClipView(
    ClipView* clipView, int pixel, const QList<ClipView*>& ignoreClipViews) {
  if (clipView) {
    const CommonClipPtr clip = clipOfClipView(clipView);
    const int left = clipView->x();
    // Exactly on one of the view's edges, the clip's stored time is returned. Going through the
    // pixel would lose the milliseconds that do not fill one.
    if (pixel == left) return clip ? clip->position() : clipView->startPos();
    if (pixel == left + clipView->width())
      return clip ? clip->position() + clip->duration() : clipView->endPos();
    return pixelToModeTime(pixel);
  }
  // The reach of the snapping is at least 9 pixels; if a grid step is 25 pixels wide, it is 24.
  const int distance = std::max(minMovingOffsetDistance().value_or(0), 10) - 1;
  return findTimeByPositionPixel(pixel, distance, ignoreClipViews);
}

// ---- trim ---------------------------------------------------------------------------------

void TimelineViewController::clipViewTrimmingToSeekPlayer(int pixel) {
  pausePlayerIfPlaying();
  TimelineRuler* r = ruler();
  int64_t t = r ? r->pixelToTime(pixel) : 0;
  // The preview follows the dragged edge to the millisecond, without the grid, but never outside
  // the timeline.
  t = std::clamp<int64_t>(t, 0, timelineLength());
  seekPlayerToPosition(t, false);
  movePlayHeadTo(t);
}

void TimelineViewController::clipViewTrimmingDidEnded(ClipView* clipView) {
  if (!clipView) return;
  CommonTimeline& model = CommonTimeline::defaultCommonTimeline();
  // The drag type and the clip are taken before the model changes and the rebuild below replaces
  // the views. The passed view is not used after that rebuild.
  const int dragType = clipView->dragType();
  const CommonClipPtr clip = clipOfClipView(clipView);
  // A clip shorter than the shortest clip cannot be trimmed at all.
  if (clip && clip->duration() >= kTimeGrid) {
    const int64_t position = clip->position();
    const int64_t duration = clip->duration();
    if (dragType == 3) {
      // The offset is the new end minus the old one, negative when the clip gets shorter. For a
      // clip at 1000 lasting 2000, an edge dropped at 2500 gives -500. Were the grid 100, a drop
      // at 1020 would give -1980, limited to -1900, which leaves the shortest clip.
      const int64_t offset =
          std::max(clipView->curTrimmingTime() - position - duration, kTimeGrid - duration);
      model.rightTrimClip(clip, offset);
    } else if (dragType == 2) {
      // The offset is the new start minus the old one: for a clip at 1000 lasting 2000, a drop at
      // 1400 gives 400. The upper limit keeps one kTimeGrid of the clip. A negative offset takes
      // the start further left.
      const int64_t offset = std::min(clipView->curTrimmingTime() - position, duration - kTimeGrid);
      model.leftTrimClip(clip, offset);
    }
  }
  // Runs even when nothing was trimmed, so that the view goes back to the frame the model gives
  // it.
  needReloadTimelineEx();
  const CommonClipPtr focused = clipOfClipView(MinPositionfocusClipRect(clipViews()));
  const CommonClipPtr anchor = focused ? focused : clip;
  int64_t t = curVernierTime_;
  // The play-head goes to the edge that was dragged: the clip's end after a right trim, its start
  // otherwise. The clip is looked up again after the rebuild, and the one held from before serves
  // only when no focused clip is found.
  if (anchor) t = dragType == 3 ? anchor->position() + anchor->duration() : anchor->position();
  t = std::clamp<int64_t>(t, 0, timelineLength());
  updatePlayerTrims();
  movePlayHeadTo(t);
  seekPlayerToPosition(t, false);
  resetMaxZoomValue();
  if (delegate_) delegate_->timelineUpdateTrimed();
  setCanvasFirstResponder();
  bChanged_ = true;
}

// ---- move -----------------------------------------------------------------------------------

void TimelineViewController::clipViewsMoving() {
  if (!timelineView_) return;
  if (!clipIsStartMoving_) {
    clipIsStartMoving_ = true;
    pausePlayerIfPlaying();
    const QRect visible = visibleRect();
    // The canvas starts its move while the dragged clips still have views. Only then are the views
    // dropped, the focused clips taken out of the model and the remaining ones shown; in another
    // order the canvas would have nothing left to start from.
    timelineView_->clipViewMovingDidStarted();
    timelineView_->setArrClipViews({});
    shiftStartClipView_ = nullptr;
    CommonTimeline::defaultCommonTimeline().removeFocusClipsFromTimeline();
    reloadOnlyClipsFromTimeline();
    // Puts back the position saved before the views were replaced, so the drag does not jump under
    // the pointer.
    scrollToPoint(visible.x(), visible.y());
  }
  timelineView_->clipViewsMoving();
}

void TimelineViewController::clipViewsMovingDidEnded() {
  // Ignores an end without a start, such as a click that never became a drag.
  if (!clipIsStartMoving_ || !timelineView_) return;
  clipIsStartMoving_ = false;
  // The offset must be read before the canvas ends its move, and the model must have the clips
  // back before the rebuild, or they would be missing from the new views.
  const int64_t offset = timelineView_->dragViewMoveOffsetDistanceTime();
  CommonTimeline::defaultCommonTimeline().moveFocusClipsOffSetTime(offset, 0);
  timelineView_->clipViewsMovingDidEnded();
  needReloadTimelineEx();
  if (ClipView* focused = MinPositionfocusClipRect(clipViews())) {
    const CommonClipPtr clip = clipOfClipView(focused);
    const int64_t t = clip ? clip->position() : 0;
    curVernierTime_ = t;
    flushSeekPositionViewPositionWithTime(t, focused->x());
    seekPlayerToPosition(t, false);
  }
  setCanvasFirstResponder();
  bChanged_ = true;
}

void TimelineViewController::mouseMovedOnClipView(ClipView* clipView, QMouseEvent* event) {
  // The clip views let the mouse through: the move this reports is the one
  // the canvas is dispatching right now (handing it back would loop).
  (void)clipView;
  (void)event;
}

// ---- the picture strip -------------------------------------------------------------------------

bool TimelineViewController::isClipViewVisible(ClipView* clipView) const {
  // isVisible() stays true for a view that has merely been scrolled away. Its visible region is
  // cut by its parents, so an empty one means that nothing of it can be seen.
  return clipView && clipView->parentWidget() && clipView->isVisible() &&
         !clipView->visibleRegion().isEmpty();
}

void TimelineViewController::dropWaitingThumbView(bool freeDecoderWhenHidden) {
  // Both are tested because the view pointer turns null by itself when a rebuild deletes the view,
  // while the clip is still held and may have a decoder to release.
  if (!curGetThumbClipView_ && !curGetThumbClip_) return;
  // Every clip shows the same item and shares its decoder and pictures:
  // they are freed only when no clip of the strip is in sight any more (a
  // rebuild or a scroll would otherwise throw away every picture made).
  if (freeDecoderWhenHidden && !isClipViewVisible(curGetThumbClipView_.data())) {
    const QList<ClipView*> views = clipViews();
    const bool stripInSight = std::any_of(views.begin(), views.end(), [&](ClipView* view) {
      return view && view->clipType() == 0 && isClipViewVisible(view);
    });
    if (!stripInSight)
      if (auto video = std::dynamic_pointer_cast<VideoClip>(curGetThumbClip_))
        video->UninitThumbDecode();
  }
  curGetThumbClipView_ = nullptr;
  curGetThumbClip_.reset();
}

// Fills the strip with pictures side by side, each taken at the time of its slot's left edge
// counted from the trimmed start. Pictures that are ready are drawn; the first missing one is
// requested and ends the row, and the remainder is filled below. Returns the picture size used, or
// the size passed in if the view's clip is not a video clip.
QSizeF TimelineViewController::drawVideoClipView(QPainter& painter, ClipView* clipView,
                                                 const QRectF& rect, const QSizeF& thumbImageSize) {
  const auto clip = std::dynamic_pointer_cast<VideoClip>(clipOfClipView(clipView));
  if (!clip) return thumbImageSize;
  const int64_t begin = clip->trimBeginTime();
  // The stream gives the pictures the item's shape at the strip's height.
  QSize size = clip->thumbnailRealSize(thumbImageSize.toSize());
  IM_SnapshotStreamMgr::commonSnapshotStreamMgr().snapshotStreamOfMediaItem(clip->mediaItem(),
                                                                            &size);
  if (size.isEmpty()) size = clip->thumbnailRealSize(thumbImageSize.toSize());
  const int thumbWidth = std::max(1, size.width());

  int x = int(rect.x());
  int end = int(rect.x() + rect.width());
  // A focused clip shows a frame, so pictures keep clear of its border on both sides.
  if (clipView->focus()) {
    x = std::max(x, kFocusBorder);
    end = std::min(end, clipView->width() - kFocusBorder);
  }
  // Slots on a grid of picture widths starting at the border.
  const int offset = x - kFocusBorder;
  // Rounds down to the slot that contains x, also for a negative offset, where C++ division would
  // round up. With a border of 3 and pictures 80 wide, x = 100 gives slot 83 and x = 0 gives -77;
  // plain division would start at 3 and leave the first pixels empty.
  x = kFocusBorder +
      (offset >= 0 ? offset / thumbWidth : -((-offset + thumbWidth - 1) / thumbWidth)) * thumbWidth;

  // A waiting view that went out of sight frees its decoder.
  if (curGetThumbClipView_ || curGetThumbClip_)
    if (!isClipViewVisible(curGetThumbClipView_.data())) dropWaitingThumbView(true);

  const int bottom = int(rect.y() + rect.height());
  QImage last;
  while (x < end) {
    if (x + thumbWidth <= int(rect.x())) {  // wholly left of the rectangle
      x += thumbWidth;
      continue;
    }
    // A slot that begins left of the clip's own edge (the grid starts at the
    // focus border) shows the clip's first picture, not one from before it.
    const int64_t time = std::max<int64_t>(0, pixelToModeTime(x)) + begin;
    QImage image = clip->thumbnailOfTime(time, size, clip->duration(), false);
    if (image.isNull()) {
      // Only one view at a time waits for a picture made on the stream's thread.
      if (!curGetThumbClipView_ || curGetThumbClipView_ == clipView) {
        // Asks for the picture and ignores the result. When the thumbnail notification arrives,
        // needToFlushClipThumb() ends the wait and repaints the strip, and this slot is tried
        // again.
        clip->thumbnailOfTime(time, size, clip->duration(), true);
        curGetThumbClipView_ = clipView;
        curGetThumbClip_ = clip;
      }
      break;
    }
    // The last slot is cut and not squeezed: with 40 pixels left of an 80 pixel picture, its left
    // half is drawn.
    const int width = std::min(end - x, size.width());
    painter.drawImage(QRect(x, bottom - image.height(), width, size.height()), image,
                      QRect(0, 0, width, size.height()));
    last = image;
    // Steps by at least one pixel, so the loop ends whatever width the picture has.
    x += std::max(1, image.width());
  }

  // The rest shows the last picture (or the clip's badge), cut from its middle.
  QImage filler = last.isNull() ? clip->image() : last;
  // Only the clip's own badge is scaled; a picture from the strip is drawn at the size it has.
  if (!filler.isNull() && filler.size() != size && last.isNull())
    filler = filler.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  if (!filler.isNull()) {
    while (x < end) {
      const int width = std::min(end - x, size.width());
      const int height = size.height();
      // Centres the cut: for a filler 80 wide and 40 pixels left to fill, the source starts at 20.
      const QRect source(int((filler.width() - width) * 0.5), int((filler.height() - height) * 0.5),
                         width, height);
      painter.drawImage(QRect(x, bottom - height, width, height), filler, source);
      x += std::max(1, width);
    }
  }
  return QSizeF(size);
}

void TimelineViewController::needToFlushClipThumb() {
  // Ending the wait comes first, because a waiting view keeps the others from asking for pictures.
  // The repaint then lets the next missing picture be requested, and so the strip fills up one
  // request at a time.
  if (curGetThumbClipView_ || curGetThumbClip_) dropWaitingThumbView(true);
  if (timelineView_) timelineView_->update();
  for (ClipView* clipView : clipViews())
    if (clipView && clipView->clipType() == 0) clipView->update();
}

// ---- the waveform -------------------------------------------------------------------------------

void TimelineViewController::drawAudioClipView(QPainter& painter, ClipView* clipView,
                                               const QRectF& rect) {
  const auto clip = std::dynamic_pointer_cast<AudioClip>(clipOfClipView(clipView));
  TimelineRuler* r = ruler();
  if (!clip || !r) return;
  const int64_t begin = clip->trimBeginTime();
  const int x0 = int(rect.x());
  const int end = int(rect.x() + rect.width());
  // Clip times are 64 bit, but the level lookup takes int, so the end is limited to INT_MAX.
  const int64_t endTime = std::min<int64_t>(pixelToModeTime(end) + begin, INT_MAX);
  if (rect.width() <= 0 || rect.height() <= 0 || endTime <= 0) {
    removeDisplayedView(clipView);  // nothing to draw now or later
    return;
  }
  // The levels from a little before the rectangle's left edge (on the
  // plot's own grid) to its right edge.
  const int64_t leftTime = r->pixelToTime(x0);
  const int64_t twoPixels = r->pixelToTime(2);
  int64_t startTime =
      std::max<int64_t>(0, leftTime + begin - std::max<int64_t>(twoPixels, kWaveformSampleMs));
  // Rounds down to the start of a level, so that neighbouring rectangles read the same levels.
  // With a trimmed start of 5000, a left edge at 2010, two pixels worth 40 ms and levels of 50 ms,
  // the time is 2010 + 5000 - 50 = 6960, rounded to 6950.
  startTime -= startTime % kWaveformSampleMs;
  const QList<int> samples =
      clip->audioSampleDataFromStartTime(int(std::min(startTime, endTime)), int(endTime));
  // No levels has two meanings. If the plot is finished there will never be any here, and the view
  // leaves the redraw queue; otherwise it is queued and the timer repaints it until levels arrive.
  if (samples.isEmpty()) {
    const std::shared_ptr<IM_WaveformPlot> plot = clip->waveformPlot();
    if (plot && plot->isFinished())
      removeDisplayedView(clipView);  // the plot has nothing for this range and never will
    else
      addNeedDisplayLaterView(clipView);
    return;
  }
  removeDisplayedView(clipView);

  // Milliseconds per level, in floating point: the levels may be finer than
  // a millisecond, and a truncated step would misplace every level after
  // the first.
  const qsizetype count = samples.size();
  const double perSample = std::max(1e-6, double(endTime - startTime) / double(count));
  const double group = std::max(double(twoPixels), perSample);
  // As many levels as fit in two pixels are joined into one point: with two pixels worth 40 ms and
  // 10 ms per level, that is 4. When a level is wider than two pixels, each one is its own point.
  const qsizetype perGroup = std::max<qsizetype>(1, qsizetype(group / perSample));
  const int tailStep = double(twoPixels) > perSample
                           ? 2
                           : std::max(1, timeToPixel(int64_t(std::llround(perSample))));

  // Despite its name this is the y of the rectangle's lower edge, from which the waveform rises; y
  // grows downwards in Qt.
  const double top = rect.y() + rect.height();
  const double height = std::max(0, int(rect.height() - 8));
  // Maps a level from 0 to 255 onto the height with 4 pixels free above and below. In a rectangle
  // 72 high, level 0 lies 4 pixels above the lower edge and level 255 lies 68 above it.
  auto level = [&](int sample) { return top - (double(sample) * height / 255.0 + 4.0); };

  QPainterPath path;
  double x = x0 + 0.5;
  path.moveTo(x, top - 4);
  int lastSample = 0;
  for (qsizetype i = 0; i < count; i += perGroup) {
    const double groupTime = double(startTime) + double(i) * perSample - double(begin);
    // Skips the levels that were read only as a lead-in before the left edge.
    if (groupTime < double(leftTime)) continue;
    int peak = 0;
    for (qsizetype j = i; j < std::min(count, i + perGroup); ++j)
      peak = std::max(peak, samples.at(j));
    path.lineTo(x, level(peak));
    lastSample = peak;
    x = timeToPixel(int64_t(std::llround(groupTime)));
    if (x >= end) break;
  }
  // Covers what is left up to the right edge when the levels stop short of it, looking up the
  // level for each pixel's time. The clamp repeats the last level beyond the end of the list.
  for (int tx = int(x); tx < end; tx += tailStep) {
    const double time = double(r->pixelToTime(tx) + begin - startTime);
    const qsizetype index = std::clamp<qsizetype>(qsizetype(time / perSample), 0, count - 1);
    lastSample = samples.at(index);
    path.lineTo(tx, level(lastSample));
  }
  const double right = rect.x() + rect.width();
  path.lineTo(right, level(lastSample));
  path.lineTo(right, top - 4);
  path.closeSubpath();

  painter.save();
  painter.setPen(QPen(kWaveformColor, 1));
  painter.setBrush(kWaveformColor);
  painter.drawPath(path);
  painter.restore();
}

// ---- the redraw queue
// ------------------------------------------------------------------------------

void TimelineViewController::addNeedDisplayLaterView(ClipView* clipView) {
  if (!clipView) return;
  {
    std::lock_guard<std::mutex> lock(condition_);
    // A view is listed once however often it is painted while it waits.
    if (!arrNeedDisplayLaterViews_.contains(clipView)) arrNeedDisplayLaterViews_.append(clipView);
  }
  // A running timer is left to its next tick: firing it now, from inside the
  // view's own painting, would repaint the view at once in a loop.
  if (timer_) return;
  // One timer serves the whole queue. It keeps running until removeDisplayedView() finds the queue
  // empty.
  timer_ = new QTimer(this);
  timer_->setInterval(kRedrawIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TimelineViewController::timerToDisplayView);
  timer_->start();
}

// Takes a view off the queue; null only tidies it. Either way, entries whose view was deleted or
// is no longer on the canvas go too, so views replaced by a rebuild cannot keep the timer running.
void TimelineViewController::removeDisplayedView(ClipView* clipView) {
  bool empty = false;
  {
    std::lock_guard<std::mutex> lock(condition_);
    if (clipView) arrNeedDisplayLaterViews_.removeAll(clipView);
    const QList<ClipView*> live = clipViews();
    arrNeedDisplayLaterViews_.removeIf(
        [&](const QPointer<ClipView>& view) { return !view || !live.contains(view.data()); });
    empty = arrNeedDisplayLaterViews_.isEmpty();
  }
  // The timer is stopped after the lock is released; the answer was taken while the list was still
  // locked.
  if (empty) invalidateTimer();
}

void TimelineViewController::timerToDisplayView() {
  removeDisplayedView(nullptr);
  QList<QPointer<ClipView>> views;
  {
    std::lock_guard<std::mutex> lock(condition_);
    // Works on a copy, so the lock is not held while the views are touched. Their painting comes
    // back to add or remove entries, and this mutex cannot be locked twice by one thread.
    views = arrNeedDisplayLaterViews_;
  }
  for (const QPointer<ClipView>& view : views)
    if (view) view->update();
}

void TimelineViewController::invalidateTimer() {
  if (!timer_) return;
  timer_->stop();
  // Deleted later and not at once, because this can run inside the timer's own timeout:
  // timerToDisplayView() tidies the queue and stops the timer when nothing is left. Clearing the
  // pointer lets the next waiting view start a new one.
  timer_->deleteLater();
  timer_ = nullptr;
}

int TimelineViewController::needDisplayLaterViewCount() const {
  std::lock_guard<std::mutex> lock(condition_);
  return int(arrNeedDisplayLaterViews_.size());
}

bool TimelineViewController::isRedrawTimerActive() const { return timer_ && timer_->isActive(); }
