/*
 * Pins the observable results of the free functions that read and change an IM_MediaItem: VR
 * modes, format names, size estimates, encode parameters, subtitle menu entries and row pictures.
 * Most tests prepare an item, write its media information, encode record or streams directly, then
 * call the function and compare with numbers worked out by hand. The format catalogue, the user
 * defaults and the usage counters are shared by the whole process, so the case that needs an
 * unloaded catalogue comes first and counter checks compare differences. The fixture loads the
 * catalogue and gives each of its tests a new MP4 item, so edits to the item do not carry over.
 */
#include "MediaItemExtended.h"

#include "EncFormatMgr.h"
#include "EncodeParamAuto.h"
#include "MediaTestItems.h"
#include "MenuSubtitle.h"
#include "OVHPHelper.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace mediatest;

namespace {

// Runs before anything in this file loads the catalogue (the catalogue is
// process-wide; under CTest every test has its own process).
TEST(MediaItemExtendedCatalogueTest, NoFormatEntryBeforeTheCatalogueIsLoaded) {
  // When another suite in the same process has already loaded the catalogue, the null lookups
  // below can no longer be observed. The case is then skipped instead of failing.
  if (EncFormatMgr::sharedManager()) GTEST_SKIP() << "the catalogue is already loaded here";
  IM_MediaItemPtr item = makeItem();
  item->setFormatId(kFormatMp4);
  EXPECT_EQ(formatItem(*item), nullptr);
  EXPECT_TRUE(formatName(*item).isNull());
  EXPECT_TRUE(formatExt(*item).isNull());
  EXPECT_TRUE(currentFormatName(*item).isNull());
  EXPECT_FALSE(shouldHandleVRSuffix(*item));
  setVRMode(*item, 3);
  // setVRMode still fills the media information, which is why mode 3 reads back on the next line.
  // The encode record is written only for the Vive entry, and no entry can be found here, so its
  // angle stays 0.
  EXPECT_EQ(item->encodeParam()->video.emViewAngel, 0);
  EXPECT_EQ(getVRMode(*item), 3);
  // Without an entry the size is the item's own estimate.
  EXPECT_DOUBLE_EQ(estimatedSize(*item),
                   IM_MediaItem::estimateDiskSpaceWithMediaInfo(item->mediaInfo(), 60.0));
}

// Gives each test an item with the length and streams that the expected values rely on: 60
// seconds, a 1920x1080 picture at 29.97 frames a second and 8,000,000 b/s, and two audio streams
// of 192,000 and 64,000 b/s. Tests that need other streams or another path build their own item.
class MediaItemExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must run before any format lookup, because the functions search the catalogue when they are
    // called and find nothing while it is not loaded.
    catalogue();
    item_ = makeItem();
    item_->setFormatId(kFormatMp4);
  }
  IM_MediaItemPtr item_;
};

// ---- VR ---------------------------------------------------------------------

TEST_F(MediaItemExtendedTest, VRModesRoundTripThroughTheTwoFields) {
  // One row per valid mode. The angle is 360 for odd modes and the layout is the mode divided by
  // 2: mode 5 gives 360 and 5 / 2 = 2. The player value is coarser, since modes 2 and 3 share 2
  // and modes 4 and 5 share 5, so the mode cannot be read back from it.
  struct Row {
    int mode, angle, layout, player;
    const char* suffix;
  };
  const Row rows[] = {{0, 0, 0, 0, ""},          {1, 360, 0, 1, "_360"}, {2, 0, 1, 2, "_LR"},
                      {3, 360, 1, 2, "_360_LR"}, {4, 0, 2, 5, "_TB"},    {5, 360, 2, 5, "_360_TB"}};
  item_->setDstTitle("clip");
  for (int format : {int(kFormatVive), int(kFormatMp4), int(kFormatMov)}) {
    item_->setFormatId(format);
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "format " << format << " mode " << r.mode);
      // Selects a mode that is neither 0 nor the one under test: 0 -> 2, 3 -> 5, 4 -> 1. The row
      // then has to overwrite real values, and mode 0 has to clear some.
      setVRMode(*item_, 1 + (r.mode + 1) % 5);  // something else first
      setVRMode(*item_, r.mode);
      EXPECT_EQ(item_->mediaInfo()->nVRViewAngle, r.angle);
      EXPECT_EQ(item_->mediaInfo()->nVR3DLayout, r.layout);
      EXPECT_EQ(item_->vrModeForPlayer(), r.player);
      EXPECT_EQ(getVRMode(*item_), r.mode);
      const bool vive = format == kFormatVive;
      // Vive runs first, so the encode record ends that round holding 360 and layout 2 from mode
      // 5. Expecting 0 for MP4 and MOV therefore also checks that nothing of the Vive values is
      // left after the format changes.
      EXPECT_EQ(item_->encodeParam()->video.emViewAngel, vive ? r.angle : 0);
      EXPECT_EQ(item_->encodeParam()->video.emView3DMode, vive ? r.layout : 0);
      // Vive and MP4 want the suffix, MOV does not.
      EXPECT_EQ(dstVRTitle(*item_), format == kFormatMov ? QString("clip") : "clip" + QString(r.suffix));
    }
  }
}

