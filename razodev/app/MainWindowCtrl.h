#pragma once
// Controller of the single main window of Razodev: a header strip across the
// top of the window's body with the module tool bar, the when-finished
// control and the feedback button; below it the body, which shows one page
// (Convert, Download, toolbox, Edit) at a time. Pages come from
// ModulePageRegistry and are made on first use.
//
// It also receives media handed over between pages (the notifications of
// PageHandOver.h) and flies a marker into the target page's tool-bar item,
// offers a DVD found at start to the Convert page once the window is up,
// places the main window's sheets below the header, forwards the Export
// menu's actions to the current page, holds back the when-finished action
// while any page has work, and answers the "ravededa://" scheme and plain
// web addresses given to the program.
//
// Main thread only, except addSubviewToBodyView(), which any thread may call.

#include "AutoLoadDVDPromptDelegate.h"
#include "OVToolBarDelegate.h"
#include "TimeSchedulerDelegate.h"
#include "TimingAlertWndDelegate.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class AddToTaskAnimationWnd;
class AutoLoadDVDPrompt;
class FeedBack;
class TimeSchedulerViewCtrl;
class TimingAlertWnd;
class FSTabIndicator;
class BackgroundView;
class MAAttachedWindow;
class MainMenuTarget;
class MGHoverButton;
class ModulePage;
class OVToolBar;
class OVToolBarItem;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace platform {
struct Notification;
}

