/*
 * Runs the encoding settings window on a private copy of the caller's record. setFormatItem comes
 * before runModal: it copies the record, decides which groups show and fills the pull-downs from
 * the lists the format gives for that record. A menu choice is written into the copy by
 * changedPopUpButtonSeletedItem, and a new listed value also rebuilds the lists, since one setting
 * can change what the others offer. Typed values are read from their boxes before such a rebuild
 * and when the window finishes. The run ends with kStopCode or kAbortCode, which tells the caller
 * whether to take the copy.
 */
#include "EncSettingWindowCtl.h"

#include "ApplicationMainWindow.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CFFloatFormatter.h"
#include "CFIntegerFormatter.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CodecFourCC.h"
#include "DAZBox.h"
#include "DAZGaCollectManager.h"
#include "DialogPlacement.h"
#include "EncodeParamAuto.h"
#include "FormatCategory.h"
#include "FormatItemFormatSelector.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "ProfileLevelWndCtl.h"
#include "QuestionMaskWndCtl.h"
#include "StringNumberValues.h"
#include "UserDefaults.h"
#include "VuvavadorFunctions.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>

#include <cstddef>
#include <cstring>
#include <exception>

// Set in the user defaults once the help popup has been scheduled, so that it opens by itself only
// the first time.
const QString EncSettingWindowCtl::kSettingTipPopedKey = QStringLiteral("settingTipPoped");

namespace {

// Layout of the window, in points (the window's own coordinates, top-down).
constexpr int kTopGap = 6;
// Heights of the stacked groups; layoutWindow adds them up from the top and skips a hidden quality
// or video group.
constexpr int kTitleGroupHeight = 58;
constexpr int kQualityGroupHeight = 80;
constexpr int kVideoGroupHeight = 143;
constexpr int kAudioGroupHeight = 147;
constexpr int kBottomBarHeight = 56;
constexpr int kGroupTitleOffset = 42;
constexpr int kRowPitch = 28;
constexpr int kRowHeight = 24;
// Columns inside a group's content view.
constexpr int kLabelX = 0;
constexpr int kLabelWidth = 105;
constexpr int kPopUpX = 112;
constexpr int kPopUpWidth = 170;
constexpr int kRightLabelX = 290;
constexpr int kRightLabelWidth = 76;
constexpr int kRightPopUpX = 372;
constexpr int kRightPopUpWidth = 150;
constexpr int kCustomX = 532;   // the boxes that need the wide window

// Every field of the record up to the end of bEncodeDVDVideo.
constexpr std::size_t kRecordFieldsSize =
    offsetof(tagEncodeParamFields, bEncodeDVDVideo) + sizeof(tagEncodeParamFields::bEncodeDVDVideo);

QString L(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }
QString smartFitTitle() { return L("Smart Fit"); }
QString customTitle() { return L("Custom"); }

QColor labelColor() { return dialogLabelColor(); }

QFont systemFont(int pixelSize) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  return f;
}

// Row 0 starts at 2 and row 3 at 2 + 3 * 28 = 86; a row is 24 high, which leaves 4 points between
// rows.
int rowY(int row) { return 2 + row * kRowPitch; }

QLabel* makeCaption(QWidget* parent, const QString& text, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(systemFont(12));
  label->setToolTip(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

MGPullDownButton* makePullDown(QWidget* parent, const char* name) {
  auto* button = new MGPullDownButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(systemFont(12));
  button->cell()->setFont(systemFont(12));
  button->setCmmenu(std::make_shared<CMMenu>());
  return button;
}

// The field starts hidden; setBoxShown brings it up when a custom value is to be typed.
QLineEdit* makeField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setFont(systemFont(12));
  field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field->hide();
  return field;
}

QLabel* makeUnit(QWidget* parent, const QString& text, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(systemFont(12));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->hide();
  return label;
}

// Sets both roles, because labels paint their text with WindowText while edit fields use Text.
void setTextColor(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  w->setPalette(p);
}

// The text of a number as a field shows it ("29.97", "1500").
QString fieldText(double value) { return CFIntegerFormatter::stringValueOfObject(QVariant(float(value))); }

// The value a formatter gives for a field's text (invalid for none).
template <typename Formatter>
QVariant fieldValue(const Formatter* formatter, const QLineEdit* field) {
  // Stays invalid when there is no value; the callers then read 0, which is below each minimum
  // they test, so a blank field leaves the record alone.
  QVariant v;
  if (formatter && field) formatter->getObjectValue(&v, field->text());
  return v;
}

// The encoders of a value list, in menu order.
QList<QPair<QString, QString>> encoderPairs(const QVariant& list) {
  // The first of each pair is the FourCC text, the second the name shown in the menu.
  QList<QPair<QString, QString>> out;
  for (const QVariant& entry : list.toList()) {
    const QVariantMap m = entry.toMap();
    out.append({m.value(QStringLiteral("fourcc")).toString(), m.value(QStringLiteral("name")).toString()});
  }
  return out;
}

QStringList encoderNames(const QList<QPair<QString, QString>>& encoders) {
  QStringList names;
  for (const auto& e : encoders) names << e.second;
  return names;
}

}  // namespace

// ---- class-wide title bar -------------------------------------------------------------

namespace {
int& sharedTitleBarHeight() {
  // -1 until the first window has measured its title bar; later windows reuse that height.
  static int height = -1;
  return height;
}
}  // namespace

int EncSettingWindowCtl::titleBarHeight() { return sharedTitleBarHeight(); }

int EncSettingWindowCtl::windowHeightForContentHeight(int contentHeight) {
  const int bar = sharedTitleBarHeight();
  // An unmeasured bar adds nothing: a content height of 500 gives 500, and 522 once a bar of 22 is
  // known.
  return contentHeight + (bar > 0 ? bar : 0);
}

// ---- loading ----------------------------------------------------------------------

EncSettingWindowCtl::EncSettingWindowCtl(QWidget* parent)
    : QDialog(parent), pEncodeParam_(std::make_unique<tagEncodeParamEx>()) {
  // Clears the whole object, including the part after bEncodeDVDVideo that the partial copy in
  // setFormatItem does not reach.
  std::memset(static_cast<void*>(pEncodeParam_.get()), 0, sizeof(tagEncodeParamEx));
  setObjectName(QStringLiteral("EncSettingWnd"));
  buildWindow();
  try {
    // The widgets already exist at this point, so a failure while styling them is logged and the
    // window can still be used.
    setupTheme();
  } catch (const std::exception& e) {
    IM_Logger::share().error("Exception raised when setup theme in encsettingwnd : %s", e.what());
  }
  // Measured once for all windows, and only after setupTheme, where the title strip is added.
  if (sharedTitleBarHeight() < 0) sharedTitleBarHeight() = int(heightOfTitleBar(this));
  nFrameHeight_ = windowHeightForContentHeight(kContentHeight);
  // Maps the localized titles of the channel menu to channel counts, so that a chosen title can be
  // turned back into a number.
  dicAudioChannels_.insert(L("Mono"), QStringLiteral("1"));
  dicAudioChannels_.insert(L("Stereo"), QStringLiteral("2"));
  dicAudioChannels_.insert(L("5.1 Surround"), QStringLiteral("6"));
  setFixedSize(kNarrowWidth, nFrameHeight_);
  layoutWindow();
  windowDidLoad();
}

EncSettingWindowCtl::~EncSettingWindowCtl() = default;

