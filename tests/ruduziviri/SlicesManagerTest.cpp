/*
 * Exercises the shared slice registry end to end with small atlases written to disk: a description
 * is registered, slices are looked up by slice and atlas name, and probe pixels show which bitmap
 * and which part was cut. The registry is one object for the whole process, so the fixture empties
 * it around each test and keeps the files in a temporary folder of its own. Later tests change
 * files between registration and first use, feed in malformed or slow descriptions, and run
 * lookups while the atlas is being replaced. Most expected colours and sizes come from the layout
 * drawn by paintAtlas, where 1x and 2x use different colours for red, green and blue parts.
 */
#include "SlicesManager.h"

#include "HostileXml.h"
#include "SliceTestAtlas.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace slicetest;

namespace {

// Works on the process-wide registry, not on a fresh object, so whatever a test registers stays
// visible to later tests until it is removed.
class SlicesManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test writes its atlases to an
    // invalid folder.
    ASSERT_TRUE(dir.isValid());
    SlicesManager::defaultManager()->removeAllAtlases();
  }
  // Runs before the fixture's members are destroyed, so the registry lets go of the atlases while
  // their files still exist.
  void TearDown() override { SlicesManager::defaultManager()->removeAllAtlases(); }
  SlicesManager* sm() { return SlicesManager::defaultManager(); }
  // Removed with its contents when the fixture is destroyed. gtest builds a new fixture for each
  // test, so file names such as Demo can be reused between tests.
  QTemporaryDir dir;
};

TEST_F(SlicesManagerTest, SharedInstanceIsStable) {
  EXPECT_EQ(SlicesManager::defaultManager(), SlicesManager::defaultManager());
}

TEST_F(SlicesManagerTest, RegistersAGoodAtlasAndCutsSlices) {
  const QString path = writeAtlas(dir.path(), "Demo");
  ASSERT_TRUE(sm()->addConfigFile(path));
  // The description gives no atlas name of its own; the atlas is known by the file's base name, so
  // Demo.xml becomes "Demo".
  EXPECT_TRUE(sm()->hasAtlas("Demo"));
  EXPECT_EQ(sm()->atlasNames(), QStringList{"Demo"});
  // Names come back in the order of the description, not sorted, so this list must follow
  // atlasXml.
  EXPECT_EQ(sm()->sliceNames("Demo"), (QStringList{"bar", "box", "tb", "half"}));

  const auto info = sm()->sliceInfo("bar", "Demo");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->rect, QRect(0, 0, 12, 8));
  EXPECT_TRUE(info->hasCaps);
  // QMargins takes left, top, right, bottom. The description gives only capLeft and capRight, and
  // the two absent caps count as 0.
  EXPECT_EQ(info->caps, QMargins(3, 0, 3, 0));
  const auto tb = sm()->sliceInfo("tb", "Demo");
  ASSERT_TRUE(tb.has_value());
  // Without any cap attribute the slice is marked as having no caps, and the margins stay at zero.
  EXPECT_FALSE(tb->hasCaps);
  EXPECT_EQ(tb->caps, QMargins());

  const QImage bar = sm()->sliceNamed("bar", "Demo", 1);
  ASSERT_FALSE(bar.isNull());
  EXPECT_EQ(bar.deviceIndependentSize(), QSizeF(12, 8));
  EXPECT_EQ(bar.devicePixelRatio(), 1.0);
  // One probe in each third of the bar: red covers x 0 to 2, green 3 to 8 and blue 9 to 11. The
  // last probe is also the bottom right corner, so a cut that is shifted or too small shows up.
  EXPECT_EQ(px(bar, 0, 0), kRed);
  EXPECT_EQ(px(bar, 5, 4), kGreen);
  EXPECT_EQ(px(bar, 11, 7), kBlue);
  // The slice is its own rectangle only: the box next to it is not in it.
  EXPECT_EQ(bar.width(), 12);
}

