/*
 * Builds the subtitle panel and carries the user's choices from its widgets to the player. A
 * widget's signal or action runs a handler, which looks up the media item and the engine through
 * the player view controller, sends the new value to the engine and sets bChanged_. The item is
 * the source of what the widgets show, and resetSubtitleFont copies its values into them with the
 * slider signals held back. initWhenWindowShow has to run before
 * initExternalSubtitleFromMediaItem, because the latter fills the subtitle menu through the loader
 * that the former creates. The snapshot taken there lets resetExternalSubtitleToMediaItem undo the
 * edit.
 */
#include "SubtitleViewController.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "FontColorPanels.h"
#include "IM_EffectPlayer.h"
#include "IM_Logger.h"
#include "LoadSubtitleManager.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "OTDataColleciton.h"
#include "OnlyIntegerValueFormatter.h"
#include "PlayerViewController.h"
#include "Workspace.h"

const char* const SubtitleViewController::kSearchSiteURL = "https://www.opensubtitles.org/";

namespace {

// The English text is itself the lookup key, so rewording a label also changes which translation
// is looked up.
QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

const QColor kLabelColor = QColor::fromRgbF(0.2039f, 0.1922f, 0.2275f);
// The swatch colour while no item has been read, and for an item whose own colour is invalid.
const QColor kNoColor = QColor::fromRgbF(0.1843f, 0.1686f, 0.1725f);

// Font style bits of the record and of the shown style: 1 italic, 2 bold.
constexpr int kItalicTrait = 1;
constexpr int kBoldTrait = 2;

// The palette is copied, changed and set back, so the label keeps its other colours. The parent
// owns the label.
QLabel* makeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, kLabelColor);
  label->setPalette(pal);
  return label;
}

// The four state names are slices of the one MainSlice image. The parent owns the button, so
// callers keep a plain pointer.
MGHoverButton* plainButton(QWidget* parent, const QString& normal, const QString& hover,
                           const QString& down, const QString& disabled) {
  auto* b = new MGHoverButton(parent);
  b->setDrawMode(kHoverDrawWhole);
  b->setImageName(QStringLiteral("MainSlice"));
  b->setNormalSliceName(normal);
  b->setHoverSliceName(hover);
  b->setDownSliceName(down);
  b->setDisableSliceName(disabled);
  return b;
}

// Packs the two flags into one number: italic gives 1, bold gives 2, and a font with both gives 3.
int traitsOf(const QFont& font) {
  return (font.italic() ? kItalicTrait : 0) | (font.bold() ? kBoldTrait : 0);
}

}  // namespace

SubtitleViewController::SubtitleViewController(QWidget* parent) : QWidget(parent) { buildViews(); }

SubtitleViewController::~SubtitleViewController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_Logger::share().info("%s Enter", __func__);
  // The loader holds a pointer to this panel, so it is detached before it is destroyed and cannot
  // call back during its own teardown.
  if (subtitleLoader_) subtitleLoader_->setDelegate(nullptr);
  subtitleLoader_.reset();
  pExterSubtitle_.reset();
  // These two are cleared and not deleted: the panel does not own them.
  delegate_ = nullptr;
  playerViewCtrl_ = nullptr;
  IM_Logger::share().info("%s Leave", __func__);
}

QString SubtitleViewController::fontStyleName(int traits) {
  if (traits == kBoldTrait) return localized(QStringLiteral("Bold"));
  if (traits == kItalicTrait) return localized(QStringLiteral("Italic"));
  return localized(QStringLiteral("Regular"));
}

// Tags 0, 1 and 2 are top, middle and bottom, as set in buildViews. Another tag gives an empty
// string, which setSegmentButton takes as "leave the slices alone".
QString SubtitleViewController::positionSliceName(int tag, bool selected) {
  switch (tag) {
    case 0:
      return selected ? QStringLiteral("window-120_") : QStringLiteral("window-118_");
    case 1:
      return selected ? QStringLiteral("window-278_") : QStringLiteral("window-183_");
    case 2:
      return selected ? QStringLiteral("window-128_") : QStringLiteral("window-129_");
    default:
      return {};
  }
}