void EncSettingWindowCtl::buildWindow() {
  titleBarView_ = new BackgroundView(this);
  titleBarView_->setObjectName(QStringLiteral("titleBarView"));
  // Created without a parent; setUpDialogChrome later puts it on the title strip.
  lblTitle_ = new QLabel;
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));

  // Title.
  boxTitle_ = new DAZBox(this);
  boxTitle_->setObjectName(QStringLiteral("boxTitle"));
  edtTitle_ = new QLineEdit(boxTitle_->contentView());
  edtTitle_->setObjectName(QStringLiteral("edtTitle"));
  edtTitle_->setFont(systemFont(13));
  edtTitle_->setGeometry(kGroupTitleOffset - 5, 4, 470, 26);

  // Quality.
  boxQuality_ = new DAZBox(this);
  boxQuality_->setObjectName(QStringLiteral("boxQuality"));
  auto quality = [this](int tag, const char* name, int x) {
    auto* b = new MGHoverButton(boxQuality_->contentView());
    b->setObjectName(QString::fromLatin1(name));
    b->setTag(tag);
    b->setFont(systemFont(12));
    b->setGeometry(x, 8, 110, 28);
    // The three buttons share one handler, which tells them apart by their tags.
    b->setAction([this](QObject* sender) { clickBtnQuality(sender); });
    return b;
  };
  btnHighQuality_ = quality(kHighQuality, "btnHighQuality", 100);
  btnCustomized_ = quality(kCustomQuality, "btnCustomized", 210);
  btnSmallSize_ = quality(kSmallSize, "btnSmallSize", 320);

  // Video.
  boxVideo_ = new DAZBox(this);
  boxVideo_->setObjectName(QStringLiteral("boxVideo"));
  QWidget* v = boxVideo_->contentView();
  lblVideoEncodec_ = makeCaption(v, L("Encoder:"), "lblVideoEncodec");
  pdbVideoEncoder_ = makePullDown(v, "pdbVideoEncoder");
  lblVideoResolution_ = makeCaption(v, L("Resolution:"), "lblVideoResolution");
  pdbVideoResolution_ = makePullDown(v, "pdbVideoResolution");
  lblVideoFrameRate_ = makeCaption(v, L("Frame Rate:"), "lblVideoFrameRate");
  pdbVideoFrameRate_ = makePullDown(v, "pdbVideoFrameRate");
  lblVideoBitRate_ = makeCaption(v, L("Bit Rate:"), "lblVideoBitRate");
  pdbVideoBitRate_ = makePullDown(v, "pdbVideoBitRate");
  lblProfile_ = makeCaption(v, L("Profile:"), "lblProfile");
  lblLevel_ = makeCaption(v, L("Level:"), "lblLevel");
  // Goes through the setter, which also replaces the empty menu with the fixed profile entries.
  setPdbProfile(makePullDown(v, "pdbProfile"));
  setPdbLevel(makePullDown(v, "pdbLevel"));
  btnVEncAdvanced_ = new MGHoverButton(v);
  btnVEncAdvanced_->setObjectName(QStringLiteral("btnVEncAdvanced"));
  btnVEncAdvanced_->setTitle(L("Advanced"));
  btnVEncAdvanced_->setButtonDisplayType(4);
  btnVEncAdvanced_->setAction([this](QObject* sender) { clickBtnAdvanced(sender); });
  btnVEncAdvanced_->hide();
  const int rows[] = {0, 1, 2, 3};
  QLabel* videoLabels[] = {lblVideoEncodec_, lblVideoResolution_, lblVideoFrameRate_, lblVideoBitRate_};
  MGPullDownButton* videoPopUps[] = {pdbVideoEncoder_, pdbVideoResolution_, pdbVideoFrameRate_, pdbVideoBitRate_};
  for (int row : rows) {
    videoLabels[row]->setGeometry(kLabelX, rowY(row), kLabelWidth, kRowHeight);
    videoPopUps[row]->setGeometry(kPopUpX, rowY(row), kPopUpWidth, kRowHeight);
  }
  lblProfile_->setGeometry(kRightLabelX, rowY(0), kRightLabelWidth, kRowHeight);
  pdbProfile_->setGeometry(kRightPopUpX, rowY(0), kRightPopUpWidth, kRowHeight);
  lblLevel_->setGeometry(kRightLabelX, rowY(1), kRightLabelWidth, kRowHeight);
  pdbLevel_->setGeometry(kRightPopUpX, rowY(1), kRightPopUpWidth, kRowHeight);
  btnVEncAdvanced_->setGeometry(kRightPopUpX, rowY(3), 100, kRowHeight);
  // Custom boxes of the video group.
  widthTextField_ = makeField(v, "widthTextField");
  widthTextField_->setGeometry(kCustomX, rowY(1), 42, kRowHeight);
  resolutionLable_ = makeUnit(v, QStringLiteral("*"), "resolutionLable");
  // makeUnit aligns to the left, but the asterisk has to stand centred between the two fields.
  resolutionLable_->setAlignment(Qt::AlignCenter);
  resolutionLable_->setGeometry(kCustomX + 43, rowY(1), 12, kRowHeight);
  heightTextField_ = makeField(v, "heightTextField");
  heightTextField_->setGeometry(kCustomX + 56, rowY(1), 42, kRowHeight);
  frameRateTextField_ = makeField(v, "frameRateTextField");
  // This box uses the free right-hand column, so unlike the boxes at kCustomX it does not need the
  // wide window.
  frameRateTextField_->setGeometry(kRightPopUpX, rowY(2), 62, kRowHeight);
  frameRateLable_ = makeUnit(v, L("fps"), "frameRateLable");
  frameRateLable_->setGeometry(kRightPopUpX + 66, rowY(2), 40, kRowHeight);
  VideoBitrateTextField_ = makeField(v, "VideoBitrateTextField");
  VideoBitrateTextField_->setGeometry(kCustomX, rowY(3), 62, kRowHeight);
  videoBitrateLable_ = makeUnit(v, L("kbps"), "videoBitrateLable");
  videoBitrateLable_->setGeometry(kCustomX + 65, rowY(3), 36, kRowHeight);

  // Audio.
  boxAudio_ = new DAZBox(this);
  boxAudio_->setObjectName(QStringLiteral("boxAudio"));
  // A child of the box rather than of its content view: disabling the group's controls leaves it
  // usable, so audio can be switched on again.
  enableAudioCheckBtn_ = new MGCheckButton(boxAudio_);
  enableAudioCheckBtn_->setObjectName(QStringLiteral("enableAudioCheckBtn"));
  enableAudioCheckBtn_->setFont(systemFont(12));
  enableAudioCheckBtn_->setAction([this](QObject* sender) { clickEnableAudioBtn(sender); });
  QWidget* a = boxAudio_->contentView();
  lblAudioEncoder_ = makeCaption(a, L("Encoder:"), "lblAudioEncoder");
  pdbAudioEncoder_ = makePullDown(a, "pdbAudioEncoder");
  lblAudioChannels_ = makeCaption(a, L("Channel:"), "lblAudioChannels");
  pdbAudioChannels_ = makePullDown(a, "pdbAudioChannels");
  lblAudioSampleRate_ = makeCaption(a, L("Sample Rate:"), "lblAudioSampleRate");
  pdbAudioSampleRate_ = makePullDown(a, "pdbAudioSampleRate");
  lblAudioBitRate_ = makeCaption(a, L("Bit Rate:"), "lblAudioBitRate");
  pdbAudioBitRate_ = makePullDown(a, "pdbAudioBitRate");
  QLabel* audioLabels[] = {lblAudioEncoder_, lblAudioChannels_, lblAudioSampleRate_, lblAudioBitRate_};
  MGPullDownButton* audioPopUps[] = {pdbAudioEncoder_, pdbAudioChannels_, pdbAudioSampleRate_, pdbAudioBitRate_};
  for (int row : rows) {
    audioLabels[row]->setGeometry(kLabelX, rowY(row), kLabelWidth, kRowHeight);
    audioPopUps[row]->setGeometry(kPopUpX, rowY(row), kPopUpWidth, kRowHeight);
  }
  audioBitrateTextField_ = makeField(a, "audioBitrateTextField");
  audioBitrateTextField_->setGeometry(kCustomX, rowY(3), 62, kRowHeight);
  audioBitrateLable_ = makeUnit(a, L("kbps"), "audioBitrateLable");
  audioBitrateLable_->setGeometry(kCustomX + 65, rowY(3), 36, kRowHeight);

  // Formatters, bounds set when a format is set.
  widthFormatter_ = new CFIntegerFormatter(widthTextField_);
  heightFormatter_ = new CFIntegerFormatter(heightTextField_);
  frameRateFormatter_ = new CFFloatFormatter(frameRateTextField_);
  videoBitrateFormatter_ = new CFIntegerFormatter(VideoBitrateTextField_);
  audioBitrateFormatter_ = new CFIntegerFormatter(audioBitrateTextField_);

  // Button bar.
  bottomBox_ = new QWidget(this);
  bottomBox_->setObjectName(QStringLiteral("bottomBox"));
  auto button = [this](const char* name, SkinAction action) {
    auto* b = new MGHoverButton(bottomBox_);
    b->setObjectName(QString::fromLatin1(name));
    b->setAction(std::move(action));
    return b;
  };
  btnQuestion_ = button("btnQuestion", [this](QObject* s) { clickQuestion(s); });
  btnDefault_ = button("btnDefault", [this](QObject* s) { clickBtnDefault(s); });
  btnCreateCustom_ = button("btnCreateCustom", [this](QObject* s) { clickCustom(s); });
  btnCancel_ = button("btnCancel", [this](QObject* s) { clickBtnCancel(s); });
  btnOK_ = button("btnOK", [this](QObject* s) { clickBtnOK(s); });
}

