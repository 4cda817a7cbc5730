// Every slice the skin manifest lists must resolve through the slice registry
// from the generated atlases: at its size in points, with visible pixels, at
// 1x and 2x. Every image it lists by name must be a file of its own in the
// resources at 1x and 2x and load by name. The manifest is read here on its own
// (not through the painter).

#include "SlicesManager.h"

#include "Bundle.h"
#include "ImageNamed.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

struct Entry {
  QString atlas;
  QString name;
  QSize size;
  QJsonArray caps;
};

const QString kManifest = QStringLiteral(RAZODEV_SOURCE_DIR "/tools/skin-painter/slices.jsonc");

// The atlases the skin registers, in registration order.
const QStringList kAtlases = {
    "MainSlice", "window", "illustration", "FormatIcons", "DeviceSlice", "ToolboxSlice",
    "RestoreSlice", "DeviseThumbnail", "Animation", "Animation2", "Animation3", "Animation4",
    "Animation5", "convertSpeedUp", "downloadSpeedUp", "Guidancemap", "BurnAnimation"};

QJsonObject readManifest() {
  QFile file(kManifest);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray json;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    json += line.trimmed().startsWith("//") ? QByteArray("\n") : line;
  }
  return QJsonDocument::fromJson(json).object();
}

QList<Entry> manifestEntries() {
  QList<Entry> out;
  for (const QJsonValue& a : readManifest().value("atlases").toArray()) {
    const QJsonObject atlas = a.toObject();
    for (const QJsonValue& s : atlas.value("slices").toArray()) {
      const QJsonObject o = s.toObject();
      out.append({atlas.value("atlas").toString(), o.value("name").toString(),
                  QSize(o.value("w").toInt(), o.value("h").toInt()), o.value("caps").toArray()});
    }
  }
  return out;
}

QList<Entry> namedImageEntries() {
  QList<Entry> out;
  for (const QJsonValue& v : readManifest().value("images").toArray()) {
    const QJsonObject o = v.toObject();
    out.append({QString(), o.value("name").toString(), QSize(o.value("w").toInt(), o.value("h").toInt()), {}});
  }
  return out;
}

// Pixels with real coverage (not just antialiasing dust).
int visiblePixels(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  int count = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) >= 32) ++count;
  }
  return count;
}

class SliceCoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SlicesManager::defaultManager()->removeAllAtlases();
    for (const QString& atlas : kAtlases) {
      const QString path = platform::Bundle::main().pathForResource(atlas, QStringLiteral("xml"));
      ASSERT_FALSE(path.isEmpty()) << "no generated description for the atlas " << atlas.toStdString();
      ASSERT_TRUE(SlicesManager::defaultManager()->addConfigFile(path)) << path.toStdString();
    }
  }
  void TearDown() override { SlicesManager::defaultManager()->removeAllAtlases(); }
};

TEST_F(SliceCoverageTest, ManifestNamesEveryRegisteredAtlas) {
  QStringList inManifest;
  for (const QJsonValue& a : readManifest().value("atlases").toArray())
    inManifest.append(a.toObject().value("atlas").toString());
  EXPECT_EQ(inManifest, kAtlases);
  EXPECT_EQ(SlicesManager::defaultManager()->atlasNames(), kAtlases);
}

TEST_F(SliceCoverageTest, EverySliceResolvesAtItsSizeWithVisiblePixels) {
  const QList<Entry> entries = manifestEntries();
  ASSERT_GT(entries.size(), 400);
  SlicesManager* registry = SlicesManager::defaultManager();
  for (const Entry& e : entries) {
    SCOPED_TRACE((e.atlas + QLatin1Char('/') + e.name).toStdString());
    const QImage one = registry->sliceNamed(e.name, e.atlas, 1);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.deviceIndependentSize().toSize(), e.size);
    EXPECT_EQ(one.size(), e.size);
    EXPECT_GT(visiblePixels(one), 0);

    const QImage two = registry->sliceNamed(e.name, e.atlas, 2);
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.size(), e.size * 2);
    EXPECT_EQ(two.deviceIndependentSize().toSize(), e.size);
    // Drawn at its own resolution, so it covers about four times the pixels.
    EXPECT_GT(visiblePixels(two), visiblePixels(one) * 2);

    const auto info = registry->sliceInfo(e.name, e.atlas);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->hasCaps, !e.caps.isEmpty());
    if (!e.caps.isEmpty()) {
      EXPECT_EQ(info->caps, QMargins(e.caps[0].toInt(), e.caps[1].toInt(), e.caps[2].toInt(), e.caps[3].toInt()));
    }
  }
}

