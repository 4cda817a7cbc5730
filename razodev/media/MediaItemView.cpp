/*
 * Shows one row at a time and passes clicks on to the row it is bound to. The constructor builds
 * all parts once; setController binds or releases a row, and showState copies a
 * MediaItemViewState, updates the child widgets from it and asks for a repaint, in which
 * paintEvent draws the thumbnail, marks, status and progress text from that copy. applyKindLook
 * switches between the look for view type 2 and the look for the others, and layoutParts places
 * everything according to lookKind_ and the width. Because views are reused, whatever belongs to
 * one row has to be let go or refreshed when the next one is bound.
 */
#include "MediaItemView.h"

#include "BackGroundFrameView.h"
#include "CustomPopUpButton.h"
#include "CustomerProgressView.h"
#include "MGHoverButton.h"
#include "MGHoverButtonCellEx.h"
#include "MGPullDownButton.h"
#include "MediaItemInfoBox.h"
#include "MediaItemViewCtr.h"
#include "TWEditTitle.h"
#include "TextFieldFont.h"
#include "UIManager.h"

#include "Bundle.h"
#include "ImageNamed.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

const QString kMainSlice = QStringLiteral("MainSlice");

void skinButton(MGHoverButton* b, const QString& normal, const QString& hover, const QString& down,
                const QString& disabled) {
  b->setImageName(kMainSlice);
  b->setDrawMode(kHoverDrawWhole);
  b->setNormalSliceName(normal);
  b->setHoverSliceName(hover);
  b->setDownSliceName(down);
  b->setDisableSliceName(disabled);
  b->update();
}

// Pads to at least two digits: 3 gives "Slice-picture-03_" and 260 gives "Slice-picture-260_".
QString slice(int number) { return QStringLiteral("Slice-picture-%1_").arg(number, 2, 10, QLatin1Char('0')); }

}  // namespace

void MediaItemView::skinPullDown(MGPullDownButton* b) {
  MGPullDownButtonCell* cell = b->cell();
  cell->setIconStyle(0);
  cell->setDrawMode(2);
  cell->setImageName(kMainSlice);
  cell->setNormalBGImageSliceName(QStringLiteral("Slice-picture-603_"));
  cell->setHoveredBGImageSliceName(QStringLiteral("Slice-PullDown-BG02"));
  cell->setHighlightBGImageSliceName(QStringLiteral("Slice-PullDown-BG02"));
  cell->setDisabledBGImageSliceName(QStringLiteral("Slice-picture-603_"));
  cell->setNormalArrowSliceName(QStringLiteral("Slice-picture-296_"));
  cell->setHoveredArrowSliceName(QStringLiteral("Slice-picture-296_"));
  cell->setDisabledArrowSliceName(QStringLiteral("Slice-PullDownArrow03"));
  cell->setHighlightArrowSliceName(QStringLiteral("Slice-PullDownArrow02"));
  cell->setTitleColor(MediaItemView::darkColor());
  cell->setDisabledTitleColor(MediaItemView::darkColor());
  cell->setHighlightTitleColor(MediaItemView::pullDownHighlightColor());
  b->setTitleColor(MediaItemView::darkColor());
  b->setFont(systemFontOfSize(12));
}

namespace {

// Hidden and enabled are independent, so a hidden control still takes its enabled state and has it
// when it is shown again.
void showControl(QWidget* w, const MediaItemViewState::Control& c) {
  w->setVisible(!c.hidden);
  w->setEnabled(c.enabled);
}

}  // namespace

