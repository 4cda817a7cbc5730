// What the user does to the converted list's entries: the context menu and
// its validation, play, rename on disk, remove, clear invalid files, show in
// the file manager and the hand-over to burning and transfer.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "CMMenu.h"
#include "ConvertedFinishArchive.h"
#include "ConverteredViewCtrl.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "OVHPHelper.h"
#include "Workspace.h"

namespace {

// Listeners match these names as plain text, so a change here has to be made at the receivers too.
const QString kAddToBurnNotification = QStringLiteral("AddToBurnNotification");
const QString kAddToTransferNotification = QStringLiteral("AddToTransferNotification");

// A record's status while another part of the system works on it.
bool isBusyStatus(const DownloadedItemPtr& record) {
  if (!record) return false;
  const qint32 s = record->status();
  // Status 3 is not busy, so this cannot be shortened to a range test: 1, 2 and 4 give true, 0 and
  // 3 give false.
  return s == 1 || s == 2 || s == 4;
}

// Stricter than the test in postHandOver: any value but 0 counts, so the menu holds back a record
// with task status 3 although postHandOver would pass it on.
bool hasTaskStatus(const DownloadedItemPtr& record) { return record && record->taskStatus() != 0; }

}  // namespace

// ==== entries ========================================================================

DownloadedItemPtr ConverteredViewCtrl::shownEntryAt(int row) const {
  // A row of -1 stands for "no row", as rowAt reports it for a point beside the rows. It gives
  // null here instead of an out-of-range access.
  if (row < 0 || row >= displayItemArray_.size()) return nullptr;
  return displayItemArray_.at(row);
}

// Compares by address, so two records with equal contents stay distinct. The result is a position
// in the shown list, not in mediaItemArray_, and -1 means the entry is not shown.
int ConverteredViewCtrl::shownIndexOf(const DownloadedItem* entry) const {
  for (int i = 0; i < displayItemArray_.size(); ++i)
    if (displayItemArray_.at(i).get() == entry) return i;
  return -1;
}

bool ConverteredViewCtrl::hasTransferTask() const {
  for (const DownloadedItemPtr& record : displayItemArray_) {
    const quint32 s = record->taskStatus();
    if (s == 1 || s == 2 || s == 3) return true;
  }
  return false;
}

// Takes the entries out of both lists along with what is kept for them elsewhere. The row numbers
// in placedRows_ are not shifted here, so callers finish with refreshConvertedTableView and
// saveFinishItem. The argument must not refer to displayItemArray_ or mediaItemArray_ themselves,
// because the loop shrinks both.
void ConverteredViewCtrl::removeEntries(const QList<DownloadedItemPtr>& entries,
                                        bool deleteThumbnails) {
  for (const DownloadedItemPtr& record : entries) {
    if (!record) continue;
    displayItemArray_.removeAll(record);
    mediaItemArray_.removeAll(record);
    // This table and the row view tables are keyed by raw address. A key left behind could later
    // match a new record that happens to get the same address.
    foldedNames_.remove(record.get());
    dropRowView(record);
    // The converted file stays; only a thumbnail this list moved into its
    // folder goes, whatever path an archive may hold.
    if (deleteThumbnails) ConvertedFinishArchive::deleteThumbnail(record->thumbnailPath());
  }
}

// True means the file is there and the caller may go on. In every other case the caller has to
// stop, even after Locate, which merely opens the folder the path names. With two or more rows
// selected no question is asked.
bool ConverteredViewCtrl::checkSelectedFilesExist(const DownloadedItemPtr& record) {
  if (!record) return false;
  if (QFileInfo::exists(record->filePath())) return true;
  if (selectedRows().size() >= 2) return false;
  const int code = MGMessageBox::questionThreeButton(
      tr("The video could not be used because the original file could not be found. \nWould you "
         "like to locate it or remove it from the list?"),
      QString(), record->fileName(), tr("Locate"), tr("Remove"), tr("Cancel"), QImage(),
      parentRect());
  // The codes follow the order of the buttons: 2 is Remove, 3 is Cancel, and Locate is handled by
  // falling through to the end.
  if (code == 3) return false;
  if (code == 2) {
    removeEntries({record}, false);
    refreshConvertedTableView();
    saveFinishItem();
    return false;
  }
  platform::Workspace::openFolder(QFileInfo(record->filePath()).absolutePath());
  return false;
}