TEST_F(SlicesManagerTest, ScalePicksTheBitmap) {
  ASSERT_TRUE(sm()->addConfigFile(writeAtlas(dir.path(), "Demo")));
  const QImage big = sm()->sliceNamed("box", "Demo", 2);
  ASSERT_FALSE(big.isNull());
  EXPECT_EQ(big.devicePixelRatio(), 2.0);
  // The description gives the box as 9 x 9 points; cut from the 2x bitmap that is 18 x 18 pixels,
  // while the size in points stays 9 x 9.
  EXPECT_EQ(big.size(), QSize(18, 18));
  EXPECT_EQ(big.deviceIndependentSize(), QSizeF(9, 9));
  // Dark red exists only in the 2x bitmap, so this proves the source. Yellow and grey are the same
  // in both bitmaps; those two probes check only the position, at the far corner and the centre.
  EXPECT_EQ(px(big, 0, 0), kDarkRed);
  EXPECT_EQ(px(big, 17, 17), kYellow);
  EXPECT_EQ(px(big, 8, 8), kGrey);

  // Above 2 there is no larger bitmap to choose, so the 2x one is used and the image reports ratio
  // 2, not the 3 that was asked for.
  const QImage three = sm()->sliceNamed("box", "Demo", 3);
  EXPECT_EQ(three.devicePixelRatio(), 2.0);
  // A scale slightly above 1 still takes the 1x bitmap, as both the ratio and the bright red show.
  const QImage small = sm()->sliceNamed("box", "Demo", 1.25);
  EXPECT_EQ(small.devicePixelRatio(), 1.0);
  EXPECT_EQ(px(small, 0, 0), kRed);
  // The offscreen screen has scale 1: 0 means "the screens' highest".
  EXPECT_EQ(sm()->sliceNamed("box", "Demo", 0).devicePixelRatio(), 1.0);
}

TEST_F(SlicesManagerTest, AtlasWithoutOrWithWrong2xBitmapFallsBackTo1x) {
  ASSERT_TRUE(sm()->addConfigFile(writeAtlas(dir.path() + "/a", "One", false)));
  const QImage one = sm()->sliceNamed("bar", "One", 2);
  // The ratio must describe the bitmap really used, not the scale asked for; otherwise the slice
  // would be drawn at half its size.
  EXPECT_EQ(one.devicePixelRatio(), 1.0);
  EXPECT_EQ(px(one, 0, 0), kRed);

  // A 2x bitmap that is not twice the 1x size is ignored.
  const QString d = dir.path() + "/b";
  writeAtlas(d, "Odd");
  // Overwrites the good 2x file before registration. At scale 3 the bitmap is 192 x 96, where
  // twice the 1x size would be 128 x 64.
  paintAtlas(3, true).save(d + "/Odd@2x.png");
  ASSERT_TRUE(sm()->addConfigFile(d + "/Odd.xml"));
  EXPECT_EQ(sm()->sliceNamed("bar", "Odd", 2).devicePixelRatio(), 1.0);

  // A 2x bitmap named but missing is ignored as well.
  const QString m = dir.path() + "/c";
  writeAtlas(m, "Gone");
  QFile::remove(m + "/Gone@2x.png");
  ASSERT_TRUE(sm()->addConfigFile(m + "/Gone.xml"));
  // The bright red of the 1x bitmap shows the fallback; the 2x bitmap would have given dark red.
  EXPECT_EQ(px(sm()->sliceNamed("bar", "Gone", 2), 0, 0), kRed);
}

TEST_F(SlicesManagerTest, UnknownNamesAnswerNull) {
  ASSERT_TRUE(sm()->addConfigFile(writeAtlas(dir.path(), "Demo")));
  EXPECT_TRUE(sm()->sliceNamed("nope", "Demo").isNull());
  EXPECT_TRUE(sm()->sliceNamed("bar", "Other").isNull());
  EXPECT_TRUE(sm()->sliceNamed("", "").isNull());
  EXPECT_TRUE(sm()->sliceNamed("BAR", "Demo").isNull());  // names are compared exactly
  // Atlas names are case-sensitive too: "demo" does not find "Demo".
  EXPECT_FALSE(sm()->sliceInfo("bar", "demo").has_value());
  EXPECT_TRUE(sm()->sliceNames("Other").isEmpty());
}

