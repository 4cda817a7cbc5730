/*
 * Runs checkLossLessOutPutParams on real media and checks which streams of an item may be copied
 * unencoded into the output a record describes. The answer is a bit mask: 0x1 means the picture is
 * copied, 0x100 the sound, so 0x101 is both and 0 neither. The tests build the source with
 * fileItem(), the wanted output with record(), and pass both through read(). The call also writes
 * to the record, so many checks look at its fields afterwards as well as at the mask. Tests on
 * LossParamsTest share the MP4 fixture, while the plain LossParams tests make their own source.
 */
#include "IM_ReadLossParams.h"

#include "IM_MediaItem.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OVIFOFileInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Codes shorter than four letters are written with their trailing blank, as in "AAC " or "MP3 ",
// so that four characters reach the conversion.
uint32_t fcc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

struct Wanted {
  const char* container;
  const char* video;
  int width, height;
  double fps;
  const char* audio;
  int sampleRate, channels;
};

// Builds the output settings a test asks for. A record that equals the source in size, frame rate,
// sample rate and channels leaves only the codec, container, bit rate or device to decide, which
// is how most tests here isolate one cause.
std::unique_ptr<tagEncodeParamEx> record(const Wanted& w) {
  auto p = std::make_unique<tagEncodeParamEx>();
  // Fields not set below, such as bVideoDisable, must read as 0, and the byte comparison in
  // WebmTakesNeitherStream covers the whole struct.
  std::memset(p.get(), 0, sizeof *p);
  p->dwFourCC = fcc(w.container);
  p->video.dwFourCC = fcc(w.video);
  p->video.nWidth = w.width;
  p->video.nHeight = w.height;
  p->video.dFrameRate = w.fps;
  // Placeholder rates: for a copied stream they are replaced by the stream's own rate, so a test
  // can tell a written record from an untouched one.
  p->video.nBitrate = 123000;
  p->video.nResizeStyle = 1;
  p->audio.dwFourCC = fcc(w.audio);
  p->audio.nSampleRate = w.sampleRate;
  p->audio.nChannels = w.channels;
  p->audio.nBitrate = 64000;
  // The rates follow the source unless a test chooses them.
  p->encAutoFlag = kEncAutoVideoBitrate | kEncAutoAudioBitrate;
  return p;
}

// Wraps the first program of a file in an item. An empty path, a failed probe or a file without
// programs gives null, so callers assert on the result before using it.
IM_MediaItemPtr fileItem(const QString& path) {
  if (path.isEmpty()) return nullptr;
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// The audio codes come before the video codes, and both are plain string lists, so swapped
// arguments would still compile.
int read(tagEncodeParamEx* p, const QStringList& audio, const QStringList& video, const QString& hardware,
         const IM_MediaItem* item, bool autoMatch = true) {
  return IM_ReadLossParams::defaultReadLossParams().checkLossLessOutPutParams(p, audio, video, hardware, item,
                                                                              autoMatch);
}

// The MP4 fixture: 320x240 H.264 at 25 fps, AAC stereo 44.1 kHz.
constexpr Wanted kMp4Copy = {"MMP4", "H264", 320, 240, 25.0, "AAC ", 44100, 2};

// GoogleTest makes a new fixture object for each test, so item_ is probed afresh and no test sees
// changes another made to it.
class LossParamsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use item_ without
  // checking it again.
  void SetUp() override {
    item_ = fileItem(testsupport::fixtureMp4());
    ASSERT_TRUE(item_) << "the MP4 fixture";
  }
  IM_MediaItemPtr item_;
};

