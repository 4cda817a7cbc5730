/*
 * Runs the edit window: two previews on top, a tab row, one of five panels below it, and Cancel
 * and Save. PlayerViewController holds the current item and engine, and the panels and the crop
 * overlay reach both through it, so an item is loaded into the player first and leaves it last.
 * Edits act on the item at once; saving puts it on changedItemArray_, declining lets the tabs
 * write their copies back. Three flags gate the flow: running_ spans the modal run, bPlayerInited_
 * holds back keys and closing until the preview starts, and closing_ makes the exit happen once.
 */
#include "EffectWindowController.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "AudioViewController.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CropViewController.h"
#include "CropWindow.h"
#include "CustomBox.h"
#include "DAZGaCollectManager.h"
#include "EditBackgroundView.h"
#include "EffectViewController.h"
#include "FSTabIndicator.h"
#include "FontColorPanels.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "OTDataColleciton.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "PlayerBackgroundView.h"
#include "PlayerViewController.h"
#include "SubtitleViewController.h"
#include "VuvavadorFunctions.h"
#include "WatermarkViewController.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

namespace {

// Layout of the window (points). The window has a fixed size: the preview
// panes keep the size their pictures were set up with. On a screen too low
// for it the previews are lower (down to kMinHostHeight) and, when that is
// not enough, the part between the title strip and Cancel/Save scrolls.
constexpr int kWindowWidth = 920;
// The vertical constants chain downward: hosts at 32, tab row at 32 + 275 + 14 = 321, edit box at
// 321 + 48 + 2 + 12 = 383, button bar at 383 + 320 + 8 = 711, content height 763. Changing one
// moves everything below it. The title strip is not included.
constexpr int kEditTitleStripHeight = 50;
constexpr int kMargin = 16;
constexpr int kLabelTop = 8;
constexpr int kLabelHeight = 20;
constexpr int kHostTop = kLabelTop + kLabelHeight + 4;
constexpr int kHostWidth = 436;
constexpr int kHostHeight = 275;  // a 16:9 picture of 436 x 245 and the 30-point strip
constexpr int kTabRowTop = kHostTop + kHostHeight + 14;
constexpr int kTabRowHeight = 48;
constexpr int kTabItemWidth = 120;
constexpr int kTabCount = 5;
constexpr int kLineHeight = 2;
constexpr int kEditBoxTop = kTabRowTop + kTabRowHeight + kLineHeight + 12;
constexpr int kEditBoxHeight = 320;  // the tallest panel (Effect) at its least
constexpr int kBarTop = kEditBoxTop + kEditBoxHeight + 8;
constexpr int kBarHeight = 52;
constexpr int kContentHeight = kBarTop + kBarHeight;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr int kMinHostHeight = 160;    // a 16:9 picture of 231 x 130 and the strip
constexpr int kMinMiddleHeight = 160;  // the scrolling part at its least
// The window frame's height while the window system has not told it yet.
constexpr int kAssumedFrameHeight = 40;

const QColor kBlue(9, 141, 255);
const QColor kOrange(255, 113, 0);
const QColor kSelectedBlue(0, 112, 214);
const QColor kLabelColor(52, 49, 58);
const QColor kEditBoxColor(221, 221, 221);

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

// The tab tag an edit type selects.
int tagForType(int type) {
  switch (type) {
    case EffectWindowController::kEditCrop:
      return EffectWindowController::kTabCrop;
    case EffectWindowController::kEditWatermark:
      return EffectWindowController::kTabWatermark;
    case EffectWindowController::kEditSubtitle:
      return EffectWindowController::kTabSubtitle;
    case EffectWindowController::kEditAudio:
      return EffectWindowController::kTabAudio;
    // The effect type and any unknown type both open the Effect tab.
    default:
      return EffectWindowController::kTabEffect;
  }
}

// Whether a key press in `w` belongs to the widget (text and value editing).
bool takesOwnKeys(QWidget* w) {
  // A match leaves Space and the arrow keys with the widget, where they type, move the caret or
  // change the value, instead of driving the preview.
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
         qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<PlayerBackgroundView*>(w);
}

}  // namespace

EffectWindowController::EffectWindowController(QWidget* parent)
    : EffectWindowController(kEditEffect, parent) {}

EffectWindowController::EffectWindowController(int type, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("EffectWindowController"));
  // Set before awakeFromNib(), which sizes both preview hosts with it.
  hostHeight_ = kHostHeight;
  // The order is fixed: buildViews() makes the bare widgets, awakeFromNib() sets them up and
  // creates the player and the tabs, and initWithType() puts one of those tabs on show.
  buildViews();
  awakeFromNib();
  initWithType(type);
}

EffectWindowController::~EffectWindowController() {
  IM_Logger::share().debug("%s Enter", __func__);
  if (startTimer_) startTimer_->stop();
  // The application-wide filter and the shared panels outlive the window, so its hooks are taken
  // out before anything it uses is destroyed. The has... tests come first so that the panels are
  // asked for only if they exist.
  qApp->removeEventFilter(this);
  if (FontColorPanels::hasFontPanel()) FontColorPanels::fontPanel()->disconnect(this);
  if (FontColorPanels::hasColorPanel()) FontColorPanels::colorPanel()->disconnect(this);
  // A load still pending in the preview ends before the tabs go.
  if (playerViewCtrl_ && playerViewCtrl_->mediaItem()) {
    exitAudio(false);
    playerViewCtrl_->stopAndClear();
  }
  if (cropWindow_) {
    cropWindow_->setCropDelegate(nullptr);
    delete cropWindow_.data();
  }
  changedItemArray_.clear();
  // Each tab loses its delegate and player before any of them is deleted, so a tab being destroyed
  // cannot report to a window or preview that is half gone.
  if (cropViewCtrl_) {
    cropViewCtrl_->setDelegate(nullptr);
    cropViewCtrl_->setPlayerViewCtrl(nullptr);
  }
  if (effectViewCtrl_) {
    effectViewCtrl_->setDelegate(nullptr);
    effectViewCtrl_->setPlayerViewCtrl(nullptr);
  }
  if (watermarkViewCtrl_) {
    watermarkViewCtrl_->setDelegate(nullptr);
    watermarkViewCtrl_->setPlayerViewCtrl(nullptr);
  }
  if (subtitleViewCtrl_) {
    subtitleViewCtrl_->setDelegate(nullptr);
    subtitleViewCtrl_->setPlayerViewCtrl(nullptr);
  }
  if (audioViewCtrl_) {
    audioViewCtrl_->setDelegate(nullptr);
    audioViewCtrl_->setPlayerViewCtrl(nullptr);
  }
  // The tabs go before the player they worked on. Deleting a child also removes it from its
  // parent, so the edit box does not delete them a second time.
  delete cropViewCtrl_;
  delete effectViewCtrl_;
  delete watermarkViewCtrl_;
  delete subtitleViewCtrl_;
  delete audioViewCtrl_;
  cropViewCtrl_ = nullptr;
  effectViewCtrl_ = nullptr;
  watermarkViewCtrl_ = nullptr;
  subtitleViewCtrl_ = nullptr;
  audioViewCtrl_ = nullptr;
  if (playerViewCtrl_) {
    playerViewCtrl_->setDelegate(nullptr);
    delete playerViewCtrl_;
    playerViewCtrl_ = nullptr;
  }
  IM_Logger::share().debug("%s Leave", __func__);
}

