/*
 * Runs the modal trim dialog, where one media item is cut into sections with a player, time
 * fields, a zoom slider and a timeline. runModalWithMediaItem() copies the item's sections, fits
 * the timeline and blocks in exec() until windowWillClose() calls done(). Edits go into the item's
 * own section list, so the copies in saveTrimArray_ serve Cancel, Reset and the test for changes.
 * A notification from the timeline makes the window rebuild clip views, zoom limit and total time.
 * Play-head times flow from the player to the timeline and the fields; typed or stepped times go
 * back through seekPlayerToPosition().
 */
#include "TrimWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "ClipView.h"
#include "CommonClip.h"
#include "CommonTimeline.h"
#include "DAZGaCollectManager.h"
#include "DragFlagView.h"
#include "EditBackgroundView.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "NotificationCenter.h"
#include "OnlyIntegerValueFormatter2.h"
#include "PlayerViewController.h"
#include "ScaleAndVernierView.h"
#include "TimelineView.h"
#include "TimelineViewController.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "VuvavadorFunctions.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

namespace {

const QColor kLabelColor = QColor::fromRgbF(0.2039f, 0.1922f, 0.2275f);
// The shortest clip the timeline keeps, in seconds.
constexpr double kShortestClip = 0.040;

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

// Whether the item's sections are, in value and order, the saved ones.
bool sameSections(const QList<TrimSectionPtr>& now, const QList<TrimSectionPtr>& saved) {
  if (now.size() != saved.size()) return false;
  for (qsizetype i = 0; i < now.size(); ++i) {
    const TrimSectionPtr& a = now[i];
    const TrimSectionPtr& b = saved[i];
    // Two null entries at the same index count as equal; a null against a real section is a
    // difference.
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    // Compared exactly, without a tolerance, so even the smallest shift of a start or length
    // counts as a change.
    if (a->start() != b->start() || a->length() != b->length()) return false;
  }
  return true;
}

// The pictures for the four button states are named slices of one image. Passing the same name
// four times, as the zoom buttons do, gives a button that looks alike in all states.
void setSlices(MGHoverButton* button, const QString& normal, const QString& hover,
               const QString& down, const QString& disabled) {
  button->setDrawMode(0);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(normal);
  button->setHoverSliceName(hover);
  button->setDownSliceName(down);
  button->setDisableSliceName(disabled);
}

}  // namespace

// Qt::CustomizeWindowHint drops the default title bar hints, so the title and the close button
// have to be requested by name. buildViews() must run first, because awakeFromNib() styles its
// widgets and places the player and timeline inside them.
TrimWindowController::TrimWindowController(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TrimWindowController"));
  buildViews();
  awakeFromNib();
}

// Callbacks are cut before anything is deleted. The timeline controller goes before the player
// because it holds a pointer to it, and each delegate is cleared before its controller is deleted,
// so nothing reported during deletion reaches this window.
TrimWindowController::~TrimWindowController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_Logger::share().debug("%s Enter", __func__);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (timelineViewCtrl_) {
    timelineViewCtrl_->setDelegate(nullptr);
    delete timelineViewCtrl_;
    timelineViewCtrl_ = nullptr;
  }
  saveTrimArray_.clear();
  if (playerViewCtrl_) {
    playerViewCtrl_->setDelegate(nullptr);
    delete playerViewCtrl_;
    playerViewCtrl_ = nullptr;
  }
  IM_Logger::share().debug("%s Leave", __func__);
}

// ---- building the window ------------------------------------------------------------