MediaItemView::MediaItemView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kMinimumWidth, kRowHeight);
  resize(kMinimumWidth, kRowHeight);

  lblDisplayName_ = new TWEditTitle(this);
  lblDisplayName_->setFont(systemFontOfSize(13));
  lblDisplayName_->setToolTip(QString());

  paramView_ = new BackGroundFrameView(this);
  originalBox_ = new MediaItemInfoBox(paramView_);
  targetBox_ = new MediaItemInfoBox(paramView_);
  arrowImgView_ = new QLabel(paramView_);
  arrowImgView_->setAlignment(Qt::AlignCenter);

  subTitleView_ = new QWidget(this);
  // Lies in the same place as subTitleView_; showState shows one of the two at a time.
  progressView_ = new QWidget(this);
  progressView_->hide();
  progressIndicatorView_ = new CustomerProgressView(progressView_);
  progressIndicatorView_->setBgImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-565_")));
  progressIndicatorView_->setFillImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-567_")));
  progressIndicatorView_->setRedianLength(4);
  // Progress values are on a scale from 0 to 100.
  progressIndicatorView_->setMaxValue(100);
  progressIndicatorView_->setValue(0);

  audioTrackMGPopBtn_ = new MGPullDownButton(subTitleView_);
  skinPullDown(audioTrackMGPopBtn_);
  audioTrackPopBtn_ = new CustomPopUpButton(subTitleView_);
  audioTrackPopBtn_->setTitleImage(platform::imageNamed(QStringLiteral("Con_Audio.png")));
  audioTrackPopBtn_->setUseSystemDraw(true);
  // The audio track is chosen with the pull-down; this pop-up stays out of sight.
  audioTrackPopBtn_->hide();
  vrModePopBtn_ = new CustomPopUpButton(subTitleView_);
  vrModePopBtn_->setUseSystemDraw(true);
  vrModePopBtn_->setFont(systemFontOfSize(12));
  // The filter sees a press or key before the pop-up does, which lets the row change the entries
  // before the list opens.
  vrModePopBtn_->installEventFilter(this);

  // The unique_ptr hands the cell over to the button.
  btnMetaData_ = new MGHoverButton(std::make_unique<MGHoverButtonCellEx>(), subTitleView_);
  btnMetaData_->setImageName(kMainSlice);
  btnMetaData_->setDrawMode(kHoverDrawNinePart);
  btnMetaData_->setNormalSliceName(QStringLiteral("Slice-picture-603_"));
  btnMetaData_->setHoverSliceName(QStringLiteral("Slice-PullDown-BG02"));
  btnMetaData_->setDownSliceName(QStringLiteral("Slice-PullDown-BG02"));
  btnMetaData_->setDisableSliceName(QStringLiteral("Slice-picture-603_"));
  btnMetaData_->setIconImageName(kMainSlice);
  btnMetaData_->setIconSliceName(QStringLiteral("Slice-picture-1241_"));
  btnMetaData_->setHoverIconSliceName(QStringLiteral("Slice-picture-1243_"));
  btnMetaData_->setDownIconSliceName(QStringLiteral("Slice-picture-1243_"));
  btnMetaData_->setDisabledIconSliceName(QStringLiteral("Slice-picture-1245_"));
  btnMetaData_->setIconOffset(QPointF(3, 0));
  btnMetaData_->setToolTip(platform::LocalizedString(QStringLiteral("Fix Video Metadata")));

  convertStausButton_ = new MGHoverButton(this);
  convertStausButton_->setButtonDisplayType(4);
  convertStausButton_->setTitle(platform::LocalizedString(QStringLiteral("Convert")));
  convertStausButton_->cell()->setNormalColor(blueColor());
  convertStausButton_->cell()->setOverTextColor(blueColor());
  convertStausButton_->cell()->setDownTextColor(blueColor());
  convertStausButton_->cell()->setDisableColor(disabledTitleColor());
  convertStausButton_->setEnabled(false);
  cancelButton_ = new MGHoverButton(this);
  cancelButton_->setButtonDisplayType(4);
  cancelButton_->setTitle(platform::LocalizedString(QStringLiteral("Cancel")));
  cancelButton_->hide();

  btnChangFormat_ = new MGHoverButton(paramView_);
  skinButton(btnChangFormat_, slice(260), slice(260), slice(262), slice(264));
  btnChangFormat_->setToolTip(platform::LocalizedString(QStringLiteral("Change Format")));
  btnTrim_ = new MGHoverButton(this);
  btnTrim_->setToolTip(platform::LocalizedString(QStringLiteral("Trim")));
  btnCrop_ = new MGHoverButton(this);
  btnCrop_->setToolTip(platform::LocalizedString(QStringLiteral("Crop")));
  btnEffect_ = new MGHoverButton(this);
  btnEffect_->setToolTip(platform::LocalizedString(QStringLiteral("Effect")));
  deleteBtn_ = new MGHoverButton(this);
  skinButton(deleteBtn_, slice(27), slice(27), slice(29), slice(29));
  deleteBtn_->setToolTip(platform::LocalizedString(QStringLiteral("Delete")));
  deleteBtn_->hide();
  playButton_ = new MGHoverButton(this);
  skinButton(playButton_, slice(332), slice(332), slice(334), slice(332));
  playButton_->setToolTip(platform::LocalizedString(QStringLiteral("Play")));
  playButton_->hide();

  // Every action goes to the row shown at the time of the click.
  const auto forward = [this](MGHoverButton* button, void (MediaItemViewCtr::*action)()) {
    // The action is held by value, since the lambda runs long after forward has returned. While
    // the view is bound to no row, a click has no effect.
    button->setAction([this, action](QObject*) {
      if (controller_) (controller_->*action)();
    });
  };
  forward(playButton_, &MediaItemViewCtr::playButtonClick);
  forward(convertStausButton_, &MediaItemViewCtr::clickPauseOrResume);
  forward(cancelButton_, &MediaItemViewCtr::clickCancelBtn);
  forward(deleteBtn_, &MediaItemViewCtr::clickDeleteBtn);
  forward(btnTrim_, &MediaItemViewCtr::clickTrimBtn);
  forward(btnCrop_, &MediaItemViewCtr::clickCropBtn);
  forward(btnEffect_, &MediaItemViewCtr::clickEffectBtn);
  forward(btnChangFormat_, &MediaItemViewCtr::clickSeleteFormat);
  forward(btnMetaData_, &MediaItemViewCtr::clickMetaDataInfo);
  // QComboBox emits activated for a choice by the user, also when the same entry is chosen again,
  // so the row hears of repeated choices too.
  connect(vrModePopBtn_, &QComboBox::activated, this, [this](int index) {
    if (fillingVR_ || !controller_) return;
    controller_->chooseVRPopUpEntry(index);
  });

  // Gives the trim, crop and effect buttons their first pictures. It works only if lookKind_ does
  // not hold 0 yet, because applyKindLook returns early when the kind is unchanged.
  applyKindLook(0);
  layoutParts();
  // Comes after all parts are made, because it reaches only children that exist by now. The row's
  // subtitle pull-down joins later and gets the same focus policy in showState.
  leaveFocusToList();
  // The VR pop-up's list window tells the row when it has closed.
  vrPopUpList_ = vrModePopBtn_->view()->window();
  vrPopUpList_->installEventFilter(this);
}

