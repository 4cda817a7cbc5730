/*
 * Checks font loading and caching, and the measuring and centred drawing of text. Font tests put
 * files into a temporary resource directory, point the bundle at it through an environment
 * variable and reload the bundle before and after. Text tests take the height of one measured line
 * as their unit, so they do not depend on the metrics of a particular font. The drawing test
 * renders into an image and compares which pixel rows hold ink.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <optional>

#include "AttributedStringCenteredDrawing.h"
#include "Bundle.h"
#include "FontExtension.h"
#include "TestSupport.h"
#include "TextFieldFont.h"

namespace {

TEST(FontExtensionTest, NotoFacesAtTheSizeAsked) {
  const QFont regular = customFontOfSize(13);
  EXPECT_EQ(QFontInfo(regular).family(), QStringLiteral("Noto Sans"));
  EXPECT_EQ(regular.pixelSize(), 13);
  EXPECT_LT(regular.weight(), QFont::DemiBold);
  const QFont bold = customBoldFontOfSize(15.4);
  EXPECT_EQ(QFontInfo(bold).family(), QStringLiteral("Noto Sans"));
  // Fractional sizes are rounded to whole pixels: 15.4 becomes 15. Asking for the bold face by its
  // file name with the same size must give an equal font.
  EXPECT_EQ(bold.pixelSize(), 15);
  EXPECT_GE(bold.weight(), QFont::Bold);
  EXPECT_TRUE(QFontInfo(bold).bold());
  EXPECT_EQ(customTTFFontWithName(QStringLiteral("NotoSans-Bold"), 15.4), bold);
}

TEST(FontExtensionTest, BundleFirstCachedByNameAndSize) {
  const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (!QFile::exists(dejavu)) GTEST_SKIP() << "no DejaVu font to ship";
  QTemporaryDir resources;
  ASSERT_TRUE(resources.isValid());
  {
    testsupport::EnvGuard guard("RAZODEV_RESOURCES");
    qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources.path()));
    // The bundle has to be reloaded after the variable changes to look into the new directory.
    platform::Bundle::main().reload();
    const QString shipped = resources.path() + QStringLiteral("/ShippedFace.ttf");
    ASSERT_TRUE(QFile::copy(dejavu, shipped));
    // A bundle file of a Noto name wins over the system's Noto file.
    ASSERT_TRUE(QFile::copy(dejavu, resources.path() + QStringLiteral("/NotoSans-Regular.ttf")));
    // The size 9.25 is requested nowhere else in these tests. Fonts are cached by name and size,
    // so a size used before could return the system face and hide the bundle's file.
    EXPECT_EQ(QFontInfo(customFontOfSize(9.25)).family(), QStringLiteral("DejaVu Sans"));

    const QFont first = customTTFFontWithName(QStringLiteral("ShippedFace"), 14);
    EXPECT_EQ(QFontInfo(first).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(first.pixelSize(), 14);
    ASSERT_TRUE(QFile::remove(shipped));
    // Same name and size: from the cache, although the file is gone.
    EXPECT_EQ(customTTFFontWithName(QStringLiteral("ShippedFace"), 14), first);
    // Another size is another font: the file is missing now.
    const QFont missing = customTTFFontWithName(QStringLiteral("ShippedFace"), 15);
    // A font that cannot be loaded falls back to the application's family but keeps the size asked
    // for.
    EXPECT_EQ(missing.family(), QApplication::font().family());
    EXPECT_EQ(missing.pixelSize(), 15);
  }
  // Runs after the block, when the guard is gone, so that later tests do not work with the
  // temporary directory.
  platform::Bundle::main().reload();
}

TEST(FontExtensionTest, AFileIsReadOnceForEverySize) {
  const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (!QFile::exists(dejavu)) GTEST_SKIP() << "no DejaVu font to ship";
  QTemporaryDir resources;
  ASSERT_TRUE(resources.isValid());
  {
    testsupport::EnvGuard guard("RAZODEV_RESOURCES");
    qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources.path()));
    platform::Bundle::main().reload();
    const QString shipped = resources.path() + QStringLiteral("/OnceReadFace.ttf");
    ASSERT_TRUE(QFile::copy(dejavu, shipped));
    EXPECT_EQ(QFontInfo(customTTFFontWithName(QStringLiteral("OnceReadFace"), 14)).family(),
              QStringLiteral("DejaVu Sans"));
    // The file now holds no font: a new size still gets the face read before.
    ASSERT_TRUE(QFile::remove(shipped));
    // A file stays at the path, so the name can still be found, unlike in the test above where the
    // removed file led to the fallback. Since its content is no font, the DejaVu face at size 22
    // can only come from the earlier read.
    ASSERT_TRUE(testsupport::writeFile(shipped, "not a font"));
    const QFont other = customTTFFontWithName(QStringLiteral("OnceReadFace"), 22);
    EXPECT_EQ(QFontInfo(other).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(other.pixelSize(), 22);
  }
  platform::Bundle::main().reload();
}

TEST(FontExtensionTest, MissingFilesAndOddSizesGiveTheApplicationFont) {
  const QFont missing = customFontWithName(QStringLiteral("NoSuchFace"), QStringLiteral("ttf"), 11);
  EXPECT_EQ(missing.family(), QApplication::font().family());
  EXPECT_EQ(missing.pixelSize(), 11);
  // Zero, negative and NaN sizes leave the application font's own size. Both units are compared
  // because a QFont reports -1 for the one it was not set in.
  for (qreal size : {0.0, -4.0, qQNaN()}) {
    const QFont f = customFontOfSize(size);
    EXPECT_EQ(f.pixelSize(), QApplication::font().pixelSize());
    EXPECT_EQ(f.pointSizeF(), QApplication::font().pointSizeF());
  }
}

TEST(TextFieldFontTest, SystemFontOfSize) {
  QLabel field;
  systemFontOfSize(&field, 17);
  EXPECT_EQ(field.font().pixelSize(), 17);
  EXPECT_EQ(field.font().family(), QApplication::font().family());
  systemFontOfSize(&field, -3);
  EXPECT_EQ(field.font().pointSizeF(), QApplication::font().pointSizeF());
  // A null field is accepted; the check is simply that the call returns.
  systemFontOfSize(nullptr, 12);
}

TEST(TextMeasureTest, EmptyLinesAndTrailingBreaks) {
  const QFont font = customFontOfSize(14);
  const qreal line = heightForWidth(QStringLiteral("Abc"), font, 500);
  // Guards the comparisons below: with a line height of 0, expecting 2 * line would prove nothing.
  ASSERT_GT(line, 10);
  const qreal abcWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Abc"));

  EXPECT_EQ(sizeForWidth(QString(), font, 500, 500), QSizeF(0, 0));
  EXPECT_EQ(heightForWidth(QString(), font, 500), 0);
  EXPECT_EQ(widthForHeight(QString(), font, 500), 0);
  // The empty line after a final break does not count.
  EXPECT_DOUBLE_EQ(heightForWidth(QStringLiteral("Abc\n"), font, 500), line);
  EXPECT_DOUBLE_EQ(heightForWidth(QStringLiteral("Abc\nAbc"), font, 500), 2 * line);
  // Two breaks make three lines, of which only the last empty one is dropped, so the height is two
  // lines. A lone break likewise counts as one line.
  EXPECT_DOUBLE_EQ(heightForWidth(QStringLiteral("Abc\n\n"), font, 500), 2 * line);
  EXPECT_DOUBLE_EQ(heightForWidth(QStringLiteral("\n"), font, 500), line);
  EXPECT_NEAR(widthForHeight(QStringLiteral("Abc\n"), font, 500), abcWidth, 0.5);
  // A rich document keeps the same rule.
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setPlainText(QStringLiteral("Abc\n"));
  EXPECT_DOUBLE_EQ(heightForWidth(doc, 500), line);
}

TEST(TextMeasureTest, WrapsAtTheWidthAndStopsAtTheHeight) {
  const QFont font = customFontOfSize(14);
  const QString words = QStringLiteral("one two three four five six seven eight nine ten");
  const qreal line = heightForWidth(QStringLiteral("one"), font, 500);
  const qreal full = QFontMetricsF(font).horizontalAdvance(words);
  // Unlimited width: one line as wide as the text.
  EXPECT_NEAR(widthForHeight(words, font, 100), full, 0.5);
  EXPECT_DOUBLE_EQ(heightForWidth(words, font, kUnlimitedTextExtent), line);
  // A narrow box wraps into several lines, none wider than the box.
  const QSizeF narrow = sizeForWidth(words, font, full / 3, kUnlimitedTextExtent);
  EXPECT_LE(narrow.width(), full / 3);
  EXPECT_GE(narrow.height(), 3 * line);
  // Only the lines that fit the box's height count.
  EXPECT_DOUBLE_EQ(sizeForWidth(words, font, full / 3, line * 1.5).height(), line);
  EXPECT_EQ(sizeForWidth(words, font, full / 3, line * 0.5), QSizeF(0, 0));
  EXPECT_EQ(sizeForWidth(words, font, -10, 100), QSizeF(0, 0));
  EXPECT_EQ(sizeForWidth(words, font, 100, qQNaN()), QSizeF(0, 0));

  AttributedString regular{words, {}};
  regular.attributes.font = font;
  AttributedString bold = regular;
  bold.attributes.font = customBoldFontOfSize(14);
  // An attributed string carries its font in its attributes, so the same text must measure the
  // same as with the font passed separately, and wider in bold.
  EXPECT_NEAR(widthForHeight(regular, 100), full, 0.5);
  EXPECT_GT(widthForHeight(bold, 100), widthForHeight(regular, 100));
}

// Rows holding dark pixels: first and last.
std::optional<std::pair<int, int>> inkRows(const QImage& img) {
  int first = -1, last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        if (first < 0) first = y;
        last = y;
        // One dark pixel settles the row, so the scan goes on with the next one.
        break;
      }
  if (first < 0) return std::nullopt;
  return std::make_pair(first, last);
}

QImage drawn(const QString& text, const QFont& font, const QRectF& rect) {
  QImage img(240, 120, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  drawCenteredVerticallyInRect(text, font, &p, rect);
  return img;
}

TEST(TextMeasureTest, DrawsTheTextBlockCentredVertically) {
  const QFont font = customFontOfSize(20);
  const QString text = QStringLiteral("Hxy");
  const qreal t = heightForWidth(text, font, 200);
  // The rectangle is exactly as high as the text, so there is no spare space and the ink rows
  // serve as the reference position.
  const auto atTop = inkRows(drawn(text, font, QRectF(10, 0, 200, t)));
  ASSERT_TRUE(atTop);
  const auto centred = inkRows(drawn(text, font, QRectF(10, 10, 200, 100)));
  ASSERT_TRUE(centred);
  // The rectangle's top plus half the spare height: were t 28, the text would move down by 10 +
  // (100 - 28) / 2 = 46. The tolerance of 1 allows for rounding to whole pixels.
  const qreal shift = 10 + (100 - t) / 2;
  EXPECT_NEAR(centred->first, atTop->first + shift, 1);
  EXPECT_NEAR(centred->second, atTop->second + shift, 1);
  // A trailing break does not move the text.
  EXPECT_EQ(inkRows(drawn(text + QLatin1Char('\n'), font, QRectF(10, 10, 200, 100))), centred);
  // No line fits: nothing is drawn.
  EXPECT_FALSE(inkRows(drawn(text, font, QRectF(10, 10, 200, t / 2))));
  EXPECT_FALSE(inkRows(drawn(QString(), font, QRectF(10, 10, 200, 100))));
}

}  // namespace
