/*
 * Builds the main window's shell and routes what reaches it: tool bar clicks, hand-over
 * notifications, opened files and addresses, the when-finished countdown and the quit question.
 * Pages are made on demand by ensurePage, owned by pages_ and shown by showPage, which swaps the
 * body's content view and records curScene_ for the menu commands. Questions about running work
 * look at pages already made and create none. Addresses end in the Download page's queue, files in
 * the Convert page. The underline takes its geometry from the tool bar, so the set-up order in the
 * constructor matters.
 */
#include "MainWindowCtrl.h"

#include "AddToTaskAnimationWnd.h"
#include "AppDelegate.h"
#include "AutoLoadDVDPrompt.h"
#include "BackgroundView.h"
#include "CommonUtilities.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "ConvertModulePage.h"
#include "DataAdditions.h"
#include "DownloadModulePage.h"
#include "DownloadQueue.h"
#include "FSTabIndicator.h"
#include "FeedBack.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "MAAttachedWindow.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MacOSXManager.h"
#include "MainMenuTarget.h"
#include "MainThread.h"
#include "ModulePageRegistry.h"
#include "NotificationCenter.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "Paths.h"
#include "PageHandOver.h"
#include "SystemPower.h"
#include "QuitCheckDialogboxController.h"
#include "TimeSchedulerViewCtrl.h"
#include "TimingAlertWnd.h"
#include "UIManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QString localized(const char* english) { return platform::LocalizedString(QString::fromUtf8(english)); }

QFont systemFontOfSize(int size) {
  QFont font = QApplication::font();
  font.setPointSize(size);
  return font;
}

// Names of the notifications the window observes.
// The quit question of QuitCheckDialogboxController.
constexpr int kQuitQuestionType = 5;
const QString kTimeForScheduledTask = QStringLiteral("TimeForScheduledTask");
const QString kMobileDeviceConnectBubble = QStringLiteral("MobileDeviceConnectBubbleNotification");
// Posted by this controller, not observed: dvdAutoLoadDVDCtrDidDetectDVDQuit passes the prompt's
// event on under this name.
const QString kAutoLoadDVDQuit = QStringLiteral("AutoLoadDVDCtrDidDetectDVDQuitNotification");

// The scheme and the separators of its payload.
const QString kSchemeMarker = QStringLiteral("ravededa://");
// Separates the key=value pairs within one item; kItemSeparator separates the items of a playlist
// from its head and from each other.
const QString kPairSeparator = QStringLiteral("-OV-GUES-");
const QString kItemSeparator = QStringLiteral("-OV-ITEM-");
// Ends with the pair separator, so the text behind the marker starts directly at the next pair and
// needs no trimming.
const QString kPlaylistMarker = QStringLiteral("resolution=playlist-OV-GUES-");

// Pairs joined by "-OV-GUES-", split at the first "="; pieces without "="
// are skipped; a later key replaces an earlier one.
QVariantMap splitPairs(const QString& text, bool nullIsEmpty) {
  // For example "a=1-OV-GUES-b-OV-GUES-c=x=y" gives a -> "1" and c -> "x=y": the piece "b" has no
  // "=", and the second "=" of the last piece belongs to its value.
  QVariantMap pairs;
  for (const QString& piece : text.split(kPairSeparator)) {
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    QString value = piece.mid(eq + 1);
    // Just the exact lower-case text "null" counts as empty. Playlist texts are read this way; a
    // single video's pairs keep the word as it stands.
    if (nullIsEmpty && value == QLatin1String("null")) value.clear();
    // The stored value may be empty but is never a null string, so a key with nothing after its
    // "=" is still present in the map.
    pairs.insert(piece.left(eq), value.isNull() ? QString(QLatin1String("")) : value);
  }
  return pairs;
}

// The UTF-8 text of the bytes; a null string when they are not UTF-8.
QString strictUtf8(const QByteArray& bytes) {
  // Stateless makes a character cut off at the end of the bytes count as an error; otherwise the
  // decoder would keep it back for a next call that never comes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return QString();
  // Callers recognise failure by isNull(), so valid but empty input has to come back as an empty
  // string that is not null.
  return text.isNull() ? QString(QLatin1String("")) : text;
}

// Mac OS Roman, bytes 0x80 to 0xFF.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The readings parseURL tries, in this order. MacRoman has a character for every byte and so can
// fail only on a malformed escape; it has to be the last one tried.
enum class Escapes { Utf8, Ascii, MacRoman };

// Returns a null string when the bytes are not text in the encoding. The byte 0x8E, for example,
// fails as Utf8 and as Ascii, while MacRoman finds entry 0x8E - 0x80 = 14 of the table, 0x00E9.
QString decodeBytes(const QByteArray& bytes, Escapes encoding) {
  switch (encoding) {
    case Escapes::Utf8:
      return strictUtf8(bytes);
    case Escapes::Ascii:
      for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) return QString();
      return QString::fromLatin1(bytes);
    case Escapes::MacRoman: {
      QString out;
      out.reserve(bytes.size());
      for (char c : bytes) {
        // Where char is signed, 0x8E would be negative, pass the test below 0x80 and never reach
        // the table; the cast keeps bytes in 0 to 255 and the index in 0 to 127.
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? QChar(b) : QChar(kMacRomanHigh[b - 0x80]);
      }
      return out;
    }
  }
  return QString();
}

// Takes digits and letters of either case. The failure value is -1 because 0 is a valid digit.
int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Every run of percent escapes is turned into bytes and read in the
// encoding; other characters stay. Null when an escape is malformed or a run
// is not text in the encoding.
QString replacePercentEscapes(const QString& text, Escapes encoding) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text.at(i) != QLatin1Char('%')) {
      out += text.at(i++);
      continue;
    }
    // Neighbouring escapes are collected before decoding, since one character can span several of
    // them: "%C3%A9" becomes the two bytes of a single UTF-8 character, and neither byte would
    // decode alone.
    QByteArray run;
    while (i < text.size() && text.at(i) == QLatin1Char('%')) {
      // A "%" needs two characters after it. In "50%" the sign is at index 2 and 2 + 2 is not
      // below the size of 3, so the whole text is given up, not just this escape.
      if (i + 2 >= text.size()) return QString();
      const int hi = hexValue(text.at(i + 1));
      const int lo = hexValue(text.at(i + 2));
      if (hi < 0 || lo < 0) return QString();
      run += char(hi * 16 + lo);
      i += 3;
    }
    const QString decoded = decodeBytes(run, encoding);
    if (decoded.isNull()) return QString();
    out += decoded;
  }
  return out;
}

QString describeParams(const QVariantMap& params) {
  if (params.isEmpty()) return QStringLiteral("{}");
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact));
}

