// The converted list's view: the table of rows, the empty-list view, the
// row views of the rows in sight, the hover buttons and the row selection.
//
// The table has one row per shown entry, but only the rows in sight (and a
// couple beyond) hold a row view: scrolling or resizing places views for the
// rows that come into sight and drops those of the rows that leave it. An
// entry's node and row view live exactly as long as its row is placed.

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include "BackgroundView.h"
#include "CMMenu.h"
#include "ConverteredViewCtrl.h"
#include "DeleteModalWindowCtr.h"
#include "DownloadCell.h"
#include "DownloadTableView.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedItemViewCtrl.h"
#include "OVHoverButton.h"
#include "UIManager.h"

namespace {
// Rows beyond the edges that keep their views, so a small scroll shows
// finished rows at once.
constexpr int kRowsBeyondSight = 2;
}  // namespace

// The order matters: the table exists before loadFinishItem runs, and the menu is made before the
// table receives it. The action view and the play button exist once and move from row to row, with
// view_ as their resting place.
void ConverteredViewCtrl::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("ConverteredViewCtrl"));
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);

  tableview_ = new DownloadTableView(view_);
  tableview_->setObjectName(QStringLiteral("ConvertedTable"));
  // Clear through to the list's fill. A style sheet here would also restyle
  // every row widget inside the table (the rows' title fields turn white).
  tableview_->setFrameShape(QFrame::NoFrame);
  {
    QPalette pal = tableview_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    tableview_->setPalette(pal);
    tableview_->viewport()->setAutoFillBackground(false);
  }
  tableview_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tableview_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  tableview_->setTableDelegate(this);
  layout->addWidget(tableview_);
  // Row views are made on demand, so both scrolling and the viewport's resize, caught in
  // eventFilter, must lead to placeVisibleRows. Otherwise rows coming into sight would stay blank.
  connect(tableview_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { placeVisibleRows(); });
  tableview_->viewport()->installEventFilter(this);

  // This view is not added to the layout, so it can lie over the table, and eventFilter has to
  // keep its size in step with view_.
  viewDeviceStart_ = new BackgroundView(view_);
  viewDeviceStart_->setBackgroundColor(QColor::fromRgbF(0.937, 0.937, 0.937, 1.0));
  viewDeviceStart_->hide();
  auto* emptyLayout = new QVBoxLayout(viewDeviceStart_);
  imgvAddLocalIcon_ = new QLabel(viewDeviceStart_);
  imgvAddLocalIcon_->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(imgvAddLocalIcon_);
  view_->installEventFilter(this);

  loadFinishItem();
  downloadedActionViewCtrl_ = new DownloadedActionViewCtrl(view_);
  downloadedActionViewCtrl_->hide();
  setMenuLocalized();
  tableview_->setCmMenu(cmMenu_);
  playButton_ = new OVHoverButton(view_);
  playButton_->setImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-332_")));
  playButton_->setAlternateImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-334_")));
  playButton_->hide();
  connect(playButton_, &QAbstractButton::clicked, this, [this] { playButtonClick(); });
  setupDeviceStartView();
}

void ConverteredViewCtrl::setupDeviceStartView() {
  imgvAddLocalIcon_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInIllustration(QStringLiteral("illustration-11_"))));
}

// The empty-list view follows a resize only while it is visible, so code that shows it has to set
// its geometry at that moment. Events are watched here, not consumed.
bool ConverteredViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == view_ && viewDeviceStart_ && viewDeviceStart_->isVisible())
      viewDeviceStart_->setGeometry(view_->rect());
    else if (tableview_ && watched == tableview_->viewport())
      placeVisibleRows();
  }
  return QObject::eventFilter(watched, event);
}

// ==== rows in sight =================================================================

DownloadedItemViewCtrl* ConverteredViewCtrl::rowViewCtrl(const DownloadedItemPtr& entry) const {
  // Null is the normal result for an entry whose row is out of sight, so callers have to test for
  // it.
  const DownloadNodePtr node = rows_.value(entry.get());
  if (!node) return nullptr;
  return dynamic_cast<DownloadedItemViewCtrl*>(node->downloadedItemViewCtr().get());
}

