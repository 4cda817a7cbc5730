// The commands on the rows of the finished list: the context menu and its
// enabling rules, delete, rename, play, reveal, copy and open the page
// address, clear entries whose files are gone, expand and collapse, the row
// buttons' pop-ups and the hand-over to the other pages.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>

#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "DataBaseManager.h"
#include "DeleteModalWindowCtr.h"
#include "DownloadTableView.h"
#include "DownloadedItemViewCtrl.h"
#include "DownloadedViewCtrl.h"
#include "DownloadedViewCtrlDelegate.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MTArrowPopView.h"
#include "MediaPlayerItem.h"
#include "MediaPlayerWinCtrl.h"
#include "NotificationCenter.h"
#include "PageHandOver.h"
#include "SuggestionWindow.h"
#include "UserDefaults.h"
#include "VDFileNames.h"
#include "Workspace.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// A file whose conversion waits or runs may not be renamed or deleted.
bool isBusy(const DownloadedItemPtr& item) {
  // A node without an item counts as not busy, so callers can pass downloadItem() straight in
  // without a null test of their own.
  if (!item) return false;
  const quint32 t = item->taskStatus();
  return t == DownloadedItem::kTaskWaiting || t == DownloadedItem::kTaskConverting;
}

// QFileInfo::exists follows symbolic links, so a link whose target is gone counts as missing here.
// An empty path is missing too.
bool fileThere(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

constexpr const char* kAddToBurnNotification = "AddToBurnNotification";
constexpr const char* kAddToTransferNotification = "AddToTransferNotification";

}  // namespace

// ==== the context menu =========================================================================

void DownloadedViewCtrl::setMenuLocalized() {
  // Each call builds a new menu and replaces the old one. The items carry just a title and a tag;
  // the tag is the command number that validateCommand and performCommand switch on.
  menu_ = std::make_shared<CMMenu>();
  const std::pair<const char*, int> items[] = {
      {"Show in Finder", kMenuShowInFinder},
      {"Rename", kMenuRename},
      {"Play", kMenuPlay},
      {nullptr, 0},
      {"Delete", kMenuDelete},
      {"Delete All", kMenuDeleteAll},
      {"Clear Invalid Files", kMenuCollate},
      {nullptr, 0},
      {"Expand Playlist", kMenuExpand},
      {"Collapse Playlist", kMenuCollapse},
      {nullptr, 0},
      {"Copy URL", kMenuCopyURL},
      {"Go to Source Page", kMenuGotoSource},
      {nullptr, 0},
      {"Add to Convert List", kMenuAddToConvert},
      {"Add to Edit List", kMenuAddToEdit},
      {nullptr, 0},
  };
  for (const auto& [title, tag] : items) {
    // A null title in the table stands for a separator, and its tag is ignored.
    if (!title)
      menu_->addSeparator();
    else
      menu_->addItemWithTitleTag(localized(title), tag);
  }
  auto sortMenu = std::make_shared<CMMenu>(localized("Sort by"));
  const std::pair<const char*, int> sortItems[] = {
      {"Name", kMenuSortName},       {"Date", kMenuSortDate},         {"Length", kMenuSortLength},
      {"Size", kMenuSortSize},       {"Site", kMenuSortSite},         {nullptr, 0},
      {"Ascending", kMenuAscending}, {"Descending", kMenuDescending},
  };
  for (const auto& [title, tag] : sortItems) {
    if (!title)
      sortMenu->addSeparator();
    else
      sortMenu->addItemWithTitleTag(localized(title), tag);
  }
  sortMenu->setOwner(this);
  const CMMenuItemPtr sortBy = menu_->addItemWithTitleTag(localized("Sort by"), kMenuSortBy);
  sortBy->setSubmenu(sortMenu);
  menu_->setOwner(this);
  menu_->setDelegate(this);
  // This has to come after the submenu is attached: updateSortChecks finds the submenu through the
  // kMenuSortBy item and returns without setting a mark if it is not there.
  updateSortChecks();
}

// Brings the check marks in line with getSortDescriptor: one mark among the keys and one among the
// two directions. It does nothing before the menu is built.
void DownloadedViewCtrl::updateSortChecks() {
  if (!menu_) return;
  const CMMenuItemPtr sortBy = menu_->itemWithTag(kMenuSortBy);
  const CMMenuPtr sub = sortBy ? sortBy->submenu() : nullptr;
  if (!sub) return;
  const SortDescriptor d = getSortDescriptor();
  // The sort tags must run without gaps and in the order of SortKey, because the distance from
  // kMenuSortName is compared with the key's number: for a key of value 2 the item with tag
  // kMenuSortName + 2 gets the mark. performCommand relies on the same order when it turns a tag
  // back into a key.
  for (int tag = kMenuSortName; tag <= kMenuSortSite; ++tag)
    if (const CMMenuItemPtr item = sub->itemWithTag(tag))
      item->setState(tag - kMenuSortName == int(d.key) ? CMMenuItem::OnState
                                                       : CMMenuItem::OffState);
  if (const CMMenuItemPtr up = sub->itemWithTag(kMenuAscending))
    up->setState(d.ascending ? CMMenuItem::OnState : CMMenuItem::OffState);
  if (const CMMenuItemPtr down = sub->itemWithTag(kMenuDescending))
    down->setState(d.ascending ? CMMenuItem::OffState : CMMenuItem::OnState);
}

void DownloadedViewCtrl::menuWillOpen(CMMenu* menu) {
  (void)menu;
  // A QLineEdit does not report the end of editing when a pop-up takes the focus from it. Clearing
  // the focus first ends a title edit in progress before the menu acts on the row.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
}

