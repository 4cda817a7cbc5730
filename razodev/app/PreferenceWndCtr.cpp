/*
 * Builds the fixed-size Preferences window in code, fills its controls from the stored defaults
 * and writes them back on OK. The controls themselves hold the pending edits: the setDefault
 * methods load them, and the store methods write them to the same keys. Cancel, Escape and closing
 * the window reload the controls, which drops the edits. OK stores the tabs, posts a notification
 * and then closes. Closing does not destroy the window, so the same controls serve the next
 * showWindow().
 */
#include "PreferenceWndCtr.h"

#include <unicode/uloc.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "DefaultValueConfiger.h"
#include "FSTabIndicator.h"
#include "FileTests.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "NotificationCenter.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "SubtitleEncodings.h"
#include "SystemInfo.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

// Posted by clickBtnOk() once the new values are in the defaults, carrying this controller as a
// QObject pointer.
const QString PreferenceWndCtr::kPreferencesUpdateNotification =
    QStringLiteral("Noticication-Named-Preferences-Update");

namespace {

// Keys of the download settings and the warnings that only this window writes.
const QString kDesiredDownloadFormat = QStringLiteral("DesiredDownloadFormat");
const QString kRecordPath = QStringLiteral("recordPath");

// Warnings that "Reset Warnings" turns on again: numbers YES, then NO, then
// booleans YES.
const char* const kResetToYesNumbers[] = {
    "PopupWhenDownloadSuccess",      "isShowPlayWithConverter",
    "isShowquitWhentaskRunning",     "ShowWarningNotYoutubeDownload",
    "ShowWarningYouTubePlaylistDownload", "AlertWhenDeleteDownloading",
    "AlertWhenDeleteAllDownloading",
};
const char* const kResetToNo = "HiddenExtensionInstallAlert";
const char* const kResetToYesBooleans[] = {
    "ShowLoadDVDPreferencesWindow",
    "AlertWhenDeleteDownloadingItem",
    "AlertWhenDeleteAllDownloadingItem",
};

// Subtitle languages of the download settings, in menu order (tags 0-8).
const char* const kSubtitleLanguageCodes[] = {"en", "de", "es-419", "es", "fr", "it", "ja", "nl", "pt"};
// Follows the array, so a code added there reaches both the menu and the range check in
// storeDownload(). The menu position is the index into the array, so the two must keep the same
// order.
constexpr int kSubtitleLanguageCount = int(std::size(kSubtitleLanguageCodes));

// Tags of the Location buttons: Change odd, Reset even, by row.
enum LocationTag { kDownloadedChange = 1, kRecordedChange = 3, kConvertedChange = 5, kBurnedChange = 7 };

// Four tabs, but only three tool-bar items: the Download tab is never shown,
// its controls are still loaded, reset and stored with the others. The
// underline has one option per item and spans exactly the items, so the
// Location item (tag 3) is its last option.
constexpr int kTabCount = 4;
constexpr int kToolBarItemCount = 3;
constexpr qreal kToolBarItemWidth = 133;
constexpr qreal kToolBarItemHeight = 48;
constexpr int kUnderlineInset = 100;
// 2 * 100 + 3 * 133 = 599 pixels. The tool bar and the underline both start at 100 and span 399,
// so each underline option lies under its item.
constexpr int kWindowWidth = 2 * kUnderlineInset + int(kToolBarItemCount * kToolBarItemWidth);
constexpr int kWindowHeight = 452;

const QColor kTextColor(52, 49, 58);
const QColor kWindowGrey(221, 221, 221);
const QColor kTitleBlue(9, 141, 255);

QString localized(const char* english) {
  return platform::LocalizedString(QString::fromUtf8(english));
}

// Holds the replaceable chooser in a function-local static. It is empty until setFolderChooser()
// fills it, and while it is empty clickLocationBtnChange() uses the dialog below.
PreferenceWndCtr::FolderChooser& folderChooser() {
  static PreferenceWndCtr::FolderChooser chooser;
  return chooser;
}

// Cancelling the dialog gives an empty string, which the loop in clickLocationBtnChange() takes as
// the end of the choice.
QString chooseFolderWithDialog(QWidget* parent, const QString& startFolder) {
  return QFileDialog::getExistingDirectory(parent, localized("Choose Folder"), startFolder,
                                           QFileDialog::ShowDirsOnly);
}

QFont systemFont(int size) {
  QFont f = QApplication::font();
  f.setPixelSize(size);
  return f;
}

QLabel* makeLabel(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(systemFont(13));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kTextColor);
  label->setPalette(p);
  return label;
}

// A read-only folder field. Its text is the whole path (what OK stores) and
// so is its tool tip; while it is not being selected from, a path wider than
// the field shows its end behind an ellipsis: the last folders are the ones
// that tell one output folder from another.
class FolderPathField : public QLineEdit {
 public:
  FolderPathField() {
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { setToolTip(QDir::toNativeSeparators(text)); });
  }

 protected:
  // With the focus, the line edit draws itself, so that selecting and copying work on the whole
  // path. Without it, the panel and the shortened text are drawn here, and text() keeps the full
  // path that OK stores.
  void paintEvent(QPaintEvent* event) override {
    if (hasFocus()) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The style draws the panel, so that the field keeps its usual frame although QLineEdit's own
    // painting is skipped.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(PreferenceWndCtr::folderTextRect(this), Qt::AlignLeft | Qt::AlignVCenter,
                     PreferenceWndCtr::shownFolderText(this));
  }
};

MGCheckButton* makeCheck(const QString& title, const char* name) {
  auto* check = new MGCheckButton;
  check->setObjectName(QString::fromLatin1(name));
  check->setFont(systemFont(13));
  check->setTitle(title);
  check->setTextColor(kTextColor);
  return check;
}

MGPullDownButton* makePullDown(const char* name, int width) {
  auto* button = new MGPullDownButton;
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(systemFont(13));
  button->cell()->setFont(systemFont(13));
  button->setTitleColor(kTextColor);
  button->setFixedWidth(width);
  button->setFixedHeight(24);
  return button;
}

// A menu of titled items with tags; `handler` (if any) runs when one is chosen.
CMMenuPtr makeMenu(const QList<QPair<QString, int>>& items, const CMMenuItem::Action& handler = {}) {
  auto menu = std::make_shared<CMMenu>();
  for (const auto& [title, tag] : items) {
    CMMenuItemPtr item = menu->addItemWithTitleTag(title, tag);
    if (handler) item->setActionHandler(handler);
  }
  return menu;
}

MGHoverButton* makeButton(const QString& title, const char* name, int displayType, int tag = 0) {
  auto* button = new MGHoverButton;
  button->setObjectName(QString::fromLatin1(name));
  button->setButtonDisplayType(displayType);
  button->setTitle(title);
  button->setTag(tag);
  return button;
}