// A QWidget deletes its children along with itself. If a row view went while holding the action
// view or the play button, that widget would be lost for all rows, so it returns to view_ first. A
// widget that sits in another row is left alone.
void ConverteredViewCtrl::rescueSharedWidgets(QWidget* rowView) {
  if (!rowView || !view_) return;
  if (downloadedActionViewCtrl_ && downloadedActionViewCtrl_->parentWidget() == rowView) {
    downloadedActionViewCtrl_->hide();
    downloadedActionViewCtrl_->setDelegate(nullptr);
    downloadedActionViewCtrl_->setParent(view_);
  }
  if (playButton_ && playButton_->parentWidget() == rowView) {
    playButton_->hide();
    playButton_->setParent(view_);
  }
}

// With dropNode false the node stays in rows_ and its view can be placed in another row, which
// layoutRows relies on. With true the node goes too.
void ConverteredViewCtrl::takeRowViewOut(int row, bool dropNode) {
  const DownloadedItem* entry = placedRows_.take(row);
  if (DownloadCell* cell = tableview_->cellAt(row)) {
    // The cell lets go of the row view before the table discards the cell, so a view kept for
    // another row does not go with it.
    cell->setCellView(nullptr);
    tableview_->removeCellWidget(row, 0);
  }
  if (entry && dropNode) dropNodeOf(entry);
}

// The local pointer keeps the node alive after it has left rows_. The shared widgets are rescued
// and the delegate is cleared before the controller is released, so the row can no longer call
// back into this object.
void ConverteredViewCtrl::dropNodeOf(const DownloadedItem* entry) {
  const DownloadNodePtr node = rows_.take(entry);
  if (!node) return;
  if (auto ctrl = node->downloadedItemViewCtr())
    if (auto* rowCtrl = dynamic_cast<DownloadedItemViewCtrl*>(ctrl.get())) {
      rescueSharedWidgets(rowCtrl->view());
      rowCtrl->setDelegate(nullptr);
    }
  node->setDownloadViewCtrl(nullptr);
}

void ConverteredViewCtrl::dropRowView(const DownloadedItemPtr& entry) {
  if (!tableview_ || !entry) return;
  // placedRows_ maps rows to entries, so the entry is searched for by value. takeRowViewOut
  // changes the map and makes the iterator invalid, hence the return straight after it. A node
  // without a placed row is dropped below the loop.
  for (auto it = placedRows_.cbegin(); it != placedRows_.cend(); ++it)
    if (it.value() == entry.get()) {
      takeRowViewOut(it.key(), true);
      return;
    }
  dropNodeOf(entry.get());
}

void ConverteredViewCtrl::layoutRows() {
  if (!tableview_) return;
  // Every row may now show another entry: take all views out, place the
  // ones in sight again (an entry still in sight keeps its row view), and
  // let the others go.
  const QList<int> placed = placedRows_.keys();
  // The keys were copied beforehand, so the map may shrink in this loop. Keeping the nodes lets an
  // entry that moves from row 5 to row 0 use the same view again.
  for (int row : placed) takeRowViewOut(row, false);
  // The selection holds row numbers, which may now belong to other entries.
  tableview_->clearSelection();
  tableview_->setNumberOfRows(int(displayItemArray_.size()));
  placeVisibleRows();
  QSet<const DownloadedItem*> inSight;
  for (const DownloadedItem* entry : std::as_const(placedRows_)) inSight.insert(entry);
  // Collected first, because dropNodeOf removes from rows_ and must not do so while the loop above
  // iterates over it.
  QList<const DownloadedItem*> unplaced;
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
    if (!inSight.contains(it.key())) unplaced.append(it.key());
  for (const DownloadedItem* entry : unplaced) dropNodeOf(entry);
}