// Runs once, from the constructor. The order matters: widgets are created first, then placed in
// the layout, and the three calls at the end need the sliders, labels and position buttons to
// exist. No step here needs a player or an item.
void SubtitleViewController::buildViews() {
  setObjectName(QStringLiteral("SubtitleViewController"));
  txtSubTitle_ = makeLabel(localized(QStringLiteral("Subtitle:")), this);
  popBtnSubtitle_ = new MGPullDownButton(this);
  btnSearch_ = plainButton(
      this, QStringLiteral("SearchFrameBtn_Nomal_"), QStringLiteral("SearchFrameBtn_Honver_"),
      QStringLiteral("SearchFrameBtn_Down_"), QStringLiteral("SearchFrameBtn_Disabled_"));
  btnSearch_->setAction([this](QObject*) { clickSearchBtn(); });

  txtFont_ = makeLabel(localized(QStringLiteral("Font:")), this);
  editFont_ = new QLineEdit(this);
  editFont_->setReadOnly(true);
  btnFont_ = plainButton(
      this, QStringLiteral("ChangedFontBtn_Nomal_"), QStringLiteral("ChangedFontBtn_Hover_"),
      QStringLiteral("ChangedFontBtn_Down_"), QStringLiteral("ChangedFontBtn_Disabled_"));
  btnFont_->setAction([this](QObject*) { clickChangedFontBtn(); });

  txtFontColor_ = makeLabel(localized(QStringLiteral("Font Color:")), this);
  fondColorView_ = new BackgroundView(this);
  fondColorView_->setBoundsToMask(15);
  fondColorView_->setCornerRadius(2);
  fondColorView_->setFixedSize(40, 20);
  setSwatchColor(kNoColor);
  btnFontColor_ = plainButton(
      this, QStringLiteral("ChangedColorBtn_Nomal_"), QStringLiteral("ChangedColorBtn_Hover_"),
      QStringLiteral("ChangedColorBtn_Down_"), QStringLiteral("ChangedColorBtn_Disabled_"));
  btnFontColor_->setAction([this](QObject*) { clickChangedColorBtn(); });

  txtFontSize_ = makeLabel(localized(QStringLiteral("Font Size:")), this);
  editFontSize_ = new QLineEdit(this);
  // The validator is a child of the field and goes with it. It filters typing, while the size
  // range is checked again in the two text handlers.
  editFontSize_->setValidator(new OnlyIntegerValueFormatter(editFontSize_));
  editFontSize_->setMaximumWidth(60);
  // textEdited comes from the user's typing and not from setText. That lets showFontSize write to
  // the field, even from inside controlTextDidChange, without calling the handler again.
  connect(editFontSize_, &QLineEdit::textEdited, this,
          [this] { controlTextDidChange(editFontSize_); });
  // Comes when Return is pressed or the field loses its focus, which is when a half-typed size is
  // either taken or put back.
  connect(editFontSize_, &QLineEdit::editingFinished, this,
          [this] { controlTextDidEndEditing(editFontSize_); });
  btnIncSize_ = plainButton(
      this, QStringLiteral("IncArrow_Btn_Normal_"), QStringLiteral("IncArrow_Btn_Hover_"),
      QStringLiteral("IncArrow_Btn_Down_"), QStringLiteral("IncArrow_Btn_Disabled_"));
  btnIncSize_->setAction([this](QObject*) { clickIncFontSize(); });
  btnRedSize_ = plainButton(
      this, QStringLiteral("RedArrow_Btn_Normal_"), QStringLiteral("RedArrow_Btn_Hover_"),
      QStringLiteral("RedArrow_Btn_Down_"), QStringLiteral("RedArrow_Btn_Disabled_"));
  btnRedSize_->setAction([this](QObject*) { clickRedFontSize(); });

  txtFontStyle_ = makeLabel(localized(QStringLiteral("Font Style:")), this);
  editFontStyle_ = new QLineEdit(this);
  editFontStyle_->setReadOnly(true);

  txtTransparency_ = makeLabel(QString(), this);
  sldTranPercent_ = new QSlider(Qt::Horizontal, this);
  sldTranPercent_->setRange(0, kTransparencyMaximum);
  // valueChanged, unlike textEdited, also fires when code moves the slider. Code that sets a
  // slider without meaning an edit must therefore block its signals and refresh the label itself.
  connect(sldTranPercent_, &QSlider::valueChanged, this, [this] { clickSubtitleTranSlider(); });

  txtPostion_ = makeLabel(QString(), this);
  sldPostPercent_ = new QSlider(Qt::Horizontal, this);
  sldPostPercent_->setRange(0, kPositionMaximum);
  connect(sldPostPercent_, &QSlider::valueChanged, this, [this] { clickSubtitlePostionSlider(); });
  // Holds the addresses of the three button members so that the loop can fill them in. The tag
  // later decides both the button's slices and the slider value it stands for.
  const struct {
    MGHoverButton** button;
    const char* title;
    int tag;
  } positions[] = {
      {&btnHigPostion_, "Top", 0}, {&btnMidPostion_, "Middle", 1}, {&btnLowPostion_, "Bottom", 2}};
  for (const auto& p : positions) {
    auto* b = new MGHoverButton(this);
    b->setTag(p.tag);
    b->setTitle(localized(QString::fromLatin1(p.title)));
    b->setTextColor(kLabelColor);
    // The pointer b is captured by value because the variable itself ends with this pass of the
    // loop.
    b->setAction([this, b](QObject*) { clickBtnPostion(b); });
    *p.button = b;
  }

  btnReset_ = new MGHoverButton(this);
  btnReset_->setButtonDisplayType(1);
  btnReset_->setTitle(localized(QStringLiteral("Reset")));
  btnReset_->setAction([this](QObject*) { clickReset(); });

  // Columns 0 and 2 hold the labels, 1 and 3 the controls. The stretch set below goes to columns 1
  // and 3, so extra width reaches the controls and not the labels.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  auto* subtitleRow = new QHBoxLayout;
  subtitleRow->addWidget(popBtnSubtitle_, 1);
  subtitleRow->addWidget(btnSearch_);
  grid->addWidget(txtSubTitle_, 0, 0);
  grid->addLayout(subtitleRow, 0, 1, 1, 3);
  grid->addWidget(txtFont_, 1, 0);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(editFont_, 1);
  fontRow->addWidget(btnFont_);
  grid->addLayout(fontRow, 1, 1);
  grid->addWidget(txtFontColor_, 1, 2);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(fondColorView_);
  colorRow->addWidget(btnFontColor_);
  colorRow->addStretch(1);
  grid->addLayout(colorRow, 1, 3);
  grid->addWidget(txtFontSize_, 2, 0);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(editFontSize_);
  sizeRow->addWidget(btnIncSize_);
  sizeRow->addWidget(btnRedSize_);
  sizeRow->addStretch(1);
  grid->addLayout(sizeRow, 2, 1);
  grid->addWidget(txtFontStyle_, 2, 2);
  grid->addWidget(editFontStyle_, 2, 3);
  // Reserves room for the transparency text with the maximum on both sides of the slash. Without
  // it the columns would shift while a slider is dragged, as a value grows from one digit to more.
  for (QLabel* label : {txtTransparency_, txtPostion_})
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("%1 %2/%2")
                                                   .arg(localized(QStringLiteral("Transparency:")))
                                                   .arg(kTransparencyMaximum)));
  grid->addWidget(txtTransparency_, 3, 0);
  grid->addWidget(sldTranPercent_, 3, 1);
  grid->addWidget(txtPostion_, 3, 2);
  auto* positionRow = new QHBoxLayout;
  positionRow->addWidget(btnHigPostion_);
  positionRow->addWidget(btnMidPostion_);
  positionRow->addWidget(btnLowPostion_);
  grid->addLayout(positionRow, 3, 3);
  grid->addWidget(sldPostPercent_, 4, 3);
  auto* resetRow = new QHBoxLayout;
  resetRow->addStretch(1);
  resetRow->addWidget(btnReset_);
  grid->addLayout(resetRow, 5, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 12, 20, 12);
  outer->addLayout(grid);
  outer->addStretch(1);
  resize(660, 210);

  // Both labels were created empty and no slider has sent a change yet, so their first text is set
  // by hand. Marking the bottom button changes its look and sends nothing to the player.
  updateTransparencyLabel();
  updatePositionLabel();
  changeSelectedPostion(btnLowPostion_);
}

