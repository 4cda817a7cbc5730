// The menu geometry of MediaDVDCommon: the grid and list layouts, the hot
// areas per picture aspect and television standard, rescaling, the page
// elements, the mask inset and the rectangle strings.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "MediaDVDCommon.h"
#include "MenuPage.h"

namespace {

using Rects = std::vector<QRectF>;

Rects rects(const QVariantMap& layout, const QString& key) {
  Rects out;
  for (const QString& s : layout.value(key).toStringList()) {
    const QRectF r = MediaDVDCommon::rectFromString(s);
    EXPECT_FALSE(r.isNull() && s != QLatin1String("{{0, 0}, {0, 0}}")) << s.toStdString();
    out.push_back(r);
  }
  return out;
}

std::string show(const Rects& list) {
  std::string out;
  for (const QRectF& r : list) out += MediaDVDCommon::stringFromRect(r).toStdString() + " ";
  return out;
}

// Equal to within rounding of the shares (0.14 × 480 is not exactly 67.2).
void expectRects(const Rects& actual, const Rects& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << show(actual);
  for (size_t i = 0; i < actual.size(); ++i) {
    const QRectF& a = actual[i];
    const QRectF& e = expected[i];
    const bool same = std::abs(a.x() - e.x()) < 1e-6 && std::abs(a.y() - e.y()) < 1e-6 &&
                      std::abs(a.width() - e.width()) < 1e-6 &&
                      std::abs(a.height() - e.height()) < 1e-6;
    EXPECT_TRUE(same) << "rectangle " << i << ": " << show({a}) << " expected " << show({e});
  }
}

const QSizeF kButton(50, 50);

}  // namespace

TEST(MenuGeometry, RectangleStrings) {
  EXPECT_EQ(MediaDVDCommon::stringFromRect(QRectF(187, 293, 144, 96)),
            QStringLiteral("{{187, 293}, {144, 96}}"));
  EXPECT_EQ(MediaDVDCommon::stringFromRect(QRectF(252.4, -12, 57.6, 0)),
            QStringLiteral("{{252.4, -12}, {57.6, 0}}"));
  EXPECT_EQ(MediaDVDCommon::stringFromRect(QRectF()), QStringLiteral("{{0, 0}, {0, 0}}"));
  struct Case {
    const char* text;
    QRectF rect;
  } const cases[] = {
      {"{{187, 293}, {144, 96}}", QRectF(187, 293, 144, 96)},
      {"{{-3.5,2e2},{.25, 7.}}", QRectF(-3.5, 200, 0.25, 7)},
      {" { { 1 , 2 } , { 3 , 4 } } ", QRectF(1, 2, 3, 4)},
      {"{{1, 2}, {3}}", QRectF()},
      {"{{1, 2}, {3, 4}} x", QRectF()},
      {"", QRectF()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MediaDVDCommon::rectFromString(QString::fromUtf8(c.text)), c.rect) << c.text;
  const QRectF odd(0.1 + 0.2, 1.0 / 3, 1e-7, 12345.678);
  EXPECT_EQ(MediaDVDCommon::rectFromString(MediaDVDCommon::stringFromRect(odd)), odd);
}

TEST(MenuGeometry, RatesAndMatrix) {
  TemplateRateValue rates[2];
  MediaDVDCommon::initTemplateRateInfo(rates);
  EXPECT_EQ(std::tie(rates[0].frameWidth, rates[0].frameHeight, rates[0].rowGap, rates[0].columnGap,
                     rates[0].spare),
            std::make_tuple(0.2, 0.2, 0.14, 0.08, 0.1));
  EXPECT_EQ(std::tie(rates[1].frameWidth, rates[1].frameHeight, rates[1].rowGap, rates[1].columnGap,
                     rates[1].spare),
            std::make_tuple(0.8, 0.08, 0.04, 0.04, 0.1));
  const QSizeF grid[] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {0, 0}};
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(MediaDVDCommon::calcMatrixRanksWithVideoTemplateType(n, 0), grid[n]) << n;
    EXPECT_EQ(MediaDVDCommon::calcMatrixRanksWithVideoTemplateType(n, 1), QSizeF(6, 1)) << n;
  }
  EXPECT_EQ(MediaDVDCommon::calcMatrixRanksWithVideoTemplateType(-1, 0), QSizeF(0, 0));
}

