#pragma once
// The count badge: a round or capsule label, shaded from the badge colour to
// a darker tone, with a number or a short text in the label colour and a soft
// drop shadow below it. Lists put it on several-row drag pictures; the
// application icon can carry it too.
//
// Badge pictures are made at the application's highest screen scale; their
// sizes below are in points (device-independent pixels). The geometry works
// in the picture's own coordinates with y growing upwards from the bottom
// edge, and is converted once where it is painted.

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class CTBadge {
 public:
  static constexpr qreal kSmallSize = 23;
  static constexpr qreal kLargeSize = 46;
  // Side of the overlay picture for the application icon.
  static constexpr qreal kOverlaySize = 128;

  // Red badge, white label.
  CTBadge();
  static CTBadge systemBadge() { return CTBadge(); }
  static CTBadge badgeWithColor(const QColor& badgeColor, const QColor& labelColor);

  QColor badgeColor() const { return badgeColor_; }
  void setBadgeColor(const QColor& color) { badgeColor_ = color; }
  QColor labelColor() const { return labelColor_; }
  void setLabelColor(const QColor& color) { labelColor_ = color; }

  // The text of a value: the number below 100000, else the infinity sign.
  static QString stringForValue(unsigned value);

  // The label as drawn: text shortened past 5 characters to its first three,
  // an ellipsis and a zero-width space; bold font of `size` pixels (at least
  // 1); the label colour.
  struct Label {
    QString text;
    QFont font;
    QColor color;
  };
  Label labelForString(const QString& string, qreal size) const;

  // The named mask for a label of `length` characters: "CTBadge_1" below 3,
  // "CTBadge_3", "CTBadge_4", "CTBadge_5" from 5 on.
  static QString maskNameForLength(int length);
  // The mask's size once it is scaled to the height `size` (its own size for
  // a size of 0 or less). Empty when the mask is missing or has no height.
  static QSizeF badgeMaskSize(qreal size, int length);
  // The mask picture at that size, at `scale` (0: the application's scale);
  // null when it is missing.
  static QImage badgeMaskOfSize(qreal size, int length, qreal scale = 0);

  // From the badge colour (locations 0 and 1/3) to the badge colour darkened
  // by a third (location 1).
  QGradientStops badgeGradientStops() const;
  // Gradient angle in degrees, counter-clockwise from the x axis.
  static qreal gradientAngle(int labelLength) { return labelLength < 4 ? -45 : -30; }

  // The numbers a badge of side `size` (> 0) is drawn with.
  struct Metrics {
    qreal scale = 0;       // k: size / 23 up to 23, else size / 46
    int fontSize = 0;      // trunc(k * 11) up to 23, else trunc(k * 24)
    int shadowOffset = 0;  // o
    int shadowBlur = 0;    // b
    qreal shadowAlpha = 0;
  };
  static Metrics metricsForSize(qreal size);

  // Where the parts go in a picture of a badge with a mask of `maskSize`
  // and a label of `labelSize` (y up from the bottom edge).
  struct Layout {
    QSizeF imageSize;
    QRectF gradientRect;
    QRectF maskRect;
    QRectF labelRect;
  };
  static Layout layoutFor(qreal size, const QSizeF& maskSize, const QSizeF& labelSize);

  // Badge pictures. A size of 0 or less is refused: the failure is logged and
  // the answer is a null image. A missing mask gives a null image as well.
  QImage badgeOfSizeForString(qreal size, const QString& string) const;
  QImage badgeOfSizeForValue(qreal size, unsigned value) const;
  QImage smallBadgeForValue(unsigned value) const { return badgeOfSizeForValue(kSmallSize, value); }
  QImage smallBadgeForString(const QString& string) const {
    return badgeOfSizeForString(kSmallSize, string);
  }
  QImage largeBadgeForValue(unsigned value) const { return badgeOfSizeForValue(kLargeSize, value); }
  QImage largeBadgeForString(const QString& string) const {
    return badgeOfSizeForString(kLargeSize, string);
  }

  // A transparent 128 x 128 picture with the large badge in its top-right
  // corner, `insetX` from the right edge and `insetY` from the top edge.
  QImage badgeOverlayImageForString(const QString& string, qreal insetX, qreal insetY) const;
  QImage badgeOverlayImageForValue(unsigned value, qreal insetX, qreal insetY) const;
  // The application icon with the overlay on top; installed as the
  // application's window icon. The icon is the named image
  // "NSApplicationIcon", or the window icon already set when there is none.
  // Answers the picture installed.
  QImage badgeApplicationDockIconWithString(const QString& string, qreal insetX,
                                            qreal insetY) const;
  QImage badgeApplicationDockIconWithValue(unsigned value, qreal insetX, qreal insetY) const;

 private:
  QColor badgeColor_;
  QColor labelColor_;
};
