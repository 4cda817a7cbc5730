/*
 * Lays child widgets out in a row or column with draggable dividers between them. Each subview has
 * a floating-point frame and a collapsed flag; applyFrame() derives the widget's whole-pixel
 * geometry and visibility from them. Insertions and resizes normally go through adjustSubviews(),
 * which shares the room in proportion to the current sizes, and placeSubviews(), which turns sizes
 * into offsets. A drag goes through setPositionOfDividerAtIndex() instead, which changes just the
 * two subviews beside the divider. The delegate, where set, limits positions, permits collapsing,
 * hides dividers beside collapsed subviews and can take over the resize layout.
 */
#include "AGNSSplitView.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "SplitViewDelegate.h"

void SplitViewDelegate::splitViewResizeSubviewsWithOldSize(AGNSSplitView* splitView,
                                                           const QSizeF&) {
  if (splitView) splitView->adjustSubviews();
}

namespace {

// Thin dividers are hard to hit: a press this close to one still grabs it.
constexpr qreal kGrabMargin = 2;

}  // namespace

qreal AGNSSplitView::platformDividerThickness(int style) {
  switch (style) {
    case DividerStyleThin:
      return 1;
    case DividerStylePaneSplitter:
      return 10;
    default:
      return 9;
  }
}

// Without mouse tracking no move events arrive while no button is held, and the cursor would not
// change over a divider.
AGNSSplitView::AGNSSplitView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

AGNSSplitView::~AGNSSplitView() { delegate_ = nullptr; }

// The old layout gave each shown subview the full extent across the axis, and that extent now
// becomes its weight, so the shown subviews usually come out equal whatever their sizes were
// before.
void AGNSSplitView::setVertical(bool vertical) {
  if (vertical_ == vertical) return;
  vertical_ = vertical;
  adjustSubviews();
}

void AGNSSplitView::setDividerStyle(int style) {
  if (dividerStyle_ == style) return;
  dividerStyle_ = style;
  if (!overridingThickness_) adjustSubviews();
  update();
}

void AGNSSplitView::addSubview(QWidget* view) { insertSubview(view, subviewCount()); }

void AGNSSplitView::insertSubview(QWidget* view, int index) {
  if (!view || indexOfSubview(view) >= 0) return;
  index = std::clamp(index, 0, subviewCount());
  Subview sub;
  sub.view = view;
  // The widget's size on arrival is its weight in the sharing that follows. In a view 309 wide
  // with a 9 point divider, a 103 wide widget joining one of 309 leaves 300 to share: 225 and 75.
  sub.frame = QRectF(view->geometry());
  subviews_.insert(index, sub);
  view->setParent(this);
  view->show();
  adjustSubviews();
}

QList<QWidget*> AGNSSplitView::subviews() const {
  QList<QWidget*> list;
  for (const Subview& s : subviews_)
    if (s.view) list.append(s.view);
  return list;
}

int AGNSSplitView::indexOfSubview(const QWidget* view) const {
  if (!view) return -1;
  for (int i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].view == view) return i;
  return -1;
}

QWidget* AGNSSplitView::subviewWithIdentifier(const QString& identifier) const {
  for (const Subview& s : subviews_)
    if (s.view && s.view->objectName() == identifier) return s.view;
  return nullptr;
}

QRectF AGNSSplitView::frameOfSubview(int index) const {
  return index >= 0 && index < subviewCount() ? subviews_[index].frame : QRectF();
}

void AGNSSplitView::setFrameOfSubview(int index, const QRectF& frame) {
  if (index < 0 || index >= subviewCount()) return;
  subviews_[index].frame = frame;
  applyFrame(index);
  update();
}

bool AGNSSplitView::isSubviewCollapsed(const QWidget* view) const {
  return isSubviewCollapsedAt(indexOfSubview(view));
}

bool AGNSSplitView::isSubviewCollapsedAt(int index) const {
  return index >= 0 && index < subviewCount() && subviews_[index].collapsed;
}

qreal AGNSSplitView::sizeAlongAxis(const QRectF& rect) const {
  return vertical_ ? rect.width() : rect.height();
}

qreal AGNSSplitView::positionAlongAxis(const QRectF& rect) const {
  return vertical_ ? rect.x() : rect.y();
}

qreal AGNSSplitView::extentAcrossAxis() const { return vertical_ ? height() : width(); }

qreal AGNSSplitView::extentAlongAxis() const { return vertical_ ? width() : height(); }

