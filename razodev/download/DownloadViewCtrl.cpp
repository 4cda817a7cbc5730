/*
 * Builds the download page and connects its parts. The running queue and the finished list take
 * turns in one body area, each with its own tool bar, and report back to the page, which updates
 * the tabs, the buttons and the item count. Addresses from the clipboard, the paste window or a
 * drag are checked here and handed to the queue. Turbo and convert mode live in the user defaults:
 * a change is stored first and the controls are then redrawn from the stored value. The page also
 * starts the screen recorder and lists its result with the finished files.
 */
#include "DownloadViewCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CommonFunUI.h"
#include "DAZGaCollectManager.h"
#include "DataBaseManager.h"
#include "DownloadTableView.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingViewCtr.h"
#include "EncFormatMgr.h"
#include "EncodeParamAuto.h"
#include "FormatItemFormatSelector.h"
#include "FormatSelector.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGHoverButtonCell.h"
#include "MGMessageBox.h"
#include "MGPopupButton.h"
#include "ModulePageRegistry.h"
#include "OTDataColleciton.h"
#include "OVMediaDownloadTaskDispatcher.h"
#include "PasteURLWndCtrl.h"
#include "ScreenRecordServer.h"
#include "TimeSchedulerViewCtrl.h"
#include "TurboAminWindowCtrl.h"
#include "UserDefaults.h"
#include "WindowCommon.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QString kTurboKey = QStringLiteral("AutoDownloadSpeedup");
const QString kOneModeValuesKey = QLatin1String(DownloadedViewCtrl::kKeyOneModeValues);
const QString kOneModeKey = QLatin1String(DownloadedViewCtrl::kKeyOneMode);
const QString kOneModeParamKey = QLatin1String(DownloadedViewCtrl::kKeyOneModeParam);

void colourLabel(QLabel* label, const QColor& colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// The same slice serves the normal, hover, pressed and disabled state, so the picture shows
// nothing but the on or off state chosen by the caller.
void skinWhole(MGHoverButton* button, const QString& slice) {
  button->setDrawMode(0);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(slice);
  button->setHoverSliceName(slice);
  button->setDownSliceName(slice);
  button->setDisableSliceName(slice);
  button->update();
}

// The text of the one address the page queues: trimmed, normalised and
// percent-escaped as UTF-8 with "#" left alone; null when none.
QString escapedAddress(const QString& text) {
  const QString address = DownloadViewCtrl::formatMutiURL(text.trimmed());
  if (address.isNull()) return QString();
  // The listed characters stay as they are because they give an address its structure. A space
  // becomes %20, and a letter such as é becomes its two UTF-8 bytes, %C3%A9.
  return QString::fromLatin1(QUrl::toPercentEncoding(address, "#:/?&=;+!$,@[]%'()*"));
}

}  // namespace

void DownloadViewCtrl::registerFactory(Host host) {
  ModulePageRegistry& registry = ModulePageRegistry::share();
  // The factory keeps its own copy of host, because it may run long after this call has returned.
  registry.registerPage(ModulePageRegistry::kDownload,
                        [host] { return std::make_unique<DownloadViewCtrl>(host); });
  registry.registerLaunchWork(ModulePageRegistry::kDownload, &takeUpAtStart);
}

void DownloadViewCtrl::takeUpAtStart(const ModulePageRegistry::PageAccess& page) {
  // Downloads a killed or quit run left unfinished go on at once. The page
  // owns the queue that restores them, so it is made then, and only then:
  // whether the engine's table holds a task is read on another thread.
  const QString library = DataBaseManager::defaultManager().libraryPath();
  // The path is read before the thread starts, and both values are captured by copy since this
  // function returns while the work is still going on.
  QThreadPool::globalInstance()->start([library, page] {
    if (!OVMediaDownloadTaskDispatcher::libraryHoldsTasks(library)) return;
    // The application waits for the pool before it goes.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Creating the page creates widgets, which Qt allows on the main thread alone, so the call is
    // queued to the application object instead of being made from the pool thread.
    QMetaObject::invokeMethod(
        app,
        [page] {
          IM_Logger::share().info("unfinished downloads in the library: the queue takes them up");
          page();
        },
        Qt::QueuedConnection);
  });
  // A recording that a killed recorder left behind is made whole and listed
  // with the finished files, as a recording that ended is.
  ScreenRecordServer::sharedScreenRecordServer()->recoverAbandonedRecordings(
      [page](const QString& path) {
        // The access function returns a general page; if it gives null or another kind of page,
        // the cast yields null and the path is dropped.
        if (auto* p = dynamic_cast<DownloadViewCtrl*>(page()))
          p->downloadedViewCtrl_->loadScreenRecordMediaFile(path);
      });
}

DownloadViewCtrl::DownloadViewCtrl(Host host) : host_(std::move(host)) {
  IM_Logger::share().info("%s Enter", "DownloadViewCtrl::init");
  // Both lists must exist before buildView runs, since it asks them for their counts and puts one
  // of their views into the body.
  downloadingViewCtr_ = std::make_unique<DownloadingViewCtr>();
  downloadedViewCtrl_ = std::make_unique<DownloadedViewCtrl>();
  downloadingViewCtr_->setDelegate(this);
  downloadedViewCtrl_->setDelegate(this);
  // The queue is given the page here, not the finished list itself. The page marks the Finished
  // tab when a task ends and then passes the task on to the list.
  downloadingViewCtr_->setDownloadedViewCtrl(this);
  // The page's tool bar has Resume All, Pause All and the turbo switch.
  downloadingViewCtr_->setHeaderShown(false);
  // The callbacks capture this, so the tokens are kept and removed at the start of the destructor.
  dragToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("DragURLToMainApp"),
      [this](const platform::Notification& n) { dragURLtoApp(n); });
  // A failed download's "Click to record it." leads to the recorder.
  recordToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("GotoRecordViewNotification"),
      [this](const platform::Notification&) { Record(); });
  buildView();
  IM_Logger::share().info("%s Leave", "DownloadViewCtrl::init");
}

