#pragma once
// The main window's Download page. It owns the two lists of the page, the
// running downloads (DownloadingViewCtr, also the page's download queue) and
// the finished ones (DownloadedViewCtrl), and switches between them with two
// tabs. Its header holds each list's tool bar: paste an address (with a
// drop-down for sound only), resume all, pause all, delete, turbo, "download
// then convert", screen recording and the when-finished menu. Addresses the
// user pastes or drops on the list become download requests here.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "AFSwitchControl.h"
#include "BackgroundView.h"
#include "DownloadModulePage.h"
#include "DownloadedPlaylistCounter.h"
#include "DownloadedViewCtrlDelegate.h"
#include "DownloadingViewCtrDelegate.h"
#include "FormatSelectorDelegate.h"
#include "ModulePageRegistry.h"
#include "NotificationCenter.h"
#include "TimeSchedulerDelegate.h"
#include "ToolBoxLaunchers.h"

class CMMenu;
class DownloadedViewCtrl;
class DownloadingViewCtr;
class MGHoverButton;
class MGPopupButton;
class PasteURLWndCtrl;
class QLabel;
class QLineEdit;
class QWidget;
class TurboAminWindowCtrl;

class DownloadViewCtrl : public QObject,
                         public DownloadModulePage,
                         public DownloadingViewCtrDelegate,
                         public DownloadedViewCtrlDelegate,
                         public DownloadedPlaylistCounter,
                         public TimeSchedulerDelegate,
                         public FormatSelectorDelegate,
                         public ScreenRecordCtrlDelegate,
                         public AFSwitchControlDelegate {
  Q_OBJECT
 public:
  // What the page asks of the application.
  struct Host {
    // The main window reports running work (any page).
    std::function<bool()> isHasTask;
  };

  // Header sizes.
  static constexpr int kHeadHeight = 50;
  static constexpr int kToolBarHeight = 44;
  static constexpr int kBottomHeight = 30;
  // Clicks of the paste button and of "Download MP3" closer than this to the
  // last accepted one are ignored.
  static constexpr quint64 kPasteRepeatMs = 800;

  static QColor standardTextColor() { return QColor(52, 49, 58); }
  static QColor offTextColor() { return QColor(127, 127, 127); }

  // Registers the page with the main window's page registry (tag 1), with
  // its launch work (takeUpAtStart).
  static void registerFactory(Host host = {});
  // What a start takes up again without the page being shown: unfinished
  // downloads of an earlier run (the page, owner of the queue, is made when
  // the library holds any), and recordings a killed recorder left behind
  // (recovered and handed to the finished list). Returns at once.
  static void takeUpAtStart(const ModulePageRegistry::PageAccess& page);

  explicit DownloadViewCtrl(Host host = {});
  ~DownloadViewCtrl() override;

  // ---- ModulePage / DownloadModulePage ----
  QWidget* view() override { return view_; }
  void startShowView() override;
  bool isHasTask() const override;
  bool isRecording() const override;
  void stopAllTasksForQuit() override;
  void changeToDownloadingView() override;
  DownloadQueue* downloadingViewCtr() override;

  DownloadingViewCtr* downloadingList() const { return downloadingViewCtr_.get(); }
  DownloadedViewCtrl* downloadedList() const { return downloadedViewCtrl_.get(); }

  // One page address out of a text: its first line when that begins (in any
  // case) with "http://" or "https://", the line behind "http://" when it
  // begins with "www.", else null.
  static QString formatMutiURL(const QString& text);

  // ---- actions ----
  void pasteUrl();
  void downloadMP3();
  void clickPopupButton();
  void startAllTask();
  void pauseAllTask();
  void deleteTask();
  void deleteItem();
  void openItem();
  void converterItem();
  void transferItem();
  void clickSpeedUp();
  void oneClickConverter();
  void Record();
  void clickTimeShedule();
  // Shows the list of the tab button (the Downloading tab: running
  // downloads; any other: the finished ones).
  void switchDispalyContent(QObject* tabButton);
  bool isShowingDownloading() const;

  // The clock of the paste repeat guard (GolobFun::timeGetTime unless set).
  void setClock(std::function<quint64()> clock) { clock_ = std::move(clock); }
  // The paste window's run (a PasteURLWndCtrl unless set): the stop code and
  // the text.
  using PasteWindowRunner = std::function<int(QString* url)>;
  void setPasteWindowRunner(PasteWindowRunner runner) { pasteWindowRunner_ = std::move(runner); }

  // ---- delegates ----
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override;
  void downloadItemCountDidChanged() override;
  void downloadedItemCountDidChange() override;
  // The queue asks how many files of a playlist are finished.
  int getPlaylistCountByID(const QString& playlistID) override;
  void timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) override;
  void formatSelectorDidSelectItem(int formatId) override;
  void cropWillClose(ScreenRecordLauncher* recorder) override;
  void recordDidEnd(ScreenRecordLauncher* recorder, const QString& outFile) override;
  bool answersSwitchWillChangeStatus() const override { return true; }
  void switchWillChangeStatus(AFSwitchControl* control) override;
  void switchChangedStatus(AFSwitchControl* control) override;

  // ---- parts, for the layout and tests ----
  MGPopupButton* pasteUrlButton() const { return psateUrlBtn_; }
  std::shared_ptr<CMMenu> pasteListMenu() const { return pasteListMenu_; }
  MGHoverButton* startAllTaskButton() const { return startAllTaskBtn_; }
  MGHoverButton* pauseAllTaskButton() const { return pauseAllTaskBtn_; }
  MGHoverButton* deleteTaskButton() const { return deleteTaskBtn_; }
  MGHoverButton* turboTaskButton() const { return turboTaskBtn_; }
  QLabel* turboLabel() const { return lblTurboTask_; }
  MGHoverButton* lightningButton() const { return btnLightning_; }
  AFSwitchControl* oneConverterSwitch() const { return oneConverterSwitchControl_; }
  QLabel* convertedLabel() const { return lblConverted_; }
  // The label's whole text (the label may show it shortened).
  QString convertedText() const { return convertedText_; }
  MGHoverButton* recordButton() const { return btnRecord_; }
  MGHoverButton* timeScheduleButton() const { return btnTimeSchedule_; }
  MGHoverButton* downloadingTab() const { return downloadingBtn_; }
  MGHoverButton* downloadedTab() const { return downloadedBtn_; }
  QLineEdit* searchField() const { return searchField_; }
  QLabel* stateInfoLable() const { return stateInfoLable_; }
  void setStateInfoLable(QLabel* label) { stateInfoLable_ = label; }
  QWidget* bodyBox() const { return bodyBox_; }
  QWidget* downloadingHeadBox() const { return downloadingHeadBox_; }
  QWidget* downloadedHeadBox() const { return downloadedHeadBox_; }
  TurboAminWindowCtrl* turboWindow() const { return turboWinCtrl_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildView();
  void setButtonsImageAndLoc();
  void layoutView();
  void styleTabs();
  void reSetTurboBtn();
  void updateHeaderButtons();
  void resetOneConverterBtn();
  void updateConvertedLabel();
  void setConvertedText(const QString& text);
  void openOneClick();
  void closeOneClick();
  void downloadWithType(int type);
  void queueAddress(const QString& address, int type);
  bool acceptClick();
  void dragURLtoApp(const platform::Notification& note);
  void startShowList();
  QRect windowFrame() const;
  QWidget* currentListView() const;

  Host host_;
  std::unique_ptr<DownloadingViewCtr> downloadingViewCtr_;
  std::unique_ptr<DownloadedViewCtrl> downloadedViewCtrl_;
  QPointer<QWidget> view_;
  BackgroundView* headBox_ = nullptr;
  MGHoverButton* downloadingBtn_ = nullptr;
  MGHoverButton* downloadedBtn_ = nullptr;
  QWidget* downloadingHeadBox_ = nullptr;
  QWidget* downloadedHeadBox_ = nullptr;
  MGPopupButton* psateUrlBtn_ = nullptr;
  MGHoverButton* startAllTaskBtn_ = nullptr;
  MGHoverButton* pauseAllTaskBtn_ = nullptr;
  MGHoverButton* deleteTaskBtn_ = nullptr;
  QLabel* lblTurboTask_ = nullptr;
  MGHoverButton* turboTaskBtn_ = nullptr;
  QWidget* boxLine_ = nullptr;
  MGHoverButton* btnLightning_ = nullptr;
  MGHoverButton* oneConverterBtn_ = nullptr;
  AFSwitchControl* oneConverterSwitchControl_ = nullptr;
  QLabel* lblConverted_ = nullptr;
  QString convertedText_;
  MGHoverButton* btnRecord_ = nullptr;
  MGHoverButton* btnTimeSchedule_ = nullptr;
  MGHoverButton* deleteItemBtn_ = nullptr;
  MGHoverButton* openItemPathBtn_ = nullptr;
  MGHoverButton* converterItemBtn_ = nullptr;
  MGHoverButton* transferItemBtn_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  BackgroundView* bodyBox_ = nullptr;
  BackgroundView* buttonBox_ = nullptr;
  QLabel* stateInfoLable_ = nullptr;
  QPointer<QWidget> shownList_;
  std::shared_ptr<CMMenu> pasteListMenu_;
  quint64 pasteUrlTime_ = 0;
  bool hasPasted_ = false;
  std::function<quint64()> clock_;
  PasteWindowRunner pasteWindowRunner_;
  std::unique_ptr<TurboAminWindowCtrl> turboWinCtrl_;
  std::unique_ptr<ScreenRecordLauncher> screenRecordCtrl_;
  bool recording_ = false;
  quint64 dragToken_ = 0;
  quint64 recordToken_ = 0;
};
