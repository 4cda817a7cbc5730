#include "IM_WaveformPlot.h"

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "slow-read-interposer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

IM_MediaItemPtr audioItem(const QString& path, double length) {
  auto item = std::make_shared<IM_MediaItem>();
  item->setMediaPath(path);
  item->setLength(length);
  return item;
}

bool finish(const IM_WaveformPlot& plot) {
  return testsupport::waitFor([&] { return plot.isFinished(); }, 20000);
}

int level(const QByteArray& data, int index) { return uchar(data.at(index)); }

TEST(WaveformPlotTest, ASineIsAnEvenBandAtItsPeakLevel) {
  const QString wav = testsupport::fixtureWav();
  ASSERT_FALSE(wav.isEmpty());
  IM_WaveformPlot plot(audioItem(wav, 1.5));
  EXPECT_TRUE(plot.getAudioSampleData(0, 1.5).isEmpty());  // nothing before decoding
  plot.start();
  plot.start();  // a second start does nothing
  ASSERT_TRUE(finish(plot));
  EXPECT_FALSE(plot.hasFailed());
  EXPECT_NEAR(plot.decodedSeconds(), 1.5, 0.011);

  const QByteArray all = plot.getAudioSampleData(0, 1.5);
  ASSERT_EQ(all.size(), 150);
  // The fixture's sine peaks at 1/8 of full scale: 255 / 8 = 32 in every 10 ms.
  for (int i = 0; i < all.size(); ++i) EXPECT_NEAR(level(all, i), 32, 1) << "at " << i;

  // Ranges are cut to the source; a part is the same bytes as in the whole.
  EXPECT_EQ(plot.getAudioSampleData(-3, 100), all);
  EXPECT_EQ(plot.getAudioSampleData(1.0, 1.2), all.mid(100, 20));
  EXPECT_EQ(plot.getAudioSampleData(0.005, 0.02).size(), 2);
  EXPECT_TRUE(plot.getAudioSampleData(1.2, 1.0).isEmpty());
  EXPECT_TRUE(plot.getAudioSampleData(2.0, 3.0).isEmpty());
}

TEST(WaveformPlotTest, SilenceIsZeroAndSoundIsItsPeak) {
  const QString wav = testsupport::fixtureSilenceThenTone();
  ASSERT_FALSE(wav.isEmpty());
  auto plot = IM_WaveformPlot::initWithMediaItem(audioItem(wav, 2.0));
  plot->start();
  ASSERT_TRUE(finish(*plot));
  const QByteArray all = plot->getAudioSampleData(0, 2.0);
  ASSERT_EQ(all.size(), 200);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(level(all, i), 0) << "at " << i;
  for (int i = 101; i < 200; ++i) EXPECT_NEAR(level(all, i), 204, 2) << "at " << i;  // 0.8 of 255
}

TEST(WaveformPlotTest, StereoAndCompressedSoundOfFilms) {
  // The AAC track of the film and an MP3: a sine of 1/8 made stereo by
  // ffmpeg, which gives each channel 1/8 / sqrt(2): 255 / 8 / 1.414 = 22.5.
  for (const QString& path : {testsupport::fixtureMp4(), testsupport::fixtureMp3()}) {
    SCOPED_TRACE(path.toStdString());
    IM_WaveformPlot plot(audioItem(path, 2.0));
    plot.start();
    ASSERT_TRUE(finish(plot));
    ASSERT_FALSE(plot.hasFailed());
    const QByteArray middle = plot.getAudioSampleData(0.5, 1.5);
    ASSERT_EQ(middle.size(), 100);
    const auto [low, high] = std::minmax_element(middle.begin(), middle.end(),
                                                 [](char a, char b) { return uchar(a) < uchar(b); });
    EXPECT_GE(uchar(*low), 21);
    EXPECT_LE(uchar(*high), 24);
  }
}

TEST(WaveformPlotTest, SourcesWithoutSoundFail) {
  QTemporaryDir dir;
  const QString garbage = dir.filePath("noise.mp3");
  ASSERT_TRUE(testsupport::writeFile(garbage, QByteArray(10000, '\x5a')));
  for (const QString& path : {testsupport::fixtureVideoOnlyMp4(), garbage, dir.filePath("missing.wav"), QString()}) {
    SCOPED_TRACE(path.toStdString());
    IM_WaveformPlot plot(audioItem(path, 1.0));
    plot.start();
    ASSERT_TRUE(finish(plot));
    EXPECT_TRUE(plot.hasFailed());
    EXPECT_TRUE(plot.getAudioSampleData(0, 1.0).isEmpty());
  }
}

TEST(WaveformPlotTest, StoppingALongDecodeIsPrompt) {
  const QString fixture = testsupport::ffmpegFixture(
      QStringLiteral("tone-10min.mp3"),
      {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=600", "-ac", "1", "-b:a", "64k"});
  ASSERT_FALSE(fixture.isEmpty());
  // A copy of our own, each read of which the interposer linked into this
  // program makes take a while: decoding all of it takes the best part of a
  // minute, which a stop that waited for the decode would let it finish.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  const QString longMp3 = folder + QStringLiteral("/tone-10min.mp3");
  ASSERT_TRUE(QFile::copy(fixture, longMp3));
  struct SlowReads {
    explicit SlowReads(const QString& folder) {
      slowReadsStart(QFile::encodeName(folder).constData(), 200);
    }
    ~SlowReads() { slowReadsStop(); }
  } slow(folder);

  IM_WaveformPlot plot(audioItem(longMp3, 600));
  plot.start();
  ASSERT_TRUE(testsupport::waitFor([&] { return plot.decodedSeconds() > 1; }, 60000));
  // Parts already decoded are answered while the rest is still coming.
  EXPECT_EQ(plot.getAudioSampleData(0, 0.5).size(), 50);
  if (!plot.isFinished()) {
    EXPECT_TRUE(plot.getAudioSampleData(0, 600).isEmpty());
  }
  plot.stop();
  // It returned with most of the file still to read.
  EXPECT_LT(plot.decodedSeconds(), 300) << "the stop waited for the decode";
  EXPECT_TRUE(plot.isFinished());
}

}  // namespace
