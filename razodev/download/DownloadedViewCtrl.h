#pragma once
// The list of finished downloads, the library page of the Download page: every
// file of Library.db as a DownloadNode holding its DownloadedItem, the files of
// one playlist gathered under a playlist node, and the road a finished
// download takes into the library:
//
//   finished engine task -> DownloadedItem (addNodeByMediaDownloadTask)
//     -> waiting list -> the media loader reads the file, one at a time
//     -> node at the top of the list, row in Library.db
//     -> in the one-step mode ("download, then convert"): a conversion task
//        of the format the Download page stored, whose output takes the
//        download's place when it has finished.
//
// The view (view()) is the Finished sub-page: the table of rows, filtered
// by the page's search field and sorted as the "Sort by" menu says, with the
// introduction while the library is empty. Row controllers are made only for
// the rows that come into sight, so a large library opens at once.
//
// Main thread only. The loader, the thumbnail center, the conversion tasks
// and the import sheet report on the main thread; the list detaches itself
// from all of them before it goes away.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CMMenuTarget.h"
#include "DownloadNode.h"
#include "DownloadTableViewDelegate.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedItem.h"
#include "DownloadedItemObserver.h"
#include "DownloadedItemViewCtrlDelegate.h"
#include "IM_ConvertTaskManager.h"
#include "MTArrowPopViewDelegate.h"
#include "MediaLoaderCtrDelegate.h"
#include "MediaPlayerListDelegate.h"
#include "OVHoverButton.h"
#include "OVMediaLoader.h"
#include "SuggestionWindow.h"
#include "ThumbnailCenter.h"
#include "ThumbnailServerWraper.h"

class CMMenu;
class CMMenuItem;
class DownloadTableView;
class DownloadedItemViewCtrl;
class DownloadedViewCtrlDelegate;
class IntroduceViewCtrl;
class MediaLoaderCtr;
class OVMediaDownloadTask;
class QLineEdit;
class QWidget;
namespace platform {
struct Notification;
}