void fill(QWidget* view, const QColor& color) {
  // A plain child widget does not paint its palette's background by itself, so the colour would
  // not show without this.
  view->setAutoFillBackground(true);
  QPalette p = view->palette();
  p.setColor(QPalette::Window, color);
  view->setPalette(p);
}

int stateOf(bool on) { return on ? 1 : 0; }
// Any state other than 0 counts as on.
bool isOn(const MGCheckButton* check) { return check->state() != 0; }

// The name of a locale identifier in the user's language ("Spanish (Latin
// America)" for "es-419" in English); the identifier itself when there is none.
QString localeDisplayName(const QString& identifier) {
  // Keeps the UTF-8 bytes alive while ICU reads them through constData().
  const QByteArray id = identifier.toUtf8();
  UErrorCode status = U_ZERO_ERROR;
  UChar buffer[256];
  const int32_t length = uloc_getDisplayName(id.constData(), nullptr, buffer, 256, &status);
  // A name longer than the 256 units of the buffer makes ICU report an overflow, which is a
  // failure here, so the identifier is returned. A name of exactly 256 has no terminator but still
  // works, since the string is built from the length.
  if (U_FAILURE(status) || length <= 0) return identifier;
  return QString(reinterpret_cast<const QChar*>(buffer), std::min<int32_t>(length, 256));
}

// The "%@" is a placeholder that qualityTitle() fills: "720" gives "720P" and "320" gives
// "320Kbps", unless a translation words it otherwise. These titles are also what is stored as the
// chosen quality.
QString qualityFormat(bool audio) { return audio ? localized("%@Kbps") : localized("%@P"); }

QString qualityTitle(const QString& format, const QString& value) {
  QString title = format;
  return title.replace(QStringLiteral("%@"), value);
}

}  // namespace

// An empty function brings the standard folder dialog back.
void PreferenceWndCtr::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

// The window is built first, because loading the defaults writes straight into its controls.
PreferenceWndCtr::PreferenceWndCtr() {
  buildWindow();
  setupViewDefault();
}

// The window has no parent that would delete it. Its controls go with it, and with them the
// actions that hold `this`.
PreferenceWndCtr::~PreferenceWndCtr() { delete window_; }

// raise() and activateWindow() bring a window that is already open to the front. The controls are
// not reloaded here: the constructor and each close have done that.
void PreferenceWndCtr::showWindow() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

// ---- building -------------------------------------------------------------

void PreferenceWndCtr::buildWindow() {
  window_ = new QWidget(nullptr, Qt::Window);
  window_->setObjectName(QStringLiteral("PreferencesWindow"));
  window_->setWindowTitle(localized("Preferences"));
  window_->setFixedSize(kWindowWidth, kWindowHeight);
  // Closing and Escape reach this object through the filter; without it, closing by the window
  // frame would keep unsaved edits in the controls.
  window_->installEventFilter(this);
  // Closing the preferences never quits; the main window decides that.
  window_->setAttribute(Qt::WA_QuitOnClose, false);
  fill(window_, kWindowGrey);

  // 1. The title strip.
  auto* titleBar = new BackgroundView;
  titleBar->setObjectName(QStringLiteral("titleBarView"));
  titleBar->setBackgroundColor(kTitleBlue, false);
  titleBar->setBoundsToMask(BackgroundView::MaskMinY);
  titleBarView_ = titleBar;
  lblWindowTitle_ = new QLabel(localized("Preferences"), titleBarView_);
  lblWindowTitle_->setObjectName(QStringLiteral("lblWindowTitle"));
  lblWindowTitle_->setAlignment(Qt::AlignCenter);
  QFont titleFont = systemFont(13);
  titleFont.setBold(true);
  lblWindowTitle_->setFont(titleFont);
  QPalette titlePalette = lblWindowTitle_->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  lblWindowTitle_->setPalette(titlePalette);
  addViewToTitleBarEX(window_, titleBarView_, 0, kTitleStripHeight);
  // The label sits in no layout, so it is placed by hand; the fixed window width means it need not
  // follow a resize.
  lblWindowTitle_->setGeometry(0, 0, kWindowWidth, int(kTitleStripHeight));
  zoomButtonHidden(window_, true);
  miniButtonHidden(window_, true);

  auto* windowLayout = new QVBoxLayout(window_);
  windowLayout->setContentsMargins(0, 0, 0, 0);
  windowLayout->setSpacing(0);

  // 2. The tool bar, centred over the underline.
  toolbarView_ = new QWidget;
  toolbarView_->setObjectName(QStringLiteral("toolbarView"));
  toolbarView_->setFixedHeight(int(kToolBarItemHeight));
  fill(toolbarView_, Qt::white);
  toolBar_ = new OVToolBar(toolbarView_);
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setBackgroundColor(Qt::white);
  // The underline marks the chosen tab; the item itself keeps the white.
  toolBar_->setSelectedColor(Qt::white);
  toolBar_->setDrawSeparateLine(false);
  toolBar_->setDirectionMode(1);
  toolBar_->setIsShowTip(false);
  toolBar_->setItemSize(QSizeF(kToolBarItemWidth, kToolBarItemHeight));
  toolBar_->setItemSpace(0);
  toolBar_->setDelegate(this);
  toolBar_->setGeometry(kUnderlineInset, 0, int(kToolBarItemCount * kToolBarItemWidth), int(kToolBarItemHeight));
  const struct {
    const char* title;
    int tag;
  } tabs[kToolBarItemCount] = {{"General", 0}, {"Convert", 1}, {"Location", 3}};
  // A tag names a page, not a place in the tool bar: Location is the third item but has tag 3,
  // since tag 2 belongs to the Download page, which has no item.
  for (const auto& tab : tabs) {
    const QString title = localized(tab.title);
    auto item = std::make_shared<OVToolBarItem>(title);
    item->setLabel(title);
    item->setTag(tab.tag);
    item->setImagePosition(0);
    item->setImageHorMargin(2);
    item->setLabelColor(kTextColor);
    item->setSelectedLabelColor(kTextColor);
    item->setLabelFont(systemFont(13));
    item->setSelectedFont(systemFont(13));
    item->setTarget(this);
    item->setAction([this](OVToolBarItem* sender) { toolBarItemChanged(sender); });
    toolBar_->addItem(item);
  }
  // The items are made with their translated title, so the lookup has to go through the same
  // translation.
  toolBar_->selectItemWithItemIdentifier(localized("General"));

  // 3. The underline.
  lineView_ = new QWidget;
  lineView_->setObjectName(QStringLiteral("lineView"));
  lineView_->setFixedHeight(2);
  fill(lineView_, kWindowGrey);
  // Lets eventFilter() fit the indicator again when the layout changes the size of the line.
  lineView_->installEventFilter(this);
  // The width is 599 - 200 = 399, which the three options share at 133 each, the width of a
  // tool-bar item.
  lineTabView_ = new FSTabIndicator(QRect(kUnderlineInset, 0, kWindowWidth - 2 * kUnderlineInset, 2), kToolBarItemCount,
                                    0, lineView_);
  lineTabView_->setObjectName(QStringLiteral("lineTabView"));
  lineTabView_->setColor(kWindowGrey);
  lineTabView_->setIndicatorColor(QColor(255, 113, 0));
  lineTabView_->moveToIndex(0, true);

  // 5. The tabs.
  tabView_ = new QStackedWidget;
  tabView_->setObjectName(QStringLiteral("tabView"));
  // The order of this list gives the pages their identifiers "0" to "3", by which
  // toolBarItemChanged() finds them. Moving a page means changing the item tags as well.
  QWidget* pages[kTabCount] = {buildGeneralTab(), buildConvertTab(), buildDownloadTab(), buildLocationTab()};
  for (int i = 0; i < kTabCount; ++i) {
    pages[i]->setProperty("identifier", QString::number(i));
    tabView_->addWidget(pages[i]);
  }

  // 4. The button bar.
  optBarView_ = new QWidget;
  optBarView_->setObjectName(QStringLiteral("optBarView"));
  fill(optBarView_, kWindowGrey);
  optBarView_->setFixedHeight(56);
  btnReset_ = makeButton(localized("Reset"), "btnReset", 2);
  btnCancel_ = makeButton(localized("Cancel"), "btnCancel", 2);
  btnOK_ = makeButton(localized("OK"), "btnOK", 3);
  for (MGHoverButton* b : {btnReset_, btnCancel_, btnOK_}) b->setFixedSize(96, 28);
  btnReset_->setAction([this](QObject*) { clickBtnReset(); });
  btnCancel_->setAction([this](QObject*) { clickBtnCancel(); });
  btnOK_->setAction([this](QObject*) { clickBtnOk(); });
  auto* optLayout = new QHBoxLayout(optBarView_);
  optLayout->setContentsMargins(24, 0, 24, 0);
  optLayout->setSpacing(12);
  optLayout->addWidget(btnReset_);
  optLayout->addStretch(1);
  optLayout->addWidget(btnCancel_);
  optLayout->addWidget(btnOK_);
  // The Reset button belongs to the Convert and Download tabs.
  btnReset_->setVisible(false);

  // The layout makes window_ the parent of the four parts, so the destructor's delete covers them.
  // The other three have fixed heights, and the stretch gives tabView_ whatever is left.
  windowLayout->addWidget(toolbarView_);
  windowLayout->addWidget(lineView_);
  windowLayout->addWidget(tabView_, 1);
  windowLayout->addWidget(optBarView_);

  // 6. The first tab.
  tabView_->setCurrentIndex(0);
}

