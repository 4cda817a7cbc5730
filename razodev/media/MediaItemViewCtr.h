#pragma once
// The controller of one row of a conversion list (convert, burn or edit
// list): it shows one media item with its source and target values,
// thumbnail, editable output title, status with progress and remaining time,
// the per-row buttons and the audio-track, subtitle and VR-mode menus. It is
// the delegate of its item's conversion task and reports every user action
// to its list (MediaItemViewCtrDelegate).
//
// A row keeps what it shows in a record (MediaItemViewState) and draws it
// through a MediaItemView only while one is bound to it: a list of many rows
// binds a few recycled views to the rows in sight (MediaItemListView), a
// single row can make and keep its own view (loadView). Everything below
// works the same with or without a view.
//
// Status codes, one bit each, never combined: 1 ready, 2 waiting, 4
// converting, 8 failed, 16 paused, 32 succeeded, 64 adding to the music
// library, 128 adding to it failed, 256 exporting chapters, 512 finished,
// 1024 cancelling, 2048 cancelled, 4096 deleting.
//
// Main thread only.

#include "CMMenuItem.h"
#include "CMMenuTarget.h"
#include "IM_ConvertTask.h"
#include "IM_MediaItem.h"
#include "LoadSubtitleManagerDelegate.h"
#include "MediaItemViewState.h"
#include "MetaDataInfoWndCtrlDelegate.h"
#include "TWEditTitleDelegate.h"
#include "TitleFormatter.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class CMMenuItem;
class LoadSubtitleManager;
class MGPullDownButton;
class MediaItemView;
class MediaItemViewCtrDelegate;

