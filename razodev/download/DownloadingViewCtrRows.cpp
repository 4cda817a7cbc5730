// The queue's nodes and rows: filing tasks under their playlists, building
// the table's rows, the context menu and the main menu, drops and the hover
// action strip.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "Bundle.h"
#include "DownloadCell.h"
#include "DownloadTableView.h"
#include "DownloadedPlaylistCounter.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingRowController.h"
#include "DownloadingRowFactory.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "DownloadingViewCtrDelegate.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "NotificationCenter.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

int stateOf(const DownloadNodePtr& node) {
  const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
  return task ? task->downloadStatus() : -1;
}

bool isHttpUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QStringList dropAddresses(const QMimeData* data) {
  QStringList out;
  if (!data) return out;
  for (const QUrl& url : data->urls())
    if (isHttpUrl(url)) out << url.toString();
  if (out.isEmpty() && data->hasText()) {
    const QUrl url(data->text().trimmed(), QUrl::StrictMode);
    if (isHttpUrl(url)) out << url.toString();
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- nodes

void DownloadingViewCtr::addDownloadNodeWithTask(const OVMediaDownloadTaskPtr& task) {
  if (!task || nodeOfTask(task)) return;
  const DownloadNodePtr node = DownloadingTaskNodeData::nodeForTask(task);
  // The queue hears every task from the start (its failures are logged
  // whether or not its row was ever shown).
  task->addObserver(this);
  if (!node->playlistName().isEmpty()) addPlaylistNode(node);
  downloadTaskNodeArray_.push_back(node);
  nodeByTask_.insert(task.get(), node);
}

void DownloadingViewCtr::addPlaylistNode(const DownloadNodePtr& node) {
  if (!node) return;
  for (const DownloadNodePtr& parent : playlistNodeArray_) {
    if (parent->playlistID() == node->playlistID()) {
      parent->addChildrenNode(node);
      return;
    }
  }
  const DownloadNodePtr parent =
      DownloadNode::initWithData(nullptr, node->playlistName(), node->playlistID());
  playlistNodeArray_.push_back(parent);
  parent->addChildrenNode(node);
}

DownloadNodePtr DownloadingViewCtr::nodeOfTask(const OVMediaDownloadTaskPtr& task) const {
  return task ? nodeByTask_.value(task.get()) : nullptr;
}

void DownloadingViewCtr::detachNodeObservers(const DownloadNodePtr& node) {
  const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
  if (!task) return;
  if (const auto row = rowOf(node)) task->removeObserver(row.get());
  task->removeObserver(this);
  if (auto data = std::dynamic_pointer_cast<DownloadingTaskNodeData>(node->downloadData()))
    data->detachNode();
}

void DownloadingViewCtr::removeNode(const DownloadNodePtr& node) {
  if (!node) return;
  if (const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node))
    nodeByTask_.remove(task.get());
  detachNodeObservers(node);
  if (const auto row = rowOf(node)) {
    // The shared strip is the queue's: it leaves the row before the row goes.
    if (downloadingActionViewCtrl_ && row->view() &&
        downloadingActionViewCtrl_->parentWidget() == row->view())
      removeActionView();
  }
  if (const DownloadNodePtr parent = node->parentNode()) {
    parent->removeChildrenNode(node);
    auto& shown = parent->displayNodeArray();
    shown.erase(std::remove(shown.begin(), shown.end(), node), shown.end());
    if (parent->childrenNode().empty())
      playlistNodeArray_.erase(
          std::remove(playlistNodeArray_.begin(), playlistNodeArray_.end(), parent),
          playlistNodeArray_.end());
  }
  downloadTaskNodeArray_.erase(
      std::remove(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(), node),
      downloadTaskNodeArray_.end());
}

// ---------------------------------------------------------------- rows

std::shared_ptr<DownloadingRowController> DownloadingViewCtr::rowOf(const DownloadNodePtr& node) {
  return node ? std::dynamic_pointer_cast<DownloadingRowController>(node->downloadViewCtrl())
              : nullptr;
}

void DownloadingViewCtr::initDLoadingItemViewCtrWithDownloadNode(const DownloadNodePtr& node) {
  if (!node || node->downloadViewCtrl()) return;
  const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
  if (!task) return;
  const std::shared_ptr<DownloadingRowController> row = DownloadingRowFactory::createRow(node);
  if (!row) return;
  // The row hears the task first, then the queue.
  task->removeObserver(this);
  task->addObserver(row.get());
  task->addObserver(this);
  node->setDownloadViewCtrl(row);
  row->setDelegate(this);
}

double DownloadingViewCtr::heightOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return kRowHeight;
  return displayNodeArray_[size_t(row)]->isPlaylistNode() ? kPlaylistRowHeight : kRowHeight;
}

