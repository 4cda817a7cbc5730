// The preview's filter graph: made by the conversion's own code, it shows
// what the conversion writes. Each edit is run through ffmpeg as a player
// would run it (the decoded source on its own time line, one input) and
// compared with the frame of a real conversion of the same item; mpv takes
// the same text as its video filter.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "FFmpegCommand.h"
#include "IM_MediaItem.h"
#include "MediaFixtures.h"
#include "OVMediaFileInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

namespace {

// Null for a file that cannot be read or holds no program. Only the first program is used.
IM_MediaItemPtr itemFor(const QString& path) {
  const auto info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// Motion JPEG in AVI: every frame coded alone, close to the filtered picture.
tagEncodeParamEx mjpegRecord(int w = 0, int h = 0) {
  // With width and height left at 0 the output takes the size the edits produce, so a 200x160 crop
  // is written as 200x160.
  tagEncodeParamEx p{};
  p.dwFourCC = StringToFourCC(QStringLiteral("AVI "));
  p.video.dwFourCC = StringToFourCC(QStringLiteral("MJPG"));
  p.bAudioDisable = -1;
  p.video.nWidth = w;
  p.video.nHeight = h;
  p.video.nResizeStyle = 1;
  return p;
}

// The fixed format gives three bytes per pixel, which psnr() counts on. Data that is no PNG yields
// a null image, which psnr() and the size checks then catch.
QImage decodePng(const QByteArray& png) {
  return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB888);
}

// The frame at `seconds` of the source filtered by the preview graph, as a
// player feeds it: the whole file decoded, frames on the source's time line.
// The picture leaves the graph as 4:2:0 YUV, as a player (and the encoder)
// takes it, not scaled straight into RGB.
QImage previewFrame(const QString& source, const QString& graph, double seconds) {
  // Rewrites the graph's labels for ffmpeg's command line. "[vin]eq=brightness=0.1[vout]" becomes
  // "[0:v:0]eq=brightness=0.1[shown];[shown]format=yuv420p,format=rgb24[vout]".
  QString g = graph;
  g.replace(QLatin1String("[vin]"), QLatin1String("[0:v:0]"));
  // Cuts the last six characters without looking at them, so the graph must end in "[vout]"; the
  // main test checks this before it calls here.
  g.chop(int(qstrlen("[vout]")));
  g += QStringLiteral("[shown];[shown]format=yuv420p,format=rgb24[vout]");
  QByteArray png, err;
  // -ss stands after -i, so ffmpeg decodes from the start and drops frames once they are filtered.
  // Seeking the input instead would restart the time stamps at zero, and a subtitle cue would then
  // show at the wrong moment.
  testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {"-v", "error", "-i", source, "-filter_complex", g, "-map", "[vout]", "-ss",
       QString::number(seconds, 'f', 3), "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"},
      &png, &err);
  // At this log level ffmpeg prints errors only, so any text at all means the graph was not
  // accepted or did not run properly.
  EXPECT_TRUE(err.isEmpty()) << err.constData() << "\n" << g.toStdString();
  return decodePng(png);
}

// Seeks on the input side, which is quicker and does no harm here because no filter depends on the
// time stamps.
QImage frameAt(const QString& path, double seconds) {
  QByteArray png;
  testsupport::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", path,
                           "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"},
                          &png);
  return decodePng(png);
}

