#pragma once
// The conversion list: the media items waiting to be converted (list type 0,
// on the Convert page) or saved after editing (type 2, on the Edit page; type
// 1, a burn list, is supported but no page makes one). One row
// (MediaItemViewCtr) per item, in display order, each holding at most one
// engine task; the list owns the engine's task manager and the single task
// of a merge run.
//
// The class is one controller split by concern over several source files:
// ConvertingViewCtrl.cpp (rows, titles, removal, the table, the default
// format), ConvertingViewCtrlRequests.cpp (what a row asks, playing),
// ConvertingViewCtrlConverter*.cpp (runs, output folders and names, task
// completion and the end of a run), ConvertingViewCtrlMerge.cpp (merging
// into one file), ConvertingViewCtrlSeleteFormat.cpp (applying formats) and
// ConvertingViewCtrlAutoTest.cpp (the automatic format test).
//
// Main thread only.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CMMenuTarget.h"
#include "ConverterTableViewDelegate.h"
#include "ConvertingViewCtrlDelegate.h"
#include "ExportDelegate.h"
#include "ExportWnd.h"
#include "FormatSelectorDelegate.h"
#include "IM_ConvertTask.h"
#include "IM_ConvertTaskManager.h"
#include "IM_MediaItem.h"
#include "MainMenuTarget.h"
#include "MediaItemViewCtr.h"
#include "MediaItemViewCtrDelegate.h"
#include "MediaLoaderCtrDelegate.h"
#include "MediaPlayerItem.h"
#include "MediaPlayerListDelegate.h"
#include "NotificationCenter.h"
#include "ThumbnailCenter.h"

using MediaItemViewCtrPtr = std::shared_ptr<MediaItemViewCtr>;

class CMMenu;
class CMMenuItem;
class ConverterTableView;
class MediaInfomationWinCtrl;
class QLabel;
class QMimeData;