// Works out the range of rows to hold, takes out the placed rows beyond it, then fills the gaps. A
// row that already shows the right entry is skipped, so calling this on every scroll step costs
// little.
void ConverteredViewCtrl::placeVisibleRows() {
  if (!tableview_) return;
  const int count = int(displayItemArray_.size());
  // These values describe an empty range, so with no entries nothing is placed.
  int first = 0, last = -1;
  if (count > 0) {
    const int height = tableview_->viewport()->height();
    first = tableview_->rowAt(0);
    if (first < 0) first = 0;
    last = tableview_->rowAt(std::max(0, height - 1));
    // rowAt gives -1 when the rows end above the bottom edge. The last row is then estimated from
    // the height and capped: 3 entries in a viewport ten rows high give min(2, 0 + 10 + 1) = 2.
    if (last < 0) last = std::min(count - 1, first + height / kRowHeight + 1);
    // With 10 entries and rows 4 to 6 in sight the range becomes 2 to 8. With rows 0 to 2 in sight
    // the lower bound is held at 0 and the range is 0 to 4.
    first = std::max(0, first - kRowsBeyondSight);
    last = std::min(count - 1, last + kRowsBeyondSight);
  }
  // Rows that left the range give their views up (one being edited stays
  // until its editing ends, so nothing typed is lost).
  const QList<int> placed = placedRows_.keys();
  for (int row : placed) {
    if (row >= first && row <= last) continue;
    const DownloadedItem* entry = placedRows_.value(row);
    const DownloadNodePtr node = rows_.value(entry);
    auto* ctrl =
        node ? dynamic_cast<DownloadedItemViewCtrl*>(node->downloadedItemViewCtr().get()) : nullptr;
    // The row also keeps its entry in placedRows_, so the next call tests it again and can drop it
    // once editing is over.
    if (ctrl && ctrl->isEditingTitle()) continue;
    takeRowViewOut(row, true);
  }
  for (int row = first; row <= last; ++row) {
    const DownloadedItemPtr& entry = displayItemArray_.at(row);
    if (placedRows_.value(row) == entry.get()) continue;
    DownloadNodePtr node = rows_.value(entry.get());
    // A node left from layoutRows is used again, and a new one is made only if there is none. The
    // node holds the controller beyond this block, which is why it is read back from the node
    // below.
    if (!node) {
      node = DownloadNode::initWithData(entry);
      auto ctrl = DownloadedItemViewCtrl::initWithDownloadNode(node);
      ctrl->setDisplayType(DownloadedItemViewCtrl::kDisplayConverted);
      ctrl->setIsTaskNeedCancle(true);
      ctrl->setDelegate(this);
      node->setDownloadViewCtrl(ctrl);
      ctrl->displayViewCtroller(entry);
      rows_.insert(entry.get(), node);
    }
    auto* ctrl = dynamic_cast<DownloadedItemViewCtrl*>(node->downloadedItemViewCtr().get());
    tableview_->setRowView(row, ctrl->view(), kRowHeight);
    placedRows_.insert(row, entry.get());
    ctrl->setShowFileButtonPoint();
  }
}

// An entry without a row view needs nothing here, because its view is filled from the record when
// the row is placed.
void ConverteredViewCtrl::redisplayRow(const DownloadedItemPtr& entry) {
  if (DownloadedItemViewCtrl* ctrl = rowViewCtrl(entry)) ctrl->displayViewCtroller(entry);
}

QRect ConverteredViewCtrl::animationStartFrame(const DownloadedItemPtr& entry) const {
  DownloadedItemViewCtrl* ctrl = rowViewCtrl(entry);
  return ctrl ? ctrl->getAminStartFrame() : QRect();
}

