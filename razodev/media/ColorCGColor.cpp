/*
 * Converts a QColor into a model with a list of float components and back. CGColor() finds the
 * model and lists its components with alpha last; colorWithCGColor() checks the count and range
 * for that model before it builds a colour. The way back yields RGB, so the original HSV, HSL or
 * CMYK model is not restored.
 */
#include "ColorCGColor.h"

namespace {

// A colour converted into its own model compares equal to itself (equality
// includes the model).
ColorModel modelOf(const QColor& color) {
  // The models exclude each other, so the order of the tests does not matter, and what matches
  // none is plain RGB. Invalid colours must be turned away before, as CGColor() does.
  if (color == color.toHsv()) return ColorModel::Hsv;
  if (color == color.toHsl()) return ColorModel::Hsl;
  if (color == color.toCmyk()) return ColorModel::Cmyk;
  if (color == color.toExtendedRgb()) return ColorModel::ExtendedRgb;
  return ColorModel::Rgb;
}

}  // namespace

GraphicsColorRef CGColor(const QColor& color) {
  if (!color.isValid()) return nullptr;
  auto made = std::make_shared<GraphicsColor>();
  made->model = modelOf(color);
  auto f = [](double v) { return float(v); };
  // Pure red made as HSV gives {0, 1, 1, 1}: hue, saturation, value, alpha. CMYK has five entries,
  // the other models four.
  switch (made->model) {
    case ColorModel::Hsv:
      made->components = {f(color.hsvHueF()), f(color.hsvSaturationF()), f(color.valueF())};
      break;
    case ColorModel::Hsl:
      made->components = {f(color.hslHueF()), f(color.hslSaturationF()), f(color.lightnessF())};
      break;
    case ColorModel::Cmyk:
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
    // The test is written as "not inside" so that a NaN, which fails both comparisons, is refused
    // too.
    for (int i = first; i < count; ++i)
      if (!(c.at(i) >= 0 && c.at(i) <= 1)) return false;
    return true;
  };
  QColor made;
  switch (color->model) {
    case ColorModel::Rgb:
      if (c.size() == 4 && unitFrom(0, 4)) made = QColor::fromRgbF(at(0), at(1), at(2), at(3));
      break;
    case ColorModel::ExtendedRgb:
      // Components may leave 0..1; only alpha is bounded.
      if (c.size() == 4 && unitFrom(3, 4)) return QColor::fromRgbF(at(0), at(1), at(2), at(3));
      break;
    case ColorModel::Hsv:
    case ColorModel::Hsl:
      // An achromatic colour has the hue -1.
      if (c.size() == 4 && (c.at(0) == -1 || unitFrom(0, 1)) && unitFrom(1, 4)) {
        made = color->model == ColorModel::Hsv ? QColor::fromHsvF(at(0), at(1), at(2), at(3))
                                           : QColor::fromHslF(at(0), at(1), at(2), at(3));
      }
      break;
    case ColorModel::Cmyk:
      if (c.size() == 5 && unitFrom(0, 5))
        made = QColor::fromCmykF(at(0), at(1), at(2), at(3), at(4));
      break;
    default:
      break;
  }
  return made.isValid() ? made.toRgb() : QColor();
}
