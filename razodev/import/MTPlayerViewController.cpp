/*
 * Builds the preview's controls and steers one player through a list of items. Opening runs
 * playMediaItem(), loadMediaItem() and clickPlayOrPauseBtn(), then waits for playerDidStartPlay();
 * until that report isLoadingMedia_ keeps the play, step and seek controls off. playerDidStop()
 * decides what follows from two flags: still loading means the item failed, needPlayNext_ means
 * step to the neighbour, and neither means tell the delegate. close() clears both flags to reach
 * that last case. The sync methods read the loading flag and the player's state, so both must be
 * up to date before they are called.
 */
#include "MTPlayerViewController.h"

#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "EngineRecords.h"
#include "HoverButton.h"
#include "IM_Logger.h"
#include "IM_Player.h"
#include "ImageBackgroundView.h"
#include "ImageNamed.h"
#include "MTPlaySliderBar.h"
#include "MTPlayerView.h"
#include "MTPlayerViewControllerDelegate.h"
#include "OVMediaFileInfo.h"
#include "VuvavadorFunctions.h"

namespace {

QImage named(const char* name) { return platform::imageNamed(QString::fromLatin1(name)); }

// The parent owns the button. It takes no keyboard focus, so a click leaves the focus where it
// was.
HoverButton* imageButton(QWidget* parent, const char* normal, const char* down, const QSize& size) {
  auto* button = new HoverButton(parent);
  button->setImage(named(normal));
  button->setAlternateImage(named(down));  // pushed in while held
  button->setFocusPolicy(Qt::NoFocus);
  button->resize(size);
  return button;
}

const QString kZeroTime = QStringLiteral("00:00:00");

// The preview's own layout (the control bar's pictures are drawn to it).
constexpr QSize kViewSize(800, 520);
constexpr QSize kBarSize(420, 72);
constexpr QSize kTimeTextSize(62, 16);
constexpr QSize kStepButtonSize(24, 24);
constexpr QSize kPlayButtonSize(36, 36);

}  // namespace

MTPlayerViewController::MTPlayerViewController(QObject* parent) : QObject(parent) {
  awakeFromNib();
}

MTPlayerViewController::~MTPlayerViewController() {
  // The slider lives on until the view is deleted below, so it must lose its pointer to this
  // controller first.
  if (viewPlaySlider_) viewPlaySlider_->setDelegate(nullptr);
  // The player (and its picture) goes before the view it draws into.
  if (videoPlayer_) videoPlayer_->setDelegate(nullptr);
  videoPlayer_.reset();
  delete view_.data();
}

