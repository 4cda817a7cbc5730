// The queue's user operations: pause, resume, retry, delete, priority, the
// clipboard and the page; its queries and the totals line.

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "Bundle.h"
#include "DownloadTableView.h"
#include "DownloadingRowController.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "QuitCheckDialogboxController.h"
#include "UserDefaults.h"
#include "Workspace.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

int stateOf(const DownloadNodePtr& node) {
  const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
  return task ? task->downloadStatus() : -1;
}

bool isPausable(int state) { return state == 0 || state == 1 || state == 4 || state == 5; }
bool isResumable(int state) { return state == 2 || state == 6; }
bool isWaiting(int state) { return state == 0 || state == 4; }
bool isBusy(int state) {
  return state == 1 || state == 4 || state == 5 || state == 6 || state == 8;
}
bool isDownloadingState(int state) { return state == 5 || state == 6; }

// Presses a row's button when the user could press it.
void press(QAbstractButton* button) {
  if (button && button->isEnabled() && !button->isHidden()) button->click();
}

void appendUnique(QList<OVMediaDownloadTaskPtr>& list, const OVMediaDownloadTaskPtr& task) {
  if (task && !list.contains(task)) list.append(task);
}

// "%@" placeholders filled in order.
QString withArguments(QString format, const QStringList& args) {
  for (const QString& arg : args) {
    const qsizetype at = format.indexOf(QLatin1String("%@"));
    if (at < 0) break;
    format.replace(at, 2, arg);
  }
  return format;
}

}  // namespace

// ---------------------------------------------------------------- all tasks

void DownloadingViewCtr::pauseAll() {
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->pauseTasks({});
  pauseAllButton_->setEnabled(false);
}

void DownloadingViewCtr::resumeAll() {
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->restartTasks({});
}

void DownloadingViewCtr::clickRetryAllMenuItem() {
  const std::vector<DownloadNodePtr> nodes = downloadTaskNodeArray_;
  for (const DownloadNodePtr& node : nodes) {
    if (stateOf(node) == 2) continue;
    initDLoadingItemViewCtrWithDownloadNode(node);
    if (const auto row = rowOf(node)) press(row->retryButton());
  }
}

// ---------------------------------------------------------------- selection

void DownloadingViewCtr::clickPauseMenuItem() {
  for (const DownloadNodePtr& node : selectedNodes()) {
    const auto row = rowOf(node);
    if (!row) continue;
    press(row->stopButton());
    press(row->pauseButton());
  }
}

void DownloadingViewCtr::clickResumeMenuItem() {
  for (const DownloadNodePtr& node : selectedNodes()) {
    const auto row = rowOf(node);
    if (!row) continue;
    press(row->resumeButton());
    if (stateOf(node) == 2) press(row->retryButton());
  }
}

QList<OVMediaDownloadTaskPtr> DownloadingViewCtr::tasksOfNodes(
    const std::vector<DownloadNodePtr>& nodes, bool wholeCollapsedPlaylist) const {
  QList<OVMediaDownloadTaskPtr> tasks;
  for (const DownloadNodePtr& node : nodes) {
    appendUnique(tasks, DownloadingTaskNodeData::taskOf(node));
    if (!wholeCollapsedPlaylist) continue;
    const DownloadNodePtr parent = node->parentNode();
    // A closed playlist shows only its head: the head stands for all of it.
    if (parent && node->isPlaylistNode() && !parent->displayNodeArray().empty() &&
        !parent->isExtend())
      for (const DownloadNodePtr& child : parent->displayNodeArray())
        appendUnique(tasks, DownloadingTaskNodeData::taskOf(child));
  }
  return tasks;
}

void DownloadingViewCtr::pauseDownloadArray(const std::vector<DownloadNodePtr>& nodes) {
  const QList<OVMediaDownloadTaskPtr> tasks = tasksOfNodes(nodes, true);
  // An empty list would mean every task of the engine.
  if (tasks.isEmpty()) return;
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->pauseTasks(tasks);
}

