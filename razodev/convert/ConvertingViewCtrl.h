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

  // ==== automatic format test ====
  // (ConvertingViewCtrlAutoTest.cpp)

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

  // ---- formats ----

  // ---- automatic test ----
};
