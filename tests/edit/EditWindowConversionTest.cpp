// The road of one edit: the conversion list opens the real edit window on a
// row, the user crops, rotates, changes the colours, places a watermark,
// styles and places a subtitle, sets the volume or picks a replacement
// sound, and saves; the conversion then writes every edit. The source is a
// known picture (grey above, blue below) with a steady tone, so that sizes,
// pixels and sound levels of the output tell each edit apart.
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../convert/MergeFixture.h"
#include "../vododeveda/ConvertTaskTestSupport.h"
#include "EditModuleWindows.h"
#include "EditingWindows.h"
#include "EffectWindowTestSupport.h"
#include "MediaItemViewCtr.h"
#include "NewEffectObject.h"
#include "OpenPanelTestSupport.h"
#include "PlayerCropBorder.h"
#include "UserDefaultsKeys.h"
#include "VuvavadorFunctions.h"

using edittest::EditDriver;
using testsupport::waitFor;

namespace {

// 3 s 320x240: mid grey above, blue below; a 440 Hz tone.
QString greyOverBlue() {
  return testsupport::ffmpegFixture(QStringLiteral("edit-e2e-grey-blue.mp4"),
                                    {"-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=0x808080:s=320x120:r=25:d=3",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=0x0000ff:s=320x120:r=25:d=3",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=3",
                                     "-filter_complex",
                                     "[0:v][1:v]vstack,format=yuv420p[v]",
                                     "-map",
                                     "[v]",
                                     "-map",
                                     "2:a",
                                     "-ac",
                                     "2",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-crf",
                                     "10",
                                     "-c:a",
                                     "aac",
                                     "-b:a",
                                     "128k",
                                     "-shortest"});
}

// The picture of `path` at `seconds`, as RGB.
QImage frameAt(const QString& path, double seconds) {
  QByteArray out;
  testsupport::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v",
                           "1", "-f", "image2pipe", "-vcodec", "png", "-"},
                          &out);
  return QImage::fromData(out, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Mean level in dB of the first sound stream between start and start+length.
double meanVolume(const QString& path, double start, double length) {
  QByteArray out, err;
  testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {"-v", "info", "-nostats", "-ss", QString::number(start), "-t", QString::number(length), "-i",
       path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"},
      &out, &err);
  const auto m = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+|-inf) dB"))
                     .match(QString::fromUtf8(err));
  if (!m.hasMatch()) return 999;
  return m.captured(1) == QLatin1String("-inf") ? -200 : m.captured(1).toDouble();
}

// Pixels of `image` inside `area` for which `test` holds.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += test(image.pixelColor(x, y));
  return n;
}