// Separators and null items get no verdict at all, which is different from being disabled.
std::optional<bool> DownloadedViewCtrl::validateCMMenuItem(CMMenuItem* item) {
  if (!item || item->isSeparatorItem()) return std::nullopt;
  return validateCommand(item->tag());
}

void DownloadedViewCtrl::onCMMenuItemPerformAction(CMMenuItem* item) {
  // The command is validated again at the moment it is chosen, since things may have changed while
  // the menu stood open, for example when a conversion of the selected file has started.
  if (item && validateCommand(item->tag())) performCommand(item->tag(), true);
}

// A single selected row may be played even while it converts. Among several, one converting file
// is enough to refuse; a file that merely waits for conversion does not count.
bool DownloadedViewCtrl::canShowMenuPlayBtn() const {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.size() == 1) return true;
  for (const DownloadNodePtr& node : selected) {
    const DownloadedItemPtr item = node->downloadItem();
    if (item && item->taskStatus() == DownloadedItem::kTaskConverting) return false;
  }
  return true;
}

// Decides in two stages. The first looks at how many rows are selected and refuses what makes no
// sense for that number; what passes goes to the second switch, with the tests that hold for one
// row and several alike. A command that neither stage mentions is allowed. The method changes
// nothing, so it can be called as often as needed.
bool DownloadedViewCtrl::validateCommand(int command) const {
  // Sorting depends on neither selection nor content, so it is allowed before the selection is
  // read. The range test needs the tags from kMenuSortName to kMenuDescending to be contiguous.
  if (command >= kMenuSortName && command <= kMenuDescending) return true;
  if (command == kMenuSortBy) return true;
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  const auto anySelected = [&](const std::function<bool(const DownloadNodePtr&)>& test) {
    return std::any_of(selected.begin(), selected.end(), test);
  };
  if (selected.size() < 2) {
    // With no rows shown, everything but the sort commands is refused, including Delete All and
    // Clear Invalid Files.
    if (displayNodeArr_.empty()) return false;
    if (selected.empty()) {
      // Nothing selected: only the commands on the whole list.
      if (command != kMenuDeleteAll && command != kMenuCollate) return false;
    } else {
      const DownloadNodePtr& node = selected.front();
      const bool busy = isBusy(node->downloadItem());
      if (busy && (command == kMenuDelete || command == kMenuDeleteAll || command == kMenuRename))
        return false;
      // The row of a collapsed playlist stands for a group of files, so there is no single file
      // name to edit. Once the playlist is expanded, the same node can be renamed.
      if (command == kMenuRename && node->isPlaylistNode()) {
        const DownloadNodePtr parent = node->parentNode();
        if (parent && !parent->isExtend()) return false;
      }
    }
  } else {
    switch (command) {
      case kMenuPlay:
        return canShowMenuPlayBtn();
      // These commands work on one file or one page address, and their handlers take the first
      // selected row, so a larger selection disables them.
      case kMenuRename:
      case kMenuCopyURL:
      case kMenuGotoSource:
      case kMenuShowInFinder:
        return false;
      case kMenuDelete:
        // One busy file blocks the deletion of the whole selection; the others are not deleted
        // around it.
        if (anySelected([](const DownloadNodePtr& n) { return isBusy(n->downloadItem()); }))
          return false;
        break;
      default:
        break;
    }
  }
  switch (command) {
    case kMenuDeleteAll:
      // Looks at the same array that deleteAll hands on, displayNodeArr_, and not at the
      // selection.
      return std::none_of(displayNodeArr_.begin(), displayNodeArr_.end(),
                          [](const DownloadNodePtr& n) { return isBusy(n->downloadItem()); });
    case kMenuExpand:
      // One selected row under a collapsed playlist is enough. Rows without a parent node belong
      // to no playlist and do not count.
      return anySelected([](const DownloadNodePtr& n) {
        const DownloadNodePtr parent = n->parentNode();
        return parent && !parent->isExtend();
      });
    case kMenuCollapse:
      return anySelected([](const DownloadNodePtr& n) {
        const DownloadNodePtr parent = n->parentNode();
        return parent && parent->isExtend();
      });
    case kMenuAddToConvert:
    case kMenuTransfer:
      // Enabled as soon as one selected file exists and is not busy. Busy ones in the same
      // selection are left out later by handOverItems.
      return anySelected([](const DownloadNodePtr& n) {
        const DownloadedItemPtr item = n->downloadItem();
        return item && fileThere(item->filePath()) && !isBusy(item);
      });
    default:
      return true;
  }
}

// Runs the handler without any check of its own, so a caller that needs the enabling rules must
// ask validateCommand first, as onCMMenuItemPerformAction does. Unknown tags are ignored.
void DownloadedViewCtrl::performCommand(int command, bool fromUser) {
  switch (command) {
    case kMenuShowInFinder:
      showInFinder();
      break;
    case kMenuRename:
      renameTitle();
      break;
    case kMenuPlay:
      playVideo(fromUser);
      break;
    case kMenuDelete:
      deleteItem(fromUser);
      break;
    case kMenuDeleteAll:
      deleteAll();
      break;
    case kMenuCollate:
      collateFile();
      break;
    case kMenuExpand:
      clickExpandMenuItem();
      break;
    case kMenuCollapse:
      clickCollapseMenuItem();
      break;
    case kMenuCopyURL:
      copyURLAction();
      break;
    case kMenuGotoSource:
      goToSourcePage();
      break;
    case kMenuAddToConvert:
      addToConverterItem();
      break;
    case kMenuAddToEdit:
      addToEditItem();
      break;
    case kMenuTransfer:
      transferItem();
      break;
    case kMenuSortName:
    case kMenuSortDate:
    case kMenuSortLength:
    case kMenuSortSize:
    case kMenuSortSite:
      // The reverse of the mapping in updateSortChecks: the tag's distance from kMenuSortName is
      // the number of the SortKey.
      sortBy(SortKey(command - kMenuSortName));
      break;
    case kMenuAscending:
    case kMenuDescending:
      setSortAscending(command == kMenuAscending);
      break;
    default:
      break;
  }
}

