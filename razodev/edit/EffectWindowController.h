#pragma once
// The edit window: the modal window in which the user changes how one media
// item will be converted (crop, rotation and aspect mode, picture effects,
// watermark, external subtitle, volume and replacement audio). Two live
// previews stand side by side ("Original Preview" and "Output Preview"),
// under them the row of five tabs (Crop, Effect, Watermark, Subtitle, Audio)
// with its animated underline, the panel of the selected tab, and "Cancel"
// and "Save".
//
// Every edit goes straight into the records of the item on show (through the
// effect player). Each tab snapshots its records when an item is loaded and
// puts the snapshot back when the user declines to keep the changes ("No" on
// switching items, Cancel then "No"); the Audio tab stores the replacement
// choice when the item's edits are kept and restores the volume when they
// are declined. Edits kept for other items meanwhile (switching with "Save",
// Apply to All) are never undone.
//
// The conversion list creates the window with the edit type of the first
// tab (1 Crop, 2 Effect and any unknown value, 3 Watermark, 4 Subtitle,
// 5 Audio), hands over the items the user may step through, runs it (the
// result is always 0) and reads changedMediaItemArray(): the items whose
// edits were kept, in order of first keeping, without duplicates.
//
// For one second after an item is loaded the preview starts: Save, Cancel,
// the close box and the keys (space, left, right) do nothing until then,
// and nothing while the preview is in full screen.
//
// Main thread only. Made for one run, then destroyed by the caller; it may be
// destroyed at any moment (also while the preview is still loading): every
// pending timer belongs to the window.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

#include "AudioViewControllerDelegate.h"
#include "CropViewControllerDelegate.h"
#include "CropWindowDelegate.h"
#include "EffectViewControllerDelegate.h"
#include "IM_MediaItem.h"
#include "OVToolBarDelegate.h"
#include "PlayerViewControllerDelegate.h"
#include "SubtitleViewControllerDelegate.h"
#include "WatermarkViewControllerDelegate.h"

class AudioViewController;
class BackgroundView;
class CropViewController;
class CropWindow;
class CustomBox;
class EditBackgroundView;
class EffectViewController;
class FSTabIndicator;
class MGHoverButton;
class OVToolBar;
class OVToolBarItem;
class PlayerViewController;
class QLabel;
class QScreen;
class QScrollArea;
class QTimer;
class SubtitleViewController;
class WatermarkViewController;