void MediaItemView::leaveFocusToList() {
  // A click on a row's button or pop-up leaves the keyboard with the list
  // (Space plays, Delete removes); only the title takes it while edited.
  for (QWidget* part : findChildren<QWidget*>())
    if (part != lblDisplayName_ && !lblDisplayName_->isAncestorOf(part))
      part->setFocusPolicy(Qt::NoFocus);
}

MediaItemView::~MediaItemView() {
  // The child widgets are still there at this point, so a call back into setController finds them
  // all; QWidget's destructor deletes them afterwards.
  if (controller_) controller_->unbindView();
}

// Binds the view to a row, or releases it with nullptr. The title's delegate and formatter change
// together with the row, so an edit reaches the row being shown. The contents are not touched
// here; they arrive with showState.
void MediaItemView::setController(MediaItemViewCtr* controller) {
  if (controller_ == controller) return;
  controller_ = controller;
  lblDisplayName_->setDelegate(controller);
  lblDisplayName_->setFormatter(controller ? controller->titleFormatter() : nullptr);
  if (!controller) {
    audioTrackMGPopBtn_->setCmmenu(nullptr);
    // Forgetting the row makes the next fillVRPopUp rebuild the entries even if the same row is
    // bound again or a new row sits at the same address.
    shownVRController_ = nullptr;
    // showState leaves the text of an editable title alone, so an edit still open here would keep
    // the old title in view for the next row.
    lblDisplayName_->setIsEditable(false);
  }
}

