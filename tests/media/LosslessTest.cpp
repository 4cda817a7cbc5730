/*
 * Checks when isMediaItemLossless lets the streams of a media item be copied instead of encoded,
 * and what the encode record holds afterwards. A test puts a format on an item through
 * applyFormat, may then alter the item or its record, and makes the call. The outcome shows in the
 * return value, in the two lossless flags of the media info and in the record itself. The fixture
 * probes a real file for its item, while the plain tests build theirs in memory.
 * loadShippedFormats has to come before applyFormat, which looks formats up in the shared manager.
 */
#include "MediaItemExtended.h"

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "IM_CheckEncodeParam.h"
#include "IM_Logger.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "MediaTestItems.h"
#include "SmartFit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>

using namespace mediatest;

namespace {

constexpr int kSameAsSourceMp4 = 47;   // "MP4, Same as source": everything automatic
constexpr int kHd720Mp4 = 103;         // "MP4, HD 720P": 1280x720, frame rate automatic
constexpr int kHevcOnlyCopy = 9401;    // the first, offering HEVC video only

// The shipped catalogue in the shared one, and the shipped rule table.
void loadShippedFormats() {
  static bool done = false;
  EncFormatMgr& shared = catalogue();
  // Sits ahead of the early return, so the rule table is set again on every call, while the
  // catalogue is filled once per process.
  setSmartFitRuleTable({});
  if (done) return;
  // Static, so the directory named in the custom format path outlives this function.
  static QTemporaryDir dir;
  const QString file = platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro"));
  const auto real = EncFormatMgr::loadManager(file, dir.filePath(QStringLiteral("CustomFormat2.pro")));
  ASSERT_TRUE(real);
  for (const FormatItemPtr& f : real->formatItems()) shared.registerFormatItem(f);
  const FormatItemPtr base = shared.formatItemForID(kSameAsSourceMp4);
  ASSERT_TRUE(base);
  // Works on a copy, because changing the id and encoder list through base would alter format 47
  // itself for every later test.
  auto hevcOnly = std::make_shared<FormatItem>(*base);
  hevcOnly->setID(kHevcOnlyCopy);
  hevcOnly->setVideoEncList({QStringLiteral("HEVC")});
  shared.registerFormatItem(hevcOnly);
  // Set last: an assertion that fails above returns early and leaves this false, so the next call
  // tries the load again.
  done = true;
}

void applyFormat(IM_MediaItem& item, int id) {
  const FormatItemPtr f = EncFormatMgr::sharedManager()->formatItemForID(id);
  // A failed ASSERT leaves only this helper. The calling test goes on, with the item's format and
  // record untouched.
  ASSERT_TRUE(f) << id;
  tagEncodeParamEx record{};
  f->getDefaultSettings(&record);
  item.setFormatId(id);
  item.setEncodeParam(&record);
}

class LosslessTest : public ::testing::Test {
 protected:
  // Also called by hand from the edit loop below, so it must be repeatable: each run replaces
  // item_, video_ and audio_ with newly probed ones.
  void SetUp() override {
    loadShippedFormats();
    const OVMediaFileInfoPtr info = ProbeMediaFile(testsupport::fixtureMp4());
    ASSERT_TRUE(info && info->isValid());
    item_ = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
    video_ = item_->programInfo()->videoStreamInfos().itemWithID(item_->iDOfSelectedVideoStream());
    audio_ = item_->programInfo()->audioStreamInfos().itemWithID(item_->iDOfSelectedAudioStream());
    ASSERT_TRUE(video_ && audio_);
    IM_Logger::share().setLogFilePath(logDir_.filePath(QStringLiteral("engine.log")));
  }
  // Runs before the members are destroyed, so the logger lets go of its path before logDir_
  // removes the directory.
  void TearDown() override { IM_Logger::share().setLogFilePath(QString()); }

  // Looks the record up on each call, so it follows item_ when SetUp replaces it.
  tagEncodeParamEx& record() { return *item_->encodeParam(); }
  bool videoCopied() const { return item_->mediaInfo()->bDecVideoStreamLossless != 0; }
  bool audioCopied() const { return item_->mediaInfo()->bDecAudioStreamLossless != 0; }