QWidget* PreferenceWndCtr::buildGeneralTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tabGeneral"));
  btnPlayAlerSound_ = makeCheck(localized("Play sound on task finished"), "btnPlayAlerSound");

  lblCheckUpdate_ = makeLabel(localized("Check for update:"), "lblCheckUpdate");
  btnCheckUpdate_ = makePullDown("btnCheckUpdate", 220);
  // The tags are the stored values and must equal the KeyCheckUpdateMode constants. "Every Week"
  // has tag 3, which OTComponentManager turns into an interval of 604800 seconds.
  btnCheckUpdate_->setCmmenu(makeMenu({{localized("Never"), 1},
                                       {localized("Every Day"), 2},
                                       {localized("Every Week"), 3},
                                       {localized("Every Month"), 4}}));
  // Until a stored value selects an item nothing is chosen: a value the
  // list does not hold is not shown (nor stored) as its first item.
  btnCheckUpdate_->setSelectedItem(nullptr);

  lblSubtitleDefaultEncoding_ =
      makeLabel(localized("Subtitle coding mode:"), "lblSubtitleDefaultEncoding");
  btnSubtitleDefaultEncoding_ = makePullDown("btnSubtitleDefaultEncoding", 300);
  // Filled once; each load selects the stored encoding again.
  setSubTitleEncodingsMenuForUserDefaultWithButtonEx(btnSubtitleDefaultEncoding_);
  // The entry is remembered weakly and locked before use in setDefaultGeneral(), so the menu
  // remains its owner.
  defaultEncodingItem_ = btnSubtitleDefaultEncoding_->selectedItem();

  lblResetAllWarning_ = makeLabel(localized("Reset all dialog warnings:"), "lblResetAllWarning");
  btnResetAllWarning_ = makeButton(localized("Reset Warnings"), "btnResetAllWarning", 1);
  btnResetAllWarning_->setFixedSize(140, 26);
  // The click just sets a flag; the warning keys are written when OK is pressed, so Cancel can
  // still undo it.
  btnResetAllWarning_->setAction([this](QObject*) { resetWarningChange(); });

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(60, 36, 60, 24);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(20);
  grid->addWidget(btnPlayAlerSound_, 0, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(lblCheckUpdate_, 1, 0, Qt::AlignRight);
  grid->addWidget(btnCheckUpdate_, 1, 1, Qt::AlignLeft);
  grid->addWidget(lblSubtitleDefaultEncoding_, 2, 0, Qt::AlignRight);
  grid->addWidget(btnSubtitleDefaultEncoding_, 2, 1, Qt::AlignLeft);
  grid->addWidget(lblResetAllWarning_, 3, 0, Qt::AlignRight);
  grid->addWidget(btnResetAllWarning_, 3, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  return page;
}

QWidget* PreferenceWndCtr::buildConvertTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tabConvert"));
  chkSameAsSource_ = makeCheck(localized("Same As Source Folder"), "chkSameAsSource");
  chkAddFilesToiTunes_ =
      makeCheck(localized("Automatically add files to iTunes Library after conversion"),
                "chkAddFilesToiTunes");
  // Nothing here can add a file to an iTunes library: the choice is shown
  // off and cannot be made, with the reason beside it.
  const QString noiTunes = localized(
      "iTunes is not available on this system: converted files cannot be added "
      "to an iTunes library.");
  chkAddFilesToiTunes_->setEnabled(canAddFilesToiTunes());
  chkAddFilesToiTunes_->setToolTip(canAddFilesToiTunes() ? QString() : noiTunes);
  lblAddFilesToiTunesNote_ = makeLabel(noiTunes, "lblAddFilesToiTunesNote");
  lblAddFilesToiTunesNote_->setFont(systemFont(11));
  lblAddFilesToiTunesNote_->setWordWrap(true);
  {
    QPalette p = lblAddFilesToiTunesNote_->palette();
    p.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lblAddFilesToiTunesNote_->setPalette(p);
  }
  lblAddFilesToiTunesNote_->setContentsMargins(24, 0, 0, 0);
  lblAddFilesToiTunesNote_->setVisible(!canAddFilesToiTunes());
  chkOpenChapterOfDVD_ = makeCheck(localized("Keep Chapter Markers"), "chkOpenChapterOfDVD");
  chkKeepMediaMetadata_ = makeCheck(localized("Keep Media Metadata"), "chkKeepMediaMetadata");
  chkRemoveSrcFileItem_ =
      makeCheck(localized("Remove resource file after conversion"), "chkRemoveSrcFileItem");

  splitLine1_ = new QWidget;
  splitLine1_->setObjectName(QStringLiteral("splitLine1"));
  splitLine1_->setFixedHeight(1);
  fill(splitLine1_, QColor(200, 200, 200));

  lblExportContext_ = makeLabel(localized("Load contents in a DVD:"), "lblExportContext");
  btnExportContent_ = makePullDown("btnExportContent", 200);
  // The tags 0 and 1 are stored as they are, and setDefaultConvert() accepts no other value.
  btnExportContent_->setCmmenu(
      makeMenu({{localized("Main Movies Only"), 0}, {localized("All Movies"), 1}}));
  btnExportContent_->setSelectedItem(nullptr);

  lblConvertTask_ = makeLabel(localized("Maximum convert tasks:"), "lblConvertTask");
  btnConvertTask_ = makePullDown("btnConvertTask", 200);
  QList<QPair<QString, int>> counts;
  // The tag is the number of tasks itself, so loading and storing need no conversion.
  for (int i = 1; i <= 8; ++i) counts << qMakePair(QString::number(i), i);
  btnConvertTask_->setCmmenu(makeMenu(counts));
  btnConvertTask_->setSelectedItem(nullptr);

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(60, 24, 60, 16);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  // The row counter lets the iTunes note take a row of its own right below its check box. The
  // check boxes and the note fill rows 0 to 5, the line is row 6, the menus are rows 7 and 8, and
  // the stretch goes to the empty row 9.
  int row = 0;
  for (MGCheckButton* check : {chkSameAsSource_, chkAddFilesToiTunes_, chkOpenChapterOfDVD_,
                               chkKeepMediaMetadata_, chkRemoveSrcFileItem_}) {
    grid->addWidget(check, row++, 0, 1, 2, Qt::AlignLeft);
    if (check == chkAddFilesToiTunes_) grid->addWidget(lblAddFilesToiTunesNote_, row++, 0, 1, 2);
  }
  grid->addWidget(splitLine1_, row++, 0, 1, 2);
  grid->addWidget(lblExportContext_, row, 0, Qt::AlignRight);
  grid->addWidget(btnExportContent_, row++, 1, Qt::AlignLeft);
  grid->addWidget(lblConvertTask_, row, 0, Qt::AlignRight);
  grid->addWidget(btnConvertTask_, row++, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* PreferenceWndCtr::buildDownloadTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tabDownload"));
  lblSimultaneousTask_ =
      makeLabel(localized("The maximum number of downloading tasks:"), "lblSimultaneousTask");
  btnSimultaneousTask_ = makePullDown("btnSimultaneousTask", 120);
  QList<QPair<QString, int>> counts;
  for (int i = 1; i <= 8; ++i) counts << qMakePair(QString::number(i), i);
  btnSimultaneousTask_->setCmmenu(makeMenu(counts));
  btnSimultaneousTask_->setSelectedItem(nullptr);

  chkYouTubeAutoMode_ =
      makeCheck(localized("1-Click Download Mode for YouTube:"), "chkYouTubeAutoMode");

  lblDownloadOption_ = makeLabel(localized("Download:"), "lblDownloadOption");
  popDownloadOption_ = makePullDown("popDownloadOption", 120);
  // Choosing Video or Audio rebuilds the quality list at once, as the two offer different values.
  popDownloadOption_->setCmmenu(makeMenu({{localized("Video"), 0}, {localized("Audio"), 1}},
                                         [this](CMMenuItem*) { downloadSelectionDidChange(); }));
  lblQualityOption_ = makeLabel(localized("Quality:"), "lblQualityOption");
  popQualityOption_ = makePullDown("popQualityOption", 120);
  // Stays empty until setDefaultDownload() runs downloadSelectionDidChange(), which puts the real
  // list in.
  popQualityOption_->setCmmenu(std::make_shared<CMMenu>());

  lblSubtitlesOption_ = makeLabel(localized("Subtitles:"), "lblSubtitlesOption");
  popSubtitlesOption_ = makePullDown("popSubtitlesOption", 220);
  QList<QPair<QString, int>> languages;
  // The title is the language's display name and the tag its index in kSubtitleLanguageCodes.
  // selectSubtitleLanguage() finds an entry by that title, while storeDownload() goes back from
  // the position to the code.
  for (int i = 0; i < kSubtitleLanguageCount; ++i)
    languages << qMakePair(localeDisplayName(QString::fromLatin1(kSubtitleLanguageCodes[i])), i);
  popSubtitlesOption_->setCmmenu(makeMenu(languages));

  chkAutoDownYouTubeCaptions_ = makeCheck(localized("Auto download YouTube playlist Subtitles/CC"),
                                          "chkAutoDownYouTubeCaptions");
  chkAutoResumeUnfinishTask_ = makeCheck(
      localized("Automatically resume unfinished tasks on startup"), "chkAutoResumeUnfinishTask");
  chkAutoMergeSubtitle_ =
      makeCheck(localized("Merge the subtitle/CC to the output video"), "chkAutoMergeSubtitle");

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(60, 20, 60, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  int row = 0;
  // The first line has a layout of its own across the four columns, so that its long label does
  // not widen the column of the short labels below.
  auto* tasksRow = new QHBoxLayout;
  tasksRow->setSpacing(12);
  tasksRow->addWidget(lblSimultaneousTask_);
  tasksRow->addWidget(btnSimultaneousTask_);
  tasksRow->addStretch(1);
  grid->addLayout(tasksRow, row++, 0, 1, 4);
  grid->addWidget(chkYouTubeAutoMode_, row++, 0, 1, 4, Qt::AlignLeft);
  grid->addWidget(lblDownloadOption_, row, 0, Qt::AlignRight);
  grid->addWidget(popDownloadOption_, row, 1, Qt::AlignLeft);
  grid->addWidget(lblQualityOption_, row, 2, Qt::AlignRight);
  grid->addWidget(popQualityOption_, row++, 3, Qt::AlignLeft);
  grid->addWidget(lblSubtitlesOption_, row, 0, Qt::AlignRight);
  grid->addWidget(popSubtitlesOption_, row++, 1, 1, 3, Qt::AlignLeft);
  grid->addWidget(chkAutoDownYouTubeCaptions_, row++, 0, 1, 4, Qt::AlignLeft);
  grid->addWidget(chkAutoResumeUnfinishTask_, row++, 0, 1, 4, Qt::AlignLeft);
  grid->addWidget(chkAutoMergeSubtitle_, row++, 0, 1, 4, Qt::AlignLeft);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* PreferenceWndCtr::buildLocationTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tabLocation"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(60, 36, 60, 24);
  layout->setSpacing(8);

  // One entry describes one folder line. The double pointers name the members that the loop fills,
  // and the Reset button gets changeTag + 1, which locationFieldForTag() relies on.
  struct Row {
    const char* title;
    const char* labelName;
    const char* fieldName;
    const char* changeName;
    const char* resetName;
    int changeTag;
    QLabel** label;
    QLineEdit** field;
    MGHoverButton** change;
    MGHoverButton** reset;
    bool visible;
  };
  // Only the line for converted files is shown. The other three fields still have to exist,
  // because setDefaultLocation() and storeLocation() use them without a check.
  const Row rows[] = {
      {"Save Downloaded Files to:", "lblDownloadSavePath", "edtDownloadSavePath", "btnDownloadChange",
       "btnDownloadReset", kDownloadedChange, &lblDownloadSavePath_, &edtDownloadSavePath_, &btnDownloadChange_,
       &btnDownloadReset_, false},
      {"Save Recorded Files to:", "lblRecordSavePath", "edtRecordSavePath", "btnRecordChange", "btnRecordReset",
       kRecordedChange, &lblRecordSavePath_, &edtRecordSavePath_, &btnRecordChange_, &btnRecordReset_, false},
      {"Save Converted Files to:", "lblConvertSavePath", "edtConvertSavePath", "btnConvertChange",
       "btnConvertReset", kConvertedChange, &lblConvertSavePath_, &edtConvertSavePath_, &btnConvertChange_,
       &btnConvertReset_, true},
      {"Save Burned Folder/iSO files to:", "lblBurnedSavePath", "edtBurnedSavePath", "btnBurnedChange",
       "btnBurnedReset", kBurnedChange, &lblBurnedSavePath_, &edtBurnedSavePath_, &btnBurnedChange_,
       &btnBurnedReset_, false},
  };
  for (const Row& r : rows) {
    *r.label = makeLabel(localized(r.title), r.labelName);
    auto* field = new FolderPathField;
    field->setObjectName(QString::fromLatin1(r.fieldName));
    // Folders come from the chooser, which checks them; typing could not.
    field->setReadOnly(true);
    // Selectable for copying, without drawing the focus when the tab opens.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setFont(systemFont(13));
    field->setFixedHeight(24);
    *r.field = field;
    *r.change = makeButton(localized("Change"), r.changeName, 1, r.changeTag);
    *r.reset = makeButton(localized("Reset"), r.resetName, 1, r.changeTag + 1);
    for (MGHoverButton* b : {*r.change, *r.reset}) b->setFixedSize(80, 24);
    // Copied, because the button actions run long after this function and its local table are
    // gone.
    const int changeTag = r.changeTag;
    (*r.change)->setAction([this, changeTag](QObject*) { clickLocationBtnChange(changeTag); });
    (*r.reset)->setAction([this, changeTag](QObject*) { clickLocationBtnReset(changeTag + 1); });

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(field, 1);
    line->addWidget(*r.change);
    line->addWidget(*r.reset);
    layout->addWidget(*r.label);
    layout->addLayout(line);
    layout->addSpacing(12);
    // Done after the layouts have made the page their parent: showing a widget that has no parent
    // would open it as a window of its own.
    for (QWidget* w : {static_cast<QWidget*>(*r.label), static_cast<QWidget*>(field),
                       static_cast<QWidget*>(*r.change), static_cast<QWidget*>(*r.reset)})
      w->setVisible(r.visible);
  }
  layout->addStretch(1);
  return page;
}

// ---- loading --------------------------------------------------------------

void PreferenceWndCtr::setupViewDefault() {
  // Runs at construction, on Cancel and on each close of the window, so it must be fit to run
  // again at any time: it overwrites the controls and stores nothing.
  setDefaultGeneral();
  setDefaultConvert();
  setDefaultDownload();
  setDefaultLocation();
}

void PreferenceWndCtr::setDefaultGeneral() {
  const auto& defaults = platform::UserDefaults::standard();
  // Forgets a "Reset Warnings" click that was not confirmed. After OK the same line clears the
  // flag, since closing the window reloads the controls.
  isResetWarning_ = false;
  btnPlayAlerSound_->setState(stateOf(defaults.boolForKey(KUDKeyGeneralAlertSound)));

  const qint64 update = defaults.integerForKey(KUDKeyGeneralCheckForUpdata);
  // The range is checked before the value is narrowed to int. The -1 that storeGeneral() writes
  // for no choice has no entry in the menu and is passed over.
  if (update >= 1 && update <= 4) btnCheckUpdate_->selectItemWithTag(int(update));

  // The stored encoding, else "Automatic"; the remembered entry follows it.
  const QVariant stored = defaults.objectForKey(KUDKeySubtitleDefaultEncoding);
  // objectForKey() tells a missing value from a stored number, so that a missing one can mean
  // "Automatic".
  const int encoding = stored.isValid() ? int(defaults.integerForKey(KUDKeySubtitleDefaultEncoding))
                                        : kSubtitleEncodingAutomatic;
  if (CMMenuPtr menu = btnSubtitleDefaultEncoding_->cmmenu()) {
    CMMenuItemPtr item = menu->itemWithTag(encoding);
    // A stored number that no entry carries also falls back to "Automatic".
    if (!item) item = menu->itemWithTag(kSubtitleEncodingAutomatic);
    if (item) defaultEncodingItem_ = item;
  }
  const CMMenuItemPtr remembered = defaultEncodingItem_.lock();
  // The weak reference may be empty, or belong to an entry that is no longer in this menu; neither
  // may be selected.
  if (remembered && btnSubtitleDefaultEncoding_->indexOfItem(remembered) != NSNotFound) {
    btnSubtitleDefaultEncoding_->selectItem(remembered);
    clickChangeSubtitleEcodeEx(remembered.get());
  }
}

void PreferenceWndCtr::setDefaultConvert() {
  const auto& defaults = platform::UserDefaults::standard();
  chkSameAsSource_->setState(stateOf(defaults.boolForKey(KUDKeyConvertSameAsSource)));
  // While files cannot be added to iTunes, a stored "on" is shown as off, so that the disabled
  // check box does not promise anything.
  chkAddFilesToiTunes_->setState(
      stateOf(canAddFilesToiTunes() && defaults.boolForKey(KUDKeyConvertAddFilesToiTunes)));
  chkOpenChapterOfDVD_->setState(stateOf(defaults.boolForKey(KUDKeyConvertOpenChapterOfDvd)));
  chkKeepMediaMetadata_->setState(stateOf(defaults.boolForKey(KUDKeyConvertKeepMediaMetadata)));
  chkRemoveSrcFileItem_->setState(stateOf(defaults.boolForKey(KUDKeyConvertRemoveSrcFileItem)));

  const qint64 content = defaults.integerForKey(KUDKeyConvertExportContent);
  if (content == 0 || content == 1) btnExportContent_->selectItemWithTag(int(content));

  const qint64 tasks = defaults.integerForKey(KUDKeyConvertTaskNumber);
  // Without the range check the narrowing could turn a stored value into a different,
  // valid-looking count: 4294967298 would become 2.
  if (tasks >= INT_MIN && tasks <= INT_MAX) btnConvertTask_->selectItemWithTag(int(tasks));
}

void PreferenceWndCtr::setDefaultDownload() {
  const auto& defaults = platform::UserDefaults::standard();
  const qint64 downloads = defaults.integerForKey(kUDKeyMaxDownlingTaskCount);
  // Zero, a negative number and one too large for an int all become 4, the count clickBtnReset()
  // also uses.
  btnSimultaneousTask_->selectItemWithTag(downloads > 0 && downloads <= INT_MAX ? int(downloads) : 4);

  // The stored format is the title of the menu entry. One that no entry bears, such as a title in
  // another language, selects the first entry, Video.
  const QString format = defaults.stringForKey(kDesiredDownloadFormat);
  if (CMMenuItemPtr item = popDownloadOption_->itemWithTitle(format))
    popDownloadOption_->selectItem(item);
  else
    popDownloadOption_->selectItemAtIndex(0);
  // Must follow the selection of the format, because it reads the selected position to decide
  // which qualities to offer.
  downloadSelectionDidChange();

  selectSubtitleLanguage();

  chkYouTubeAutoMode_->setState(stateOf(defaults.boolForKey(KUDKeyYouTubeAutoDownloadMode)));
  chkAutoDownYouTubeCaptions_->setState(stateOf(defaults.boolForKey(kUDKeyAutoDownloadYouTubeCaptions)));
  chkAutoMergeSubtitle_->setState(stateOf(defaults.boolForKey(kUDKeyAutoDownloadMergeSubtitle)));
  // A value that was never stored counts as on; a stored 0 is the way to have resuming off.
  const bool resume = !defaults.objectForKey(KUDKeyIsAutoResumeTask).isValid() ||
                      defaults.integerForKey(KUDKeyIsAutoResumeTask) != 0;
  chkAutoResumeUnfinishTask_->setState(stateOf(resume));
}

void PreferenceWndCtr::selectSubtitleLanguage() {
  // The code is turned into its display name, the same way the menu titles were made: with English
  // as the user's language, "es-419" looks for "Spanish (Latin America)". An empty code, or one
  // without an entry, selects English.
  const QString code = platform::UserDefaults::standard().stringForKey(kDefaultSubtitleLanguageCode);
  CMMenuItemPtr item;
  if (!code.isEmpty()) item = popSubtitlesOption_->itemWithTitle(localeDisplayName(code));
  if (!item) item = popSubtitlesOption_->itemWithTitle(localeDisplayName(QStringLiteral("en")));
  if (item) popSubtitlesOption_->selectItem(item);
}

void PreferenceWndCtr::setDefaultLocation() {
  // The paths are worked out anew at each load. If a stored folder has disappeared, its field
  // shows the default folder, and the next OK stores that.
  edtDownloadSavePath_->setText(defaultDownloadSavePath());
  edtRecordSavePath_->setText(defaultRecordSavePath());
  edtConvertSavePath_->setText(defaultConvertSavePath());
  edtBurnedSavePath_->setText(defaultBurnedSavePath());
}

// Prefers the stored folder, provided it is a string and exists; otherwise the default is
// returned, whether or not that folder exists. A leading "~" is replaced by the home folder: with
// "/home/user", "~/Movies" becomes "/home/user/Movies".
QString PreferenceWndCtr::internalPath(const QString& defaultPath, const QString& userKey) {
  QString path = defaultPath;
  if (path.startsWith(QLatin1Char('~'))) path = QDir::homePath() + path.mid(1);
  const QVariant stored = platform::UserDefaults::standard().objectForKey(userKey);
  if (stored.typeId() == QMetaType::QString && FolderExist(stored.toString())) return stored.toString();
  return path;
}

QString PreferenceWndCtr::defaultDownloadSavePath() const {
  return internalPath(DefaultValueConfiger::defaultOutputFolder(QStringLiteral("Downloaded")), kUDKeyDownloadPath);
}

QString PreferenceWndCtr::defaultRecordSavePath() const {
  return internalPath(DefaultValueConfiger::defaultOutputFolder(QStringLiteral("Recorded")), kRecordPath);
}

QString PreferenceWndCtr::defaultConvertSavePath() const {
  return internalPath(DefaultValueConfiger::defaultOutputFolder(QStringLiteral("Converted")), KUDKeyConvertedPath);
}

QString PreferenceWndCtr::defaultBurnedSavePath() const {
  return internalPath(DefaultValueConfiger::defaultOutputFolder(QStringLiteral("Burned")),
                      KUDKeyBurnVideoExporterCustomizePath);
}

// ---- the quality list -------------------------------------------------------

void PreferenceWndCtr::downloadSelectionDidChange() {
  const bool audio = popDownloadOption_->indexOfSelectedItem() != 0;
  // 720 stands first out of numeric order because the first entry is the fallback when the stored
  // quality is not in the list.
  const QStringList values = audio ? QStringList{QStringLiteral("320")}
                                   : QStringLiteral("720,2160,1440,1080,480,360,240").split(QLatin1Char(','));
  const QString format = qualityFormat(audio);
  popQualityOption_->removeAllItems();
  QList<QPair<QString, int>> items;
  int tag = 1;
  for (const QString& value : values) items << qMakePair(qualityTitle(format, value), tag++);
  // The new menu's tags start at 1, but loading and storing go by title, so the tags may change
  // with the list.
  popQualityOption_->setCmmenu(makeMenu(items));

  // Looks at the stored quality, not at the one on screen, so a pick that was not yet stored is
  // lost when the format changes. With "1080P" stored, Audio finds no such title and selects
  // "320Kbps"; going back to Video selects "1080P" again.
  const QString stored = platform::UserDefaults::standard().stringForKey(KUDKeyDesiredVideoResolution);
  if (CMMenuItemPtr item = popQualityOption_->itemWithTitle(stored))
    popQualityOption_->selectItem(item);
  else
    popQualityOption_->selectItemAtIndex(0);
}

// ---- storing ------------------------------------------------------------------

void PreferenceWndCtr::writeResetWarningList() {
  auto& defaults = platform::UserDefaults::standard();
  for (const char* key : kResetToYesNumbers) defaults.setBool(true, QString::fromLatin1(key));
  // This key has the opposite sense to the rest: it records that an alert is hidden, so false is
  // what brings the alert back.
  defaults.setBool(false, QString::fromLatin1(kResetToNo));
  for (const char* key : kResetToYesBooleans) defaults.setBool(true, QString::fromLatin1(key));
  defaults.synchronize();
}

void PreferenceWndCtr::storeGeneral() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(isOn(btnPlayAlerSound_), KUDKeyGeneralAlertSound);
  const int update = btnCheckUpdate_->selectedTag();
  // Anything but the tags 1 to 4 is stored as -1. Changing this key also wakes the observer in
  // OTComponentManager, which sets the updater's schedule anew.
  defaults.setInteger(update >= 1 && update <= 4 ? update : -1, KUDKeyGeneralCheckForUpdata);
  // With no entry selected, the stored encoding and the remembered entry stay as they are.
  if (CMMenuItemPtr item = btnSubtitleDefaultEncoding_->selectedItem()) {
    defaultEncodingItem_ = item;
    defaults.setInteger(item->tag(), KUDKeySubtitleDefaultEncoding);
  }
}

void PreferenceWndCtr::storeConvert() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(isOn(chkSameAsSource_), KUDKeyConvertSameAsSource);
  defaults.setBool(isOn(chkAddFilesToiTunes_), KUDKeyConvertAddFilesToiTunes);
  defaults.setBool(isOn(chkOpenChapterOfDVD_), KUDKeyConvertOpenChapterOfDvd);
  defaults.setBool(isOn(chkKeepMediaMetadata_), KUDKeyConvertKeepMediaMetadata);
  defaults.setBool(isOn(chkRemoveSrcFileItem_), KUDKeyConvertRemoveSrcFileItem);
  const int content = btnExportContent_->selectedTag();
  // Only 0 and 1 are real choices; anything else is stored as -1, which setDefaultConvert() does
  // not try to select.
  defaults.setInteger(content == 1 ? 1 : content == 0 ? 0 : -1, KUDKeyConvertExportContent);
  // With no count selected, the stored number is left alone instead of being replaced by the tag
  // of nothing.
  if (btnConvertTask_->selectedItem()) defaults.setInteger(btnConvertTask_->selectedTag(), KUDKeyConvertTaskNumber);
}