// Takes the page apart in a fixed order: first everything that could still call into it is
// disconnected, then the widgets go, and the two list controllers go last.
DownloadViewCtrl::~DownloadViewCtrl() {
  platform::NotificationCenter::defaultCenter().removeObserver(dragToken_);
  platform::NotificationCenter::defaultCenter().removeObserver(recordToken_);
  TimeSchedulerViewCtrl::share().removeDelegate(this);
  // The format selector is shared, so its delegate is cleared only while it is still this page;
  // another user may have taken it over.
  if (FormatSelector::sharedFormatSelector().delegate() == this)
    FormatSelector::sharedFormatSelector().setDelegate(nullptr);
  // The delegate goes first, so that a recorder closing during its destruction does not call back
  // into a page that is half gone.
  if (screenRecordCtrl_) screenRecordCtrl_->setDelegate(nullptr);
  screenRecordCtrl_.reset();
  if (turboWinCtrl_) turboWinCtrl_.reset();
  // The lists' views live in the body box: take them out before the lists go.
  for (QWidget* list : {downloadingViewCtr_->view(), downloadedViewCtrl_->view()})
    if (list) list->setParent(nullptr);
  // The list controllers live on until the end of this function, so they must lose the page as
  // delegate before its widgets are deleted.
  downloadingViewCtr_->setDelegate(nullptr);
  downloadedViewCtrl_->setDelegate(nullptr);
  // The tool bar not shown is out of the view tree and goes by itself.
  for (QWidget* bar : {downloadingHeadBox_, downloadedHeadBox_})
    if (!bar->parent()) delete bar;
  delete view_.data();
  downloadingViewCtr_.reset();
  downloadedViewCtrl_.reset();
}

// ------------------------------------------------------------------ view

void DownloadViewCtrl::buildView() {
  // The order of the steps below matters: widgets first, then their texts and stored states, then
  // a layout that gives the body its size, and last the switch that places a list into it.
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("DownloadView"));
  // The page has no resize handler of its own; eventFilter watches this widget and calls
  // layoutView when its size changes.
  view_->installEventFilter(this);

  headBox_ = new BackgroundView(view_);
  headBox_->setBackgroundColor(Qt::white, false);
  headBox_->setBottomLineColor(QColor(224, 224, 224), false);
  downloadingBtn_ = new MGHoverButton(headBox_);
  downloadedBtn_ = new MGHoverButton(headBox_);
  downloadingBtn_->setAction([this](QObject* s) { switchDispalyContent(s); });
  downloadedBtn_->setAction([this](QObject* s) { switchDispalyContent(s); });
  btnRecord_ = new MGHoverButton(headBox_);
  btnRecord_->setAction([this](QObject*) { Record(); });
  btnTimeSchedule_ = new MGHoverButton(headBox_);
  btnTimeSchedule_->setAction([this](QObject*) { clickTimeShedule(); });

  // The running downloads' tool bar.
  downloadingHeadBox_ = new BackgroundView(view_);
  static_cast<BackgroundView*>(downloadingHeadBox_)->setBackgroundColor(Qt::white, false);
  static_cast<BackgroundView*>(downloadingHeadBox_)
      ->setBottomLineColor(QColor(224, 224, 224), false);
  psateUrlBtn_ = new MGPopupButton(downloadingHeadBox_);
  psateUrlBtn_->initDefaultImages(true, true);
  psateUrlBtn_->setTarget(this);
  psateUrlBtn_->setAction([this](QObject*) { pasteUrl(); });
  psateUrlBtn_->setPopTarget(this);
  psateUrlBtn_->setPopupAction([this](QObject*) { clickPopupButton(); });
  startAllTaskBtn_ = new MGHoverButton(downloadingHeadBox_);
  startAllTaskBtn_->setAction([this](QObject*) { startAllTask(); });
  pauseAllTaskBtn_ = new MGHoverButton(downloadingHeadBox_);
  pauseAllTaskBtn_->setAction([this](QObject*) { pauseAllTask(); });
  deleteTaskBtn_ = new MGHoverButton(downloadingHeadBox_);
  deleteTaskBtn_->setAction([this](QObject*) { deleteTask(); });
  boxLine_ = new BackgroundView(downloadingHeadBox_);
  static_cast<BackgroundView*>(boxLine_)->setBackgroundColor(QColor(224, 224, 224), false);
  lblTurboTask_ = new QLabel(downloadingHeadBox_);
  turboTaskBtn_ = new MGHoverButton(downloadingHeadBox_);
  turboTaskBtn_->setAction([this](QObject*) { clickSpeedUp(); });
  btnLightning_ = new MGHoverButton(downloadingHeadBox_);
  btnLightning_->setAction([this](QObject*) { clickSpeedUp(); });
  oneConverterBtn_ = new MGHoverButton(downloadingHeadBox_);
  oneConverterBtn_->setAction([this](QObject*) { oneClickConverter(); });
  oneConverterBtn_->hide();  // the slide switch shows the mode
  oneConverterSwitchControl_ = new AFSwitchControl(downloadingHeadBox_);
  lblConverted_ = new QLabel(downloadingHeadBox_);
  lblConverted_->installEventFilter(this);

  // The finished downloads' tool bar (out of the view tree until shown).
  downloadedHeadBox_ = new BackgroundView;
  static_cast<BackgroundView*>(downloadedHeadBox_)->setBackgroundColor(Qt::white, false);
  static_cast<BackgroundView*>(downloadedHeadBox_)
      ->setBottomLineColor(QColor(224, 224, 224), false);
  deleteItemBtn_ = new MGHoverButton(downloadedHeadBox_);
  deleteItemBtn_->setAction([this](QObject*) { deleteItem(); });
  openItemPathBtn_ = new MGHoverButton(downloadedHeadBox_);
  openItemPathBtn_->setAction([this](QObject*) { openItem(); });
  converterItemBtn_ = new MGHoverButton(downloadedHeadBox_);
  converterItemBtn_->setAction([this](QObject*) { converterItem(); });
  transferItemBtn_ = new MGHoverButton(downloadedHeadBox_);
  transferItemBtn_->setAction([this](QObject*) { transferItem(); });
  searchField_ = new QLineEdit(downloadedHeadBox_);
  searchField_->setObjectName(QStringLiteral("DownloadSearchField"));
  searchField_->setClearButtonEnabled(true);
  searchField_->setPlaceholderText(localized("Search"));

  bodyBox_ = new BackgroundView(view_);
  bodyBox_->setBackgroundColor(QColor(239, 239, 239), false);
  buttonBox_ = new BackgroundView(view_);
  buttonBox_->setBackgroundColor(Qt::white, false);
  stateInfoLable_ = new QLabel(buttonBox_);
  colourLabel(stateInfoLable_, standardTextColor());

  // Set-up.
  setButtonsImageAndLoc();
  auto& defaults = platform::UserDefaults::standard();
  // On a first run the mode gets a stored value of off; a value already stored is left alone.
  if (!defaults.hasPersistentValue(kOneModeValuesKey)) defaults.setBool(false, kOneModeValuesKey);
  TimeSchedulerViewCtrl::share().addDelegate(this);
  // Draws the schedule button once now; later changes arrive through the delegate registered
  // above. The argument is not used, so null will do.
  timeSchedulerValueDidChange(nullptr);
  resetOneConverterBtn();
  updateConvertedLabel();
  lblTurboTask_->setText(localized("Turbo Mode:"));
  colourLabel(lblTurboTask_, standardTextColor());
  // Set after resetOneConverterBtn has moved the switch to its stored position, so restoring the
  // position is not taken for a click.
  oneConverterSwitchControl_->setDelegate(this);
  oneConverterSwitchControl_->resize(75, 23);
  downloadedViewCtrl_->setSearchFeild(searchField_);
  reSetTurboBtn();
  // Resume All and Pause All follow the tasks' states, as the engine
  // reports them to the rows.
  auto* headerTimer = new QTimer(this);
  // The buttons are refreshed twice a second, but only while the running downloads are shown. The
  // timer is a child of the page and ends with it.
  headerTimer->setInterval(500);
  connect(headerTimer, &QTimer::timeout, this, [this] {
    if (isShowingDownloading()) updateHeaderButtons();
  });
  headerTimer->start();
  downloadingBtn_->setTitle(localized("Downloading"));
  downloadedBtn_->setTitle(localized("Finished"));

  view_->resize(1000, 640);
  // The first list takes its size from bodyBox_, so the layout has to run before the switch below.
  layoutView();
  // Finished opens first only when the queue is empty and there is something to show. No tasks and
  // 4 files open Finished; no tasks and no files open Downloading.
  const bool finishedFirst =
      downloadingViewCtr_->tasksCount() == 0 && !downloadedViewCtrl_->downloadedNodeArr().empty();
  switchDispalyContent(finishedFirst ? static_cast<QObject*>(downloadedBtn_) : downloadingBtn_);
}