// Fades a window to the opacity in 0.2 s; at 0 it is hidden afterwards.
void fadeWindowTo(QWidget* window, qreal opacity) {
  auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
  animation->setDuration(200);
  // No start value is set, so the fade begins at whatever opacity the window has when it starts.
  animation->setEndValue(opacity);
  if (opacity <= 0) QObject::connect(animation, &QPropertyAnimation::finished, window, &QWidget::hide);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A steady clock does not jump when the system time is set, which the one-second rule for plain
// addresses in handleGetURLEvent depends on.
qint64 steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The wait of loadExistingDVD(): the thread checks, at the poll interval,
// whether the window is ready (the check and the prompt run on the main
// thread) until the prompt ran or the window controller goes away.
struct MainWindowCtrl::DVDWait {
  // Guards the three flags below, which the polling thread and the main thread both read or write.
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  // Cleared by the thread before it posts a check and set by the main thread when that check is
  // over; the thread sleeps until then.
  bool answered = false;
  // Set when a check found the window ready and ran the prompt. It ends the polling; a check that
  // found the window busy leaves it false and another round follows.
  bool prompted = false;
  // stopDVDWait joins it before the controller goes. Destroying a std::thread that is still
  // joinable would end the process, also when its function has already returned.
  std::thread thread;
};

MainWindowCtrl::MainWindowCtrl() {
  mainMenuActionNames_ = MainMenuTarget::actionNames();
  absoluteTime_ = steadyMs;

  window_ = new QMainWindow;
  window_->setObjectName(QStringLiteral("MainWindow"));
  // Closing must only hide the window, because this controller keeps using the pointer and deletes
  // the window itself in its destructor.
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->resize(1000, 680);
  window_->setMinimumSize(900, 600);

  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("contentView"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  headerView_ = new BackgroundView;
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setFixedHeight(kHeaderHeight);
  // Resize and layout events of the header drive the placing of the tool bar and of the buttons at
  // its right, which no layout manages.
  headerView_->installEventFilter(this);
  lblWinTitle_ = new QLabel(headerView_);
  lblWinTitle_->setObjectName(QStringLiteral("lblWinTitle"));

  lineView_ = new BackgroundView;
  lineView_->setObjectName(QStringLiteral("lineView"));
  lineView_->setFixedHeight(kLineHeight);

  boxWinBody_ = new QWidget;
  boxWinBody_->setObjectName(QStringLiteral("boxWinBody"));
  auto* bodyLayout = new QVBoxLayout(boxWinBody_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);

  layout->addWidget(headerView_);
  layout->addWidget(lineView_);
  layout->addWidget(boxWinBody_, 1);
  window_->setCentralWidget(central);

  addObserverNotification();
  // Sheets of the main window are placed when they show.
  qApp->installEventFilter(this);

  // The set-up of the window's contents, in this order.
  setupWindowTitle();
  setupButtons();
  // Comes before the tab indicator, which reads the bar's position, width and item size, and
  // before the pages, which select their item on the bar.
  setupMainToolBar();
  setupTabIndicator();
  gotoConvertView();
  gotoToolboxView(false);
  setupMediaBrowser();
  // What the pages take up again from an earlier run starts with the event
  // loop, after the window is on its way to the screen.
  QTimer::singleShot(0, this, [this] { runLaunchWork(); });
  // The delay is read here, so a later call of setLoadExistingDVDTiming does not move this timer.
  // The poll interval is read when the wait itself begins.
  QTimer::singleShot(dvdStartDelayMs_, this, [this] { loadExistingDVDBackground(); });
  // Hidden but still needed: navigation goes on moving it, and positionForSheet takes the
  // underline's height from it.
  lineTabView_->hide();
}

MainWindowCtrl::~MainWindowCtrl() {
  // Has to come first: the thread is joined while the members its posted check looks at still
  // exist.
  stopDVDWait();
  // The scheduler and the notification centre are shared objects that hold this controller as
  // delegate or observer; left registered, they would call into a destroyed object.
  TimeSchedulerViewCtrl::share().removeDelegate(this);
  if (timingAlertWnd_) timingAlertWnd_->setDelegate(nullptr);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (qApp) qApp->removeEventFilter(this);
  // The window's own tear-down still sends events to its children; this
  // half-destroyed controller must not see them.
  if (headerView_) headerView_->removeEventFilter(this);
  // The delegate is cleared before the prompt is released, so nothing the prompt does while it
  // ends can call back into this half-destroyed controller.
  if (autoLoadDVDCtr_) autoLoadDVDCtr_->setDelegate(nullptr);
  autoLoadDVDCtr_.reset();
  deviceBubbleWin_.reset();
  // The pages go first: they may delete their views, which the body holds.
  curScene_ = nullptr;
  pages_.clear();
  // The header, the underline and the body go with the window as its children; that is why the
  // controller deletes none of them one by one.
  delete window_;
}

void MainWindowCtrl::addObserverNotification() {
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, QString::fromLatin1(kAddToConverterNotification),
                     [this](const platform::Notification& n) { addToConvertingCtrl(n); });
  center.addObserver(this, QString::fromLatin1(kAddToEditNotification),
                     [this](const platform::Notification& n) { addToEditCtrl(n); });
  // The notification's contents are not read: showTimingWnd takes the chosen action from the
  // scheduler at that moment.
  center.addObserver(this, kTimeForScheduledTask, [this](const platform::Notification&) { showTimingWnd(); });
  center.addObserver(this, kMobileDeviceConnectBubble, [this](const platform::Notification& n) {
    showDeviceConnectBubble(n.object.toString());
  });
}

QMainWindow* MainWindowCtrl::window() const { return window_; }
QWidget* MainWindowCtrl::bodyView() const { return boxWinBody_; }
QWidget* MainWindowCtrl::headerView() const { return headerView_; }

// ---- Set-up ------------------------------------------------------------------------

void MainWindowCtrl::setupWindowTitle() {
  // The window manager draws the window's own frame; the header strip is the
  // first row of the window's contents, so it needs no rounded corners.
  headerView_->setBackgroundColor(QColor(9, 141, 255));
  headerView_->setBoundsToMask(1);
  headerView_->setCornerRadius(0);
  lineView_->setBackgroundColor(Qt::white);

  lblWinTitle_->setFont(systemFontOfSize(12));
  QPalette title = lblWinTitle_->palette();
  title.setColor(QPalette::WindowText, QColor(52, 49, 58));
  lblWinTitle_->setPalette(title);
  const QString name = CommonFunUI::bundleDisplayName();
  lblWinTitle_->setText(name);
  window_->setWindowTitle(name);
}

void MainWindowCtrl::setupButtons() {
  btnFeedback_ = new MGHoverButton(headerView_);
  btnFeedback_->setObjectName(QStringLiteral("btnFeedback"));
  btnFeedback_->setFixedSize(24, 24);
  btnFeedback_->setToolTip(localized("Feedback"));
  UIManager::setupHoverButtonThemeInWindow(btnFeedback_,
                                           QStringLiteral("window-368_,window-370_,window-372_,window-368_"));
  connect(btnFeedback_, &QAbstractButton::clicked, this, [this] { clickFeedback(); });

  // The holder takes its width from its layout's size hint, so a further button added to the
  // layout widens it to the left without touching the feedback button.
  whenFinishedHolder_ = new QWidget(headerView_);
  whenFinishedHolder_->setObjectName(QStringLiteral("whenFinishedHolder"));
  whenFinishedLayout_ = new QHBoxLayout(whenFinishedHolder_);
  whenFinishedLayout_->setContentsMargins(0, 0, 0, 0);
  whenFinishedLayout_->setSpacing(6);
  btnTimeSchedule_ = new MGHoverButton(whenFinishedHolder_);
  btnTimeSchedule_->setObjectName(QStringLiteral("btnTimeSchedule"));
  btnTimeSchedule_->setFixedSize(24, 24);
  whenFinishedLayout_->addWidget(btnTimeSchedule_);
  TimeSchedulerViewCtrl& scheduler = TimeSchedulerViewCtrl::share();
  scheduler.setupTimeSchedulerUI(btnTimeSchedule_);
  // Registered as delegate so that timeSchedulerValueDidChange can redraw the button when the
  // chosen action changes; the call above draws just the present state.
  scheduler.addDelegate(this);
  connect(btnTimeSchedule_, &QAbstractButton::clicked, this, [this] { clickTimeSchedule(); });
}

void MainWindowCtrl::clickTimeSchedule() { TimeSchedulerViewCtrl::share().showTimeSchedulerForButton(btnTimeSchedule_); }

void MainWindowCtrl::timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) {
  if (scheduler && btnTimeSchedule_) scheduler->setupTimeSchedulerUI(btnTimeSchedule_);
}