// Names the controls quote, one or more from each kind of source, so that
// trimming the manifest cannot silently drop what the pages ask for.
TEST_F(SliceCoverageTest, QuotedNamesFromEachAtlasResolve) {
  const struct {
    const char* atlas;
    const char* name;
  } cases[] = {
      {"MainSlice", "mainform-745"}, {"MainSlice", "mainform-748"}, {"MainSlice", "Slice-picture-1134_"},
      {"MainSlice", "Slice-picture-603_"}, {"MainSlice", "Slice-PullDown-BG02"}, {"MainSlice", "Slice-picture-296_"},
      {"MainSlice", "Radio_Checked_Disabled"}, {"MainSlice", "mainform-290"}, {"MainSlice", "MessageBox_Qustion"},
      {"MainSlice", "Guidancemap-125"}, {"MainSlice", "Slice-picture-563_"}, {"MainSlice", "DownloadAnimcation-6"},
      {"MainSlice", "timeline_position_"}, {"MainSlice", "TWknobFocusImage_"}, {"MainSlice", "Slice-picture-1304_"},
      {"MainSlice", "Export-youtube"}, {"window", "ButtonLowGray_Nomal"}, {"window", "window-62_"},
      {"window", "window-214_"}, {"window", "OrangeBtn_HoverDown"}, {"window", "scroller_knob_hightlight_"},
      {"illustration", "illustration-244_"}, {"illustration", "illustration-NotMatched"}, {"illustration", "dian-4_"},
      {"illustration", "prompt_"}, {"DeviceSlice", "device-186191_"}, {"ToolboxSlice", "toolbox-160_"},
      {"convertSpeedUp", "convert-speedx20up-05_"}, {"downloadSpeedUp", "download-speedx20up-02_"},
      {"downloadSpeedUp", "download-speedx20up-90_"}, {"FormatIcons", "IconVideoCustom-Alt"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SlicesManager::defaultManager()->sliceNamed(c.name, c.atlas, 1).isNull()) << c.atlas << "/" << c.name;
  }
}

// The format list shows the catalogue's icon names, and the same name with
// "-Alt" on a selected row.
TEST_F(SliceCoverageTest, EveryCatalogueIconHasBothLooks) {
  QFile catalogue(QStringLiteral(RAZODEV_SOURCE_DIR "/resources/Format.pro"));
  ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(catalogue.readAll());
  QStringList icons = {QStringLiteral("IconAudioCustom"), QStringLiteral("IconVideoCustom")};
  const QRegularExpression pix(QStringLiteral("<key>PixID</key>\\s*<string>([^<]+)</string>"));
  for (auto it = pix.globalMatch(text); it.hasNext();) icons.append(it.next().captured(1));
  icons.removeDuplicates();
  ASSERT_GT(icons.size(), 10);
  for (const QString& icon : icons) {
    for (const QString& name : {icon, icon + QStringLiteral("-Alt")}) {
      EXPECT_GT(visiblePixels(SlicesManager::defaultManager()->sliceNamed(name, QStringLiteral("FormatIcons"), 2)), 0)
          << name.toStdString();
    }
  }
}

TEST(NamedImageCoverage, EveryNamedImageIsWrittenAt1xAnd2xWithVisiblePixels) {
  const QList<Entry> entries = namedImageEntries();
  ASSERT_GE(entries.size(), 29);
  const QString resources = platform::Bundle::main().resourcePath();
  ASSERT_FALSE(resources.isEmpty());
  platform::clearImageNamedCache();
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name.toStdString());
    const QImage one(resources + "/" + e.name + ".png");
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), e.size);
    EXPECT_GT(visiblePixels(one), 0);
    const QImage two(resources + "/" + e.name + "@2x.png");
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.size(), e.size * 2);
    EXPECT_GT(visiblePixels(two), visiblePixels(one) * 2);

    // Loaded by name, with and without the extension.
    const QImage byName = platform::imageNamed(e.name, 1);
    ASSERT_FALSE(byName.isNull());
    EXPECT_EQ(byName.size(), e.size);
    const QImage byName2x = platform::imageNamed(e.name + ".png", 2);
    ASSERT_FALSE(byName2x.isNull());
    EXPECT_EQ(byName2x.devicePixelRatio(), 2.0);
    EXPECT_EQ(byName2x.deviceIndependentSize().toSize(), e.size);
  }
}