void DownloadViewCtrl::setButtonsImageAndLoc() {
  psateUrlBtn_->setTitle(localized("Paste URL"));
  psateUrlBtn_->changeTextColor(standardTextColor());
  startAllTaskBtn_->setButtonDisplayType(5);
  startAllTaskBtn_->setTitle(localized("Resume All"));
  pauseAllTaskBtn_->setButtonDisplayType(5);
  pauseAllTaskBtn_->setTitle(localized("Pause All"));
  deleteTaskBtn_->setButtonDisplayType(5);
  deleteTaskBtn_->setTitle(localized("Delete"));
  deleteItemBtn_->setButtonDisplayType(5);
  deleteItemBtn_->setTitle(localized("Delete"));
  openItemPathBtn_->setButtonDisplayType(5);
  openItemPathBtn_->setTitle(localized("Open Folder"));
  converterItemBtn_->setButtonDisplayType(5);
  converterItemBtn_->setTitle(localized("Convert"));
  transferItemBtn_->setButtonDisplayType(5);
  transferItemBtn_->setTitle(localized("Transfer"));

  btnRecord_->setDrawMode(1);
  btnRecord_->setImageName(QStringLiteral("MainSlice"));
  btnRecord_->setNormalSliceName(QStringLiteral("Slice-picture-928_Record_N"));
  btnRecord_->setHoverSliceName(QStringLiteral("Slice-picture-928_Record_H"));
  btnRecord_->setDownSliceName(QStringLiteral("Slice-picture-928_Record_H"));
  btnRecord_->setDisableSliceName(QStringLiteral("Slice-picture-928_Record_D"));
  MGHoverButtonCell* cell = btnRecord_->cell();
  cell->setNormalColor(standardTextColor());
  cell->setOverTextColor(standardTextColor());
  cell->setDownTextColor(standardTextColor());
  cell->setDisableColor(QColor(132, 132, 132));
  QFont font = QApplication::font();
  font.setPointSize(11);
  btnRecord_->setFont(font);
  cell->setFont(font);
  cell->setIconTitleSpace(10);
  btnRecord_->setIconImageName(QStringLiteral("MainSlice"));
  btnRecord_->setIconSliceName(QStringLiteral("Slice-picture-84_"));
  btnRecord_->setHoverIconSliceName(QStringLiteral("Slice-picture-84_"));
  btnRecord_->setDownIconSliceName(QStringLiteral("Slice-picture-86_"));
  btnRecord_->setTitle(localized("Record Video"));
  // Without a recorder there is nothing to start.
  btnRecord_->setVisible(ToolBoxLaunchers::hasScreenRecorder());

  for (MGHoverButton* tab : {downloadingBtn_, downloadedBtn_}) {
    tab->setDrawMode(1);
    tab->setImageName(QStringLiteral("window"));
    tab->setTextColor(standardTextColor());
  }
  // No list has been placed yet at this point, which isShowingDownloading treats as Downloading,
  // so that tab is drawn as the active one.
  styleTabs();
}