class ConvertingViewCtrl : public QObject,
                           public MediaItemViewCtrDelegate,
                           public MediaPlayerListDelegate,
                           public ConverterTableViewDelegate,
                           public IM_ConvertTaskManagerDelegate,
                           public IM_ConvertTaskDelegate,
                           public MediaLoaderCtrDelegate,
                           public ThumbnailTarget,
                           public CMMenuTarget,
                           public MetaDataInfoWndCtrlDelegate {
  Q_OBJECT
 public:
  enum ListType : int { kListConvert = 0, kListBurn = 1, kListEdit = 2 };

  explicit ConvertingViewCtrl(QObject* parent = nullptr);
  ~ConvertingViewCtrl() override;

  // ==== rows, titles, removal, table, default format ====
  // (ConvertingViewCtrl.cpp)
  // The list's view (the table, or the empty view when there are no rows);
  // made with the list. The page puts it where it wants it.
  QWidget* view() const;
  ConverterTableView* tableView() const { return _tableView; }
  int medialistType() const { return _mediaListType; }
  void setMedialistType(int type);
  ConvertingViewCtrlDelegate* delegate() const { return _delegate; }
  void setDelegate(ConvertingViewCtrlDelegate* delegate) { _delegate = delegate; }
  bool isCanDrog() const { return _isCanDrog; }
  void setCanDrog(bool can) { _isCanDrog = can; }
  bool isAutoTest() const { return _bAutoTest; }
  void setAutoTest(bool autoTest) { _bAutoTest = autoTest; }
  // The rows in display order (the array itself).
  QList<MediaItemViewCtrPtr>& getMediaNodeArray() { return _mediaNodeArray; }
  bool isMergerAll() const { return _blMegerVideo; }
  void setMergerAll(bool merge);
  void setMediaListMergerAll(bool merge);
  bool isConvertingOrBurn() const { return _isConvertAllRuning; }
  void setIsConvertingOrBurn(bool running);
  int playIndex() const { return _playIndex; }
  // The row the player's next and previous go on from (reordering moves it).
  void setPlayIndex(int index) { _playIndex = index; }
  // Source path -> thumbnail path, given to rows made for that source.
  void setThumbnailPathForMediaPath(const QString& mediaPath, const QString& thumbnailPath);

  void refreshConvertingTableview();
  void addMediaFiles(const IM_MediaItemList& items);
  // index below the row count: inserted there in array order; else appended.
  void insertMediaFiles(const IM_MediaItemList& items, int index, bool hasEdited = false);

  QString getUnUsedTitle(const QString& title) const;
  QString getUnUsedTitleForMediaItemViewCtr(const QString& title,
                                            const MediaItemViewCtr* ignored) const;
  // Whether a row other than `row` shows exactly this title.
  bool existsOutputFileTitle(const QString& title, const MediaItemViewCtr* row) const;
  QList<MediaItemViewCtrPtr> findItemsByFilePath(const QString& text) const;
  MediaItemViewCtrPtr findMediaItemByView(const QWidget* view) const;
  int indexOfRow(const MediaItemViewCtr* row) const;
  MediaItemViewCtrPtr rowPtr(const MediaItemViewCtr* row) const;

  void deleteTaskWithItem(MediaItemViewCtr* row);
  void mediaItemDidDelete(MediaItemViewCtr* row);
  void mediaItemWillDelete(MediaItemViewCtr* row, bool askDelete);
  void deleteSelectItems();
  void deleteAllItem();
  bool isDeleteByAskWhenRunning();
  // "AutoLoadDVDCtrDidDetectDVDQuitNotification": the object is the disc's path.
  void deleteItemsForDVDQuitNofificaion(const platform::Notification& note);
  void updateSelectedRow(int index);
  QList<int> selectedRowIndexes() const;
  QList<MediaItemViewCtrPtr> selectedRows() const;
  void selectRowIndexes(const QList<int>& indexes);

  bool isHasTask() const;
  void checkAndSendTasksHaveFinished();
  // Quitting: every task of the list (a merge included) is cancelled and
  // waited for, so no ffmpeg outlives the program and no work file or
  // journal entry stays behind. Returns once all have stopped.
  void cancelAllTasksForQuit();
  bool isHaveDiscDVDItem() const;
  bool isSamePathAsSource() const;
  bool isSelectItemsCanConvert() const;
  bool isSelectItemsCanPause() const;
  bool isSelectItemsCanResume() const;
  bool isSelectItemsHasFinished() const;
  bool isSelectItemsCanRename() const;

  int getDefaultFormatID();
  void saveDefaultFormatID(int formatID);
  QString getDefaultFormatExt();
  static QString lastUsedFormatKey();

  // ---- MediaItemViewCtrDelegate (list side) ----
  void mediaItemWillDelete(MediaItemViewCtr* row) override;
  std::optional<bool> mediaitemShouldChange(MediaItemViewCtr* row) override;
  std::optional<QString> getUnUsedTitle(const QString& title, MediaItemViewCtr* row) override;
  std::optional<QString> getUnUsedName(const QString& name) override;

  // ---- ConverterTableViewDelegate (the row views for the drag image) ----
  QWidget* tableViewItemViewOfIndex(ConverterTableView* table, int index) override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  // ==== what a row asks, playing ====
  // (ConvertingViewCtrlRequests.cpp)
  void mediaItemStartConverter(MediaItemViewCtr* row) override;
  void mediaItemwillPause(MediaItemViewCtr* row) override;
  void mediaItemwillResume(MediaItemViewCtr* row) override;
  void mediaItemwillCancel(MediaItemViewCtr* row) override;
  void mediaItemwillPlay(MediaItemViewCtr* row) override;
  void mediaItemwillEdit(MediaItemViewCtr* row, int type) override;
  void mediaItemWillChangeFormat(MediaItemViewCtr* row) override;
  void mediaItemWillSearchMetaDataInfo(MediaItemViewCtr* row) override;
  // The metadata editor opened for a row tells the list; the list hands it
  // to the row whose item the editor edits (its "mediaItem" property).
  void metaDataInfoCtrlShowNameDidChanged(QObject* editor, const QString& name) override;
  void metaDataInfoCtrlId3PictureDidChanged(QObject* editor, const QImage& image) override;
  MediaItemViewCtrPtr rowForMetaDataEditor(const QObject* editor) const;
  void mediaItemWillResetWhenFinish(MediaItemViewCtr* row) override;
  void mediaItemDidChangeSubtitle(MediaItemViewCtr* row) override;
  std::optional<bool> mediaitemDidChange(MediaItemViewCtr* row,
                                         const QString& displayName) override;
  // Tasks a row started alone runs beside others: 1 on an edit list or
  // with a disc title in the list, else "ConvertTaskNumber" when 1 to 8,
  // else 2.
  int singleTaskParallelCount() const;
  // The play request of the row at the index; nullptr outside the rows.
  MediaPlayerItemPtr playItemAtIndex(int index) const;
  // Items with video, video output and an existing source, in list order.
  IM_MediaItemList getEffectMediaItemArray() const;
  // One row per trim section: the row keeps the first, new edited rows
  // follow it with the others in order.
  void cutTrimsMediaItem(MediaItemViewCtr* row, const QList<QImage>& thumbnails);
  // The item's source file, without a title suffix ("…/disc:3").
  static QString sourcePathOfItem(const IM_MediaItem& item);

  // ---- MediaPlayerListDelegate ----
  bool nextPlayItemEnabled() override;
  MediaPlayerItemPtr nextPlayItem() override;
  MediaPlayerItemPtr previousItem() override;

  // ==== runs, output folders and names, completion ====
  // (ConvertingViewCtrlConverter*.cpp)
  void startConverterAll();
  void cancelConverterAll();
  // Gives the row a task and queues it; false when the row cannot run.
  bool addConvertTaskWithItem(MediaItemViewCtr* row, bool askRename);
  // Takes a stopped (or never started) task away from the row and the
  // manager; false, with a log line, for a task that still runs.
  bool deleteConvertTaskWithItem(MediaItemViewCtr* row);
  void setMergeEnabledToDelegate(bool enabled);
  void setOperationLimitforConverting(bool limit);
  void clearConvertTaskManager();
  void clearMergerConvertTask();
  // Gives the merge item its plain output title ("<first title>_Merge") when
  // that name is free, else the first free "(n)" one (the free-name test of
  // OutputNameClaim, the merge's sources included).
  void autoRenameMegerItem(const IM_MediaItemPtr& mergeItem);

  // Queues the rows (dropping those that cannot run) and starts the manager.
  bool videosCommonConverting(QList<MediaItemViewCtrPtr>& rows);
  // Output folder and free space for the whole list / for one row.
  bool checkAllSelectedPathOkOrNot();
  bool checkSelectedPathWithItem(MediaItemViewCtr* row);
  // Output folder only.
  bool checkSelectedPath();
  // 0 missing, 1 not readable, 2 readable only, 3 readable and writable.
  static int getFoldStatus(const QString& path);
  // Free space an ordinary user can write on the path's file system, in
  // MiB; 0 when it cannot be asked.
  static double getLocalDeviceSize(const QString& path);
  // The rows' estimated output sizes in MiB.
  qint64 getEstimateSize() const;
  // A disc source turns the same-as-source option off (true).
  bool checkDVDOutPutIsSameAsSource(MediaItemViewCtr* row);
  void checkDVDOutPutIsSameAsSourceAllItems();
  // The analytics band of a duration in seconds ("converttimeless5", …).
  static QString convertTimeBand(double seconds);
  void dataCollectSrcFileTime(double seconds);
  void dataCollectOutPutTime(double seconds);
  void dataCollectEffect(const IM_MediaItemPtr& item);

  // Output folders and names.
  // The folder an output goes to: beside the source when same-as-source is
  // on, else the list's output folder; nullptr source: the output folder.
  QString outputPathForSourceFile(const QString& sourcePath) const;
  bool isSameAsSourcePathName(const IM_MediaItem& item) const;
  // `unnamed`: rows that are still to be named in this pass; their present
  // titles give way, so rows of one title are counted in list order.
  void autoRenameMediaItemView(MediaItemViewCtr* row,
                               const QSet<const MediaItemViewCtr*>& unnamed = {});
  void autoRenameAllItem(const QList<MediaItemViewCtrPtr>& rows);
  bool existsOutputFileTitle(const QString& title, const QList<MediaItemViewCtrPtr>& rows,
                             const MediaItemViewCtr* skip,
                             const QSet<const MediaItemViewCtr*>& unnamed = {}) const;
  // "a(2)" and "a()" give "a"; "a(x2)" and "(3)" stay as they are.
  static QString removeTrailingCounter(const QString& title);
  void dealWithSameASSourcePath();
  void addVRSuffix2MediaItemView(MediaItemViewCtr* row);
  void addVRSuffix2AllItem(const QList<MediaItemViewCtrPtr>& rows);
  void removeVRSuffix2AllItem(const QList<MediaItemViewCtrPtr>& rows);
  // Decides and claims the row's output file now, as its task is made: the
  // title after the naming rules above, its VR suffix included, taking the
  // first "(n)" whose file is free (see OutputNameClaim) and whose title no
  // other row of the list holds. The row shows the title it got. A folder
  // given replaces the row's output folder (test mode). "" when no free name
  // is found.
  QString claimOutputFile(MediaItemViewCtr* row, const QString& folder = QString());
  // The output files of this list's tasks that have not ended.
  QStringList outputsInUse() const;
  // Asks, row by row, before an existing output is replaced; drops the rows
  // not to convert (all of them on "Stop").
  void renameReplaceConfirm(QList<MediaItemViewCtrPtr>& rows);
  // Asks before the merge output's plain name replaces a file of the user's
  // there (never for a name a live task or a source of the merge has).
  // false only when the user stops the merge; on "Replace" that one path is
  // kept in _mergeReplacePath for the merge task to replace.
  bool renameMegerItemConfirm(const IM_MediaItemPtr& mergeItem);
  void setSelectedItem(const QString& path);

  // Task completion and the end of a run (the manager's reports).
  void mediaConvertMgrStartAllTasks(IM_ConvertTaskManager* manager) override;
  void mediaConvertMgrStartTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrProgressTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrEndTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrCanceledTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) override;
  MediaItemViewCtr* getMediaItemViewCtrlByTask(const IM_ConvertTask* task) const;
  void mediaConvertTaskEndDataCollect(IM_ConvertTask* task);
  void mediaConvertAllEnd();
  void resetMediaItemViewListStatus();
  IM_ConvertTaskManagerPtr taskManager() const { return convertTaskManager; }

  // ==== merge into one file ====
  // (ConvertingViewCtrlMerge.cpp)
  // The merge step of Convert All (after the folder and space checks).
  void startMergeConverting();
  // A new item whose children are the rows' items, in order; nullptr for no rows.
  IM_MediaItemPtr getParentItemFormMegerAllItem(const QList<MediaItemViewCtrPtr>& rows);
  void megerVideosConverting(const QList<MediaItemViewCtrPtr>& rows,
                             const IM_MediaItemPtr& mergeItem);
  // The merge task's reports; the list is that task's only delegate. Reports
  // of any other task are ignored here (rows follow their own tasks).
  void mediaConvertStartTask(IM_ConvertTask* task) override;
  void mediaConvertProgressTask(IM_ConvertTask* task) override;
  void mediaConvertFinishOneFile(IM_ConvertTask* task) override;
  void mediaConvertEndTask(IM_ConvertTask* task) override;
  // The row status the current row takes when the merge task ends in `state`.
  static int mergeEndStatusFromTaskState(unsigned state);
  IM_ConvertTaskPtr mergerTask() const { return _mergerTask; }
  int mergerIndex() const { return _mergerIndex; }
  // The whole merge's progress in percent (sources done and the share of the current one).
  double mergedProgress() const { return _mergedProgress; }
  // Where merge tasks come from: the engine's factory unless set (an empty
  // function puts the factory back).
  using MergeTaskFactory = std::function<IM_ConvertTaskPtr(
      const IM_MediaItemPtr& item, const QString& outputFile, IM_ConvertTaskDelegate* delegate)>;
  static void setMergeTaskFactory(MergeTaskFactory factory);

  // ==== formats ====
  // (ConvertingViewCtrlSeleteFormat.cpp)
  // Gives the row's item the format's encode parameters (lossless decision,
  // Smart-Fit) and shows it on the row.
  void setConverterFormat(MediaItemViewCtr* row, int formatID);
  // The format an edited row is saved in; below 0 when none fits.
  int smartFitFormatID(MediaItemViewCtr* row);
  void changeConverterFormatWithFormat(MediaItemViewCtr* row);
  // "CustomFormatItemDidRemoveNotification".
  void formatCustomDidDelete(const platform::Notification& note);
  // The pages' format control: the picker for the whole list.
  void changeAllItemFormat();
  void showConverterFormat(int formatID);
  // The picker's reports.
  void formatSelectorDidSelectItem(int formatID);
  // OK in the settings window opened from the picker: the format with these
  // settings in place of its defaults, for the row the picker was opened for
  // or for the whole list (then also for rows added later while the format
  // stays the default). The rows keep them when their format is applied
  // again (after a trim, a crop, a subtitle); choosing a format in the
  // picker gives its defaults again. False for a format the catalogue does
  // not know.
  bool formatSelectorDidChangeSettings(int formatID, const tagEncodeParamEx& settings);
  void formatSelectorWillDismiss();
  // Stores and saves the list's default and applies it to every row that is
  // not waiting, running or paused.
  void setDefaultFormatID(int formatID);
  // Rows in the removed format take the new one.
  void changeAllRemoveFormat(int removedID, int newID);
  void changeItemCtrlEncParam(MediaItemViewCtr* row, int formatID, bool useAutoMatchfourCC);
  void setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(bool useAutoMatchfourCC);
  void setAllMediaViewCtrForChangedEncParam();
  void collectFormatInfoByID(int formatID, bool supportVTB, bool success);
  // The row the picker is changing; nullptr while it applies to the whole list.
  static MediaItemViewCtr* seleteItemCtrl();

  // ==== automatic format test ====
  // (ConvertingViewCtrlAutoTest.cpp)
  // One row per selected catalogue format, all copies of the last item.
  void importFullFormatMediaItems(const QList<IM_MediaItemPtr>& items);
  // The output file of a test row; empty for an item without a test folder.
  QString autoTestOutputPath(const IM_MediaItemPtr& item) const;
  // The test folder of an item; empty when it has none.
  QString autoTestOutputDir(const IM_MediaItemPtr& item) const;
  void autoTestLog(const QString& text, const QColor& color);

  // ==== loading media into the list ====
  // (ConvertingViewCtrlLoadMedia.cpp)
  // Each loader makes a new import sheet and runs it over the main window.
  void initMediaLoader();
  void loaderFiles();                              // the file chooser
  void loaderDragFiles(const QStringList& paths);  // dropped or handed-over paths
  void loaderDVDFilePath(const QString& path);     // a disc, VIDEO_TS folder or ISO
  void LoaderDVDWithType(int importType);          // 2 DVD folder, 3 ISO, 4 IFO
  void loadMediaFromMediaAdderInfos(const QVariantList& infos);
  void loadItemsWithThumbmail(const IM_MediaItemList& items);
  void loadItems(const IM_MediaItemList& items);
  // The import sheet of the latest load (nullptr before the first).
  MediaLoaderCtr* mediaLoader() const;
  // ---- MediaLoaderCtrDelegate ----
  // File thumbnails of the sources (disc folders and images wait for their titles).
  void mediaLoaderDidStartLoad(MediaLoaderCtr* ctr, const QStringList& files) override;
  // The items join the list (or the format test in test mode).
  void importFileDidEnd(MediaLoaderCtr* ctr, const std::optional<IM_MediaItemList>& result,
                        const std::optional<QVariantList>& cancelFiles) override;
  // Thumbnails of the disc titles among the items.
  void addThumbnail(const IM_MediaItemList& items);
  // ---- ThumbnailTarget ----
  void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) override;
  // Whether a source path is loaded as a disc (no file thumbnail for it).
  static bool isDVDSourcePath(const QString& path);
  // Where in a disc title its picture is taken (whole seconds).
  static double dvdTitleThumbnailTime(const IM_MediaItem& item);
  // A repaired VOB copy repeats the damaged file's full path below its
  // repair folder: the copy's row matches the original's thumbnail.
  static bool containVobFilePath(const QString& path, const QString& tmpPath);
  static bool isPictureOf(const IM_MediaItem& item, const QString& mediaPath, int programID);
  // Pictures of the first picture of each row's kept part (a row kept from
  // its start gets its source's own picture back).
  void requestTrimThumbnails(const QList<MediaItemViewCtrPtr>& rows);
  // A picture of a kept part's start arrived: it serves the rows whose kept
  // part starts there, and no other.
  void onTrimThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID);
  // The sources' own pictures (as an untrimmed row shows them), also of
  // sources not (yet) in the list.
  const QMap<QString, QString>& thumbnailDic() const { return _thumbnailDic; }

  // ==== list interaction: drags, drops, context menu, hover buttons ====
  // (ConvertingViewCtrlInteraction.cpp)
  // Drags and drops (the table asks). Rows move inside the list; files and
  // media-browser entries are imported (appended, whatever the drop row).
  static constexpr const char* kMediaBrowserDragType = "com.zidivuv.pastboard.mediabrowser.adder";
  std::optional<bool> tableViewWriteRowsWithIndexes(ConverterTableView* table,
                                                    const QList<int>& rows,
                                                    QMimeData* data) override;
  Qt::DropAction tableViewValidateDrop(ConverterTableView* table, const QMimeData* data,
                                       int row) override;
  bool tableViewAcceptDrop(ConverterTableView* table, const QMimeData* data, int row) override;
  // Moves the rows (indexes) to the place before `row`; false when they
  // would not move.
  bool moveRows(const QList<int>& rows, int row);
  // Hands dropped paths or addresses to the import sheet.
  void renewReciveFiles(const QStringList& paths);
  // The local files of a drop's file list (text/uri-list); addresses that
  // are not local files are left out.
  static QStringList localPathsOfDrop(const QMimeData* data);
  // The addresses of a media-browser drop (one per line, or a keyed archive
  // of objects with "urlString").
  static QStringList mediaBrowserAddressesOfDrop(const QMimeData* data);

  // The context menu: made when the list is made, filled for each right click.
  void tableViewRightClick(ConverterTableView* table, const QPoint& point, int row) override;
  // Fills the menu for the current selection; false when there is nothing to show.
  bool buildRightClickMenu();
  std::shared_ptr<CMMenu> clickedMenu() const { return _clickedMenu; }
  std::optional<bool> validateCMMenuItem(CMMenuItem* item) override;
  void playSelectItem();
  void convertSelectItem();
  void pauseSelectItems();
  void resumeSelectItems();
  void infomaitonItem();
  void fixMetadataItem();
  void showSourceInFinderItem();
  void showOutputInFinderItem();
  // Starts editing the selected row's output title.
  void renameSelectItem();
  // The keys of the list's own table: Space plays the selected row, Delete
  // (or Backspace) removes the selected rows, asking first when one of them
  // is queued or converting. Notifications of other tables are left alone.
  void spaceDownOnTable(const platform::Notification& n);
  void deleteDownOnTable(const platform::Notification& n);

  // ==== convert then upload ====
  // (ConvertingViewCtrlUpload.cpp)
  // The main menu's upload commands: convert the whole list for a sharing
  // service (0 YouTube, 1 Facebook, 2 Vimeo) in the export window.
  void clickUploadingToYouTube();
  void clickUploadingToFacebook();
  void clickUploadingToVimeo();
  void clickUploadingToSocial(int service);
  // For the upload commands *isCare becomes true and the answer is whether
  // the list can be uploaded now; other commands answer false, *isCare untouched.
  bool validateMenuItem(const QString& action, bool* isCare);
  // The receiver of the main menu's upload commands while the page shows the list.
  MainMenuTarget* mainMenuTarget();
  // The list as the export window's delegate.
  ExportDelegate* exportDelegate();
  ExportWnd* exportWndCtl() const { return exportWndCtl_.get(); }

  // The export window: made once (false when this build has none), attached
  // to the main window as a child window above it, detached again.
  bool initExportWndCtrl();
  void beginExportWndModalSession();
  void showExportWindow();
  void endExportWndModalSession();
  // Upload mode: the export window's progress window is a child window of
  // the main window. The engine's reports then go to the export window.
  bool isBeginExportWndModalSession() const;

  // The export delegate's operations.
  void exportDidChangedExportType(const QString& exportType);
  void exportDidSelectedQuality(const platform::Notification& note);
  void exportWilStart();
  void exportDidCanceled();
  void exportDidStart();
  void exportDidAllFinished();
  void exportDidItemFinished();
  void exportDidShowWndProgressModalSession();
  int exportFilesCount() const;
  double getMaxLengthOfConvertFiles() const;
  double getMaxSizeOfConvertFiles() const;
  double getAllSizeOfConvertFiles() const;
  bool isHasEnoughSpaceForConverter() const;
  bool isExportItemALLFinished() const;

  // The export's tasks, converted one at a time; the rows are not their
  // delegates, so the rows do not change while they run.
  void createConveterTasksToConvertManager();
  bool uploadCommonConverting(const QList<MediaItemViewCtrPtr>& rows);
  void uploadMegerConverting(const QList<MediaItemViewCtrPtr>& rows,
                             const IM_MediaItemPtr& mergeItem);
  void startNextConvertTask();
  void resetMediaItemParamForQuality(int quality, const QString& exportType);
  // The engine's reports in upload mode, passed on as notifications.
  void uploadingItemDidUpdateTaskInfo(IM_ConvertTask* task);
  void uploadingItemDidStopConvTask(IM_ConvertTask* task);
  // In a merge upload: 100 for every source already converted.
  int megerVideoProgress() const { return _megerVideoProgress; }

 private:
  // ---- state of the list ----
  ConvertingViewCtrlDelegate* _delegate = nullptr;  // the owning page, not owned
  bool _isCanDrog = true;
  int _mediaListType = kListConvert;
  int _playIndex = 0;
  QList<MediaItemViewCtrPtr> _mediaNodeArray;
  QMap<QString, QString> _thumbnailDic;  // source path -> thumbnail path
  IM_ConvertTaskManagerPtr convertTaskManager;
  IM_ConvertTaskPtr _mergerTask;
  int _mergerIndex = -1;
  int defaultFormatID = 47;
  // Every row's whole encoding while the export window is there: the
  // services' formats are the list's for the window and its run only, never
  // stored. Taken before the window changes anything and put back exactly
  // when it goes (Cancel, Escape, its close button, a failed sign-in, the end
  // of a run): format, encode record, the fields Smart-Fit fitted, the
  // stream-copy decisions, the output name, the row's state and its own
  // conversion (which keeps a finished row finished).
  struct RowFormatBeforeExport {
    std::weak_ptr<MediaItemViewCtr> row;
    int formatID = 0;
    std::optional<tagEncodeParamEx> param;
    int fittedAutoMask = 0;
    uint8_t videoCopied = 0;
    uint8_t audioCopied = 0;
    QString dstName;
    QString dstTitle;
    bool smart = false;
    int status = 0;
    QString failureReason;
    IM_ConvertTaskPtr task;  // held: the window's run takes it out of the manager
  };
  struct FormatsBeforeExport {
    int defaultFormatID = 0;
    std::vector<RowFormatBeforeExport> rows;
    QList<IM_ConvertTaskPtr> managerTasks;  // the manager's tasks, in order
    bool ranExport = false;                 // the window's run replaced them
  };
  std::optional<FormatsBeforeExport> _formatsBeforeExport;
  void keepRowsBeforeExport();
  void applyExportFormat(int formatID);
  void restoreFormatsAfterExport();
  bool _blMegerVideo = false;
  bool _isConvertAllRuning = false;
  bool _bAutoTest = false;
  // Test mode: each test row's item (by identity: a weak reference, never
  // an address a later item may reuse) and its format's folder.
  std::vector<std::pair<std::weak_ptr<const IM_MediaItem>, QString>> _autoTestOutputDir;

  // ---- rows, table ----
  void loadView();
  void refreshTableRows();
  QRect windowFrame() const;
  QWidget* _view = nullptr;  // owned by the list (parentless)
  ConverterTableView* _tableView = nullptr;
  QWidget* _emptyView = nullptr;
  QLabel* _lblConverterTip = nullptr;
  QLabel* _imgvConverterIcon = nullptr;
  QList<quint64> _observerTokens;
  bool _isPlayerListDelegate = false;  // set when the list handed itself to the player window

  // ---- runs ----
  bool isEditList() const { return _mediaListType == kListEdit; }
  // Keeps the system awake while any list runs (hold) or lets this list's
  // hold go; the system may sleep once no list holds it.
  void holdSystemAwake(bool hold);
  // The when-finished signal belongs to the end of a run, whatever order its
  // tasks ended in: a run in which at least one task ended by itself
  // (finished or failed) and that the user did not stop with Cancel All
  // posts "TimeForScheduledTask" once it is over; the main window then acts
  // when no page has work left.
  void noteTaskEndForWhenFinished(unsigned state);
  void sendWhenFinishedSignalIfRunEnded();
  int _runTasksEndedByThemselves = 0;
  bool _runCancelledByUser = false;
  std::shared_ptr<class ReplaceConfirmWndCtl> _replaceConfirmWnd;
  // The existing file the user chose to let the next merge replace.
  QString _mergeReplacePath;

  // ---- merge ----
  bool isMergerTaskReport(IM_ConvertTask* task, const char* operation, bool logEnter) const;
  void endMergeWithoutTask(const QList<MediaItemViewCtrPtr>& rows);
  double _mergedProgress = 0;

  // ---- formats ----
  // Hands the picker's reports to the list (the list's own base classes stay
  // as they are).
  class FormatSelectorBridge : public FormatSelectorDelegate {
   public:
    explicit FormatSelectorBridge(ConvertingViewCtrl* list);
    ~FormatSelectorBridge() override;
    void formatSelectorDidSelectItem(int formatId) override;
    bool formatSelectorDidChangeSettings(int formatId, const tagEncodeParamEx& settings) override;
    void formatSelectorWillDismiss() override;
    bool handedToPicker = false;  // the picker may hold it as its delegate

   private:
    ConvertingViewCtrl* list_;
  };
  FormatSelectorBridge _formatSelectorBridge{this};
  void applyFormatToRow(MediaItemViewCtr* row, int formatID, bool useAutoMatchfourCC);
  // Settings accepted for the whole list and its default format; new rows
  // in that format take them.
  struct DefaultSettings {
    int formatID = -1;
    tagEncodeParamEx settings;
  };
  std::optional<DefaultSettings> _defaultSettings;
  // A format from the picker, with its defaults (`settings` null) or with
  // settings accepted in the settings window.
  bool applyPickedFormat(int formatID, const tagEncodeParamEx* settings);
  void takeDefaultSettings(IM_MediaItem& item, int formatID) const;

  // ---- automatic test ----

  // ---- loading ----
  // Loaders stay alive until their import ends; they are let go (without
  // their delegate) when the list goes.
  struct MediaLoaders {
    ~MediaLoaders();
    QPointer<MediaLoaderCtr> current;
    QList<QPointer<MediaLoaderCtr>> running;  // an import under way
  };
  MediaLoaders _mediaLoaders;
  void runMediaLoader(int type, const QStringList& paths, const char* importFrom);
  QStringList _fileThumbnailsAsked;  // sources asked for a file thumbnail, not yet answered
  // The answers to requestTrimThumbnails() come here, apart from the
  // sources' own pictures: a picture of a kept part's start is never taken
  // for the source's picture of a row made later.
  class TrimThumbnailTarget : public ThumbnailTarget {
   public:
    explicit TrimThumbnailTarget(ConvertingViewCtrl* list) : list_(list) {}
    void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) override {
      list_->onTrimThumbnailEnd(mediaPath, thumbnailTime, programID);
    }

   private:
    ConvertingViewCtrl* list_;
  };
  TrimThumbnailTarget _trimThumbnailTarget{this};

  // ---- interaction ----
  void createRightClickMenu();
  void clearRightClickMenu();
  // The only selected row, when exactly one is.
  MediaItemViewCtrPtr singleSelectedRow() const;
  std::shared_ptr<CMMenu> _clickedMenu;
  std::shared_ptr<CMMenuItem> _plyMenuItem, _cvtMenuItem, _pusMenuItem, _rsmMenuItem, _delMenuItem,
      _dAlMenuItem, _infMenuItem, _fixMetaMenuItem, _openSourceMenuItem, _openOutputMenuItem;
  std::shared_ptr<MediaInfomationWinCtrl> _infoWinCtrl;  // made on first use, kept
  struct MenuBuilder {  // makes the menu once the list's view exists
    explicit MenuBuilder(ConvertingViewCtrl* list);
    ~MenuBuilder();
    ConvertingViewCtrl* list;
  };
  MenuBuilder _menuBuilder{this};

  // ---- upload ----
  // Serve the export window and the main menu without widening the list's
  // own base classes.
  class ExportDelegateBridge : public ExportDelegate {
   public:
    explicit ExportDelegateBridge(ConvertingViewCtrl* list) : list_(list) {}
    void exportDidChangedExportType(const QString& exportType) override;
    void exportDidSelectedQuality(const platform::Notification& note) override;
    void exportWilStart(ExportWnd* sender) override;
    void exportDidCanceled(ExportWnd* sender) override;
    void exportDidStart(ExportWnd* sender) override;
    void exportDidAllFinished(ExportWnd* sender) override;
    void exportDidItemFinished(ExportWnd* sender) override;
    void exportDidShowWndProgressModalSession(ExportWnd* sender) override;
    int exportFilesCount() override;
    double getMaxLengthOfConvertFiles() override;
    double getMaxSizeOfConvertFiles() override;
    double getAllSizeOfConvertFiles() override;
    bool isHasEnoughSpaceForConverter() override;
    bool isExportItemALLFinished() override;

   private:
    ConvertingViewCtrl* list_;
  };
  class MainMenuBridge : public MainMenuTarget {
   public:
    explicit MainMenuBridge(ConvertingViewCtrl* list) : list_(list) {}
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action) override;
    bool implementsValidateMenuItem() const override { return true; }
    bool validateMenuItem(const QString& action, bool* isCare) override;

   private:
    ConvertingViewCtrl* list_;
  };
  ExportDelegateBridge _exportDelegateBridge{this};
  MainMenuBridge _mainMenuBridge{this};
  std::unique_ptr<ExportWnd> exportWndCtl_;
  int _megerVideoProgress = 0;
  qint64 _lastUploadProgressPostMs = 0;  // 0: no progress report yet in this export
  // The export window itself asks the list to release it: it goes once its call is over.
  void releaseExportWndLater();
};