void TrimWindowController::buildViews() {
  resize(960, 680);
  setMinimumSize(780, 560);

  titleBarView_ = new BackgroundView(this);
  titleText_ = new QLabel(titleBarView_);
  titleText_->setAlignment(Qt::AlignCenter);
  auto* titleLayout = new QHBoxLayout(titleBarView_);
  titleLayout->setContentsMargins(8, 0, 8, 0);
  titleLayout->addWidget(titleText_);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The player.
  playerContainer_ = new EditBackgroundView(this);
  root->addWidget(playerContainer_, 3);

  // The bar of time fields, edit buttons and zoom.
  optionBar_ = new EditBackgroundView(this);
  optionBar_->setFixedHeight(48);
  auto* option = new QHBoxLayout(optionBar_);
  option->setContentsMargins(12, 6, 12, 6);
  option->setSpacing(6);

  currentTimeLabel_ = new QLabel(optionBar_);
  currentTimeLabel_->hide();  // the time fields show the play-head's time

  timeFieldsBackground_ = new BackgroundView(optionBar_);
  auto* fields = new QHBoxLayout(timeFieldsBackground_);
  fields->setContentsMargins(4, 2, 4, 2);
  fields->setSpacing(0);
  hourField_ = makeTimeField(99);
  minuteField_ = makeTimeField(59);
  secondField_ = makeTimeField(59);
  // A second is split into 25 frames of 40 ms, so the last frame number is 24;
  // updateTrimTimeText() and acceptTrimPeriod() count with the same 40 ms.
  frameField_ = makeTimeField(24);
  const QList<QLineEdit*> order = {hourField_, minuteField_, secondField_, frameField_};
  for (int i = 0; i < order.size(); ++i) {
    fields->addWidget(order[i]);
    // The separators go between the fields: four fields get three colons and none follows the last
    // one.
    if (i + 1 < order.size()) {
      auto* sep = new QLabel(QStringLiteral(":"), timeFieldsBackground_);
      separators_ << sep;
      fields->addWidget(sep);
    }
  }
  option->addWidget(timeFieldsBackground_);

  auto* steps = new QVBoxLayout;
  steps->setSpacing(0);
  stepUp_ = new MGHoverButton(optionBar_);
  stepDown_ = new MGHoverButton(optionBar_);
  for (MGHoverButton* b : {stepUp_, stepDown_}) {
    b->setFixedSize(14, 12);
    // A click must leave the time field being edited in focus: the step
    // follows the field.
    b->setFocusPolicy(Qt::NoFocus);
    steps->addWidget(b);
  }
  option->addLayout(steps);

  totalTimeLabel_ = new QLabel(optionBar_);
  option->addWidget(totalTimeLabel_);
  option->addSpacing(12);

  cut_ = new MGHoverButton(optionBar_);
  fit_ = new MGHoverButton(optionBar_);
  delete_ = new MGHoverButton(optionBar_);
  reset_ = new MGHoverButton(optionBar_);
  for (MGHoverButton* b : {cut_, fit_, delete_, reset_}) {
    b->setMinimumWidth(64);
    b->setFixedHeight(26);
    b->setFocusPolicy(Qt::NoFocus);
    option->addWidget(b);
  }
  option->addStretch(1);

  zoomLabel_ = new QLabel(optionBar_);
  option->addWidget(zoomLabel_);
  zoomOut_ = new MGHoverButton(optionBar_);
  zoomSlider_ = new QSlider(Qt::Horizontal, optionBar_);
  zoomSlider_->setFixedWidth(160);
  zoomSlider_->setFocusPolicy(Qt::NoFocus);
  zoomIn_ = new MGHoverButton(optionBar_);
  for (MGHoverButton* b : {zoomOut_, zoomIn_}) {
    b->setFixedSize(20, 20);
    b->setFocusPolicy(Qt::NoFocus);
  }
  option->addWidget(zoomOut_);
  option->addWidget(zoomSlider_);
  option->addWidget(zoomIn_);
  root->addWidget(optionBar_);

  // The timeline.
  timelineContainer_ = new EditBackgroundView(this);
  timelineContainer_->setMinimumHeight(170);
  root->addWidget(timelineContainer_, 2);

  // Merge option, Cancel and Save.
  barView_ = new EditBackgroundView(this);
  barView_->setFixedHeight(52);
  auto* bar = new QHBoxLayout(barView_);
  bar->setContentsMargins(16, 8, 16, 8);
  bar->setSpacing(12);
  mergeCheck_ = new MGCheckButton(barView_);
  bar->addWidget(mergeCheck_);
  bar->addStretch(1);
  cancel_ = new MGHoverButton(barView_);
  save_ = new MGHoverButton(barView_);
  for (MGHoverButton* b : {cancel_, save_}) {
    b->setMinimumWidth(96);
    b->setFixedHeight(30);
    bar->addWidget(b);
  }
  root->addWidget(barView_);

  cut_->setAction([this](QObject*) { splitClick(); });
  fit_->setAction([this](QObject*) { fitClick(); });
  delete_->setAction([this](QObject*) { deleteClick(); });
  reset_->setAction([this](QObject*) { resetClick(); });
  cancel_->setAction([this](QObject*) { cancelClick(); });
  save_->setAction([this](QObject*) { OKClick(); });
  zoomIn_->setAction([this](QObject*) { incTimelineScale(); });
  zoomOut_->setAction([this](QObject*) { decTimelineScale(); });
  stepUp_->setAction([this](QObject*) { clickIncTrimTime(); });
  stepDown_->setAction([this](QObject*) { clickRedTrimTime(); });
  // valueChanged also fires when code moves the slider, so setSliderScaleValue() and
  // setSliderMinScaleValue() block it; what arrives here is meant to be the user's own move.
  connect(zoomSlider_, &QSlider::valueChanged, this, [this] { changeTimelineScale(); });
}

// Builds one two-digit time field. The formatter is a child of the field and is deleted with it.
// editingFinished comes on Enter and also on losing the keyboard focus, so leaving a field applies
// its text without a key.
QLineEdit* TrimWindowController::makeTimeField(int maximum) {
  auto* field = new QLineEdit(timeFieldsBackground_);
  field->setFixedWidth(26);
  field->setAlignment(Qt::AlignCenter);
  field->setFrame(false);
  auto* formatter = new OnlyIntegerValueFormatter2(field);
  formatter->setFormat(QStringLiteral("00"));
  formatter->setMaxLength(2);
  formatter->setMinimum(0);
  formatter->setMaximum(maximum);
  field->setValidator(formatter);
  connect(field, &QLineEdit::editingFinished, this, [this] {
    // Until the preview has started, finishing an edit does not seek.
    if (bPlayerInited_) acceptTrimPeriod();
  });
  return field;
}

