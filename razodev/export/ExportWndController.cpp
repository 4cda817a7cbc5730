/*
 * Builds the window with a service table and one page per service, and drives a run that converts
 * and uploads the files in turn. Selecting a row leads to showServicePage(), which swaps the page
 * at once and leaves the sign-in check to a short timer. ok() starts a run, which then moves on by
 * callbacks from the conversion list and the service's uploader; nTaskType_ holds the phase and
 * dicAfterConvertStepParameters_ the counters, progress shares and page input. The endings of a
 * run meet in exportFinished(), which bExportFinished_ lets through once per run. loadWindow() has
 * to come before ok(), since it makes the widgets, pages and uploaders a run uses.
 */
#include "ExportWndController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include "AlertDarkTheme.h"
#include "ApplicationMainWindow.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenuItem.h"
#include "CommonUtilities.h"
#include "ExportDelegate.h"
#include "ExportPageView.h"
#include "ExportProgressWndController.h"
#include "ExportServiceTable.h"
#include "FacebookViewController.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "NamedRecursiveLock.h"
#include "ShareViewController.h"
#include "ThemedAlert.h"
#include "UIManager.h"
#include "UrlLabel.h"
#include "VECustomTextFieldCell.h"
#include "VimeoPageViewController.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"
#include "YoutubePageViewController.h"

// Keys of dicAfterConvertStepParameters_: the number of files, the file being worked on counted
// from 1, the percentage of the bar given to converting and to uploading, and the bar position at
// which the current phase starts.
const QString ExportWndController::ExportTaskCountKey = QStringLiteral("ExportTaskCountKey");
const QString ExportWndController::ExportCurrentTaskIndexKey =
    QStringLiteral("ExportCurrentTaskIndexKey");
const QString ExportWndController::ExportConvertTaskProportionKey =
    QStringLiteral("ExportConvertTaskProportionKey");
const QString ExportWndController::ExportUploadTaskProportionKey =
    QStringLiteral("ExportUploadTaskProportionKey");
const QString ExportWndController::ExportTaskStartProgressKey =
    QStringLiteral("ExportTaskStartProgressKey");

namespace {

// These two names have to match what the conversion list posts; with another spelling the
// observers stay silent and a run stops moving after the first conversion.
const QString kProgressNotification = QStringLiteral("UploadingFileConvertProgressNotification");
const QString kDidStopNotification = QStringLiteral("UploadingFileConvertDidStopNotification");
// Used for two things: "no task" in nTaskType_ and "no page" in exportType().
const QString kNone = QStringLiteral("none");
const QString kConverting = QStringLiteral("conv");
const QString kUploading = QStringLiteral("upld");
// These codes have to equal the exportType values in ExportServiceTable, because showServicePage()
// compares a row's value with them to pick the page and the uploader.
const QString kYoutube = QStringLiteral("yout");
const QString kFacebook = QStringLiteral("facb");
const QString kVimeo = QStringLiteral("vmeo");

const QColor kWindowColor(221, 221, 221);
const QColor kStripColor(9, 141, 255);
const QColor kTipColor(61, 57, 58);
const QColor kSignInTitleColor(31, 122, 212);
const QColor kTableColor(239, 239, 239);
const QColor kSelectedRowColor(182, 221, 255);
const QColor kRowTextColor(52, 49, 58);
constexpr int kRowHeight = 48;

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// Indexed by table row, so the order has to follow ExportServiceTable::forRow(): 0 YouTube, 1
// Facebook, 2 Vimeo.
const char* const kRowSlices[] = {"Export-youtube", "Export-fb", "Export-v"};

// The rows of the service table: the background of the selected row, the
// service's picture and its name.
class ServiceRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the row through a temporary cell and does not call the base class, so the style's own
  // selection and focus drawing does not appear.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    VECustomTextFieldCell cell;
    const bool selected = option.state & QStyle::State_Selected;
    cell.setDrawsBackground(true);
    cell.setBackgroundColor(selected ? kSelectedRowColor : kTableColor);
    cell.setTextColor(kRowTextColor);
    cell.setStringValue(index.data(Qt::DisplayRole).toString());
    // Guards the array access: a row outside 0 to 2 is drawn with its text and no picture.
    if (index.row() >= 0 && index.row() < 3)
      cell.setImage(UIManager::sliceNamedInMain(QString::fromLatin1(kRowSlices[index.row()])));
    cell.drawWithFrame(painter, QRectF(option.rect));
  }

  // The width comes from the base class; the height is the same kRowHeight that buildWindow()
  // gives the rows.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
  }
};

}  // namespace

// The window itself: its close button, and Escape as the close button, are
// the controller's to answer.
class ExportWndController::Window : public QWidget {
 public:
  // The owner is not owned here and has to outlive the window; the controller's destructor deletes
  // the window itself, which keeps that order.
  explicit Window(ExportWndController* owner) : owner_(owner) {}

