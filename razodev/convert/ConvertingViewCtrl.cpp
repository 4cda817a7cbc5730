// The conversion list itself: its rows, their output titles, removing rows,
// the table and the empty view, the list-wide queries and the default format.
#include "ConvertingViewCtrl.h"

#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "Bundle.h"
#include "ConverterTableView.h"
#include "DAZGaCollectManager.h"
#include "DockProcessSetter.h"
#include "EncFormatMgr.h"
#include "FormatItemFormatSelector.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MediaItemView.h"
#include "MediaPlayerWinCtrl.h"
#include "OVMediaFileInfo.h"
#include "OutputNameClaim.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "Vododeveda.h"

namespace {

const QString kApplyDeinterlaceToAll = QStringLiteral("ApplyDeinterlaceToAll");
const QString kConvertSameAsSource = QStringLiteral("ConvertSameAsSource");
const QString kConvertEditedSameAsSource = QStringLiteral("ConvertEditedSameAsSource");

// Reads a stored setting as a yes/no value: blank text is false, "yes" and "true" count in any
// letter case, and otherwise the text must parse as a number other than zero. So " YES " and "1"
// are true, while "0", "0.0" and "on" are false.
bool truthOfText(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t.isEmpty()) return false;
  if (t == QLatin1String("yes") || t == QLatin1String("true")) return true;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && v != 0;
}

}  // namespace

// The manager, the name claims and the notification observers are set up before loadView(). That
// first refresh runs while _delegate is still null, so no page hears of it.
ConvertingViewCtrl::ConvertingViewCtrl(QObject* parent) : QObject(parent) {
  convertTaskManager = Vododeveda::createConvertTaskManager(this);
  // Names this list's tasks write are taken for every other list too.
  OutputNameClaim::registerOwner(this, [this] { return outputsInUse(); });
  auto& center = platform::NotificationCenter::defaultCenter();
  _observerTokens.append(
      center.addObserver(this, QStringLiteral("CustomFormatItemDidRemoveNotification"),
                         [this](const platform::Notification& n) { formatCustomDidDelete(n); }));
  _observerTokens.append(center.addObserver(
      this, QStringLiteral("AutoLoadDVDCtrDidDetectDVDQuitNotification"),
      [this](const platform::Notification& n) { deleteItemsForDVDQuitNofificaion(n); }));
  _observerTokens.append(
      center.addObserver(this, QString::fromLatin1(ConverterTableView::kSpaceDownNotification),
                         [this](const platform::Notification& n) { spaceDownOnTable(n); }));
  _observerTokens.append(
      center.addObserver(this, QString::fromLatin1(ConverterTableView::kDeleteNotification),
                         [this](const platform::Notification& n) { deleteDownOnTable(n); }));
  loadView();
}

// Teardown goes from the outside in. Everything that could still call this list (name claims,
// notifications, player, task reports) is cut off first, then the rows are detached, then the view
// goes, and the rows go last. The observers and the claim callback capture a bare `this`, so they
// must not outlive this call.
ConvertingViewCtrl::~ConvertingViewCtrl() {
  OutputNameClaim::unregisterOwner(this);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (_isPlayerListDelegate) {
    MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
    // The player's delegate is cleared only while it is still this list; another list may have
    // taken the player over since.
    if (player && player->listDelegate() == this) player->setListDelegate(nullptr);
  }
  if (convertTaskManager) convertTaskManager->setDelegate(nullptr);
  if (_mergerTask) _mergerTask->removeDelegate(this);
  // A list going away mid-run no longer keeps the system awake.
  holdSystemAwake(false);
  // Rows and tasks are shared pointers and can outlive the list, so the links are cut both ways:
  // the row forgets the list and the task forgets the row.
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    row->setDelegate(nullptr);
    if (IM_ConvertTaskPtr task = row->converterItem()) task->removeDelegate(row.get());
  }
  // The table lets the rows' views go before the rows themselves go.
  delete _view;
  _view = nullptr;
  _mediaNodeArray.clear();
}

// ---- the view ------------------------------------------------------------------------

