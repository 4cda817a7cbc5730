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
// This class is the model and the finishing road; the table and its rows
// come with the page's view.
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
#include <vector>

#include "DownloadNode.h"
#include "DownloadedItem.h"
#include "DownloadedItemObserver.h"
#include "DownloadedItemViewCtrlDelegate.h"
#include "IM_ConvertTaskManager.h"
#include "MediaLoaderCtrDelegate.h"
#include "OVMediaLoader.h"
#include "ThumbnailCenter.h"

class DownloadedViewCtrlDelegate;
class QLineEdit;
class QWidget;
class MediaLoaderCtr;
class OVMediaDownloadTask;

class DownloadedViewCtrl : public QObject,
                           public OVMediaLoaderDelegate,
                           public ThumbnailTarget,
                           public IM_ConvertTaskManagerDelegate,
                           public MediaLoaderCtrDelegate,
                           public DownloadedItemViewCtrlDelegate,
                           public DownloadedItemObserver {
  Q_OBJECT
 public:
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

  // The Finished sub-page of the Download page, made on first call and
  // owned by this controller.
  QWidget* view();
  // The page's search field; the list filters as it changes.
  void setSearchFeild(QLineEdit* field);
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
  // awaited, and files not yet read are recorded as they are.
  void saveStausWhenWindowClose();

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
};
