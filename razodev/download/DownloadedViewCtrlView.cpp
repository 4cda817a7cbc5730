// The Finished sub-page: the table of rows (made for the rows in sight
// only), the search, the sort order, the hover strip and the introduction
// shown while the library is empty.
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "Bundle.h"
#include "DownloadCell.h"
#include "DownloadTableView.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedItemViewCtrl.h"
#include "DownloadedViewCtrl.h"
#include "DownloadedViewCtrlDelegate.h"
#include "IntroduceViewCtrl.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "UIManager.h"
#include "UserDefaults.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// Calls back when the watched widget is resized or shown.
class GeometryWatcher : public QObject {
 public:
  GeometryWatcher(QObject* parent, std::function<void()> onChange)
      : QObject(parent), onChange_(std::move(onChange)) {}

 protected:
  // The base class returns false here, so the event is observed and still reaches the widget. A
  // resize event arrives after the geometry has changed, so onChange_ can already read the new
  // size.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) onChange_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onChange_;
};

// Rows made in one pass beyond the last one in sight (smooth scrolling).
constexpr int kRowsAhead = 2;

}  // namespace

// ==== the view =================================================================================

QWidget* DownloadedViewCtrl::view() {
  // Built on first use. Until then view_ and tableView_ are null, which is why the row and
  // selection methods below test for them before doing anything.
  if (!view_) buildView();
  return view_;
}

void DownloadedViewCtrl::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("DownloadedView"));
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  tableView_ = new DownloadTableView(view_);
  tableView_->setObjectName(QStringLiteral("DownloadedTable"));
  tableView_->setIsShowMenuWithEmptyTable(false);
  tableView_->setFrameShape(QFrame::NoFrame);
  // Clear through the palette: a style sheet here would restyle every row
  // widget inside the table as well.
  QPalette clear = tableView_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  tableView_->setPalette(clear);
  tableView_->viewport()->setAutoFillBackground(false);
  // A header does not make sections smaller than its minimum, so the style's own minimum could
  // override the row heights asked for. With 1, kRowHeight and kGroupRowHeight stand.
  tableView_->verticalHeader()->setMinimumSectionSize(1);
  tableView_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  tableView_->setTableDelegate(this);
  layout->addWidget(tableView_);

  connect(tableView_, &QAbstractItemView::doubleClicked, this, [this] { doubleClick(); });
  connect(tableView_, &DownloadTableView::selectionDidChange, this,
          [this] { changeVideoInfomationPicture(); });
  // Scrolling brings rows into sight that have no widgets yet; they are made at that moment.
  connect(tableView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { populateVisibleRows(); });
  // A taller viewport shows more rows without any scrolling, so resize and show need the same pass
  // as the scroll bar.
  tableView_->viewport()->installEventFilter(
      new GeometryWatcher(this, [this] { populateVisibleRows(); }));
  // The introduction lies over the table and is not in the layout, so nothing else would resize it
  // along with the page.
  view_->installEventFilter(new GeometryWatcher(this, [this] {
    if (introduceViewCtrl_ && introduceViewCtrl_->view())
      introduceViewCtrl_->view()->setGeometry(view_->rect());
  }));

  // One strip and one play button serve all rows: they start hidden and without a parent, and move
  // to the row under the mouse.
  actionViewCtrl_ = new DownloadedActionViewCtrl;
  actionViewCtrl_->hide();
  playButton_ = new OVHoverButton;
  playButton_->setObjectName(QStringLiteral("DownloadedPlayButton"));
  playButton_->setImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-332_")));
  playButton_->setAlternateImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-334_")));
  playButton_->hide();
  connect(playButton_, &QAbstractButton::clicked, this, [this] { playButtonClick(); });

  platform::NotificationCenter::defaultCenter().addObserver(
      this, QLatin1String(kRefreshNotification),
      [this](const platform::Notification&) { refreshDownloadedTableView(); });
  setMenuLocalized();
  tableView_->setCmMenu(menu_);
  // The first fill comes last, because it uses the table, the strip and, with an empty library,
  // the view's size for the introduction.
  refreshDownloadedTableView();
}

