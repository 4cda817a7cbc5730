#include "ColorCGColor.h"

GraphicsColorRef CGColor(const QColor& color) {
  if (!color.isValid()) return nullptr;
  auto made = std::make_shared<GraphicsColor>();
  made->space = color.spec();
  auto f = [](double v) { return float(v); };
  switch (color.spec()) {
    case QColor::Hsv:
      made->components = {f(color.hsvHueF()), f(color.hsvSaturationF()), f(color.valueF())};
      break;
    case QColor::Hsl:
      made->components = {f(color.hslHueF()), f(color.hslSaturationF()), f(color.lightnessF())};
      break;
    case QColor::Cmyk:
      made->components = {f(color.cyanF()), f(color.magentaF()), f(color.yellowF()),
                          f(color.blackF())};
      break;
    default:
      made->components = {f(color.redF()), f(color.greenF()), f(color.blueF())};
      break;
  }
  made->components.append(f(color.alphaF()));
  return made;
}

QColor colorWithCGColor(const GraphicsColorRef& color) {
  if (!color) return QColor();
  const QList<float>& c = color->components;
  auto at = [&](int i) { return double(c.at(i)); };
  auto unitFrom = [&](int first, int count) {
    for (int i = first; i < count; ++i)
      if (!(c.at(i) >= 0 && c.at(i) <= 1)) return false;
    return true;
  };
  QColor made;
  switch (color->space) {
    case QColor::Rgb:
      if (c.size() == 4 && unitFrom(0, 4)) made = QColor::fromRgbF(at(0), at(1), at(2), at(3));
      break;
    case QColor::ExtendedRgb:
      // Components may leave 0..1; only alpha is bounded.
      if (c.size() == 4 && unitFrom(3, 4)) return QColor::fromRgbF(at(0), at(1), at(2), at(3));
      break;
    case QColor::Hsv:
    case QColor::Hsl:
      // An achromatic colour has the hue -1.
      if (c.size() == 4 && (c.at(0) == -1 || unitFrom(0, 1)) && unitFrom(1, 4)) {
        made = color->space == QColor::Hsv ? QColor::fromHsvF(at(0), at(1), at(2), at(3))
                                           : QColor::fromHslF(at(0), at(1), at(2), at(3));
      }
      break;
    case QColor::Cmyk:
      if (c.size() == 5 && unitFrom(0, 5))
        made = QColor::fromCmykF(at(0), at(1), at(2), at(3), at(4));
      break;
    default:
      break;
  }
  return made.isValid() ? made.toRgb() : QColor();
}