// ==== sorting ==================================================================================

void DownloadedViewCtrl::sortBy(SortKey key) {
  // The selection follows its files through the new order.
  std::vector<QString> selectedPaths;
  // File paths are kept instead of row numbers, because the refresh below gives the rows a new
  // order and the numbers would point at other files.
  for (const DownloadNodePtr& node : selectedNodes())
    if (const DownloadedItemPtr item = node->downloadItem())
      selectedPaths.push_back(item->filePath());
  // The choice is stored before the marks and the table are updated, so that both follow the new
  // setting and not the previous one.
  platform::UserDefaults::standard().setString(sortTitle(key), QLatin1String(kKeySortBy));
  updateSortChecks();
  removeActionView();
  refreshDownloadedTableView();
  QList<int> rows;
  // Finds the remembered files in the new order. A file that is no longer among the shown rows
  // drops out of the selection.
  for (size_t r = 0; r < displayNodeArr_.size(); ++r) {
    const DownloadedItemPtr item = displayNodeArr_[r]->downloadItem();
    if (item && std::find(selectedPaths.begin(), selectedPaths.end(), item->filePath()) !=
                    selectedPaths.end())
      rows << int(r);
  }
  selectRows(rows);
}

// Changes the direction and keeps the key. Going through sortBy reuses its refresh, its check
// marks and its care for the selection.
void DownloadedViewCtrl::setSortAscending(bool ascending) {
  const SortDescriptor d = getSortDescriptor();
  platform::UserDefaults::standard().setString(
      ascending ? localized("Ascending") : localized("Descending"), QLatin1String(kKeySortOrder));
  sortBy(d.key);
}

// ==== revealing, addresses =====================================================================

QRect DownloadedViewCtrl::parentRect() const {
  // Message boxes take this rectangle as their reference. Without a visible window it is a null
  // QRect, so a hidden window's stale position is not passed on.
  const QWidget* w = view_ ? view_->window() : nullptr;
  return w && w->isVisible() ? w->frameGeometry() : QRect();
}

void DownloadedViewCtrl::showInFinder() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty()) return;
  const DownloadNodePtr node = selected.front();
  // A true result also means that the node has an item, which is why the next line can use
  // downloadItem() without a null test. If the file is missing, the user has already been asked
  // what to do.
  if (!checkSelectedFilesExist(node)) return;
  platform::Workspace::revealFiles({node->downloadItem()->filePath()});
}

void DownloadedViewCtrl::locateFile() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty()) return;
  const DownloadedItemPtr item = selected.front()->downloadItem();
  // Unlike showInFinder, a missing file leads to a plain warning here, without the offer to remove
  // the entry from the list.
  if (item && fileThere(item->filePath())) {
    platform::Workspace::revealFiles({item->filePath()});
    return;
  }
  MGMessageBox::warning(localized("The video could not be found."), QString(), QString(),
                        localized("OK"), QImage(), parentRect());
}

void DownloadedViewCtrl::copyURLAction() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty() || !selected.front()->downloadItem()) return;
  QApplication::clipboard()->setText(selected.front()->downloadItem()->pageURL());
}

void DownloadedViewCtrl::goToSourcePage() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty() || !selected.front()->downloadItem()) return;
  const QString page = selected.front()->downloadItem()->pageURL();
  // The stored address is tried as it is first, and strictly, so that a correct one is opened
  // unchanged.
  QUrl url(page, QUrl::StrictMode);
  // Otherwise the characters that are not allowed in an address are escaped. The delimiters and
  // the percent sign are exempt, so that the structure survives and existing escapes are not
  // escaped twice: "a b%20c" becomes "a%20b%20c".
  if (!url.isValid() || url.scheme().isEmpty())
    url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(page, "!#$&'()*+,/:;=?@[]~%")),
               QUrl::TolerantMode);
  IM_Logger::share().info(QStringLiteral("-->>gotoSourcePage:%1").arg(url.toString()));
  if (!platform::Workspace::openURL(url))
    IM_Logger::share().info(QStringLiteral("goToSourcePage: cannot open %1").arg(page));
}

// ==== missing files ============================================================================

bool DownloadedViewCtrl::checkSelectedFilesExist(const DownloadNodePtr& node) {
  // More than a test: with a single row selected and its file missing, it asks the user and may
  // remove the node from the list. The result is true just when the file exists. Locate and Remove
  // both return false, so the caller stops after either. Because of the dialog and the removal, it
  // must not be called with nodeArrMutex_ held.
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return false;
  if (fileThere(item->filePath())) return true;
  // With several rows selected, a missing file is reported to the caller without a dialog. A loop
  // over the selection, as in transferDownloadedFile, would otherwise ask once for every missing
  // file.
  if (selectedRows().size() >= 2) return false;
  const int answer = MGMessageBox::questionThreeButton(
      localized("The video could not be used because the original file could not be found. "
                "\nWould you like to locate it or remove it from the list?"),
      QString(), item->fileName(), localized("Locate"), localized("Remove"), localized("Cancel"),
      QImage(), parentRect());
  // Answers count the buttons in the order given: 1 is Locate, 2 is Remove. Cancel does nothing.
  if (answer == 1) {
    // The file is gone: its folder is what can be shown.
    platform::Workspace::openFolder(QFileInfo(item->filePath()).absolutePath());
  } else if (answer == 2) {
    // The same order as in the other deletions: action view, database row, node, then the table. A
    // database error is logged, and the entry still leaves the list.
    removeActionView();
    if (!DataBaseManager::defaultManager().deleteDownloadedItem(*item))
      IM_Logger::share().error(
          QStringLiteral("==>> the row of %1 could not be deleted").arg(item->filePath()));
    removeNode(node);
    changeVideoInfomationPicture();
    refreshDownloadedTableView();
  }
  return false;
}

