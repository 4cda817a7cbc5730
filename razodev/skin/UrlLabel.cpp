/*
 * Paints the label's text as a blue link and, on a left-button release inside the label, passes
 * the address from urlToOpen() to LinkOpener.
 */
#include "UrlLabel.h"

#include "LinkOpener.h"

#include <QMouseEvent>
#include <QPainter>

UrlLabel::UrlLabel(QWidget* parent) : QLabel(parent) {
  setTextInteractionFlags(Qt::NoTextInteraction);
  setAutoFillBackground(false);
  setFrameShape(QFrame::NoFrame);
  QFont small = font();
  // Two points under the inherited size, so 9 becomes 7; the floor of 1 keeps the size positive,
  // as setPointSizeF() requires.
  small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
  setFont(small);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(p);
  setCursor(Qt::PointingHandCursor);
}

QUrl UrlLabel::urlToOpen() const {
  // An address that was set wins; the visible text is read as a link only without one.
  if (!url_.isEmpty()) return url_;
  return LinkOpener::urlFromLinkValue(text());
}

void UrlLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QRect r = contentsRect();
  painter.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    LinkOpener::openWebURL(urlToOpen());
  }
  QLabel::mouseReleaseEvent(event);
}