void PreferenceWndCtr::storeDownload() {
  auto& defaults = platform::UserDefaults::standard();
  if (btnSimultaneousTask_->selectedItem()) {
    const int downloads = btnSimultaneousTask_->selectedTag();
    // An unchanged count is not written again.
    if (downloads != defaults.integerForKey(kUDKeyMaxDownlingTaskCount))
      defaults.setInteger(downloads, kUDKeyMaxDownlingTaskCount);
  }
  defaults.setInteger(chkYouTubeAutoMode_->state(), KUDKeyYouTubeAutoDownloadMode);
  if (popDownloadOption_->selectedItem())
    defaults.setString(popDownloadOption_->titleOfSelectedItem(), kDesiredDownloadFormat);
  if (popQualityOption_->selectedItem())
    defaults.setString(popQualityOption_->titleOfSelectedItem(), KUDKeyDesiredVideoResolution);
  // The position is checked before it indexes the array. Position 2 stores "es-419"; no selection,
  // or one outside the list, stores "en".
  const int language = popSubtitlesOption_->indexOfSelectedItem();
  defaults.setString(language >= 0 && language < kSubtitleLanguageCount
                         ? QString::fromLatin1(kSubtitleLanguageCodes[language])
                         : QStringLiteral("en"),
                     kDefaultSubtitleLanguageCode);
  defaults.setBool(isOn(chkAutoDownYouTubeCaptions_), kUDKeyAutoDownloadYouTubeCaptions);
  defaults.setInteger(chkAutoResumeUnfinishTask_->state(), KUDKeyIsAutoResumeTask);
  defaults.setBool(isOn(chkAutoMergeSubtitle_), kUDKeyAutoDownloadMergeSubtitle);
}