void TrimWindowController::initWithTrimTextField() {
  timeFieldsBackground_->setCornerRadius(2.0f);
  timeFieldsBackground_->setBoundsToMask(15);
  timeFieldsBackground_->setBackgroundColor(grey(0.9373));
  setTimeFieldsValue(0, 0, 0, 0);
  setSlices(stepUp_, QStringLiteral("IncArrow_Btn_Normal_"), QStringLiteral("IncArrow_Btn_Hover_"),
            QStringLiteral("IncArrow_Btn_Down_"), QStringLiteral("IncArrow_Btn_Disabled_"));
  setSlices(stepDown_, QStringLiteral("RedArrow_Btn_Normal_"),
            QStringLiteral("RedArrow_Btn_Hover_"), QStringLiteral("RedArrow_Btn_Down_"),
            QStringLiteral("RedArrow_Btn_Disabled_"));
  QPalette pal;
  pal.setColor(QPalette::WindowText, kLabelColor);
  for (QLabel* sep : separators_) sep->setPalette(pal);
  totalTimeLabel_->setPalette(pal);
}

// Styles what buildViews() made and creates the two controllers. The player has to exist before
// the timeline controller, which is handed a pointer to it.
void TrimWindowController::awakeFromNib() {
  // 1. Title bar.
  titleBarView_->setBackgroundColor(QColor::fromRgbF(0.0353f, 0.5529f, 1.0f, 1.0f));
  titleBarView_->setBoundsToMask(1);
  addViewToTitleBarEX(this, titleBarView_, 0, kTitleStripHeight);
  zoomButtonHidden(this, true);
  miniButtonHidden(this, true);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f));
  setPalette(windowPalette);
  setAutoFillBackground(true);
  titleText_->setText(QString());
  QPalette white;
  white.setColor(QPalette::WindowText, Qt::white);
  titleText_->setPalette(white);

  // 2. Backgrounds.
  playerContainer_->setBackgroundColor(grey(0.8667));
  timelineContainer_->setBackgroundColor(grey(0.8667));
  optionBar_->setBackgroundColor(Qt::white);
  barView_->setBackgroundColor(Qt::white);

  // 3. The player.
  playerViewCtrl_ = new PlayerViewController(playerContainer_);
  playerViewCtrl_->setDelegate(this);
  auto* playerLayout = new QVBoxLayout(playerContainer_);
  playerLayout->setContentsMargins(0, 0, 0, 0);
  playerLayout->addWidget(playerViewCtrl_);
  if (playerViewCtrl_->sourcePlayerView()) playerViewCtrl_->sourcePlayerView()->hide();
  playerViewCtrl_->resize(playerContainer_->size());
  playerViewCtrl_->initPlayerWithOptionHeight(40, true);

  // 4. Time fields and step buttons.
  initWithTrimTextField();

  // 5. Edit buttons and zoom.
  for (MGHoverButton* b : {cut_, fit_, delete_, reset_}) b->setButtonDisplayType(1);
  cut_->setTitle(localized("Cut"));
  fit_->setTitle(localized("Fit"));
  delete_->setTitle(localized("Delete"));
  reset_->setTitle(localized("Reset"));
  zoomLabel_->setText(localized("Zoom"));
  setSlices(zoomOut_, QStringLiteral("Slice-picture-368_"), QStringLiteral("Slice-picture-368_"),
            QStringLiteral("Slice-picture-368_"), QStringLiteral("Slice-picture-368_"));
  setSlices(zoomIn_, QStringLiteral("Slice-picture-370_"), QStringLiteral("Slice-picture-370_"),
            QStringLiteral("Slice-picture-370_"), QStringLiteral("Slice-picture-370_"));
  // Cut stays off until timelineUpdateSplitEnabled() reports that a split is possible. Delete is
  // decided by the number of sections, on opening, on Reset and after each timeline change that is
  // handled.
  cut_->setEnabled(false);
  delete_->setEnabled(false);

  // 6. The timeline.
  timelineViewCtrl_ = new TimelineViewController(this);
  timelineViewCtrl_->setDelegate(this);
  timelineViewCtrl_->setPlayerCtrl(playerViewCtrl_);
  auto* timelineLayout = new QVBoxLayout(timelineContainer_);
  timelineLayout->setContentsMargins(0, 0, 0, 0);
  if (QWidget* view = timelineViewCtrl_->view()) {
    view->setParent(timelineContainer_);
    timelineLayout->addWidget(view);
  }
  // QSlider holds integers, so a position is the scale value times kSliderResolution. The lower
  // end starts at 0 and is later raised to the scale at which the whole timeline fits the width.
  zoomSlider_->setRange(0, sliderPosition(kMaxScaleValue));
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
  timelineViewCtrl_->setTimelineScaleValue(timelineViewCtrl_->timelineScaleValue());

  // 7. Merge option, Cancel and Save.
  mergeCheck_->setTitle(localized("Merge All Segments"));
  mergeCheck_->setTextColor(kLabelColor);
  mergeCheck_->setFocusPolicy(Qt::NoFocus);
  cancel_->setButtonDisplayType(2);
  cancel_->setTitle(localized("Cancel"));
  save_->setButtonDisplayType(3);
  save_->setTitle(localized("Save"));

  // 8. Timeline changes; the content view's size is followed in resizeEvent().
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kTimelineViewDidChangedNotification, [this](const platform::Notification& n) {
        // An empty userInfo counts as none: the views are still rebuilt, but playback is not
        // touched.
        timelineChanged(n.userInfo, !n.userInfo.isEmpty());
      });
  // Keys reach the window from every child that does not take them.
  qApp->installEventFilter(this);
}