// Null as long as no player view controller is set. Callers have to test the result.
IM_EffectPlayer* SubtitleViewController::engine() const {
  return playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
}

// Looked up anew on each call, so a handler works on the item the engine has now and not on one
// remembered from an earlier edit. Null without an engine.
IM_MediaItemPtr SubtitleViewController::item() const {
  IM_EffectPlayer* e = engine();
  return e ? e->mediaItem() : nullptr;
}

// In burn mode the prefix goes on both names: "VideoSubtitle" with "subtitle_font" is counted as
// "burn_VideoSubtitle" with "burn_subtitle_font".
void SubtitleViewController::countUsage(const QString& target, const QString& key) const {
  const bool burn = playerViewCtrl_ && playerViewCtrl_->isBurn();
  const QString prefix = burn ? QStringLiteral("burn_") : QString();
  OTDataColleciton::share().commIncreaseDataCollect(prefix + target, prefix + key);
}

// ---- window and item ----------------------------------------------------------------------

void SubtitleViewController::initWhenWindowShow() {
  // A second call without a close in between replaces the loader. The old one is detached first
  // because the new one is built before the assignment destroys it.
  if (subtitleLoader_) subtitleLoader_->setDelegate(nullptr);
  subtitleLoader_ = std::make_unique<LoadSubtitleManager>();
  subtitleLoader_->setDelegate(this);
}