void MainWindowCtrl::setupMainToolBar() {
  mainToolBar_ = new OVToolBar(headerView_);
  mainToolBar_->setObjectName(QStringLiteral("mainToolBar"));
  mainToolBar_->setDrawSeparateLine(false);
  mainToolBar_->setDirectionMode(1);
  mainToolBar_->setIsShowTip(false);
  mainToolBar_->setDelegate(this);

  // Only the pages that exist get an item.
  const auto& registry = ModulePageRegistry::share();
  if (registry.hasPage(ModulePageRegistry::kConvert)) {
    const QString title = localized("Convert");
    addToolBarItem(toolBarItemWithIdentifier(title, title, ModulePageRegistry::kConvert),
                   QStringLiteral("window-142_"), ModulePageRegistry::kConvert);
  }
  if (registry.hasPage(ModulePageRegistry::kDownload)) {
    const QString title = localized("Download");
    addToolBarItem(toolBarItemWithIdentifier(title, title, ModulePageRegistry::kDownload),
                   QStringLiteral("window-150_"), ModulePageRegistry::kDownload);
  }
  if (registry.hasPage(ModulePageRegistry::kEdit)) {
    const QString title = localized("Edit");
    addToolBarItem(toolBarItemWithIdentifier(title, title, ModulePageRegistry::kEdit),
                   QStringLiteral("window-165_"), ModulePageRegistry::kEdit);
  }
  // The toolbox page (the metadata editor's file mode starts there).
  if (registry.hasPage(ModulePageRegistry::kToolbox)) {
    const QString title = localized("Toolbox");
    addToolBarItem(toolBarItemWithIdentifier(title, title, ModulePageRegistry::kToolbox),
                   QStringLiteral("window-158_"), ModulePageRegistry::kToolbox);
  }
  // Items are identified by their localised title, so this must localise the same English text as
  // the Convert item above to find it.
  mainToolBar_->selectItemWithItemIdentifier(localized("Convert"));
  // The bar's width depends on the number of items, so it is laid out once they have all been
  // added.
  layoutMainToolBarFrame();
}

void MainWindowCtrl::setupTabIndicator() {
  lineTabView_ = new FSTabIndicator(QRect(mainToolBar_->x(), 0, mainToolBar_->width(), kLineHeight), lineView_);
  lineTabView_->setObjectName(QStringLiteral("lineTabView"));
  lineTabView_->setColor(Qt::white);
  lineTabView_->setIndicatorColor(QColor(10, 58, 162));
  lineTabView_->moveToPoint(QRectF(QPointF(0, 0), mainToolBar_->itemSize()), true);
}

std::shared_ptr<OVToolBarItem> MainWindowCtrl::toolBarItemWithIdentifier(const QString& identifier,
                                                                         const QString& label, int tag) {
  auto item = std::make_shared<OVToolBarItem>(identifier);
  item->setImagePosition(5);
  item->setImageHorMargin(8);
  item->setLabel(label);
  item->setLabelColor(Qt::white);
  item->setLabelFont(systemFontOfSize(12));
  item->setSelectedFont(systemFontOfSize(12));
  item->setSelectedLabelColor(QColor(225, 225, 225));
  item->setClickHideNewOrHot(false);
  item->setTag(tag);
  item->setTarget(this);
  // The one action serves all items: toolBarItemChanged picks the page by the tag of the item that
  // sent it.
  item->setAction([this](OVToolBarItem* sender) { toolBarItemChanged(sender); });
  return item;
}

void MainWindowCtrl::addToolBarItem(const std::shared_ptr<OVToolBarItem>& item, const QString& imageName,
                                    int tag) {
  // toolBarItemChanged, toolBarItemFrame and showPage find the item by this tag, so it has to be
  // the tag its page is registered under.
  item->setTag(tag);
  item->setImage(UIManager::sliceNamedInWindow(imageName));
  item->setHoverSliceName(QStringLiteral("window-387_"));
  item->setDownSliceName(QStringLiteral("window-354_"));
  item->setImageName(QStringLiteral("window"));
  mainToolBar_->addItem(item);
}

void MainWindowCtrl::layoutMainToolBarFrame() {
  // The header's event filter is installed before the tool bar is made, so an earlier call has to
  // find nothing to do.
  if (!mainToolBar_) return;
  // The tool bar takes the middle of the header, the title label gives way to it; the title stays
  // on the window itself.
  lblWinTitle_->hide();
  mainToolBar_->setItemSpace(0);
  mainToolBar_->setItemSize(QSizeF(kToolBarItemWidth, kToolBarItemHeight));
  const int count = int(mainToolBar_->allBarItem().size());
  // Spaces are counted between items, not at the ends: four items have three. With the spacing of
  // 0 set above, the width is just the item width times the count, and no items give 0.
  const int width = count > 0 ? count * kToolBarItemWidth + (count - 1) * mainToolBar_->itemSpace() : 0;
  // Centred in the window: a bar 400 wide in a window 1000 wide starts at (1000 - 400) / 2 = 300.
  // Called again on each resize of the header, as the position is fixed.
  const int x = (window_->width() - width) / 2;
  mainToolBar_->setGeometry(x, 0, width, headerView_->height());
  mainToolBar_->setVisible(count > 0);
  mainToolBar_->layoutToolBar();
  // The underline follows the tool bar across the window.
  if (lineTabView_) lineTabView_->setGeometry(x, 0, width, kLineHeight);
}

void MainWindowCtrl::layoutHeaderAccessories() {
  const int margin = 16;
  const int h = headerView_->height();
  const QSize button = btnFeedback_->size();
  // Placed from the right edge inwards. In a header 1000 wide the 24 wide feedback button starts
  // at 1000 - 16 - 24 = 960, and the holder beside it ends 12 before that, at 948.
  const int buttonX = headerView_->width() - margin - button.width();
  btnFeedback_->move(buttonX, (h - button.height()) / 2);
  // A size hint can be invalid, with negative sides; this raises them to 0 before they are used as
  // a width.
  const QSize holder = whenFinishedHolder_->sizeHint().expandedTo(QSize(0, 0));
  const int holderW = std::max(0, holder.width());
  // At least as high as the 24 high buttons, but never higher than the header.
  const int holderH = std::min(h, std::max(24, holder.height()));
  whenFinishedHolder_->setGeometry(buttonX - 12 - holderW, (h - holderH) / 2, holderW, holderH);
}

void MainWindowCtrl::setupMediaBrowser() {
  // There is no media-browser window in this system and so no button to
  // open it; initMediaBrowerWindow has nothing to make.
}

bool MainWindowCtrl::eventFilter(QObject* watched, QEvent* event) {
  // The quit question stands last in the condition because it can open a dialog and stop running
  // work: it must be reached for a close of this window and for no other event.
  if (watched == window_ && event->type() == QEvent::Close && !applicationShouldQuitWithTasks()) {
    // The user keeps the running work: the window stays.
    event->ignore();
    return true;
  }
  if (watched == headerView_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    layoutMainToolBarFrame();
    layoutHeaderAccessories();
  } else if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // The same idea of a sheet as in attachedSheet: a window-modal window whose parent lies in the
    // main window. Other dialogs and tool tips keep their own position.
    if (w->isWindow() && w != window_ && w->windowModality() == Qt::WindowModal && w->parentWidget() &&
        w->parentWidget()->window() == window_) {
      // pos() and move() both measure the window's frame.
      const QRect placed = positionForSheet(QRect(w->pos(), w->frameGeometry().size()));
      // Qt sends the Show event just before the window appears, so moving it here avoids a visible
      // jump.
      w->move(placed.topLeft());
    }
  }
  return QObject::eventFilter(watched, event);
}

// An empty title is ignored and the old one stays.
void MainWindowCtrl::setWindowTitle(const QString& title) {
  if (title.isEmpty()) return;
  lblWinTitle_->setText(title);
  window_->setWindowTitle(title);
}

// The window takes ownership of the menu bar and deletes it with itself, so the caller must not
// delete it and may not count on it after the window is gone.
void MainWindowCtrl::setMainMenu(QMenuBar* menuBar) { window_->setMenuBar(menuBar); }

// ---- Pages ----------------------------------------------------------------------------

ModulePage* MainWindowCtrl::page(int tag) const {
  // Looks up without creating: a caller that merely asks about a page, as isHasTask does, must not
  // bring it into being. Null means the page has not been made yet.
  const auto it = pages_.find(tag);
  return it == pages_.end() ? nullptr : it->second.get();
}

