// The list under the mouse: reordering drags, file drops, the context menu
// and the hover buttons of a row.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "ConverterTableView.h"
#include "ConvertingViewCtrl.h"
#include "IM_Logger.h"
#include "KeyedArchiver.h"
#include "MediaInfomationWinCtrl.h"
#include "MediaItemExtended.h"
#include "MediaLoaderCtr.h"
#include "OTDataColleciton.h"
#include "UIManager.h"
#include "Workspace.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromLatin1(text)); }

const QString kListDragType = QString::fromLatin1(ConverterTableView::kMediaListDragType);

// The rows of a reorder drag; empty when the data is not one.
QList<int> draggedRowsOf(const QMimeData* data) {
  QList<int> rows;
  if (!data || !data->hasFormat(kListDragType)) return rows;
  const std::optional<QVariant> root =
      platform::KeyedUnarchiver::unarchiveObjectWithData(data->data(kListDragType));
  if (!root) return rows;
  for (const QVariant& v : root->toList()) {
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok) rows.append(i);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

// ---- dragging rows and dropping files ----------------------------------------------

std::optional<bool> ConvertingViewCtrl::tableViewWriteRowsWithIndexes(ConverterTableView* table,
                                                                      const QList<int>& rows,
                                                                      QMimeData* data) {
  (void)table;
  if (!_isCanDrog || rows.isEmpty()) return false;
  const QList<int> selected = selectedRowIndexes();
  QVariantList indexes;
  for (int i : rows) {
    if (!selected.contains(i)) return false;
    indexes.append(i);
  }
  const QByteArray archive = platform::KeyedArchiver::archivedData(indexes);
  if (archive.isEmpty()) return false;
  data->setData(kListDragType, archive);
  return true;
}

QStringList ConvertingViewCtrl::localPathsOfDrop(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // Only files on this machine can be imported; web addresses and
    // files of remote shares dragged from a browser are left out.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) paths.append(path);
  }
  return paths;
}

QStringList ConvertingViewCtrl::mediaBrowserAddressesOfDrop(const QMimeData* data) {
  QStringList addresses;
  const QString type = QString::fromLatin1(kMediaBrowserDragType);
  if (!data || !data->hasFormat(type)) return addresses;
  const QByteArray bytes = data->data(type);
  if (const std::optional<QVariant> root =
          platform::KeyedUnarchiver::unarchiveObjectWithData(bytes)) {
    for (const QVariant& v : root->toList()) {
      const QString address = v.typeId() == QMetaType::QVariantMap
                                  ? v.toMap().value(QStringLiteral("urlString")).toString()
                                  : v.toString();
      if (!address.isEmpty()) addresses.append(address);
    }
    return addresses;
  }
  for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
    const QString address = line.trimmed();
    if (!address.isEmpty()) addresses.append(address);
  }
  return addresses;
}

Qt::DropAction ConvertingViewCtrl::tableViewValidateDrop(ConverterTableView* table,
                                                         const QMimeData* data, int row) {
  (void)table, (void)row;
  if (!data || !_isCanDrog) return Qt::IgnoreAction;
  // Nothing lands on the list while a modal window or a sheet is up.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (!(_view && modal->isAncestorOf(_view))) return Qt::IgnoreAction;
  }
  if (_view) {
    for (QDialog* sheet : _view->window()->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
      if (sheet->isVisible() && sheet->windowModality() != Qt::NonModal) return Qt::IgnoreAction;
  }
  if (data->hasFormat(kListDragType)) return Qt::MoveAction;
  const int importType = _mediaListType == kListBurn ? 11 : 0;
  QStringList paths;
  if (data->hasFormat(QString::fromLatin1(kMediaBrowserDragType)))
    paths = mediaBrowserAddressesOfDrop(data);
  else if (data->hasUrls())
    paths = localPathsOfDrop(data);
  else
    return Qt::IgnoreAction;
  if (_delegate && !_delegate->convertingViewShouldAcceptDrag(this)) return Qt::IgnoreAction;
  if (paths.isEmpty()) return Qt::IgnoreAction;
  return MediaLoaderCtr::isShouldAcceptDragWithType(importType, paths) ? Qt::CopyAction
                                                                       : Qt::IgnoreAction;
}

