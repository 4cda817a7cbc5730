/*
 * Tests the category row through four views of it: static geometry functions, the state of its
 * picture and text elements, its two animations, and grabbed pixels. A row built with a label has
 * the elements, while an NSCategoryItemView built from a frame alone has none and must still
 * accept the same calls. Number, selection and background colour then decide which elements show
 * and which named picture they carry. The animations advance only while the event loop runs, so
 * the tests that depend on them wait for a state instead of reading it at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <memory>

#include "ImageNamed.h"
#include "MSCategoryItemView.h"
#include "NSCategoryItemView.h"
#include "TestSupport.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }
QImage named(const char* n) { return platform::imageNamed(Q(n)); }

// Frame 200 x 30.
const QRect kFrame(0, 0, 200, 30);

TEST(CategoryItemGeometryTest, ElementsIconAndLabel) {
  const QSizeF b(200, 30);
  EXPECT_EQ(NSCategoryItemView::rotationFrame(b, QSizeF(16, 16)), QRectF(135, 7, 16, 16));
  const QRectF badge = NSCategoryItemView::badgeFrame(b, QSizeF(30, 18));
  EXPECT_EQ(badge, QRectF(155, 6, 30, 18));
  // The text keeps the badge's origin and width but is 4 lower in height, 14 instead of 18.
  EXPECT_EQ(NSCategoryItemView::badgeTextFrame(badge), QRectF(155, 6, 30, 14));
  EXPECT_EQ(NSCategoryItemView::iconRect(b, QSizeF(20, 10)), QRectF(15, 10, 20, 10));
  // The x of 50 is the icon's 15, its width of 20 and another 15; the y of 8 centres a height of
  // 14 in 30.
  EXPECT_EQ(NSCategoryItemView::labelRect(b, 20, QSizeF(60, 14)), QRectF(50, 8, 60, 14));
  // The label is measured in (w - icon width - 30, h).
  const QFont f = NSCategoryItemView::labelFont(false);
  // The text is far wider than the row, so the result is the limit itself: 200 - 20 - 30 = 150,
  // and 170 with no icon.
  EXPECT_EQ(NSCategoryItemView::measureLabel(QString(200, QLatin1Char('W')), f, b, 20).width(),
            150);
  EXPECT_EQ(NSCategoryItemView::measureLabel(QString(200, QLatin1Char('W')), f, b, 0).width(), 170);
  EXPECT_TRUE(NSCategoryItemView::labelFont(true).bold());
  EXPECT_EQ(NSCategoryItemView::labelFont(false).pixelSize(), 12);

  const std::pair<unsigned, const char*> counts[] = {
      {1, "1"}, {42, "42"}, {999, "999"}, {1000, "..."}, {123456, "..."}};
  for (const auto& [n, text] : counts) EXPECT_EQ(NSCategoryItemView::badgeText(n), Q(text)) << n;
}

TEST(CategoryItemViewTest, CreationBuildsHiddenElementsAndASpinningMark) {
  NSCategoryItemView row(kFrame, Q("Videos"));
  ASSERT_TRUE(row.hasLayers());
  EXPECT_EQ(row.label(), Q("Videos"));
  EXPECT_FALSE(row.selected());
  const QImage rotation = named("rotation");
  const QImage badge = named("RecordCountBg");
  // Two null images compare equal, so a picture that failed to load would let the comparisons
  // below pass without proving anything.
  ASSERT_FALSE(rotation.isNull());
  ASSERT_FALSE(badge.isNull());
  EXPECT_TRUE(row.rotationLayer().hidden);
  EXPECT_EQ(row.rotationLayer().contents, rotation);
  // The device-independent size keeps a high-resolution picture at its size in points.
  EXPECT_EQ(row.rotationLayer().frame,
            NSCategoryItemView::rotationFrame(QSizeF(200, 30), rotation.deviceIndependentSize()));
  EXPECT_TRUE(row.recordBackground().hidden);
  EXPECT_EQ(row.recordBackground().contents, badge);
  EXPECT_TRUE(row.recordLayer().hidden);
  EXPECT_EQ(row.recordLayer().frame,
            NSCategoryItemView::badgeTextFrame(row.recordBackground().frame));
  EXPECT_EQ(row.recordLayer().fontSize, 12);
  EXPECT_EQ(row.recordLayer().color, QColor(Qt::white));

  // The spin already runs while its element is still hidden, so showing the mark later needs only
  // a change of visibility.
  QVariantAnimation* spin = row.rotationAnimation();
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->state(), QAbstractAnimation::Running);
  EXPECT_EQ(spin->duration(), 1000);
  // In Qt a loop count of -1 repeats until the animation is stopped.
  EXPECT_EQ(spin->loopCount(), -1);
  EXPECT_DOUBLE_EQ(spin->endValue().toReal(), 2 * M_PI);
  const qreal before = row.rotationAngle();
  // The angle at a given moment depends on timing, so only a change is required, not a certain
  // value.
  EXPECT_TRUE(testsupport::waitFor([&] { return row.rotationAngle() != before; }, 2000));
}

TEST(CategoryItemViewTest, FrameAloneHasNoElements) {
  NSCategoryItemView bare(kFrame);
  EXPECT_FALSE(bare.hasLayers());
  EXPECT_EQ(bare.rotationAnimation(), nullptr);
  // These calls must neither crash nor create anything on a row without elements; of the three,
  // only the selection leaves a trace.
  bare.setNumber(5);
  bare.showRotationAnimation(true);
  bare.setSelected(true);
  EXPECT_TRUE(bare.selected());
  EXPECT_TRUE(bare.recordBackground().hidden);
  EXPECT_TRUE(bare.rotationLayer().hidden);
  // Only the selected background shows: the badge area matches a plain row's.
  NSCategoryItemView ref(kFrame);
  ref.setSelected(true);
  EXPECT_EQ(bare.grab().toImage(), ref.grab().toImage());

  // The media-server row always has them, with an empty label by default.
  MSCategoryItemView ms(kFrame);
  EXPECT_TRUE(ms.hasLayers());
  EXPECT_TRUE(ms.label().isEmpty());
  // QString tells an empty string from a null one, and the default label must be the empty kind.
  EXPECT_FALSE(ms.label().isNull());
  MSCategoryItemView labelled(kFrame, Q("Music"));
  EXPECT_TRUE(labelled.hasLayers());
  EXPECT_EQ(labelled.label(), Q("Music"));
}

TEST(CategoryItemViewTest, CountShowsPulsesAndHides) {
  NSCategoryItemView row(kFrame, Q("Videos"));
  row.setNumber(1000);
  EXPECT_FALSE(row.recordBackground().hidden);
  EXPECT_FALSE(row.recordLayer().hidden);
  EXPECT_EQ(row.recordLayer().text, Q("..."));
  QVariantAnimation* pulse = row.fontSizeAnimation();
  ASSERT_TRUE(pulse);
  EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
  // Tracks the peak through the signal, since the size is back at 12 by the time the animation has
  // stopped.
  qreal biggest = 0;
  QObject::connect(pulse, &QVariantAnimation::valueChanged,
                   [&](const QVariant& v) { biggest = std::max(biggest, v.toReal()); });
  EXPECT_TRUE(
      testsupport::waitFor([&] { return pulse->state() == QAbstractAnimation::Stopped; }, 3000));
  // Ticks may miss the exact peak, so the largest value seen only has to lie above 13.5 and no
  // higher than 15.
  EXPECT_GT(biggest, 13.5);
  EXPECT_LE(biggest, 15);
  EXPECT_EQ(row.drawnFontSize(), 12);  // back where it started
  EXPECT_EQ(row.recordLayer().fontSize, 12);

  row.setNumber(7);
  EXPECT_EQ(row.recordLayer().text, Q("7"));
  // Zero hides the badge and its text instead of showing "0".
  row.setNumber(0);
  EXPECT_TRUE(row.recordBackground().hidden);
  EXPECT_TRUE(row.recordLayer().hidden);

  row.showRotationAnimation(true);
  EXPECT_FALSE(row.rotationLayer().hidden);
  row.showRotationAnimation(false);
  EXPECT_TRUE(row.rotationLayer().hidden);
}

TEST(CategoryItemViewTest, SelectionSwitchesPicturesAndColours) {
  NSCategoryItemView row(kFrame, Q("Videos"));
  row.setSelected(true);  // the badge is hidden, yet it changes too
  EXPECT_EQ(row.rotationLayer().contents, named("refresh"));
  EXPECT_EQ(row.recordBackground().contents, named("RecordCountBgs"));
  // QColor stores 16 bits per channel, so the expected colour is built from fractions; the 8-bit
  // colour (56, 114, 191) would compare unequal.
  EXPECT_EQ(row.recordLayer().color, QColor::fromRgbF(0.2196, 0.4471, 0.749));
  row.setSelected(false);
  EXPECT_EQ(row.rotationLayer().contents, named("rotation"));
  EXPECT_EQ(row.recordBackground().contents, named("RecordCountBg"));
  EXPECT_EQ(row.recordLayer().color, QColor(Qt::white));
}

TEST(CategoryItemViewTest, OnlyTheSharedYellowGivesTheDisabledBadge) {
  NSCategoryItemView row(kFrame, Q("Videos"));
  EXPECT_EQ(row.recordNumberBgImage(), named("RecordCountBg"));
  // The shared pointer itself is the marker: the disabled picture depends on passing this very
  // object, not on the colour it holds.
  row.setRecordBackgroundColor(NSCategoryItemView::sharedYellowColor());
  EXPECT_EQ(row.recordNumberBgImage(), named("RecordCountBgDisable"));
  // The row was not selected before either, yet its badge picture must be up to date after this
  // call, so an unchanged value is no reason to skip the refresh.
  row.setSelected(false);
  EXPECT_EQ(row.recordBackground().contents, named("RecordCountBgDisable"));
  // A yellow made from components is another colour object.
  row.setRecordBackgroundColor(std::make_shared<const QColor>(QColor::fromRgbF(1, 1, 0)));
  // Proves that the two colours are equal, so the different picture below can come only from the
  // different object.
  EXPECT_EQ(*row.recordBackgroundColor(), *NSCategoryItemView::sharedYellowColor());
  EXPECT_EQ(row.recordNumberBgImage(), named("RecordCountBg"));
  row.setRecordBackgroundColor(NSCategoryItemView::sharedYellowColor());
  // Selection takes precedence: even with the shared yellow still set, the selected picture is
  // used.
  row.setSelected(true);
  EXPECT_EQ(row.recordNumberBgImage(), named("RecordCountBgs"));
  EXPECT_EQ(NSCategoryItemView::recordNumberBgImageName(true, true), Q("RecordCountBgs"));
  EXPECT_EQ(NSCategoryItemView::recordNumberBgImageName(false, true), Q("RecordCountBgDisable"));
  EXPECT_EQ(NSCategoryItemView::recordNumberBgImageName(false, false), Q("RecordCountBg"));
}

TEST(CategoryItemViewTest, PaintsIconsBackgroundAndBadge) {
  // At 10 x 10 the icon covers x 15 to 24 and y 10 to 19, so the pixel at (20, 15) lies well
  // inside it.
  QImage normal(10, 10, QImage::Format_ARGB32), selectedIcon(10, 10, QImage::Format_ARGB32);
  normal.fill(Qt::red);
  selectedIcon.fill(Qt::green);
  NSCategoryItemView row(kFrame, Q("Videos"));
  row.setIcon4Normal(normal);
  row.setIcon4Selected(selectedIcon);
  QImage shot = row.grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::red));  // icon at x 15, centred
  // Sampled while the badge is hidden, as the reference that the badge pixel must differ from
  // later.
  const QColor plainBadgeArea = shot.pixelColor(170, 15);

  row.setNumber(3);
  QTest::qWait(600);  // let the pulse finish
  shot = row.grab().toImage();
  EXPECT_NE(shot.pixelColor(157, 15), plainBadgeArea);  // the badge shows

  row.setSelected(true);
  shot = row.grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::green));
  // The selected row's background: the "menu_over" picture over the bounds.
  const QImage over = named("menu_over").scaled(200, 30).convertToFormat(QImage::Format_ARGB32);
  // Row 2 lies above the centred icon and label, so only the background is there. rgb() drops the
  // alpha, so just the colour is compared.
  EXPECT_EQ(shot.pixelColor(100, 2).rgb(), over.pixelColor(100, 2).rgb());
}

}  // namespace