 protected:
  // Reached by the close button, by Escape and by the controller's own close() call alike;
  // windowShouldClose() tells them apart with closingFromCode_.
  void closeEvent(QCloseEvent* event) override {
    if (owner_->windowShouldClose())
      event->accept();
    else
      event->ignore();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape with a modifier held is not treated as a close and goes on to the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  ExportWndController* owner_;
};

// ---- creation ----------------------------------------------------------------------

ExportWndController::ExportWndController(QObject* parent) : QObject(parent) {
  // One shot per page switch: starting the timer again while it runs restarts the delay, so after
  // quick changes of page one step runs, the one stored last.
  pageSwitchTimer_.setSingleShot(true);
  pageSwitchTimer_.setInterval(kPageSwitchDelayMs);
  connect(&pageSwitchTimer_, &QTimer::timeout, this, [this] {
    // The step is moved out and the member cleared before the call, so a step that leads to
    // another page switch can store a new one without destroying the function being run. A
    // moved-from std::function has an unspecified value, hence the explicit nullptr.
    const std::function<void()> step = std::move(pageSwitchStep_);
    pageSwitchStep_ = nullptr;
    if (step && window_) step();
  });
}

// Cuts every way back into this object before its parts go: first the timer and the cancel thread,
// then the event filter, the observers and the delegates.
ExportWndController::~ExportWndController() {
  pageSwitchTimer_.stop();
  pageSwitchStep_ = nullptr;
  // The cancel thread uses this object and an uploader, so it has to end before either is
  // destroyed; a std::thread still joinable when destroyed would also terminate the program.
  waitForCancelStep();
  qApp->removeEventFilter(this);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The uploaders are QObject children and are deleted after this destructor's body, so they must
  // no longer hold a pointer to call back on. They are null when loadWindow() was not called.
  for (AuthUploadObject* uploader : {_facebookCtl, _youtubeCtl, _vimeoCtl})
    if (uploader) uploader->setDelegate(nullptr);
  if (exportProgressWndCtl_) exportProgressWndCtl_->setDelegate(nullptr);
  // The pages' views sit in the window: let the pages go first.
  delete youtubePageCtl_;
  delete facebookPageCtl_;
  delete _vimeoPageCtl;
  // The shared sign-in sheet lies in this window while it is shown: it
  // outlives the window.
  ShareViewController::releaseSheetFrom(window_);
  delete window_;
}

void ExportWndController::registerFactory() {
  // The window is made without a QObject parent, so the unique_ptr handed to the caller is its
  // sole owner.
  ExportWnd::setFactory([] { return std::make_unique<ExportWndController>(); });
}

void ExportWndController::loadWindow() {
  // Makes repeated calls harmless; showServicePage() relies on this and calls loadWindow() each
  // time, so a page can be asked for first.
  if (window_) return;
  buildWindow();
  awakeFromNib();
}

QWidget* ExportWndController::window() const { return window_; }

ExportProgressWndCtl* ExportWndController::exportProgressWndCtl() const {
  return exportProgressWndCtl_.get();
}

// Looks up the program's account for a service in the "UploadAccount" list of the bundle's info
// dictionary. The first entry with the service's typeID wins. Either output may be null, and on a
// false return neither has been written.
bool ExportWndController::authUploadObjectAccountWithType(const QString& exportType, QString* appID,
                                                          QString* appSecret) {
  const QVariantList accounts =
      platform::Bundle::main().infoDictionary().value(QStringLiteral("UploadAccount")).toList();
  const std::optional<ExportService> service = ExportServiceTable::forExportType(exportType);
  if (accounts.isEmpty() || !service) return false;
  for (const QVariant& entry : accounts) {
    const QVariantMap account = entry.toMap();
    if (account.value(QStringLiteral("typeID")).toString() != QLatin1String(service->typeID))
      continue;
    if (appID) *appID = account.value(QStringLiteral("appId")).toString();
    if (appSecret) *appSecret = account.value(QStringLiteral("appSecret")).toString();
    return true;
  }
  return false;
}

void ExportWndController::buildWindow() {
  // The window gets no QObject parent; the controller holds it as a plain pointer and deletes it
  // in its destructor.
  window_ = new Window(this);
  window_->setObjectName(QStringLiteral("ExportWnd"));
  window_->setFixedSize(kWindowWidth, kWindowHeight);

  _titleBar = new BackgroundView(window_);
  _lblTitle = new QLabel(_titleBar);
  _lblTitle->setGeometry(0, 0, kWindowWidth, kTitleStripHeight);
  _lblTitle->setAlignment(Qt::AlignCenter);

  const int top = kTitleStripHeight;
  _iconView = new QLabel(window_);
  _iconView->setGeometry(20, top + 12, 48, 48);
  _iconView->setAlignment(Qt::AlignCenter);
  _lblTip = new QLabel(window_);
  _lblTip->setGeometry(80, top + 24, 600, 24);

  _tableViewBaseBox = new QFrame(window_);
  _tableViewBaseBox->setGeometry(20, top + 74, 180, exportpage::kPageHeight);
  // Three rows, one per service; the loop below dereferences forRow() for each, so the service
  // table must have rows 0 to 2.
  _tableView = new QTableWidget(3, 1, _tableViewBaseBox);
  _tableView->setObjectName(QStringLiteral("serviceTable"));
  _tableView->setGeometry(1, 1, 178, exportpage::kPageHeight - 2);
  _tableView->horizontalHeader()->hide();
  _tableView->verticalHeader()->hide();
  _tableView->horizontalHeader()->setStretchLastSection(true);
  _tableView->setShowGrid(false);
  _tableView->setFrameShape(QFrame::NoFrame);
  _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
  _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  _tableView->setFocusPolicy(Qt::NoFocus);
  _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tableView->setItemDelegate(new ServiceRowDelegate(_tableView));
  for (int row = 0; row < 3; ++row) {
    _tableView->setItem(
        row, 0, new QTableWidgetItem(localized(ExportServiceTable::forRow(row)->displayName)));
    _tableView->setRowHeight(row, kRowHeight);
  }

  _pageViewBaseBox = new QFrame(window_);
  _pageViewBaseBox->setObjectName(QStringLiteral("pageViewBaseBox"));
  _pageViewBaseBox->setGeometry(214, top + 74, exportpage::kPageWidth, exportpage::kPageHeight);

  // Made without a parent because it belongs to no page for good: showPage() moves the one header,
  // with the sign-in button in it, onto whichever page is shown.
  _headView = new QWidget;
  _headView->setObjectName(QStringLiteral("headView"));
  _headView->resize(exportpage::kPageWidth, exportpage::kHeaderHeight);
  _currentPageIconView = new QLabel(_headView);
  _currentPageIconView->setGeometry(12, 6, 32, 32);
  _currentPageIconView->setAlignment(Qt::AlignCenter);
  _currentPageTip = new QLabel(_headView);
  _currentPageTip->setGeometry(52, 10, 260, 24);
  btnSignIn_ = new MGHoverButton(_headView);
  btnSignIn_->setObjectName(QStringLiteral("btnSignIn"));
  btnSignIn_->setGeometry(exportpage::kPageWidth - 12 - 130, 8, 130, 28);
  btnSignIn_->hide();

  btnCancel_ = new MGHoverButton(window_);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // Placed from the right edge: OK starts 130 from it (20 margin, 110 width) and Cancel 252 from
  // it, so Cancel ends at 142 and leaves a gap of 12.
  btnCancel_->setGeometry(kWindowWidth - 20 - 110 - 12 - 110, kWindowHeight - 52, 110, 32);
  btnOK_ = new MGHoverButton(window_);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOK_->setGeometry(kWindowWidth - 20 - 110, kWindowHeight - 52, 110, 32);

  connect(btnOK_, &QAbstractButton::clicked, this, [this] { ok(btnOK_); });
  connect(btnCancel_, &QAbstractButton::clicked, this, [this] { cancel(btnCancel_); });
  connect(btnSignIn_, &QAbstractButton::clicked, this, [this] { signIn(btnSignIn_); });
  // A selection made by code arrives here as well as a click, so showServicePage() can select a
  // row and have the delegate told of the change.
  connect(_tableView, &QTableWidget::itemSelectionChanged, this,
          [this] { tableViewSelectionDidChange(); });
}

void ExportWndController::awakeFromNib() {
  // 1. One upload bridge per service.
  const QString redirectURL = platform::Bundle::main()
                                  .infoDictionary()
                                  .value(QStringLiteral("UploadRedirectURL"))
                                  .toString();
  // Works for the three known codes; the optional is dereferenced unchecked, so a code the service
  // table lacks must not be passed.
  auto makeUploader = [&](const QString& exportType) {
    const ExportService service = *ExportServiceTable::forExportType(exportType);
    QString appID, appSecret;
    // The result is not looked at: with no matching account both strings stay empty and the
    // uploader is still made, so the three pointers are set after loading.
    authUploadObjectAccountWithType(exportType, &appID, &appSecret);
    auto* uploader =
        new AuthUploadObject(service.uploadType, QString::fromLatin1(service.accountKey), appID,
                             appSecret, redirectURL, this);
    uploader->setDelegate(this);
    return uploader;
  };
  _facebookCtl = makeUploader(kFacebook);
  _youtubeCtl = makeUploader(kYoutube);
  _vimeoCtl = makeUploader(kVimeo);

  // 3. Titles.
  window_->setWindowTitle(localized("Export"));
  _lblTitle->setText(localized("Export"));
  btnSignIn_->setTitle(localized("UnAuthorizedButtonTitle"));
  btnCancel_->setTitle(localized("Cancel"));
  // The same title whichever page comes first.
  btnOK_->setTitle(localized("Upload"));

  // 4. The pages.
  youtubePageCtl_ = new YoutubePageViewController;
  facebookPageCtl_ = new FacebookViewController;
  _vimeoPageCtl = new VimeoPageViewController;
  youtubePageCtl_->setDelegate(this);
  facebookPageCtl_->setDelegate(this);
  _vimeoPageCtl->setDelegate(this);
  // No page is current yet, so exportType() answers "none" until showPage() has put the first one
  // in.
  currentPage_ = nullptr;
  bExportFinished_ = false;

  // 5. Header and table.
  _iconView->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1247_"))));
  _lblTip->setText(localized("Select an option share your movie"));
  _tableViewBaseBox->setStyleSheet(
      QStringLiteral("QFrame { background: rgb(239,239,239); "
                     "border: 1px solid rgb(190,190,190); }"));
  _tableView->setStyleSheet(
      QStringLiteral("QTableWidget { background: rgb(239,239,239); border: none; }"));

  // 6. The conversion list's reports.
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, kProgressNotification,
                     [this](const platform::Notification& note) { convertProgress(note); });
  center.addObserver(this, kDidStopNotification,
                     [this](const platform::Notification& note) { convertDidEnd(note); });
  nTaskType_ = kNone;
  dicAfterConvertStepParameters_.clear();