// ---- building the window ------------------------------------------------------------

void EffectWindowController::buildViews() {
  titleBarView_ = new BackgroundView(this);
  titleBarText_ = new QLabel(titleBarView_);
  titleBarText_->setAlignment(Qt::AlignCenter);

  // Everything between the title strip and Cancel/Save, in a part that
  // scrolls when the screen is too low for it.
  middle_ = new QScrollArea(this);
  middle_->setObjectName(QStringLiteral("editWindowMiddle"));
  middle_->setFrameShape(QFrame::NoFrame);
  middle_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  middle_->setWidgetResizable(false);
  // Made without a parent because setWidget() takes ownership of it.
  middleContent_ = new QWidget;
  middleContent_->setObjectName(QStringLiteral("editWindowMiddleContent"));
  middle_->setWidget(middleContent_);
  QWidget* content = middleContent_;

  sourcePreviLabel_ = new QLabel(content);
  effectPreviLabel_ = new QLabel(content);
  sourcePlayerView_ = new EditBackgroundView(content);
  sourcePlayerView_->setObjectName(QStringLiteral("sourcePlayerHost"));
  effectPlayerView_ = new EditBackgroundView(content);
  effectPlayerView_->setObjectName(QStringLiteral("effectPlayerHost"));

  toolbarView_ = new BackgroundView(content);
  effectToolBar_ = new OVToolBar(toolbarView_);
  lineView_ = new BackgroundView(content);

  editBox_ = new CustomBox(content);
  editBox_->setObjectName(QStringLiteral("editBox"));

  // A child of the dialog and not of the scrolling content, so Cancel and Save stay in view.
  barView_ = new EditBackgroundView(this);
  cancelBtn_ = new MGHoverButton(barView_);
  OKBtn_ = new MGHoverButton(barView_);
  cancelBtn_->setAction([this](QObject*) { clickCancelBtn(); });
  OKBtn_->setAction([this](QObject*) { clickOKBtn(); });

  startTimer_ = new QTimer(this);
  startTimer_->setSingleShot(true);
  startTimer_->setInterval(kPlayerStartDelayMs);
  // The flags are tested again at the timeout, so a start that comes due outside a run or during
  // the exit does not begin to play.
  connect(startTimer_, &QTimer::timeout, this, [this] {
    if (running_ && !closing_) playerDidFinishInit();
  });
}

void EffectWindowController::awakeFromNib() {
  // 1. Title strip; white window.
  titleBarView_->setBackgroundColor(kBlue, false);
  titleBarView_->setBoundsToMask(1);
  addViewToTitleBarEX(this, titleBarView_, 0, kEditTitleStripHeight);
  zoomButtonHidden(this, true);
  miniButtonHidden(this, true);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, Qt::white);
  setPalette(windowPalette);
  setAutoFillBackground(true);
  titleBarText_->setText(QString());
  QPalette white;
  white.setColor(QPalette::WindowText, Qt::white);
  titleBarText_->setPalette(white);
  QFont titleFont = titleBarText_->font();
  titleFont.setPointSize(13);
  titleBarText_->setFont(titleFont);
  for (QWidget* w : {static_cast<QWidget*>(middle_), middle_->viewport(), middleContent_}) {
    w->setPalette(windowPalette);
    w->setAutoFillBackground(true);
  }

  // 2, 3. Tab row and its underline.
  setupEffectToolBar();
  setupTabIndicator();

  // 4. Labels over the previews.
  sourcePreviLabel_->setText(localized("Original Preview"));
  effectPreviLabel_->setText(localized("Output Preview"));
  QPalette labels;
  labels.setColor(QPalette::WindowText, kLabelColor);
  for (QLabel* l : {sourcePreviLabel_, effectPreviLabel_}) {
    l->setPalette(labels);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  // 5. The preview player: its source pane in the source host, the
  // controller (effect pane and control strip) in the output host.
  sourcePlayerView_->setBackgroundColor(Qt::black);
  effectPlayerView_->setBackgroundColor(Qt::black);
  // The hosts get their size before the controller is created, because its geometry is taken from
  // effectPlayerView_->rect().
  sourcePlayerView_->setFixedSize(kHostWidth, hostHeight_);
  effectPlayerView_->setFixedSize(kHostWidth, hostHeight_);
  playerViewCtrl_ = new PlayerViewController(effectPlayerView_);
  playerViewCtrl_->setDelegate(this);
  playerViewCtrl_->setGeometry(effectPlayerView_->rect());
  // The controller supplies both panes but sits in the output host, so its source pane is moved
  // over to the left host.
  if (EditBackgroundView* source = playerViewCtrl_->sourcePlayerView()) {
    source->setParent(sourcePlayerView_);
    source->setGeometry(sourcePlayerView_->rect());
  }
  playerViewCtrl_->initPlayerWithOptionHeight(kOptionHeight, false);
  // Laid out once more after the player's setup, since this asks the controller for its engine and
  // the height of its control strip.
  layoutPreviews();

  // 6. The edit box.
  editBox_->setBackgroundColor(kEditBoxColor);
  editBox_->setBoundsToMask(15);
  editBox_->setCornerRadius(2.0f);

  // 7. The tabs, in the order of the row.
  cropViewCtrl_ = new CropViewController(editBox_);
  effectViewCtrl_ = new EffectViewController(editBox_);
  watermarkViewCtrl_ = new WatermarkViewController(editBox_);
  subtitleViewCtrl_ = new SubtitleViewController(editBox_);
  audioViewCtrl_ = new AudioViewController(editBox_);
  cropViewCtrl_->setDelegate(this);
  cropViewCtrl_->setPlayerViewCtrl(playerViewCtrl_);
  effectViewCtrl_->setDelegate(this);
  effectViewCtrl_->setPlayerViewCtrl(playerViewCtrl_);
  watermarkViewCtrl_->setDelegate(this);
  watermarkViewCtrl_->setPlayerViewCtrl(playerViewCtrl_);
  subtitleViewCtrl_->setDelegate(this);
  subtitleViewCtrl_->setPlayerViewCtrl(playerViewCtrl_);
  audioViewCtrl_->setDelegate(this);
  audioViewCtrl_->setPlayerViewCtrl(playerViewCtrl_);
  for (QWidget* panel : std::initializer_list<QWidget*>{
           cropViewCtrl_, effectViewCtrl_, watermarkViewCtrl_, subtitleViewCtrl_, audioViewCtrl_})
    panel->hide();

  // 8. Cancel and Save.
  barView_->setBackgroundColor(Qt::white);
  cancelBtn_->setButtonDisplayType(2);
  cancelBtn_->setTitle(localized("Cancel"));
  OKBtn_->setButtonDisplayType(3);
  OKBtn_->setTitle(localized("Save"));
  // Without focus these buttons never receive key presses, so Space keeps its meaning of play or
  // pause after one of them has been clicked.
  for (MGHoverButton* b : {cancelBtn_, OKBtn_}) b->setFocusPolicy(Qt::NoFocus);

  fitToScreen(screen());
}