class EffectWindowController : public QDialog,
                               public PlayerViewControllerDelegate,
                               public OVToolBarDelegate,
                               public CropViewControllerDelegate,
                               public EffectViewControllerDelegate,
                               public WatermarkViewControllerDelegate,
                               public SubtitleViewControllerDelegate,
                               public AudioViewControllerDelegate,
                               public CropWindowDelegate {
  Q_OBJECT

 public:
  // Edit types and the tab tags they select.
  enum EditType {
    kEditCrop = 1,
    kEditEffect = 2,
    kEditWatermark = 3,
    kEditSubtitle = 4,
    kEditAudio = 5
  };
  enum TabTag { kTabCrop = 0, kTabEffect = 1, kTabWatermark = 2, kTabSubtitle = 3, kTabAudio = 4 };
  // Delay between loading an item and starting its preview.
  static constexpr int kPlayerStartDelayMs = 1000;
  // The preview's control strip height in this window.
  static constexpr int kOptionHeight = 30;

  // A window whose first tab is Effect (edit type 2).
  explicit EffectWindowController(QWidget* parent = nullptr);
  // A window whose first tab is the one of `type`.
  explicit EffectWindowController(int type, QWidget* parent = nullptr);
  ~EffectWindowController() override;

  // Records the edit type and selects its tab (without running the tab's
  // action; that runs when the first item is loaded).
  void initWithType(int type);
  // The items the previous/next buttons step through and that "Apply to All"
  // walks (handed to the preview player).
  void resetMediaItemArray(const QList<IM_MediaItemPtr>& items);
  // Runs the window modally over `item` on the tab of `type`, centred over
  // `parentRect` (screen coordinates; the zero rectangle centres it on the
  // screen). Always answers 0; read changedMediaItemArray() afterwards.
  int runModalWithMediaItem(const IM_MediaItemPtr& item, int type, const QRect& parentRect,
                            bool isEditList);
  // The items whose edits were kept while the window was open.
  QList<IM_MediaItemPtr> changedMediaItemArray() const { return changedItemArray_; }

  // ---- actions ----
  void clickOKBtn();
  void clickCancelBtn();
  void clickAdjustBtn();
  void clickEffectBtn();
  void clickWaterMarkBtn();
  void clickSubtitleBtn();
  void clickAudioBtn();
  // Runs the tab row's action for `item` (moves the underline, shows the panel).
  void toolBarItemChanged(OVToolBarItem* item);
  // Font and colour chosen in the shared panels: forwarded to the Watermark
  // (tag 2) or Subtitle (tag 3) tab while the window shows an item.
  void changeFont(const QFont& font);
  void changeColor(const QColor& color);
  // Orders out the shared font and colour panels.
  static void hideFontAndColorPanel();
  // The part of the window the user works in under the previews (the tab
  // row, the panel on show, Cancel and Save), in global coordinates: the
  // font and colour panels stay clear of it.
  QRect controlsOnScreen() const;

  // ---- PlayerViewControllerDelegate ----
  bool playerViewCtrlChangedMediaItem(PlayerViewController* ctrl,
                                      const IM_MediaItemPtr& item) override;
  void playerViewCtrlDidStartPlay(PlayerViewController* ctrl) override;

  // ---- OVToolBarDelegate ----
  bool implementsToolBarShouldSelectItem() const override { return true; }
  bool toolBarShouldSelectItem(OVToolBar* bar, OVToolBarItem* item) override;

  // ---- the tabs' delegates ----
  void cropWindowDidChangeSize(float width, float height) override;
  void cropWindowDidChangeRect(int left, int top, int right, int bottom) override;
  void applyEffectToMediaItem(const IM_MediaItemPtr& item) override;
  void applyWatermarkToMediaItem(const IM_MediaItemPtr& item) override;
  void showFontPanelWithFont(const QFont& font, const QColor& color) override;
  void watermarkSetCropWindow(bool hide) override;

  // ---- CropWindowDelegate ----
  void cropRectDidChange(int left, int top, int right, int bottom) override;

  // ---- state, for the owner and tests ----
  int eInitEditType() const { return eInitEditType_; }
  bool isPlayerInited() const { return bPlayerInited_; }
  bool isEditList() const { return bEditList_; }
  // The tag of the selected tab (-1 none).
  int selectedTag() const;
  // Whether any tab answers isChanged().
  bool isAnyTabChanged() const;
  IM_MediaItemPtr mediaItem() const;

  PlayerViewController* playerViewCtrl() const { return playerViewCtrl_; }
  CropViewController* cropViewCtrl() const { return cropViewCtrl_; }
  EffectViewController* effectViewCtrl() const { return effectViewCtrl_; }
  WatermarkViewController* watermarkViewCtrl() const { return watermarkViewCtrl_; }
  SubtitleViewController* subtitleViewCtrl() const { return subtitleViewCtrl_; }
  AudioViewController* audioViewCtrl() const { return audioViewCtrl_; }
  // The overlay; none before the first item is loaded.
  CropWindow* cropWindow() const;
  OVToolBar* effectToolBar() const { return effectToolBar_; }
  FSTabIndicator* tabIndicator() const { return lineTabView_; }
  CustomBox* editBox() const { return editBox_; }
  // The panel the edit box shows.
  QWidget* editBoxContentView() const { return editBoxContent_; }
  QLabel* titleText() const { return titleBarText_; }
  QLabel* sourcePreviLabel() const { return sourcePreviLabel_; }
  QLabel* effectPreviLabel() const { return effectPreviLabel_; }
  EditBackgroundView* sourcePlayerHost() const { return sourcePlayerView_; }
  EditBackgroundView* effectPlayerHost() const { return effectPlayerView_; }
  MGHoverButton* cancelButton() const { return cancelBtn_; }
  MGHoverButton* saveButton() const { return OKBtn_; }
  // The part between the title strip and Cancel/Save (it scrolls on a
  // screen too low for the window).
  QScrollArea* middleScrollArea() const { return middle_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape: as Cancel.
  void reject() override;

 private:
  void buildViews();
  void awakeFromNib();
  void layoutViews();
  // The previews' hosts and pictures at the current preview height.
  void layoutPreviews();
  // Sizes the window for `screen`'s free area: the full layout where it
  // fits, else lower previews and, at their least, a scrolling middle part;
  // Cancel and Save always at the window's foot.
  void fitToScreen(const QScreen* screen);
  // After the modal run, however it ended: the preview unloads, the panels
  // and the overlay go.
  void finishRun();
  // A usage counter of the group "VideoCROP" ("burn_" variants when burning).
  void countUsage(const QString& key) const;
  void setupEffectToolBar();
  void setupTabIndicator();
  void setInitSelectToolBarAndView();
  void loadMediaItem(const IM_MediaItemPtr& item, int type);
  void changeViewByEditType(int type);
  void playerDidFinishInit();
  void setEditBoxContentView(QWidget* view);
  void layoutEditBoxContent();
  // Lays the overlay over `host` (a preview host of this window).
  void cropWindowSetFrameOnView(QWidget* host);
  void placeCropWindow();
  // The output picture size the overlay maps watermark rectangles with.
  QSizeF desVideoSize() const;
  void addChangedItem(const IM_MediaItemPtr& item);
  // The four tabs with a restore put their snapshots back; the Audio tab
  // leaves without storing and puts its volume back.
  void restoreTabs();
  // The Audio tab stores the replacement choice (save) or drops it.
  void exitAudio(bool save);
  bool isSwitchWithAskSaveChanged();
  bool isCloseWithAskSaveChanged();
  bool windowShouldClose();
  void windowWillClose();
  void saveExit();
  bool isBusy() const;

  BackgroundView* titleBarView_ = nullptr;
  QLabel* titleBarText_ = nullptr;
  QLabel* sourcePreviLabel_ = nullptr;
  EditBackgroundView* sourcePlayerView_ = nullptr;
  QLabel* effectPreviLabel_ = nullptr;
  EditBackgroundView* effectPlayerView_ = nullptr;
  PlayerViewController* playerViewCtrl_ = nullptr;  // owned
  BackgroundView* toolbarView_ = nullptr;
  OVToolBar* effectToolBar_ = nullptr;
  BackgroundView* lineView_ = nullptr;
  FSTabIndicator* lineTabView_ = nullptr;
  CustomBox* editBox_ = nullptr;
  QPointer<QWidget> editBoxContent_;
  EditBackgroundView* barView_ = nullptr;
  QScrollArea* middle_ = nullptr;         // between the title strip and the bar
  QWidget* middleContent_ = nullptr;      // its content: previews, tabs, edit box
  int hostHeight_ = 0;                    // of each preview host
  MGHoverButton* cancelBtn_ = nullptr;
  MGHoverButton* OKBtn_ = nullptr;
  QPointer<CropWindow> cropWindow_;                       // owned
  CropViewController* cropViewCtrl_ = nullptr;            // owned
  EffectViewController* effectViewCtrl_ = nullptr;        // owned
  WatermarkViewController* watermarkViewCtrl_ = nullptr;  // owned
  SubtitleViewController* subtitleViewCtrl_ = nullptr;    // owned
  AudioViewController* audioViewCtrl_ = nullptr;          // owned
  QTimer* startTimer_ = nullptr;                          // owned: the deferred start
  int eInitEditType_ = kEditEffect;
  bool bPlayerInited_ = false;
  QList<IM_MediaItemPtr> changedItemArray_;
  bool bEditList_ = false;
  bool closing_ = false;
  bool running_ = false;
  bool cropOverSource_ = true;
  // The Audio tab has been left for the item on show.
  bool audioExited_ = true;
  // The panels are being filled by the window: their reports are not the user's.
  bool panelsQuiet_ = false;
};