void DownloadedViewCtrl::setSearchFeild(QLineEdit* field) {
  if (searchFeild_ == field) return;
  // Without this, typing in the former field would go on refreshing the list. A null field just
  // detaches the search, and the refresh below then shows all rows again.
  if (searchFeild_) disconnect(searchFeild_, nullptr, this, nullptr);
  searchFeild_ = field;
  if (field)
    connect(field, &QLineEdit::textChanged, this, [this] { refreshDownloadedTableView(); });
  refreshDownloadedTableView();
}

QLineEdit* DownloadedViewCtrl::searchFeild() const { return searchFeild_; }

QString DownloadedViewCtrl::getSearchStr() const {
  if (!searchFeild_) return QString();
  const QString text = searchFeild_->text().trimmed();
  // Text of nothing but blanks becomes a null string, which the refresh tests with isNull() to
  // tell that no search is active.
  return text.isEmpty() ? QString() : text;
}

// Both the file names and the typed text must pass through here, or they would not compare. "Café"
// decomposes to "Cafe" plus a combining accent, loses the accent and ends as "cafe", so typing
// "CAFE" finds it.
QString DownloadedViewCtrl::foldForSearch(const QString& text) {
  // Case- and accent-blind: decomposed, marks dropped, case folded.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    const QChar::Category cat = c.category();
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
        cat == QChar::Mark_Enclosing)
      continue;
    out.append(c);
  }
  return out.toCaseFolded();
}

// foldedText must already be folded: it is compared as it stands. A node without an item does not
// match.
bool DownloadedViewCtrl::nodeMatchesSearch(const DownloadNodePtr& node,
                                           const QString& foldedText) const {
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return false;
  // The folded name is kept until the file is renamed.
  const QString path = item->filePath();
  // The cache is keyed by the node's address and holds the path next to the folded name. A
  // different path makes the entry stale, and insert() then replaces it.
  auto it = foldedNames_.find(node.get());
  if (it == foldedNames_.end() || it->first != path)
    it = foldedNames_.insert(node.get(), {path, foldForSearch(item->fileName())});
  return it->second.contains(foldedText);
}

// ==== sorting ==================================================================================

QString DownloadedViewCtrl::sortTitle(SortKey key) {
  // These titles are also what the settings store as the sort key, so changing a text or its
  // translation makes the stored choice unrecognisable to getSortDescriptor().
  switch (key) {
    case kSortName:
      return localized("Name");
    case kSortLength:
      return localized("Length");
    case kSortSize:
      return localized("Size");
    case kSortSite:
      return localized("Site");
    case kSortDate:
    default:
      return localized("Date");
  }
}

// Reading can also write: when the stored title matches none of the current language's titles, the
// default order is saved in its place.
DownloadedViewCtrl::SortDescriptor DownloadedViewCtrl::getSortDescriptor() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString stored = defaults.stringForKey(QLatin1String(kKeySortBy));
  SortDescriptor d;
  for (SortKey key : {kSortDate, kSortSize, kSortLength, kSortName, kSortSite})
    if (!stored.isEmpty() && stored == sortTitle(key)) {
      d.key = key;
      // Whatever is not the current word for "Ascending" counts as descending, including a missing
      // value.
      d.ascending = defaults.stringForKey(QLatin1String(kKeySortOrder)) == localized("Ascending");
      return d;
    }
  // Another language's title, an old value or none: newest first, stored.
  defaults.setString(localized("Date"), QLatin1String(kKeySortBy));
  defaults.setString(localized("Descending"), QLatin1String(kKeySortOrder));
  return SortDescriptor{kSortDate, false};
}

