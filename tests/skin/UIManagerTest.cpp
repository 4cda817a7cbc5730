/*
 * Exercises the cutting of images into parts, the registration and lookup of slice atlases, and
 * the passing of a style's values to a hover button. The crop tests compare rectangles first, then
 * pixels of images whose colours encode their position, with y counted from the bottom. The
 * registry tests write small atlases to a temporary folder, register them through a path callback
 * and read them back through the accessors. That registration is shared state, so the
 * application's atlases are registered again before the test ends. The theme tests check which
 * button values a style replaces and which it leaves.
 */
#include "HoverTestAtlas.h"
#include "MGHoverButton.h"
#include "SlicesManager.h"
#include "UIManager.h"

#include "Bundle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <vector>

using hovertest::near;

namespace {

// --- crop geometry ---------------------------------------------------------

struct ThreeCase {
  int w, h;
  // Widths of the left, centre and right parts; a right width of 0 means that the right part takes
  // what remains.
  unsigned l, c, r;
  QVector<QRect> rects;
};

TEST(UIManagerCrop, ThreePartRectangles) {
  // With no right width, 20 - 4 - 1 leaves 15 for the right part. With 6, it starts at 20 - 6 =
  // 14. In the last row the centre uses up the whole width, and the empty side parts still keep
  // their place, at x 0 and x 8.
  const std::vector<ThreeCase> cases = {
      {20, 10, 4, 1, 0, {QRect(0, 0, 4, 10), QRect(4, 0, 1, 10), QRect(5, 0, 15, 10)}},
      // A right cap: the last R points; x 5..13 lie in no part.
      {20, 10, 4, 1, 6, {QRect(0, 0, 4, 10), QRect(4, 0, 1, 10), QRect(14, 0, 6, 10)}},
      {8, 3, 0, 8, 0, {QRect(0, 0, 0, 3), QRect(0, 0, 8, 3), QRect(8, 0, 0, 3)}},
  };
  for (const ThreeCase& c : cases)
    EXPECT_EQ(UIManager::threePartRects(c.w, c.h, c.l, c.c, c.r), c.rects) << c.w << "x" << c.h << " " << c.l;
}

TEST(UIManagerCrop, NinePartRectangles) {
  // 10 x 10, L = 3, T = 2: top row 2 high at y 8, middle row 1 high at y 7,
  // bottom row 7 high at y 0; columns 3, 1 and 6 wide.
  const QVector<QRect> r = UIManager::ninePartRects(10, 10, 3, 2);
  ASSERT_EQ(r.size(), 9);
  // Parts run left to right and from the top row down, so y falls from 8 to 0 along the list. The
  // centre part is one pixel; the last column and the bottom row take the rest, 10 - 3 - 1 = 6 and
  // 10 - 2 - 1 = 7.
  const QVector<QRect> expected = {
      QRect(0, 8, 3, 2), QRect(3, 8, 1, 2), QRect(4, 8, 6, 2),
      QRect(0, 7, 3, 1), QRect(3, 7, 1, 1), QRect(4, 7, 6, 1),
      QRect(0, 0, 3, 7), QRect(3, 0, 1, 7), QRect(4, 0, 6, 7),
  };
  EXPECT_EQ(r, expected);
}

// An image whose every pixel tells where it came from: red = x, green = row
// counted from the BOTTOM.
QImage coordinateImage(int w, int h) {
  // Each step is worth 10 in a colour channel, so neither side may exceed 26 pixels or the value
  // passes 255. The widest image used here is 24, giving 230.
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor(x * 10, (h - 1 - y) * 10, 0));
  return img;
}

// The pixel at (x, y) of an image, y counted from the bottom.
QColor pixelFromBottom(const QImage& img, int x, int y) { return img.pixelColor(x, img.height() - 1 - y); }