// Peak signal-to-noise ratio of two same-sized RGB pictures in dB.
double psnr(const QImage& a, const QImage& b) {
  // -1 lies below the lower limits the tests set, so a missing or wrongly sized picture fails them
  // instead of being compared.
  if (a.isNull() || a.size() != b.size()) return -1;
  double sum = 0;
  qint64 n = 0;
  for (int y = 0; y < a.height(); ++y) {
    // Rows are fetched one at a time because QImage pads them to a multiple of four bytes: 241
    // pixels take 723 bytes but occupy 724.
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x, ++n) {
      const double d = double(pa[x]) - double(pb[x]);
      sum += d * d;
    }
  }
  const double mse = sum / double(n);
  // Identical pictures would divide by zero, so they get 99. As a scale for the limits used below,
  // a mean squared error of 41 gives 10 * log10(65025 / 41), about 32 dB.
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Runs the real conversion. The checks are EXPECT, since ASSERT needs a function returning void;
// callers assert on the returned bool.
bool convert(const IM_MediaItem& item, const QString& output) {
  const FFmpegJob job = BuildConversionJob(item, output, {});
  EXPECT_TRUE(job.error.isEmpty()) << job.error.toStdString();
  if (!job.error.isEmpty()) return false;
  QByteArray out, err;
  const int rc = testsupport::runProgram(QStringLiteral("ffmpeg"), job.arguments, &out, &err);
  // ffmpeg reads these files while it runs, so they can go only afterwards. They are removed
  // before the exit code is checked, so a failed run leaves none behind either.
  for (const QString& f : job.temporaryFiles) QFile::remove(f);
  EXPECT_EQ(rc, 0) << err.constData();
  return rc == 0;
}

// Opaque red with a half-transparent blue band (alpha 128 of 255) in rows 10 to 19, so a graph
// that loses the picture's alpha gives visibly different pixels. An empty result means the file
// could not be saved.
QString writeLogo(const QString& path) {
  QImage logo(40, 30, QImage::Format_ARGB32);
  logo.fill(QColor(255, 0, 0, 255));
  for (int y = 10; y < 20; ++y)
    for (int x = 0; x < 40; ++x) logo.setPixelColor(x, y, QColor(0, 0, 255, 128));
  return logo.save(path) ? path : QString();
}

}  // namespace