void DownloadingViewCtr::scheduleRefresh() {
  if (refreshScheduled_) return;
  refreshScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!refreshScheduled_) return;
    updateUi();
  });
}

void DownloadingViewCtr::refreshDownloadingItem() {
  refreshScheduled_ = false;
  if (!tableView_) return;
  const bool hasTasks = !downloadTaskNodeArray_.empty();
  showIntroduceView(!hasTasks);
  tableView_->setCmMenu(hasTasks ? menutableView_ : nullptr);

  const std::vector<DownloadNodePtr> selected = selectedNodes();
  const std::vector<DownloadNodePtr> oldRows = std::move(displayNodeArray_);
  displayNodeArray_.clear();

  for (const DownloadNodePtr& parent : playlistNodeArray_) {
    parent->displayNodeArray() = parent->childrenNode();
    for (const DownloadNodePtr& child : parent->childrenNode()) child->setIsPlaylistNode(false);
    if (!parent->childrenNode().empty()) parent->childrenNode().front()->setIsPlaylistNode(true);
  }
  for (const DownloadNodePtr& node : downloadTaskNodeArray_)
    if (!node->parentNode() || node->isPlaylistNode()) displayNodeArray_.push_back(node);
  for (const DownloadNodePtr& parent : playlistNodeArray_) {
    auto& shown = parent->displayNodeArray();
    if (shown.empty()) continue;
    const DownloadNodePtr head = shown.front();
    shown.erase(shown.begin());
    if (!parent->isExtend() || shown.empty()) continue;
    auto at = std::find(displayNodeArray_.begin(), displayNodeArray_.end(), head);
    if (at == displayNodeArray_.end()) continue;
    displayNodeArray_.insert(at + 1, shown.begin(), shown.end());
  }

  // The row views leave the table's cells before the rows change (a cell
  // that goes takes the view inside it along); they are placed again below.
  for (int r = 0; r < tableView_->rowCount(); ++r)
    if (DownloadCell* cell = tableView_->cellAt(r)) cell->setCellView(nullptr);
  (void)oldRows;

  const int count = numberOfRows();
  tableView_->setNumberOfRows(count);
  for (int r = 0; r < count; ++r) {
    const DownloadNodePtr& node = displayNodeArray_[size_t(r)];
    initDLoadingItemViewCtrWithDownloadNode(node);
    const auto row = rowOf(node);
    if (!row) continue;
    row->displayWithDownloadNode(node);
    if (node->isPlaylistNode()) {
      row->setFinishCount(
          downloadedViewCtrl_ ? downloadedViewCtrl_->getPlaylistCountByID(node->playlistID()) : 0);
      row->setDisplayWithPlaylistNode();
    }
    tableView_->setRowView(r, row->view(), int(heightOfRow(r)));
  }

  QList<int> reselect;
  for (int r = 0; r < count; ++r)
    if (std::find(selected.begin(), selected.end(), displayNodeArray_[size_t(r)]) != selected.end())
      reselect << r;
  selectRowIndexes(reselect);

  if (delegate_) delegate_->downloadItemCountDidChanged();
}

void DownloadingViewCtr::updateUi() {
  refreshDownloadingItem();
  updateHeaderButtons();
  updateDockIconProgress();
}

void DownloadingViewCtr::updateHeaderButtons() {
  pauseAllButton_->setEnabled(isPauseAllEnabled());
  resumeAllButton_->setEnabled(isResumeAllEnabled());
}

