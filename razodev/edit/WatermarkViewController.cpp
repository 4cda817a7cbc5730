/*
 * Drives the panel that gives the player's current item no watermark, an image or a text. The
 * radios, fields and slider end in handlers that fetch the item and the effect player afresh and
 * write the choice to them; where the choice can change what is visible, the delegate is told to
 * show or hide the crop window. initWaterMarkFromMediaItem() has to run before any editing,
 * because it takes the copy of the effect that resetWaterMarkToMediaItem() writes back. Edits
 * raise bChanged_, which those two methods clear.
 */
#include "WatermarkViewController.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "BackgroundView.h"
#include "Bundle.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "OTDataColleciton.h"
#include "Paths.h"
#include "PlayerViewController.h"
#include "UIManager.h"

namespace {

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

const QColor kLabelColor = QColor::fromRgbF(0.2039f, 0.1922f, 0.2275f);

// The alter image of each state is the normal image of the opposite state. The checked state has
// no hover image of its own and reuses its normal one.
void skinRadio(MGCheckButton* b, const QString& title) {
  b->setCheckBoxStyle(1);
  b->setNormalImageOffState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Unchecked_Normal")));
  b->setHoverImageOffState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Unchecked_Hover")));
  b->setAlterImageOffState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Checked_Normal")));
  b->setDisableImageOffState(
      UIManager::sliceNamedInMain(QStringLiteral("Radio_Unchecked_Disabled")));
  b->setNormalImageOnState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Checked_Normal")));
  b->setHoverImageOnState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Checked_Normal")));
  b->setAlterImageOnState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Unchecked_Normal")));
  b->setDisableImageOnState(UIManager::sliceNamedInMain(QStringLiteral("Radio_Checked_Disabled")));
  b->setTitle(title);
  b->setTextColor(kLabelColor);
}

// An empty `disabled` name leaves the button's disabled slice unset; the button for loading a
// picture is made this way.
void skinPlain(MGHoverButton* b, const QString& normal, const QString& hover, const QString& down,
               const QString& disabled) {
  b->setDrawMode(kHoverDrawWhole);
  b->setImageName(QStringLiteral("MainSlice"));
  b->setNormalSliceName(normal);
  b->setHoverSliceName(hover);
  b->setDownSliceName(down);
  if (!disabled.isEmpty()) b->setDisableSliceName(disabled);
}

BackgroundView* splitLine(QWidget* parent) {
  auto* line = new BackgroundView(parent);
  line->setBackgroundColor(QColor::fromRgbF(0.8f, 0.8f, 0.8f), false);
  line->setCornerRadius(0);
  line->setFixedHeight(1);
  return line;
}

}  // namespace

WatermarkViewController::WatermarkViewController(QWidget* parent) : QWidget(parent) {
  buildViews();
}

WatermarkViewController::~WatermarkViewController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_Logger::share().info("%s Enter", __func__);
  // Only the saved copy is dropped here. Nothing is written back, so the item keeps its edits
  // unless resetWaterMarkToMediaItem() ran before.
  pWatermarkEffect_.reset();
  delegate_ = nullptr;
  playerViewCtrl_ = nullptr;
  IM_Logger::share().info("%s Leave", __func__);
}

QStringList WatermarkViewController::imageTypes() {
  return {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
          QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("ico"),
          QStringLiteral("tif"), QStringLiteral("tiff")};
}

