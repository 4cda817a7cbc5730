/*
 * Paints a table in three passes: backgrounds, selection and the willDrawRow hook first, then Qt's
 * own cells, then the didDrawRow hook and the drop highlight. The palette's own highlight is made
 * transparent so that the first pass shows through. delegate_ is asked about cells and hovering,
 * extenalDelegate_ about clicks, deletion, scrolling and drag pictures, and selection changes go
 * out through the notification centre. A press leaves clickRow_ and cellClickIndex_ for the
 * release to finish, and drag moves leave dropRow_ and dropPosition_ for the next painting.
 */
#include "OVCustomTableView.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <utility>

#include "Bundle.h"
#include "CTBadge.h"
#include "CustomTableViewDelegate.h"
#include "IM_Logger.h"
#include "NotificationCenter.h"
#include "OVCustomTableViewDelegate.h"
#include "OVTableHeaderView.h"
#include "SliceAssistant.h"
#include "TableViewCheckCellDelegate.h"
#include "UIManager.h"

// The header: a fixed height, titles translated through the bundle.
class OVCustomTableView::Header : public OVTableHeaderView {
 public:
  explicit Header(QWidget* parent) : OVTableHeaderView(Qt::Horizontal, parent) {
    setFixedHeight(height_);
  }

  // A negative height becomes 0. Both the fixed height and sizeHint must follow height_, and
  // updateGeometry makes layouts ask for the hint again.
  void setHeaderHeight(int height) {
    height_ = std::max(0, height);
    setFixedHeight(height_);
    updateGeometry();
  }

  QSize sizeHint() const override { return QSize(OVTableHeaderView::sizeHint().width(), height_); }

 protected:
  // Column titles are shown translated; an empty title stays empty.
  QString titleForSection(int logicalIndex) const override {
    const QString title = OVTableHeaderView::titleForSection(logicalIndex);
    return title.isEmpty() ? QString() : platform::Bundle::main().localizedString(title);
  }

 private:
  int height_ = OVCustomTableView::kHeaderHeight;
};

// The table's own cell painter: no focus frame on the current cell, and the
// delegate may prepare each cell before it is drawn.
class OVCustomTableView::CellPainter : public QStyledItemDelegate {
 public:
  explicit CellPainter(OVCustomTableView* table) : QStyledItemDelegate(table), table_(table) {}

 protected:
  // The standard values are filled in first, so what the delegate changes in the option is what
  // gets used. Qt can also call this for size hints and editor events, so the delegate must not
  // take a call as proof that the cell is being drawn.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    OVCustomTableViewDelegate* d = table_->delegate();
    if (d && d->implements(OVCustomTableViewDelegate::WillDisplayCell))
      d->tableViewWillDisplayCell(table_, option, index.column(), index.row());
  }

 private:
  OVCustomTableView* table_;
};

// The header is replaced before anything connects to it, since the connection at the end belongs
// to the header in place at that moment. Header and cell painter have the table as parent and are
// deleted with it.
OVCustomTableView::OVCustomTableView(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new Header(this));
  setItemDelegate(new CellPainter(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setTabKeyNavigation(false);
  setDropIndicatorShown(false);
  setFocusPolicy(Qt::StrongFocus);
  verticalHeader()->hide();
  // The table paints selection and alternate rows itself, below the cells.
  QPalette pal = palette();
  // All three groups are changed, or Qt's own highlight would come back when the window loses
  // focus or the table is disabled. Selected text takes the normal text colour because its
  // background is no longer Qt's highlight.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Highlight, Qt::transparent);
    pal.setColor(group, QPalette::AlternateBase, Qt::transparent);
    pal.setColor(group, QPalette::HighlightedText, pal.color(group, QPalette::Text));
  }
  setPalette(pal);
  headerConnection_ = connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this,
                              [this] { setUpHeaderCells(); });
}

// Both connections call methods of this class, so they are cut before the base destructors run and
// could still set off signals from the header or the selection.
OVCustomTableView::~OVCustomTableView() {
  disconnect(selectionConnection_);
  disconnect(headerConnection_);
}

// Qt makes a new selection model for a new model, so the selection connection has to be renewed. A
// null model is accepted: the old connections go and no new ones are made.
void OVCustomTableView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  connectSelectionModel();
  setUpHeaderCells();
  // The old connections are dropped even when the same model is set again, so that one change does
  // not run setUpHeaderCells twice.
  for (const QMetaObject::Connection& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  if (model) {
    modelConnections_.append(connect(model, &QAbstractItemModel::headerDataChanged, this,
                                     [this] { setUpHeaderCells(); }));
    modelConnections_.append(
        connect(model, &QAbstractItemModel::modelReset, this, [this] { setUpHeaderCells(); }));
  }
}

void OVCustomTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
  QTableView::setSelectionModel(selectionModel);
  connectSelectionModel();
}