void EncSettingWindowCtl::setPdbProfile(MGPullDownButton* button) {
  pdbProfile_ = button;
  auto menu = std::make_shared<CMMenu>();
  // The tags are the values kept in dwProfile, 0 for Auto and otherwise the H.264 profile_idc.
  // configDefaultSetting selects by tag and saveCustomValueToEncParam writes the tag back, so a
  // new entry needs the right tag and nothing else.
  menu->addItemWithTitleTag(QStringLiteral("Auto"), 0);
  menu->addItemWithTitleTag(QStringLiteral("Baseline"), 66);
  menu->addItemWithTitleTag(QStringLiteral("Main"), 77);
  menu->addItemWithTitleTag(QStringLiteral("High"), 100);
  button->setCmmenu(menu);
}

void EncSettingWindowCtl::setPdbLevel(MGPullDownButton* button) {
  pdbLevel_ = button;
  auto menu = std::make_shared<CMMenu>();
  // A tag is ten times the level, as in H.264's level_idc: 4.1 is 41. Auto is 0.
  const QList<QPair<const char*, int>> levels = {{"Auto", 0}, {"3", 30},   {"3.1", 31}, {"4", 40},
                                                {"4.1", 41},  {"4.2", 42}, {"5", 50},   {"5.1", 51}};
  for (const auto& [title, tag] : levels) menu->addItemWithTitleTag(QString::fromLatin1(title), tag);
  button->setCmmenu(menu);
}

// Runs once, from the constructor. A second run would shift the outer quality buttons again, as
// they are moved relative to where they stand.
void EncSettingWindowCtl::setupTheme() {
  // Window, title strip.
  lblTitle_->setText(L("Create Custom"));
  setWindowTitle(lblTitle_->text());
  setUpDialogChrome(this, titleBarView_, lblTitle_);
  titleBarView_->setBoundsToMask(1);

  // Groups.
  const QColor grid = QColor(230, 230, 230);   // the desktop's grid colour
  for (DAZBox* box : {boxTitle_, boxQuality_, boxVideo_, boxAudio_}) {
    box->setDrawOption(DAZBox::kDrawBaseline);
    box->setBaselineColor(grid);
    box->setTitleFont(systemFont(13));
  }
  for (DAZBox* box : {boxTitle_, boxQuality_, boxVideo_}) {
    box->setTitleColor(labelColor());
    box->setTitleOffset(kGroupTitleOffset);
  }
  boxAudio_->setTitleColor(labelColor());
  boxAudio_->setTitleOffset(kGroupTitleOffset);
  bottomBox_->setAutoFillBackground(true);
  QPalette white = bottomBox_->palette();
  white.setColor(QPalette::Window, Qt::white);
  bottomBox_->setPalette(white);
  // The three quality buttons join.
  btnHighQuality_->move(btnHighQuality_->pos() + QPoint(1, 0));
  btnSmallSize_->move(btnSmallSize_->pos() - QPoint(1, 0));

  // Texts inside the video and audio groups.
  for (DAZBox* box : {boxVideo_, boxAudio_}) {
    // Edit fields are neither labels nor pull-downs, so they keep their default text colour.
    for (QObject* child : box->contentView()->children()) {
      if (auto* label = qobject_cast<QLabel*>(child)) setTextColor(label, labelColor());
      if (auto* popUp = qobject_cast<MGPullDownButton*>(child)) popUp->setTitleColor(labelColor());
    }
  }

  // Buttons.
  btnDefault_->setButtonDisplayType(4);
  btnCancel_->setButtonDisplayType(4);
  btnCreateCustom_->setButtonDisplayType(5);
  btnOK_->setButtonDisplayType(5);
  btnQuestion_->setDrawMode(kHoverDrawWhole);
  btnQuestion_->setImageName(QStringLiteral("MainSlice"));
  btnQuestion_->setNormalSliceName(QStringLiteral("Slice-Question"));
  btnQuestion_->setHoverSliceName(QStringLiteral("Slice-Question"));
  btnQuestion_->setDownSliceName(QStringLiteral("Slice-QuestionAlt"));
  btnQuestion_->setDisableSliceName(QStringLiteral("Slice-Question"));
  btnQuestion_->setToolTip(L("Help"));

  // Captions.
  boxTitle_->setTitle(L("Title"));
  boxQuality_->setTitle(L("Quality"));
  btnHighQuality_->setTitle(L("High Quality"));
  btnCustomized_->setTitle(L("Custom"));
  btnSmallSize_->setTitle(L("Small Size"));
  boxVideo_->setTitle(L("Video"));
  btnDefault_->setTitle(L("Default"));
  btnCreateCustom_->setTitle(L("Create"));
  btnCancel_->setTitle(L("Cancel"));
  btnOK_->setTitle(L("OK"));
  // No segment is chosen yet; clickBtnQuality marks one when a format that offers the quality
  // group is set.
  for (MGHoverButton* b : {btnHighQuality_, btnCustomized_, btnSmallSize_}) setSegmentButton(b, 0);
}

void EncSettingWindowCtl::windowDidLoad() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey(kSettingTipPopedKey)) return;
  // The second's delay normally lets the modal run begin before the popup opens. With this window
  // as the context object, the timer is dropped if the window is destroyed first.
  QTimer::singleShot(1000, this, [this] { clickQuestion(nullptr); });
  defaults.setBool(true, kSettingTipPopedKey);
  defaults.synchronize();
}

// Stacks the groups from the title bar down and pins the button bar to the bottom edge. It tests
// isHidden rather than isVisible because it also runs before the window is shown, when isVisible
// is false for all children.
void EncSettingWindowCtl::layoutWindow() {
  const int w = width();
  const int top = int(heightOfTitleBar(this));
  int y = top + kTopGap;
  boxTitle_->setGeometry(0, y, w, kTitleGroupHeight);
  y += kTitleGroupHeight;
  if (!boxQuality_->isHidden()) {
    boxQuality_->setGeometry(0, y, w, kQualityGroupHeight);
    y += kQualityGroupHeight;
  }
  if (!boxVideo_->isHidden()) {
    boxVideo_->setGeometry(0, y, w, kVideoGroupHeight);
    y += kVideoGroupHeight;
  }
  // Placed without a test, because the audio group is the one below the title that is never
  // hidden.
  boxAudio_->setGeometry(0, y, w, kAudioGroupHeight);
  const int band = int(boxAudio_->titleBandHeight());
  // The check box lies in the audio group's title band; a band of 16 still gives it a height of
  // 18.
  enableAudioCheckBtn_->setGeometry(kGroupTitleOffset - 4, 0, 160, std::max(band, 18));

  bottomBox_->setGeometry(0, height() - kBottomBarHeight, w, kBottomBarHeight);
  const int by = (kBottomBarHeight - 28) / 2;
  btnQuestion_->setGeometry(16, (kBottomBarHeight - 18) / 2, 18, 18);
  btnDefault_->setGeometry(44, by, 84, 28);
  // Counted from the right edge, with buttons 84 wide and gaps of 10: in a window 600 wide, OK
  // starts at 500, Cancel at 406 and Create at 312.
  btnOK_->setGeometry(w - 16 - 84, by, 84, 28);
  btnCancel_->setGeometry(w - 16 - 2 * 84 - 10, by, 84, 28);
  btnCreateCustom_->setGeometry(w - 16 - 3 * 84 - 20, by, 84, 28);
}