TEST_F(MediaItemExtendedTest, VRModeEdgeCases) {
  // Mode 3 on "HTC Vive" reaches the encode record; on another format only the
  // media information keeps it.
  item_->setFormatId(kFormatVive);
  setVRMode(*item_, 3);
  EXPECT_EQ(item_->encodeParam()->video.emViewAngel, 360);
  EXPECT_EQ(item_->encodeParam()->video.emView3DMode, 1);
  item_->setFormatId(kFormatMp4);
  setVRMode(*item_, 3);
  EXPECT_EQ(item_->encodeParam()->video.emViewAngel, 0);
  EXPECT_EQ(item_->encodeParam()->video.emView3DMode, 0);
  EXPECT_EQ(item_->mediaInfo()->nVRViewAngle, 360);
  EXPECT_EQ(item_->mediaInfo()->nVR3DLayout, 1);

  // A mode out of range clears everything, the Vive record included (no
  // left-over 3D layout for a clip that is no longer VR).
  for (int bad : {6, -1, 42}) {
    item_->setFormatId(kFormatVive);
    // Mode 5 makes both the angle and the layout non-zero, so the zeros expected below must come
    // from the bad mode clearing them.
    setVRMode(*item_, 5);
    setVRMode(*item_, bad);
    EXPECT_EQ(item_->mediaInfo()->nVRViewAngle, 0) << bad;
    EXPECT_EQ(item_->mediaInfo()->nVR3DLayout, 0) << bad;
    EXPECT_EQ(item_->vrModeForPlayer(), 0) << bad;
    EXPECT_EQ(item_->encodeParam()->video.emViewAngel, 0) << bad;
    EXPECT_EQ(item_->encodeParam()->video.emView3DMode, 0) << bad;
    EXPECT_EQ(getVRMode(*item_), 0) << bad;
  }
  // An unknown layout reads as mode 0.
  item_->mediaInfo()->nVRViewAngle = 360;
  // Written straight to the record, because setVRMode has no mode that yields layout 7. getVRMode
  // needs a known pair of angle and layout: the valid angle of 360 is not enough to fall back to
  // mode 1.
  item_->mediaInfo()->nVR3DLayout = 7;
  EXPECT_EQ(getVRMode(*item_), 0);

  // The edge case of the row: clip in mode 5 with a format that wants suffixes.
  item_->setDstTitle("clip");
  setVRMode(*item_, 5);
  EXPECT_TRUE(shouldHandleVRSuffix(*item_));
  EXPECT_EQ(dstVRTitle(*item_), "clip_360_TB");
  // The media information still says mode 5. The suffix disappears because an id without a
  // catalogue entry cannot ask for one.
  item_->setFormatId(kFormatMissing);
  EXPECT_EQ(dstVRTitle(*item_), "clip");
}

TEST_F(MediaItemExtendedTest, VRResolutionKeepsTheSourceAspectInSinglePrecision) {
  // The shape of the output decides which side is kept: landscape or square keeps the width,
  // portrait keeps the height. The other side follows from the source aspect and is cut, not
  // rounded: 720x480 is 1.5, and 1000 / 1.5 = 666.67 becomes 666. The float arithmetic matters
  // because of that cut, as a result just below 720 would end as 719.
  struct Case {
    int srcW, srcH, outW, outH, wantW, wantH;
  };
  const Case cases[] = {
      // Portrait output: width from height. 2000 / 0.5625 = 3555.56 -> 3555.
      {1920, 1080, 1000, 2000, 3555, 2000},
      // 1280 / (1920 / 1080) is 719.99.. in double but exactly 720 in float.
      {1920, 1080, 1280, 100, 1280, 720},
      {720, 480, 1000, 1000, 1000, 666},  // equal sides count as landscape
      {720, 480, 100, 10, 100, 66},
      // No source size: nothing to keep.
      {0, 0, 640, 480, 640, 480},
      {1920, 0, 640, 480, 640, 480},
  };
  for (const Case& c : cases) {
    // The same item serves every case, so all four sizes are written again. The call changes the
    // encode record in place and would otherwise feed its result into the next case.
    item_->mediaInfo()->nWidth = c.srcW;
    item_->mediaInfo()->nHeight = c.srcH;
    item_->encodeParam()->video.nWidth = c.outW;
    item_->encodeParam()->video.nHeight = c.outH;
    specialAdjustVRResolution(*item_);
    EXPECT_EQ(item_->encodeParam()->video.nWidth, c.wantW) << c.srcW << "x" << c.srcH;
    EXPECT_EQ(item_->encodeParam()->video.nHeight, c.wantH) << c.srcW << "x" << c.srcH;
  }
}

// ---- format and output ------------------------------------------------------