  // 7. The result alert.
  exportResult_.reset(ThemedAlert::alertWithMessageText(QString(), localized("OK"), QString(),
                                                        QString(), QString()));
  applyTheDarkTheme(exportResult_.get());

  // 9. The progress window.
  initNecessaryWnd();

  // 10. Clicks on the main window's corner and its close.
  qApp->installEventFilter(this);

  // 11. Look.
  setupTheme();

  // Row 0 is selected last: the selection does not switch pages before
  // the conversion list asks for one.
  const QSignalBlocker blocker(_tableView);
  _tableView->selectRow(0);
}

// Made with the window and kept for its lifetime, since ok(), the progress handlers and
// exportFinished() use it without a null check. As its delegate, this object receives
// cancelTask().
void ExportWndController::initNecessaryWnd() {
  exportProgressWndCtl_ = std::make_unique<ExportProgressWndController>();
  exportProgressWndCtl_->loadWindow();
  exportProgressWndCtl_->setDelegate(this);
}

// Runs last among the set-up steps that touch widgets, as it needs the window, title bar, labels
// and buttons to exist.
void ExportWndController::setupTheme() {
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, kWindowColor);
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
  _titleBar->setBackgroundColor(kStripColor);
  addViewToTitleBarEX(window_, _titleBar, 0, kTitleStripHeight);
  _titleBar->setBoundsToMask(1);
  QPalette title = _lblTitle->palette();
  title.setColor(QPalette::WindowText, Qt::white);
  _lblTitle->setPalette(title);
  for (QLabel* tip : {_lblTip, _currentPageTip}) {
    QPalette p = tip->palette();
    p.setColor(QPalette::WindowText, kTipColor);
    tip->setPalette(p);
  }
  zoomButtonHidden(window_, true);
  miniButtonHidden(window_, true);
  btnOK_->setButtonDisplayType(5);
  // The sign-in title is blue: it sits on the light button face.
  btnSignIn_->setButtonDisplayType(4);
  btnCancel_->setButtonDisplayType(4);
  setBtnTitleColorWithSize(btnSignIn_, kSignInTitleColor, 13);
}

// ---- pages ---------------------------------------------------------------------------

QString ExportWndController::exportType() const {
  // The service is derived from the page on show and not stored separately, so the two cannot
  // disagree. For example, with the Facebook page's view current the answer is "facb".
  if (!currentPage_) return kNone;
  if (youtubePageCtl_ && currentPage_ == youtubePageCtl_->view()) return kYoutube;
  if (facebookPageCtl_ && currentPage_ == facebookPageCtl_->view()) return kFacebook;
  if (_vimeoPageCtl && currentPage_ == _vimeoPageCtl->view()) return kVimeo;
  return kNone;
}

// The answer is nullptr for "none" or an unknown code; callers that can run before a page is shown
// have to test for it.
AuthUploadObject* ExportWndController::uploaderForExportType(const QString& type) const {
  if (type == kYoutube) return _youtubeCtl;
  if (type == kFacebook) return _facebookCtl;
  if (type == kVimeo) return _vimeoCtl;
  return nullptr;
}

void ExportWndController::showYoutubePage(QObject* sender) {
  (void)sender;
  showServicePage(0);
}
void ExportWndController::showFacebookPage(QObject* sender) {
  (void)sender;
  showServicePage(1);
}
void ExportWndController::showVimeoPage(QObject* sender) {
  (void)sender;
  showServicePage(2);
}

// Row must be 0 to 2: both forRow() and kRowSlices are used without a check. The page itself
// changes at once, while the sign-in check follows after the timer.
void ExportWndController::showServicePage(int row) {
  loadWindow();
  const ExportService service = *ExportServiceTable::forRow(row);
  const QString type = QString::fromLatin1(service.exportType);
  const bool youtube = type == kYoutube;
  if (youtube) btnOK_->setTitle(localized("Upload"));
  _currentPageTip->setText(localized(service.displayName));
  _currentPageIconView->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInMain(QString::fromLatin1(kRowSlices[row]))));
  // Selecting another row raises the selection signal, and that handler calls back into this
  // method for the same row. The inner call finds the row already selected, so no further signal
  // comes, and it does the whole switch.
  _tableView->selectRow(row);
  btnOK_->setEnabled(false);
  if (youtube) youtubePageCtl_->flushThumbnailAtPos(0);
  // Ends the outer of the two nested calls, and a request for the page already on show, so the
  // page is not set up twice and no second sign-in is started.
  if (exportType() == type) return;

  QWidget* view = youtube             ? youtubePageCtl_->view()
                  : type == kFacebook ? facebookPageCtl_->view()
                                      : _vimeoPageCtl->view();
  showPage(view);
  AuthUploadObject* uploader = uploaderForExportType(type);
  // Captures the uploader and not the page type, so the check concerns the service this switch was
  // made for. closeWindow() discards the step if the window closes first.
  pageSwitchStep_ = [this, youtube, uploader] {
    const bool authed = uploader->isAuthed();
    if (youtube) {
      btnOK_->setEnabled(!youtubePageCtl_->isVideoCategoryEmpty() && authed);
      // Asks for the list after the button's state was set; when the answer comes,
      // authUploadObjectPopUpCategory() works out the button again.
      requestYoutubeVideoCategory();
    } else {
      btnOK_->setEnabled(authed);
    }
    if (!authed) {
      // Blocks the close button while the YouTube sign-in is open; enablePage(true) frees it
      // again.
      if (youtube) setPageEnable(false);
      loginToAuth(uploader);
    }
    // Until here the header shows the service's display name; for a signed-in user this puts the
    // account's name in its place.
    flushSignInTitle();
    btnSignIn_->show();
  };
  pageSwitchTimer_.start();
}