void DownloadViewCtrl::layoutView() {
  // view_ turns null by itself once the widget is deleted, so a late call ends here.
  if (!view_) return;
  const int w = view_->width();
  const int h = view_->height();
  const QString lang = CommonFunUI::localLanguage().isEmpty()
                           ? QStringLiteral("en")
                           : CommonFunUI::localLanguage().toLower();
  headBox_->setGeometry(0, 0, w, kHeadHeight);
  downloadingBtn_->setGeometry(21, 11, 120, 28);
  downloadedBtn_->setGeometry(141, 11, 120, 28);
  // The two buttons on the right are placed from the right edge. At a width of 1000 the schedule
  // button starts at 952 and the record button at 810; French needs 170 instead of 130 for the
  // text, which moves the start to 770.
  const int recordWidth = 130 + (lang == QLatin1String("fr") ? 40 : 0);
  btnTimeSchedule_->setGeometry(w - 20 - 28, 11, 28, 28);
  btnRecord_->setGeometry(w - 20 - 28 - 12 - recordWidth, 11, recordWidth, 28);

  const QRect bar(0, kHeadHeight, w, kToolBarHeight);
  downloadingHeadBox_->setGeometry(bar);
  downloadedHeadBox_->setGeometry(bar);
  int pasteX = 20, pasteW = 130;
  // Japanese widens the button by 8 on both sides: it then runs from 12 to 158 and still ends
  // before the next button at 170.
  if (lang == QLatin1String("ja")) {
    pasteX -= 8;
    pasteW += 16;
  }
  psateUrlBtn_->setGeometry(pasteX, 8, pasteW, 28);
  startAllTaskBtn_->setGeometry(170, 8, 100, 28);
  pauseAllTaskBtn_->setGeometry(278, 8, 100, 28);
  deleteTaskBtn_->setGeometry(386, 8, 80, 28);
  boxLine_->setGeometry(480, 10, 1, 24);
  int turboX = 494, labelW = 82;
  if (lang == QLatin1String("nl")) {
    turboX += 12;
    labelW += 12;
  } else if (lang != QLatin1String("en")) {
    turboX -= 46;
  }
  btnLightning_->setGeometry(turboX, 14, 16, 16);
  lblTurboTask_->setGeometry(turboX + 20, 8, labelW, 28);
  turboTaskBtn_->setGeometry(turboX + 20 + labelW, 12, 36, 20);
  // The convert controls follow the turbo controls, so a shift for the language carries through.
  // English gives 494 + 20 + 82 + 36 + 24 = 656, Dutch 506 + 20 + 94 + 36 + 24 = 680.
  const int convertX = turboX + 20 + labelW + 36 + 24;
  oneConverterSwitchControl_->move(convertX, 10);
  oneConverterSwitchControl_->resize(75, 23);
  oneConverterBtn_->setGeometry(convertX, 12, 36, 20);
  // The label takes the rest of the bar but at least 120. In English at a width of 1000 that is
  // 1000 - 656 - 83 - 12 = 249.
  lblConverted_->setGeometry(convertX + 83, 8, qMax(120, w - convertX - 83 - 12), 28);
  // The label's width may have changed, so the text is shortened again, starting from the full
  // text kept in convertedText_ and not from what the label shows.
  setConvertedText(convertedText_);

  deleteItemBtn_->setGeometry(20, 8, 90, 28);
  openItemPathBtn_->setGeometry(118, 8, 110, 28);
  converterItemBtn_->setGeometry(236, 8, 90, 28);
  transferItemBtn_->setGeometry(334, 8, 90, 28);
  searchField_->setGeometry(w - 20 - 200, 9, 200, 26);

  const int bodyTop = kHeadHeight + kToolBarHeight;
  // A window lower than its bars would give a negative height; the body then gets 0.
  bodyBox_->setGeometry(0, bodyTop, w, qMax(0, h - bodyTop - kBottomHeight));
  // Only the list now shown is a child of the body. The other one has no parent and gets its size
  // when switchDispalyContent brings it in.
  for (QWidget* child : bodyBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    child->setGeometry(bodyBox_->rect());
  buttonBox_->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
  stateInfoLable_->setGeometry(20, 0, w - 40, kBottomHeight);
}

// Lays the page out again on a resize and refits the convert text when its label changes. The
// refit is queued, so it runs after the label has dealt with the event itself, and it is dropped
// if the page is gone by then. The events go on to their widgets as usual.
bool DownloadViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize) layoutView();
  // The shortened text is measured in the font the label has once shown.
  if (watched == lblConverted_ &&
      (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
       event->type() == QEvent::Resize))
    QMetaObject::invokeMethod(
        this, [this] { setConvertedText(convertedText_); }, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

void DownloadViewCtrl::styleTabs() {
  const bool downloading = isShowingDownloading();
  auto skin = [](MGHoverButton* tab, const char* slice) {
    const QString name = QString::fromLatin1(slice);
    tab->setNormalSliceName(name);
    tab->setHoverSliceName(name);
    tab->setDownSliceName(name);
    tab->setDisableSliceName(name);
    tab->update();
  };
  // Both tabs are skinned together because each picture depends on which list is shown, not on the
  // tab alone.
  skin(downloadingBtn_, downloading ? "window-120_" : "window-118_");
  skin(downloadedBtn_, downloading ? "window-129_" : "window-128_");
}

// ------------------------------------------------------------------ page

bool DownloadViewCtrl::isShowingDownloading() const {
  // Before the first switch shownList_ is null, and that counts as Downloading; code that runs
  // during buildView relies on it.
  return !shownList_ || shownList_ == downloadingViewCtr_->view();
}

QWidget* DownloadViewCtrl::currentListView() const { return shownList_; }

void DownloadViewCtrl::switchDispalyContent(QObject* tabButton) {
  // A sender other than the Downloading tab means the finished list.
  const bool downloading = tabButton == downloadingBtn_;
  QWidget* list = downloading ? downloadingViewCtr_->view() : downloadedViewCtrl_->view();
  QWidget* bar = downloading ? downloadingHeadBox_ : downloadedHeadBox_;
  QWidget* other = downloading ? downloadedHeadBox_ : downloadingHeadBox_;
  // Opening the finished list counts as having seen it, so the red mark set by
  // mediaDownloadTaskDidFinished goes out.
  if (!downloading) downloadedBtn_->setDrawRedOval(false);
  // A second click on the active tab skips the exchange of views but still refreshes the list, the
  // tabs and the count below.
  if (shownList_ != list) {
    if (shownList_) {
      shownList_->hide();
      // The old list is detached, not deleted: its controller goes on using the view, and
      // layoutView no longer resizes it while it is out.
      shownList_->setParent(nullptr);
    }
    list->setParent(bodyBox_);
    list->setGeometry(bodyBox_->rect());
    // Qt hides a widget when its parent changes, so the list must be shown again after setParent;
    // the same goes for the bar below.
    list->show();
    shownList_ = list;
    // When the page opens on Downloading, that bar is already in the view and there is nothing to
    // exchange.
    if (bar->parent() != view_) {
      other->hide();
      other->setParent(nullptr);
      bar->setParent(view_);
      bar->setGeometry(0, kHeadHeight, view_->width(), kToolBarHeight);
      bar->show();
    }
  }
  styleTabs();
  for (QWidget* w :
       std::initializer_list<QWidget*>{startAllTaskBtn_, pauseAllTaskBtn_, turboTaskBtn_,
                                       lblTurboTask_, boxLine_, btnLightning_})
    w->setVisible(downloading);
  // From here on the calls ask isShowingDownloading, so shownList_ must already name the new list.
  startShowList();
  if (downloading)
    downloadItemCountDidChanged();
  else
    downloadedItemCountDidChange();
}

void DownloadViewCtrl::startShowList() {
  if (isShowingDownloading()) {
    // With the focus on the list, the arrow, Delete and Space keys work without a click into it
    // first.
    if (auto* table = downloadingViewCtr_->tableView()) table->setFocus();
    downloadingViewCtr_->refreshDownloadingItem();
  } else {
    if (QWidget* v = downloadedViewCtrl_->view()) v->setFocus();
    downloadedViewCtrl_->refreshDownloadedTableView();
  }
}

void DownloadViewCtrl::startShowView() { startShowList(); }

void DownloadViewCtrl::changeToDownloadingView() { switchDispalyContent(downloadingBtn_); }

DownloadQueue* DownloadViewCtrl::downloadingViewCtr() { return downloadingViewCtr_.get(); }

bool DownloadViewCtrl::isRecording() const { return recording_; }

// Running downloads, conversions of the finished list and a recording in progress each count as a
// task.
bool DownloadViewCtrl::isHasTask() const {
  return downloadingViewCtr_->isAnyTaskRunning() || downloadedViewCtrl_->isHasConvertingTask() ||
         isRecording();
}

void DownloadViewCtrl::stopAllTasksForQuit() {
  downloadingViewCtr_->closeAllDownloadingTask();
  downloadedViewCtrl_->saveStausWhenWindowClose();
}

QRect DownloadViewCtrl::windowFrame() const {
  QWidget* window = view_ ? view_->window() : nullptr;
  // Without a visible window the result is an empty rectangle, which is then what the message box
  // and the turbo window receive as their frame.
  return window && window->isVisible() ? window->frameGeometry() : QRect();
}

// ------------------------------------------------------------------ counts

void DownloadViewCtrl::updateHeaderButtons() {
  startAllTaskBtn_->setEnabled(downloadingViewCtr_->isResumeAllEnabled());
  pauseAllTaskBtn_->setEnabled(downloadingViewCtr_->isPauseAllEnabled());
  deleteTaskBtn_->setEnabled(downloadingViewCtr_->tasksCount() > 0);
}

void DownloadViewCtrl::downloadItemCountDidChanged() {
  // The Dock progress and the buttons are brought up to date even while the finished list is
  // shown. The text at the bottom is shared by both lists, so it is touched only when the running
  // downloads are in front.
  downloadingViewCtr_->updateDockIconProgress();
  updateHeaderButtons();
  if (!isShowingDownloading()) return;
  const int n = downloadingViewCtr_->tasksCount();
  // The number is put into the translated text by plain replacement: 3 gives "3 items" in English,
  // and 0 leaves the label empty.
  stateInfoLable_->setText(
      n < 1 ? QString() : localized("%d items").replace(QLatin1String("%d"), QString::number(n)));
}

void DownloadViewCtrl::downloadedItemCountDidChange() {
  // The counterpart of the test in downloadItemCountDidChanged: each list writes the shared label
  // only while it is the one shown.
  if (isShowingDownloading()) return;
  const int n = downloadedViewCtrl_->displayItemCount();
  stateInfoLable_->setText(
      n < 1 ? QString() : localized("%d items").replace(QLatin1String("%d"), QString::number(n)));
}

int DownloadViewCtrl::getPlaylistCountByID(const QString& playlistID) {
  return downloadedViewCtrl_->getPlaylistCountByID(playlistID);
}

void DownloadViewCtrl::mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) {
  // The red mark tells of a new file the user cannot see yet; with the finished list in front it
  // is not needed.
  if (isShowingDownloading()) downloadedBtn_->setDrawRedOval(true);
  downloadedViewCtrl_->addNodeByMediaDownloadTask(task);
  downloadItemCountDidChanged();
}