// Fits the window to the screen in two steps: first lower previews, then a scroll bar. Say the top
// margin is 50, so full is 813. With room for 760 the previews give up the missing 53 and become
// 222 high, and nothing scrolls. With room for 660 they stop at the minimum of 160, 698 is still
// wanted, and the window becomes 660 high with a scroll bar.
void EffectWindowController::fitToScreen(const QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  const int top = contentsMargins().top();
  const int full = top + kContentHeight;
  // Room for the window inside the screen's free area, its frame included.
  int frameHeight = frameGeometry().height() - height();
  if (frameHeight <= 0) frameHeight = kAssumedFrameHeight;
  const int room = screen ? screen->availableGeometry().height() - frameHeight : full;
  int host = kHostHeight;
  if (full > room) host = std::max(kMinHostHeight, kHostHeight - (full - room));
  const int wanted = full - (kHostHeight - host);
  // The second limit keeps the title strip, 160 points of the middle part and the button bar even
  // on a screen with less room than that.
  const int height = std::min(wanted, std::max(room, top + kMinMiddleHeight + kBarHeight));
  // A scroll bar beside the content when even lower previews do not fit.
  const int bar = wanted > height ? middle_->verticalScrollBar()->sizeHint().width() : 0;
  // Worked out before the new values are stored. The layout is then run directly, because a hidden
  // widget gets its resize event only when it is shown.
  const bool changed = host != hostHeight_ || size() != QSize(kWindowWidth + bar, height);
  hostHeight_ = host;
  middle_->setVerticalScrollBarPolicy(bar > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setFixedSize(kWindowWidth + bar, height);
  if (changed) layoutViews();
}

void EffectWindowController::layoutPreviews() {
  for (EditBackgroundView* host : {sourcePlayerView_, effectPlayerView_})
    host->setFixedSize(kHostWidth, hostHeight_);
  if (!playerViewCtrl_) return;
  playerViewCtrl_->setGeometry(effectPlayerView_->rect());
  if (EditBackgroundView* source = playerViewCtrl_->sourcePlayerView())
    source->setGeometry(sourcePlayerView_->rect());
  // The source picture takes the same room as the output picture: the band
  // beside the output's control strip stays empty.
  if (IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer())
    if (QWidget* picture = engine->sourcePlayerView())
      picture->setGeometry(0, 0, kHostWidth, hostHeight_ - int(playerViewCtrl_->optHeight()));
}

void EffectWindowController::layoutViews() {
  const int top = contentsMargins().top();
  const int width = kWindowWidth;
  // Lower previews move everything under them up.
  const int lower = kHostHeight - hostHeight_;
  titleBarText_->setGeometry(titleBarView_->rect());
  // 920 - 16 - 436 = 468; the left host ends at 452, so a gap of 16 lies between the two.
  const int rightHostX = width - kMargin - kHostWidth;
  sourcePreviLabel_->setGeometry(kMargin, kLabelTop, kHostWidth, kLabelHeight);
  effectPreviLabel_->setGeometry(rightHostX, kLabelTop, kHostWidth, kLabelHeight);
  layoutPreviews();
  sourcePlayerView_->move(kMargin, kHostTop);
  effectPlayerView_->move(rightHostX, kHostTop);
  // Everything under the previews is shifted by the height they lost: with hosts of 222, lower is
  // 53 and the tab row moves from 321 to 268.
  toolbarView_->setGeometry(0, kTabRowTop - lower, width, kTabRowHeight);
  const int barWidth = kTabItemWidth * kTabCount;
  effectToolBar_->setGeometry((width - barWidth) / 2, 0, barWidth, kTabRowHeight);
  lineView_->setGeometry(0, kTabRowTop - lower + kTabRowHeight, width, kLineHeight);
  // The indicator has the tab bar's offset and width, 160 and 600, so each of its five steps lies
  // under one tab.
  if (lineTabView_) lineTabView_->setGeometry((width - barWidth) / 2, 0, barWidth, kLineHeight);
  editBox_->setGeometry(kMargin, kEditBoxTop - lower, width - 2 * kMargin, kEditBoxHeight);
  middleContent_->setFixedSize(width, kBarTop - lower);
  // Cancel and Save stay at the window's foot; the part between scrolls.
  const int barTop = std::max(top, this->height() - kBarHeight);
  middle_->setGeometry(0, top, this->width(), barTop - top);
  barView_->setGeometry(0, barTop, this->width(), kBarHeight);
  const int buttonY = (kBarHeight - kButtonHeight) / 2;
  OKBtn_->setGeometry(barView_->width() - kMargin - kButtonWidth, buttonY, kButtonWidth,
                      kButtonHeight);
  cancelBtn_->setGeometry(OKBtn_->x() - 12 - kButtonWidth, buttonY, kButtonWidth, kButtonHeight);
  // These two come last: the panel is centred in the edit box placed above, and the overlay takes
  // its position from the previews.
  layoutEditBoxContent();
  placeCropWindow();
}

void EffectWindowController::setupEffectToolBar() {
  toolbarView_->setBackgroundColor(kBlue, false);
  effectToolBar_->setBackgroundColor(kBlue);
  // The selected tab stands out by its underline: its band is a deeper blue
  // (the bar's default green clashes with the row's blue).
  effectToolBar_->setSelectedColor(kSelectedBlue);
  effectToolBar_->setDrawSeparateLine(false);
  effectToolBar_->setDirectionMode(1);
  effectToolBar_->setIsShowTip(false);
  effectToolBar_->setItemSize(QSizeF(kTabItemWidth, kTabRowHeight));
  effectToolBar_->setItemSpace(0);
  effectToolBar_->setDelegate(this);
  QFont font = QApplication::font();
  font.setPointSize(13);
  // The position in this array becomes the item's tag, and the tag also serves as the indicator's
  // step. The order must therefore match the kTab constants that tagForType() and
  // toolBarItemChanged() work with.
  const char* titles[kTabCount] = {"Crop", "Effect", "Watermark", "Subtitle", "Audio"};
  for (int tag = 0; tag < kTabCount; ++tag) {
    const QString title = localized(titles[tag]);
    auto item = std::make_shared<OVToolBarItem>(title);
    item->setLabel(title);
    item->setImagePosition(0);
    item->setImageHorMargin(2);
    item->setLabelColor(Qt::white);
    item->setSelectedLabelColor(Qt::white);
    item->setLabelFont(font);
    item->setSelectedFont(font);
    item->setTag(tag);
    item->setTarget(this);
    item->setAction([this](OVToolBarItem* sender) { toolBarItemChanged(sender); });
    effectToolBar_->addItem(item);
  }
}

void EffectWindowController::setupTabIndicator() {
  lineView_->setBackgroundColor(kBlue, false);
  const int barWidth = kTabItemWidth * kTabCount;
  lineTabView_ = new FSTabIndicator(QRect((kWindowWidth - barWidth) / 2, 0, barWidth, kLineHeight),
                                    kTabCount, 0, lineView_);
  lineTabView_->setColor(kBlue);
  lineTabView_->setIndicatorColor(kOrange);
  lineTabView_->moveToIndex(0, false);
}

void EffectWindowController::initWithType(int type) {
  eInitEditType_ = type;
  setInitSelectToolBarAndView();
}

// Only sets the look: tab, indicator and panel. The click handlers are left out because no item is
// loaded yet; loadMediaItem() runs them through changeViewByEditType().
void EffectWindowController::setInitSelectToolBarAndView() {
  const int tag = tagForType(eInitEditType_);
  effectToolBar_->selectItemWithTag(tag);
  effectToolBar_->update();
  lineTabView_->moveToIndex(quint32(tag), false);
  switch (tag) {
    case kTabCrop:
      setEditBoxContentView(cropViewCtrl_);
      break;
    case kTabWatermark:
      setEditBoxContentView(watermarkViewCtrl_);
      break;
    case kTabSubtitle:
      setEditBoxContentView(subtitleViewCtrl_);
      break;
    case kTabAudio:
      setEditBoxContentView(audioViewCtrl_);
      break;
    default:
      setEditBoxContentView(effectViewCtrl_);
      break;
  }
}

void EffectWindowController::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A resize that arrives before buildViews() has made the edit box is skipped, as layoutViews()
  // uses most of the views without testing them.
  if (editBox_) layoutViews();
}

