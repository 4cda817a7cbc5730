/*
 * Serves slice images from the skin atlases, styles hover buttons with them and cuts images into
 * parts. The per-atlas lookups all run through sliceNamed, which makes sure the atlases are
 * registered and then asks the shared SlicesManager. The button overloads likewise end in the one
 * that takes a raw style pointer. The crops need no registration: a rectangle function does the
 * arithmetic in points, and cropImageFromRect copies each rectangle into an image of its own.
 */
#include "UIManager.h"

#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "SlicesManager.h"

#include "Bundle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
const QString kMain = QStringLiteral("MainSlice");
const QString kWindow = QStringLiteral("window");
}  // namespace

const QStringList& UIManager::atlasNames() {
  static const QStringList names = {
      QStringLiteral("MainSlice"),     QStringLiteral("window"),          QStringLiteral("illustration"),
      QStringLiteral("FormatIcons"),   QStringLiteral("DeviceSlice"),     QStringLiteral("ToolboxSlice"),
      QStringLiteral("RestoreSlice"),  QStringLiteral("DeviseThumbnail"), QStringLiteral("Animation"),
      QStringLiteral("Animation2"),    QStringLiteral("Animation3"),      QStringLiteral("Animation4"),
      QStringLiteral("Animation5"),    QStringLiteral("convertSpeedUp"),  QStringLiteral("downloadSpeedUp"),
      QStringLiteral("Guidancemap"),   QStringLiteral("BurnAnimation"),
  };
  return names;
}

// An empty pathFor function counts as finding nothing, so every atlas is logged and skipped. A
// path the registry refuses is logged too but stays in the answer.
QStringList UIManager::registerAtlases(const std::function<QString(const QString& atlas)>& pathFor) {
  QStringList registered;
  SlicesManager* manager = SlicesManager::defaultManager();
  for (const QString& atlas : atlasNames()) {
    const QString path = pathFor ? pathFor(atlas) : QString();
    if (path.isEmpty()) {
      IM_Logger::share().error("skin atlas description \"%s.xml\" not found", qUtf8Printable(atlas));
      continue;
    }
    if (!manager->addConfigFile(path))
      IM_Logger::share().error("skin atlas \"%s\" could not be registered", qUtf8Printable(atlas));
    registered.append(path);
  }
  return registered;
}

void UIManager::ensureRegistered() {
  static std::once_flag once;
  // Other threads wait here until the registration has finished. registerAtlases talks to
  // SlicesManager directly; if it called back into ensureRegistered, call_once would wait on
  // itself.
  std::call_once(once, [] {
    registerAtlases([](const QString& atlas) {
      return platform::Bundle::main().pathForResource(atlas, QStringLiteral("xml"));
    });
  });
}

QImage UIManager::sliceNamed(const QString& name, const QString& atlas) {
  ensureRegistered();
  if (name.isEmpty() || atlas.isEmpty()) return QImage();
  return SlicesManager::defaultManager()->sliceNamed(name, atlas);
}

