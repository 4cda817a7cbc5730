/*
 * Runs the player window: builds its widgets, drives one of two players and turns their reports
 * into control states. isMPlayerMode_ tells which is in use: ultraPlayer_ for local and cast
 * playback, videoPlayer_ for VR playback. User input comes through event filters, button actions
 * and slider signals; player reports come through delegate methods that first move to the
 * controller's thread. A seek is spread over the press, drag-end and report handlers, which share
 * seeking_, pausing_, seek2_ and playStatusBeforeSeek_. Whoever drops a player must detach its
 * delegate and raise playerGeneration_, so that queued reports are discarded.
 */
#include "MediaPlayerWinCtrl.h"

#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "CommonUtilities.h"
#include "GaCollectManager.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MainThread.h"
#include "MediaItemExtended.h"
#include "MediaPlayerBackgroundView.h"
#include "MediaPlayerControlBarView.h"
#include "MediaPlayerListView.h"
#include "MediaPlayerProgressIndicator.h"
#include "MediaPlayerVolumeSlider.h"
#include "OTDataColleciton.h"
#include "OVHoverButton.h"
#include "OVUltraPlayer.h"
#include "Paths.h"
#include "PopupWindow.h"
#include "SystemPower.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "VideoModeSettingDelegate.h"
#include "VideoModeSettingWndCtrl.h"
#include "VuvavadorFunctions.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <mutex>

const QString MediaPlayerWinCtrl::kSnapFolderPathKey = QStringLiteral("SnapFolderPath");

namespace {

// The shared controller, held by a plain pointer. shared() creates it, and both release() and the
// destructor clear it, so the pointer does not outlive the object.
MediaPlayerWinCtrl* g_shared = nullptr;

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

IM_Logger& logger() { return IM_Logger::share(); }

// The smallest duration the engine's pause accepts as a real length.
constexpr double kMinDuration = 1.1920928955078125e-7;
constexpr int kTitleColorRed = 9, kTitleColorGreen = 141, kTitleColorBlue = 255;
constexpr int kWindowWidth = 720;
constexpr int kWindowHeight = 405;
constexpr int kControlSpacing = 10;
constexpr int kSideMargin = 12;
constexpr int kBandHeight = 5;  // the clear band along the bar's top edge
constexpr int kControlBarSlideMs = 250;

// Sets all four images in one call. An empty name hands the button a null image for that state, so
// no image of an earlier set is left behind when the play or fullscreen button changes its look.
void setButtonImages(OVHoverButton* button, const QString& normal, const QString& hover, const QString& down,
                     const QString& disabled) {
  const auto slice = [](const QString& name) {
    return name.isEmpty() ? QImage() : UIManager::sliceNamedInMain(name);
  };
  button->setImage(slice(normal));
  button->setHoverImage(slice(hover));
  button->setAlternateImage(slice(down));
  button->setDisabledImage(slice(disabled));
}

// Takes the size from the normal image in points, so a 48 x 48 pixel slice with ratio 2 gives 24 x
// 24. Without an image the same 24 x 24 is used, which keeps the button's place in the row.
QSize buttonSize(const OVHoverButton* button) {
  const QImage img = button->image();
  if (img.isNull()) return QSize(24, 24);
  return img.deviceIndependentSize().toSize();
}

// Engine statuses in which no cast playback is under way.
bool isIdleStatus(int status) { return status == 0 || status == 5 || status == 6; }

}  // namespace

// ---- the shared instance ------------------------------------------------------------

MediaPlayerWinCtrl* MediaPlayerWinCtrl::shared() {
  // Callers that arrive together wait here until the one construction is finished. The constructor
  // builds widgets, so the first call has to come from the GUI thread.
  static std::once_flag once;
  std::call_once(once, [] {
    if (!g_shared) g_shared = new MediaPlayerWinCtrl();
  });
  // After release() the next caller gets a new window.
  if (!g_shared) g_shared = new MediaPlayerWinCtrl();
  return g_shared;
}

void MediaPlayerWinCtrl::release() {
  // A hidden window is left alone: the controller stays shared and keeps its state.
  if (!g_shared || !g_shared->window() || !g_shared->window()->isVisible()) return;
  MediaPlayerWinCtrl* ctrl = g_shared;
  // close() sends a close event through eventFilter, so the closing handlers run while the
  // controller is still complete. The delete comes afterwards.
  ctrl->window()->close();
  g_shared = nullptr;
  delete ctrl;
}

MediaPlayerWinCtrl::MediaPlayerWinCtrl() {
  QElapsedTimer* clock = new QElapsedTimer;
  clock->start();
  // The lambda holds a share of the timer, so the timer lives as long as idleClock_ keeps that
  // lambda and goes when setIdleClock replaces it.
  std::shared_ptr<QElapsedTimer> owned(clock);
  idleClock_ = [owned] { return owned->elapsed(); };

  // Has to come before reset(), which works on the buttons, labels, sliders and error timer
  // created in there.
  loadWindow();
  bConnecting_ = false;
  bstartCastPlay_ = false;
  castPlayBtnHidden_ = false;
  reset();
}

MediaPlayerWinCtrl::~MediaPlayerWinCtrl() {
  logger().info("UltraPlayer dealloc");
  if (g_shared == this) g_shared = nullptr;
  // The application filter goes first, so that events sent during the rest of the tear-down no
  // longer pass through eventFilter by way of the application. The players are then released while
  // the content view that shows their pictures still exists, and the window goes last.
  if (qApp) qApp->removeEventFilter(this);
  if (isMPlayerMode_) stopMPlayer();
  releaseUltraPlayer();
  holdDisplayAwake(false);
  if (openPanel_) delete openPanel_.data();
  delete popupWindow_;
  popupWindow_ = nullptr;
  if (window_) {
    window_->removeEventFilter(this);
    // Deleting the window also deletes its child widgets, among them the content view, the control
    // bar and its sliders. The pointers to them are dead from here on.
    delete window_;
  }
  window_ = nullptr;
}

QWidget* MediaPlayerWinCtrl::window() const { return window_; }

// ---- set-up -----------------------------------------------------------------------

void MediaPlayerWinCtrl::loadWindow() {
  window_ = new QWidget(nullptr, Qt::Window);
  window_->setObjectName(QStringLiteral("MediaPlayerWinCtrl"));
  // Closing only hides the window. window_ is shown again by bringToFront and is deleted by the
  // destructor.
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->setWindowTitle(localized(QStringLiteral("Player")));
  window_->setFocusPolicy(Qt::StrongFocus);
  window_->setMinimumSize(480, 300);
  window_->resize(kWindowWidth, kWindowHeight);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  contentView_ = new QWidget(window_);
  contentView_->setObjectName(QStringLiteral("PlayerContentView"));
  contentView_->setMinimumSize(1, 1);
  layout->addWidget(contentView_);

  // The title strip: blue, the file name in white.
  titleBarView_ = new BackgroundView();
  titleBarView_->setBackgroundColor(QColor(kTitleColorRed, kTitleColorGreen, kTitleColorBlue), false);
  titleBarView_->setBoundsToMask(1);
  lblWindowTitle_ = new QLabel(titleBarView_);
  lblWindowTitle_->setAlignment(Qt::AlignCenter);
  QPalette titlePalette = lblWindowTitle_->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  lblWindowTitle_->setPalette(titlePalette);
  lblWindowTitle_->setTextFormat(Qt::PlainText);
  titleBarView_->resize(kWindowWidth, int(kTitleStripHeight));
  addViewToTitleBar(window_, titleBarView_, 0);
  // The title bar's height is added to the 405, so the strip does not take it from the content,
  // which is 16:9 at 720 x 405.
  window_->resize(kWindowWidth, kWindowHeight + int(heightOfTitleBar(window_)));
  titleBarView_->installEventFilter(this);

  backgroundView_ = new MediaPlayerBackgroundView(QRect(0, 0, kWindowWidth, kWindowHeight), contentView_);
  // Mouse events fall through to contentView_, whose filter handles double clicks, drags and the
  // wheel. The players' picture views get the same attribute for the same reason.
  backgroundView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  buildControlBar();

  // The pop-up window of the lists; kept when closed.
  popupWindow_ = new PopupWindow(QRectF(), false);

  // Runs only in full screen: windowDidEnterFullScreen starts it and windowDidExitFullScreen stops
  // it. It ticks once a second, and the handler itself compares the idle time.
  autoHideControllerTimer_ = new QTimer(this);
  autoHideControllerTimer_->setInterval(1000);
  connect(autoHideControllerTimer_, &QTimer::timeout, this, [this] { autoHideControllerTimer(); });

  errorRetryTimer_ = new QTimer(this);
  // One error leads to at most one automatic step to the next item. clearControls stops the timer
  // when something else is opened first.
  errorRetryTimer_->setSingleShot(true);
  errorRetryTimer_->setInterval(kErrorRetrySeconds * 1000);
  connect(errorRetryTimer_, &QTimer::timeout, this, [this] { errorRetryDidFire(); });

  window_->installEventFilter(this);
  contentView_->installEventFilter(this);
  // The application filter also sees events of the window's children. Objects with a filter of
  // their own reach eventFilter twice unless the first call returns true, so handlers that pass an
  // event on must bear a repeat: a second mouse move finds the point unchanged, and a second state
  // change finds fullScreen_ already set.
  qApp->installEventFilter(this);
  layoutContent();
}