// Disconnecting first keeps it at one connection however often this runs, so one selection change
// posts one notification. On the first call the stored connection is empty and the disconnect does
// nothing.
void OVCustomTableView::connectSelectionModel() {
  disconnect(selectionConnection_);
  if (selectionModel())
    selectionConnection_ = connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                   [this] { postSelectionDidChange(); });
}

// The table itself travels with the notification as a QObject pointer, so a listener can tell
// several tables apart. applyContextSelection also calls this when the selection has not changed.
void OVCustomTableView::postSelectionDidChange() {
  platform::NotificationCenter::defaultCenter().postNotificationName(
      selectionDidChangeNotification(), QVariant::fromValue<QObject*>(this));
}

// Runs again whenever the columns, their header data or the whole model change, because the cloud
// column is found through its identifier and may have moved or gone.
void OVCustomTableView::setUpHeaderCells() {
  if (!model()) return;
  const int cloud = columnWithIdentifier(cloudColumnIdentifier());
  if (OVTableHeaderView* h = headerView(); h && cloud >= 0)
    h->cellForSection(cloud).setHeadImage(UIManager::sliceNamedInMain(cloudHeadImageSlice()));
}

// The table does not delete the delegate. Hover tracking depends on what the delegate implements,
// so it is worked out again here.
void OVCustomTableView::setDelegate(OVCustomTableViewDelegate* delegate) {
  delegate_ = delegate;
  updateTrackingArea();
}

// The drawing takes place on the viewport, so it is the viewport that must be updated, here and in
// the setters below.
void OVCustomTableView::setHighLightCellColor(const QColor& color) {
  highLightCellColor_ = color;
  viewport()->update();
}

void OVCustomTableView::setPlayItemColor(const QColor& color) {
  playItemColor_ = color;
  viewport()->update();
}

// A plain row number, not adjusted when rows are inserted or removed. A value outside the table
// just draws no mark.
void OVCustomTableView::setPlayIndex(int row) {
  playIndex_ = row;
  viewport()->update();
}

void OVCustomTableView::setEmptyRowImage(const QImage& image) {
  emptyRowImage_ = image;
  viewport()->update();
}

// Gives null when the header has been replaced by one of another class, so callers check the
// result before using it.
OVTableHeaderView* OVCustomTableView::headerView() const {
  return qobject_cast<OVTableHeaderView*>(horizontalHeader());
}

void OVCustomTableView::setHeaderNeedDrawDivider(bool draw) {
  if (OVTableHeaderView* h = headerView())
    h->forEachCell([draw](OVTableViewHeaderCell& c) { c.setDrawDivider(draw); });
}

void OVCustomTableView::setHeaderNeedDrawTopLine(bool draw) {
  if (OVTableHeaderView* h = headerView())
    h->forEachCell([draw](OVTableViewHeaderCell& c) { c.setDrawTopLine(draw); });
}

void OVCustomTableView::setHeaderTextAlignment(Qt::Alignment alignment) {
  if (OVTableHeaderView* h = headerView())
    h->forEachCell([alignment](OVTableViewHeaderCell& c) { c.setHeadTextAlignment(alignment); });
}

void OVCustomTableView::setHeaderTextColor(const QColor& color) {
  if (OVTableHeaderView* h = headerView())
    h->forEachCell([color](OVTableViewHeaderCell& c) { c.setHeadTextColor(color); });
}

void OVCustomTableView::setHeaderBackgroundGradient(
    const std::optional<OVTableViewHeaderCell::Gradient>& gradient) {
  if (OVTableHeaderView* h = headerView())
    h->forEachCell([gradient](OVTableViewHeaderCell& c) { c.setBackgroundGradient(gradient); });
}

// An unknown identifier changes nothing. The header's own viewport is repainted, since updating
// the table's viewport would not redraw the titles.
void OVCustomTableView::setHeaderTextMarginLeft(unsigned margin, const QString& identifier) {
  const int column = columnWithIdentifier(identifier);
  if (column < 0) return;
  if (OVTableHeaderView* h = headerView()) {
    h->cellForSection(column).setHeadTextMarginLeft(margin);
    h->viewport()->update();
  }
}

// Header has no Q_OBJECT of its own, so dynamic_cast is what can tell it apart. The fraction is
// dropped, 22.9 becoming 22, and updateGeometries then places the rows under the new height.
void OVCustomTableView::setHeaderViewHeight(float height) {
  if (auto* header = dynamic_cast<Header*>(horizontalHeader())) {
    header->setHeaderHeight(int(height));
  } else if (horizontalHeader()) {
    horizontalHeader()->setFixedHeight(std::max(0, int(height)));
  }
  updateGeometries();
}