void EncSettingWindowCtl::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutWindow();
}

// Sets the limits of the typed values. They depend on the format, so setFormatItem calls this each
// time, after it has stored the new format.
void EncSettingWindowCtl::attachFormatters() {
  const FormatItem* f = pFormatItem_.get();
  const bool bigFrames = f && (f->isQuickTimeFormat() || f->isVR() || isOpen4K(*f));
  // The lower bounds 128, 96, 1 and 64 appear again in saveCustomValueToEncParam; change both
  // places together, or values accepted here are dropped there.
  widthFormatter_->setMinMumValue(128);
  widthFormatter_->setMaxMumValue(bigFrames ? 4096 : 2000);
  int maxHeight = 2000;
  // The later test wins: a format that is both QuickTime and VR may be 4096 high, but one that
  // also passes isOpen4K is back at 3072.
  if (f && f->isQuickTimeFormat()) maxHeight = 3072;
  if (f && f->isVR()) maxHeight = 4096;
  if (f && isOpen4K(*f)) maxHeight = 3072;
  heightFormatter_->setMinMumValue(96);
  heightFormatter_->setMaxMumValue(maxHeight);
  frameRateFormatter_->setMinMumFloatValue(1.0f);
  frameRateFormatter_->setMaxMumFloatValue(60.0f);
  videoBitrateFormatter_->setMinMumValue(64);
  videoBitrateFormatter_->setMaxMumValue(128000);
  audioBitrateFormatter_->setMinMumValue(64);
  audioBitrateFormatter_->setMaxMumValue(128000);
  widthTextField_->setValidator(widthFormatter_);
  heightTextField_->setValidator(heightFormatter_);
  frameRateTextField_->setValidator(frameRateFormatter_);
  VideoBitrateTextField_->setValidator(videoBitrateFormatter_);
  audioBitrateTextField_->setValidator(audioBitrateFormatter_);
}

// ---- opening ----------------------------------------------------------------------

void EncSettingWindowCtl::setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) {
  if (!item || !param) return;
  pFormatItem_ = item;
  // The window edits this copy, so the caller's record changes only if the caller copies the
  // result back.
  std::memcpy(static_cast<void*>(pEncodeParam_.get()), static_cast<const void*>(param), kRecordFieldsSize);

  contentHeight_ = kContentHeight;
  attachFormatters();

  const bool noVideo = pEncodeParam_->bVideoDisable != 0;
  // An audio-only format loses the video group, and its audio cannot be switched off: the check
  // box gives way to a plain title.
  if (noVideo) {
    contentHeight_ = kAudioOnlyContentHeight;
    boxVideo_->hide();
    boxAudio_->setTitle(L("Audio"));
    enableAudioCheckBtn_->hide();
  } else {
    boxVideo_->show();
    boxAudio_->setTitle(QString(QLatin1String("")));
    enableAudioCheckBtn_->show();
    enableAudioCheckBtn_->setTitle(L("Audio"));
    enableAudioCheckBtn_->setTextColor(QColor::fromRgbF(0.498f, 0.498f, 0.498f));
  }
  const bool audioOn = pEncodeParam_->bAudioDisable == 0;
  // The check box has to match the record before anything is saved, because
  // saveCustomValueToEncParam derives bAudioDisable from it, and clickBtnQuality below can already
  // lead there.
  enableAudioCheckBtn_->setState(audioOn ? 1 : 0);
  boxAudio_->setGroupControlsEabled(audioOn);

  if (item->isCustomFormat()) {
    btnCreateCustom_->setTitle(L("Save"));
    boxQuality_->hide();
    setTitleForFormatItem(item);
    setWindowSettingForFormatItem(false, true);
  } else {
    btnCreateCustom_->setTitle(L("Create"));
    if (noVideo) {
      boxQuality_->hide();
      setTitleForFormatItem(item);
      setWindowSettingForFormatItem(false, true);
    } else {
      boxQuality_->show();
      contentHeight_ = kQualityContentHeight;
      setTitleForFormatItem(item);
      setWindowSettingForFormatItem(false, true);
      // Presets the format's own video bit rate. It must follow the refresh above, because it
      // looks the rate up in the filled pull-down.
      clickBtnQuality(btnCustomized_);
    }
  }
  // Taken only now, after the branches above have settled on the plain, audio-only or quality
  // height.
  nFrameHeight_ = windowHeightForContentHeight(contentHeight_);

  // Centred on the application's main window.
  QWidget* main = applicationMainWindow();
  if (main == this) main = nullptr;
  QRectF mainFrame = main ? windowFrame(main) : QRectF();
  // Without another main window, or with one whose frame is empty, the screen serves as the area
  // to centre on.
  if (mainFrame.isEmpty()) mainFrame = mainScreenFrame();
  // A main frame 1000 wide at x 200 and a window 600 wide put the left edge at 200 + 400 / 2 =
  // 400.
  const QRectF frame(mainFrame.x() + (mainFrame.width() - width()) / 2,
                     mainFrame.y() + (mainFrame.height() - nFrameHeight_) / 2, width(), nFrameHeight_);
  setFixedSize(width(), nFrameHeight_);
  setWindowFrame(this, frame);
  layoutWindow();
  // A last refresh with the frame in place: it puts all custom boxes away and brings back those
  // whose values are not in the lists.
  setWindowSettingForFormatItem(false, true);
}

QString EncSettingWindowCtl::title() const { return QString(edtTitle_->text()); }

QRect EncSettingWindowCtl::frame() const { return geometry(); }

// Proposes a title: a custom format keeps its own, any other gets its category's title with
// "-custom" and a number.
void EncSettingWindowCtl::setTitleForFormatItem(const FormatItemPtr& item) {
  if (!item) return;
  const FormatCategoryPtr category = item->category();
  if (!category) return;
  if (item->isCustomFormat()) {
    edtTitle_->setText(item->title());
    return;
  }
  const QString prefix = category->title() + QStringLiteral("-custom");
  int n = 0;
  for (const FormatItemPtr& child : category->formatItems()) {
    if (!child || !child->isCustomFormat() || !child->title().startsWith(prefix)) continue;
    // Goes one past the highest number in use and does not fill gaps: with "X-custom0" and
    // "X-custom3" in the category the result is "X-custom4", and with none it is "X-custom0".
    n = std::max(n, stringIntValue(child->title().mid(prefix.size())) + 1);
  }
  edtTitle_->setText(QStringLiteral("%1-custom%2").arg(category->title()).arg(n));
}

// ---- refreshing -------------------------------------------------------------------

QList<MGPullDownButton*> EncSettingWindowCtl::valueLists() const {
  return {pdbVideoEncoder_,  pdbVideoResolution_, pdbVideoFrameRate_, pdbVideoBitRate_,
          pdbAudioEncoder_,  pdbAudioSampleRate_, pdbAudioBitRate_,   pdbAudioChannels_};
}