void MTPlayerViewController::awakeFromNib() {
  view_ = new MTPlayerView();
  view_->resize(kViewSize);

  videoPlayer_ = std::make_unique<IM_Player>();
  // The player draws into the view, so the view has to exist, at its size, before this call.
  videoPlayer_->createPlayerRect(QRect(QPoint(0, 0), view_->size()), view_);
  videoPlayer_->setDelegate(this);

  playCtrView_ = new ImageBackgroundView(view_);
  playCtrView_->resize(kBarSize);
  playCtrView_->setBackgroundImage(named("PlayControlBG"));
  closeButton_ = imageButton(view_, "PlayerClose_normal", "PlayerClose_down", QSize(30, 30));
  connect(closeButton_, &HoverButton::clicked, this, [this] { close(); });

  btnPlayPre_ = imageButton(playCtrView_, "PlayPrev_normal", "PlayPrev_down", kStepButtonSize);
  btnPrevSeek_ = imageButton(playCtrView_, "SeekBack_normal", "SeekBack_down", kStepButtonSize);
  btnPlayOrPause_ = imageButton(playCtrView_, "PlayBtn_normal", "PlayBtn_down", kPlayButtonSize);
  btnForwardSeek_ =
      imageButton(playCtrView_, "SeekForward_normal", "SeekForward_down", kStepButtonSize);
  btnPlayNext_ = imageButton(playCtrView_, "PlayNext_normal", "PlayNext_down", kStepButtonSize);
  connect(btnPlayPre_, &HoverButton::clicked, this, [this] { playPrevMeida(); });
  connect(btnPrevSeek_, &HoverButton::clicked, this, [this] { clickPriviousFrameBtn(); });
  connect(btnPlayOrPause_, &HoverButton::clicked, this, [this] { clickPlayOrPauseBtn(); });
  connect(btnForwardSeek_, &HoverButton::clicked, this, [this] { clickForwardFrameBtn(); });
  connect(btnPlayNext_, &HoverButton::clicked, this, [this] { playNextMedia(); });

  txtPlayTime_ = new QLabel(kZeroTime, playCtrView_);
  txtRemainedTime_ = new QLabel(kZeroTime, playCtrView_);
  for (QLabel* text : {txtPlayTime_, txtRemainedTime_}) {
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(52, 49, 58));
    text->setPalette(palette);
    QFont font = text->font();
    font.setPointSizeF(10);
    text->setFont(font);
    text->resize(kTimeTextSize);
  }
  txtPlayTime_->move(10, 0);
  txtPlayTime_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  txtRemainedTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  viewPlaySlider_ = new MTPlaySliderBar(QRect(0, 0, 200, kTimeTextSize.height()), playCtrView_);
  viewPlaySlider_->setSliderLeftDistance(10);
  viewPlaySlider_->setSliderRightDistance(10);
  viewPlaySlider_->setSliderHeight(6);
  viewPlaySlider_->setSliderBottomDistance(5);
  viewPlaySlider_->setKnobSize(QSizeF(14, 14));
  viewPlaySlider_->setKnobBottomDistance(1);
  viewPlaySlider_->setPlayedSectionImage(named("play_played_bkg"));
  viewPlaySlider_->setSliderImage(named("play_notplayed_bkg"));
  viewPlaySlider_->setKnobImage(named("play_drag_normal"));
  viewPlaySlider_->setDelegate(this);

  layoutControlBar();
  view_->setControlView(playCtrView_);
  view_->setCloseButton(closeButton_);
  view_->addControlView();
  view_->setControlsVisible(false);
  resetData();
}

void MTPlayerViewController::layoutControlBar() {
  // Rows measured up from the bar's bottom edge, placed top-down.
  const int barW = playCtrView_->width(), barH = playCtrView_->height();
  const QRect elapsed = txtPlayTime_->geometry();
  // The text row's bottom edge sits 57 below the bar's top. With a bar of 420 x 72 and texts of 62
  // x 16, timeUp is 15, timeTop is 41, the remaining time starts at x 346, and the slider runs
  // from x 74 with a width of 270.
  const int timeUp = barH - 57;
  const int timeTop = barH - timeUp - elapsed.height();
  txtPlayTime_->move(elapsed.x(), timeTop);
  const int remainingX = barW - elapsed.x() - elapsed.width() - 2;
  txtRemainedTime_->setGeometry(remainingX, timeTop, elapsed.width(), txtRemainedTime_->height());
  const int sliderX = elapsed.x() + elapsed.width() + 2;
  viewPlaySlider_->setGeometry(sliderX,
                               timeTop + (elapsed.height() - viewPlaySlider_->height()) / 2,
                               std::max(0, remainingX - 2 - sliderX), viewPlaySlider_->height());

  // Here 15 + 5 + 16 = 36, so the 24 high buttons have their top at 12 and end 5 above the texts.
  const int rowUp = timeUp + 5 + txtRemainedTime_->height();
  HoverButton* row[] = {btnPlayPre_, btnPrevSeek_, btnPlayOrPause_, btnForwardSeek_, btnPlayNext_};
  int total = 0;
  for (HoverButton* b : row) total += b->width();
  total += 20 * 4;
  // Four 24 wide buttons, one of 36 and four gaps of 20 make 212, so the row starts at x 104 in a
  // 420 wide bar.
  int x = (barW - total) / 2;
  for (HoverButton* b : row) {
    // The 36 high play button goes down by (36 - 24) / 2 = 6: its top is at 6, and both kinds
    // share the centre line at 24.
    int up = rowUp;
    // The play button is centred on the forward button's height.
    if (b == btnPlayOrPause_) up -= (b->height() - btnForwardSeek_->height()) / 2;
    b->move(x, barH - up - b->height());
    x += b->width() + 20;
  }
}