void MediaPlayerWinCtrl::buildControlBar() {
  controlBar_ = new MediaPlayerControlBarView(contentView_);
  controlBar_->setObjectName(QStringLiteral("PlayerControlBar"));

  // Parented to the control bar, which thereby owns the button. Images and action are set below by
  // the caller.
  const auto makeButton = [this](const QString& name) {
    auto* button = new OVHoverButton(controlBar_);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  };
  preButton_ = makeButton(QStringLiteral("preButton"));
  playButton_ = makeButton(QStringLiteral("playButton"));
  nextButton_ = makeButton(QStringLiteral("nextButton"));
  btnVolume_ = makeButton(QStringLiteral("btnVolume"));
  snapButton_ = makeButton(QStringLiteral("snapButton"));
  subtitleButton_ = makeButton(QStringLiteral("subtitleButton"));
  fullscreenButton_ = makeButton(QStringLiteral("fullscreenButton"));
  castDeviceButton_ = makeButton(QStringLiteral("castDeviceButton"));
  videoModeButton_ = makeButton(QStringLiteral("videoModeButton"));

  setButtonImages(preButton_, QStringLiteral("Slice-picture-288_"), QString(), QStringLiteral("Slice-picture-290_"),
                  QString());
  setButtonImages(nextButton_, QStringLiteral("Slice-picture-292_"), QString(), QStringLiteral("Slice-picture-294_"),
                  QString());
  setButtonImages(videoModeButton_, QStringLiteral("Slice-picture-226_"), QStringLiteral("Slice-picture-230_"),
                  QStringLiteral("Slice-picture-228_"), QString());
  setButtonImages(snapButton_, QStringLiteral("SnapBtn_Normal_"), QStringLiteral("SnapBtn_HoverDown_"),
                  QStringLiteral("SnapBtn_HoverDown_"), QStringLiteral("SnapBtn_Disabled_"));
  setButtonImages(subtitleButton_, QStringLiteral("SubtitleBtn_Normal_"), QStringLiteral("SubtitleBtn_HoverDown_"),
                  QStringLiteral("SubtitleBtn_HoverDown_"), QStringLiteral("SubtitleBtn_Disabled_"));
  setFullscreenButtonImages(0);
  setButtonImages(castDeviceButton_, QStringLiteral("Slice-picture-214_"), QStringLiteral("Slice-picture-218_"),
                  QStringLiteral("Slice-picture-216_"), QString());

  preButton_->setAction([this](QObject*) { clickPrevious(); });
  nextButton_->setAction([this](QObject*) { clickNext(); });
  snapButton_->setAction([this](QObject*) { clickSnapshot(); });
  subtitleButton_->setAction([this](QObject*) { clickSubtitle(); });
  fullscreenButton_->setAction([this](QObject*) { clickFullscreen(); });
  castDeviceButton_->setAction([this](QObject*) { clickCastPlay(); });
  videoModeButton_->setAction([this](QObject*) { clickVideoMode(); });
  // Also gives playButton_ its images and its action, which is why it has no entry of its own in
  // the two lists above.
  setPlayButtonStateON(true);

  const auto makeTimeLabel = [this](const QString& name) {
    auto* label = new QLabel(GetTimeString(0), controlBar_);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSizeF(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(kSkinDarkTextRed, kSkinDarkTextGreen, kSkinDarkTextBlue));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  playedTimeLabel_ = makeTimeLabel(QStringLiteral("playedTimeLabel"));
  durationLabel_ = makeTimeLabel(QStringLiteral("durationLabel"));

  progressIndicator_ = new MediaPlayerProgressIndicator(controlBar_);
  progressIndicator_->setObjectName(QStringLiteral("progressIndicator"));
  progressIndicator_->setDelegate(this);
  // The keys belong to the window (Space, the arrows), not to the sliders.
  progressIndicator_->setFocusPolicy(Qt::NoFocus);
  // This signal brings presses and drags; the end of a drag comes through the delegate set above.
  // A seek needs both, because playback is paused on one path and resumed on the other.
  connect(progressIndicator_, &MediaPlayerProgressIndicator::trackingAction, this,
          [this](int eventType) { clickProgress(eventType); });

  volumeSlider_ = new MediaPlayerVolumeSlider(controlBar_);
  volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
  volumeSlider_->setFocusPolicy(Qt::NoFocus);
  volumeSlider_->setRange(0, 100);
  // Set before the connection below, so the first value does not run clickVolume. The volume
  // button's image is therefore set by an explicit call.
  volumeSlider_->setValue(100);
  connect(volumeSlider_, &QSlider::valueChanged, this, [this] { clickVolume(); });
  setupVolumeStyle();

  // The VR-mode button starts disabled and hidden, the cast button disabled.
  videoModeButton_->setEnabled(false);
  videoModeButton_->hide();
  castDeviceButton_->setEnabled(false);
  // Has to follow the hide() above, because the layout leaves out a hidden VR-mode button.
  layoutControlBar();
}

// Phases 1 and 2 follow entering and leaving full screen. Any other phase gives the set used at
// start, the only one here with an image for the disabled state.
void MediaPlayerWinCtrl::setFullscreenButtonImages(int phase) {
  switch (phase) {
    case 1:  // while in full screen
      setButtonImages(fullscreenButton_, QStringLiteral("Slice-picture-629_"), QStringLiteral("Slice-picture-633_"),
                      QStringLiteral("Slice-picture-631_"), QString());
      break;
    case 2:  // after leaving it
      setButtonImages(fullscreenButton_, QStringLiteral("Slice-picture-208_"), QStringLiteral("Slice-picture-212_"),
                      QStringLiteral("Slice-picture-210_"), QString());
      break;
    default:
      setButtonImages(fullscreenButton_, QStringLiteral("FullScreenBtn_Normal_"),
                      QStringLiteral("FullScreenBtn_HoverDown_"), QStringLiteral("FullScreenBtn_HoverDown_"),
                      QStringLiteral("FullScreenBtn_Disabled_"));
      break;
  }
}

void MediaPlayerWinCtrl::layoutContent() {
  if (!contentView_) return;
  const QRect r = contentView_->rect();
  backgroundView_->setGeometry(r);
  // Whichever player's picture is present gets the full content rectangle; the control bar lies
  // over its lower edge.
  if (renderView_) renderView_->setGeometry(r);
  if (videoPlayer_ && videoPlayer_->effectPlayerView()) videoPlayer_->effectPlayerView()->setGeometry(r);
  // Keeps the bar shown or hidden as it was, and moves it at once, so it stays on the bottom edge
  // while the window is being resized.
  placeControlBar(controlBarHidden_, false);
}

// Notes the wanted state, then moves the bar there. Hidden means its top lies at the content's
// bottom edge, outside the visible area; shown means its bottom lies there. layoutContent reads
// the noted state back on the next resize, even if a slide was cut short.
void MediaPlayerWinCtrl::placeControlBar(bool hidden, bool animated) {
  controlBarHidden_ = hidden;
  const int w = contentView_->width();
  const int h = contentView_->height();
  const QRect target(0, hidden ? h : h - kControlBarHeight, w, kControlBarHeight);
  // A slide still running would go on writing the position after the new placement, so it is
  // stopped and deleted first.
  if (controlBarAnimation_) {
    controlBarAnimation_->stop();
    delete controlBarAnimation_;
    controlBarAnimation_ = nullptr;
  }
  // A slide changes only the position, so the children are laid out again only when the size
  // differs.
  if (controlBar_->width() != w || controlBar_->height() != kControlBarHeight) {
    controlBar_->resize(w, kControlBarHeight);
    layoutControlBar();
  }
  if (!animated || controlBar_->pos() == target.topLeft()) {
    controlBar_->setGeometry(target);
  } else {
    controlBarAnimation_ = new QPropertyAnimation(controlBar_, "pos", this);
    controlBarAnimation_->setDuration(kControlBarSlideMs);
    controlBarAnimation_->setEndValue(target.topLeft());
    controlBarAnimation_->start();
  }
  // Picture views are children of the same content view, and one added later would cover the bar.
  controlBar_->raise();
}

// Fills the row from both ends: the left group up to the played time, and the right group from the
// cast button inwards to the duration. The seek bar takes the width left between them. Call it
// again whenever a button is shown or hidden or the bar's width changes.
void MediaPlayerWinCtrl::layoutControlBar() {
  const int w = controlBar_->width();
  const int rowTop = kBandHeight;
  const int rowHeight = kControlBarHeight - kBandHeight;
  // Centres the widget vertically below the clear band and answers its right edge, so calls can be
  // chained. A 24 wide button at x 12 answers 36, and with the spacing of 10 the next one starts
  // at 46.
  const auto centre = [&](QWidget* widget, int x, QSize size) {
    widget->setGeometry(x, rowTop + (rowHeight - size.height()) / 2, size.width(), size.height());
    return x + size.width();
  };

  int x = kSideMargin;
  x = centre(preButton_, x, buttonSize(preButton_)) + kControlSpacing;
  x = centre(playButton_, x, buttonSize(playButton_)) + kControlSpacing;
  x = centre(nextButton_, x, buttonSize(nextButton_)) + kControlSpacing;
  // A fixed width taken from a full time text, so the seek bar's ends do not shift while the
  // digits change.
  const int timeWidth = playedTimeLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 8;
  const int timeHeight = playedTimeLabel_->fontMetrics().height() + 4;
  x = centre(playedTimeLabel_, x, QSize(timeWidth, timeHeight)) + kControlSpacing / 2;
  const int seekLeft = x;

  // From the right edge leftwards; the cast button's room is given to the
  // others while it is hidden.
  int right = w - kSideMargin;
  if (!castPlayBtnHidden_) {
    const QSize s = buttonSize(castDeviceButton_);
    centre(castDeviceButton_, right - s.width(), s);
    right -= kCastButtonSpace;
  }
  const auto placeLeftOf = [&](QWidget* widget, QSize size) {
    right -= size.width();
    centre(widget, right, size);
    right -= kControlSpacing;
  };
  placeLeftOf(fullscreenButton_, buttonSize(fullscreenButton_));
  // isHidden() looks at the button's own hide() only. isVisible() would also be false while the
  // window is not on screen, and the button would then lose its place.
  if (!videoModeButton_->isHidden()) placeLeftOf(videoModeButton_, buttonSize(videoModeButton_));
  placeLeftOf(subtitleButton_, buttonSize(subtitleButton_));
  placeLeftOf(snapButton_, buttonSize(snapButton_));
  placeLeftOf(volumeSlider_, QSize(70, 21));
  placeLeftOf(btnVolume_, buttonSize(btnVolume_));
  // placeLeftOf has already left a gap of 10. Giving back 5 puts the duration label 5 away from
  // the volume button.
  right += kControlSpacing / 2;
  placeLeftOf(durationLabel_, QSize(timeWidth, timeHeight));
  // right + 10 is the duration label's left edge again. With that edge at 400 and seekLeft at 200
  // the seek bar gets 195, ending 5 before the label. In a very narrow row it still gets 20.
  const int seekWidth = std::max(20, right + kControlSpacing - seekLeft - kControlSpacing / 2);
  centre(progressIndicator_, seekLeft, QSize(seekWidth, 21));
  castDeviceButton_->setVisible(!castPlayBtnHidden_);
}

void MediaPlayerWinCtrl::setupVolumeStyle() {
  const int value = sliderVolume();
  // Three levels: 0 to 4, 5 to 80, and 81 to 100. Values 5 and 80 both belong to the middle one.
  const QString name = value < 5    ? QStringLiteral("Slice-picture-282_")
                       : value <= 80 ? QStringLiteral("Slice-picture-280_")
                                     : QStringLiteral("Slice-picture-278_");
  const QImage image = UIManager::sliceNamedInMain(name);
  btnVolume_->setImage(image);
  // The pressed image is the same slice, so a press does not show the picture of an earlier level.
  btnVolume_->setAlternateImage(image);
}

// ---- small pieces ---------------------------------------------------------------------

int MediaPlayerWinCtrl::sliderVolume() const { return int(std::lround(volumeSlider_->value())); }

// setValue emits valueChanged when the value differs, which comes back here through clickVolume.
// That inner call finds the value already set and emits nothing, so the recursion ends after one
// level. Only the player in use gets the volume; another one is given the slider's value when it
// starts.
void MediaPlayerWinCtrl::applyVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  volumeSlider_->setValue(volume);
  setupVolumeStyle();
  if (isMPlayerMode_) {
    if (videoPlayer_) videoPlayer_->setVolume(volume);
  } else if (ultraPlayer_) {
    ultraPlayer_->setVolume(volume);
  }
}

void MediaPlayerWinCtrl::setSeekRange(double duration, bool enabled) {
  // The slider needs a range that is not empty.
  progressIndicator_->setMinValue(0);
  // With a duration of 125.5 the range is 0 to 125.5. An unknown duration of 0, or a negative one,
  // gives 0 to 1, so the cell's division by the range stays defined.
  progressIndicator_->setMaxValue(duration > 0 ? duration : 1);
  progressIndicator_->setEnabled(enabled);
}