void MediaItemView::applyKindLook(int viewType) {
  // Changing skins and parents is done only when the kind changes, as showState calls this on
  // every update.
  if (lookKind_ == viewType) return;
  lookKind_ = viewType;
  if (viewType == 2) {
    skinButton(btnTrim_, slice(1282), slice(1284), slice(1286), slice(1288));
    skinButton(btnCrop_, slice(1290), slice(1292), slice(1294), slice(1296));
    skinButton(btnEffect_, slice(1298), slice(1300), slice(1302), slice(1304));
    // From here on these buttons are placed in paramView_'s coordinates, which layoutParts allows
    // for by testing lookKind_. The two have to change together.
    btnTrim_->setParent(paramView_);
    btnCrop_->setParent(paramView_);
    btnEffect_->setParent(paramView_);
  } else {
    skinButton(btnTrim_, slice(3), slice(5), slice(7), slice(9));
    skinButton(btnCrop_, slice(11), slice(13), slice(15), slice(17));
    skinButton(btnEffect_, slice(19), slice(21), slice(23), slice(25));
    btnTrim_->setParent(this);
    btnCrop_->setParent(this);
    btnEffect_->setParent(this);
  }
  layoutParts();
}

// The x of the vertical line that closes off the status column, 170 wide, at the right. At width
// 900 it is 730, which puts the edit flag at 694 and the result icon at 744.
int MediaItemView::blackBoxX() const { return width() - 170; }

QRect MediaItemView::thumbnailFrame() const {
  // The edit list's picture is larger; the convert and burn lists leave the
  // room to the track menus.
  if (lookKind_ == 2) return QRect(17, 12, 180, 126);
  return QRect(17, 14, 160, 122);
}

QRect MediaItemView::editFlagFrame() const { return QRect(blackBoxX() - 36, 15, 16, 16); }

QRect MediaItemView::resultIconFrame() const { return QRect(blackBoxX() + 14, 52, 16, 16); }

QRect MediaItemView::statusTextFrame() const {
  const QRect icon = resultIconFrame();
  // Both forms end at the same right edge, 111 from the icon's left: the text either covers the
  // icon's place or starts 20 further right and is 20 narrower.
  if (state_.statusTextOverIcon) return QRect(icon.x(), 42, 111, 36);
  return QRect(icon.x() + 20, 42, 91, 36);
}

QRect MediaItemView::smartBadgeFrame() const { return QRect(blackBoxX() + 112, 99, 16, 16); }

// Reads the width of subTitleView_, so that has to be set first. The fixed parts take 5 + 18 + 110
// + 26 = 159: a width of 400 leaves 241 and gives each pull-down 120. Below 339 the width stays at
// 90, and above 479 it stays at 160.
int MediaItemView::pullDownWidth() const {
  if (lookKind_ != 0) return 145;
  // Audio and subtitle share what the VR pop-up and the metadata button leave.
  const int spare = subTitleView_->width() - 5 - 3 * 6 - 110 - 26;
  return qBound(90, spare / 2, 160);
}

QRect MediaItemView::lockUpFrame() const { return QRect(101, 0, 12, 12); }

// Flush with the bottom edge, as lockUpFrame is with the top and at the same x, so the marks of
// two neighbouring rows meet at their border.
QRect MediaItemView::lockBelowFrame() const { return QRect(101, kRowHeight - 12, 12, 12); }

QRect MediaItemView::subtitlePullDownFrame() const {
  // The second of three slots, between the audio pull-down and the VR pop-up: with a width of 120
  // it starts at 131.
  const int w = pullDownWidth();
  return QRect(5 + w + 6, 1, w, 24);
}

