#pragma once
// The download queue: the list of unfinished downloads of the Download page.
// It owns the download engine's one dispatcher, hands it every address the
// user pastes, drops or sends through the URL scheme, keeps one node per
// engine task (playlists gathered under a parent node and shown as one head
// row), builds its table from them and carries out pause, resume, retry,
// delete and priority on the engine's tasks. The engine does the network
// work, keeps the unfinished tasks in the library file and schedules; the
// queue only asks and shows.
//
// The class is one controller split by concern over several source files:
// DownloadingViewCtr.cpp (set-up, preferences, add requests, the download
// folder), DownloadingViewCtrOperations.cpp (user operations, delete,
// priority, queries, the totals line), DownloadingViewCtrRows.cpp (nodes,
// rows, the table, menus, drag and drop, hover), DownloadingViewCtrEngine.cpp
// (the engine's reports) and DownloadingViewCtrRelaunch.cpp (relaunching
// after the engine updated itself).
//
// Main thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "CMMenu.h"
#include "CMMenuTarget.h"
#include "DownloadNode.h"
#include "DownloadQueue.h"
#include "DownloadTableViewDelegate.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingRowDelegate.h"
#include "NotificationCenter.h"
#include "OVMediaDownloadTaskDispatcher.h"
#include "OVMediaDownloadTaskDispatcherDelegate.h"
#include "OVMediaDownloadTaskObserver.h"

class DownloadTableView;
class DownloadedPlaylistCounter;
class DownloadingRowController;
class DownloadingViewCtrDelegate;
class MGHoverButton;
class QAction;
class QLabel;
class QMenuBar;
class QMimeData;
class QWidget;