TEST_F(LossParamsTest, H264AacIntoAnMp4FormatCopiesBothAndWritesTheStreams) {
  auto p = record(kMp4Copy);
  EXPECT_EQ(read(p.get(), {"AAC ", "MP3 "}, {"H264", "HEVC"}, QString(), item_.get()), 0x101);
  // The selected IDs lead to the streams the item would play, and so to the rates the record
  // should have received.
  const auto video = item_->programInfo()->videoStreamInfos().itemWithID(item_->iDOfSelectedVideoStream());
  const auto audio = item_->programInfo()->audioStreamInfos().itemWithID(item_->iDOfSelectedAudioStream());
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(p->video.dwFourCC, fcc("H264"));
  EXPECT_EQ(p->video.nWidth, 320);
  EXPECT_EQ(p->video.nHeight, 240);
  EXPECT_DOUBLE_EQ(p->video.dFrameRate, 25.0);
  EXPECT_EQ(p->video.nBitrate, video->bitRate());
  // Without this, the equality above would also hold if the probe knew no rate and both sides were
  // 0.
  EXPECT_GT(p->video.nBitrate, 0);
  // The stream's own profile and level, read from the file (ffprobe tells).
  QByteArray probe;
  // ffprobe gives a second opinion on the level, independent of the item's own probe. The output
  // options reduce its answer to the bare number, and trimmed() drops the line end.
  ASSERT_EQ(testsupport::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=level", "-of", "default=nw=1:nk=1",
                                                testsupport::fixtureMp4()},
                                    &probe),
            0);
  EXPECT_EQ(p->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel, probe.trimmed().toUInt());
  EXPECT_EQ(p->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile, 66u);  // the fixture is Baseline
  EXPECT_EQ(p->audio.dwFourCC, fcc("AAC "));
  EXPECT_EQ(p->audio.nBitrate, audio->bitRate());
  EXPECT_EQ(p->audio.nSampleRate, 44100);
  EXPECT_EQ(p->audio.nChannels, 2);
}

TEST_F(LossParamsTest, WebmTakesNeitherStream) {
  auto p = record({"WEBM", "VP90", 320, 240, 25.0, "OPUS", 44100, 2});
  // Taken before the call, so the comparison afterwards shows whether a single byte of the record
  // changed.
  const auto before = std::make_unique<tagEncodeParamEx>(*p);
  EXPECT_EQ(read(p.get(), {"OPUS", "VORB"}, {"VP90", "VP80"}, QString(), item_.get()), 0);
  EXPECT_EQ(std::memcmp(before.get(), p.get(), sizeof *p), 0) << "nothing written for streams not copied";
  // Even a format listing the codecs cannot copy into a container that cannot carry them.
  auto q = record({"WEBM", "H264", 320, 240, 25.0, "AAC ", 44100, 2});
  EXPECT_EQ(read(q.get(), {"AAC "}, {"H264"}, QString(), item_.get()), 0);
}

TEST_F(LossParamsTest, ARecordAskingForAnotherPictureOrSoundReencodesThatStream) {
  auto p = record({"MMP4", "H264", 1280, 720, 25.0, "AAC ", 44100, 2});
  // 1280x720 against the source's 320x240 costs the picture its bit, while the sound still matches
  // and keeps 0x100.
  EXPECT_EQ(read(p.get(), {"AAC "}, {"H264"}, QString(), item_.get()), 0x100);
  EXPECT_EQ(p->video.nWidth, 1280) << "the video part is left for the encoder";
  auto q = record({"MMP4", "H264", 320, 240, 30.0, "AAC ", 48000, 2});
  // Both streams differ here: 30 fps against 25, and 48000 Hz against 44100.
  EXPECT_EQ(read(q.get(), {"AAC "}, {"H264"}, QString(), item_.get()), 0);
  // The broadcast rate snapped by the caller still counts as the stream's.
  auto r = record({"MMP4", "H264", 320, 240, 25.004, "AAC ", 44100, 1});
  // The rate is only 0.004 fps off, so the picture passes. One channel against the source's two is
  // what removes the sound's bit.
  EXPECT_EQ(read(r.get(), {"AAC "}, {"H264"}, QString(), item_.get()), 0x1);
  // No video in the output: nothing to copy there.
  auto s = record(kMp4Copy);
  s->bVideoDisable = 1;
  EXPECT_EQ(read(s.get(), {"AAC "}, {"H264"}, QString(), item_.get()), 0x100);
}