TEST_F(MediaItemExtendedTest, FormatNamesAndKeys) {
  // The rule key and the hardware name are built differently. The rule key puts a group name
  // before the title for some entries, as in "Web, YouTube", while device entries use the title
  // alone. The hardware name is in lower case without spaces: "Apple TV" becomes "appletv".
  struct Case {
    int id;
    QString name, ext, ruleKey, current;
  };
  const Case cases[] = {
      {kFormatMp4, "MP4 Video", "MP4", "H.264, MP4 Video", "h.264-mp4video"},
      {kFormatVive, "HTC Vive", "MP4", "HTC Vive", "htcvive"},
      {kFormatDevice, "Apple TV", "M4V", "Apple TV", "appletv"},
      // An empty formal title is still the entry's formal title for the
      // hardware name, but not for the rule key.
      {kFormatDeviceEmptyFormal, "iPhone X", "M4V", "iPhone X", ""},
      // Category 5 has no hardware name.
      {kFormatOther, "YouTube", "MP4", "Web, YouTube", QString()},
      {kFormatMissing, QString(), QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    item_->setFormatId(c.id);
    EXPECT_EQ(formatItem(*item_) != nullptr, c.id != kFormatMissing);
    EXPECT_EQ(formatName(*item_), c.name);
    EXPECT_EQ(formatExt(*item_), c.ext);
    EXPECT_EQ(autoFormatRuleKey(*item_), c.ruleKey);
    EXPECT_EQ(currentFormatName(*item_), c.current);
    // QString treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. This check separates an entry whose formal title is empty (not null) from one that
    // has no hardware name at all (null).
    EXPECT_EQ(currentFormatName(*item_).isNull(), c.current.isNull());
  }
}

TEST_F(MediaItemExtendedTest, OutputFilePathFollowsTheDefaults) {
  auto& defaults = platform::UserDefaults::standard();
  IM_MediaItemPtr item = makeItem("/a/b/c.mov");
  item->setDstName("c.mp4");
  // The value comes first and the key second. Both are strings, so swapping them would compile and
  // store the path under the wrong key.
  defaults.setString("/converted", "convertedPath");
  defaults.setString("/edited", "editedPath");

  // The two switches get opposite values, so reading the wrong one for edited or unedited output
  // gives the wrong folder. With the switch on, the folder is that of the source, /a/b, and only
  // the name comes from the destination name.
  defaults.setBool(true, "ConvertSameAsSource");
  defaults.setBool(false, "ConvertEditedSameAsSource");
  EXPECT_EQ(outputFilePath(*item, false), "/a/b/c.mp4");
  EXPECT_EQ(outputFilePath(*item, true), "/edited/c.mp4");

  // The keys may hold text; their truth value counts.
  defaults.setString("NO", "ConvertSameAsSource");
  defaults.setString("YES", "ConvertEditedSameAsSource");
  EXPECT_EQ(outputFilePath(*item, false), "/converted/c.mp4");
  EXPECT_EQ(outputFilePath(*item, true), "/a/b/c.mp4");
  // "0" counts as off just like "NO", although it is a non-empty string.
  defaults.setString("0", "ConvertEditedSameAsSource");
  EXPECT_EQ(outputFilePath(*item, true), "/edited/c.mp4");
}

// ---- sizes --------------------------------------------------------------------

TEST_F(MediaItemExtendedTest, EstimatedSizeCountsAudioOverTheTrimmedLength) {
  // Base 2,000,000 at 1280x720x25 (= 23,040,000 pixels a second) is
  // 2,000,000 b/s of picture; 48 kHz x 2 x 16 is 1,536,000 b/s of sound.
  // Ten seconds kept of sixty: (2,000,000 + 1,536,000) x 10 = 35,360,000 bits,
  // which is 35,360,000 / 2^23 = 4.215240478515625 MB.
  tagEncodeParamEx* p = item_->encodeParam();
  p->video.nWidth = 1280;
  p->video.nHeight = 720;
  p->video.dFrameRate = 25;
  p->audio.nSampleRate = 48000;
  p->audio.nChannels = 2;
  // The second argument is a length, not an end point: 5 and 10 keep the ten seconds from 5 to 15.
  // Read as an end it would keep five seconds and halve the sizes below.
  item_->addTrimSection(TrimSection::initWithStart(5, 10));
  EXPECT_DOUBLE_EQ(estimatedSize(*item_), 4.215240478515625);
  EXPECT_EQ(dstSize(*item_), "4.2 MB");
  p->bVideoDisable = 1;  // sound only: 15,360,000 bits
  EXPECT_DOUBLE_EQ(estimatedSize(*item_), 1.8310546875);
  // Picture must be on again before the sound is switched off, otherwise neither part would be
  // left to count.
  p->bVideoDisable = 0;
  // The flag is an integer and -1 disables sound as well, so it has to be tested for non-zero and
  // not compared with 1.
  p->bAudioDisable = -1;  // picture only: 20,000,000 bits
  EXPECT_DOUBLE_EQ(estimatedSize(*item_), 2.384185791015625);
}

TEST_F(MediaItemExtendedTest, SizeTextsAndAudioFormats) {
  // The text changes unit in steps of 1000 although a megabyte in the estimate is 2^20 bytes: 0.5
  // MB is shown as 500.0 KB, not 512.0, and 1500 MB as 1.5 GB. One decimal is kept throughout.
  struct Case {
    int format;
    double seconds;
    double megabytes;
    const char* text;
  };
  // WAV: seconds x 160,000 bytes / 2^20. 0.5 MB needs 3.2768 s; 1500 MB 9830.4 s.
  const Case cases[] = {
      {kFormatWav, 3.2768, 0.5, "500.0 KB"},
      {kFormatWav, 9830.4, 1500.0, "1.5 GB"},
      {kFormatWav, 78.6432, 12.0, "12.0 MB"},
      {kFormatApe, 10.0, 10.0 * 105000 / 1048576.0, "1.0 MB"},
      {kFormatAiff, 10.0, 10.0 * 262500 / 1048576.0, "2.5 MB"},
      {kFormatFlac, 10.0, 10.0 * 120000 / 1048576.0, "1.1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    item_->setFormatId(c.format);
    // The item is shared by the cases and sections accumulate on it, so the section of the
    // previous case has to go first or the kept length would be wrong.
    item_->removeAllTrimSections();
    item_->addTrimSection(TrimSection::initWithStart(0, c.seconds));
    EXPECT_NEAR(estimatedSize(*item_), c.megabytes, 1e-9);
    EXPECT_EQ(dstSize(*item_), c.text);
  }
  item_->removeAllTrimSections();
  item_->addTrimSection(TrimSection::initWithStart(0, 8388));
  // Qualities 0 and 3 must give the same size for this length. The item still has the FLAC format
  // of the last row, so the result does not follow that format's rate either: 8388 s x 120,000
  // bytes would be about 960 MB.
  EXPECT_DOUBLE_EQ(estimatedSizeForCreateDVDWithQuality(*item_, 0), 6320.0);
  EXPECT_DOUBLE_EQ(estimatedSizeForCreateDVDWithQuality(*item_, 3), 6320.0);
}

TEST_F(MediaItemExtendedTest, MediaSizeOfFilesDiscsAndImages) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath("clip.mp4");
  ASSERT_TRUE(testsupport::writeFile(file, QByteArray(12345, 'x')));
  IM_MediaItemPtr plain = makeItem(file, 100);
  // An ordinary file is measured on disk. The 100 seconds and the stream's bit rate play no part
  // here, unlike for the disc titles below.
  EXPECT_EQ(getMediaSize(*plain), 12345);
  EXPECT_EQ(getFileSize(file), 12345);
  EXPECT_EQ(getFileSize(tmp.filePath("missing.mp4")), 0);
  EXPECT_EQ(getFileSize(QString()), 0);
  EXPECT_EQ(getMediaSize(*makeItem(tmp.filePath("gone.mp4"))), 0);

  // 8,000,000 b/s x 100 s x 0.125 x 0.7 = 70,000,000 bytes.
  IM_MediaItemPtr title = makeItem("/discs/Film/VIDEO_TS/VTS_01_0.IFO:1", 100);
  for (int type : {1, 2}) {
    title->setMediaType(type);
    EXPECT_EQ(getMediaSize(*title), 70000000) << type;
  }
  // The media type is left as makeItem set it. The .iso path alone is enough to switch from
  // measuring the file to estimating the title.
  IM_MediaItemPtr iso = makeItem("/discs/film.iso:2", 100);
  EXPECT_EQ(getMediaSize(*iso), 70000000);
  // Without a video stream there is no bit rate to multiply, so the estimate is 0 and not an error
  // value.
  IM_MediaItemPtr noVideo = makeItem("/discs/film.iso:3", 100, false);
  EXPECT_EQ(getMediaSize(*noVideo), 0);
  // The program information supplies the stream rate. Once it is gone the same title that gave
  // 70,000,000 gives 0.
  title->setProgramInfo(nullptr);
  EXPECT_EQ(getMediaSize(*title), 0);
  // The file is still there with its 12345 bytes, so the 0 comes from the unknown media type and
  // not from a missing file.
  plain->setMediaType(7);
  EXPECT_EQ(getMediaSize(*plain), 0);
}

TEST_F(MediaItemExtendedTest, FilesAndFolders) {
  // These paths do not exist, so the folder is found from the text of the path alone. A path
  // without a VIDEO_TS part comes back unchanged, which means a caller cannot take the result to
  // be a folder in every case.
  EXPECT_EQ(getVideoTSFolder("/discs/Film/VIDEO_TS/VTS_01_1.VOB"), "/discs/Film/VIDEO_TS");
  EXPECT_EQ(getVideoTSFolder("/discs/Film/VIDEO_TS"), "/discs/Film/VIDEO_TS");
  EXPECT_EQ(getVideoTSFolder("/discs/Film/other/VTS_01_1.VOB"), "/discs/Film/other/VTS_01_1.VOB");

  QTemporaryDir tmp;
  const QString file = tmp.filePath("clip.mp4");
  ASSERT_TRUE(testsupport::writeFile(file, "data"));
  IM_MediaItemPtr item = makeItem(file);
  const QDateTime created = fileCreateDate(*item);
  ASSERT_TRUE(created.isValid());
  // A minute of tolerance in either direction allows for a slow run and for coarse file times. The
  // valid date is asserted first because a difference from an invalid one would say nothing.
  EXPECT_LE(std::abs(created.secsTo(QDateTime::currentDateTime())), 60);
  EXPECT_FALSE(fileCreateDate(*makeItem(tmp.filePath("none.mp4"))).isValid());
}

TEST_F(MediaItemExtendedTest, ResolutionsAndRates) {
  tagEncodeParamEx* p = item_->encodeParam();
  p->video.nWidth = 1280;
  p->video.nHeight = 720;
  p->video.dFrameRate = 29.97005;
  EXPECT_EQ(srcResolution(*item_), "1920*1080");
  EXPECT_EQ(dstResolution(*item_), "1280*720");
  EXPECT_EQ(srcResolutionSize(*item_), QSizeF(1920, 1080));
  EXPECT_EQ(dstResolutionSize(*item_), QSizeF(1280, 720));

  EXPECT_FALSE(isResolutionSameAsSource(*item_, nullptr));
  // At 1280x720 neither side matches. The next steps change one side at a time to show that an
  // equal width alone is not enough.
  EXPECT_FALSE(isResolutionSameAsSource(*item_, p));
  p->video.nWidth = 1920;
  EXPECT_FALSE(isResolutionSameAsSource(*item_, p));
  p->video.nHeight = 1080;
  EXPECT_TRUE(isResolutionSameAsSource(*item_, p));

  EXPECT_FALSE(isFrameRateSameAsSource(*item_, nullptr));
  EXPECT_TRUE(isFrameRateSameAsSource(*item_, p));  // 29.97 vs 29.97005
  // The rates are compared with a tolerance that lies between these two cases: 29.97005 is 0.00005
  // away from 29.97 and counts as equal, 29.9702 is 0.0002 away and does not.
  p->video.dFrameRate = 29.9702;
  EXPECT_FALSE(isFrameRateSameAsSource(*item_, p));
}

TEST_F(MediaItemExtendedTest, KeyedValues) {
  // A key that was never set reads as false, or as an invalid value for the profile data, so
  // callers need no default of their own.
  EXPECT_FALSE(useSourceResolution(*item_));
  EXPECT_FALSE(useCompressorNativeResolution(*item_));
  EXPECT_FALSE(quickTimeProfileData(*item_).isValid());
  setUseSourceResolution(*item_, true);
  EXPECT_TRUE(useSourceResolution(*item_));
  EXPECT_FALSE(useCompressorNativeResolution(*item_));
  // The setters store under a plain key on the item, and the test reads that key directly.
  // Renaming it would break code that reads the value through valueForKey, even if the getter and
  // the setter still agreed.
  EXPECT_TRUE(item_->valueForKey("useSourceResolutionKey").toBool());
  setUseCompressorNativeResolution(*item_, true);
  // The two resolution flags are independent: switching one off leaves the other as it was.
  setUseSourceResolution(*item_, false);
  EXPECT_FALSE(useSourceResolution(*item_));
  EXPECT_TRUE(useCompressorNativeResolution(*item_));
  setQuickTimeProfileData(*item_, QByteArray("profile"));
  EXPECT_EQ(item_->valueForKey("QuickTimeProfileDataKey").toByteArray(), "profile");
  EXPECT_EQ(quickTimeProfileData(*item_).toByteArray(), "profile");
}

// ---- encode parameters ----------------------------------------------------------

TEST_F(MediaItemExtendedTest, AutomaticFlags) {
  // Starts from an empty mask, so the exact comparison below sees only the bits that this test
  // sets.
  setEncAutoFlag(*item_, 0);
  EXPECT_FALSE(isAutomaticOfEncParam(*item_, kEncAutoFrameRate));
  setEncParam(*item_, kEncAutoFrameRate, true);
  setEncParam(*item_, kEncAutoChannels, true);
  EXPECT_EQ(encAutoFlag(*item_), kEncAutoFrameRate | kEncAutoChannels);
  EXPECT_TRUE(isAutomaticOfEncParam(*item_, kEncAutoChannels));
  // Clearing removes just the named bit, and the channels bit set before must survive.
  setEncParam(*item_, kEncAutoFrameRate, false);
  EXPECT_EQ(item_->encodeParam()->encAutoFlag, kEncAutoChannels);
  // 126 is 2 + 4 + 8 + 16 + 32 + 64, the bits of the six automatic fields together. The lowest
  // bit, 1, belongs to none of them.
  setEncAutoFlag(*item_, 126);
  EXPECT_TRUE(isAutomaticOfEncParam(*item_, kEncAutoAudioBitrate));
}

TEST_F(MediaItemExtendedTest, SourceStreamInfoFollowsTheSelectedStreams) {
  QVariantMap info = sourceMediaStreamInfo(*item_);
  EXPECT_EQ(info.value("VideoStreamBitrate").toDouble(), 8000000.0);
  EXPECT_EQ(info.value("Video Encoder Description").toString(), "H264");
  EXPECT_EQ(info.value("AudioStreamBitrate").toDouble(), 192000.0);
  // The descriptions are four characters wide, so the trailing space in "AAC " and "MP3 " is part
  // of the value. Trimming it would break these comparisons.
  EXPECT_EQ(info.value("Audio Encoder Description").toString(), "AAC ");
  // Selects by stream id, not by position. The stream with id 2 is the second audio stream, which
  // the audio track test further down selects with index 1.
  item_->setIDOfSelectedAudioStream(2);
  info = sourceMediaStreamInfo(*item_);
  EXPECT_EQ(info.value("AudioStreamBitrate").toDouble(), 64000.0);
  EXPECT_EQ(info.value("Audio Encoder Description").toString(), "MP3 ");
  item_->setIDOfSelectedVideoStream(5);  // no such stream
  info = sourceMediaStreamInfo(*item_);
  // When no stream has the selected id the keys are left out, not filled with 0, so a reader can
  // tell an unknown rate from a rate of zero.
  EXPECT_FALSE(info.contains("VideoStreamBitrate"));
  EXPECT_FALSE(info.contains("Video Encoder Description"));
  item_->setProgramInfo(nullptr);
  EXPECT_TRUE(sourceMediaStreamInfo(*item_).isEmpty());
}

TEST_F(MediaItemExtendedTest, AutoMaskTakesTheSourceValuesPerBit) {
  tagMediaInfo* info = item_->mediaInfo();
  // The lossless size and rate differ from the ordinary 1920x1080 and 29.97, so a result shows
  // which of the two sets was used.
  info->nLosslessWidth = 1440;
  info->nLosslessHeight = 1072;
  info->dLosslessFrameRate = 25.0;
  info->nVideoBitrate = 1;  // the stream's own rate wins over the record's
  info->nAudioBitrate = 2;

  tagEncodeParamEx& p = *item_->encodeParam();
  // Each field gets its own small number, unlike any source value. A field copied into the wrong
  // place, or changed without its bit, then shows up in the comparison.
  p.video.nWidth = 11;
  p.video.nHeight = 12;
  p.video.dFrameRate = 13;
  p.video.nBitrate = 14;
  p.audio.nSampleRate = 15;
  p.audio.nChannels = 16;
  p.audio.nBitrate = 17;
  p.video.dwFourCC = fourcc("MP4V");
  p.encAutoFlag = 0;

  // Holds the seven fields that the mask can change. The order matters because the table fills it
  // by position: width, height, frame rate, video bit rate, sample rate, channels, audio bit rate.
  struct Fields {
    int w, h;
    double fps;
    int vbr, sr, ch, abr;
  };
  auto fields = [](const tagEncodeParamEx& e) {
    return Fields{e.video.nWidth, e.video.nHeight,     e.video.dFrameRate, e.video.nBitrate,
                  e.audio.nSampleRate, e.audio.nChannels, e.audio.nBitrate};
  };
  auto same = [](const Fields& a, const Fields& b) {
    // Comparing doubles exactly is fine here because the frame rates are copied and never
    // calculated.
    return a.w == b.w && a.h == b.h && a.fps == b.fps && a.vbr == b.vbr && a.sr == b.sr &&
           a.ch == b.ch && a.abr == b.abr;
  };
  const Fields untouched = fields(p);
  // Each mask bit replaces its own field or, for the resolution, its pair of fields. Mask 112 is
  // 16 + 32 + 64 and touches just the three sound fields. The lossless variant differs only in
  // size and frame rate: its bit rates are the same as in the plain variant.
  struct Case {
    int mask;
    bool lossLess;
    Fields want;
  };
  const Case cases[] = {
      {0, false, untouched},
      {1, false, untouched},  // bit 1 is no field
      {kEncAutoResolution, false, {1920, 1080, 13, 14, 15, 16, 17}},
      {kEncAutoResolution, true, {1440, 1072, 13, 14, 15, 16, 17}},
      {kEncAutoFrameRate, false, {11, 12, 29.97, 14, 15, 16, 17}},
      {kEncAutoFrameRate, true, {11, 12, 25.0, 14, 15, 16, 17}},
      {kEncAutoVideoBitrate, false, {11, 12, 13, 8000000, 15, 16, 17}},
      {kEncAutoVideoBitrate, true, {11, 12, 13, 8000000, 15, 16, 17}},
      {kEncAutoSampleRate, false, {11, 12, 13, 14, 48000, 16, 17}},
      {kEncAutoChannels, false, {11, 12, 13, 14, 15, 2, 17}},
      {kEncAutoAudioBitrate, false, {11, 12, 13, 14, 15, 16, 192000}},
      {126, false, {1920, 1080, 29.97, 8000000, 48000, 2, 192000}},
      {126, true, {1440, 1072, 25.0, 8000000, 48000, 2, 192000}},
      {112, false, {11, 12, 13, 14, 48000, 2, 192000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " lossless " << c.lossLess);
    const tagEncodeParamEx out = c.lossLess ? encParamByHandledAutoMaskLossLess(*item_, c.mask, true)
                                            : encParamByHandledAutoMask(*item_, c.mask);
    EXPECT_TRUE(same(fields(out), c.want));
    EXPECT_EQ(out.video.dwFourCC, fourcc("MP4V"));  // the rest is the item's record
    // The function works on a copy. If it wrote into the item, the settings of the user would be
    // lost and every later case would start from changed numbers.
    EXPECT_TRUE(same(fields(*item_->encodeParam()), untouched)) << "the item's record stays";
  }
  EXPECT_TRUE(same(fields(encParamByHandledAutoMaskLossLess(*item_, 126, false)),
                   fields(encParamByHandledAutoMask(*item_, 126))));
  // Without program information the media information's rates stand in.
  item_->setProgramInfo(nullptr);
  // These are the 1 and 2 written to the media information above. While the streams were present,
  // their 8,000,000 and 192,000 took precedence.
  const tagEncodeParamEx out = encParamByHandledAutoMask(*item_, kEncAutoVideoBitrate | kEncAutoAudioBitrate);
  EXPECT_EQ(out.video.nBitrate, 1);
  EXPECT_EQ(out.audio.nBitrate, 2);
}

TEST_F(MediaItemExtendedTest, EachEditRulesOutALosslessCopy) {
  // Resize style 1 is the neutral one, and style 0 counts as an edit in the table below. The base
  // item has to set it, or it would be ruled out before any edit is made.
  auto neutral = [] {
    IM_MediaItemPtr item = makeItem();
    item->encodeParam()->video.nResizeStyle = 1;
    return item;
  };
  // This has to hold before the table means anything: if the base item were already ruled out,
  // each edit below would pass without having been looked at.
  ASSERT_FALSE(isAffectLossless(*neutral())) << "an untouched item can be copied";
  {
    IM_MediaItemPtr whole = neutral();
    whole->addTrimSection(TrimSection::initWithStart(0, 60.0));
    EXPECT_FALSE(isAffectLossless(*whole)) << "one section over the whole length";
  }
  using Edit = std::function<void(IM_MediaItem&)>;
  // Each entry makes a single kind of change, so a check dropped from isAffectLossless fails under
  // its own name. A new kind of edit needs an entry here as well.
  const std::pair<const char*, Edit> edits[] = {
      {"source cannot be copied", [](IM_MediaItem& i) { i.mediaInfo()->bCanStreamCopy = 0; }},
      {"edit waiting for decoding", [](IM_MediaItem& i) { i.mediaInfo()->nPendingEditCount = 1; }},
      {"external subtitle", [](IM_MediaItem& i) { i.setUseExternalSubtitle(true); }},
      {"crop left", [](IM_MediaItem& i) { i.cropRect()->left = 2; }},
      {"crop top", [](IM_MediaItem& i) { i.cropRect()->top = 2; }},
      {"crop right", [](IM_MediaItem& i) { i.cropRect()->right = 1900; }},
      {"crop bottom", [](IM_MediaItem& i) { i.cropRect()->bottom = 1000; }},
      {"two sections",
       [](IM_MediaItem& i) {
         // The two halves add up to the full 60 seconds and still count as an edit. The number of
         // sections matters, not just the length kept.
         i.addTrimSection(TrimSection::initWithStart(0, 30));
         i.addTrimSection(TrimSection::initWithStart(30, 30));
       }},
      {"one shorter section", [](IM_MediaItem& i) { i.addTrimSection(TrimSection::initWithStart(0, 59.99)); }},
      {"volume", [](IM_MediaItem& i) { i.effect()->nVolume = 90; }},
      {"brightness", [](IM_MediaItem& i) { i.effect()->nBrightness = 5; }},
      {"contrast", [](IM_MediaItem& i) { i.effect()->nContrast = -5; }},
      {"saturation", [](IM_MediaItem& i) { i.effect()->nSaturation = 1; }},
      {"fifth effect field", [](IM_MediaItem& i) { i.effect()->uReserved = 1; }},
      {"enhance", [](IM_MediaItem& i) { i.effect()->bEnhance = 1; }},
      {"effect preset", [](IM_MediaItem& i) { i.effect()->szEffectGUID[0] = U'{'; }},
      {"deinterlace", [](IM_MediaItem& i) { i.effect()->nDeinterlaceStyle = 3; }},
      {"rotation", [](IM_MediaItem& i) { i.rotation()->uRotateAngle = 90; }},
      {"flip", [](IM_MediaItem& i) { i.rotation()->nFlip = 1; }},
      {"rotation changed", [](IM_MediaItem& i) { i.rotation()->bChanged = 1; }},
      {"resize style", [](IM_MediaItem& i) { i.encodeParam()->video.nResizeStyle = 0; }},
      {"interpolation", [](IM_MediaItem& i) { i.encodeParam()->video.nInterpolation = 2; }},
      {"watermark", [](IM_MediaItem& i) { i.setEnableWatermark(true); }},
      {"image watermark", [](IM_MediaItem& i) { i.setUseImageWatermark(true); }},
      {"2D to 3D", [](IM_MediaItem& i) { i.encodeParam()->bUse2Dto3D = 1; }},
  };
  for (const auto& [what, edit] : edits) {
    // A new item for each entry keeps one edit from hiding that the next one is not noticed.
    IM_MediaItemPtr item = neutral();
    edit(*item);
    EXPECT_TRUE(isAffectLossless(*item)) << what;
  }
}

// ---- subtitles and audio tracks ---------------------------------------------------

TEST_F(MediaItemExtendedTest, SubtitleChoicesOfAPlainFile) {
  IM_MediaItemPtr item = makeItem("/films/src/clip.mp4");
  EXPECT_EQ(numberOfSubtitles(*item), 0);
  EXPECT_TRUE(needLoadExternalSubtitleAction(*item));
  EXPECT_EQ(generalSubtitleDescriptions(*item), QStringList({"No Subtitle", "Load Subtitle"}));
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 0);
  EXPECT_TRUE(subtitlePathAtIndex(*item, 3).isNull()) << "no files yet";

  // With files beside the source, the menu lists those first from entry 3, then a separator, then
  // the files from elsewhere. Two files beside the source take entries 3 and 4, the separator
  // takes 5, and c.srt lands on 6. An entry after the separator is therefore 4 ahead of its path
  // index (6 - 4 = 2), one before it only 3.
  item->externalSubtitlePathArray() << "/films/src/a.srt"
                                    << "/films/src/b.srt"
                                    << "/films/other/c.srt";
  EXPECT_EQ(externalSubtitleCountInTheSameDirOfMedia(*item), 2);

  OVHPHelper& counters = OVHPHelper::share();
  // The counter belongs to the whole process and may already hold earlier calls, so only the
  // difference is checked.
  const int before = counters.counter("ImportFunctionCount", "LoadSubtitleCount");
  EXPECT_TRUE(subtitlePathAtIndex(*item, 0).isNull());
  EXPECT_EQ(counters.counter("ImportFunctionCount", "LoadSubtitleCount"), before) << "index 0 counts nothing";
  EXPECT_EQ(subtitlePathAtIndex(*item, 3), "/films/src/a.srt");
  EXPECT_EQ(subtitlePathAtIndex(*item, 4), "/films/src/b.srt");
  EXPECT_EQ(subtitlePathAtIndex(*item, 6), "/films/other/c.srt");
  EXPECT_TRUE(subtitlePathAtIndex(*item, 7).isNull());
  EXPECT_TRUE(subtitlePathAtIndex(*item, 1).isNull()) << "Load Subtitle is no file";
  // The five calls for entries 3, 4, 6, 7 and 1 are counted, although 7 and 1 found no file. Only
  // entry 0 is left out, so asking for a path is not free of side effects.
  EXPECT_EQ(counters.counter("ImportFunctionCount", "LoadSubtitleCount"), before + 5);

  // Choosing menu entry 6 selects path 2 and reads back as 6.
  setIndexOfSelectedGeneralSubtitle(*item, 6);
  EXPECT_TRUE(item->useExternalSubtitle());
  EXPECT_EQ(item->externalSubtitlePathIndexInArray(), 2);
  EXPECT_EQ(item->externalSubtitlePath(), "/films/other/c.srt");
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 6);
  setIndexOfSelectedGeneralSubtitle(*item, 3);
  EXPECT_EQ(item->externalSubtitlePathIndexInArray(), 0);
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 3);
  for (int none : {0, -4}) {
    // Entry 4 is chosen first so that there is a subtitle to switch off. A negative entry then
    // acts like entry 0.
    setIndexOfSelectedGeneralSubtitle(*item, 4);
    setIndexOfSelectedGeneralSubtitle(*item, none);
    EXPECT_FALSE(item->useExternalSubtitle()) << none;
    EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 0) << none;
  }
  // An external file chosen but no longer in use shows "No Subtitle".
  setIndexOfSelectedGeneralSubtitle(*item, 4);
  item->setUseExternalSubtitle(false);
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 0);
}

