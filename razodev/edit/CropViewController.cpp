/*
 * Builds the crop panel and passes its edits on to the effect player and the delegate. Loading an
 * item copies its crop rectangle, rotation record and aspect mode, and these copies are what a
 * later cancel writes back. Button and menu actions find the item through the player controller
 * and do nothing without one. Typed sizes are limited to the picture before the delegate hears of
 * them, while sizes coming from the overlay are only displayed. The initial load has to come
 * before typing, since it sets the picture size that limits the fields.
 */
#include "CropViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "OTDataColleciton.h"
#include "PlayerViewController.h"
#include "UIManager.h"

namespace {

const QString kMainAtlas = QStringLiteral("MainSlice");
// Set on each aspect menu item and compared in performCMMenuAction(); both sides must use this one
// string.
const QString kAspectAction = QStringLiteral("clickAspectBtn:");
const QColor kLabelColor(52, 49, 58);
constexpr int kPanelWidth = 860;
constexpr int kPanelHeight = 150;

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

struct AspectMode {
  const char* title;
  const char* counterKey;
};
// The position in this table is the mode number given to the player, so reordering rows changes
// what a menu entry does. Row 1 is the one selected at start and by Reset.
constexpr AspectMode kAspectModes[CropViewController::kAspectModeCount] = {
    {"Full Screen", "fullscreen"},
    {"Original Resolution", "keeporiginal"},
    {"16:9", "16_9"},
    {"4:3", "4_3"},
    {"Letterbox", "letterbox"},
    {"Pan&Scan", "pan_scan"},
};

struct RotateButton {
  const char* normal;
  const char* hover;
  const char* pressed;
  const char* toolTip;
  const char* counterKey;
};
// The row order is shared with the button arrays in buildViews() and rotate() and with the switch
// there; all of them must change together.
constexpr RotateButton kRotateButtons[4] = {
    {"Slice-picture-417_", "Slice-picture-415_", "Slice-picture-419_", "Rotate Clockwise",
     "ratationleftCount"},
    {"Slice-picture-423_", "Slice-picture-421_", "Slice-picture-425_", "Rotate Anticlockwise",
     "ratationrightCount"},
    {"Slice-picture-429_", "Slice-picture-427_", "Slice-picture-431_", "Flip Horizontal",
     "horizotalflap"},
    {"Slice-picture-435_", "Slice-picture-433_", "Slice-picture-437_", "Flip Vertical",
     "verticalflap"},
};

QLabel* makeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kLabelColor);
  label->setPalette(palette);
  return label;
}

// A size field that holds no number yet (cleared, or only a sign typed).
bool isIncomplete(const QString& text) {
  return text.isEmpty() || text == QStringLiteral("-") || text == QStringLiteral("+");
}

BackgroundView* makeSeparator(QWidget* parent) {
  auto* line = new BackgroundView(parent);
  line->setBackgroundColor(QColor::fromRgbF(0.8, 0.8, 0.8, 1.0));
  line->setFixedWidth(1);
  return line;
}

}  // namespace

// An index outside the table, such as -1 for no selection, gives an empty string instead of
// reading past the array.
QString CropViewController::aspectTitle(int index) {
  if (index < 0 || index >= kAspectModeCount) return QString();
  return localized(QString::fromUtf8(kAspectModes[index].title));
}

QString CropViewController::aspectCounterKey(int index) {
  if (index < 0 || index >= kAspectModeCount) return QString();
  return QString::fromUtf8(kAspectModes[index].counterKey);
}

// The menu is attached to the pull-down button, so the views must be built first.
CropViewController::CropViewController(QWidget* parent) : QWidget(parent) {
  buildViews();
  initPopUpButtons();
}

CropViewController::~CropViewController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_Logger::share().debug("%s Enter", __func__);
  // The snapshot is dropped, not written back. To undo the edits, resetAdjustToMediaItem() has to
  // be called before the panel is destroyed.
  pCropRect_.reset();
  pRotation_.reset();
  delegate_ = nullptr;
  playerViewCtrl_ = nullptr;
  IM_Logger::share().debug("%s Leave", __func__);
}