// Rebuilds the pull-downs from the record. useDefaults first overwrites the record with the
// format's defaults; resetCustom puts away and empties the custom boxes. The refresh after a menu
// choice passes false for both, since it must keep the record and the open boxes.
void EncSettingWindowCtl::setWindowSettingForFormatItem(bool useDefaults, bool resetCustom) {
  if (!pFormatItem_) return;
  if (resetCustom) {
    // The flags must fall together with the widgets, because anyWideningBoxShown decides the
    // window width from them. The width itself is settled later, through configDefaultSetting.
    blShowResolutionInput_ = blShowFrameRateInput_ = blShowVideoBitrateInput_ = blShowAudioBitrateInput_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{widthTextField_, heightTextField_, resolutionLable_,
                                                       frameRateTextField_, frameRateLable_, VideoBitrateTextField_,
                                                       videoBitrateLable_, audioBitrateTextField_, audioBitrateLable_})
      w->hide();
    for (QLineEdit* f : {widthTextField_, heightTextField_, frameRateTextField_, VideoBitrateTextField_,
                         audioBitrateTextField_})
      f->clear();
  }
  if (useDefaults) pFormatItem_->getDefaultSettings(pEncodeParam_.get());

  // Asked for after the defaults are in, since the lists depend on the record as well as on the
  // format.
  const QVariantMap lists = pFormatItem_->getSettingsListsWithEncoderParam(pEncodeParam_.get());
  // Kept because the menus show names only; the pairs lead from a chosen name back to its FourCC.
  videoEncodeDic_ = encoderPairs(lists.value(QStringLiteral("VideoEncoders")));
  audioEncodeDic_ = encoderPairs(lists.value(QStringLiteral("AudioEncoders")));

  auto strings = [&](const char* key) { return lists.value(QString::fromLatin1(key)).toStringList(); };
  auto flag = [&](const char* key) { return lists.value(QString::fromLatin1(key)).toBool(); };
  setPopUpButtonParam(pdbVideoEncoder_, encoderNames(videoEncodeDic_), false, QStringLiteral("VideoEncoders"),
                      QString());
  setPopUpButtonParam(pdbVideoResolution_, strings("Resolution"), flag("customResolution"),
                      QStringLiteral("Resolution"), QString());
  setPopUpButtonParam(pdbVideoFrameRate_, strings("FrameRate"), flag("customFrameRate"),
                      QStringLiteral("FrameRate"), QStringLiteral(" fps"));
  setPopUpButtonParam(pdbVideoBitRate_, strings("VideoBitrate"), flag("customVideoBitrate"),
                      QStringLiteral("VideoBitrate"), QStringLiteral(" kbps"));
  setPopUpButtonParam(pdbAudioEncoder_, encoderNames(audioEncodeDic_), false, QStringLiteral("AudioEncoders"),
                      QString());
  setPopUpButtonParam(pdbAudioSampleRate_, strings("SampleRate"), false, QStringLiteral("SampleRate"),
                      QStringLiteral(" Hz"));
  setPopUpButtonParam(pdbAudioBitRate_, strings("AudioBitrate"), flag("customAudioBitrate"),
                      QStringLiteral("AudioBitrate"), QStringLiteral(" kbps"));
  QStringList channels;
  // Counts become names here, and a count other than 1, 2 or 6 does not get into the menu.
  for (const QString& entry : strings("Channel")) {
    if (entry == smartFitTitle()) channels << entry;
    else if (entry == QLatin1String("1")) channels << L("Mono");
    else if (entry == QLatin1String("2")) channels << L("Stereo");
    else if (entry == QLatin1String("6")) channels << L("5.1 Surround");
  }
  setPopUpButtonParam(pdbAudioChannels_, channels, false, QStringLiteral("Channel"), QString());

  // Comes last because it selects entries by title, so the menus must already be filled.
  configDefaultSetting(lists);
}

void EncSettingWindowCtl::setPopUpButtonParam(MGPullDownButton* button, const QStringList& entries,
                                              bool offerCustom, const QString& listKey, const QString& suffix) {
  if (!button) return;
  // A list the current record offers nothing for (a lossless codec's bit
  // rates, say) leaves the pull-down empty and off rather than showing the
  // previous codec's values.
  if (entries.isEmpty()) {
    if (button->cmmenu()) button->removeAllItems();
    button->setSelectedItem(nullptr);
    button->setEnabled(false);
    return;
  }
  if (!button->cmmenu()) button->setCmmenu(std::make_shared<CMMenu>());
  button->removeAllItems();
  CMMenuPtr menu = button->cmmenu();
  const QString smart = smartFitTitle();
  // Puts a separator after Smart Fit, but only when another entry follows: "Smart Fit", "128",
  // "256" become Smart Fit, a line, 128 kbps and 256 kbps.
  bool previousWasSmart = false;
  auto handler = [this](CMMenuItem* item) { changedPopUpButtonSeletedItem(item); };
  for (const QString& entry : entries) {
    QString title;
    if (entry == smart) {
      title = entry;
    } else {
      title = suffix.isEmpty() ? entry : entry + suffix;
      if (previousWasSmart) menu->addSeparator();
    }
    previousWasSmart = entry == smart;
    // The list key travels as the entry's key equivalent; changedPopUpButtonSeletedItem reads it
    // back to learn which setting was changed.
    menu->addItemWithTitle(title, QStringLiteral("changedPopUpButtonSeletedItem:"), handler, listKey);
  }
  if (offerCustom) {
    menu->addSeparator();
    menu->addItemWithTitle(customTitle(), QStringLiteral("changedPopUpButtonSeletedItem:"), handler, listKey);
  }
  button->setEnabled(true);
}

// Compares as text, since the list holds the codes as strings. A codec that is not offered gives a
// null string.
QString EncSettingWindowCtl::videoEncoderTitle(uint32_t fourcc) const {
  const QString code = FourCCToString(fourcc);
  for (const auto& e : videoEncodeDic_)
    if (e.first == code) return e.second;
  return QString();
}

QString EncSettingWindowCtl::audioEncoderTitle(uint32_t fourcc) const {
  const QString code = FourCCToString(fourcc);
  for (const auto& e : audioEncodeDic_)
    if (e.first == code) return e.second;
  return QString();
}

bool EncSettingWindowCtl::hasH264ProfileLevel(uint32_t videoFourCC) {
  // Compares codec ids rather than codes, so each FourCC that maps to H.264 counts.
  return CodecIDFromFourCC(videoFourCC) == AV_CODEC_ID_H264;
}