// ---- opening ----------------------------------------------------------------------------

void EffectWindowController::resetMediaItemArray(const QList<IM_MediaItemPtr>& items) {
  // The preview keeps the list; the Effect tab's "Apply to All" reads it back from there.
  playerViewCtrl_->resetMediaItemArray(items);
}

// Blocks until the window closes and answers 0 on every path. What the user kept is found in
// changedItemArray_, which stays filled after the run.
int EffectWindowController::runModalWithMediaItem(const IM_MediaItemPtr& item, int type,
                                                  const QRect& parentRect, bool isEditList) {
  if (!item) return 0;
  if (running_) {
    // A nested request while the window runs: no second loop.
    raise();
    activateWindow();
    return 0;
  }
  running_ = true;
  closing_ = false;

  // 1. In front, centred over the parent's frame (halves truncated toward
  // zero) or on the screen; no taller than that screen's free area.
  setWindowModality(Qt::ApplicationModal);
  const bool overParent = !parentRect.isNull() && parentRect != QRect(0, 0, 0, 0);
  QScreen* target = overParent ? QGuiApplication::screenAt(parentRect.center()) : nullptr;
  if (!target) target = screen();
  fitToScreen(target);
  show();
  raise();
  // The frame is known now (where the window system tells it).
  fitToScreen(target);
  {
    const QSize size = frameGeometry().size();
    const QRect avail = target ? target->availableGeometry() : QRect();
    const QRect area = overParent ? parentRect : avail;
    // A parent at x 100 and 1200 wide centres a window 920 wide at 100 + 140 = 240. When the
    // parent is lower than the window the offset is negative: y 200, height 600 and a window of
    // 853 give 200 - 126 = 74.
    int x = area.x() + (area.width() - size.width()) / 2;
    int y = area.y() + (area.height() - size.height()) / 2;
    // Over a parent smaller than the window the centre would put the title
    // bar and the previews above the screen: keep the window on the screen,
    // its top left corner first when it does not fit.
    if (!avail.isEmpty()) {
      // QRect::right() is the last column inside, hence the + 1. On a screen from 0 to 1919 a
      // window 920 wide can start at 1000 at most, so a wanted x of 1100 becomes 1000.
      x = std::max(avail.left(), std::min(x, avail.right() + 1 - size.width()));
      y = std::max(avail.top(), std::min(y, avail.bottom() + 1 - size.height()));
    }
    move(x, y);
  }

  // 2, 3. The edit-list flag; an item without trim sections gets one over
  // its whole length.
  bEditList_ = isEditList;
  if (item->numberOfTrimSections() == 0) {
    // A length that is zero, negative, infinite or not a number would make no usable section, so
    // it is only logged and the item opens without one.
    const double length = item->length();
    if (std::isfinite(length) && length > 0)
      item->addTrimSection(TrimSection::initWithStart(0.0, length));
    else
      IM_Logger::share().info("%s the item has no length (%f s)", __func__, length);
  }

  // 4, 5. Empty changed list; the item on its tab.
  changedItemArray_.clear();
  // Paired with clearWhenWindowClose() in finishRun(), and called before the item is loaded into
  // the tab.
  subtitleViewCtrl_->initWhenWindowShow();
  loadMediaItem(item, type);

  // 6. Title.
  titleBarText_->setText(QStringLiteral("%1 - %2").arg(localized("Edit"), item->dstTitle()));
  setWindowTitle(titleBarText_->text());

  // 7. The font and colour panels report to this window while it runs; keys
  // reach the window from every child that does not take them.
  connect(FontColorPanels::fontPanel(), &QFontDialog::currentFontChanged, this,
          [this](const QFont& font) {
            if (!panelsQuiet_) changeFont(font);
          });
  connect(FontColorPanels::colorPanel(), &QColorDialog::currentColorChanged, this,
          [this](const QColor& color) {
            if (!panelsQuiet_) changeColor(color);
          });
  // Installed on the application, so a key press is seen before the child that has the focus gets
  // it.
  qApp->installEventFilter(this);

  // 8. Run.
  exec();

  // 9. Afterwards.
  finishRun();
  return 0;
}