// A divider hides only beside a collapsed subview and with the delegate's consent. The answer
// depends on the collapsed flags, so callers set those before they work out the room.
bool AGNSSplitView::isDividerHidden(int index) const {
  if (index < 0 || index >= subviewCount() - 1 || !delegate_) return false;
  if (!subviews_[index].collapsed && !subviews_[index + 1].collapsed) return false;
  return delegate_->splitViewShouldHideDividerAtIndex(const_cast<AGNSSplitView*>(this), index);
}

// The position is the divider's leading edge, where the subview before it ends. If subview 0 ends
// at 100, subview 1 is collapsed and dividers are 9 thick, divider 1 lies at 109, or at 100 when
// divider 0 is hidden.
qreal AGNSSplitView::positionOfDividerAtIndex(int index) const {
  if (index < 0 || index >= subviewCount() - 1) return 0;
  const Subview& s = subviews_[index];
  if (!s.collapsed) return positionAlongAxis(s.frame) + sizeAlongAxis(s.frame);
  if (index == 0) return 0;
  // A collapsed subview takes no room: the divider follows the one before.
  return positionOfDividerAtIndex(index - 1) + (isDividerHidden(index - 1) ? 0 : dividerThickness());
}

QRectF AGNSSplitView::dividerRect(int index) const {
  if (index < 0 || index >= subviewCount() - 1 || isDividerHidden(index)) return QRectF();
  const qreal position = positionOfDividerAtIndex(index);
  const qreal thickness = dividerThickness();
  return vertical_ ? QRectF(position, 0, thickness, height())
                   : QRectF(0, position, width(), thickness);
}

void AGNSSplitView::adjustSubviews() {
  const int n = subviewCount();
  if (n == 0) {
    update();
    return;
  }
  qreal room = extentAlongAxis();
  for (int i = 0; i < n - 1; ++i)
    if (!isDividerHidden(i)) room -= dividerThickness();
  room = std::max<qreal>(0, room);
  QList<int> shown;
  qreal total = 0;
  for (int i = 0; i < n; ++i) {
    // A collapsed subview keeps its old frame size untouched, as its weight for when it comes
    // back.
    if (subviews_[i].collapsed) continue;
    shown.append(i);
    total += std::max<qreal>(0, sizeAlongAxis(subviews_[i].frame));
  }
  // Whole points, the last subview shown taking what rounding leaves.
  qreal given = 0;
  for (int k = 0; k < shown.size(); ++k) {
    Subview& s = subviews_[shown[k]];
    qreal size;
    if (k == shown.size() - 1) {
      size = room - given;
    } else {
      const qreal share = total > 0 ? std::max<qreal>(0, sizeAlongAxis(s.frame)) / total
                                    : qreal(1) / shown.size();
      size = std::min(room - given, std::round(room * share));
    }
    size = std::max<qreal>(0, size);
    given += size;
    if (vertical_)
      s.frame.setWidth(size);
    else
      s.frame.setHeight(size);
  }
  placeSubviews();
  didResizeSubviews();
}

// Keeps the sizes and recalculates the offsets. A collapsed subview adds no length, but the
// divider after it still does unless hidden.
void AGNSSplitView::placeSubviews() {
  qreal offset = 0;
  const qreal across = extentAcrossAxis();
  for (int i = 0; i < subviewCount(); ++i) {
    Subview& s = subviews_[i];
    if (!s.collapsed) {
      const qreal size = sizeAlongAxis(s.frame);
      s.frame = vertical_ ? QRectF(offset, 0, size, across) : QRectF(0, offset, across, size);
      offset += size;
    }
    applyFrame(i);
    if (!isDividerHidden(i)) offset += dividerThickness();
  }
  update();
}

void AGNSSplitView::applyFrame(int index) {
  Subview& s = subviews_[index];
  if (!s.view) return;
  const QRectF& f = s.frame;
  // Edges are rounded rather than sizes, so neighbours sharing an edge neither overlap nor leave a
  // gap. Frames 0 to 10.4 and 10.4 to 20.8 become 0 to 10 and 10 to 21; rounded sizes would end at
  // 20.
  const int left = int(std::lround(f.left())), top = int(std::lround(f.top()));
  const int right = int(std::lround(f.right())), bottom = int(std::lround(f.bottom()));
  s.view->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
  s.view->setVisible(!s.collapsed);
}