bool ConvertingViewCtrl::moveRows(const QList<int>& rowsIn, int row) {
  QList<int> s;
  for (int i : rowsIn)
    if (i >= 0 && i < _mediaNodeArray.size()) s.append(i);
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  const int count = int(_mediaNodeArray.size());
  if (s.isEmpty() || row < 0 || row > count) return false;
  const int first = s.first(), last = s.last(), n = int(s.size());
  // A block dropped on itself or right after itself stays where it is.
  if (last == first + n - 1 && row >= first && row <= first + n) return false;
  const MediaItemViewCtrPtr played =
      _playIndex >= 0 && _playIndex < count ? _mediaNodeArray.at(_playIndex) : nullptr;
  QList<MediaItemViewCtrPtr> taken;
  for (int i : s) taken.append(_mediaNodeArray.at(i));
  for (int k = n - 1; k >= 0; --k) _mediaNodeArray.removeAt(s.at(k));
  const int below = int(std::count_if(s.begin(), s.end(), [row](int i) { return i < row; }));
  const int at = row - below;
  for (int k = 0; k < n; ++k) _mediaNodeArray.insert(at + k, taken.at(k));
  if (played) _playIndex = indexOfRow(played.get());
  refreshConvertingTableview();
  QList<int> inserted;
  for (int k = 0; k < n; ++k) inserted.append(at + k);
  _tableView->selectRowIndexes(inserted);
  if (_delegate) _delegate->convertingViewDidChangeOrder(this, s, row);
  return true;
}

bool ConvertingViewCtrl::tableViewAcceptDrop(ConverterTableView* table, const QMimeData* data,
                                             int row) {
  if (!data || !_isCanDrog) return false;
  if (data->hasFormat(kListDragType)) return moveRows(draggedRowsOf(data), row);
  (void)table;
  const bool burn = _mediaListType == kListBurn;
  QStringList paths;
  QString inputFrom;
  if (data->hasFormat(QString::fromLatin1(kMediaBrowserDragType))) {
    paths = mediaBrowserAddressesOfDrop(data);
    inputFrom = QStringLiteral("FromMediaBrower");
  } else if (data->hasUrls()) {
    paths = localPathsOfDrop(data);
    inputFrom = QStringLiteral("InputFromFinder");
  } else {
    return false;
  }
  if (_delegate && !_delegate->convertingViewShouldAcceptDrag(this)) return false;
  if (paths.isEmpty()) return false;
  OTDataColleciton& counters = OTDataColleciton::share();
  counters.commIncreaseDataCollect(
      burn ? QStringLiteral("burn_ImportFrom") : QStringLiteral("ImportFrom"),
      burn ? QStringLiteral("burn_DragImport") : QStringLiteral("DragImport"));
  for (int i = 0; i < paths.size(); ++i)
    counters.commIncreaseDataCollect(QStringLiteral("InputFrom"), inputFrom);
  // Imported once the drag has ended, from the main loop.
  QPointer<ConvertingViewCtrl> self(this);
  QTimer::singleShot(100, this, [self, paths] {
    if (self) self->renewReciveFiles(paths);
  });
  return true;
}

void ConvertingViewCtrl::renewReciveFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  loaderDragFiles(paths);
}

// ---- the context menu --------------------------------------------------------------------

ConvertingViewCtrl::MenuBuilder::MenuBuilder(ConvertingViewCtrl* owner) : list(owner) {
  list->createRightClickMenu();
}

ConvertingViewCtrl::MenuBuilder::~MenuBuilder() { list->clearRightClickMenu(); }

void ConvertingViewCtrl::createRightClickMenu() {
  _clickedMenu = std::make_shared<CMMenu>();
  _clickedMenu->setDelegate(this);
  auto make = [this](const char* title, const char* action, void (ConvertingViewCtrl::*run)()) {
    CMMenuItemPtr item =
        CMMenuItem::menuItemWithTitle(localized(title), QString::fromLatin1(action), QString());
    item->setTarget(this);
    item->setActionHandler([this, run](CMMenuItem*) { (this->*run)(); });
    return item;
  };
  _plyMenuItem = make("Play", "playSelectItem:", &ConvertingViewCtrl::playSelectItem);
  _cvtMenuItem = make("Convert", "convertSelectItem:", &ConvertingViewCtrl::convertSelectItem);
  _pusMenuItem = make("Pause", "pauseSelectItems:", &ConvertingViewCtrl::pauseSelectItems);
  _rsmMenuItem = make("Resume", "resumeSelectItems:", &ConvertingViewCtrl::resumeSelectItems);
  _delMenuItem = make("Remove", "deleteSelectItems:", &ConvertingViewCtrl::deleteSelectItems);
  _dAlMenuItem = make("Remove All", "deleteAllItem:", &ConvertingViewCtrl::deleteAllItem);
  _infMenuItem = make("Media Information", "infomaitonItem:", &ConvertingViewCtrl::infomaitonItem);
  _fixMetaMenuItem =
      make("Fix Video Metadata", "fixMetadataItem:", &ConvertingViewCtrl::fixMetadataItem);
  _openSourceMenuItem =
      make("Open Source Location",
           "showSourceInFinderItem:", &ConvertingViewCtrl::showSourceInFinderItem);
  _openOutputMenuItem =
      make("Open Output Location",
           "showOutputInFinderItem:", &ConvertingViewCtrl::showOutputInFinderItem);
}