// Leaves out null records and those with task status 1 or 2, so of three records with 0, 1 and 3
// the first and last are handed over. The notification is posted even when none is left, so
// receivers have to expect an empty list.
void ConverteredViewCtrl::postHandOver(const QString& name, const QList<DownloadedItemPtr>& entries,
                                       const QVariantMap& userInfo) {
  QVariantList records;
  for (const DownloadedItemPtr& record : entries) {
    if (!record) continue;
    const quint32 s = record->taskStatus();
    if (s == 1 || s == 2) continue;
    records.append(QVariant::fromValue(record));
  }
  platform::NotificationCenter::defaultCenter().postNotificationName(name, records, userInfo);
}

// ==== menu ===========================================================================

void ConverteredViewCtrl::setMenuLocalized() {
  // This makes a new menu object. buildView gives it to the table with setCmMenu, and that step is
  // needed again whenever the menu is rebuilt.
  cmMenu_ = std::make_shared<CMMenu>();
  cmMenu_->setOwner(this);
  addCMMenuItem(tr("Play"), QStringLiteral("playVideo:"));
  addCMMenuItem(tr("Rename"), QStringLiteral("renameTitle:"));
  cmMenu_->addSeparator();
  addCMMenuItem(tr("Delete"), QStringLiteral("deleteItem:"));
  addCMMenuItem(tr("Delete All"), QStringLiteral("deleteAll:"));
  addCMMenuItem(tr("Clear Invalid Files"), QStringLiteral("collateFile:"));
  cmMenu_->addSeparator();
  addCMMenuItem(tr("Show in Finder"), QStringLiteral("locateFile:"));
}

// The action text ties an item to its code. performCMMenuAction and validateMenuItem compare the
// same text, so a renamed action has to change in all three places.
void ConverteredViewCtrl::addCMMenuItem(const QString& title, const QString& action) {
  const CMMenuItemPtr item = CMMenuItem::menuItemWithTitle(title, action, QString());
  item->setTarget(this);
  cmMenu_->addItem(item);
}

bool ConverteredViewCtrl::performCMMenuAction(const QString& action, CMMenuItem* sender) {
  (void)sender;
  if (action == QLatin1String("playVideo:"))
    playVideo();
  else if (action == QLatin1String("renameTitle:"))
    renameTitle();
  else if (action == QLatin1String("deleteItem:"))
    deleteItem();
  else if (action == QLatin1String("deleteAll:"))
    deleteAll();
  else if (action == QLatin1String("collateFile:"))
    collateFile();
  else if (action == QLatin1String("locateFile:"))
    locateFile();
  else if (action == QLatin1String("addToBurnItem:"))
    addToBurnItem();
  else if (action == QLatin1String("addToTransferItem:"))
    addToTransferItem();
  else
    return false;
  return true;
}

