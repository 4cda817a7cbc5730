/*
 * Runs a preview player: a source pane, an effect pane, a control strip and a floating full-screen
 * bar around one engine. The engine exists only after initPlayerWithOptionHeight().
 * resetMediaItem() sets isLoadingMedia_, which holds back item changes, engine seeks and progress
 * reports until playerDidStartPlay() clears it. Buttons, keys and bars drive the engine, its
 * reports return through the delegate methods, and progress then goes to both bars and the owner
 * in a posted call. Seeks go through seekEngine(), which may show a quick picture first and leave
 * the exact one to finishScrub().
 */
#include "PlayerViewController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonClip.h"
#include "CommonFunUI.h"
#include "EditBackgroundView.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "ImageNamed.h"
#include "MGHoverButton.h"
#include "MainThread.h"
#include "MediaItemExtended.h"
#include "MusicCoverImageView.h"
#include "OTDataColleciton.h"
#include "Paths.h"
#include "PlayerBackgroundView.h"
#include "PlayerProgressView.h"
#include "UIManager.h"
#include "UserDefaults.h"

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 400;
// The floating bar of full screen.
constexpr int kFullBarWidth = 520;
constexpr int kFullBarHeight = 44;
constexpr int kFullBarBottom = 50;
constexpr int kFullBarHideMs = 5000;
// Seeks that come closer together than this are a drag: each shows the
// nearest key picture at once, and the exact picture follows once the drag
// rests for kScrubSettleMs.
constexpr qint64 kScrubGapMs = 120;
constexpr int kScrubSettleMs = 90;
// The cover of an item without pictures.
constexpr int kCoverWidth = 300;
constexpr int kCoverHeight = 240;

const QString kMainAtlas = QStringLiteral("MainSlice");

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

// Milliseconds of a bar from seconds (truncated towards zero, never below 0;
// a time a hair below a whole millisecond counts as that millisecond).
int64_t barMs(double seconds) {
  // An infinite time counts as unknown and gives 0; only finite values reach the cap below.
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  // Far beyond any media (about 31,000 years), and inside int64_t.
  constexpr double kMaxSeconds = 1e12;
  return CommonClip::msFromSeconds(std::min(seconds, kMaxSeconds));
}

