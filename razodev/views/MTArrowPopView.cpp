/*
 * Paints a bubble of text rows and turns pointer movement and presses into a highlighted row and a
 * delegate call. Rows are stored bottom first, so a new text goes to the front of the list and
 * reportedRow turns an index back into the order of adding. The mouse events set nDownRow_ and
 * bMouseDown_ and request a repaint; paintEvent highlights a row only when the flag is set and the
 * index matches.
 */
#include "MTArrowPopView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ImageNamed.h"
#include "MTArrowPopViewDelegate.h"
#include "TextFieldFont.h"
#include "ThreePartImageDrawer.h"
#include "UIManager.h"

namespace {

// A picture shipped by name, else the main atlas's slice of that name (the
// bubble pictures live in the atlas).
QImage namedOrNull(const QString& name) {
  // An empty name gives a null picture without any lookup, and one null picture is enough to make
  // paintEvent use the plain white background.
  if (name.isEmpty()) return QImage();
  const QImage image = platform::imageNamed(name);
  return image.isNull() ? UIManager::sliceNamedInMain(name) : image;
}

}  // namespace

MTArrowPopView::MTArrowPopView(const QString& headPath, const QString& bodyPath,
                               const QString& tailPath, bool isVertical, QWidget* parent)
    : QWidget(parent),
      headImg_(namedOrNull(headPath)),
      bodyImg_(namedOrNull(bodyPath)),
      tailImg_(namedOrNull(tailPath)),
      bVertical_(isVertical) {
  setMouseTracking(true);
}

MTArrowPopView::~MTArrowPopView() = default;

void MTArrowPopView::addOneRowString(const QString& text) {
  if (text.isEmpty()) return;
  rowStringArray_.prepend(text);
  update();
}

void MTArrowPopView::setHeadImg(const QImage& image) {
  headImg_ = image;
  update();
}
void MTArrowPopView::setBodyImg(const QImage& image) {
  bodyImg_ = image;
  update();
}
void MTArrowPopView::setTailImg(const QImage& image) {
  tailImg_ = image;
  update();
}

QRectF MTArrowPopView::rowRect(int i, qreal width) { return QRectF(0, 15 + 20.0 * i, width, 20); }

QRectF MTArrowPopView::rowTextRect(int i, qreal width) {
  return QRectF(20, 15 + 20.0 * i - (i == 0 ? 6 : 5), width, 25);
}

int MTArrowPopView::rowAtY(qreal y) {
  const qreal row = (y - 11) / 25;
  return std::max(0, int(row));  // truncated toward zero, never below 0
}

// Mirrors the index: with 3 rows, display row 0 gives 2 (the last added) and display row 2 gives 0
// (the first).
int MTArrowPopView::reportedRow(int displayRow, int count) {
  if (displayRow < 0 || displayRow >= count) return -1;
  return count - 1 - displayRow;
}

// In a view 100 high, a band at y 15 with height 20 lands at widget y 65.
QRectF MTArrowPopView::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void MTArrowPopView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF bounds(rect());
  if (!headImg_.isNull() && !bodyImg_.isNull() && !tailImg_.isNull())
    ThreePartImageDrawer::draw(&p, bounds, headImg_, bodyImg_, tailImg_, bVertical_);
  else
    p.fillRect(bounds, Qt::white);

  p.setFont(systemFontOfSize(13));
  const QColor selected = palette().color(QPalette::Active, QPalette::Highlight);
  for (int i = 0; i < rowStringArray_.size(); ++i) {
    const QRectF band = rowRect(i, width());
    const bool down = bMouseDown_ && i == nDownRow_;
    if (down) p.fillRect(toWidget(band), selected);
    // The separator runs along the band's lower edge, so row 0, with no row beneath it, gets none.
    if (i > 0) {
      p.save();
      p.setPen(QPen(QColor(Qt::darkGray), 0.2));
      const qreal y = height() - band.y();
      p.drawLine(QPointF(0, y), QPointF(width(), y));
      p.restore();
    }
    p.setPen(down ? Qt::white : Qt::black);
    p.drawText(toWidget(rowTextRect(i, width())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               rowStringArray_[i]);
  }
}

void MTArrowPopView::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAtY(yUp(event->position()));
  // Staying on the highlighted row needs no repaint. The flag is tested as well because leaveEvent
  // clears it but keeps the row, and coming back to that same row must highlight it again.
  if (row == nDownRow_ && bMouseDown_) return;
  nDownRow_ = row;
  bMouseDown_ = row < rowStringArray_.size();
  update();
}

void MTArrowPopView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  bMouseDown_ = false;
  update();
}

void MTArrowPopView::mousePressEvent(QMouseEvent* event) {
  const int row = rowAtY(yUp(event->position()));
  nDownRow_ = row;
  bMouseDown_ = true;
  update();
  // A press above the rows (or on a view without rows) names no row.
  const int reported = reportedRow(row, int(rowStringArray_.size()));
  if (reported >= 0 && delegate_) delegate_->popView(this, reported, type_);
}