// Drops the loader but keeps the snapshot, so the edit can still be undone afterwards. A repeated
// call does nothing.
void SubtitleViewController::clearWhenWindowClose() {
  if (!subtitleLoader_) return;
  subtitleLoader_->setDelegate(nullptr);
  subtitleLoader_.reset();
}

// Takes the state to return to and then shows the item's values. Without an item the earlier
// snapshot and the widgets stay as they are.
void SubtitleViewController::initExternalSubtitleFromMediaItem() {
  const IM_MediaItemPtr it = item();
  if (!it) return;
  auto snap = std::make_unique<Snapshot>();
  snap->record = *it->externalSubtitle();
  snap->externalPath = it->externalSubtitlePath();
  snap->externalPaths = it->externalSubtitlePathArray();
  snap->selectedSubtitle = it->indexOfSelectedSubtitle();
  snap->isNoSubtitle = it->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey);
  // Asked for the path stored a few lines above, so that line must come first. The undo compares
  // this encoding with the current one to decide whether the file has to be read again.
  snap->charset = it->externalSubtitleCharset(snap->externalPath);
  // Replaces an earlier snapshot once the new one is complete. From here on, undo leads back to
  // this moment.
  pExterSubtitle_ = std::move(snap);

  setUIEnabled(it->useExternalSubtitle());
  resetSubtitleFont();
  if (subtitleLoader_) subtitleLoader_->setSubTitleMenuWithMediaItemEx(it, popBtnSubtitle_);
  // Cleared last, so that a loadSubTitleDidChange arriving while the menu is filled would not
  // count as an edit by the user.
  bChanged_ = false;
}