void WatermarkViewController::buildViews() {
  setObjectName(QStringLiteral("WatermarkViewController"));
  btnNoneRadio_ = new MGCheckButton(this);
  btnImagRadio_ = new MGCheckButton(this);
  btnTextRadio_ = new MGCheckButton(this);
  skinRadio(btnNoneRadio_, localized(QStringLiteral("None")));
  skinRadio(btnImagRadio_, localized(QStringLiteral("Image Type")));
  skinRadio(btnTextRadio_, localized(QStringLiteral("Text Type")));
  btnNoneRadio_->setAction([this](QObject*) { clickNone(); });
  btnImagRadio_->setAction([this](QObject*) { clickImage(); });
  btnTextRadio_->setAction([this](QObject*) { clickText(); });

  txtImagePath_ = new QLineEdit(this);
  txtImagePath_->setReadOnly(true);
  btnLoadImage_ = new MGHoverButton(this);
  skinPlain(btnLoadImage_, QStringLiteral("Slice-picture-182_"),
            QStringLiteral("Slice-picture-184_"), QStringLiteral("Slice-picture-186_"), QString());
  btnLoadImage_->setAction([this](QObject*) { clickLoadWatermarkImageBtn(); });

  txtWaterMark_ = new QLineEdit(this);
  btnWaterMarkFont_ = new MGHoverButton(this);
  skinPlain(btnWaterMarkFont_, QStringLiteral("ChangedFontBtn_Nomal_"),
            QStringLiteral("ChangedFontBtn_Hover_"), QStringLiteral("ChangedFontBtn_Down_"),
            QStringLiteral("ChangedFontBtn_Disabled_"));
  btnWaterMarkFont_->setAction([this](QObject*) { clickSetFontBtn(); });
  // Only the user's typing counts (a field filled by the tab is no edit).
  connect(txtWaterMark_, &QLineEdit::textEdited, this,
          [this] { controlTextDidChange(txtWaterMark_); });
  connect(txtImagePath_, &QLineEdit::textEdited, this,
          [this] { controlTextDidChange(txtImagePath_); });

  textTransparency_ = new QLabel(this);
  QPalette pal = textTransparency_->palette();
  pal.setColor(QPalette::WindowText, kLabelColor);
  textTransparency_->setPalette(pal);
  sldWatermarkTransparency_ = new QSlider(Qt::Horizontal, this);
  sldWatermarkTransparency_->setRange(0, kTransparencyMaximum);
  connect(sldWatermarkTransparency_, &QSlider::valueChanged, this,
          [this] { clickWatermarkTransparencySlider(); });

  btnApplyToAll_ = new MGHoverButton(this);
  btnApplyToAll_->setButtonDisplayType(1);
  btnApplyToAll_->setTitle(localized(QStringLiteral("Apply to All")));
  btnApplyToAll_->setAction([this](QObject*) { clickApplyToAllBtn(); });

  splitLine1_ = splitLine(this);
  splitLine2_ = splitLine(this);
  splitLine3_ = splitLine(this);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  grid->addWidget(btnNoneRadio_, 0, 0);
  grid->addWidget(splitLine1_, 1, 0, 1, 3);
  grid->addWidget(btnImagRadio_, 2, 0);
  grid->addWidget(txtImagePath_, 2, 1);
  grid->addWidget(btnLoadImage_, 2, 2);
  grid->addWidget(splitLine2_, 3, 0, 1, 3);
  grid->addWidget(btnTextRadio_, 4, 0);
  grid->addWidget(txtWaterMark_, 4, 1);
  grid->addWidget(btnWaterMarkFont_, 4, 2);
  grid->addWidget(splitLine3_, 5, 0, 1, 3);
  auto* bottom = new QHBoxLayout;
  // Room for the widest value, so that the slider does not move.
  textTransparency_->setMinimumWidth(textTransparency_->fontMetrics().horizontalAdvance(
      QStringLiteral("%1 %2/%2")
          .arg(localized(QStringLiteral("Transparency:")))
          .arg(kTransparencyMaximum)));
  bottom->addWidget(textTransparency_);
  bottom->addSpacing(8);
  bottom->addWidget(sldWatermarkTransparency_, 1);
  bottom->addSpacing(20);
  bottom->addWidget(btnApplyToAll_);
  grid->addLayout(bottom, 6, 0, 1, 3);
  // The middle column with the two text fields takes all the extra width; the radios and the
  // buttons beside the fields keep theirs.
  grid->setColumnStretch(1, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 12, 20, 12);
  outer->addLayout(grid);
  outer->addStretch(1);
  resize(660, 210);

  // The radio is set directly and not through clickNone(), so that building the panel neither
  // touches an item nor marks anything as changed. The 50 is only a display value until an item is
  // loaded.
  btnNoneRadio_->setState(1);
  setTransparency(50);
}

// Null while there is no player controller. A non-null answer therefore also proves
// playerViewCtrl_ valid, which the handlers rely on when they call isBurn() after checking only
// the engine or the item.
IM_EffectPlayer* WatermarkViewController::engine() const {
  return playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
}

// The item is not cached: it is whatever the effect player holds at the moment of the call, so two
// calls can give different items if the player moves on between them.
IM_MediaItemPtr WatermarkViewController::item() const {
  IM_EffectPlayer* e = engine();
  return e ? e->mediaItem() : nullptr;
}