void ConvertingViewCtrl::loadView() {
  _view = new QWidget;
  _view->setObjectName(QStringLiteral("ConvertingView"));
  auto* layout = new QVBoxLayout(_view);
  layout->setContentsMargins(0, 0, 0, 0);
  _tableView = new ConverterTableView(_view);
  _tableView->setTableDelegate(this);
  layout->addWidget(_tableView);

  // The empty view is a child of _view but not part of its layout, so it can lie over the table.
  // Its size therefore has to be set by hand, in eventFilter() and in
  // refreshConvertingTableview().
  _emptyView = new QWidget(_view);
  _emptyView->setObjectName(QStringLiteral("ConvertingEmptyView"));
  // Without the filled background the palette colour below would not be painted and the table
  // would show through.
  _emptyView->setAutoFillBackground(true);
  QPalette pal = _emptyView->palette();
  pal.setColor(QPalette::Window, QColor(239, 239, 239));
  _emptyView->setPalette(pal);
  auto* emptyLayout = new QVBoxLayout(_emptyView);
  emptyLayout->addStretch(1);
  _imgvConverterIcon = new QLabel(_emptyView);
  _imgvConverterIcon->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(_imgvConverterIcon);
  _lblConverterTip = new QLabel(_emptyView);
  _lblConverterTip->setAlignment(Qt::AlignCenter);
  _lblConverterTip->setStyleSheet(QStringLiteral("color: rgb(52, 49, 58);"));
  emptyLayout->addWidget(_lblConverterTip);
  emptyLayout->addStretch(1);
  _view->installEventFilter(this);
  // Must come after both labels are made: setMedialistType() stops early while there is no tip
  // label.
  setMedialistType(_mediaListType);
  refreshConvertingTableview();
}

QWidget* ConvertingViewCtrl::view() const { return _view; }

QWidget* ConvertingViewCtrl::tableViewItemViewOfIndex(ConverterTableView* table, int index) {
  (void)table;
  if (index < 0 || index >= _mediaNodeArray.size()) return nullptr;
  return _mediaNodeArray.at(index)->view();
}

// Keeps the empty view as large as the list's view. The event is only observed, so the view still
// handles its own resize.
bool ConvertingViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _view && event->type() == QEvent::Resize && _emptyView)
    _emptyView->setGeometry(_view->rect());
  return QObject::eventFilter(watched, event);
}

// Sets the type and the empty view's text and picture. Rows already in the list are not touched:
// they got their edit or burn flag from the type in force when insertMediaFiles() made them.
void ConvertingViewCtrl::setMedialistType(int type) {
  _mediaListType = type;
  if (!_lblConverterTip) return;
  QString tip, art;
  if (type == kListConvert) {
    tip = QStringLiteral("Add or Drag files here to start conversion.");
    art = QStringLiteral("illustration-92_");
  } else if (type == kListEdit) {
    tip = QStringLiteral("Add or Drag files here to start editing");
    art = QStringLiteral("illustration-92_");
  } else {
    tip = QStringLiteral("Add or Drag files here to start burning");
    art = QStringLiteral("illustration-177_");
  }
  _lblConverterTip->setText(platform::LocalizedString(tip));
  const QImage image = UIManager::sliceNamedInIllustration(art);
  // A missing picture sets an empty pixmap, so the picture of the previous type does not stay
  // behind.
  _imgvConverterIcon->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

// An empty rectangle stands for "no visible window"; the question boxes receive it as it is.
QRect ConvertingViewCtrl::windowFrame() const {
  if (!_view) return {};
  QWidget* window = _view->window();
  return window && window->isVisible() ? window->frameGeometry() : QRect();
}

// The table gets bare pointers while the list keeps the ownership. After each change to
// _mediaNodeArray this has to run before the last shared pointer to a removed row goes, or the
// table would hold a dead row.
void ConvertingViewCtrl::refreshTableRows() {
  QList<MediaItemViewCtr*> rows;
  rows.reserve(_mediaNodeArray.size());
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) rows.append(row.get());
  _tableView->setRows(rows);
}

// Brings the table and the empty view in line with the array and tells the delegate last, when
// both already match. One deletion can pass here more than once, so the delegate must accept
// repeated reports.
void ConvertingViewCtrl::refreshConvertingTableview() {
  refreshTableRows();
  if (_mediaNodeArray.isEmpty()) {
    _emptyView->setGeometry(_view->rect());
    _emptyView->raise();
  }
  _emptyView->setVisible(_mediaNodeArray.isEmpty());
  if (_delegate) _delegate->convertingViewRefreshed(this);
}