MGHoverButton* makeButton(QWidget* parent, const QString& name) {
  auto* button = new MGHoverButton(parent);
  button->setObjectName(name);
  button->setImageName(kMainAtlas);
  // A click on a button must not take the keyboard focus from the picture surface, which handles
  // the arrow, space and escape keys.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Image and alternate image of a button, and its size from the image.
void setButtonSlices(MGHoverButton* button, const QString& image, const QString& alternate) {
  button->setNormalSliceName(image);
  button->setHoverSliceName(alternate);
  button->setDownSliceName(alternate);
  // The button takes the image's size in device-independent units: 48 x 48 pixels at a pixel ratio
  // of 2 make a 24 x 24 button. A missing or empty slice falls back to 24 x 24, so the button can
  // still be clicked. Positions worked out before this call may no longer fit.
  const QImage slice = UIManager::sliceNamedInMain(image);
  const QSize size = slice.isNull() ? QSize(24, 24) : (slice.deviceIndependentSize().toSize());
  button->resize(size.isEmpty() ? QSize(24, 24) : size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

PlayerViewController::PlayerViewController(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlayerViewController"));
  // Comes before buildViews(), which already looks up slices for the buttons.
  UIManager::ensureRegistered();
  buildViews();
  resize(kDefaultWidth, kDefaultHeight);
  // Called directly because Qt holds back the resize event of a widget that is not yet shown.
  layoutViews();
}

void PlayerViewController::buildViews() {
  sourcePlayerView_ = new EditBackgroundView(this);
  sourcePlayerView_->setObjectName(QStringLiteral("sourcePlayerView"));
  sourcePlayerView_->setBackgroundColor(Qt::black);
  sourcePlayerView_->hide();  // shown in edit mode
  effectPlayerView_ = new EditBackgroundView(this);
  effectPlayerView_->setObjectName(QStringLiteral("effectPlayerView"));
  effectPlayerView_->setBackgroundColor(Qt::black);
  effectPlayerView_->setDelegate(this);

  // The surface is a child of the effect pane for now; playerFullScreenChange() moves it into a
  // window of its own and back.
  effect2PlayerView_ = new PlayerBackgroundView(effectPlayerView_);
  effect2PlayerView_->setObjectName(QStringLiteral("effect2PlayerView"));
  effect2PlayerView_->setDelegate(this);
  effect2PlayerView_->setNeedFullScreenMode(true);

  // The control strip: laid over the bottom band of the effect pane.
  optionPlayerView_ = new EditBackgroundView(effectPlayerView_);
  optionPlayerView_->setObjectName(QStringLiteral("optionPlayerView"));
  optionPlayerView_->setBackgroundColor(QColor(0, 0, 0, 128));
  optionPlayerView_->setDelegate(this);
  btnForPlay_ = makeButton(optionPlayerView_, QStringLiteral("btnForPlay"));
  btnForBack_ = makeButton(optionPlayerView_, QStringLiteral("btnForBack"));
  btnForNext_ = makeButton(optionPlayerView_, QStringLiteral("btnForNext"));
  btnForBackFrame_ = makeButton(optionPlayerView_, QStringLiteral("btnForBackFrame"));
  btnForNextFrame_ = makeButton(optionPlayerView_, QStringLiteral("btnForNextFrame"));
  btnForSnapshot_ = makeButton(optionPlayerView_, QStringLiteral("btnForSnapshot"));
  btnFullScreen_ = makeButton(optionPlayerView_, QStringLiteral("btnFullScreen"));
  progressBar_ = new PlayerProgressView(optionPlayerView_);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setDelegate(this);
  progressBar_->resize(200, 20);

  // The floating bar of full screen (shown on the surface while in it).
  optionFullScreenPlayerView_ = new BackgroundView(effect2PlayerView_);
  optionFullScreenPlayerView_->setObjectName(QStringLiteral("optionFullScreenPlayerView"));
  optionFullScreenPlayerView_->setBackgroundColor(QColor::fromRgbF(0.1608f, 0.1608f, 0.1608f, 0.8f),
                                                  false);
  optionFullScreenPlayerView_->setBoundsToMask(15);
  optionFullScreenPlayerView_->setCornerRadius(3.0f);
  optionFullScreenPlayerView_->resize(kFullBarWidth, kFullBarHeight);
  optionFullScreenPlayerView_->hide();
  btnFullForPlay_ = makeButton(optionFullScreenPlayerView_, QStringLiteral("btnFullForPlay"));
  btnFullForBack_ = makeButton(optionFullScreenPlayerView_, QStringLiteral("btnFullForBack"));
  btnFullForNext_ = makeButton(optionFullScreenPlayerView_, QStringLiteral("btnFullForNext"));
  btnFullForBackFrame_ =
      makeButton(optionFullScreenPlayerView_, QStringLiteral("btnFullForBackFrame"));
  btnFullForNextFrame_ =
      makeButton(optionFullScreenPlayerView_, QStringLiteral("btnFullForNextFrame"));
  btnExitScreen_ = makeButton(optionFullScreenPlayerView_, QStringLiteral("btnExitScreen"));
  fullProgressBar_ = new PlayerProgressView(optionFullScreenPlayerView_);
  fullProgressBar_->setObjectName(QStringLiteral("fullProgressBar"));
  fullProgressBar_->setDelegate(this);
  fullProgressBar_->resize(200, 20);
  fullBarHideTimer_ = new QTimer(this);
  fullBarHideTimer_->setSingleShot(true);
  fullBarHideTimer_->setInterval(kFullBarHideMs);
  connect(fullBarHideTimer_, &QTimer::timeout, this, [this] { hideFullScreenControllerView(); });

  scrubTimer_ = new QTimer(this);
  scrubTimer_->setSingleShot(true);
  scrubTimer_->setInterval(kScrubSettleMs);
  connect(scrubTimer_, &QTimer::timeout, this, [this] { finishScrub(); });

  // Each action is bound to the strip's button and its twin on the full-screen bar, so both behave
  // alike.
  for (MGHoverButton* b : {btnForBack_, btnFullForBack_})
    b->setAction([this](QObject*) { back(); });
  for (MGHoverButton* b : {btnForNext_, btnFullForNext_})
    b->setAction([this](QObject*) { next(); });
  for (MGHoverButton* b : {btnForBackFrame_, btnFullForBackFrame_})
    b->setAction([this](QObject*) { backFrame(); });
  for (MGHoverButton* b : {btnForNextFrame_, btnFullForNextFrame_})
    b->setAction([this](QObject*) { nextFrame(); });
  for (MGHoverButton* b : {btnForPlay_, btnFullForPlay_})
    b->setAction([this](QObject*) { playOrPause(); });
  btnForSnapshot_->setAction([this](QObject*) { snapshot(); });
  btnFullScreen_->setAction([this](QObject*) { fullScreen(); });
  btnExitScreen_->setAction([this](QObject*) { exitFullScreen(); });

  btnForSnapshot_->hide();
  for (MGHoverButton* b : {btnForBack_, btnForBackFrame_, btnFullForBack_, btnFullForBackFrame_})
    setButtonSlices(b, QStringLiteral("Slice-picture-364_"), QStringLiteral("Slice-picture-364_"));
  for (MGHoverButton* b : {btnForNext_, btnForNextFrame_, btnFullForNext_, btnFullForNextFrame_})
    setButtonSlices(b, QStringLiteral("Slice-picture-366_"), QStringLiteral("Slice-picture-366_"));
  setButtonSlices(btnFullScreen_, QStringLiteral("Slice-picture-212_"),
                  QStringLiteral("Slice-picture-208_"));
  setButtonSlices(btnExitScreen_, QStringLiteral("Slice-picture-633_"),
                  QStringLiteral("Slice-picture-629_"));
  // There is no engine yet, so isPlay() answers false and the buttons start with their play
  // images.
  updateBtnState();
}

// The order matters. Delegates of the panes and bars go first, then full screen is left, then the
// window, the engine and the cover are deleted, so that nothing calls back into a controller that
// is partly taken down.
PlayerViewController::~PlayerViewController() {
  IM_Logger::share().info("%s Enter", __func__);
  effectPlayerView_->setDelegate(nullptr);
  optionPlayerView_->setDelegate(nullptr);
  progressBar_->setDelegate(nullptr);
  fullProgressBar_->setDelegate(nullptr);
  // The surface leaves full screen while its delegate can still answer.
  if (effect2PlayerView_->isFullScreenMode()) effect2PlayerView_->playerExitFullScreenMode();
  effect2PlayerView_->setDelegate(nullptr);
  // Leaving full screen has put the surface back under the effect pane. Deleting the window while
  // it was still the parent would delete the surface too.
  delete fullScreenWindow_.data();
  if (effectPlayer_) {
    // Both delegates are cleared before the item is taken away, so that reports caused by that no
    // longer arrive here.
    effectPlayer_->setDelegate(nullptr);
    effectPlayer_->setEffectDelegate(nullptr);
    effectPlayer_->setEffectPlayerCoverView(nullptr);
    if (effectPlayer_->mediaItem()) effectPlayer_->setMediaItem(nullptr);
    // Created without a parent, so no QObject tree deletes it.
    delete effectPlayer_;
    effectPlayer_ = nullptr;
  }
  // Goes after the engine, which was given this view as its cover.
  delete musicCoverImgView_;
  mediaItem_.reset();
  mediaItemArray_.clear();
  IM_Logger::share().info("%s Leave", __func__);
}

// Creates the engine, once: a second call is logged and changes nothing. trim picks between the
// single pane with frame-step buttons and the edit layout with a source pane and previous/next
// item buttons.
void PlayerViewController::initPlayerWithOptionHeight(uint32_t height, bool trim) {
  IM_Logger::share().info("%s Enter", __func__);
  if (effectPlayer_) {
    IM_Logger::share().error("%s effectPlayer has init!", __func__);
    return;
  }
  // A height of 0, or one that leaves the surface no room, keeps the present value: in a pane 400
  // high 60 is taken and 400 is refused. Comparing as int64_t keeps a huge unsigned height from
  // turning negative.
  if (height != 0 && int64_t(height) < int64_t(effectPlayerView_->height())) optHeight_ = height;
  isTrim_ = trim;
  layoutViews();
  updateOptionImageNotTrim();
  for (MGHoverButton* b : {btnForBack_, btnForNext_, btnFullForBack_, btnFullForNext_})
    b->setVisible(!trim);
  for (MGHoverButton* b :
       {btnForBackFrame_, btnForNextFrame_, btnFullForBackFrame_, btnFullForNextFrame_})
    b->setVisible(trim);
  sourcePlayerView_->setVisible(!trim);
  // Laid out again because the source pane and buttons have just been shown or hidden, and the
  // strip gives the room of hidden buttons to the bar.
  layoutViews();

  effectPlayer_ = new IM_EffectPlayer();
  // In trim mode the engine gets no source pane, only an empty rectangle and a null view.
  if (trim)
    effectPlayer_->initWithEffectPlayerRect(effect2PlayerView_->rect(), effect2PlayerView_, QRect(),
                                            nullptr);
  else
    effectPlayer_->initWithEffectPlayerRect(effect2PlayerView_->rect(), effect2PlayerView_,
                                            sourcePlayerView_->rect(), sourcePlayerView_);
  // When the picture is given the focus the surface receives it instead, so the keys keep reaching
  // its delegate.
  if (QWidget* picture = effectPlayer_->effectPlayerView())
    picture->setFocusProxy(effect2PlayerView_);
  musicCoverImgView_ = new MusicCoverImageView(effect2PlayerView_);
  musicCoverImgView_->setObjectName(QStringLiteral("musicCoverImgView"));
  musicCoverImgView_->setGeometry(effect2PlayerView_->rect());
  effectPlayer_->setEffectPlayerCoverView(musicCoverImgView_);
  effectPlayer_->setDelegate(this);
  effectPlayer_->setEffectDelegate(this);
  // The play buttons show what the engine does, whoever made it change:
  // a click, a key, the owner, a bar drag, the end of the item.
  connect(effectPlayer_, &IM_Player::playStateChanged, this, [this] { updateBtnState(); });
  effectPlayer_->setRepeatPlayMode(false);
  effectPlayer_->setSilentMode(false);
  effectPlayer_->setBDisplay3DEffect(false);
  effect2PlayerView_->setNeedFullScreenMode(true);
  // Leaves the strip hidden. The first progress report of an item places and shows it.
  createOptionWindowOnEffectView();
  updateBtnState();
  IM_Logger::share().info("%s Leave", __func__);
}

// ---------------------------------------------------------------------------
// Layout

void PlayerViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
}

// Places the panes, then the surface, then the controls, each step using the sizes set by the one
// before.
void PlayerViewController::layoutViews() {
  const QRect all = rect();
  // An owner that hosts the source pane itself (the edit window) leaves the
  // whole controller to the effect pane.
  if (isTrim_ || sourcePlayerView_->parentWidget() != this) {
    effectPlayerView_->setGeometry(all);
  } else {
    // The effect pane takes the odd pixel: a width of 641 splits into 320 and 321.
    const int half = all.width() / 2;
    sourcePlayerView_->setGeometry(0, 0, half, all.height());
    effectPlayerView_->setGeometry(half, 0, all.width() - half, all.height());
  }
  // In full screen the surface belongs to the other window and has its size, so a resize here must
  // leave it alone.
  if (!effect2PlayerView_->isFullScreenMode()) {
    const int h = std::max(1, effectPlayerView_->height() - int(optHeight_));
    effect2PlayerView_->setGeometry(0, 0, effectPlayerView_->width(), h);
  }
  if (musicCoverImgView_ && !effectPlayer_)
    musicCoverImgView_->setGeometry(effect2PlayerView_->rect());
  layoutStrip();
  // That call also shows the strip. Asking for visibility first keeps a hidden strip hidden
  // through a resize.
  if (optionPlayerView_->isVisible()) optionWindowSetFrameOnEffectView(false);
}

// The controls inside the strip and the full-screen bar.
void PlayerViewController::layoutStrip() {
  const int h = int(optHeight_);
  auto centre = [](QWidget* w, int height) {
    w->move(w->x(), std::max(0, (height - w->height()) / 2));
  };
  const int sw = optionPlayerView_->width();
  int x = 8;
  auto place = [&](MGHoverButton* b, int height) {
    // isHidden() asks about the button itself. isVisible() would be false for every button while
    // the strip is hidden, and the strip is laid out in that state too.
    if (b->isHidden()) return;
    b->move(x, 0);
    centre(b, height);
    x += b->width() + 8;
  };
  place(btnForPlay_, h);
  place(btnForBack_, h);
  place(btnForNext_, h);
  place(btnForBackFrame_, h);
  place(btnForNextFrame_, h);
  btnFullScreen_->move(sw - btnFullScreen_->width() - 8, 0);
  centre(btnFullScreen_, h);
  const int barX = x + 4;
  const int barRight = btnFullScreen_->x() - 12;
  progressBar_->setGeometry(barX, std::max(0, (h - progressBar_->height()) / 2),
                            std::max(1, barRight - barX), progressBar_->height());

  const int fh = optionFullScreenPlayerView_->height();
  const int fw = optionFullScreenPlayerView_->width();
  // place() holds x by reference, so resetting it starts a new row for the full-screen bar.
  x = 12;
  place(btnFullForPlay_, fh);
  place(btnFullForBack_, fh);
  place(btnFullForNext_, fh);
  place(btnFullForBackFrame_, fh);
  place(btnFullForNextFrame_, fh);
  btnExitScreen_->move(fw - btnExitScreen_->width() - 12, 0);
  centre(btnExitScreen_, fh);
  const int fbarX = x + 4;
  fullProgressBar_->setGeometry(fbarX, (fh - fullProgressBar_->height()) / 2,
                                std::max(1, btnExitScreen_->x() - 12 - fbarX),
                                fullProgressBar_->height());
}

// Gives the edit-mode strip its own images and moves the controls to suit, as the new images may
// have other sizes. It has to run after layoutStrip(), whose positions it replaces.
void PlayerViewController::updateOptionImageNotTrim() {
  if (isTrim_) return;
  const int h = int(optHeight_);
  // Placing the strip again must not make a playing preview look paused.
  const QString play =
      isPlay() ? QStringLiteral("Slice-picture-378_") : QStringLiteral("Slice-picture-374_");
  setButtonSlices(btnForPlay_, play, play);
  for (MGHoverButton* b : {btnForBack_, btnForBackFrame_})
    setButtonSlices(b, QStringLiteral("Slice-picture-382_"), QStringLiteral("Slice-picture-382_"));
  for (MGHoverButton* b : {btnForNext_, btnForNextFrame_})
    setButtonSlices(b, QStringLiteral("Slice-picture-386_"), QStringLiteral("Slice-picture-386_"));
  for (MGHoverButton* b :
       {btnForPlay_, btnForBack_, btnForBackFrame_, btnForNext_, btnForNextFrame_})
    b->move(b->x(), (h - b->height()) / 2);
  // The item button and the frame-step button of a pair share one place; once the player is set up
  // only one of the two is shown.
  const int backX = btnForPlay_->x() + btnForPlay_->width() + 8;
  btnForBack_->move(backX, btnForBack_->y());
  btnForBackFrame_->move(backX, btnForBackFrame_->y());
  const int nextX = backX + btnForBack_->width() + 8;
  btnForNext_->move(nextX, btnForNext_->y());
  btnForNextFrame_->move(nextX, btnForNextFrame_->y());
  const int barX = nextX + btnForNext_->width() + 12;
  progressBar_->setGeometry(barX, progressBar_->y() + (h - progressBar_->height()) / 2,
                            std::max(1, optionPlayerView_->width() - barX - 24),
                            progressBar_->height());
}

void PlayerViewController::createOptionWindowOnEffectView() {
  // A child widget over the effect pane stands in for a borderless child
  // window: it moves with the window and stays above the picture.
  optionPlayerView_->raise();
  // Hidden until there is a picture whose width the strip can follow.
  setOptionWindowHidden(true);
}

// Puts the strip directly under the surface and shows it. Its width follows the picture for
// trimmed video and the cover for items without video; otherwise it is the surface's width.
void PlayerViewController::optionWindowSetFrameOnEffectView(bool hidden) {
  (void)hidden;  // the strip is shown whatever it was
  // In full screen the surface's geometry belongs to the other window, so the place it will return
  // to is worked out from the pane.
  const QRect engineRect =
      effect2PlayerView_->isFullScreenMode()
          ? QRect(0, 0, effectPlayerView_->width(), effectPlayerView_->height() - int(optHeight_))
          : effect2PlayerView_->geometry();
  int width = engineRect.width();
  if (mediaItem_ && effectPlayer_) {
    if (mediaItem_->hasVideo()) {
      if (isTrim_) {
        const QRect region = effectPlayer_->getImageDisplayRegion(0);
        if (region.width() > 0) width = region.width();
      }
    } else if (musicCoverImgView_ && musicCoverImgView_->regionRect().width() > 0) {
      width = int(musicCoverImgView_->regionRect().width());
    }
  }
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
  // requires.
  width = std::clamp(width, 1, std::max(1, effectPlayerView_->width()));
  // Centres the strip: a picture 480 wide in a surface of 640 puts it at x = 80.
  const int x = engineRect.x() + (engineRect.width() - width) / 2;
  // QRect::bottom() is the last row inside, so a surface 360 high has bottom 359 and the strip
  // starts at 360.
  optionPlayerView_->setGeometry(x, engineRect.bottom() + 1, width, int(optHeight_));
  layoutStrip();
  if (!isTrim_) updateOptionImageNotTrim();
  setOptionWindowHidden(false);
}

void PlayerViewController::setOptionWindowHidden(bool hidden) {
  optionPlayerView_->setVisible(!hidden);
  if (!hidden) {
    // The strip and the surface are siblings, so it is raised each time it is shown to stay above
    // the picture.
    optionPlayerView_->raise();
    optionPlayerView_->update();
  }
}

void PlayerViewController::resetOptionWindowAndTrackRect() {
  // The strip stays out of sight in full screen; playerFullScreenChange() places it again on the
  // way out.
  if (isFullScreen()) return;
  optionWindowSetFrameOnEffectView(true);
}

// ---------------------------------------------------------------------------
// Buttons

void PlayerViewController::updateBtnState() {
  updateBtnImage();
  updateBtnToolTip();
}

// Sets images for the state the engine reports now, not for the one a click asked for. Trim and
// edit mode use different images on the strip, while the full-screen bar has a single pair for
// both.
void PlayerViewController::updateBtnImage() {
  const bool playing = isPlay();
  const QString strip =
      isTrim_
          ? (playing ? QStringLiteral("Slice-picture-362_") : QStringLiteral("Slice-picture-360_"))
          : (playing ? QStringLiteral("Slice-picture-378_") : QStringLiteral("Slice-picture-374_"));
  setButtonSlices(btnForPlay_, strip, strip);
  const QString full =
      playing ? QStringLiteral("Slice-picture-336_") : QStringLiteral("Slice-picture-334_");
  setButtonSlices(btnFullForPlay_, full, full);
}

void PlayerViewController::updateBtnToolTip() {
  for (MGHoverButton* b : {btnForBack_, btnFullForBack_})
    b->setToolTip(localized(QStringLiteral("Previous")));
  for (MGHoverButton* b : {btnForNext_, btnFullForNext_})
    b->setToolTip(localized(QStringLiteral("Next")));
  for (MGHoverButton* b : {btnForBackFrame_, btnFullForBackFrame_})
    b->setToolTip(localized(QStringLiteral("Previous Frame")));
  for (MGHoverButton* b : {btnForNextFrame_, btnFullForNextFrame_})
    b->setToolTip(localized(QStringLiteral("Next Frame")));
  btnForSnapshot_->setToolTip(localized(QStringLiteral("Snapshot")));
  const QString play = localized(isPlay() ? QStringLiteral("Pause") : QStringLiteral("Play"));
  btnForPlay_->setToolTip(play);
  btnFullForPlay_->setToolTip(play);
}

MGHoverButton* PlayerViewController::button(Button which) const {
  switch (which) {
    case Button::Play:
      return btnForPlay_;
    case Button::Back:
      return btnForBack_;
    case Button::Next:
      return btnForNext_;
    case Button::BackFrame:
      return btnForBackFrame_;
    case Button::NextFrame:
      return btnForNextFrame_;
    case Button::Snapshot:
      return btnForSnapshot_;
    case Button::FullScreen:
      return btnFullScreen_;
  }
  return nullptr;
}

MGHoverButton* PlayerViewController::fullScreenButton(Button which) const {
  switch (which) {
    case Button::Play:
      return btnFullForPlay_;
    case Button::Back:
      return btnFullForBack_;
    case Button::Next:
      return btnFullForNext_;
    case Button::BackFrame:
      return btnFullForBackFrame_;
    case Button::NextFrame:
      return btnFullForNextFrame_;
    // The full-screen bar has no snapshot button, so callers must expect null here.
    case Button::Snapshot:
      return nullptr;
    // The counterpart of the button that enters full screen is the one that leaves it.
    case Button::FullScreen:
      return btnExitScreen_;
  }
  return nullptr;
}

// Covers item changes and the bars; play, frame steps and full screen keep their state.
// changeMediaItem() turns these off and playerDidStartPlay() turns them on again.
void PlayerViewController::setItemButtonsEnabled(bool enabled) {
  for (MGHoverButton* b : {btnForBack_, btnForNext_, btnFullForBack_, btnFullForNext_})
    b->setEnabled(enabled);
  progressBar_->setEnabled(enabled);
  fullProgressBar_->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Items

void PlayerViewController::resetMediaItem(const IM_MediaItemPtr& item) {
  if (!effectPlayer_ || !item) {
    IM_Logger::share().error("%s effectPlayer not init or Param error!", __func__);
    return;
  }
  // Set before the engine is touched, so that progress still reported for the previous item is
  // dropped.
  isLoadingMedia_ = true;
  // The strip's width can depend on the picture, so the new item's first progress report must
  // place it again.
  isResetOption_ = false;
  hasDoFrame_ = false;
  isPauseSeek_ = false;
  // A pending exact seek belongs to the previous item and must not be carried out on the new one.
  scrubTimer_->stop();
  scrubbing_ = false;
  // With an invalid clock the first seek in the new item cannot be taken for a drag step.
  lastSeekClock_.invalidate();
  mediaItem_ = item;
  // The same item again is loaded afresh, so that its start is reported.
  if (effectPlayer_->mediaItem() == item) effectPlayer_->setMediaItem(nullptr);
  effectPlayer_->setMediaItem(item);
  effectPlayer_->setDecodeVideo(item->hasVideo(), true);
  effectPlayer_->setTrimsPlayMode(true);
  effectPlayer_->setRepeatPlayMode(false);
  // Read back from the engine, so that the bars' length and position use the same time line as the
  // engine's seeks.
  const bool trims = effectPlayer_->trimsPlayMode();
  setBarsLength(trims ? item->trimLength() : item->length());
  const int64_t pos =
      barMs(trims ? effectPlayer_->virtualProgressTime() : effectPlayer_->realProgressTime());
  progressBar_->setPos(pos);
  fullProgressBar_->setPos(pos);
  initMusicCoverWithMedia(item);
  updateBtnState();
}

void PlayerViewController::setBarsLength(double seconds) {
  // A bar of no length would map every place to nothing: an item of unknown
  // or no length keeps a length of 1 ms.
  const int64_t length = std::max<int64_t>(1, barMs(seconds));
  progressBar_->setLength(length);
  fullProgressBar_->setLength(length);
}

void PlayerViewController::resetMediaItemArray(const QList<IM_MediaItemPtr>& items) {
  mediaItemArray_ = items;
}

// A picture from 150 x 120 to 300 x 240 is kept as it is. Any other is stretched to 300 x 240
// without keeping its proportions: 200 x 200 stays, while 500 x 500 and 100 x 100 are both
// stretched. The pixel ratio multiplies the target, giving 600 x 480 pixels at a ratio of 2. A
// null picture becomes the stock cover.
QImage PlayerViewController::musicCoverImage(const QImage& picture) {
  if (picture.isNull()) return platform::imageNamed(QStringLiteral("AudioCover"));
  const QSize size = picture.deviceIndependentSize().toSize();
  if (size.width() >= kCoverWidth / 2 && size.width() <= kCoverWidth &&
      size.height() >= kCoverHeight / 2 && size.height() <= kCoverHeight)
    return picture;
  return picture.scaled(QSize(kCoverWidth, kCoverHeight) * picture.devicePixelRatio(),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PlayerViewController::initMusicCoverWithMedia(const IM_MediaItemPtr& item) {
  if (!musicCoverImgView_ || !item) return;
  if (item->hasVideo()) {
    // A null image takes off the cover left by an earlier item without video.
    musicCoverImgView_->setMusicCoverImg(QImage());
  } else {
    musicCoverImgView_->setMusicCoverImg(
        musicCoverImage(getImageWithMediaItemAndSize(*item, QSize(kCoverWidth, kCoverHeight))));
  }
  musicCoverImgView_->update();
}

void PlayerViewController::updateCoverImgViewInfo() {
  if (musicCoverImgView_) musicCoverImgView_->update();
}

void PlayerViewController::back() {
  if (isLoadingMedia_) return;
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("PreviewCount"),
                                                    QStringLiteral("PreviousCount"));
  // With fewer than two items there is nowhere to go, but the press has been counted by then.
  if (mediaItemArray_.size() < 2) return;
  const qsizetype at = mediaItemArray_.indexOf(mediaItem_);
  // An item outside the list steps from the list's start.
  const qsizetype prev = at <= 0 ? mediaItemArray_.size() - 1 : at - 1;
  changeMediaItem(mediaItemArray_.at(prev));
}

void PlayerViewController::next() {
  if (isLoadingMedia_) return;
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("PreviewCount"),
                                                    QStringLiteral("NextCount"));
  if (mediaItemArray_.size() < 2) return;
  const qsizetype at = mediaItemArray_.indexOf(mediaItem_);
  // Of three items, index 2 wraps to 0, and an item not in the list goes to the first.
  const qsizetype following = (at < 0 || at + 1 >= mediaItemArray_.size()) ? 0 : at + 1;
  changeMediaItem(mediaItemArray_.at(following));
}

bool PlayerViewController::back(PlayerBackgroundView*) {
  // The key counts as handled even when back() does nothing, so it does not travel on up the
  // widget chain.
  back();
  return true;
}

bool PlayerViewController::next(PlayerBackgroundView*) {
  next();
  return true;
}

// Only asks the owner and loads nothing itself. Without a delegate, or when the delegate answers
// false, the current item and the buttons stay as they are.
void PlayerViewController::changeMediaItem(const IM_MediaItemPtr& item) {
  if (delegate_ && delegate_->playerViewCtrlChangedMediaItem(this, item)) {
    // Until the chosen item plays.
    setItemButtonsEnabled(false);
  } else {
    IM_Logger::share().error("%s Cancel changedMediaItem", __func__);
  }
}

// ---------------------------------------------------------------------------
// Playback

void PlayerViewController::playOrPause() {
  if (!effectPlayer_ || !mediaItem_) return;
  finishScrub();  // from the exact place the drag rested at
  if (effectPlayer_->isPlay()) {
    effectPlayer_->pause();
  } else if (effectPlayer_->isStop()) {
    effectPlayer_->play();
  } else {
    if (hasDoFrame_) {
      // The steps moved the picture: play on from where it is now.
      effectPlayer_->setSeeking(true);
      if (effectPlayer_->trimsPlayMode())
        effectPlayer_->seekVirtualPlayTime(effectPlayer_->virtualProgressTime());
      else
        effectPlayer_->seekRealPlayTime(effectPlayer_->realProgressTime());
      effectPlayer_->setSeeking(false);
      hasDoFrame_ = false;
    }
    effectPlayer_->resume();
  }
  updateBtnState();
}

// Steps one picture from a resting engine, so playback is paused first. Items without video have
// no pictures to step through. hasDoFrame_ makes the next playOrPause() seek to the stepped place
// before it resumes.
void PlayerViewController::frameSeek(bool forward) {
  if (!effectPlayer_ || !mediaItem_ || !mediaItem_->hasVideo()) return;
  if (effectPlayer_->isPlay()) playOrPause();
  finishScrub();  // steps go from the exact picture
  hasDoFrame_ = true;
  if (forward)
    effectPlayer_->forward();
  else
    effectPlayer_->backwark();
}

// NaN, infinite and negative times become 0. While an item loads the engine is left alone, but the
// bars and the owner are still told the time.
void PlayerViewController::seek(double seconds, bool autoPlay) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  if (!isLoadingMedia_ && effectPlayer_ && mediaItem_) {
    seekEngine(seconds);
    if (autoPlay) {
      // Carries out the exact seek that may still be waiting, so that playing starts at the target
      // and not at a nearby key picture.
      finishScrub();
      effectPlayer_->play();
    }
  }
  playerViewChangedProgressTime(seconds);
}

// Example with a paused engine and seeks at 0, 50 and 100 ms: the first is exact, the next two are
// quick, and the timer brings the exact picture at about 190 ms. A seek at 300 ms comes 200 ms
// after the last one and is exact again.
void PlayerViewController::seekEngine(double seconds) {
  const bool trims = effectPlayer_->trimsPlayMode();
  // A seek close behind the last one is a drag step: show the nearest key
  // picture at once, and the exact picture once the drag rests.
  const bool dragStep = isPauseSeek_ || barDragging_ ||
                        (lastSeekClock_.isValid() && lastSeekClock_.elapsed() < kScrubGapMs);
  // Restarted only after the gap was read; the other way round each seek would look like a drag
  // step.
  lastSeekClock_.restart();
  // A playing engine gets the exact seek even when seeks come close together.
  if (dragStep && !effectPlayer_->isPlay()) {
    scrubbing_ = true;
    scrubTarget_ = seconds;
    if (trims)
      effectPlayer_->seekVirtualPlayTimeFast(seconds);
    else
      effectPlayer_->seekRealPlayTimeFast(seconds);
    // Starting a running timer begins its wait anew, so it fires only once the seeks rest. During
    // a bar drag no timer is started, because letting go of the bar runs finishScrub().
    if (!barDragging_) scrubTimer_->start();
    return;
  }
  // An exact seek replaces a waiting one, which would otherwise jump back to the older target.
  scrubTimer_->stop();
  scrubbing_ = false;
  if (trims)
    effectPlayer_->seekVirtualPlayTime(seconds);
  else
    effectPlayer_->seekRealPlayTime(seconds);
}

// Carries out the waiting exact seek, if there is one. Callers may run it at any time: with
// nothing waiting it only stops the timer, and while an item loads the target is dropped.
void PlayerViewController::finishScrub() {
  scrubTimer_->stop();
  if (!scrubbing_) return;
  scrubbing_ = false;
  if (!effectPlayer_ || !mediaItem_ || isLoadingMedia_) return;
  if (effectPlayer_->trimsPlayMode())
    effectPlayer_->seekVirtualPlayTime(scrubTarget_);
  else
    effectPlayer_->seekRealPlayTime(scrubTarget_);
}

void PlayerViewController::updateTrimsInfo() {
  if (!effectPlayer_) return;
  // The engine has to take in the new trims first, since length() reads the trimmed length from
  // it.
  effectPlayer_->updateTrimsInfo();
  setBarsLength(length());
}

// May be called only once the engine exists.
double PlayerViewController::progressTime() const {
  return effectPlayer_->trimsPlayMode() ? effectPlayer_->virtualProgressTime()
                                        : effectPlayer_->realProgressTime();
}

double PlayerViewController::length() const {
  if (!effectPlayer_ || !mediaItem_) return 0;
  const double l =
      effectPlayer_->trimsPlayMode() ? effectPlayer_->virtualLength() : effectPlayer_->length();
  // Never negative, infinite or NaN, because customSliderBarChangePosValue() uses it as the upper
  // bound of a clamp.
  return std::isfinite(l) && l > 0 ? l : 0;
}

// Before the engine exists these three all answer false, so "not playing" does not imply paused or
// stopped.
bool PlayerViewController::isPlay() const { return effectPlayer_ && effectPlayer_->isPlay(); }
bool PlayerViewController::isStop() const { return effectPlayer_ && effectPlayer_->isStop(); }
bool PlayerViewController::isPause() const { return effectPlayer_ && effectPlayer_->isPause(); }
bool PlayerViewController::isFullScreen() const { return effect2PlayerView_->isFullScreenMode(); }
bool PlayerViewController::isBurn() const {
  return mediaItem_ && mediaItem_->valueForKey(QStringLiteral("IsBurn")).toBool();
}

void PlayerViewController::stop() {
  // The timer must not fire later and seek an engine that has been stopped.
  scrubTimer_->stop();
  scrubbing_ = false;
  if (effectPlayer_) effectPlayer_->stop();
}

void PlayerViewController::stopAndClear() {
  IM_Logger::share().info("%s Enter", __func__);
  scrubTimer_->stop();
  scrubbing_ = false;
  if (effectPlayer_) {
    effectPlayer_->stop();
    effectPlayer_->setMediaItem(nullptr);
  }
  // With no item, playing, frame steps and engine seeks return early until resetMediaItem() is
  // called again.
  mediaItem_.reset();
  IM_Logger::share().info("%s Leave", __func__);
}

// The bars and the owner are updated in a posted call, not before this returns. The guarded
// pointer turns null when the controller is destroyed in between, and delegate_ is read when the
// call runs, so a delegate removed meanwhile is not told.
void PlayerViewController::playerViewChangedProgressTime(double seconds) {
  QPointer<PlayerViewController> self(this);
  platform::MainThread::post([self, seconds] {
    if (!self) return;
    const int64_t ms = barMs(seconds);
    self->progressBar_->setPos(ms);
    self->fullProgressBar_->setPos(ms);
    if (self->delegate_) self->delegate_->playerViewCtrlChangedProgressTime(self, seconds);
  });
}

// ---------------------------------------------------------------------------
// Engine reports

void PlayerViewController::playerDidStartPlay(IM_Player* player) {
  // Reports of any other player are ignored.
  if (player != effectPlayer_) return;
  // From here on seeks, item changes and progress reports are let through.
  isLoadingMedia_ = false;
  setItemButtonsEnabled(true);
  updateBtnState();
  if (delegate_) delegate_->playerViewCtrlDidStartPlay(this);
}

void PlayerViewController::playerDidChangedProgress(IM_Player* player) {
  if (player != effectPlayer_ || isLoadingMedia_) return;
  // True for the first report after a load or after leaving full screen; later reports leave the
  // strip where it is.
  if (!isResetOption_) {
    isResetOption_ = true;
    resetOptionWindowAndTrackRect();
  }
  playerViewChangedProgressTime(progressTime());
}

void PlayerViewController::playerDidStop(IM_Player* player) {
  IM_Logger::share().info("%s Enter", __func__);
  if (player != effectPlayer_) return;
  // Rest paused at the start, ready to play again.
  effectPlayer_->setSilentMode(true);
  effectPlayer_->play();
  effectPlayer_->pause();
  effectPlayer_->setSilentMode(false);
  updateBtnState();
  // The panes now show the picture of the start: the bars, and the owner's
  // times and play-head, go back with it (the silent play reports nothing).
  playerViewChangedProgressTime(progressTime());
}

// ---------------------------------------------------------------------------
// Bars

void PlayerViewController::customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value) {
  (void)bar;
  // The bar counts milliseconds: 2500 is 2.5 s, cut to 2.0 s when the item is only 2 s long.
  const double seconds = std::clamp(double(value) / 1000.0, 0.0, length());
  seek(seconds, false);
}

// Brackets a drag on either bar. Pressing marks the engine as seeking and pauses it if it played;
// letting go seeks exactly, then resumes only what was paused here.
void PlayerViewController::customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging,
                                                           int64_t value) {
  (void)bar;
  (void)value;
  if (!effectPlayer_) return;
  if (dragging) {
    barDragging_ = true;
    effectPlayer_->setSeeking(true);
    if (effectPlayer_->isPlay()) {
      effectPlayer_->pause();
      // Remembers that this drag did the pausing, so that a preview which was already paused stays
      // paused afterwards.
      isPauseSeek_ = true;
    }
  } else {
    barDragging_ = false;
    // The picture of the place let go at is exact.
    finishScrub();
    // Resumes after the exact seek, so that playback goes on from the place let go at.
    if (isPauseSeek_) effectPlayer_->resume();
    effectPlayer_->setSeeking(false);
    isPauseSeek_ = false;
  }
  updateBtnState();
}