void WatermarkViewController::countUsage(const QString& target, const QString& key) const {
  OTDataColleciton::share().commIncreaseDataCollect(target, key);
}

// Shows a transparency without applying it. The blocker keeps valueChanged from reaching
// clickWatermarkTransparencySlider(), which would write the opacity to the engine, count a use and
// mark a change although the user moved nothing.
void WatermarkViewController::setTransparency(int t) {
  {
    const QSignalBlocker block(sldWatermarkTransparency_);
    sldWatermarkTransparency_->setValue(t);
  }
  // The text is built from the slider's own value, not from `t`, so a number outside the range
  // appears as the slider clamped it.
  textTransparency_->setText(QStringLiteral("%1 %2/%3")
                                 .arg(localized(QStringLiteral("Transparency:")))
                                 .arg(sldWatermarkTransparency_->value())
                                 .arg(sldWatermarkTransparency_->maximum()));
}

void WatermarkViewController::initWaterMarkFromMediaItem() {
  const IM_MediaItemPtr it = item();
  if (!it) return;
  // The copy has to be taken before one of the click methods below runs, since
  // selectWaterMarkType() already writes the enable and image flags into the item.
  pWatermarkEffect_ = std::make_unique<tagWatermarkEffect>(*it->watermarkEffect());
  txtWaterMark_->clear();
  if (it->enableWatermark() && it->useImageWatermark())
    clickImage();
  else if (it->enableWatermark())
    clickText();
  else
    clickNone();
  // This has to stay last: the click methods above serve here only to load the panel, yet they set
  // the flag as if the user had clicked.
  bChanged_ = false;
}

// Writes the saved values into the item's existing effect object and then gives the copy up, so a
// second call restores nothing until initWaterMarkFromMediaItem() runs again. The panel's own
// controls are not refreshed here.
void WatermarkViewController::resetWaterMarkToMediaItem() {
  const IM_MediaItemPtr it = item();
  if (pWatermarkEffect_ && it) *it->watermarkEffect() = *pWatermarkEffect_;
  pWatermarkEffect_.reset();
  bChanged_ = false;
}

// Sets all three states explicitly, so exactly one radio is on afterwards and a click on the radio
// already on cannot leave the group empty.
void WatermarkViewController::setRadio(MGCheckButton* on) {
  for (MGCheckButton* b : {btnNoneRadio_, btnImagRadio_, btnTextRadio_})
    b->setState(b == on ? 1 : 0);
}

void WatermarkViewController::clickNone() {
  setRadio(btnNoneRadio_);
  selectWaterMarkType();
  bChanged_ = true;
}

void WatermarkViewController::clickImage() {
  setRadio(btnImagRadio_);
  selectWaterMarkType();
  bChanged_ = true;
}

void WatermarkViewController::clickText() {
  setRadio(btnTextRadio_);
  selectWaterMarkType();
  bChanged_ = true;
}

// Brings item, engine and controls in line with the radios, so setRadio() has to come first.
// Without an item or engine only the radios have moved. The engine's type is 0 for none, 1 for an
// image and 2 for a text.
void WatermarkViewController::selectWaterMarkType() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  const bool burn = playerViewCtrl_->isBurn();
  // The second half of the test treats a group with no radio on as None.
  if (btnNoneRadio_->state() == 1 || (btnImagRadio_->state() != 1 && btnTextRadio_->state() != 1)) {
    btnLoadImage_->setEnabled(false);
    btnWaterMarkFont_->setEnabled(false);
    txtWaterMark_->setEnabled(false);
    e->setWatermarkRectViewMode(0);
    it->setEnableWatermark(false);
    it->setUseImageWatermark(false);
    // Only the slider and its label go to 0. This branch writes no opacity to the item, so the
    // branch below can read it again when a watermark type is chosen later.
    setTransparency(0);
    sldWatermarkTransparency_->setEnabled(false);
    e->setWatermarkType(0);
  } else {
    e->setWatermarkRectViewMode(1);
    it->setEnableWatermark(true);
    sldWatermarkTransparency_->setEnabled(true);
    // The item stores opacity while the slider shows transparency: an opacity of 70 puts the
    // slider at 30.
    setTransparency(100 - it->watermarkOpacity());
    if (btnImagRadio_->state() == 1) {
      it->setUseImageWatermark(true);
      e->setWatermarkType(1);
      txtImagePath_->setText(it->watermarkImagePath());
      btnLoadImage_->setEnabled(true);
      btnWaterMarkFont_->setEnabled(false);
      txtWaterMark_->setEnabled(false);
      countUsage(burn ? QStringLiteral("burn_VideoWatermark") : QStringLiteral("VideoWatermark"),
                 burn ? QStringLiteral("burn_imagewartermark") : QStringLiteral("imagewartermark"));
    } else {
      it->setUseImageWatermark(false);
      e->setWatermarkType(2);
      txtWaterMark_->setText(it->watermarkText());
      btnLoadImage_->setEnabled(false);
      btnWaterMarkFont_->setEnabled(true);
      txtWaterMark_->setEnabled(true);
      txtWaterMark_->setFocus();
      countUsage(burn ? QStringLiteral("burn_VideoWatermark") : QStringLiteral("VideoWatermark"),
                 burn ? QStringLiteral("burn_Textwartermark") : QStringLiteral("Textwartermark"));
    }
  }
  // Runs after the branches because it reads the enable and image flags they have just set.
  checkWatermarkCropWndStatus();
}