void ConvertingViewCtrl::setThumbnailPathForMediaPath(const QString& mediaPath,
                                                      const QString& thumbnailPath) {
  // An empty path forgets the entry. Only rows made later are affected, because insertMediaFiles()
  // is where the map is read for a new row.
  if (thumbnailPath.isEmpty())
    _thumbnailDic.remove(mediaPath);
  else
    _thumbnailDic.insert(mediaPath, thumbnailPath);
}

// ---- list-wide flags ---------------------------------------------------------------------

void ConvertingViewCtrl::setMergerAll(bool merge) {
  // The flag is stored before the rows are told, so a row that asks back sees the new value. Rows
  // added later take it from here in insertMediaFiles().
  _blMegerVideo = merge;
  setMediaListMergerAll(merge);
  DAZGaCollectManager::collectConvertClickMergeAll(merge, _mediaListType == kListEdit);
}

void ConvertingViewCtrl::setMediaListMergerAll(bool merge) {
  // A row may ask the list back while it takes the flag (reset when
  // finished): go over a copy.
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  for (const MediaItemViewCtrPtr& row : rows) row->setMergerAll(merge);
}

void ConvertingViewCtrl::setIsConvertingOrBurn(bool running) {
  std::fprintf(stderr, "isConvertingOrBurn == %d\n", running ? 1 : 0);
  // Set before the rows hear of it, because mediaitemShouldChange() answers from this flag and a
  // row may ask while it takes the new state.
  _isConvertAllRuning = running;
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  for (const MediaItemViewCtrPtr& row : rows) row->setIsConvertOrBurn(running);
}

std::optional<bool> ConvertingViewCtrl::mediaitemShouldChange(MediaItemViewCtr* row) {
  (void)row;
  return !_isConvertAllRuning;
}

// ---- making rows ---------------------------------------------------------------------------

void ConvertingViewCtrl::addMediaFiles(const IM_MediaItemList& items) {
  insertMediaFiles(items, -1, false);
}

// Makes one row per item, in order: a free title, the mode of the list type, a known thumbnail, a
// place in the array and a format. An empty list or a null first entry adds no rows; a null
// further on is skipped by itself. The table is refreshed once, after the whole batch.
void ConvertingViewCtrl::insertMediaFiles(const IM_MediaItemList& items, int index,
                                          bool hasEdited) {
  if (!items.isEmpty() && items.first()) {
    // Only an index of an existing row inserts; everything else appends. With 5 rows, index 2 puts
    // three new items at 2, 3 and 4, while index 5 or -1 adds them at the end.
    int at = index >= 0 && index < _mediaNodeArray.size() ? index : -1;
    const bool deinterlaceToAll =
        platform::UserDefaults::standard().boolForKey(kApplyDeinterlaceToAll);
    for (const IM_MediaItemPtr& item : items) {
      if (!item) continue;
      // The first row's deinterlace style is spread over the new items. The test is made again for
      // each item because the list may start empty: the first item then becomes the first row, and
      // from the second item on its style is given to the whole batch.
      if (deinterlaceToAll && !_mediaNodeArray.isEmpty()) {
        const IM_MediaItemPtr first = _mediaNodeArray.first()->mediaItem();
        if (first) {
          const int style = first->effect()->nDeinterlaceStyle;
          for (const IM_MediaItemPtr& other : items)
            if (other) other->effect()->nDeinterlaceStyle = style;
        }
      }
      QString title = item->dstTitle();
      // Colon and slash have a meaning in paths, so "12:30/a" becomes "12-30-a". This happens
      // before the search for a free title, since two titles may become equal only through the
      // replacement.
      title.replace(QLatin1Char(':'), QLatin1Char('-'));
      title.replace(QLatin1Char('/'), QLatin1Char('-'));
      // The item's row is not in the array yet, so the title is compared with the other rows only,
      // including those made earlier in this batch.
      item->setDstTitle(getUnUsedTitle(title));

      MediaItemViewCtrPtr row(MediaItemViewCtr::initWithMediaItem(item).release());
      if (_mediaListType == kListEdit) {
        row->setIsEdit(true);
        item->setValue(false, QStringLiteral("IsBurn"));
      } else {
        const bool burn = _mediaListType == kListBurn;
        row->setIsBurn(burn);
        item->setValue(burn, QStringLiteral("IsBurn"));
      }
      row->setDelegate(this);
      row->setMergerAll(_blMegerVideo);
      if (hasEdited) row->setHasEdited();
      if (item->image().isNull()) {
        // Only items without a picture look here; the map is keyed by the source path.
        const QString thumb = _thumbnailDic.value(item->mediaPath());
        if (!thumb.isEmpty()) {
          row->setThunmbnailPath(thumb);
          item->setThumbnailPath(row->thunmbnailPath());
        }
      }
      if (at >= 0) {
        _mediaNodeArray.insert(at, row);
        // Moving the place on keeps the batch in its given order; a fixed place would reverse it.
        ++at;
      } else {
        _mediaNodeArray.append(row);
      }
      int formatID = defaultFormatID;
      if (_mediaListType == kListEdit) {
        // An edit list picks a format for each row instead of using the list's default. When none
        // fits, the fallback depends on whether the item has video.
        formatID = smartFitFormatID(row.get());
        if (formatID < 0) {
          IM_Logger::share().error("%s GetSmartFitFormat Failed!", __func__);
          formatID = item->hasVideo() ? EncFormatMgr::kDefaultVideoFormatID
                                      : EncFormatMgr::kDefaultAudioFormatID;
        }
        IM_Logger::share().info("%s Use SmartFit FormatID:%d", __func__, formatID);
      }
      takeDefaultSettings(*item, formatID);
      setConverterFormat(row.get(), formatID);
    }
  }
  refreshConvertingTableview();
  if (!_mediaNodeArray.isEmpty()) {
    const int last = int(_mediaNodeArray.size()) - 1;
    _tableView->selectRowIndexes({last});
    _tableView->scrollRowToVisible(last);
  }
  _tableView->setFocus();
}