TEST(UIManagerCrop, RectangleIsCutWithBottomLeftOrigin) {
  const QImage src = coordinateImage(20, 10);
  // In Qt's top-down rows this rectangle starts at row 10 - 2 - 3 = 5. Its bottom-left pixel is
  // (5, 2) of the source, so its colour is (50, 20, 0).
  const QImage part = UIManager::cropImageFromRect(src, QRect(5, 2, 4, 3));
  ASSERT_FALSE(part.isNull());
  EXPECT_EQ(part.size(), QSize(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixelFromBottom(part, x, y), QColor((5 + x) * 10, (2 + y) * 10, 0)) << x << "," << y;

  // A null source or a rectangle without area gives a null image.
  EXPECT_TRUE(UIManager::cropImageFromRect(QImage(), QRect(0, 0, 2, 2)).isNull());
  EXPECT_TRUE(UIManager::cropImageFromRect(src, QRect(0, 0, 0, 4)).isNull());
  // Parts outside the image are transparent, not garbage.
  const QImage over = UIManager::cropImageFromRect(src, QRect(18, 0, 4, 1));
  ASSERT_EQ(over.size(), QSize(4, 1));
  // The rectangle covers columns 18 to 21 of an image that ends at 19. Column 1 of the part is
  // therefore the last real one, red 190, and column 2 is already outside.
  EXPECT_EQ(over.pixelColor(1, 0), QColor(190, 0, 0));
  EXPECT_EQ(over.pixelColor(2, 0).alpha(), 0);
}

TEST(UIManagerCrop, ThreeAndNinePartImages) {
  const QImage src = coordinateImage(20, 10);
  const QVector<QImage> three = UIManager::cropThreePartImages(src, 4, 1, 6);
  ASSERT_EQ(three.size(), 3);
  EXPECT_EQ(three[0].size(), QSize(4, 10));
  EXPECT_EQ(three[1].size(), QSize(1, 10));
  EXPECT_EQ(three[2].size(), QSize(6, 10));
  EXPECT_EQ(pixelFromBottom(three[1], 0, 0), QColor(40, 0, 0));
  // The right part starts at 20 - 6 = 14, and row 9 from the bottom is the top one, hence red 140
  // and green 90.
  EXPECT_EQ(pixelFromBottom(three[2], 0, 9), QColor(140, 90, 0));
  // Without the last argument the right part gets the remainder, 20 - 4 - 1 = 15.
  EXPECT_EQ(UIManager::cropThreePartImages(src, 4, 1)[2].width(), 15);
  // A null source gives no parts at all, unlike caps that are too large, which still give nine
  // entries.
  EXPECT_TRUE(UIManager::cropThreePartImages(QImage(), 1, 1, 1).isEmpty());

  const QImage sq = coordinateImage(10, 10);
  const QVector<QImage> nine = UIManager::cropNinePartImages(sq, 3, 2);
  ASSERT_EQ(nine.size(), 9);
  EXPECT_EQ(nine[0].size(), QSize(3, 2));
  EXPECT_EQ(nine[4].size(), QSize(1, 1));
  EXPECT_EQ(nine[8].size(), QSize(6, 7));
  EXPECT_EQ(pixelFromBottom(nine[0], 0, 0), QColor(0, 80, 0));   // top-left starts at y 8
  EXPECT_EQ(nine[4].pixelColor(0, 0), QColor(30, 70, 0));       // the centre pixel (3, 7)
  EXPECT_EQ(pixelFromBottom(nine[8], 5, 6), QColor(90, 60, 0));  // bottom-right's top-right
  EXPECT_TRUE(UIManager::cropNinePartImages(QImage(), 1, 1).isEmpty());
  // Caps that do not fit give empty parts, never a crash.
  const QVector<QImage> tooBig = UIManager::cropNinePartImages(sq, 40, 40);
  ASSERT_EQ(tooBig.size(), 9);
  // The last part is what the caps leave, 10 - 40 - 1 = -31 each way, so there is nothing to cut.
  EXPECT_TRUE(tooBig[8].isNull());
}

TEST(UIManagerCrop, HighResolutionImageIsCutInPoints) {
  QImage src = coordinateImage(24, 12);
  // 24 x 12 pixels at ratio 2 are 12 x 6 points. The rectangle below is in points, so it covers 6
  // x 4 pixels starting at pixel (4, 2) from the bottom left, whose colour is (40, 20, 0).
  src.setDevicePixelRatio(2);
  const QImage part = UIManager::cropImageFromRect(src, QRect(2, 1, 3, 2));
  EXPECT_EQ(part.devicePixelRatio(), 2);
  EXPECT_EQ(part.size(), QSize(6, 4));
  EXPECT_EQ(pixelFromBottom(part, 0, 0), QColor(40, 20, 0));
}

// --- registration and lookup ----------------------------------------------

TEST(UIManagerRegistry, AtlasTableInOrder) {
  const QStringList& names = UIManager::atlasNames();
  ASSERT_EQ(names.size(), 17);
  EXPECT_EQ(names.first(), QStringLiteral("MainSlice"));
  // The lookup test below relies on this position when it compares a FormatIcons slice with
  // colours[3].
  EXPECT_EQ(names.at(3), QStringLiteral("FormatIcons"));
  EXPECT_EQ(names.at(13), QStringLiteral("convertSpeedUp"));
  EXPECT_EQ(names.last(), QStringLiteral("BurnAnimation"));
}

TEST(UIManagerRegistry, RegistersFoundAtlasesAndAccessorsPairByTable) {
  UIManager::ensureRegistered();
  QTemporaryDir dir;
  using hovertest::SolidSlice;
  // Every atlas of the table holds a slice "probe" of its own colour, except
  // "Animation3", whose description is missing.
  std::vector<QColor> colours;
  for (int i = 0; i < UIManager::atlasNames().size(); ++i) {
    const QString atlas = UIManager::atlasNames().at(i);
    // Added before the skip below, so that a colour's index stays equal to its atlas's index in
    // the table. Index 3 gives (40, 225, 15), and the last one, 16, gives (170, 95, 80), still
    // within range.
    colours.push_back(QColor(10 + i * 10, 255 - i * 10, i * 5));
    if (atlas == QStringLiteral("Animation3")) continue;
    ASSERT_FALSE(hovertest::writeAtlas(dir.path(), atlas, {SolidSlice{QStringLiteral("probe"), colours.back(), 4, 4}})
                     .isEmpty());
  }
  QStringList asked;
  // The callback is asked once for each name, in table order. A null path means not found and is
  // left out of the result, so 17 names give 16 paths.
  const QStringList handed = UIManager::registerAtlases([&](const QString& atlas) {
    asked.append(atlas);
    const QString path = dir.path() + QLatin1Char('/') + atlas + QStringLiteral(".xml");
    return QFile::exists(path) ? path : QString();
  });
  EXPECT_EQ(asked, UIManager::atlasNames());
  EXPECT_EQ(handed.size(), 16);
  EXPECT_TRUE(handed.last().endsWith(QStringLiteral("BurnAnimation.xml")));

  using Accessor = QImage (*)(const QString&);
  // Written out by hand because accessor and atlas names do not always match: the turbo mode
  // accessor reads downloadSpeedUp, and the speed-up one convertSpeedUp.
  const std::vector<std::pair<QString, Accessor>> table = {
      {QStringLiteral("MainSlice"), &UIManager::sliceNamedInMain},
      {QStringLiteral("window"), &UIManager::sliceNamedInWindow},
      {QStringLiteral("illustration"), &UIManager::sliceNamedInIllustration},
      {QStringLiteral("DeviceSlice"), &UIManager::sliceNamedInDevice},
      {QStringLiteral("ToolboxSlice"), &UIManager::sliceNamedInToolbox},
      {QStringLiteral("RestoreSlice"), &UIManager::sliceNamedInRestore},
      {QStringLiteral("DeviseThumbnail"), &UIManager::sliceNamedInDeviceThumbnail},
      {QStringLiteral("Animation"), &UIManager::sliceNamedInAnimation},
      {QStringLiteral("Animation2"), &UIManager::sliceNamedInAnimation2},
      {QStringLiteral("Animation4"), &UIManager::sliceNamedInAnimation4},
      {QStringLiteral("Animation5"), &UIManager::sliceNamedInAnimation5},
      {QStringLiteral("convertSpeedUp"), &UIManager::sliceNamedInSpeedUpAnimation},
      {QStringLiteral("downloadSpeedUp"), &UIManager::sliceNamedInTurboModeAnimation},
      {QStringLiteral("Guidancemap"), &UIManager::sliceNamedInGuideMap},
      {QStringLiteral("BurnAnimation"), &UIManager::sliceNamedInBurnAnimation},
  };
  for (const auto& [atlas, accessor] : table) {
    const QImage img = accessor(QStringLiteral("probe"));
    ASSERT_FALSE(img.isNull()) << atlas.toStdString();
    // Compared in points, so that the check does not depend on the image's pixel ratio.
    EXPECT_EQ(img.deviceIndependentSize(), QSizeF(4, 4));
    const int i = int(UIManager::atlasNames().indexOf(atlas));
    EXPECT_TRUE(near(img.pixelColor(1, 1), colours[size_t(i)])) << atlas.toStdString();
  }
  const QImage formatIcon = UIManager::sliceNamed(QStringLiteral("probe"), QStringLiteral("FormatIcons"));
  ASSERT_FALSE(formatIcon.isNull());
  EXPECT_TRUE(near(formatIcon.pixelColor(0, 0), colours[3]));

  // No fallback to another atlas, no default image.
  EXPECT_TRUE(UIManager::sliceNamedInMain(QStringLiteral("no-such-slice")).isNull());
  EXPECT_TRUE(UIManager::sliceNamed(QStringLiteral("probe"), QStringLiteral("no-such-atlas")).isNull());
  EXPECT_TRUE(UIManager::sliceNamed(QString(), QStringLiteral("MainSlice")).isNull());

  // Put the application's own atlases back for whatever runs next.
  UIManager::registerAtlases([](const QString& atlas) {
    return platform::Bundle::main().pathForResource(atlas, QStringLiteral("xml"));
  });
}

TEST(UIManagerRegistry, FirstUseFromManyThreadsIsSafe) {
  // Fetched once before the threads start; they share it by reference and only read it.
  const QString atlas = hovertest::hoverAtlas();
  std::atomic<int> found{0};
  std::vector<QThread*> threads;
  for (int i = 0; i < 8; ++i) {
    threads.push_back(QThread::create([&] {
      for (int k = 0; k < 50; ++k)
        if (!UIManager::sliceNamed(QStringLiteral("n"), atlas).isNull()) ++found;
    }));
    threads.back()->start();
  }
  for (QThread* t : threads) {
    // The thread must have finished before it is deleted, and the lambda uses locals of this test
    // by reference.
    t->wait();
    delete t;
  }
  // 8 threads with 50 lookups each: a single null image makes the count fall short.
  EXPECT_EQ(found.load(), 400);
}

// --- styles applied to a hover button -----------------------------------

TEST(UIManagerTheme, StyleIsAppliedInFull) {
  MGHoverButton button;
  // Set away from 0 so that the check below shows the style's value really replaced it.
  button.setDrawMode(1);
  UIStylePtr style = UIStyle::styleWithSlice(QStringLiteral("a, b ,c,d"), QStringLiteral("Go"), QStringLiteral("Tip"));
  style->setTextColor(QColor(9, 8, 7));
  UIManager::setupHoverButtonTheme(&button, QStringLiteral("window"), style);
  EXPECT_EQ(button.normalSliceName(), QStringLiteral("a"));
  EXPECT_EQ(button.hoverSliceName(), QStringLiteral("b"));
  EXPECT_EQ(button.downSliceName(), QStringLiteral("c"));
  EXPECT_EQ(button.disableSliceName(), QStringLiteral("d"));
  EXPECT_EQ(button.imageName(), QStringLiteral("window"));
  EXPECT_EQ(button.drawMode(), 0);  // the style's draw mode, 0 from the string constructor
  EXPECT_EQ(button.title(), QStringLiteral("Go"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Tip"));
  EXPECT_EQ(button.cell()->normalColor(), QColor(9, 8, 7));
}

TEST(UIManagerTheme, MissingPartsLeaveTheButtonAlone) {
  MGHoverButton button;
  button.setTitle(QStringLiteral("Keep"));
  button.setToolTip(QStringLiteral("Old tip"));
  button.setTextColor(QColor(1, 2, 3));
  button.setNormalSliceName(QStringLiteral("old"));

  // A null style and a null button are both accepted and change nothing; draw mode 1 is the
  // button's own starting value.
  UIManager::setupHoverButtonTheme(&button, QStringLiteral("window"), UIStylePtr());
  UIManager::setupHoverButtonTheme(nullptr, QStringLiteral("window"), UIStyle::styleWithSlice(QStringLiteral("x")));
  EXPECT_EQ(button.normalSliceName(), QStringLiteral("old"));
  EXPECT_EQ(button.drawMode(), 1);

  // Only slice names are given, so title, tool tip and text colour count as missing and the button
  // keeps its own. The third name is absent too, and the down state falls back to the first, n1.
  UIStylePtr style = UIStyle::styleWithSlice(QStringLiteral("n1,h1"));
  style->setDrawMode(2);
  UIManager::setupHoverButtonThemeInMain(&button, style);
  EXPECT_EQ(button.title(), QStringLiteral("Keep"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Old tip"));
  EXPECT_EQ(button.cell()->normalColor(), QColor(1, 2, 3));
  EXPECT_EQ(button.textColor(), QColor(1, 2, 3));
  EXPECT_EQ(button.imageName(), QStringLiteral("MainSlice"));
  EXPECT_EQ(button.drawMode(), 2);
  EXPECT_EQ(button.downSliceName(), QStringLiteral("n1"));

  // The string forms give an empty tool tip (which replaces the old one).
  UIManager::setupHoverButtonThemeInWindow(&button, QStringLiteral("w1,w2,w3,w4"));
  EXPECT_EQ(button.imageName(), QStringLiteral("window"));
  EXPECT_EQ(button.disableSliceName(), QStringLiteral("w4"));
  EXPECT_EQ(button.toolTip(), QString());
  // The style built from the string carries draw mode 0, which replaces the 2 set through the
  // previous style.
  EXPECT_EQ(button.drawMode(), 0);
  UIManager::setupHoverButtonThemeInMain(&button, QStringLiteral("m1"));
  EXPECT_EQ(button.imageName(), QStringLiteral("MainSlice"));
  EXPECT_EQ(button.hoverSliceName(), QStringLiteral("m1"));

  // An empty slice array sets null names.
  UIManager::setupHoverButtonTheme(&button, QStringLiteral("window"), UIStyle::styleWithSliceArray({}));
  // Unlike a null style, a style without names is still applied: the names left from the last
  // call, m1, are cleared.
  EXPECT_TRUE(button.normalSliceName().isNull());
  EXPECT_TRUE(button.disableSliceName().isNull());
}

}  // namespace