// Hides the crop window unless there is something to frame: the watermark must be enabled, and the
// image path or the text, whichever type is in use, must not be empty. An enabled text watermark
// with no text yet thus stays hidden until the first character is typed.
void WatermarkViewController::checkWatermarkCropWndStatus() {
  const IM_MediaItemPtr it = item();
  bool hide = true;
  if (it && it->enableWatermark()) {
    hide = it->useImageWatermark() ? it->watermarkImagePath().isEmpty()
                                   : it->watermarkText().isEmpty();
  }
  if (delegate_) delegate_->watermarkSetCropWindow(hide);
  bChanged_ = true;
}

void WatermarkViewController::clickLoadWatermarkImageBtn() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e || !it->enableWatermark() || !it->useImageWatermark()) return;
  QStringList patterns;
  // Each type goes in twice, in small and capital letters: "png" gives *.png and *.PNG.
  for (const QString& type : imageTypes())
    patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
  QFileDialog panel(window(), localized(QStringLiteral("Choose a picture")));
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setOption(QFileDialog::ReadOnly, true);  // no new folders
  panel.setFileMode(QFileDialog::ExistingFile);
  panel.setAcceptMode(QFileDialog::AcceptOpen);
  panel.setDirectory(platform::Paths::pictures());
  panel.setNameFilter(QStringLiteral("%1 (%2)").arg(localized(QStringLiteral("Images")),
                                                    patterns.join(QLatin1Char(' '))));
  if (panel.exec() != QDialog::Accepted) return;
  const QString path = panel.selectedFiles().value(0);
  // exec() runs its own event loop, so the player may have changed to another item while the
  // dialog stood open. The picture is then dropped rather than given to an item it was not chosen
  // for.
  if (path.isEmpty() || item() != it) return;
  QString error;
  // A picture the engine refuses is logged and reported with its error text, and the path field
  // goes on showing the former path because it is filled only after success.
  if (!e->setWatermarkImagePath(path, &error)) {
    IM_Logger::share().error("%s cannot use %s: %s", __func__, qPrintable(path), qPrintable(error));
    MGMessageBox::warning(localized(QStringLiteral("The picture cannot be used as a watermark.")),
                          QString(), error, localized(QStringLiteral("OK")), QImage(),
                          window() ? window()->frameGeometry() : QRect());
    return;
  }
  txtImagePath_->setText(path);
  checkWatermarkCropWndStatus();
  bChanged_ = true;
}

void WatermarkViewController::controlTextDidChange(QLineEdit* field) {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  if (field == txtWaterMark_) {
    // While the item uses an image, typed text is ignored entirely: it reaches neither the engine
    // nor bChanged_.
    if (it->useImageWatermark()) return;
    e->setTextContent(field->text());
    // Checked after every edit, since deleting the last character has to hide the crop window and
    // typing the first has to show it.
    checkWatermarkCropWndStatus();
  }
  bChanged_ = true;
}

