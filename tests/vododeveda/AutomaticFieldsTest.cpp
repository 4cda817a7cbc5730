// Automatic fields of an encode record (encAutoFlag) that reach the engine
// without having been fitted to the source follow the source: the "Same as
// source" entry of the catalogue converts a small clip at its own size, rate
// and sound, whatever placeholder values the catalogue record holds.

#include "ConvertTaskTestSupport.h"
#include "EncFormatMgr.h"
#include "EncodeParamAuto.h"
#include "FFmpegCommand.h"
#include "FormatItem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace convtest;

namespace {

constexpr int kLong = 180000;

// 2 s of 640x360 at 25 fps with mono 48 kHz sound: every value differs from
// the placeholders of the catalogue's MP4 entries (1920x1080, 30 fps,
// 44.1 kHz stereo).
QString smallSource() {
  return testsupport::ffmpegFixture(
      QStringLiteral("auto-640x360-25-mono48k.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=2", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "1", "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

class AutomaticFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(smallSource().isEmpty());
    EncFormatMgr& mgr = EncFormatMgr::sharedManager(testsupport::sourceDir() + QStringLiteral("/resources/Format.pro"),
                                                    dir_.filePath(QStringLiteral("CustomFormat2.pro")));
    const FormatItemPtr same = mgr.formatItemForID(EncFormatMgr::kDefaultVideoFormatID);
    ASSERT_TRUE(same);
    std::memset(static_cast<void*>(&record_), 0, sizeof record_);
    same->getDefaultSettings(&record_);
    // The record as the catalogue gives it: every field automatic, with the
    // category's placeholder values in it.
    ASSERT_EQ(record_.encAutoFlag, 126);
    ASSERT_EQ(record_.video.nWidth, 1920);
    ASSERT_EQ(record_.video.nBitrate, 5000000);
  }

  IM_MediaItemPtr item(const tagEncodeParamEx& record) const {
    IM_MediaItemPtr i = itemForFile(smallSource());
    if (i) i->setEncodeParam(&record);
    return i;
  }

  Probed convert(const IM_MediaItemPtr& source, const QString& name) {
    const QString output = dir_.filePath(name);
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(source, output, nullptr);
    task->start();
    EXPECT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 7u) << task->lastErrorString().toStdString();
    return ffprobe(output);
  }

  QTemporaryDir dir_;
  tagEncodeParamEx record_;
};

TEST_F(AutomaticFieldsTest, SameAsSourceKeepsTheSourcesPictureAndSound) {
  const IM_MediaItemPtr source = item(record_);
  ASSERT_TRUE(source);
  const Probed p = convert(source, QStringLiteral("same.mp4"));
  ASSERT_TRUE(p.ok);
  const ProbedStream* v = p.stream(QStringLiteral("video"));
  const ProbedStream* a = p.stream(QStringLiteral("audio"));
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->width, 640);
  EXPECT_EQ(v->height, 360);
  EXPECT_NEAR(v->fps, 25.0, 0.01);
  EXPECT_EQ(a->sampleRate, 48000);
  EXPECT_EQ(a->channels, 1);
  // Our own prober reads the same facts.
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(dir_.filePath(QStringLiteral("same.mp4")));
  ASSERT_TRUE(info && info->isValid());
  const IM_MediaItemPtr out = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->mediaInfo()->nWidth, 640);
  EXPECT_EQ(out->mediaInfo()->nHeight, 360);
  EXPECT_NEAR(out->mediaInfo()->dFrameRate, 25.0, 0.01);
}

TEST_F(AutomaticFieldsTest, AutomaticBitRatesAreNoFixedPlaceholder) {
  const IM_MediaItemPtr source = item(record_);
  ASSERT_TRUE(source);
  const FFmpegJob job = BuildConversionJob(*source, dir_.filePath(QStringLiteral("x.mp4")), {});
  ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
  const QStringList& a = job.arguments;
  // H.264 in its constant-quality mode, not 5 Mb/s; AAC at its own default.
  EXPECT_FALSE(a.contains(QStringLiteral("5000000"))) << a.join(' ').toStdString();
  EXPECT_FALSE(a.contains(QStringLiteral("-b:v"))) << a.join(' ').toStdString();
  EXPECT_FALSE(a.contains(QStringLiteral("128000"))) << a.join(' ').toStdString();

  // A codec without a quality mode takes the source's rate instead.
  tagEncodeParamEx mpeg4 = record_;
  mpeg4.video.dwFourCC = fcc("MP4V");
  const IM_MediaItemPtr other = item(mpeg4);
  const FFmpegJob job4 = BuildConversionJob(*other, dir_.filePath(QStringLiteral("y.mp4")), {});
  ASSERT_TRUE(job4.error.isEmpty()) << job4.error.toStdString();
  const qsizetype at = job4.arguments.indexOf(QStringLiteral("-b:v"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(job4.arguments.value(at + 1).toLongLong(), qint64(other->mediaInfo()->nVideoBitrate));
  EXPECT_GT(other->mediaInfo()->nVideoBitrate, 0);
}

TEST_F(AutomaticFieldsTest, ExplicitAndFittedValuesStillWin) {
  // A size set by hand (the field no longer automatic) wins; the rest still
  // follows the source.
  tagEncodeParamEx explicitSize = record_;
  SetAutomaticOfEncParam(&explicitSize, kEncAutoResolution, false);
  explicitSize.video.nWidth = 320;
  explicitSize.video.nHeight = 180;
  Probed p = convert(item(explicitSize), QStringLiteral("explicit.mp4"));
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.stream(QStringLiteral("video")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->width, 320);
  EXPECT_EQ(p.stream(QStringLiteral("video"))->height, 180);
  EXPECT_NEAR(p.stream(QStringLiteral("video"))->fps, 25.0, 0.01);
  EXPECT_EQ(p.stream(QStringLiteral("audio"))->sampleRate, 48000);

  // Values the application has fitted to this source (Smart-Fit) are taken
  // as they are, although their fields stay automatic.
  tagEncodeParamEx fitted = record_;
  fitted.video.nWidth = 480;
  fitted.video.nHeight = 270;
  fitted.video.dFrameRate = 15;
  fitted.audio.nSampleRate = 44100;
  fitted.audio.nChannels = 2;
  const IM_MediaItemPtr fittedItem = item(fitted);
  fittedItem->setFittedAutoMask(126);
  p = convert(fittedItem, QStringLiteral("fitted.mp4"));
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.stream(QStringLiteral("video")) && p.stream(QStringLiteral("audio")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->width, 480);
  EXPECT_EQ(p.stream(QStringLiteral("video"))->height, 270);
  EXPECT_NEAR(p.stream(QStringLiteral("video"))->fps, 15.0, 0.01);
  EXPECT_EQ(p.stream(QStringLiteral("audio"))->sampleRate, 44100);
  EXPECT_EQ(p.stream(QStringLiteral("audio"))->channels, 2);
}

}  // namespace