// A bit rate the user chose (its automatic bit clear) below the stream's own
// is kept only by encoding; an equal or higher one, or an automatic one
// (open, or fitted by Smart-Fit), leaves the stream copied.
TEST_F(LossParamsTest, ChosenBitRatesBelowTheStreamsAreNotCopied) {
  const auto video = item_->programInfo()->videoStreamInfos().itemWithID(item_->iDOfSelectedVideoStream());
  const auto audio = item_->programInfo()->audioStreamInfos().itemWithID(item_->iDOfSelectedAudioStream());
  ASSERT_TRUE(video && audio);
  const int v = video->bitRate();
  const int a = audio->bitRate();
  // The rows below need room under the real rates. At just over 4000, half is still about 2000 and
  // one kbit/s less about 3000, well clear of 0, which counts as a rate not set.
  ASSERT_GT(v, 4000);
  ASSERT_GT(a, 4000);
  struct Row {
    const char* what;
    int videoRate, audioRate;  // bits per second
    int automatic;             // kEncAuto* bits of the record
    int expected;
  };
  // Rates are compared in whole kbit/s. With v = 98765, the second row asks for (98 - 1) * 1000 =
  // 97000 and forces encoding, while the third asks for 98 * 1000 = 98000, which is 765 bits lower
  // than v yet still counts as equal.
  const Row rows[] = {
      {"video below", v / 2, a, 0, 0x100},
      {"video one kbit/s below", (v / 1000 - 1) * 1000, a, 0, 0x100},
      {"video equal in whole kbit/s", v / 1000 * 1000, a, 0, 0x101},
      {"video equal", v, a, 0, 0x101},
      {"video above", v * 2, a, 0, 0x101},
      {"video below but automatic", v / 2, a, kEncAutoVideoBitrate, 0x101},
      {"video rate not set", 0, a, 0, 0x101},
      {"audio below", v, a / 2, 0, 0x1},
      {"audio equal", v, a, 0, 0x101},
      {"audio above", v, a * 2, 0, 0x101},
      {"audio below but automatic", v, a / 2, kEncAutoAudioBitrate, 0x101},
      {"both below", v / 2, a / 2, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto p = record(kMp4Copy);
    // Replaces the automatic bits record() sets for both streams. With them left in place, the
    // rows that expect encoding would be copied.
    p->encAutoFlag = r.automatic;
    p->video.nBitrate = r.videoRate;
    p->audio.nBitrate = r.audioRate;
    EXPECT_EQ(read(p.get(), {"AAC "}, {"H264"}, QString(), item_.get()), r.expected);
    // A stream not copied keeps the rate asked for, for its encoder.
    if (!(r.expected & 0xFF)) {
      EXPECT_EQ(p->video.nBitrate, r.videoRate);
    }
    // The sound's flag sits in the second byte of the mask, the picture's in the first, hence the
    // two different masks.
    if (!(r.expected & 0xFF00)) {
      EXPECT_EQ(p->audio.nBitrate, r.audioRate);
    }
  }
}

// Matroska records no stream rate: the probe estimates the picture's from
// the file's total and knows nothing of the sound's. A chosen rate is then
// judged against the stream's rate counted from its packets.
TEST(LossParams, ChosenRatesOnStreamsWithoutARecordedRate) {
  // Noise in both picture and sound keeps the encoders from spending far fewer bits than they are
  // told to. The checks below need a sound rate above 100000 to leave clear gaps between the rates
  // compared.
  const QString path = testsupport::ffmpegFixture(
      QStringLiteral("lossless-unrecorded-rates.mkv"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3,noise=alls=12:allf=t", "-f", "lavfi", "-i",
       "anoisesrc=d=3:r=44100", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "400k", "-pix_fmt",
       "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest"});
  const IM_MediaItemPtr item = fileItem(path);
  ASSERT_TRUE(item);
  const auto video = item->programInfo()->videoStreamInfos().itemWithID(item->iDOfSelectedVideoStream());
  const auto audio = item->programInfo()->audioStreamInfos().itemWithID(item->iDOfSelectedAudioStream());
  ASSERT_TRUE(video && audio);
  // These two checks secure the case under test: no recorded rate for the sound, and only an
  // estimate for the picture. If the probe learned more, the rows would no longer exercise the
  // packet count.
  ASSERT_EQ(audio->bitRate(), 0);
  ASSERT_TRUE(video->bitRateEstimated());
  const int v = ProbeStreamBitRateFromPackets(path, video->ID());
  const int a = ProbeStreamBitRateFromPackets(path, audio->ID());
  ASSERT_GT(a, 100000);
  // With a counted picture at 400000, sound at 128000 and an estimate of 530000, the gap is 130000
  // and exceeds 64000. The last row depends on this gap, since its rate must lie between the count
  // and the estimate.
  ASSERT_GT(video->bitRate() - v, a / 2) << "the estimate holds the sound's bytes too";
  struct Row {
    const char* what;
    int videoRate, audioRate;
    int automatic;
    int expected;
  };
  // The last row rounds the counted rate up to the next kbit/s: 401234 becomes 402000. That is
  // above the count but below the estimate, so judging by the estimate would wrongly demand
  // encoding.
  const Row rows[] = {
      {"audio chosen below its counted rate", v, 32000, 0, 0x1},
      {"audio chosen above its counted rate", v, 2 * a, 0, 0x101},
      {"audio below but automatic", v, 32000, kEncAutoAudioBitrate, 0x101},
      {"video chosen below its counted rate", v / 2, a, 0, 0x100},
      {"video chosen at its own rate, below the estimate", v / 1000 * 1000 + 1000, a, 0, 0x101},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto p = record({"MMP4", "H264", 320, 240, 25.0, "AAC ", 44100, 2});
    p->encAutoFlag = r.automatic;
    p->video.nBitrate = r.videoRate;
    p->audio.nBitrate = r.audioRate;
    EXPECT_EQ(read(p.get(), {"AAC "}, {"H264"}, QString(), item.get()), r.expected);
  }
}

TEST_F(LossParamsTest, AutomaticFourCCMatching) {
  // A format naming H.264 by another code.
  auto p = record({"MMP4", "AVC1", 320, 240, 25.0, "mp4a", 44100, 2});
  EXPECT_EQ(read(p.get(), {"mp4a"}, {"AVC1"}, QString(), item_.get(), true), 0x101);
  // The record keeps the format's own name for the codec, not the name the source uses.
  EXPECT_EQ(p->video.dwFourCC, fcc("AVC1"));
  EXPECT_EQ(p->audio.dwFourCC, fcc("mp4a"));
  // A fresh record, because the call above wrote to the first one.
  auto q = record({"MMP4", "AVC1", 320, 240, 25.0, "mp4a", 44100, 2});
  EXPECT_EQ(read(q.get(), {"mp4a"}, {"AVC1"}, QString(), item_.get(), false), 0);
  // Without matching, the record's own codec must be the source's.
  auto r = record({"MMP4", "HEVC", 320, 240, 25.0, "MP3 ", 44100, 2});
  EXPECT_EQ(read(r.get(), {"MP3 ", "AAC "}, {"HEVC", "H264"}, QString(), item_.get(), false), 0);
  // The same record serves again, since the refused call before it copied nothing. With matching
  // on, the source's codecs are found further down the lists and replace HEVC and MP3 in the
  // record.
  EXPECT_EQ(read(r.get(), {"MP3 ", "AAC "}, {"HEVC", "H264"}, QString(), item_.get(), true), 0x101);
  EXPECT_EQ(r->video.dwFourCC, fcc("H264"));
  EXPECT_EQ(r->audio.dwFourCC, fcc("AAC "));
}

TEST_F(LossParamsTest, DevicesLimitWhatIsCopied) {
  // The Baseline fixture and the same picture in High profile.
  const IM_MediaItemPtr high = fileItem(testsupport::ffmpegFixture(
      QStringLiteral("lossless-320x240-high.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.3", "-f", "lavfi", "-i",
       "sine=r=44100:d=0.3", "-ac", "2", "-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a",
       "aac", "-shortest"}));
  ASSERT_TRUE(high);
  struct Row {
    const char* hardware;
    int baseline, high;
  } rows[] = {
      {"appletv", 0x101, 0x101},          {"thenewappletv", 0x101, 0x101},
      {"appletv-appletv3", 0x101, 0x101}, {"psp", 0x101, 0x100},  // the PSP plays Main at most
      {"ipad", 0x101, 0x101},             {"unknown-gadget", 0x101, 0x101},
  };
  // A device name that is not known sets no limit, so "unknown-gadget" expects both streams copied
  // from both files.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hardware);
    auto p = record(kMp4Copy);
    p->dwFourCC = fcc("M4V ");
    EXPECT_EQ(read(p.get(), {"AAC ", "AC3 "}, {"H264"}, QString::fromLatin1(r.hardware), item_.get()), r.baseline);
    auto q = record(kMp4Copy);
    q->dwFourCC = fcc("M4V ");
    EXPECT_EQ(read(q.get(), {"AAC ", "AC3 "}, {"H264"}, QString::fromLatin1(r.hardware), high.get()), r.high);
  }
}