void DownloadedViewCtrl::collateFile() {
  const int answer = MGMessageBox::question(
      localized("Collating will clear all unavailable tracks that the original files could not "
                "be found."),
      QString(), localized("Cancel"), localized("Collate"), QImage(), parentRect());
  // Collate is the second button, so 2 is the consent; any other answer leaves the list as it is.
  if (answer != 2) return;
  removeActionView();
  int lastRemovedRow = -1;
  // A copy is walked through, because removeNode erases from downloadedNodeArr_ and would
  // invalidate the loop's iterators. The full list is used, so entries that are not shown at the
  // moment are cleared too.
  const std::vector<DownloadNodePtr> nodes = downloadedNodeArr_;
  for (const DownloadNodePtr& node : nodes) {
    const DownloadedItemPtr item = node->downloadItem();
    if (!item || fileThere(item->filePath())) continue;
    // The row number is the one from before the refresh. It stays -1 if none of the removed
    // entries was on screen.
    const auto shown = std::find(displayNodeArr_.begin(), displayNodeArr_.end(), node);
    if (shown != displayNodeArr_.end()) lastRemovedRow = int(shown - displayNodeArr_.begin());
    DataBaseManager::defaultManager().deleteDownloadedItem(*item);
    removeNode(node);
  }
  refreshDownloadedTableView();
  // A new selection is made just when the last removed row now lies past the end. With 5 rows and
  // row 4 removed, 4 remain and row 3 is selected; with row 1 removed, 1 is still a valid row and
  // this step is skipped.
  if (lastRemovedRow >= 0 && lastRemovedRow >= int(displayNodeArr_.size()) &&
      !displayNodeArr_.empty())
    selectRows({int(displayNodeArr_.size()) - 1});
}

// ==== delete ===================================================================================

void DownloadedViewCtrl::deleteItem(bool fromUser) {
  (void)fromUser;
  if (displayNodeArr_.empty()) return;
  std::vector<DownloadNodePtr> nodes = selectedNodes();
  std::reverse(nodes.begin(), nodes.end());
  deleteItemArray(nodes);
}

void DownloadedViewCtrl::deleteAll() {
  if (displayNodeArr_.empty()) return;
  // The shown array itself is passed by reference, so it must stay unchanged while deleteItemArray
  // loops over it; the refresh there comes after the loop. Files under a collapsed playlist row
  // are deleted along with that row.
  deleteItemArray(displayNodeArr_);
}

// Removes what lies outside the list: a conversion, the database row and, if wanted, the files.
// The node stays in the arrays, so the caller has to follow up with removeNode.
void DownloadedViewCtrl::deleteNodeFiles(const DownloadNodePtr& node, bool withFiles) {
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return;
  // The conversion is stopped first, while its source file and database row still exist.
  if (item->converterItem()) stopTaskItemForDownloadedItem(node, false);
  if (!DataBaseManager::defaultManager().deleteDownloadedItem(*item))
    IM_Logger::share().error(
        QStringLiteral("==>> the row of %1 could not be deleted").arg(item->filePath()));
  // Without withFiles the entry is forgotten and its files stay on disk.
  if (!withFiles) return;
  // The user chose to delete these files: they go to the trash. A file the
  // trash refuses stays where it is (and is logged): the list never removes
  // a download without a way back.
  for (const QString& path : {item->storedSubtitlePath(), item->filePath()}) {
    if (!fileThere(path)) continue;
    if (!DownloadedItem::deleteFileToTrash(path))
      IM_Logger::share().error(
          QStringLiteral("%1 could not be moved to the trash; it was left in place").arg(path));
  }
}

void DownloadedViewCtrl::deleteItemArray(const std::vector<DownloadNodePtr>& nodes) {
  if (nodes.empty()) return;
  // One question covers the whole batch and comes before the first change, so Cancel leaves
  // everything untouched.
  const int answer = DeleteModalWindowCtr::showDeleteItemsTip(parentRect());
  if (answer == DeleteModalWindowCtr::kAnswerCancel) return;
  const bool withFiles = answer == DeleteModalWindowCtr::kAnswerDeleteFiles;
  removeActionView();
  for (const DownloadNodePtr& node : nodes) {
    if (std::find(downloadedNodeArr_.begin(), downloadedNodeArr_.end(), node) ==
        downloadedNodeArr_.end())
      continue;  // gone with its playlist already
    deleteNodeFiles(node, withFiles);
    const DownloadNodePtr parent = node->parentNode();
    // For an expanded playlist, or a file outside any playlist, just the node itself is deleted.
    if (parent && !parent->isExtend() && node->isPlaylistNode()) {
      // A collapsed group row stands for every shown file of its playlist.
      const std::vector<DownloadNodePtr> others = parent->displayNodeArray();
      // The loop runs over a copy, since removeNode takes each node out of the parent's
      // displayNodeArray. With A, B and C in a playlist collapsed to the row of A, this loop
      // deletes B and C, and A follows below.
      for (const DownloadNodePtr& other : others) {
        if (other == node) continue;
        deleteNodeFiles(other, withFiles);
        removeNode(other);
      }
    }
    removeNode(node);
  }
  // One refresh after the batch is enough, and it keeps the rows steady while nodes are being
  // removed.
  refreshDownloadedTableView();
}