// An empty identifier is refused because a column without one also reads as an empty string and
// would match. With duplicates the leftmost column in model order wins.
int OVCustomTableView::columnWithIdentifier(const QString& identifier) const {
  if (!model() || identifier.isEmpty()) return -1;
  for (int c = 0; c < model()->columnCount(rootIndex()); ++c)
    if (model()->headerData(c, Qt::Horizontal, ColumnIdentifierRole).toString() == identifier)
      return c;
  return -1;
}

int OVCustomTableView::numberOfRows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// A row counts as soon as one of its cells is selected. Ranges may share rows, and std::unique
// removes only neighbours, so the sort must come first: ranges 4 to 5 and 2 to 4 give 2, 3, 4, 5.
QList<int> OVCustomTableView::selectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.append(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Qt's test wants the whole row selected, which is stricter than selectedRows, where one cell is
// enough.
bool OVCustomTableView::isRowSelected(int row) const {
  return selectionModel() && model() && row >= 0 && row < numberOfRows() &&
         selectionModel()->isRowSelected(row, rootIndex());
}

// The rectangle is in viewport coordinates and may lie outside the visible part. It reaches at
// least to the viewport's right edge: with a 400 wide viewport, columns 600 wide and a scroll
// offset of 50, the width is 550. A row that does not exist gives a null rectangle.
QRect OVCustomTableView::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return QRect();
  const int width =
      std::max(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
  return QRect(0, rowViewportPosition(row), width, rowHeight(row));
}

// One valid value in one column is enough. An empty string is still a valid value, so such a row
// counts as filled.
bool OVCustomTableView::rowHasObjectValue(int row) const {
  if (!model() || row < 0 || row >= numberOfRows()) return false;
  for (int c = 0; c < model()->columnCount(rootIndex()); ++c) {
    const QModelIndex index = model()->index(row, c, rootIndex());
    if (index.data(Qt::DisplayRole).isValid() || index.data(Qt::DecorationRole).isValid() ||
        index.data(Qt::CheckStateRole).isValid())
      return true;
  }
  return false;
}

// The header answers in visual order, which is turned back into model rows here, so moved rows
// come out in screen order and hidden ones are left out.
QList<int> OVCustomTableView::visibleRows(const QRect& clip) const {
  QList<int> rows;
  QHeaderView* v = verticalHeader();
  const int count = numberOfRows();
  if (count <= 0) return rows;
  int first = v->visualIndexAt(clip.top());
  int last = v->visualIndexAt(clip.bottom());
  // Qt gives -1 for a position outside the sections. A clip that begins above the first row starts
  // at 0, and one that begins below the last starts at count, which leaves the loop empty.
  if (first < 0) first = clip.top() < v->sectionViewportPosition(v->logicalIndex(0)) ? 0 : count;
  // A clip reaching below the last row ends with it: of five 20 high rows, a clip from 30 to 300
  // yields rows 1 to 4.
  if (last < 0) last = count - 1;
  for (int visual = first; visual <= last && visual < count; ++visual) {
    const int row = v->logicalIndex(visual);
    if (!isRowHidden(row)) rows.append(row);
  }
  return rows;
}

// --- geometry ---

QRectF OVCustomTableView::playMarkRect(const QRectF& rowRect) {
  return QRectF(rowRect.x(), rowRect.y(), kPlayMarkWidth, rowRect.height());
}

// An image larger than the frame stays centred and sticks out evenly: 140 wide in a frame of 100
// starts at -20.
QRectF OVCustomTableView::emptyImageRect(const QRectF& frame, const QSizeF& imageSize) {
  return QRectF(frame.x() + (frame.width() - imageSize.width()) / 2,
                frame.y() + (frame.height() - imageSize.height()) / 2, imageSize.width(),
                imageSize.height());
}

// The sides lose the full spacing, top and bottom half of it. A 100 by 20 row with spacing 3 by 2
// leaves 94 by 18.
QRectF OVCustomTableView::dropHighlightRect(const QRectF& rowRect, const QSizeF& spacing) {
  return rowRect.adjusted(spacing.width(), spacing.height() / 2, -spacing.width(),
                          -spacing.height() / 2);
}

// In a 22 high row starting at 0 the margin is 4: 0 to 3 is above, 18 to 21 below, and 4 to 17 on
// the row. When the row takes no drops, the middle part is split at the centre instead, so the
// result is one of the two edges.
OVCustomTableView::DropTarget OVCustomTableView::dropPositionInRow(int y, const QRect& rowRect,
                                                                   bool dropEnabled) {
  // The edge bands where a drop goes between rows: a fifth of the row,
  // 2 to 12 points.
  const int margin = std::clamp(qRound(rowRect.height() / 5.5), 2, 12);
  if (y - rowRect.top() < margin) return DropTarget::AboveRow;
  if (rowRect.bottom() - y < margin) return DropTarget::BelowRow;
  if (dropEnabled) return DropTarget::OnRow;
  return y < rowRect.center().y() ? DropTarget::AboveRow : DropTarget::BelowRow;
}

// The order of the tests matters, as a single selected row would also pass the second one. With
// row 3 alone selected, a click on 3 reposts; with 2 and 3 selected it keeps both; with only 2
// selected it selects 3. A click below the rows, -1, changes nothing.
OVCustomTableView::ContextSelection OVCustomTableView::contextSelectionRule(
    const QList<int>& selectedRows, int row) {
  if (selectedRows.size() == 1 && selectedRows.first() == row) return ContextSelection::Repost;
  if (row >= 0 && selectedRows.contains(row)) return ContextSelection::Keep;
  if (row < 0) return ContextSelection::Unchanged;
  return ContextSelection::SelectRow;
}

// From 1 and 4, toggling 4 leaves 1, and toggling 2 gives 1, 2, 4. The result stays sorted.
QList<int> OVCustomTableView::toggledRows(const QList<int>& selectedRows, int row) {
  QList<int> rows = selectedRows;
  if (rows.contains(row))
    rows.removeAll(row);
  else
    rows.append(row);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// --- drawing ---

void OVCustomTableView::paintEvent(QPaintEvent* event) {
  const QRect clip = event->rect();
  // The rows are collected once, so both hooks run for the same rows in the same order.
  const QList<int> rows = visibleRows(clip);
  {
    // This painter must be finished before Qt's paintEvent opens its own, because a widget can
    // have just one active painter at a time. The braces end it in time.
    QPainter p(viewport());
    drawBackgroundInClipRect(p, clip);
    highlightSelectionInClipRect(p, clip);
    for (int row : rows) willDrawRow(p, row, rectOfRow(row));
  }
  QTableView::paintEvent(event);
  QPainter p(viewport());
  for (int row : rows) didDrawRow(p, row, rectOfRow(row));
  if (dropActive_) drawDropHighlight(p);
}

void OVCustomTableView::drawBackgroundInClipRect(QPainter& painter, const QRect& clip) {
  if (alternatingRowColors()) {
    // Both alternating colours are the same grey: the whole background,
    // also below the last row.
    painter.fillRect(clip, alternatingRowBackgroundColors().first());
  }
  if (numberOfRows() < 1 && !emptyRowImage_.isNull()) {
    const QRectF at =
        emptyImageRect(QRectF(viewport()->rect()), emptyRowImage_.deviceIndependentSize());
    painter.drawImage(at.topLeft(), emptyRowImage_);
  }
}

// An invalid colour turns its part off. The play mark comes second and so stays visible on a
// selected row.
void OVCustomTableView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip) {
  if (highLightCellColor_.isValid())
    for (int row : visibleRows(clip))
      if (isRowSelected(row)) painter.fillRect(rectOfRow(row), highLightCellColor_);
  // playIndex_ may be older than the last model change, so it is checked against the current rows
  // before use.
  if (playItemColor_.isValid() && playIndex_ >= 0 && playIndex_ < numberOfRows() &&
      !isRowHidden(playIndex_))
    painter.fillRect(playMarkRect(QRectF(rectOfRow(playIndex_))), playItemColor_);
}

// A hook for subclasses, called under the cells. The same painter goes on to the next row, so an
// override must put back what it changes in it.
void OVCustomTableView::willDrawRow(QPainter& painter, int row, const QRect& rowRect) {
  (void)painter;
  (void)row;
  (void)rowRect;
}

// The counterpart above the cells, with the same rule about the shared painter. Subclasses call it
// first and then add their lines.
void OVCustomTableView::didDrawRow(QPainter& painter, int row, const QRect& rowRect) {
  (void)painter;
  (void)row;
  (void)rowRect;
}

void OVCustomTableView::drawDropHighlight(QPainter& painter) {
  QRectF rect;
  const QColor color = dropHighlightColor();
  if (dropPosition_ == DropTarget::AboveRow || dropPosition_ == DropTarget::BelowRow) {
    // Between two rows: a line along the edge.
    const QRect r = rectOfRow(dropRow_);
    if (r.isNull()) return;
    // QRect's bottom is the last pixel row, hence the 1 added. For a row from 40 to 59 the line
    // covers 39 to 41 above it or 59 to 61 below it, so below one row and above the next give the
    // same line.
    const qreal y = dropPosition_ == DropTarget::AboveRow ? r.top() : r.bottom() + 1;
    painter.fillRect(QRectF(r.left(), y - 1, r.width(), 2), color);
    return;
  }
  // Without a row under the pointer the whole viewport is framed, showing that the drop goes to
  // the table as a whole.
  if (dropPosition_ == DropTarget::OnRow && dropRow_ >= 0)
    rect = dropHighlightRect(QRectF(rectOfRow(dropRow_)), intercellSpacing());
  else
    rect = dropHighlightRect(QRectF(viewport()->rect()), intercellSpacing());
  if (rect.isEmpty()) return;
  painter.save();
  UIManager::ensureRegistered();
  SliceAssistant::draw9PartImage(&painter, rect, dropHighlightSlice(), dropHighlightAtlas(), 2, 1.0,
                                 true);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(rect, 4, 4);
  QColor fill = color, stroke = color;
  fill.setAlphaF(0.4);
  stroke.setAlphaF(0.8);
  painter.fillPath(path, fill);
  painter.setPen(QPen(stroke, 2));
  painter.drawPath(path);
  painter.restore();
}

// --- hover ---

void OVCustomTableView::updateTrackingArea() {
  // Qt sends moves without a pressed button only while mouse tracking is on. The flag also gates
  // the hover handling, so a disabled table reports no hovering.
  tracking_ =
      delegate_ && delegate_->implements(OVCustomTableViewDelegate::MouseEnterAtRow) && isEnabled();
  viewport()->setMouseTracking(tracking_);
}

void OVCustomTableView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) updateTrackingArea();
}