// Turns the record into selections: Smart Fit for an automatic field, the listed entry where there
// is one, and otherwise Custom with its box open. It only reads the record, except for the channel
// count, which it adapts when a single entry is offered.
void EncSettingWindowCtl::configDefaultSetting(const QVariantMap& lists) {
  tagEncodeParamEx* r = pEncodeParam_.get();
  const QString smart = smartFitTitle();
  const QString custom = customTitle();

  // One setting with a custom box: Smart Fit, a listed value, or Custom.
  auto pick = [&](MGPullDownButton* button, int bit, int box, const char* key, const QString& lookup,
                  const QString& title) {
    // The automatic bit is tested first, because the number stored beside it may be a mere
    // placeholder.
    if (IsAutomaticOfEncParam(r, bit)) {
      hiddenCustomInputBox(box);
      button->selectItemWithTitle(smart);
      return;
    }
    const QStringList list = lists.value(QString::fromLatin1(key)).toStringList();
    if (list.isEmpty()) {   // nothing to choose, nothing to type
      hiddenCustomInputBox(box);
      return;
    }
    // lookup is the bare value as the list has it, title the same value as the menu shows it, for
    // example "1500" and "1500 kbps".
    if (!list.contains(lookup)) {
      // Puts the record's value into the box, so typing starts from what is currently set.
      showCustomInputBox(box, lookup);
      button->selectItemWithTitle(custom);
    } else {
      hiddenCustomInputBox(box);
      button->selectItemWithTitle(title);
    }
  };

  if (r->bVideoDisable == 0) {
    pdbVideoEncoder_->selectItemWithTitle(videoEncoderTitle(r->video.dwFourCC));
    // Needs both the format's permission and an H.264 codec. saveCustomValueToEncParam applies the
    // same test before it writes the two values, so the conditions must stay alike.
    const bool profileLevel = pFormatItem_ && pFormatItem_->hasH264ProfileLevel() &&
                              hasH264ProfileLevel(r->video.dwFourCC);
    for (QWidget* w : std::initializer_list<QWidget*>{lblProfile_, pdbProfile_, lblLevel_, pdbLevel_})
      w->setVisible(profileLevel);
    if (profileLevel) {
      const tagH264ParamEx& h = r->video.VideoParamEx.videoEx.m_h264ParamEx;
      pdbProfile_->selectItemWithTag(int(h.dwProfile));
      pdbLevel_->selectItemWithTag(int(h.dwComplexityLevel));
    }
    btnVEncAdvanced_->hide();

    const QString size = QStringLiteral("%1*%2").arg(r->video.nWidth).arg(r->video.nHeight);
    pick(pdbVideoResolution_, kEncAutoResolution, kBoxResolution, "Resolution", size, size);
    // The lookup compares text, so the list has to spell a rate as %g does: six significant digits
    // at most and no trailing zeros, as in "25" or "29.97".
    const QString rate = QString::asprintf("%g", r->video.dFrameRate);
    pick(pdbVideoFrameRate_, kEncAutoFrameRate, kBoxFrameRate, "FrameRate", rate, rate + QStringLiteral(" fps"));
    // The record counts bits per second and the lists kilobits: 1500000 is looked up as "1500".
    // The integer division drops any remainder.
    const QString vRate = QString::number(r->video.nBitrate / 1000);
    pick(pdbVideoBitRate_, kEncAutoVideoBitrate, kBoxVideoBitrate, "VideoBitrate", vRate,
         vRate + QStringLiteral(" kbps"));
  }

  pdbAudioEncoder_->selectItemWithTitle(audioEncoderTitle(r->audio.dwFourCC));
  // A codec that is not offered leaves nothing selected, so the first entry is shown instead.
  if (!pdbAudioEncoder_->selectedItem() && pdbAudioEncoder_->numberOfItems() > 0)
    pdbAudioEncoder_->selectItemAtIndex(0);

  // A single entry leaves no choice, so the record follows it: with "2" alone in the list, a
  // record with 6 channels is set to 2.
  const QStringList channelList = lists.value(QStringLiteral("Channel")).toStringList();
  if (channelList.size() == 1 && stringIntValue(channelList.first()) != r->audio.nChannels)
    r->audio.nChannels = stringIntValue(channelList.first());
  if (IsAutomaticOfEncParam(r, kEncAutoChannels)) {
    pdbAudioChannels_->selectItemWithTitle(smart);
  } else if (r->audio.nChannels == 6) {
    pdbAudioChannels_->selectItemWithTitle(L("5.1 Surround"));
  } else if (r->audio.nChannels == 2) {
    pdbAudioChannels_->selectItemWithTitle(L("Stereo"));
  } else if (r->audio.nChannels == 1) {
    pdbAudioChannels_->selectItemWithTitle(L("Mono"));
  } else {
    IM_Logger::share().error("error: audio channel is not in {1,2,6}");
    pdbAudioChannels_->selectItemWithTitle(QString());
  }

  if (IsAutomaticOfEncParam(r, kEncAutoSampleRate))
    pdbAudioSampleRate_->selectItemWithTitle(smart);
  else
    pdbAudioSampleRate_->selectItemWithTitle(QStringLiteral("%1 Hz").arg(r->audio.nSampleRate));

  const QString aRate = QString::number(r->audio.nBitrate / 1000);
  pick(pdbAudioBitRate_, kEncAutoAudioBitrate, kBoxAudioBitrate, "AudioBitrate", aRate,
       aRate + QStringLiteral(" kbps"));

  const bool audioOn = r->bAudioDisable == 0;
  enableAudioCheckBtn_->setState(audioOn ? 1 : 0);
  // This also switches on pull-downs that setPopUpButtonParam had turned off for an empty list,
  // which is why they are turned off again below.
  boxAudio_->setGroupControlsEabled(audioOn);
  if (audioOn) {
    // An empty list keeps its pull-down off.
    for (MGPullDownButton* b : {pdbAudioEncoder_, pdbAudioChannels_, pdbAudioSampleRate_, pdbAudioBitRate_})
      if (b->numberOfItems() == 0) b->setEnabled(false);
  }
}

// ---- choices ----------------------------------------------------------------------

uint32_t EncSettingWindowCtl::fourCCForTitle(const QList<QPair<QString, QString>>& encoders, const QString& title,
                                             bool* found) {
  // The first entry of that name wins. When none matches, the result is 0 and only *found tells
  // the caller not to use it.
  for (const auto& e : encoders) {
    if (e.second == title) {
      *found = true;
      return StringToFourCC(e.first);
    }
  }
  *found = false;
  return 0;
}

// Writes one menu choice into the record. Smart Fit sets the field's automatic flag and leaves the
// number alone; Custom clears the flag and opens the box; a listed value clears the flag, stores
// the number and refreshes the window. The first two return early, without a refresh.
void EncSettingWindowCtl::changedPopUpButtonSeletedItem(CMMenuItem* item) {
  if (!item) return;
  tagEncodeParamEx* r = pEncodeParam_.get();
  const QString key = item->keyEquivalent();
  const QString title = item->title();
  const bool smart = title == smartFitTitle();
  const bool custom = title == customTitle();
  int code = -1;

  if (key == QLatin1String("VideoEncoders") || key == QLatin1String("AudioEncoders")) {
    const bool video = key == QLatin1String("VideoEncoders");
    bool found = false;
    const uint32_t fourcc = fourCCForTitle(video ? videoEncodeDic_ : audioEncodeDic_, title, &found);
    uint32_t& field = video ? r->video.dwFourCC : r->audio.dwFourCC;
    // Picking the codec that is already set changes nothing, so the lists are not rebuilt.
    if (!found || fourcc == field) return;
    field = fourcc;
    code = video ? FormatItem::kChangeVideoEncoder : FormatItem::kChangeAudioEncoder;
  } else if (key == QLatin1String("Resolution")) {
    SetAutomaticOfEncParam(r, kEncAutoResolution, smart);
    // The size stays as it is for now; the typed numbers are read later by
    // saveCustomValueToEncParam.
    if (custom) return showCustomInputBox(kBoxResolution);
    hiddenCustomInputBox(kBoxResolution);
    if (smart) return;
    // "1280*720" splits into 1280 and 720; a title that does not have exactly two parts sets no
    // size.
    const QStringList parts = title.split(QLatin1Char('*'));
    if (parts.size() != 2) return;
    r->video.nWidth = stringIntValue(parts.at(0));
    r->video.nHeight = stringIntValue(parts.at(1));
    code = FormatItem::kChangeResolution;
  } else if (key == QLatin1String("FrameRate")) {
    SetAutomaticOfEncParam(r, kEncAutoFrameRate, smart);
    if (custom) return showCustomInputBox(kBoxFrameRate);
    hiddenCustomInputBox(kBoxFrameRate);
    if (smart) return;
    r->video.dFrameRate = stringDoubleValue(title);
    code = FormatItem::kChangeFrameRate;
  } else if (key == QLatin1String("VideoBitrate")) {
    SetAutomaticOfEncParam(r, kEncAutoVideoBitrate, smart);
    if (custom) return showCustomInputBox(kBoxVideoBitrate);
    hiddenCustomInputBox(kBoxVideoBitrate);
    if (smart) return;
    // The title "1500 kbps" is stored as 1500000, in bits per second.
    r->video.nBitrate = stringIntValue(title) * 1000;
    code = FormatItem::kChangeVideoBitrate;
  } else if (key == QLatin1String("Channel")) {
    SetAutomaticOfEncParam(r, kEncAutoChannels, smart);
    if (smart) return;
    // Goes through the table because the title cannot be read as a number: "5.1 Surround" stands
    // for 6 channels, not 5.
    r->audio.nChannels = stringIntValue(dicAudioChannels_.value(title));
    code = FormatItem::kChangeChannel;
  } else if (key == QLatin1String("SampleRate")) {
    SetAutomaticOfEncParam(r, kEncAutoSampleRate, smart);
    if (smart) return;
    r->audio.nSampleRate = stringIntValue(title);
    code = FormatItem::kChangeSampleRate;
  } else if (key == QLatin1String("AudioBitrate")) {
    SetAutomaticOfEncParam(r, kEncAutoAudioBitrate, smart);
    if (custom) return showCustomInputBox(kBoxAudioBitrate);
    hiddenCustomInputBox(kBoxAudioBitrate);
    if (smart) return;
    r->audio.nBitrate = stringIntValue(title) * 1000;
    code = FormatItem::kChangeAudioBitrate;
  } else {
    return;
  }

  // Tells the format which setting changed before the refresh asks it for new lists.
  if (pFormatItem_) pFormatItem_->setChangeItemType(code);
  // Saves what has been typed in other open boxes first. The refresh fills those boxes again from
  // the record, so text not saved here would be lost.
  saveCustomValueToEncParam();
  setWindowSettingForFormatItem(false, false);
}

// ---- custom boxes -----------------------------------------------------------------

