/*
 * Checks how a media item's source streams and encode record become analytics events, and how
 * those events reach the shared client's waiting list. A real fixture file is probed into an item,
 * which is then given a destination name and an encode record. convertInfoEvents turns that item
 * into an ordered list with source entries first and target entries after them. collectConvertInfo
 * queues the same list in one go. The client is shared between tests, so the queueing test first
 * asserts that nothing is waiting.
 */
#include "DAZGaCollectManagerConvert.h"

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "GaCollectManager.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "MediaTestItems.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace mediatest;

namespace {

constexpr int kSameAsSourceMp4 = 47;  // "MP4, Same as source": everything automatic

// Events are compared as whole maps, so an additional or absent key fails a test just as a wrong
// label does.
GaEvent rec(const QString& category, const QString& action, const QString& label) {
  return GaEvent{{"ec", category}, {"ea", action}, {"el", label}, {"ev", "1"}};
}

// Leaves out "ec" and "ev": if only the page differs, the got and want texts of a failure look the
// same.
std::string describe(const GaEventList& list) {
  QStringList out;
  for (const GaEvent& e : list) out << e.value("ea").toString() + '=' + e.value("el").toString();
  return out.join(' ').toStdString();
}

// Returns null when the probe fails or finds no program, so callers assert the result before use.
// Only the first program is taken.
IM_MediaItemPtr probedItem(const QString& path) {
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// An encode record written by hand: no automatic field.
tagEncodeParamEx handRecord() {
  // Value-initialised, so both disable flags and the automatic flags start at zero: both streams
  // are on and every field counts as set by hand.
  tagEncodeParamEx r{};
  r.dwFourCC = fourcc("MKV ");
  r.video.dwFourCC = fourcc("H264");
  r.video.nWidth = 1280;
  r.video.nHeight = 720;
  r.video.dFrameRate = 25;
  // 5000000 is expected in the band labelled 5_8 and the audio rate of 128000 in 128_192, so a
  // rate equal to a band's lower limit belongs to that band.
  r.video.nBitrate = 5000000;
  r.audio.dwFourCC = fourcc("AAC ");
  r.audio.nSampleRate = 48000;
  r.audio.nChannels = 2;
  r.audio.nBitrate = 128000;
  return r;
}

struct ConvertInfo : ::testing::Test {
  void SetUp() override {
    GaCollectManager::setDefaultServiceURL(QUrl());
    client = &GaCollectManager::shareGaCollectManager();
    mp4 = probedItem(testsupport::fixtureMp4());  // 320x240 H.264, AAC stereo 44.1 kHz
    ASSERT_TRUE(mp4);
    ASSERT_TRUE(mp4->hasVideo() && mp4->hasAudio());
    ASSERT_GT(mp4->mediaInfo()->nAudioBitrate, 0);
    // The target format is the extension of this name, not the record's container code.
    mp4->setDstName("clip.mkv");
  }

  GaCollectManager* client = nullptr;
  IM_MediaItemPtr mp4;
};

}  // namespace

TEST_F(ConvertInfo, SourceAndTargetOfARealItem) {
  const tagEncodeParamEx record = handRecord();
  mp4->setEncodeParam(&record);
  // The probe supplies this rate, so the expected band is computed with the same function. This
  // checks which rate is reported, not where the bands end.
  const QString sourceAudio = DAZGaCollectManager::audioBitrateBand(mp4->mediaInfo()->nAudioBitrate);
  // The edit flag changes only the category; the twelve actions and labels stay the same. Source
  // sizes are joined with "X" and target sizes with "*".
  for (const bool edit : {false, true}) {
    const QString page = edit ? "Edit" : "Convert";
    const GaEventList want = {
        rec(page, "Convert_Source_Format", "mp4"),
        rec(page, "Convert_Source_Video_Resolution", "320X240"),
        rec(page, "Convert_Source_Audio_Channel", "2"),
        rec(page, "Convert_Source_Audio_SampleRate", "44100"),
        rec(page, "Convert_Source_Audio_BitRate", sourceAudio),
        rec(page, "Convert_Target_Format", "mkv"),
        rec(page, "Convert_Target_Video_Resolution", "1280*720"),
        rec(page, "Convert_Target_Video_Encorder", "H264"),
        rec(page, "Convert_Target_Video_Bitrate", "videobitrate_less5_8KK"),
        rec(page, "Convert_Target_Audio_Channel", "2"),
        rec(page, "Convert_Target_Audio_SampleRate", "48000"),
        rec(page, "Convert_Target_Audio_BitRate", "audioInter_less128_192K"),
    };
    const GaEventList got = convertInfoEvents(*mp4, edit);
    EXPECT_TRUE(got == want) << "got  " << describe(got) << "\nwant " << describe(want);
  }
}

TEST_F(ConvertInfo, DisabledOutputStreamsAndMissingSourceStreamsSendNothing) {
  tagEncodeParamEx record = handRecord();
  // Any nonzero value disables a stream: -1 is used here and 1 for video below. Each drops three
  // target records, hence 12 - 3 = 9.
  record.bAudioDisable = -1;
  mp4->setEncodeParam(&record);
  GaEventList got = convertInfoEvents(*mp4, false);
  EXPECT_EQ(got.size(), 9) << describe(got);
  for (const GaEvent& e : got)
    EXPECT_FALSE(e.value("ea").toString().startsWith("Convert_Target_Audio")) << describe(got);

  // Starts from a fresh record so that audio is on again. This version, with video off, also
  // serves the song and the silent clip.
  record = handRecord();
  record.bVideoDisable = 1;
  mp4->setEncodeParam(&record);
  got = convertInfoEvents(*mp4, false);
  EXPECT_EQ(got.size(), 9) << describe(got);
  for (const GaEvent& e : got)
    EXPECT_FALSE(e.value("ea").toString().startsWith("Convert_Target_Video")) << describe(got);

  // A song: no picture, so no source resolution.
  IM_MediaItemPtr song = probedItem(testsupport::fixtureMp3());
  ASSERT_TRUE(song);
  ASSERT_FALSE(song->hasVideo());
  // The record still says MKV, yet "M4A" is expected, with the case of the name kept.
  song->setDstName("song.M4A");
  song->setEncodeParam(&record);
  got = convertInfoEvents(*song, true);
  // Eight records remain of twelve: the source resolution and the three target video records are
  // gone.
  const GaEventList want = {
      rec("Edit", "Convert_Source_Format", "mp3"),
      rec("Edit", "Convert_Source_Audio_Channel", "2"),
      rec("Edit", "Convert_Source_Audio_SampleRate", "44100"),
      rec("Edit", "Convert_Source_Audio_BitRate", "audioInter_less128_192K"),
      rec("Edit", "Convert_Target_Format", "M4A"),
      rec("Edit", "Convert_Target_Audio_Channel", "2"),
      rec("Edit", "Convert_Target_Audio_SampleRate", "48000"),
      rec("Edit", "Convert_Target_Audio_BitRate", "audioInter_less128_192K"),
  };
  EXPECT_TRUE(got == want) << "got  " << describe(got) << "\nwant " << describe(want);

  // A source without sound: no source audio records.
  IM_MediaItemPtr silent = probedItem(testsupport::fixtureVideoOnlyMp4());
  ASSERT_TRUE(silent);
  ASSERT_FALSE(silent->hasAudio());
  silent->setEncodeParam(&record);
  got = convertInfoEvents(*silent, false);
  for (const GaEvent& e : got)
    EXPECT_FALSE(e.value("ea").toString().startsWith("Convert_Source_Audio")) << describe(got);
  // The loop above would also pass on an empty list. value(1) yields an empty event when the list
  // is too short, so this fails instead of reading out of range.
  EXPECT_EQ(got.value(1), rec("Convert", "Convert_Source_Video_Resolution", "320X240"));
}

// "Same as source" holds placeholders in its automatic fields until Smart-Fit
// fits them; the conversion takes the source's values, and so does the report.
TEST_F(ConvertInfo, UnfittedAutomaticFieldsAreReportedAsTheSourceGivesThem) {
  // Static, so the folder outlives the manager. A custom format file in a new folder keeps the
  // machine's own formats out of the test.
  static QTemporaryDir dir;
  const auto shipped = EncFormatMgr::loadManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      dir.filePath(QStringLiteral("CustomFormat2.pro")));
  ASSERT_TRUE(shipped);
  const FormatItemPtr same = shipped->formatItemForID(kSameAsSourceMp4);
  ASSERT_TRUE(same);
  tagEncodeParamEx record{};
  same->getDefaultSettings(&record);
  // 0x7E covers bits 1 to 6, and all six must be set, or some field would be reported from the
  // record and the checks below would prove nothing.
  ASSERT_EQ(record.encAutoFlag & 0x7E, 0x7E);
  mp4->setEncodeParam(&record);
  // No field is marked as fitted yet, which is what makes the report turn to the source.
  ASSERT_EQ(mp4->fittedAutoMask(), 0);