// Row -1, or a row that has since gone, has a null rectangle and is skipped, so callers may pass
// an outdated number.
void OVCustomTableView::markRowForRedraw(int row) {
  const QRect r = rectOfRow(row);
  if (!r.isNull()) viewport()->update(r);
}

bool OVCustomTableView::viewportEvent(QEvent* event) {
  if (tracking_) {
    if (event->type() == QEvent::Enter) mouseOverView_ = true;
    if (event->type() == QEvent::Leave) mouseExited(event);
  }
  return QTableView::viewportEvent(event);
}

void OVCustomTableView::mouseMoveEvent(QMouseEvent* event) {
  // Moves with a button held are left out, so dragging or selecting does not change the hovered
  // row.
  if (tracking_ && event->buttons() == Qt::NoButton) mouseMoved(event);
  QTableView::mouseMoveEvent(event);
}

// The delegate hears about a change of row, not every move. Leaving the rows for the empty area
// below counts as a change and is reported as -1.
void OVCustomTableView::mouseMoved(QMouseEvent* event) {
  mouseOverView_ = true;
  if (!delegate_) return;
  const int row = rowAt(event->position().toPoint().y());
  if (row == mouseOverRow_) return;
  const int previous = mouseOverRow_;
  // Stored before the delegate is called, so that a lookup or another move from inside that call
  // already finds the new row.
  mouseOverRow_ = row;
  // The delegate can give the hovered row its own look only through WillDisplayCell, so without it
  // neither the old nor the new row is repainted for hovering.
  if (delegate_->implements(OVCustomTableViewDelegate::WillDisplayCell)) {
    if (previous >= 0) markRowForRedraw(previous);
    if (row >= 0) markRowForRedraw(row);
  }
  if (delegate_->implements(OVCustomTableViewDelegate::MouseEnterAtRow))
    delegate_->tableViewMouseEnterAtRow(this, mouseOverRow_);
}