// Only flips the flag and the widget's visibility. The index must be valid, and the caller lays
// out the freed or needed room afterwards.
void AGNSSplitView::setCollapsed(int index, bool collapsed) {
  if (subviews_[index].collapsed == collapsed) return;
  subviews_[index].collapsed = collapsed;
  applyFrame(index);
}

qreal AGNSSplitView::minPossiblePositionOfDividerAtIndex(int index) const {
  if (index < 0 || index >= subviewCount() - 1) return 0;
  const qreal start =
      index == 0 ? 0
                 : positionOfDividerAtIndex(index - 1) +
                       (isDividerHidden(index - 1) ? 0 : dividerThickness());
  auto* self = const_cast<AGNSSplitView*>(this);
  return delegate_ ? delegate_->splitViewConstrainMinCoordinate(self, start, index) : start;
}

qreal AGNSSplitView::maxPossiblePositionOfDividerAtIndex(int index) const {
  if (index < 0 || index >= subviewCount() - 1) return 0;
  const qreal end =
      index + 1 == subviewCount() - 1 ? extentAlongAxis() : positionOfDividerAtIndex(index + 1);
  // The limit is for the leading edge, so the thickness comes off: a single divider 9 thick in a
  // view 309 wide can reach 300.
  const qreal proposed = end - dividerThickness();
  auto* self = const_cast<AGNSSplitView*>(this);
  return delegate_ ? delegate_->splitViewConstrainMaxCoordinate(self, proposed, index) : proposed;
}

void AGNSSplitView::setPositionOfDividerAtIndex(qreal position, int index) {
  const int n = subviewCount();
  if (index < 0 || index >= n - 1) return;
  const int a = index, b = index + 1;
  const qreal start =
      a == 0 ? 0
             : positionOfDividerAtIndex(a - 1) + (isDividerHidden(a - 1) ? 0 : dividerThickness());
  const qreal end = b == n - 1 ? extentAlongAxis() : positionOfDividerAtIndex(b);
  const qreal thickness = dividerThickness();
  const qreal minimum = minPossiblePositionOfDividerAtIndex(index);
  const qreal maximum = maxPossiblePositionOfDividerAtIndex(index);
  qreal p = delegate_ ? delegate_->splitViewConstrainSplitPosition(this, position, index) : position;
  auto canCollapse = [&](int i) {
    return delegate_ && subviews_[i].view &&
           delegate_->splitViewCanCollapseSubview(this, subviews_[i].view);
  };
  bool collapseA = false, collapseB = false;
  // Below the minimum the divider stops, unless subview a may collapse and the position is over
  // halfway through the forbidden stretch. With start 0 and minimum 100, a position of 40
  // collapses it and 60 becomes 100.
  if (p < minimum) {
    if (canCollapse(a) && p < start + (minimum - start) / 2)
      collapseA = true;
    else
      p = minimum;
  }
  // The mirror case for b: with end 409, thickness 9 and maximum 300 the stretch runs to 400, so
  // 360 collapses b and 340 becomes 300. It is checked second, so the maximum has the last word if
  // the delegate's limits cross.
  if (!collapseA && p > maximum) {
    if (canCollapse(b) && p > maximum + (end - thickness - maximum) / 2)
      collapseB = true;
    else
      p = maximum;
  }
  auto setAlong = [&](int i, qreal pos, qreal size) {
    QRectF& f = subviews_[i].frame;
    size = std::max<qreal>(0, size);
    f = vertical_ ? QRectF(pos, 0, size, extentAcrossAxis()) : QRectF(0, pos, extentAcrossAxis(), size);
  };
  if (collapseA) {
    // Flags first: isDividerHidden(a) reads them, and where b starts depends on whether the
    // divider still takes room.
    setCollapsed(b, false);
    setCollapsed(a, true);
    const qreal bStart = start + (isDividerHidden(a) ? 0 : thickness);
    setAlong(b, bStart, end - bStart);
  } else if (collapseB) {
    setCollapsed(a, false);
    setCollapsed(b, true);
    setAlong(a, start, end - start - (isDividerHidden(a) ? 0 : thickness));
  } else {
    // Dragging back out of the collapse range shows both again. With start 0, end 309, thickness 9
    // and p 100, a gets 100 and b gets 200, starting at 109.
    setCollapsed(a, false);
    setCollapsed(b, false);
    setAlong(a, start, p - start);
    setAlong(b, p + thickness, end - p - thickness);
  }
  applyFrame(a);
  applyFrame(b);
  update();
  didResizeSubviews();
}