// Takes the node out of the structures in memory: the full list, the name cache and its playlist.
// Database row and files are the caller's business, and so is the refresh of the table, because
// displayNodeArr_ is not updated here.
void DownloadedViewCtrl::removeNode(const DownloadNodePtr& node) {
  if (!node) return;
  if (const DownloadedItemPtr item = node->downloadItem()) forgetItem(item);
  {
    // The lock covers just the array and the playing index, which the player's next and previous
    // calls also use. std::mutex is not recursive, so code that may take it again has to stay
    // outside this block.
    std::lock_guard<std::mutex> lock(nodeArrMutex_);
    const auto at = std::find(downloadedNodeArr_.begin(), downloadedNodeArr_.end(), node);
    if (at != downloadedNodeArr_.end()) {
      const int index = int(at - downloadedNodeArr_.begin());
      downloadedNodeArr_.erase(at);
      // Keeps the index on the same file when an earlier one disappears: with file 5 playing and
      // file 2 removed, the playing file is now at 4.
      if (playingIndex_ > index) --playingIndex_;
    }
  }
  // The entries are keyed by the node's address. One left behind could be taken for that of a
  // later node created at the same address.
  foldedNames_.remove(node.get());
  if (const DownloadNodePtr parent = node->parentNode()) {
    // The parent holds the node in two lists, its children and the shown ones, and both have to
    // let go of it.
    parent->removeChildrenNode(node);
    auto& shown = parent->displayNodeArray();
    shown.erase(std::remove(shown.begin(), shown.end(), node), shown.end());
    // A playlist without children is dropped from the lookup by ID and from the array together, so
    // that neither refers to an empty playlist.
    if (parent->childrenNode().empty()) {
      playlistByID_.remove(parent->playlistID());
      playlistNodeArray_.erase(
          std::remove(playlistNodeArray_.begin(), playlistNodeArray_.end(), parent),
          playlistNodeArray_.end());
    }
  }
}

// ==== keys and mouse ===========================================================================

void DownloadedViewCtrl::beep() const {
  ++beepCount_;
  QApplication::beep();
}

void DownloadedViewCtrl::deleteItemWithKeyDown(const platform::Notification& note) {
  if (!tableView_) return;
  if (note.object.value<QObject*>() != tableView_) {
    // Delete pressed in a list the user is looking at instead of this one
    // (the queue, a conversion list) is that list's business: only a key
    // that can have been meant for this list while it is on screen beeps.
    if (tableView_->isVisible()) beep();
    return;
  }
  // A single busy file refuses the key press for the whole selection, by the same rule
  // validateCommand applies to the menu's Delete.
  for (const DownloadNodePtr& node : selectedNodes())
    if (isBusy(node->downloadItem())) {
      beep();
      return;
    }
  deleteItem(false);
}

void DownloadedViewCtrl::playVideoForNotification(const platform::Notification& note) {
  // tableView_ is tested first because a notification without an object yields a null pointer,
  // which would compare equal to a table that does not exist.
  if (tableView_ && note.object.value<QObject*>() == tableView_ && !displayNodeArr_.empty())
    playVideo(false);
}

void DownloadedViewCtrl::doubleClick() {
  if (!displayNodeArr_.empty()) playVideo(false);
}

void DownloadedViewCtrl::playVideo(bool fromUser) {
  (void)fromUser;
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  // Playing starts with the first selected row, however many are selected.
  if (!selected.empty()) playWillStart(selected.front());
}

void DownloadedViewCtrl::playButtonClick() {
  if (!playButton_) return;
  // The button does not know its row. It sits inside a row's view, so the row is found by
  // comparing the button's parent widget with the view of each shown node; nodes without a row
  // controller are passed over.
  const QWidget* holder = playButton_->parentWidget();
  for (const DownloadNodePtr& node : displayNodeArr_) {
    const auto row = std::dynamic_pointer_cast<DownloadedItemViewCtrl>(node->downloadViewCtrl());
    if (row && holder && row->view() == holder) {
      playWillStart(node);
      return;
    }
  }
}

// ==== playing ==================================================================================

void DownloadedViewCtrl::playWillStart(const DownloadNodePtr& node) {
  {
    // The index refers to the full list and not to the shown rows, since next and previous walk
    // through the full list; -1 means the node is not in it. The lock ends with this block on
    // purpose: checkSelectedFilesExist below may remove the node, and removeNode takes the same
    // mutex, which would deadlock.
    std::lock_guard<std::mutex> lock(nodeArrMutex_);
    const auto at = std::find(downloadedNodeArr_.begin(), downloadedNodeArr_.end(), node);
    playingIndex_ = at == downloadedNodeArr_.end() ? -1 : int(at - downloadedNodeArr_.begin());
  }
  IM_Logger::share().info(QStringLiteral("playWillStart:%1").arg(playingIndex_));
  if (!checkSelectedFilesExist(node)) return;
  MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
  // The player gets its list delegate before the item, so that it can ask for neighbours from the
  // start of playback.
  player->setListDelegate(this);
  isPlayerListDelegate_ = true;
  player->playItem(MediaPlayerItem::playItemWithFilePath(node->downloadItem()->filePath()));
}

bool DownloadedViewCtrl::nextPlayItemEnabled() {
  std::lock_guard<std::mutex> lock(nodeArrMutex_);
  // The size is cast to int so that the comparison stays signed: with -1 and three files, -1 < 2
  // is true, whereas an unsigned comparison would turn -1 into a huge number. An empty list gives
  // -1 < -1, which is false.
  return playingIndex_ < int(downloadedNodeArr_.size()) - 1;
}

MediaPlayerItemPtr DownloadedViewCtrl::nextPlayItem() {
  std::lock_guard<std::mutex> lock(nodeArrMutex_);
  if (downloadedNodeArr_.empty()) return nullptr;
  // Moves the index as well as returning the item, so calling it just to look ahead would skip a
  // file. Past the end it wraps: with three files, 2 becomes 3 and then 0. A start value of -1
  // gives the first file.
  ++playingIndex_;
  if (playingIndex_ >= int(downloadedNodeArr_.size()) || playingIndex_ < 0) playingIndex_ = 0;
  const DownloadedItemPtr item = downloadedNodeArr_[size_t(playingIndex_)]->downloadItem();
  return item ? MediaPlayerItem::playItemWithFilePath(item->filePath()) : nullptr;
}