QRect MediaItemView::progressTextFrame() const {
  // The text is painted by this view and not by progressView_, so the frame is in this view's
  // coordinates. It uses the 56 pixels that layoutParts leaves free to the right of the bar.
  const QRect box = progressView_->geometry();
  return QRect(box.right() - 50, box.top() + 4, 50, 18);
}

// Places every part from the current width and lookKind_. It runs after a resize, a change of kind
// or a change of status text placement, and it relies on each part having the parent that
// applyKindLook gave it.
void MediaItemView::layoutParts() {
  const int W = width();
  const int x0 = thumbnailFrame().right() + 15;
  const int right = blackBoxX() - 16;  // end of the parameter column
  lblDisplayName_->setGeometry(x0, 10, qMax(40, right - x0 - 24), 24);

  // At width 900 with the 160-wide thumbnail, x0 is 191 and right is 714, so pw is 523. The floor
  // of 200 keeps the boxes at a positive width in a narrow view.
  const int pw = qMax(200, right - x0);
  paramView_->setGeometry(x0, 40, pw, 64);
  const int ph = paramView_->height();
  // 24 is the arrow with 6 on each side, and 36 is the room for the format button. With pw 523
  // each box is 231 wide: the arrow is at 237, the target box runs from 255 to 486 and the format
  // button starts at 491.
  const int bw = (pw - 24 - 36) / 2;
  originalBox_->setGeometry(0, 0, bw, ph);
  arrowImgView_->setGeometry(bw + 6, (ph - 12) / 2, 12, 12);
  btnChangFormat_->setGeometry(pw - 32, (ph - 30) / 2, 30, 30);

  // The 110 taken off leaves room for the three edit buttons: this area ends at right - 110 and
  // the first button starts at right - 102.
  const QRect display(x0, 112, qMax(100, pw - 110), 26);
  subTitleView_->setGeometry(display);
  progressView_->setGeometry(display);
  progressIndicatorView_->setGeometry(0, 9, qMax(10, display.width() - 56), 8);

  if (lookKind_ == 2) {
    // The target box takes the whole parameter area here, and the edit buttons, now children of
    // paramView_, lie over its lower right part.
    targetBox_->setGeometry(paramView_->rect());
    const int y = ph - 14 - 30;
    btnTrim_->setGeometry(pw - 126, y, 30, 30);
    btnCrop_->setGeometry(pw - 86, y, 30, 30);
    btnEffect_->setGeometry(pw - 46, y, 30, 30);
  } else {
    targetBox_->setGeometry(bw + 24, 0, bw, ph);
    btnTrim_->setGeometry(right - 102, 110, 30, 30);
    btnCrop_->setGeometry(right - 68, 110, 30, 30);
    btnEffect_->setGeometry(right - 34, 110, 30, 30);
  }
  // Has to follow subTitleView_'s setGeometry above, whose width it is computed from.
  const int pull = pullDownWidth();
  audioTrackMGPopBtn_->setGeometry(5, 1, pull, 24);
  vrModePopBtn_->setGeometry(5 + 2 * (pull + 6), 1, 110, 24);
  // right() is the last pixel inside, so adding 7 leaves a gap of 6, the one pullDownWidth reckons
  // with.
  btnMetaData_->setGeometry(vrModePopBtn_->geometry().right() + 7, 1, 26, 24);
  audioTrackPopBtn_->setGeometry(audioTrackMGPopBtn_->geometry());
  // This pull-down comes from the row and may still have another parent; it is placed only while
  // it is in this view. showState places it when it moves in.
  if (controller_) {
    if (MGPullDownButton* subtitle = controller_->subtitlePullDown(); subtitle && subtitle->parentWidget() == subTitleView_)
      subtitle->setGeometry(subtitlePullDownFrame());
  }

  const int cx = blackBoxX() + 14;
  convertStausButton_->setGeometry(cx, 94, 90, 26);
  cancelButton_->setGeometry(cx, 94, 90, 26);
  deleteBtn_->setGeometry(W - 40, 8, 30, 30);
  const QRect thumb = thumbnailFrame();
  if (lookKind_ == 2)
    playButton_->setGeometry(86, 56, 36, 36);
  else
    playButton_->setGeometry(thumb.center().x() - 17, thumb.center().y() - 17, 36, 36);
  update();
}