void PreferenceWndCtr::storeLocation() {
  auto& defaults = platform::UserDefaults::standard();
  // text() is the complete path; the shortened form exists only in what the field paints.
  defaults.setString(edtDownloadSavePath_->text(), kUDKeyDownloadPath);
  defaults.setString(edtRecordSavePath_->text(), kRecordPath);
  defaults.setString(edtConvertSavePath_->text(), KUDKeyConvertedPath);
  defaults.setString(edtBurnedSavePath_->text(), KUDKeyBurnVideoExporterCustomizePath);
}

// The stores have to come before close(): closing passes through eventFilter(), which reloads the
// controls from the defaults, so edits not yet stored by then would be lost.
void PreferenceWndCtr::clickBtnOk() {
  if (isResetWarning_) writeResetWarningList();
  storeGeneral();
  storeConvert();
  storeDownload();
  storeLocation();
  auto& defaults = platform::UserDefaults::standard();
  // A file that cannot be written now keeps the values in memory, where
  // every reader sees them; the defaults try the file again later.
  if (!defaults.synchronize())
    IM_Logger::share().error(QStringLiteral("preferences: cannot write %1 now").arg(defaults.filePath()));
  // Posted after the last store, so that a receiver that reads the defaults finds the new values
  // of all four tabs.
  platform::NotificationCenter::defaultCenter().postNotificationName(kPreferencesUpdateNotification,
                                                                     QVariant::fromValue<QObject*>(this));
  window_->close();
}