bool EncSettingWindowCtl::isCustomInputBoxShown(int box) const {
  switch (box) {
    case kBoxResolution: return blShowResolutionInput_;
    case kBoxFrameRate: return blShowFrameRateInput_;
    case kBoxVideoBitrate: return blShowVideoBitrateInput_;
    case kBoxAudioBitrate: return blShowAudioBitrateInput_;
    default: return false;
  }
}

bool EncSettingWindowCtl::anyWideningBoxShown() const {
  // The frame rate box is left out on purpose: opening it alone must not widen the window.
  return blShowResolutionInput_ || blShowVideoBitrateInput_ || blShowAudioBitrateInput_;
}

// Switches a box's flag and widgets together. The flags hold even while the window is not shown,
// when isVisible would be false for the widgets.
void EncSettingWindowCtl::setBoxShown(int box, bool shown) {
  switch (box) {
    case kBoxResolution:
      blShowResolutionInput_ = shown;
      widthTextField_->setVisible(shown);
      heightTextField_->setVisible(shown);
      resolutionLable_->setVisible(shown);
      break;
    case kBoxFrameRate:
      blShowFrameRateInput_ = shown;
      frameRateTextField_->setVisible(shown);
      frameRateLable_->setVisible(shown);
      break;
    case kBoxVideoBitrate:
      blShowVideoBitrateInput_ = shown;
      VideoBitrateTextField_->setVisible(shown);
      videoBitrateLable_->setVisible(shown);
      break;
    case kBoxAudioBitrate:
      blShowAudioBitrateInput_ = shown;
      audioBitrateTextField_->setVisible(shown);
      audioBitrateLable_->setVisible(shown);
      break;
    default:
      break;
  }
}

void EncSettingWindowCtl::showCustomInputBox(int box, const QString& value) {
  if (box < kBoxResolution || box > kBoxAudioBitrate) return;
  // Must run before setBoxShown: the window is widened only for the first such box, and once this
  // box's flag is set the test would find one shown each time.
  if (box != kBoxFrameRate && !anyWideningBoxShown()) setWindowWidth(kWideWidth, true);
  setBoxShown(box, true);
  QLineEdit* first = box == kBoxResolution     ? widthTextField_
                     : box == kBoxFrameRate    ? frameRateTextField_
                     : box == kBoxVideoBitrate ? VideoBitrateTextField_
                                               : audioBitrateTextField_;
  first->setFocus();
  // A null value leaves the text that the box already holds.
  if (value.isNull()) return;
  if (box == kBoxResolution) {
    const QStringList parts = value.split(QLatin1Char('*'));
    if (parts.size() == 2) {
      widthTextField_->setText(QString::number(stringIntValue(parts.at(0))));
      heightTextField_->setText(QString::number(stringIntValue(parts.at(1))));
    }
  } else {
    first->setText(fieldText(stringDoubleValue(value)));
  }
}

void EncSettingWindowCtl::hiddenCustomInputBox(int box) {
  if (box < kBoxResolution || box > kBoxAudioBitrate) return;
  // Here the flag falls first, so that the test below sees only the other boxes: with the bit rate
  // box still open, closing the resolution box keeps the window wide.
  setBoxShown(box, false);
  if (!anyWideningBoxShown()) setWindowWidth(kNarrowWidth, true);
}

void EncSettingWindowCtl::setWindowWidth(int width, bool animated) {
  // The left and top edges stay where they are; the window grows or shrinks at its right edge.
  QRect g = geometry();
  g.setWidth(width);
  adjustWndFrame(g, animated);
}