class DownloadedViewCtrl : public QObject,
                           public OVMediaLoaderDelegate,
                           public ThumbnailTarget,
                           public IM_ConvertTaskManagerDelegate,
                           public MediaLoaderCtrDelegate,
                           public DownloadedItemViewCtrlDelegate,
                           public DownloadedItemObserver,
                           public DownloadTableViewDelegate,
                           public CMMenuTarget,
                           public MediaPlayerListDelegate,
                           public MTArrowPopViewDelegate,
                           public ThumbnailServerWraperDelegate {
  Q_OBJECT
 public:
  // User-defaults keys of the sort order (the titles of the chosen items).
  static constexpr const char* kKeySortBy = "SortByKey";
  static constexpr const char* kKeySortOrder = "SortByOrder";
  static constexpr const char* kRefreshNotification = "RefreshDownlodedDisplayData";
  static constexpr int kRowHeight = 81;
  static constexpr int kGroupRowHeight = 117;

  // Commands of the context menu (item tags).
  enum MenuCommand {
    kMenuShowInFinder = 1,
    kMenuRename,
    kMenuPlay,
    kMenuDelete,
    kMenuDeleteAll,
    kMenuCollate,
    kMenuExpand,
    kMenuCollapse,
    kMenuCopyURL,
    kMenuGotoSource,
    kMenuAddToConvert,
    kMenuAddToEdit,
    kMenuSortBy,
    kMenuSortName = 100,
    kMenuSortDate,
    kMenuSortLength,
    kMenuSortSize,
    kMenuSortSite,
    kMenuAscending,
    kMenuDescending,
    kMenuTransfer = 200,
  };
  enum SortKey { kSortName, kSortDate, kSortLength, kSortSize, kSortSite };
  struct SortDescriptor {
    SortKey key = kSortDate;
    bool ascending = false;
  };

  // User-defaults keys.
  static constexpr const char* kKeyOneMode = "DownAndConvertOneMode";
  static constexpr const char* kKeyOneModeValues = "values.DownAndConvertOneMode";
  static constexpr const char* kKeyOneModeParam = "OneModeConvertSetingParam";
  static constexpr const char* kKeyAutoDownloadMergeSubtitle = "AutoDownloadMergeSubtitle";
  // Keys of the one-step record.
  static constexpr const char* kParamEncParam = "encParam";
  static constexpr const char* kParamFormatID = "formatID";
  static constexpr const char* kParamFormatTitle = "FormatTitle";
  // The size of the row thumbnails.
  static constexpr int kThumbnailWidth = 240;
  static constexpr int kThumbnailHeight = 135;
  // The engine's "no quality asked for".
  static constexpr qint64 kNoQuality = 0x7fffffff;

  // Reads the library (DataBaseManager) into the node list, makes the
  // conversion task manager (one task at a time) and asks for the missing
  // thumbnails ten seconds later.
  explicit DownloadedViewCtrl(QObject* parent = nullptr);
  ~DownloadedViewCtrl() override;
  DownloadedViewCtrl(const DownloadedViewCtrl&) = delete;
  DownloadedViewCtrl& operator=(const DownloadedViewCtrl&) = delete;

  DownloadedViewCtrlDelegate* delegate() const { return delegate_; }
  void setDelegate(DownloadedViewCtrlDelegate* delegate) { delegate_ = delegate; }

  // ==== the node list ====
  // A node for the item (with a playlist name: filed under its playlist's
  // node too), at the front or at the end of the list.
  DownloadNodePtr addDownloadNodeWithItem(const DownloadedItemPtr& item, bool isAddFront = false);
  // Files the node under the playlist node of its playlist id, made when
  // there is none yet.
  void addPlaylistNode(const DownloadNodePtr& fileNode);
  // The number of files of the playlist (0 for an unknown id).
  int getPlaylistCountByID(const QString& playlistID) const;
  // Every file node: the stored rows in table order, files recorded later at
  // the front.
  const std::vector<DownloadNodePtr>& downloadedNodeArr() const { return downloadedNodeArr_; }
  // One node per playlist.
  const std::vector<DownloadNodePtr>& playlistNodeArray() const { return playlistNodeArray_; }
  // The rows: files without a playlist and each playlist's first file (its
  // group row), followed by the other files of an expanded playlist.
  const std::vector<DownloadNodePtr>& displayNodeArr() const { return displayNodeArr_; }
  // The number of files the rows stand for.
  int displayItemCount() const { return displayCount_; }
  // Rebuilds the rows and tells the delegate.
  void refreshDownloadedTableView();
  DownloadNodePtr findDownloadedNode(qint32 downloadID) const;
  DownloadedItemPtr findDownloadedItem(qint32 downloadID) const;
  DownloadNodePtr findDownloadedNodebyVideoPath(const QString& path) const;
  DownloadedItemPtr findDownloadedItembyVideoPath(const QString& path) const;

  // ==== finished downloads ====
  // What the list takes of a finished engine task.
  struct FinishedTask {
    QString targetFileName;
    QString pageUrl;
    QString mediaSubtitle;
    QString mediaIcon;
    qint64 expectMediaQuality = 0;  // 0 or kNoQuality: none
    QString mediaThumbnail;
    QString playlistName;
    QString playlistUUID;
    int indexInPlaylist = 0;
  };
  static FinishedTask finishedTaskOf(const OVMediaDownloadTask& task);
  // A record of the finished download, added now.
  static DownloadedItemPtr createDownloadItemWithTask(const FinishedTask& task);
  // Sent by the Download page when the queue hands over a finished task.
  void addNodeByMediaDownloadTask(const std::shared_ptr<OVMediaDownloadTask>& task);
  // The same from the task's fields: the file is read before it is recorded;
  // a file that is not there is recorded at once. A file already in the
  // list or waiting is not taken twice.
  void addNodeByFinishedTask(const FinishedTask& task);

  // ==== reading the files ====
  // Hands the first waiting file to the media loader, unless one is being
  // read; the loader queues the request behind any other client's.
  void loadNextDownloadFile();
  // The loader's answer for the file being read.
  void mediaLoaderDidEndLoad(const platform::Notification& n) override;
  bool isNetWorkLoader() const { return isNetWorkLoader_; }
  const QList<DownloadedItemPtr>& waitingItems() const { return downloadedItemArr_; }

  // ==== thumbnails ====
  // Asks for a picture of every recorded file that has none.
  void delayGetThumbnail();
  // A picture is ready: it moves into the library's "Thumbnail" folder and
  // becomes its file's thumbnail (kept for a file recorded later).
  void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) override;
  QString keptThumbnailFor(const QString& mediaPath) const {
    return thumbnailDic_.value(mediaPath);
  }

  // ==== files from the import sheet (screen recordings) ====
  void importFileDidEnd(MediaLoaderCtr* ctr, const std::optional<IM_MediaItemList>& result,
                        const std::optional<QVariantList>& cancelFiles) override;
  // Reads a screen recording through the import sheet on the main window and
  // records it.
  void loadScreenRecordMediaFile(const QString& path);

  // ==== converting after download ====
  // The one-step switch: "DownAndConvertOneMode" when it is stored (the
  // Download page's switch), else "values.DownAndConvertOneMode"; off when
  // neither is.
  static bool isDownAndConvertOneMode();
  // Converts the node's file with the format of the one-step record. Nothing
  // starts (and the reason is logged) when the record, its format or the
  // file cannot be used.
  void DownloadedItemToConvertForOneMode(const DownloadNodePtr& node);
  // The output name proposed for a conversion of `sourcePath` into the
  // catalogue format: "<name>_<title>.<ext>" for sound formats,
  // "<name>_<W>x<H>_<title>.<ext>" otherwise, with a counter "(n)" after the
  // name while a file or a waiting conversion has that name. Null for an
  // empty source or an unknown format. The engine claims the name only when
  // it writes the finished file, never over another file.
  QString targetFilePathWith(const QString& sourcePath, int width, int height, int formatID) const;
  // A conversion has finished: a file meant for the music library counts as
  // converted.
  void finishConvertAfterDoSomething(const DownloadedItemPtr& item);
  // Writes the node's record back to the library.
  void downloadedItemNeedUpdate(const DownloadNodePtr& node);
  // Stops the conversion of the node's file (a pending one-step conversion
  // is given up as well).
  void stopTaskItemForDownloadedItem(const DownloadNodePtr& node, bool isQuitApp);
  // A row is being deleted: its conversion stops, and with a collapsed
  // playlist those of all its files.
  void taskItemWillDelete(const DownloadNodePtr& node) override;
  // True while a file's conversion waits, runs or is paused.
  bool isHasConvertingTask() const;
  IM_ConvertTaskManagerPtr converterTaskManager() const { return converterTaskManager_; }

  // The main window closes: conversions stop, thumbnails are no longer
  // awaited, and files not yet read are recorded as they are. A second call
  // does nothing.
  void saveStausWhenWindowClose();

  // ==== the view ====
  // The Finished sub-page, made on first call and owned by the list.
  QWidget* view();
  DownloadTableView* tableView() const { return tableView_; }
  // The page's search field; the rows follow its text as it changes.
  void setSearchFeild(QLineEdit* field);
  QLineEdit* searchFeild() const;
  // The trimmed search text; null when there is none.
  QString getSearchStr() const;
  // Whether the node's file name holds the text, ignoring case and accents.
  bool nodeMatchesSearch(const DownloadNodePtr& node, const QString& foldedText) const;
  static QString foldForSearch(const QString& text);
  // The stored order; an unknown key falls back to date, newest first, and
  // both keys are written back.
  static SortDescriptor getSortDescriptor();
  static void storeArrayWithDefault(std::vector<DownloadNodePtr>& nodes);
  double heightOfRow(int row) const;
  // The controller of the node's row, made when it is first needed.
  std::shared_ptr<DownloadedItemViewCtrl> rowControllerOf(const DownloadNodePtr& node);
  // Row views for the rows now in sight.
  void populateVisibleRows();
  int populatedRowCount() const { return int(populatedRows_.size()); }
  void changeVideoInfomationPicture();
  // The node's row in window coordinates; empty when it is not shown.
  QRect rectForDownloadItem(const DownloadNodePtr& node) const;
  void dledScrollRowToVisible(double rowHeight);
  IntroduceViewCtrl* introduceViewCtrl() const { return introduceViewCtrl_; }
  void createBrowserExtensionInstallView();
  DownloadedActionViewCtrl* actionViewCtrl() const { return actionViewCtrl_; }
  OVHoverButton* playButton() const { return playButton_; }
  void showActionViewForItem(const DownloadNodePtr& node, int row);
  void removeActionView();
  void tableMouseEntered(DownloadTableView* table, const QPoint& pos) override;
  void tableMouseMoved(DownloadTableView* table, const QPoint& pos) override;
  void tableMouseExited(DownloadTableView* table) override;
  std::vector<DownloadNodePtr> selectedNodes() const;
  QList<int> selectedRows() const;
  void selectRows(const QList<int>& rows);

  // ==== sorting commands ====
  void sortBy(SortKey key);
  void setSortAscending(bool ascending);
  static QString sortTitle(SortKey key);

  // ==== commands ====
  std::shared_ptr<CMMenu> cmMenu() const { return menu_; }
  void setMenuLocalized();
  bool validateCommand(int command) const;
  void performCommand(int command, bool fromUser = true);
  std::optional<bool> validateCMMenuItem(CMMenuItem* item) override;
  void onCMMenuItemPerformAction(CMMenuItem* item) override;
  void menuWillOpen(CMMenu* menu) override;
  bool canShowMenuPlayBtn() const;
  void showInFinder();
  void locateFile();
  void renameTitle();
  void playVideo(bool fromUser = false);
  void deleteItem(bool fromUser = false);
  void deleteAll();
  void collateFile();
  void clickExpandMenuItem();
  void clickCollapseMenuItem();
  void copyURLAction();
  void goToSourcePage();
  void addToConverterItem();
  void addToEditItem();
  void addToBurnItem();
  void transferItem();
  void transferDownloadedFile();
  void transferConvertedFile();
  // True when the node's file is there; otherwise (one row selected) asks
  // whether to locate the file or remove the entry.
  bool checkSelectedFilesExist(const DownloadNodePtr& node);
  // Asks, then takes the nodes (and with a collapsed playlist all its
  // files) out of the list and the library; with "Delete original file(s)"
  // their files go to the trash.
  void deleteItemArray(const std::vector<DownloadNodePtr>& nodes);
  void deleteItemWithKeyDown(const platform::Notification& note);
  void playVideoForNotification(const platform::Notification& note);
  void doubleClick();
  void playButtonClick();
  void clickShowFileButton(int row);
  void transferButtonDidClicked(int row);
  void showFileMenuForItem(const DownloadNodePtr& node, QWidget* button);
  void showTransferMenuForItem(const DownloadNodePtr& node, QWidget* button);
  void popView(MTArrowPopView* view, int row, int type) override;
  SuggestionWindow* suggestionWindow() const { return suggestionWindow_; }
  static QString rightFileNameLength(const QString& text);
  static bool isRightFileName(const QString& text);
  int playingIndex() const { return playingIndex_; }
  // How often the list has beeped (a refused key).
  int beepCount() const { return beepCount_; }

  // ---- row callbacks ----
  void playWillStart(const DownloadNodePtr& node) override;
  void downloadedItemWillDelete(const DownloadNodePtr& node) override;
  void downloadedItemAddToConverter(const DownloadNodePtr& node) override;
  void downloadedItemAddToTransfer(const DownloadNodePtr& node) override;
  void downloadedItemStartConverter(const DownloadNodePtr& node) override;
  void changeDidEnd(const DownloadNodePtr& node, const QString& text) override;

  // ---- the player's list ----
  bool nextPlayItemEnabled() override;
  MediaPlayerItemPtr nextPlayItem() override;
  MediaPlayerItemPtr previousItem() override;

  // ---- observer of the items it converts ----
  void taskDidChangeState(DownloadedItem* item) override;

 private:
  void tellCountChanged();
  void requestThumbnail(const QString& path);
  void recordItem(const DownloadedItemPtr& item);
  void finishReading();
  DownloadNodePtr nodeOfItem(const DownloadedItem* item) const;
  void watchItem(const DownloadedItemPtr& item);
  void forgetItem(const DownloadedItemPtr& item);
  bool isStopping(const IM_ConvertTaskPtr& task) const;
  void buildView();
  void reloadTable(const std::vector<DownloadNodePtr>& oldRows);
  void placeRow(int row);
  void updateSortChecks();
  QRect parentRect() const;
  void removeNode(const DownloadNodePtr& node);
  void deleteNodeFiles(const DownloadNodePtr& node, bool withFiles);
  void handOver(const char* notification, const std::vector<DownloadNodePtr>& nodes,
                const QString& aminFrame = QString());
  QList<DownloadedItemPtr> handOverItems(const std::vector<DownloadNodePtr>& nodes) const;
  void beep() const;

  DownloadedViewCtrlDelegate* delegate_ = nullptr;
  QList<DownloadedItemPtr> downloadedItemArr_;  // waiting for the loader, first in first out
  DownloadedItemPtr loadingItem_;               // the one being read
  int loadCancelledCount_ = 0;                  // reads of it cancelled by another client
  std::vector<DownloadNodePtr> displayNodeArr_;
  std::vector<DownloadNodePtr> downloadedNodeArr_;
  std::vector<DownloadNodePtr> playlistNodeArray_;
  QHash<QString, DownloadNodePtr> playlistByID_;
  bool isNetWorkLoader_ = false;
  bool isCanConvertNext_ = true;
  bool closed_ = false;
  QHash<QString, QString> thumbnailDic_;  // thumbnail file by media file
  IM_ConvertTaskManagerPtr converterTaskManager_;
  std::vector<std::weak_ptr<DownloadedItem>> watched_;       // items this list observes
  std::vector<std::weak_ptr<IM_ConvertTask>> stoppedTasks_;  // asked to stop, not yet ended
  QPointer<MediaLoaderCtr> mediaLoaderCtr_;
  int displayCount_ = 0;

  // ---- view ----
  QPointer<QWidget> view_;
  DownloadTableView* tableView_ = nullptr;
  QPointer<QLineEdit> searchFeild_;
  IntroduceViewCtrl* introduceViewCtrl_ = nullptr;
  QPointer<DownloadedActionViewCtrl> actionViewCtrl_;
  QPointer<OVHoverButton> playButton_;
  std::vector<int> populatedRows_;  // rows whose cell holds a row view
  mutable QHash<const DownloadNode*, std::pair<QString, QString>> foldedNames_;
  std::shared_ptr<CMMenu> menu_;
  QPointer<SuggestionWindow> suggestionWindow_;
  QPointer<QWidget> popupButton_;
  int playingIndex_ = -1;
  bool isPlayerListDelegate_ = false;
  mutable int beepCount_ = 0;
  mutable std::mutex nodeArrMutex_;  // the player's calls read the node list under it
};