// Lays out four columns in one row: rotation, original size, crop size, and aspect mode with the
// two push buttons. The widgets are children of the panel, so Qt deletes them with it and the raw
// member pointers own nothing.
void CropViewController::buildViews() {
  setObjectName(QStringLiteral("CropViewController"));
  resize(kPanelWidth, kPanelHeight);
  cropView_ = this;

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 16, 20, 16);
  row->setSpacing(20);

  // Rotation.
  auto* rotateColumn = new QVBoxLayout;
  rotateLabel_ = makeLabel(localized(QStringLiteral("Rotation")), this);
  rotateColumn->addWidget(rotateLabel_);
  auto* rotateRow = new QHBoxLayout;
  rotateRow->setSpacing(8);
  // Addresses of the members, in the order of kRotateButtons, so that one loop can both style and
  // store the buttons.
  MGHoverButton** buttons[4] = {&btnLeftRotate_, &btnRightRotate_, &btnFlip_, &btnVertical_};
  for (int i = 0; i < 4; ++i) {
    const RotateButton& look = kRotateButtons[i];
    auto* button = new MGHoverButton(this);
    button->setDrawMode(0);
    button->setImageName(kMainAtlas);
    button->setNormalSliceName(QString::fromUtf8(look.normal));
    button->setHoverSliceName(QString::fromUtf8(look.hover));
    button->setDownSliceName(QString::fromUtf8(look.pressed));
    button->setToolTip(localized(QString::fromUtf8(look.toolTip)));
    // A click on the button leaves the keyboard focus in a size field, so it does not end the
    // editing there.
    button->setFocusPolicy(Qt::NoFocus);
    const QImage slice = UIManager::sliceNamedInMain(QString::fromUtf8(look.normal));
    // The image's size in device-independent units, so a high-resolution slice is not shown
    // oversized. A missing or empty slice falls back to 28 x 28 and the button stays clickable.
    const QSize size = slice.isNull() ? QSize(28, 28) : slice.deviceIndependentSize().toSize();
    button->setFixedSize(size.isEmpty() ? QSize(28, 28) : size);
    // The sender is passed on because rotate() tells the four buttons apart by pointer.
    button->setAction([this](QObject* sender) { rotate(sender); });
    rotateRow->addWidget(button);
    *buttons[i] = button;
  }
  rotateColumn->addLayout(rotateRow);
  rotateColumn->addStretch();
  row->addLayout(rotateColumn);

  splitLine1_ = makeSeparator(this);
  row->addWidget(splitLine1_);

  // Original size.
  auto* orgColumn = new QVBoxLayout;
  orgSizeLabel_ = makeLabel(localized(QStringLiteral("Original Size:")), this);
  orgColumn->addWidget(orgSizeLabel_);
  auto* orgRow = new QHBoxLayout;
  orgSizeImage_ = new QLabel(this);
  orgSizeImage_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-129_"))));
  orgRow->addWidget(orgSizeImage_);
  orgSizeField_ = makeLabel(QString(), this);
  orgSizeField_->setMinimumWidth(90);
  orgRow->addWidget(orgSizeField_);
  orgRow->addStretch();
  orgColumn->addLayout(orgRow);
  orgColumn->addStretch();
  row->addLayout(orgColumn);

  splitLine2_ = makeSeparator(this);
  row->addWidget(splitLine2_);

  // Crop area size.
  auto* cropColumn = new QVBoxLayout;
  cropSizeLabel_ = makeLabel(localized(QStringLiteral("Crop Area Size:")), this);
  cropColumn->addWidget(cropSizeLabel_);
  auto* cropRow = new QHBoxLayout;
  txtCropWidth_ = new QLineEdit(this);
  txtCropHeight_ = new QLineEdit(this);
  for (QLineEdit* field : {txtCropWidth_, txtCropHeight_}) {
    field->setFixedWidth(64);
    // Digits with an optional sign, or nothing while the user retypes: what
    // does not fit the picture is limited when it is read.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]{0,9}")), field));
    // textEdited fires for user input only, not for setText(). The handlers can therefore rewrite
    // a field without being called again.
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    // Qt holds this signal back on Return while the validator finds the text incomplete. The
    // pattern accepts an empty text and a lone sign, so the signal still arrives and the field can
    // be refilled.
    connect(field, &QLineEdit::editingFinished, this, [this, field] { editingFinished(field); });
  }
  txtCropWidth_->setObjectName(QStringLiteral("txtCropWidth"));
  txtCropHeight_->setObjectName(QStringLiteral("txtCropHeight"));
  cropRow->addWidget(txtCropWidth_);
  cropRow->addWidget(makeLabel(QStringLiteral("X"), this));
  cropRow->addWidget(txtCropHeight_);
  cropRow->addStretch();
  cropColumn->addLayout(cropRow);
  cropColumn->addStretch();
  row->addLayout(cropColumn);

  splitLine3_ = makeSeparator(this);
  row->addWidget(splitLine3_);

  // Aspect ratio, Reset and Apply to All.
  auto* aspectColumn = new QVBoxLayout;
  aspectLabel_ = makeLabel(localized(QStringLiteral("Aspect Ratio:")), this);
  aspectColumn->addWidget(aspectLabel_);
  btnAspectRatio_ = new MGPullDownButton(this);
  btnAspectRatio_->setFixedWidth(170);
  aspectColumn->addWidget(btnAspectRatio_);
  auto* buttonRow = new QHBoxLayout;
  btnReset_ = new MGHoverButton(this);
  btnReset_->setTitle(localized(QStringLiteral("Reset")));
  btnReset_->setButtonDisplayType(1);
  btnReset_->setAction([this](QObject*) { clickReset(); });
  btnApplyAll_ = new MGHoverButton(this);
  btnApplyAll_->setTitle(localized(QStringLiteral("Apply to All")));
  btnApplyAll_->setButtonDisplayType(1);
  btnApplyAll_->setAction([this](QObject*) { clickApplyToAllBtn(); });
  for (MGHoverButton* b : {btnReset_, btnApplyAll_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(96, 26);
    buttonRow->addWidget(b);
  }
  buttonRow->addStretch();
  aspectColumn->addLayout(buttonRow);
  aspectColumn->addStretch();
  row->addLayout(aspectColumn);
  row->addStretch();
}