// Makes a page at most once and keeps it until the controller goes. A page the registry cannot
// make gives null and is not remembered, so a later call tries again.
ModulePage* MainWindowCtrl::ensurePage(int tag) {
  if (ModulePage* existing = page(tag)) return existing;
  std::unique_ptr<ModulePage> made = ModulePageRegistry::share().createPage(tag);
  if (!made) return nullptr;
  // Taken before the move below empties `made`; the page itself stays at the same address when
  // pages_ takes it over.
  ModulePage* p = made.get();
  pages_[tag] = std::move(made);
  return p;
}

void MainWindowCtrl::runLaunchWork() {
  const ModulePageRegistry& registry = ModulePageRegistry::share();
  for (int tag : registry.registeredTags()) {
    const ModulePageRegistry::LaunchWork work = registry.launchWork(tag);
    if (!work) continue;
    // The work receives a function that makes the page on request, so a page whose work finds
    // nothing to do need not be made. The QPointer covers a request that comes after this
    // controller is gone: it then gets null.
    QPointer<MainWindowCtrl> self(this);
    work([self, tag]() -> ModulePage* { return self ? self->ensurePage(tag) : nullptr; });
  }
}

void MainWindowCtrl::showPage(int tag, ModulePage* p) {
  addSubviewToBodyView(p->view());
  mainToolBar_->selectItemWithTag(tag);
  // From here on the menu commands go to this page, see mainMenuTarget. The page must not be null;
  // the callers check it.
  curScene_ = p;
}

void MainWindowCtrl::gotoConvertView() {
  ModulePage* p = ensurePage(ModulePageRegistry::kConvert);
  if (!p) return;
  showPage(ModulePageRegistry::kConvert, p);
  // Runs after showPage, so the page's view is already in the body when the page is told that it
  // is shown.
  p->startShowView();
}

void MainWindowCtrl::gotoDownloadView() {
  ModulePage* p = ensurePage(ModulePageRegistry::kDownload);
  if (!p) return;
  showPage(ModulePageRegistry::kDownload, p);
  // The underline is moved here as well because an incoming address opens this page without the
  // tool bar click that would otherwise move it.
  lineTabView_->moveToPoint(toolBarItemFrame(ModulePageRegistry::kDownload), true);
}

void MainWindowCtrl::gotoToolboxView(bool show) {
  ModulePage* p = ensurePage(ModulePageRegistry::kToolbox);
  // The page is made in either case; `show` decides just whether it is brought to the front and
  // set up. The constructor passes false to have it ready behind the Convert page.
  if (!p || !show) return;
  showPage(ModulePageRegistry::kToolbox, p);
  p->setup();
}

void MainWindowCtrl::gotoEditView(bool) {
  ModulePage* p = ensurePage(ModulePageRegistry::kEdit);
  if (!p) return;
  showPage(ModulePageRegistry::kEdit, p);
  p->startShowView();
}

void MainWindowCtrl::addSubviewToBodyView(QWidget* view) {
  if (platform::MainThread::isMainThread()) {
    setContentView(view);
    return;
  }
  // The view may be deleted before the queued call runs on the main thread; the call then does
  // nothing.
  QPointer<QWidget> guarded(view);
  QMetaObject::invokeMethod(
      this, [this, guarded] { if (guarded) setContentView(guarded); }, Qt::QueuedConnection);
}

void MainWindowCtrl::setContentView(QWidget* view) {
  // Choosing the page that is already shown leaves the layout untouched.
  if (!view || view == contentView_) return;
  auto* layout = static_cast<QVBoxLayout*>(boxWinBody_->layout());
  if (contentView_) {
    // The old view is taken out and hidden, not deleted: its page still owns it and shows it again
    // on the next visit.
    layout->removeWidget(contentView_);
    contentView_->hide();
  }
  // Giving a widget a new parent hides it, so the show() below is needed even for a view that was
  // visible before.
  if (view->parentWidget() != boxWinBody_) view->setParent(boxWinBody_);
  view->setGeometry(boxWinBody_->rect());
  layout->addWidget(view);
  view->show();
  contentView_ = view;
}

// ---- Tool bar ----------------------------------------------------------------------------

bool MainWindowCtrl::toolBarShouldSelectItem(OVToolBar*, OVToolBarItem*) { return true; }

QRectF MainWindowCtrl::toolBarItemFrame(int tag) const {
  OVToolBarItem* item = mainToolBar_->toolBarItemWithTag(tag);
  // An empty rectangle when no item has the tag, as for a page that is not registered.
  return item ? mainToolBar_->getItemFrame(item) : QRectF();
}

void MainWindowCtrl::toolBarItemChanged(OVToolBarItem* sender) {
  if (!sender) return;
  lineTabView_->moveToPoint(toolBarItemFrame(sender->tag()), true);
  switch (sender->tag()) {
    case ModulePageRegistry::kDownload:
      gotoDownloadView();
      break;
    case ModulePageRegistry::kBurn:
      gotoBurnView();
      break;
    case ModulePageRegistry::kTransfer:
      gotoTransferView();
      break;
    case ModulePageRegistry::kToolbox:
      gotoToolboxView(true);
      break;
    case ModulePageRegistry::kEdit:
      gotoEditView(true);
      break;
    // Takes the Convert item and every tag without a case of its own.
    default:
      gotoConvertView();
      break;
  }
}

// ---- Hand-over ------------------------------------------------------------------------------

void MainWindowCtrl::addToConvertingCtrl(const platform::Notification& notification) {
  handOver(notification, ModulePageRegistry::kConvert);
}

void MainWindowCtrl::addToEditCtrl(const platform::Notification& notification) {
  handOver(notification, ModulePageRegistry::kEdit);
}

// Adds files to a page without switching to it; the page is made if it does not exist yet. What
// the user sees from here is the picture flying to the page's tool bar item.
void MainWindowCtrl::handOver(const platform::Notification& notification, int tag) {
  ModulePage* p = ensurePage(tag);
  if (!p) {
    IM_Logger::share().error(QStringLiteral("%1: no page takes the files; nothing added").arg(notification.name));
    return;
  }
  QRectF frame;
  // The starting frame may come as a rectangle or as its text form. Without one `frame` stays
  // empty and startAddAmintion begins at the window's centre.
  const QVariant aminFrame = notification.userInfo.value(QString::fromLatin1(kAminFrame));
  if (aminFrame.typeId() == QMetaType::QRectF || aminFrame.typeId() == QMetaType::QRect)
    frame = aminFrame.toRectF();
  else if (aminFrame.isValid())
    frame = rectFromString(aminFrame.toString());
  startAddAmintion(frame, tag);

  bool isList = false;
  const QStringList paths = handOverFilePaths(notification.object, &isList);
  // An object that is no list of files ends here; a list that turns out empty is caught by the
  // next line. Neither reaches the page.
  if (!isList) return;
  if (!paths.isEmpty()) p->addFilesFromOtherModel(paths);
}

QRectF MainWindowCtrl::addAnimationTarget(int tag) const {
  OVToolBarItem* item = mainToolBar_->toolBarItemWithTag(tag);
  if (!item) return QRectF();
  QRectF ico = item->icoFrame();
  // An item without a picture frame of its own is aimed at as a whole.
  if (ico.isEmpty()) ico = mainToolBar_->getItemFrame(item);
  // The tool bar measures y upwards from its bottom edge.
  const QRectF inBar(ico.x(), mainToolBar_->height() - ico.y() - ico.height(), ico.width(), ico.height());
  const QPoint origin = mainToolBar_->mapToGlobal(QPoint(0, 0));
  // The y axis was turned over above: in a bar 60 high, an icon at y 10 with height 30 lies 60 -
  // 10 - 30 = 20 below the top. Adding the bar's screen position gives global coordinates.
  return inBar.translated(origin);
}

void MainWindowCtrl::startAddAmintion(const QRectF& frame, int tag) {
  // Made on first use and then reused; as a child of the window it is deleted together with it.
  if (!addToTaskAnimationWnd_) addToTaskAnimationWnd_ = new AddToTaskAnimationWnd(window_);
  QRectF from;
  if (frame.isEmpty()) {
    // A square of 40 around the centre: in a window of 1000 by 680 it starts at (480, 320).
    const QPointF centre(window_->width() / 2.0, window_->height() / 2.0);
    from = QRectF(centre - QPointF(20, 20), QSizeF(40, 40));
  } else {
    from = frame;
  }
  // Both cases above are in the window's coordinates, so a frame handed over must be too; the
  // animation works in those of the screen.
  from.translate(window_->mapToGlobal(QPoint(0, 0)));
  addToTaskAnimationWnd_->animateImage(QImage(), from, addAnimationTarget(tag));
}