TEST(PreviewFilterGraph, PreviewFrameMatchesTheConvertedFrame) {
  const QString source = testsupport::fixtureMp4();
  ASSERT_FALSE(source.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Awkward names: the graph quotes them for the filters that read them.
  const QString logo = writeLogo(dir.filePath(QStringLiteral("logo [1], it's 100%.png")));
  ASSERT_FALSE(logo.isEmpty());
  const QString subtitle = dir.filePath(QStringLiteral("Übersetzung; [de].srt"));
  // The text is ISO-8859-1, so the umlauts are single bytes that are not valid UTF-8. The E is
  // written as \x45 because a plain E after \xDF would be read as another hex digit. The cue runs
  // from 0.3 to 1.6 s and so covers the frame compared at 0.8 s.
  ASSERT_TRUE(testsupport::writeFile(
      subtitle, "1\n00:00:00,300 --> 00:00:01,600\n\xC4RGER GR\xD6\xDF\x45\n\n"));

  struct Row {
    const char* name;
    // Receives the item and the record, because an output size belongs to the record and the other
    // edits to the item.
    std::function<void(IM_MediaItem&, tagEncodeParamEx&)> edit;
    QSize size;  // of the output picture
  };
  // Sizes follow from the edits on a 320x240 source. The crop's right and bottom edges are
  // exclusive, giving 240 - 40 = 200 by 180 - 20 = 160, and a quarter turn swaps the sides to
  // 240x320.
  const QList<Row> rows = {
      {"crop",
       [](IM_MediaItem& i, tagEncodeParamEx&) {
         *i.cropRect() = tagRECT{40, 20, 240, 180};
       },
       {200, 160}},
      {"rotation and flip",
       [](IM_MediaItem& i, tagEncodeParamEx&) {
         i.rotation()->uRotateAngle = 90;
         i.rotation()->nFlip = 2;
       },
       {240, 320}},
      {"preset",
       [](IM_MediaItem& i, tagEncodeParamEx&) {
         StringToWChar(EffectPresetGUIDs().value(1), i.effect()->szEffectGUID);
       },
       {320, 240}},
      {"brightness",
       [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nBrightness = 60; },
       {320, 240}},
      {"16:9 into an output size",
       [](IM_MediaItem& i, tagEncodeParamEx& p) {
         // Here the record sets the output size, and the preview must report that size rather than
         // the source's.
         i.setImageResizeModel(2);
         p.video.nWidth = 480;
         p.video.nHeight = 360;
       },
       {480, 360}},
      {"image watermark",
       [&logo](IM_MediaItem& i, tagEncodeParamEx&) {
         i.setEnableWatermark(true);
         i.setUseImageWatermark(true);
         StringToWChar(logo, i.watermarkEffect()->szImagePath);
         i.watermarkEffect()->rcImage = tagFRECT{0.5f, 0.25f, 0.9f, 0.75f};
         i.watermarkEffect()->nOpacity = 70;
       },
       {320, 240}},
      {"text watermark",
       [](IM_MediaItem& i, tagEncodeParamEx&) {
         i.setEnableWatermark(true);
         i.setUseImageWatermark(false);
         // Colon, brackets, comma and quote all have a meaning in ffmpeg's filter syntax, so text
         // put into the graph without quoting would break it.
         StringToWChar(QStringLiteral("Mark: [it's], 100%"), i.watermarkEffect()->textItem.szText);
         i.watermarkEffect()->textItem.uFontSize = 28;
         i.watermarkEffect()->textItem.textColor = RGBCOLOR{255, 255, 0, 255};
         i.watermarkEffect()->rcText = tagFRECT{0.1f, 0.4f, 0.9f, 0.6f};
         i.watermarkEffect()->nOpacity = 100;
       },
       {320, 240}},
      {"styled external subtitle",
       [&subtitle](IM_MediaItem& i, tagEncodeParamEx&) {
         // The encoding is passed along because the file's bytes do not say what it is.
         // ASSERT_TRUE may be used in this lambda since it returns void.
         ASSERT_TRUE(
             i.loadExternalSubtitle(subtitle, QStringLiteral("ISO-8859-1"), QString(), false));
         i.setExternalSubtitlePath(subtitle);
         i.setUseExternalSubtitle(true);
         i.externalSubtitle()->nFontSize = 70;
         i.externalSubtitle()->color = RGBCOLOR{0, 255, 255, 255};
         i.externalSubtitle()->bUseCustomPos = 1;
         i.externalSubtitle()->fVerticalPosPercent = 0.3f;
       },
       {320, 240}},
  };
  // The unedited frame at the same moment, kept to prove further down that an edit changed the
  // picture.
  const QImage plain = frameAt(source, 0.8);
  ASSERT_EQ(plain.size(), QSize(320, 240));
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = itemFor(source);
    ASSERT_TRUE(item);
    tagEncodeParamEx p = mjpegRecord();
    // The edit fills in the record before the item receives it, so an output size set by the edit
    // is there when the graph and the conversion are built.
    row.edit(*item, p);
    item->setEncodeParam(&p);

    const PreviewFilterGraph preview = BuildPreviewFilterGraph(*item, dir.path());
    ASSERT_TRUE(preview.error.isEmpty()) << preview.error.toStdString();
    ASSERT_FALSE(preview.graph.isEmpty());
    // A graph with a second picture may begin with the chain that loads it, in which case the
    // source's label follows a semicolon.
    EXPECT_TRUE(preview.graph.startsWith(QLatin1String("[vin]")) ||
                preview.graph.contains(QLatin1String(";[vin]")));
    EXPECT_TRUE(preview.graph.endsWith(QLatin1String("[vout]")));
    // The player supplies a single picture input, so the source's label may appear just once.
    EXPECT_EQ(preview.graph.count(QLatin1String("[vin]")), 1);
    EXPECT_EQ(preview.outputSize, row.size);

    // A new name per row, so a frame left by an earlier conversion cannot be mistaken for this
    // one.
    const QString output = dir.filePath(QStringLiteral("out%1.avi").arg(n++));
    ASSERT_TRUE(convert(*item, output));
    const QImage shown = previewFrame(source, preview.graph, 0.8);
    const QImage written = frameAt(output, 0.8);
    // Removed only after previewFrame() has run, as the graph may read them. Checking remove()
    // also proves that each listed file existed.
    for (const QString& f : preview.temporaryFiles)
      EXPECT_TRUE(QFile::remove(f)) << f.toStdString();
    ASSERT_EQ(shown.size(), row.size);
    ASSERT_EQ(written.size(), row.size);
    // Not a test for equality: the written frame has been through Motion JPEG, which loses some
    // detail, while the shown one has not.
    EXPECT_GT(psnr(shown, written), 32.0) << preview.graph.toStdString();
    // The edit shows: the picture is not the source's own.
    if (row.size == plain.size()) {
      // Guards against both paths ignoring the edit, which would make them agree perfectly. Rows
      // with another size need no such check, as their size already shows the change.
      EXPECT_LT(psnr(shown, plain), 25.0);
    }
  }
}

