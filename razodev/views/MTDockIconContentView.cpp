/*
 * Draws a progress badge over a logo and installs the result as the application's window icon.
 * setProgress stores the values, repaints the view and calls installIcon, which renders the
 * picture off screen; paintEvent and render both go through draw, so the widget and the icon share
 * one layout. installed_ records that a badge was set, so that the plain icon is put back when the
 * count drops to zero.
 */
#include "MTDockIconContentView.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtMath>

#include "DockProcessSetter.h"

namespace {
// The QPointer becomes null when the view is destroyed, so the next request builds a new view
// instead of returning a dangling pointer.
QPointer<MTDockIconContentView>& sharedView() {
  static QPointer<MTDockIconContentView> view;
  return view;
}
}  // namespace

MTDockIconContentView* MTDockIconContentView::shareDockIconContentView() {
  if (!sharedView())
    sharedView() = new MTDockIconContentView(
        DockProcessSetter::sharedDockProcessSetter().applicationIcon(), 0, 0);
  return sharedView();
}

MTDockIconContentView::MTDockIconContentView(const QImage& image, double progress, int num)
    : progress_(progress), num_(num), logoImage_(image) {
  resize(kIconSize, kIconSize);
}

MTDockIconContentView::~MTDockIconContentView() {
  if (sharedView() == this) sharedView() = nullptr;
}

void MTDockIconContentView::setProgress(double progress, int num) {
  progress_ = progress;
  num_ = num;
  update();
  installIcon();
}

// Counts of 0, 3, 0, 0 in turn do nothing, install the badge, restore the plain icon, and do
// nothing again. The early return for a ready setter leaves installed_ as it was, so a later call
// with count 0 can still restore the icon.
void MTDockIconContentView::installIcon() {
  // A conversion run shows its own badge on the icon.
  if (DockProcessSetter::sharedDockProcessSetter().isReady()) return;
  if (num_ <= 0 && !installed_) return;
  if (num_ <= 0) {
    installed_ = false;
    QGuiApplication::setWindowIcon(
        QIcon(QPixmap::fromImage(DockProcessSetter::sharedDockProcessSetter().applicationIcon())));
    return;
  }
  installed_ = true;
  QGuiApplication::setWindowIcon(
      QIcon(QPixmap::fromImage(render(logoImage_, progress_, num_, kIconSize, 2))));
}

QString MTDockIconContentView::numText(int num) {
  return num >= 1000 ? QStringLiteral("999+") : QString::number(num);
}

QImage MTDockIconContentView::render(const QImage& logo, double progress, int num, int size,
                                     qreal scale) {
  // A size of 128 at scale 2 gives 256 x 256 pixels; the device pixel ratio lets draw keep working
  // in 128 x 128 units.
  QImage image(QSize(size, size) * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  draw(p, logo, progress, num, size, size);
  return image;
}

void MTDockIconContentView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  draw(p, logoImage_, progress_, num_, width(), height());
}

// The badge's figures are laid out with y growing upwards from the bottom
// edge; `flip` turns them into the painter's coordinates.
void MTDockIconContentView::draw(QPainter& p, const QImage& logo, double progress, int num, qreal w,
                                 qreal h) {
  if (!logo.isNull()) p.drawImage(QRectF(0, 0, w, h), logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (num <= 0) return;
  auto flip = [h](const QRectF& r) {
    return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height());
  };
  const qreal radius = 0.2 * w;
  // For a 128 x 128 icon the radius is 25.6 and the centre (100.4, 100.4), already in the
  // painter's downward y.
  const QPointF centre(w - 0.2 * w - 2, h - (0.2 * h + 2));

  // The disc.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0.9, 0.9, 0.9, 1));
  p.drawEllipse(centre, radius, radius);

  // The wedge: from the top, clockwise by the progress.
  const double fraction = qBound(0.0, progress, 1.0);
  if (fraction > 0) {
    QPainterPath wedge;
    wedge.moveTo(centre);
    // Angles count from three o'clock and positive sweeps run anticlockwise, so 90 starts at the
    // top and the minus sign makes it clockwise: a progress of 0.25 sweeps -90 degrees and ends at
    // three o'clock.
    wedge.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90,
                -360 * fraction);
    wedge.closeSubpath();
    p.setBrush(QColor::fromRgbF(0.59, 0.85, 0.45, 1));
    p.drawPath(wedge);
  }

  // The count.
  QRectF textRect(w - 0.4 * w - 2, (0.4 * w - 30) * 0.5 + 2, 0.4 * w, 28);
  QFont font = QGuiApplication::font();
  font.setBold(true);
  font.setPixelSize(numFontSize(num));
  // Applied before the flip, so adding 4 moves the text up.
  if (num >= 1000) textRect.translate(0, 4);
  p.setFont(font);
  p.setPen(Qt::black);
  const QRectF r = flip(textRect);
  if (num >= 1000) {
    // "999" with the "+" raised as a superscript.
    QFont small = font;
    small.setPixelSize(qMax(1, numFontSize(num) * 2 / 3));
    const QFontMetricsF big(font), little(small);
    const qreal total =
        big.horizontalAdvance(QStringLiteral("999")) + little.horizontalAdvance('+');
    const qreal x = r.center().x() - total / 2;
    // Drawing text at a point places its baseline there, so this centres the large font's ascent
    // and descent on the rectangle's middle.
    const qreal baseline = r.center().y() + (big.ascent() - big.descent()) / 2;
    p.drawText(QPointF(x, baseline), QStringLiteral("999"));
    p.setFont(small);
    p.drawText(
        QPointF(x + big.horizontalAdvance(QStringLiteral("999")), baseline - big.ascent() / 3),
        QStringLiteral("+"));
  } else {
    p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, numText(num));
  }

  // The ring.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 90), 2));
  const QRectF ring = flip(QRectF(w - 0.4 * w - 3, 3, 0.4 * w, 0.4 * w - 1));
  p.drawEllipse(ring.translated(0, 1));  // the shadow below it
  p.setPen(QPen(QColor::fromRgbF(0.9, 0.9, 0.9, 1), 2));
  p.drawEllipse(ring);
}