  QTemporaryDir logDir_;
  IM_MediaItemPtr item_;
  std::shared_ptr<IM_VideoStreamInfo> video_;
  std::shared_ptr<IM_AudioStreamInfo> audio_;
};

TEST_F(LosslessTest, ANeutralH264ItemIsCopied) {
  applyFormat(*item_, kSameAsSourceMp4);
  // The premise of the test: if the untouched item already counted as edited, the copy expected
  // below would prove nothing.
  ASSERT_FALSE(isAffectLossless(*item_));
  // Cleared first, so that the flag found set afterwards must come from the call.
  item_->mediaInfo()->bDecVideoStreamLossless = 0;
  EXPECT_TRUE(isMediaItemLossless(*item_));
  EXPECT_TRUE(videoCopied());
  EXPECT_TRUE(audioCopied());
  EXPECT_EQ(record().dwFourCC, fourcc("MMP4"));
  EXPECT_EQ(record().video.dwFourCC, fourcc("H264"));
  EXPECT_EQ(record().video.nWidth, 320);
  EXPECT_EQ(record().video.nHeight, 240);
  EXPECT_DOUBLE_EQ(record().video.dFrameRate, 25.0);
  EXPECT_EQ(record().video.nBitrate, video_->bitRate());
  EXPECT_EQ(record().audio.dwFourCC, fourcc("AAC "));
  EXPECT_EQ(record().audio.nSampleRate, 44100);
  EXPECT_EQ(record().audio.nChannels, 2);
  EXPECT_EQ(record().audio.nBitrate, audio_->bitRate());
  // 126 is 2 + 4 + 8 + 16 + 32 + 64: bits 1 to 6 set, bit 0 clear.
  EXPECT_EQ(record().encAutoFlag, 126);
}

// Each edit alone must rule out copying both streams. The crop, for instance, takes 8 off every
// edge of the 320x240 picture, giving 312 and 232 as its far edges.
TEST_F(LosslessTest, AnEditMakesSmartFitFitTheRecord) {
  struct Edit {
    const char* what;
    std::function<void(IM_MediaItem&)> apply;
  } edits[] = {
      {"crop", [](IM_MediaItem& i) { *i.cropRect() = {8, 8, 312, 232}; }},
      {"volume", [](IM_MediaItem& i) { i.effect()->nVolume = 150; }},
      {"rotation", [](IM_MediaItem& i) { i.rotation()->uRotateAngle = 90; }},
      {"watermark", [](IM_MediaItem& i) { i.setEnableWatermark(true); }},
      {"trim", [](IM_MediaItem& i) {
         i.addTrimSection(std::make_shared<TrimSection>(0.0, 0.5));
         i.addTrimSection(std::make_shared<TrimSection>(1.0, 0.5));
       }},
      {"resize style", [](IM_MediaItem& i) { i.encodeParam()->video.nResizeStyle = 0; }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    // A new item for each round, otherwise the edits would pile up and a later one could pass
    // because of an earlier one.
    SetUp();
    applyFormat(*item_, kSameAsSourceMp4);
    e.apply(*item_);
    // Both flags start at 1, so finding them at 0 shows that the call clears them.
    item_->mediaInfo()->bDecVideoStreamLossless = 1;
    item_->mediaInfo()->bDecAudioStreamLossless = 1;

    // What Smart-Fit and the validator alone make of the record.
    IM_MediaItemPtr expected = item_->copy();
    // The copy was taken after the edit and before the call under test, so both records start out
    // equal. The mask keeps bits 1 to 6 of the automatic flags.
    autoAdjustEncodeParam(*expected, encAutoFlag(*expected) & 126);
    IM_CheckEncodeParam::defaultCheckEncodeParam().checkInputParamforUserInputParamEX(expected->encodeParam());

    EXPECT_FALSE(isMediaItemLossless(*item_));
    EXPECT_FALSE(videoCopied());
    EXPECT_FALSE(audioCopied());
    // Compares the whole record byte by byte, so a difference in a field not named below also
    // fails.
    EXPECT_EQ(std::memcmp(expected->encodeParam(), item_->encodeParam(), sizeof(tagEncodeParamEx)), 0);
    // The rule for MP4 keeps the picture and raises a thin bit rate to 200 kbit/s.
    EXPECT_EQ(record().video.nWidth, 320);
    // The source rate is held between 200000 and 4000000: 150000 would give 200000, 900000 would
    // stay, and 5000000 would give 4000000.
    EXPECT_EQ(record().video.nBitrate, std::max(200000, std::min(4000000, video_->bitRate())));
    EXPECT_GT(record().audio.nBitrate, 0);
    EXPECT_EQ(record().audio.nBitrate % 1000, 0) << "a rule value, not the stream's own rate";
  }
}

// The return value and the flags are separate answers: a copied sound alone still yields false.
// The 320x240 source cannot be copied into a fixed 1280x720 picture.
TEST_F(LosslessTest, AFixedPictureCopiesOnlyTheSound) {
  applyFormat(*item_, kHd720Mp4);
  EXPECT_FALSE(isMediaItemLossless(*item_));
  EXPECT_FALSE(videoCopied());
  EXPECT_TRUE(audioCopied());
  EXPECT_EQ(record().video.nWidth, 1280);
  EXPECT_EQ(record().video.nHeight, 720);
  EXPECT_DOUBLE_EQ(record().video.dFrameRate, 25.0) << "automatic: the source's, inside the rule";
  EXPECT_EQ(record().audio.nBitrate, audio_->bitRate());
}

TEST_F(LosslessTest, ACopiedSoundKeepsItsStreamsParametersWhileThePictureIsFitted) {
  // Everything automatic, but the format offers no H.264: the picture is
  // encoded, the AAC sound copied. Smart-Fit must not turn the copied
  // sound's record into something the copy is not.
  applyFormat(*item_, kHevcOnlyCopy);
  EXPECT_FALSE(isMediaItemLossless(*item_));
  EXPECT_FALSE(videoCopied());
  EXPECT_TRUE(audioCopied());
  EXPECT_EQ(record().audio.dwFourCC, fourcc("AAC "));
  EXPECT_EQ(record().audio.nBitrate, audio_->bitRate());
  EXPECT_EQ(record().audio.nSampleRate, 44100);
  EXPECT_EQ(record().video.nWidth, 320);
  EXPECT_EQ(record().video.nBitrate, std::max(200000, std::min(4000000, video_->bitRate())));
}

// The broadcast rates are multiples of 1000/1001, such as 24000/1001. A source of 23.975 lies
// about 0.001 from that and snaps, while 23.98, about 0.004 away, stays. The expected values are
// rounded to eight decimals, and EXPECT_DOUBLE_EQ is too strict to accept the exact quotient
// instead.
TEST(Lossless, FrameRatesNearBroadcastRatesAreSnapped) {
  loadShippedFormats();
  struct Row {
    double source, expected;
  } rows[] = {{23.975, 23.97602397}, {23.98, 23.98},       {23.969, 23.969},       {29.97, 29.97002997},
              {14.985, 14.98501498}, {59.94, 59.94005994}, {59.99, 59.99},         {25.0, 25.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    IM_MediaItemPtr item = makeItem();
    applyFormat(*item, kSameAsSourceMp4);
    // The rate goes into both media info fields and the video stream, so the item does not
    // contradict itself.
    item->mediaInfo()->dFrameRate = item->mediaInfo()->dLosslessFrameRate = r.source;
    item->programInfo()->videoStreamInfos().itemAtIndex(0)->setVideoSrcInfo({1920, 1080, r.source});
    EXPECT_TRUE(isMediaItemLossless(*item));
    EXPECT_DOUBLE_EQ(item->encodeParam()->video.dFrameRate, r.expected);
  }
}

// Validation shows as odd sizes rounded down to even ones, 1281x721 to 1280x720. The rows pin
// inclusive limits of 1088 lines and 60 frames per second; beyond either, or at a width of 1922,
// the odd size stays as it was.
TEST(Lossless, ReencodedPicturesAreValidatedOnlyUpToFullHd) {
  loadShippedFormats();
  struct Row {
    int width, height;
    double fps;
    int expectedWidth, expectedHeight;
  } rows[] = {{1281, 721, 30, 1280, 720},    {1922, 1081, 30, 1922, 1081}, {1281, 1089, 30, 1281, 1089},
              {1281, 1088, 30, 1280, 1088},  {1281, 721, 61, 1281, 721},   {1281, 721, 60, 1280, 720}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << "@" << r.fps);
    IM_MediaItemPtr item = makeItem();
    applyFormat(*item, kSameAsSourceMp4);
    tagEncodeParamEx* p = item->encodeParam();
    p->encAutoFlag = 0;  // the record's own values, not the source's
    p->video.nWidth = r.width;
    p->video.nHeight = r.height;
    p->video.dFrameRate = r.fps;
    EXPECT_FALSE(isMediaItemLossless(*item));
    EXPECT_EQ(p->video.nWidth, r.expectedWidth);
    EXPECT_EQ(p->video.nHeight, r.expectedHeight);
  }
}

// Covers two items that lack something the decision needs: first a usable format id, then a
// program.
TEST(Lossless, AnItemWithoutFormatOrProgramIsNotCopied) {
  loadShippedFormats();
  IM_MediaItemPtr item = makeItem();
  applyFormat(*item, kSameAsSourceMp4);
  item->setFormatId(kFormatMissing);
  item->mediaInfo()->bDecVideoStreamLossless = 1;
  EXPECT_FALSE(isMediaItemLossless(*item));
  EXPECT_EQ(item->mediaInfo()->bDecVideoStreamLossless, 0);

  tagMediaInfo info{};
  info.nWidth = 320;
  info.nHeight = 240;
  info.effect.nVolume = 100;
  // Volume, crop and the copy flag are all set in favour of copying, so they do not account for
  // the refusal.
  info.bCanStreamCopy = 1;
  info.rcCrop = {0, 0, 320, 240};
  IM_MediaItemPtr bare = IM_MediaItem::initWithMediaInfo(&info);
  applyFormat(*bare, kSameAsSourceMp4);
  EXPECT_FALSE(isMediaItemLossless(*bare));
  EXPECT_EQ(bare->mediaInfo()->bDecAudioStreamLossless, 0);
}

}  // namespace