TEST_F(SlicesManagerTest, MissingFilesAreRefused) {
  EXPECT_FALSE(sm()->addConfigFile(QString()));
  EXPECT_FALSE(sm()->addConfigFile(dir.path() + "/none.xml"));
  // Description present, bitmap missing.
  const QString path = writeAtlas(dir.path(), "NoPng");
  // The file goes before registration, so the 1x bitmap is required at that point. A missing 2x
  // bitmap, by contrast, only causes a fallback.
  QFile::remove(dir.path() + "/NoPng.png");
  EXPECT_FALSE(sm()->addConfigFile(path));
  // A bitmap that is not a picture.
  const QString bad = writeAtlas(dir.path() + "/x", "BadPng");
  // Bytes with no picture header are refused at registration already, unlike damage behind a
  // readable header, which shows only when a slice is cut.
  testsupport::writeFile(dir.path() + "/x/BadPng.png", "not a png at all");
  EXPECT_FALSE(sm()->addConfigFile(bad));
  // The refused descriptions must not leave a name behind, even where the XML itself was good.
  EXPECT_TRUE(sm()->atlasNames().isEmpty());
}

// Registration reads only the bitmaps' headers (the program registers every
// atlas at start and draws from few of them); the pixels are decoded when the
// first slice is cut. What is in the file at that moment is what is drawn,
// and a bitmap that cannot be decoded then gives null slices, not a crash.
TEST_F(SlicesManagerTest, PixelsAreDecodedWhenTheFirstSliceIsCut) {
  struct Case {
    const char* label;
    // Runs after registration and before the first lookup. An ASSERT inside it leaves only the
    // lambda, so the loop goes on, though the test is still marked as failed.
    std::function<void(const QString& png)> changeBitmap;
    bool drawn;
    QColor barLeft;  // pixel (0, 0) of "bar" when drawn
  };
  const QColor kMagenta(255, 0, 255);
  const std::vector<Case> cases{
      {"unchanged", [](const QString&) {}, true, kRed},
      {"repainted at the same size",
       [&](const QString& png) {
         // Same 64 x 32 size as at registration, so the new pixels are accepted. Magenta occurs
         // nowhere in the layout and can only come from this file.
         QImage other(64, 32, QImage::Format_ARGB32_Premultiplied);
         other.fill(kMagenta);
         ASSERT_TRUE(other.save(png));
       },
       true, kMagenta},
      {"replaced by a bitmap of another size",
       [&](const QString& png) {
         // The bar's 12 x 8 rectangle would still fit into 32 x 32, yet the slice must be null: a
         // changed bitmap size rules out the whole atlas.
         QImage other(32, 32, QImage::Format_ARGB32_Premultiplied);
         other.fill(kMagenta);
         ASSERT_TRUE(other.save(png));
       },
       false, {}},
      {"cut short after its header",
       [](const QString& png) {
         QByteArray bytes = testsupport::readFile(png);
         ASSERT_GT(bytes.size(), 60);
         // A PNG signature takes 8 bytes and the header chunk 25, so 40 bytes keep the size
         // readable but cut off the pixel data.
         testsupport::writeFile(png, bytes.left(40));
       },
       false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A different name for each case (Lazy0, Lazy1 and so on) gives each its own atlas, with no
    // earlier decoding result in the way.
    const QString name = QStringLiteral("Lazy%1").arg(n++);
    const QString folder = dir.path() + "/" + name;
    // Written without a 2x bitmap, so the 1x file changed next is the only source of pixels.
    ASSERT_TRUE(sm()->addConfigFile(writeAtlas(folder, name, false)));
    c.changeBitmap(folder + "/" + name + ".png");
    const QImage bar = sm()->sliceNamed("bar", name, 1);
    EXPECT_EQ(!bar.isNull(), c.drawn);
    if (c.drawn && !bar.isNull()) {
      EXPECT_EQ(px(bar, 0, 0), c.barLeft);
    }
    // Once decoded (or failed), the atlas answers the same from then on.
    const QImage again = sm()->sliceNamed("tb", name, 1);
    EXPECT_EQ(!again.isNull(), c.drawn);
    // A failed decode does not unregister the atlas: it stays known by name while its slices are
    // null.
    EXPECT_TRUE(sm()->hasAtlas(name));
  }
}

TEST_F(SlicesManagerTest, ReRegistrationReplacesTheAtlas) {
  ASSERT_TRUE(sm()->addConfigFile(writeAtlas(dir.path() + "/first", "Demo")));
  ASSERT_TRUE(sm()->addConfigFile(writeAtlas(dir.path() + "/first", "Other")));
  const QString second = dir.path() + "/second";
  writeAtlas(second, "Demo");
  // Keeps the Demo.png just written and replaces only the description, so the new atlas has a
  // single slice, "only", and names no 2x bitmap.
  testsupport::writeFile(second + "/Demo.xml",
                         "<atlas image=\"Demo.png\"><slice name=\"only\" x=\"1\" y=\"1\" width=\"2\" height=\"2\"/></atlas>");
  ASSERT_TRUE(sm()->addConfigFile(second + "/Demo.xml"));
  // The old slices are gone: a replacement swaps the whole atlas and does not merge the two lists.
  EXPECT_TRUE(sm()->sliceNamed("bar", "Demo").isNull());
  EXPECT_FALSE(sm()->sliceNamed("only", "Demo").isNull());
  EXPECT_FALSE(sm()->sliceNamed("bar", "Other").isNull());
  // Demo was registered first but now comes last, because registering it again moves it to the end
  // of the order.
  EXPECT_EQ(sm()->atlasNames(), (QStringList{"Other", "Demo"}));
  // A failed registration leaves the registered atlas alone.
  testsupport::writeFile(second + "/Demo.xml", "<atlas image=\"Demo.png\">");
  EXPECT_FALSE(sm()->addConfigFile(second + "/Demo.xml"));
  EXPECT_FALSE(sm()->sliceNamed("only", "Demo").isNull());
}

// Each description refers to a 64 x 32 bitmap; `slices` are the names that
// must be registered (registered = false: the whole file is refused).
struct MalformedCase {
  const char* label;
  // The letters OK stand for a good slice element that the test puts in before writing the file.
  // It shows that reading goes on past a bad neighbour.
  const char* xml;
  bool registered;
  // In description order, since the list is compared as a whole.
  QStringList slices;
};

TEST_F(SlicesManagerTest, HostileDescriptionsNeverCrashAndSkipBadSlices) {
  const QString ok = "<slice name=\"ok\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>";
  // Limits follow from the 64 x 32 bitmap: 60 + 5 = 65 passes the right edge and 30 + 3 = 33 the
  // bottom, while caps of 3 + 3 exceed a width of 4. In the overflow case 2147483647 + 2147483647
  // would wrap to -2 in 32 bits and seem to fit, so the edge test must not rely on such a sum.
  const std::vector<MalformedCase> cases = {
      {"empty file", "", false, {}},
      {"not xml", "hello, world", false, {}},
      {"truncated", "<atlas image=\"A.png\"><slice name=\"ok\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>", false, {}},
      {"mismatched tags", "<atlas image=\"A.png\"></slice></atlas>", false, {}},
      {"wrong root", "<sprites image=\"A.png\"/>", false, {}},
      {"no image", "<atlas><slice name=\"ok\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/></atlas>", false, {}},
      {"missing bitmap", "<atlas image=\"missing.png\"/>", false, {}},
      {"no slices", "<atlas image=\"A.png\"/>", true, {}},
      {"negative x", "<atlas image=\"A.png\"><slice name=\"s\" x=\"-1\" y=\"0\" width=\"4\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"negative size", "<atlas image=\"A.png\"><slice name=\"s\" x=\"4\" y=\"4\" width=\"-4\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"zero size", "<atlas image=\"A.png\"><slice name=\"s\" x=\"4\" y=\"4\" width=\"0\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"huge size", "<atlas image=\"A.png\"><slice name=\"s\" x=\"0\" y=\"0\" width=\"99999999999\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"int overflow", "<atlas image=\"A.png\"><slice name=\"s\" x=\"2147483647\" y=\"0\" width=\"2147483647\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"past right edge", "<atlas image=\"A.png\"><slice name=\"s\" x=\"60\" y=\"0\" width=\"5\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"past bottom edge", "<atlas image=\"A.png\"><slice name=\"s\" x=\"0\" y=\"30\" width=\"4\" height=\"3\"/>OK</atlas>", true, {"ok"}},
      {"missing height", "<atlas image=\"A.png\"><slice name=\"s\" x=\"0\" y=\"0\" width=\"4\"/>OK</atlas>", true, {"ok"}},
      {"missing name", "<atlas image=\"A.png\"><slice x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"not a number", "<atlas image=\"A.png\"><slice name=\"s\" x=\"a\" y=\"0\" width=\"4\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"fraction", "<atlas image=\"A.png\"><slice name=\"s\" x=\"1.5\" y=\"0\" width=\"4\" height=\"4\"/>OK</atlas>", true, {"ok"}},
      {"caps wider than slice", "<atlas image=\"A.png\"><slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" capLeft=\"3\" capRight=\"3\"/>OK</atlas>", true, {"ok"}},
      {"negative cap", "<atlas image=\"A.png\"><slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" capTop=\"-1\"/>OK</atlas>", true, {"ok"}},
      {"duplicate name keeps the first", "<atlas image=\"A.png\">OK<slice name=\"ok\" x=\"8\" y=\"8\" width=\"4\" height=\"4\"/></atlas>", true, {"ok"}},
      {"unknown parts ignored", "<atlas image=\"A.png\" colour=\"red\"><note>hi</note><slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" shade=\"1\"/>OK</atlas>", true, {"s", "ok"}},
      {"nested slices ignored", "<atlas image=\"A.png\"><group><slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/></group>OK</atlas>", true, {"ok"}},
      {"whole bitmap", "<atlas image=\"A.png\"><slice name=\"all\" x=\"0\" y=\"0\" width=\"64\" height=\"32\"/></atlas>", true, {"all"}},
  };
  paintAtlas(1, false).save(dir.path() + "/A.png");
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Needed before each case, because a refused description leaves an already registered atlas in
    // place and the A of the previous case would still answer.
    sm()->removeAllAtlases();
    QString xml = QString::fromUtf8(c.xml);
    xml.replace("OK", ok);
    const QString path = dir.path() + "/A.xml";
    ASSERT_TRUE(testsupport::writeFile(path, xml.toUtf8()));
    EXPECT_EQ(sm()->addConfigFile(path), c.registered);
    EXPECT_EQ(sm()->hasAtlas("A"), c.registered);
    EXPECT_EQ(sm()->sliceNames("A"), c.slices);
    for (const QString& name : c.slices) EXPECT_FALSE(sm()->sliceNamed(name, "A").isNull()) << name.toStdString();
    // Looks up the bad slice directly as well, so it can't be reachable while absent from the list
    // of names.
    EXPECT_TRUE(sm()->sliceNamed("s", "A").isNull() || c.slices.contains("s"));
  }
  // The duplicate keeps the first rectangle.
  sm()->removeAllAtlases();
  testsupport::writeFile(dir.path() + "/A.xml",
                         "<atlas image=\"A.png\"><slice name=\"d\" x=\"0\" y=\"0\" width=\"3\" height=\"3\"/>"
                         "<slice name=\"d\" x=\"8\" y=\"8\" width=\"4\" height=\"4\"/></atlas>");
  ASSERT_TRUE(sm()->addConfigFile(dir.path() + "/A.xml"));
  EXPECT_EQ(sm()->sliceInfo("d", "A")->rect, QRect(0, 0, 3, 3));
}