// ---- DVD auto-load --------------------------------------------------------------------------

void MainWindowCtrl::setLoadExistingDVDTiming(int startDelayMs, int pollIntervalMs) {
  dvdStartDelayMs_ = std::max(0, startDelayMs);
  // At least 1 ms, so that the polling thread rests between two rounds; the start delay may be 0.
  dvdPollIntervalMs_ = std::max(1, pollIntervalMs);
}

bool MainWindowCtrl::windowReadyForDVDPrompt() const {
  // A hidden or minimised window, a sheet or a modal dialog means not now, and the polling thread
  // asks again later. It reads widgets, so it has to run on the main thread.
  return window_ && window_->isVisible() && !window_->isMinimized() && !attachedSheet() &&
         !QApplication::activeModalWidget();
}

void MainWindowCtrl::loadExistingDVDBackground() {
  // One wait for each controller: dvdWait_ stays set after the prompt ran, so a second call does
  // nothing.
  if (dvdWait_) return;
  if (!AutoLoadDVDPrompt::hasFactory()) {
    IM_Logger::share().info("no DVD auto-load prompt in this build");
    return;
  }
  // Shared, because the thread and each check posted to the main thread hold it too; a check that
  // is delivered late still finds valid memory.
  auto wait = std::make_shared<DVDWait>();
  dvdWait_ = wait;
  const int pollMs = dvdPollIntervalMs_;
  // The thread never blocks the main thread: it posts each check and waits
  // for the answer, and gives up as soon as it is told to stop.
  QPointer<MainWindowCtrl> self(this);
  wait->thread = std::thread([wait, self, pollMs] {
    for (bool first = true;; first = false) {
      std::unique_lock lock(wait->mutex);
      // The first round checks at once. Each later one sleeps for the poll interval, but wakes and
      // leaves as soon as `stop` is set, so the destructor never waits out a long interval.
      if (!first && wait->wake.wait_for(lock, std::chrono::milliseconds(pollMs), [&] { return wait->stop; }))
        return;
      if (wait->stop) return;
      wait->answered = false;
      // Released before the check is posted: the main thread needs the mutex to answer and
      // stopDVDWait needs it to stop the thread.
      lock.unlock();
      QMetaObject::invokeMethod(
          self.data(),
          [wait, self] {
            bool ready = false;
            // Check and prompt run in the same call on the main thread, so no sheet can open
            // between them.
            if (self && self->windowReadyForDVDPrompt()) {
              ready = true;
              self->runAutoLoadDVDPrompt();
            }
            // Locked only after the prompt has returned. Held during the prompt, it would block
            // anyone who calls stopDVDWait meanwhile.
            std::lock_guard guard(wait->mutex);
            wait->answered = true;
            wait->prompted = ready;
            wait->wake.notify_all();
          },
          Qt::QueuedConnection);
      lock.lock();
      // Must also end on `stop`: while stopDVDWait joins this thread, the main thread cannot
      // deliver the posted check, and waiting for the answer alone would lock both up.
      wait->wake.wait(lock, [&] { return wait->answered || wait->stop; });
      if (wait->stop || wait->prompted) return;
    }
  });
}

void MainWindowCtrl::runAutoLoadDVDPrompt() {
  // An earlier prompt is cut off before it is replaced, so it can no longer report to this
  // controller.
  if (autoLoadDVDCtr_) autoLoadDVDCtr_->setDelegate(nullptr);
  autoLoadDVDCtr_ = AutoLoadDVDPrompt::create();
  if (!autoLoadDVDCtr_) return;
  autoLoadDVDCtr_->setDelegate(this);
  autoLoadDVDCtr_->autoLoadDVD();
}

void MainWindowCtrl::stopDVDWait() {
  if (!dvdWait_) return;
  {
    // The flag is set under the mutex so that the thread cannot miss it between testing and
    // falling asleep. The lock ends with this block, before the join, because the thread needs the
    // mutex to wake up.
    std::lock_guard guard(dvdWait_->mutex);
    dvdWait_->stop = true;
  }
  dvdWait_->wake.notify_all();
  if (dvdWait_->thread.joinable()) dvdWait_->thread.join();
}

bool MainWindowCtrl::shouldLoadDvd(AutoLoadDVDPrompt*) {
  // True while the Convert page is the one in the body. The argument is not used, so the other
  // callers here pass null; the page is looked up, not made.
  ModulePage* convert = page(ModulePageRegistry::kConvert);
  return convert && contentView_ && contentView_ == convert->view();
}

void MainWindowCtrl::dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int) {
  if (path.isEmpty()) return;
  // Tested when the path arrives, since the user may have gone to another page after the prompt
  // began.
  if (!shouldLoadDvd(nullptr)) return;
  // Loading a DVD belongs to ConvertModulePage and not to the general page type; a Convert page of
  // another kind is left alone.
  if (auto* convert = dynamic_cast<ConvertModulePage*>(page(ModulePageRegistry::kConvert)))
    convert->loaderDVDFilePath(path);
}

void MainWindowCtrl::dvdAutoLoadDVDCtrDidDetectDVDQuit(const QVariant& object) {
  platform::NotificationCenter::defaultCenter().postNotificationName(kAutoLoadDVDQuit, object);
}

// ---- Feedback --------------------------------------------------------------------------------

FeedBack* MainWindowCtrl::feedbackWindow() const { return feedback_; }

void MainWindowCtrl::clickFeedback() {
  if (!feedback_) feedback_ = new FeedBack(window());
  const QString logs = platform::Paths::logs();
  const QString logName = platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("LogName")).toString();
  QStringList paths;
  // Without a log name in the bundle this path is left out; the bare folder would otherwise be
  // listed as a log file.
  if (!logName.isEmpty()) paths << logs + QLatin1Char('/') + logName;
  paths << AppDelegate::mediaInterfaceLogPath() << GolobFun::downloadFailedLogPath()
        << logs + QStringLiteral("/ScreenRecordForMac.log");
  feedback_->addProductLogPaths(paths);
  feedback_->addDownloadFailedURL(GolobFun::getLastFailedURLS());
  feedback_->resetFeedback();
  feedback_->setFrameOriginWithParentRect(window()->frameGeometry());
  feedback_->runModal();
}

// ---- Media browser ----------------------------------------------------------------------------

void MainWindowCtrl::clickMediaBrowers() {
  if (!mediaBrowserWnd_) return;
  // Visible at opacity 0 counts as closed, so a click then brings the window back.
  if (mediaBrowserWnd_->isVisible() && mediaBrowserWnd_->windowOpacity() > 0) {
    fadeWindowTo(mediaBrowserWnd_, 0.0);
  } else {
    // Set before show(), otherwise the window would flash up at full opacity before the fade
    // starts.
    mediaBrowserWnd_->setWindowOpacity(0);
    mediaBrowserWnd_->show();
    mediaBrowserWnd_->raise();
    fadeWindowTo(mediaBrowserWnd_, 1.0);
  }
}

void MainWindowCtrl::closeMediaBrowser() {
  if (mediaBrowserWnd_ && mediaBrowserWnd_->isVisible()) fadeWindowTo(mediaBrowserWnd_, 0.0);
}

void MainWindowCtrl::importMediasFromMediaBrowers(const QVariantList& items) {
  // The same rule as for a DVD: media are taken only while the Convert page is shown.
  if (!shouldLoadDvd(nullptr)) return;
  if (auto* convert = dynamic_cast<ConvertModulePage*>(page(ModulePageRegistry::kConvert)))
    convert->loadMediaFromMediaBrowers(items);
}

// ---- Sheets ---------------------------------------------------------------------------------------

