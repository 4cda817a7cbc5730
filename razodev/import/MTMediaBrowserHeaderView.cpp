/*
 * Paints a section title with a rule beneath it, placing both from the bottom edge so they stay
 * there when the height changes.
 */
#include "MTMediaBrowserHeaderView.h"

#include <QPainter>

#include "ImageNamed.h"

MTMediaBrowserHeaderView::MTMediaBrowserHeaderView(QWidget* parent) : QWidget(parent) {}

void MTMediaBrowserHeaderView::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  update();
}

void MTMediaBrowserHeaderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const int h = height();
  // Unflipped: the title in (0, 5, 300, 30) and the rule in (0, 5, width, 2),
  // both measured up from the bottom edge.
  QFont font = painter.font();
  font.setPointSizeF(15);
  painter.setFont(font);
  painter.setPen(QColor(120, 120, 120));
  // At a height of 40 the text box spans y 5 to 35 and the rule y 33 to 35, across the box's
  // lowest two points.
  painter.drawText(QRectF(0, h - 5 - 30, 300, 30),
                   Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, title_);
  const QImage line = platform::imageNamed(QStringLiteral("line"));
  if (!line.isNull()) painter.drawImage(QRectF(0, h - 5 - 2, width(), 2), line);
}