// Swaps the page inside the frame and moves the header with it. A null view or the page already on
// show changes nothing.
void ExportWndController::showPage(QWidget* view) {
  if (!view || view == currentPage_) return;
  if (currentPage_) {
    currentPage_->hide();
    // Detached and not deleted: the page controller keeps the view, and it is used again when the
    // user comes back to this service.
    currentPage_->setParent(nullptr);
  }
  // The header is a child of the old page's view, so it is taken out before it goes to the new
  // one.
  if (_headView->parentWidget()) _headView->setParent(nullptr);
  view->setParent(_pageViewBaseBox);
  view->setGeometry(0, 0, _pageViewBaseBox->width(), _pageViewBaseBox->height());
  // Needed because Qt hides a widget when its parent changes; the same holds for the header below.
  view->show();
  currentPage_ = view;
  // The header lies over the top of the page.
  _headView->setParent(view);
  _headView->move(0, 0);
  _headView->show();
  _headView->raise();
}

// Turns the selected row into a page and then reports the service to the delegate. The report
// follows the page change, so a delegate that asks about the window finds the new page.
void ExportWndController::tableViewSelectionDidChange() {
  const QList<QTableWidgetSelectionRange> ranges = _tableView->selectedRanges();
  const int row = ranges.isEmpty() ? -1 : ranges.first().topRow();
  QString type = kYoutube;
  if (row == 2) {
    showVimeoPage(nullptr);
    type = kVimeo;
  } else if (row == 1) {
    showFacebookPage(nullptr);
    type = kFacebook;
  } else if (row == 0) {
    showYoutubePage(nullptr);
  }
  if (exportDelegate_) exportDelegate_->exportDidChangedExportType(type);
}

// The quality chosen on the page on show, passed to the conversion list when a run starts; 0 when
// no page is shown.
int ExportWndController::pageQuality() const {
  const QString type = exportType();
  if (type == kYoutube) return youtubePageCtl_->isUploadVideoQuality();
  if (type == kFacebook) return facebookPageCtl_->isUploadVideoQuality();
  if (type == kVimeo) return _vimeoPageCtl->isUploadVideoQuality();
  return 0;
}

// ---- sign-in -----------------------------------------------------------------------------

void ExportWndController::loginToAuth(AuthUploadObject* object) {
  if (!object) return;
  // One sign-in sheet is shared by the services and laid over this window, which is why
  // closeWindow() and the destructor have to release it.
  ShareViewController* share = ShareViewController::sharedShareViewController();
  object->login(share->authWindow(), window_, share->authWebView());
}

void ExportWndController::signIn(QObject* sender) {
  (void)sender;
  // One button serves both directions: it signs out a signed-in user and otherwise opens the
  // sign-in. The title is not changed here but in the login and logout callbacks.
  AuthUploadObject* uploader = uploaderForExportType(exportType());
  if (!uploader) return;
  if (uploader->isAuthed())
    uploader->logOut();
  else
    loginToAuth(uploader);
}

// Sets the header text and the button title from the current page's sign-in state. Without a page
// the texts stay as they are and the title's colour alone is set.
void ExportWndController::flushSignInTitle() {
  const QString type = exportType();
  AuthUploadObject* uploader = uploaderForExportType(type);
  if (uploader) {
    if (uploader->isAuthed()) {
      _currentPageTip->setText(uploader->userInfo().value(QStringLiteral("name")).toString());
      btnSignIn_->setTitle(localized("AuthorizedButtonTitle"));
    } else {
      _currentPageTip->setText(localized(ExportServiceTable::forExportType(type)->typeID));
      btnSignIn_->setTitle(localized("UnAuthorizedButtonTitle"));
    }
  }
  setBtnTitleColorWithSize(btnSignIn_, kSignInTitleColor, 13);
}

void ExportWndController::authUploadObjectLoginDidFinished(AuthUploadObject* object) {
  // A null object counts as not signed in. YouTube needs a filled category list as well, so a
  // login that comes before the categories leaves the upload button disabled until they arrive.
  bool enable = object && object->isAuthed();
  if (exportType() == kYoutube) enable = enable && !youtubePageCtl_->isVideoCategoryEmpty();
  btnOK_->setEnabled(enable);
  flushSignInTitle();
}

void ExportWndController::authUploadObjectLogoutDidFinished(AuthUploadObject* object) {
  (void)object;
  btnOK_->setEnabled(false);
  flushSignInTitle();
}

void ExportWndController::authUploadObjectEnableOperation(bool enable) { enablePage(enable); }

// Switches the pages, Cancel and the close button together. The upload button does not follow the
// argument: freshCanStartExport() sets it from the sign-in state of the service on show.
void ExportWndController::enablePage(bool enable) {
  youtubePageCtl_->enablePage(enable);
  facebookPageCtl_->enablePage(enable);
  _vimeoPageCtl->enablePage(enable);
  freshCanStartExport();
  btnCancel_->setEnabled(enable);
  closeButtonEnabled_ = enable;
}

// Upload is possible once the user is signed in and, for YouTube, there is a category to choose.
// With no page on show the button keeps its state.
void ExportWndController::freshCanStartExport() {
  const QString type = exportType();
  if (type == kYoutube)
    btnOK_->setEnabled(_youtubeCtl->isAuthed() && !youtubePageCtl_->isVideoCategoryEmpty());
  else if (type == kFacebook)
    btnOK_->setEnabled(_facebookCtl->isAuthed());
  else if (type == kVimeo)
    btnOK_->setEnabled(_vimeoCtl->isAuthed());
}