class DownloadingViewCtr : public QObject,
                           public DownloadQueue,
                           public OVMediaDownloadTaskDispatcherDelegate,
                           public OVMediaDownloadTaskObserver,
                           public DownloadingRowDelegate,
                           public DownloadTableViewDelegate,
                           public CMMenuTarget {
  Q_OBJECT
 public:
  // Commands of the context menu and the main menu's "Download" menu (the
  // main menu's items carry the tags 2 to 8 as their QAction data).
  enum MenuCommand : int {
    kMenuPause = 2,
    kMenuResume = 3,
    kMenuPauseAll = 4,
    kMenuResumeAll = 5,
    kMenuRetryAll = 6,
    kMenuDelete = 7,
    kMenuDeleteAll = 8,
    kMenuExpand = 20,
    kMenuCollapse = 21,
    kMenuPriority = 22,
    kMenuCopyUrl = 23,
    kMenuGotoPage = 24,
  };

  // Row heights of the table.
  static constexpr double kPlaylistRowHeight = 117.0;
  static constexpr double kRowHeight = 81.0;

  // Engine preference keys, in the order preferencesDidUpdate sends them.
  static QStringList preferenceKeys();

  // Builds the view, creates the engine's dispatcher and loads the library's
  // unfinished tasks (DataBaseManager's library file).
  explicit DownloadingViewCtr(QObject* parent = nullptr);
  ~DownloadingViewCtr() override;

  // ==== set-up, preferences, adding (DownloadingViewCtr.cpp) ====
  QWidget* view() const { return view_; }
  DownloadTableView* tableView() const { return tableView_; }
  DownloadingViewCtrDelegate* delegate() const { return delegate_; }
  void setDelegate(DownloadingViewCtrDelegate* delegate) { delegate_ = delegate; }
  DownloadedPlaylistCounter* downloadedViewCtrl() const { return downloadedViewCtrl_; }
  void setDownloadedViewCtrl(DownloadedPlaylistCounter* list) { downloadedViewCtrl_ = list; }
  bool isTaskAdd() const { return isTaskAdd_; }
  // The queue's own header (turbo state, Pause All, Resume All) shows while
  // the queue stands alone; a page whose tool bar has the same controls
  // hides it.
  void setHeaderShown(bool shown);

  // The engine's dispatcher, created on first use (with the two tool paths
  // and the preferences).
  OVMediaDownloadTaskDispatcherPtr mediaDownloadDispatcher();
  void setMediaDownloadDispatcher(const OVMediaDownloadTaskDispatcherPtr& dispatcher);
  // The preferences the dispatcher is made with: the tools beside the
  // executable ("download-ffmpeg": the ffmpeg there, else the one on PATH).
  static QVariantMap dispatcherPreference();
  // Sends the six engine preferences from the user defaults, in order.
  void preferencesDidUpdate();
  // The turbo switch of the Download page.
  void setTurboModeState(bool on);

  // DownloadQueue: adds without the options window.
  void addMediaDownloadTask(const QString& url, const QVariantMap& params) override;
  void addMediaDownloadTasks(const QVariantList& items, const QString& from,
                             const QVariantMap& params) override;
  // The add request: settles the content mask (or asks the options window)
  // and hands the address to the engine; the new task, or null when nothing
  // was added.
  OVMediaDownloadTaskPtr addMediaDownloadTask(const QString& url, const QVariantMap& params,
                                              bool isShowOptions);
  // Replaces a download folder that is missing or not writable by the
  // default one (made when missing) and tells the engine.
  void checkDownloadDestPath();
  static QString defaultDownloadFolder();
  static bool isYouTubeURL(const QString& url);

  // ==== user operations, queries, totals (DownloadingViewCtrOperations.cpp) ====
  void pauseAll();
  void resumeAll();
  void clickPauseMenuItem();
  void clickResumeMenuItem();
  void clickRetryAllMenuItem();
  void pauseDownloadArray(const std::vector<DownloadNodePtr>& nodes);
  void resumeDownloadArray(const std::vector<DownloadNodePtr>& nodes);
  void clickDeleteMenuItem();
  void clickDeleteAllMenuItem();
  // Asks first when "AlertWhenDeleteDownloading" is on and a task is busy;
  // then has the engine remove the tasks (their rows go as it reports each).
  void deleteDownloadTask(const QList<OVMediaDownloadTaskPtr>& tasks);
  void clickCopyUrlMenuItem();
  void clickGotoPageMenuItem();
  void clickExpandMenuItem();
  void clickCollapseMenuItem();
  // Moves the selected waiting rows to the front; the engine hears the new
  // order one turn of the event loop later.
  void clickPriorityMenuItem();
  // "DeleteNotification": only for this queue's table.
  void deleteItemWithKeyDown(const platform::Notification& note);
  // At quit: every transfer stops and the engine writes its tasks out (they
  // are back at the next start).
  void closeAllDownloadingTask();

  int tasksCount() const { return int(downloadTaskNodeArray_.size()); }
  bool isAnyTaskDownloading() const;
  bool isAnyTaskRunning() const;
  bool isPauseAllEnabled() const;
  bool isResumeAllEnabled() const;
  // "Total: <downloaded> of <total>, <speed>" over the downloading and
  // paused transfers; "" when there is nothing to count.
  QString downloadingContextDescription() const;

  // ==== nodes, rows, table, menus (DownloadingViewCtrRows.cpp) ====
  const std::vector<DownloadNodePtr>& downloadTaskNodeArray() const {
    return downloadTaskNodeArray_;
  }
  const std::vector<DownloadNodePtr>& displayNodeArray() const { return displayNodeArray_; }
  const std::vector<DownloadNodePtr>& playlistNodeArray() const { return playlistNodeArray_; }
  void addDownloadNodeWithTask(const OVMediaDownloadTaskPtr& task);
  void addPlaylistNode(const DownloadNodePtr& node);
  DownloadNodePtr nodeOfTask(const OVMediaDownloadTaskPtr& task) const;
  // Rebuilds the rows from the nodes (playlists folded under their head).
  void refreshDownloadingItem();
  void updateUi();
  // The dock tile badge: the unfinished tasks and their share done.
  void updateDockIconProgress();
  // Pause All / Resume All follow the tasks' states.
  void updateHeaderButtons();
  // Gives the node its row (once) and makes the row and the queue observers
  // of the task.
  void initDLoadingItemViewCtrWithDownloadNode(const DownloadNodePtr& node);
  static std::shared_ptr<DownloadingRowController> rowOf(const DownloadNodePtr& node);
  int numberOfRows() const { return int(displayNodeArray_.size()); }
  double heightOfRow(int row) const;
  QList<int> selectedRowIndexes() const;
  std::vector<DownloadNodePtr> selectedNodes() const;
  void selectRowIndexes(const QList<int>& rows);
  void scrollToLastRow();
  QWidget* introduceView() const { return introduceView_; }
  DownloadingActionViewCtrl* actionView() const { return downloadingActionViewCtrl_; }

  // The context menu (installed in the table only while the queue has tasks).
  std::shared_ptr<CMMenu> contextMenu() const { return menutableView_; }
  CMMenuItemPtr menuItemWithCommand(int command) const;
  // Whether a command may run now.
  bool validateMenuItem1(int command) const;
  void performMenuCommand(int command);
  std::optional<bool> validateCMMenuItem(CMMenuItem* item) override;
  void onCMMenuItemPerformAction(CMMenuItem* item) override;
  // Wires the items of the main menu's third menu when it is "Download".
  void setupMainMenu(QMenuBar* menuBar);

  // Drops: http and https addresses only, never while a modal window runs.
  bool isAcceptableDrop(const QMimeData* data) const;
  // Posts "DragURLToMainApp" (object: the data; user info "URLs": the
  // addresses) for an acceptable drop; false otherwise.
  bool performDrop(const QMimeData* data);

  // DownloadTableViewDelegate: the hover action strip follows the pointer.
  void tableMouseEntered(DownloadTableView* table, const QPoint& pos) override;
  void tableMouseMoved(DownloadTableView* table, const QPoint& pos) override;
  void tableMouseExited(DownloadTableView* table) override;
  void removeActionView();

  // DownloadingRowDelegate.
  void downloadingTaskWillDelete(const DownloadNodePtr& node) override;
  void downloadingTaskWillPausePlaylist(const DownloadNodePtr& node) override;
  void downloadingTaskWillResumePlaylist(const DownloadNodePtr& node) override;

  // ==== the engine's reports (DownloadingViewCtrEngine.cpp) ====
  void mediaDownloadTaskDidAdded(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadTasksDidAdd(const QList<OVMediaDownloadTaskPtr>& tasks) override;
  void mediaDownloadTaskDidLoad(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadTaskWillbeRemoved(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override;
  bool isPlaylistCouldAnalyst(const QString& url, const QVariantMap& params) override;
  void vevedorudUpdateDidComplete2(const QVariantMap& info) override;

  void mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override;
  void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override;
  void mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) override;

  // Tasks restored from the library since the start of the process.
  static int loadedTaskCount();

  // ==== relaunch after the engine updated itself (DownloadingViewCtrRelaunch.cpp) ====
  // Asks; on "Relaunch Now" pauses every task, starts the relaunch tool and
  // quits once it runs. When the tool cannot be started the user is told
  // and the paused transfers go on.
  void relaunchAfterUpdate();
  // Copies the tool to the temporary folder and starts it detached with
  // the application's path, a new empty staging folder, the bundle
  // identifier and "YES"; true once the tool runs. error says why not.
  bool startRelaunchTool(QString* error);
  // The tool that is copied: "relaunch" beside the executable unless set.
  QString relaunchToolPath() const;
  void setRelaunchToolPath(const QString& path) { relaunchToolPath_ = path; }
  // What quits the application once the tool runs (QCoreApplication::quit
  // unless set).
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
  // The tool's process id and arguments of the last start (0 / empty before).
  qint64 relaunchProcessId() const { return relaunchPid_; }
  QStringList relaunchArguments() const { return relaunchArguments_; }
  // Whether process pid runs (has not ended) with these arguments last on
  // its command line, as the tool started with them does. The process is
  // held by a pidfd while its command line is read, so a process that got
  // the number after the tool ended is never taken for it. A process still
  // in its exec (no command line yet) is waited for, a few seconds at most.
  static bool relaunchToolRuns(qint64 pid, const QStringList& arguments);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildView();
  void buildMenus();
  void layoutHeader();
  void showIntroduceView(bool show);
  void updateTurboIndicator();
  QRect parentRect() const;
  QWidget* parentWindow() const;
  bool isBlockedByModal() const;
  void removeNode(const DownloadNodePtr& node);
  // One rebuild of the rows at the next turn of the event loop, however
  // often it is asked for before.
  void scheduleRefresh();
  void detachNodeObservers(const DownloadNodePtr& node);
  QList<OVMediaDownloadTaskPtr> tasksOfNodes(const std::vector<DownloadNodePtr>& nodes,
                                             bool wholeCollapsedPlaylist) const;
  void failedDownloadLog(const OVMediaDownloadTaskPtr& task);

  QPointer<QWidget> view_;
  QWidget* header_ = nullptr;
  MGHoverButton* pauseAllButton_ = nullptr;
  MGHoverButton* resumeAllButton_ = nullptr;
  DownloadTableView* tableView_ = nullptr;
  QPointer<QWidget> viewport_;  // the table's, where drops land
  QLabel* turboImageView_ = nullptr;
  QLabel* turboTextField_ = nullptr;
  std::shared_ptr<CMMenu> menutableView_;
  QList<QAction*> mainMenuActions_;
  DownloadingViewCtrDelegate* delegate_ = nullptr;
  DownloadedPlaylistCounter* downloadedViewCtrl_ = nullptr;
  std::vector<DownloadNodePtr> downloadTaskNodeArray_;
  std::vector<DownloadNodePtr> displayNodeArray_;
  std::vector<DownloadNodePtr> playlistNodeArray_;
  QHash<const OVMediaDownloadTask*, DownloadNodePtr> nodeByTask_;
  bool refreshScheduled_ = false;
  QWidget* introduceView_ = nullptr;
  OVMediaDownloadTaskDispatcherPtr mediaDownloadDispatcher_;
  QPointer<DownloadingActionViewCtrl> downloadingActionViewCtrl_;
  bool isTaskAdd_ = false;

  QString relaunchToolPath_;
  std::function<void()> quitHandler_;
  qint64 relaunchPid_ = 0;
  QStringList relaunchArguments_;
};