// The root element with the bitmap named, so that the reader gets past its
// first look at each hostile description (in UTF-16 for the one in UTF-16).
QByteArray withBitmap(const QByteArray& data) {
  // These two bytes are the little-endian UTF-16 byte order mark. It is skipped before decoding
  // and written again by the encoder at the end.
  const bool utf16 = data.startsWith("\xFF\xFE");
  QString text =
      utf16 ? QStringDecoder(QStringDecoder::Utf16LE)(data.mid(2)) : QString::fromUtf8(data);
  const qsizetype at = text.indexOf(QLatin1String("atlas>"));
  // Five characters past the match is just before the closing bracket, so <atlas> becomes <atlas
  // image="A.png">. Text without a match keeps its content.
  if (at >= 0) text.insert(at + 5, QLatin1String(" image=\"A.png\""));
  if (!utf16) return text.toUtf8();
  return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text);
}

// A description may come with a skin someone handed us: one shaped to make
// the reader slow is refused in time, and a good one is still read.
TEST_F(SlicesManagerTest, HostileDescriptionsAreRefusedInTime) {
  paintAtlas(1, false).save(dir.path() + "/A.png");
  const QString path = dir.path() + "/A.xml";
  const QString slice = "<slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>";
  for (const auto& doc : testsupport::hostileXmlDocuments("atlas", slice.toUtf8())) {
    SCOPED_TRACE(doc.label.toStdString());
    sm()->removeAllAtlases();
    ASSERT_TRUE(testsupport::writeFile(path, withBitmap(doc.data)));
    // Starts as true, so the check below passes only if the registration really ran and answered
    // false.
    bool added = true;
    const qint64 ms = testsupport::processorMs([&] { added = sm()->addConfigFile(path); });
    EXPECT_FALSE(added);
    EXPECT_FALSE(sm()->hasAtlas("A"));
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
  }

  // A document type line alone is no reason to refuse a description. The atlas.dtd it names is not
  // written by this test, and reading must succeed without it.
  ASSERT_TRUE(testsupport::writeFile(
      path,
      "<?xml version=\"1.0\"?>\n<!DOCTYPE atlas SYSTEM \"atlas.dtd\">\n<atlas image=\"A.png\">" +
          slice.toUtf8() + "</atlas>"));
  ASSERT_TRUE(sm()->addConfigFile(path));
  EXPECT_EQ(sm()->sliceNames("A"), QStringList{"s"});
  EXPECT_EQ(sm()->sliceInfo("s", "A")->rect, QRect(0, 0, 4, 4));
}