TEST_F(MediaItemExtendedTest, LoadSubtitleEntryIsNoFileWithoutSubtitlesBesideTheSource) {
  // All files elsewhere: the layout has no group separator, files from 3.
  IM_MediaItemPtr item = makeItem("/films/src/clip.mp4");
  item->externalSubtitlePathArray() << "/x/one.srt"
                                    << "/y/two.srt"
                                    << "/z/three.srt";
  EXPECT_EQ(externalSubtitleCountInTheSameDirOfMedia(*item), 0);
  // Without a separator all files keep the offset of 3, so entry 5 is path 2. Subtracting 4, as
  // for the second group above, would select two.srt.
  setIndexOfSelectedGeneralSubtitle(*item, 5);
  EXPECT_EQ(item->externalSubtitlePath(), "/z/three.srt");
  // Picking "Load Subtitle" (1) must not select file 1.
  setIndexOfSelectedGeneralSubtitle(*item, 1);
  // Entry 5 was in use just before, so choosing the load entry also switches the current external
  // subtitle off.
  EXPECT_FALSE(item->useExternalSubtitle());
  EXPECT_TRUE(subtitlePathAtIndex(*item, 1).isNull());
  EXPECT_TRUE(subtitlePathAtIndex(*item, 2).isNull());
  EXPECT_EQ(subtitlePathAtIndex(*item, 3), "/x/one.srt");
}