void OVCustomTableView::mouseExited(QEvent* event) {
  mouseOverView_ = false;
  // This only schedules the repaint. By the time the cells are drawn mouseOverRow_ is -1, so the
  // row appears without its hover look.
  if (mouseOverRow_ >= 0) markRowForRedraw(mouseOverRow_);
  mouseOverRow_ = -1;
  if (delegate_) delegate_->tableViewMouseExist(this, event);
}

// --- clicks ---

namespace {

// Runs one click handler inside the exception guard. `handle` sets its flag
// once it has handed the event to the standard handling; a failure inside is
// logged, and the standard handling (`standard`) then runs unless it already
// has.
template <class Handle, class Standard>
void guardClick(Handle handle, Standard standard) {
  // The handlers set this just before calling Qt's method, so an exception thrown inside that
  // method also counts as done and the event does not reach Qt twice.
  bool standardDone = false;
  QString failure;
  try {
    handle(standardDone);
    return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("unknown exception");
  }
  IM_Logger::share().error(OVCustomTableView::mouseDownExceptionFormat().arg(failure));
  if (!standardDone) standard();
}

}  // namespace

// Builds the option the way the view does for its own events, so the cell's delegate finds the
// usual rectangle and state. The kept index turns invalid if its row is removed between press and
// release, and then nothing is sent.
bool OVCustomTableView::sendToCell(QMouseEvent* event) {
  if (!cellClickIndex_.isValid() || !model()) return false;
  const QModelIndex index = cellClickIndex_;
  QAbstractItemDelegate* cellDelegate = itemDelegateForIndex(index);
  if (!cellDelegate) return false;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return cellDelegate->editorEvent(event, model(), option, index);
}

