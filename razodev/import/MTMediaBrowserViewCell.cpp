/*
 * Draws one thumbnail cell from two child labels, picture and text, over a background image. The
 * rectangles depend on style and size, and layoutSubviews applies them on construction, on resize
 * and on each paint.
 */
#include "MTMediaBrowserViewCell.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "ImageNamed.h"

MTMediaBrowserViewCell::MTMediaBrowserViewCell(QWidget* parent)
    : MTMediaBrowserViewCell(1, defaultReuseIdentifier(), parent) {}

MTMediaBrowserViewCell::MTMediaBrowserViewCell(int style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : QWidget(parent), style_(style), reuseableIdentify_(reuseIdentifier) {
  imageView_ = new QLabel(this);
  imageView_->setScaledContents(true);  // each axis stretched on its own
  // Lets mouse events pass through the label to the cell.
  imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  textLabel_ = new QLabel(this);
  textLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  textLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Both calls are virtual, but during construction they run this class's versions, not a
  // subclass's override.
  reset();
  layoutSubviews();
}

MTMediaBrowserViewCell::~MTMediaBrowserViewCell() = default;

// The grid calls this each time it hands out an idle cell, so per-use state of a subclass belongs
// in its override.
void MTMediaBrowserViewCell::reset() {
  selected_ = false;
  selectionStyle_ = 0;
  separatorStyle_ = 1;
}

QRect MTMediaBrowserViewCell::imageRect() const {
  if (style_ != 0) return QRect();
  // (1, 29, W - 2, H - 39) up from the bottom edge.
  const int w = width(), h = height();
  // The top always works out to 10: for a height of 139 it is 139 - 29 - 100. At a height of 39 or
  // less the rectangle is empty and the picture is hidden.
  return QRect(1, h - 29 - (h - 39), w - 2, h - 39);
}

QRect MTMediaBrowserViewCell::textLabelRect() const {
  if (style_ != 0) return QRect();
  return QRect(0, height() - 19, width(), 19);
}

void MTMediaBrowserViewCell::setImage(const QImage& image) {
  image_ = image;
  // A null image clears the label, so a recycled cell drops its former picture.
  imageView_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void MTMediaBrowserViewCell::setSeparatorStyle(int style) {
  separatorStyle_ = style;
  update();
}

void MTMediaBrowserViewCell::layoutSubviews() {
  const QRect image = imageRect();
  const QRect label = textLabelRect();
  imageView_->setGeometry(image);
  imageView_->setVisible(!image.isEmpty());
  textLabel_->setGeometry(label);
  // The text label is only ever hidden here, so one hidden elsewhere is not brought back by a
  // layout.
  if (label.isEmpty()) textLabel_->hide();
}

void MTMediaBrowserViewCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutSubviews();
}

void MTMediaBrowserViewCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QImage back = platform::imageNamed(QStringLiteral("ThumbBackGround"));
  if (!back.isNull()) {
    // 178 x 102 from two points below the picture's lower edge (y up).
    const QRect image = imageRect();
    // For style 0 at height 139 the picture's bottom is 109, so bottomUp is 27 and the image is
    // drawn from y 10. With an empty rectangle it is drawn from height - 100.
    const int bottomUp = image.isEmpty() ? -2 : height() - image.bottom() - 1 - 2;
    painter.drawImage(QRectF(0, height() - bottomUp - 102, 178, 102), back);
  }
  layoutSubviews();
  if (style_ == 1 && separatorStyle_ == 1) {
    painter.setPen(QPen(Qt::black, 1));
    // Half a pixel up centres the one-pixel line on the last pixel row.
    const qreal y = height() - 0.5;
    painter.drawLine(QPointF(0, y), QPointF(width() - x(), y));
  }
}