void MediaPlayerWinCtrl::setSeekValue(double seconds) { progressIndicator_->setDoubleValue(seconds); }

double MediaPlayerWinCtrl::seekValue() const { return progressIndicator_->doubleValue(); }

void MediaPlayerWinCtrl::enableNavigation() {
  preButton_->setEnabled(true);
  playButton_->setEnabled(true);
  nextButton_->setEnabled(true);
}

void MediaPlayerWinCtrl::bringToFront() {
  window_->show();
  window_->raise();
  window_->activateWindow();
  controlBar_->raise();
}

void MediaPlayerWinCtrl::sendMediaPlayEvent(const QString& action) {
  GaCollectManager::shareGaCollectManager().sendAnalyticsWithEvent(
      GaCollectManager::getDicWith(QStringLiteral("MediaPlay"), action));
}

void MediaPlayerWinCtrl::holdDisplayAwake(bool hold) {
  // Only changes reach the platform, so the start and resume reports can both ask for the hold
  // without stacking requests. The state is noted even if the request fails, which means the
  // failure is logged once and not at each later report.
  if (hold == holdingDisplay_) return;
  holdingDisplay_ = hold;
  if (hold) {
    QString error;
    if (!platform::SystemPower::share().preventDisplaySleep(QStringLiteral("Playing a video"), &error))
      logger().error(QStringLiteral("cannot keep the display awake: %1").arg(error));
  } else {
    platform::SystemPower::share().allowDisplaySleep();
  }
}

void MediaPlayerWinCtrl::setCurrentMediaItem(const IM_MediaItemPtr& item) {
  currentMediaItem_ = item;
  videoModeButton_->setEnabled(true);
  // An enabled VR-mode button is one the user can reach.
  if (videoModeButton_->isHidden()) {
    // A hidden button has no place in the row, so showing it needs a new layout.
    videoModeButton_->show();
    layoutControlBar();
  }
}

void MediaPlayerWinCtrl::setCastPlayBtnHidden(bool hidden) {
  if (hidden == castPlayBtnHidden_) return;
  castPlayBtnHidden_ = hidden;
  // The cast button's room is shared out among the other controls, so the whole row moves when it
  // comes or goes.
  layoutControlBar();
}

// Images, action and playButtonPlayState_ change together: on means a click plays, off means a
// click pauses. handleKey reads the flag to give Space the same effect as a click, so the button's
// look must not be changed by another route.
void MediaPlayerWinCtrl::setPlayButtonStateON(bool on) {
  playButtonPlayState_ = on;
  if (on) {
    setButtonImages(playButton_, QStringLiteral("Slice-picture-1075_"), QString(),
                    QStringLiteral("Slice-picture-639_"), QString());
    playButton_->setAction([this](QObject*) { clickPlay(); });
  } else {
    setButtonImages(playButton_, QStringLiteral("Slice-picture-1077_"), QString(),
                    QStringLiteral("Slice-picture-641_"), QString());
    playButton_->setAction([this](QObject*) { clickPause(); });
  }
}

void MediaPlayerWinCtrl::setTitleText(const QString& name) {
  // The full name is kept because the label holds only a shortened text. layoutTitle shortens it
  // afresh from here each time the strip's width changes.
  titleText_ = name;
  window_->setWindowTitle(name.isEmpty() ? localized(QStringLiteral("Player")) : name);
  layoutTitle();
}

void MediaPlayerWinCtrl::layoutTitle() {
  lblWindowTitle_->setGeometry(titleBarView_->rect().adjusted(8, 0, -8, 0));
  // A long name loses its middle, not its extension.
  lblWindowTitle_->setText(
      lblWindowTitle_->fontMetrics().elidedText(titleText_, Qt::ElideMiddle, std::max(0, lblWindowTitle_->width())));
  lblWindowTitle_->setToolTip(titleText_);
}

void MediaPlayerWinCtrl::setIdleClock(std::function<qint64()> clock) {
  // An empty function is refused, since the idle checks call the clock without testing it.
  if (!clock) return;
  idleClock_ = std::move(clock);
  // Two clocks need not start from the same zero, so the last activity is taken again from the new
  // one. Otherwise the first difference could hide the control bar at once or keep it for a long
  // time.
  lastEventTime_ = idleClock_();
}

void MediaPlayerWinCtrl::setErrorRetryInterval(int milliseconds) {
  // Negative values become 0, which fires on the next turn of the event loop.
  errorRetryTimer_->setInterval(std::max(0, milliseconds));
}

QFileDialog* MediaPlayerWinCtrl::openPanel() const { return openPanel_; }

bool MediaPlayerWinCtrl::isErrorRetryPending() const { return errorRetryTimer_->isActive(); }

// ---- life cycle -----------------------------------------------------------------------

void MediaPlayerWinCtrl::removeRenderView() {
  if (!renderView_) return;
  renderView_->hide();
  // The view belongs to its player, which destroys it.
  renderView_->setParent(nullptr);
  renderView_ = nullptr;
}

// The order matters. The view leaves the window before its player closes, the member is cleared so
// handlers no longer find the old player, and the delegate is detached before stop() so that
// stopping reports nothing. Raising the generation discards reports already queued from another
// thread.
void MediaPlayerWinCtrl::releaseUltraPlayer() {
  if (!ultraPlayer_) return;
  removeRenderView();
  OVUltraPlayer* old = ultraPlayer_;
  ultraPlayer_ = nullptr;
  ++playerGeneration_;
  old->setDelegate(nullptr);
  old->stop();
  old->close();
  // Not from inside one of its own reports.
  old->deleteLater();
}

// Puts the controls and the seek state back to nothing open, for both players. Navigation stays
// disabled until enableNavigation is called, by a start report for example. playItem_ and
// currentMediaItem_ are left alone, so Play can open the same item again.
void MediaPlayerWinCtrl::clearControls() {
  subtitles_.clear();
  innerSubtitles_.clear();
  playStatusBeforeSeek_ = 0;
  seeking_ = false;
  hasPlayError_ = false;
  playError_.clear();
  // A retry still waiting from the last item would otherwise skip the item being opened now.
  errorRetryTimer_->stop();
  // -1 means that no seek target is waiting.
  seek2_ = -1;
  removeRenderView();
  preButton_->setEnabled(false);
  playButton_->setEnabled(false);
  nextButton_->setEnabled(false);
  snapButton_->setEnabled(false);
  subtitleButton_->setEnabled(false);
  fullscreenButton_->setEnabled(false);
  castDeviceButton_->setEnabled(false);
  progressIndicator_->setEnabled(false);
  setSeekValue(0);
  playedTimeLabel_->setText(GetTimeString(0));
  durationLabel_->setText(GetTimeString(0));
  backgroundView_->showNoneAnimation();
  setPlayButtonStateON(true);
  holdDisplayAwake(false);
}

// Gives the window a new engine object and cleared controls. The old engine is only scheduled for
// deletion, so this may be called from inside one of its reports, as mediaPlayDidEnd does.
void MediaPlayerWinCtrl::reset() {
  releaseUltraPlayer();
  ultraPlayer_ = new OVUltraPlayer(this);
  ultraPlayer_->setDelegate(this);
  clearControls();
}

void MediaPlayerWinCtrl::resetMPlayer() {
  stopMPlayer();
  clearControls();
}

void MediaPlayerWinCtrl::stopMPlayer() {
  if (!videoPlayer_) return;
  IM_EffectPlayer* player = videoPlayer_;
  // Cleared before the player is stopped. Report handlers compare the reporting player with this
  // member and ignore one that no longer matches.
  videoPlayer_ = nullptr;
  ++playerGeneration_;
  // Stopped by us: its stop report is not wanted.
  player->setDelegate(nullptr);
  if (!player->isStop()) player->stop();
  player->setMediaItem(nullptr);
  if (QWidget* view = player->effectPlayerView()) view->hide();
  // playerDidStop can lead here from inside the player's own report, so the object must last until
  // control is back in the event loop.
  player->deleteLater();
  holdDisplayAwake(false);
}

void MediaPlayerWinCtrl::stopUltraPlayer() {
  // Unlike releaseUltraPlayer, this keeps the object and its delegate. Reports can still arrive
  // afterwards, and ultraPlayer_ stays usable.
  if (ultraPlayer_) {
    ultraPlayer_->stop();
    ultraPlayer_->close();
  }
  subtitles_.clear();
  innerSubtitles_.clear();
  removeRenderView();
  holdDisplayAwake(false);
}

void MediaPlayerWinCtrl::stop() {
  // In VR mode the window is hidden and the current media item is kept. In engine mode playItem_
  // is dropped, so a later Play has nothing to open again.
  if (isMPlayerMode_) {
    window_->hide();
    stopMPlayer();
  } else {
    stopUltraPlayer();
    playItem_.reset();
  }
}

// ---- engine mode ------------------------------------------------------------------------

void MediaPlayerWinCtrl::playItemWithDevice(const MediaPlayerItemPtr& item, const MediaCastDevicePtr& device) {
  // Opens an item in the engine, on a cast device when one is given and in the window otherwise.
  // The part inside the callback needs the opened file; the part after the call sets the title and
  // the buttons. Navigation, the seek bar and the pause button follow later from the start report.
  if (!item) return;
  if (isMPlayerMode_) stopMPlayer();
  isMPlayerMode_ = false;
  // The VR-mode button comes back through setCurrentMediaItem, or from clickVideoMode when it
  // returns to the engine.
  videoModeButton_->setEnabled(false);
  bringToFront();

  reset();
  // clickPlay passes playItem_ and playDevice_ themselves by reference, so nothing called before
  // these two lines may clear them, or the arguments would become null as well.
  playItem_ = item;
  playDevice_ = device;

  OVUltraPlayer* player = ultraPlayer_;
  // The callback may run after this player has been replaced or deleted. The guarded pointer turns
  // null on deletion, and the comparison with ultraPlayer_ catches a replacement.
  QPointer<OVUltraPlayer> guard(player);
  player->open(item->filePath(), item->programID(), device ? kPlayTypeCast : kPlayTypeLocal, item->sourceType(),
               [this, guard, item] {
                 // Only for the file still open in this window.
                 if (!guard || guard.data() != ultraPlayer_ || item != playItem_) return;
                 OVUltraPlayer* p = guard.data();
                 // A handle of 0 stands for playback without a cast device.
                 p->setHostWnd(playDevice_ ? playDevice_->deviceHandle() : 0);
                 // -1 means no audio stream was chosen, and the engine then keeps its own choice.
                 if (item->audioStreamID() != -1) p->setAudioStreamID(item->audioStreamID());
                 logger().info("subTitlefile:%s -- index=%d", qPrintable(item->selectedExternalSubtitle()),
                               item->selectedInnerSubtitleId());
                 // An external file goes before an inner stream. With neither chosen no call is
                 // made, and the engine's own setting stands.
                 if (!item->selectedExternalSubtitle().isEmpty())
                   p->setSubtitleStream(-1, item->selectedExternalSubtitle());
                 else if (item->selectedInnerSubtitleId() >= 0)
                   p->setSubtitleStream(item->selectedInnerSubtitleId(), QString());
                 p->setBufferFilePath(QDir::tempPath());
                 if (playDevice_) {
                   backgroundView_->showConnectAnimation(playDevice_->deviceName());
                   OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("StartStream"),
                                                                     QStringLiteral("StartStream"));
                   // Marks a cast whose outcome is not yet recorded. The first progress report
                   // records it and clears the flag, so it is recorded once for each opening.
                   bstartCastPlay_ = true;
                 } else if (p->videoEnabled()) {
                   if (QWidget* view = p->playView()) {
                     // Noted so that removeRenderView can take the view out of the window before
                     // the engine goes. As a child of contentView_ it would otherwise be deleted
                     // with the window as well as by its player.
                     renderView_ = view;
                     view->setParent(contentView_);
                     view->setAttribute(Qt::WA_TransparentForMouseEvents);
                     view->setGeometry(contentView_->rect());
                     view->show();
                     controlBar_->raise();
                   }
                 } else {
                   backgroundView_->showMusicAnimation();
                 }
                 // The engine is new for each opening and knows nothing of the slider, so the
                 // volume is handed over before playback starts.
                 p->setVolume(sliderVolume());
                 p->play();
               });
  if (guard.data() != ultraPlayer_) return;  // an error report already moved on

  setTitleText(QFileInfo(item->filePath()).fileName());
  setSeekValue(0);
  // The duration may not be known yet. mediaInfoDidLoaded sets this label and the buttons below
  // once more.
  durationLabel_->setText(GetTimeString(player->duration()));
  snapButton_->setEnabled(player->videoEnabled() && !device);
  subtitleButton_->setEnabled(player->videoEnabled());
  fullscreenButton_->setEnabled(true);
  castDeviceButton_->setEnabled(false);
  setCastPlayBtnHidden(true);
}