// ---------------------------------------------------------------------------
// Snapshot

QString PlayerViewController::defaultSnapFolder() {
  QString name = CommonFunUI::bundleDisplayName();
  if (name.isEmpty()) name = QStringLiteral("Razodev");
  return QDir(platform::Paths::pictures()).filePath(name);
}

// Takes the folder from the settings only while it exists and can be written to; otherwise answers
// the default, which need not exist yet.
QString PlayerViewController::snapFolder() {
  QString folder =
      platform::UserDefaults::standard().stringForKey(QStringLiteral("SnapFolderPath"));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = defaultSnapFolder();
  if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable()) folder = defaultSnapFolder();
  return folder;
}

// Writes the picture under the first free numbered name and answers its path, or an empty string
// on failure. An item named clip.mp4 gives clip_00000.jpg, then clip_00001.jpg.
QString PlayerViewController::snapshot() {
  if (!effectPlayer_ || !mediaItem_) return {};
  const QString folder = snapFolder();
  const IM_MediaItemPtr item = effectPlayer_->mediaItem();
  QString base = item ? QFileInfo(item->dstName()).completeBaseName() : QString();
  if (base.isEmpty()) base = QStringLiteral("snapshot");
  QString dir = folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  // mkpath() also makes missing parent folders, which the default folder may need on first use.
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    IM_Logger::share().error("%s cannot create %s", __func__, qPrintable(folder));
    return {};
  }
  for (int counter = 0; counter <= 99999; ++counter) {
    const QString path = QStringLiteral("%1%2_%3%4")
                             .arg(dir, base)
                             .arg(counter, 5, 10, QLatin1Char('0'))
                             .arg(QStringLiteral(".jpg"));
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone, so links are tested as
    // well and count as taken names.
    if (info.exists() || info.isSymLink()) continue;
    // The engine claims the name as it writes and never replaces a file: a
    // name taken meanwhile moves on to the next counter.
    if (effectPlayer_->snapToFile(path, 1)) return path;
    const QFileInfo after(path);
    // The write failed and no file has appeared, so the name was not the obstacle and trying
    // further numbers would not help.
    if (!after.exists() && !after.isSymLink()) break;
  }
  IM_Logger::share().error("%s no picture written into %s", __func__, qPrintable(folder));
  return {};
}

