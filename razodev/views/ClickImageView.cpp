#include "ClickImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "IM_Logger.h"
#include "ImageCanvas.h"
#include "LinkOpener.h"

ClickImageView::ClickImageView(QWidget* parent) : QWidget(parent) {
  // The pointing hand over the whole view, the arrow again outside it.
  setCursor(Qt::PointingHandCursor);
}

void ClickImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void ClickImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QSizeF natural = imagecanvas::pointSize(image_);
  const qreal scale =
      std::min<qreal>({1.0, width() / natural.width(), height() / natural.height()});
  const QSizeF drawn = natural * scale;
  painter.drawImage(QRectF((width() - drawn.width()) * 0.5, (height() - drawn.height()) * 0.5,
                           drawn.width(), drawn.height()),
                    image_);
}

void ClickImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  IM_Logger::share().info(QStringLiteral("mouseUp:%1").arg(url_));
  if (url_.isEmpty()) return;
  // The address goes to the desktop as one piece of data; characters such as
  // quotes are percent-encoded, not interpreted.
  LinkOpener::openWebURL(QUrl(url_.trimmed(), QUrl::TolerantMode));
}