void MediaPlayerWinCtrl::clickPlay() {
  if (isMPlayerMode_) {
    clickPlayForMPlayerMode();
    return;
  }
  // A paused engine goes on where it was. In any other status the current item is opened again on
  // the same device, which is how Play works after the end of an item.
  if (ultraPlayer_ && ultraPlayer_->playStatus() == OVUltraPlayer::kStatusPaused)
    ultraPlayer_->resume();
  else if (playItem_)
    playItemWithDevice(playItem_, playDevice_);
}

void MediaPlayerWinCtrl::clickPause() {
  if (isMPlayerMode_) {
    clickPauseForMPlayerMode();
    return;
  }
  // Needs a seekable item with a real length; for anything else the click does nothing. The button
  // changes only when the pause report arrives.
  if (ultraPlayer_ && ultraPlayer_->seekabled() && std::fabs(ultraPlayer_->duration()) >= kMinDuration)
    ultraPlayer_->pause();
}

void MediaPlayerWinCtrl::clickMinVolume() { applyVolume(0); }
void MediaPlayerWinCtrl::clickMaxVolume() { applyVolume(100); }
void MediaPlayerWinCtrl::clickVolume() { applyVolume(sliderVolume()); }

void MediaPlayerWinCtrl::clickProgress(int eventType) {
  if (isMPlayerMode_) {
    clickProgressForMPlayerMode(eventType);
    return;
  }
  // The same condition as for pausing, because a seek pauses first and resumes afterwards.
  if (!ultraPlayer_ || !ultraPlayer_->seekabled() || std::fabs(ultraPlayer_->duration()) < kMinDuration) return;
  if (eventType == kEventMouseDown) {
    dragingProgressBar_ = true;
    // A cast device is only paused here. Its seek waits for the end of the drag, so one drag sends
    // one seek instead of one for each movement.
    if (playDevice_) {
      // A pause is already on its way, so a second one is not sent and the status saved before it
      // is kept.
      if (!seeking_ && pausing_) return;
      if (!seeking_) {
        pausing_ = true;
        playStatusBeforeSeek_ = ultraPlayer_->playStatus();
      } else {
        // The status is not saved again while a seek runs: it could be the pause made for that
        // seek, and playback would then stay paused at the end.
        pausing_ = true;
      }
      ultraPlayer_->pause();
    } else {
      // The engine gets one seek at a time. A press during a running seek only leaves its target
      // in seek2_, for mediaPlayDidFinishSeek to pick up.
      if (seeking_) {
        seek2_ = seekValue();
        return;
      }
      seeking_ = true;
      // Has to be read before pause() below, as it decides whether playback goes on after the
      // seek.
      playStatusBeforeSeek_ = ultraPlayer_->playStatus();
      ultraPlayer_->pause();
      ultraPlayer_->seek(seekValue());
    }
  } else if (eventType == kEventMouseDragged) {
    dragingProgressBar_ = true;
    if (playDevice_) return;
    if (seeking_) {
      // Each movement overwrites the waiting target, so only the newest is sent when the running
      // seek is done.
      seek2_ = seekValue();
    } else {
      seeking_ = true;
      ultraPlayer_->seek(seekValue());
    }
  }
}

void MediaPlayerWinCtrl::progressIndicatorDidEndToDrag() {
  // Cleared before anything else, because progress and seek reports hold back while it is set.
  dragingProgressBar_ = false;
  if (isMPlayerMode_) {
    progressIndicatorDidEndToDragForMPlayerMode();
    return;
  }
  if (!ultraPlayer_) return;
  if (!playDevice_) {
    // With a seek still running the resume is left to mediaPlayDidFinishSeek, which would
    // otherwise find playback already started. An item that was paused before the drag stays
    // paused.
    if (playStatusBeforeSeek_ != OVUltraPlayer::kStatusPaused && !seeking_) {
      ultraPlayer_->resume();
      playStatusBeforeSeek_ = 0;
    }
  } else if (pausing_) {
    // The device has not confirmed the pause yet, so the target waits here for
    // mediaCastPlayDidPaused.
    seek2_ = seekValue();
  } else {
    // The pause was confirmed during the drag, so the seek can go out at once.
    seeking_ = true;
    ultraPlayer_->seek(seekValue());
    if (playStatusBeforeSeek_ != OVUltraPlayer::kStatusPaused) {
      ultraPlayer_->resume();
      playStatusBeforeSeek_ = 0;
    }
  }
  logger().info("[[ End To Drag ]]");
}

// ---- list navigation -----------------------------------------------------------------

void MediaPlayerWinCtrl::clickNext() { navigate(true); }
void MediaPlayerWinCtrl::clickPrevious() { navigate(false); }

void MediaPlayerWinCtrl::navigate(bool forward) {
  // The mode flag stays set here. playItemWithDevice clears it once there is an item to open.
  if (isMPlayerMode_) stopMPlayer();
  if (!listDelegate_) return;
  MediaPlayerItemPtr item = forward ? listDelegate_->nextPlayItem() : listDelegate_->previousItem();
  // While casting, DVD requests are skipped. A list of nothing else would
  // go round for ever: stop after a bounded number of turns.
  for (int turns = 0; playDevice_ && item && item->sourceType() == MediaPlayerItem::kSourceTypeDVD; ++turns) {
    if (turns >= 1000) {
      item.reset();
      break;
    }
    item = forward ? listDelegate_->nextPlayItem() : listDelegate_->previousItem();
  }
  if (!item) {
    // Without an item the current playback still ends and the controls are cleared.
    reset();
    return;
  }
  playItemWithDevice(item, playDevice_);
  if (listDelegate_ && listDelegate_->answersNextMediaItem()) {
    IM_MediaItemPtr media = listDelegate_->nextMediaItem();
    if (media) {
      // The item's own VR mode is noted before both VR settings are set to 0 for the engine, so
      // this order must stay. windowWillClose later writes originVRMode_ back to the current item.
      setCurrentMediaItem(media);
      setOriginVRMode(getVRMode(*media));
      media->setVrProjectForPlayer(0);
      setVRMode(*media, 0);
    }
  }
}

// ---- VR mode ----------------------------------------------------------------------------

void MediaPlayerWinCtrl::playItemByMPlayer(const IM_MediaItemPtr& item) {
  // Switches the window to the VR player, or opens another item in it. The engine is released only
  // when coming from engine mode; a VR player already present is dropped by resetMPlayer.
  if (!item) return;
  if (!isMPlayerMode_) releaseUltraPlayer();
  isMPlayerMode_ = true;
  setCurrentMediaItem(item);
  bringToFront();
  resetMPlayer();

  videoPlayer_ = new IM_EffectPlayer(this);
  videoPlayer_->initWithEffectPlayerRect(contentView_->rect(), contentView_, true);
  videoPlayer_->setMediaItem(item);
  videoPlayer_->setVRShowMode(item->vrModeForPlayer());
  videoPlayer_->setVRProjectMode(item->vrProjectForPlayer());
  // Attached after the set-up calls, so reports they cause do not reach the window, and before
  // play(), so the start report is not missed.
  videoPlayer_->setDelegate(this);
  if (QWidget* view = videoPlayer_->effectPlayerView()) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(contentView_->rect());
    view->show();
  }
  removeRenderView();
  controlBar_->raise();

  setTitleText(QFileInfo(item->dstName()).fileName());
  videoPlayer_->setVolume(sliderVolume());
  setSeekValue(0);
  durationLabel_->setText(GetTimeString(item->length()));
  snapButton_->setEnabled(item->hasVideo());
  fullscreenButton_->setEnabled(true);
  // Play, navigation and the seek bar stay disabled until playerDidStartPlay reports back.
  videoPlayer_->play();
}

void MediaPlayerWinCtrl::clickPlayForMPlayerMode() {
  // Resumes a paused player. When there is none, as after playerDidStop, the current media item is
  // opened again. A player that exists but is not paused is left as it is.
  if (videoPlayer_ && videoPlayer_->isPause()) {
    videoPlayer_->resume();
    setPlayButtonStateON(false);
    holdDisplayAwake(true);
  } else if (!videoPlayer_) {
    if (IM_MediaItemPtr item = currentMediaItem()) playItemByMPlayer(item);
  }
}

void MediaPlayerWinCtrl::clickPauseForMPlayerMode() {
  if (!videoPlayer_) return;
  videoPlayer_->pause();
  // In engine mode the button and the display hold follow from the pause report; here they are set
  // at once.
  setPlayButtonStateON(true);
  holdDisplayAwake(false);
}

// A press pauses the player and seeks, and each movement seeks again directly. There is no queue
// of targets as in engine mode.
void MediaPlayerWinCtrl::clickProgressForMPlayerMode(int eventType) {
  if (!videoPlayer_) return;
  if (eventType == kEventMouseDown) {
    dragingProgressBar_ = true;
    videoPlayer_->setSeeking(true);
    seek2_ = seekValue();
    // Here the flag means that playback was not running when the button went down. It must be read
    // before pause() below, which would make it true in every case.
    pausing_ = !videoPlayer_->isPlay();
    videoPlayer_->pause();
  }
  if (eventType == kEventMouseDown || eventType == kEventMouseDragged) videoPlayer_->seekRealPlayTime(seekValue());
}