// ---------------------------------------------------------------------------
// Opening items

void MTPlayerViewController::playMediaItem(const IM_MediaItemPtr& item) {
  if (videoPlayer_->isPlay()) videoPlayer_->stop();
  // Also sets needPlayNext_ again, which an earlier close() cleared, so an item that runs to its
  // end moves on to the next.
  resetData();
  if (QWidget* picture = videoPlayer_->playerView()) {
    picture->setGeometry(view_->rect());
    picture->show();
  }
  videoPlayer_->setSilentMode(false);
  videoPlayer_->setTrimsPlayMode(true);
  videoPlayer_->setDecodeVideo(true, true);
  loadMediaItem(item);
}

void MTPlayerViewController::loadMediaItem(const IM_MediaItemPtr& item) {
  // Set first: a stop reported before playback starts must count as a failed open, and the sync
  // methods keep the controls off while it is set.
  isLoadingMedia_ = true;
  view_->setBPlaying_(true);
  startLoading();
  if (!item) {
    cannotPlayCurrentItem();
    return;
  }
  // Recorded before the checks below, so that stepping on from an item that cannot be played
  // starts at its place in the list.
  currentMediaItem_ = item;
  if (videoPlayer_->mediaItem() != item) videoPlayer_->setMediaItem(item);
  const bool videoDisabled = item->encodeParam() && item->encodeParam()->bVideoDisable != 0;
  if (!item->hasVideo() || videoDisabled) {
    IM_Logger::share().info(QStringLiteral("MTPlayerViewController: %1 has no video to preview")
                                .arg(item->mediaPath()));
    cannotPlayCurrentItem();
    return;
  }
  videoPlayer_->setDecodeVideo(true, true);
  // With the player stopped this starts playback. The loading flag stays set, so the button
  // remains a disabled play button until playerDidStartPlay().
  clickPlayOrPauseBtn();
}

void MTPlayerViewController::cannotPlayCurrentItem() {
  // Not started: the spinner goes and the user can step on to another item
  // or close; the play button and the slider stay off.
  isLoadingMedia_ = false;
  stopLoading();
  syncTimeProgress();
  // Has to follow syncTimeProgress(), which enables the slider when the player holds an item, as
  // it does for one without video.
  viewPlaySlider_->setEnabled(false);
  btnPlayOrPause_->setEnabled(false);
  syncOtherControlButton();
}

IM_MediaItemPtr MTPlayerViewController::loadMediaWithPath(const QString& path) {
  if (!QFileInfo::exists(path)) {
    IM_Logger::share().info(QStringLiteral("loadMediaWithPath failed %1 not exist.").arg(path));
    return nullptr;
  }
  IM_MediaItemPtr item;
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid()) return nullptr;
  // Each child file offers its first program; children without programs are skipped. A later
  // success replaces an earlier one, so of three children where the first two give an item, the
  // second one's is returned, and null if none does.
  for (int i = 0; i < info->childFileCount(); ++i) {
    const OVMediaFileInfoPtr child = info->mediafileInfoAtchildFileIndex(i);
    if (!child || child->programInfos().count() == 0) continue;
    if (IM_MediaItemPtr made =
            IM_MediaItem::initMediaItemWithProgramInfo(child->programInfos().itemAtIndex(0), child))
      item = made;
  }
  return item;
}

void MTPlayerViewController::startLoading() { view_->setLoadingHidden(false); }
void MTPlayerViewController::stopLoading() { view_->setLoadingHidden(true); }

// ---------------------------------------------------------------------------
// Controls