// Writes the snapshot back to the item. The possible re-read of the file comes first, so whatever
// it changes in the fields restored below is overwritten by the saved values. No engine setter is
// called and no widget is refreshed here.
void SubtitleViewController::resetExternalSubtitleToMediaItem() {
  const IM_MediaItemPtr it = item();
  if (pExterSubtitle_ && it) {
    const Snapshot& s = *pExterSubtitle_;
    // A file read again with another encoding during the edit is read back
    // with the one it had (the conversion writes the decoded text).
    if (!s.externalPath.isEmpty() && !s.charset.isEmpty() &&
        it->externalSubtitleCharset(s.externalPath) != s.charset) {
      // A failed read is logged and does not stop the undo: the paths, the record and the
      // selection are still restored.
      QString error;
      if (!it->loadExternalSubtitle(s.externalPath, s.charset, QString(), true, &error))
        IM_Logger::share().error("%s cannot read %s again: %s", __func__,
                                 qPrintable(s.externalPath), qPrintable(error));
    }
    it->setExternalSubtitlePath(s.externalPath);
    it->externalSubtitlePathArray() = s.externalPaths;
    *it->externalSubtitle() = s.record;
    it->setIndexOfSelectedSubtitle(s.selectedSubtitle);
    it->setValue(s.isNoSubtitle, LoadSubtitleManager::kIsNoSubtitleKey);
  }
  // The snapshot is used up even when there was no item to restore, so a second call changes
  // nothing in the item.
  pExterSubtitle_.reset();
  bChanged_ = false;
}

// The subtitle pull-down and the search button are left out on purpose of the list: with the style
// controls disabled, the user can still pick another subtitle.
void SubtitleViewController::setUIEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           editFont_, btnFont_, btnFontColor_, editFontSize_, btnIncSize_, btnRedSize_,
           editFontStyle_, sldTranPercent_, sldPostPercent_, btnHigPostion_, btnMidPostion_,
           btnLowPostion_, btnReset_})
    w->setEnabled(enabled);
}

void SubtitleViewController::showFontSize(int size) {
  editFontSize_->setText(QString::number(size));
}

void SubtitleViewController::setSwatchColor(const QColor& color) {
  fondColorView_->setBackgroundColor(color);
}

// The swatch's background doubles as the current colour, which is what the font and colour panels
// are opened with. For an item without a valid colour they therefore start from kNoColor.
QColor SubtitleViewController::swatchColor() const { return fondColorView_->backgroundColor(); }

// The maximum is read from the slider, so the text follows its range. A value of 30 with a maximum
// of 100 reads "30/100" after the title.
void SubtitleViewController::updateTransparencyLabel() {
  txtTransparency_->setText(QStringLiteral("%1 %2/%3")
                                .arg(localized(QStringLiteral("Transparency:")))
                                .arg(sldTranPercent_->value())
                                .arg(sldTranPercent_->maximum()));
}

void SubtitleViewController::updatePositionLabel() {
  txtPostion_->setText(QStringLiteral("%1 %2/%3")
                           .arg(localized(QStringLiteral("Position:")))
                           .arg(sldPostPercent_->value())
                           .arg(sldPostPercent_->maximum()));
}