// Takes the category names and their terms from the YouTube uploader. A list already on the page
// stays, and with it the user's choice, unless a refresh asked for a new one.
void ExportWndController::authUploadObjectPopUpCategory(const QStringList& categories,
                                                        const QStringList& terms) {
  if (youtubePageCtl_->isVideoCategoryEmpty() || replaceCategories_)
    youtubePageCtl_->setYoutubeVideoCategory(categories, terms);
  // Cleared after one answer, so that a later unasked list does not replace the one on the page.
  replaceCategories_ = false;
  if (exportType() == kYoutube)
    btnOK_->setEnabled(_youtubeCtl->isAuthed() && !youtubePageCtl_->isVideoCategoryEmpty());
}

void ExportWndController::requestYoutubeVideoCategory() {
  // Asks for the list when the page has none, so returning to the YouTube page does not fetch it
  // again.
  if (youtubePageCtl_->isVideoCategoryEmpty()) _youtubeCtl->getYouTubeCategories();
}

void ExportWndController::refreshYoutubeVideoCategory() {
  // The list came before the user signed in (YouTube's standard one) or
  // from an account since signed out: the account's list now.
  replaceCategories_ = true;
  // The flag is set for the duration of this call: a list delivered from inside it replaces the
  // one on the page, while one that comes later fills an empty list but replaces nothing.
  _youtubeCtl->getYouTubeCategories();
  replaceCategories_ = false;
  // Tells the account's own categories from the standard ones: they count as the account's when
  // the user is signed in and the user info holds a non-empty list under this key.
  const bool own = _youtubeCtl->isAuthed() && !_youtubeCtl->userInfo()
                                                   .value(QStringLiteral("Api_category_key"))
                                                   .toList()
                                                   .isEmpty();
  youtubePageCtl_->setCategoryStatus(
      !_youtubeCtl->isAuthed()
          ? localized("Sign in to YouTube to get the categories of your account.")
      : own ? localized("The categories of your YouTube account are shown.")
            : localized("YouTube's standard categories are shown."));
  if (exportType() == kYoutube)
    btnOK_->setEnabled(_youtubeCtl->isAuthed() && !youtubePageCtl_->isVideoCategoryEmpty());
}

// Touches no page widget: it records the flag and makes windowShouldClose() refuse the close
// button. The pages themselves are switched by enablePage().
void ExportWndController::setPageEnable(bool enable) {
  _getPageEnable = enable;
  closeButtonEnabled_ = enable;
}

// ---- the run ---------------------------------------------------------------------------

void ExportWndController::ok(QObject* sender) {
  (void)sender;
  // Opens a new run: exportFinished() does nothing while this is set, so without the reset a
  // second run in the same window could not be ended.
  bExportFinished_ = false;
  exportProgressWndCtl_->initUI();
  exportResult_->setAccessoryView(nullptr);
  exportProgressWndCtl_->setTaskDescription(localized("Preparing..."));
  exportProgressWndCtl_->setTaskPaused(false);
  initProcessExport();
}

// Prepares a run in a fixed order: quality, sizes, checks, first conversion, progress window. The
// checks come before the delegate is told to start, so a refusal leaves no conversion to stop.
void ExportWndController::initProcessExport() {
  // 1-2. The quality picks the conversion list's output format.
  dicAfterConvertStepParameters_.clear();
  const QString type = exportType();
  if (exportDelegate_) {
    platform::Notification note;
    // Sent ahead of the length and size questions below, so a conversion list whose answers depend
    // on the quality can take the new one into account.
    note.name = QLatin1String(ExportDelegate::kExportWillStartNotification);
    note.userInfo.insert(QLatin1String(ExportDelegate::kConverterQualityKey), pageQuality());
    note.userInfo.insert(QLatin1String(ExportDelegate::kConverterExportTypeKey), type);
    exportDelegate_->exportDidSelectedQuality(note);
  }
  // 3. What the files come to.
  int length = 0, count = 0;
  double maxSize = 0, allSize = 0;
  if (exportDelegate_) {
    // The fraction is cut off here, which matters for the limits below: 600.9 seconds becomes 600
    // and passes the check for 601.
    length = int(exportDelegate_->getMaxLengthOfConvertFiles());
    maxSize = exportDelegate_->getMaxSizeOfConvertFiles();
    allSize = exportDelegate_->getAllSizeOfConvertFiles();
    count = exportDelegate_->exportFilesCount();
    if (!exportDelegate_->isHasEnoughSpaceForConverter()) {
      MGMessageBox::message(
          QString::asprintf("No enough space available for the output file(s),please free up "
                            "%0.1f MB disk space.",
                            allSize),
          QString(), QString(), localized("OK"), QImage(), window_->frameGeometry());
      closeWindow();
      exportFinished();
      return;
    }
  }
  // 4.
  dicAfterConvertStepParameters_.insert(ExportCurrentTaskIndexKey, 0);
  dicAfterConvertStepParameters_.insert(ExportTaskStartProgressKey, 0.0);
  dicAfterConvertStepParameters_.insert(ExportTaskCountKey, count);
  // 5. The service's checks.
  auto mergePage = [this](const QVariantMap& param) {
    // Copies the page's input next to the run's own values; an equal key would overwrite, so a
    // page's keys must differ from the counters set above.
    for (auto it = param.cbegin(); it != param.cend(); ++it)
      dicAfterConvertStepParameters_.insert(it.key(), it.value());
  };
  auto setProportions = [this] {
    // Each file fills the bar once, half by converting and half by uploading. The shares should
    // add up to 100, and convertDidEnd() starts the upload at the same 50.
    dicAfterConvertStepParameters_.insert(ExportConvertTaskProportionKey, 50.0);
    dicAfterConvertStepParameters_.insert(ExportUploadTaskProportionKey, 50.0);
  };
  auto askLimit = [this](const char* text) {
    // An answer of 1 is taken as OK and means "go on regardless"; any other answer makes the
    // callers end the run.
    return MGMessageBox::message(AttributedString{QString::fromUtf8(text), {}}, QString(),
                                 localized("OK"), localized("Cancel"), false,
                                 window_->frameGeometry()) == 1;
  };
  if (type == kFacebook) {
    setProportions();
    mergePage(facebookPageCtl_->getUploadParam());
    // Either limit brings up the question. A longest file of exactly 600 seconds and a largest of
    // exactly 100.0 MB pass without it; 601 seconds or 100.1 MB do not.
    if (maxSize > 100.0 || length >= 601) {
      if (!askLimit("Please make sure the video is less than 10 minutes and size of 100MB if you "
                    "want to upload it to Facebook.")) {
        exportFinished();
        return;
      }
    }
  } else if (type == kVimeo) {
    setProportions();
    mergePage(_vimeoPageCtl->getUploadParam());
    // Checked against the total of the files and not the largest, since the whole run has to fit.
    if (!uploadToViemoVideoIsCanStartConvert(allSize)) {
      exportFinished();
      return;
    }
    // Not allowed in this quality: the window stays open for another choice.
    if (!_vimeoCtl->isCanUploadToVimeoWithQuality(_vimeoPageCtl->isUploadHDVideo())) return;
  } else if (type == kYoutube) {
    setProportions();
    mergePage(youtubePageCtl_->getUploadParam());
    // Fifteen minutes are 900 seconds, so 900 passes and 901 asks.
    if (length >= 901) {
      if (!askLimit("Oops!  Failed to upload this video as YouTube limits the video length to 15 "
                    "min; It is recommended to export your video to computer, and then upload "
                    "it manually.")) {
        exportFinished();
        return;
      }
    }
  }
  // 6. The first conversion.
  if (exportDelegate_) {
    exportDelegate_->exportWilStart(this);
    exportDelegate_->exportDidStart(this);
    // Puts the run into the converting phase; from here on convertProgress() and convertDidEnd()
    // take reports.
    startNextConversionDescription();
  }
  // 7. The progress window takes the window's place.
  window_->hide();
  // The window was hidden and not closed above, so no close event is sent and windowShouldClose()
  // does not cancel the run that has just begun.
  if (exportDelegate_) exportDelegate_->exportDidShowWndProgressModalSession(this);
  exportProgressWndCtl_->setProgress(0);
  exportProgressWndCtl_->startAnimation(nullptr);
  exportProgressWndCtl_->showProgressWindow();
}