MediaPlayerItemPtr DownloadedViewCtrl::previousItem() {
  std::lock_guard<std::mutex> lock(nodeArrMutex_);
  if (downloadedNodeArr_.empty()) return nullptr;
  // The mirror image of nextPlayItem: with three files, 0 becomes -1 and then 2. An index beyond
  // the end, possible once files have been removed, also lands on the last file.
  --playingIndex_;
  if (playingIndex_ < 0 || playingIndex_ >= int(downloadedNodeArr_.size()))
    playingIndex_ = int(downloadedNodeArr_.size()) - 1;
  const DownloadedItemPtr item = downloadedNodeArr_[size_t(playingIndex_)]->downloadItem();
  return item ? MediaPlayerItem::playItemWithFilePath(item->filePath()) : nullptr;
}

// ==== rename ===================================================================================

QString DownloadedViewCtrl::rightFileNameLength(const QString& text) {
  // The limit is counted in QChars, not bytes, and applies to the name without its extension,
  // which changeDidEnd adds afterwards.
  return text.size() <= 200 ? text : text.left(200);
}

bool DownloadedViewCtrl::isRightFileName(const QString& text) {
  if (text.isNull()) return false;
  // Refuses empty names and names made of spaces alone. The copy is needed because remove() edits
  // the string in place.
  if (QString(text).remove(QLatin1Char(' ')).isEmpty()) return false;
  // The slash matters most: changeDidEnd joins folder and name into a path, so a name with a slash
  // in it would point into another folder.
  static const QString forbidden = QStringLiteral("*|:\"<>?\\/");
  return std::none_of(text.begin(), text.end(), [](QChar c) { return forbidden.contains(c); });
}

void DownloadedViewCtrl::renameTitle() {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty() || !tableView_) return;
  const DownloadNodePtr node = displayNodeArr_[size_t(rows.first())];
  // May show a dialog and remove the node. In either case a false result means that there is no
  // file to rename.
  if (!checkSelectedFilesExist(node)) return;
  // The row is scrolled into view and filled before its controller is asked for, so that a row
  // outside the visible part also has a title field to edit.
  tableView_->scrollTo(tableView_->model()->index(rows.first(), 0));
  populateVisibleRows();
  const auto row = rowControllerOf(node);
  QLineEdit* field = row ? row->getTitleTxtField() : nullptr;
  if (!field) return;
  // This just opens the title for editing; the file is renamed in changeDidEnd, which makes the
  // field read-only again.
  field->setReadOnly(false);
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

// Takes the edited title and renames the file on disk, then the item, then the database row. After
// the null check, every way out goes through showAgain and finish, so the row shows the item's
// real name again and the field is locked, whether or not the rename worked.
void DownloadedViewCtrl::changeDidEnd(const DownloadNodePtr& node, const QString& text) {
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return;
  const auto row = std::dynamic_pointer_cast<DownloadedItemViewCtrl>(node->downloadViewCtrl());
  // Redraws the row from the item, which replaces a refused text with the name still in force.
  const auto showAgain = [&] {
    if (row) row->displayViewCtroller(item);
  };
  const auto finish = [&] {
    if (row && row->getTitleTxtField()) row->getTitleTxtField()->setReadOnly(true);
    refreshDownloadedTableView();
  };
  // The text is cut before it is checked, so a forbidden character beyond the limit disappears
  // without a warning.
  const QString name = rightFileNameLength(text);
  if (!isRightFileName(name)) {
    // A blank title is taken as giving up and restores the old name silently; the warning is for
    // forbidden characters.
    if (!QString(name).remove(QLatin1Char(' ')).isEmpty())
      MGMessageBox::warning(localized("A file name cannot contain any of the following "
                                      "characters:? \\ * | \u201c < > : /"),
                            localized("Invalid filename"), QString(), localized("OK"), QImage(),
                            parentRect());
    showAgain();
    finish();
    return;
  }
  const QString oldPath = item->filePath();
  const QFileInfo old(oldPath);
  // The edited title has no extension, so it is added back here: "clip" with the suffix "mp4"
  // gives "clip.mp4". Without a suffix no dot is added.
  const QString suffix = item->fileSuffix();
  const QString newPath = old.absolutePath() + QLatin1Char('/') + name +
                          (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
  // An unchanged name ends here. Further down, the file's own database entry would be found and
  // reported as a name already taken.
  if (newPath == oldPath) {
    showAgain();
    finish();
    return;
  }
  const auto alreadyExists = [&] {
    MGMessageBox::warning(localized("The file with the name you specified already exists."),
                          localized("Please choose a different name."), QString(), localized("OK"),
                          QImage(), parentRect());
  };
  // The database is asked as well as the disk, because an entry whose file is missing still holds
  // its path, and a look at the disk alone would not find it.
  if (DataBaseManager::defaultManager().isTheFileInDataBase(newPath)) {
    alreadyExists();
    showAgain();
    finish();
    return;
  }
  bool moved = false;
  if (newPath.compare(oldPath, Qt::CaseInsensitive) == 0) {
    // Only the letter case changes: through a fresh name, so that a file
    // system that ignores case still sees a change.
    const QString temporary =
        old.absolutePath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // If this first step fails, the file still has its old name and nothing needs to be undone.
    if (VDFileNames::renameNoReplace(oldPath, temporary)) {
      moved = VDFileNames::renameNoReplace(temporary, newPath);
      if (!moved) {
        // errno is read before the next rename, which could overwrite it.
        const bool taken = errno == EEXIST;
        // The file gets its old name back rather than keep the temporary one.
        if (!VDFileNames::renameNoReplace(temporary, oldPath))
          IM_Logger::share().error(
              QStringLiteral("rename: %1 keeps the name %2").arg(oldPath, temporary));
        if (taken) alreadyExists();
      }
    }
  } else if (fileThere(newPath) || QFileInfo(newPath).isSymLink()) {
    // The separate symbolic link test is needed because fileThere follows links: a link with a
    // missing target looks absent to it, although the name is taken.
    alreadyExists();
  } else {
    // Claimed at the moment of the move: a file that appeared meanwhile is
    // never replaced.
    moved = VDFileNames::renameNoReplace(oldPath, newPath);
    // errno is valid just until the next call that may set it, so it is tested at once. Other
    // reasons for failure are logged below without a dialog.
    if (!moved && errno == EEXIST) alreadyExists();
  }
  if (moved) {
    // The item follows once the file has really moved, so that its path keeps matching the disk.
    // Its list of video paths may contain the old path too, and just the matching entries are
    // changed.
    item->setFilePath(newPath);
    QStringList paths = item->videoPaths();
    for (QString& p : paths)
      if (p == oldPath) p = newPath;
    item->setVideoPaths(paths);
  } else {
    IM_Logger::share().info(QStringLiteral("rename of %1 to %2 failed").arg(oldPath, newPath));
  }
  showAgain();
  // The row is written after a failed move as well; the item then still carries its old path.
  if (!DataBaseManager::defaultManager().updateDownloadedItem(*item))
    IM_Logger::share().error(
        QStringLiteral("==>> the row of %1 could not be written").arg(newPath));
  finish();
}

// ==== expand / collapse ========================================================================

void DownloadedViewCtrl::clickExpandMenuItem() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty()) return;
  const DownloadNodePtr node = selected.front();
  const DownloadNodePtr parent = node->parentNode();
  // The state belongs to the playlist, not to the row, so the parent's flag is set; the refresh
  // then brings up the separate rows.
  if (!node->playlistName().isEmpty() && parent && !parent->isExtend()) parent->setIsExtend(true);
  refreshDownloadedTableView();
}

