#pragma once
// The Convert page: the main window's page on which the user collects media
// to convert, picks one output format for all of it, sets merge, high speed
// and the output folder, starts and cancels the run and looks at the
// finished files. It owns the conversion list (ConvertingViewCtrl) and the
// converted list (ConverteredViewCtrl) and shows one of them in its body;
// the tool bar above and the bottom bar below mirror the list's state.
//
// The Edit page (EditViewCtrl) is this page with its own keys, titles and
// list type; everything that differs is in PageSettings.
//
// The page's view is laid out in three rows: the action area (loaders,
// the Converting/Converted switch, the format pull-down), the body (the
// list shown) and the bottom bar (merge, high speed, when finished, output
// folder, Convert All). Controls in the bars keep fixed frames measured from
// the bar's left or right edge, so the bars follow the window's width.
//
// Main thread only.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "BackgroundView.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "ConvertModulePage.h"
#include "ConvertingViewCtrlDelegate.h"
#include "IM_MediaItem.h"
#include "NotificationCenter.h"
#include "TimeSchedulerDelegate.h"

class ConverteredViewCtrl;
class ConvertingViewCtrl;
class MGHoverButton;
class MGPopupButton;
class MGPullDownButton;
class MGSearchField;
class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;
class TurboAminWindowCtrl;