// ------------------------------------------------------------------ addresses

QString DownloadViewCtrl::formatMutiURL(const QString& text) {
  // Takes the first line of the text and accepts it if it starts with a known prefix, in upper or
  // lower case. A null result means no address, and callers test for exactly that.
  if (text.isNull()) return QString();
  const qsizetype end = text.indexOf(QLatin1Char('\n'));
  const QString line = end < 0 ? text : text.left(end);
  struct Prefix {
    const char* text;
    bool addScheme;
  };
  for (const Prefix& p :
       {Prefix{"http://", false}, Prefix{"https://", false}, Prefix{"www.", true}}) {
    const qsizetype n = qsizetype(std::strlen(p.text));
    // A line shorter than the prefix under test ends the search.
    if (line.size() < n) return QString();
    if (line.left(n).compare(QLatin1String(p.text), Qt::CaseInsensitive) == 0)
      return p.addScheme ? QStringLiteral("http://") + line : line;
  }
  return QString();
}

bool DownloadViewCtrl::acceptClick() {
  const quint64 now = clock_ ? clock_() : GolobFun::timeGetTime();
  // Paste URL and Download MP3 share this time, so a click on one also holds back the other.
  // hasPasted_ lets the first click through whatever the clock says. A refused click does not move
  // the time, so repeated clicking does not prolong the wait.
  if (hasPasted_ && now - pasteUrlTime_ < kPasteRepeatMs) return false;
  hasPasted_ = true;
  pasteUrlTime_ = now;
  return true;
}