void EncSettingWindowCtl::adjustWndFrame(const QRect& frame, bool animation) {
  if (frame == geometry()) return;
  auto apply = [this](const QRect& r) {
    // The window has a fixed size, so its limits must move first; otherwise setGeometry would be
    // held to the old size.
    setFixedSize(r.size());
    setGeometry(r);
  };
  // A window that is not on screen yet takes its new frame at once, without animation.
  if (animation && isVisible()) {
    QVariantAnimation anim;
    anim.setDuration(kResizeAnimationMs);
    anim.setEasingCurve(QEasingCurve::InQuad);
    anim.setStartValue(geometry());
    anim.setEndValue(frame);
    QObject::connect(&anim, &QVariantAnimation::valueChanged, this,
                     [apply](const QVariant& v) { apply(v.toRect()); });
    // The nested loop holds this call until the animation is over, so the callers go on with the
    // final size. User input waits meanwhile, so a second choice cannot start halfway through.
    QEventLoop loop;
    QObject::connect(&anim, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    anim.start();
    // An animation that already ended inside start() has sent its finished signal; entering the
    // loop then would wait for a signal that does not come again.
    if (anim.state() == QAbstractAnimation::Running) loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  // Sets the exact end frame, whether or not an animation ran.
  apply(frame);
  update();
}

// ---- quality ----------------------------------------------------------------------

// Each button has a pair of slices; the skin paints "window-120_",
// "window-278_" and "window-128_" as the chosen segment (the other pages'
// segment buttons use them so), so the button that is on shows those.
QString EncSettingWindowCtl::segmentSliceName(int tag, int state) {
  switch (tag) {
    case kHighQuality: return state ? QStringLiteral("window-120_") : QStringLiteral("window-118_");
    case kCustomQuality: return state ? QStringLiteral("window-278_") : QStringLiteral("window-183_");
    case kSmallSize: return state ? QStringLiteral("window-128_") : QStringLiteral("window-129_");
    default: return QString();
  }
}

void EncSettingWindowCtl::setSegmentButton(MGHoverButton* button, int state) {
  if (!button) return;
  button->setDrawMode(kHoverDrawNinePart);
  button->setImageName(QStringLiteral("window"));
  button->setTextColor(state == 1 ? QColor(61, 57, 58) : QColor(52, 49, 58));
  const QString slice = segmentSliceName(button->tag(), state);
  if (slice.isEmpty()) return;
  // The normal, hover, pressed and disabled states share one slice, so the look changes only with
  // the selection.
  button->setNormalSliceName(slice);
  button->setHoverSliceName(slice);
  button->setDownSliceName(slice);
  button->setDisableSliceName(slice);
  button->setProperty("segmentState", state);
  button->update();
}

void EncSettingWindowCtl::changeSelectedQuality(MGHoverButton* button) {
  for (MGHoverButton* b : {btnHighQuality_, btnCustomized_, btnSmallSize_}) setSegmentButton(b, b == button ? 1 : 0);
}

// Turns a quality button into a choice of video bit rate: high quality takes the last listed rate,
// small size the first, and the middle button the format's own. The choice then takes the same
// path as a pick from the menu.
void EncSettingWindowCtl::clickBtnQuality(QObject* sender) {
  auto* button = qobject_cast<MGHoverButton*>(sender);
  if (!button) return;
  changeSelectedQuality(button);
  if (!pFormatItem_) return;
  const QVariantMap lists = pFormatItem_->getSettingsListsWithEncoderParam(
      static_cast<const tagEncodeParamEx*>(pEncodeParam_.get()));
  QStringList numbers;
  const QLocale locale;
  for (const QString& entry : lists.value(QStringLiteral("VideoBitrate")).toStringList()) {
    bool ok = false;
    // Keeps the entries that read as numbers, which drops Smart Fit from the candidates.
    locale.toDouble(entry, &ok);
    if (ok) numbers << entry;
  }
  QString title;
  if (numbers.isEmpty()) {
    title = smartFitTitle();
  } else if (button->tag() == kHighQuality) {
    // Taking the last rate as the highest relies on an ascending list: 500, 1000 and 2000 give
    // 2000 kbps here and 500 kbps for the small size.
    title = numbers.last() + QStringLiteral(" kbps");
  } else if (button->tag() == kSmallSize) {
    title = numbers.first() + QStringLiteral(" kbps");
  } else {
    title = QStringLiteral("%1 kbps").arg(pFormatItem_->videoBitrate());
  }
  if (pEncodeParam_->bVideoDisable != 0) return;
  const CMMenuItemPtr item = pdbVideoBitRate_->itemWithTitle(title);
  // A rate that is not in the menu leaves the record as it was.
  if (!item) return;
  // Must be selected before the handler runs. The handler reads the selected titles through
  // saveCustomValueToEncParam, and with Custom still selected the typed rate would overwrite this
  // one.
  pdbVideoBitRate_->selectItem(item);
  changedPopUpButtonSeletedItem(item.get());
}

// ---- committing -------------------------------------------------------------------

void EncSettingWindowCtl::saveCustomValueToEncParam() {
  // Brings the record up to date with the controls whose values are not written on each change:
  // the boxes whose pull-down says Custom, the audio check box, and the profile and level
  // pull-downs.
  tagEncodeParamEx* r = pEncodeParam_.get();
  const QString custom = customTitle();
  if (pdbVideoResolution_->titleOfSelectedItem() == custom) {
    const int w = fieldValue(widthFormatter_, widthTextField_).toInt();
    const int h = fieldValue(heightFormatter_, heightTextField_).toInt();
    // Width and height are judged separately: with a blank width and a height of 720, the old
    // width stays and the height is taken.
    if (w >= 128) r->video.nWidth = w;
    if (h >= 96) r->video.nHeight = h;
  }
  if (pdbVideoFrameRate_->titleOfSelectedItem() == custom) {
    const float rate = fieldValue(frameRateFormatter_, frameRateTextField_).toFloat();
    if (rate >= 1.0f) r->video.dFrameRate = double(rate);
  }
  if (pdbVideoBitRate_->titleOfSelectedItem() == custom) {
    const int b = fieldValue(videoBitrateFormatter_, VideoBitrateTextField_).toInt();
    // Typed in kbps and stored in bits per second; the upper bound of 128000 gives 128000000,
    // which fits an int.
    if (b >= 64) r->video.nBitrate = b * 1000;
  }
  if (pdbAudioBitRate_->titleOfSelectedItem() == custom) {
    const int b = fieldValue(audioBitrateFormatter_, audioBitrateTextField_).toInt();
    if (b >= 64) r->audio.nBitrate = b * 1000;
  }
  // Disabled is stored as -1, so test this field against 0 and not against 1.
  r->bAudioDisable = enableAudioCheckBtn_->state() == 1 ? 0 : -1;
  if (r->bVideoDisable == 0 && pFormatItem_ && pFormatItem_->hasH264ProfileLevel() &&
      hasH264ProfileLevel(r->video.dwFourCC)) {
    tagH264ParamEx& h = r->video.VideoParamEx.videoEx.m_h264ParamEx;
    // Without a selected entry there is no tag to take, so the old value stays.
    if (pdbProfile_->selectedItem()) h.dwProfile = uint32_t(pdbProfile_->selectedTag());
    if (pdbLevel_->selectedItem()) h.dwComplexityLevel = uint32_t(pdbLevel_->selectedTag());
  }
}

void EncSettingWindowCtl::adjustResolution() {
  tagVideoEncParam& v = pEncodeParam_->video;
  // Rounds odd sizes up, so 853 * 481 becomes 854 * 482; 4:2:0 video needs even dimensions. The
  // upper bounds in attachFormatters are even, so rounding a size within them does not exceed
  // them.
  if (v.nWidth % 2 != 0) v.nWidth += 1;
  if (v.nHeight % 2 != 0) v.nHeight += 1;
}

// The common end of OK, Create and closing. The order matters: the typed size must be in the
// record before it is rounded, and done comes last because it ends the modal run, after which the
// caller reads the record.
void EncSettingWindowCtl::finishing() {
  saveCustomValueToEncParam();
  adjustResolution();
  specialAdjustFourCC();
  done(kStopCode);
}

// ---- buttons ----------------------------------------------------------------------

void EncSettingWindowCtl::clickBtnOK(QObject* sender) {
  (void)sender;
  finishing();
}

void EncSettingWindowCtl::clickBtnCancel(QObject* sender) {
  (void)sender;
  // The copy keeps the edits made so far; it is the abort code that tells the caller not to take
  // them.
  done(kAbortCode);
}

void EncSettingWindowCtl::clickCustom(QObject* sender) {
  (void)sender;
  DAZGaCollectManager::sendCollect(QStringLiteral("EncSetting"), QStringLiteral("ClickCustom"));
  if (!delegate_) return;
  // Starts as false, so a delegate that sets nothing counts as a refusal, and the window stays
  // open.
  bool isContinue = false;
  delegate_->willDoneIfContinue(&isContinue);
  if (!isContinue) return;
  // Set before finishing, because the caller checks it after the run to choose between saving a
  // custom format and only changing the current settings.
  hasCustomInput_ = true;
  finishing();
}

void EncSettingWindowCtl::clickBtnDefault(QObject* sender) {
  (void)sender;
  if (!pFormatItem_) return;
  setWindowSettingForFormatItem(true, true);
  // The refresh may have opened a box for a default that is not listed and filled it in. Emptying
  // it is harmless to the record: a blank field is skipped on saving, so the default stays.
  for (QLineEdit* f : {widthTextField_, heightTextField_, frameRateTextField_, VideoBitrateTextField_,
                       audioBitrateTextField_})
    f->clear();
}

void EncSettingWindowCtl::clickEnableAudioBtn(QObject* sender) {
  (void)sender;
  // Only the controls follow the check box here; bAudioDisable is taken from its state in
  // saveCustomValueToEncParam.
  const bool on = enableAudioCheckBtn_->state() == 1;
  boxAudio_->setGroupControlsEabled(on);
  if (on)
    for (MGPullDownButton* b : {pdbAudioEncoder_, pdbAudioChannels_, pdbAudioSampleRate_, pdbAudioBitRate_})
      if (b->numberOfItems() == 0) b->setEnabled(false);
}

void EncSettingWindowCtl::clickBtnAdvanced(QObject* sender) {
  (void)sender;
  ProfileLevelWndCtl dialog;
  // Loaded by hand, because the two pull-downs must exist before the run so that they can show the
  // record's values.
  dialog.loadWindow();
  tagH264ParamEx& h = pEncodeParam_->video.VideoParamEx.videoEx.m_h264ParamEx;
  dialog.cbxProfile()->selectItemWithTag(int(h.dwProfile));
  dialog.cbxLevel()->selectItemWithTag(int(h.dwComplexityLevel));
  dialog.runModal(this);
  if (dialog.cbxProfile()->selectedItem()) h.dwProfile = uint32_t(dialog.cbxProfile()->selectedTag());
  if (dialog.cbxLevel()->selectedItem()) h.dwComplexityLevel = uint32_t(dialog.cbxLevel()->selectedTag());
}

void EncSettingWindowCtl::clickQuestion(QObject* sender) {
  (void)sender;
  QuestionMaskWndCtl popup;
  popup.runModal(this);
}

bool EncSettingWindowCtl::windowShouldClose() {
  // Closing the window counts as OK, not as Cancel: the values are saved and the run ends with
  // kStopCode.
  finishing();
  return true;
}

void EncSettingWindowCtl::closeEvent(QCloseEvent* event) {
  // Finishes only while the window is visible, so a close event that arrives after done has hidden
  // it does not save and finish a second time.
  if (isVisible()) windowShouldClose();
  event->accept();
}

// QDialog calls this for the Escape key, so Escape ends the run with the same code as the Cancel
// button.
void EncSettingWindowCtl::reject() { clickBtnCancel(nullptr); }

// ---- running ----------------------------------------------------------------------

int EncSettingWindowCtl::runModal() {
  // Works out the position again, since the main window may have moved between setFormatItem and
  // this call.
  QWidget* main = applicationMainWindow();
  if (main == this) main = nullptr;
  QRectF mainFrame = main ? windowFrame(main) : QRectF();
  if (mainFrame.isEmpty()) mainFrame = mainScreenFrame();
  // The left edge is computed for the narrow width even when a custom box has widened the window.
  // As setWindowWidth keeps the left edge, the window is centred once it narrows again.
  const QRectF frame(mainFrame.x() + (mainFrame.width() - kNarrowWidth) / 2,
                     mainFrame.y() + (mainFrame.height() - nFrameHeight_) / 2, width(), nFrameHeight_);
  setFixedSize(width(), nFrameHeight_);
  setWindowFrame(this, frame);
  layoutWindow();
  setWindowModality(Qt::ApplicationModal);
  raise();
  // Returns the code given to done, which is how kStopCode or kAbortCode reaches the caller.
  return exec();
}