// The title field exists only while the row is placed, so the table scrolls there first. The
// direct call to placeVisibleRows makes sure the view is there before the lookup, whether or not
// the scroll bar moved. An entry that is not shown is ignored.
void ConverteredViewCtrl::beginTitleEditing(const DownloadedItemPtr& entry) {
  const int row = shownIndexOf(entry.get());
  if (row < 0 || !tableview_) return;
  tableview_->scrollTo(tableview_->model()->index(row, 0));
  placeVisibleRows();
  DownloadedItemViewCtrl* ctrl = rowViewCtrl(entry);
  if (!ctrl) return;
  QLineEdit* field = ctrl->getTitleTxtField();
  field->setReadOnly(false);
  field->setFrame(true);
  field->update();
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

// ==== hover ===========================================================================

void ConverteredViewCtrl::hideActionView() {
  // The parent tells the state: view_ means parked, a row view means in use. Clearing the delegate
  // cuts the link to the row it leaves.
  if (downloadedActionViewCtrl_ && downloadedActionViewCtrl_->parentWidget() != view_) {
    downloadedActionViewCtrl_->hide();
    downloadedActionViewCtrl_->setDelegate(nullptr);
    downloadedActionViewCtrl_->setParent(view_);
  }
}

void ConverteredViewCtrl::showActionViewForItem(const DownloadedItemPtr& entry, int row) {
  (void)row;
  DownloadedItemViewCtrl* ctrl = rowViewCtrl(entry);
  if (!ctrl) return;
  // The pointer moves many times within one row. Comparing parents first means the widgets are
  // moved only when the row changes, and hideActionView detaches the action view from the old row
  // before the new one takes it.
  if (downloadedActionViewCtrl_->parentWidget() != ctrl->view()) {
    hideActionView();
    ctrl->addActionView(downloadedActionViewCtrl_);
    downloadedActionViewCtrl_->displayWithConverter();
  }
  if (playButton_->parentWidget() != ctrl->view()) {
    playButton_->hide();
    ctrl->addPlayBtn(playButton_);
    // Raised so that the row's other child widgets do not cover it.
    playButton_->raise();
  }
}

void ConverteredViewCtrl::tableMouseMoved(DownloadTableView* table, const QPoint& pos) {
  const int row = table->rowAt(pos.y());
  const DownloadedItemPtr entry = shownEntryAt(row);
  // Below the last row rowAt gives -1 and shownEntryAt turns that into null, so both shared
  // widgets go back to view_.
  if (!entry) {
    hideActionView();
    if (playButton_->parentWidget() != view_) {
      playButton_->hide();
      playButton_->setParent(view_);
    }
    return;
  }
  showActionViewForItem(entry, row);
}

void ConverteredViewCtrl::tableMouseExited(DownloadTableView* table) {
  (void)table;
  // Only the action view is parked here. The play button stays in its row until the pointer moves
  // over another row or empty space, or the row view is dropped.
  hideActionView();
}

void ConverteredViewCtrl::playButtonClick() {
  QWidget* holder = playButton_ ? playButton_->parentWidget() : nullptr;
  if (!holder || holder == view_) return;
  // The button carries no entry of its own, so the entry is found by comparing its parent with the
  // row views. Entries that are not placed have no view and are passed over.
  for (const DownloadedItemPtr& entry : displayItemArray_) {
    DownloadedItemViewCtrl* ctrl = rowViewCtrl(entry);
    if (ctrl && ctrl->view() == holder) {
      playWillStart(entry);
      return;
    }
  }
}

// ==== selection and questions ===========================================================

QList<int> ConverteredViewCtrl::selectedRows() const {
  QList<int> rows;
  if (!tableview_) return rows;
  for (const QModelIndex& index : tableview_->selectionModel()->selectedRows())
    rows.append(index.row());
  // The selection model promises no order. Sorted, rows 5 and 2 become 2 and 5, so the callers
  // that take the first row get the topmost one.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ConverteredViewCtrl::selectOnlyRow(int row) {
  if (!tableview_ || row < 0 || row >= tableview_->rowCount()) return;
  // ClearAndSelect drops the earlier selection, so selectedRows then gives just this row.
  // downloadedItemWillDelete depends on that, since deleteItem removes whatever is selected.
  tableview_->selectionModel()->select(
      tableview_->model()->index(row, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ConverteredViewCtrl::confirmDelete(bool all) {
  const int code = all ? DeleteModalWindowCtr::showDeleteAllItemsTipHiddenCheck(parentRect())
                       : DeleteModalWindowCtr::showDeleteItemsTipHiddenCheck(parentRect());
  // Any answer but 0 counts as consent.
  return code != 0;
}

void ConverteredViewCtrl::deleteItemWithKeyDown(const platform::Notification& n) {
  // The notification may come from another sender, so its object is compared with this table
  // before anything is deleted. Otherwise the key press just beeps.
  if (tableview_ && n.object.value<QObject*>() == tableview_) {
    deleteItem();
    return;
  }
  QApplication::beep();
}

// ==== what the rows send ====================================================================

void ConverteredViewCtrl::playWillStart(const DownloadNodePtr& node) {
  // Rows report with their node. This overload and the three below take the record out of it and
  // pass it to the version that does the work, ignoring a null node.
  if (node) playWillStart(node->downloadItem());
}

void ConverteredViewCtrl::changeDidEnd(const DownloadNodePtr& node, const QString& text) {
  if (node) changeDidEnd(node->downloadItem(), text);
}

void ConverteredViewCtrl::downloadedItemWillDelete(const DownloadNodePtr& node) {
  if (node) downloadedItemWillDelete(node->downloadItem());
}

void ConverteredViewCtrl::downloadedItemAddToTransfer(const DownloadNodePtr& node) {
  if (node) downloadedItemAddToTransfer(node->downloadItem());
}