// With fewer than two rows selected, the first row decides. With more, delete and hand-over need
// every selected row to be free of a task, and locating is refused. Delete All must also pass the
// check over the whole shown list at the end.
std::optional<bool> ConverteredViewCtrl::validateMenuItem(CMMenuItem* item) {
  if (!item) return false;
  const QString action = item->action();
  const QList<int> rows = selectedRows();
  const bool transferOrBurn =
      action == QLatin1String("addToTransferItem:") || action == QLatin1String("addToBurnItem:");
  if (rows.size() < 2) {
    if (displayItemArray_.isEmpty() || rows.isEmpty()) return false;
    const DownloadedItemPtr record = shownEntryAt(rows.first());
    if (transferOrBurn && hasTaskStatus(record)) return false;
    if ((action == QLatin1String("deleteItem:") || action == QLatin1String("deleteAll:")) &&
        isBusyStatus(record))
      return false;
  } else {
    if (action == QLatin1String("playVideo:")) {
      // True whatever the number of rows, since playVideo takes the first selected one.
      item->setTitle(tr("Play"));
      return true;
    }
    if (action == QLatin1String("deleteItem:") || transferOrBurn) {
      for (int row : rows)
        if (hasTaskStatus(shownEntryAt(row))) return false;
    } else if (action == QLatin1String("locateFile:")) {
      return false;
    }
  }
  // Delete All also reaches rows outside the selection, so one busy entry blocks it: shown entries
  // with status 0, 3 and 4 give false because of the 4.
  if (action != QLatin1String("deleteAll:")) return true;
  for (const DownloadedItemPtr& record : displayItemArray_)
    if (isBusyStatus(record)) return false;
  return true;
}

// ==== actions ========================================================================

void ConverteredViewCtrl::playVideo() {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty()) return;
  if (const DownloadedItemPtr record = shownEntryAt(rows.first())) playWillStart(record);
}

void ConverteredViewCtrl::renameTitle() {
  OVHPHelper::share().commIncreaseDataCollect(QStringLiteral("Id_Rmenu"),
                                              QStringLiteral("Id_Rmenu_Rename"));
  const QList<int> rows = selectedRows();
  const DownloadedItemPtr record = rows.isEmpty() ? nullptr : shownEntryAt(rows.first());
  if (!record || !checkSelectedFilesExist(record)) return;
  beginTitleEditing(record);
}

// Refuses a null name, one made of spaces only and one with a forbidden character: "a b" passes,
// "a/b" fails. The slash matters because changeDidEnd joins the name to a folder path, where it
// would lead into another folder.
bool ConverteredViewCtrl::isRightFileName(const QString& name) {
  if (name.isNull()) return false;
  QString compact = name;
  compact.remove(QLatin1Char(' '));
  if (compact.isEmpty()) return false;
  static const QString kForbidden = QStringLiteral("*|:\"<>?\\/");
  for (const QChar c : name)
    if (kForbidden.contains(c)) return false;
  return true;
}

// The limit counts QString's UTF-16 units and covers the name without the suffix, which
// changeDidEnd adds afterwards.
QString ConverteredViewCtrl::rightFileNameLength(const QString& name) {
  return name.size() > kMaxFileNameLength ? name.left(kMaxFileNameLength) : name;
}

void ConverteredViewCtrl::changeDidEnd(const DownloadedItemPtr& record, const QString& typed) {
  // Editing can end after its entry has left the list, and then nothing may be renamed.
  if (!record || !mediaItemArray_.contains(record)) return;
  const QString name = rightFileNameLength(typed);
  if (!isRightFileName(name)) {
    QString compact = name;
    compact.remove(QLatin1Char(' '));
    // An empty or blank title brings no message. In either case redisplayRow puts the record's own
    // data back into the row.
    if (!name.isNull() && !compact.isEmpty())
      MGMessageBox::warning(
          tr("A file name cannot contain any of the following characters:? \\ * | \u201C < > : /"),
          tr("Invalid filename"), QString(), tr("OK"), QImage(), parentRect());
    redisplayRow(record);
    refreshConvertedTableView();
    saveFinishItem();
    return;
  }
  const QString oldPath = record->filePath();
  const QString suffix = record->fileSuffix();
  // Folder and suffix come from the record, so typing changes the base name only: /v/a.mp4 with
  // suffix mp4 and the typed name b gives /v/b.mp4. An empty suffix adds no dot.
  const QString newPath = QFileInfo(oldPath).absolutePath() + QLatin1Char('/') + name +
                          (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
  if (newPath != oldPath) {
    if (QFileInfo::exists(newPath)) {
      MGMessageBox::warning(tr("The file with the name you specified already exists."),
                            tr("Please choose a different name."), QString(), tr("OK"), QImage(),
                            parentRect());
    } else if (QFile::rename(oldPath, newPath)) {
      // The record takes the new path only once the rename on disk has succeeded. After a clash or
      // a failure it keeps the old path, and the redisplay below removes the typed text.
      record->setFilePath(newPath);
      foldedNames_.remove(record.get());
    } else {
      IM_Logger::share().info("%s could not rename %s", __func__, qPrintable(oldPath));
    }
    redisplayRow(record);
  }
  refreshConvertedTableView();
  saveFinishItem();
}

void ConverteredViewCtrl::deleteItem() {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty()) {
    saveFinishItem();
    return;
  }
  if (!confirmDelete(false)) return;
  // Rows become records before anything is removed. With rows 1 and 3 selected, removing row 1
  // first would move the other entry to row 2.
  QList<DownloadedItemPtr> entries;
  for (int row : rows)
    if (const DownloadedItemPtr record = shownEntryAt(row)) entries.append(record);
  removeEntries(entries, true);
  refreshConvertedTableView();
  saveFinishItem();
}