// Check boxes get special treatment only when several rows can be selected. In other modes, or
// with a different delegate, the result is invalid and the click takes Qt's normal path.
QModelIndex OVCustomTableView::checkBoxAt(const QPointF& pos) const {
  if (selectionMode() != MultiSelection && selectionMode() != ExtendedSelection) return {};
  const QModelIndex index = indexAt(pos.toPoint());
  if (!index.isValid()) return {};
  auto* check = dynamic_cast<TableViewCheckCellDelegate*>(itemDelegateForIndex(index));
  if (check && (check->cellForIndex(index).hitTest(pos, QRectF(visualRect(index))) &
                MGTableViewCheckCell::kHitCheckBox))
    return index;
  return {};
}

// The value is read before the press is sent to the cell, so the release notices a change
// whichever of the two events made it.
void OVCustomTableView::beginCheckBoxClick(const QModelIndex& index, QMouseEvent* event) {
  cellClickIndex_ = index;
  // Only a delegate that takes cell values lets the click change the box.
  cellClickToCell_ = delegate_ && delegate_->implements(OVCustomTableViewDelegate::SetObjectValue);
  if (cellClickToCell_) {
    cellClickValueBefore_ = index.data(Qt::CheckStateRole);
    sendToCell(event);
  }
}

void OVCustomTableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  // What an unfinished earlier click left behind is cleared before the guard, so a failure in the
  // handler cannot make the release act on old values.
  clickRow_ = -1;
  cellClickIndex_ = QPersistentModelIndex();
  cellClickToCell_ = false;
  pressPos_ = event->position().toPoint();
  guardClick(
      [&](bool& standardDone) {
        const int row = rowAt(pressPos_.y());
        if (const QModelIndex box = checkBoxAt(event->position()); box.isValid()) {
          // A click on the box adds or removes just its row and keeps the others selected, where
          // Qt's own handling could replace the selection.
          selectRows(toggledRows(selectedRows(), row));
          beginCheckBoxClick(box, event);
        } else {
          standardDone = true;
          QTableView::mousePressEvent(event);
        }
        // Set last, so a press whose handler failed reports no click on release. Below the last
        // row it is -1, which has the same effect.
        clickRow_ = row;
      },
      [&] { QTableView::mousePressEvent(event); });
}

void OVCustomTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // The right button's work was done at the press, so its release is dropped, while other
    // buttons go to Qt.
    if (event->button() != Qt::RightButton) QTableView::mouseReleaseEvent(event);
    return;
  }
  guardClick(
      [&](bool& standardDone) {
        if (cellClickIndex_.isValid()) {
          if (cellClickToCell_) {
            const QModelIndex index = cellClickIndex_;
            sendToCell(event);
            const QVariant after = index.data(Qt::CheckStateRole);
            // Only a real change is reported. A press on the box that is released elsewhere and
            // leaves the value as it was stays silent.
            if (after != cellClickValueBefore_ && delegate_ &&
                delegate_->implements(OVCustomTableViewDelegate::SetObjectValue))
              delegate_->tableViewSetObjectValue(this, after, index.column(), index.row());
          }
          cellClickIndex_ = QPersistentModelIndex();
        } else {
          standardDone = true;
          QTableView::mouseReleaseEvent(event);
        }
        // The row is the one pressed, even if the pointer has moved since. It is cleared before
        // the delegate is called, so one press gives at most one click.
        const int row = std::exchange(clickRow_, -1);
        if (row >= 0 && extenalDelegate_) extenalDelegate_->tableViewDidClickedRow(this, row);
      },
      [&] { QTableView::mouseReleaseEvent(event); });
}

void OVCustomTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  guardClick(
      [&](bool& standardDone) {
        const int row = rowAt(event->position().toPoint().y());
        // A second click on a check box goes to the box (when cells take
        // values) like the first; the selection is toggled only by single
        // clicks.
        if (const QModelIndex box = checkBoxAt(event->position()); box.isValid()) {
          beginCheckBoxClick(box, event);
        } else {
          standardDone = true;
          QTableView::mouseDoubleClickEvent(event);
        }
        if (extenalDelegate_) extenalDelegate_->tableViewDoubleClickRow(this, row);
        // The release that follows a double click therefore reports a click too, after the double
        // click itself.
        clickRow_ = row;
      },
      [&] { QTableView::mouseDoubleClickEvent(event); });
}