void DownloadingViewCtr::resumeDownloadArray(const std::vector<DownloadNodePtr>& nodes) {
  const QList<OVMediaDownloadTaskPtr> tasks = tasksOfNodes(nodes, true);
  if (tasks.isEmpty()) return;
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->restartTasks(tasks);
}

void DownloadingViewCtr::downloadingTaskWillPausePlaylist(const DownloadNodePtr& node) {
  if (node) pauseDownloadArray({node});
}

void DownloadingViewCtr::downloadingTaskWillResumePlaylist(const DownloadNodePtr& node) {
  if (node) resumeDownloadArray({node});
}

// ---------------------------------------------------------------- delete

void DownloadingViewCtr::clickDeleteMenuItem() {
  deleteDownloadTask(tasksOfNodes(selectedNodes(), true));
}

void DownloadingViewCtr::downloadingTaskWillDelete(const DownloadNodePtr& node) {
  if (!node) return;
  QList<OVMediaDownloadTaskPtr> tasks;
  const DownloadNodePtr parent = node->parentNode();
  if (parent && node->isPlaylistNode()) {
    for (const DownloadNodePtr& child : parent->childrenNode())
      appendUnique(tasks, DownloadingTaskNodeData::taskOf(child));
  } else {
    appendUnique(tasks, DownloadingTaskNodeData::taskOf(node));
  }
  deleteDownloadTask(tasks);
}

void DownloadingViewCtr::deleteDownloadTask(const QList<OVMediaDownloadTaskPtr>& tasks) {
  // Nothing to delete: an empty list would ask the engine to remove all.
  if (tasks.isEmpty()) return;
  if (platform::UserDefaults::standard().boolForKey(QStringLiteral("AlertWhenDeleteDownloading"))) {
    const bool busy = std::any_of(tasks.begin(), tasks.end(), [](const OVMediaDownloadTaskPtr& t) {
      return t && isBusy(t->downloadStatus());
    });
    if (busy) {
      QuitCheckDialogboxController dialog(parentWindow());
      if (dialog.runModalForType(selectedRowIndexes().size() > 1 ? 1 : 0) != 0) return;
    }
  }
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->removeTasks(tasks);
  refreshDownloadingItem();
}

void DownloadingViewCtr::clickDeleteAllMenuItem() {
  if (downloadTaskNodeArray_.empty()) return;
  if (platform::UserDefaults::standard().boolForKey(
          QStringLiteral("AlertWhenDeleteAllDownloading"))) {
    const bool busy = std::any_of(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(),
                                  [](const DownloadNodePtr& n) { return isBusy(stateOf(n)); });
    if (busy) {
      QuitCheckDialogboxController dialog(parentWindow());
      if (dialog.runModalForType(2) != 0) return;
    }
  }
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->removeTasks({});
  refreshDownloadingItem();
}

void DownloadingViewCtr::deleteItemWithKeyDown(const platform::Notification& note) {
  if (note.object.value<QObject*>() == tableView_) {
    clickDeleteMenuItem();
    return;
  }
  QApplication::beep();
}

// ---------------------------------------------------------------- one row

void DownloadingViewCtr::clickCopyUrlMenuItem() {
  const std::vector<DownloadNodePtr> nodes = selectedNodes();
  if (nodes.empty()) return;
  if (const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(nodes.front()))
    QApplication::clipboard()->setText(task->pageUrl());
}

void DownloadingViewCtr::clickGotoPageMenuItem() {
  const std::vector<DownloadNodePtr> nodes = selectedNodes();
  if (nodes.empty()) return;
  const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(nodes.front());
  if (!task) return;
  const QString page = task->pageUrl();
  QUrl url(page, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty())
    url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(page, "!#$&'()*+,/:;=?@[]~%")),
               QUrl::TolerantMode);
  if (!platform::Workspace::openURL(url))
    IM_Logger::share().info(QStringLiteral("clickGotoPageMenuItem: cannot open %1").arg(page));
}