// ---- opening ------------------------------------------------------------------------------

int TrimWindowController::runModalWithMediaItem(const IM_MediaItemPtr& item,
                                                const QRect& parentRect, bool isEditList) {
  // The result is 0 when the caller has nothing to do (no item, window already running, cancelled,
  // or saved without a relevant change), 1 when the sections are to be merged and 2 when they stay
  // separate.
  if (!item) return 0;
  if (isVisible()) {
    // A nested request while the window runs: no second loop.
    raise();
    activateWindow();
    return 0;
  }
  // 2. An item without sections gets one over its whole length; a source
  // too short for one clip (length unknown, zero or under one frame) keeps
  // none, and the window opens with an empty timeline.
  bEditList_ = isEditList;
  item_ = item;
  if (item->numberOfTrimSections() == 0) {
    const double length = item->length();
    // The finite test also rejects NaN and infinity as a length. A source of exactly 0.040 s still
    // gets its section, one of 0.039 s does not.
    if (std::isfinite(length) && length >= kShortestClip)
      item->addTrimSection(TrimSection::initWithStart(0.0, length));
    else
      IM_Logger::share().info("%s the source is too short to trim (%f s)", __func__, length);
  }

  // 3. Counters.
  DAZGaCollectManager::collectTrimFileFormat(QFileInfo(item->mediaPath()).suffix(), bEditList_);
  DAZGaCollectManager::collectTrimFileDuration(item->length(), bEditList_);

  // 4. The Cancel state: independent copies, in order.
  iReturn_ = 0;
  closing_ = false;
  saveTrimArray_.clear();
  // Sharing the section objects instead of copying them would let later edits alter the saved
  // state too, and isChanged() would then find no difference.
  for (const TrimSectionPtr& s : item->trimSections())
    if (s) saveTrimArray_ << s->copy();

  // 5. Delete and the merge option.
  if (saveTrimArray_.size() <= 1) {
    delete_->setEnabled(false);
    // With one section or none the box starts from the stored preference, where any number other
    // than 0 means ticked.
    mergeCheck_->setState(
        platform::UserDefaults::standard().integerForKey(KUDKeyTrimMergeCheckBtnState) != 0 ? 1
                                                                                            : 0);
  } else {
    // Several sections start out merged, whatever the stored preference says; saveExit() relies on
    // this default when it picks the result.
    mergeCheck_->setState(1);
    delete_->setEnabled(true);
  }
  // Read after the box was preset, so the preset itself does not count as a change when the user
  // cancels.
  saveMergeCheckBtnState_ = mergeCheck_->state();

  // 1. The window is shown (and laid out) before the timeline is fitted to
  // its width, and placed once its frame is known: centred over the parent's
  // frame (screen coordinates, as the lists give it), halves truncated
  // toward zero; the zero rectangle centres it on the screen.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  // Layout requests are queued events. Delivering them now gives the containers their real sizes
  // before fitTimeline() measures the width, instead of after exec() has started.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (parentRect.isNull() || parentRect == QRect(0, 0, 0, 0)) {
    moveWindowToCenter(this, QRectF());
  } else {
    // frameGeometry() includes the title bar and borders, so the window is centred as the user
    // sees it.
    const QSize size = frameGeometry().size();
    // With a parent at x 100 and 1200 wide and a window 960 wide, x becomes 100 + 240 / 2 = 220.
    // For a parent 800 wide the offset is negative, 100 - 80 = 20, and the window sticks out
    // equally on both sides.
    move(parentRect.x() + (parentRect.width() - size.width()) / 2,
         parentRect.y() + (parentRect.height() - size.height()) / 2);
  }

  // 6. Player and timeline.
  playerViewCtrl_->resetMediaItem(item);
  timelineViewCtrl_->resetMediaItem(timelineItem());
  // Resetting the timeline opens the zoom to its full limits, so the fit has to follow it. The
  // scale that results becomes both the slider's lower limit and its value.
  timelineViewCtrl_->fitTimeline();
  setSliderMinScaleValue(timelineViewCtrl_->timelineScaleValue());
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());

  // 7. Texts.
  resetTimeDisplay();
  titleText_->setText(QStringLiteral("%1 - %2").arg(localized("Clip"), item->dstTitle()));
  setWindowTitle(titleText_->text());

  // 8. The preview starts a second later.
  bPlayerInited_ = false;
  // Ties the delayed start to this run: a timer left over from an earlier run carries an older
  // number and does nothing.
  const quint64 generation = ++runGeneration_;
  QTimer::singleShot(kPlayerStartDelayMs, this, [this, generation] {
    if (generation == runGeneration_ && isVisible() && !closing_) playerDidFinishInit();
  });

  // 9. Run.
  const int code = exec();
  // The controller lets go of its views' work and stops observing before the shared model is
  // emptied below.
  timelineViewCtrl_->clearOnExit();
  // The model lets go of the item and its sections.
  CommonTimeline::defaultCommonTimeline().clearAllObjects();
  // Makes a start timer that is still pending miss its number, so no preview starts after the
  // window is gone.
  ++runGeneration_;
  return code;
}