// Nothing was written while editing, so reloading the controls is all that is needed to undo the
// edits. The close event then loads them once more, which changes nothing further.
void PreferenceWndCtr::clickBtnCancel() {
  setupViewDefault();
  window_->close();
}

// Lets the window close in any case; the question is used as the moment to drop edits that were
// not stored.
bool PreferenceWndCtr::windowShouldClose() {
  setupViewDefault();
  return true;
}

bool PreferenceWndCtr::eventFilter(QObject* watched, QEvent* event) {
  // Covers each way the window closes, including the close() calls of OK and Cancel. The event is
  // not consumed, so it goes on to the window afterwards.
  if (watched == window_ && event->type() == QEvent::Close) {
    if (!windowShouldClose()) event->ignore();
  }
  // Escape that no control of the window took is Cancel, unless a question
  // of the window (the folder chooser, its warning) is up: the key is
  // that question's.
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      QWidget* modal = QApplication::activeModalWidget();
      // ignoresMouseEvents_ is set for as long as clickLocationBtnChange() runs a chooser, which
      // also covers a chooser that Qt does not report as a modal widget.
      if ((!modal || modal == window_) && !ignoresMouseEvents_) clickBtnCancel();
      // The key is consumed even when a question is up, so that it has no further effect on this
      // window.
      return true;
    }
  }
  // The underline keeps its inset at both ends and its place at the bottom.
  if (watched == lineView_ && event->type() == QEvent::Resize)
    lineTabView_->setGeometry(kUnderlineInset, lineView_->height() - lineTabView_->height(),
                              std::max(0, lineView_->width() - 2 * kUnderlineInset), lineTabView_->height());
  // The base class returns false, so events that were merely observed above still reach their
  // widget.
  return QObject::eventFilter(watched, event);
}

