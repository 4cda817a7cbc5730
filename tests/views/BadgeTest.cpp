#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <climits>

#include "CTBadge.h"
#include "ViewsLogCapture.h"

namespace {

QColor px(const QImage& img, qreal x, qreal y) {
  const qreal s = img.devicePixelRatio();
  return QColor::fromRgba(img.pixel(int(x * s), int(y * s)));
}

const QString kInfinity = QString(QChar(0x221E));
const QString kShortened = QString(QChar(0x2026)) + QChar(0x200B);

TEST(BadgeTextTest, ValuesAndShortenedLabels) {
  const struct {
    unsigned value;
    QString text;
  } values[] = {{0, "0"},
                {7, "7"},
                {99999, "99999"},
                {100000, kInfinity},
                {123456, kInfinity},
                {UINT_MAX, kInfinity}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.value);
    EXPECT_EQ(CTBadge::stringForValue(v.value), v.text);
  }

  const CTBadge badge = CTBadge::badgeWithColor(Qt::blue, Qt::yellow);
  const struct {
    QString in;
    QString out;
  } labels[] = {{"", ""},
                {"12345", "12345"},
                {"123456", "123" + kShortened},
                {"Downloads", "Dow" + kShortened}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.in.toStdString());
    const CTBadge::Label label = badge.labelForString(l.in, 11);
    EXPECT_EQ(label.text, l.out);
    EXPECT_EQ(label.color, QColor(Qt::yellow));
    EXPECT_TRUE(label.font.bold());
    EXPECT_EQ(label.font.pixelSize(), 11);
  }
  // A shortened label counts 5 characters, so it takes the widest mask.
  EXPECT_EQ(badge.labelForString("123456", 11).text.length(), 5);
  // Tiny badges still get a usable font.
  EXPECT_EQ(badge.labelForString("1", 0).font.pixelSize(), 1);
}

TEST(BadgeMaskTest, NameBySizeOfLabelAndScaledSize) {
  const struct {
    int length;
    const char* name;
  } names[] = {{0, "CTBadge_1"}, {1, "CTBadge_1"}, {2, "CTBadge_1"}, {3, "CTBadge_3"},
               {4, "CTBadge_4"}, {5, "CTBadge_5"}, {6, "CTBadge_5"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.length);
    EXPECT_EQ(CTBadge::maskNameForLength(n.length), QLatin1String(n.name));
  }
  // The shipped masks are 46 points high: 46, 58, 70 and 82 wide.
  const struct {
    qreal size;
    int length;
    QSizeF want;
  } sizes[] = {{46, 1, {46, 46}},  {23, 2, {23, 23}}, {23, 3, {29, 23}}, {23, 5, {41, 23}},
               {92, 4, {140, 92}}, {0, 3, {58, 46}},  {-4, 1, {46, 46}}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    EXPECT_EQ(CTBadge::badgeMaskSize(s.size, s.length), s.want);
  }
  const QImage mask = CTBadge::badgeMaskOfSize(23, 4, 1);
  ASSERT_FALSE(mask.isNull());
  EXPECT_EQ(mask.deviceIndependentSize(), QSizeF(35, 23));
}

