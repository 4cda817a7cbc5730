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

#include "ConvertingViewCtrlDelegate.h"
#include "FormatSelectorDelegate.h"
#include "IM_ConvertTask.h"
#include "IM_ConvertTaskManager.h"
#include "IM_MediaItem.h"
#include "MediaItemViewCtr.h"
#include "MediaItemViewCtrDelegate.h"
#include "NotificationCenter.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <QColor>

#include <functional>
#include <memory>

using MediaItemViewCtrPtr = std::shared_ptr<MediaItemViewCtr>;

class ConvertingViewCtrl : public QObject,
                           public MediaItemViewCtrDelegate,
                           public IM_ConvertTaskManagerDelegate,
                           public IM_ConvertTaskDelegate {
  Q_OBJECT
 public:
  enum ListType : int { kListConvert = 0, kListBurn = 1, kListEdit = 2 };

  explicit ConvertingViewCtrl(QObject* parent = nullptr);
  ~ConvertingViewCtrl() override;

  // ==== rows, titles, removal, table, default format ====
  // (ConvertingViewCtrl.cpp)

  // ==== what a row asks, playing ====
  // (ConvertingViewCtrlRequests.cpp)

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
  // Gives the merge item an output title no file in the folder has.
  void autoRenameMegerItem(const IM_MediaItemPtr& mergeItem);

  // ==== merge into one file ====
  // (ConvertingViewCtrlMerge.cpp)
  // The merge step of Convert All (after the folder and space checks).
  void startMergeConverting();
  // A new item whose children are the rows' items, in order; nullptr for no rows.
  IM_MediaItemPtr getParentItemFormMegerAllItem(const QList<MediaItemViewCtrPtr>& rows);
  void megerVideosConverting(const QList<MediaItemViewCtrPtr>& rows, const IM_MediaItemPtr& mergeItem);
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
  using MergeTaskFactory = std::function<IM_ConvertTaskPtr(const IM_MediaItemPtr& item, const QString& outputFile,
                                                           IM_ConvertTaskDelegate* delegate)>;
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
  void formatSelectorWillDismiss();
  // Stores and saves the list's default and applies it to every row that is
  // not waiting, running or paused.
  void setDefaultFormatID(int formatID);
  // Rows in the removed format take the new one.
  void changeAllRemoveFormat(int removedID, int newID);
  void changeItemCtrlEncParam(MediaItemViewCtr* row, int formatID, bool useAutoMatchfourCC);
  void setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(bool useAutoMatchfourCC);
  void setAllMediaViewCtrForChangedEncParam();
  // Decides whether the item's streams are copied into the output of its
  // format (sets the item's two copy flags and fits what is re-encoded);
  // true when the video stream is copied.
  bool isMediaItemLossless(IM_MediaItem* item, bool useAutoMatchfourCC);
  void collectFormatInfoByID(int formatID, bool supportVTB, bool success);
  // The row the picker is changing; nullptr while it applies to the whole list.
  static MediaItemViewCtr* seleteItemCtrl();

  // ==== automatic format test ====
  // (ConvertingViewCtrlAutoTest.cpp)
  void setAutoTest(bool on) { _bAutoTest = on; }
  bool isAutoTest() const { return _bAutoTest; }
  // One row per selected catalogue format, all copies of the last item.
  void importFullFormatMediaItems(const QList<IM_MediaItemPtr>& items);
  // The output file of a test row; empty for an item without a test folder.
  QString autoTestOutputPath(const IM_MediaItemPtr& item) const;
  // The test folder of an item; empty when it has none.
  QString autoTestOutputDir(const IM_MediaItemPtr& item) const;
  void autoTestLog(const QString& text, const QColor& color);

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
  bool _blMegerVideo = false;
  bool _isConvertAllRuning = false;
  bool _bAutoTest = false;
  QVariantMap _autoTestOutputDir;

  // ---- rows, table ----

  // ---- runs ----

  // ---- merge ----
  bool isMergerTaskReport(IM_ConvertTask* task, const char* operation, bool logEnter) const;
  void endMergeWithoutTask(const QList<MediaItemViewCtrPtr>& rows);
  double _mergedProgress = 0;

  // ---- formats ----
  // Hands the picker's reports to the list (the list's own base classes stay
  // as they are), and follows the removal of custom formats.
  class FormatSelectorBridge : public FormatSelectorDelegate {
   public:
    explicit FormatSelectorBridge(ConvertingViewCtrl* list);
    ~FormatSelectorBridge() override;
    void formatSelectorDidSelectItem(int formatId) override;
    void formatSelectorWillDismiss() override;

   private:
    ConvertingViewCtrl* list_;
  };
  FormatSelectorBridge _formatSelectorBridge{this};
  void applyFormatToRow(MediaItemViewCtr* row, int formatID, bool useAutoMatchfourCC);

  // ---- automatic test ----
  // The key of an item in _autoTestOutputDir (its address; the item is not kept).
  static QString autoTestKey(const IM_MediaItem* item);
};