void PreferenceWndCtr::resetWarningChange() { isResetWarning_ = true; }

// Changes the controls of both the Convert and the Download tab, whichever is open, and leaves
// General and Location alone. Nothing is stored until OK, and Cancel brings the stored values
// back.
void PreferenceWndCtr::clickBtnReset() {
  // Convert (the same-as-source choice stays).
  chkAddFilesToiTunes_->setState(0);
  chkOpenChapterOfDVD_->setState(1);
  chkKeepMediaMetadata_->setState(0);
  chkRemoveSrcFileItem_->setState(0);
  // Position 1 is "All Movies".
  btnExportContent_->selectItemAtIndex(1);
  const int cores = platform::SystemInfo::physicalCoreCount();
  // Suggests one task for each physical core, and a single task when the number of cores is not
  // known.
  btnConvertTask_->selectItemWithTag(cores > 0 ? cores : 1);

  // Download.
  btnSimultaneousTask_->selectItemWithTag(4);
  chkYouTubeAutoMode_->setState(0);
  popDownloadOption_->selectItemAtIndex(0);
  // The list may still hold the audio entry, so it has to be rebuilt for Video before "720P" can
  // be found in it.
  downloadSelectionDidChange();
  if (CMMenuItemPtr item = popQualityOption_->itemWithTitle(qualityTitle(qualityFormat(false), QStringLiteral("720"))))
    popQualityOption_->selectItem(item);
  chkAutoDownYouTubeCaptions_->setState(1);
  chkAutoResumeUnfinishTask_->setState(1);
  chkAutoMergeSubtitle_->setState(1);
}

