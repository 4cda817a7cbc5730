#include "ImagePopupButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ImageNamed.h"
#include "ImagePopupButtonDelegate.h"

ImagePopupButton::ImagePopupButton(QWidget* parent) : QComboBox(parent) {
  setFrame(false);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { update(); });
}

ImagePopupButton::~ImagePopupButton() = default;

void ImagePopupButton::setBackgroundImage(const QString& name) {
  bgImageNormal_ = name;
  update();
}

QFont ImagePopupButton::titleFont() {
  QFont f;
  f.setPixelSize(14);
  return f;
}

QString ImagePopupButton::shownTitle(const QString& title, const QFont& font,
                                     qreal availableWidth) {
  if (QFontMetricsF(font).horizontalAdvance(title) <= availableWidth) return title;
  return title.left(15) + QStringLiteral("...");
}

QRectF ImagePopupButton::delegateRect(const QRectF& b) {
  return QRectF(b.x(), b.y(), std::max(0.0, b.width() - kMenuStripWidth), b.height());
}

void ImagePopupButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF bounds = QRectF(rect());
  if (!bgImageNormal_.isEmpty()) {
    const QImage bg = platform::imageNamed(bgImageNormal_);
    if (!bg.isNull()) {
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.drawImage(bounds, bg);
    }
  }
  const QFont font = titleFont();
  const QString shown = shownTitle(currentText(), font, bounds.width() - kMenuStripWidth);
  if (shown.isEmpty()) return;
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(bounds, Qt::AlignCenter, shown);
}

void ImagePopupButton::mousePressEvent(QMouseEvent* event) {
  // The strip begins exactly 30 points before the right edge: a press on
  // that line already belongs to it.
  const QRectF d = delegateRect(QRectF(rect()));
  const QPointF pos = event->position();
  const bool inDelegatePart =
      pos.x() >= d.left() && pos.x() < d.right() && pos.y() >= d.top() && pos.y() < d.bottom();
  if (event->button() == Qt::LeftButton && inDelegatePart) {
    if (delegate_) delegate_->clickPopupButton(this);
    return;
  }
  QComboBox::mousePressEvent(event);
}