// Copies the item's values into the widgets. Both sliders are set with their signals blocked:
// otherwise their handlers would send the values back to the engine, switch the item to a custom
// position and set bChanged_ without an edit. Blocking also silences the label updates, hence the
// two explicit calls.
void SubtitleViewController::resetSubtitleFont() {
  const IM_MediaItemPtr it = item();
  if (!it) return;
  editFont_->setText(it->externalSubtitleFontName());
  showFontSize(it->externalSubtitleFontSize());
  editFontStyle_->setText(fontStyleName(it->externalSubtitleFontStyle()));
  const QColor color = it->externalSubtitleColor();
  setSwatchColor(color.isValid() ? color : kNoColor);
  {
    const QSignalBlocker block(sldPostPercent_);
    // The item keeps a fraction and the slider whole hundredths. Rounding is needed because 0.29 *
    // 100.0 comes out just below 29, and a plain cast would show 28.
    sldPostPercent_->setValue(int(std::lround(it->externalSubtitleVerticalPosPercent() * 100.0)));
  }
  updatePositionLabel();
  {
    const QSignalBlocker block(sldTranPercent_);
    sldTranPercent_->setValue(it->externalSubtitleTrans());
  }
  updateTransparencyLabel();
}

// The loader's callback for a changed subtitle choice. It needs both the item and the engine and
// otherwise leaves the panel untouched.
void SubtitleViewController::loadSubTitleDidChange() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  countUsage(QStringLiteral("ImportFunctionCount"), QStringLiteral("LoadSubtitleCount"));
  countUsage(QStringLiteral("VideoSubtitle"), QStringLiteral("subtitle_addsubtile"));
  const bool external = it->useExternalSubtitle();
  // An external subtitle passes -1 as the stream. Otherwise the selected index is passed, with
  // lower values raised to -1: 3 stays 3, and -2 becomes -1.
  e->changeSubtitleStream(external ? -1 : std::max(-1, it->indexOfSelectedSubtitle()));
  // The style controls act on external subtitles, so they are switched with the kind of subtitle
  // chosen.
  setUIEnabled(external);
  resetSubtitleFont();
  bChanged_ = true;
}

// ---- font and colour -------------------------------------------------------------------------

void SubtitleViewController::clickChangedFontBtn() {
  const IM_MediaItemPtr it = item();
  if (!it) return;
  QFont font(it->externalSubtitleFontName());
  // QFont does not accept a point size of 0 or less, so without a usable size the font keeps its
  // default one.
  if (it->externalSubtitleFontSize() > 0) font.setPointSize(it->externalSubtitleFontSize());
  // The masked bits convert to bool: style 3 sets both italic and bold, style 2 gives 0 here and
  // sets bold alone.
  font.setItalic(it->externalSubtitleFontStyle() & kItalicTrait);
  font.setBold(it->externalSubtitleFontStyle() & kBoldTrait);
  if (delegate_) delegate_->showFontPanelWithFont(font, swatchColor());
  countUsage(QStringLiteral("VideoSubtitle"), QStringLiteral("subtitle_font"));
}

void SubtitleViewController::changeFont(const QFont& chosen) {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  // A font without a family is logged and dropped before the engine, the fields or bChanged_ are
  // touched.
  if (chosen.family().isEmpty()) {
    IM_Logger::share().error("%s convertFont is nil, src select font:%s", __func__,
                             qPrintable(chosen.toString()));
    return;
  }
  // pointSizeF() is -1 for a font whose size was given in pixels. The item's present size is used
  // then.
  const qreal points =
      chosen.pointSizeF() > 0 ? chosen.pointSizeF() : qreal(it->externalSubtitleFontSize());
  QFont font = chosen;
  font.setPointSizeF(std::min(points, qreal(kMaxFontSize)));
  // Shows the capped font in the open font panel too. The blocker keeps the panel from reporting
  // this as a new choice, and fontPanel() is not asked unless a panel exists.
  if (FontColorPanels::hasFontPanel() && FontColorPanels::fontPanel()->currentFont() != font) {
    const QSignalBlocker block(FontColorPanels::fontPanel());
    FontColorPanels::fontPanel()->setCurrentFont(font);
  }
  IM_Logger::share().info("selectedFont:%s", qPrintable(font.toString()));
  e->setExternalSubtitleFont(font);
  // The size the field shows is the size the subtitle is drawn at.
  const int size = int(font.pointSizeF());
  // Sent after the font, in whole points: a choice of 12.5 is sent and shown as 12.
  e->setExternalSubtitleFontSize(size);
  // The name is read back from the item after the engine has taken the font, so the field shows
  // what the item holds and not what was asked for.
  editFont_->setText(it->externalSubtitleFontName());
  showFontSize(size);
  editFontStyle_->setText(fontStyleName(traitsOf(font) & 0xFFFF));
  bChanged_ = true;
}