void DownloadingViewCtr::clickExpandMenuItem() {
  for (const DownloadNodePtr& node : selectedNodes()) {
    if (node->playlistName().isEmpty()) continue;
    if (const DownloadNodePtr parent = node->parentNode()) parent->setIsExtend(true);
  }
  refreshDownloadingItem();
}

void DownloadingViewCtr::clickCollapseMenuItem() {
  for (const DownloadNodePtr& node : selectedNodes())
    if (const DownloadNodePtr parent = node->parentNode()) parent->setIsExtend(false);
  refreshDownloadingItem();
}

void DownloadingViewCtr::clickPriorityMenuItem() {
  std::vector<DownloadNodePtr> moved;
  for (const DownloadNodePtr& node : selectedNodes())
    if (isWaiting(stateOf(node))) moved.push_back(node);
  if (moved.empty()) return;
  std::vector<DownloadNodePtr> order = moved;
  for (const DownloadNodePtr& node : downloadTaskNodeArray_)
    if (std::find(moved.begin(), moved.end(), node) == moved.end()) order.push_back(node);
  downloadTaskNodeArray_ = std::move(order);
  // The engine hears the new order one turn of the event loop later.
  QPointer<DownloadingViewCtr> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    QList<OVMediaDownloadTaskPtr> tasks;
    for (const DownloadNodePtr& node : self->downloadTaskNodeArray_)
      appendUnique(tasks, DownloadingTaskNodeData::taskOf(node));
    if (const OVMediaDownloadTaskDispatcherPtr dispatcher = self->mediaDownloadDispatcher())
      if (!tasks.isEmpty()) dispatcher->rearrange(tasks);
  });
  refreshDownloadingItem();
}

void DownloadingViewCtr::closeAllDownloadingTask() {
  if (!mediaDownloadDispatcher_) return;
  IM_Logger::share().info(
      "DownloadingViewCtr: the application quits; the downloads stop and are kept");
  mediaDownloadDispatcher_->cancelAllTasks();
  mediaDownloadDispatcher_->synchronize();
}

// ---------------------------------------------------------------- queries

bool DownloadingViewCtr::isAnyTaskDownloading() const {
  return std::any_of(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(),
                     [](const DownloadNodePtr& n) { return isDownloadingState(stateOf(n)); });
}

bool DownloadingViewCtr::isAnyTaskRunning() const {
  return std::any_of(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(),
                     [](const DownloadNodePtr& n) {
                       const int s = stateOf(n);
                       return s == 1 || s == 5;
                     });
}

bool DownloadingViewCtr::isPauseAllEnabled() const {
  for (const DownloadNodePtr& node : downloadTaskNodeArray_) {
    if (const auto row = rowOf(node)) {
      if (row->pauseButton()->isEnabled() || row->stopButton()->isEnabled()) return true;
    } else if (isPausable(stateOf(node))) {
      // A row not made yet (a closed playlist's child) would show them.
      return true;
    }
  }
  return false;
}

bool DownloadingViewCtr::isResumeAllEnabled() const {
  return std::any_of(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(),
                     [](const DownloadNodePtr& n) { return isResumable(stateOf(n)); });
}

QString DownloadingViewCtr::downloadingContextDescription() const {
  qint64 downloaded = 0, total = 0, speed = 0;
  for (const DownloadNodePtr& node : downloadTaskNodeArray_) {
    const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
    if (!task || !isDownloadingState(task->downloadStatus())) continue;
    downloaded += task->downloadedSize();
    total += task->mediaSize();
    speed += task->downloadSpeed();
  }
  const QString totalText = GolobFun::convertSizeToString(total);
  if (totalText == localized("0 MB")) return QString();
  return withArguments(localized("Total: %@ of %@, %@"), {GolobFun::convertSizeToString(downloaded),
                                                          totalText, GolobFun::speed(speed)});
}