void DownloadedViewCtrl::storeArrayWithDefault(std::vector<DownloadNodePtr>& nodes) {
  const SortDescriptor d = getSortDescriptor();
  // The keys are read once per node, not once per comparison.
  struct Keyed {
    QString text;
    qint64 number = 0;
    double real = 0;
    DownloadNodePtr node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (DownloadNodePtr& node : nodes) {
    Keyed k;
    // A node without an item keeps the empty text and zero keys, so it sorts with the smallest
    // values and is not dropped.
    if (const DownloadedItemPtr item = node->downloadItem()) {
      switch (d.key) {
        case kSortName:
          k.text = item->fileName();
          break;
        case kSortDate:
          k.number = item->addDate().toMSecsSinceEpoch();
          break;
        case kSortLength:
          k.real = item->time();
          break;
        case kSortSize:
          k.number = item->videoSize();
          break;
        case kSortSite:
          // Sorting by site compares host names, so pages of one host stay together whatever their
          // paths. An address without a host gives an empty key, which comes first in ascending
          // order.
          k.text = QUrl(item->pageURL()).host();
          break;
      }
    }
    // The nodes are moved out here and moved back in sorted order at the end; in between, the
    // caller's vector holds empty pointers.
    k.node = std::move(node);
    keyed.push_back(std::move(k));
  }
  const auto less = [key = d.key](const Keyed& a, const Keyed& b) {
    switch (key) {
      case kSortName:
      case kSortSite:
        return QString::compare(a.text, b.text) < 0;
      case kSortLength:
        return a.real < b.real;
      // Date and size both use the whole-number key.
      default:
        return a.number < b.number;
    }
  };
  // Descending swaps the arguments and does not negate the result, since a negated "less" would
  // call equal items smaller than each other, which sorting forbids. Equal rows also keep their
  // earlier order both ways: sizes 5, 7a, 7b become 7a, 7b, 5.
  if (d.ascending)
    std::stable_sort(keyed.begin(), keyed.end(), less);
  else
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&less](const Keyed& a, const Keyed& b) { return less(b, a); });
  for (size_t i = 0; i < keyed.size(); ++i) nodes[i] = std::move(keyed[i].node);
}

// ==== rows =====================================================================================

void DownloadedViewCtrl::refreshDownloadedTableView() {
  // The table still shows the old rows until reloadTable(), so its selected row numbers can be
  // understood only through this copy.
  const std::vector<DownloadNodePtr> oldRows = displayNodeArr_;
  displayNodeArr_.clear();
  // There is no return in the empty case: the steps below then run on an empty list and clear the
  // table.
  if (downloadedNodeArr_.empty()) {
    displayCount_ = 0;
    if (view_) {
      createBrowserExtensionInstallView();
      QWidget* intro = introduceViewCtrl_->view();
      intro->setGeometry(view_->rect());
      intro->show();
      intro->raise();
    }
    tellCountChanged();
  } else if (introduceViewCtrl_ && introduceViewCtrl_->view()) {
    introduceViewCtrl_->view()->hide();
  }

  const QString search = getSearchStr();
  // The typed text is folded once per refresh. If nothing is left of it, as with a lone accent,
  // every row is shown.
  const QString folded = search.isNull() ? QString() : foldForSearch(search);
  const auto shown = [&](const DownloadNodePtr& node) {
    return folded.isEmpty() || nodeMatchesSearch(node, folded);
  };
  // Each playlist shows its first (matching) file as its group row.
  for (const DownloadNodePtr& playlist : playlistNodeArray_) {
    std::vector<DownloadNodePtr>& children = playlist->displayNodeArray();
    children.clear();
    for (const DownloadNodePtr& child : playlist->childrenNode()) {
      // The group row can change with the search, so the old mark is cleared first. With files A,
      // B and C and a search matching B and C, A loses the mark and B gets it.
      child->setIsPlaylistNode(false);
      if (shown(child)) children.push_back(child);
    }
    if (!children.empty()) children.front()->setIsPlaylistNode(true);
  }
  // Relies on the marks set by the loop above: a playlist enters the list through its group row
  // alone.
  for (const DownloadNodePtr& node : downloadedNodeArr_)
    if ((!node->parentNode() || node->isPlaylistNode()) && shown(node))
      displayNodeArr_.push_back(node);
  displayCount_ = int(displayNodeArr_.size());
  // Sorted before the other playlist files are inserted, so a playlist takes its place by its
  // group row and its files are not scattered by the sort.
  storeArrayWithDefault(displayNodeArr_);
  // The other files of a playlist: counted, and shown in playlist order under
  // an expanded group row.
  for (const DownloadNodePtr& playlist : playlistNodeArray_) {
    std::vector<DownloadNodePtr>& children = playlist->displayNodeArray();
    if (children.empty()) continue;
    // A copy of the pointer, because the erase below removes that element, and the group row must
    // still be found in the sorted list.
    const DownloadNodePtr head = children.front();
    children.erase(children.begin());
    // Files of a collapsed playlist count too: two single files and a playlist of three give 3
    // rows above, then 3 + 2 = 5, expanded or not.
    displayCount_ += int(children.size());
    if (!playlist->isExtend() || children.empty()) continue;
    const auto at = std::find(displayNodeArr_.begin(), displayNodeArr_.end(), head);
    if (at != displayNodeArr_.end())
      displayNodeArr_.insert(at + 1, children.begin(), children.end());
  }
  reloadTable(oldRows);
  tellCountChanged();
}

