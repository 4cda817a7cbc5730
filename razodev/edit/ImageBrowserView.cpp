/*
 * Places equal cells in a grid by arithmetic, and paints, hit-tests and scrolls from the same
 * frames. itemFrameAtIndex() answers in content coordinates; the scroll bar's value is the offset
 * to the viewport, added to mouse and tool-tip positions and subtracted when painting.
 * reloadData() fetches the item count that layout, selection and scroll range rest on, so it has
 * to run once the data source is set and again when its items change. Clicks and navigation keys
 * end in clickIndex(), which changes the selection and tells the delegate.
 */
#include "ImageBrowserView.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "ImageBrowserCell.h"

namespace {

// Outer margin of the grid: room for the selection frame of the first row
// and column.
constexpr int kMargin = 6;

}  // namespace

ImageBrowserView::ImageBrowserView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(10);
}

ImageBrowserView::~ImageBrowserView() = default;

void ImageBrowserView::setCellSize(const QSize& size) {
  // At least 1 by 1, which keeps the column pitch above zero.
  cellSize_ = size.expandedTo(QSize(1, 1));
  updateGeometry();
  updateScrollBars();
  viewport()->update();
}

void ImageBrowserView::setIntercellSpacing(const QSize& spacing) {
  spacing_ = spacing.expandedTo(QSize(0, 0));
  updateScrollBars();
  viewport()->update();
}

void ImageBrowserView::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  viewport()->update();
}

void ImageBrowserView::reloadData() {
  // A negative count is taken as 0, and so is a view without a data source.
  count_ = dataSource_ ? std::max(0, dataSource_->numberOfItemsInImageBrowser(this)) : 0;
  pictures_.clear();
  // Selected indices past the new end are dropped; the rest keep their ascending order, and the
  // delegate is not told.
  QList<int> kept;
  for (int i : selection_)
    if (i < count_) kept << i;
  selection_ = kept;
  updateScrollBars();
  viewport()->update();
}

void ImageBrowserView::setSelectionIndexes(const QList<int>& indexes, bool extend) {
  QList<int> next = extend ? selection_ : QList<int>();
  for (int i : indexes)
    if (i >= 0 && i < count_ && !next.contains(i)) next << i;
  // Runs before the sort, so the index added last wins, not the highest: {2} extended by 5 and 3
  // leaves {3}.
  if (!allowsMultipleSelection_ && next.size() > 1) next = {next.last()};
  std::sort(next.begin(), next.end());
  selection_ = next;
  viewport()->update();
}

// n cells need n pitches less one spacing, so one spacing is added back before dividing: a
// viewport 340 wide with cells 100 wide and 10 apart gives (340 - 12 + 10) / 110 = 3. The result
// is at least 1, so callers can divide by it.
int ImageBrowserView::columns() const {
  const int pitch = cellSize_.width() + spacing_.width();
  return std::max(1, (viewport()->width() - 2 * kMargin + spacing_.width()) / std::max(1, pitch));
}

namespace {
int titleLineHeight(const QFont& font) { return QFontMetrics(font).height(); }
}  // namespace

// The frame leaves out the title strip, which only widens the row pitch. With 3 columns, 100 by
// 100 cells 10 apart and a strip of 19, index 4 is row 1, column 1: x = 6 + 110, y = 6 + 129. An
// index out of range gives a null rectangle.
QRect ImageBrowserView::itemFrameAtIndex(int index) const {
  if (index < 0 || index >= count_) return {};
  const int cols = columns();
  const int titleHeight = (cellsStyleMask_ & 4) ? titleLineHeight(highlightedFont_) + 3 : 0;
  const int row = index / cols, col = index % cols;
  const int x = kMargin + col * (cellSize_.width() + spacing_.width());
  const int y = kMargin + row * (cellSize_.height() + titleHeight + spacing_.height());
  return QRect(x, y, cellSize_.width(), cellSize_.height());
}