// Opens the font panel with the item's present font and colour and changes neither; new choices
// are applied by changeFont() and changeColor(). A stored size of zero or less is not passed on,
// which leaves the font at its default size.
void WatermarkViewController::clickSetFontBtn() {
  const IM_MediaItemPtr it = item();
  if (!it || !it->enableWatermark() || it->useImageWatermark()) return;
  QFont font(it->watermarkTextFontName());
  if (it->watermarkTextFontSize() > 0) font.setPointSize(int(it->watermarkTextFontSize()));
  if (delegate_) delegate_->showFontPanelWithFont(font, it->watermarkTextColor());
  const bool burn = playerViewCtrl_->isBurn();
  countUsage(
      burn ? QStringLiteral("burn_VideoWatermark") : QStringLiteral("VideoWatermark"),
      burn ? QStringLiteral("burn_imagewartermarkfont") : QStringLiteral("imagewartermarkfont"));
  bChanged_ = true;
}

void WatermarkViewController::changeFont(const QFont& font) {
  IM_EffectPlayer* e = engine();
  if (!e) return;
  if (font.family().isEmpty()) {
    IM_Logger::share().error("%s convertFont is nil, src select font:%s", __func__,
                             qPrintable(font.toString()));
    return;
  }
  e->setTextFont(font);
  // Qt answers -1 for both point sizes when a font was set in pixels. The size then stays as it
  // was and only the font itself is changed.
  const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pointSize());
  if (points > 0) e->setTextFontSize(int(points));  // 12.7 points -> 12
  // The frame on show follows the text's new size.
  checkWatermarkCropWndStatus();
  bChanged_ = true;
}

// An invalid colour is ignored. The crop window is not checked again, because a colour changes
// neither the text's size nor whether there is any text.
void WatermarkViewController::changeColor(const QColor& color) {
  IM_EffectPlayer* e = engine();
  if (!e || !color.isValid()) return;
  e->setTextFontColor(color.toRgb());
  bChanged_ = true;
}

void WatermarkViewController::clickWatermarkTransparencySlider() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  const int t = sldWatermarkTransparency_->value();
  // The slider already has this value; the call is made to refresh the label beside it.
  setTransparency(t);
  // The engine takes opacity, the reverse of what the slider shows: a transparency of 30 is passed
  // on as 70.
  e->setWatermarkOpacity(100 - t);
  const bool burn = playerViewCtrl_->isBurn();
  if (it->useImageWatermark()) {
    countUsage(burn ? QStringLiteral("burn_VideoWatermark") : QStringLiteral("VideoWatermark"),
               burn ? QStringLiteral("burn_imageTransparency")
                    : QStringLiteral("imagewartermarkTransparency"));
  } else {
    countUsage(QStringLiteral("VideoWatermark"), QStringLiteral("TextwartermarkTransparency"));
    countUsage(burn ? QStringLiteral("burn_VideoWatermark") : QStringLiteral("VideoWatermark"),
               burn ? QStringLiteral("burn_TextTransparency")
                    : QStringLiteral("TextwartermarkTransparency"));
  }
  bChanged_ = true;
}

// Copies the current item's whole effect over that of the other items in the player's list, once
// the user has agreed; with fewer than two items there is nothing to ask. The copy kept for
// resetWaterMarkToMediaItem() covers a single item, so a reset does not take back what is written
// to the others here.
void WatermarkViewController::clickApplyToAllBtn() {
  const IM_MediaItemPtr it = item();
  if (!it || !playerViewCtrl_) return;
  const QList<IM_MediaItemPtr> items = playerViewCtrl_->mediaItemArray();
  if (items.size() < 2) return;
  const int answer = MGMessageBox::question(
      localized(QStringLiteral("Are you sure you want to apply the watermark to all the files?")),
      QString(), localized(QStringLiteral("OK")), localized(QStringLiteral("Cancel")), QImage(),
      window() ? window()->frameGeometry() : QRect());
  if (answer != 1) return;
  for (const IM_MediaItemPtr& other : items) {
    // Empty entries are passed over, and so is the source item, which already has these settings.
    if (!other || other == it) continue;
    *other->watermarkEffect() = *it->watermarkEffect();
    // The text's size is in pixels of the picture it was made for.
    other->mediaInfo()->nOutputWidth = it->mediaInfo()->nOutputWidth;
    other->mediaInfo()->nOutputHeight = it->mediaInfo()->nOutputHeight;
    if (delegate_) delegate_->applyWatermarkToMediaItem(other);
  }
}