// ---- titles ------------------------------------------------------------------------------

bool ConvertingViewCtrl::existsOutputFileTitle(const QString& title,
                                               const MediaItemViewCtr* row) const {
  // An exact, case-sensitive comparison with the titles the rows show; files on disk are not
  // looked at. With a null `row` no row is left out.
  return std::any_of(
      _mediaNodeArray.begin(), _mediaNodeArray.end(),
      [&](const MediaItemViewCtrPtr& r) { return r.get() != row && r->displayName() == title; });
}

QString ConvertingViewCtrl::getUnUsedTitle(const QString& title) const {
  return getUnUsedTitleForMediaItemViewCtr(title, nullptr);
}

QString ConvertingViewCtrl::getUnUsedTitleForMediaItemViewCtr(
    const QString& title, const MediaItemViewCtr* ignored) const {
  // A free title is returned unchanged, even one that already ends in a counter.
  if (!existsOutputFileTitle(title, ignored)) return title;
  // "name(12)" counts on from "name".
  QString base = title;
  const int open = int(title.lastIndexOf(QLatin1Char('(')));
  // The bracket may not be the first character, so a name is never cut down to nothing: a taken
  // "(3)" becomes "(3)(1)", not "(1)".
  if (open >= 1 && title.endsWith(QLatin1Char(')'))) {
    const QString digits = title.mid(open + 1, title.size() - open - 2);
    // At least one digit is required, so "a()" and "a(x2)" keep their ending and get a counter
    // behind it.
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
    if (onlyDigits.match(digits).hasMatch()) base = title.left(open);
  }
  // Counting starts at 1 whatever number was cut off, so gaps are filled: a taken "clip(7)"
  // becomes "clip(1)" if that is free. The loop ends because a finite list of rows cannot hold
  // every number.
  for (int i = 1;; ++i) {
    const QString candidate = QStringLiteral("%1(%2)").arg(base).arg(i);
    if (!existsOutputFileTitle(candidate, ignored)) return candidate;
  }
}

std::optional<QString> ConvertingViewCtrl::getUnUsedTitle(const QString& title,
                                                          MediaItemViewCtr* row) {
  // The row's own present title does not count as taken, so confirming a name without changing it
  // adds no counter.
  return getUnUsedTitleForMediaItemViewCtr(title, row);
}

std::optional<QString> ConvertingViewCtrl::getUnUsedName(const QString& name) {
  return getUnUsedTitle(name);
}

// ---- finding rows ----------------------------------------------------------------------------

QList<MediaItemViewCtrPtr> ConvertingViewCtrl::findItemsByFilePath(const QString& text) const {
  // Matches the text anywhere in the source path. An empty text is contained in every path, so a
  // caller that deletes what it finds must refuse empty text first, as
  // deleteItemsForDVDQuitNofificaion() does.
  QList<MediaItemViewCtrPtr> out;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row->mediaItem();
    if (item && item->mediaPath().contains(text)) out.append(row);
  }
  return out;
}