void ConvertingViewCtrl::clearRightClickMenu() {
  if (_clickedMenu) {
    _clickedMenu->cancelTracking();
    _clickedMenu->removeAllItems();
  }
  _clickedMenu.reset();
  for (CMMenuItemPtr* item :
       {&_plyMenuItem, &_cvtMenuItem, &_pusMenuItem, &_rsmMenuItem, &_delMenuItem, &_dAlMenuItem,
        &_infMenuItem, &_fixMetaMenuItem, &_openSourceMenuItem, &_openOutputMenuItem})
    item->reset();
}

MediaItemViewCtrPtr ConvertingViewCtrl::singleSelectedRow() const {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  return rows.size() == 1 ? rows.first() : nullptr;
}

bool ConvertingViewCtrl::buildRightClickMenu() {
  if (!_clickedMenu) return false;
  _clickedMenu->removeAllItems();
  if (_mediaNodeArray.isEmpty()) return false;
  _cvtMenuItem->setTitle(localized(isEditList() ? "Save" : "Convert"));
  QList<CMMenuItemPtr> items;  // nullptr: a separator
  if (_mediaListType == kListBurn) {
    items = {_plyMenuItem, nullptr,      _delMenuItem,       _dAlMenuItem,
             nullptr,      _infMenuItem, _openSourceMenuItem};
  } else {
    items = {
        _plyMenuItem,        _cvtMenuItem,       nullptr, _pusMenuItem, _rsmMenuItem,     nullptr,
        _delMenuItem,        _dAlMenuItem,       nullptr, _infMenuItem, _fixMetaMenuItem, nullptr,
        _openSourceMenuItem, _openOutputMenuItem};
  }
  for (const CMMenuItemPtr& item : items)
    if (item) item->setEnabled(true);

  if (_mediaListType != kListBurn && !_blMegerVideo) {
    const QList<MediaItemViewCtrPtr> selected = selectedRows();
    if (selected.size() == 1) {
      const MediaItemViewCtrPtr row = selected.first();
      const IM_ConvertTaskPtr task = row->converterItem();
      bool canConvert = !task;
      if (isEditList() && !row->hasEdited()) canConvert = false;
      _cvtMenuItem->setEnabled(canConvert);
      _pusMenuItem->setEnabled(task && !task->isStop() && !task->isPaused());
      _rsmMenuItem->setEnabled(task && task->isPaused());
      _openOutputMenuItem->setEnabled(task && task->state() == kConvertTaskFinished);
    } else if (selected.size() > 1) {
      _cvtMenuItem->setEnabled(isSelectItemsCanConvert());
      _pusMenuItem->setEnabled(isSelectItemsCanPause());
      _rsmMenuItem->setEnabled(isSelectItemsCanResume());
      _openOutputMenuItem->setEnabled(isSelectItemsHasFinished());
    }
  } else if (_mediaListType != kListBurn) {
    if (_isConvertAllRuning) {
      _cvtMenuItem->setEnabled(false);
      _delMenuItem->setEnabled(false);
      _dAlMenuItem->setEnabled(false);
      _openOutputMenuItem->setEnabled(false);
      if (_mergerTask && _mergerTask->isPaused())
        _pusMenuItem->setEnabled(false);
      else
        _rsmMenuItem->setEnabled(false);
    } else {
      _pusMenuItem->setEnabled(false);
      _rsmMenuItem->setEnabled(false);
      _openOutputMenuItem->setEnabled(_mergerTask && _mergerTask->state() == kConvertTaskFinished);
      const MediaItemViewCtrPtr row = singleSelectedRow();
      if (row && row->mediaItem()) {
        const IM_MediaItemPtr merged = _mergerTask ? _mergerTask->mediaItem() : nullptr;
        _openOutputMenuItem->setEnabled(merged && merged->hasChild(row->mediaItem()));
      }
    }
  }

  for (const CMMenuItemPtr& item : items) {
    if (item)
      _clickedMenu->addItem(item);
    else
      _clickedMenu->addSeparator();
  }
  return _clickedMenu->numberOfItems() > 0;
}