// Fills the aspect menu from kAspectModes. Every item targets this panel with the same action, and
// its tag equals its table index.
void CropViewController::initPopUpButtons() {
  auto menu = std::make_shared<CMMenu>();
  for (int i = 0; i < kAspectModeCount; ++i) {
    CMMenuItemPtr item = CMMenuItem::menuItemWithTitle(aspectTitle(i), kAspectAction, QString());
    item->setTarget(this);
    item->setTag(i);
    menu->addItem(item);
  }
  btnAspectRatio_->setCmmenu(menu);
  // Only a starting choice; loading an item selects that item's own mode.
  btnAspectRatio_->selectItemAtIndex(1);
  btnAspectRatio_->setEnabled(true);
}

PlayerViewController* CropViewController::playerViewCtrl() const { return playerViewCtrl_; }

void CropViewController::setPlayerViewCtrl(PlayerViewController* ctrl) { playerViewCtrl_ = ctrl; }

// Gives null without a controller, also after the controller was destroyed, as the QPointer then
// clears itself. A non-null result proves that playerViewCtrl_ is set, and rotate(),
// clickAspectBtn() and clickApplyToAllBtn() rely on this when they use it unchecked.
IM_MediaItemPtr CropViewController::currentItem() const {
  return playerViewCtrl_ ? playerViewCtrl_->mediaItem() : nullptr;
}

// Burn mode prefixes both the category and the key: "16_9" is counted as "burn_16_9" under
// "burn_VideoCROP".
void CropViewController::countUsage(const QString& key) const {
  const bool burn = playerViewCtrl_ && playerViewCtrl_->isBurn();
  OTDataColleciton::share().commIncreaseDataCollect(
      burn ? QStringLiteral("burn_VideoCROP") : QStringLiteral("VideoCROP"),
      burn ? QStringLiteral("burn_") + key : key);
}

// Without an item this returns early and leaves the previous snapshot, fields and change flag as
// they were.
void CropViewController::initAdjustFromMediaItem() {
  const IM_MediaItemPtr item = currentItem();
  if (!item) return;
  // The records are copied by value, so later edits to the item do not reach the snapshot.
  pCropRect_ = *item->cropRect();
  pRotation_ = *item->rotation();
  imageResizeModel_ = item->imageResizeModel();
  // Held weakly: the snapshot does not keep the item alive, and it stays tied to this item even if
  // the player moves on to another.
  snapshotItem_ = item;
  btnAspectRatio_->selectItemAtIndex(imageResizeModel_);
  btnAspectRatio_->setEnabled(true);

  const tagRECT& crop = *pCropRect_;
  // The record holds edges, not sizes: left 100 and right 1820 make a width of 1720.
  const int w = crop.right - crop.left;
  const int h = crop.bottom - crop.top;
  // The full picture size, kept until the next load as the limit for typed values. The crop
  // offset, in contrast, is read from the item each time.
  maxVideoSize_ = QSizeF(item->videoInfo()->nWidth, item->videoInfo()->nHeight);
  orgSizeField_->setText(QStringLiteral("%1 X %2").arg(w).arg(h));
  txtCropWidth_->setText(QString::number(w));
  txtCropHeight_->setText(QString::number(h));
  // Filling the panel is not an edit, so the flag is cleared last.
  bChanged_ = false;
}