void DownloadedViewCtrl::reloadTable(const std::vector<DownloadNodePtr>& oldRows) {
  if (!tableView_) return;
  // The selection is remembered by node, as row numbers change with sorting, searching and
  // expanding. It has to be read before the rows are removed.
  std::vector<DownloadNodePtr> wasSelected;
  for (int r : selectedRows())
    if (r >= 0 && size_t(r) < oldRows.size()) wasSelected.push_back(oldRows[size_t(r)]);
  // The strip and the play button may sit inside a row that is about to leave the table, so they
  // are taken out first.
  removeActionView();
  // The row views leave their cells first: the cells go with the old rows.
  for (int r : populatedRows_)
    if (DownloadCell* cell = tableView_->cellAt(r)) cell->setCellView(nullptr);
  populatedRows_.clear();
  // Keeps the table's own signals, such as selectionDidChange, from running handlers on a
  // half-built table. The scroll bar is a separate object and is not silenced, so
  // populateVisibleRows() can be called during the steps below.
  const QSignalBlocker quiet(tableView_);
  tableView_->setNumberOfRows(0);
  const int count = int(displayNodeArr_.size());
  tableView_->setNumberOfRows(count);
  // Only group rows need a height set; the others have the header's default, kRowHeight.
  for (int r = 0; r < count; ++r)
    if (displayNodeArr_[size_t(r)]->isPlaylistNode()) tableView_->setRowHeight(r, kGroupRowHeight);
  // Nodes no longer displayed simply drop out of the selection. If none is left, selectRows() gets
  // an empty list and clears it.
  QList<int> reselect;
  for (int r = 0; r < count; ++r)
    if (std::find(wasSelected.begin(), wasSelected.end(), displayNodeArr_[size_t(r)]) !=
        wasSelected.end())
      reselect << r;
  selectRows(reselect);
  populateVisibleRows();
}

double DownloadedViewCtrl::heightOfRow(int row) const {
  if (row < 0 || size_t(row) >= displayNodeArr_.size()) return kRowHeight;
  return displayNodeArr_[size_t(row)]->isPlaylistNode() ? kGroupRowHeight : kRowHeight;
}

// The controller is made when the row first needs it and is then kept by the node, so a reload
// puts the same row view back. A stored controller of another type is replaced.
std::shared_ptr<DownloadedItemViewCtrl> DownloadedViewCtrl::rowControllerOf(
    const DownloadNodePtr& node) {
  if (!node) return nullptr;
  if (auto row = std::dynamic_pointer_cast<DownloadedItemViewCtrl>(node->downloadViewCtrl()))
    return row;
  auto row = DownloadedItemViewCtrl::initWithDownloadNode(node);
  row->setDelegate(this);
  row->setDisplayType(DownloadedItemViewCtrl::kDisplayDownloaded);
  if (row->getTitleTxtField()) row->displayViewCtroller(node->downloadItem());
  node->setDownloadViewCtrl(row);
  return row;
}

