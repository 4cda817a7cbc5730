#pragma once
// One file of the download library: the file record plus what the library
// and convert-after-download need (add date, playlist membership, the state
// of an attached conversion) and the observers told of its progress and
// state. The converted list builds the same records for converted files.
//
// taskStatus: 0 no conversion (or stopped), 1 waiting, 2 converting,
// 3 paused, 4 converted, 5 failed. status (stored in the library): 0 normal,
// 1 conversion asked for in one-step mode, 5 converted.
//
// The item is the delegate of its attached conversion task and keeps only a
// weak reference to it. Observers are not owned; an observer removes itself
// before it goes away, and one removed while a notification runs is not
// called any more.

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "DownloadNodeData.h"
#include "FileInfoItem.h"
#include "IM_ConvertTask.h"

class DownloadedItem;
class DownloadedItemObserver;
using DownloadedItemPtr = std::shared_ptr<DownloadedItem>;

class DownloadedItem : public FileInfoItem, public IM_ConvertTaskDelegate, public DownloadNodeData {
 public:
  enum TaskStatus : unsigned {
    kTaskNone = 0,
    kTaskWaiting = 1,
    kTaskConverting = 2,
    kTaskPaused = 3,
    kTaskConverted = 4,
    kTaskFailed = 5,
  };
  enum Status : int { kStatusNormal = 0, kStatusOneModeRequested = 1, kStatusConverted = 5 };

  // One-step mode off, no observers, everything else zero or empty.
  DownloadedItem();
  ~DownloadedItem() override;

  static DownloadedItemPtr create();
  // A new item with the fields of a file record (its derived subtitle path;
  // strResolution is not taken).
  static DownloadedItemPtr initWithFileInfoItem(const FileInfoItem& item);

  // ---- fields ----
  // The cached picture; on first request the file at thumbnailPath, else the
  // default thumbnail. Cached for the item's life.
  QImage thumbnail() const;
  void setThumbnail(const QImage& image);
  QDateTime addDate() const;
  void setAddDate(const QDateTime& date);
  QString playlistName() const;
  void setPlaylistName(const QString& name);
  QString playlistUId() const;
  void setPlaylistUId(const QString& uid);
  qint32 playlistIndex() const;
  void setPlaylistIndex(qint32 index);
  QStringList videoPaths() const;
  void setVideoPaths(const QStringList& paths);
  QStringList audioPaths() const;
  void setAudioPaths(const QStringList& paths);
  qint32 percent() const;
  void setPercent(qint32 percent);
  QString taskStateStr() const;
  void setTaskStateStr(const QString& text);
  QString task2StateStr() const;
  void setTask2StateStr(const QString& text);
  QString taskFinishStr() const;
  void setTaskFinishStr(const QString& text);
  quint32 taskStatus() const;
  void setTaskStatus(quint32 status);
  qint32 status() const;
  void setStatus(qint32 status);
  bool isAddToItunes() const;
  void setIsAddToItunes(bool on);
  bool isOpenConvertedFile() const;
  void setIsOpenConvertedFile(bool on);
  QVariantMap convertParam() const;
  void setConvertParam(const QVariantMap& param);
  QString covertedFilePath() const;
  void setCovertedFilePath(const QString& path);
  bool isReplace() const;
  void setIsReplace(bool on);
  bool isDownAndConvertOneMode() const;
  void setIsDownAndConvertOneMode(bool on);
  // The file is there but could not be read as media (the converted list
  // keeps a row for it, with its name, size and this mark). Archived under
  // kKeyUnreadable, only when set.
  bool isUnreadable() const;
  void setIsUnreadable(bool on);
  static constexpr const char* kKeyUnreadable = "unreadable";

  // The attached conversion (null when none or when it has gone). Attaching
  // registers the item as the task's delegate, sets taskStatus 1 and forgets
  // the output of an earlier conversion (covertedFilePath): that file is the
  // user's now, and the end of the new task never touches it.
  IM_ConvertTaskPtr converterItem() const;
  void setConverterItem(const IM_ConvertTaskPtr& task);

  // "%d%%" of percent.
  QString percentString() const;

  // ---- observers ----
  void addDelegate(DownloadedItemObserver* observer);
  void removeDelegate(DownloadedItemObserver* observer);
  void sendTaskProgressChanged(int percent);
  void sendTaskDidChangeState();
  void sendFileInfoItemDataChange();

  // ---- files ----
  // Moves the file to the user's trash (never replacing an earlier trashed
  // file of the same name). When the trash refuses it, the file stays where
  // it is, unless `madeByThisTask` says the record's own running task made
  // it (then it is removed outright). Nothing for an empty path or a missing
  // file. True when the file is gone.
  static bool deleteFileToTrash(const QString& path, bool madeByThisTask = false);
  // The path itself when free, else the first free "<base>(N)<.ext>" in the
  // same folder (a counter already ending the base is replaced).
  static QString getUnUsedLocalFileName(const QString& path);
  // After a finished conversion: in one-step mode the output takes the
  // download's name and place (the download goes to the trash only after
  // the output has been moved), otherwise the record takes the converted
  // file's size; in both modes the resolution follows the output and
  // status becomes 5.
  void finishConvertAfterDoSomething(IM_ConvertTask* task);

  // Writes a changed record back to the library; the library store installs
  // it. Called after the one-step move. Without one nothing is written.
  using RecordWriter = std::function<void(DownloadedItem&)>;
  static void setRecordWriter(RecordWriter writer);

  // The remaining-time text of a running conversion.
  static QString remainingTimeText(unsigned seconds);

  // ---- conversion task delegate ----
  void mediaConvertStartTask(IM_ConvertTask* task) override;
  void mediaConvertProgressTask(IM_ConvertTask* task) override;
  void mediaConvertWillPauseTask(IM_ConvertTask* task) override;
  void mediaConvertWillExportToiTunes(IM_ConvertTask* task) override;
  void mediaConvertEndTask(IM_ConvertTask* task) override;

  // ---- node data ----
  int indexInPlaylist() const override { return playlistIndex(); }

  // ---- archiving ----
  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;

 private:
  mutable QImage thumbnail_;
  mutable bool thumbnailLoaded_ = false;
  QDateTime addDate_;
  QString playlistName_;
  QString playlistUId_;
  qint32 playlistIndex_ = 0;
  QStringList videoPaths_;
  QStringList audioPaths_;
  qint32 percent_ = 0;
  qint32 previousPercent_ = 0;
  QString taskStateStr_;
  QString task2StateStr_;
  QString taskFinishStr_;
  quint32 taskStatus_ = 0;
  qint32 status_ = 0;
  bool isAddToItunes_ = false;
  bool isOpenConvertedFile_ = false;
  QVariantMap convertParam_;
  QString covertedFilePath_;
  bool isReplace_ = false;
  std::weak_ptr<IM_ConvertTask> converterItem_;
  bool isDownAndConvertOneMode_ = false;
  bool isUnreadable_ = false;

  mutable std::mutex observerMutex_;
  std::vector<DownloadedItemObserver*> observers_;

  template <typename Fn>
  void notifyObservers(Fn fn);
  // At a cancelled or failed end: forgets covertedFilePath, trashing it only
  // when it is the ended task's own output.
  void discardOutputOf(IM_ConvertTask* task);
};

Q_DECLARE_METATYPE(DownloadedItemPtr)