// ---------------------------------------------------------------------------
// Full screen

void PlayerViewController::fullScreen() {
  IM_Logger::share().info("%s Enter", __func__);
  effect2PlayerView_->playerEnterFullScreenMode();
}

void PlayerViewController::exitFullScreen() {
  IM_Logger::share().info("%s Enter", __func__);
  effect2PlayerView_->playerExitFullScreenMode();
}

// True only when this call did the pausing, so that a preview paused by the user is not started on
// leaving full screen.
bool PlayerViewController::backgroundViewWillExitFullScreenToPausePlayer() {
  if (effectPlayer_ && effectPlayer_->isPlay()) {
    effectPlayer_->pause();
    return true;
  }
  return false;
}

void PlayerViewController::backgroundViewToResumePlayerAfterExitFullScreenMode() {
  if (effectPlayer_) effectPlayer_->resume();
  updateBtnState();
}

void PlayerViewController::playerFullScreenChange() {
  if (effect2PlayerView_->isFullScreenMode()) {
    // Created at the first use and then kept: leaving full screen only hides it. It has no parent,
    // so the destructor deletes it.
    if (!fullScreenWindow_) {
      fullScreenWindow_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
      fullScreenWindow_->setObjectName(QStringLiteral("PlayerFullScreenWindow"));
      fullScreenWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
      fullScreenWindow_->setStyleSheet(QString());
    }
    setOptionWindowHidden(true);
    // Uses the screen the controller is on, then the primary one; with neither the size falls back
    // to 1280 x 720.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect frame = screen ? screen->geometry() : QRect(0, 0, 1280, 720);
    effect2PlayerView_->setParent(fullScreenWindow_);
    effect2PlayerView_->setGeometry(QRect(QPoint(0, 0), frame.size()));
    // setParent() hides a widget, so it has to be shown again here, and likewise on the way back.
    effect2PlayerView_->show();
    fullScreenWindow_->setGeometry(frame);
    fullScreenWindow_->showFullScreen();
    fullScreenWindow_->raise();
    fullScreenWindow_->activateWindow();
    // The keys must reach the surface in its new window, or escape and space would do nothing.
    effect2PlayerView_->setFocus();
    showFullScreenControllerView();
  } else {
    hideFullScreenControllerView();
    effect2PlayerView_->setParent(effectPlayerView_);
    effect2PlayerView_->setGeometry(0, 0, effectPlayerView_->width(),
                                    std::max(1, effectPlayerView_->height() - int(optHeight_)));
    effect2PlayerView_->show();
    // Back among the pane's children the surface goes to the bottom, so that the strip can lie
    // above it.
    effect2PlayerView_->lower();
    // Hidden only after the surface has moved out, which would otherwise vanish with its window.
    if (fullScreenWindow_) fullScreenWindow_->hide();
    optionWindowSetFrameOnEffectView(false);
    // Lets the next progress report place the strip again, as a report that came during full
    // screen used up the flag without placing anything.
    isResetOption_ = false;
  }
}

void PlayerViewController::showFullScreenControllerView() {
  // While the bar is on show pointer moves end here and do not restart the timer, so it hides five
  // seconds after it appeared; the next move brings it back.
  if (!effect2PlayerView_->isFullScreenMode() || optionFullScreenPlayerView_->isVisible()) return;
  fullBarHideTimer_->stop();
  const QSize s = effect2PlayerView_->size();
  // Centred, 50 above the lower edge: on a surface of 1920 x 1080 the 520 x 44 bar goes to 700,
  // 986.
  optionFullScreenPlayerView_->move(
      (s.width() - optionFullScreenPlayerView_->width()) / 2,
      s.height() - kFullBarBottom - optionFullScreenPlayerView_->height());
  layoutStrip();
  optionFullScreenPlayerView_->show();
  optionFullScreenPlayerView_->raise();
  fullBarHideTimer_->start();
}

void PlayerViewController::hideFullScreenControllerView() {
  // Stopped here as well, since leaving full screen can hide the bar before its time is up.
  fullBarHideTimer_->stop();
  optionFullScreenPlayerView_->hide();
}