void SubtitleViewController::clickChangedColorBtn() {
  // Just opens the panel, passing this widget's rectangle in screen coordinates. Applying a colour
  // is the work of changeColor.
  FontColorPanels::showColorPanel(swatchColor(), window(), QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void SubtitleViewController::changeColor(const QColor& color) {
  IM_EffectPlayer* e = engine();
  if (!e || !color.isValid()) return;
  // A colour may arrive in another model such as HSV. It is converted once, so the swatch and the
  // engine get the same RGB value.
  const QColor rgb = color.toRgb();
  setSwatchColor(rgb);
  e->setExternalSubtitleFontColor(rgb);
  bChanged_ = true;
}

// ---- size ------------------------------------------------------------------------------------

void SubtitleViewController::clickIncFontSize() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  // Starts from the item's size and not from the field, so half-typed text plays no part. Repeated
  // clicks add up as long as the engine stores the size it is sent in the item.
  const int size = it->externalSubtitleFontSize();
  if (size < kMaxFontSize) {
    showFontSize(size + 1);
    e->setExternalSubtitleFontSize(size + 1);
  }
  bChanged_ = true;
}

void SubtitleViewController::clickRedFontSize() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  const int size = it->externalSubtitleFontSize();
  // The smallest size that may still shrink is kMinFontSize + 1, so the result never falls below
  // kMinFontSize.
  if (size >= kMinFontSize + 1) {
    showFontSize(size - 1);
    e->setExternalSubtitleFontSize(size - 1);
  }
  bChanged_ = true;
}

void SubtitleViewController::controlTextDidChange(QLineEdit* field) {
  if (field != editFontSize_) return;
  IM_EffectPlayer* e = engine();
  if (!item() || !e) return;
  bool ok = false;
  int size = field->text().toInt(&ok);
  // Text that is no number or too small is left standing and not sent. While 24 is typed the field
  // first holds 2, and correcting that at once would keep the user from adding the second digit.
  if (!ok || size < kMinFontSize) return;
  // Too large a number cannot become valid by more typing, so it is replaced by the maximum right
  // away and that is sent.
  if (size > kMaxFontSize) {
    size = kMaxFontSize;
    showFontSize(size);
  }
  e->setExternalSubtitleFontSize(size);
  bChanged_ = true;
}

void SubtitleViewController::controlTextDidEndEditing(QLineEdit* field) {
  if (field != editFontSize_) return;
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  bool ok = false;
  const int size = field->text().toInt(&ok);
  // Typing is over, so an empty or out-of-range field is no longer tolerated: it goes back to the
  // item's size and nothing is sent.
  if (!ok || size < kMinFontSize || size > kMaxFontSize) {
    showFontSize(it->externalSubtitleFontSize());
    return;
  }
  if (size == it->externalSubtitleFontSize()) return;  // already sent while typing
  e->setExternalSubtitleFontSize(size);
  bChanged_ = true;
}

// ---- transparency and position
// --------------------------------------------------------------------

void SubtitleViewController::clickSubtitleTranSlider() {
  // Done before the checks, so the label follows the slider even when there is no player or item.
  updateTransparencyLabel();
  IM_EffectPlayer* e = engine();
  if (!e || !item()) return;
  e->setExternalSubtitleTrans(sldTranPercent_->value());
  bChanged_ = true;
}