void DownloadViewCtrl::pasteUrl() {
  if (acceptClick()) downloadWithType(2);
}

void DownloadViewCtrl::downloadMP3() {
  if (acceptClick()) downloadWithType(4);
}

void DownloadViewCtrl::clickPopupButton() {
  // The menu is built anew for each click and held by the page, so that it outlives this function
  // while it is open.
  pasteListMenu_ = std::make_shared<CMMenu>();
  pasteListMenu_->addItemWithTitle(
      localized("Download MP3"), QStringLiteral("downloadMP3:"),
      [this](CMMenuItem*) { downloadMP3(); }, QString());
  psateUrlBtn_->setPopupMenu(pasteListMenu_);
  QWidget* parent = psateUrlBtn_->parentWidget();
  // The button's x and y are relative to its parent, so the parent is passed as the reference and
  // the menu opens at the button's lower left corner.
  pasteListMenu_->popUpContextMenuAtLocation(
      QPointF(psateUrlBtn_->x(), psateUrlBtn_->y() + psateUrlBtn_->height()), parent);
}

void DownloadViewCtrl::queueAddress(const QString& address, int type) {
  // Type 4 asks the queue for the sound alone; another type, such as the 2 from pasteUrl, queues
  // the address without special options.
  if (type == 4)
    downloadingViewCtr_->addMediaDownloadTask(
        address,
        QVariantMap{{QLatin1String(DownloadQueue::kContents), DownloadQueue::kContentAudioOnly}});
  else
    downloadingViewCtr_->addMediaDownloadTask(address, QVariantMap(), true);
}

void DownloadViewCtrl::downloadWithType(int type) {
  // The queue comes to the front first, so the user sees the new row appear, or has the right list
  // behind the paste window.
  changeToDownloadingView();
  const QString pasted = QGuiApplication::clipboard()->text();
  const QString address = escapedAddress(pasted);
  if (address.size() >= 9 && QUrl(address, QUrl::StrictMode).isValid()) {
    queueAddress(address, type);
    return;
  }
  QString typed;
  int code = 0;
  // A runner, when set, takes the place of the window: it fills in the text and returns the code
  // that showModal would.
  if (pasteWindowRunner_) {
    code = pasteWindowRunner_(&typed);
  } else {
    PasteURLWndCtrl window(view_ ? view_->window() : nullptr);
    code = window.showModal();
    typed = window.getURL();
  }
  // Any code but 1 ends the request without queuing anything.
  if (code != 1) return;
  const QString typedAddress = escapedAddress(typed);
  if (typedAddress.isNull()) return;
  queueAddress(typedAddress, type);
}

void DownloadViewCtrl::dragURLtoApp(const platform::Notification& note) {
  QStringList texts;
  // A drag may bring its address as the notification's object, as a list under "URLs", or both;
  // the texts from both places are tried one after the other.
  if (note.object.typeId() == QMetaType::QString) texts << note.object.toString();
  const QVariant urls = note.userInfo.value(QStringLiteral("URLs"));
  if (urls.canConvert<QStringList>()) texts << urls.toStringList();
  bool queued = false;
  for (const QString& text : texts) {
    const QString address = formatMutiURL(text.trimmed());
    if (address.size() <= 8) continue;
    downloadingViewCtr_->addMediaDownloadTask(address, QVariantMap());
    OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("Id_Download"),
                                                      QStringLiteral("Id_Download_Drag"));
    queued = true;
  }
  if (!queued) IM_Logger::share().info("dragURLtoApp dragUrl is not valid.");
}

// ------------------------------------------------------------------ tool bars

void DownloadViewCtrl::startAllTask() { downloadingViewCtr_->resumeAll(); }
void DownloadViewCtrl::pauseAllTask() { downloadingViewCtr_->pauseAll(); }
void DownloadViewCtrl::deleteTask() {
  // The rows the user picked go (asked about as such); with none picked the
  // button stands for the whole queue.
  if (!downloadingViewCtr_->selectedRowIndexes().isEmpty())
    downloadingViewCtr_->clickDeleteMenuItem();
  else
    downloadingViewCtr_->clickDeleteAllMenuItem();
}

// The finished list's tool bar: its commands on the selected rows.
void DownloadViewCtrl::deleteItem() { downloadedViewCtrl_->deleteItem(false); }
void DownloadViewCtrl::openItem() { downloadedViewCtrl_->showInFinder(); }
void DownloadViewCtrl::converterItem() { downloadedViewCtrl_->addToConverterItem(); }
void DownloadViewCtrl::transferItem() { downloadedViewCtrl_->transferItem(); }