void MediaPlayerWinCtrl::progressIndicatorDidEndToDragForMPlayerMode() {
  if (!videoPlayer_) return;
  // Resumes only what was playing before the press, so a drag on a paused video leaves it paused.
  if (!pausing_) videoPlayer_->resume();
  videoPlayer_->setSeeking(false);
}

void MediaPlayerWinCtrl::clickVideoMode() {
  sendMediaPlayEvent(QStringLiteral("clickCastPlay"));
  IM_MediaItemPtr item = currentMediaItem();
  if (!item) return;
  const int oldMode = getVRMode(*item);
  const int oldProjection = item->vrProjectForPlayer();
  VideoModeSettingWndCtrl settings(2);
  settings.setVideoMode(oldMode);
  settings.setProjection(oldProjection);
  settings.setDelegate(dynamic_cast<VideoModeSettingDelegate*>(listDelegate_));
  // The controller may be gone by the time the dialog returns. settings itself lives on the stack,
  // so only access to members needs this check.
  QPointer<MediaPlayerWinCtrl> self(this);
  videoModeSettings_ = &settings;
  const int code = settings.runModal(window_);
  if (!self) return;
  // The pointer leads to a local object and must not outlive this call.
  videoModeSettings_ = nullptr;
  // The choice is taken over for this one code; with any other the item keeps its settings.
  if (code != VideoModeSettingWndCtrl::kAbortCode) return;
  // Fetched again, because the current item may have changed while the dialog was open.
  item = currentMediaItem();
  if (!item) return;
  const int projection = settings.projection();
  const int mode = settings.videoMode();
  item->setVrProjectForPlayer(projection);
  setVRMode(*item, mode);

  if (isMPlayerMode_) {
    // With both settings at 0 the VR player is not needed, and the item goes back to the engine.
    if (projection == 0 && mode == 0) {
      stopMPlayer();
      if (playItem_) playItemWithDevice(playItem_, playDevice_);
      // playItemWithDevice disables this button, so it is enabled again afterwards to let the user
      // return to VR playback.
      videoModeButton_->setEnabled(true);
    } else if (projection == oldProjection && mode == oldMode) {
      // nothing changed
    } else if (videoPlayer_) {
      videoPlayer_->setVRShowMode(item->vrModeForPlayer());
      videoPlayer_->setVRProjectMode(item->vrProjectForPlayer());
    }
  } else if (projection != 0 || mode != 0) {
    // Any setting other than 0 moves the item to the VR player. playItem_ is kept, so choosing 0
    // for both later can lead back to the engine.
    stopUltraPlayer();
    playItemByMPlayer(item);
  }
}

void MediaPlayerWinCtrl::mouseDraggedBy(double deltaX, double deltaY) {
  window_->unsetCursor();
  if (!isMPlayerMode_ || !videoPlayer_) return;
  // A drag by (1, 5) gives h = -1 and v = 5. h is under 2 in size and less than v, so it becomes 0
  // and only v turns the view.
  double h = -deltaX;
  double v = deltaY;
  if (std::fabs(h) < 2 && h < v) h = 0;
  if (std::fabs(v) < 2 && v < h) v = 0;
  videoPlayer_->setVRRotateAngle4xDegree(0, h, v);
  logger().debug("deltaX=%f deltaY=%f", deltaX, deltaY);
}

void MediaPlayerWinCtrl::scrollWheelBy(double deltaY) {
  if (!isMPlayerMode_ || !videoPlayer_) return;
  const double current = videoPlayer_->getVRShowScale();
  // One line of the wheel changes the scale by 1 / 40 = 0.025, and one event by at most 0.5. The
  // result stays between 0.2 and 1.2: from 1.19 one line up gives 1.2, not 1.215.
  const double scale = std::clamp(current + std::clamp(deltaY, -20.0, 20.0) / 40.0, 0.2, 1.2);
  if (scale == current) return;  // already at the limit
  videoPlayer_->setVRShowScale(scale);
}

// ---- full screen --------------------------------------------------------------------------

bool MediaPlayerWinCtrl::isFullScreen() const { return window_ && window_->isFullScreen(); }

void MediaPlayerWinCtrl::clickFullscreen() {
  // Only asks for the change. Margins, images and the timer follow in the WindowStateChange
  // handler, so full screen entered or left by other means is treated alike.
  if (window_->isFullScreen())
    window_->showNormal();
  else
    window_->showFullScreen();
}

void MediaPlayerWinCtrl::leaveFullScreen() {
  if (window_->isFullScreen()) window_->showNormal();
}

void MediaPlayerWinCtrl::windowDidEnterFullScreen() {
  fullScreen_ = true;
  setFullscreenButtonImages(1);
  // The picture takes the whole screen: no title strip.
  titleBarView_->hide();
  // Saved before they are cleared, for windowDidExitFullScreen to put back.
  windowedMargins_ = window_->contentsMargins();
  window_->setContentsMargins(0, 0, 0, 0);
  // Without tracking, Qt sends mouse moves only while a button is held, and a plain movement could
  // not bring the hidden control bar back.
  contentView_->setMouseTracking(true);
  // Entering counts as activity, so the bar stays for the full idle time before it first hides.
  lastEventTime_ = idleClock_();
  autoHideControllerTimer_->start();
}

void MediaPlayerWinCtrl::windowDidExitFullScreen() {
  fullScreen_ = false;
  setFullscreenButtonImages(2);
  window_->setContentsMargins(windowedMargins_);
  titleBarView_->show();
  titleBarView_->raise();
  contentView_->setMouseTracking(false);
  autoHideControllerTimer_->stop();
  // Auto-hide may have left the cursor blank and the bar below the edge; both are put back at
  // once.
  window_->unsetCursor();
  placeControlBar(false, false);
}

bool MediaPlayerWinCtrl::hasAttachedSheet() const {
  // Tells whether a dialog is open over the window, so that auto-hide does not blank the cursor
  // while the user works in it. The active modal widget is the quick test; the loop finds visible
  // modal windows whose parent lies in this window.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_) return true;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window_ || !top->isVisible() || top->windowModality() == Qt::NonModal) continue;
    if (top->parentWidget() && top->parentWidget()->window() == window_) return true;
  }
  return false;
}

void MediaPlayerWinCtrl::autoHideControllerTimer() {
  if (!window_->isFullScreen() || hasAttachedSheet()) return;
  // The clock counts milliseconds and the limit is in seconds. As the timer ticks once a second,
  // hiding may come up to about a second after the limit.
  if (idleClock_() - lastEventTime_ < kAutoHideSeconds * 1000) return;
  if (!controlBarHidden_) placeControlBar(true, true);
  window_->setCursor(Qt::BlankCursor);
}

void MediaPlayerWinCtrl::noteUserEvent() { lastEventTime_ = idleClock_(); }

void MediaPlayerWinCtrl::windowDidResize() { layoutContent(); }

// ---- closing ------------------------------------------------------------------------------

bool MediaPlayerWinCtrl::windowShouldClose() {
  // Asks the user only while a cast is under way. Local playback, a playback error, a missing
  // engine or an idle status lets the window close without a question.
  if (!playDevice_ || hasPlayError_ || !ultraPlayer_ || isIdleStatus(ultraPlayer_->playStatus())) return true;
  const int answer = MGMessageBox::message(
      localized(QStringLiteral("Are you sure want to cancel the streaming?")), localized(QStringLiteral("Warning")),
      QString(), localized(QStringLiteral("YES")), localized(QStringLiteral("NO")), QImage(),
      windowFrame(window_).toRect());
  // Only answer 1 closes the window; with any other it stays open.
  return answer == 1;
}

void MediaPlayerWinCtrl::windowWillClose() {
  // The pop-up is a window of its own and would otherwise stay open after the player has closed.
  if (popupWindow_ && popupWindow_->isFakeMenuRunning()) popupWindow_->endFakeMenu();
  // Puts back the mode that navigate or clickVideoMode changed, so the item does not leave the
  // player with it. This comes before stop(), while the current item is still at hand.
  if (IM_MediaItemPtr item = currentMediaItem()) setVRMode(*item, originVRMode_);
  stop();
  holdDisplayAwake(false);
}

// ---- keys and mouse -----------------------------------------------------------------------

bool MediaPlayerWinCtrl::handleKey(int key) {
  // True means the key was used and goes no further. The filter passes unused keys on to the
  // window.
  switch (key) {
    case Qt::Key_Space:
      // With the button disabled Space does nothing, yet it still counts as used.
      if (playButton_->isEnabled()) {
        if (playButtonPlayState_)
          clickPlay();
        else
          clickPause();
      }
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int step = key == Qt::Key_Up ? 5 : -5;
      // From 98, Up gives 100 and not 103; from 3, Down gives 0.
      applyVolume(std::clamp(sliderVolume() + step, 0, int(volumeSlider_->maximum())));
      return true;
    }
    case Qt::Key_Escape:
      // Outside full screen Escape is not used here and passes on.
      if (window_->isFullScreen()) {
        clickFullscreen();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool MediaPlayerWinCtrl::offMainThread(std::function<void()> report) {
  // False means the caller is already on the controller's thread and goes on. True means the
  // report has been queued, and the caller must return at once without touching widgets.
  if (QThread::currentThread() == thread()) return false;
  // Noted now and compared when the queued report runs. If it is queued at generation 4 and a
  // reset raises the number to 5, the report is dropped, although a new player exists by then. The
  // number is read from other threads, hence the atomic load.
  const quint64 generation = playerGeneration_.load();
  // Dropped by Qt when the window controller is gone before it runs.
  QMetaObject::invokeMethod(
      this,
      [this, generation, report = std::move(report)] {
        if (playerGeneration_.load() == generation) report();
      },
      Qt::QueuedConnection);
  return true;
}

bool MediaPlayerWinCtrl::belongsToWindow(QObject* object) const {
  // Dialogs are windows of their own even when this window is their parent, so input in them does
  // not count as activity here.
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && window_ && widget->window() == window_;
}

// True stops an event and false lets it go on. Activity is noted first for any widget of the
// window; then the window, the title strip and the content view handle their own events. Other
// objects pass through untouched.
bool MediaPlayerWinCtrl::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();

  // Any input in the window counts as activity for the auto-hide clock.
  if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::KeyPress ||
      type == QEvent::Wheel || type == QEvent::MouseButtonDblClick) {
    if (belongsToWindow(watched)) {
      noteUserEvent();
      if (type == QEvent::MouseMove) {
        // The pointer moved: show it, and the control bar in full screen.
        window_->unsetCursor();
        if (window_->isFullScreen() && controlBarHidden_) placeControlBar(false, true);
      }
    }
  }

  if (watched == window_) {
    switch (type) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key())) return true;
        break;
      }
      case QEvent::Close: {
        auto* close = static_cast<QCloseEvent*>(event);
        if (!windowShouldClose()) {
          // ignore() marks the close as refused, and returning true keeps the event from the
          // window's own close handling.
          close->ignore();
          return true;
        }
        windowWillClose();
        break;
      }
      case QEvent::Resize:
        windowDidResize();
        break;
      case QEvent::WindowStateChange: {
        const bool full = window_->isFullScreen();
        // The event also comes when the window is minimized or maximized. Comparing with
        // fullScreen_ lets only real changes of full screen through.
        if (full && !fullScreen_) windowDidEnterFullScreen();
        if (!full && fullScreen_) windowDidExitFullScreen();
        break;
      }
      default:
        break;
    }
    return false;
  }

  if (watched == titleBarView_) {
    if (type == QEvent::Resize) layoutTitle();
    return false;
  }

  if (watched == contentView_) {
    switch (type) {
      case QEvent::Resize:
        // The layout can size the content view after the window's own resize event, and also when
        // the margins change, so the placement is repeated here with the final size.
        layoutContent();
        break;
      case QEvent::MouseButtonDblClick:
        // Full screen is offered only once an item is open, as for the button.
        if (fullscreenButton_->isEnabled()) clickFullscreen();
        return true;
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The starting point of a drag. Later moves are measured from the last point, not from
        // this one, so each step passes on only its own distance.
        lastDragPoint_ = mouse->position();
        dragTracking_ = true;
        return true;
      }
      case QEvent::MouseButtonRelease:
        dragTracking_ = false;
        return true;
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragTracking_ && (mouse->buttons() & Qt::LeftButton)) {
          const QPointF p = mouse->position();
          // Moves outside the content turn nothing but still update the last point below, so
          // coming back in does not make the picture jump.
          if (p != lastDragPoint_ && contentView_->rect().contains(p.toPoint())) {
            mouseDraggedBy(p.x() - lastDragPoint_.x(), p.y() - lastDragPoint_.y());
          }
          lastDragPoint_ = p;
        }
        return false;
      }
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // One notch of a wheel is one line.
        scrollWheelBy(wheel->angleDelta().y() / 120.0);
        return true;
      }
      default:
        break;
    }
    return false;
  }
  return false;
}