IM_MediaItemPtr TrimWindowController::timelineItem() const {
  // Without a section there is nothing to lay out: the timeline stays empty
  // (it would otherwise make a clip over the whole, too short, source).
  return item_ && item_->numberOfTrimSections() > 0 ? item_ : nullptr;
}

// Starts the preview and opens what waits for it: typed times, the playback keys, refitting on
// resize and leaving the window all depend on bPlayerInited_.
void TrimWindowController::playerDidFinishInit() {
  playerViewCtrl_->playOrPause();
  bPlayerInited_ = true;
}

QList<QImage> TrimWindowController::trimsThumbnailArray() const {
  return timelineViewCtrl_->clipViewsThumbnailArray();
}

// Call this after the player and the timeline have taken the new sections, because the total time
// is read from the player.
void TrimWindowController::resetTimeDisplay() {
  currentTimeLabel_->setText(QStringLiteral("00:00:00:00"));
  setTimeFieldsValue(0, 0, 0, 0);
  timelineUpdateTrimed();
}

// ---- time fields --------------------------------------------------------------------------

void TrimWindowController::setTimeFieldsValue(int hour, int minute, int second, int frame) {
  // Two digits is a minimum width: 7 becomes 07, while 123 keeps its three digits.
  // QLineEdit::setText() also clears the modified flag, so a value written here does not pass for
  // something the user typed.
  const auto text = [](int v) { return QString::asprintf("%02d", v); };
  hourField_->setText(text(hour));
  minuteField_->setText(text(minute));
  secondField_->setText(text(second));
  frameField_->setText(text(frame));
}

void TrimWindowController::updateTrimTimeText(double x) {
  // NaN, infinity and negative times are shown as zero; infinity is caught here and does not reach
  // the cap below.
  if (!std::isfinite(x) || x < 0) x = 0;
  x = std::min(x, 999.0 * 3600);  // what the hour field can show
  // All from one count of milliseconds, which a time a hair below a
  // picture's own (decoded times carry rounding) does not lose a unit of.
  const qint64 ms = CommonClip::msFromSeconds(x);
  // Example: 3725.5 s is 3725500 ms, so s is 3725, giving 1 hour, (3725 - 3600) / 60 = 2 minutes,
  // 5 seconds and frame 500 / 40 = 12, shown as 01:02:05:12.
  const qint64 s = ms / 1000;
  const qint64 hours = s / 3600;
  const qint64 minutes = (s - hours * 3600) / 60;
  const qint64 seconds = s % 60;
  const qint64 frame = (ms % 1000) / 40;
  setTimeFieldsValue(int(hours), int(minutes), int(seconds), int(frame));
}

// Turns the four fields into one time, caps it at the length of the preview and seeks there if the
// play-head is far enough away. Without an engine nothing happens and the fields keep their text.
void TrimWindowController::acceptTrimPeriod() {
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  if (!engine) return;
  // What was typed is applied: from now on the fields show the play-head
  // again, also while one of them keeps the keyboard.
  for (QLineEdit* f : {hourField_, minuteField_, secondField_, frameField_}) f->setModified(false);
  // toInt() yields 0 for an empty field, so clearing a field means zero. The clamps keep the parts
  // in range whatever the text holds.
  const int hour = std::clamp(hourField_->text().toInt(), 0, 999);
  const int minute = std::clamp(minuteField_->text().toInt(), 0, 59);
  const int second = std::clamp(secondField_->text().toInt(), 0, 59);
  const int frame = std::clamp(frameField_->text().toInt(), 0, 24);
  // Counted in whole milliseconds: the typed frame is the place asked for
  // (a fraction of a second in single precision falls a hair short of it,
  // and the seek below would then land a millisecond early).
  double t = double((qint64(hour) * 3600 + minute * 60 + second) * 1000 + frame * 40) / 1000.0;
  double length = engine->virtualLength();
  // An unknown length counts as zero, which sends any typed time to the start.
  if (!std::isfinite(length) || length < 0) length = 0;
  // A time past the end becomes the end, and the fields are rewritten to say so: 00:01:30:00 in a
  // preview of 60 s turns into 00:01:00:00.
  if (t > length) {
    t = length;
    updateTrimTimeText(t);
  }
  const double now = engine->virtualProgressTime();
  // The limit is just under one 40 ms frame. The fields show 5.030 s as second 5, frame 0, which
  // reads back as 5.000 s; the difference of 0.030 s causes no seek, so leaving an untouched field
  // does not pull the play-head back.
  if (!std::isfinite(now) || std::fabs(t - now) > 0.039)
    timelineViewCtrl_->seekPlayerToPosition(CommonClip::msFromSeconds(t), false);
}