// Four frames of the grid on 720 × 480: 2 × 2 frames of 144 × 96, column
// gap 57.6 and row gap 67.2 (the texts sit 0.12 row gaps below the frame's
// origin, 0.21 row gaps high; the buttons one button and one gap apart).
TEST(MenuGeometry, GridOfFourFrames) {
  const auto layout =
      MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 480), 4, 0, kButton);
  ASSERT_TRUE(layout.has_value());
  expectRects(rects(*layout, "frames"),
              {{187, 293, 144, 96}, {388, 293, 144, 96}, {187, 129, 144, 96}, {388, 129, 144, 96}});
  const double rowGap = 67.2;
  expectRects(rects(*layout, "texts"), {{187, 293 - 0.12 * rowGap, 144, 0.21 * rowGap},
                                        {388, 293 - 0.12 * rowGap, 144, 0.21 * rowGap},
                                        {187, 129 - 0.12 * rowGap, 144, 0.21 * rowGap},
                                        {388, 129 - 0.12 * rowGap, 144, 0.21 * rowGap}});
  expectRects(rects(*layout, "btns"),
              {{252.4, 12, 50, 50}, {360, 12, 50, 50}, {467.6, 12, 50, 50}});

  // The page's origin moves everything; frame origins stay whole numbers.
  const auto moved = MediaDVDCommon::getFramesRectInOnePageWithPageRect(
      QRectF(10.5, 20.5, 720, 480), 2, 0, QSizeF(40, 30));
  ASSERT_TRUE(moved.has_value());
  // One row of two: x0 = 360 - 144 - 28.8 -> 187, y0 = 240 - 48 -> 192.
  expectRects(rects(*moved, "frames"), {{197, 232, 144, 96}, {398, 232, 144, 96}});
  expectRects(rects(*moved, "btns"), {{10.5 + 360 - 40 - 57.6, 20.5 + 12, 40, 30},
                                      {10.5 + 360 - 40 - 57.6 + 97.6, 20.5 + 12, 40, 30},
                                      {10.5 + 360 - 40 - 57.6 + 195.2, 20.5 + 12, 40, 30}});
}

// The list template: one column of wide frames, the first four of its six
// rows; the texts are the frames.
TEST(MenuGeometry, ListOfFourFrames) {
  const auto layout =
      MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 480), 4, 1, kButton);
  ASSERT_TRUE(layout.has_value());
  // fw 576, fh 38.4, row gap 19.2; x0 = 72, y0 = 240 + 76.8 + 48 -> 364.
  const Rects frames{
      {72, 384, 576, 38.4}, {72, 326, 576, 38.4}, {72, 268, 576, 38.4}, {72, 210, 576, 38.4}};
  expectRects(rects(*layout, "frames"), frames);
  expectRects(rects(*layout, "texts"), frames);
  EXPECT_EQ(rects(*layout, "btns").size(), 3u);
}

// 5 or 6 frames: the matrix knows 2 × 3, but neither the layout nor the hot
// areas give anything; no frames still gives the buttons.
TEST(MenuGeometry, MoreThanFourFramesGiveNothing) {
  for (int n : {5, 6, 7, -1}) {
    EXPECT_FALSE(
        MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 480), n, 0, kButton))
        << n;
    EXPECT_FALSE(
        MediaDVDCommon::getDVDMenuHotAreaFromRect(QRectF(0, 0, 720, 480), n, 0, 0, 0, 0, kButton))
        << n;
  }
  const auto none =
      MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 480), 0, 0, kButton);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(rects(*none, "frames").empty());
  EXPECT_EQ(rects(*none, "btns").size(), 3u);
}