void MediaItemView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// Rebuilds the entries only for another row or a new revision, while check marks and selection are
// brought up to date on every call.
void MediaItemView::fillVRPopUp(const MediaItemViewState& state) {
  if (shownVRController_ != controller_ || shownVRRevision_ != state.vrRevision) {
    // While this is set, a signal from the pop-up is not passed to the row as a choice by the
    // user.
    fillingVR_ = true;
    vrModePopBtn_->clear();
    for (const MediaItemViewState::MenuEntry& e : state.vrEntries) {
      if (e.kind == MediaItemViewState::MenuEntry::Separator)
        vrModePopBtn_->insertSeparator(vrModePopBtn_->count());
      else
        vrModePopBtn_->addItem(e.title);
    }
    fillingVR_ = false;
    shownVRController_ = controller_;
    shownVRRevision_ = state.vrRevision;
  }
  for (int i = 0; i < state.vrEntries.size() && i < vrModePopBtn_->count(); ++i) {
    const bool checked = state.vrEntries.at(i).checked;
    // An empty QVariant takes the check mark away from an entry that had one.
    vrModePopBtn_->setItemData(i, checked ? QVariant(Qt::Checked) : QVariant(), Qt::CheckStateRole);
  }
  if (vrModePopBtn_->currentIndex() != state.vrSelectedIndex) {
    fillingVR_ = true;
    vrModePopBtn_->setCurrentIndex(state.vrSelectedIndex);
    fillingVR_ = false;
  }
}