TEST(BadgeMetricsTest, ScaleFontAndShadowBySize) {
  const struct {
    qreal size;
    qreal k;
    int font, offset, blur;
    qreal alpha;
  } cases[] = {
      {23, 1.0, 11, 1, 1, 0.6}, {11.5, 0.5, 5, 0, 1, 0.6},      {46, 1.0, 24, 1, 2, 0.8},
      {69, 1.5, 36, 2, 3, 0.8}, {24, 24 / 46.0, 12, 1, 2, 0.8}, {92, 2.0, 48, 2, 4, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const CTBadge::Metrics m = CTBadge::metricsForSize(c.size);
    EXPECT_DOUBLE_EQ(m.scale, c.k);
    EXPECT_EQ(m.fontSize, c.font);
    EXPECT_EQ(m.shadowOffset, c.offset);
    EXPECT_EQ(m.shadowBlur, c.blur);
    EXPECT_DOUBLE_EQ(m.shadowAlpha, c.alpha);
  }
  EXPECT_EQ(CTBadge::gradientAngle(3), -45);
  EXPECT_EQ(CTBadge::gradientAngle(4), -30);

  // Small badge, mask 23 x 23, label 7 x 13: one extra point of height.
  const CTBadge::Layout small = CTBadge::layoutFor(23, {23, 23}, {7, 13});
  EXPECT_EQ(small.imageSize, QSizeF(25, 25));
  EXPECT_EQ(small.gradientRect, QRectF(1, 2, 23, 23));
  EXPECT_EQ(small.maskRect, QRectF(1, 2, 23, 23));
  EXPECT_EQ(small.labelRect, QRectF(1 + 8, 2 + 5, 23, 13));
  // Large badge, mask 58 x 46 scaled to 69 high: 87 x 69, o 2, b 3.
  const CTBadge::Layout large = CTBadge::layoutFor(69, {87, 69}, {40.5, 30});
  EXPECT_EQ(large.imageSize, QSizeF(93, 73));
  EXPECT_EQ(large.gradientRect, QRectF(3, 5, 87, 69));
  EXPECT_EQ(large.labelRect, QRectF(3 + 23, 5 + 19, 87, 30));
}

TEST(BadgeImageTest, GradientStopsDarkenByAThird) {
  const CTBadge badge = CTBadge::badgeWithColor(QColor(255, 0, 0), Qt::white);
  const QGradientStops stops = badge.badgeGradientStops();
  ASSERT_EQ(stops.size(), 3);
  EXPECT_EQ(stops[0].first, 0.0);
  EXPECT_EQ(stops[0].second, QColor(255, 0, 0));
  EXPECT_DOUBLE_EQ(stops[1].first, 1.0 / 3);
  EXPECT_EQ(stops[1].second, QColor(255, 0, 0));
  EXPECT_EQ(stops[2].first, 1.0);
  EXPECT_EQ(stops[2].second.red(), 170);
  EXPECT_EQ(stops[2].second.green(), 0);
}

TEST(BadgeImageTest, PictureHasTheLayoutSizeShapeLabelAndShadow) {
  const CTBadge badge;  // red with a white label
  const QImage small = badge.smallBadgeForValue(7);
  ASSERT_FALSE(small.isNull());
  EXPECT_EQ(small.deviceIndependentSize(), QSizeF(25, 25));
  // Inside the round mask: red, lighter at the top left than at the bottom right.
  const QColor topLeft = px(small, 7, 7), bottomRight = px(small, 18, 18);
  EXPECT_GT(topLeft.red(), 200);
  EXPECT_LT(topLeft.green(), 40);
  EXPECT_GT(topLeft.red(), bottomRight.red());
  // Outside the circle at the top corners: transparent (the mask's shape).
  EXPECT_EQ(px(small, 1.5, 0.5).alpha(), 0);
  // Below the circle: only the shadow, black and translucent.
  const QColor shadow = px(small, 12.5, 23.5);
  EXPECT_GT(shadow.alpha(), 30);
  EXPECT_LT(shadow.alpha(), 200);
  EXPECT_LT(shadow.red(), 60);
  // The label is drawn in white somewhere inside.
  int whiteish = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QColor c = QColor::fromRgba(small.pixel(x, y));
      if (c.alpha() > 200 && c.green() > 200 && c.blue() > 200) ++whiteish;
    }
  EXPECT_GT(whiteish, 3);

  // The large badge of a long text uses the widest mask: 82 + 4 wide.
  const QImage large = badge.largeBadgeForString(QStringLiteral("Downloads"));
  ASSERT_FALSE(large.isNull());
  EXPECT_EQ(large.deviceIndependentSize(), QSizeF(86, 49));
  EXPECT_EQ(badge.largeBadgeForValue(123456).deviceIndependentSize(), QSizeF(50, 49));
  // Any positive size.
  EXPECT_EQ(badge.badgeOfSizeForValue(69, 42).deviceIndependentSize(), QSizeF(75, 73));
}

TEST(BadgeImageTest, SizeOfZeroOrLessIsRefusedWithALogLine) {
  const CTBadge badge;
  for (qreal size : {0.0, -5.0}) {
    SCOPED_TRACE(size);
    ViewsLogCapture log;
    EXPECT_TRUE(badge.badgeOfSizeForString(size, QStringLiteral("3")).isNull());
    EXPECT_TRUE(
        log.text().contains(QStringLiteral("size (%1) must be positive").arg(size, 0, 'f', 6)))
        << log.text().toStdString();
  }
}

TEST(BadgeImageTest, OverlayPutsTheLargeBadgeInTheTopRightCorner) {
  const CTBadge badge;
  const QImage overlay = badge.badgeOverlayImageForValue(5, 10, 4);
  ASSERT_EQ(overlay.deviceIndependentSize(), QSizeF(128, 128));
  // Badge 50 x 49: from x 68 to 118, from y 4 down to 53 (its circle is 46 high).
  EXPECT_GT(px(overlay, 93, 27).alpha(), 200);
  EXPECT_EQ(px(overlay, 93, 2).alpha(), 0);
  EXPECT_EQ(px(overlay, 122, 27).alpha(), 0);
  EXPECT_EQ(px(overlay, 60, 27).alpha(), 0);
  EXPECT_EQ(px(overlay, 10, 120).alpha(), 0);
}

TEST(BadgeImageTest, ApplicationIconGetsTheBadgeOnTopOfTheWindowIcon) {
  QImage blue(128, 128, QImage::Format_ARGB32);
  blue.fill(QColor(0, 0, 255));
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(blue)));
  const CTBadge badge;
  const QImage wide = badge.badgeApplicationDockIconWithString(QStringLiteral("12345"), 0, 0);
  EXPECT_EQ(px(wide, 5, 120), QColor(0, 0, 255));  // the icon behind
  EXPECT_GT(px(wide, 100, 20).red(), 150);         // the badge over it
  EXPECT_GT(px(wide, 60, 20).red(), 150);          // the wide mask reaches far left
  const QImage installed = QApplication::windowIcon().pixmap(128).toImage();
  EXPECT_GT(QColor::fromRgba(installed.pixel(100, 20)).red(), 150);

  // A second badge goes on the plain icon, not on the first badge.
  const QImage narrow = badge.badgeApplicationDockIconWithValue(1, 0, 0);
  EXPECT_EQ(px(narrow, 60, 20), QColor(0, 0, 255));
  EXPECT_GT(px(narrow, 105, 20).red(), 150);
  QApplication::setWindowIcon(QIcon());
}

}  // namespace