TEST_F(MediaItemExtendedTest, SubtitleChoicesOfEmbeddedStreamsAndDiscs) {
  IM_MediaItemPtr item = makeItem(kDefaultPath, 60, true, {"English", "French"});
  // The external file is there to be ignored: an item with embedded streams offers only those, and
  // even entry 3 gives no path.
  item->externalSubtitlePathArray() << "/films/clip.srt";
  const QStringList inner = item->subtitleDescriptions();
  ASSERT_EQ(inner.size(), 2);
  EXPECT_EQ(numberOfSubtitles(*item), 2);
  EXPECT_FALSE(needLoadExternalSubtitleAction(*item));
  EXPECT_EQ(externalSubtitleCountInTheSameDirOfMedia(*item), 0);
  EXPECT_EQ(generalSubtitleDescriptions(*item), QStringList({"No Subtitle"}) + inner);
  EXPECT_TRUE(subtitlePathAtIndex(*item, 3).isNull());
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 0);
  setIndexOfSelectedGeneralSubtitle(*item, 2);
  // The embedded menu has only "No Subtitle" before the streams, so entry 2 is stream index 1.
  // Entry 0 maps to -1 by the same offset, which means that no stream is selected.
  EXPECT_EQ(item->indexOfSelectedSubtitle(), 1);
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 2);
  setIndexOfSelectedGeneralSubtitle(*item, 0);
  EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*item), 0);

  // A DVD title is "embedded" even without streams: nothing to list.
  IM_MediaItemPtr title = makeItem("/discs/Film/VIDEO_TS/VTS_01_0.IFO:1");
  title->setMediaType(1);
  EXPECT_FALSE(needLoadExternalSubtitleAction(*title));
  EXPECT_TRUE(generalSubtitleDescriptions(*title).isEmpty());
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*title), 0);

  // Other media types offer nothing.
  IM_MediaItemPtr other = makeItem();
  other->setMediaType(7);
  EXPECT_TRUE(generalSubtitleDescriptions(*other).isEmpty());
  EXPECT_EQ(indexOfSelectedGeneralSubtitle(*other), 0);
  EXPECT_EQ(subtitleGroupSperatorName(), "Group Sperator");
}