void MediaItemView::showState(const MediaItemViewState& state) {
  // Compared before state_ is overwritten, after which the difference could no longer be seen.
  const bool relayout = state.statusTextOverIcon != state_.statusTextOverIcon;
  state_ = state;
  // Has to run before the showControl calls below: a change of parent hides the edit buttons, and
  // those calls show them again.
  applyKindLook(state.viewType);

  // A title being edited is not overwritten by a state update that arrives meanwhile.
  if (!lblDisplayName_->isEditable() && lblDisplayName_->text() != state.title) lblDisplayName_->setText(state.title);

  originalBox_->setVisible(!state.originalBoxHidden);
  originalBox_->setCaption(platform::LocalizedString(QStringLiteral("Source")));
  originalBox_->setValue(MediaItemInfoBox::Time, state.originalTime);
  originalBox_->setValue(MediaItemInfoBox::Resolution, state.originalResolution);
  originalBox_->setValue(MediaItemInfoBox::Size, state.originalSize);
  originalBox_->setValue(MediaItemInfoBox::Format, state.originalFormat);
  targetBox_->setVisible(!state.targetBoxHidden);
  targetBox_->setCaption(platform::LocalizedString(QStringLiteral("Target")));
  targetBox_->setCaptionHidden(state.converterCaptionHidden);
  targetBox_->setValue(MediaItemInfoBox::Time, state.targetTime);
  targetBox_->setValue(MediaItemInfoBox::Resolution, state.targetResolution);
  targetBox_->setValue(MediaItemInfoBox::Size, state.targetSize);
  targetBox_->setValue(MediaItemInfoBox::Format, state.targetFormat);

  // Loaded on the first call and then shared by all views. A QPixmap needs a running application,
  // so these could not be globals set up before it starts.
  static const QPixmap arrowOn = QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-356_")));
  static const QPixmap arrowOff = QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-358_")));
  arrowImgView_->setPixmap(state.selected ? arrowOn : arrowOff);
  arrowImgView_->setVisible(!state.arrowHidden);

  // Convert and Cancel share one place: the one that comes in under the
  // pointer lets the rest of a double click on the other one pass.
  const bool convertWasShown = !convertStausButton_->isHidden();
  // Both flags are read before either button changes. isHidden tells what was set on the button
  // itself, so the answer holds even while the list around it is not on screen; isVisible would
  // say false then.
  const bool cancelWasShown = !cancelButton_->isHidden();
  convertStausButton_->setVisible(!state.convertButton.hidden);
  convertStausButton_->setEnabled(state.convertButton.enabled);
  const QString convertTitle = platform::LocalizedString(state.convertTitle);
  if (convertStausButton_->title() != convertTitle) convertStausButton_->setTitle(convertTitle);
  showControl(cancelButton_, state.cancelButton);
  if (convertWasShown && !cancelWasShown && !state.cancelButton.hidden)
    cancelButton_->holdOffMouseClicks();
  if (cancelWasShown && !convertWasShown && !state.convertButton.hidden)
    convertStausButton_->holdOffMouseClicks();

  subTitleView_->setVisible(!state.showsProgress);
  progressView_->setVisible(state.showsProgress);
  if (progressIndicatorView_->value() != state.progressValue) progressIndicatorView_->setValue(state.progressValue);

  playButton_->setVisible(!state.playButtonHidden);
  deleteBtn_->setVisible(!state.deleteButtonHidden);
  showControl(btnTrim_, state.trimButton);
  showControl(btnCrop_, state.cropButton);
  showControl(btnEffect_, state.effectButton);
  showControl(btnChangFormat_, state.changeFormatButton);
  showControl(btnMetaData_, state.metaDataButton);
  showControl(audioTrackMGPopBtn_, state.audioPullDown);
  audioTrackPopBtn_->setEnabled(state.audioPopUp.enabled);
  showControl(vrModePopBtn_, state.vrPopUp);

  if (controller_) {
    const CMMenuPtr audio = controller_->audioMenu();
    // Menu and selection are set only when they differ, so repeated progress updates do not
    // disturb the pull-down.
    if (audioTrackMGPopBtn_->cmmenu() != audio) audioTrackMGPopBtn_->setCmmenu(audio);
    if (audio && audioTrackMGPopBtn_->indexOfSelectedItem() != state.audioSelectedIndex)
      audioTrackMGPopBtn_->selectItemAtIndex(state.audioSelectedIndex);
    if (MGPullDownButton* subtitle = controller_->subtitlePullDown()) {
      // Each row brings its own subtitle pull-down, so it moves in the first time the row is shown
      // here. setParent hides it, and showControl then gives it its proper state.
      if (subtitle->parentWidget() != subTitleView_) {
        subtitle->setParent(subTitleView_);
        subtitle->setGeometry(subtitlePullDownFrame());
        subtitle->setFocusPolicy(Qt::NoFocus);
      }
      showControl(subtitle, state.subtitlePullDown);
    }
  }
  fillVRPopUp(state);

  if (relayout) layoutParts();
  update();
}

QRect MediaItemView::statusFrame() const { return statusTextFrame().united(resultIconFrame()); }

bool MediaItemView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // The status of a failed row tells why it failed.
    auto* help = static_cast<QHelpEvent*>(event);
    const QRect status = statusFrame();
    // Passing the rectangle makes Qt take the tip away once the pointer leaves it. Elsewhere in
    // the row an old tip is hidden, and child widgets show their own tips.
    if (!state_.statusDetail.isEmpty() && status.contains(help->pos()))
      QToolTip::showText(help->globalPos(), state_.statusDetail, this, status);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