MediaItemViewCtrPtr ConvertingViewCtrl::findMediaItemByView(const QWidget* view) const {
  if (!view) return nullptr;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (static_cast<const QWidget*>(row->view()) == view) return row;
  return nullptr;
}

// Compares addresses only and never reads through `row`, so the removal code can ask about a row
// that has already left. -1 means it is not in the list.
int ConvertingViewCtrl::indexOfRow(const MediaItemViewCtr* row) const {
  for (int i = 0; i < _mediaNodeArray.size(); ++i)
    if (_mediaNodeArray.at(i).get() == row) return i;
  return -1;
}

// Holding the returned pointer keeps the row alive while it is being removed; null means it is no
// longer in the list.
MediaItemViewCtrPtr ConvertingViewCtrl::rowPtr(const MediaItemViewCtr* row) const {
  const int i = indexOfRow(row);
  return i >= 0 ? _mediaNodeArray.at(i) : nullptr;
}

// ---- selection --------------------------------------------------------------------------------

QList<int> ConvertingViewCtrl::selectedRowIndexes() const {
  return _tableView->selectedRowIndexes();
}

QList<MediaItemViewCtrPtr> ConvertingViewCtrl::selectedRows() const {
  QList<MediaItemViewCtrPtr> out;
  for (int i : selectedRowIndexes())
    if (i >= 0 && i < _mediaNodeArray.size()) out.append(_mediaNodeArray.at(i));
  return out;
}

void ConvertingViewCtrl::selectRowIndexes(const QList<int>& indexes) {
  _tableView->selectRowIndexes(indexes);
}

void ConvertingViewCtrl::updateSelectedRow(int index) {
  if (_mediaNodeArray.isEmpty()) return;
  // After a removal this gets the old index of the removed row. That selects the row that moved up
  // into its place, or the new last row: with 3 rows left, index 3 becomes 2.
  const int row = qBound(0, index, int(_mediaNodeArray.size()) - 1);
  _tableView->selectRowIndexes({row});
}

// ---- removing rows ------------------------------------------------------------------------------

void ConvertingViewCtrl::deleteTaskWithItem(MediaItemViewCtr* row) {
  const MediaItemViewCtrPtr keep = rowPtr(row);  // alive until the end of this call
  if (!keep) return;
  deleteConvertTaskWithItem(row);
  const int index = indexOfRow(row);
  // Keeps the play position on the same row when an earlier one goes: with position 2, removing
  // row 1 gives 1. When the playing row itself goes, the position steps back, so the one after it
  // is the row that moved up.
  if (index <= _playIndex) --_playIndex;
  // Someone else may still hold the row, so it must stop calling this list.
  row->setDelegate(nullptr);
  _mediaNodeArray.removeAt(index);
  refreshConvertingTableview();
}

void ConvertingViewCtrl::mediaItemDidDelete(MediaItemViewCtr* row) {
  const MediaItemViewCtrPtr keep = rowPtr(row);
  if (!keep) return;
  const IM_MediaItemPtr item = row->mediaItem();
  IM_Logger::share().info("%s Enter mediaItem:%s", __func__,
                          item ? qPrintable(item->mediaPath()) : "");
  DAZGaCollectManager::collectConvertRemove(_mediaListType == kListEdit);
  const int index = indexOfRow(row);
  // The other selected rows are remembered as pointers because the indexes shift. With rows 1 and
  // 3 selected and row 2 removed, the lookup afterwards gives 1 and 2.
  QList<MediaItemViewCtr*> others;
  for (int i : selectedRowIndexes())
    if (i != index) others.append(_mediaNodeArray.at(i).get());
  if (!others.isEmpty()) {
    deleteTaskWithItem(row);
    QList<int> again;
    for (MediaItemViewCtr* r : others)
      if (const int i = indexOfRow(r); i >= 0) again.append(i);
    _tableView->selectRowIndexes(again);
    refreshConvertingTableview();
    IM_Logger::share().info("%s Leave 2", __func__);
  } else {
    deleteTaskWithItem(row);
    // Nothing else was selected, so the selection goes to the neighbour that took the place.
    updateSelectedRow(index);
    refreshConvertingTableview();
    IM_Logger::share().info("%s Leave 1", __func__);
  }
}