// Called once per file, for the first by initProcessExport() and for later ones after an upload
// succeeded. It raises the index before the text is built, since the text shows it.
void ExportWndController::startNextConversionDescription() {
  setTaskType(kConverting);
  dicAfterConvertStepParameters_.insert(
      ExportCurrentTaskIndexKey,
      dicAfterConvertStepParameters_.value(ExportCurrentTaskIndexKey).toInt() + 1);
  exportProgressWndCtl_->setTaskDescription(
      computeTaskDescription(QStringLiteral("%1...").arg(localized("Converting"))));
}

bool ExportWndController::uploadToViemoVideoIsCanStartConvert(double allSize) {
  // Readiness comes first; the size is not asked about when the uploader is not ready.
  if (!_vimeoCtl->uploadVideoToVimeoIsReady()) return false;
  // The uploader takes whole units, so the fraction is dropped: a total of 250.9 is checked as
  // 250.
  return _vimeoCtl->isCanUploadToVimeoWithSize(int(allSize));
}

// Adds the position when there are at least two files: for the second of three, "Uploading..."
// becomes "Uploading...(2/3)". With one file, or no count yet, the text comes back unchanged.
QString ExportWndController::computeTaskDescription(const QString& text) const {
  const QVariant count = dicAfterConvertStepParameters_.value(ExportTaskCountKey);
  if (count.isValid() && count.toInt() >= 2)
    return QStringLiteral("%1(%2/%3)")
        .arg(text)
        .arg(dicAfterConvertStepParameters_.value(ExportCurrentTaskIndexKey).toInt())
        .arg(count.toInt());
  return text;
}

void ExportWndController::convertProgress(const platform::Notification& note) {
  // Drops reports that arrive after the end of the run or during an upload, which would otherwise
  // pull the bar back.
  if (bExportFinished_ || nTaskType_ != kConverting) return;
  const double percent = note.userInfo.value(QStringLiteral("ConverterProcess")).toInt();
  // Maps the converter's percentage onto its share of the bar: at 40 percent, with a share of 50
  // and a start of 0, this gives 40 * 50 / 100 + 0 = 20.
  const double progress =
      percent * dicAfterConvertStepParameters_.value(ExportConvertTaskProportionKey).toDouble() /
          100.0 +
      dicAfterConvertStepParameters_.value(ExportTaskStartProgressKey).toDouble();
  exportProgressWndCtl_->setProgress(progress);
}

void ExportWndController::convertDidEnd(const platform::Notification& note) {
  // Reports after the run ended (a cancel ends it at once) change nothing.
  if (bExportFinished_ || nTaskType_ != kConverting) return;
  // The upload begins where the conversion half ends, so its progress is counted from 50.
  dicAfterConvertStepParameters_.insert(ExportTaskStartProgressKey, 50.0);
  const QString path = note.userInfo.value(QStringLiteral("ConverterFilePath")).toString();
  // Tested before the failure flag, so a conversion stopped by the user's cancel ends the run
  // without a failure alert.
  if (exportProgressWndCtl_->taskCanceled()) {
    exportFinished();
    return;
  }
  // A failed conversion leaves nothing to upload.
  if (note.userInfo.value(QStringLiteral("IsConverterFailed")).toInt() != 0) {
    IM_Logger::share().error("%s conversion failed: %s", __func__, qUtf8Printable(path));
    convertDidFailed();
    return;
  }
  // An empty path is not recorded, yet still goes on to the upload, where beginUpload() finds no
  // file and ends the run with the missing-file alert.
  if (!path.isEmpty()) exportProgressWndCtl_->addFinishedTaskFilePath(path);
  const QString type = exportType();
  if (type == kFacebook)
    uploadVideoToFacebook(path);
  else if (type == kYoutube)
    uploadVideoToYoutube(path);
  else if (type == kVimeo)
    uploadVideoToVimeo(path);
}

// Common start of the three uploads. On false the run has already been ended with an alert, so the
// caller just returns. The phase changes after the file check, which means that uploader progress
// counts from then on.
bool ExportWndController::beginUpload(const QString& path) {
  if (!FileExist(path)) {
    fileMissingFailed();
    return false;
  }
  setTaskType(kUploading);
  return true;
}

void ExportWndController::uploadVideoToFacebook(const QString& path) {
  if (!beginUpload(path)) return;
  exportProgressWndCtl_->setProgress(
      dicAfterConvertStepParameters_.value(ExportTaskStartProgressKey).toDouble());
  exportProgressWndCtl_->setTaskDescription(computeTaskDescription(localized("Uploading...")));
  // Passes on the two keys this upload uses and not the whole dictionary, which also holds the
  // run's counters.
  QVariantMap parameters;
  for (const char* key : {kUploadVideoDescriptionKey, kUploadVideoTitleKey})
    parameters.insert(QLatin1String(key), dicAfterConvertStepParameters_.value(QLatin1String(key)));
  _facebookCtl->uploadVideoFile(path, parameters);
}

