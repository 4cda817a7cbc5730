/*
 * Builds the effect panel and turns user actions into setter calls on the preview's
 * IM_EffectPlayer, marking the tab changed. A typed value is put into its slider, whose
 * valueChanged does the rest. The preset grid draws from newEffectArray_ through the data source
 * calls and reports back into changeEffectIndex(). Loading an item runs the other way, from the
 * record to the widgets, with the slider signals blocked. Player and item are looked up through
 * playerViewCtrl_ on each use, so it has to be set before initEffectFromMediaItem() can do
 * anything.
 */
#include "EffectViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CustomSlider.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "OTDataColleciton.h"
#include "PlayerViewController.h"
#include "VuvavadorFunctions.h"

namespace {

const QColor kLabelColor = QColor::fromRgbF(0.2039f, 0.1922f, 0.2275f);
// The menu items carry this text and performCMMenuAction() compares against it, so both must use
// the same constant.
const QString kDinterlaceAction = QStringLiteral("setDinterlace:");

QString loc(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

QLabel* makeLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(loc(text), parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kLabelColor);
  label->setPalette(palette);
  return label;
}

QLineEdit* makeValueField(QWidget* parent) {
  auto* field = new QLineEdit(QStringLiteral("0"), parent);
  // The validator is a child of the field and goes with it. With a validator set, QLineEdit does
  // not report editingFinished on Enter while the text is unacceptable, for example a lone minus
  // sign.
  field->setValidator(new QIntValidator(EffectViewController::kSliderMinimum,
                                        EffectViewController::kSliderMaximum, field));
  field->setAlignment(Qt::AlignCenter);
  field->setFixedWidth(44);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, kLabelColor);
  field->setPalette(palette);
  return field;
}

CustomSlider* makeSlider(QWidget* parent) {
  auto* slider = new CustomSlider(parent);
  slider->setOrientation(Qt::Horizontal);
  slider->setRange(EffectViewController::kSliderMinimum, EffectViewController::kSliderMaximum);
  slider->setSingleStep(1);
  slider->setPageStep(10);
  slider->setValue(0);
  slider->setMinimumWidth(160);
  return slider;
}

BackgroundView* makeSplitLine(QWidget* parent) {
  auto* line = new BackgroundView(parent);
  line->setBackgroundColor(QColor::fromRgbF(0.8f, 0.8f, 0.8f));
  line->setFixedHeight(1);
  return line;
}

}  // namespace

EffectViewController::EffectViewController(QWidget* parent) : QWidget(parent) {
  // The presets come before the views: buildViews() ends up in updateToolTips(), which loops over
  // newEffectArray_, and the grid asks this object for its items.
  newEffectArray_ = neweffect::sharedPresets();
  buildViews();
}

EffectViewController::~EffectViewController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_LogScope scope(__func__);
  // The grid is a child widget and is destroyed only later, by the QWidget base, while it still
  // holds plain pointers to this object as data source and delegate. They are cut here so that it
  // cannot call into members that are already gone.
  if (imageBrowser_) {
    imageBrowser_->viewport()->removeEventFilter(this);
    imageBrowser_->setDataSource(nullptr);
    imageBrowser_->setDelegate(nullptr);
  }
  pEffectData_.reset();
  delegate_ = nullptr;
  playerViewCtrl_ = nullptr;
}

void EffectViewController::setPlayerViewCtrl(PlayerViewController* ctrl) { playerViewCtrl_ = ctrl; }

PlayerViewController* EffectViewController::playerViewCtrl() const { return playerViewCtrl_; }

// playerViewCtrl_ is a QPointer, so a preview that has been destroyed reads as null, the same as
// one never set. The actions below rely on that and test the result before using it.
IM_EffectPlayer* EffectViewController::effectPlayer() const {
  return playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
}

IM_MediaItemPtr EffectViewController::mediaItem() const {
  return playerViewCtrl_ ? playerViewCtrl_->mediaItem() : IM_MediaItemPtr();
}