  const tagMediaInfo* info = mp4->mediaInfo();
  // The expected target bit rates come from the selected streams themselves, whereas the source
  // audio band is taken from the item's media info.
  const auto video = mp4->programInfo()->videoStreamInfos().itemWithID(mp4->iDOfSelectedVideoStream());
  const auto audio = mp4->programInfo()->audioStreamInfos().itemWithID(mp4->iDOfSelectedAudioStream());
  ASSERT_TRUE(video && audio);
  const GaEventList got = convertInfoEvents(*mp4, false);
  // Keyed by action alone; an action that was not reported reads as an empty string and fails its
  // check.
  QMap<QString, std::string> labels;
  for (const GaEvent& e : got) labels.insert(e.value("ea").toString(), e.value("el").toString().toStdString());
  EXPECT_EQ(labels.value("Convert_Target_Video_Resolution"), "320*240");
  EXPECT_EQ(labels.value("Convert_Target_Video_Bitrate"),
            DAZGaCollectManager::videoBitrateBand(video->bitRate()).toStdString());
  EXPECT_EQ(labels.value("Convert_Target_Audio_Channel"), std::to_string(info->nChannels));
  EXPECT_EQ(labels.value("Convert_Target_Audio_SampleRate"), "44100");
  EXPECT_EQ(labels.value("Convert_Target_Audio_BitRate"),
            DAZGaCollectManager::audioBitrateBand(audio->bitRate()).toStdString());