QRect MainWindowCtrl::positionForSheet(const QRect& rect) const {
  // From the body's top, raised by the underline's height: the bottom of
  // the header.
  const int top = boxWinBody_->mapToGlobal(QPoint(0, 0)).y() - lineTabView_->height();
  // Only the vertical position changes. With the body's top at y 300 and an underline 4 high the
  // sheet is placed at y 296, with its x and size as they were.
  return QRect(rect.x(), top, rect.width(), rect.height());
}

QWidget* MainWindowCtrl::attachedSheet() const {
  if (!window_) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Being visible is part of the test, because a sheet that was closed but not deleted remains
    // among the top-level widgets.
    if (w == window_ || !w->isVisible() || w->windowModality() != Qt::WindowModal) continue;
    if (w->parentWidget() && w->parentWidget()->window() == window_) return w;
  }
  return nullptr;
}

// ---- Device bubble -----------------------------------------------------------------------------

QRectF MainWindowCtrl::bubbleTipsRect() const {
  // y counts upwards from the header's bottom edge here, the direction showDeviceConnectBubble
  // expects.
  const QRectF bar(mainToolBar_->x(), headerView_->height() - mainToolBar_->y() - mainToolBar_->height(),
                   mainToolBar_->width(), mainToolBar_->height());
  OVToolBarItem* item = mainToolBar_->toolBarItemWithTag(ModulePageRegistry::kTransfer);
  // Without a transfer item the bubble points at the middle of the whole tool bar.
  if (!item) return bar;
  const QRectF frame = mainToolBar_->getItemFrame(item);
  return QRectF(bar.x() + frame.x(), frame.height() / 3, frame.width(), frame.height());
}

void MainWindowCtrl::showDeviceConnectBubble(const QString& deviceName) {
  if (deviceName.isEmpty() || QApplication::activeModalWidget()) return;
  // The bubble's contents are made once and reused; later devices only change the text.
  if (!deviceBubbleView_) {
    deviceBubbleView_ = new QWidget;
    auto* layout = new QHBoxLayout(deviceBubbleView_);
    layout->setContentsMargins(8, 4, 8, 4);
    lblDeviceBubbleTip_ = new QLabel;
    lblDeviceBubbleTip_->setFont(systemFontOfSize(11));
    // Light text: the bubble is nearly black.
    QPalette palette = lblDeviceBubbleTip_->palette();
    palette.setColor(QPalette::WindowText, QColor(225, 225, 225));
    lblDeviceBubbleTip_->setPalette(palette);
    layout->addWidget(lblDeviceBubbleTip_);
  }
  // The placeholder is replaced as plain text and not through QString::arg, so a device name that
  // contains something like "%1" appears unchanged.
  lblDeviceBubbleTip_->setText(localized("%@ is connected!").replace(QStringLiteral("%@"), deviceName));
  deviceBubbleView_->adjustSize();

  // The point below the tool bar's centre, in the window's drawing
  // coordinates (y up from its bottom edge).
  const QRectF tips = bubbleTipsRect();
  // Mapped into the window because the header need not start at its top: a menu bar pushes it
  // down.
  const int headerBottom = headerView_->mapTo(window_, QPoint(0, headerView_->height())).y();
  const int headerTop = headerBottom - headerView_->height();
  // For a window 680 high, a header 60 high that starts at 30, and tips.y() of 0, this is 680 - 30
  // - 60 = 590 from the bottom, which is the header's lower edge at 90 from the top.
  const QPointF point(tips.x() + tips.width() / 2, window_->height() - headerTop - headerView_->height() + tips.y());
  if (!deviceBubbleWin_) {
    deviceBubbleWin_ = MAAttachedWindow::initWithView(deviceBubbleView_, point, window_,
                                                      MAAttachedWindow::MAPositionBottom, 0);
    if (!deviceBubbleWin_) return;
    deviceBubbleWin_->setBackgroundColor(QColor(27, 24, 25));
    deviceBubbleWin_->setBorderColor(QColor(27, 24, 25));
    deviceBubbleWin_->setBorderWidth(30);
    deviceBubbleWin_->setCornerRadius(30);
    deviceBubbleWin_->setArrowBaseWidth(12);
    deviceBubbleWin_->setArrowHeight(12);
    deviceBubbleWin_->setHasArrow(true);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(MAAttachedWindow::kResignKeyNotification),
        [this](const platform::Notification&) { hiddenTipsWindow(); },
        QVariant::fromValue<QObject*>(deviceBubbleWin_.get()));
  } else {
    deviceBubbleWin_->setPointSide(point, MAAttachedWindow::MAPositionBottom);
  }
  deviceBubbleWin_->show();
  deviceBubbleWin_->raise();
  QTimer::singleShot(5000, this, [this] { hiddenTipsWindow(); });
}

void MainWindowCtrl::hiddenTipsWindow() {
  // The timer and the loss of focus can both ask for this; whichever comes second finds the bubble
  // hidden and does nothing.
  if (!deviceBubbleWin_ || !deviceBubbleWin_->isVisible()) return;
  platform::NotificationCenter::defaultCenter().removeObserver(
      this, QString::fromLatin1(MAAttachedWindow::kResignKeyNotification));
  deviceBubbleWin_->hide();
}

// ---- Work on the pages ----------------------------------------------------------------------------

bool MainWindowCtrl::isScreenRecording() const {
  const ModulePage* download = page(ModulePageRegistry::kDownload);
  const ModulePage* toolbox = page(ModulePageRegistry::kToolbox);
  return (download && download->isRecording()) || (toolbox && toolbox->isRecording());
}

bool MainWindowCtrl::isHasTask() const {
  // Every page that runs work holds the when-finished action back, the Edit
  // page's edits as much as the conversions and downloads.
  for (int tag : {ModulePageRegistry::kDownload, ModulePageRegistry::kConvert, ModulePageRegistry::kEdit}) {
    // A page that was never made cannot have work, so it is not created for the question.
    const ModulePage* p = page(tag);
    if (p && p->isHasTask()) return true;
  }
  return isHasDVDBurnTask();
}

bool MainWindowCtrl::isHasDVDBurnTask() const {
  // Whatever the toolbox page reports as work counts here, and through isHasTask it holds back
  // quitting and the when-finished action as well.
  const ModulePage* toolbox = page(ModulePageRegistry::kToolbox);
  return toolbox && toolbox->isHasTask();
}

// ---- Quitting with work running ------------------------------------------------------------

bool MainWindowCtrl::applicationShouldQuitWithTasks() {
  // An approval stands: the window closing as part of the same quit passes here again and must not
  // ask a second time.
  if (quitApproved_ || !isHasTask()) return true;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString key = QuitCheckDialogboxController::defaultsKeyForType(kQuitQuestionType);
  // Not set yet means the question was never switched off.
  const bool ask = !defaults.objectForKey(key).isValid() || defaults.boolForKey(key);
  if (ask) {
    // The question belongs to this window, so the window has to be on screen before it opens.
    window_->show();
    window_->raise();
    QuitCheckDialogboxController question(window_);
    // Every answer but the confirmation, closing the question included, keeps the work.
    if (question.runModalForType(kQuitQuestionType) !=
        QuitCheckDialogboxController::kAnswerConfirmed) {
      IM_Logger::share().info("quit: the user keeps the running tasks");
      return false;
    }
  }
  // Also reached when the question is switched off: the work is then stopped without asking.
  stopAllTasksForQuit();
  return true;
}

void MainWindowCtrl::stopAllTasksForQuit() {
  // Set before the pages stop, so a close or quit that arrives while they do so passes without a
  // question.
  quitApproved_ = true;
  IM_Logger::share().info("quit: stopping the running tasks");
  for (const auto& [tag, p] : pages_)
    if (p) p->stopAllTasksForQuit();
}

// ---- When-finished action ----------------------------------------------------------------------

namespace {

// One function shared by all controllers, created on first use. While it is empty, the quit action
// falls back to QCoreApplication::quit.
std::function<void()>& applicationTerminator() {
  static std::function<void()> terminator;
  return terminator;
}

// Ends a dialog or closes a window the way its own close box would.
void endWindow(QWidget* w) {
  if (auto* dialog = qobject_cast<QDialog*>(w))
    dialog->reject();
  else
    w->close();
}

}  // namespace