void DownloadViewCtrl::reSetTurboBtn() {
  // The button and the icon are drawn from the stored setting, so a caller that changes the mode
  // must store it before calling this.
  const bool on = platform::UserDefaults::standard().boolForKey(kTurboKey);
  skinWhole(turboTaskBtn_,
            on ? QStringLiteral("Slice-picture-342_") : QStringLiteral("Slice-picture-340_"));
  turboTaskBtn_->setToolTip(localized("Turbo Mode: 3X faster downloading speed"));
  turboTaskBtn_->setProperty("state", on ? 1 : 0);
  const QString icon =
      on ? QStringLiteral("Slice-picture-197_") : QStringLiteral("Slice-picture-193_");
  btnLightning_->setDrawMode(0);
  btnLightning_->setImageName(QStringLiteral("MainSlice"));
  btnLightning_->setNormalSliceName(icon);
  btnLightning_->setHoverSliceName(icon);
  btnLightning_->setDownSliceName(icon);
  btnLightning_->update();
}

void DownloadViewCtrl::clickSpeedUp() {
  // The window is made on the first click and kept for later ones.
  if (!turboWinCtrl_) {
    turboWinCtrl_ = std::make_unique<TurboAminWindowCtrl>(view_ ? view_->window() : nullptr);
    turboWinCtrl_->setAminType(0);
    turboWinCtrl_->setDisplayForDownload();
  }
  auto& defaults = platform::UserDefaults::standard();
  const bool on = defaults.boolForKey(kTurboKey);
  // Turning the mode on needs a result other than 0 from the window; with 0 nothing is stored or
  // redrawn. Turning it off does not ask.
  if (!on && turboWinCtrl_->showTurboWindow(windowFrame()) == 0) return;
  // on still holds the old state, so !on is the new one here and in the calls below.
  defaults.setBool(!on, kTurboKey);
  defaults.synchronize();
  downloadingViewCtr_->setTurboModeState(!on);
  DAZGaCollectManager::commIncreaseDataCollectDownload(
      QStringLiteral("Id_Turbomode"),
      !on ? QStringLiteral("Id_Turbomode_Open") : QStringLiteral("Id_Turbomode_Close"));
  reSetTurboBtn();
  downloadingViewCtr_->refreshDownloadingItem();
}

// ------------------------------------------------------------------ convert mode

// A long format title is cut with an ellipsis; the whole text is the tip.
void DownloadViewCtrl::setConvertedText(const QString& text) {
  // The full text is kept because the label itself may hold a shortened one, from which a wider
  // label could not be filled again.
  convertedText_ = text;
  lblConverted_->setToolTip(text);
  lblConverted_->setText(
      lblConverted_->fontMetrics().elidedText(text, Qt::ElideRight, lblConverted_->width()));
}

void DownloadViewCtrl::updateConvertedLabel() {
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey(kOneModeValuesKey)) {
    // The title comes from the format saved together with the mode: a stored title "MP4" gives
    // "Download then Convert to MP4" in English.
    const QString title = defaults.dictionaryForKey(kOneModeParamKey)
                              .value(QLatin1String(DownloadedViewCtrl::kParamFormatTitle))
                              .toString();
    setConvertedText(localized("Download then Convert to %@").replace(QLatin1String("%@"), title));
    colourLabel(lblConverted_, standardTextColor());
  } else {
    setConvertedText(localized("Download then Convert"));
    colourLabel(lblConverted_, offTextColor());
  }
}

void DownloadViewCtrl::resetOneConverterBtn() {
  const bool on = platform::UserDefaults::standard().boolForKey(kOneModeValuesKey);
  skinWhole(oneConverterBtn_,
            on ? QStringLiteral("Slice-picture-342_") : QStringLiteral("Slice-picture-340_"));
  // The slide switch shows the stored mode; nobody is told of this.
  AFSwitchControlDelegate* delegate = oneConverterSwitchControl_->delegate();
  // With the delegate in place, setting the state could come back through switchWillChangeStatus
  // and turn the mode over once more. It is put back after the change.
  oneConverterSwitchControl_->setDelegate(nullptr);
  if (oneConverterSwitchControl_->state() != (on ? 1 : 0))
    oneConverterSwitchControl_->setState(on ? 1 : 0);
  oneConverterSwitchControl_->setDelegate(delegate);
  oneConverterSwitchControl_->update();
}

void DownloadViewCtrl::switchWillChangeStatus(AFSwitchControl*) { oneClickConverter(); }

// When oneClickConverter has already ended the mode, the stored value is off by now and the test
// fails, so the mode is not closed twice.
void DownloadViewCtrl::switchChangedStatus(AFSwitchControl* control) {
  // The switch turned itself off (a click or drag while on).
  if (control->state() == 0 && platform::UserDefaults::standard().boolForKey(kOneModeValuesKey)) {
    closeOneClick();
    resetOneConverterBtn();
  }
}

void DownloadViewCtrl::oneClickConverter() {
  if (platform::UserDefaults::standard().boolForKey(kOneModeValuesKey))
    closeOneClick();
  else
    openOneClick();
  // Opening merely brings up the format list; the mode is stored as on in
  // formatSelectorDidSelectItem. Until a format is chosen this puts the switch back to off, and
  // closing the list without a choice needs no clean-up.
  resetOneConverterBtn();
}

void DownloadViewCtrl::openOneClick() {
  FormatSelector& selector = FormatSelector::sharedFormatSelector();
  // The selector is shared, so the page claims it each time before opening it.
  selector.setDelegate(this);
  const QVariantMap param = platform::UserDefaults::standard().dictionaryForKey(kOneModeParamKey);
  // Preselects the format chosen last; with none saved the ID is 0.
  selector.setFormatID(param.value(QLatin1String(DownloadedViewCtrl::kParamFormatID), 0).toInt());
  QWidget* window = view_ ? view_->window() : nullptr;
  // Unflipped screen coordinates: under the tool bar, at the window's right.
  const QRectF frame = window ? ::windowFrame(window) : QRectF();
  // The y axis points up here, so y plus height is the window's top edge. A frame at (100, 200) of
  // 1000 by 700 gives x = 1100 - 574 = 526 and y = 900 - 156 = 744.
  selector.popupAtLocation(
      QPointF(frame.x() + frame.width() - 574, frame.y() + frame.height() - 156), window);
}