// focusWidget() covers the whole application and is null when none of its widgets has the
// keyboard, so the answer is then false for every field.
bool TrimWindowController::isTextFieldInFocus(const QLineEdit* field) const {
  return field && QApplication::focusWidget() == field && field->window() == this;
}

// Moves the play-head by the unit of the focused field: an hour, a minute or a second. With the
// frame field or no field in focus it moves 0.05 s forward or 0.03 s back. The step buttons refuse
// focus so that this choice survives the click.
void TrimWindowController::setTrimPeriodRelative(int direction) {
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  if (!engine) return;
  double step;
  if (isTextFieldInFocus(hourField_))
    step = 3600;
  else if (isTextFieldInFocus(minuteField_))
    step = 60;
  else if (isTextFieldInFocus(secondField_))
    step = 1;
  else
    step = direction > 0 ? double(0.05f) : double(0.03f);
  double length = engine->virtualLength();
  // std::clamp() below needs an upper bound that is not under the lower one, so a negative or
  // unknown length has to become 0 first.
  if (!std::isfinite(length) || length < 0) length = 0;
  double now = engine->virtualProgressTime();
  if (!std::isfinite(now)) now = 0;
  // Steps stop at the ends: at 50 s of a 60 s preview, a minute up gives 60 s and a minute down
  // gives 0.
  const double t = std::clamp(now + (direction > 0 ? step : -step), 0.0, length);
  // Writing the fields here also clears their modified flags, so progress reports can update them
  // again while one keeps the keyboard.
  updateTrimTimeText(t);
  timelineViewCtrl_->seekPlayerToPosition(qint64(t * 1000), false);
}

void TrimWindowController::clickIncTrimTime() { setTrimPeriodRelative(+1); }
void TrimWindowController::clickRedTrimTime() { setTrimPeriodRelative(-1); }

// ---- actions ------------------------------------------------------------------------------

void TrimWindowController::splitClick() { timelineViewCtrl_->splitFocusClips(); }

void TrimWindowController::fitClick() { timelineViewCtrl_->fitTimeline(); }

void TrimWindowController::deleteClick() {
  timelineViewCtrl_->deleteFocusClips();
  DAZGaCollectManager::collectTrimDelete(bEditList_);
}

// Puts back the sections saved on opening and repeats the fitting done there. saveTrimArray_
// itself stays as it is, so Reset can be used again and Cancel still has its state.
void TrimWindowController::resetClick() {
  IM_Logger::share().debug("%s Enter", __func__);
  if (!item_) return;
  // The player is stopped before the sections it plays are removed from the item.
  playerViewCtrl_->stop();
  item_->removeAllTrimSections();
  // Copied once more, because handing over the saved objects would let the next edit change them.
  for (const TrimSectionPtr& s : std::as_const(saveTrimArray_)) item_->addTrimSection(s->copy());
  if (saveTrimArray_.size() < 2) {
    mergeCheck_->setState(0);
    delete_->setEnabled(false);
  } else {
    mergeCheck_->setState(1);
    delete_->setEnabled(true);
  }
  timelineViewCtrl_->resetMediaItem(timelineItem());
  timelineViewCtrl_->fitTimeline();
  setSliderMinScaleValue(timelineViewCtrl_->timelineScaleValue());
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
  timelineViewCtrl_->resetMaxZoomValue();
  playerViewCtrl_->playOrPause();
  resetTimeDisplay();
  IM_Logger::share().debug("%s Leave", __func__);
}

// ---- zoom ---------------------------------------------------------------------------------

int TrimWindowController::sliderPosition(double value) const {
  // std::clamp() would let NaN through, and NaN has no integer value to round to.
  if (!std::isfinite(value)) value = 0;
  // Rounding instead of truncating brings a value read from the slider back to its own position
  // even when the division left it a hair short.
  return int(std::lround(std::clamp(value, 0.0, kMaxScaleValue) * kSliderResolution));
}

double TrimWindowController::sliderScaleValue() const {
  return double(zoomSlider_->value()) / kSliderResolution;
}

double TrimWindowController::sliderMinScaleValue() const {
  return double(zoomSlider_->minimum()) / kSliderResolution;
}

// Without the block, valueChanged would run changeTimelineScale(), which could overwrite the
// controller's exact scale with the slider's rounded one.
void TrimWindowController::setSliderScaleValue(double value) {
  const QSignalBlocker block(zoomSlider_);
  zoomSlider_->setValue(sliderPosition(value));
}

void TrimWindowController::setSliderMinScaleValue(double value) {
  const QSignalBlocker block(zoomSlider_);
  // QSlider raises its maximum when given a minimum above it, so the new minimum is capped to keep
  // the upper end in place. Raising the minimum may also push the current value up.
  zoomSlider_->setMinimum(std::min(sliderPosition(value), zoomSlider_->maximum()));
}