QList<int> DownloadingViewCtr::selectedRowIndexes() const {
  QList<int> rows;
  if (!tableView_) return rows;
  for (const QModelIndex& index : tableView_->selectionModel()->selectedRows())
    if (index.row() >= 0 && index.row() < numberOfRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<DownloadNodePtr> DownloadingViewCtr::selectedNodes() const {
  std::vector<DownloadNodePtr> nodes;
  for (int r : selectedRowIndexes()) nodes.push_back(displayNodeArray_[size_t(r)]);
  return nodes;
}

void DownloadingViewCtr::selectRowIndexes(const QList<int>& rows) {
  if (!tableView_) return;
  QItemSelection selection;
  for (int r : rows) {
    if (r < 0 || r >= tableView_->rowCount()) continue;
    const QModelIndex index = tableView_->model()->index(r, 0);
    selection.select(index, index);
  }
  tableView_->selectionModel()->select(
      selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DownloadingViewCtr::scrollToLastRow() {
  if (tableView_ && tableView_->rowCount() > 0)
    tableView_->scrollTo(tableView_->model()->index(tableView_->rowCount() - 1, 0));
}

// ---------------------------------------------------------------- menus

void DownloadingViewCtr::buildMenus() {
  menutableView_ = std::make_shared<CMMenu>();
  const std::pair<const char*, int> items[] = {
      {"Pause", kMenuPause},
      {"Resume", kMenuResume},
      {nullptr, 0},
      {"Delete", kMenuDelete},
      {"Delete All", kMenuDeleteAll},
      {nullptr, 0},
      {"Expand Playlist", kMenuExpand},
      {"Collapse Playlist", kMenuCollapse},
      {nullptr, 0},
      {"Download in Priority", kMenuPriority},
      {"Copy URL", kMenuCopyUrl},
      {"Go to Source Page", kMenuGotoPage},
  };
  for (const auto& [title, tag] : items) {
    if (!title)
      menutableView_->addSeparator();
    else
      menutableView_->addItemWithTitleTag(localized(title), tag);
  }
  menutableView_->setOwner(this);
  tableView_->setCmMenu(nullptr);
}

CMMenuItemPtr DownloadingViewCtr::menuItemWithCommand(int command) const {
  return menutableView_ ? menutableView_->itemWithTag(command) : nullptr;
}

bool DownloadingViewCtr::validateMenuItem1(int command) const {
  if (isBlockedByModal() || downloadTaskNodeArray_.empty()) return false;
  // Only while the queue's view is placed in a page.
  if (!view_ || !view_->parentWidget()) return false;
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  const auto anySelected = [&](const std::function<bool(const DownloadNodePtr&)>& test) {
    return std::any_of(selected.begin(), selected.end(), test);
  };
  switch (command) {
    case kMenuDeleteAll:
      return true;
    case kMenuDelete:
      return !selected.empty();
    case kMenuPauseAll:
      return isPauseAllEnabled();
    case kMenuResumeAll:
      return isResumeAllEnabled();
    case kMenuRetryAll:
      return std::any_of(downloadTaskNodeArray_.begin(), downloadTaskNodeArray_.end(),
                         [](const DownloadNodePtr& n) {
                           const int s = stateOf(n);
                           return s == 3 || s == 7;
                         });
    case kMenuCopyUrl:
    case kMenuGotoPage:
      return selected.size() == 1;
    case kMenuPause:
      return anySelected([](const DownloadNodePtr& n) {
        const int s = stateOf(n);
        return s == 0 || s == 1 || s == 4 || s == 5;
      });
    case kMenuResume:
      return anySelected([](const DownloadNodePtr& n) {
        const int s = stateOf(n);
        return s == 2 || s == 6;
      });
    case kMenuExpand:
      return anySelected([](const DownloadNodePtr& n) {
        const DownloadNodePtr parent = n->parentNode();
        return n->isPlaylistNode() && parent && !parent->isExtend();
      });
    case kMenuCollapse:
      return anySelected([](const DownloadNodePtr& n) {
        const DownloadNodePtr parent = n->parentNode();
        return parent && parent->isExtend();
      });
    case kMenuPriority:
      return !selected.empty() &&
             std::all_of(selected.begin(), selected.end(), [](const DownloadNodePtr& n) {
               const int s = stateOf(n);
               return s == 0 || s == 4;
             });
    default:
      return false;
  }
}

void DownloadingViewCtr::performMenuCommand(int command) {
  switch (command) {
    case kMenuPause:
      clickPauseMenuItem();
      break;
    case kMenuResume:
      clickResumeMenuItem();
      break;
    case kMenuPauseAll:
      pauseAll();
      break;
    case kMenuResumeAll:
      resumeAll();
      break;
    case kMenuRetryAll:
      clickRetryAllMenuItem();
      break;
    case kMenuDelete:
      clickDeleteMenuItem();
      break;
    case kMenuDeleteAll:
      clickDeleteAllMenuItem();
      break;
    case kMenuExpand:
      clickExpandMenuItem();
      break;
    case kMenuCollapse:
      clickCollapseMenuItem();
      break;
    case kMenuPriority:
      clickPriorityMenuItem();
      break;
    case kMenuCopyUrl:
      clickCopyUrlMenuItem();
      break;
    case kMenuGotoPage:
      clickGotoPageMenuItem();
      break;
    default:
      break;
  }
}

std::optional<bool> DownloadingViewCtr::validateCMMenuItem(CMMenuItem* item) {
  if (!item || item->isSeparatorItem()) return std::nullopt;
  return validateMenuItem1(item->tag());
}

void DownloadingViewCtr::onCMMenuItemPerformAction(CMMenuItem* item) {
  if (item && validateMenuItem1(item->tag())) performMenuCommand(item->tag());
}

void DownloadingViewCtr::setupMainMenu(QMenuBar* menuBar) {
  if (!menuBar) return;
  const QList<QAction*> top = menuBar->actions();
  if (top.size() < 3) return;
  QMenu* menu = top.at(2)->menu();
  if (!menu || menu->title().remove(QLatin1Char('&')) != localized("Download")) return;
  for (QAction* action : menu->actions()) {
    bool ok = false;
    const int tag = action->data().toInt(&ok);
    if (!ok || tag < kMenuPause || tag > kMenuDeleteAll) continue;
    mainMenuActions_ << action;
    connect(action, &QAction::triggered, this, [this, tag] {
      if (validateMenuItem1(tag)) performMenuCommand(tag);
    });
  }
  connect(menu, &QMenu::aboutToShow, this, [this] {
    for (QAction* action : std::as_const(mainMenuActions_))
      if (action) action->setEnabled(validateMenuItem1(action->data().toInt()));
  });
}

// ---------------------------------------------------------------- drops

bool DownloadingViewCtr::isAcceptableDrop(const QMimeData* data) const {
  if (!data || isBlockedByModal()) return false;
  return !dropAddresses(data).isEmpty();
}

bool DownloadingViewCtr::performDrop(const QMimeData* data) {
  if (!isAcceptableDrop(data)) return false;
  QVariantMap info;
  info.insert(QStringLiteral("URLs"), dropAddresses(data));
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("DragURLToMainApp"),
      QVariant::fromValue(static_cast<QObject*>(const_cast<QMimeData*>(data))), info);
  return true;
}

// ---------------------------------------------------------------- hover

void DownloadingViewCtr::tableMouseEntered(DownloadTableView* table, const QPoint& pos) {
  tableMouseMoved(table, pos);
}

void DownloadingViewCtr::tableMouseMoved(DownloadTableView* table, const QPoint& pos) {
  if (table != tableView_) return;
  const int r = tableView_->rowAt(pos.y());
  if (r < 0 || r >= numberOfRows()) {
    removeActionView();
    return;
  }
  const auto row = rowOf(displayNodeArray_[size_t(r)]);
  if (!row || !row->view() || !downloadingActionViewCtrl_) {
    removeActionView();
    return;
  }
  if (downloadingActionViewCtrl_->parentWidget() != row->view())
    row->addActionView(downloadingActionViewCtrl_);
}

void DownloadingViewCtr::tableMouseExited(DownloadTableView* table) {
  if (table == tableView_) removeActionView();
}

void DownloadingViewCtr::removeActionView() {
  if (!downloadingActionViewCtrl_) return;
  downloadingActionViewCtrl_->hide();
  downloadingActionViewCtrl_->setParent(nullptr);
  downloadingActionViewCtrl_->setDelegate(nullptr);
}
