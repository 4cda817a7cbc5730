/*
 * Paints a table row in passes and tells its direct child widgets which background they sit on.
 * The setters return early when nothing changes; otherwise they schedule a repaint and, when the
 * selection look is affected, push the new style to the children. That push finds the receiving
 * method by name through Qt's meta-object system, so cells need no common base class.
 */
#include "TableRowView.h"

#include <QChildEvent>
#include <QMetaMethod>
#include <QPaintEvent>
#include <QPainter>

TableRowView::TableRowView(QWidget* parent) : QWidget(parent) {}

TableRowView::~TableRowView() = default;

void TableRowView::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
  // Must follow the assignment, because the style sent to the children is computed from selected_.
  updateSubviewsBackgroundStyle();
}

void TableRowView::setSelectionHighlightStyle(int style) {
  if (selectionHighlightStyle_ == style) return;
  selectionHighlightStyle_ = style;
  update();
  updateSubviewsBackgroundStyle();
}

void TableRowView::setBackgroundColor(const QColor& color) {
  if (backgroundColor_ == color) return;
  backgroundColor_ = color;
  // A repaint is enough here: the style told to the children depends on the selection and the
  // highlight style, not on this colour.
  update();
}

// A selected row whose highlight style is None still answers light, in step with
// drawSelectionInRect(), which paints no fill in that case.
int TableRowView::interiorBackgroundStyle() const {
  return selected_ && selectionHighlightStyle_ != SelectionHighlightStyleNone
             ? BackgroundStyleDark
             : BackgroundStyleLight;
}

void TableRowView::drawBackgroundInRect(QPainter& painter, const QRectF& dirty) {
  // Validity needs its own test, since an invalid QColor still reports an opaque alpha.
  if (backgroundColor_.isValid() && backgroundColor_.alpha() > 0)
    painter.fillRect(dirty, backgroundColor_);
}

void TableRowView::drawSelectionInRect(QPainter& painter, const QRectF& dirty) {
  if (selectionHighlightStyle_ == SelectionHighlightStyleNone) return;
  painter.fillRect(dirty, standardSelectionColor());
}

void TableRowView::drawSeparatorInRect(QPainter&, const QRectF&) {}

namespace {

// The subview's slot "method(type)", invalid when it has none.
QMetaMethod subviewMethod(QObject* child, const char* method, const char* type) {
  if (!child) return QMetaMethod();
  const QByteArray signature = QByteArray(method) + '(' + type + ')';
  const QMetaObject* meta = child->metaObject();
  // The lookup compares signature text exactly, so the string is first normalized to the spelling
  // Qt stores, for example "setBackgroundStyle(int)". Methods inherited from a base class are
  // found too.
  const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()).constData());
  return index < 0 ? QMetaMethod() : meta->method(index);
}

}  // namespace

// Q_ARG stays at the call: its type differs between Qt versions (a generic
// argument before 6.5, a typed one after), and each form has its invoke().
bool TableRowView::sendToSubview(QObject* child, const char* method, bool value) {
  const QMetaMethod m = subviewMethod(child, method, "bool");
  // A direct call, so the child has handled the value before this returns.
  return m.isValid() && m.invoke(child, Qt::DirectConnection, Q_ARG(bool, value));
}

bool TableRowView::sendToSubview(QObject* child, const char* method, int value) {
  const QMetaMethod m = subviewMethod(child, method, "int");
  return m.isValid() && m.invoke(child, Qt::DirectConnection, Q_ARG(int, value));
}

void TableRowView::updateSubviewsBackgroundStyle() {
  const int style = interiorBackgroundStyle();
  // A copy: a subview may add or remove views while it restyles itself.
  const QObjectList kids = children();
  for (QObject* child : kids)
    if (child->isWidgetType()) sendToSubview(child, "setBackgroundStyle", style);
}

void TableRowView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRectF dirty(event->rect());
  drawBackgroundInRect(painter, dirty);
  // Each pass paints over the one before, so the selection fill covers the background and a
  // separator drawn by a subclass stays visible on top of both.
  if (selected_) drawSelectionInRect(painter, dirty);
  drawSeparatorInRect(painter, dirty);
}

void TableRowView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
    sendToSubview(event->child(), "setBackgroundStyle", interiorBackgroundStyle());
}
