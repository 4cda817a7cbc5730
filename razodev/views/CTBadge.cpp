/*
 * Draws badges, a short text on a coloured shape with a soft shadow, and can lay one over the
 * application's window icon. A value becomes a string, the string is shortened to a label, and the
 * label's length picks the mask; metrics and layout then fix every position before painting
 * starts. Layout rectangles have y up while painters work top-down, so they pass through flipped.
 * Sizes are in points, and pictures carry the application's scale as their device pixel ratio. A
 * badge that cannot be made is a null image, which the overlay treats as nothing to draw. The icon
 * call also keeps function statics between calls.
 */
#include "CTBadge.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

#include "IM_Logger.h"
#include "ImageNamed.h"

namespace {

// Without a GUI application there is no pixel ratio to ask for, so pictures are made at scale 1.
qreal applicationScale() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1;
  return std::max<qreal>(1, qGuiApp->devicePixelRatio());
}

// A transparent picture of `size` points at `scale`.
QImage newImage(const QSizeF& size, qreal scale) {
  // The small subtraction absorbs floating-point noise: 36.0000001 gives 36 pixels, not 37.
  const int w = int(std::ceil(size.width() * scale - 1e-6));
  const int h = int(std::ceil(size.height() * scale - 1e-6));
  if (w <= 0 || h <= 0) return QImage();
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // A new QImage holds uninitialised pixels, so it has to be cleared before anything is blended
  // onto it.
  image.fill(Qt::transparent);
  return image;
}

// A rectangle given with y up from the bottom of a picture `height` high,
// in the picture's top-down coordinates.
QRectF flipped(const QRectF& r, qreal height) {
  // For example, a rectangle at y 5 and 10 high in a picture 30 high lands at 30 - 5 - 10 = 15.
  return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

// The alpha channel of `image`, blurred with a Gaussian of deviation `sigma`
// pixels, as a black picture of opacity `alpha`.
QImage shadowOf(const QImage& image, qreal sigma, qreal alpha) {
  const int w = image.width(), h = image.height();
  std::vector<float> a(size_t(w) * h);
  // The conversion guarantees 32-bit pixels, which the cast to QRgb below depends on.
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = qAlpha(line[x]) / 255.f;
  }
  if (sigma > 0.01) {
    // Three deviations hold nearly all of a Gaussian's weight; a sigma of 2 pixels gives a radius
    // of 6 and 13 weights.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
      sum += kernel[size_t(i + radius)] = float(std::exp(-i * i / (2 * sigma * sigma)));
    // With the weights summing to 1, the blur keeps the opacity of solid areas.
    for (float& k : kernel) k /= sum;
    // The blur runs along rows into tmp and then along columns back into a. The second buffer is
    // needed because a pass must not read values it has already blurred. Samples outside the
    // picture count as transparent, so the shadow fades towards the borders.
    std::vector<float> tmp(a.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float v = 0;
        for (int i = -radius; i <= radius; ++i) {
          const int xx = x + i;
          if (xx >= 0 && xx < w) v += kernel[size_t(i + radius)] * a[size_t(y) * w + xx];
        }
        tmp[size_t(y) * w + x] = v;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float v = 0;
        for (int i = -radius; i <= radius; ++i) {
          const int yy = y + i;
          if (yy >= 0 && yy < h) v += kernel[size_t(i + radius)] * tmp[size_t(yy) * w + x];
        }
        a[size_t(y) * w + x] = v;
      }
  }
  QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
  shadow.setDevicePixelRatio(image.devicePixelRatio());
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = std::clamp(int(std::lround(a[size_t(y) * w + x] * alpha * 255)), 0, 255);
      // Black with any alpha is already a valid premultiplied pixel.
      line[x] = qRgba(0, 0, 0, v);
    }
  }
  return shadow;
}

}  // namespace

CTBadge::CTBadge() : badgeColor_(255, 0, 0), labelColor_(255, 255, 255) {}