qreal AGNSSplitView::dividerThickness() const {
  return overridingThickness_ ? dividerThickness_ : platformDividerThickness(dividerStyle_);
}

void AGNSSplitView::setDividerThickness(qreal thickness) {
  overridingThickness_ = true;
  dividerThickness_ = thickness;
  adjustSubviews();
}

void AGNSSplitView::setDrawsDivider(bool draws) {
  drawsDivider_ = draws;
  update();
}

QColor AGNSSplitView::dividerColor() const {
  return dividerColor_.isValid() ? dividerColor_ : platformDividerColor();
}

void AGNSSplitView::setDividerLineEdge(int edge) {
  dividerLineEdge_ = edge;
  update();
}

void AGNSSplitView::setDrawsDividerHandle(bool draws) {
  drawsDividerHandle_ = draws;
  update();
}

void AGNSSplitView::setDividerDrawingHandler(DividerDrawingHandler handler) {
  dividerDrawingHandler_ = std::move(handler);
  update();
}

QRectF AGNSSplitView::dividerLineRect(const QRectF& rect, int edge) {
  switch (edge) {
    case MinXEdge:
      return QRectF(rect.x(), rect.y(), 1, rect.height());
    case MinYEdge:
      return QRectF(rect.x(), rect.y(), rect.width(), 1);
    case MaxXEdge:
      return QRectF(rect.x() + rect.width() - 1, rect.y(), 1, rect.height());
    case MaxYEdge:
      return QRectF(rect.x(), rect.y() + rect.height() - 1, rect.width(), 1);
    default:
      return rect;
  }
}

// A handler replaces the drawing entirely. Otherwise a thin divider is simply filled, and the
// other styles get the optional handle with the edge line painted over it.
void AGNSSplitView::drawDividerInRect(QPainter& painter, const QRectF& rect) {
  if (!drawsDivider_) return;
  if (dividerDrawingHandler_) {
    dividerDrawingHandler_(this, painter, rect);
    return;
  }
  if (dividerStyle_ == DividerStyleThin) {
    painter.fillRect(rect, dividerColor());
    return;
  }
  // Only the handle of the platform's divider shows: its fill is clear.
  if (drawsDividerHandle_) drawPlatformDivider(painter, rect, Qt::transparent);
  painter.fillRect(dividerLineRect(rect, dividerLineEdge_), dividerColor());
}

void AGNSSplitView::drawPlatformDivider(QPainter& painter, const QRectF& rect, const QColor& color) {
  if (color.alpha() > 0) painter.fillRect(rect, color);
  if (dividerStyle_ == DividerStyleThin) return;
  // The dimple in the middle of a thick divider.
  const qreal diameter = std::min<qreal>(6, std::min(rect.width(), rect.height()) - 2);
  if (diameter <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(platformHandleColor());
  painter.drawEllipse(QRectF(rect.center().x() - diameter / 2, rect.center().y() - diameter / 2,
                             diameter, diameter));
  painter.restore();
}

void AGNSSplitView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < subviewCount() - 1; ++i) {
    const QRectF rect = dividerRect(i);
    if (!rect.isEmpty()) drawDividerInRect(painter, rect);
  }
}

void AGNSSplitView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QSizeF old = event->oldSize();
  // The first resize has no valid old size; the delegate then gets the new size as the old one.
  if (!old.isValid()) old = event->size();
  if (delegate_)
    delegate_->splitViewResizeSubviewsWithOldSize(this, old);
  else
    adjustSubviews();
  update();
}

void AGNSSplitView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() != QEvent::ChildRemoved) return;
  bool removed = false;
  // Backwards, so a removal does not shift entries still to visit. The child may already be partly
  // destroyed, so it is only compared by address.
  for (int i = subviewCount() - 1; i >= 0; --i) {
    if (!subviews_[i].view || subviews_[i].view.data() == event->child()) {
      subviews_.removeAt(i);
      removed = true;
    }
  }
  if (removed) {
    // There is one divider fewer than there are subviews. When three subviews become two, a drag
    // of divider 1 ends because only divider 0 is left.
    if (dragDivider_ >= subviewCount() - 1) dragDivider_ = -1;
    update();
  }
}

void AGNSSplitView::didResizeSubviews() {
  if (delegate_) delegate_->splitViewDidResizeSubviews(this);
}

