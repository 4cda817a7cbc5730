// The effect player's editing operations: each writes the item's record the
// conversion reads; a refused watermark picture leaves the item as it was.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <functional>

#include "IM_EffectPlayer.h"
#include "IM_PlayerTestKit.h"
#include "VuvavadorFunctions.h"

using namespace playertest;

namespace {

struct RecordCase {
  const char* name;
  std::function<void(IM_EffectPlayer&)> edit;
  std::function<bool(IM_MediaItem&)> written;
};

QString wide(const char32_t* text, std::size_t n) { return WCharToString(text, n); }

}  // namespace

TEST(EffectPlayerEdit, EverySetterWritesTheItemsRecord) {
  IM_EffectPlayer player;
  const IM_MediaItemPtr item = withMp4Output(fileItem(colourSequenceMp4()));
  ASSERT_TRUE(item);
  player.setMediaItem(item);
  ASSERT_EQ(item->width(), 160);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setBold(true);
  font.setItalic(true);

  const RecordCase cases[] = {
      {"crop", [](auto& p) { p.setCropRect(10, 20, 110, 100); },
       [](auto& i) {
         const tagRECT r = *i.cropRect();
         return r.left == 10 && r.top == 20 && r.right == 110 && r.bottom == 100;
       }},
      {"crop kept inside", [](auto& p) { p.setCropRect(-5, -5, 500, 90); },
       [](auto& i) {
         const tagRECT r = *i.cropRect();
         return r.left == 0 && r.top == 0 && r.right == 160 && r.bottom == 90;
       }},
      {"empty crop refused", [](auto& p) { p.setCropRect(50, 50, 50, 80); },
       [](auto& i) { return i.cropRect()->right == 160 && i.cropRect()->bottom == 90; }},
      {"rotate left is clockwise", [](auto& p) { p.rotateLeft(); },
       [](auto& i) { return i.rotation()->uRotateAngle == 90 && i.rotation()->bChanged; }},
      {"rotate right twice", [](auto& p) { p.rotateRight(), p.rotateRight(); },
       [](auto& i) { return i.rotation()->uRotateAngle == 270; }},
      {"flips", [](auto& p) { p.flipHorizontal(), p.flipVertical(), p.flipVertical(); },
       [](auto& i) { return i.rotation()->nFlip == 1; }},
      {"reset rotation", [](auto& p) { p.resetRotation(); },
       [](auto& i) {
         const tagRotationData r = *i.rotation();
         return r.uRotateAngle == 0 && r.nFlip == 0 && r.bChanged == 0;
       }},
      {"aspect", [](auto& p) { p.setDisplayResizeMethod(3); },
       [](auto& i) { return i.imageResizeModel() == 3; }},
      {"picture effects",
       [](auto& p) {
         p.setBrightness(30), p.setContrast(-20), p.setSaturation(40), p.setDeintelaceStyle(3);
         p.setVideoEnchance(true);
       },
       [](auto& i) {
         const tagEffectData e = *i.effect();
         return e.nBrightness == 30 && e.nContrast == -20 && e.nSaturation == 40 &&
                e.nDeinterlaceStyle == 3 && e.bEnhance == 1;
       }},
      {"effect guid", [](auto& p) { p.setVideoEffectGUID(QStringLiteral("{ABC-123}")); },
       [](auto& i) { return wide(i.effect()->szEffectGUID, 64) == QStringLiteral("{ABC-123}"); }},
      {"volume above 100", [](auto& p) { p.setEffectVolume(150); },
       [](auto& i) { return i.effect()->nVolume == 150; }},
      {"text watermark",
       [&font](auto& p) {
         p.setWatermarkType(2), p.setWatermarkOpacity(60), p.setTextContent(QStringLiteral("Hi"));
         p.setTextFont(font), p.setTextFontSize(30), p.setTextFontColor(QColor(10, 20, 30));
       },
       [](auto& i) {
         const tagWatermarkEffect& w = *i.watermarkEffect();
         const TEXTITEM& t = w.textItem;
         return w.bEnable && !w.bUseImage && w.nOpacity == 60 && i.watermarkText() == "Hi" &&
                i.watermarkTextFontName() == "DejaVu Serif" && t.nFontStyle == 3 &&
                t.uFontSize == 30 && t.textColor.r == 10 && t.textColor.g == 20 &&
                t.textColor.b == 30 && t.textColor.a == 255 && w.rcText.right > w.rcText.left;
       }},
      // The crop is 160x90 by now: fractions of that.
      // A text's rectangle follows the text: its height sets the font size,
      // the top and the centre (centred text) stay where they were put.
      {"watermark rectangle in output pixels", [](auto& p) { p.setWatermarkRect(16, 9, 80, 45); },
       [](auto& i) {
         const tagFRECT r = i.watermarkEffect()->rcText;
         return qFuzzyCompare(r.top, 0.1f) && std::abs((r.left + r.right) / 2 - 0.3f) < 0.01f &&
                r.right > r.left;
       }},
      {"no watermark", [](auto& p) { p.setWatermarkType(0); },
       [](auto& i) { return !i.enableWatermark() && !i.useImageWatermark(); }},
      {"subtitle style",
       [&font](auto& p) {
         p.setExternalSubtitleFont(font), p.setExternalSubtitleFontSize(28);
         p.setExternalSubtitleFontColor(QColor(200, 100, 50)), p.setExternalSubtitleTrans(40);
       },
       [](auto& i) {
         const tagExternalSubtitle& s = *i.externalSubtitle();
         return i.externalSubtitleFontName() == "DejaVu Serif" && s.nFontStyle == 3 &&
                s.nFontSize == 28 && s.color.r == 200 && s.color.g == 100 && s.color.b == 50 &&
                s.nTransparency == 40;
       }},
      {"subtitle position", [](auto& p) { p.setExternalSubtitleVerticalPositionPercent(0.25f); },
       [](auto& i) {
         return i.externalSubtitle()->bUseCustomPos &&
                qFuzzyCompare(i.externalSubtitleVerticalPosPercent(), 0.25f);
       }},
      {"subtitle position reset", [](auto& p) { p.resetExternelSubtitleYPosition(); },
       [](auto& i) {
         return !i.externalSubtitle()->bUseCustomPos &&
                i.externalSubtitleVerticalPosPercent() == 1.0f;
       }},
      {"no inner subtitle", [](auto& p) { p.changeSubtitleStream(-1); },
       [](auto& i) { return i.indexOfSelectedSubtitle() == -1 && i.iDOfSelectedSubtitle() == -1; }},
  };
  for (const RecordCase& c : cases) {
    c.edit(player);
    EXPECT_TRUE(c.written(*item)) << c.name;
  }
  // The output size follows the crop and the quarter turns.
  EXPECT_EQ(player.outputPictureSize(), QSize(160, 90));
  player.rotateLeft();
  EXPECT_EQ(player.outputPictureSize(), QSize(90, 160));
}

TEST(EffectPlayerEdit, ARefusedWatermarkPictureLeavesTheItemAsItWas) {
  IM_EffectPlayer player;
  const IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(item);
  player.setMediaItem(item);
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("mark.png"));
  QImage mark(40, 20, QImage::Format_RGB32);
  mark.fill(Qt::yellow);
  ASSERT_TRUE(mark.save(good));
  player.setWatermarkType(1);
  QString error;
  ASSERT_TRUE(player.setWatermarkImagePath(good, &error)) << error.toStdString();
  EXPECT_EQ(item->watermarkImagePath(), good);
  const tagWatermarkEffect before = *item->watermarkEffect();

  const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
  QFile f(damaged);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x89PNG\r\n\x1a\n not really a picture");
  f.close();
  const QString notAPicture = dir.filePath(QStringLiteral("notes.png"));
  QFile t(notAPicture);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("plain words");
  t.close();
  for (const QString& bad : {dir.filePath(QStringLiteral("missing.png")), damaged, notAPicture}) {
    error.clear();
    EXPECT_FALSE(player.setWatermarkImagePath(bad, &error)) << bad.toStdString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(std::memcmp(&before, item->watermarkEffect(), sizeof before), 0) << bad.toStdString();
  }
}