void ConvertingViewCtrl::tableViewRightClick(ConverterTableView* table, const QPoint& point,
                                             int row) {
  (void)row;
  IM_Logger::share().debug("%s Enter point:(%d, %d)", __func__, point.x(), point.y());
  if (!buildRightClickMenu()) return;
  const std::shared_ptr<CMMenu> menu = _clickedMenu;  // the list may go while it shows
  menu->popUpContextMenuAtLocation(QPointF(point), table ? table->viewport() : nullptr);
}

std::optional<bool> ConvertingViewCtrl::validateCMMenuItem(CMMenuItem* item) {
  if (!item) return std::nullopt;
  if (item == _fixMetaMenuItem.get()) {
    const QList<MediaItemViewCtrPtr> rows = selectedRows();
    if (!rows.isEmpty() && rows.first()->mediaItem())
      return rows.first()->mediaItem()->supportMetadata();
  }
  return item->isEnabled();
}

// ---- the menu's actions ---------------------------------------------------------------------

void ConvertingViewCtrl::playSelectItem() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  if (!rows.isEmpty()) mediaItemwillPlay(rows.first().get());
}

void ConvertingViewCtrl::convertSelectItem() {
  IM_Logger::share().info("%s Enter", __func__);
  if (!_blMegerVideo) {
    for (const MediaItemViewCtrPtr& row : selectedRows())
      if (rowPtr(row.get()) && row->converterStatus() == MediaItemViewCtr::kStatusReady)
        mediaItemStartConverter(row.get());
  } else if (!_isConvertAllRuning) {
    startConverterAll();
  }
}

void ConvertingViewCtrl::pauseSelectItems() {
  IM_Logger::share().info("%s Enter", __func__);
  if (!_blMegerVideo) {
    for (const MediaItemViewCtrPtr& row : selectedRows()) mediaItemwillPause(row.get());
  } else if (_isConvertAllRuning && _mergerTask) {
    _mergerTask->pause();
    if (_mergerIndex >= 0 && _mergerIndex < _mediaNodeArray.size())
      _mediaNodeArray.at(_mergerIndex)->setConverterStatus(MediaItemViewCtr::kStatusPaused);
  }
}

void ConvertingViewCtrl::resumeSelectItems() {
  IM_Logger::share().info("%s Enter", __func__);
  if (!_blMegerVideo) {
    for (const MediaItemViewCtrPtr& row : selectedRows()) mediaItemwillResume(row.get());
  } else if (_isConvertAllRuning && _mergerTask) {
    _mergerTask->resume();
    if (_mergerIndex >= 0 && _mergerIndex < _mediaNodeArray.size())
      _mediaNodeArray.at(_mergerIndex)->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  }
}

void ConvertingViewCtrl::infomaitonItem() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  const IM_MediaItemPtr item = rows.isEmpty() ? nullptr : rows.first()->mediaItem();
  if (!item) return;
  if (!_infoWinCtrl) _infoWinCtrl = std::make_shared<MediaInfomationWinCtrl>();
  const std::shared_ptr<MediaInfomationWinCtrl> window = _infoWinCtrl;
  window->runModalWithMediaItem(item, QRectF(windowFrame()));
}

void ConvertingViewCtrl::fixMetadataItem() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  if (!rows.isEmpty()) mediaItemWillSearchMetaDataInfo(rows.first().get());
}

void ConvertingViewCtrl::showSourceInFinderItem() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  const IM_MediaItemPtr item = rows.isEmpty() ? nullptr : rows.first()->mediaItem();
  if (!item) return;
  platform::Workspace::revealFiles({sourcePathOfItem(*item)});
}

void ConvertingViewCtrl::showOutputInFinderItem() {
  if (_blMegerVideo) {
    if (_mergerTask && _mergerTask->state() == kConvertTaskFinished)
      platform::Workspace::revealFiles({_mergerTask->outputFile()});
    return;
  }
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  const IM_MediaItemPtr item = rows.isEmpty() ? nullptr : rows.first()->mediaItem();
  if (!item) return;
  platform::Workspace::revealFiles({outputFilePath(*item, isEditList())});
}

// ---- the table's keys --------------------------------------------------------------------------

void ConvertingViewCtrl::spaceDownOnTable(const platform::Notification& n) {
  if (!_tableView || n.object.value<QObject*>() != _tableView) return;
  playSelectItem();
}

void ConvertingViewCtrl::deleteDownOnTable(const platform::Notification& n) {
  if (!_tableView || n.object.value<QObject*>() != _tableView) return;
  // Also posted when selected rows are dropped outside the list: the
  // dragged rows are the selection.
  deleteSelectItems();
}

void ConvertingViewCtrl::renameSelectItem() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  if (!rows.isEmpty()) rows.first()->renameDisplayName();
}