void MainWindowCtrl::setApplicationTerminator(std::function<void()> terminator) {
  applicationTerminator() = std::move(terminator);
}

void MainWindowCtrl::showTimingWnd() {
  // The work of one page may be over while another is still busy; no countdown starts until none
  // has any.
  if (isHasTask()) return;
  // Stands before the test of the mode, so it happens also when no action was chosen.
  MacOSXManager::enabledPowersave(true);
  const int mode = TimeSchedulerViewCtrl::share().timeMode();
  if (mode != TimeSchedulerViewCtrl::kModeShutdown && mode != TimeSchedulerViewCtrl::kModeSleep &&
      mode != TimeSchedulerViewCtrl::kModeQuit)
    return;

  if (!timingAlertWnd_) {
    timingAlertWnd_ = new TimingAlertWnd(this);
    timingAlertWnd_->setDelegate(this);
  }
  QWidget* countdown = timingAlertWnd_->window();
  // A sheet on the main window ends; the countdown's own sheet is left to
  // it (a new count replaces a running one).
  const auto children = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (child != countdown && child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
      endWindow(child);
  }
  if (window_->windowOpacity() == 0) window_->setWindowOpacity(1);
  // A modal window in the way (a message box, a dialog) ends too.
  for (int guard = 0; guard < 16; ++guard) {
    // At most 16 rounds, so a dialog that opens another one whenever it closes cannot keep the
    // loop going for ever. The countdown's own window ends the loop and stays.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == countdown) break;
    endWindow(modal);
    // A dialog can refuse to be rejected or closed; hiding it takes it out of the way all the
    // same.
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  timingAlertWnd_->countDownByCode(mode, 30, window_);
}

void MainWindowCtrl::excuteTaskRightNowByCode(int code) {
  // The codes are the scheduler's modes, the same three that showTimingWnd lets through; any other
  // value does nothing.
  switch (code) {
    case TimeSchedulerViewCtrl::kModeQuit: {
      // Clears modal windows as showTimingWnd does, with the same limit, but does not spare the
      // countdown's window, as its count is over.
      for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        endWindow(modal);
        if (QApplication::activeModalWidget() == modal) modal->hide();
      }
      // The close passes through eventFilter, so work that was started during the count still
      // brings up the quit question.
      window_->close();
      IM_Logger::share().info("when finished: quitting the application");
      if (applicationTerminator())
        applicationTerminator()();
      else
        QCoreApplication::quit();
      break;
    }
    case TimeSchedulerViewCtrl::kModeSleep:
      IM_Logger::share().info("when finished: suspending the machine");
      askSystemPower(kAESleep, QStringLiteral("The computer could not be put to sleep."));
      break;
    case TimeSchedulerViewCtrl::kModeShutdown:
      IM_Logger::share().info("when finished: powering off the machine");
      askSystemPower(kAEShutDown, QStringLiteral("The computer could not be shut down."));
      break;
    default:
      break;
  }
}

void MainWindowCtrl::askSystemPower(std::uint32_t eventId, const QString& refusal) {
  // The system may take its time, or ask the user to authorise the action:
  // the window goes on meanwhile, and a refusal is told, not only logged.
  QPointer<MainWindowCtrl> self(this);
  platform::SystemPower::share().sendSystemEventAsync(
      eventId, [self, refusal](bool ok, const QString& error) {
        if (ok) return;
        IM_Logger::share().error(QStringLiteral("when finished: %1 %2").arg(refusal, error));
        // The answer can arrive after this controller is gone. The refusal has been logged by
        // then; only the message on the window is left out.
        if (!self || !self->window_) return;
        // Logged as given, but shown in the user's language, with the system's own error on a line
        // below when there is one.
        QString text = platform::LocalizedString(refusal);
        if (!error.isEmpty()) text += QLatin1Char('\n') + error;
        MGMessageBox::beginSheetMessage(text, platform::LocalizedString(QStringLiteral("OK")),
                                        QImage(), QSize(), self->window_);
      });
}

// ---- Export menu ---------------------------------------------------------------------------------

MainMenuTarget* MainWindowCtrl::mainMenuTarget() const { return curScene_ ? curScene_->mainMenuTarget() : nullptr; }

bool MainWindowCtrl::respondsToAction(const QString& action) const {
  // Names outside the main menu's list are refused before the page is asked, so a page cannot
  // answer to others.
  if (!mainMenuActionNames_.contains(action)) return false;
  const MainMenuTarget* target = mainMenuTarget();
  // The shown page decides, so the same menu item can be available on one page and not on the
  // next. Before any page is shown there is no target and the answer is false.
  return target && target->respondsToAction(action);
}

bool MainWindowCtrl::performMainMenuAction(const QString& action) {
  if (!respondsToAction(action)) return false;
  // The target is not null here: respondsToAction has just found it.
  mainMenuTarget()->performAction(action);
  return true;
}

bool MainWindowCtrl::validateMenuItem(const QString& action) const {
  if (!respondsToAction(action) || attachedSheet()) return false;
  MainMenuTarget* target = mainMenuTarget();
  // A target with its own validation must both accept the item and say that it is concerned with
  // it. A target without one has its item enabled whenever it responds to the action.
  if (target->implementsValidateMenuItem()) {
    bool isCare = false;
    const bool valid = target->validateMenuItem(action, &isCare);
    return valid && isCare;
  }
  return true;
}

// ---- Addresses and files given to the program ---------------------------------------------------

void MainWindowCtrl::openArguments(const QStringList& arguments) {
  // Files are collected and opened in one call at the end, while each address is handled as soon
  // as it is met.
  QStringList files;
  for (const QString& argument : arguments) {
    // Options are skipped by their "-". File names arrive absolute
    // (AppDelegate::openArgumentsFor), so a file called "-x" starts with its folder here and is
    // not mistaken for one.
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
    // The known kinds are tested before the general "://" further down, which would otherwise
    // refuse them too.
    if (argument.startsWith(QLatin1String("ravededa:"), Qt::CaseInsensitive) ||
        argument.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        argument.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        argument.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
      handleGetURLEvent(argument);
    } else if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
      const QUrl url(argument);
      if (url.isLocalFile())
        files << QDir::cleanPath(url.toLocalFile());
      else
        IM_Logger::share().error(QStringLiteral("not a local file, not opened: %1").arg(argument));
    } else if (argument.contains(QLatin1String("://"))) {
      IM_Logger::share().error(QStringLiteral("address of an unknown kind, not opened: %1").arg(argument));
    } else {
      files << argument;
    }
  }
  if (!files.isEmpty()) openFiles(files);
}

void MainWindowCtrl::openFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  ModulePage* convert = ensurePage(ModulePageRegistry::kConvert);
  if (!convert) {
    IM_Logger::share().error(
        QStringLiteral("no page opens files; not opened: %1").arg(paths.join(QStringLiteral(" | "))));
    return;
  }
  // Unlike handOver, opening files also brings the Convert page to the front.
  convert->addFilesFromOtherModel(paths);
  gotoConvertView();
}

void MainWindowCtrl::setAbsoluteTimeSource(std::function<qint64()> msClock) {
  // An empty function restores the steady clock, so absoluteTime_ can be called without a test.
  absoluteTime_ = msClock ? std::move(msClock) : std::function<qint64()>(steadyMs);
}

void MainWindowCtrl::addDownload(const QString& url, const QVariantMap& params, const char* what) {
  // The page is looked up, not made: both callers go through gotoDownloadView first, which makes
  // it. `what` appears in the log texts alone.
  auto* download = dynamic_cast<DownloadModulePage*>(page(ModulePageRegistry::kDownload));
  DownloadQueue* queue = download ? download->downloadingViewCtr() : nullptr;
  if (!queue) {
    IM_Logger::share().error(QStringLiteral("no download page; %1 not added: %2").arg(QLatin1String(what), url));
    return;
  }
  IM_Logger::share().info(
      QStringLiteral("download request: %1 %2 %3").arg(QLatin1String(what), url, describeParams(params)));
  queue->addMediaDownloadTask(url, params);
}