// Writes to the item that was loaded, not to the one now on show. If that item is gone, the copies
// are simply discarded. The fields and the menu are not refreshed here.
void CropViewController::resetAdjustToMediaItem() {
  const IM_MediaItemPtr item = snapshotItem_.lock();
  if (pCropRect_) {
    if (item) *item->cropRect() = *pCropRect_;
    // Clearing the copy makes the restore a one-time step: a second call without a new load leaves
    // the crop rectangle and the rotation alone.
    pCropRect_.reset();
  }
  if (pRotation_) {
    if (item) item->setRotation(&*pRotation_);
    pRotation_.reset();
  }
  if (item) item->setImageResizeModel(imageResizeModel_);
  bChanged_ = false;
}

void CropViewController::cropRectDidChangeSize(float width, float height) {
  // The conversion cuts the fraction, so 639.9 shows as 639. Setting the text this way does not
  // trigger controlTextDidChange(), so the overlay's size is not sent back to the delegate.
  txtCropWidth_->setText(QString::number(int(width)));
  txtCropHeight_->setText(QString::number(int(height)));
  bChanged_ = true;
}

void CropViewController::rotate(QObject* sender) {
  if (!currentItem()) return;
  IM_EffectPlayer* player = playerViewCtrl_->effectPlayer();
  // Same order as kRotateButtons, so the index found picks both the counter key and the player
  // call.
  const QObject* buttons[4] = {btnLeftRotate_, btnRightRotate_, btnFlip_, btnVertical_};
  for (int i = 0; i < 4; ++i) {
    if (sender != buttons[i]) continue;
    // The click is counted even when there is no effect player to carry it out.
    countUsage(QString::fromUtf8(kRotateButtons[i].counterKey));
    if (player) {
      switch (i) {
        case 0:
          player->rotateLeft();
          break;
        case 1:
          player->rotateRight();
          break;
        case 2:
          player->flipHorizontal();
          break;
        default:
          player->flipVertical();
          break;
      }
    }
    break;
  }
  bChanged_ = true;
}

bool CropViewController::performCMMenuAction(const QString& action, CMMenuItem* sender) {
  // Other actions are reported as not handled and change nothing.
  if (action != kAspectAction) return false;
  clickAspectBtn(sender);
  return true;
}

void CropViewController::clickAspectBtn(CMMenuItem*) {
  if (!currentItem()) return;
  // The mode comes from the pull-down, not from the clicked item, so the pull-down must have
  // updated its selection before the action runs. With no valid selection nothing is applied,
  // counted or marked.
  const int index = btnAspectRatio_->indexOfSelectedItem();
  if (index < 0 || index >= kAspectModeCount) return;
  if (IM_EffectPlayer* player = playerViewCtrl_->effectPlayer())
    player->setDisplayResizeMethod(index);
  countUsage(aspectCounterKey(index));
  bChanged_ = true;
}

// Reads one size field and returns a side from 1 to the room left in the picture. `changed` tells
// the caller to write the result back into the field. With a width of 1920 and a left offset of
// 100 the room is 1820, so a typed 2000 returns 1820 and a typed 0 returns 1, both with `changed`
// set.
int CropViewController::clampedCropSide(QLineEdit* field, bool* changed) const {
  const IM_MediaItemPtr item = currentItem();
  const bool isWidth = field == txtCropWidth_;
  // The crop keeps its left and top edges while its size is typed, so the offset takes away from
  // the room. A negative offset counts as 0.
  const int offset = item ? (isWidth ? item->cropRect()->left : item->cropRect()->top) : 0;
  const double limit = isWidth ? maxVideoSize_.width() : maxVideoSize_.height();
  // Room from the crop's left (top) offset to the picture's edge; never
  // below one pixel.
  const int room = std::max(1, int(std::trunc(limit)) - std::max(0, offset));
  const QString text = field->text().trimmed();
  if (isIncomplete(text)) {
    // Not typed yet: the crop's own size stands.
    const int current = item ? (isWidth ? item->cropRect()->right - item->cropRect()->left
                                        : item->cropRect()->bottom - item->cropRect()->top)
                             : 1;
    *changed = false;
    // Reported as unchanged, so typing in one field does not fill in the other while that one is
    // still empty. Without an item the side is 1.
    return std::clamp(current, 1, room);
  }
  bool ok = false;
  const qlonglong typed = text.toLongLong(&ok);
  // The range is applied to the 64-bit value before it is narrowed to int. Text that does not
  // parse counts as 0 and so becomes 1. The comparison below is between numbers: "0720" equals 720
  // and stays as typed.
  const int value = int(std::clamp<qlonglong>(ok ? typed : 0, 1, room));
  *changed = !ok || typed != value;
  return value;
}