void MTPlayerViewController::clickPlayOrPauseBtn() {
  if (!videoPlayer_->mediaItem()) return;
  if (videoPlayer_->isPlay())
    videoPlayer_->pause();
  else if (videoPlayer_->isStop())
    videoPlayer_->play();
  else if (videoPlayer_->isPause())
    videoPlayer_->resume();
  syncPlayOrPauseButton();
}

int MTPlayerViewController::indexOfCurrentItem() const {
  for (int i = 0; i < mediaItems_.size(); ++i)
    if (mediaItems_.at(i) == currentMediaItem_) return i;
  return -1;
}

void MTPlayerViewController::playPrevMeida() { playNeighbour(false); }

void MTPlayerViewController::playNextMedia() { playNeighbour(true); }

void MTPlayerViewController::playNeighbour(bool next) {
  // A step asked for while an item is still opening is ignored, so steps do not pile up.
  if (isLoadingMedia_ || mediaItems_.size() < 2) return;
  isLoadingMedia_ = true;
  btnPlayPre_->setEnabled(false);
  btnPlayNext_->setEnabled(false);
  videoPlayer_->stop();
  // Also let go of the item, so that a list holding one item twice still
  // starts afresh (and the stop report of the old one is dropped).
  videoPlayer_->setMediaItem(nullptr);
  resetData();
  const int count = int(mediaItems_.size());
  // Still finds the old place, since neither resetData() nor releasing the player's item touches
  // currentMediaItem_.
  const int index = indexOfCurrentItem();
  // Wraps at both ends: with three items next goes 0, 1, 2, 0 and previous goes 0, 2, 1, 0. An
  // item not in the list (-1) gives 0 for next and 2 for previous.
  const int to = next ? (index < 0 || index >= count - 1 ? 0 : index + 1) : (index <= 0 ? count - 1 : index - 1);
  loadMediaItem(mediaItems_.at(to));
}

void MTPlayerViewController::clickForwardFrameBtn() { frameSeek(true); }
void MTPlayerViewController::clickPriviousFrameBtn() { frameSeek(false); }

void MTPlayerViewController::frameSeek(bool forward) {
  if (!videoPlayer_->mediaItem()) return;
  const double length = videoPlayer_->length();
  double target = videoPlayer_->realProgressTime() + (forward ? kStepSeconds : -kStepSeconds);
  // Overshooting a length of 60 lands on 59, short of the end. The zero test comes second because
  // a length under 1 makes this negative: 0.5 gives -0.5, then 0.
  if (target > length) target = length - 1;
  if (target < 0) target = 0;
  videoPlayer_->seekRealPlayTime(target);
}

void MTPlayerViewController::close() {
  stopLoading();
  // Cleared so that playerDidStop() below tells the delegate instead of stepping to the next item;
  // resetData() sets it again.
  needPlayNext_ = false;
  // Closed while an item opens is still a close, not an item that failed.
  isLoadingMedia_ = false;
  videoPlayer_->stop();
  // The stop is handled here and now; letting go of the item drops the
  // player's own (queued) report of it, so the delegate hears it once.
  videoPlayer_->setMediaItem(nullptr);
  view_->setBPlaying_(false);
  playerDidStop(videoPlayer_.get());
}

// ---------------------------------------------------------------------------
// Keeping the controls in step

void MTPlayerViewController::resetData() {
  for (HoverButton* b : {btnPlayOrPause_, btnPlayNext_, btnPlayPre_, btnForwardSeek_, btnPrevSeek_})
    b->setEnabled(false);
  viewPlaySlider_->setValue(0);
  viewPlaySlider_->setEnabled(false);
  txtPlayTime_->setText(kZeroTime);
  txtRemainedTime_->setText(kZeroTime);
  isLoadingMedia_ = false;
  needPlayNext_ = true;
}