// The title strip counts as part of its cell; the gaps between cells and the outer margin give -1.
int ImageBrowserView::indexOfItemAtPoint(const QPoint& contentPoint) const {
  const int titleHeight = (cellsStyleMask_ & 4) ? titleLineHeight(highlightedFont_) + 3 : 0;
  for (int i = 0; i < count_; ++i) {
    const QRect frame = itemFrameAtIndex(i).adjusted(0, 0, 0, titleHeight);
    if (frame.contains(contentPoint)) return i;
  }
  return -1;
}

int ImageBrowserView::contentHeight() const {
  if (count_ == 0) return 0;
  const QRect last = itemFrameAtIndex(count_ - 1);
  const int titleHeight = (cellsStyleMask_ & 4) ? titleLineHeight(highlightedFont_) + 3 : 0;
  return last.bottom() + 1 + titleHeight + kMargin;
}

QSize ImageBrowserView::minimumSizeHint() const {
  const int titleHeight = (cellsStyleMask_ & 4) ? titleLineHeight(highlightedFont_) + 3 : 0;
  return QSize(2 * kMargin + cellSize_.width() + verticalScrollBar()->sizeHint().width(),
               2 * kMargin + cellSize_.height() + titleHeight);
}

QRect ImageBrowserView::visibleRect() const {
  return QRect(QPoint(0, verticalScrollBar()->value()), viewport()->size());
}

void ImageBrowserView::scrollIndexToVisible(int index) {
  const QRect frame = itemFrameAtIndex(index);
  if (frame.isNull()) return;
  // The whole cell with its title and the selection frame's margin; a cell
  // taller than the view shows its top.
  const int titleHeight = (cellsStyleMask_ & 4) ? titleLineHeight(highlightedFont_) + 3 : 0;
  const int top = frame.top() - kMargin;
  const int bottom = frame.bottom() + titleHeight + kMargin;
  const QRect visible = visibleRect();
  // bottom is inclusive: for bottom 300 in a view 200 high the value becomes 101, which makes 300
  // the last visible row.
  if (top < visible.top() || bottom - top + 1 > visible.height())
    verticalScrollBar()->setValue(top);
  else if (bottom > visible.bottom())
    verticalScrollBar()->setValue(bottom - visible.height() + 1);
}

// Has to run after a change to the cell frames, the count or the viewport's height, since the bar
// holds setValue() to this range.
void ImageBrowserView::updateScrollBars() {
  const int range = std::max(0, contentHeight() - viewport()->height());
  verticalScrollBar()->setRange(0, range);
  verticalScrollBar()->setPageStep(viewport()->height());
}

void ImageBrowserView::removeAllToolTips() { toolTips_.clear(); }

void ImageBrowserView::addToolTipRect(const QRect& contentRect, int userData) {
  toolTips_.append({contentRect, userData});
}

QString ImageBrowserView::toolTipAt(const QPoint& contentPoint) {
  // Where rectangles overlap, the one added first answers.
  for (const ToolTipRect& tip : std::as_const(toolTips_))
    if (tip.rect.contains(contentPoint))
      return delegate_ ? delegate_->imageBrowserStringForToolTip(this, tip.userData) : QString();
  return {};
}

// Loads a picture on first use and keeps it under its UID. One that fails to load is kept as a
// null image and not tried again until reloadData(). The reference points into pictures_, so use
// it before the next insertion.
const QImage& ImageBrowserView::pictureFor(const ImageBrowserItem* item) {
  const QString key = item->imageUID();
  auto it = pictures_.find(key);
  if (it == pictures_.end()) it = pictures_.insert(key, QImage(item->imageRepresentation()));
  return *it;
}