void MainWindowCtrl::handleGetURLEvent(const QString& text) {
  // An address that arrives now is dropped, not kept for later, so nothing switches pages beneath
  // an open dialog.
  if (attachedSheet() || QApplication::activeModalWidget()) {
    IM_Logger::share().info(QStringLiteral("address dropped while a sheet or dialog is open: %1").arg(text));
    return;
  }
  QString address;
  QVariantMap request;
  const qsizetype marker = text.indexOf(kSchemeMarker);
  const bool scheme = marker >= 0;
  if (scheme) {
    // The payload is the Base64 form of the pairs. Bytes that are not UTF-8 decode to a null
    // string, which yields no pairs and an empty address, and the length test below ends the
    // request.
    const QString decoded = strictUtf8(dataWithBase64EncodedString(text.mid(marker + kSchemeMarker.size())));
    IM_Logger::share().info(QStringLiteral("Decode scheme:%1").arg(decoded));
    const qsizetype playlist = decoded.indexOf(kPlaylistMarker, 0, Qt::CaseInsensitive);
    if (!decoded.isEmpty() && playlist >= 0) {
      // The text before the marker is dropped; what follows is the playlist's head and its items.
      downloadAll(decoded.mid(playlist + kPlaylistMarker.size()));
      return;
    }
    request = splitPairs(decoded, false);
    address = request.value(QStringLiteral("pageUrl")).toString();
  } else {
    address = text;
  }

  gotoDownloadView();
  if (auto* download = dynamic_cast<DownloadModulePage*>(page(ModulePageRegistry::kDownload)))
    download->changeToDownloadingView();

  if (address.size() < 9) {
    IM_Logger::share().info(QStringLiteral("address too short, not added: \"%1\"").arg(address));
    return;
  }
  const QString url = formatMutiURL(address);
  if (url.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("not a web address, not added: %1").arg(address));
    return;
  }

  if (!scheme) {
    const qint64 now = absoluteTime_();
    // With the last address accepted at 5000 ms, one at 5999 is dropped and one at 6000 is taken.
    // The flag keeps the very first address from being measured against a time that was never set.
    if (hasAcceptedPlainURL_ && now - lastPlainURLTime_ < 1000) {
      IM_Logger::share().info(QStringLiteral("address within a second of the last one, not added: %1").arg(url));
      return;
    }
    // Only an accepted address sets the time, so a row of dropped ones does not prolong the pause.
    // Requests through the scheme are not held to it.
    hasAcceptedPlainURL_ = true;
    lastPlainURLTime_ = now;
    addDownload(url, QVariantMap(), "address");
    return;
  }

  QVariantMap params;
  const QString cookies = request.value(QStringLiteral("cookies")).toString();
  if (!cookies.isEmpty()) params.insert(QString::fromLatin1(DownloadQueue::kCookies), cookies);
  const QString resolution = request.value(QStringLiteral("resolution")).toString();
  // "MP3" asks for the sound alone and sets no quality; every other value is read as a number.
  if (resolution == QLatin1String("MP3")) {
    params.insert(QString::fromLatin1(DownloadQueue::kContents), DownloadQueue::kContentAudioOnly);
  } else {
    // Takes the number the text begins with: "1080p" gives 1080, while "best" or a missing
    // resolution gives 0. The expression is static so that it is compiled once.
    static const QRegularExpression leadingDigits(QStringLiteral("^\\s*([-+]?\\d+)"));
    const auto match = leadingDigits.match(resolution);
    params.insert(QString::fromLatin1(DownloadQueue::kQuality), match.hasMatch() ? match.captured(1).toInt() : 0);
  }
  addDownload(url, params, "video");
}

void MainWindowCtrl::downloadAll(const QString& body) {
  gotoDownloadView();
  auto* download = dynamic_cast<DownloadModulePage*>(page(ModulePageRegistry::kDownload));
  if (download) download->changeToDownloadingView();
  const QVariantMap params{{QString::fromLatin1(DownloadQueue::kContents), DownloadQueue::kContentPlaylist}};

  // "pageUrl=L-OV-ITEM-pageUrl=A-OV-GUES-title=T-OV-ITEM-pageUrl=B" has the head L and two items,
  // A with the title T, and B.
  const qsizetype split = body.indexOf(kItemSeparator);
  if (split < 0) {
    // Without items the playlist's own address is queued as one download, marked as a playlist by
    // `params`.
    const QString url = parseURLToDictionary(body).value(QStringLiteral("pageUrl")).toString();
    if (url.isEmpty()) {
      IM_Logger::share().error(QStringLiteral("playlist without an address, not added"));
      return;
    }
    addDownload(url, params, "playlist");
    return;
  }

  const QVariantMap head = parseURLToDictionary(body.left(split));
  QVariantList items;
  for (const QString& piece : body.mid(split + kItemSeparator.size()).split(kItemSeparator)) {
    QVariantMap item = parseURLToDictionary(piece);
    const QString pageUrl = item.value(QStringLiteral("pageUrl")).toString();
    // An item without an address is left out and the rest of the list goes on. "pageUrl=null"
    // counts as missing too, because parseURLToDictionary empties it.
    if (pageUrl.isEmpty()) {
      IM_Logger::share().info(QStringLiteral("playlist item without an address skipped: %1").arg(piece));
      continue;
    }
    if (item.contains(QStringLiteral("title")))
      item.insert(QString::fromLatin1(DownloadQueue::kItemTitle),
                  parseURL(item.value(QStringLiteral("title")).toString().trimmed()));
    // Set for every item, also one that names no duration: the conversion is then given an empty
    // text.
    item.insert(QString::fromLatin1(DownloadQueue::kItemDuration),
                QVariant::fromValue<qint64>(
                    GolobFun::convertStringToTime(item.value(QStringLiteral("duration")).toString())));
    // The queue's own keys are added to the item beside the pairs that were read from the text.
    item.insert(QString::fromLatin1(DownloadQueue::kItemPageUrl), pageUrl);
    items << item;
  }
  const QString from = head.value(QStringLiteral("pageUrl")).toString();
  // Item separators without one usable item queue nothing, even when the head has an address.
  if (items.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("playlist without items, not added: %1").arg(from));
    return;
  }
  // The page may be missing, which the code above tolerates; the list is lost then, and the log
  // names where it came from.
  DownloadQueue* queue = download ? download->downloadingViewCtr() : nullptr;
  if (!queue) {
    IM_Logger::share().error(QStringLiteral("no download page; playlist not added: %1").arg(from));
    return;
  }
  IM_Logger::share().info(QStringLiteral("download request: playlist %1 with %2 items %3")
                              .arg(from)
                              .arg(items.size())
                              .arg(describeParams(params)));
  queue->addMediaDownloadTasks(items, from, params);
}

QVariantMap MainWindowCtrl::parseURLToDictionary(const QString& text) { return splitPairs(text, true); }

QString MainWindowCtrl::parseURL(const QString& text) {
  // "caf%C3%A9" is read as UTF-8. "caf%8E" fails as UTF-8 and as ASCII and is read as Mac Roman,
  // with the same result. "50%" is malformed in all three, so the text is returned unchanged.
  for (Escapes encoding : {Escapes::Utf8, Escapes::Ascii, Escapes::MacRoman}) {
    const QString decoded = replacePercentEscapes(text, encoding);
    if (!decoded.isNull()) return decoded;
  }
  return text;
}

QString MainWindowCtrl::formatMutiURL(const QString& text) {
  // Only the first line counts; text pasted with more lines loses the rest.
  const QString line = text.section(QLatin1Char('\n'), 0, 0);
  QString url;
  if (line.size() < 7) return QString();
  if (line.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0) {
    url = line;
  } else if (line.size() < 8) {
    return QString();
  } else if (line.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0) {
    url = line;
  } else if (line.left(4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0) {
    url = QStringLiteral("http://") + line;
  } else {
    return QString();
  }
  return GolobFun::replacePercentString(url);
}