// Runs once exec() has returned, however the run ended. It undoes what the run set up on the
// application and the shared panels, so that the same window can be run again.
void EffectWindowController::finishRun() {
  // Keeps a start that is still waiting from playing after the window has closed.
  startTimer_->stop();
  qApp->removeEventFilter(this);
  if (FontColorPanels::hasFontPanel()) FontColorPanels::fontPanel()->disconnect(this);
  if (FontColorPanels::hasColorPanel()) FontColorPanels::colorPanel()->disconnect(this);
  hideFontAndColorPanel();
  // A run ended from outside (not Save or Cancel) leaves like a decline of
  // the sound choice: the preview returns to the item's own sound.
  if (playerViewCtrl_->mediaItem()) {
    // Does nothing when Save or Cancel has already settled the sound, because exitAudio() acts
    // once per loaded item.
    exitAudio(false);
    playerViewCtrl_->stopAndClear();
  }
  subtitleViewCtrl_->clearWhenWindowClose();
  // The overlay is hidden and not deleted; the next run finds it and only gives it new sizes.
  if (cropWindow_) cropWindow_->setOverlayHidden(true);
  bPlayerInited_ = false;
  // Cleared last, so a request to run the window during the clean-up is still refused.
  running_ = false;
}

void EffectWindowController::loadMediaItem(const IM_MediaItemPtr& item, int type) {
  // The player gets the item first, because the tabs and desVideoSize() below all ask the player
  // for it.
  playerViewCtrl_->resetMediaItem(item);
  // Arms exitAudio() again for the new item.
  audioExited_ = false;
  subtitleViewCtrl_->initExternalSubtitleFromMediaItem();
  hideFontAndColorPanel();
  cropViewCtrl_->initAdjustFromMediaItem();
  // The effect tab copies the item's record here, before the user can edit, so a later decline has
  // something to go back to.
  effectViewCtrl_->initEffectFromMediaItem();
  watermarkViewCtrl_->initWaterMarkFromMediaItem();
  audioViewCtrl_->initAudioParam();
  titleBarText_->setText(QStringLiteral("%1 - %2").arg(localized("Edit"), item->dstTitle()));
  setWindowTitle(titleBarText_->text());

  // The overlay: made on the first load, over the source preview.
  if (!cropWindow_) {
    // A child of the scrolling content, so it moves along with the previews it covers.
    cropWindow_ = new CropWindow(middleContent_);
    cropWindow_->setObjectName(QStringLiteral("cropWindow"));
    cropWindow_->setCropDelegate(this);
    cropOverSource_ = true;
    placeCropWindow();
    cropWindow_->show();
  }
  // Set on every load, not only when the overlay is made, since each item has its own picture
  // size.
  cropWindow_->setOriginVideoSize(QSizeF(item->width(), item->height()));
  cropWindow_->setDesVideoSize(desVideoSize());
  cropWindow_->raise();

  // The preview starts a second later (the timer belongs to the window).
  bPlayerInited_ = false;
  startTimer_->start();

  // Last, because the tab's click handler needs the item in the player and the overlay with its
  // sizes.
  changeViewByEditType(type);
}

// Takes the steps of a click on a tab. toolBarShouldSelectItem() has to come before the selection
// moves, as it looks at the tab being left.
void EffectWindowController::changeViewByEditType(int type) {
  OVToolBarItem* item = effectToolBar_->toolBarItemWithTag(tagForType(type));
  if (!item) return;
  if (!toolBarShouldSelectItem(effectToolBar_, item)) return;
  effectToolBar_->selectItemWithTag(item->tag());
  effectToolBar_->update();
  toolBarItemChanged(item);
}

void EffectWindowController::playerDidFinishInit() {
  IM_Logger::share().info("%s Enter", __func__);
  if (!audioViewCtrl_->isAsyncPlay()) playerViewCtrl_->playOrPause();
  // From here on the keys, Save, Cancel and closing work.
  bPlayerInited_ = true;
}

QSizeF EffectWindowController::desVideoSize() const {
  // The watermark rectangle is in the pixels of the picture the conversion
  // writes: the engine's answer, which follows the encode record and the
  // edits; the record's own size when the engine has none. An automatic
  // size (0) is never passed on.
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  const QSize output = engine ? engine->outputPictureSize() : QSize();
  if (output.width() > 0 && output.height() > 0) return QSizeF(output);
  const IM_MediaItemPtr item = playerViewCtrl_->mediaItem();
  if (item && item->encodeParam()) {
    const tagVideoEncParam& video = item->encodeParam()->video;
    if (video.nWidth > 0 && video.nHeight > 0) return QSizeF(video.nWidth, video.nHeight);
  }
  return QSizeF();
}

// ---- the tab row ------------------------------------------------------------------------

int EffectWindowController::selectedTag() const {
  OVToolBarItem* item = effectToolBar_->selectedItem();
  // -1 when no tab is selected, which matches none of the tabs.
  return item ? item->tag() : -1;
}

bool EffectWindowController::toolBarShouldSelectItem(OVToolBar* bar, OVToolBarItem* item) {
  (void)bar;
  (void)item;
  if (selectedTag() != kTabWatermark) {
    if (IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer())
      engine->setWatermarkRectViewMode(0);
    if (cropWindow_) cropWindow_->setOverlayHidden(true);
  }
  // No tab is ever refused; the call serves only to tidy the overlay before the selection moves.
  return true;
}