QImage UIManager::sliceNamedInMain(const QString& name) { return sliceNamed(name, kMain); }
QImage UIManager::sliceNamedInWindow(const QString& name) { return sliceNamed(name, kWindow); }
QImage UIManager::sliceNamedInIllustration(const QString& name) {
  return sliceNamed(name, QStringLiteral("illustration"));
}
QImage UIManager::sliceNamedInDevice(const QString& name) { return sliceNamed(name, QStringLiteral("DeviceSlice")); }
QImage UIManager::sliceNamedInToolbox(const QString& name) { return sliceNamed(name, QStringLiteral("ToolboxSlice")); }
QImage UIManager::sliceNamedInRestore(const QString& name) { return sliceNamed(name, QStringLiteral("RestoreSlice")); }
QImage UIManager::sliceNamedInDeviceThumbnail(const QString& name) {
  return sliceNamed(name, QStringLiteral("DeviseThumbnail"));
}
QImage UIManager::sliceNamedInAnimation(const QString& name) { return sliceNamed(name, QStringLiteral("Animation")); }
QImage UIManager::sliceNamedInAnimation2(const QString& name) { return sliceNamed(name, QStringLiteral("Animation2")); }
QImage UIManager::sliceNamedInAnimation3(const QString& name) { return sliceNamed(name, QStringLiteral("Animation3")); }
QImage UIManager::sliceNamedInAnimation4(const QString& name) { return sliceNamed(name, QStringLiteral("Animation4")); }
QImage UIManager::sliceNamedInAnimation5(const QString& name) { return sliceNamed(name, QStringLiteral("Animation5")); }
QImage UIManager::sliceNamedInSpeedUpAnimation(const QString& name) {
  return sliceNamed(name, QStringLiteral("convertSpeedUp"));
}
QImage UIManager::sliceNamedInTurboModeAnimation(const QString& name) {
  return sliceNamed(name, QStringLiteral("downloadSpeedUp"));
}
QImage UIManager::sliceNamedInGuideMap(const QString& name) { return sliceNamed(name, QStringLiteral("Guidancemap")); }
QImage UIManager::sliceNamedInBurnAnimation(const QString& name) {
  return sliceNamed(name, QStringLiteral("BurnAnimation"));
}

void UIManager::setupHoverButtonTheme(MGHoverButton* button, const QString& atlas, const UIStyle* style) {
  ensureRegistered();
  if (!button || !style) return;
  button->setNormalSliceName(style->normalSlice());
  button->setHoverSliceName(style->hoverSlice());
  button->setDownSliceName(style->downSlice());
  button->setDisableSliceName(style->disableSlice());
  button->setImageName(atlas);
  button->setDrawMode(style->drawMode());
  // The test is for null, not for empty: an empty but non-null string is applied and clears what
  // the button had, while a null one leaves it alone.
  if (!style->stringValue().isNull()) button->setTitle(style->stringValue());
  if (!style->toolTip().isNull()) button->setToolTip(style->toolTip());
  if (style->textColor().isValid()) button->cell()->setNormalColor(style->textColor());
  button->update();
}

void UIManager::setupHoverButtonTheme(MGHoverButton* button, const QString& atlas, const UIStylePtr& style) {
  setupHoverButtonTheme(button, atlas, style.get());
}

void UIManager::setupHoverButtonThemeInMain(MGHoverButton* button, const UIStylePtr& style) {
  setupHoverButtonTheme(button, kMain, style.get());
}

void UIManager::setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString) {
  setupHoverButtonTheme(button, kMain, UIStyle::styleWithSliceToolTip(sliceString, QStringLiteral("")));
}

void UIManager::setupHoverButtonThemeInWindow(MGHoverButton* button, const QString& sliceString) {
  setupHoverButtonTheme(button, kWindow, UIStyle::styleWithSliceToolTip(sliceString, QStringLiteral("")));
}

QImage UIManager::cropImageFromRect(const QImage& image, const QRect& rect) {
  if (image.isNull()) return QImage();
  if (rect.width() <= 0 || rect.height() <= 0) return QImage();  // nothing to hold
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  const qreal imageHeight = image.height() / dpr;
  // Rounded up so that a fractional ratio loses no edge pixels, and kept in 64 bits so that a huge
  // rectangle meets the limit below instead of overflowing: 20000 points at ratio 2 make 40000
  // pixels and so a null image.
  const qint64 pixelW = qint64(std::ceil(rect.width() * dpr));
  const qint64 pixelH = qint64(std::ceil(rect.height() * dpr));
  if (pixelW > 32767 || pixelH > 32767) return QImage();
  QImage out(int(pixelW), int(pixelH), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return QImage();
  // A new QImage holds undefined pixels; without the fill, the area outside the source would show
  // them.
  out.fill(Qt::transparent);
  out.setDevicePixelRatio(dpr);
  // The rectangle's top edge, counted from the image's top.
  const qreal top = imageHeight - rect.y() - rect.height();
  // The source is in raw pixels, while the target rectangle below is in points because the new
  // image carries the ratio. For an image 10 points high at ratio 2, the rectangle (0, 7, 4, 3)
  // has its top at 0 and reads the pixels (0, 0, 8, 6).
  const QRectF source(rect.x() * dpr, top * dpr, rect.width() * dpr, rect.height() * dpr);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image, source);
  painter.end();
  return out;
}