// ---- engine reports -----------------------------------------------------------------------

void MediaPlayerWinCtrl::mediaPlayDidStarted() {
  // The reports below begin this way. From another thread the method queues a call to itself, with
  // its arguments held by value, and returns; the queued call then finds itself on the
  // controller's thread and does the work.
  if (offMainThread([=, this] { mediaPlayDidStarted(); })) return;
  if (!ultraPlayer_) return;
  // The button turns to pause only when playback has really begun, and enableNavigation below
  // lifts the lock that clearControls put on it.
  setPlayButtonStateON(false);
  setSeekRange(ultraPlayer_->duration(), ultraPlayer_->seekabled());
  logger().info("duration:%f seekabled:%d", ultraPlayer_->duration(), int(ultraPlayer_->seekabled()));
  enableNavigation();
  holdDisplayAwake(true);
}

void MediaPlayerWinCtrl::mediaPlayDidPause() {
  if (offMainThread([=, this] { mediaPlayDidPause(); })) return;
  setPlayButtonStateON(true);
  holdDisplayAwake(false);
}

void MediaPlayerWinCtrl::mediaPlayDidResume() {
  if (offMainThread([=, this] { mediaPlayDidResume(); })) return;
  setPlayButtonStateON(false);
  holdDisplayAwake(true);
}

void MediaPlayerWinCtrl::mediaPlayDidProgress(double seconds) {
  if (offMainThread([=, this] { mediaPlayDidProgress(seconds); })) return;
  // Late reports that arrive after a pause or stop must not move the bar.
  if (!ultraPlayer_ || ultraPlayer_->playStatus() != OVUltraPlayer::kStatusPlaying) return;
  // During a drag or a seek a report can still carry the old position and would pull the knob back
  // from where the user put it.
  if (seeking_ || dragingProgressBar_) return;
  playedTimeLabel_->setText(GetTimeString(seconds));
  setSeekValue(seconds);
}

void MediaPlayerWinCtrl::mediaPlayDidEnd() {
  if (offMainThread([=, this] { mediaPlayDidEnd(); })) return;
  // The finished engine is replaced before the list is asked for more. playItem_ survives, so with
  // nothing left to play the Play button opens the last item again.
  reset();
  if (!listDelegate_) return;
  if (!listDelegate_->nextPlayItemEnabled()) {
    leaveFullScreen();
    // reset() has disabled these buttons, so they are enabled again for the stand-by state.
    enableNavigation();
    backgroundView_->showStandByAnimation();
    return;
  }
  clickNext();
}

void MediaPlayerWinCtrl::mediaPlayDidFinishSeek(double seconds) {
  if (offMainThread([=, this] { mediaPlayDidFinishSeek(seconds); })) return;
  logger().info("[[ mediaPlayDidFinishSeek:%f ]]", seconds);
  if (!ultraPlayer_) return;
  // A press at 10 starts a seek, and drags to 20 and 40 arrive while it runs. This report then
  // starts the seek to 40, and 20 is never sent. seeking_ stays set in between, so further
  // movements keep going into seek2_.
  if (seek2_ >= 0) {
    const double next = seek2_;
    seek2_ = -1;
    ultraPlayer_->seek(next);  // still seeking until that one is done
    return;
  }
  // While the button is still down the engine stays paused. progressIndicatorDidEndToDrag then
  // resumes it at the release, because it finds seeking_ cleared.
  if (!dragingProgressBar_ && playStatusBeforeSeek_ != OVUltraPlayer::kStatusPaused) {
    ultraPlayer_->resume();
    playStatusBeforeSeek_ = 0;
  }
  seeking_ = false;
}

void MediaPlayerWinCtrl::mediaInfoDidLoaded() {
  if (offMainThread([=, this] { mediaInfoDidLoaded(); })) return;
  if (!ultraPlayer_) return;
  // The information can arrive after playItemWithDevice has read the duration, so the label and
  // the buttons are set again from the values now known.
  durationLabel_->setText(GetTimeString(ultraPlayer_->duration()));
  snapButton_->setEnabled(ultraPlayer_->videoEnabled() && !playDevice_);
  subtitleButton_->setEnabled(ultraPlayer_->videoEnabled());
  fullscreenButton_->setEnabled(true);
  // Only the range changes; whether the bar can be used is left as it is.
  setSeekRange(ultraPlayer_->duration(), progressIndicator_->isEnabled());
}

void MediaPlayerWinCtrl::mediaPlayDidError(const QString& error) {
  if (offMainThread([=, this] { mediaPlayDidError(error); })) return;
  logger().error(QStringLiteral("player error: %1").arg(error));
  backgroundView_->showErrorAnimation(playDevice_ ? localized(QStringLiteral("Connection Error"))
                                                  : localized(QStringLiteral("The file is invalid!")));
  // errorRetryDidFire acts only while this is set, and it also lets windowShouldClose skip its
  // question. clearControls takes it back when the next item is opened.
  hasPlayError_ = true;
  playError_ = error;
  holdDisplayAwake(false);
  // The list stays reachable from the window.
  if (listDelegate_) {
    preButton_->setEnabled(true);
    nextButton_->setEnabled(true);
  }
  // Starting a running timer begins its wait anew, so after several errors the wait counts from
  // the last one.
  errorRetryTimer_->start();
}

void MediaPlayerWinCtrl::errorRetryDidFire() {
  // Checked when the timer fires, since things may have changed during the wait. A closed window
  // must not start playing, and with no next item the error stays on show.
  if (!hasPlayError_ || !listDelegate_ || !listDelegate_->nextPlayItemEnabled() || !window_->isVisible()) return;
  clickNext();
}

void MediaPlayerWinCtrl::mediaCastPlayDidStartConnecting() {
  if (offMainThread([=, this] { mediaCastPlayDidStartConnecting(); })) return;
  logger().info("[[ mediaCastPlayDidStartConnecting ]]");
  // Marks a connection attempt under way, so that the connected report is recorded only for an
  // attempt announced here.
  bConnecting_ = true;
  backgroundView_->showConnectAnimation(playDevice_ ? playDevice_->deviceName() : QString());
  subtitleButton_->setEnabled(false);
  snapButton_->setEnabled(false);
}

void MediaPlayerWinCtrl::mediaCastPlayDidConnected() {
  if (offMainThread([=, this] { mediaCastPlayDidConnected(); })) return;
  logger().info("[[ mediaCastPlayDidConnected ]]");
  backgroundView_->showStandByAnimation();
  // A connected report without a started attempt is not recorded, and clearing the flag keeps a
  // repeated report from being recorded twice.
  if (bConnecting_) {
    OTDataColleciton::share().dataCollectionCastDeviceConnectState(playDevice_.get(), 1);
    bConnecting_ = false;
  }
}

void MediaPlayerWinCtrl::mediaCastPlayDidDisConnected(int errorCode) {
  if (offMainThread([=, this] { mediaCastPlayDidDisConnected(errorCode); })) return;
  logger().info("[[ mediaCastPlayDidDisConnected, errorCode:%d]]", errorCode);
  backgroundView_->showStandByAnimation();
  // Code 0 records nothing. Any other code is recorded as result 0, the counterpart of the 1 that
  // the first progress report records.
  if (errorCode != 0) {
    OTDataColleciton::share().dataCollectionCastDeviceResultState(playDevice_.get(), 0);
    if (bConnecting_) bConnecting_ = false;
  }
}

void MediaPlayerWinCtrl::mediaCastPlayDidStartLoading() {
  if (offMainThread([=, this] { mediaCastPlayDidStartLoading(); })) return;
  logger().info("[[ mediaCastPlayDidStartLoading ]]");
  backgroundView_->showLoadingAnimation();
  // Both stay off while the device loads; mediaCastPlayDidProgress sets them again from what the
  // engine then allows.
  subtitleButton_->setEnabled(false);
  progressIndicator_->setEnabled(false);
}

void MediaPlayerWinCtrl::mediaCastPlayDidStartBuffering() {
  if (offMainThread([=, this] { mediaCastPlayDidStartBuffering(); })) return;
  logger().info("[[ mediaCastPlayDidStartBuffering ]]");
  backgroundView_->showLoadingAnimation();
}

void MediaPlayerWinCtrl::mediaCastPlayDidStoped() {
  if (offMainThread([=, this] { mediaCastPlayDidStoped(); })) return;
  logger().info("[[ mediaCastPlayDidStoped ]]");
  backgroundView_->showStandByAnimation();
  setPlayButtonStateON(true);
  // A length of 1 keeps the range from being empty while nothing plays, and the enabled state is
  // handed back unchanged.
  setSeekRange(1, progressIndicator_->isEnabled());
  setSeekValue(0);
  playedTimeLabel_->setText(GetTimeString(0));
  durationLabel_->setText(GetTimeString(0));
  holdDisplayAwake(false);
}