void EffectWindowController::toolBarItemChanged(OVToolBarItem* item) {
  if (!item) return;
  // The tag is raised to 0 before the cast, since a negative one would turn into a huge unsigned
  // step: -1 becomes 4294967295.
  lineTabView_->moveToIndex(quint32(std::max(0, item->tag())), true);
  switch (item->tag()) {
    case kTabCrop:
      clickAdjustBtn();
      break;
    case kTabEffect:
      clickEffectBtn();
      break;
    case kTabWatermark:
      clickWaterMarkBtn();
      break;
    case kTabSubtitle:
      clickSubtitleBtn();
      break;
    case kTabAudio:
      clickAudioBtn();
      break;
    default:
      break;
  }
}

void EffectWindowController::countUsage(const QString& key) const {
  // For the key "WatermarkCount" a burn counts "burn_VideoCROP" / "burn_WatermarkCount", and
  // otherwise it is "VideoCROP" / "WatermarkCount".
  if (playerViewCtrl_->isBurn())
    OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("burn_VideoCROP"),
                                                      QStringLiteral("burn_") + key);
  else
    OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("VideoCROP"), key);
}

void EffectWindowController::clickAdjustBtn() {
  countUsage(QStringLiteral("VideoAdjustmentCount"));
  // placeCropWindow() reads this flag to choose the pane, so it is set first. Cropping is done on
  // the source picture.
  cropOverSource_ = true;
  placeCropWindow();
  setEditBoxContentView(cropViewCtrl_);
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  const IM_MediaItemPtr item = playerViewCtrl_->mediaItem();
  if (!cropWindow_ || !engine || !item) return;
  cropWindow_->setCropMode(CropWindow::kCropMode);
  // Region 1 goes with the overlay on the source picture; the watermark code asks for region 0
  // with the overlay on the output picture.
  const QRect region = engine->getImageDisplayRegion(1);
  if (region.isEmpty()) {
    // No picture to crop (a sound-only item).
    cropWindow_->setOverlayHidden(true);
  } else {
    // The limits come before the rectangle they bound. Right and bottom are x + width and y +
    // height, because QRect::right() is one less: a region at 0, 27 of 436 x 190 gives 0, 27, 436,
    // 217.
    cropWindow_->setCropRestrationRect(region.x(), region.y(), region.x() + region.width(),
                                       region.y() + region.height());
    // The item's stored rectangle is shown, so coming back to this tab brings back the crop made
    // earlier.
    const tagRECT* crop = item->cropRect();
    cropWindow_->setCropRect(crop->left, crop->top, crop->right, crop->bottom);
    cropWindow_->setOverlayHidden(false);
  }
  engine->setCropRectViewMode(1);
}

void EffectWindowController::clickEffectBtn() {
  setEditBoxContentView(effectViewCtrl_);
  if (cropWindow_) cropWindow_->setOverlayHidden(true);
}

void EffectWindowController::clickWaterMarkBtn() {
  countUsage(QStringLiteral("WatermarkCount"));
  cropOverSource_ = false;
  placeCropWindow();
  // The panel goes on show before selectWaterMarkType(), because watermarkSetCropWindow() ignores
  // reports while another panel is shown.
  setEditBoxContentView(watermarkViewCtrl_);
  watermarkViewCtrl_->selectWaterMarkType();
}

void EffectWindowController::clickSubtitleBtn() {
  countUsage(QStringLiteral("SubtittleCount"));
  setEditBoxContentView(subtitleViewCtrl_);
  if (cropWindow_) cropWindow_->setOverlayHidden(true);
}

void EffectWindowController::clickAudioBtn() {
  setEditBoxContentView(audioViewCtrl_);
  if (cropWindow_) cropWindow_->setOverlayHidden(true);
}

void EffectWindowController::setEditBoxContentView(QWidget* view) {
  if (!view) return;
  if (editBoxContent_ && editBoxContent_ != view) editBoxContent_->hide();
  // setParent() hides the widget, so show() has to follow. The layout comes in between, which lets
  // the panel appear in its final place.
  if (view->parentWidget() != editBox_) view->setParent(editBox_);
  editBoxContent_ = view;
  layoutEditBoxContent();
  view->show();
  view->raise();
}

void EffectWindowController::layoutEditBoxContent() {
  QWidget* view = editBoxContent_.data();
  if (!view) return;
  // The panel's own size, grown to what its layout asks for, within the box.
  QSize size = view->size();
  if (const QSize hint = view->sizeHint(); hint.isValid()) size = size.expandedTo(hint);
  if (const QSize least = view->minimumSizeHint(); least.isValid()) size = size.expandedTo(least);
  size = size.expandedTo(view->minimumSize()).boundedTo(editBox_->size());
  view->resize(size);
  view->move(std::max(0, (editBox_->width() - size.width()) / 2),
             std::max(0, (editBox_->height() - size.height()) / 2));
}

// ---- the overlay ------------------------------------------------------------------------

void EffectWindowController::cropWindowSetFrameOnView(QWidget* host) {
  if (!cropWindow_ || !host) return;
  // QWidget::mapTo() requires middleContent_ to be an ancestor of the host; both preview hosts are
  // inside it.
  cropWindow_->setGeometry(QRect(host->mapTo(middleContent_, QPoint(0, 0)), host->size()));
  cropWindow_->raise();
}

void EffectWindowController::placeCropWindow() {
  if (!cropWindow_) return;
  // The overlay lies exactly over the picture view whose coordinates the
  // engine's display regions are in.
  IM_EffectPlayer* engine = playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
  QWidget* picture = nullptr;
  if (engine) picture = cropOverSource_ ? engine->sourcePlayerView() : engine->effectPlayerView();
  // Without an engine, or before it has a picture view, the overlay covers the whole host pane.
  if (!picture) picture = cropOverSource_ ? sourcePlayerView_ : effectPlayerView_;
  cropWindowSetFrameOnView(picture);
}

void EffectWindowController::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The overlay is a child: it moves with the window. Its pane follows the
  // panel on show.
  if (cropWindow_) {
    // Over the output picture for the Watermark panel and over the source for every other. Whether
    // the overlay is shown is not changed here.
    cropOverSource_ = editBoxContent_ != watermarkViewCtrl_;
    placeCropWindow();
  }
}

void EffectWindowController::playerViewCtrlDidStartPlay(PlayerViewController* ctrl) {
  (void)ctrl;
  if (!cropWindow_) return;
  cropOverSource_ = editBoxContent_ != watermarkViewCtrl_;
  placeCropWindow();
}