void ImageBrowserView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), backgroundColor_);
  lastVisibleRect_ = visibleRect();
  painter.translate(0, -lastVisibleRect_.top());
  const int titleHeight = titleLineHeight(highlightedFont_);
  QFont plainFont = highlightedFont_;
  plainFont.setBold(false);
  for (int i = 0; i < count_; ++i) {
    const QRect cell = itemFrameAtIndex(i);
    const QRect whole = cell.adjusted(-kMargin, -kMargin, kMargin, titleHeight + 3 + kMargin);
    // Skipped before the data source is asked, so a picture is not loaded until its cell comes
    // into view.
    if (!whole.intersects(lastVisibleRect_)) continue;
    const ImageBrowserItem* item =
        dataSource_ ? dataSource_->imageBrowserItemAtIndex(this, i) : nullptr;
    if (!item) continue;
    const bool selected = selection_.contains(i);
    if (selected)
      ImageBrowserCell::paintSelection(&painter, ImageBrowserCell::selectionFrame(cell));
    const QImage& picture = pictureFor(item);
    if (picture.isNull()) {
      // No thumbnail: the placeholder in a picture-shaped frame.
      ImageBrowserCell::paintPlaceholder(&painter,
                                         ImageBrowserCell::imageFrame(cell, QSizeF(4, 3)));
    } else {
      const QRectF frame = ImageBrowserCell::imageFrame(cell, picture.deviceIndependentSize());
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(frame, picture);
      if (cellsStyleMask_ & 2) {
        painter.setPen(QPen(selected ? selectionColor_ : QColor(0, 0, 0, 60), selected ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen width, so the outline stays within the picture.
        painter.drawRect(selected ? frame.adjusted(1, 1, -1, -1)
                                  : frame.adjusted(0.5, 0.5, -0.5, -0.5));
      }
      painter.restore();
    }
    if (cellsStyleMask_ & 4) {
      const QRectF titleRect = ImageBrowserCell::titleFrame(cell, titleHeight);
      painter.setFont(selected ? highlightedFont_ : plainFont);
      painter.setPen(titleColor_);
      const QString title = painter.fontMetrics().elidedText(item->imageTitle(), Qt::ElideRight,
                                                             int(titleRect.width()));
      painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, title);
    }
  }
}

void ImageBrowserView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Comes before scrollIndexToVisible(), which would otherwise be held to the old range.
  updateScrollBars();
  // Cells move with the width and a selection made before the view had its
  // size was scrolled to against the wrong height: keep it in view.
  if (!selection_.isEmpty()) scrollIndexToVisible(selection_.first());
}

void ImageBrowserView::scrollContentsBy(int dx, int dy) {
  (void)dx;
  (void)dy;
  viewport()->update();
}

// A negative index stands for a click beside the cells and clears the selection if that is
// allowed. When nothing would change it returns early, so the delegate hears of real changes only,
// after the new selection is in place.
void ImageBrowserView::clickIndex(int index) {
  if (index < 0) {
    if (!allowsEmptySelection_ || selection_.isEmpty()) return;
    selection_.clear();
  } else {
    if (selection_ == QList<int>{index}) return;
    selection_ = {index};
    scrollIndexToVisible(index);
  }
  viewport()->update();
  if (delegate_) delegate_->imageBrowserSelectionDidChange(this);
}

void ImageBrowserView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  clickIndex(
      indexOfItemAtPoint(event->position().toPoint() + QPoint(0, verticalScrollBar()->value())));
}

// Qt sends an ordinary press before the double click, so mousePressEvent() has already selected
// the cell.
void ImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index =
      indexOfItemAtPoint(event->position().toPoint() + QPoint(0, verticalScrollBar()->value()));
  if (index >= 0 && delegate_) delegate_->imageBrowserCellWasDoubleClickedAtIndex(this, index);
}

void ImageBrowserView::keyPressEvent(QKeyEvent* event) {
  if (count_ == 0) return QAbstractScrollArea::keyPressEvent(event);
  const int current = selection_.isEmpty() ? -1 : selection_.first();
  const int cols = columns();
  int next = current;
  switch (event->key()) {
    case Qt::Key_Left:
      next = current - 1;
      break;
    case Qt::Key_Right:
      next = current + 1;
      break;
    case Qt::Key_Up:
      next = current - cols;
      break;
    case Qt::Key_Down:
      // Without a selection current is -1, and adding cols would land on the last cell of the
      // first row instead of the first.
      next = current < 0 ? 0 : current + cols;
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = count_ - 1;
      break;
    default:
      return QAbstractScrollArea::keyPressEvent(event);
  }
  // Moves past either end are dropped here; a -1 passed on could clear the selection.
  if (next >= 0 && next < count_) clickIndex(next);
}

bool ImageBrowserView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos() + QPoint(0, verticalScrollBar()->value()));
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}