void TrimWindowController::changeTimelineScale() {
  const double value = sliderScaleValue();
  // A position that already stands for the current scale is not sent to the controller again.
  if (std::fabs(value - timelineViewCtrl_->timelineScaleValue()) > 0.0001) {
    timelineViewCtrl_->setTimelineScaleValue(value);
    zoomSlider_->update();
  }
}

void TrimWindowController::incTimelineScale() {
  timelineViewCtrl_->setTimelineScaleValue(timelineViewCtrl_->timelineScaleValue() + 1.0);
  // The slider takes the scale the controller reports after the step, not the one that was
  // requested.
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
}

void TrimWindowController::decTimelineScale() {
  timelineViewCtrl_->setTimelineScaleValue(timelineViewCtrl_->timelineScaleValue() - 1.0);
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
}

// ---- the timeline's and the player's reports ----------------------------------------------

void TrimWindowController::timelineUpdateTrimed() {
  totalTimeLabel_->setText(QStringLiteral("/ %1").arg(GetTimeString(playerViewCtrl_->length())));
  playerViewCtrl_->updateCoverImgViewInfo();
}

void TrimWindowController::timelineUpdateSplitEnabled(bool enabled) {
  if (cut_->isEnabled() != enabled) cut_->setEnabled(enabled);
}

void TrimWindowController::timelineScaleValueChanged() {
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
}

void TrimWindowController::timelineScaleMinValueChanged(double value) {
  setSliderMinScaleValue(value);
}

void TrimWindowController::playerViewCtrlChangedProgressTime(PlayerViewController* ctrl,
                                                             double seconds) {
  (void)ctrl;
  // The play-head follows every report; the early return below holds back the fields alone.
  timelineViewCtrl_->playerChangedProgressTime(seconds);
  // The fields keep what the user is typing.
  for (const QLineEdit* f : {hourField_, minuteField_, secondField_, frameField_})
    if (isTextFieldInFocus(f) && f->isModified()) return;
  updateTrimTimeText(seconds);
}

void TrimWindowController::reloadClipsViewsData() {
  // The button needs at least two sections, so it cannot remove the last one.
  delete_->setEnabled(item_ && item_->numberOfTrimSections() > 1);
}

// Brings the window in line with a changed model. The clip views are rebuilt first, then Delete
// follows the section count and the zoom limit follows the new length; the total time comes last.
void TrimWindowController::timelineChanged(const QVariantMap& userInfo, bool hasUserInfo) {
  IM_Logger::share().info("%s Enter", __func__);
  // The observer lives as long as the window. A notification outside a run, such as one posted
  // while the model is emptied after exec(), finds the window hidden and is dropped.
  if (!item_ || !isVisible()) return;
  timelineViewCtrl_->reloadDataFromTimeline();
  reloadClipsViewsData();
  timelineViewCtrl_->resetMaxZoomValue();
  if (hasUserInfo) {
    // playOrPause() is a toggle, so NeedPlay is to be true when the player stands still and should
    // run on.
    if (userInfo.value(QStringLiteral("NeedPlay")).toBool())
      playerViewCtrl_->playOrPause();
    else if (QWidget* view = timelineViewCtrl_->view())
      view->update();
  }
  timelineUpdateTrimed();
  IM_Logger::share().info("%s Leave", __func__);
}

void TrimWindowController::trimViewFrameChanged() {
  // While bPlayerInited_ is false a resize refits nothing; runModalWithMediaItem() does the first
  // fit itself.
  if (!bPlayerInited_ || !item_) return;
  playerViewCtrl_->resetOptionWindowAndTrackRect();
  timelineViewCtrl_->fitTimeline();
  // The minimum is set before the value: QSlider clamps values to its range, so a smaller fitted
  // scale set first would stop at the old minimum.
  setSliderMinScaleValue(timelineViewCtrl_->timelineScaleValue());
  setSliderScaleValue(timelineViewCtrl_->timelineScaleValue());
  // Narrows the widest zoom to the new width; the controller reports the limit back through
  // timelineScaleMinValueChanged().
  timelineViewCtrl_->resetMaxZoomValue();
}

void TrimWindowController::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  trimViewFrameChanged();
}

// ---- keys -----------------------------------------------------------------------------------

