/*
 * Paints a plain or tiled background and positions two child widgets over it, the label with the
 * inserted image and the pop-up button. Both positions come from layoutFor, which relayout applies
 * after a new image, a resize and each paint. Registered as the pop-up's delegate, the view passes
 * clickPopupButton on as its own signal.
 */
#include "PopupBackgroundView.h"

#include <QPainter>
#include <cmath>

#include "ImagePopupButton.h"

PopupBackgroundView::PopupBackgroundView(QWidget* parent) : QWidget(parent), popup_(new ImagePopupButton(this)) {
  popup_->setGeometry(0, 0, 1, 1);
  popup_->hide();
  popup_->setDelegate(this);
}

PopupBackgroundView::~PopupBackgroundView() = default;

void PopupBackgroundView::setBgColor(const QColor& c) {
  bgColor_ = c;
  update();
}

void PopupBackgroundView::setBgImage(const QImage& image) {
  bgImage_ = image;
  update();
}

void PopupBackgroundView::setInSertImage(const QImage& image) {
  insertImage_ = image;
  if (!imageView_) {
    imageView_ = new QLabel(this);
    imageView_->setGeometry(0, 0, 0, 0);
    imageView_->setAcceptDrops(false);
    imageView_->show();
  }
  imageView_->setPixmap(QPixmap::fromImage(image));
  // The label is created after the pop-up and would otherwise cover it.
  popup_->raise();
  relayout();
  update();
}

QVector<QRect> PopupBackgroundView::tileRects(const QSize& bounds, const QSize& tile) {
  QVector<QRect> rects;
  if (tile.width() <= 0 || tile.height() <= 0 || bounds.isEmpty()) return rects;
  // Rows are counted from the bottom: with bounds 50 high and tiles 20 high they start at y 30, 10
  // and -10, so the top row is cut off by the edge.
  for (int up = 0; up < bounds.height(); up += tile.height())
    for (int x = 0; x < bounds.width(); x += tile.width())
      rects.push_back(QRect(x, bounds.height() - up - tile.height(), tile.width(), tile.height()));
  return rects;
}

// For a 300 by 200 view, a 100 by 50 image and an 80 by 20 pop-up, the image's bottom edge is 100
// above the view's bottom and the pop-up's is 125. In widget coordinates the image goes to (100,
// 50) and the pop-up to (110, 55).
PopupBackgroundView::Layout PopupBackgroundView::layoutFor(const QSizeF& b, const QSizeF& image, const QSizeF& popup) {
  const qreal imageX = (b.width() - image.width()) * 0.5;
  const qreal imageYUp = (b.height() - image.height()) * 0.5 + 25;
  const QRectF up(imageX, imageYUp, image.width(), image.height());
  const QRect integral = up.toAlignedRect();
  Layout l;
  l.imageRect = QRect(integral.x(), int(b.height()) - integral.y() - integral.height(), integral.width(),
                      integral.height());
  const qreal popupYUp = imageYUp + 25;
  l.popupTopLeft = QPointF((b.width() - popup.width()) * 0.5, b.height() - popupYUp - popup.height());
  return l;
}

void PopupBackgroundView::relayout() {
  if (insertImage_.isNull() || !imageView_) return;
  const Layout l = layoutFor(QSizeF(size()), insertImage_.deviceIndependentSize(), QSizeF(popup_->size()));
  // Geometry is touched only when it differs, because paintEvent also calls relayout and needless
  // moves would cause further repaints.
  if (imageView_->geometry() != l.imageRect) imageView_->setGeometry(l.imageRect);
  const QPoint p(qRound(l.popupTopLeft.x()), qRound(l.popupTopLeft.y()));
  if (popup_->pos() != p) popup_->move(p);
}

void PopupBackgroundView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A valid colour wins; the image is tiled only without one.
  if (bgColor_.isValid()) {
    p.fillRect(rect(), bgColor_);
  } else if (!bgImage_.isNull()) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect& r : tileRects(size(), bgImage_.deviceIndependentSize().toSize())) p.drawImage(r, bgImage_);
  }
  relayout();
}

void PopupBackgroundView::clickPopupButton(ImagePopupButton*) { emit popupButtonClicked(); }

void PopupBackgroundView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}