// The scroller image sets (13 roles in each orientation) and the pop-up face
// pieces are asked for by name; each must be in the manifest. Pieces of one
// set must also fit together: the same thickness across the scroller, the
// same height along the pop-up.
TEST(NamedImageCoverage, QuotedImageSetsAreCompleteAndFitTogether) {
  QHash<QString, QSize> sizes;
  for (const Entry& e : namedImageEntries()) sizes.insert(e.name, e.size);
  const QStringList roles = {
      "TogetherIncrement", "TogetherIncrementHighlight", "TogetherDecrement", "TogetherDecrementHighlight",
      "NotTogetherIncrement", "NotTogetherIncrementHighlight", "NotTogetherDecrement",
      "NotTogetherDecrementHighlight", "ArrowOtherSideEndPart", "KnobLeft", "KnobMiddle", "KnobRight", "Background"};
  for (const QString& prefix : {QStringLiteral("ScrollBarV"), QStringLiteral("HScrollBarV")}) {
    const bool horizontal = prefix.startsWith('H');
    std::optional<int> thickness;
    for (const QString& role : roles) {
      const QString name = prefix + role;
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(sizes.contains(name));
      const int across = horizontal ? sizes[name].height() : sizes[name].width();
      if (!thickness) thickness = across;
      EXPECT_EQ(across, *thickness);
    }
  }
  const QStringList popUp = {"Big_PopUpLeft", "Big_PopUpMiddle", "Big_PopUpRight"};
  for (const QString& name : popUp) ASSERT_TRUE(sizes.contains(name)) << name.toStdString();
  EXPECT_EQ(sizes["Big_PopUpMiddle"].height(), sizes["Big_PopUpLeft"].height());
  EXPECT_EQ(sizes["Big_PopUpRight"].height(), sizes["Big_PopUpLeft"].height());
  // A name is a file in the resources: it must not also be an atlas.
  for (const QString& atlas : kAtlases) EXPECT_FALSE(sizes.contains(atlas)) << atlas.toStdString();
}

// The painter writes the same bytes on every run, so builds are reproducible.
TEST(SlicePainterOutput, RepeatsByteForByte) {
  const QString painter = QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../tools/skin-painter"));
  if (!QFile::exists(painter)) GTEST_SKIP() << "painter not built";
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  testsupport::EnvGuard asan("ASAN_OPTIONS");
  qputenv("ASAN_OPTIONS", "detect_leaks=0");
  QByteArray err;
  ASSERT_EQ(testsupport::runProgram(painter, {kManifest, out.path()}, nullptr, &err, 120000), 0) << err.toStdString();
  const QString built = platform::Bundle::main().resourcePath();
  ASSERT_FALSE(built.isEmpty());
  for (const QString& atlas : kAtlases) {
    for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral("@2x.png"), QStringLiteral(".xml")}) {
      EXPECT_EQ(testsupport::readFile(out.filePath(atlas + suffix)), testsupport::readFile(built + "/" + atlas + suffix))
          << (atlas + suffix).toStdString();
    }
  }
  const QList<Entry> named = namedImageEntries();
  ASSERT_FALSE(named.isEmpty());
  for (const Entry& e : named) {
    for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral("@2x.png")}) {
      const QByteArray fresh = testsupport::readFile(out.filePath(e.name + suffix));
      EXPECT_FALSE(fresh.isEmpty()) << (e.name + suffix).toStdString();
      EXPECT_EQ(fresh, testsupport::readFile(built + "/" + e.name + suffix)) << (e.name + suffix).toStdString();
    }
  }
}

}  // namespace