CTBadge CTBadge::badgeWithColor(const QColor& badgeColor, const QColor& labelColor) {
  CTBadge badge;
  badge.setBadgeColor(badgeColor);
  badge.setLabelColor(labelColor);
  return badge;
}

QString CTBadge::stringForValue(unsigned value) {
  // 99999 still fits the five characters that labelForString leaves whole; from 100000 on the
  // infinity sign is shown.
  if (value < 100000) return QString::number(value);
  return QString(QChar(0x221E));
}

CTBadge::Label CTBadge::labelForString(const QString& string, qreal size) const {
  Label label;
  // The zero-width space brings a shortened label to five characters: "1234567" becomes "123", an
  // ellipsis and the invisible space. That length selects the mask CTBadge_5, where four
  // characters would select CTBadge_4.
  label.text = string.length() > 5 ? string.left(3) + QChar(0x2026) + QChar(0x200B) : string;
  // Above 11 pixels the label uses the application's bold face, below it the
  // bold system font; both are the application font here.
  label.font = QApplication::font();
  label.font.setBold(true);
  // Very small badges give a font size of 0, which setPixelSize does not accept, hence the minimum
  // of 1.
  label.font.setPixelSize(std::max(1, int(size)));
  label.color = labelColor_;
  return label;
}

QString CTBadge::maskNameForLength(int length) {
  if (length < 3) return QStringLiteral("CTBadge_1");
  if (length == 3) return QStringLiteral("CTBadge_3");
  if (length == 4) return QStringLiteral("CTBadge_4");
  return QStringLiteral("CTBadge_5");
}

// The size asked for is the height, and the width keeps the mask's proportions: a 60 by 30 mask at
// size 15 measures 30 by 15. A size of 0 or less means the mask's own size, and a missing mask
// gives an empty size.
QSizeF CTBadge::badgeMaskSize(qreal size, int length) {
  const QImage mask = platform::imageNamed(maskNameForLength(length), 1);
  if (mask.isNull() || mask.height() <= 0) return QSizeF();
  const QSizeF own = mask.deviceIndependentSize();
  if (size <= 0 || size == own.height()) return own;
  return QSizeF(own.width() * size / own.height(), size);
}

QImage CTBadge::badgeMaskOfSize(qreal size, int length, qreal scale) {
  if (scale <= 0) scale = applicationScale();
  const QImage mask = platform::imageNamed(maskNameForLength(length), scale);
  const QSizeF target = badgeMaskSize(size, length);
  if (mask.isNull() || target.isEmpty()) return QImage();
  // A picture that already has the right size and pixel ratio is returned as it is, which avoids a
  // blurring resample.
  if (target == mask.deviceIndependentSize() && mask.devicePixelRatio() == scale) return mask;
  QImage scaled = newImage(target, scale);
  if (scaled.isNull()) return QImage();
  QPainter p(&scaled);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(0, 0), target), mask);
  return scaled;
}

QGradientStops CTBadge::badgeGradientStops() const {
  const QColor c = badgeColor_.toRgb();
  // Darkened by a third: a third of the way towards black.
  const QColor dark =
      QColor::fromRgbF(c.redF() * 2 / 3, c.greenF() * 2 / 3, c.blueF() * 2 / 3, c.alphaF());
  // The first third is the plain colour, then it fades to the dark one; a red of 255 ends at 170,
  // with alpha unchanged.
  return {{0.0, c}, {1.0 / 3.0, c}, {1.0, dark}};
}

// Small and large badges scale from different reference sizes and round differently. At half of
// kSmallSize the font is int(5.5) = 5, the shadow offset 0 and the blur 1; at a large scale of 1
// they are 24, 1 and 2. A size of 0 or less returns the default metrics.
CTBadge::Metrics CTBadge::metricsForSize(qreal size) {
  Metrics m;
  if (size <= 0) return m;
  if (size <= kSmallSize) {
    m.scale = size / kSmallSize;
    m.fontSize = int(m.scale * 11);
    m.shadowOffset = int(std::floor(m.scale));
    m.shadowBlur = int(std::ceil(m.scale));
    m.shadowAlpha = 0.6;
  } else {
    m.scale = size / kLargeSize;
    m.fontSize = int(m.scale * 24);
    m.shadowOffset = int(std::ceil(m.scale));
    m.shadowBlur = int(std::ceil(2 * m.scale));
    m.shadowAlpha = 0.8;
  }
  return m;
}