bool near(const QColor& c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

std::string describe(const QColor& c) {
  return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

std::string describe(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The bounding box of the white pixels of `image` inside `area` (the text of
// a white watermark over grey and blue); empty when there are none.
QRect whiteBox(const QImage& image, const QRect& area) {
  QRect box;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// Whether the text's box lies in the frame (a pixel of slack for the smoothed
// edges) and fills a fair share of it: most of its width or of its height.
::testing::AssertionResult textFillsFrame(const QRect& text, const QRect& frame) {
  if (text.isEmpty()) return ::testing::AssertionFailure() << "no text in " << describe(frame);
  if (!frame.adjusted(-1, -1, 1, 1).contains(text))
    return ::testing::AssertionFailure()
           << "the text " << describe(text) << " leaves its frame " << describe(frame);
  const double share = std::max(double(text.width()) / frame.width(),
                                double(text.height()) / frame.height());
  if (share < 0.55)
    return ::testing::AssertionFailure() << "the text " << describe(text) << " fills only "
                                         << share << " of its frame " << describe(frame);
  return ::testing::AssertionSuccess();
}


// On the Watermark tab: types `text` as a text watermark; with `drag`, moves
// its frame to the upper left part of the picture by its body and pulls its
// lower right corner out by half its width and one and a half its height.
// Checks the output preview's text against the frame on show, writes that
// frame in output pixels to `frame` and saves.
void placeTextWatermark(EditDriver& d, const char* text, bool drag, QRect* frame) {
  EffectWindowController* w = d.window();
  ASSERT_TRUE(d.waitReady());
  d.selectTab(2);
  WatermarkViewController* m = w->watermarkViewCtrl();
  QTest::mouseClick(m->textRadio(), Qt::LeftButton);
  QTest::keyClicks(m->textField(), QString::fromLatin1(text));
  CropWindow* overlay = w->cropWindow();
  ASSERT_TRUE(overlay && !overlay->isOverlayHidden());
  PlayerCropBorder* border = overlay->masterCropView();
  const QRect region = d.engine()->getImageDisplayRegion(0);
  if (drag) {
    const auto pull = [border](QPoint inFrame, QPoint by) {
      const QPoint from = border->mapToParent(inFrame);
      QTest::mousePress(border, Qt::LeftButton, {}, inFrame);
      for (int k = 1; k <= 4; ++k)
        QTest::mouseMove(border, border->mapFromParent(from + by * k / 4));
      QTest::mouseRelease(border, Qt::LeftButton, {}, border->mapFromParent(from + by));
    };
    const QRect typed = border->geometry();
    pull(QPoint(typed.width() / 2, typed.height() / 2),
         region.topLeft() + QPoint(region.width() / 5, region.height() / 5) - typed.topLeft());
    const QRect moved = border->geometry();
    pull(QPoint(moved.width() - 3, moved.height() - 3),
         QPoint(moved.width() / 2, moved.height() * 3 / 2));
    ASSERT_EQ(border->geometry().size(), QSize(moved.width() * 3 / 2, moved.height() * 5 / 2))
        << describe(typed) << " -> " << describe(moved) << " -> " << describe(border->geometry());
  }
  // The frame on show, in the preview and in output pixels.
  const QRect paneFrame = border->geometry();
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(overlay->pixelRectForFrame(border->cropFrame(), &l, &t, &r, &b));
  *frame = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
  // The output pane's picture once the text rests in it.
  QRect shown;
  EXPECT_TRUE(waitFor(
      [&] {
        const QRect now = whiteBox(d.engine()->outputImage(), region);
        const bool same = !now.isEmpty() && now == shown;
        shown = now;
        QTest::qWait(150);
        return same;
      },
      10000));
  EXPECT_TRUE(textFillsFrame(shown, paneFrame)) << "preview";
  d.save();
}

class EditWindowConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mergetest::shippedCatalogue();
    ASSERT_TRUE(out_.isValid());
    ASSERT_TRUE(scratch_.isValid());
    outDir = out_.path();
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(outDir, KUDKeyConvertedPath);
    d.setBool(false, KUDKeyConvertSameAsSource);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setBool(false, KUDKeyGeneralAlertSound);
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page_);
    EditModuleWindows::registerInApplication();
  }
  void TearDown() override {
    EditingWindows::registerWindows(nullptr);
    if (list) {
      list->cancelConverterAll();
      list->taskManager()->waitUntilIdle(20000);
      list->setDelegate(nullptr);
      list.reset();
    }
  }

  // A row over a copy of the source named `name`.
  IM_MediaItemPtr addRow(const QString& name) {
    const QString path = scratch_.filePath(name + ".mp4");
    if (!QFile::copy(greyOverBlue(), path)) return nullptr;
    IM_MediaItemPtr item = mergetest::itemForFile(path);
    if (!item) return nullptr;
    list->addMediaFiles({item});
    return item;
  }
  MediaItemViewCtr* row(int i) { return list->getMediaNodeArray().at(i).get(); }

  // Opens the row's edit window through the list on the tab of `type`, acts,
  // and answers whether the action ran to its end.
  bool editRow(int i, int type, const std::function<void(EditDriver&)>& act) {
    bool done = false;
    testsupport::whenModalShows<EffectWindowController>([&](EffectWindowController* w) {
      EditDriver d(w);
      act(d);
      done = true;
      if (w->isVisible()) w->done(0);  // a failed step must not hang the run
    });
    list->mediaItemwillEdit(row(i), type);
    return done;
  }

  // Converts every row; the output of each row, in order.
  QStringList convertAll() {
    list->startConverterAll();
    EXPECT_TRUE(waitFor(
        [&] { return !list->isConvertingOrBurn() && !list->taskManager()->isRunning(); }, 120000));
    QStringList outputs;
    for (int i = 0; i < list->getMediaNodeArray().size(); ++i) {
      EXPECT_EQ(row(i)->converterStatus(), MediaItemViewCtr::kStatusSucceeded) << i;
      QString found;
      for (const QString& f : mergetest::filesIn(outDir))
        if (QFileInfo(f).completeBaseName() == row(i)->displayName()) found = outDir + "/" + f;
      outputs << found;
    }
    return outputs;
  }

  QTemporaryDir out_, scratch_;
  QString outDir;
  mergetest::RecordingPage page_;
  std::unique_ptr<ConvertingViewCtrl> list;
};

// Crop, a quarter turn, brightness, an image watermark and half the volume.
// The list's format ("Same as source") keeps the source's 320x240 frame:
// the 180x240 crop turned a quarter fills it exactly (no bars), which only
// that crop and turn give.
TEST_F(EditWindowConversionTest, CropRotationBrightnessImageWatermarkAndVolumeReachTheOutput) {
  IM_MediaItemPtr item = addRow(QStringLiteral("picture"));
  ASSERT_TRUE(item);
  const QString png = edittest::watermarkPicture(scratch_.path());
  ASSERT_TRUE(editRow(0, 1, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    ASSERT_TRUE(d.waitReady());
    // 180x240: grey rows 0..119, blue rows 120..239.
    d.dragCrop(40, 0, 220, 240);
    d.rotate(0);  // a quarter clockwise: 240x180, blue left, grey right
    // The frame the conversion writes: the format's, filled by the turned crop.
    ASSERT_EQ(d.engine()->outputPictureSize(), QSize(320, 240));
    d.selectTab(1);
    d.brightness(30);
    d.selectTab(2);
    d.imageWatermark(png);
    // On the grey part, as the overlay reports a drag (output pixels).
    w->cropRectDidChange(200, 28, 264, 60);
    const tagRECT mark = d.engine()->rcWatermarkRealRect();
    EXPECT_EQ(QRect(QPoint(mark.left, mark.top), QPoint(mark.right, mark.bottom)),
              QRect(QPoint(200, 28), QPoint(264, 60)));
    d.selectTab(4);
    d.volume(50);
    d.save();
  }));
  EXPECT_TRUE(row(0)->hasEdited());

  const QStringList outputs = convertAll();
  ASSERT_EQ(outputs.size(), 1);
  const QString out = outputs.first();
  ASSERT_FALSE(out.isEmpty()) << qPrintable(mergetest::filesIn(outDir).join(' '));
  const auto probed = convtest::ffprobe(out);
  ASSERT_TRUE(probed.ok);
  ASSERT_TRUE(probed.stream("video"));
  ASSERT_EQ(probed.stream("video")->width, 320);
  ASSERT_EQ(probed.stream("video")->height, 240);

  // The picture scaled by 4/3: blue x 0..159, grey x 160..319, no bars.
  const QImage source = frameAt(greyOverBlue(), 1.0);
  const QImage picture = frameAt(out, 1.0);
  ASSERT_EQ(picture.size(), QSize(320, 240));
  for (const QPoint p : {QPoint(4, 120), QPoint(80, 4), QPoint(80, 235), QPoint(150, 120)})
    EXPECT_TRUE(near(picture.pixelColor(p), 30, 30, 255, 70))
        << p.x() << "," << p.y() << describe(picture.pixelColor(p));
  const QColor grey = source.pixelColor(60, 60);
  for (const QPoint p : {QPoint(170, 200), QPoint(315, 120), QPoint(240, 235)}) {
    const QColor c = picture.pixelColor(p);
    EXPECT_GT(c.red(), grey.red() + 15)
        << p.x() << "," << p.y() << describe(grey) << " -> " << describe(c);
    EXPECT_NEAR(c.red(), c.blue(), 12) << describe(c);
  }
  // The watermark (red, yellow in its middle) where it was placed: picture
  // (150,20)-(214,52) is (200,27)-(285,69) in the frame.
  EXPECT_TRUE(near(picture.pixelColor(243, 48), 255, 255, 0, 60))
      << describe(picture.pixelColor(243, 48));
  const QColor edge = picture.pixelColor(205, 32);
  EXPECT_GT(edge.red(), edge.green() + 80) << describe(edge);
  const auto red = [](QColor c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; };
  EXPECT_EQ(countPixels(picture, QRect(0, 0, 195, 240), red), 0);
  EXPECT_EQ(countPixels(picture, QRect(0, 66, 320, 174), red), 0);
  EXPECT_EQ(countPixels(picture, QRect(270, 0, 50, 240), red), 0);

  // Half the amplitude: 6 dB lower.
  const double before = meanVolume(greyOverBlue(), 0.5, 2.0);
  const double after = meanVolume(out, 0.5, 2.0);
  EXPECT_NEAR(after - before, -6.0, 1.5) << before << " -> " << after;
}

// A preset, a text watermark, a styled and placed external subtitle and a
// replacement sound chosen in the Audio tab's file dialog.
TEST_F(EditWindowConversionTest, PresetTextWatermarkSubtitleAndReplacementSoundReachTheOutput) {
  IM_MediaItemPtr item = addRow(QStringLiteral("styled"));
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->loadExternalSubtitle(edittest::subtitleFile(scratch_.path()), QString(),
                                         QString(), false));
  item->setExternalSubtitlePathIndexInArray(0);
  const QString replacement = testsupport::fixtureSilenceThenTone();
  ASSERT_FALSE(replacement.isEmpty());
  tagRECT mark{};
  ASSERT_TRUE(editRow(0, 2, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    ASSERT_TRUE(d.waitReady());
    int negative = -1;
    const auto& presets = w->effectViewCtrl()->newEffectArray();
    for (int i = 0; i < presets.size(); ++i)
      if (presets[i]->caption() == QLatin1String("Negative")) negative = i;
    ASSERT_GE(negative, 0);
    d.preset(negative);  // blue becomes yellow
    d.selectTab(2);
    d.textWatermark(QStringLiteral("MARK"));
    w->watermarkViewCtrl()->changeColor(QColor(255, 0, 0));
    w->cropRectDidChange(20, 130, 180, 190);  // on the yellow part
    mark = d.engine()->rcWatermarkRealRect();
    d.selectTab(3);
    w->subtitleViewCtrl()->changeColor(QColor(0, 255, 0));
    d.subtitlePosition(10);  // near the top, on the grey part
    for (int i = 0; i < 4; ++i) d.subtitleBigger();
    d.selectTab(4);
    bool chosen = false;
    edittest::whenOpenPanelShows(replacement, &chosen);
    AudioViewController* a = w->audioViewCtrl();
    QTest::mouseClick(a->audioCheckButton(), Qt::LeftButton);
    QTest::mouseClick(a->audioFileChooseButton(), Qt::LeftButton);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(waitFor([&] { return !a->isAsyncPlay(); }, 10000));
    d.save();
  }));
  EXPECT_TRUE(row(0)->hasEdited());
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(WCharToString(item->mediaInfo()->szReplaceAudioPath),
            QFileInfo(replacement).absoluteFilePath());

  const QStringList outputs = convertAll();
  ASSERT_EQ(outputs.size(), 1);
  const QString out = outputs.first();
  ASSERT_FALSE(out.isEmpty());
  const QImage picture = frameAt(out, 0.75);  // the first cue is on show
  ASSERT_EQ(picture.size(), QSize(320, 240));
  EXPECT_TRUE(near(picture.pixelColor(300, 230), 255, 255, 0, 60))
      << describe(picture.pixelColor(300, 230));
  const QRect markRect(QPoint(mark.left, mark.top), QPoint(mark.right - 1, mark.bottom - 1));
  ASSERT_TRUE(markRect.isValid());
  const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
  const auto green = [](QColor c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; };
  EXPECT_GT(countPixels(picture, markRect, red), 10);
  EXPECT_EQ(countPixels(picture, picture.rect(), red), countPixels(picture, markRect, red));
  // The subtitle in the top third, not at the bottom where it would be.
  EXPECT_GT(countPixels(picture, QRect(0, 0, 320, 80), green), 10);
  EXPECT_EQ(countPixels(picture, QRect(0, 160, 320, 80), green), 0);

  // The replacement's silence, then its tone.
  const auto probed = convtest::ffprobe(out);
  ASSERT_TRUE(probed.ok);
  ASSERT_TRUE(probed.stream("audio"));
  EXPECT_LT(meanVolume(out, 0.1, 0.7), -60);
  EXPECT_GT(meanVolume(out, 1.1, 0.7), -20);
}


// A text watermark's frame and its text agree in the output preview and in
// the converted picture: a long text where typing places it (near the
// right edge), and a short one whose frame is moved into the picture and
// then pulled larger by its lower right corner, more in height than in
// width. The frame is the one the user sees (the overlay's), the text the
// white pixels drawn.
TEST_F(EditWindowConversionTest, TextWatermarkFillsItsFrameInPreviewAndOutput) {
  struct Case {
    const char* name;
    const char* text;
    bool drag;
  };
  const Case cases[] = {{"typed", "Watermark 2026", false}, {"enlarged", "Mark 26", true}};
  QRect frames[2];
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(addRow(QString::fromLatin1(c.name)));
    ASSERT_TRUE(editRow(i, 2, [&](EditDriver& d) { placeTextWatermark(d, c.text, c.drag, &frames[i]); }));
  }

  const QStringList outputs = convertAll();
  ASSERT_EQ(outputs.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_FALSE(outputs.at(i).isEmpty());
    const QImage picture = frameAt(outputs.at(i), 1.0);
    ASSERT_EQ(picture.size(), QSize(320, 240));
    EXPECT_TRUE(textFillsFrame(whiteBox(picture, picture.rect()), frames[i])) << "output";
  }
}

}  // namespace