// A change made on the overlay itself. The panel on show decides whether it means the crop or the
// watermark; with any other panel it is dropped. From 100 to 740 the crop tab is told a width of
// 640.
void EffectWindowController::cropRectDidChange(int left, int top, int right, int bottom) {
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  if (editBoxContent_ == cropViewCtrl_) {
    cropViewCtrl_->cropRectDidChangeSize(float(right - left), float(bottom - top));
    if (engine) engine->setCropRect(left, top, right, bottom);
  } else if (editBoxContent_ == watermarkViewCtrl_) {
    if (engine) engine->setWatermarkRect(left, top, right, bottom);
  }
}

void EffectWindowController::cropWindowDidChangeSize(float width, float height) {
  const IM_MediaItemPtr item = playerViewCtrl_->mediaItem();
  if (!item) return;
  const tagRECT* crop = item->cropRect();
  // Copied out before the engine is called, because crop points to the item's own rectangle, which
  // may change under the calls below.
  const int left = crop->left;
  const int top = crop->top;
  // The top left corner stays and the far edges are cut to whole pixels: left 10 and width 320.7
  // give 330.7, so right is 330.
  const int right = int(std::trunc(double(left) + double(width)));
  const int bottom = int(std::trunc(double(top) + double(height)));
  if (IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer())
    engine->setCropRect(left, top, right, bottom);
  if (cropWindow_) cropWindow_->setCropRect(left, top, right, bottom);
}

void EffectWindowController::cropWindowDidChangeRect(int left, int top, int right, int bottom) {
  if (IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer())
    engine->setCropRect(left, top, right, bottom);
  // The overlay is moved as well, since this change came from the crop tab and not from a drag.
  if (cropWindow_) cropWindow_->setCropRect(left, top, right, bottom);
}

void EffectWindowController::watermarkSetCropWindow(bool hide) {
  if (!cropWindow_) return;
  // Only while the Watermark panel is on show: the tab also reports while an
  // item loads, when the overlay belongs to another panel.
  if (editBoxContent_ != watermarkViewCtrl_) return;
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  if (!hide && engine) {
    cropOverSource_ = false;
    placeCropWindow();
    // Mode, output size and limits are set before the rectangle that is to be read by them.
    cropWindow_->setCropMode(CropWindow::kWatermarkMode);
    // The output size follows crop, rotation and the aspect mode.
    cropWindow_->setDesVideoSize(desVideoSize());
    const QRect region = engine->getImageDisplayRegion(0);
    cropWindow_->setCropRestrationRect(region.x(), region.y(), region.x() + region.width(),
                                       region.y() + region.height());
    const tagRECT rect = engine->rcWatermarkRealRect();
    cropWindow_->setCropRect(rect.left, rect.top, rect.right, rect.bottom);
  }
  cropWindow_->setOverlayHidden(hide);
}

// ---- changed items ----------------------------------------------------------------------

void EffectWindowController::addChangedItem(const IM_MediaItemPtr& item) {
  // Compares the pointers, so an item saved, left and saved again is listed once, at its first
  // place.
  if (!item || changedItemArray_.contains(item)) return;
  IM_Logger::share().info("%s Save changed Item:%p", __func__, static_cast<void*>(item.get()));
  changedItemArray_ << item;
}

void EffectWindowController::applyEffectToMediaItem(const IM_MediaItemPtr& item) {
  addChangedItem(item);
}

void EffectWindowController::applyWatermarkToMediaItem(const IM_MediaItemPtr& item) {
  addChangedItem(item);
}

bool EffectWindowController::isAnyTabChanged() const {
  return cropViewCtrl_->isChanged() || effectViewCtrl_->isChanged() ||
         watermarkViewCtrl_->isChanged() || subtitleViewCtrl_->isChanged() ||
         audioViewCtrl_->isChanged();
}

IM_MediaItemPtr EffectWindowController::mediaItem() const { return playerViewCtrl_->mediaItem(); }

CropWindow* EffectWindowController::cropWindow() const { return cropWindow_.data(); }

void EffectWindowController::exitAudio(bool save) {
  // Several ways out reach this for the same item: a save, a decline, finishRun() and the
  // destructor. The first one decides, so the exitAudio(false) in finishRun() cannot undo an
  // exitAudio(true) made on saving.
  if (audioExited_) return;
  audioExited_ = true;
  audioViewCtrl_->exitAudioParam(save);
}

// Has to run before stopAndClear(): the effect tab, for one, finds the record to restore through
// the player's current item.
void EffectWindowController::restoreTabs() {
  cropViewCtrl_->resetAdjustToMediaItem();
  effectViewCtrl_->resetEffectToMediaItem();
  watermarkViewCtrl_->resetWaterMarkToMediaItem();
  subtitleViewCtrl_->resetExternalSubtitleToMediaItem();
  exitAudio(false);
}

// ---- switching items --------------------------------------------------------------------

bool EffectWindowController::playerViewCtrlChangedMediaItem(PlayerViewController* ctrl,
                                                            const IM_MediaItemPtr& item) {
  (void)ctrl;
  if (!item || closing_) return false;
  // Asked while the old item is still in the player, because saving or restoring it needs it
  // there. False tells the preview to stay on that item.
  if (!isSwitchWithAskSaveChanged()) return false;
  playerViewCtrl_->stopAndClear();
  // A switched item opens on the Effect tab, whichever tab was in use before.
  loadMediaItem(item, kEditEffect);
  return true;
}

bool EffectWindowController::isSwitchWithAskSaveChanged() {
  if (!isAnyTabChanged()) {
    exitAudio(false);
    return true;
  }
  // In full screen no question is put; the changes are kept as if Save had been chosen.
  if (!playerViewCtrl_->isFullScreen()) {
    const int code = MGMessageBox::question(
        localized("Do you want to save the changes you have made?"), QString(), localized("Save"),
        localized("No"), QImage(), frameGeometry());
    if (code == 2) {
      restoreTabs();
      return true;
    }
    // Any answer other than the two buttons cancels the switch and leaves the edits pending.
    if (code != 1) return false;
  }
  // The edits went into the item as they were made, so keeping them means listing the item and
  // settling the sound.
  addChangedItem(playerViewCtrl_->mediaItem());
  exitAudio(true);
  return true;
}

// ---- saving and cancelling --------------------------------------------------------------

bool EffectWindowController::isBusy() const {
  return !bPlayerInited_ || playerViewCtrl_->isFullScreen();
}

void EffectWindowController::clickOKBtn() {
  if (isBusy() || closing_) return;
  // Save asks nothing. With no changes the item is not listed, and the window still closes.
  saveExit();
  windowWillClose();
}

