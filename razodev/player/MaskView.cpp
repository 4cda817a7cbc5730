/*
 * Paints a see-through colour over the widget and takes the keyboard focus on a click.
 */
#include "MaskView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

MaskView::MaskView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground, true);
  setFocusPolicy(Qt::ClickFocus);
}

MaskView::~MaskView() = default;

void MaskView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void MaskView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Goes through color(), not the field, so that an unset colour still paints the default.
  painter.fillRect(event->rect(), color());
}

void MaskView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}