QVector<QRect> UIManager::threePartRects(int width, int height, unsigned leftCapWidth, unsigned centerCapWidth,
                                         unsigned rightCapWidth) {
  // The caps are limited before the cast so that they cannot turn negative as int and L + C cannot
  // overflow.
  const int L = int(std::min<unsigned>(leftCapWidth, 0x3fffffff));
  const int C = int(std::min<unsigned>(centerCapWidth, 0x3fffffff));
  const int R = int(std::min<unsigned>(rightCapWidth, 0x3fffffff));
  QVector<QRect> rects;
  rects.reserve(3);
  rects.append(QRect(0, 0, L, height));
  rects.append(QRect(L, 0, C, height));
  // With width 30, L 10 and C 1, an R of 0 gives a right part that starts at 11 and is 19 wide. An
  // R of 8 starts it at 22, and columns 11 to 21 belong to no part.
  if (R == 0)
    rects.append(QRect(L + C, 0, width - L - C, height));
  else
    rects.append(QRect(width - R, 0, R, height));
  return rects;
}

QVector<QRect> UIManager::ninePartRects(int width, int height, unsigned leftCapWidth, unsigned topCapHeight) {
  const int L = int(std::min<unsigned>(leftCapWidth, 0x3fffffff));
  const int T = int(std::min<unsigned>(topCapHeight, 0x3fffffff));
  const int W = width, H = height;
  // What remains beside the left cap and the one-point centre column. An image of 20 x 10 with L 4
  // and T 3 gives right 15 and bottom 6, so the rows are 3, 1 and 6 high from the top down. Caps
  // too large for the image make these values negative, and the crop answers a null image for such
  // a part.
  const int right = W - L - 1;
  const int bottom = H - T - 1;
  return {
      QRect(0, H - T, L, T),          QRect(L, H - T, 1, T),          QRect(L + 1, H - T, right, T),
      QRect(0, bottom, L, 1),         QRect(L, bottom, 1, 1),         QRect(L + 1, bottom, right, 1),
      QRect(0, 0, L, bottom),         QRect(L, 0, 1, bottom),         QRect(L + 1, 0, right, bottom),
  };
}

namespace {
// An image 21 pixels wide at ratio 2 measures 10.5 points and is cut as 10.
QSize pointSize(const QImage& image) {
  const QSizeF s = image.deviceIndependentSize();
  return QSize(int(s.width()), int(s.height()));  // truncated to whole points
}
}  // namespace

QVector<QImage> UIManager::cropThreePartImages(const QImage& image, unsigned leftCapWidth, unsigned centerCapWidth,
                                               unsigned rightCapWidth) {
  if (image.isNull()) return {};
  const QSize size = pointSize(image);
  QVector<QImage> parts;
  parts.reserve(3);
  // An empty rectangle still adds a null image, so the parts keep their positions: with L 0 the
  // left one is null and the centre stays at index 1.
  for (const QRect& r : threePartRects(size.width(), size.height(), leftCapWidth, centerCapWidth, rightCapWidth))
    parts.append(cropImageFromRect(image, r));
  return parts;
}

// A non-null image gives nine entries in the order of ninePartRects; a part without area is a null
// image and is not left out.
QVector<QImage> UIManager::cropNinePartImages(const QImage& image, unsigned leftCapWidth, unsigned topCapHeight) {
  if (image.isNull()) return {};
  const QSize size = pointSize(image);
  QVector<QImage> parts;
  parts.reserve(9);
  for (const QRect& r : ninePartRects(size.width(), size.height(), leftCapWidth, topCapHeight))
    parts.append(cropImageFromRect(image, r));
  return parts;
}
