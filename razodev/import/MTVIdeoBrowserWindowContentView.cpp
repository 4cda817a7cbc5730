#include "MTVIdeoBrowserWindowContentView.h"

#include <QPainter>
#include <QPainterPath>

MTVIdeoBrowserWindowContentView::MTVIdeoBrowserWindowContentView(QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void MTVIdeoBrowserWindowContentView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  p.fillPath(path, fillColor());
}