// Runs on each keystroke in either field. The delegate takes a whole size, so both sides are read
// and limited even though only one was edited.
void CropViewController::controlTextDidChange(QLineEdit* field) {
  if (field != txtCropWidth_ && field != txtCropHeight_) return;
  // An empty field (or a lone sign) is still being typed.
  if (isIncomplete(field->text().trimmed())) return;
  bool widthChanged = false;
  bool heightChanged = false;
  const int width = clampedCropSide(txtCropWidth_, &widthChanged);
  const int height = clampedCropSide(txtCropHeight_, &heightChanged);
  // Rewritten only when the value had to change, because setText() moves the cursor to the end and
  // would disturb normal typing.
  if (widthChanged) txtCropWidth_->setText(QString::number(width));
  if (heightChanged) txtCropHeight_->setText(QString::number(height));
  if (delegate_) delegate_->cropWindowDidChangeSize(float(width), float(height));
  bChanged_ = true;
}

// Numbers were already sent while they were typed, so only an unfinished field needs work here.
void CropViewController::editingFinished(QLineEdit* field) {
  // A field left empty shows the crop's size again.
  if (!isIncomplete(field->text().trimmed())) return;
  const IM_MediaItemPtr item = currentItem();
  // With no item there is no size to show, and the field stays as it is.
  if (!item) return;
  const tagRECT& crop = *item->cropRect();
  field->setText(
      QString::number(field == txtCropWidth_ ? crop.right - crop.left : crop.bottom - crop.top));
}

// Goes back to the uncropped, unrotated picture, not to the values found at load. The snapshot is
// kept, so resetAdjustToMediaItem() can still undo a Reset.
void CropViewController::clickReset() {
  const IM_MediaItemPtr item = currentItem();
  IM_EffectPlayer* player = playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
  // Both are checked before the first change, so a Reset is never carried out in part for lack of
  // one of them.
  if (!player || !item) return;
  player->resetRotation();
  btnAspectRatio_->selectItemAtIndex(1);
  player->setDisplayResizeMethod(1);
  const int w = item->videoInfo()->nWidth;
  const int h = item->videoInfo()->nHeight;
  orgSizeField_->setText(QStringLiteral("%1 X %2").arg(w).arg(h));
  txtCropWidth_->setText(QString::number(w));
  txtCropHeight_->setText(QString::number(h));
  // Starts at the origin and covers the full picture, matching the sizes just put into the fields.
  if (delegate_) delegate_->cropWindowDidChangeRect(0, 0, w, h);
  bChanged_ = true;
}

// Copies settings from the item on show to the others in the player's list. The snapshot covers a
// single item, so resetAdjustToMediaItem() does not take back what is done to the others.
void CropViewController::clickApplyToAllBtn() {
  const IM_MediaItemPtr item = currentItem();
  if (!item) return;
  const QList<IM_MediaItemPtr> items = playerViewCtrl_->mediaItemArray();
  // With fewer than two items there is nothing to apply to, so the question is not asked.
  if (items.size() < 2) return;
  const QWidget* top = window();
  const int code = MGMessageBox::question(
      localized(QStringLiteral("Are you sure you want to apply the crop to all the files?")),
      QString(), localized(QStringLiteral("OK")), localized(QStringLiteral("Cancel")), QImage(),
      top ? top->frameGeometry() : QRect());
  // Only answer 1 goes ahead; any other result leaves all items untouched.
  if (code != 1) return;
  for (const IM_MediaItemPtr& other : items) {
    // Skips empty entries and the source item itself.
    if (!other || other == item) continue;
    other->setRotation(item->rotation());
    other->setImageResizeModel(item->imageResizeModel());
    // Called after the rotation and aspect mode are set, once for each item that was changed.
    if (delegate_) delegate_->applyWatermarkToMediaItem(other);
  }
}