void SubtitleViewController::clickSubtitlePostionSlider() {
  updatePositionLabel();
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  // Set on the item before the engine gets the position. clickReset keeps the same order.
  it->setUseCustomSubPos(true);
  // Slider 50 becomes 0.5. resetSubtitleFont multiplies by the same 100 on the way back, so the
  // two factors must be changed together.
  const float yPercent = float(sldPostPercent_->value()) / 100.0f;
  IM_Logger::share().info("------------------------------- yPercent is : %f", double(yPercent));
  e->setExternalSubtitleVerticalPositionPercent(yPercent);
  bChanged_ = true;
}

// The four mouse states get the same slice, so the button's look changes with the selection and
// not with hovering or pressing.
void SubtitleViewController::setSegmentButton(MGHoverButton* button, bool selected) {
  button->setDrawMode(kHoverDrawNinePart);
  button->setImageName(QStringLiteral("window"));
  const QString slice = positionSliceName(button->tag(), selected);
  if (slice.isEmpty()) return;
  button->setNormalSliceName(slice);
  button->setHoverSliceName(slice);
  button->setDownSliceName(slice);
  button->setDisableSliceName(slice);
}

// Makes the three buttons act as one group: each is redrawn, and the one passed in is marked. This
// is looks alone; clickBtnPostion does the sending.
void SubtitleViewController::changeSelectedPostion(MGHoverButton* button) {
  for (MGHoverButton* b : {btnHigPostion_, btnMidPostion_, btnLowPostion_})
    setSegmentButton(b, b == button);
  selectedPosition_ = button;
}

void SubtitleViewController::clickBtnPostion(MGHoverButton* button) {
  if (!button) return;
  changeSelectedPostion(button);
  {
    const QSignalBlocker block(sldPostPercent_);
    // Top, middle and bottom stand for 0, 50 and 100. The signal is blocked and the handler called
    // directly below, so it runs exactly once, even when the slider already has that value and
    // would send no signal.
    sldPostPercent_->setValue(button->tag() == 0 ? 0 : button->tag() == 1 ? 50 : 100);
  }
  clickSubtitlePostionSlider();
}

// ---- reset and search
// ----------------------------------------------------------------------------

void SubtitleViewController::clickReset() {
  const IM_MediaItemPtr it = item();
  IM_EffectPlayer* e = engine();
  if (!it || !e) return;
  if (subtitleLoader_) {
    // The pull-down takes over the manager's selected item just when it shows the manager's own
    // menu, since the item belongs to that menu.
    subtitleLoader_->setNoSubTitleEx();
    // The pull-down shows the choice the manager now marks.
    if (subtitleLoader_->selectedItem() &&
        popBtnSubtitle_->cmmenu() == subtitleLoader_->subTitleMenu())
      popBtnSubtitle_->setSelectedItem(subtitleLoader_->selectedItem());
  }
  {
    // The slider is moved silently and the zero is sent to the engine directly, so the slider's
    // handler does not send it a second time.
    const QSignalBlocker block(sldTranPercent_);
    sldTranPercent_->setValue(0);
  }
  updateTransparencyLabel();
  e->setExternalSubtitleTrans(0);
  {
    const QSignalBlocker block(sldPostPercent_);
    sldPostPercent_->setValue(100);
  }
  updatePositionLabel();
  it->setUseCustomSubPos(true);
  // The engine resets the position by its own call here. The 100 set on the slider is for display
  // and is not sent as a fraction.
  e->resetExternelSubtitleYPosition();
  bChanged_ = true;
}

void SubtitleViewController::clickSearchBtn() {
  const QUrl url(QString::fromLatin1(kSearchSiteURL), QUrl::StrictMode);
  // Strict parsing rejects a malformed address, but text without a scheme can still parse as a
  // valid relative URL, so the scheme is tested as well.
  if (!url.isValid() || url.scheme().isEmpty()) {
    IM_Logger::share().error("Invalid LivechatURL");
    return;
  }
  platform::Workspace::openURL(url);
}