void EffectViewController::buildViews() {
  lblBrightnessPercent_ = makeLabel("Brightness:", this);
  lblContrastPercent_ = makeLabel("Contrast:", this);
  lblSatatutionPercent_ = makeLabel("Saturation:", this);
  sldBrightnessPercent_ = makeSlider(this);
  sldContrastPercent_ = makeSlider(this);
  sldSatatutionPercent_ = makeSlider(this);
  txtBrightnessValue_ = makeValueField(this);
  txtContrastValue_ = makeValueField(this);
  txtSatatutionValue_ = makeValueField(this);
  lblDeinterlace_ = makeLabel("Deinterlace:", this);
  btnDeinterlace_ = new MGPullDownButton(this);
  btnDeinterlace_->setMinimumWidth(160);
  enhanceLabel_ = makeLabel("Enhance:", this);
  enhanceCheckBtn_ = new MGCheckButton(this);
  enhanceCheckBtn_->setTitle(loc("Auto Enhance"));
  enhanceCheckBtn_->setTextColor(kLabelColor);
  // Hidden widgets take no room in a layout, so this row collapses. The check button is still
  // filled from the record when an item is loaded.
  enhanceLabel_->setHidden(true);
  enhanceCheckBtn_->setHidden(true);
  splitLine1_ = makeSplitLine(this);
  imageBrowser_ = new ImageBrowserView(this);
  splitLine2_ = makeSplitLine(this);
  btnReset_ = new MGHoverButton(this);
  btnReset_->setButtonDisplayType(1);
  btnReset_->setTitle(loc("Reset"));
  btnApplyAll_ = new MGHoverButton(this);
  btnApplyAll_->setButtonDisplayType(1);
  btnApplyAll_->setTitle(loc("Apply to All"));
  for (MGHoverButton* button : {btnReset_, btnApplyAll_}) {
    button->setMinimumSize(100, 26);
    button->setFocusPolicy(Qt::NoFocus);
  }

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  // One table drives both the layout loop here and the field connections further down, so a label,
  // slider and field stay matched.
  const struct {
    QLabel* label;
    CustomSlider* slider;
    QLineEdit* field;
  } rows[] = {{lblBrightnessPercent_, sldBrightnessPercent_, txtBrightnessValue_},
              {lblContrastPercent_, sldContrastPercent_, txtContrastValue_},
              {lblSatatutionPercent_, sldSatatutionPercent_, txtSatatutionValue_}};
  // The row counter runs on after the loop: the sliders take rows 0 to 2, deinterlace row 3 and
  // enhance row 4.
  int r = 0;
  for (const auto& row : rows) {
    grid->addWidget(row.label, r, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(row.slider, r, 1);
    grid->addWidget(row.field, r, 2);
    ++r;
  }
  grid->addWidget(lblDeinterlace_, r, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(btnDeinterlace_, r, 1, Qt::AlignLeft | Qt::AlignVCenter);
  ++r;
  grid->addWidget(enhanceLabel_, r, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(enhanceCheckBtn_, r, 1, Qt::AlignLeft | Qt::AlignVCenter);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnReset_);
  buttons->addSpacing(10);
  buttons->addWidget(btnApplyAll_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(10);
  layout->addLayout(grid);
  layout->addWidget(splitLine1_);
  // The grid is the one part with a stretch factor, so it takes the height left over when the
  // panel grows.
  layout->addWidget(imageBrowser_, 1);
  layout->addWidget(splitLine2_);
  layout->addLayout(buttons);

  // Sliders act on every change of their value made by the user (a drag, a
  // click or a key) or by their value field; filling from the item blocks
  // their signals.
  connect(sldBrightnessPercent_, &QSlider::valueChanged, this, [this] { clickBrightnessSlider(); });
  connect(sldContrastPercent_, &QSlider::valueChanged, this, [this] { clickContrastSlider(); });
  connect(sldSatatutionPercent_, &QSlider::valueChanged, this, [this] { clickSatatutionSlider(); });
  for (const auto& row : rows) {
    // Copied out of the row, because the table ends with buildViews() while the lambda below lives
    // as long as the connection.
    CustomSlider* slider = row.slider;
    QLineEdit* field = row.field;
    connect(field, &QLineEdit::editingFinished, this,
            [this, slider, field] { fieldEdited(slider, field); });
  }
  enhanceCheckBtn_->setAction([this](QObject*) { clickEnhance(); });
  btnReset_->setAction([this](QObject*) { clickReset(); });
  btnApplyAll_->setAction([this](QObject*) { clickApplyEffectToAllBtn(); });

  initEffectArray();
  initImageBrowse();

  // The deinterlace styles; nothing is selected until an item is loaded.
  auto menu = std::make_shared<CMMenu>();
  // Each tag equals the item's position in the menu. setDinterlace() sends the selected index as
  // the style, while initEffectFromMediaItem() selects by tag, so the two must stay equal when a
  // style is added or moved.
  const struct {
    int tag;
    const char* title;
  } styles[] = {{0, "None"},
                {1, "Repeat Odd Field"},
                {2, "Repeat Even Field"},
                {3, "Odd Interpolate"},
                {4, "Even Interpolate"}};
  for (const auto& style : styles) {
    CMMenuItemPtr item =
        CMMenuItem::menuItemWithTitle(loc(style.title), kDinterlaceAction, QString());
    item->setTag(style.tag);
    // A choice in the menu comes back to this object as performCMMenuAction(), which passes it on
    // to setDinterlace().
    item->setTarget(this);
    menu->addItem(item);
  }
  btnDeinterlace_->setCmmenu(menu);
  btnDeinterlace_->setSelectedItem(nullptr);
}

void EffectViewController::initImageBrowse() {
  imageBrowser_->setBackgroundColor(QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f));
  imageBrowser_->setTitleColor(kLabelColor);
  QFont bold = QApplication::font();
  bold.setPixelSize(13);
  bold.setBold(true);
  imageBrowser_->setHighlightedTitleFont(bold);
  imageBrowser_->setAllowsEmptySelection(false);
  imageBrowser_->setAllowsMultipleSelection(false);
  imageBrowser_->setAllowsReordering(false);
  imageBrowser_->setAnimates(true);
  imageBrowser_->setCellsStyleMask(6);  // outlined and titled
  imageBrowser_->setSelectionColor(QColor::fromRgbF(1.0f, 0.2f, 0.5f));
  imageBrowser_->setCellSize(QSize(60, 56));
  imageBrowser_->setIntercellSpacing(QSize(10, 10));
  // Data source and delegate are set before reloadData(), since the grid gets its item count and
  // items from this object.
  imageBrowser_->setDataSource(this);
  imageBrowser_->setDelegate(this);
  imageBrowser_->reloadData();
  // Item frames move when the browser changes width: the tool tips follow.
  imageBrowser_->viewport()->installEventFilter(this);
  updateToolTips();
}

// Rebuilds the tool tips from nothing, giving one only to a title too wide for its cell. With
// 60-pixel cells a title of 72 pixels gets a tip and one of exactly 60 does not. The index i goes
// along as user data and returns in imageBrowserStringForToolTip().
void EffectViewController::updateToolTips() {
  imageBrowser_->removeAllToolTips();
  // Titles are measured in the default text font.
  const QFontMetrics metrics(QApplication::font());
  const int cellWidth = imageBrowser_->cellSize().width();
  for (int i = 0; i < newEffectArray_.size(); ++i) {
    if (metrics.horizontalAdvance(newEffectArray_[i]->imageTitle()) > cellWidth)
      imageBrowser_->addToolTipRect(imageBrowser_->itemFrameAtIndex(i), i);
  }
}

bool EffectViewController::eventFilter(QObject* watched, QEvent* event) {
  if (imageBrowser_ && watched == imageBrowser_->viewport() && event->type() == QEvent::Resize)
    updateToolTips();
  // The resize is only observed: the base class answers, so the event still reaches the viewport.
  return QWidget::eventFilter(watched, event);
}

// Writes to the widgets alone; the player is not told. Callers that want the engine to follow,
// such as clickReset(), call its setters themselves.
void EffectViewController::initEffectParagram(const tagEffectData& data) {
  const struct {
    CustomSlider* slider;
    QLineEdit* field;
    int value;
  } rows[] = {{sldBrightnessPercent_, txtBrightnessValue_, data.nBrightness},
              {sldContrastPercent_, txtContrastValue_, data.nContrast},
              {sldSatatutionPercent_, txtSatatutionValue_, data.nSaturation}};
  for (const auto& row : rows) {
    // Lives for one pass of the loop. Without it setValue() would run the slider's action, which
    // writes the value back through the player, counts it as a use and sets bChanged_.
    const QSignalBlocker blocker(row.slider);
    row.slider->setValue(row.value);
    row.field->setText(QString::number(row.value));
  }
}

void EffectViewController::initEffectFromMediaItem() {
  const IM_MediaItemPtr item = mediaItem();
  // Without an item nothing is touched: the widgets, an earlier copy and the changed flag stay as
  // they were.
  if (!item) return;
  const tagEffectData* record = item->effect();
  pEffectData_ = std::make_unique<tagEffectData>();
  // The whole record is copied, fields without a control in this panel included, so that putting
  // it back restores it byte for byte.
  std::memcpy(pEffectData_.get(), record, sizeof(tagEffectData));

  const QString guid = WCharToString(record->szEffectGUID, std::size(record->szEffectGUID));
  // Stays 0, the "None" preset, when the record's GUID is empty or matches no preset. The
  // comparison ignores case, so the same GUID in other letter case is still found.
  int selected = 0;
  for (int i = 0; i < newEffectArray_.size(); ++i) {
    if (newEffectArray_[i]->guid().compare(guid, Qt::CaseInsensitive) == 0) {
      selected = i;
      break;
    }
  }
  if (!newEffectArray_.isEmpty()) {
    imageBrowser_->setSelectionIndexes({selected});
    imageBrowser_->scrollIndexToVisible(selected);
  }
  // A style the menu does not have shows as "None" (the engine treats it so).
  if (!btnDeinterlace_->selectItemWithTag(record->nDeinterlaceStyle))
    btnDeinterlace_->selectItemWithTag(0);
  enhanceCheckBtn_->setState(record->bEnhance != 0 ? 1 : 0);
  initEffectParagram(*record);
  // Cleared last, so that a selection report set off by the calls above cannot leave a freshly
  // loaded item marked as changed.
  bChanged_ = false;
}

void EffectViewController::resetEffectToMediaItem() {
  const IM_MediaItemPtr item = mediaItem();
  // Goes straight into the item's record without a call to the player. The item is found through
  // the preview, so this has to run while the preview still holds it. A second call finds no copy
  // and only clears the flag.
  if (pEffectData_ && item) std::memcpy(item->effect(), pEffectData_.get(), sizeof(tagEffectData));
  pEffectData_.reset();
  bChanged_ = false;
}

// Shared body of the three slider actions; the caller names the engine setter to use and the key
// to count. Without a player or an item it leaves the field's text and the flag alone.
void EffectViewController::sliderChanged(CustomSlider* slider, QLineEdit* field,
                                         void (IM_EffectPlayer::*setter)(int), const QString& key) {
  IM_EffectPlayer* player = effectPlayer();
  if (!player || !mediaItem()) return;
  const int value = slider->value();
  (player->*setter)(value);
  field->setText(QString::number(value));
  // playerViewCtrl_ needs no test here, since effectPlayer() gives a player only when it is set.
  const bool burn = playerViewCtrl_->isBurn();
  // For the key "brightness" this counts "Effect_common" / "brightness", or "burn_Effect_common" /
  // "burn_brightness" when the preview belongs to a burn.
  OTDataColleciton::share().commIncreaseDataCollect(
      burn ? QStringLiteral("burn_Effect_common") : QStringLiteral("Effect_common"),
      burn ? QStringLiteral("burn_") + key : key);
  bChanged_ = true;
}

void EffectViewController::clickBrightnessSlider() {
  sliderChanged(sldBrightnessPercent_, txtBrightnessValue_, &IM_EffectPlayer::setBrightness,
                QStringLiteral("brightness"));
}

void EffectViewController::clickContrastSlider() {
  sliderChanged(sldContrastPercent_, txtContrastValue_, &IM_EffectPlayer::setContrast,
                QStringLiteral("contrast"));
}

void EffectViewController::clickSatatutionSlider() {
  sliderChanged(sldSatatutionPercent_, txtSatatutionValue_, &IM_EffectPlayer::setSaturation,
                QStringLiteral("saturation"));
}

void EffectViewController::fieldEdited(CustomSlider* slider, QLineEdit* field) {
  bool ok = false;
  const int typed = field->text().toInt(&ok);
  // Text that is no number puts the slider's present value back into the field.
  if (!ok) {
    field->setText(QString::number(slider->value()));
    return;
  }
  const int value = std::clamp(typed, kSliderMinimum, kSliderMaximum);
  // setValue() with an unchanged value emits nothing, so the text is tidied here: with the slider
  // at 50, "050" becomes "50". This also keeps a second editingFinished, sent when the field loses
  // focus after Enter, from counting the same edit twice.
  if (value == slider->value()) {
    field->setText(QString::number(value));
    return;
  }
  // The value differs for sure here, so valueChanged fires and sliderChanged() updates the player,
  // the field and the flag.
  slider->setValue(value);  // runs the slider's action
}

void EffectViewController::setDinterlace() {
  // The index is -1 while nothing is selected, as before the first item is loaded; the range test
  // below keeps that from reaching the engine.
  const int index = btnDeinterlace_->indexOfSelectedItem();
  if (IM_EffectPlayer* player = effectPlayer(); player && index >= 0 && index <= 4)
    player->setDeintelaceStyle(index);
  bChanged_ = true;
}

bool EffectViewController::performCMMenuAction(const QString& action, CMMenuItem* sender) {
  (void)sender;
  if (action != kDinterlaceAction) return false;
  setDinterlace();
  return true;
}

void EffectViewController::clickEnhance() {
  if (IM_EffectPlayer* player = effectPlayer())
    player->setVideoEnchance(enhanceCheckBtn_->state() == 1);
  bChanged_ = true;
}

// Reached from the grid's selection report and from code. An index outside the list is ignored
// without marking the tab changed.
void EffectViewController::changeEffectIndex(int index) {
  if (index < 0 || index >= newEffectArray_.size()) return;
  const NewEffectObjectPtr& preset = newEffectArray_[index];
  // A preset chosen from code shows as the grid's selection too.
  if (imageBrowser_->selectionIndexes() != QList<int>{index}) {
    // When the grid itself reported the choice, its selection already equals the index and this
    // step is skipped. The same test ends the round trip if setting the selection makes the grid
    // report again.
    imageBrowser_->setSelectionIndexes({index});
    imageBrowser_->scrollIndexToVisible(index);
  }
  if (IM_EffectPlayer* player = effectPlayer()) player->setVideoEffectGUID(preset->guid());
  const bool burn = playerViewCtrl_ && playerViewCtrl_->isBurn();
  OTDataColleciton::share().autoCreatedIncreaseDataCollect(
      burn ? QStringLiteral("burn_useeffectttpe") : QStringLiteral("useeffectttpe"),
      preset->caption());
  bChanged_ = true;
}

void EffectViewController::clickReset() {
  IM_EffectPlayer* player = effectPlayer();
  if (!player || !mediaItem()) return;
  // The first preset is "None" (no GUID); without a list the same.
  player->setVideoEffectGUID(newEffectArray_.isEmpty() ? QString()
                                                       : newEffectArray_.first()->guid());
  if (!newEffectArray_.isEmpty()) {
    imageBrowser_->setSelectionIndexes({0});
    imageBrowser_->scrollIndexToVisible(0);
  }
  // The engine setters are called directly and the sliders are then filled with their signals
  // blocked, so a reset is not counted as three slider moves.
  player->setBrightness(0);
  player->setContrast(0);
  player->setSaturation(0);
  // Value-initialised, so the three percentages read from it are 0.
  tagEffectData neutral{};
  initEffectParagram(neutral);
  player->setDeintelaceStyle(0);
  btnDeinterlace_->selectItemWithTag(0);
  bChanged_ = true;
}

void EffectViewController::clickApplyEffectToAllBtn() {
  if (!playerViewCtrl_ || !effectPlayer()) return;
  const QList<IM_MediaItemPtr> items = playerViewCtrl_->mediaItemArray();
  const IM_MediaItemPtr current = mediaItem();
  // With fewer than two items there is no other item to copy to, so no question is asked.
  if (items.size() < 2 || !current) return;
  const QRect parentRect = window() ? window()->frameGeometry() : QRect();
  const int answer = MGMessageBox::question(
      loc("Are you sure you want to apply the selected effect to all the files?"), QString(),
      loc("OK"), loc("Cancel"), QImage(), parentRect);
  if (answer != 1) return;
  // The item list may have changed while the question was open.
  const IM_MediaItemPtr source = mediaItem();
  if (!source) return;
  // Taken by value, so the loop copies the same settings to each item whatever the delegate does
  // in between.
  const tagEffectData from = *source->effect();
  for (const IM_MediaItemPtr& item : items) {
    if (!item || item == source) continue;
    tagEffectData* to = item->effect();
    // The fields are written into the item's record in place. No copy of the other items' old
    // settings is kept, so resetEffectToMediaItem() restores the current item only.
    to->uReserved = from.uReserved;
    std::memcpy(to->szEffectGUID, from.szEffectGUID, sizeof(from.szEffectGUID));
    to->bEnhance = from.bEnhance;
    to->nBrightness = from.nBrightness;
    to->nContrast = from.nContrast;
    to->nSaturation = from.nSaturation;
    to->nDeinterlaceStyle = from.nDeinterlaceStyle;
    // The edit window answers by adding the item to its changed list, which is how the caller
    // learns of items that were never loaded in the preview.
    if (delegate_) delegate_->applyEffectToMediaItem(item);
  }
}

int EffectViewController::numberOfItemsInImageBrowser(ImageBrowserView* browser) {
  (void)browser;
  return int(newEffectArray_.size());
}

const ImageBrowserItem* EffectViewController::imageBrowserItemAtIndex(ImageBrowserView* browser,
                                                                      int index) {
  (void)browser;
  // The pointer stays owned by newEffectArray_; the grid must not delete it.
  return index >= 0 && index < newEffectArray_.size() ? newEffectArray_[index].get() : nullptr;
}

void EffectViewController::imageBrowserSelectionDidChange(ImageBrowserView* browser) {
  const QList<int> selection = browser->selectionIndexes();
  // An empty selection changes nothing, so the engine keeps the preset it has.
  if (selection.isEmpty()) return;
  changeEffectIndex(selection.first());
}

void EffectViewController::imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView* browser,
                                                                   int index) {
  (void)browser;
  (void)index;
}

QString EffectViewController::imageBrowserStringForToolTip(ImageBrowserView* browser,
                                                           int userData) {
  (void)browser;
  // userData is the preset index that updateToolTips() registered with the rectangle.
  return userData >= 0 && userData < newEffectArray_.size()
             ? newEffectArray_[userData]->imageTitle()
             : QString();
}
