#pragma once
// The export window: the user picks YouTube, Facebook or Vimeo in a table of
// three rows, signs in (the upload bridge runs the sign-in sheet), fills in
// the service's page and presses the start button. The window then hides,
// has the conversion list (its ExportDelegate) convert one file at a time
// and uploads each converted file through the service's upload bridge. The
// progress window shows one bar per file, the conversion filling its first
// half and the upload its second, and ends with the result.
//
// A run ends exactly once (exportFinished): after the last upload, after a
// failure (each with its alert, shown by the progress window), after a
// cancel, after a refused check. A failed conversion ends the run with the
// conversion-failure alert instead of uploading; the window cannot be closed
// while a run is in progress.
//
// While the window object exists, clicks on the main window's top-left
// corner (90 x 30, its window buttons) are discarded and the window
// manager's close of the main window is refused.
//
// Main thread only, except the cancel step that cancelTask() runs on a
// thread of its own (it holds the process-wide lock "CancelingTask").

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <thread>

#include "AuthUploadObject.h"
#include "ExportPageDelegate.h"
#include "ExportProgressWndDelegate.h"
#include "ExportWnd.h"
#include "NotificationCenter.h"

class BackgroundView;
class ExportProgressWndController;
class FacebookViewController;
class MGHoverButton;
class QFrame;
class QLabel;
class QTableWidget;
class ThemedAlert;
class VimeoPageViewController;
class YoutubePageViewController;