// Watches the VR pop-up and its list window without consuming any event. The closing call is
// queued on the row itself: it still reaches that row if the view has been bound to another one
// meanwhile, and Qt drops it if the row is deleted first.
bool MediaItemView::eventFilter(QObject* watched, QEvent* event) {
  // The VR pop-up is about to open its list: the row may take its
  // placeholder entry away first.
  if (watched == vrModePopBtn_ && controller_ && vrModePopBtn_->isEnabled()) {
    // A mouse press, Space, F4, and Alt with Up or Down open a combo box's list. Plain arrow keys
    // only change the entry, so they do not count.
    bool opens = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      opens = key->key() == Qt::Key_Space || key->key() == Qt::Key_F4 ||
              ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
    }
    // Called directly and not queued, so the entries are settled before the pop-up handles the
    // same event and shows its list.
    if (opens) controller_->vrPopUpWillOpen();
  }
  // The list closed, on a choice or not (Escape, a click beside it): the row
  // hears of it after the closing click or key has done its work, so that a
  // chosen entry has reached the row first.
  if (watched == vrPopUpList_ && event->type() == QEvent::Hide && controller_)
    QMetaObject::invokeMethod(controller_, &MediaItemViewCtr::vrPopUpDidClose, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void MediaItemView::paintEvent(QPaintEvent* event) {
  (void)event;
  // A view waiting for a row still holds the last row's state, which is not to be painted.
  if (!controller_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);

  // Thumbnail, fitted into its frame.
  const QRect thumb = thumbnailFrame();
  if (!state_.thumbnail.isNull()) {
    const qreal dpr = devicePixelRatioF();
    // The scaled copy is kept between paints and made again when the image or the screen's pixel
    // ratio changes, as when the window moves to another screen.
    if (thumbnailKey_ != state_.thumbnail.cacheKey() || thumbnailPixmap_.devicePixelRatio() != dpr) {
      // Scaled in device pixels: at ratio 2 a frame of 160 by 122 becomes 320 by 244, and a 1920
      // by 1080 picture fits in as 320 by 180. It is shown as 160 by 90 and centred, so its top is
      // at 14 + 16 = 30.
      const QSize box = (QSizeF(thumb.size()) * dpr).toSize();
      QImage scaled = state_.thumbnail.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      scaled.setDevicePixelRatio(dpr);
      thumbnailPixmap_ = QPixmap::fromImage(scaled);
      thumbnailKey_ = state_.thumbnail.cacheKey();
    }
    const QSizeF shown = thumbnailPixmap_.deviceIndependentSize();
    const QPointF at(thumb.x() + (thumb.width() - shown.width()) / 2, thumb.y() + (thumb.height() - shown.height()) / 2);
    p.drawPixmap(at, thumbnailPixmap_);
  }

  if (!state_.editFlagHidden)
    p.drawImage(QRectF(editFlagFrame()), UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-948_")));
  if (!state_.lockUpHidden)
    p.drawImage(QRectF(lockUpFrame()), UIManager::sliceNamedInMain(QStringLiteral("Slice-MergeLinkUp")));
  if (!state_.lockBelowHidden)
    p.drawImage(QRectF(lockBelowFrame()), UIManager::sliceNamedInMain(QStringLiteral("Slice-MergeLinkDown")));

  if (!state_.blackBoxHidden) p.fillRect(QRect(blackBoxX(), 14, 1, kRowHeight - 28), boxGrayColor());

  if (!state_.resultIconHidden && !state_.resultIconSlice.isEmpty())
    p.drawImage(QRectF(resultIconFrame()), UIManager::sliceNamedInMain(state_.resultIconSlice));
  if (!state_.statusText.isEmpty()) {
    p.setFont(systemFontOfSize(13));
    // An invalid colour means the state names none, and the normal dark one is used.
    p.setPen(state_.statusColor.isValid() ? state_.statusColor : darkColor());
    p.drawText(statusTextFrame(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, state_.statusText);
  }
  if (!state_.smartBadgeHidden)
    p.drawImage(QRectF(smartBadgeFrame()), UIManager::sliceNamedInMain(state_.smartBadgeSlice));
  // Follows the same flag that shows progressView_, so the text and the bar come and go together.
  if (state_.showsProgress) {
    p.setFont(systemFontOfSize(12));
    p.setPen(darkColor());
    p.drawText(progressTextFrame(), Qt::AlignRight | Qt::AlignVCenter, state_.progressText);
  }
}