void ConvertingViewCtrl::mediaItemWillDelete(MediaItemViewCtr* row) {
  mediaItemWillDelete(row, true);
}

// Decides between removing now and removing later. A row without a task, or with an idle or
// stopped one, leaves at once. A running or paused task is only cancelled here, and its row stays
// in the list, marked for deletion.
void ConvertingViewCtrl::mediaItemWillDelete(MediaItemViewCtr* row, bool askDelete) {
  const MediaItemViewCtrPtr keep = rowPtr(row);
  if (!keep) return;
  // While the merge of all rows runs its task reads every row's item: the
  // rows stay until it ends.
  if (_mergerTask && !_mergerTask->isStop()) {
    IM_Logger::share().info("%s Refused while merging", __func__);
    return;
  }
  const IM_ConvertTaskPtr task = row->converterItem();
  if (_blMegerVideo || !task) {
    mediaItemDidDelete(row);
    return;
  }
  if (task->isStop() || task->state() == kConvertTaskIdle) {
    // A queued row leaves before its task has run, so it is counted off on the Dock here.
    if (row->isWaiting())
      DockProcessSetter::sharedDockProcessSetter().dockFinishOneWithEndWhenAllFinished();
    mediaItemDidDelete(row);
    return;
  }
  IM_Logger::share().info("%s Will delete item after stop", __func__);
  if (task->isActive()) {
    if (askDelete && !isDeleteByAskWhenRunning()) return;
    // The question runs an event loop: the task may have ended meanwhile.
    if (!rowPtr(row)) return;
    if (task->isStop()) {
      // The user has already agreed, so the second pass does not ask. It takes the stopped branch
      // above and goes no deeper.
      mediaItemWillDelete(row, false);
      return;
    }
    // The mark is set before cancel(), so that an end reported during the cancel already finds it.
    // The paused branch keeps the same order but does not ask first, whatever askDelete says.
    row->setWillDelete();
    row->setConverterStatus(MediaItemViewCtr::kStatusDeleting);
    task->cancel();
  } else if (task->isPaused()) {
    row->setWillDelete();
    row->setConverterStatus(MediaItemViewCtr::kStatusDeleting);
    task->cancel();
  } else {
    IM_Logger::share().error("%s Task Convert State:%d is error!", __func__, int(task->state()));
  }
}

bool ConvertingViewCtrl::isDeleteByAskWhenRunning() {
  const int answer = MGMessageBox::question(
      platform::LocalizedString(
          QStringLiteral("Are you sure you want to delete the item(s) from the list?")),
      QString(), platform::LocalizedString(QStringLiteral("Delete")),
      platform::LocalizedString(QStringLiteral("Cancel")), QImage(), windowFrame());
  // 1 is the first button, "Delete"; every other answer keeps the rows. The box runs an event
  // loop, so callers must check their rows again afterwards.
  return answer == 1;
}

void ConvertingViewCtrl::deleteSelectItems() {
  const QList<MediaItemViewCtrPtr> rows = selectedRows();
  // One question covers the whole selection, and the rows are then removed without asking again. A
  // row that left while the question was up is ignored by mediaItemWillDelete().
  const bool busy = std::any_of(rows.begin(), rows.end(), [](const MediaItemViewCtrPtr& r) {
    const IM_ConvertTaskPtr task = r->converterItem();
    return r->isWaiting() || (task && task->isActive());
  });
  if (busy && !isDeleteByAskWhenRunning()) return;
  for (const MediaItemViewCtrPtr& row : rows) mediaItemWillDelete(row.get(), false);
}

void ConvertingViewCtrl::deleteAllItem() {
  // A copy, because each removal changes the array being walked.
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  const bool busy = std::any_of(rows.begin(), rows.end(), [](const MediaItemViewCtrPtr& r) {
    const IM_ConvertTaskPtr task = r->converterItem();
    return r->isWaiting() || (task && task->isActive());
  });
  if (busy) {
    const int answer = MGMessageBox::question(
        platform::LocalizedString(QStringLiteral("Are you sure you want to delete all item(s)?")),
        QString(), platform::LocalizedString(QStringLiteral("Delete")),
        platform::LocalizedString(QStringLiteral("Cancel")), QImage(), windowFrame());
    if (answer != 1) return;
  }
  for (const MediaItemViewCtrPtr& row : rows) mediaItemWillDelete(row.get(), false);
}