TEST(LossParams, LevelAndSurroundAgainstDevices) {
  // The level is forced to 5.1, above what 1080p at 30 fps needs, so that devices with a lower
  // ceiling refuse the picture. Six channels do the same for stereo devices.
  const QString path = testsupport::ffmpegFixture(
      QStringLiteral("lossless-1080p-level51-aac51.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30:duration=0.3", "-f", "lavfi", "-i",
       "sine=r=48000:d=0.3", "-c:v", "libx264", "-preset", "ultrafast", "-level", "5.1", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-ac", "6", "-shortest"});
  const IM_MediaItemPtr item = fileItem(path);
  ASSERT_TRUE(item);
  struct Row {
    const char* hardware;
    int expected;
  } rows[] = {
      {"", 0x101},
      {"appletv", 0x0},            // level 5.1 above 4.1; AAC surround above its stereo
      {"tv-samsungtv", 0x100},     // level 5.1 above 4.2, 5.1 AAC plays
      {"tv-4ksmarttv", 0x101},
      {"vr-htcvive", 0x1},         // H.264 up to 5.2, stereo sound only
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hardware);
    // Matches the source in all its values, which leaves the device as the only reason for a
    // refusal.
    auto p = record({"MMP4", "H264", 1920, 1080, 30.0, "AAC ", 48000, 6});
    EXPECT_EQ(read(p.get(), {"AAC ", "AC3 "}, {"H264", "HEVC"}, QString::fromLatin1(r.hardware), item.get()),
              r.expected);
    if (r.expected & 0xFF) {
      // The level is stored as ten times its number, so 5.1 reads as 51. It is checked only where
      // the picture is copied, because otherwise nothing is written there.
      EXPECT_EQ(p->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel, 51u);
    }
  }
}

TEST(LossParams, DvdTitleIntoADvdFormat) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const auto ifo = OVIFOFileInfo::initWithDVDPath(dvd);
  ASSERT_TRUE(ifo && ifo->programInfos().count() > 0);
  // A DVD item is built from a title of the disc's IFO information rather than from a probed media
  // file.
  const IM_MediaItemPtr title = IM_MediaItem::initDVDItemWithTitleInfo(ifo->programInfos().itemAtIndex(0), ifo);
  ASSERT_TRUE(title);
  const tagMediaInfo* info = title->mediaInfo();
  ASSERT_EQ(info->nWidth, 720);
  ASSERT_EQ(info->nHeight, 480);

  // Frame rate and channel count are taken from the title itself, so the record matches whatever
  // sound the fixture carries.
  auto p = record({"mpg2", "MP2V", 720, 480, info->dFrameRate, "AC3 ", 48000, info->nChannels});
  EXPECT_EQ(read(p.get(), {"AC3 ", "MP2A"}, {"MP2V"}, QString(), title.get()), 0x101);
  EXPECT_EQ(p->video.dwFourCC, fcc("MP2V"));
  // 30000/1001 is about 29.970. The tolerance of 0.01 accepts that value but not a rate rounded to
  // 30.
  EXPECT_NEAR(p->video.dFrameRate, 30000.0 / 1001.0, 0.01);
  EXPECT_EQ(p->audio.dwFourCC, fcc("AC3 "));

  // Into an MP4 H.264 format only the AC-3 sound can be copied.
  auto q = record({"MMP4", "H264", 720, 480, info->dFrameRate, "AC3 ", 48000, info->nChannels});
  // The title's MPEG-2 picture is not in the format's list, so only the sound's bit remains.
  EXPECT_EQ(read(q.get(), {"AAC ", "AC3 "}, {"H264"}, QString(), title.get()), 0x100);
  // A device that plays no AC-3 copies nothing.
  EXPECT_EQ(read(q.get(), {"AAC ", "AC3 "}, {"H264"}, QStringLiteral("psp"), title.get()), 0);
}

TEST(LossParams, ItemsWithoutProgramInformation) {
  tagMediaInfo info{};
  info.nWidth = 320;
  info.nHeight = 240;
  // This item has a picture size but no program, so there are no streams to look up and nothing
  // can be copied.
  const IM_MediaItemPtr bare = IM_MediaItem::initWithMediaInfo(&info);
  auto p = record(kMp4Copy);
  EXPECT_EQ(read(p.get(), {"AAC "}, {"H264"}, QString(), bare.get()), 0);
  EXPECT_EQ(read(p.get(), {"AAC "}, {"H264"}, QString(), nullptr), 0);
  // A null record, like the null item above, must give 0 instead of being written to.
  EXPECT_EQ(read(nullptr, {"AAC "}, {"H264"}, QString(), bare.get()), 0);
}

}  // namespace