bool TrimWindowController::eventFilter(QObject* watched, QEvent* event) {
  // Space and the arrows drive the player unless a text field takes them.
  if (event->type() == QEvent::KeyPress && isVisible()) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees the events of every object. Other windows are
    // left alone, and so are line edits, which need the arrows for their cursor.
    if (w && w->window() == this && !qobject_cast<QLineEdit*>(w)) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Left ||
          key->key() == Qt::Key_Right) {
        keyPressEvent(key);
        // keyPressEvent() accepts these three keys, so the result is true and the focused child
        // never receives them; a focused button, for one, would take Space as a click.
        return key->isAccepted();
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TrimWindowController::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Left ||
      event->key() == Qt::Key_Right) {
    // Before the preview has started the keys do nothing, yet they are still accepted below so
    // that they go no further.
    if (bPlayerInited_) {
      if (event->key() == Qt::Key_Space)
        playerViewCtrl_->playOrPause();
      else if (event->key() == Qt::Key_Left)
        playerViewCtrl_->backFrame();
      else
        playerViewCtrl_->nextFrame();
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- leaving --------------------------------------------------------------------------------

bool TrimWindowController::isBusy() const {
  // The window cannot be left by button, Escape or title bar before the delayed start has run or
  // while the player fills the screen.
  return !bPlayerInited_ || playerViewCtrl_->isFullScreen();
}

// Compares with the saved copies, so an edit that was taken back to the same values is no change.
// Ask before saveTrimArray_ is cleared.
bool TrimWindowController::isChanged() const {
  if (!item_) return false;
  return !sameSections(item_->trimSections(), saveTrimArray_);
}

void TrimWindowController::cancelClick() {
  if (isBusy() || closing_) return;
  // On a yes the result code and the item's sections are already settled, which windowWillClose()
  // needs because it passes iReturn_ on at once.
  if (askIsCancelExit()) windowWillClose();
}

void TrimWindowController::OKClick() {
  if (isBusy() || closing_) return;
  saveExit();
  windowWillClose();
}

// QDialog calls this for Escape. Without the override the dialog would close with no question
// asked and the edited sections left in the item.
void TrimWindowController::reject() { cancelClick(); }

bool TrimWindowController::windowShouldClose() {
  if (isBusy() || closing_) return false;
  return askIsCancelExit();
}

void TrimWindowController::closeEvent(QCloseEvent* event) {
  // Once leaving has begun, or when the window is not shown, there is nothing to ask and the event
  // goes through.
  if (closing_ || !isVisible()) {
    event->accept();
    return;
  }
  // A click on the close button never closes directly: the event is refused and the window leaves
  // through done(), so exec() returns iReturn_.
  event->ignore();
  if (windowShouldClose()) windowWillClose();
}

void TrimWindowController::windowWillClose() {
  if (closing_) return;
  // Set before done() so that a further click or a close event during the exit is not handled as a
  // new request.
  closing_ = true;
  // Gives the slider its full range back for the next item, whose fitted scale may be smaller.
  setSliderMinScaleValue(0);
  done(iReturn_);
}

// Cancel has to write the sections back because the edits were made in the item itself. An item
// that came without sections keeps the full-length one added on opening, since the copies were
// taken after that.
void TrimWindowController::restoreSavedSections() {
  if (!item_) return;
  item_->removeAllTrimSections();
  for (const TrimSectionPtr& s : std::as_const(saveTrimArray_)) item_->addTrimSection(s->copy());
}

// Answers whether the window may close and settles the outcome: either the changes are saved or
// the item goes back to its state on opening.
bool TrimWindowController::askIsCancelExit() {
  // A flipped merge box counts as a change even when the sections are untouched.
  const bool changed = isChanged() || mergeCheck_->state() != saveMergeCheckBtnState_;
  if (changed) {
    const int answer = MGMessageBox::question(
        localized("Do you want to save the changes before you cancel?"), QString(), localized("No"),
        localized("Save"), QImage(), frameGeometry());
    // Answer 2 is the second button, Save, and 1 is the first, No. Any other answer keeps the
    // window open with the edits intact.
    if (answer == 2) {
      saveExit();
      return true;
    }
    if (answer != 1) return false;
  }
  playerViewCtrl_->stopAndClear();
  restoreSavedSections();
  // Cleared after the restore, which reads from it.
  saveTrimArray_.clear();
  iReturn_ = 0;
  return true;
}

void TrimWindowController::saveExit() {
  const int sections = item_ ? item_->numberOfTrimSections() : 0;
  const bool merge = mergeCheck_->state() == 1;
  DAZGaCollectManager::collectTrimSaved(bEditList_);
  DAZGaCollectManager::collectTrimSegmentNum(sections, bEditList_);
  DAZGaCollectManager::collectTrimMerge(merge, bEditList_);
  // Stored just when the box differs from its state on opening, so the tick preset for several
  // sections is not saved as the user's preference.
  if (mergeCheck_->state() != saveMergeCheckBtnState_)
    platform::UserDefaults::standard().setInteger(mergeCheck_->state(),
                                                  KUDKeyTrimMergeCheckBtnState);
  const qsizetype n = saveTrimArray_.size();
  // Evaluated before saveTrimArray_ is cleared below; afterwards the comparison would run against
  // an empty list.
  const bool unchanged = !isChanged();
  playerViewCtrl_->stopAndClear();
  saveTrimArray_.clear();
  // With unchanged sections the result is 0 if the box matches the default for their number: one
  // section unmerged or three merged. Three sections with the box off give 2, one section with it
  // on gives 1. Changed sections give 1 or 2 by the box alone.
  if (unchanged && int(n > 1) == (merge ? 1 : 0))
    iReturn_ = 0;
  else
    iReturn_ = merge ? 1 : 2;
}