void DownloadViewCtrl::formatSelectorDidSelectItem(int formatId) {
  FormatSelector& selector = FormatSelector::sharedFormatSelector();
  const FormatItemPtr item = selector.catalogue().formatItemForID(formatId);
  // An ID the catalogue does not know leaves the mode and the saved format as they were.
  if (!item) return;
  const int id = selector.formatID();
  // The selector's own current ID takes precedence over the reported one, which serves when the
  // catalogue has no entry for the current ID.
  const FormatItemPtr chosen = selector.catalogue().formatItemForID(id);
  const FormatItemPtr format = chosen ? chosen : item;
  tagEncodeParamEx record;
  // The record is stored byte for byte, so it is zeroed first; fields the format does not set, and
  // the padding, then have a defined value.
  std::memset(&record, 0, sizeof record);
  format->getDefaultSettings(&record);
  // Applied after the format's defaults, so these six values are marked automatic whatever the
  // defaults say.
  for (int32_t mask : {kEncAutoResolution, kEncAutoFrameRate, kEncAutoVideoBitrate,
                       kEncAutoAudioBitrate, kEncAutoChannels, kEncAutoSampleRate})
    SetAutomaticOfEncParam(&record, mask, true);
  const QString title = displayName(*format);
  auto& defaults = platform::UserDefaults::standard();
  // The encoding settings are saved as the raw bytes of tagEncodeParamEx, so whoever reads them
  // back must use the same struct layout. Format and title are written before the mode is switched
  // on below, so the mode is not on without a format.
  defaults.setObject(
      QVariantMap{{QLatin1String(DownloadedViewCtrl::kParamEncParam),
                   QByteArray(reinterpret_cast<const char*>(&record), sizeof record)},
                  {QLatin1String(DownloadedViewCtrl::kParamFormatID), chosen ? id : formatId},
                  {QLatin1String(DownloadedViewCtrl::kParamFormatTitle), title}},
      kOneModeParamKey);
  GolobFun::setInfoValue(true, kOneModeKey);
  defaults.setBool(true, kOneModeValuesKey);
  defaults.synchronize();
  updateConvertedLabel();
  // Queued, so the switch is redrawn after the selector has finished the call that led here.
  QMetaObject::invokeMethod(
      this, [this] { resetOneConverterBtn(); }, Qt::QueuedConnection);
}

// Clears just the two mode flags. The saved format stays, so openOneClick can preselect it the
// next time.
void DownloadViewCtrl::closeOneClick() {
  GolobFun::setInfoValue(false, kOneModeKey);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, kOneModeValuesKey);
  defaults.synchronize();
  updateConvertedLabel();
}

// ------------------------------------------------------------------ scheduler

void DownloadViewCtrl::timeSchedulerValueDidChange(TimeSchedulerViewCtrl*) {
  TimeSchedulerViewCtrl::share().setupTimeSchedulerUI(btnTimeSchedule_);
}

void DownloadViewCtrl::clickTimeShedule() {
  TimeSchedulerViewCtrl::share().showTimeSchedulerForButton(btnTimeSchedule_);
}

// ------------------------------------------------------------------ recording

void DownloadViewCtrl::Record() {
  if (ToolBoxLaunchers::isScreenRecording()) {
    IM_Logger::share().info("%s Current is Recording!", "DownloadViewCtrl::Record");
    return;
  }
  // A launcher left from an earlier recording is let go here, with its delegate removed first so
  // that it cannot report to the page while it goes.
  if (screenRecordCtrl_) screenRecordCtrl_->setDelegate(nullptr);
  screenRecordCtrl_.reset();
  if (host_.isHasTask && host_.isHasTask()) {
    const int answer = MGMessageBox::question(
        localized("Some tasks are running now, do you want to continue recording?"), QString(),
        localized("NO"), localized("YES"), QImage(), windowFrame());
    // An answer other than 2 ends here, before a recorder is made or the button is disabled.
    if (answer != 2) return;
  }
  screenRecordCtrl_ = ToolBoxLaunchers::makeScreenRecorder();
  // Nothing has been changed up to here, so without a recorder the button stays usable.
  if (!screenRecordCtrl_) return;
  screenRecordCtrl_->setDelegate(this);
  // Button and flag are set before the window opens, so that a close reported from within
  // showScreenRecordWnd resets them last and is not overwritten.
  btnRecord_->setEnabled(false);
  recording_ = true;
  screenRecordCtrl_->showScreenRecordWnd();
}

void DownloadViewCtrl::cropWillClose(ScreenRecordLauncher*) {
  // Undoes what Record set, for a recording given up. The launcher itself is kept, because this
  // call comes from it; the next Record or the destructor releases it.
  btnRecord_->setEnabled(true);
  recording_ = false;
  OTDataColleciton::share().collectRecordComplete(false);
  OTDataColleciton::share().collectRecordState(QStringLiteral("Cancel"));
}

void DownloadViewCtrl::recordDidEnd(ScreenRecordLauncher*, const QString& outFile) {
  btnRecord_->setEnabled(true);
  recording_ = false;
  // A search text left in the field could keep the new recording out of the list that is about to
  // be shown.
  searchField_->clear();
  // The finished list comes to the front before the file is added, so the user sees the recording
  // arrive.
  switchDispalyContent(downloadedBtn_);
  downloadedViewCtrl_->loadScreenRecordMediaFile(outFile);
  OTDataColleciton::share().collectRecordComplete(true);
}
