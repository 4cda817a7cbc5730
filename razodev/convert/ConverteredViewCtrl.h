#pragma once
// The converted list: the files a conversion list (Convert page) or edit list
// (Edit page) has finished, newest first, kept from one launch to the next in
// an archive. Its page hands it every finished task and gives it the page's
// count label and search field.
//
// Each entry is a DownloadedItem record. The rows the table shows get a
// DownloadNode and its DownloadedItemViewCtrl row view, made when the row
// comes into view and dropped when it scrolls away, so a list of many
// thousand entries costs a handful of widgets.
//
// Finished files are probed one at a time through the shared media loader;
// their thumbnails come from the thumbnail service and are moved into the
// thumbnail folder. The converted files themselves are never deleted here:
// removing an entry deletes only its thumbnail, and only when that lies in
// the thumbnail folder.
//
// Main thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "CMMenuTarget.h"
#include "DownloadNode.h"
#include "DownloadTableViewDelegate.h"
#include "DownloadedItem.h"
#include "DownloadedItemViewCtrlDelegate.h"
#include "IM_MediaItem.h"
#include "MediaPlayerListDelegate.h"
#include "NotificationCenter.h"
#include "OVMediaLoader.h"
#include "ThumbnailCenter.h"

class BackgroundView;
class CMMenu;
class CMMenuItem;
class IM_ConvertTask;
class DownloadTableView;
class DownloadedActionViewCtrl;
class DownloadedItemViewCtrl;
class OVHoverButton;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