// r must be a valid index into displayNodeArr_; it is not checked here.
void DownloadedViewCtrl::placeRow(int r) {
  const DownloadNodePtr node = displayNodeArr_[size_t(r)];
  const auto row = rowControllerOf(node);
  // Such a row is not recorded and its cell stays empty, so the next pass tries it again.
  if (!row || !row->view()) return;
  tableView_->setRowView(r, row->view(), int(heightOfRow(r)));
  if (!node->playlistID().isEmpty()) {
    if (node->isPlaylistNode())
      row->displayWithPlaylistNode();
    else
      row->displayViewNormalNode();
  }
  row->setShowFileButtonPoint();
  // reloadTable() uses this record to detach the row views, and changeVideoInfomationPicture()
  // uses it to find the rows to update.
  populatedRows_.push_back(r);
}

void DownloadedViewCtrl::populateVisibleRows() {
  if (!tableView_) return;
  const int count = tableView_->rowCount();
  if (count == 0) return;
  // Before the first layout the viewport can have next to no height; at least one row is assumed.
  const int height = std::max(tableView_->viewport()->height(), kRowHeight);
  int first = tableView_->rowAt(0);
  if (first < 0) first = 0;
  int last = tableView_->rowAt(height - 1);
  // rowAt() gives -1 when the rows end above the bottom edge, so the last row is estimated. In a
  // viewport five rows high with first = 0 this is 0 + 5 + 1 = 6, and 8 with the rows ahead; a
  // list of four rows stops at 3.
  if (last < 0) last = std::min(count - 1, first + height / kRowHeight + 1);
  last = std::min(count - 1, last + kRowsAhead);
  for (int r = first; r <= last; ++r) {
    const DownloadCell* cell = tableView_->cellAt(r);
    // Rows already filled are left alone, so repeated calls while scrolling cost little.
    if (cell && cell->cellView()) continue;
    placeRow(r);
  }
}

void DownloadedViewCtrl::changeVideoInfomationPicture() {
  if (!tableView_ || selectedRows().isEmpty()) return;
  for (int r : populatedRows_) {
    if (r < 0 || size_t(r) >= displayNodeArr_.size()) continue;
    const DownloadNodePtr& node = displayNodeArr_[size_t(r)];
    // Reads the stored controller and does not call rowControllerOf(), so updating pictures
    // creates no new ones.
    const auto row = std::dynamic_pointer_cast<DownloadedItemViewCtrl>(node->downloadViewCtrl());
    const DownloadedItemPtr item = node->downloadItem();
    if (!row || !item) continue;
    if (tableView_->selectionModel()->isRowSelected(r, QModelIndex()))
      row->setHightLightInformationPicture();
    else
      row->setInfomationPicture();
    // The disk is asked on each selection change, so a file removed meanwhile gets its
    // missing-file picture then.
    if (QFileInfo::exists(item->filePath()))
      row->setVideoSource(item->webIconPath());
    else
      row->setLocalFileUnExistsPicture();
  }
}

// The result is in the coordinates of the top-level window. It is a null rectangle when the node
// has no row, for example when it is filtered out or in a collapsed playlist; a row scrolled out
// of sight gives a place outside the viewport.
QRect DownloadedViewCtrl::rectForDownloadItem(const DownloadNodePtr& node) const {
  if (!tableView_ || !node) return QRect();
  const auto at = std::find(displayNodeArr_.begin(), displayNodeArr_.end(), node);
  if (at == displayNodeArr_.end()) return QRect();
  const int r = int(at - displayNodeArr_.begin());
  const QRect inViewport = tableView_->visualRect(tableView_->model()->index(r, 0));
  QWidget* viewport = tableView_->viewport();
  return QRect(viewport->mapTo(viewport->window(), inViewport.topLeft()), inViewport.size());
}