// One case per row of the hot-area table (aspect, television standard),
// with one and two rows, and the position variants of 4:3 NTSC.
TEST(MenuGeometry, HotAreasPerAspectAndStandard) {
  struct Case {
    const char* what;
    int frames, tv, aspect, pos;
    Rects expectedFrames;
    Rects expectedButtons;
  };
  const QRectF ntsc(0, 0, 720, 480);
  const QRectF pal(0, 0, 720, 576);
  const Case cases[] = {
      // 4:3 PAL: y + 19 (two rows), height - 10, rows 12 closer, buttons 1 higher.
      {"4:3 PAL, 4 frames",
       4,
       1,
       1,
       0,
       {{187, 347, 144, 105.2},
        {388.6, 347, 144, 105.2},
        {187, 347 - 183.84, 144, 105.2},
        {388.6, 347 - 183.84, 144, 105.2}},
       {{252.4, 15.4, 50, 50}, {360, 15.4, 50, 50}, {467.6, 15.4, 50, 50}}},
      {"4:3 PAL, 2 frames",
       2,
       1,
       1,
       0,
       {{187, 230 + 25, 144, 105.2}, {388.6, 255, 144, 105.2}},
       {}},
      // 4:3 NTSC: x shifted by columns and position, y + 20, width - 12,
      // columns and buttons closer.
      {"4:3 NTSC, 4 frames, position 0",
       4,
       0,
       1,
       0,
       {{210, 293, 132, 96}, {391.6, 293, 132, 96}, {210, 129.8, 132, 96}, {391.6, 129.8, 132, 96}},
       {{267.4, 12, 50, 50}, {360, 12, 50, 50}, {452.6, 12, 50, 50}}},
      {"4:3 NTSC, 1 frame, position 1",
       1,
       0,
       1,
       1,
       {{293, 212, 132, 96}},
       {{267.4, 12, 50, 50}, {355, 12, 50, 50}, {442.6, 12, 50, 50}}},
      {"4:3 NTSC, 3 frames, position 2",
       3,
       0,
       1,
       2,
       {{106, 212, 132, 96}, {286.6, 212, 132, 96}, {467.2, 212, 132, 96}},
       {{260.4, 12, 50, 50}, {350, 12, 50, 50}, {439.6, 12, 50, 50}}},
      // 16:9 PAL: y + 32 (one row) or + 3, height - 30, rows 60 closer.
      {"16:9 PAL, 2 frames",
       2,
       1,
       0,
       0,
       {{187, 262, 144, 85.2}, {388.6, 262, 144, 85.2}},
       {{252.4, 14.4, 50, 50}, {360, 14.4, 50, 50}, {467.6, 14.4, 50, 50}}},
      {"16:9 PAL, 4 frames",
       4,
       1,
       0,
       0,
       {{187, 331, 144, 85.2},
        {388.6, 331, 144, 85.2},
        {187, 331 - 135.84, 144, 85.2},
        {388.6, 331 - 135.84, 144, 85.2}},
       {}},
      // 16:9 NTSC: y + 30 (one row) or + 10, height - 10, rows 35 closer.
      {"16:9 NTSC, 1 frame",
       1,
       0,
       0,
       0,
       {{288, 222, 144, 86}},
       {{252.4, 12, 50, 50}, {360, 12, 50, 50}, {467.6, 12, 50, 50}}},
      {"16:9 NTSC, 4 frames",
       4,
       0,
       0,
       0,
       {{187, 283, 144, 86}, {388.6, 283, 144, 86}, {187, 154.8, 144, 86}, {388.6, 154.8, 144, 86}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto areas = MediaDVDCommon::getDVDMenuHotAreaFromRect(c.tv == 1 ? pal : ntsc, c.frames,
                                                                 c.tv, 0, c.aspect, c.pos, kButton);
    ASSERT_TRUE(areas.has_value());
    expectRects(rects(*areas, "frames"), c.expectedFrames);
    if (!c.expectedButtons.empty()) expectRects(rects(*areas, "btns"), c.expectedButtons);
    EXPECT_FALSE(areas->contains(QStringLiteral("texts")));
  }
  // Another television standard gets no correction: the page's origin is
  // not added either.
  const auto other =
      MediaDVDCommon::getDVDMenuHotAreaFromRect(QRectF(100, 100, 720, 480), 1, 2, 0, 0, 0, kButton);
  ASSERT_TRUE(other.has_value());
  expectRects(rects(*other, "frames"), {{288, 192, 144, 96}});
}

// Whole-number factors: 450 × 300 to 720 × 480 scales by 1 and 1; button
// heights move by the aspect's and standard's factor; 16:9 frames lose a
// tenth of their height; the texts are left alone.
TEST(MenuGeometry, RescalingUsesWholeFactors) {
  const QString frame = MediaDVDCommon::stringFromRect(QRectF(202, 232, 120, 90));
  const QString button = MediaDVDCommon::stringFromRect(QRectF(450, 60, 50, 50));
  const QString text = MediaDVDCommon::stringFromRect(QRectF(1.5, 2.5, 3, 4));
  struct Case {
    int tv, aspect;
    QRectF source, dest;
    QRectF frame, button;
  } const cases[] = {
      {0, 0, {0, 0, 450, 300}, {0, 0, 720, 480}, {202, 232, 120, 81}, {450, 156, 50, 50}},
      {1, 0, {0, 0, 450, 300}, {0, 0, 720, 480}, {202, 232, 120, 81}, {450, 330, 50, 50}},
      {0, 1, {0, 0, 450, 300}, {0, 0, 720, 480}, {202, 232, 120, 90}, {450, 48, 50, 50}},
      {1, 1, {0, 0, 450, 300}, {0, 0, 720, 480}, {202, 232, 120, 90}, {450, 84, 50, 50}},
      {2, 1, {0, 0, 450, 300}, {0, 0, 720, 480}, {202, 232, 120, 90}, {450, 60, 50, 50}},
      // Twice the size: factors 2 and 2 (and 1.9 for 16:9 frame heights).
      {0, 0, {0, 0, 360, 240}, {0, 0, 720, 480}, {404, 464, 240, 171}, {900, 156, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tv " << c.tv << " aspect " << c.aspect);
    QVariantMap dic{{"frames", QStringList{frame}},
                    {"btns", QStringList{button, button}},
                    {"texts", QStringList{text}}};
    MediaDVDCommon::convertSourceRectDic(dic, c.tv, c.aspect, c.source, c.dest);
    expectRects(rects(dic, "frames"), {c.frame});
    expectRects(rects(dic, "btns"), {c.button, c.button});
    EXPECT_EQ(dic.value("texts").toStringList(), QStringList{text});
  }
}

// A page's elements: every frame and title, and always three buttons, a
// missing previous or next button as the zero rectangle.
TEST(MenuGeometry, ElementsOfAPage) {
  auto page = std::make_shared<MenuPage>(QStringLiteral("grid"), 0);
  page->addFrameWithItem(QVariant::fromValue(quintptr(1)));
  page->addFrameWithItem(QVariant::fromValue(quintptr(2)));
  page->addTitle(QVariantMap{{"menu_title", QStringLiteral("Holiday")},
                             {"menu_titleRect", QRectF(200, 300, 500, 50)}});
  page->setMenuPageType(3);  // the only page: play alone
  const QVariantMap only = MediaDVDCommon::getElementsRectWithPage(page);
  expectRects(rects(only, "frames"), {{202, 170, 120, 90}, {427, 170, 120, 90}});
  expectRects(rects(only, "texts"), {{200, 300, 500, 50}});
  EXPECT_EQ(only.value("btns").toStringList(),
            (QStringList{"{{450, 60}, {50, 50}}", "{{0, 0}, {0, 0}}", "{{0, 0}, {0, 0}}"}));
  page->setMenuPageType(1);  // a middle page: play, previous, next
  EXPECT_EQ(
      MediaDVDCommon::getElementsRectWithPage(page).value("btns").toStringList(),
      (QStringList{"{{450, 60}, {50, 50}}", "{{510, 60}, {50, 50}}", "{{570, 60}, {50, 50}}"}));
  const QVariantMap none = MediaDVDCommon::getElementsRectWithPage(nullptr);
  EXPECT_EQ(none.value("btns").toStringList().size(), 3);
}

TEST(MenuGeometry, MaskInset) {
  // 100 × 80 with a clear border of 10 (left and right) and 5 (top and
  // bottom): 20 clear and 80 opaque across, 10 clear and 70 opaque down.
  QImage mask(100, 80, QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.fillRect(QRect(10, 5, 80, 70), QColor(255, 255, 255, 1));
  }
  EXPECT_EQ(MediaDVDCommon::getInsetRectFromMaskImage(mask), QRectF(10, 5, 80, 70));
  // Odd clear counts halve toward zero.
  QImage odd(7, 5, QImage::Format_ARGB32);
  odd.fill(Qt::transparent);
  odd.setPixel(3, 2, qRgba(0, 0, 0, 255));
  EXPECT_EQ(MediaDVDCommon::getInsetRectFromMaskImage(odd), QRectF(3, 2, 1, 1));
  EXPECT_EQ(MediaDVDCommon::getInsetRectFromMaskImage(QImage()), QRectF());
}

TEST(MenuGeometry, VideoRectangleGrowth) {
  // Factors 2 and 2: the origin's share (20, 10) is added around.
  EXPECT_EQ(MediaDVDCommon::convertRectWithSourceSize(QSizeF(1, 1), QRectF(10, 5, 100, 50),
                                                      QRectF(20, 30, 200, 100)),
            QRectF(2, 22, 240, 110));
  EXPECT_EQ(
      MediaDVDCommon::convertRectWithSourceSize(QSizeF(), QRectF(0, 0, 10, 10), QRectF(5, 6, 7, 8)),
      QRectF(7, 8, 7, 8));
}