  // Fields that Smart-Fit has fitted are the record's own.
  tagEncodeParamEx fitted = record;
  // The copy keeps its automatic flags. Only the fitted mask set below tells that 640*480 is a
  // real result and not a placeholder.
  fitted.video.nWidth = 640;
  fitted.video.nHeight = 480;
  mp4->setEncodeParam(&fitted);
  mp4->setFittedAutoMask(kEncAutoResolution);
  EXPECT_TRUE(convertInfoEvents(*mp4, false).contains(rec("Convert", "Convert_Target_Video_Resolution", "640*480")));
}

// All records enter the waiting list in one call: twelve make one batch at
// once, and with nine waiting they complete one batch of twenty-one. Sent one
// by one, records would be left over after the batch of ten.
TEST_F(ConvertInfo, RecordsAreQueuedTogether) {
  tagEncodeParamEx record = handRecord();
  mp4->setEncodeParam(&record);
  ASSERT_EQ(convertInfoEvents(*mp4, false).size(), 12);

  // Leftovers from another test would change the batch arithmetic below.
  ASSERT_TRUE(client->waitingEvents().isEmpty());
  collectConvertInfo(*mp4, false);
  EXPECT_TRUE(client->waitingEvents().isEmpty()) << describe(client->waitingEvents());

  // Nine is one short of a batch, so these stay waiting. Queued singly, the next twelve would
  // complete one batch of ten, then another, and leave one record behind.
  GaEventList nine;
  for (int i = 0; i < 9; ++i) nine << GaCollectManager::getDicWith("F", "F");
  client->sendAnalyticsWithEvents(nine);
  collectConvertInfo(*mp4, true);
  EXPECT_TRUE(client->waitingEvents().isEmpty()) << describe(client->waitingEvents());

  // Fewer than ten wait as they are, in order.
  record.bVideoDisable = 1;
  // With both outputs off, five source records and the target format are left: six, which is below
  // the batch size.
  record.bAudioDisable = -1;
  mp4->setEncodeParam(&record);
  collectConvertInfo(*mp4, true);
  EXPECT_EQ(client->waitingEvents().size(), 6);
  EXPECT_TRUE(client->waitingEvents() == convertInfoEvents(*mp4, true)) << describe(client->waitingEvents());
  // Lets the posts of the two batches above end before the test does.
  client->waitForPosts();
}