TEST(PreviewFilterGraph, SubtitleCopyIsListedAndNothingIsLeftOnFailure) {
  const QString source = testsupport::fixtureMp4();
  ASSERT_FALSE(source.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString subtitle = dir.filePath(QStringLiteral("latin.srt"));
  ASSERT_TRUE(testsupport::writeFile(subtitle, "1\n00:00:00,300 --> 00:00:01,600\n\xC4RGER\n\n"));
  const auto item = itemFor(source);
  tagEncodeParamEx p = mjpegRecord();
  item->setEncodeParam(&p);
  ASSERT_TRUE(item->loadExternalSubtitle(subtitle, QStringLiteral("ISO-8859-1"), QString(), false));
  item->setExternalSubtitlePath(subtitle);
  item->setUseExternalSubtitle(true);
  // A folder of its own, so the listing at the end shows only what the graph builder left there
  // and not the subtitle source.
  const QString folder = dir.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const PreviewFilterGraph ok = BuildPreviewFilterGraph(*item, folder);
  ASSERT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
  // The single file is a copy of the subtitle made for the filter. The check below reads it as
  // UTF-8 and finds the umlaut that was one Latin-1 byte in the source.
  ASSERT_EQ(ok.temporaryFiles.size(), 1);
  EXPECT_TRUE(QFileInfo(ok.temporaryFiles.first()).absolutePath() ==
              QFileInfo(folder).absoluteFilePath());
  QFile copy(ok.temporaryFiles.first());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(copy.readAll()).contains(QStringLiteral("ÄRGER")));
  copy.close();
  // The caller owns the listed files. This one must go now, or the final check for an empty folder
  // would find it.
  QFile::remove(ok.temporaryFiles.first());

  // A missing watermark picture: a clear error, no graph, no files left.
  item->setEnableWatermark(true);
  item->setUseImageWatermark(true);
  // This picture is not created anywhere. The external subtitle is still switched on, so the
  // failing build also covers a case where a copy could be left behind.
  StringToWChar(dir.filePath(QStringLiteral("gone.png")), item->watermarkEffect()->szImagePath);
  item->watermarkEffect()->nOpacity = 100;
  const PreviewFilterGraph bad = BuildPreviewFilterGraph(*item, folder);
  EXPECT_TRUE(bad.error.contains(QLatin1String("gone.png"))) << bad.error.toStdString();
  EXPECT_TRUE(bad.graph.isEmpty());
  EXPECT_TRUE(bad.temporaryFiles.isEmpty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(PreviewFilterGraph, NothingToFilter) {
  // Sound only: no graph and no error.
  const auto audio = itemFor(testsupport::fixtureWav());
  ASSERT_TRUE(audio);
  tagEncodeParamEx mp3{};
  mp3.dwFourCC = StringToFourCC(QStringLiteral("MP3 "));
  mp3.audio.dwFourCC = StringToFourCC(QStringLiteral("MP3 "));
  mp3.bVideoDisable = 1;
  audio->setEncodeParam(&mp3);
  // No folder is given, since a graph that is not built needs no temporary files.
  const PreviewFilterGraph a = BuildPreviewFilterGraph(*audio, QString());
  EXPECT_TRUE(a.error.isEmpty()) << a.error.toStdString();
  EXPECT_TRUE(a.graph.isEmpty());

  // A picture without edits at its own size: nothing to do, but the size is known.
  const auto video = itemFor(testsupport::fixtureMp4());
  tagEncodeParamEx p = mjpegRecord();
  video->setEncodeParam(&p);
  // An empty graph with an empty error means there is nothing to filter, which a caller must not
  // take for a failure.
  const PreviewFilterGraph v = BuildPreviewFilterGraph(*video, QString());
  EXPECT_TRUE(v.error.isEmpty());
  EXPECT_TRUE(v.graph.isEmpty());
  EXPECT_EQ(v.outputSize, QSize(320, 240));
}

// mpv takes the graph as its video filter, labels included, with the
// watermark picture read through a quoted path holding an unpaired bracket.
TEST(PreviewFilterGraph, MpvPlaysTheGraph) {
  const QString source = testsupport::fixtureMp4();
  ASSERT_FALSE(source.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logo = writeLogo(dir.filePath(QStringLiteral("logo [2; a,b: it's 100%.png")));
  ASSERT_FALSE(logo.isEmpty());
  const auto item = itemFor(source);
  tagEncodeParamEx p = mjpegRecord();
  item->setEncodeParam(&p);
  *item->cropRect() = tagRECT{20, 20, 300, 220};
  // The crop leaves 280x200, and turning it by 270 degrees swaps the sides to the 200x280 expected
  // below.
  item->rotation()->uRotateAngle = 270;
  item->setEnableWatermark(true);
  item->setUseImageWatermark(true);
  StringToWChar(logo, item->watermarkEffect()->szImagePath);
  item->watermarkEffect()->rcImage = tagFRECT{0.1f, 0.1f, 0.5f, 0.4f};
  item->watermarkEffect()->nOpacity = 100;
  const PreviewFilterGraph preview = BuildPreviewFilterGraph(*item, dir.path());
  ASSERT_TRUE(preview.error.isEmpty()) << preview.error.toStdString();
  ASSERT_EQ(preview.outputSize, QSize(200, 280));

  const QString shots = dir.filePath(QStringLiteral("shots"));
  QByteArray out, err;
  // mpv's image output writes frames as files instead of opening a window. One frame is asked for,
  // so exactly one PNG must appear. The extra lavfi step repeats the pixel formats previewFrame()
  // uses, so both pictures reach RGB the same way.
  const int rc = testsupport::runProgram(
      QStringLiteral("mpv"),
      {"--no-config", "--really-quiet", "--vo=image", "--vo-image-format=png",
       "--vo-image-outdir=" + shots, "--frames=1", "--ao=null",
       "--vf=" + PreviewGraphMpvFilter(preview.graph) + ",lavfi=[format=yuv420p,format=rgb24]",
       source},
      &out, &err);
  ASSERT_EQ(rc, 0) << err.constData();
  const QStringList files = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << out.constData() << err.constData();
  QFile f(QDir(shots).filePath(files.first()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QImage shown = decodePng(f.readAll());
  ASSERT_EQ(shown.size(), preview.outputSize);
  // Time 0 matches the first frame mpv wrote. The limit is higher than for a conversion because
  // the same source goes through the same graph and both results are lossless PNG; 40 dB allows a
  // mean squared error of about 6.5.
  EXPECT_GT(psnr(shown, previewFrame(source, preview.graph, 0)), 40.0);
}

// An inner text subtitle is drawn from the source file; a picture subtitle
// stream would need a second input and stays out of the preview.
TEST(PreviewFilterGraph, InnerSubtitleStreams) {
  const auto text = itemFor(testsupport::fixtureMkv());
  ASSERT_TRUE(text);
  tagEncodeParamEx p = mjpegRecord();
  text->setEncodeParam(&p);
  text->setIndexOfSelectedSubtitle(0);
  const PreviewFilterGraph t = BuildPreviewFilterGraph(*text, QString());
  ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
  // The filter opens the source file by name to read the subtitle, so the graph still needs no
  // second input. si=0 picks the first subtitle stream in that file.
  EXPECT_TRUE(t.graph.startsWith(QLatin1String("[vin]subtitles=filename=")));
  EXPECT_TRUE(t.graph.contains(QLatin1String(":si=0")));

  const auto picture = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(picture);
  // Works on a copy of the program information and adds a made-up subtitle stream to it. That is
  // enough because only the generated text is examined; ffmpeg does not run in this test.
  auto program = std::make_shared<ProgramInfo>(*picture->programInfo());
  auto sub = std::make_shared<IM_SubPicStreamInfo>();
  sub->setID(2);
  sub->setTextBased(false);
  program->subPicStreamInfos().append(sub);
  picture->setProgramInfo(program);
  picture->setIndexOfSelectedSubtitle(0);
  picture->setEncodeParam(&p);
  // Another edit is needed so that a graph exists at all; without one the result would be empty
  // and prove little about the subtitle.
  picture->effect()->nBrightness = 20;
  const PreviewFilterGraph g = BuildPreviewFilterGraph(*picture, QString());
  ASSERT_TRUE(g.error.isEmpty()) << g.error.toStdString();
  // Comparing the whole text shows that the brightness, 20 turned into 0.1, is the only filter and
  // that the picture subtitle added nothing.
  EXPECT_EQ(g.graph, QStringLiteral("[vin]eq=brightness=0.1[vout]"));
  // The conversion still lays it over the picture.
  const FFmpegJob job = BuildConversionJob(*picture, QStringLiteral("/tmp/x.part"), {});
  EXPECT_TRUE(
      job.arguments.join(QLatin1Char(' ')).contains(QLatin1String("overlay=eof_action=pass")));
}

// An HD picture that names no colour matrix is shown by players as BT.709.
// A preset worked in RGB must give the file the colours the preview (mpv
// running the graph on the source) shows, as a player shows the file.
TEST(PreviewFilterGraph, UntaggedHDPictureKeepsItsColoursThroughAnRGBPreset) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath(QStringLiteral("untagged-hd.mp4"));
  // No colour option is passed, so the file names no matrix, and 1280x720 is large enough to count
  // as HD. The low crf keeps losses in the source small.
  ASSERT_EQ(testsupport::runProgram(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "1",
                 "-pix_fmt", "yuv420p", "-c:v", "libx264", "-crf", "12", source}),
            0);
  const auto item = itemFor(source);
  ASSERT_TRUE(item);
  tagEncodeParamEx p{};
  p.dwFourCC = StringToFourCC(QStringLiteral("MP4 "));
  p.video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  p.bAudioDisable = -1;
  item->setEncodeParam(&p);
  StringToWChar(EffectPresetGUIDs().value(1),
                item->effect()->szEffectGUID);  // Sepia: a colour mixer in RGB
  const PreviewFilterGraph preview = BuildPreviewFilterGraph(*item, dir.path());
  ASSERT_TRUE(preview.error.isEmpty()) << preview.error.toStdString();
  const QString output = dir.filePath(QStringLiteral("out.mp4"));
  ASSERT_TRUE(convert(*item, output));

  // Takes one frame with mpv, for the preview and the converted file alike, so both are turned
  // from YUV to RGB by the same player rules. Each call needs its own folder name, because the
  // folder must end up holding exactly one picture. A null image reports a failure to the caller.
  auto shot = [&](const QString& name, const QStringList& extra, const QString& file) {
    const QString shots = dir.filePath(name);
    QByteArray out, err;
    // --hr-seek=yes makes mpv decode up to exactly 0.4 s rather than stop at a key frame. The two
    // files are coded separately and may have key frames in different places, and the test pattern
    // moves, so an inexact seek would compare different frames.
    const int rc = testsupport::runProgram(
        QStringLiteral("mpv"),
        QStringList{"--no-config", "--really-quiet", "--vo=image", "--vo-image-format=png",
                    "--vo-image-outdir=" + shots, "--frames=1", "--ao=null", "--start=0.4",
                    "--hr-seek=yes"} +
            extra + QStringList{file},
        &out, &err);
    EXPECT_EQ(rc, 0) << err.constData();
    const QStringList files = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (files.size() != 1) return QImage();
    QFile f(QDir(shots).filePath(files.first()));
    return f.open(QIODevice::ReadOnly) ? decodePng(f.readAll()) : QImage();
  };
  // The graph is applied to the source here, while the converted file below is played without a
  // filter because the preset is already in its pixels.
  const QImage shown =
      shot(QStringLiteral("preview"), {"--vf=" + PreviewGraphMpvFilter(preview.graph)}, source);
  const QImage played = shot(QStringLiteral("file"), {}, output);
  ASSERT_FALSE(shown.isNull());
  ASSERT_EQ(shown.size(), played.size());
  // A matrix mix-up on either path would shift the colours of the whole picture and lower this
  // value. The remaining allowance, a mean squared error of about 20, covers the H.264 losses.
  EXPECT_GT(psnr(shown, played), 35.0);
}