TEST_F(MediaItemExtendedTest, AudioTrackAndSubtitleSwitch) {
  EXPECT_TRUE(shouldEnableSubtitle(*item_));
  // Without a video stream there is no picture to put subtitles on, so the switch is off.
  EXPECT_FALSE(shouldEnableSubtitle(*makeItem(kDefaultPath, 60, false)));
  EXPECT_EQ(indexOfSelectedGeneralAudioTrack(*item_), 0);
  // Audio tracks have no "none" entry, so the menu index equals the stream index, without the
  // offset that subtitles need.
  item_->setIndexOfSelectedAudioStream(1);
  EXPECT_EQ(indexOfSelectedGeneralAudioTrack(*item_), 1);
}

// ---- pictures ---------------------------------------------------------------------

TEST_F(MediaItemExtendedTest, GroupItemsLoadTheirThumbnailOnce) {
  QTemporaryDir tmp;
  const QString thumb = tmp.filePath("thumb.png");
  QImage red(8, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(thumb));

  IM_MediaItemPtr group = makeItem();
  group->setIsGroup(true);
  group->setThumbnailPath(thumb);
  EXPECT_EQ(image(*group).size(), QSize(8, 6));
  EXPECT_EQ(group->image().pixelColor(0, 0), QColor(Qt::red)) << "kept on the item";
  // With the file gone, the second call can only succeed from the picture kept on the item. The
  // removal is asserted because a file left in place would let a second load pass unnoticed.
  ASSERT_TRUE(QFile::remove(thumb));
  EXPECT_EQ(image(*group).size(), QSize(8, 6)) << "loaded once";

  IM_MediaItemPtr single = makeItem();
  // The file was deleted above and is written again, so the null picture shows that a single item
  // does not load it and not that the file is missing.
  ASSERT_TRUE(red.save(thumb));
  single->setThumbnailPath(thumb);
  EXPECT_TRUE(image(*single).isNull()) << "only groups load their thumbnail";
  IM_MediaItemPtr missing = makeItem();
  missing->setIsGroup(true);
  missing->setThumbnailPath(tmp.filePath("none.png"));
  EXPECT_TRUE(image(*missing).isNull());
}

