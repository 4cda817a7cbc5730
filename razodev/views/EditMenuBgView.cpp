/*
 * Fills the area being repainted with white, clipped to an antialiased rounded rectangle so that
 * the corners outside it stay unpainted.
 */
#include "EditMenuBgView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

EditMenuBgView::EditMenuBgView(QWidget* parent) : QWidget(parent) {}

void EditMenuBgView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  p.setClipPath(clip);
  p.fillRect(event->rect(), Qt::white);
}