// Removes the rows whose source lies on a disc that was taken out. Unlike the user's own removal,
// it does not wait for running tasks to end before the rows leave.
void ConvertingViewCtrl::deleteItemsForDVDQuitNofificaion(const platform::Notification& note) {
  const QString path = note.object.toString();
  if (path.isEmpty()) return;
  const QList<MediaItemViewCtrPtr> found = findItemsByFilePath(path);
  if (found.isEmpty()) return;
  // This test goes by the row's status, so paused rows also bring up the question, which they do
  // not in deleteSelectItems().
  const bool busy = std::any_of(found.begin(), found.end(), [](const MediaItemViewCtrPtr& r) {
    const int s = r->converterStatus();
    return s == MediaItemViewCtr::kStatusWaiting || s == MediaItemViewCtr::kStatusConverting ||
           s == MediaItemViewCtr::kStatusPaused || s == MediaItemViewCtr::kStatusAddingToiTunes;
  });
  if (busy && !isDeleteByAskWhenRunning()) return;
  // A merge reads every row's source and follows the rows by their place:
  // it ends (canceled, its end reported to the rows still there) before
  // any row leaves.
  if (_mergerTask && !_mergerTask->isStop()) {
    IM_Logger::share().info("%s cancel the merge first", __func__);
    // A reference of its own keeps the merge task alive through the wait, even if the member is
    // cleared when the end is reported.
    const IM_ConvertTaskPtr merge = _mergerTask;
    merge->cancel();
    if (!merge->waitForFinished(20000))
      IM_Logger::share().error("%s the merge did not stop", __func__);
  }
  // Read only after the question and the merge's end, because both can change the rows and with
  // them the indexes.
  const QList<int> selectedBefore = selectedRowIndexes();
  QList<MediaItemViewCtr*> remembered;
  for (int i : selectedBefore)
    if (i < _mediaNodeArray.size()) remembered.append(_mediaNodeArray.at(i).get());
  for (const MediaItemViewCtrPtr& row : found) {
    if (indexOfRow(row.get()) < 0) continue;  // already gone while the question was up
    // The disc is gone: a task still reading it is stopped and must not
    // report to the row once it has left the list.
    if (IM_ConvertTaskPtr task = row->converterItem()) {
      task->removeDelegate(row.get());
      if (!task->isStop()) task->cancel();
      if (convertTaskManager) convertTaskManager->removeTask(task);
      // The task is detached by hand because deleteConvertTaskWithItem() does not take one that
      // still runs. deleteTaskWithItem() below then finds the row without a task.
      row->setConverterItem(nullptr);
    }
    deleteTaskWithItem(row.get());
    // `found` still holds the row, so its address cannot be reused while it is compared here.
    remembered.removeAll(row.get());
  }
  if (!_mediaNodeArray.isEmpty()) {
    // Of the rows selected before, only the topmost survivor is selected again. If none is left,
    // the selection goes to the place of the first one, limited to the rows that remain.
    QList<int> left;
    for (MediaItemViewCtr* r : remembered)
      if (const int i = indexOfRow(r); i >= 0) left.append(i);
    std::sort(left.begin(), left.end());
    if (!left.isEmpty())
      _tableView->selectRowIndexes({left.first()});
    else if (!selectedBefore.isEmpty())
      updateSelectedRow(selectedBefore.first());
  }
  refreshConvertingTableview();
}

// ---- queries
// ---------------------------------------------------------------------------------------

bool ConvertingViewCtrl::isHasTask() const {
  return std::any_of(_mediaNodeArray.begin(), _mediaNodeArray.end(),
                     [](const MediaItemViewCtrPtr& r) {
                       return r->isWaiting() || r->isRunning() || r->isPaused();
                     });
}

void ConvertingViewCtrl::checkAndSendTasksHaveFinished() {
  // Looks at this list's rows only: one waiting, running or paused row holds the signal back.
  if (isHasTask()) return;
  std::fprintf(stderr, "postNotificationName:TimeForScheduledTask\n");
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("TimeForScheduledTask"));
}

bool ConvertingViewCtrl::isHaveDiscDVDItem() const {
  return std::any_of(_mediaNodeArray.begin(), _mediaNodeArray.end(),
                     [](const MediaItemViewCtrPtr& r) {
                       const IM_MediaItemPtr item = r->mediaItem();
                       const OVMediaFileInfoPtr info = item ? item->mediaFileInfo() : nullptr;
                       return info && info->isDVD() && info->isDiskDVD();
                     });
}