class MainWindowCtrl : public QObject,
                       public OVToolBarDelegate,
                       public AutoLoadDVDPromptDelegate,
                       public TimingAlertWndDelegate,
                       public TimeSchedulerDelegate {
  Q_OBJECT

 public:
  // Geometry of the header strip and its tool bar.
  static constexpr int kHeaderHeight = 110;
  static constexpr int kLineHeight = 2;
  static constexpr int kToolBarItemWidth = 102;
  static constexpr int kToolBarItemHeight = 110;

  MainWindowCtrl();
  ~MainWindowCtrl() override;

  QMainWindow* window() const;
  // The body: its content is the current page's view.
  QWidget* bodyView() const;
  QWidget* headerView() const;
  OVToolBar* mainToolBar() const { return mainToolBar_; }
  // The underline of the selected tool-bar item, in the white line below
  // the header; hidden once the window is set up (the tool bar marks the
  // selected item itself).
  FSTabIndicator* lineTabView() const { return lineTabView_; }
  MGHoverButton* feedbackButton() const { return btnFeedback_; }
  // The when-finished control: a strip in the header left of the feedback
  // button holding the button that opens the "When task is complete" menu
  // and shows the current choice by its look.
  QWidget* whenFinishedHolder() const { return whenFinishedHolder_; }
  MGHoverButton* timeScheduleButton() const { return btnTimeSchedule_; }
  void clickTimeSchedule();
  void timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) override;

  void setWindowTitle(const QString& title);
  // Hands the main menu to the window (the window owns it afterwards).
  void setMainMenu(QMenuBar* menuBar);

  // ---- Pages ----------------------------------------------------------------
  void gotoConvertView();
  void gotoDownloadView();
  // Creates the toolbox page; with `show` also shows it and calls setup().
  void gotoToolboxView(bool show);
  // The flag is not consulted: the Edit page is always shown.
  void gotoEditView(bool show);
  // There are no burn and transfer pages: nothing happens.
  void gotoBurnView() {}
  void gotoTransferView() {}

  // Makes `view` the body's content: at once on the main thread, otherwise
  // queued to it. A view that already is the content stays as it is.
  void addSubviewToBodyView(QWidget* view);
  // The view the body shows (nullptr before any page was shown).
  QWidget* contentView() const { return contentView_; }
  // The page shown last.
  ModulePage* currentPage() const { return curScene_; }
  // The page of a tool-bar tag when it has been made (none is made here).
  ModulePage* page(int tag) const;

  // ---- Tool bar ---------------------------------------------------------------
  bool implementsToolBarShouldSelectItem() const override { return true; }
  bool toolBarShouldSelectItem(OVToolBar* bar, OVToolBarItem* item) override;
  // A click on a tool-bar item: tags 1 Download, 4 toolbox, 5 Edit, 2 and 3
  // nothing, others Convert.
  void toolBarItemChanged(OVToolBarItem* sender);
  // The tool bar's frame of the first item with the tag (tool-bar drawing
  // coordinates); the zero rectangle when none has it.
  QRectF toolBarItemFrame(int tag) const;

  // ---- Hand-over between pages ----------------------------------------------
  void addToConvertingCtrl(const platform::Notification& notification);
  void addToEditCtrl(const platform::Notification& notification);
  // Flies a marker from `frame` (main window coordinates; empty: a 40 x 40
  // square around the window's centre) to the tool-bar item of `tag`.
  void startAddAmintion(const QRectF& frame, int tag);
  // Made on the first flight.
  AddToTaskAnimationWnd* addToTaskAnimationWnd() const { return addToTaskAnimationWnd_; }
  // Where a flight to the item of `tag` ends (global coordinates).
  QRectF addAnimationTarget(int tag) const;

  // ---- DVD auto-load -------------------------------------------------------------
  // Waits on a background thread, checking at the poll interval, until the
  // window is visible with no sheet and the application shows no modal
  // window; then makes the auto-load prompt and runs it on the main thread.
  // Only once; nothing without a prompt factory.
  void loadExistingDVDBackground();
  // The delay before the wait starts after the window is made (1 s) and the
  // interval of its checks (1 s).
  void setLoadExistingDVDTiming(int startDelayMs, int pollIntervalMs);
  AutoLoadDVDPrompt* autoLoadDVDCtr() const { return autoLoadDVDCtr_.get(); }
  bool shouldLoadDvd(AutoLoadDVDPrompt* prompt) override;
  void dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int module) override;
  void dvdAutoLoadDVDCtrDidDetectDVDQuit(const QVariant& object) override;

  // ---- Feedback ----------------------------------------------------------------------
  // Opens the feedback window (made once, kept) with the product logs and
  // the last failed downloads attached, application-modal over the window.
  void clickFeedback();
  FeedBack* feedbackWindow() const;

  // ---- Media browser (no media-browser window exists: dormant) --------------------
  void clickMediaBrowers();
  void closeMediaBrowser();
  // Passes the items to the Convert page while it is shown.
  void importMediasFromMediaBrowers(const QVariantList& items);

  // ---- Sheets ----------------------------------------------------------------------
  // Where a sheet of the main window goes (global coordinates): x, width and
  // height as given, the top at the bottom of the header.
  QRect positionForSheet(const QRect& rect) const;
  // The visible window-modal dialog on the main window, if any.
  QWidget* attachedSheet() const;

  // ---- Device bubble (nothing posts its notification: dormant) --------------------
  void showDeviceConnectBubble(const QString& deviceName);
  // The rectangle the bubble points at, in the header's drawing coordinates
  // (y up from its bottom edge).
  QRectF bubbleTipsRect() const;
  void hiddenTipsWindow();
  MAAttachedWindow* deviceBubbleWin() const { return deviceBubbleWin_.get(); }

  // ---- Work on the pages -----------------------------------------------------------
  // A screen recording runs (Download page or toolbox).
  bool isScreenRecording() const;
  // Work runs on the Download, Convert or Edit page (asked in this order).
  bool isHasTask() const;
  // A DVD copy runs in the DVD copy window of the toolbox page.
  bool isHasDVDBurnTask() const;

  // ---- Quitting with work running --------------------------------------------------
  // Asked before the main window closes and before Quit: while a page has
  // work (a conversion, a merge, a download) and "isShowquitWhentaskRunning"
  // is on (it is until the user ticks "Don't ask me again"), the question
  // "Some tasks are in progress, are you sure you want to quit?" is asked.
  // Its "Quit" (or the question turned off) stops every page's work cleanly
  // and answers true; its Cancel answers false and the work goes on.
  bool applicationShouldQuitWithTasks();
  // Quitting without a question (a termination signal, the session ending):
  // every page's work is stopped cleanly, and the window closes unasked.
  void stopAllTasksForQuit();

  // ---- When-finished action ----------------------------------------------------------
  // Handler of "TimeForScheduledTask": nothing while any page has work;
  // otherwise power saving is allowed again and, for the modes shut down,
  // sleep and quit, the 30-second countdown starts on the main window (a
  // sheet or a modal window in the way is ended first).
  void showTimingWnd();
  // The countdown window's call when it ran out or the user confirmed:
  // 4 closes the modal windows and the main window and quits; 3 suspends
  // and 2 powers off the machine through the system; others do nothing.
  void excuteTaskRightNowByCode(int code) override;
  TimingAlertWnd* timingAlertWnd() const { return timingAlertWnd_; }
  // How the application is ended for mode 4 (QCoreApplication::quit unless
  // replaced; tests record it). An empty function puts the default back.
  static void setApplicationTerminator(std::function<void()> terminator);

  // ---- Export menu -------------------------------------------------------------------
  // The actions forwarded to the current page's target (MainMenuTarget).
  QStringList mainMenuActionNames() const { return mainMenuActionNames_; }
  MainMenuTarget* mainMenuTarget() const;
  // Whether the action is one of the menu's and the current target carries
  // it out.
  bool respondsToAction(const QString& action) const;
  // Forwards the action; false when it is not forwarded.
  bool performMainMenuAction(const QString& action);
  // Whether the action's menu item is enabled now.
  bool validateMenuItem(const QString& action) const;

  // ---- Addresses and files given to the program -------------------------------------
  // Command-line arguments of this start or of a later one: "ravededa://",
  // "http://", "https://" and "www." addresses go to handleGetURLEvent(),
  // file names (and "file://" addresses) to openFiles(); options are skipped.
  void openArguments(const QStringList& arguments);
  // Hands the files to the Convert page and shows it.
  void openFiles(const QStringList& paths);

  // The get-URL handler: decodes a "ravededa://" request, or takes a plain
  // web address, and hands it to the Download page's queue.
  void handleGetURLEvent(const QString& text);
  // Hands a playlist body (the text after the playlist marker) to the queue.
  void downloadAll(const QString& body);
  // Pairs "key=value" joined by "-OV-GUES-", split at the first "="; pieces
  // without "=" are skipped, a later key replaces an earlier one, and a
  // value "null" or an empty value is the empty string.
  static QVariantMap parseURLToDictionary(const QString& text);
  // Percent escapes decoded as UTF-8, else ASCII, else Mac OS Roman; the text
  // unchanged when none of them can decode it.
  static QString parseURL(const QString& text);
  // The text before the first line feed when it begins with "http://" or
  // "https://" (any case), "http://" put before a "www." address, then the
  // fixed percent escapes decoded; a null string for anything else.
  static QString formatMutiURL(const QString& text);
  // The clock of the one-per-second limit on plain addresses (milliseconds
  // of a steady clock).
  void setAbsoluteTimeSource(std::function<qint64()> msClock);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct DVDWait;

  void addObserverNotification();
  void setupWindowTitle();
  void setupButtons();
  void setupMainToolBar();
  void setupTabIndicator();
  void setupMediaBrowser();
  void layoutMainToolBarFrame();
  void layoutHeaderAccessories();
  std::shared_ptr<OVToolBarItem> toolBarItemWithIdentifier(const QString& identifier, const QString& label,
                                                           int tag);
  void addToolBarItem(const std::shared_ptr<OVToolBarItem>& item, const QString& imageName, int tag);
  void setContentView(QWidget* view);
  ModulePage* ensurePage(int tag);
  // Each registered page's launch work (ModulePageRegistry), once.
  void runLaunchWork();
  void showPage(int tag, ModulePage* page);
  void handOver(const platform::Notification& notification, int tag);
  bool windowReadyForDVDPrompt() const;
  void runAutoLoadDVDPrompt();
  void stopDVDWait();
  void addDownload(const QString& url, const QVariantMap& params, const char* what);
  // Shut down or sleep without waiting for the system's answer; a refusal
  // is shown on the window.
  void askSystemPower(std::uint32_t eventId, const QString& refusal);

  QPointer<QMainWindow> window_;
  BackgroundView* headerView_ = nullptr;
  BackgroundView* lineView_ = nullptr;
  QLabel* lblWinTitle_ = nullptr;
  QWidget* boxWinBody_ = nullptr;
  OVToolBar* mainToolBar_ = nullptr;
  FSTabIndicator* lineTabView_ = nullptr;
  MGHoverButton* btnFeedback_ = nullptr;
  QPointer<FeedBack> feedback_;
  MGHoverButton* btnTimeSchedule_ = nullptr;
  TimingAlertWnd* timingAlertWnd_ = nullptr;
  QWidget* whenFinishedHolder_ = nullptr;
  QHBoxLayout* whenFinishedLayout_ = nullptr;
  QWidget* deviceBubbleView_ = nullptr;
  QLabel* lblDeviceBubbleTip_ = nullptr;
  std::unique_ptr<MAAttachedWindow> deviceBubbleWin_;
  AddToTaskAnimationWnd* addToTaskAnimationWnd_ = nullptr;
  QPointer<QWidget> mediaBrowserWnd_;

  std::map<int, std::unique_ptr<ModulePage>> pages_;
  ModulePage* curScene_ = nullptr;
  QPointer<QWidget> contentView_;

  std::unique_ptr<AutoLoadDVDPrompt> autoLoadDVDCtr_;
  std::shared_ptr<DVDWait> dvdWait_;
  int dvdStartDelayMs_ = 1000;
  int dvdPollIntervalMs_ = 1000;

  QStringList mainMenuActionNames_;
  std::function<qint64()> absoluteTime_;
  bool hasAcceptedPlainURL_ = false;
  bool quitApproved_ = false;
  qint64 lastPlainURLTime_ = 0;
};