class ExportWndController : public QObject,
                            public ExportWnd,
                            public AuthUploadObjectDelegate,
                            public ExportProgressWndDelegate,
                            public ExportPageDelegate {
  Q_OBJECT

 public:
  // Keys of the run's parameters.
  static const QString ExportTaskCountKey;
  static const QString ExportCurrentTaskIndexKey;
  static const QString ExportConvertTaskProportionKey;
  static const QString ExportUploadTaskProportionKey;
  static const QString ExportTaskStartProgressKey;

  static constexpr int kWindowWidth = 720;
  static constexpr int kWindowHeight = 470;
  // How long after a page switch the sign-in part runs.
  static constexpr int kPageSwitchDelayMs = 200;
  // The main window's corner whose clicks are discarded.
  static constexpr int kGuardedCornerWidth = 90;
  static constexpr int kGuardedCornerHeight = 30;

  explicit ExportWndController(QObject* parent = nullptr);
  ~ExportWndController() override;

  // Makes this window the one the conversion list creates.
  static void registerFactory();

  // The account of the service in the Info.plist "UploadAccount": the first
  // entry whose "typeID" names the export type gives "appId" and
  // "appSecret"; false (outputs untouched) when there is none.
  static bool authUploadObjectAccountWithType(const QString& exportType, QString* appID,
                                              QString* appSecret);

  // ---- ExportWnd ----
  void loadWindow() override;
  QWidget* window() const override;
  void setExportDelegate(ExportDelegate* delegate) override { exportDelegate_ = delegate; }
  ExportDelegate* exportDelegate() const override { return exportDelegate_; }
  void showYoutubePage(QObject* sender) override;
  void showFacebookPage(QObject* sender) override;
  void showVimeoPage(QObject* sender) override;
  ExportProgressWndCtl* exportProgressWndCtl() const override;
  ExportProgressWndController* progressWndController() const { return exportProgressWndCtl_.get(); }

  // ---- actions ----
  void ok(QObject* sender);
  void cancel(QObject* sender);
  void signIn(QObject* sender);
  void cancelTask(ExportProgressWndController* sender) override;

  // "none", "conv" or "upld".
  void setTaskType(const QString& type) { nTaskType_ = type; }
  QString taskType() const { return nTaskType_; }
  // "yout", "facb", "vmeo" or "none", from the page shown.
  QString exportType() const;
  static bool FileExist(const QString& path);
  // The text followed by "(index/count)" when the run has two files or more.
  QString computeTaskDescription(const QString& text) const;
  QVariantMap runParameters() const { return dicAfterConvertStepParameters_; }
  bool isExportFinished() const { return bExportFinished_; }
  // The alert the progress window shows after a failed run.
  ThemedAlert* exportResult() const { return exportResult_.get(); }

  // ---- ExportPageDelegate ----
  void setPageEnable(bool enable) override;
  void requestYoutubeVideoCategory() override;
  void refreshYoutubeVideoCategory() override;

  // ---- AuthUploadObjectDelegate ----
  void authUploadObjectLoginDidFinished(AuthUploadObject* object) override;
  void authUploadObjectLogoutDidFinished(AuthUploadObject* object) override;
  void authUploadObjectUploadProcessChanged(AuthUploadObject* object, int percent) override;
  void authUploadObjectUploadSuccess(AuthUploadObject* object, const QString& link,
                                     int uploadType) override;
  void authUploadObjectUploadFailed(AuthUploadObject* object, const QString& errorInfo) override;
  void authUploadObjectUploadAccessTokenExpired(AuthUploadObject* object) override;
  void authUploadObjectEnableOperation(bool enable) override;
  void authUploadObjectPopUpCategory(const QStringList& categories,
                                     const QStringList& terms) override;

  // ---- the conversion list's reports ----
  void convertProgress(const platform::Notification& note);
  void convertDidEnd(const platform::Notification& note);

  // ---- parts, for the tests and the review sheets ----
  MGHoverButton* okButton() const { return btnOK_; }
  MGHoverButton* cancelButton() const { return btnCancel_; }
  MGHoverButton* signInButton() const { return btnSignIn_; }
  QTableWidget* tableView() const { return _tableView; }
  QLabel* currentPageTip() const { return _currentPageTip; }
  QLabel* headerTip() const { return _lblTip; }
  QWidget* currentPage() const { return currentPage_; }
  YoutubePageViewController* youtubePage() const { return youtubePageCtl_; }
  FacebookViewController* facebookPage() const { return facebookPageCtl_; }
  VimeoPageViewController* vimeoPage() const { return _vimeoPageCtl; }
  AuthUploadObject* youtubeUploader() const { return _youtubeCtl; }
  AuthUploadObject* facebookUploader() const { return _facebookCtl; }
  AuthUploadObject* vimeoUploader() const { return _vimeoCtl; }
  // Whether the window's close button is enabled (setPageEnable).
  bool closeButtonEnabled() const { return closeButtonEnabled_; }
  // Waits for the cancel step started by cancelTask() to end.
  void waitForCancelStep();

  // ---- window events (the window forwards them) ----
  // The window's close button: refused while a run is in progress or the
  // button is disabled; otherwise cancel().
  bool windowShouldClose();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Window;

  void awakeFromNib();
  void buildWindow();
  void setupTheme();
  void initNecessaryWnd();
  void showPage(QWidget* view);
  void showServicePage(int row);
  void loginToAuth(AuthUploadObject* object);
  void flushSignInTitle();
  void enablePage(bool enable);
  void freshCanStartExport();
  void tableViewSelectionDidChange();
  AuthUploadObject* uploaderForExportType(const QString& type) const;
  int pageQuality() const;

  void initProcessExport();
  bool uploadToViemoVideoIsCanStartConvert(double allSize);
  void startNextConversionDescription();
  void uploadVideoToFacebook(const QString& path);
  void uploadVideoToYoutube(const QString& path);
  void uploadVideoToVimeo(const QString& path);
  bool beginUpload(const QString& path);
  void exportFinished();
  // The step of a cancel, under the "CancelingTask" lock: stops the upload
  // (on a thread of its own) or stops the list's conversions (main thread).
  void cancelTaskInBackground(const QString& taskType, ExportDelegate* delegate,
                              AuthUploadObject* uploader);
  void closeWindow();

  // Failure endings: the alert is prepared and handed to the progress window.
  void prepareResultAlert(const QString& message, const QString& informative, bool supportLink,
                          const QString& supportUrl);
  void convertDidFailed();
  void fileMissingFailed();
  QString dynamicSupportURL() const;

  MGHoverButton* btnOK_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  MGHoverButton* btnSignIn_ = nullptr;
  QFrame* _tableViewBaseBox = nullptr;
  QFrame* _pageViewBaseBox = nullptr;
  QTableWidget* _tableView = nullptr;
  QLabel* _iconView = nullptr;
  QLabel* _lblTip = nullptr;
  QWidget* _headView = nullptr;
  QLabel* _currentPageIconView = nullptr;
  QLabel* _currentPageTip = nullptr;
  YoutubePageViewController* youtubePageCtl_ = nullptr;
  FacebookViewController* facebookPageCtl_ = nullptr;
  VimeoPageViewController* _vimeoPageCtl = nullptr;
  std::unique_ptr<ExportProgressWndController> exportProgressWndCtl_;
  QPointer<QWidget> currentPage_;
  ExportDelegate* exportDelegate_ = nullptr;
  QString nTaskType_ = QStringLiteral("none");
  bool _getPageEnable = true;
  AuthUploadObject* _facebookCtl = nullptr;
  AuthUploadObject* _youtubeCtl = nullptr;
  AuthUploadObject* _vimeoCtl = nullptr;
  QVariantMap dicAfterConvertStepParameters_;
  std::unique_ptr<ThemedAlert> exportResult_;
  bool bExportFinished_ = false;
  BackgroundView* _titleBar = nullptr;
  QLabel* _lblTitle = nullptr;

  QPointer<Window> window_;
  bool closeButtonEnabled_ = true;
  bool closingFromCode_ = false;
  // The sign-in part of the last page switch, kPageSwitchDelayMs after it;
  // stopped when the window closes, and it goes with the window.
  QTimer pageSwitchTimer_;
  // The next category list replaces the YouTube page's (a refresh).
  bool replaceCategories_ = false;
  std::function<void()> pageSwitchStep_;
  std::thread cancelThread_;
};