TEST_F(MediaItemExtendedTest, RowPictureOfVideoAndOtherSources) {
  QImage frame(16, 9, QImage::Format_RGB32);
  frame.fill(Qt::blue);
  item_->setImage(frame);
  // A video item returns its own picture as it is: 64x64 was asked for and the 16x9 frame comes
  // back unscaled.
  EXPECT_EQ(getImageWithMediaItemAndSize(*item_, QSize(64, 64)), frame);

  // A sound file (or a format without picture) shows its file type's icon at
  // the size asked, else its own picture.
  QTemporaryDir tmp;
  const QString song = tmp.filePath("song.mp3");
  ASSERT_TRUE(testsupport::writeFile(song, "ID3"));
  for (bool disabledVideo : {false, true}) {
    // The two ways to have no picture are tried in turn: a source without a video stream, and a
    // source with one whose video is disabled for the output.
    IM_MediaItemPtr item = disabledVideo ? makeItem(song) : makeItem(song, 60, false);
    if (disabledVideo) item->encodeParam()->bVideoDisable = 1;
    item->setImage(frame);
    const QImage picture = getImageWithMediaItemAndSize(*item, QSize(48, 32));
    ASSERT_FALSE(picture.isNull());
    // Whether an icon exists for the file type depends on the system the test runs on, so getting
    // the frame back is accepted too.
    if (picture != frame) {  // an icon was found
      EXPECT_EQ(picture.size(), QSize(48, 32));
      // An entirely transparent picture would also have the right size. One pixel with some
      // opacity is enough to show that an icon was painted.
      bool drawn = false;
      for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x) drawn = qAlpha(picture.pixel(x, y)) > 0;
      EXPECT_TRUE(drawn) << "the icon is drawn into the picture";
    }
  }
  initVideoImage(*item_);
  // The item already has a picture, and initVideoImage must leave it in place.
  EXPECT_EQ(item_->image(), frame);
}

TEST(MediaItemExtendedSortTest, StringSortIgnoresCase) {
  EXPECT_EQ(stringSort("abc", "ABC"), 0);
  // An ordinary comparison by character code would reverse this result and the next, because
  // capital letters come before small ones there.
  EXPECT_EQ(stringSort("apple", "Banana"), -1);
  EXPECT_EQ(stringSort("Zed", "alpha"), 1);
  QStringList names = {"clip.srt", "Clip.ass", "b.SRT", "A.srt"};
  // The comparison has to be strictly less than 0: accepting 0 would claim that equal names come
  // before each other, which the sort does not allow. "Clip.ass" precedes "clip.srt" because of
  // the extension, after the names match without regard to case.
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return stringSort(a, b) < 0; });
  EXPECT_EQ(names, QStringList({"A.srt", "b.SRT", "Clip.ass", "clip.srt"}));
}

}  // namespace