class ConverteredViewCtrl : public QObject,
                            public MediaPlayerListDelegate,
                            public OVMediaLoaderDelegate,
                            public ThumbnailTarget,
                            public CMMenuTarget,
                            public DownloadedItemViewCtrlDelegate,
                            public DownloadTableViewDelegate {
  Q_OBJECT
 public:
  // Height of every row.
  static constexpr int kRowHeight = 81;
  // Size of the thumbnails asked for.
  static constexpr int kThumbnailWidth = 240;
  static constexpr int kThumbnailHeight = 135;
  // Longest file name a rename keeps.
  static constexpr int kMaxFileNameLength = 200;
  // How often a probe waiting for the busy shared loader asks again.
  static constexpr int kLoaderRetryMs = 500;

  explicit ConverteredViewCtrl(QObject* parent = nullptr);
  ~ConverteredViewCtrl() override;

  // Makes this the Edit page's list (its own archive); before view().
  void setDisplayEditFinished();
  // The list's view; the first call loads the archive.
  QWidget* view();
  // The page's count label and search field; not owned.
  void setStateInfoLable(QLabel* label);
  void setSearchFeild(QLineEdit* field);
  // The page shows the list: the rows are refreshed.
  void startShowConvertedView();
  // A task that ended in the finished state: its output file is added.
  void addConvertedMediaTask(const std::shared_ptr<IM_ConvertTask>& task);

  // ---- state -------------------------------------------------------------------
  QString finishedPlistPath() const { return finishedPlistPath_; }
  // The shown entries (the whole list filtered by the search text) and the
  // whole list, newest first.
  const QList<DownloadedItemPtr>& displayItemArray() const { return displayItemArray_; }
  const QList<DownloadedItemPtr>& mediaItemArray() const { return mediaItemArray_; }
  int playingIndex() const { return playingIndex_; }
  DownloadTableView* tableView() const { return tableview_; }
  // The row view of a shown entry while its row is in sight, else null.
  DownloadedItemViewCtrl* rowViewCtrl(const DownloadedItemPtr& entry) const;
  // Row views alive now: only rows in sight have one.
  int loadedRowViewCount() const { return int(rows_.size()); }
  DownloadedActionViewCtrl* actionView() const { return downloadedActionViewCtrl_; }
  OVHoverButton* playButton() const { return playButton_; }
  // Files still waiting for their probe (the first is probed now).
  QStringList waitingFiles() const { return waitLoadArray_; }
  bool isLoading() const { return isLoading_; }
  // The empty-list view (shown while the whole list has no entry).
  BackgroundView* emptyListView() const { return viewDeviceStart_; }
  CMMenu* contextMenu() const { return cmMenu_.get(); }

  // ---- player list -------------------------------------------------------------
  MediaPlayerItemPtr nextPlayItem() override;
  MediaPlayerItemPtr previousItem() override;
  bool nextPlayItemEnabled() override;

  // ---- menu actions --------------------------------------------------------------
  void playVideo();
  void renameTitle();
  void deleteItem();
  void deleteAll();
  void collateFile();
  void locateFile();
  void addToBurnItem();
  void addToTransferItem();
  std::optional<bool> validateMenuItem(CMMenuItem* item) override;
  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override;
  void playButtonClick();

  // ---- what an entry's row asks --------------------------------------------------
  void playWillStart(const DownloadedItemPtr& entry);
  // The user ended editing the row's title with `title`: the file is renamed.
  void changeDidEnd(const DownloadedItemPtr& entry, const QString& title);
  void downloadedItemWillDelete(const DownloadedItemPtr& entry);
  void downloadedItemAddToTransfer(const DownloadedItemPtr& entry);
  // The same, as the rows send them with their nodes.
  void playWillStart(const DownloadNodePtr& node) override;
  void changeDidEnd(const DownloadNodePtr& node, const QString& text) override;
  void downloadedItemWillDelete(const DownloadNodePtr& node) override;
  void downloadedItemAddToTransfer(const DownloadNodePtr& node) override;

  // ---- pointer over the table -------------------------------------------------------
  void tableMouseMoved(DownloadTableView* table, const QPoint& pos) override;
  void tableMouseExited(DownloadTableView* table) override;

  // ---- outside services ------------------------------------------------------------
  void mediaLoaderDidEndLoad(const platform::Notification& n) override;
  void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) override;

  // ---- file names ------------------------------------------------------------------
  // False for an empty or blank name and for names holding any of * | : " < > ? \ /.
  static bool isRightFileName(const QString& name);
  // The name cut to its first kMaxFileNameLength characters.
  static QString rightFileNameLength(const QString& name);

  // ==== search ====
  // The search field's text trimmed of spaces and tabs; null when empty.
  QString getSearchStr() const;
  // Rebuilds the shown entries from the whole list and the search text,
  // reloads the table, the count label and the empty-list view.
  void refreshConvertedTableView();
  // Whether `fileName` holds `search` as a literal piece, ignoring case and
  // accents (no character of `search` has a special meaning).
  static bool fileNameMatches(const QString& fileName, const QString& search);
  // Case folded, accents removed: the form names are compared in.
  static QString foldedForSearch(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- archive ----
  void loadFinishItem();
  void saveFinishItem();
  // ---- adding ----
  void loadNextConvertedFile();
  void addConvertedMediaItem(const IM_MediaItemPtr& item);
  // A row for a finished file the loader could not read: its name, size
  // and the unreadable mark.
  DownloadedItemPtr unreadableRecord(const QString& path) const;
  void addConvertedRecord(const DownloadedItemPtr& record);
  DownloadedItemPtr iMMediaToDownloadNote(const IM_MediaItemPtr& item) const;
  qint32 nextFileID() const;
  // ---- view ----
  void buildView();
  void setMenuLocalized();
  void addCMMenuItem(const QString& title, const QString& action);
  void setupDeviceStartView();
  void setStateInfo();
  void cleanStateInfo();
  void layoutRows();
  // Gives the rows in sight their row views and drops those out of sight.
  void placeVisibleRows();
  // Takes the view of a placed row out of the table; with dropNode its
  // node and row view go as well.
  void takeRowViewOut(int row, bool dropNode);
  void dropNodeOf(const DownloadedItem* entry);
  void dropRowView(const DownloadedItemPtr& entry);
  void redisplayRow(const DownloadedItemPtr& entry);
  // Lets the user type a new name into the entry's row.
  void beginTitleEditing(const DownloadedItemPtr& entry);
  // Where the hand-over animation of the entry's row starts (window coordinates).
  QRect animationStartFrame(const DownloadedItemPtr& entry) const;
  // Asks before entries go; `all` for every shown entry.
  bool confirmDelete(bool all);
  void hideActionView();
  void showActionViewForItem(const DownloadedItemPtr& entry, int row);
  // Puts the shared hover widgets back into the list's view when they sit in
  // a row view that is about to go.
  void rescueSharedWidgets(QWidget* rowView);
  QRect parentRect() const;
  // ---- entries ----
  QList<int> selectedRows() const;
  void selectOnlyRow(int row);
  DownloadedItemPtr shownEntryAt(int row) const;
  int shownIndexOf(const DownloadedItem* entry) const;
  bool hasTransferTask() const;
  bool checkSelectedFilesExist(const DownloadedItemPtr& entry);
  void removeEntries(const QList<DownloadedItemPtr>& entries, bool deleteThumbnails);
  void postHandOver(const QString& name, const QList<DownloadedItemPtr>& entries,
                    const QVariantMap& userInfo);
  void deleteItemWithKeyDown(const platform::Notification& n);
  MediaPlayerItemPtr playItemForShownIndex(int index) const;

  QList<DownloadedItemPtr> displayItemArray_;
  QList<DownloadedItemPtr> mediaItemArray_;
  // Folded file names for the search, by entry.
  mutable QHash<const DownloadedItem*, QString> foldedNames_;

  QWidget* view_ = nullptr;
  DownloadTableView* tableview_ = nullptr;
  DownloadedActionViewCtrl* downloadedActionViewCtrl_ = nullptr;
  BackgroundView* viewDeviceStart_ = nullptr;
  QLabel* imgvAddLocalIcon_ = nullptr;
  OVHoverButton* playButton_ = nullptr;
  // The entries whose rows are in sight: their nodes (which own the row
  // views), and which table row shows which entry.
  QHash<const DownloadedItem*, DownloadNodePtr> rows_;
  QHash<int, const DownloadedItem*> placedRows_;
  QPointer<QLabel> stateInfoLable_;
  QPointer<QLineEdit> searchFeild_;
  std::shared_ptr<CMMenu> cmMenu_;
  int playingIndex_ = 0;
  bool isPlayerListDelegate_ = false;

  QStringList waitLoadArray_;
  bool isLoading_ = false;
  QTimer* loaderRetry_ = nullptr;
  QHash<QString, QString> thumbnailDic_;
  QString finishedPlistPath_;

  quint64 deleteObserver_ = 0;
  quint64 spaceObserver_ = 0;
};
