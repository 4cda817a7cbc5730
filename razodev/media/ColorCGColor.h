#pragma once
// A colour handed to and taken from the painting layer.
//
// The painting layer's colour (GraphicsColor) is a colour model with its
// components in that model, alpha last: red, green, blue for RGB (extended
// RGB may leave 0..1), hue, saturation, value or lightness for HSV and
// HSL, cyan, magenta, yellow, black for CMYK. It is shared and immutable;
// nobody frees it.

#include <QColor>
#include <QList>
#include <memory>

// The colour model of a GraphicsColor.
enum class ColorModel { Invalid, Rgb, ExtendedRgb, Hsv, Hsl, Cmyk };

struct GraphicsColor {
  ColorModel model = ColorModel::Invalid;
  QList<float> components;
};
using GraphicsColorRef = std::shared_ptr<const GraphicsColor>;

// The colour in its own model with its components; null for an invalid colour.
GraphicsColorRef CGColor(const QColor& color);

// Null gives an invalid colour. Otherwise the colour of the same value,
// built as an RGB colour (an extended-RGB one stays extended); components
// that do not fit the model give an invalid colour.
QColor colorWithCGColor(const GraphicsColorRef& color);
