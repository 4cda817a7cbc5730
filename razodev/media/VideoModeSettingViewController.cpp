/*
 * Builds the mode and projection controls on first use and keeps them in step with two stored
 * numbers. Every change runs through setMode or setProjection, which store the value and then, if
 * the view exists, show it; showing a mode picks the page, sets the tabs and buttons and last
 * tells the delegate. The plain controls are built for every style, and the dark style then
 * replaces them with a second set. Methods that show something choose between the sets with
 * isDark(), so the dark set must exist before the first mode is shown.
 */
#include "VideoModeSettingViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <algorithm>

#include "Bundle.h"
#include "DAZBox.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "UIManager.h"
#include "VRIMageRadioButton.h"
#include "VideoModeSettingDelegate.h"

namespace {

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

// Indexed by mode, so the order must follow the mode numbers. The names serve both as image names
// and as the keys of the buttons' tool tips.
const char* const kModeImages[VideoModeSettingViewController::kModeCount] = {
    "2D180", "2D360", "3D180LeftRight", "3D360LeftRight", "3D180TopBottom", "3D360TopBottom"};

// The layout of the interface (top-down, in points).
const QRect kViewModeBoxFrame(20, 10, 340, 205);
const QRect kProjectionBoxFrame(20, 223, 340, 70);
const QRect kResetWhiteFrame(20, 305, 100, 26);
const QRect kApplyWhiteFrame(260, 305, 100, 26);
const QSize kPageSize(320, 110);
const QSize kModeButtonSize(76, 64);
const QSize kTitledButtonSize(100, 26);
constexpr int kInfoButtonSide = 18;
constexpr int kTabWidth = 110;
constexpr int kTabHeight = 20;
// The dark look's group box keeps the plain one's width; its own height.
constexpr int kEditBoxHeight = 120;
constexpr qreal kEditBoxDrop = 50;

// Places the information button just right of a group box's title.
void placeBesideTitle(QWidget* button, const DAZBox* box) {
  // The title's rectangle is relative to the box, while the button is a sibling of the box in the
  // view, hence the added box position. Half the button's side is taken off to centre it on the
  // title's height.
  const QRectF title = box->titleRect();
  const int x = box->x() + int(title.right()) + 6;
  const int y = box->y() + int(title.center().y()) - kInfoButtonSide / 2;
  button->setGeometry(x, y, kInfoButtonSide, kInfoButtonSide);
}

}  // namespace

QString VideoModeSettingViewController::modeImageName(int mode) {
  // A mode outside 0 to 5 gives an empty name instead of reading past the table.
  return mode >= 0 && mode < kModeCount ? QString::fromLatin1(kModeImages[mode]) : QString();
}

QString VideoModeSettingViewController::modeAlternateImageName(int mode) {
  const QString name = modeImageName(mode);
  return name.isEmpty() ? name : name + QStringLiteral("Alt");
}