void DownloadedViewCtrl::clickCollapseMenuItem() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty()) return;
  const DownloadNodePtr parent = selected.front()->parentNode();
  // Collapsing one row collapses its whole playlist, because all its rows share the parent's flag.
  if (parent && parent->isExtend()) parent->setIsExtend(false);
  refreshDownloadedTableView();
}

// ==== hand-over ================================================================================

QList<DownloadedItemPtr> DownloadedViewCtrl::handOverItems(
    const std::vector<DownloadNodePtr>& nodes) const {
  // Builds the list of files for another page, in the order of the nodes. Busy files and nodes
  // without an item are left out, and no file's presence on disk is checked.
  QList<DownloadedItemPtr> items;
  const auto take = [&items](const DownloadNodePtr& n) {
    const DownloadedItemPtr item = n ? n->downloadItem() : nullptr;
    // The contains test is needed for collapsed playlists: the row's own node is among the
    // parent's shown nodes and would otherwise be added twice.
    if (item && !isBusy(item) && !items.contains(item)) items << item;
  };
  for (const DownloadNodePtr& node : nodes) {
    take(node);
    const DownloadNodePtr parent = node->parentNode();
    // A collapsed row stands for its playlist, so its shown files all go along: for A, B and C
    // collapsed to the row of A, the result is A, B, C.
    if (parent && !parent->isExtend() && node->isPlaylistNode())
      for (const DownloadNodePtr& other : parent->displayNodeArray()) take(other);
  }
  return items;
}

void DownloadedViewCtrl::handOver(const char* notification,
                                  const std::vector<DownloadNodePtr>& nodes,
                                  const QString& aminFrame) {
  // The receivers get plain maps with path and page address instead of item pointers, so they
  // share no objects with this list.
  QVariantList object;
  for (const DownloadedItemPtr& item : handOverItems(nodes))
    object << QVariantMap{{QStringLiteral("filePath"), item->filePath()},
                          {QStringLiteral("pageURL"), item->pageURL()}};
  QVariantMap info;
  if (!aminFrame.isEmpty()) info.insert(QLatin1String(kAminFrame), aminFrame);
  platform::NotificationCenter::defaultCenter().postNotificationName(QLatin1String(notification),
                                                                     object, info);
}

void DownloadedViewCtrl::addToConverterItem() {
  handOver(kAddToConverterNotification, selectedNodes());
}
void DownloadedViewCtrl::addToEditItem() { handOver(kAddToEditNotification, selectedNodes()); }
void DownloadedViewCtrl::addToBurnItem() { handOver(kAddToBurnNotification, selectedNodes()); }
void DownloadedViewCtrl::transferItem() { handOver(kAddToTransferNotification, selectedNodes()); }

void DownloadedViewCtrl::downloadedItemAddToConverter(const DownloadNodePtr& node) {
  // The row's rectangle is sent along under kAminFrame. The menu versions above pass none, and
  // handOver then leaves the key out.
  handOver(kAddToConverterNotification, {node}, stringFromRect(rectForDownloadItem(node)));
}

void DownloadedViewCtrl::downloadedItemAddToTransfer(const DownloadNodePtr& node) {
  // The row's second hand-over button is "Add to Edit List".
  handOver(kAddToEditNotification, {node}, stringFromRect(rectForDownloadItem(node)));
}

void DownloadedViewCtrl::downloadedItemWillDelete(const DownloadNodePtr& node) {
  if (node) deleteItemArray({node});
}