void MTPlayerViewController::syncTimeProgress() {
  const double length = videoPlayer_->mediaItem() ? videoPlayer_->length() : 0.0;
  viewPlaySlider_->setMaxValue(float(length));
  // Progress reported while an item opens shows as zeros, with the slider off.
  if (isLoadingMedia_ || !videoPlayer_->mediaItem()) {
    viewPlaySlider_->setValue(0);
    txtPlayTime_->setText(kZeroTime);
    txtRemainedTime_->setText(kZeroTime);
    viewPlaySlider_->setEnabled(false);
    return;
  }
  // The upper bound is kept at 0 or more because std::clamp needs low <= high. At length 90 a
  // position of 93 becomes 90, so the remaining time is 0, not negative.
  const double position = std::clamp(videoPlayer_->realProgressTime(), 0.0, std::max(0.0, length));
  viewPlaySlider_->setValue(float(position));
  txtPlayTime_->setText(GetTimeString(position));
  txtRemainedTime_->setText(GetTimeString(length - position));
  viewPlaySlider_->setEnabled(true);
}

void MTPlayerViewController::syncPlayOrPauseButton() {
  // The button shows what a press does: play while nothing plays.
  const bool showsPause = !isLoadingMedia_ && videoPlayer_->isPlay();
  btnPlayOrPause_->setImage(named(showsPause ? "PuaseBtn_normal" : "PlayBtn_normal"));
  btnPlayOrPause_->setAlternateImage(named(showsPause ? "PuaseBtn_down" : "PlayBtn_down"));
  btnPlayOrPause_->setEnabled(!isLoadingMedia_ && videoPlayer_->mediaItem());
}

void MTPlayerViewController::syncOtherControlButton() {
  for (HoverButton* b : {btnPlayNext_, btnPlayPre_, btnForwardSeek_, btnPrevSeek_})
    b->setEnabled(!isLoadingMedia_);
}

// ---------------------------------------------------------------------------
// The player's reports

void MTPlayerViewController::playerDidStartPlay(IM_Player*) {
  IM_Logger::share().info("playerDidStartPlay");
  // Cleared before the sync calls, which would otherwise keep the buttons and the slider off.
  isLoadingMedia_ = false;
  stopLoading();
  syncPlayOrPauseButton();
  syncOtherControlButton();
  syncTimeProgress();
}

void MTPlayerViewController::playerDidChangedProgress(IM_Player*) { syncTimeProgress(); }

void MTPlayerViewController::playerDidStop(IM_Player*) {
  IM_Logger::share().info("playerDidStop");
  // Tested before needPlayNext_, so a failed item waits for the user instead of skipping on
  // through the list.
  if (isLoadingMedia_) {
    // The item stopped before its first picture: it cannot be played.
    cannotPlayCurrentItem();
    return;
  }
  syncPlayOrPauseButton();
  if (needPlayNext_) {
    playNextMedia();
    return;
  }
  if (delegate_) delegate_->playDidStop();
}

void MTPlayerViewController::playerViewDidRecreate(IM_Player*) {
  IM_Logger::share().info("playerViewDidRecreate");
  // The new picture view must not cover the controls.
  view_->addControlView();
}

void MTPlayerViewController::playSliderBarDidStartDragging(PlaySliderBar*) {
  IM_Logger::share().info("player slider Did start dragging");
  videoPlayer_->setSeeking(true);
  if (videoPlayer_->isPlay()) {
    videoPlayer_->pause();
    // Remembers that playback was running, so releasing the knob resumes it; an item already
    // paused stays paused.
    bPauseAndSeek_ = true;
  }
}

void MTPlayerViewController::playSliderBarDidChangeValue(PlaySliderBar*, float value) {
  // The slider's maximum is the item's length, so its value is already a time; each change seeks
  // at once during the drag.
  videoPlayer_->seekVirtualPlayTime(double(value));
}

void MTPlayerViewController::playSliderBarDidStopDragging(PlaySliderBar*) {
  if (bPauseAndSeek_) {
    videoPlayer_->resume();
    bPauseAndSeek_ = false;
  }
  videoPlayer_->setSeeking(false);
  IM_Logger::share().info("player slider Did Stop Dragging");
}