void ExportWndController::uploadVideoToVimeo(const QString& path) {
  if (!beginUpload(path)) return;
  exportProgressWndCtl_->setProgress(
      dicAfterConvertStepParameters_.value(ExportTaskStartProgressKey).toDouble());
  exportProgressWndCtl_->setTaskDescription(computeTaskDescription(localized("Uploading...")));
  // The privacy is read from the menu here, for each file, and written over whatever the page's
  // parameters held under that key.
  const CMMenuItemPtr item = _vimeoPageCtl->pdbVideoPrivate()->selectedItem();
  // With nothing selected the tag counts as 0; a tag that is neither of the two tested ones means
  // "Anyone".
  const int tag = item ? item->tag() : 0;
  const QString privacy = tag == VimeoPageViewController::kOnlyMeTag ? QStringLiteral("Only Me")
                          : tag == VimeoPageViewController::kFollowedTag
                              ? QStringLiteral("People I follow on Vimeo")
                              : QStringLiteral("Anyone");
  dicAfterConvertStepParameters_.insert(QLatin1String(kUploadVideoPrivateKey), privacy);
  QVariantMap parameters;
  for (const char* key : {kUploadVideoDescriptionKey, kUploadVideoTitleKey, kUploadVideoTagsKey,
                          kUploadVideoPrivateKey})
    parameters.insert(QLatin1String(key), dicAfterConvertStepParameters_.value(QLatin1String(key)));
  _vimeoCtl->uploadVideoFile(path, parameters);
}

void ExportWndController::uploadVideoToYoutube(const QString& path) {
  if (!beginUpload(path)) return;
  QVariantMap parameters;
  // Keys the page did not supply are left out, so the uploader sees them as absent and not as
  // empty values.
  for (const char* key : {kUploadCategoryKey, kUploadVideoDescriptionKey, kUploadVideoTitleKey,
                          kUploadVideoTagsKey, kUploadVideoPrivateKey})
    if (dicAfterConvertStepParameters_.contains(QLatin1String(key)))
      parameters.insert(QLatin1String(key),
                        dicAfterConvertStepParameters_.value(QLatin1String(key)));
  _youtubeCtl->uploadVideoFile(path, parameters);
}

// The upload counterpart of convertProgress(): the same formula with the upload share, started at
// 50. At 30 percent it gives 30 * 50 / 100 + 50 = 65.
void ExportWndController::authUploadObjectUploadProcessChanged(AuthUploadObject* object,
                                                               int percent) {
  (void)object;
  if (bExportFinished_ || nTaskType_ != kUploading) return;
  const double progress =
      percent * dicAfterConvertStepParameters_.value(ExportUploadTaskProportionKey).toDouble() /
          100.0 +
      dicAfterConvertStepParameters_.value(ExportTaskStartProgressKey).toDouble();
  exportProgressWndCtl_->setProgress(progress);
}

// Decides after each uploaded file whether the run is over or the next conversion begins; this is
// what makes the files go one at a time.
void ExportWndController::authUploadObjectUploadSuccess(AuthUploadObject* object,
                                                        const QString& link, int uploadType) {
  (void)object;
  if (bExportFinished_ || nTaskType_ != kUploading) return;
  exportProgressWndCtl_->setProgress(100);
  if (!exportDelegate_) {
    exportFinished();
    return;
  }
  if (exportDelegate_->isExportItemALLFinished()) {
    // The texts come from the upload type that was reported, not from the page on show.
    const ExportService& service = ExportServiceTable::successServiceForUploadType(uploadType);
    // Removes an alert left from an earlier run, so that this one ends with the success
    // information. It has to be set before exportFinished(), which hands over to the progress
    // window.
    exportProgressWndCtl_->setInformationAlert(nullptr);
    exportProgressWndCtl_->setBYoutobeUpload(true);
    // With several files the link is that of the last one uploaded, since earlier successes do not
    // reach this branch.
    exportProgressWndCtl_->setYoutubeFinishedDic(
        {{ExportProgressWndController::kWatchURLKey, link},
         {ExportProgressWndController::kWatchURLTitleKey, localized(service.watchTitle)},
         {ExportProgressWndController::kSuccessTitleInfoKey, localized(service.successText)}});
    exportFinished();
    return;
  }
  // More files: the next conversion.
  if (exportType() == kVimeo &&
      !_vimeoCtl->isCanUploadToVimeoWithQuality(_vimeoPageCtl->isUploadHDVideo())) {
    exportFinished();
    return;
  }
  // The bar goes back to 0 for the next file. Without this the new conversion would be counted
  // from 50, and at 40 percent would show 70 instead of 20.
  dicAfterConvertStepParameters_.insert(ExportTaskStartProgressKey, 0.0);
  exportProgressWndCtl_->setProgress(0);
  // Tells the conversion list that this file is done so that it can go on to the next; the phase
  // returns to converting right after.
  exportDelegate_->exportDidItemFinished(this);
  startNextConversionDescription();
}

void ExportWndController::authUploadObjectUploadFailed(AuthUploadObject* object,
                                                       const QString& errorInfo) {
  (void)object;
  // Unlike progress and success, a failure is taken in either phase; the check on the end of the
  // run keeps a late one from replacing the result already shown.
  if (bExportFinished_) return;
  IM_Logger::share().error("%s %s", __func__, qUtf8Printable(errorInfo));
  prepareResultAlert(localized("Uploading is failed maybe due to network."), QString(), true,
                     dynamicSupportURL());
  exportFinished();
}

void ExportWndController::authUploadObjectUploadAccessTokenExpired(AuthUploadObject* object) {
  if (bExportFinished_) return;
  // Stops the transfer before the run is closed, so the uploader does not go on sending for a run
  // that has ended.
  if (object) object->stopUpload();
  prepareResultAlert(localized("Authorization expired"),
                     localized("Upload failure, The Authorized failure."), true,
                     dynamicSupportURL());
  exportFinished();
}

// An empty path and a folder both count as missing, so that an upload starts with an existing path
// that is not a folder.
bool ExportWndController::FileExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

// ---- failures ---------------------------------------------------------------------------

QString ExportWndController::dynamicSupportURL() const {
  const QString text = platform::Bundle::main()
                           .infoDictionary()
                           .value(QStringLiteral("DynamicSupportURL"))
                           .toString();
  // Accepts the configured address when it parses strictly and has a scheme; a bare host name is
  // refused, because it could not be opened as a link.
  const QUrl url(text, QUrl::StrictMode);
  if (!text.isEmpty() && url.isValid() && !url.scheme().isEmpty()) return text;
  // The application offers no support address of its own.
  return QString();
}

// Fills the one alert that is reused from run to run and hands it to the progress window. It has
// to be called before exportFinished(), after which the progress window shows its result.
void ExportWndController::prepareResultAlert(const QString& message, const QString& informative,
                                             bool supportLink, const QString& supportUrl) {
  exportResult_->setMessageText(message);
  exportResult_->setInformativeText(informative);
  if (supportLink) {
    auto* link = new UrlLabel;
    link->setObjectName(QStringLiteral("supportLink"));
    link->setGeometry(0, 0, 400, 40);
    link->setFixedSize(400, 40);
    link->setStringValue(
        localized("For more information, please click here to contact our support team."));
    // Without an address the text still appears, but no link is set on it.
    if (!supportUrl.isEmpty()) link->setUrl(QUrl(supportUrl));
    exportResult_->setAccessoryView(link);
  } else {
    // The alert is reused, so a support link from an earlier failure has to be taken off.
    exportResult_->setAccessoryView(nullptr);
  }
  // Passes a plain pointer; this controller keeps ownership of the alert.
  exportProgressWndCtl_->setInformationAlert(exportResult_.get());
}