class ConvertViewCtrl : public QObject,
                        public ConvertModulePage,
                        public ConvertingViewCtrlDelegate,
                        public TimeSchedulerDelegate {
  Q_OBJECT

 public:
  // What makes the Convert page or the Edit page.
  struct PageSettings {
    QString interfaceName;      // the page view's object name
    int listType = 0;           // of its conversion list
    QString folderKey;          // output folder default
    QString sameAsSourceKey;    // same-as-source default
    QString defaultFolderLeaf;  // last part of the folder used when none is stored
    QString listTitle;          // switch button of the conversion list
    QString finishedTitle;      // switch button of the converted list
    QString startTitle;         // the start button
    bool editPage = false;      // hides high-speed icon and a line instead of Load DVD
  };
  static PageSettings convertPageSettings();

  // Load sources reported to analytics.
  enum LoadSource : int {
    kLoadFiles = 0,
    kLoadFolder = 1,
    kLoadMobileDevice = 2,
    kLoadCamcorder = 3,
    kLoadDVDDisc = 4,
    kLoadDVDFolder = 5,
    kLoadIFO = 6,
    kLoadMediaBrowser = 7,
    kLoadISO = 8,
  };

  // Output-folder menu tags.
  static constexpr int kTagOutputFolder = 101;
  static constexpr int kTagSameAsSource = 102;
  static constexpr int kTagOther = 103;

  static QColor textColor() { return QColor(52, 49, 58); }

  ConvertViewCtrl();
  ~ConvertViewCtrl() override;

  // Registers the page with the main window's page registry (tool-bar tag 0).
  static void registerFactory();

  // ---- ModulePage / ConvertModulePage ----
  QWidget* view() override;
  void startShowView() override;
  void addFilesFromOtherModel(const QStringList& paths) override;
  bool isHasTask() const override;
  void stopAllTasksForQuit() override;
  // The conversion list when it carries out the Export menu's actions.
  MainMenuTarget* mainMenuTarget() override;
  void loaderDVDFilePath(const QString& dvdPath) override;
  void loadMediaFromMediaBrowers(const QVariantList& items) override;
  // Media items made by a device import: appended to the list as they are.
  void addMediaItemFormDevice(const IM_MediaItemList& items);

  const PageSettings& settings() const { return settings_; }
  ConvertingViewCtrl* convertingViewCtrl() const { return convertingViewCtrl_.get(); }
  ConverteredViewCtrl* converteredViewCtrl() const { return converteredViewCtrl_.get(); }
  QStringList waitLoadFileArray() const { return waitLoadFileArray_; }
  // Whether the body shows the conversion list (else the converted list).
  bool isShowingConvertingList() const;

  // ---- actions ----
  // sender: the Converting or the Converted button.
  void switchDispalyContent(QObject* sender);
  void clickConverterAll();
  void clickCancelAll();
  void clickMergerAll();
  void clickHighSpeedMode();
  void clickOutput();
  void clickTimerScheduler();
  void seleteConverterFormat();
  void clickAutoTest();

  void loaderFiles();
  void loaderFolder();
  void loaderMobileDevice();
  void loaderCameDevice();
  // A disc item of the Load DVD menu (its represented object is the path).
  void LoaderDVDDisc(CMMenuItem* item);
  void LoaderDVDFolder();
  void LoaderISOFile();
  void LoaderIFOFile();

  // The pop-up areas of the two loader buttons: show their menus.
  void clickLoadFileButton();
  void clickLoadDVDButton();
  // The Add Files menu (made on first use and kept) and the Load DVD menu
  // (made anew from the discs now in the drives).
  CMMenuPtr loadFileMenu();
  CMMenuPtr rebuildLoadDVDMenu();
  CMMenuPtr loadDVDMenu() const { return loadDVDMenu_; }

  // ---- output folder ----
  // The stored folder, or "<videos folder>/Zadovizo Razodev/<leaf>" when none.
  QString outputFolder() const;
  bool isSameAsSource() const;
  void setSaveConvertPathPopUpButton();
  void updateDefaultSaveConvertPath();
  void sameAsSourceFolderSelect();
  void saveConvertPathSelect();
  // Opens the folder chooser as a sheet; its answer goes to
  // otherConvertPathDidEnd.
  void otherConvertPathSelect();
  // accepted: OK was pressed; paths: the chosen folders.
  void otherConvertPathDidEnd(bool accepted, const QStringList& paths);

  // ---- high speed, localised layout ----
  void setSpeedUPButton();
  // Moves and widens the controls for the language (lower-case code);
  // "en" and unknown languages move nothing. Applied to the base layout each
  // time, so calling it twice does not add up.
  void setButtonsImageAndLoc(const QString& language);

  // ---- notifications ----
  void convertAllFormatChanged(const platform::Notification& note);
  void preferencesDidUpdate();

  // ---- ConvertingViewCtrlDelegate ----
  void convertingViewChangeConvertState(ConvertingViewCtrl* list, bool converting) override;
  void convertingViewChangeMergeEnabled(ConvertingViewCtrl* list, bool enabled) override;
  void convertingViewConverterFinish(ConvertingViewCtrl* list,
                                     const std::shared_ptr<IM_ConvertTask>& task) override;
  void convertingViewConvertSameAsSource(ConvertingViewCtrl* list) override;

  // ---- TimeSchedulerDelegate ----
  void timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) override;

  // ---- controls ----
  QWidget* converterActionBox() const { return converterActionBox_; }
  MGPopupButton* loadFileBtn() const { return loadFileBtn_; }
  MGPopupButton* loadDVDBtn() const { return loadDVDBtn_; }
  QWidget* converteringActionBox() const { return converteringActionBox_; }
  QLabel* seleteFormatLable() const { return seleteFormatLable_; }
  MGPullDownButton* seleteFormatBtn() const { return seleteFormatBtn_; }
  QWidget* headerLineBox() const { return headerLineBox_; }
  QWidget* convertededActionBox() const { return convertededActionBox_; }
  MGHoverButton* deteteAllBtn() const { return deteteAllBtn_; }
  MGHoverButton* transferAllBtn() const { return transferAllBtn_; }
  QWidget* converterSeleteBox() const { return converterSeleteBox_; }
  MGHoverButton* converteringBtn() const { return converteringBtn_; }
  MGHoverButton* converteredBtn() const { return converteredBtn_; }
  QWidget* bodyBox() const { return bodyBox_; }
  // The view the body shows now.
  QWidget* bodyContentView() const { return bodyContent_; }
  // Holds the bottom bar and, over it, the converted list's bottom bar.
  QWidget* bottomArea() const { return bottomArea_; }
  QWidget* buttomBox() const { return buttomBox_; }
  MGHoverButton* converterAllBtn() const { return converterAllBtn_; }
  MGHoverButton* cancelAllBtn() const { return cancelAllBtn_; }
  MGHoverButton* isMergerBtn() const { return isMergerBtn_; }
  QLabel* mergerLable() const { return mergerLable_; }
  QWidget* lineBox() const { return lineBox_; }
  QWidget* line2Box() const { return line2Box_; }
  MGHoverButton* btnTimeSchedule() const { return btnTimeSchedule_; }
  QLabel* highSpeedLable() const { return highSpeedLable_; }
  MGHoverButton* btnLightning() const { return btnLightning_; }
  MGHoverButton* btnOpenHighSpeedMode() const { return btnOpenHighSpeedMode_; }
  QLabel* outputTextField() const { return outputTextField_; }
  MGPullDownButton* saveConvertPathBtn() const { return saveConvertPathBtn_; }
  MGHoverButton* openOutputBtn() const { return openOutputBtn_; }
  QWidget* convertedBox() const { return convertedBox_; }
  QLabel* stateInfoLable() const { return stateInfoLable_; }
  MGHoverButton* btnCtdTimeSchedule() const { return btnCtdTimeSchedule_; }
  MGSearchField* searchField() const { return searchField_; }
  QPushButton* btnAutoTest() const { return btnAutoTest_; }
  TurboAminWindowCtrl* turboWinCtrl() const { return turboWinCtrl_.get(); }

 protected:
  explicit ConvertViewCtrl(const PageSettings& settings);

 private:
  // A control placed in a bar: x from the bar's left edge (or, fromRight,
  // the distance of its left edge from the bar's right edge), centred
  // vertically; dx and dw are the localised adjustments.
  struct Placement {
    QPointer<QWidget> widget;
    int x = 0;
    int width = 0;
    int height = 0;
    bool fromRight = false;
    int dx = 0;
    int dw = 0;
  };

  void loadView();
  void awakeFromNib();
  void place(QWidget* bar, QWidget* widget, int x, int width, int height, bool fromRight = false);
  Placement* placementOf(QWidget* widget);
  void layoutBar(QWidget* bar);
  void layoutOverlays();
  bool eventFilter(QObject* watched, QEvent* event) override;

  void setBodyContent(QWidget* content);
  void setConverterChangedImage(bool convertingSelected);
  void beginLoad(int source);
  void skinToggle(MGHoverButton* button, const QString& slice);
  QRect windowFrame() const;

  PageSettings settings_;
  QString language_;

  // Owned: deleted before the view that holds their views.
  std::unique_ptr<ConvertingViewCtrl> convertingViewCtrl_;
  std::unique_ptr<ConverteredViewCtrl> converteredViewCtrl_;
  std::unique_ptr<TurboAminWindowCtrl> turboWinCtrl_;
  QStringList waitLoadFileArray_;
  CMMenuPtr loadFileMenu_;
  CMMenuPtr loadDVDMenu_;
  QList<quint64> observerTokens_;
  quint64 preferencesToken_ = 0;

  QPointer<QWidget> view_;
  QWidget* convertedFallbackView_ = nullptr;  // shown while the converted list has no view
  QWidget* bodyContent_ = nullptr;
  QList<std::pair<QWidget*, QList<Placement>>> bars_;

  BackgroundView* converterActionBox_ = nullptr;
  MGPopupButton* loadFileBtn_ = nullptr;
  MGPopupButton* loadDVDBtn_ = nullptr;
  BackgroundView* converteringActionBox_ = nullptr;
  QLabel* seleteFormatLable_ = nullptr;
  MGPullDownButton* seleteFormatBtn_ = nullptr;
  BackgroundView* headerLineBox_ = nullptr;
  BackgroundView* convertededActionBox_ = nullptr;
  MGHoverButton* deteteAllBtn_ = nullptr;
  MGHoverButton* transferAllBtn_ = nullptr;
  QWidget* converterSeleteBox_ = nullptr;
  MGHoverButton* converteringBtn_ = nullptr;
  MGHoverButton* converteredBtn_ = nullptr;
  BackgroundView* bodyBox_ = nullptr;
  QWidget* bottomArea_ = nullptr;
  BackgroundView* buttomBox_ = nullptr;
  MGHoverButton* converterAllBtn_ = nullptr;
  MGHoverButton* cancelAllBtn_ = nullptr;
  MGHoverButton* isMergerBtn_ = nullptr;
  QLabel* mergerLable_ = nullptr;
  BackgroundView* lineBox_ = nullptr;
  BackgroundView* line2Box_ = nullptr;
  MGHoverButton* btnTimeSchedule_ = nullptr;
  QLabel* highSpeedLable_ = nullptr;
  MGHoverButton* btnLightning_ = nullptr;
  MGHoverButton* btnOpenHighSpeedMode_ = nullptr;
  QLabel* outputTextField_ = nullptr;
  MGPullDownButton* saveConvertPathBtn_ = nullptr;
  MGHoverButton* openOutputBtn_ = nullptr;
  BackgroundView* convertedBox_ = nullptr;
  QLabel* stateInfoLable_ = nullptr;
  MGHoverButton* btnCtdTimeSchedule_ = nullptr;
  MGSearchField* searchField_ = nullptr;
  QPushButton* btnAutoTest_ = nullptr;
};
