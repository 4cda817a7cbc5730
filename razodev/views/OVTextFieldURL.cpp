#include "OVTextFieldURL.h"

#include <QMouseEvent>

#include "LinkOpener.h"

OVTextFieldURL::OVTextFieldURL(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
}

void OVTextFieldURL::setParameter(const WarningBoxParameter* parameter) {
  url_ = parameter && parameter->str_url_c ? QString::fromUtf8(parameter->str_url_c) : QString();
  isClickToClose_ = parameter && parameter->bClickURLtoClose;
}

void OVTextFieldURL::mouseReleaseEvent(QMouseEvent* event) {
  if (url_.isEmpty() || event->button() != Qt::LeftButton) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  const QPointF p = event->position();
  if (p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height()) openLink();
  event->accept();
}

void OVTextFieldURL::openLink() {
  if (url_.isEmpty()) return;
  LinkOpener::openWebURL(LinkOpener::urlFromLinkValue(url_));
  if (isClickToClose_) window()->setVisible(false);
}