void DownloadedViewCtrl::downloadedItemStartConverter(const DownloadNodePtr& node) {
  // Ends a title edit before the conversion starts, since a file that waits or converts may not be
  // renamed.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  DownloadedItemToConvertForOneMode(node);
}

// ==== transfer and the row buttons' pop-ups ====================================================

void DownloadedViewCtrl::transferDownloadedFile() {
  if (!delegate_) return;
  QList<DownloadedItemPtr> items;
  // With one row selected, a missing file brings up the question about locating or removing it;
  // with several, missing files are skipped silently and the rest are transferred.
  for (const DownloadNodePtr& node : selectedNodes())
    if (checkSelectedFilesExist(node)) items << node->downloadItem();
  // The flag tells the delegate which version is meant: false for the downloaded file, true for
  // the converted one, as in transferConvertedFile.
  if (!items.isEmpty()) delegate_->transferFileByItems(items, false);
}

void DownloadedViewCtrl::transferConvertedFile() {
  const std::vector<DownloadNodePtr> selected = selectedNodes();
  if (selected.empty() || !delegate_) return;
  const DownloadedItemPtr item = selected.front()->downloadItem();
  if (!item) return;
  // Either of the two states is enough to count as converted; the transfer is refused when both
  // say otherwise.
  if (item->status() != DownloadedItem::kStatusConverted &&
      item->taskStatus() != DownloadedItem::kTaskConverted) {
    IM_Logger::share().info("transferConvertedFile: the file has not been converted");
    return;
  }
  // The converted file is checked directly, because checkSelectedFilesExist looks at the
  // downloaded file, which may be gone while the converted one is still there.
  if (!fileThere(item->covertedFilePath())) {
    MGMessageBox::warning(localized("The video could not be found."), QString(), QString(),
                          localized("OK"), QImage(), parentRect());
    return;
  }
  delegate_->transferFileByItems({item}, true);
}

void DownloadedViewCtrl::clickShowFileButton(int row) {
  if (row < 0 || size_t(row) >= displayNodeArr_.size()) return;
  // The clicked row is selected first, because showInFinder and the choices of the pop-up work on
  // the selection and not on a row passed to them.
  selectRows({row});
  const DownloadNodePtr node = displayNodeArr_[size_t(row)];
  const auto ctrl = rowControllerOf(node);
  QWidget* button = ctrl ? static_cast<QWidget*>(ctrl->showInFinderButton()) : nullptr;
  if (button) button->setFocus();
  // The button's tooltip doubles as a switch: with fewer than two characters the click opens the
  // menu with both choices, with a longer one it reveals the file directly. Changing the tooltip's
  // text can therefore change what the button does.
  if (button && button->toolTip().size() < 2)
    showFileMenuForItem(node, button);
  else
    showInFinder();
}

void DownloadedViewCtrl::transferButtonDidClicked(int row) {
  if (row < 0 || size_t(row) >= displayNodeArr_.size()) return;
  // transferDownloadedFile reads the selection, so the clicked row has to become the selection
  // first.
  selectRows({row});
  transferDownloadedFile();
}

namespace {

// Builds and opens a small window with two choices below the button. The window deletes itself
// when it is closed, so callers end it through endFakeMenu and do not delete it.
SuggestionWindow* openArrowPopUp(DownloadedViewCtrl* owner, QWidget* button, int type,
                                 const QString& first, const QString& second, QSize size) {
  auto* window = new SuggestionWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* pop = new MTArrowPopView(QStringLiteral("findlist_t"), QStringLiteral("findlist_m"),
                                 QStringLiteral("findlist_b"), true, window);
  // Reported rows count in the order added: the first choice is row 0.
  pop->addOneRowString(first);
  pop->addOneRowString(second);
  // The type comes back in popView and tells the two menus apart: 0 for transfer, 1 for showing a
  // file.
  pop->setType(type);
  pop->setDelegate(owner);
  pop->setGeometry(0, 0, size.width(), size.height());
  const QPoint below = button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
  // Centres the window under the button: at a width of 260 and a button 40 wide, the shift is 130
  // - 20 = 110 to the left of the button's edge.
  const int shift = size.width() / 2 - (button ? button->width() / 2 : 0);
  window->setGeometry(below.x() - shift, below.y(), size.width(), size.height());
  window->beginFakeMenu();
  return window;
}

}  // namespace

void DownloadedViewCtrl::showFileMenuForItem(const DownloadNodePtr& node, QWidget* button) {
  (void)node;
  // An open pop-up is ended before the pointer is overwritten; otherwise it would stay on screen
  // with nothing left here to close it.
  if (suggestionWindow_) suggestionWindow_->endFakeMenu();
  suggestionWindow_ = openArrowPopUp(this, button, 1, localized("Show downloaded file"),
                                     localized("Show converted file"), QSize(260, 80));
}

void DownloadedViewCtrl::showTransferMenuForItem(const DownloadNodePtr& node, QWidget* button) {
  (void)node;
  if (suggestionWindow_) suggestionWindow_->endFakeMenu();
  suggestionWindow_ = openArrowPopUp(this, button, 0, localized("Transfer downloaded file"),
                                     localized("Transfer converted file"), QSize(274, 80));
}

void DownloadedViewCtrl::popView(MTArrowPopView* view, int row, int type) {
  (void)view;
  // The pop-up is closed before the command runs, since the command may open a message box. The
  // view belongs to that window, so it is not used from here on.
  if (suggestionWindow_) suggestionWindow_->endFakeMenu();
  // The choice acts on the current selection, which is why the button handlers select their row
  // before opening a pop-up.
  if (type == 0) {
    if (row == 0)
      transferDownloadedFile();
    else
      transferConvertedFile();
  } else {
    if (row == 0)
      showInFinder();
    else
      locateFile();
  }
}