TEST_F(SlicesManagerTest, ConcurrentLookupsAndRegistrations) {
  const QString path = writeAtlas(dir.path(), "Demo");
  ASSERT_TRUE(sm()->addConfigFile(path));
  // The threads only count failures here; the test checks the total once, after they have all
  // ended.
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Takes t by value because the loop goes on changing it. No slice has been cut yet, so the
    // first decoding also happens with several threads asking at once.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        // Only the first thread replaces the atlas, at i = 0, 10, 20 and so on, six times in all,
        // while the other five keep looking up.
        if (t == 0 && i % 10 == 0) {
          if (!sm()->addConfigFile(path)) ++bad;
          continue;
        }
        // The two remainders mix both slices with both bitmaps: i = 3 asks for the bar at 2x, i =
        // 4 for the box at 1x and i = 6 for the box at 2x.
        const QImage img = sm()->sliceNamed(i % 2 ? "bar" : "box", "Demo", (i % 3) ? 1 : 2);
        // Between a replacement's lock and its swap the atlas is always whole.
        if (img.isNull() || img.deviceIndependentSize().width() < 9) ++bad;
        if (!sm()->sliceInfo("tb", "Demo")) ++bad;
      }
    });
  }
  // Must come before the count is read and before the function returns, since the threads use its
  // local variables by reference.
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