void MediaPlayerWinCtrl::mediaCastPlayDidPaused() {
  if (offMainThread([=, this] { mediaCastPlayDidPaused(); })) return;
  logger().info("[[ mediaCastPlayDidPaused ]]");
  setPlayButtonStateON(true);
  // The pause asked for by the press has now taken effect, so a drag that ends later may seek
  // directly.
  pausing_ = false;
  // The second half of a cast seek. If the drag ended before the pause was confirmed, its target
  // has been waiting in seek2_ and is sent now. If the drag is still going on, nothing is sent
  // here and the drag's end does it.
  if (seek2_ > 0 && !dragingProgressBar_ && ultraPlayer_) {
    seeking_ = true;
    const double next = seek2_;
    seek2_ = -1;
    ultraPlayer_->seek(next);
    // The seek goes out before the resume, and an item that was paused before the drag stays
    // paused.
    if (playStatusBeforeSeek_ != OVUltraPlayer::kStatusPaused) {
      ultraPlayer_->resume();
      playStatusBeforeSeek_ = 0;
    }
  }
}

void MediaPlayerWinCtrl::mediaCastPlayDidEnded() {
  if (offMainThread([=, this] { mediaCastPlayDidEnded(); })) return;
  logger().info("[[ mediaCastPlayDidEnded ]]");
  setPlayButtonStateON(true);
  setSeekRange(1, progressIndicator_->isEnabled());
  setSeekValue(0);
  playedTimeLabel_->setText(GetTimeString(0));
  durationLabel_->setText(GetTimeString(0));
  // Comes last, because it replaces the engine and may already open the next item, whose controls
  // the lines above would overwrite.
  mediaPlayDidEnd();
}

void MediaPlayerWinCtrl::mediaCastPlayDidError(const QString& error) {
  if (offMainThread([=, this] { mediaCastPlayDidError(error); })) return;
  logger().info("[[ mediaCastPlayDidError:%s ]]", qPrintable(error));
  mediaPlayDidError(error);
  // isNull() differs from isEmpty(): an error text that is empty but not null is still recorded.
  if (!error.isNull()) OTDataColleciton::share().dataCollectionCastDeviceResultState(playDevice_.get(), 0);
}

void MediaPlayerWinCtrl::mediaCastPlayDidProgress(double seconds, double duration, int subtitleIndex) {
  if (offMainThread([=, this] { mediaCastPlayDidProgress(seconds, duration, subtitleIndex); })) return;
  (void)subtitleIndex;
  if (!ultraPlayer_) return;
  // While the user drags, the knob, the times and the buttons are left alone. Otherwise a progress
  // report shows that playback is running, so the marks of a pending seek or pause are dropped.
  if (!dragingProgressBar_) {
    seeking_ = false;
    pausing_ = false;
    setPlayButtonStateON(false);
    setSeekRange(duration, ultraPlayer_->seekabled());
    enableNavigation();
    snapButton_->setEnabled(ultraPlayer_->videoEnabled() && !playDevice_);
    subtitleButton_->setEnabled(ultraPlayer_->videoEnabled());
    playedTimeLabel_->setText(GetTimeString(seconds));
    durationLabel_->setText(GetTimeString(duration));
    setSeekValue(seconds);
  }
  // The first progress after an opening counts as a successful cast and is recorded once.
  if (bstartCastPlay_) {
    OTDataColleciton::share().dataCollectionCastDeviceResultState(playDevice_.get(), 1);
    bstartCastPlay_ = false;
  }
  backgroundView_->showPlayingAnimation(playDevice_ ? playDevice_->deviceName() : QString());
}

// ---- effect player reports ------------------------------------------------------------------

void MediaPlayerWinCtrl::playerViewDidRecreate(IM_Player* player) {
  if (offMainThread([=, this] { playerViewDidRecreate(player); })) return;
  (void)player;
  logger().info("UltraPlayerController Mplayer playerViewDidRecreate");
  // The new view has none of the old one's settings, so mouse handling and size are set again, and
  // the bar is raised above it.
  if (videoPlayer_ && videoPlayer_->effectPlayerView()) {
    QWidget* view = videoPlayer_->effectPlayerView();
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(contentView_->rect());
    controlBar_->raise();
  }
}

void MediaPlayerWinCtrl::playerDidStartPlay(IM_Player* player) {
  if (offMainThread([=, this] { playerDidStartPlay(player); })) return;
  logger().info("playerDidStartPlay");
  // A report from a player that has been replaced is ignored. The pointer is compared before it is
  // used.
  if (!player || player != videoPlayer_) return;
  setPlayButtonStateON(false);
  const IM_MediaItemPtr item = player->mediaItem();
  // Without an item the length is 0, which setSeekRange turns into a range of 0 to 1.
  setSeekRange(item ? item->length() : 0, true);
  enableNavigation();
  holdDisplayAwake(true);
}

void MediaPlayerWinCtrl::playerDidChangedProgress(IM_Player* player) {
  if (offMainThread([=, this] { playerDidChangedProgress(player); })) return;
  if (!player || player != videoPlayer_) return;
  const IM_MediaItemPtr item = player->mediaItem();
  const double now = player->realProgressTime();
  const double length = item ? item->length() : 0;
  // Moves the bar only when playback is over half a second ahead of it, or at the very end. With
  // the bar at 10, a report of 10.3 changes nothing and one of 10.6 does. Without an item the
  // length is 0, so each report from 0 upwards passes.
  if (now > seekValue() + 0.5 || now > length - 0.01) {
    playedTimeLabel_->setText(GetTimeString(now));
    setSeekValue(now);
  }
}

void MediaPlayerWinCtrl::playerDidStop(IM_Player* player) {
  if (offMainThread([=, this] { playerDidStop(player); })) return;
  logger().info("player did stop");
  // A null player is accepted here, unlike in the other reports; only a different player is
  // ignored.
  if (player && player != videoPlayer_) return;
  // Drops the player and clears the controls, so the buttons have to be enabled again below. Play
  // then finds no player and opens the current media item afresh.
  resetMPlayer();
  leaveFullScreen();
  enableNavigation();
  backgroundView_->showStandByAnimation();
}

// ---- snapshots --------------------------------------------------------------------------------