// Everything goes into one select call, so listeners get one change instead of one per row. The
// old selection is replaced, and an empty list clears it.
void OVCustomTableView::selectRows(const QList<int>& rows) {
  if (!selectionModel() || !model()) return;
  QItemSelection selection;
  const int lastColumn = model()->columnCount(rootIndex()) - 1;
  if (lastColumn >= 0)
    for (int row : rows)
      selection.select(model()->index(row, 0, rootIndex()),
                       model()->index(row, lastColumn, rootIndex()));
  selectionModel()->select(selection,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// --- right click and menu ---

bool OVCustomTableView::windowHasSheet() const {
  const QWidget* own = window();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != own && top->isVisible() && top->windowModality() == Qt::WindowModal &&
        top->parentWidget() && top->parentWidget()->window() == own)
      return true;
  return false;
}

void OVCustomTableView::applyContextSelection(int row) {
  switch (contextSelectionRule(selectedRows(), row)) {
    case ContextSelection::Repost:
      // Selecting the same row again would make Qt send no signal, so the notification is posted
      // by hand.
      postSelectionDidChange();
      break;
    case ContextSelection::SelectRow:
      selectRows({row});
      break;
    case ContextSelection::Keep:
    case ContextSelection::Unchanged:
      break;
  }
}

// With a sheet open this returns before the selection is touched. Otherwise the selection is
// adjusted first, so the menu's actions apply to the row under the position.
QMenu* OVCustomTableView::menuForEvent(const QPoint& pos) {
  if (windowHasSheet()) return nullptr;
  applyContextSelection(rowAt(pos.y()));
  return menu_;
}

void OVCustomTableView::rightMouseDown(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  applyContextSelection(rowAt(pos.y()));
  event->accept();
  // The check comes after the selection was adjusted. A right click on a row thus finds it
  // selected, while one below the rows with nothing selected opens no menu.
  if (menu_ && !selectedRows().isEmpty()) menu_->popup(viewport()->mapToGlobal(pos));
}

void OVCustomTableView::contextMenuEvent(QContextMenuEvent* event) {
  // A right click is handled when the button goes down.
  if (event->reason() == QContextMenuEvent::Mouse) {
    event->accept();
    return;
  }
  const QPoint pos = viewport()->mapFrom(this, event->pos());
  if (QMenu* m = menuForEvent(pos)) m->popup(event->globalPos());
  event->accept();
}

// --- keys and wheel ---

void OVCustomTableView::keyPressEvent(QKeyEvent* event) {
  // Backspace is the delete key, Delete the forward-delete key. Nothing else
  // is handled, not even the arrows.
  if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && extenalDelegate_)
    extenalDelegate_->tableViewWillDeleteRowsAtIndexes(this, selectedRows());
  // Accepting keeps unhandled keys from travelling on to the parent widgets. With nothing selected
  // the delegate is still called, with an empty list.
  event->accept();
}

void OVCustomTableView::wheelEvent(QWheelEvent* event) {
  if (extenalDelegate_) extenalDelegate_->tableViewScrollWheel(this, event);
  QTableView::wheelEvent(event);
}

// --- drag pictures ---

QImage OVCustomTableView::imageForRow(int row) const {
  if (row < 0 || row >= numberOfRows() || !extenalDelegate_) return QImage();
  // The delegate takes a non-const table, hence the cast. The view it returns is only pictured and
  // is not deleted here.
  QWidget* view =
      extenalDelegate_->tableViewItemViewAtIndex(const_cast<OVCustomTableView*>(this), row);
  if (!view) return QImage();
  const QRect rowRect = rectOfRow(row);
  if (rowRect.isEmpty()) return QImage();
  const qreal scale = std::max<qreal>(1, devicePixelRatioF());
  // The image is allocated in device pixels but drawn in points: a 200 by 20 row at scale 2 makes
  // 400 by 40 pixels.
  QImage image(rowRect.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPixmap bitmap = view->grab();
  // The source rectangle is in the bitmap's own pixels, and the picture is stretched to the row's
  // size if the view has another one.
  p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(rowRect.size())), bitmap, QRectF(bitmap.rect()));
  // Half of the 2-point frame falls outside the picture.
  p.setPen(QPen(QColor(128, 128, 128), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(QPointF(0, 0), QSizeF(rowRect.size())));
  return image;
}

// A null image tells startDrag to use Qt's standard drag. One row is pictured through its item
// view, several through the picture the delegate supplies.
QImage OVCustomTableView::dragImageForRows(const QList<int>& rows) const {
  if (rows.isEmpty() || !extenalDelegate_) return QImage();
  if (rows.size() == 1) {
    if (!extenalDelegate_->implements(CustomTableViewDelegate::ItemViewAtIndex)) return QImage();
    return imageForRow(rows.first());
  }
  if (!extenalDelegate_->implements(CustomTableViewDelegate::DragImageForRowsWithIndexes))
    return QImage();
  const QImage picture = extenalDelegate_->tableViewDragImageForRowsWithIndexes(
      const_cast<OVCustomTableView*>(this), rows);
  if (picture.isNull()) return QImage();
  QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(picture.devicePixelRatio());
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The rows are faded to 80 percent, and the opacity is set back so that the count badge stays
  // solid.
  p.setOpacity(0.8);
  p.drawImage(QPointF(0, 0), picture);
  p.setOpacity(1.0);
  const QImage badge = CTBadge().smallBadgeForString(QString::number(rows.size()));
  if (!badge.isNull()) {
    // Top-right corner.
    const QSizeF size = picture.deviceIndependentSize();
    p.drawImage(QPointF(size.width() - badge.deviceIndependentSize().width(), 0), badge);
  }
  return image;
}