void DownloadedViewCtrl::dledScrollRowToVisible(double rowHeight) {
  if (!tableView_) return;
  const QList<int> rows = selectedRows();
  if (rows.isEmpty()) return;
  // The rows are sorted, so this is the topmost selected one: row 4 with a height of 50 gives 200.
  // The scroll bar limits the value to its own range.
  tableView_->verticalScrollBar()->setValue(int(rows.first() * rowHeight));
}

// Does nothing without a view or when the introduction exists already. The refresh calls it only
// with a view, and may therefore use introduceViewCtrl_ directly afterwards.
void DownloadedViewCtrl::createBrowserExtensionInstallView() {
  if (!introduceViewCtrl_ && view_) introduceViewCtrl_ = new IntroduceViewCtrl(view_);
}

std::vector<DownloadNodePtr> DownloadedViewCtrl::selectedNodes() const {
  std::vector<DownloadNodePtr> nodes;
  for (int r : selectedRows())
    if (r >= 0 && size_t(r) < displayNodeArr_.size()) nodes.push_back(displayNodeArr_[size_t(r)]);
  return nodes;
}

QList<int> DownloadedViewCtrl::selectedRows() const {
  QList<int> rows;
  if (!tableView_) return rows;
  for (const QModelIndex& index : tableView_->selectionModel()->selectedRows()) rows << index.row();
  // The selection model does not promise row order. Sorting gives selectedNodes() the order on
  // screen and lets dledScrollRowToVisible() take the first entry as the topmost.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void DownloadedViewCtrl::selectRows(const QList<int>& rows) {
  if (!tableView_) return;
  QItemSelection selection;
  for (int r : rows) {
    const QModelIndex index = tableView_->model()->index(r, 0);
    selection.select(index, index);
  }
  // Applied as one selection, so the former one is replaced in a single change and not row by row.
  // An empty list clears it.
  tableView_->selectionModel()->select(
      selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ==== hover strip ==============================================================================

void DownloadedViewCtrl::tableMouseEntered(DownloadTableView* table, const QPoint& pos) {
  tableMouseMoved(table, pos);
}

void DownloadedViewCtrl::tableMouseMoved(DownloadTableView* table, const QPoint& pos) {
  if (table != tableView_) return;
  const int r = tableView_->rowAt(pos.y());
  // Below the last row rowAt() gives -1: the mouse is over no file, so the strip goes.
  if (r < 0 || size_t(r) >= displayNodeArr_.size()) {
    removeActionView();
    return;
  }
  showActionViewForItem(displayNodeArr_[size_t(r)], r);
}

void DownloadedViewCtrl::tableMouseExited(DownloadTableView* table) {
  if (table == tableView_) removeActionView();
}

void DownloadedViewCtrl::showActionViewForItem(const DownloadNodePtr& node, int row) {
  (void)row;
  const auto ctrl = rowControllerOf(node);
  if (!ctrl || !actionViewCtrl_) return;
  // This runs on each mouse move. Only a change of row moves the strip, which must leave its
  // former row before the new one takes it.
  if (!ctrl->hasActionView()) {
    removeActionView();
    ctrl->addActionView(actionViewCtrl_);
  }
  ctrl->addPlayBtn(playButton_);
}

// Without a parent, the strip and the button are not destroyed along with a row widget. They are
// hidden because a visible widget without a parent would be a window of its own, and the strip's
// delegate is cleared so that it no longer reports to the row it left.
void DownloadedViewCtrl::removeActionView() {
  if (actionViewCtrl_) {
    actionViewCtrl_->hide();
    actionViewCtrl_->setParent(nullptr);
    actionViewCtrl_->setDelegate(nullptr);
  }
  if (playButton_) {
    playButton_->hide();
    playButton_->setParent(nullptr);
  }
}