CTBadge::Layout CTBadge::layoutFor(qreal size, const QSizeF& maskSize, const QSizeF& labelSize) {
  const Metrics m = metricsForSize(size);
  const qreal o = m.shadowOffset, b = m.shadowBlur;
  const qreal mw = maskSize.width(), mh = maskSize.height();
  const qreal lw = labelSize.width(), lh = labelSize.height();
  Layout l;
  // The blur needs room around the mask, and the shadow drops by o. At a large scale of 1 (o 1, b
  // 2) the image is the mask's height plus 3, and those 3 points all lie below the badge.
  l.imageSize = QSizeF(2 * b + mw, 2 * b + mh - o + (size <= kSmallSize ? 1 : 0));
  l.gradientRect = QRectF(b, o + b, std::floor(mw), std::floor(mh));
  l.maskRect = QRectF(b, o + b, mw, mh);
  // Only the left and lower edges are centred on the label; the width stays the mask's, so the
  // text must be drawn left-aligned. A label 13 wide on a mask 30 wide starts floor(8.5) = 8
  // points in.
  l.labelRect = QRectF(b + std::floor((mw - lw) / 2), o + b + std::floor((mh - lh) / 2), mw, lh);
  return l;
}

QImage CTBadge::badgeOfSizeForString(qreal size, const QString& string) const {
  // Written as a negation so that NaN is refused too.
  if (!(size > 0)) {
    IM_Logger::share().error(
        QStringLiteral("CTBadge badgeOfSizeForString: size (%1) must be positive")
            .arg(size, 0, 'f', 6));
    return QImage();
  }
  const Metrics m = metricsForSize(size);
  const Label label = labelForString(string, m.fontSize);
  // Counted on the shortened label, not on the caller's string, so that mask and text belong
  // together.
  const int length = int(label.text.length());
  const qreal scale = applicationScale();
  const QImage mask = badgeMaskOfSize(size, length, scale);
  const QSizeF maskSize = badgeMaskSize(size, length);
  if (mask.isNull() || maskSize.isEmpty()) {
    IM_Logger::share().error(
        QStringLiteral("CTBadge: no badge mask \"%1\"").arg(maskNameForLength(length)));
    return QImage();
  }
  const QFontMetricsF fm(label.font);
  const QSizeF labelSize(fm.horizontalAdvance(label.text), fm.height());
  const Layout l = layoutFor(size, maskSize, labelSize);
  const qreal H = l.imageSize.height();

  QImage work = newImage(l.imageSize, scale);
  if (work.isNull()) return QImage();
  {
    // The inner scope ends this painter before the finished pixels are read for the shadow.
    QPainter p(&work);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);
    const QRectF g = flipped(l.gradientRect, H);
    // The gradient line runs through the centre at the angle, long enough
    // that the corners fall on its ends; y is turned downwards here.
    const qreal a = gradientAngle(length) * M_PI / 180;
    const QPointF d(std::cos(a), -std::sin(a));
    // Half the rectangle's extent along the gradient direction: at 90 degrees on a rectangle 30
    // wide and 20 high it is 10, so the line runs from the bottom edge to the top edge.
    const qreal half = (std::abs(g.width() * d.x()) + std::abs(g.height() * d.y())) / 2;
    QLinearGradient gradient(g.center() - d * half, g.center() + d * half);
    gradient.setStops(badgeGradientStops());
    p.fillRect(g, gradient);
    // The colour keeps the shape of the mask.
    p.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
    p.drawImage(flipped(l.maskRect, H), mask);
    // The normal mode has to return before the text; under DestinationAtop the opaque colour
    // already there would hide the label.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(label.font);
    p.setPen(label.color);
    p.drawText(flipped(l.labelRect, H), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               label.text);
  }

  QImage result = newImage(l.imageSize, scale);
  QPainter p(&result);
  // The shadow falls o points below the badge, blurred by b points.
  const QImage shadow = shadowOf(work, m.shadowBlur * scale / 2, m.shadowAlpha);
  // The shadow goes down first so that the badge covers it.
  p.drawImage(QPointF(0, m.shadowOffset), shadow);
  p.drawImage(QPointF(0, 0), work);
  return result;
}