class MediaItemViewCtr : public QObject,
                         public IM_ConvertTaskDelegate,
                         public TWEditTitleDelegate,
                         public CMMenuTarget,
                         public LoadSubtitleManagerDelegate,
                         public MetaDataInfoWndCtrlDelegate {
  Q_OBJECT
 public:
  enum Status : int {
    kStatusReady = 1,
    kStatusWaiting = 2,
    kStatusConverting = 4,
    kStatusFailed = 8,
    kStatusPaused = 16,
    kStatusSucceeded = 32,
    kStatusAddingToiTunes = 64,
    kStatusAddToiTunesFailed = 128,
    kStatusExportingChapters = 256,
    kStatusFinished = 512,
    kStatusCanceling = 1024,
    kStatusCanceled = 2048,
    kStatusDeleting = 4096,
  };
  enum ItemType { kItemFirst = 0, kItemMiddle = 1, kItemLast = 2, kItemOnly = 3 };
  enum ViewType { kViewConvert = 0, kViewBurn = 1, kViewEdit = 2 };

  // A row without an item: status 1, every flag clear.
  explicit MediaItemViewCtr(QObject* parent = nullptr);
  // A row for the item: filled from it, its audio and VR menus built.
  explicit MediaItemViewCtr(const IM_MediaItemPtr& item, QObject* parent = nullptr);
  ~MediaItemViewCtr() override;

  static std::unique_ptr<MediaItemViewCtr> initWithMediaItem(const IM_MediaItemPtr& item);

  // ---- the item ----
  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  // Keeps the new item and refills the row (nothing for a null item).
  void setMediaItem(const IM_MediaItemPtr& item);
  // The item's output title.
  QString displayName() const;
  // Stores the title on the item and shows it.
  void setDisplayName(const QString& name);
  void updateMediaItem();   // refills the row and rebuilds the subtitle menu
  void updateImage();       // thumbnail from the item's cover picture or image
  void setEncodeParam(const tagEncodeParamEx& param);
  int videoMode() const;

  // ---- status ----
  void setConverterStatus(int status);
  int converterStatus() const { return converterstatus_; }
  bool isFinished() const;
  bool isRunning() const;
  bool isPaused() const;
  bool isWaiting() const;
  // Whether the list may lay its shared play and delete buttons over the row.
  bool isCanShowActionBtn() const;
  // Percent to the bar and "%d%%", the remaining time to the status text.
  void updateConvertProgress(int percent, int remainSeconds);
  // "" for 0 s (and for a negative time), "1 s left", "%d s left" up to
  // 59 s, "1 min left" for 60 to 62 s, else "%0.1f min left".
  static QString getConvertingRemainedTime(int seconds);

  // ---- list ----
  MediaItemViewCtrDelegate* delegate() const { return delegate_; }
  void setDelegate(MediaItemViewCtrDelegate* delegate) { delegate_ = delegate; }
  IM_ConvertTaskPtr converterItem() const { return converterItem_.lock(); }
  void setConverterItem(const IM_ConvertTaskPtr& task);
  void setIsEdit(bool edit);                 // the argument is not used
  void setIsBurn(bool burn);
  bool isBurn() const { return isBurn_; }
  int mediaViewType() const { return mediaViewType_; }
  void setIsConvertOrBurn(bool locked);
  void setMergerAll(bool merge);
  bool isMerge() const { return isMerge_; }
  void setMediaItemType(int type);
  int mediaItemType() const { return mediaItemType_; }
  void setIsSmartCovert(bool smart);
  bool isSmartCovert() const { return isSmartConvert_; }
  void setSmartConvertHidden(bool hidden);
  void setIsSelected(bool selected);
  bool isSelected() const { return isSelected_; }
  void setWillDelete();
  bool isWillDelete() const { return isWillDelete_; }
  void setHasEdited();
  bool hasEdited() const { return hasEdited_; }
  void setThunmbnailPath(const QString& path);
  QString thunmbnailPath() const { return strThunmbnailPath_; }
  QImage thunmbnailImage() const { return state_.thumbnail; }
  // Builds the subtitle menu (the list calls it once, before the row is first shown).
  void initSubtitleStreams();
  bool isInitSubtitle() const { return isInitSubtitle_; }
  void setIsInitSubtitle(bool init) { isInitSubtitle_ = init; }
  // Puts the title into edit mode (at once when a view shows the row,
  // otherwise as soon as one does); nothing when the row may not be renamed.
  void renameDisplayName();
  // Whether the output title may be edited now: not while the row is queued,
  // running, paused or stopping, nor while its list converts all.
  bool isCanRename() const;
  // The list's shared buttons, laid over the row's own play or delete button.
  void addPlayBtn(QWidget* button);
  void addDeleteBtn(QWidget* button);
  // One new row per child of the item (DVD chapters), with the same delegate.
  std::vector<std::unique_ptr<MediaItemViewCtr>> showChapters();
  bool isCanShowChapter() const;
  void setSeleteFormatTitle(const QString& title);  // no effect

  // ---- menus ----
  void initAudioStreams();
  void initVRModeSettingMenu();
  bool hasVideoModeMenu() const { return hasVideoModeMenu_; }
  void updateVideoMode(int mode);
  // Mode titles in menu order, and mode number -> title.
  static QStringList getVideoModeStrs();
  static std::map<int, QString> getVideoModeDic();
  CMMenuPtr audioMenu() const { return audioMenu_; }
  // The row's subtitle pull-down (made by initSubtitleStreams), lent to the
  // bound view.
  MGPullDownButton* subtitlePullDown() const { return subTitleMGPopBtn_.get(); }
  // The manager of the subtitle menu (a new one for each build).
  LoadSubtitleManager* subtitleManager() const { return subtitleManager_.get(); }

  // ---- actions (buttons and menus of the view) ----
  void clickPauseOrResume();
  void clickCancelBtn();
  void clickDeleteBtn();
  void playButtonClick();
  void clickTrimBtn();
  void clickCropBtn();
  void clickEffectBtn();
  void clickSeleteFormat();
  void clickMetaDataInfo();
  void noSubtitle();
  void loadSubtitle();
  void clickChangeAudio(CMMenuItem* item);
  void clickVRVideoModeSetting(const QString& title);
  void openVideoModeSettingWindow();
  // An entry of the VR pop-up was chosen / its list is about to open / its
  // list has closed (after the choice, when there was one). The placeholder
  // stands aside while the list is open and comes back when it closes on an
  // item that still has no mode.
  void chooseVRPopUpEntry(int index);
  void vrPopUpWillOpen();
  void vrPopUpDidClose();

  // ---- the metadata editor ----
  void metaDataInfoCtrlShowNameDidChanged(QObject* editor, const QString& name) override;
  void metaDataInfoCtrlId3PictureDidChanged(QObject* editor, const QImage& image) override;

  // ---- usage counters of the source ----
  void DataCollect(const IM_MediaItem& item);
  void getRate(const IM_MediaItem& item);

  // ---- the view ----
  const MediaItemViewState& viewState() const { return state_; }
  MediaItemView* view() const { return view_; }
  // Makes a view of its own (kept until the row goes) and binds it.
  MediaItemView* loadView(QWidget* parent = nullptr);
  // Shows the row in `view` (taking it from the row it showed before).
  void bindView(MediaItemView* view);
  // Lets the view go; a title being edited ends first.
  void unbindView();
  TitleFormatter* titleFormatter() { return &titleFormatter_; }

  // ---- IM_ConvertTaskDelegate ----
  void mediaConvertStartTask(IM_ConvertTask* task) override;
  void mediaConvertProgressTask(IM_ConvertTask* task) override;
  void mediaConvertWillExportChapters(IM_ConvertTask* task) override;
  void mediaConvertWillExportToiTunes(IM_ConvertTask* task) override;
  void mediaConvertEndTask(IM_ConvertTask* task) override;
  // Engine task state -> row status (state 7 with a failed music-library
  // export gives 128).
  static int statusFromTaskState(unsigned state, int exportToiTunesState);
  // The status the task's state gives; a failed task's reason comes with it.
  void setViewStatusFromConvertTask(IM_ConvertTask* task);
  // Why the row failed (shown with the "Failed" status; any other status
  // but 256 and 512 forgets it).
  void setFailureReason(const QString& reason);
  QString failureReason() const { return failureReason_; }

  // ---- TWEditTitleDelegate ----
  std::optional<bool> twEditTitleShouldBeginEdit(TWEditTitle* field) override;
  void controlTextDidEndEditing(TWEditTitle* field) override;

  // ---- CMMenuTarget ----
  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override;
  void menuWillOpen(CMMenu* menu) override;
  void menuDidClose(CMMenu* menu) override;

  // ---- LoadSubtitleManagerDelegate ----
  void loadSubTitleDidChange() override;

  static QString formatTextOfPath(const QString& path);

 signals:
  // The record changed (a list repaints the row when no view shows it).
  void stateChanged();

 private:
  void init();
  void updateWithMediaItem(const IM_MediaItemPtr& item);
  void updateThumbnailFromItem();
  void showRunningDisplay();
  void showFinishedDisplay();
  void updateLockImage();
  void refreshTitleField();
  void removeVRPlaceholder();
  void selectVRMode(int mode);
  void countUsage(const QString& group, const QString& key);
  IM_ConvertTask* progressSource(IM_ConvertTask* reporting) const;
  bool hasVideo() const;
  bool encodeDisablesVideo() const;
  void sync();

  MediaItemViewCtrDelegate* delegate_ = nullptr;
  int converterstatus_ = kStatusReady;
  IM_MediaItemPtr mediaItem_;
  std::weak_ptr<IM_ConvertTask> converterItem_;
  bool isSmartConvert_ = false;
  QString strThunmbnailPath_;
  bool isSelected_ = false;
  bool hasVideoModeMenu_ = false;
  // The VR placeholder is out of the pop-up only while its list is open.
  bool vrPlaceholderAside_ = false;
  bool isBurn_ = false;
  bool isMerge_ = false;
  bool isWillDelete_ = false;
  int mediaItemType_ = kItemFirst;
  int mediaViewType_ = kViewConvert;
  bool isInitSubtitle_ = false;
  bool hasEdited_ = false;
  bool locked_ = false;
  bool pendingRename_ = false;
  QString failureReason_;

  MediaItemViewState state_;
  TitleFormatter titleFormatter_;
  CMMenuPtr audioMenu_;
  std::unique_ptr<MGPullDownButton> subTitleMGPopBtn_;
  // After the pull-down: it goes first and takes its menu from the pull-down.
  std::unique_ptr<LoadSubtitleManager> subtitleManager_;
  MediaItemView* view_ = nullptr;
  // The view loadView made; a parent widget may delete it first.
  QPointer<MediaItemView> ownView_;
};