void ConverteredViewCtrl::deleteAll() {
  if (!confirmDelete(true)) return;
  // With a search text only the shown entries go.
  const QList<DownloadedItemPtr> entries = displayItemArray_;
  // The list passed is a copy, which removeEntries needs because it shrinks displayItemArray_
  // while walking its argument.
  removeEntries(entries, true);
  refreshConvertedTableView();
  saveFinishItem();
}

// Goes through the selection so that a row's own delete request meets the same question as the
// menu's. If the user declines, the row stays selected.
void ConverteredViewCtrl::downloadedItemWillDelete(const DownloadedItemPtr& record) {
  const int row = shownIndexOf(record.get());
  if (row < 0) return;
  selectOnlyRow(row);
  deleteItem();
}

void ConverteredViewCtrl::collateFile() {
  const int code = MGMessageBox::question(
      tr("Collating will clear all unavailable tracks that the original files could not be found."),
      QString(), tr("Cancel"), tr("Collate"), QImage(), parentRect());
  if (code != 2) return;
  // Gathered first, since removeEntries changes the list walked here. Entries hidden by a search
  // are not tested and stay, even if their files are gone.
  QList<DownloadedItemPtr> gone;
  for (const DownloadedItemPtr& record : displayItemArray_)
    if (!QFileInfo::exists(record->filePath())) gone.append(record);
  removeEntries(gone, false);
  refreshConvertedTableView();
  saveFinishItem();
}

void ConverteredViewCtrl::locateFile() {
  const QList<int> rows = selectedRows();
  const DownloadedItemPtr record = rows.isEmpty() ? nullptr : shownEntryAt(rows.first());
  if (!record || !checkSelectedFilesExist(record)) return;
  platform::Workspace::revealFiles({record->filePath()});
}

void ConverteredViewCtrl::addToBurnItem() {
  QList<DownloadedItemPtr> entries;
  // A null from shownEntryAt may enter the list, as postHandOver skips it.
  for (int row : selectedRows()) entries.append(shownEntryAt(row));
  postHandOver(kAddToBurnNotification, entries, {});
}

void ConverteredViewCtrl::addToTransferItem() {
  QList<DownloadedItemPtr> entries;
  for (int row : selectedRows()) entries.append(shownEntryAt(row));
  postHandOver(kAddToTransferNotification, entries, {});
}

void ConverteredViewCtrl::downloadedItemAddToTransfer(const DownloadedItemPtr& record) {
  if (!record) return;
  // An entry without a row view gives an empty rectangle, written as "{{0, 0}, {0, 0}}". The
  // hand-over from the menu sends no AminFrame at all.
  const QRect frame = animationStartFrame(record);
  // The rectangle as the platform writes it: "{{x, y}, {w, h}}".
  const QString rect = QStringLiteral("{{%1, %2}, {%3, %4}}")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height());
  postHandOver(kAddToTransferNotification, {record}, {{QStringLiteral("AminFrame"), rect}});
}