QRectF VideoModeSettingViewController::flipRect(const QRectF& rect, qreal parentHeight) {
  // The same formula converts in both directions. In a parent 345 high, a rectangle at y 310 and
  // 18 high lands at 345 - 310 - 18 = 17.
  return QRectF(rect.x(), parentHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

VideoModeSettingViewController::VideoModeSettingViewController(int viewStyle, QObject* parent)
    : QObject(parent), style_(viewStyle) {}

VideoModeSettingViewController::~VideoModeSettingViewController() {
  delegate_ = nullptr;
  // A view not handed to a window goes with its controller.
  if (view_ && !view_->parentWidget()) delete view_;
}

QWidget* VideoModeSettingViewController::view() {
  // view_ is a QPointer, so it also turns null when a window that took the view deletes it; the
  // next call then builds a new one.
  if (!view_) loadView();
  return view_;
}

void VideoModeSettingViewController::setMode(int mode) {
  // Stored before it is shown, so a delegate that asks for mode() during the notification gets the
  // new value. The number is kept as given, without a range check, and setting the same mode again
  // notifies again.
  mode_ = mode;
  if (view_) showVideoModeViewByMode(mode);
}

void VideoModeSettingViewController::setProjection(int projection) {
  projection_ = projection;
  if (view_) showProjectionBy(projection);
}

// --- Building ---------------------------------------------------------------

MGCheckButton* VideoModeSettingViewController::makeCheckButton(QWidget* parent,
                                                               const QString& title) {
  auto* button = new MGCheckButton(parent);
  button->setTitle(localized(title));
  button->setTextColor(labelColor());
  button->setCheckBoxStyle(1);
  return button;
}

MGHoverButton* VideoModeSettingViewController::makeInfoButton(QWidget* parent, const QString& tip) {
  auto* button = new MGHoverButton(parent);
  button->setDrawMode(kHoverDrawWhole);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(QStringLiteral("Slice-Question"));
  button->setHoverSliceName(QStringLiteral("Slice-Question"));
  button->setDownSliceName(QStringLiteral("Slice-QuestionAlt"));
  button->setToolTip(localized(tip));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

MGHoverButton* VideoModeSettingViewController::makeTitledButton(QWidget* parent,
                                                                const QString& title) {
  auto* button = new MGHoverButton(parent);
  button->setButtonDisplayType(3);
  button->setTitle(localized(title));
  button->resize(kTitledButtonSize);
  return button;
}

// Makes a hidden page with one radio button for each listed mode and files each button in
// `buttons` under its mode number. The 2D and 3D pages share one array without clashing because
// their mode lists do not overlap.
QWidget* VideoModeSettingViewController::makePage(
    QWidget* parent, const QList<int>& modes,
    std::array<QPointer<VRIMageRadioButton>, kModeCount>& buttons) {
  auto* page = new QWidget(parent);
  page->resize(kPageSize);
  for (int mode : modes) {
    auto* button = new VRIMageRadioButton(page);
    button->resize(kModeButtonSize);
    button->setToolTip(localized(modeImageName(mode)));
    // The mode is captured by value, since the loop variable is gone by the time a click arrives.
    button->setAction([this, mode](QObject*) { modeAction(mode); });
    buttons[size_t(mode)] = button;
  }
  layoutPage(page);
  page->hide();
  return page;
}

void VideoModeSettingViewController::layoutPage(QWidget* page) {
  // children() lists the buttons in the order they were created, so the row follows the mode list
  // given to makePage.
  QList<VRIMageRadioButton*> buttons;
  for (QObject* child : page->children())
    if (auto* button = qobject_cast<VRIMageRadioButton*>(child)) buttons << button;
  // The buttons in a row with equal gaps, centred both ways.
  const int count = int(buttons.size());
  if (count == 0) return;
  // On a page 320 wide, two buttons take 2 * 76 + 20 = 172 and start at x 74; four take 4 * 76 + 3
  // * 4 = 316 and start at x 2. With the wide gap, four would need 364 and not fit.
  const int gap = count > 2 ? 4 : 20;
  const int total = count * kModeButtonSize.width() + (count - 1) * gap;
  int x = (page->width() - total) / 2;
  // A page lower than a button would give a negative offset; the row then starts at the page's top
  // edge instead.
  const int y = std::max(0, (page->height() - kModeButtonSize.height()) / 2);
  for (VRIMageRadioButton* button : buttons) {
    button->setGeometry(QRect(QPoint(x, y), kModeButtonSize));
    x += kModeButtonSize.width() + gap;
  }
}

void VideoModeSettingViewController::buildPlainView() {
  view_->resize(kViewWidth, kViewHeight);

  viewModeBox_ = new DAZBox(view_);
  viewModeBox_->setGeometry(kViewModeBoxFrame);
  // Lets eventFilter put the shown page back in place whenever the content view changes size.
  viewModeBox_->contentView()->installEventFilter(this);
  normalModeView_ = makePage(viewModeBox_->contentView(), {0, 1}, modeButtons_);
  stereoModeView_ = makePage(viewModeBox_->contentView(), {2, 3, 4, 5}, modeButtons_);
  normalModeBtn_ = makeCheckButton(viewModeBox_->contentView(), QStringLiteral("VRNormal"));
  normalModeBtn_->setGeometry(8, 6, kTabWidth, kTabHeight);
  normalModeBtn_->setAction([this](QObject* sender) { clickNormalMode(sender); });
  stereoModeBtn_ = makeCheckButton(viewModeBox_->contentView(), QStringLiteral("VRStereo"));
  stereoModeBtn_->setGeometry(8 + kTabWidth + 6, 6, kTabWidth, kTabHeight);
  stereoModeBtn_->setAction([this](QObject* sender) { clickStereoMode(sender); });
  // The information buttons are children of the view, not of the boxes; loadView gives them their
  // tool tips and the position beside the title.
  infoBtn_ = makeInfoButton(view_, QString());

  projectionBox_ = new DAZBox(view_);
  projectionBox_->setGeometry(kProjectionBoxFrame);
  sourceProjectionBtn_ = makeCheckButton(projectionBox_->contentView(), QStringLiteral("Source"));
  sourceProjectionBtn_->setGeometry(8, 10, 120, kTabHeight);
  sourceProjectionBtn_->setAction([this](QObject* sender) { clickProjectionSource(sender); });
  rectProjectionBtn_ = makeCheckButton(projectionBox_->contentView(), QStringLiteral("Rectilinear"));
  rectProjectionBtn_->setGeometry(140, 10, 140, kTabHeight);
  rectProjectionBtn_->setAction([this](QObject* sender) { clickProjectionRect(sender); });
  projectInfoBtn_ = makeInfoButton(view_, QString());

  resetBtnWhite_ = makeTitledButton(view_, QStringLiteral("Reset"));
  resetBtnWhite_->setGeometry(kResetWhiteFrame);
  resetBtnWhite_->setAction([this](QObject* sender) { clickReset(sender); });
  apply2AllBtnWhite_ = makeTitledButton(view_, QStringLiteral("Apply to all"));
  apply2AllBtnWhite_->setGeometry(kApplyWhiteFrame);
  apply2AllBtnWhite_->setAction([this](QObject* sender) { clickApplyToAll(sender); });
}

void VideoModeSettingViewController::setupModeButtons() {
  // Covers the plain set only; initVideoEditViewStyle loads the images of the dark buttons itself.
  // Empty slots are skipped.
  for (int mode = 0; mode < kModeCount; ++mode) {
    VRIMageRadioButton* button = modeButtons_[size_t(mode)];
    if (!button) continue;
    button->setImage(UIManager::sliceNamedInIllustration(modeImageName(mode)));
    button->setAlternateImage(UIManager::sliceNamedInIllustration(modeAlternateImageName(mode)));
  }
}

void VideoModeSettingViewController::loadView() {
  IM_Logger::share().info("VideoModeSettingViewController loadView");
  // Made without a parent, so the controller's destructor deletes it unless a window has adopted
  // it by then.
  view_ = new QWidget();
  view_->setObjectName(QStringLiteral("VideoModeSettingViewController"));
  // Needed for the dark style too, which reads the plain box's geometry before deleting it.
  buildPlainView();
  setupModeButtons();

  viewModeBox_->setTitle(localized(QStringLiteral("Video Mode")));
  viewModeBox_->setTitleColor(labelColor());
  viewModeBox_->setDrawOption(kBoxDrawOption);
  // Comes after setTitle because the position is worked out from the title's rectangle.
  placeBesideTitle(infoBtn_, viewModeBox_);
  infoBtn_->setToolTip(localized(modeTipText()));
  projectInfoBtn_->setToolTip(localized(projectionTipText()));

  projectionBox_->setTitle(localized(QStringLiteral("Projection")));
  projectionBox_->setTitleColor(labelColor());
  projectionBox_->setDrawOption(kBoxDrawOption);
  placeBesideTitle(projectInfoBtn_, projectionBox_);

  // Has to run before the mode is shown below: in the dark style isNormalModeView looks for the
  // dark parts and returns without showing a page if they are missing.
  if (style_ == ViewStyleDark) initVideoEditViewStyle();
  // The projection belongs to the player's form only.
  if (unsigned(style_) < 2) {
    projectionBox_->hide();
    projectInfoBtn_->hide();
  }
  // Shows whatever was set before the view existed, or the defaults of 0. The delegate hears of
  // the mode here as well, so it must be set before the view is first asked for if it wants this
  // call.
  showVideoModeViewByMode(mode_);
  showProjectionBy(projection_);
}

// Swaps the plain mode controls for white-on-dark ones in the same view. It works once: deleting
// viewModeBox_ clears its QPointer, and the guard stops a second call.
void VideoModeSettingViewController::initVideoEditViewStyle() {
  if (!view_ || !viewModeBox_) return;
  view_->setAutoFillBackground(true);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Window, darkBackgroundColor());
  view_->setPalette(palette);
  // The height that all bottom-up positions below are flipped against.
  const qreal height = view_->height();

  // The group box takes the plain box's place, 50 points lower.
  const QRectF plainUp = flipRect(QRectF(viewModeBox_->geometry()), height);
  // The plain box, top-down at y 10 and 205 high, is at 345 - 10 - 205 = 130 bottom-up. Lowered by
  // 50 that is 80, and with a height of 120 it flips back to a top edge of 345 - 80 - 120 = 145.
  editVideoModeBox_ = new DAZBox(view_);
  editVideoModeBox_->setTitleColor(Qt::white);
  editVideoModeBox_->setDrawOption(kBoxDrawOption);
  editVideoModeBox_->setGeometry(
      flipRect(QRectF(plainUp.x(), plainUp.y() - kEditBoxDrop, plainUp.width(), kEditBoxHeight),
               height)
          .toRect());
  QWidget* content = editVideoModeBox_->contentView();
  // The dark box has a content view of its own, so it needs its own filter.
  content->installEventFilter(this);
  editNormalModeView_ = makePage(content, {0, 1}, editModeButtons_);
  editStereoModeView_ = makePage(content, {2, 3, 4, 5}, editModeButtons_);
  for (int mode = 0; mode < kModeCount; ++mode) {
    // No null check is needed, as the two makePage calls above have just filled all six slots.
    VRIMageRadioButton* button = editModeButtons_[size_t(mode)];
    button->setImage(UIManager::sliceNamedInIllustration(modeImageName(mode)));
    button->setAlternateImage(UIManager::sliceNamedInIllustration(modeAlternateImageName(mode)));
  }
  editNormalModeBtn_ = makeCheckButton(content, QStringLiteral("VRNormal"));
  editNormalModeBtn_->setTextColor(Qt::white);
  editNormalModeBtn_->setGeometry(8, 2, kTabWidth, kTabHeight);
  editNormalModeBtn_->setAction([this](QObject* sender) { clickNormalMode(sender); });
  editStereoModeBtn_ = makeCheckButton(content, QStringLiteral("VRStereo"));
  editStereoModeBtn_->setTextColor(Qt::white);
  editStereoModeBtn_->setGeometry(8 + kTabWidth + 6, 2, kTabWidth, kTabHeight);
  editStereoModeBtn_->setAction([this](QObject* sender) { clickStereoMode(sender); });
  // Deleted only now because its geometry placed the dark box.
  delete viewModeBox_;

  // A child of the view rather than of the box, so it has to be deleted separately.
  delete infoBtn_;
  editInfoBtn_ = makeInfoButton(view_, modeTipText());
  editInfoBtn_->setGeometry(
      flipRect(QRectF(280, 310, kInfoButtonSide, kInfoButtonSide), height).toRect());

  // Stands in for a box title: the dark box is given a title colour but no title text here. It
  // ends up at y 345 - 305 - 20 = 20.
  editBoxLbl_ = new QLabel(localized(QStringLiteral("Video Mode")), view_);
  QPalette labelPalette = editBoxLbl_->palette();
  labelPalette.setColor(QPalette::WindowText, Qt::white);
  editBoxLbl_->setPalette(labelPalette);
  editBoxLbl_->setGeometry(flipRect(QRectF(22, 305, 100, 20), height).toRect());

  delete resetBtnWhite_;
  resetBtnBlack_ = new MGHoverButton(view_);
  resetBtnBlack_->setButtonDisplayType(3);
  resetBtnBlack_->setTitle(localized(QStringLiteral("Reset")));
  resetBtnBlack_->setTextColor(Qt::white);
  // Flips to y 345 - 210 - 26 = 109, so the button row ends at 135, 10 points above the dark box.
  resetBtnBlack_->setGeometry(
      flipRect(QRectF(QPointF(20, 210), QSizeF(kTitledButtonSize)), height).toRect());
  resetBtnBlack_->setAction([this](QObject* sender) { clickReset(sender); });
  delete apply2AllBtnWhite_;
  apply2AllBtnBlack_ = new MGHoverButton(view_);
  apply2AllBtnBlack_->setButtonDisplayType(3);
  apply2AllBtnBlack_->setTitle(localized(QStringLiteral("Apply to all")));
  apply2AllBtnBlack_->setTextColor(Qt::white);
  apply2AllBtnBlack_->setGeometry(
      flipRect(QRectF(QPointF(130, 210), QSizeF(kTitledButtonSize)), height).toRect());
  apply2AllBtnBlack_->setAction([this](QObject* sender) { clickApplyToAll(sender); });
}

// --- Actions -----------------------------------------------------------------

void VideoModeSettingViewController::modeAction(int mode) { setMode(mode); }

// These six take the same path as the mode buttons, through setMode, and ignore the sender.
void VideoModeSettingViewController::click2DMode(QObject*) { setMode(0); }
void VideoModeSettingViewController::click2D360(QObject*) { setMode(1); }
void VideoModeSettingViewController::click3DLR(QObject*) { setMode(2); }
void VideoModeSettingViewController::click3D360LR(QObject*) { setMode(3); }
void VideoModeSettingViewController::click3DTB(QObject*) { setMode(4); }
void VideoModeSettingViewController::click3D360TB(QObject*) { setMode(5); }

void VideoModeSettingViewController::clickNormalMode(QObject*) {
  // Only the page and the tabs change; mode_ stays and the delegate is not called. The page shown
  // may therefore hold no checked button.
  if (view_) isNormalModeView(true);
}

void VideoModeSettingViewController::clickStereoMode(QObject*) {
  if (view_) isNormalModeView(false);
}

void VideoModeSettingViewController::clickProjectionSource(QObject*) { setProjection(0); }
void VideoModeSettingViewController::clickProjectionRect(QObject*) { setProjection(1); }

void VideoModeSettingViewController::clickReset(QObject* sender) {
  // The mode part notifies the delegate; the projection part only stores and shows. The projection
  // returns to 0 even in the styles that hide its controls.
  click2DMode(sender);
  clickProjectionSource(sender);
}

void VideoModeSettingViewController::clickApplyToAll(QObject*) {
  VideoModeSettingDelegate* delegate = delegate_;
  if (!delegate) return;
  // The delegate may delete this controller during the first call, so `alive` is tested before any
  // member is touched. delegate_ is read again because that call may also have replaced or cleared
  // it.
  const QPointer<VideoModeSettingViewController> alive(this);
  delegate->applyVideoModeToAllItem(mode_);
  if (alive && style_ == ViewStylePlayer && delegate_)
    delegate_->applyProjectionToAllItem(projection_);
}

// --- Showing -----------------------------------------------------------------

void VideoModeSettingViewController::showVideoModeViewByMode(int mode) {
  if (!view_) return;
  isNormalModeView(unsigned(mode) <= 1);
  setVideoModeBtnByMode(mode);
  // Comes last, so the delegate finds the page and the buttons already up to date.
  if (delegate_) delegate_->notifyChangeVideoMode(mode);
}

void VideoModeSettingViewController::isNormalModeView(bool normal) {
  if (!view_) return;
  DAZBox* box = isDark() ? editVideoModeBox_.data() : viewModeBox_.data();
  QWidget* normalPage = isDark() ? editNormalModeView_.data() : normalModeView_.data();
  QWidget* stereoPage = isDark() ? editStereoModeView_.data() : stereoModeView_.data();
  MGCheckButton* normalTab = isDark() ? editNormalModeBtn_.data() : normalModeBtn_.data();
  MGCheckButton* stereoTab = isDark() ? editStereoModeBtn_.data() : stereoModeBtn_.data();
  // Without a box or either page there is nothing to switch. The tabs are optional and checked one
  // by one below.
  if (!box || !normalPage || !stereoPage) return;
  QWidget* chosen = normal ? normalPage : stereoPage;
  QWidget* other = normal ? stereoPage : normalPage;
  // Hiding the other page keeps a single page unhidden, which shownPage relies on.
  other->hide();
  // A hidden page does not follow resizes of the content view, so it is placed afresh each time it
  // is chosen.
  placePage(chosen);
  chosen->show();
  chosen->raise();
  if (normalTab) normalTab->setState(normal ? 1 : 0);
  if (stereoTab) stereoTab->setState(normal ? 0 : 1);
}

void VideoModeSettingViewController::placePage(QWidget* page) {
  QWidget* content = page ? page->parentWidget() : nullptr;
  if (!content) return;
  // Bottom-up: the plain pages keep their own size, the dark ones take the
  // content view's width and three quarters of its height; both sit at the
  // content view's origin, its bottom-left corner.
  const QSizeF size = isDark() ? QSizeF(content->width(), content->height() * 0.75)
                               : QSizeF(kPageSize);
  // In a content view 100 high, a dark page is 75 high and starts at y 25, which leaves the top
  // quarter to the tabs.
  page->setGeometry(flipRect(QRectF(QPointF(0, 0), size), content->height()).toRect());
  // The page's size may have changed, so the button row is centred again.
  layoutPage(page);
}

bool VideoModeSettingViewController::eventFilter(QObject* watched, QEvent* event) {
  // The group box lays its content view out when it is shown or resized:
  // the page shown follows.
  if (event->type() == QEvent::Resize) {
    // Only the content view that holds the shown page matters; a resize of another watched view is
    // ignored.
    QWidget* page = shownPage();
    if (page && page->parentWidget() == watched) placePage(page);
  }
  // The base returns false, so the content view still receives the event itself.
  return QObject::eventFilter(watched, event);
}

void VideoModeSettingViewController::setVideoModeBtnByMode(int mode) {
  const auto& buttons = isDark() ? editModeButtons_ : modeButtons_;
  // The six buttons are spread over two pages; switching all of them off first keeps the choice
  // exclusive across both.
  for (const auto& button : buttons)
    if (button) button->setState(0);
  // Also keeps the index inside the array: -1 or 7 becomes 0.
  const int on = mode >= 1 && mode <= 5 ? mode : 0;
  if (buttons[size_t(on)]) buttons[size_t(on)]->setState(1);
}

void VideoModeSettingViewController::showProjectionBy(int projection) {
  // Both buttons are built in every style and merely hidden without the player form, so the state
  // is kept there too.
  if (!sourceProjectionBtn_ || !rectProjectionBtn_) return;
  sourceProjectionBtn_->setState(0);
  rectProjectionBtn_->setState(0);
  if (projection == 1)
    rectProjectionBtn_->setState(1);
  else
    sourceProjectionBtn_->setState(1);
}

VRIMageRadioButton* VideoModeSettingViewController::modeButton(int mode) const {
  // The range is tested before the cast, which would turn a negative mode into a huge index.
  return mode >= 0 && mode < kModeCount ? modeButtons_[size_t(mode)].data() : nullptr;
}

VRIMageRadioButton* VideoModeSettingViewController::editModeButton(int mode) const {
  return mode >= 0 && mode < kModeCount ? editModeButtons_[size_t(mode)].data() : nullptr;
}

QWidget* VideoModeSettingViewController::shownPage() const {
  const QList<QWidget*> pages =
      isDark() ? QList<QWidget*>{editNormalModeView_, editStereoModeView_}
               : QList<QWidget*>{normalModeView_, stereoModeView_};
  // isHidden() tells whether the page itself was hidden. isVisible() would be false for both pages
  // until the window is on screen.
  for (QWidget* page : pages)
    if (page && !page->isHidden()) return page;
  return nullptr;
}