void OVCustomTableView::startDrag(Qt::DropActions supportedActions) {
  QModelIndexList indexes;
  QList<int> rows;
  if (selectionModel())
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
      if (index.flags() & Qt::ItemIsDragEnabled) {
        indexes.append(index);
        if (!rows.contains(index.row())) rows.append(index.row());
      }
  std::sort(rows.begin(), rows.end());
  const QImage picture = dragImageForRows(rows);
  if (picture.isNull() || !model()) {
    QTableView::startDrag(supportedActions);
    return;
  }
  QMimeData* data = model()->mimeData(indexes);
  if (!data) return;
  // Persistent indexes follow their rows while the drop changes the model. If rows 2 and 5 are
  // dropped at the top of the same table, two new rows push them to 4 and 7, and those are the
  // ones to remove.
  QList<QPersistentModelIndex> dragged, draggedCells;
  for (const QModelIndex& index : indexes) draggedCells.append(QPersistentModelIndex(index));
  for (int row : rows) dragged.append(QPersistentModelIndex(model()->index(row, 0, rootIndex())));

  auto* drag = new QDrag(this);
  drag->setPixmap(QPixmap::fromImage(picture));
  drag->setMimeData(data);
  const QSizeF pictureSize = picture.deviceIndependentSize();
  QPoint hotSpot(int(pictureSize.width() / 2), int(pictureSize.height() / 2));
  if (rows.size() == 1) {
    const QRect r = rectOfRow(rows.first());
    // The picture of a single row is as large as the row, so the spot that was pressed stays under
    // the pointer. Several rows are held at the picture's middle.
    if (r.contains(pressPos_)) hotSpot = pressPos_ - r.topLeft();
  }
  drag->setHotSpot(hotSpot);
  Qt::DropAction defaultAction = Qt::IgnoreAction;
  // An internal move comes first, then the table's own default if the drag supports it, then
  // copying. If none fits, the action is left as ignore.
  if (dragDropMode() == InternalMove)
    defaultAction = Qt::MoveAction;
  else if (defaultDropAction() != Qt::IgnoreAction && (supportedActions & defaultDropAction()))
    defaultAction = defaultDropAction();
  else if (supportedActions & Qt::CopyAction)
    defaultAction = Qt::CopyAction;
  // exec returns once the drag has ended. For an internal move, the source rows are touched only
  // if the drop landed on this table's own viewport.
  if (drag->exec(supportedActions, defaultAction) == Qt::MoveAction &&
      (dragDropMode() != InternalMove || drag->target() == viewport())) {
    // Moved away, as the standard drag does it: in overwrite mode the cells
    // are emptied, otherwise the rows leave this table (last first).
    if (dragDropOverwriteMode()) {
      for (const QPersistentModelIndex& cell : draggedCells)
        if (cell.isValid()) {
          QMap<int, QVariant> roles = model()->itemData(cell);
          // Each role the cell holds gets an invalid value, which empties the cell but leaves the
          // row in place.
          for (QVariant& value : roles) value = QVariant();
          model()->setItemData(cell, roles);
        }
    } else {
      std::sort(dragged.begin(), dragged.end(),
                [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
                  return a.row() > b.row();
                });
      for (const QPersistentModelIndex& index : dragged)
        if (index.isValid()) model()->removeRow(index.row(), index.parent());
    }
  }
}

// --- drop highlight ---

void OVCustomTableView::dragMoveEvent(QDragMoveEvent* event) {
  // Qt decides first whether the move is accepted, and the highlight follows that answer.
  QTableView::dragMoveEvent(event);
  const bool wasActive = dropActive_;
  dropActive_ = event->isAccepted();
  if (dropActive_) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
      dropRow_ = index.row();
      dropPosition_ =
          dropPositionInRow(pos.y(), rectOfRow(dropRow_), index.flags() & Qt::ItemIsDropEnabled);
    } else {
      dropRow_ = -1;
      dropPosition_ = DropTarget::OnTable;
    }
  }
  // When a move stops being accepted, one more repaint is needed to wipe the highlight drawn
  // before.
  if (dropActive_ || wasActive) viewport()->update();
}

void OVCustomTableView::dragLeaveEvent(QDragLeaveEvent* event) {
  QTableView::dragLeaveEvent(event);
  dropActive_ = false;
  viewport()->update();
}

void OVCustomTableView::dropEvent(QDropEvent* event) {
  // The drop is carried out while the highlight state still stands. Only then is it cleared and
  // the viewport repainted without it.
  QTableView::dropEvent(event);
  dropActive_ = false;
  viewport()->update();
}