// ---- tabs -----------------------------------------------------------------------

bool PreferenceWndCtr::toolBarShouldSelectItem(OVToolBar*, OVToolBarItem*) { return true; }

void PreferenceWndCtr::toolBarItemChanged(OVToolBarItem* item) {
  if (!item) return;
  const int tag = item->tag();
  // A negative tag is raised to 0 before the conversion to unsigned, where -1 would become
  // 4294967295.
  lineTabView_->moveToIndex(quint32(std::max(tag, 0)), true);
  // General and Location have no use for this button: clickBtnReset() touches neither, and
  // Location has a Reset button for its own line.
  btnReset_->setVisible(tag == 1 || tag == 2);
  if (tag == 0) {
    tabView_->setCurrentIndex(0);
    return;
  }
  const QString identifier = QString::number(tag);
  // The page is already on top, so there is nothing to switch; the underline and the Reset button
  // have been set by now.
  if (selectedTabIdentifier() == identifier) return;
  // Pages are matched by their "identifier" property, not by position, and a tag without a page
  // leaves the current one on top.
  for (int i = 0; i < tabView_->count(); ++i) {
    if (tabView_->widget(i)->property("identifier").toString() == identifier) {
      tabView_->setCurrentIndex(i);
      break;
    }
  }
}

QString PreferenceWndCtr::selectedTabIdentifier() const {
  QWidget* page = tabView_->currentWidget();
  return page ? page->property("identifier").toString() : QString();
}

// ---- folders ----------------------------------------------------------------------

bool PreferenceWndCtr::canAddFilesToiTunes() { return false; }

// Gives the area for the path inside the frame. A field of 300 x 24 with a frame of 2 and no text
// margins leaves 292 x 20, starting at 4, 2. The painting and shownFolderText() both use it, so
// the text is shortened to exactly the width it is drawn in.
QRect PreferenceWndCtr::folderTextRect(const QLineEdit* field) {
  if (!field) return QRect();
  const int frame = field->hasFrame()
                        ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field)
                        : 0;
  const QMargins text = field->textMargins();
  // The line edit's own margin of 2 beside its text.
  return field->rect().adjusted(frame + text.left() + 2, frame + text.top(),
                                -(frame + text.right() + 2), -(frame + text.bottom()));
}

QString PreferenceWndCtr::shownFolderText(const QLineEdit* field) {
  if (!field) return QString();
  const QString path = QDir::toNativeSeparators(field->text());
  // The start of the path is cut, so "/home/user/Movies/Converted" may show as an ellipsis
  // followed by "/Movies/Converted". A field too narrow for its margins counts as width 0, not as
  // a negative one.
  return field->fontMetrics().elidedText(path, Qt::ElideLeft,
                                         std::max(0, folderTextRect(field).width()));
}

QLineEdit* PreferenceWndCtr::locationFieldForTag(int tag) const {
  // Both buttons of a line lead to the same number: tags 5 and 6 give 6 / 2 = 3 and 7 / 2 = 3, the
  // folder for converted files. Tag 0 gives 0, and tags above 8 give 5 or more, so they have no
  // field.
  switch ((tag + 1) / 2) {
    case 1: return edtDownloadSavePath_;
    case 2: return edtRecordSavePath_;
    case 3: return edtConvertSavePath_;
    case 4: return edtBurnedSavePath_;
    default: return nullptr;
  }
}

QString PreferenceWndCtr::locationDefaultForTag(int tag) const {
  // Uses the same numbering as locationFieldForTag(); the cases of the two must stay in the same
  // order, or Reset would put one folder's path into another's field.
  switch ((tag + 1) / 2) {
    case 1: return defaultDownloadSavePath();
    case 2: return defaultRecordSavePath();
    case 3: return defaultConvertSavePath();
    case 4: return defaultBurnedSavePath();
    default: return QString();
  }
}

// Keeps clicks away from the tool bar, the tabs and the buttons while a folder is being chosen, so
// that OK or a second chooser cannot be started underneath. The keyboard is not affected, which is
// why eventFilter() tests the flag for Escape.
void PreferenceWndCtr::setIgnoresMouseEvents(bool ignores) {
  ignoresMouseEvents_ = ignores;
  for (QWidget* part : {toolbarView_, static_cast<QWidget*>(tabView_), optBarView_})
    part->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

void PreferenceWndCtr::clickLocationBtnChange(int tag) {
  QLineEdit* field = locationFieldForTag(tag);
  if (!field) return;
  // Works on a copy, so a call to setFolderChooser() during the choice cannot replace the function
  // that is running.
  const FolderChooser choose = folderChooser() ? folderChooser() : FolderChooser(chooseFolderWithDialog);
  setIgnoresMouseEvents(true);
  QString start = field->text();
  QString chosen;
  // Asks until a usable folder is chosen or the choice is given up. An empty path ends the loop
  // with `chosen` still empty, and the field keeps its text.
  for (;;) {
    const QString path = choose(window_, start);
    if (path.isEmpty()) break;
    // The folder must exist and be writable, because output files will be saved there.
    if (FolderExist(path) && ItemWritable(path)) {
      chosen = path;
      break;
    }
    MGMessageBox::warning(
        localized("It seems that you do not have enough privilege to save output files here, "
                  "please select another one."),
        QString(), QString(), localized("OK"), QImage(), window_->frameGeometry());
    // The next chooser opens at the refused folder, so the user can go on from there.
    start = path;
  }
  if (!chosen.isEmpty()) field->setText(chosen);
  // Both ways out of the loop arrive here, so the window takes clicks again whether or not a
  // folder was chosen. The new path is stored when OK is pressed.
  setIgnoresMouseEvents(false);
}

void PreferenceWndCtr::clickLocationBtnReset(int tag) {
  // Puts back what loading would show: the stored folder while it exists, otherwise the default
  // one. A folder picked with Change but not yet stored is dropped, and an unknown tag does
  // nothing.
  if (QLineEdit* field = locationFieldForTag(tag)) field->setText(locationDefaultForTag(tag));
}
