/*
 * Turns the rows a data source supplies into laid-out items, paints them and maps pointer
 * positions back to row numbers. reloadData() rebuilds the items and the frame from scratch;
 * painting, hit testing and the size hint work from that stored layout, so a change in the source
 * shows only after a reload. Pointer moves change the focused item and repaint just the rows
 * involved, while a left press goes from hit test to delegate.
 */
#include "MediaPlayerListView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Half-open containment, as the platform's point-in-rectangle test.
bool holds(const QRectF& r, const QPointF& p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

}  // namespace

QFont MediaPlayerListView::titleFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  return font;
}

MediaPlayerListView::MediaPlayerListView(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events arrive only while a button is held, and rows would not light up
  // under a free pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground, true);
  reloadData();
}

MediaPlayerListView::~MediaPlayerListView() = default;

void MediaPlayerListView::setDataSource(MediaPlayerListViewDataSource* dataSource) {
  dataSource_ = dataSource;
  reloadData();
}

void MediaPlayerListView::reloadData() {
  listItems_.clear();
  // The focused item belongs to the old rows; if kept, it would match no new row.
  focusItem_.reset();
  const int n = dataSource_ ? std::max(0, dataSource_->numberOfRowsInListView(this)) : 0;
  const QFontMetricsF metrics(titleFont());
  qreal widest = 0;
  qreal total = 0;
  for (int i = 0; i < n; ++i) {
    const QString title = dataSource_->listViewObjectValueForRow(this, i);
    const qreal width = metrics.horizontalAdvance(title) + kTitleInset;
    const qreal height = title == MediaPlayerListViewItem::separatorTitle() ? kSeparatorHeight : kRowHeight;
    listItems_.push_back(
        MediaPlayerListViewItem::listItemWithTitleAndFrame(title, QRectF(kRowX, kRowY + total, width, height)));
    widest = std::max(widest, width);
    total += height;
  }
  // Titles 100 and 60 wide with a separator between them give rows 132 and 92 wide and heights
  // adding up to 82.5, so a frame of 172 x 102.5 and a widget of 172 x 103.
  frame_ = n > 0 ? QRectF(0, 0, widest + 40, total + 20) : QRectF(0, 0, 40, 20);
  // This also moves the widget to its parent's origin, so a position set earlier is lost at each
  // reload.
  setGeometry(0, 0, int(std::ceil(frame_.width())), int(std::ceil(frame_.height())));
  updateGeometry();
  update();
}

int MediaPlayerListView::clickableRowAt(const QPointF& point) const {
  for (size_t i = 0; i < listItems_.size(); ++i) {
    const MediaPlayerListViewItem& item = *listItems_[i];
    if (item.isSeparator()) continue;
    // Uses the widest row's width, so a short title can be pressed along the whole column.
    const QRectF r(item.frame().x(), item.frame().y(), frame_.width() - 40, item.frame().height());
    if (holds(r, point)) return int(i);
  }
  return -1;
}

int MediaPlayerListView::hoverRowAt(const QPointF& point) const {
  int found = -1;
  for (size_t i = 0; i < listItems_.size(); ++i) {
    const MediaPlayerListViewItem& item = *listItems_[i];
    // Being 40 wider than the rectangle for presses, this one covers the right margin too: the
    // pointer lights a row there, but a press reports nothing.
    const QRectF r(item.frame().x(), item.frame().y(), frame_.width(), item.frame().height());
    if (holds(r, point)) found = int(i);
  }
  return found;
}

QSize MediaPlayerListView::sizeHint() const {
  return QSize(int(std::ceil(frame_.width())), int(std::ceil(frame_.height())));
}

QRect MediaPlayerListView::dirtyRect(const MediaPlayerListViewItem* item) const {
  if (!item) return {};
  const QRectF r(0, item->frame().y(), frame_.width(), item->frame().height());
  // Rounds outwards, so the half-point edges around separators are repainted whole.
  return r.toAlignedRect();
}

void MediaPlayerListView::setFocusItem(const std::shared_ptr<MediaPlayerListViewItem>& item) {
  if (item == focusItem_) return;
  // Taken before the change, since the row losing the focus must be repainted too.
  const QRect before = dirtyRect(focusItem_.get());
  focusItem_ = item;
  if (!before.isEmpty()) update(before);
  if (focusItem_) update(dirtyRect(focusItem_.get()));
}

void MediaPlayerListView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setOpacity(kViewAlpha);

  const QRectF bounds(QPointF(0, 0), frame_.size());
  const QRectF background(bounds.x(), bounds.y(), bounds.width() - 10, bounds.height());
  if (background.width() > 0 && background.height() > 0) {
    QPainterPath path;
    // The half-point inset puts the 1-wide stroke on whole pixels.
    path.addRoundedRect(background.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(path, backgroundColor());
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPath(path);
    painter.fillRect(QRectF(background.x() + 1, bounds.height() - 2, background.width() - 1, 2), backgroundColor());
  }

  painter.setFont(titleFont());
  for (size_t i = 0; i < listItems_.size(); ++i) {
    const MediaPlayerListViewItem& item = *listItems_[i];
    const QRectF row = item.frame();
    if (item.isSeparator()) {
      painter.fillRect(QRectF(kRowX, row.y(), frame_.width() - 40, 1), separatorColor());
      continue;
    }
    const bool selected = int(i) == selectedItemIndex_;
    const bool focused = focusItem_.get() == &item;
    const QColor colour = (selected || focused) ? highlightColor() : titleColor();
    painter.setPen(colour);
    painter.drawText(row.translated(kTitleInset, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     item.title());
    if (selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(highlightColor());
      painter.drawEllipse(QRectF(row.x() + 11, row.y() + (row.height() - 10) / 2, 10, 10));
      painter.setBrush(Qt::NoBrush);
    }
  }
}

void MediaPlayerListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  const int row = clickableRowAt(event->position());
  // Kept as the last step: the delegate may reload the list, which replaces its items.
  if (row >= 0 && delegate_) delegate_->listViewItemDidClicked(this, row);
}

void MediaPlayerListView::mouseMoveEvent(QMouseEvent* event) {
  const int row = hoverRowAt(event->position());
  setFocusItem(row >= 0 ? listItems_[size_t(row)] : nullptr);
  QWidget::mouseMoveEvent(event);
}

void MediaPlayerListView::leaveEvent(QEvent* event) {
  setFocusItem(nullptr);
  QWidget::leaveEvent(event);
}