QString MediaPlayerWinCtrl::AddSlashReturn(const QString& path) {
  // "/pics" becomes "/pics/", and "/pics/" stays as it is. An empty path gives the root.
  if (path.isEmpty()) return QStringLiteral("/");
  if (path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

QString MediaPlayerWinCtrl::GetSnapshotName(const QString& folder, const QString& videoName, const QString& suffix,
                                            int lastCounter, const std::function<bool(const QString&)>& exists) {
  // Tries numbers from 0 up to and including lastCounter and answers the first free path. Folder
  // "/pics", video "clip" and suffix ".jpg" give "/pics/clip_00000.jpg", then
  // "/pics/clip_00001.jpg" if that is taken. The test for a taken name can be passed in.
  const QString name = videoName.isEmpty() ? QStringLiteral("snapshot") : videoName;
  const QString dir = AddSlashReturn(folder);
  const auto taken = [&exists](const QString& path) {
    // QFileInfo::exists is false for a link whose target is gone, so links are tested separately
    // and count as taken too.
    return exists ? exists(path) : QFileInfo::exists(path) || QFileInfo(path).isSymLink();
  };
  for (int counter = 0; counter <= lastCounter; ++counter) {
    const QString path = QStringLiteral("%1%2_%3%4").arg(dir, name).arg(counter, 5, 10, QLatin1Char('0')).arg(suffix);
    if (!taken(path)) return path;
  }
  // Every name is taken: none is handed out, so none is overwritten.
  return QString();
}

QString MediaPlayerWinCtrl::defaultSnapFolder() {
  QString pictures = platform::Paths::pictures();
  const QString resolved = QFileInfo(pictures).canonicalFilePath();
  // canonicalFilePath is empty when the folder does not exist; the unresolved path is kept in that
  // case.
  if (!resolved.isEmpty()) pictures = resolved;
  QString name = CommonFunUI::bundleDisplayName();
  if (name.isEmpty()) name = QStringLiteral("Razodev");
  return QDir(pictures).filePath(name);
}

QString MediaPlayerWinCtrl::snapshotFolder() const {
  QString folder = platform::UserDefaults::standard().stringForKey(kSnapFolderPathKey);
  // A stored folder that has been removed since falls back to the default, without changing the
  // stored setting.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = defaultSnapFolder();
  // An existing folder that cannot be written to is replaced as well. A default folder that does
  // not exist yet passes this test, and snapShot creates it.
  if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable()) folder = defaultSnapFolder();
  return folder;
}

QString MediaPlayerWinCtrl::snapShot() {
  const QString folder = snapshotFolder();
  // The folder is made first (with the user's default permissions); the
  // picture is then taken into it.
  if (!QFileInfo(folder).isDir() && !MakeSureFolderExist(folder)) {
    logger().error(QStringLiteral("snapshot: cannot create the folder %1").arg(folder));
    return QString();
  }
  // "my.clip.mp4" gives "my.clip". Without a play item the name is empty, and GetSnapshotName then
  // uses "snapshot".
  const QString videoName = playItem_ ? QFileInfo(playItem_->filePath()).completeBaseName() : QString();
  const QString path = GetSnapshotName(folder, videoName, QStringLiteral(".jpg"));
  if (path.isEmpty()) {
    logger().error(QStringLiteral("snapshot: every name in %1 is taken").arg(folder));
    return QString();
  }
  // A path is answered only when the player reports a written picture; each failure is logged and
  // answers an empty string.
  bool written = false;
  if (isMPlayerMode_) {
    if (videoPlayer_) written = videoPlayer_->snapToFile(path, 1);
  } else if (ultraPlayer_) {
    written = ultraPlayer_->captureImage2File(path);
  }
  if (!written) {
    logger().error(QStringLiteral("snapshot: no picture written to %1").arg(path));
    return QString();
  }
  return path;
}

void MediaPlayerWinCtrl::setSnapOutputPath(QAbstractButton* sender) {
  const QString stored = platform::UserDefaults::standard().stringForKey(kSnapFolderPathKey);
  const QString fallback = defaultSnapFolder();
  // The default folder is made before the panel opens, so the panel can start in it.
  if (stored.isEmpty() || stored == fallback) MakeSureFolderExist(fallback);
  // openPanel_ is shared with the subtitle panel, so at most one of the two is open and a second
  // request only raises it.
  if (openPanel_) {
    openPanel_->raise();
    return;
  }
  auto* dialog = new QFileDialog(window_, localized(QStringLiteral("Set Snapshot Folder")));
  dialog->setObjectName(QStringLiteral("SnapshotFolderPanel"));
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setDirectory(snapshotFolder());
  dialog->setWindowModality(Qt::WindowModal);
  openPanel_ = dialog;
  // The button may be deleted while the panel is open, so the handler tests it before use.
  QPointer<QAbstractButton> button(sender);
  connect(
      dialog, &QDialog::finished, this,
      [this, dialog, button](int result) {
        // Read while the dialog still exists; the lines below hide it and schedule its deletion.
        const QStringList chosen = dialog->selectedFiles();
        dialog->hide();
        dialog->deleteLater();
        // deleteLater keeps the dialog alive for a while. Without clearing the pointer here, a
        // request made meanwhile would only raise the hidden dialog.
        if (openPanel_ == dialog) openPanel_ = nullptr;
        if (button && button->isCheckable()) button->setChecked(false);
        // A cancelled panel leaves the stored folder as it was.
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
          platform::UserDefaults::standard().setString(chosen.first(), kSnapFolderPathKey);
      },
      Qt::QueuedConnection);
  dialog->open();
}

void MediaPlayerWinCtrl::clickOpenSnapFolder(const QString& path) {
  const QFileInfo info(path);
  // Opens the folder only when it exists and can be written to. The two other cases each show a
  // message of their own.
  if (!path.isEmpty() && info.isDir()) {
    if (info.isWritable()) {
      platform::Workspace::openFolder(path);
      return;
    }
    MGMessageBox::message(localized(QStringLiteral("No write privilege")), localized(QStringLiteral("Warning")),
                          QString(), localized(QStringLiteral("OK")), QImage(), windowFrame(window_).toRect());
    return;
  }
  MGMessageBox::message(localized(QStringLiteral("Invalid directory for snapshot")),
                        localized(QStringLiteral("Warning")), QString(), localized(QStringLiteral("OK")), QImage(),
                        windowFrame(window_).toRect());
}

// ---- pop-up lists -----------------------------------------------------------------------------

void MediaPlayerWinCtrl::disposeListView(MediaPlayerListView* list) {
  // The old list is cut off from this controller before its delayed deletion, so it asks for no
  // more rows and reports no more clicks. The caller has to replace its own pointer at once, as it
  // still leads to the old list.
  if (!list) return;
  list->hide();
  list->setDataSource(nullptr);
  list->setDelegate(nullptr);
  list->deleteLater();  // it may be inside its own mouse handling
}

void MediaPlayerWinCtrl::showPopupList(MediaPlayerListView* list) {
  // One list at a time in the pop-up window.
  for (MediaPlayerListView* other : {castDevicesListView_, subtitleListView_, snapshotListView_})
    if (other && other != list) other->hide();
  // The pop-up takes the size the list has at this moment, so the list must be fully set up before
  // this call.
  const QSize size = list->size();
  popupWindow_->resize(size);
  list->move(0, 0);
  list->show();
  // Right edge on the control bar's right edge, bottom on its top.
  const QPoint barTopRight = controlBar_->mapToGlobal(QPoint(controlBar_->width(), 0));
  popupWindow_->move(barTopRight.x() - size.width(), barTopRight.y() - size.height());
  popupWindow_->beginFakeMenu();
}

void MediaPlayerWinCtrl::buildSubtitleRows() {
  // Rows run: external files, a separator if there are any, inner subtitles, a separator if there
  // are any, then the two fixed rows. Two files and one inner subtitle give files at 0 and 1, a
  // separator at 2, the inner one at 3, a separator at 4 and the fixed rows at 5 and 6.
  // selectedSubtitleRow, listViewItemDidClicked and addSubtitleFile count on this order.
  subtitles_.clear();
  innerSubtitles_ = ultraPlayer_ && !isMPlayerMode_ ? ultraPlayer_->innerSubtitles() : QList<OVInnerSubtitle>();
  const QStringList externals = playItem_ ? playItem_->externalSubtitles() : QStringList();
  for (const QString& path : externals) subtitles_.append(QFileInfo(path).fileName());
  if (!externals.isEmpty()) subtitles_.append(QStringLiteral("-"));
  for (const OVInnerSubtitle& sub : innerSubtitles_) subtitles_.append(sub.subtitleName());
  if (!innerSubtitles_.isEmpty()) subtitles_.append(QStringLiteral("-"));
  subtitles_.append(localized(QStringLiteral("No Subtitle")));
  subtitles_.append(localized(QStringLiteral("Add Subtitles")));
}

int MediaPlayerWinCtrl::selectedSubtitleRow() const {
  if (!playItem_ || subtitles_.size() < 2) return -1;
  const QStringList& externals = playItem_->externalSubtitles();
  const int innerId = playItem_->selectedInnerSubtitleId();
  const QString external = playItem_->selectedExternalSubtitle();
  if (innerId == -1) {
    // With no subtitle chosen the row is the last but one: 7 rows give row 5.
    if (external.isEmpty()) return int(subtitles_.size()) - 2;
    // A file that is not in the list gives -1, so no row is marked.
    return int(externals.indexOf(external));
  }
  // Inner rows start after the files and their separator: two files give 3, and no files give 0.
  const int offset = externals.isEmpty() ? 0 : int(externals.size()) + 1;
  for (int i = 0; i < innerSubtitles_.size(); ++i) {
    if (innerSubtitles_.at(i).subtitleId() == innerId) return i + offset;
  }
  return -1;
}

void MediaPlayerWinCtrl::clickSubtitle() {
  sendMediaPlayEvent(QStringLiteral("clickSubtitle"));
  // Rows are kept between clicks. clearControls and stopUltraPlayer empty them, so the next click
  // builds them for the item then open.
  if (subtitles_.isEmpty()) buildSubtitleRows();
  disposeListView(subtitleListView_);
  subtitleListView_ = new MediaPlayerListView(popupWindow_);
  subtitleListView_->setObjectName(QStringLiteral("subtitleListView"));
  subtitleListView_->setDelegate(this);
  subtitleListView_->setDataSource(this);
  subtitleListView_->setSelectedItemIndex(selectedSubtitleRow());
  showPopupList(subtitleListView_);
}

void MediaPlayerWinCtrl::clickSnapshot() {
  sendMediaPlayEvent(QStringLiteral("clickSnapshot"));
  disposeListView(snapshotListView_);
  snapshotListView_ = new MediaPlayerListView(popupWindow_);
  snapshotListView_->setObjectName(QStringLiteral("snapshotListView"));
  snapshotListView_->setDelegate(this);
  snapshotListView_->setDataSource(this);
  // A click on the selected row is ignored by listViewItemDidClicked. These rows are commands that
  // must work each time, so none is marked as selected.
  snapshotListView_->setSelectedItemIndex(-1);
  showPopupList(snapshotListView_);
}

void MediaPlayerWinCtrl::clickCastPlay() { sendMediaPlayEvent(QStringLiteral("clickCastPlay")); }

int MediaPlayerWinCtrl::numberOfRowsInListView(MediaPlayerListView* listView) {
  // The null test comes first, because a list not yet created is a null member and a null argument
  // would match it.
  if (listView && listView == subtitleListView_) return int(subtitles_.size());
  // Has to agree with the three texts in listViewObjectValueForRow and the three cases in
  // listViewItemDidClicked.
  if (listView && listView == snapshotListView_) return 3;
  return 0;
}

QString MediaPlayerWinCtrl::listViewObjectValueForRow(MediaPlayerListView* listView, int row) {
  if (listView && listView == subtitleListView_) return row >= 0 && row < subtitles_.size() ? subtitles_.at(row) : QString();
  if (listView && listView == snapshotListView_) {
    static const char* const kRows[] = {"Snapshot", "Open Snapshot Folder", "Set Snapshot Folder"};
    return row >= 0 && row < 3 ? localized(QString::fromLatin1(kRows[row])) : QString();
  }
  return QString();
}

// An inner id picks that stream, -1 with a file picks the file, and -1 with an empty name means no
// subtitle. The item remembers the choice, so playItemWithDevice can apply a chosen subtitle when
// the item is opened again.
void MediaPlayerWinCtrl::applySubtitleChoice(int innerId, const QString& externalFile) {
  if (ultraPlayer_) ultraPlayer_->setSubtitleStream(innerId, externalFile);
  if (playItem_) {
    playItem_->setSelectedInnerSubtitleId(innerId);
    playItem_->setSelectedExternalSubtitle(externalFile);
  }
}

void MediaPlayerWinCtrl::listViewItemDidClicked(MediaPlayerListView* listView, int row) {
  // The pop-up is closed first, because some rows open a dialog or show a message.
  popupWindow_->endFakeMenu();
  if (!listView || listView == castDevicesListView_) return;
  // A click on the row already chosen changes nothing.
  if (row == listView->selectedItemIndex()) return;

  if (listView == snapshotListView_) {
    switch (row) {
      case 0:
        snapShot();
        break;
      case 1:
        clickOpenSnapFolder(snapshotFolder());
        break;
      case 2:
        setSnapOutputPath();
        break;
      default:
        break;
    }
    return;
  }
  if (listView != subtitleListView_ || row < 0 || row >= subtitles_.size()) return;

  const QStringList externals = playItem_ ? playItem_->externalSubtitles() : QStringList();
  const int count = int(subtitles_.size());
  // The two fixed rows are counted from the end, so their place does not depend on how many
  // subtitles stand before them.
  if (row == count - 1) {
    openAddSubtitlePanel();
  } else if (row == count - 2) {
    applySubtitleChoice(-1, QString());
  } else if (row < externals.size()) {
    applySubtitleChoice(-1, externals.at(row));
  } else {
    const int offset = externals.isEmpty() ? 0 : int(externals.size()) + 1;
    // Separators give an index outside the inner list. With two files and one inner subtitle the
    // offset is 3, so row 2 gives -1 and row 4 gives 1, and neither does anything.
    const int index = row - offset;
    if (index >= 0 && index < innerSubtitles_.size())
      applySubtitleChoice(innerSubtitles_.at(index).subtitleId(), QString());
  }
}

void MediaPlayerWinCtrl::openAddSubtitlePanel() {
  // The same single panel as for the snapshot folder.
  if (openPanel_) {
    openPanel_->raise();
    return;
  }
  auto* dialog = new QFileDialog(window_, localized(QStringLiteral("Add Subtitles")));
  dialog->setObjectName(QStringLiteral("AddSubtitlePanel"));
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  // Keeps the path as the user picked it, so a link is listed under its own name and not its
  // target's.
  dialog->setOption(QFileDialog::DontResolveSymlinks, true);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (playItem_) dialog->setDirectory(QFileInfo(playItem_->filePath()).absolutePath());
  dialog->setWindowModality(Qt::WindowModal);
  openPanel_ = dialog;
  connect(
      dialog, &QDialog::finished, this,
      [this, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        dialog->hide();
        dialog->deleteLater();
        if (openPanel_ == dialog) openPanel_ = nullptr;
        // The file may have gone since it was picked, so it is tested again here.
        if (result == QDialog::Accepted && !chosen.isEmpty() && QFileInfo(chosen.first()).isFile())
          addSubtitleFile(chosen.first());
      },
      Qt::QueuedConnection);
  dialog->open();
}

void MediaPlayerWinCtrl::addSubtitleFile(const QString& path) {
  if (!playItem_ || path.isEmpty()) return;
  // A file already in the list is not added twice; it is only chosen again below.
  if (!playItem_->externalSubtitles().contains(path)) {
    // Must come before addExternalSubtitle. Rows built afterwards would already hold the new file,
    // and the insert below would list it twice.
    if (subtitles_.isEmpty()) buildSubtitleRows();
    // The new file goes behind the files present: with one file it is inserted at row 1, before
    // the separator.
    const int position = int(playItem_->externalSubtitles().size());
    subtitles_.insert(position, QFileInfo(path).fileName());
    playItem_->addExternalSubtitle(path);
    // The first external file also needs the separator between the files and the rows after them;
    // later files find it in place.
    if (playItem_->externalSubtitles().size() == 1) subtitles_.insert(1, QStringLiteral("-"));
  }
  applySubtitleChoice(-1, path);
}