void EffectWindowController::clickCancelBtn() {
  if (isBusy() || closing_) return;
  if (isCloseWithAskSaveChanged()) windowWillClose();
}

// QDialog calls this for Escape. Sending it through Cancel means Escape asks about unsaved changes
// instead of closing at once.
void EffectWindowController::reject() { clickCancelBtn(); }

bool EffectWindowController::windowShouldClose() {
  if (isBusy() || closing_) return false;
  return isCloseWithAskSaveChanged();
}

void EffectWindowController::closeEvent(QCloseEvent* event) {
  if (closing_ || !isVisible()) {
    event->accept();
    return;
  }
  // The event is refused and the window leaves through windowWillClose() instead, so the title
  // bar's close button takes the same path as Cancel.
  event->ignore();
  if (windowShouldClose()) windowWillClose();
}

void EffectWindowController::windowWillClose() {
  if (closing_) return;
  // Set before done(), so that a close event arriving on the way out is accepted and the question
  // is not put again.
  closing_ = true;
  done(0);
}

bool EffectWindowController::isCloseWithAskSaveChanged() {
  if (!isAnyTabChanged()) {
    exitAudio(false);
    playerViewCtrl_->stopAndClear();
    return true;
  }
  // The buttons are the other way round from the switch question: here 1 is "No" and 2 is "Save".
  // Any other answer keeps the window open.
  const int code = MGMessageBox::question(
      localized("Do you want to save the changes before you cancel?"), QString(), localized("No"),
      localized("Save"), QImage(), frameGeometry());
  if (code == 2) {
    saveExit();
    return true;
  }
  if (code == 1) {
    restoreTabs();
    playerViewCtrl_->stopAndClear();
    return true;
  }
  return false;
}

void EffectWindowController::saveExit() {
  IM_EffectPlayer* engine = playerViewCtrl_->effectPlayer();
  const IM_MediaItemPtr item = playerViewCtrl_->mediaItem();
  if (!engine || !item) return;
  IM_Logger::share().info("%s Enter", __func__);
  if (effectViewCtrl_->isChanged()) DAZGaCollectManager::collectEffectSaved(bEditList_);
  const tagEffectData* effect = item->effect();
  if (effect->bEnhance != 0) DAZGaCollectManager::collectEffectEnhanceVideo(true, bEditList_);
  // A first character of 0 means an empty GUID, that is, no preset, and there is no filter to
  // count.
  if (effect->szEffectGUID[0] != 0)
    DAZGaCollectManager::collectEffectFilterType(
        WCharToString(effect->szEffectGUID, std::size(effect->szEffectGUID)), bEditList_);
  // Read once, so that listing the item and storing its sound follow the same answer.
  const bool changed = isAnyTabChanged();
  if (changed) addChangedItem(item);
  // The sound choice is stored with the item's other edits.
  exitAudio(changed);
  // Last, as the calls above still work on the item in the player.
  playerViewCtrl_->stopAndClear();
  IM_Logger::share().info("%s Leave", __func__);
}

// ---- keys -------------------------------------------------------------------------------

bool EffectWindowController::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees every event of the application, so the cheap tests come first.
  if (event->type() == QEvent::KeyPress && isVisible() && running_) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys sent to the window itself are left alone: they reach keyPressEvent() anyway and would
    // otherwise be handled twice.
    if (w && w->window() == this && w != this && !takesOwnKeys(w)) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Left ||
          key->key() == Qt::Key_Right) {
        keyPressEvent(key);
        // An accepted key ends here; the child never sees it, so a focused check button, for
        // instance, is not toggled by Space.
        return key->isAccepted();
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void EffectWindowController::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Left || key == Qt::Key_Right) {
    // Before the preview has started the key does nothing, but it is accepted all the same, so it
    // goes no further.
    if (bPlayerInited_ && !closing_) {
      if (key == Qt::Key_Space)
        playerViewCtrl_->playOrPause();
      else if (key == Qt::Key_Left)
        playerViewCtrl_->backFrame();
      else
        playerViewCtrl_->nextFrame();
    }
    event->accept();
    return;
  }
  // Everything else keeps the dialog's behaviour, which includes Escape calling reject().
  QDialog::keyPressEvent(event);
}

// ---- fonts and colours ------------------------------------------------------------------

void EffectWindowController::changeFont(const QFont& font) {
  if (!isVisible() || !playerViewCtrl_->effectPlayer() || !playerViewCtrl_->mediaItem()) return;
  // Both the panel and the selected tab must agree, so a panel report is dropped while the two
  // differ or another tab is open.
  if (editBoxContent_ == subtitleViewCtrl_ && selectedTag() == kTabSubtitle)
    subtitleViewCtrl_->changeFont(font);
  else if (editBoxContent_ == watermarkViewCtrl_ && selectedTag() == kTabWatermark)
    watermarkViewCtrl_->changeFont(font);
}

void EffectWindowController::changeColor(const QColor& color) {
  if (!isVisible() || !playerViewCtrl_->effectPlayer() || !playerViewCtrl_->mediaItem()) return;
  if (editBoxContent_ == subtitleViewCtrl_ && selectedTag() == kTabSubtitle)
    subtitleViewCtrl_->changeColor(color);
  else if (editBoxContent_ == watermarkViewCtrl_ && selectedTag() == kTabWatermark)
    watermarkViewCtrl_->changeColor(color);
}

void EffectWindowController::showFontPanelWithFont(const QFont& font, const QColor& color) {
  QFont shown = font;
  // An empty family means the caller has no font yet; the application's font at 48 points stands
  // in for it.
  if (font.family().isEmpty()) {
    shown = QApplication::font();
    shown.setPointSize(48);
  }
  // Putting the item's own font and colour into the panels is no choice of
  // the user's: the panels' reports are not passed on meanwhile.
  panelsQuiet_ = true;
  FontColorPanels::showFontPanel(shown, color, this, controlsOnScreen());
  panelsQuiet_ = false;
}

void EffectWindowController::hideFontAndColorPanel() { FontColorPanels::hideFontAndColorPanel(); }

QRect EffectWindowController::controlsOnScreen() const {
  // From the tab row down to the window's lower edge (the panel on show
  // and Save and Cancel).
  const QPoint top = toolbarView_->mapToGlobal(QPoint(0, 0));
  const QRect frame = frameGeometry();
  // Built from two corners, both inside. With a frame from 100, 50 to 1019, 902 and the tab row at
  // y 460 the result is 920 x 443.
  return QRect(QPoint(frame.left(), top.y()), frame.bottomRight());
}