int AGNSSplitView::dividerAtPoint(const QPointF& point) const {
  auto* self = const_cast<AGNSSplitView*>(this);
  for (int i = 0; i < subviewCount() - 1; ++i) {
    const QRectF drawn = dividerRect(i);
    if (drawn.isEmpty()) continue;
    QRectF proposed = drawn;
    // A divider 1 thick becomes 5 wide for the mouse; from 5 up the drawn rectangle is used as it
    // is.
    if (dividerThickness() < 5)
      proposed = vertical_ ? drawn.adjusted(-kGrabMargin, 0, kGrabMargin, 0)
                           : drawn.adjusted(0, -kGrabMargin, 0, kGrabMargin);
    const QRectF effective =
        delegate_ ? delegate_->splitViewEffectiveRect(self, proposed, drawn, i) : proposed;
    const QRectF additional =
        delegate_ ? delegate_->splitViewAdditionalEffectiveRectOfDividerAtIndex(self, i) : QRectF();
    if (effective.contains(point) || (!additional.isEmpty() && additional.contains(point))) return i;
  }
  return -1;
}

void AGNSSplitView::updateCursor(const QPointF& point) {
  // A running drag keeps the split cursor even when the pointer has left the divider, as happens
  // once a limit stops it.
  if (dragDivider_ >= 0 || dividerAtPoint(point) >= 0)
    setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
  else
    unsetCursor();
}

void AGNSSplitView::mousePressEvent(QMouseEvent* event) {
  const int divider = event->button() == Qt::LeftButton ? dividerAtPoint(event->position()) : -1;
  if (divider < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragDivider_ = divider;
  const qreal along = vertical_ ? event->position().x() : event->position().y();
  // Where inside the divider it was grabbed. Pressed at 104 on a divider at 100, the offset is 4,
  // so a move to 150 asks for 146 and the divider does not jump.
  dragOffset_ = along - positionOfDividerAtIndex(divider);
  event->accept();
}

void AGNSSplitView::mouseMoveEvent(QMouseEvent* event) {
  if (dragDivider_ >= 0 && (event->buttons() & Qt::LeftButton)) {
    const qreal along = vertical_ ? event->position().x() : event->position().y();
    setPositionOfDividerAtIndex(along - dragOffset_, dragDivider_);
    event->accept();
    return;
  }
  updateCursor(event->position());
  QWidget::mouseMoveEvent(event);
}

void AGNSSplitView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragDivider_ >= 0 && event->button() == Qt::LeftButton) {
    dragDivider_ = -1;
    updateCursor(event->position());
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// Brings back a collapsed neighbour, or else collapses the first neighbour, the one before and
// then the one after, for which the delegate agrees both that it can and that it should.
void AGNSSplitView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int divider = event->button() == Qt::LeftButton ? dividerAtPoint(event->position()) : -1;
  if (divider < 0) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  event->accept();
  dragDivider_ = -1;
  // A collapsed neighbour comes back and the subviews share the room again.
  if (subviews_[divider].collapsed || subviews_[divider + 1].collapsed) {
    setCollapsed(divider, false);
    setCollapsed(divider + 1, false);
    // The kept frame sizes serve as weights: 100 collapsed beside 300, with 300 to share, come
    // back as 75 and 225.
    adjustSubviews();
    return;
  }
  for (int candidate : {divider, divider + 1}) {
    QWidget* view = subviews_[candidate].view;
    if (!delegate_ || !view || !delegate_->splitViewCanCollapseSubview(this, view) ||
        !delegate_->splitViewShouldCollapseSubview(this, view, divider))
      continue;
    // The neighbour takes the collapsed subview's room.
    const int other = candidate == divider ? divider + 1 : divider;
    setCollapsed(candidate, true);
    QRectF& f = subviews_[other].frame;
    // Worked out after the flag is set, as hiding depends on it. A 100 wide subview collapsing
    // beside one of 200 makes that 300, plus 9 more when a 9 thick divider goes too.
    const qreal gained = sizeAlongAxis(subviews_[candidate].frame) +
                         (isDividerHidden(divider) ? dividerThickness() : 0);
    if (vertical_)
      f.setWidth(f.width() + gained);
    else
      f.setHeight(f.height() + gained);
    // Not adjustSubviews(), which would share the room anew; this way the subviews not involved
    // keep their sizes.
    placeSubviews();
    didResizeSubviews();
    return;
  }
}

void AGNSSplitView::leaveEvent(QEvent* event) {
  if (dragDivider_ < 0) unsetCursor();
  QWidget::leaveEvent(event);
}