QImage CTBadge::badgeOfSizeForValue(qreal size, unsigned value) const {
  return badgeOfSizeForString(size, stringForValue(value));
}

QImage CTBadge::badgeOverlayImageForString(const QString& string, qreal insetX,
                                           qreal insetY) const {
  const qreal scale = applicationScale();
  QImage overlay = newImage(QSizeF(kOverlaySize, kOverlaySize), scale);
  const QImage badge = largeBadgeForString(string);
  // The overlay is then returned fully transparent, so callers still get a picture of the usual
  // size.
  if (badge.isNull()) return overlay;
  const QSizeF bs = badge.deviceIndependentSize();
  // Bottom-left origin (128 - insetX - width, 128 - insetY - height): the
  // badge's top edge lies insetY below the picture's top.
  const QRectF at = flipped(
      QRectF(QPointF(kOverlaySize - insetX - bs.width(), kOverlaySize - insetY - bs.height()), bs),
      kOverlaySize);
  // The insets count from the top right corner: with both 0, a badge 50 by 40 is drawn at (78, 0).
  QPainter p(&overlay);
  p.drawImage(at.topLeft(), badge);
  return overlay;
}

QImage CTBadge::badgeOverlayImageForValue(unsigned value, qreal insetX, qreal insetY) const {
  return badgeOverlayImageForString(stringForValue(value), insetX, insetY);
}

// Paints the badge first, slips the icon underneath, then installs the result as the window icon.
// The statics are shared by all CTBadge objects and are not locked, so calls belong on the GUI
// thread.
QImage CTBadge::badgeApplicationDockIconWithString(const QString& string, qreal insetX,
                                                   qreal insetY) const {
  // The window icon as it was before any badge went on it, so that badges
  // never pile up on each other when the icon has no named image.
  static QIcon plainIcon;
  static qint64 installedKey = 0;
  const bool haveApplication = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;

  QImage picture = badgeOverlayImageForString(string, insetX, insetY);
  QImage icon = platform::imageNamed(QStringLiteral("NSApplicationIcon"));
  if (icon.isNull() && haveApplication) {
    const QIcon current = QApplication::windowIcon();
    // A key other than the installed one means the window icon was set elsewhere since the last
    // call, so it becomes the new plain icon. Otherwise the current icon already carries a badge
    // and the remembered one is used.
    if (current.cacheKey() != installedKey) plainIcon = current;
    if (!plainIcon.isNull())
      icon =
          plainIcon.pixmap(QSize(int(kOverlaySize), int(kOverlaySize)), picture.devicePixelRatio())
              .toImage();
  }
  if (!icon.isNull() && !picture.isNull()) {
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // DestinationOver paints beneath what is there, so the icon fills in behind the badge.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.drawImage(QRectF(0, 0, kOverlaySize, kOverlaySize), icon);
  }
  if (haveApplication) {
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    // The key is read back after installing, so that the next call recognises this badged icon as
    // its own.
    installedKey = QApplication::windowIcon().cacheKey();
  }
  return picture;
}

QImage CTBadge::badgeApplicationDockIconWithValue(unsigned value, qreal insetX,
                                                  qreal insetY) const {
  return badgeApplicationDockIconWithString(stringForValue(value), insetX, insetY);
}