bool ConvertingViewCtrl::isSamePathAsSource() const {
  // Edit lists have a key of their own; convert and burn lists share the other. An empty value
  // counts as off.
  const QString key =
      _mediaListType == kListEdit ? kConvertEditedSameAsSource : kConvertSameAsSource;
  return truthOfText(platform::UserDefaults::standard().stringForKey(key));
}

// One suitable row in the selection is enough. A row that still holds a task does not count, even
// a finished one, and on an edit list rows without edits are passed over.
bool ConvertingViewCtrl::isSelectItemsCanConvert() const {
  for (const MediaItemViewCtrPtr& r : selectedRows()) {
    if (_mediaListType == kListEdit && !r->hasEdited()) continue;
    if (!r->converterItem()) return true;
  }
  return false;
}

bool ConvertingViewCtrl::isSelectItemsCanPause() const {
  for (const MediaItemViewCtrPtr& r : selectedRows()) {
    const IM_ConvertTaskPtr t = r->converterItem();
    // Every task that is neither stopped nor paused counts, so one that is still queued can be
    // paused too.
    if (t && !t->isStop() && !t->isPaused()) return true;
  }
  return false;
}

bool ConvertingViewCtrl::isSelectItemsCanResume() const {
  for (const MediaItemViewCtrPtr& r : selectedRows()) {
    const IM_ConvertTaskPtr t = r->converterItem();
    if (t && t->isPaused()) return true;
  }
  return false;
}

bool ConvertingViewCtrl::isSelectItemsHasFinished() const {
  for (const MediaItemViewCtrPtr& r : selectedRows()) {
    const IM_ConvertTaskPtr t = r->converterItem();
    // Only a finished state counts; failed or cancelled tasks have stopped but do not match.
    if (t && t->state() == kConvertTaskFinished) return true;
  }
  return false;
}

bool ConvertingViewCtrl::isSelectItemsCanRename() const {
  // The output file is claimed when the task is made, so only a row without a task can still
  // change its name.
  for (const MediaItemViewCtrPtr& r : selectedRows())
    if (!r->converterItem()) return true;
  return false;
}

// ---- default format
// ----------------------------------------------------------------------------------

QString ConvertingViewCtrl::lastUsedFormatKey() {
  // The bundle's name is part of the key, so renaming the bundle makes the stored choice
  // unreachable.
  return platform::Bundle::main()
             .objectForInfoDictionaryKey(QStringLiteral("CFBundleName"))
             .toString() +
         QStringLiteral("/LastUsedFormatID");
}

// Besides returning the id, this sets defaultFormatID, which insertMediaFiles() gives to new rows.
// A stored id that the catalogue does not know, such as that of a removed custom format, falls
// back to the default video format; the stored value itself is left as it is.
int ConvertingViewCtrl::getDefaultFormatID() {
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString key = lastUsedFormatKey();
  int id = EncFormatMgr::kDefaultVideoFormatID;
  // The validity test tells a key that was never stored from a stored number.
  if (defaults.objectForKey(key).isValid()) id = int(defaults.integerForKey(key));
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  if (!catalogue || !catalogue->formatItemForID(id)) id = EncFormatMgr::kDefaultVideoFormatID;
  defaultFormatID = id;
  return id;
}

// Stores the id unchecked, as getDefaultFormatID() checks it when reading, and leaves the existing
// rows alone. The notification goes out last, so an observer that reads the default gets the new
// one; its text is empty for an unknown format.
void ConvertingViewCtrl::saveDefaultFormatID(int formatID) {
  defaultFormatID = formatID;
  platform::UserDefaults::standard().setInteger(formatID, lastUsedFormatKey());
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  const FormatItemPtr item = catalogue ? catalogue->formatItemForID(formatID) : nullptr;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ConvertAllFormatChanged"), item ? displayName(*item) : QString());
}

// Gives the format's display name, the same text that saveDefaultFormatID() posts. It goes through
// getDefaultFormatID(), so calling it also refreshes defaultFormatID.
QString ConvertingViewCtrl::getDefaultFormatExt() {
  const int id = getDefaultFormatID();
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  const FormatItemPtr item = catalogue ? catalogue->formatItemForID(id) : nullptr;
  return item ? displayName(*item) : QString();
}