void ExportWndController::convertDidFailed() {
  // Conversion failures use "SupportURL", upload failures the separate address from
  // dynamicSupportURL(). A missing entry gives an empty string and therefore no link.
  const QString supportUrl =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("SupportURL")).toString();
  prepareResultAlert(localized("Conversion is failed, please contact the Customer Service."),
                     QString(), true, supportUrl);
  exportFinished();
}

void ExportWndController::fileMissingFailed() {
  prepareResultAlert(localized("Uploading failed because the file can not be found."),
                     localized("ExportFailedAlertMessage"), false, QString());
  exportFinished();
}

// ---- ending -----------------------------------------------------------------------------

void ExportWndController::exportFinished() {
  // Several paths can reach the end of the same run, such as a cancel followed by a late failure;
  // the first one wins and the delegate hears of it once.
  if (bExportFinished_) return;
  bExportFinished_ = true;
  // Set before the windows close, so that reports arriving meanwhile are dropped by the phase
  // checks.
  setTaskType(kNone);
  exportProgressWndCtl_->closeProgressWindow();
  exportProgressWndCtl_->allTaskDidFinished();
  closeWindow();
  // Told last, when both windows are closed and the state is reset.
  if (exportDelegate_) exportDelegate_->exportDidAllFinished(this);
}

void ExportWndController::closeWindow() {
  // A page switch of a window that closes starts no sign-in.
  pageSwitchTimer_.stop();
  // Drops what the step had captured along with the step; stopping the timer alone would leave it
  // stored.
  pageSwitchStep_ = nullptr;
  ShareViewController::releaseSheetFrom(window_);
  // Inside the window's own close the window goes with that event.
  if (!window_ || closingFromCode_) return;
  // Marks the close as the controller's own, so windowShouldClose() accepts it at once; otherwise
  // it would be treated as the user's close and run cancel().
  closingFromCode_ = true;
  // Qt sends the close event to a hidden window too, so this also passes through closeEvent()
  // after a run, when the window was hidden at the start.
  window_->close();
  closingFromCode_ = false;
}

bool ExportWndController::windowShouldClose() {
  if (closingFromCode_) return true;
  // The close button: refused while disabled and while a run is in progress.
  if (!closeButtonEnabled_ || nTaskType_ != kNone) return false;
  // The window is already closing, so the closeWindow() calls inside cancel() must not call
  // close() again; with the flag set they release the sheet and stop the timer, then return.
  closingFromCode_ = true;
  cancel(nullptr);
  closingFromCode_ = false;
  return true;
}

void ExportWndController::cancel(QObject* sender) {
  (void)sender;
  // The delegate hears of the cancel first and, through exportFinished(), of the end afterwards.
  if (exportDelegate_) exportDelegate_->exportDidCanceled(this);
  closeWindow();
  exportFinished();
}

void ExportWndController::cancelTask(ExportProgressWndController* sender) {
  (void)sender;
  const int answer = MGMessageBox::question(
      localized("Task is still in progress, are you sure to cancel it?"), QString(),
      localized("OK"), localized("Cancel"), QImage(), window_ ? window_->frameGeometry() : QRect());
  // Anything but OK lets the run go on as it was.
  if (answer != 1) return;
  exportProgressWndCtl_->setTaskCanceled(true);
  // An earlier cancel step has to be finished first: assigning to a std::thread that is still
  // joinable terminates the program.
  waitForCancelStep();
  // What the step needs is taken now: the window may be told to let go of
  // its delegate while the step runs.
  ExportDelegate* delegate = exportDelegate_;
  // The uploader and the phase are copied before exportFinished(), which sets nTaskType_ to
  // "none"; read afterwards, neither branch would match. If the run had already ended by the time
  // of the answer, the phase is "none" and no step starts.
  AuthUploadObject* uploader = uploaderForExportType(exportType());
  const QString type = nTaskType_;
  // Stopping an upload goes to its own thread, so the windows can close without waiting for it.
  if (type == kUploading)
    cancelThread_ = std::thread(
        [this, type, delegate, uploader] { cancelTaskInBackground(type, delegate, uploader); });
  exportFinished();
  // The conversion list is told after the run has ended, on the main thread:
  // it is not made to be called from others.
  if (type == kConverting) cancelTaskInBackground(type, delegate, uploader);
}

// Despite its name it runs on the cancel thread for an upload and on the main thread for a
// conversion. It works from its arguments and not from members, which may have changed meanwhile.
void ExportWndController::cancelTaskInBackground(const QString& taskType, ExportDelegate* delegate,
                                                 AuthUploadObject* uploader) {
  // Held until the step is over, so it cannot overlap with other work done under the same lock.
  QMutexLocker locker(&namedRecursiveLock(QStringLiteral("CancelingTask")));
  if (taskType == kConverting) {
    if (delegate) delegate->exportDidCanceled(this);
  } else if (taskType == kUploading) {
    if (uploader) uploader->stopUpload();
  }
}

void ExportWndController::waitForCancelStep() {
  // Blocks the calling thread until the step is over. Without a step, or after an earlier join, it
  // returns at once.
  if (cancelThread_.joinable()) cancelThread_.join();
}

// ---- the main window while this window exists -------------------------------------------

bool ExportWndController::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application and sees the events of all its objects, so the type is
  // tested first and the rest passes on cheaply.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::Close)
    return QObject::eventFilter(watched, event);
  QWidget* main = applicationMainWindow();
  // The widget test has to come before the static_cast below, as a watched object can also be
  // something else, such as a QWindow.
  if (!main || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (type == QEvent::Close) {
    // The main window's close button does nothing; quitting the application
    // does not wait for the main window to close.
    if (widget == main) {
      // Ignoring the event makes Qt keep the window open, and returning true keeps the event from
      // the window's own handler, which could accept it again.
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  // Clicks in other windows, this one included, are left alone.
  if (widget->window() != main) return QObject::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  // The event's own position is relative to the widget that was hit; going through the global
  // position gives the main window's coordinates, so child widgets lying in the corner are covered
  // too.
  const QPoint inMain = main->mapFromGlobal(mouse->globalPosition().toPoint());
  // Returning true swallows the press. The rectangle starts at the window's top left; a point at x
  // equal to kGuardedCornerWidth is already outside.
  if (QRect(0, 0, kGuardedCornerWidth, kGuardedCornerHeight).contains(inMain)) return true;
  return QObject::eventFilter(watched, event);
}
