/*
 * Makes each event-producing call listed here on DAZGaCollectManager and compares the records it
 * leaves in the shared GaCollectManager's waiting list with records written out by hand. Two
 * tables drive this: one for events with a fixed category, one for operations that run twice
 * because their category depends on a page flag. The waiting list belongs to a shared client and
 * outlives a single test, so the fixture empties it before each call and a comparison sees only
 * that call's records. The last test needs no client; it checks the functions that sort bitrates
 * and times into labelled bands.
 */
#include "DAZGaCollectManager.h"
#include "GaCollectManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A record as it must arrive, written out by hand.
GaEvent rec(const QString& category, const QString& action, const QString& label = "nil",
            const QString& value = "1") {
  // The defaults "nil" and "1" are themselves under test: a case that leaves out label and value
  // asserts that exactly these arrive. The call sendCollect("Cat", "Act", "", "") is matched with
  // rec("Cat", "Act"), so empty strings have to be replaced by the defaults on the way. Counts are
  // given as text, "7" and not 7.
  return GaEvent{{"ec", category}, {"ea", action}, {"el", label}, {"ev", value}};
}

// Used for failure messages only. A record comes out as {key=value,key=value}, records are joined
// by one space, and an empty list gives an empty string, so "got" followed by nothing means that
// the call queued no record.
std::string describe(const GaEventList& list) {
  QStringList out;
  for (const GaEvent& e : list) {
    QStringList fields;
    for (auto it = e.cbegin(); it != e.cend(); ++it) fields << it.key() + '=' + it.value().toString();
    out << '{' + fields.join(',') + '}';
  }
  return out.join(' ').toStdString();
}

// The shared client without a service: what a call queues stays in the
// waiting list until ten have gathered. Each case starts from an empty list.
struct Catalogue : ::testing::Test {
  // Borrowed from the shared instance in SetUp() and not deleted here; the client lives on from
  // one test to the next, together with whatever it still has waiting.
  GaCollectManager* client = nullptr;

  void SetUp() override {
    // The default URL is set through a static call before the client is fetched, so the order also
    // suits a client that is created by the next line.
    GaCollectManager::setDefaultServiceURL(QUrl());
    client = &GaCollectManager::shareGaCollectManager();
    // Records left behind by an earlier test would otherwise still be waiting when this one
    // starts.
    drain();
  }

  // Completes a batch so that the waiting list is empty again (the batch goes
  // nowhere: no service is configured).
  void drain() {
    // The cast brings the container's size to int, the type of the loop counter below.
    const int n = int(client->waitingEvents().size());
    // Without this return an empty list would be filled with ten records and a whole batch sent
    // before every case.
    if (n == 0) return;
    GaEventList filler;
    // Tops the list up to exactly ten, the size at which a batch leaves. With 3 records waiting, i
    // runs from 3 to 9 and adds seven fillers; with 9 waiting it adds one.
    for (int i = n; i < 10; ++i) filler << GaCollectManager::getDicWith("Filler", "Filler");
    client->sendAnalyticsWithEvents(filler);
    // The batch is waited for before the list is checked, so that one case's post does not run on
    // into the next case.
    client->waitForPosts();
    // ASSERT_TRUE can only be used in a function that returns void, which is why draining is
    // separate from queuedBy(). If it fails during SetUp(), the test body is not run.
    ASSERT_TRUE(client->waitingEvents().isEmpty());
  }

  // Returns what a single call left waiting, in the order it was queued. This works for calls that
  // queue at most nine records, since the tenth completes a batch and empties the list; the
  // largest cases here queue two. The list is read straight after the call, so the records have to
  // be queued before the call returns.
  GaEventList queuedBy(const std::function<void()>& call) {
    drain();
    call();
    return client->waitingEvents();
  }
};

// One row of the first table. The name serves only to identify the row in a failure message.
struct Case {
  const char* name;
  std::function<void()> call;
  // The whole list is compared, order included. An empty list is a real expectation: the call must
  // queue nothing.
  GaEventList expected;
};

// An operation whose category is the page: "Edit" for an edit list,
// "Convert" otherwise.
struct PageCase {
  const char* name;
  // The argument is the edit flag, which the test sets to false and then to true.
  std::function<void(bool)> call;
  // A function instead of a finished list, because the category is known only once the page has
  // been chosen.
  std::function<GaEventList(const QString& page)> expected;
};

}  // namespace

// Covers the events whose category is the same on every page. Labels are compared letter for
// letter, so the texts in the table, "Floder" and "Successed" included, must match what the
// manager sends; a change of spelling on one side has to be made on the other.
TEST_F(Catalogue, ApplicationLoadingToolboxAndDownloadEvents) {
  using D = DAZGaCollectManager;
  // collectLoadFrom(source, module) queues the module record first, then the source; unlisted
  // values fall back, so (9, 0) gives "Converter" and "Files". Load counts below 1 become the
  // default "1": 0 and -4 both arrive as "1", while 5 arrives as "5". Tool numbers are single
  // values and not a mask: 1, 2, 4, 8, 16 and 32 each queue one record, but 3 queues nothing
  // instead of the records of tools 1 and 2. Record times are in milliseconds, so 4999 is still
  // below five seconds and 5000 is not.
  const Case cases[] = {
      {"forward list", [] { D::sendAnalyticsWithEvents({rec("A", "B"), rec("C", "D", "x", "7")}); },
       {rec("A", "B"), rec("C", "D", "x", "7")}},
      {"forward four", [] { D::sendCollect("Cat", "Act", "", ""); }, {rec("Cat", "Act")}},
      {"forward four given", [] { D::sendCollect("Cat", "Act", "Lab", "9"); }, {rec("Cat", "Act", "Lab", "9")}},
      {"forward two", [] { D::sendCollect("Cat", "Act"); }, {rec("Cat", "Act")}},
      {"close", [] { D::collectAppClose(); }, {rec("StartTG", "Close")}},
      {"load files", [] { D::collectLoadFrom(0, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "Files")}},
      {"load folder burn", [] { D::collectLoadFrom(1, 1); },
       {rec("Load_Info", "Load_Module", "Burn"), rec("Load_Info", "Load_From", "Floder")}},
      {"load device transfer", [] { D::collectLoadFrom(2, 2); },
       {rec("Load_Info", "Load_Module", "Transfer"), rec("Load_Info", "Load_From", "MobileDevice")}},
      {"load camcorder dvdcopy", [] { D::collectLoadFrom(3, 3); },
       {rec("Load_Info", "Load_Module", "DVDCopy"), rec("Load_Info", "Load_From", "Camcorder")}},
      {"load disc", [] { D::collectLoadFrom(4, 4); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "DvdDisc")}},
      {"load dvd folder", [] { D::collectLoadFrom(5, -1); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "DvdFloder")}},
      {"load ifo", [] { D::collectLoadFrom(6, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "IFO")}},
      {"load browser", [] { D::collectLoadFrom(7, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "MediaBrowers")}},
      {"load iso", [] { D::collectLoadFrom(8, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "ISO")}},
      {"load other source", [] { D::collectLoadFrom(9, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "Files")}},
      {"load negative source", [] { D::collectLoadFrom(-3, 0); },
       {rec("Load_Info", "Load_Module", "Converter"), rec("Load_Info", "Load_From", "Files")}},
      {"dvd iso", [] { D::collectLoadDVDType(8); }, {rec("Load_Info", "Load_DVD_Type", "ISO")}},
      {"dvd ifo", [] { D::collectLoadDVDType(6); }, {rec("Load_Info", "Load_DVD_Type", "IFO")}},
      {"dvd disc", [] { D::collectLoadDVDType(4); }, {rec("Load_Info", "Load_DVD_Type", "DvdDisc")}},
      {"dvd other", [] { D::collectLoadDVDType(5); }, {rec("Load_Info", "Load_DVD_Type", "DvdFloder")}},
      {"load start 0", [] { D::collectLoadStart(0); }, {rec("Load_Info", "Load_State", "Start")}},
      {"load start 1", [] { D::collectLoadStart(1); }, {rec("Load_Info", "Load_State", "Start")}},
      {"load start 2", [] { D::collectLoadStart(2); }, {rec("Load_Info", "Load_State", "Start", "2")}},
      {"load start 5", [] { D::collectLoadStart(5); }, {rec("Load_Info", "Load_State", "Start", "5")}},
      {"load cancel", [] { D::collectLoadCancel(3); }, {rec("Load_Info", "Load_State", "Cancel", "3")}},
      {"load success", [] { D::collectLoadSuccess(1); }, {rec("Load_Info", "Load_State", "Success")}},
      {"load both", [] { D::collectLoadSuccess(4, 1); },
       {rec("Load_Info", "Load_State", "Success", "4"), rec("Load_Info", "Load_State", "Failed")}},
      {"load state other", [] { D::sendAnalyticsWithEvents({D::getDicWithLoadState(7, 12)}); },
       {rec("Load_Info", "Load_State", "Start", "12")}},
      {"load state failed", [] { D::sendAnalyticsWithEvents({D::getDicWithLoadState(2, -4)}); },
       {rec("Load_Info", "Load_State", "Failed")}},
      {"load own record", [] { D::sendAnalyticsWithEvents({D::getDicWithLoadState("Load_Custom", "Here")}); },
       {rec("Load_Info", "Load_Custom", "Here")}},
      {"tool 1", [] { D::collectToolBoxAction(1); }, {rec("Toolbox", "Toolbox_FixVideoMetadata")}},
      {"tool 2", [] { D::collectToolBoxAction(2); }, {rec("Toolbox", "Toolbox_VR Converter")}},
      {"tool 4", [] { D::collectToolBoxAction(4); }, {rec("Toolbox", "Toolbox_GIF Maker")}},
      {"tool 8", [] { D::collectToolBoxAction(8); }, {rec("Toolbox", "Toolbox_CasttoTV")}},
      {"tool 16", [] { D::collectToolBoxAction(16); }, {rec("Toolbox", "Toolbox_DVD Copy")}},
      {"tool 32", [] { D::collectToolBoxAction(32); }, {rec("Toolbox", "Toolbox_ScreenRecorder")}},
      {"tool 0", [] { D::collectToolBoxAction(0); }, {}},
      {"tool 3", [] { D::collectToolBoxAction(3); }, {}},
      {"tool 5", [] { D::collectToolBoxAction(5); }, {}},
      {"tool 6", [] { D::collectToolBoxAction(6); }, {}},
      {"tool 7", [] { D::collectToolBoxAction(7); }, {}},
      {"tool 64", [] { D::collectToolBoxAction(64); }, {}},
      {"download", [] { D::commIncreaseDataCollectDownload("Id_Download", "Id_Download_Add"); },
       {rec("Download", "Id_Download", "Id_Download_Add")}},
      {"sniffing", [] { D::commIncreaseDataCollectSniffingDidFailed("example.org", "404"); },
       {rec("SniffingFailed", "example.org", "404")}},
      {"download auto", [] { D::autoCreatedIncreaseDataCollectDownload("DownloadSuccessRate", ""); },
       {rec("Download", "DownloadSuccessRate")}},
      {"record start", [] { D::collectRecordStart(); }, {rec("Record", "Record_Start")}},
      {"record card reason", [] { D::collectRecordAudioCardFailedReason("no driver"); },
       {rec("Record", "Record_AudioCardFailed", "no driver")}},
      {"record card ok", [] { D::collectRecordAudioCardState(true); },
       {rec("Record", "Record_AudioCard_State", "Successed")}},
      {"record card failed", [] { D::collectRecordAudioCardState(false); },
       {rec("Record", "Record_AudioCard_State", "Failed")}},
      {"record ok", [] { D::collectRecordState(true); }, {rec("Record", "Record_State", "Success")}},
      {"record failed", [] { D::collectRecordState(false); }, {rec("Record", "Record_State", "Failed")}},
      {"record 4999", [] { D::collectRecordTime(4999); }, {rec("Record", "Record_Time", "TimeSecondLess5")}},
      {"record 5000", [] { D::collectRecordTime(5000); }, {rec("Record", "Record_Time", "TimeSecondLess5_10")}},
  };
  for (const Case& c : cases) {
    // All rows share the one assertion below, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    // The result is kept in a variable because it is needed twice, for the comparison and for the
    // message, and calling queuedBy() again would drain the list and repeat the call.
    const GaEventList got = queuedBy(c.call);
    // EXPECT_TRUE lets the remaining rows run after a mismatch. The lists are compared with ==
    // inside it so that describe() supplies the readable text for both sides.
    EXPECT_TRUE(got == c.expected) << "got " << describe(got) << "\nwant " << describe(c.expected);
  }
}

// Runs every operation once for each page. The flag may change the category and nothing else:
// action, label and value have to be identical on both pages.
TEST_F(Catalogue, ConversionTrimAndEffectEventsFollowThePage) {
  using D = DAZGaCollectManager;
  // Builds the expectation for operations that queue a single record. For example,
  // one("Click_Action", "Convert_All", "7") called with "Edit" gives one record with category
  // "Edit", that action and label, and value "7".
  auto one = [](const char* action, const char* label = "nil", const char* value = "1") {
    // The capture is by value because the returned lambda is called long after the parameters are
    // gone. Only the pointers are copied, so the arguments must be string literals or live as long
    // as the table.
    return [=](const QString& page) { return GaEventList{rec(page, action, label, value)}; };
  };
  // Convert counts travel in the value, where 0 becomes the default "1", but a segment count
  // travels in the label, where 0 stays "0". Convert states 1, 2 and 3 mean success, failure and
  // cancel; 0 and 9 both give "Start". A duration of 12.5 is written with six decimals,
  // "12.500000". With an extension, mp4, mkv, avi and mp3 add a second record; "mov", an empty
  // extension and "xmp4" do not, so the whole extension has to match and not just a part of it.
  const PageCase cases[] = {
      {"convert all", [](bool e) { D::collectConvertAll(7, e); }, one("Click_Action", "Convert_All", "7")},
      {"convert all one", [](bool e) { D::collectConvertAll(1, e); }, one("Click_Action", "Convert_All", "1")},
      {"convert all none", [](bool e) { D::collectConvertAll(0, e); }, one("Click_Action", "Convert_All")},
      {"single", [](bool e) { D::collectConvertSingle(e); }, one("Click_Action", "Convert_Single")},
      {"start", [](bool e) { D::collectConvertStart(e); }, one("Convert_State", "Start")},
      {"state 1", [](bool e) { D::collectConvertState(1, e); }, one("Convert_State", "Success")},
      {"state 2", [](bool e) { D::collectConvertState(2, e); }, one("Convert_State", "Failed")},
      {"state 3", [](bool e) { D::collectConvertState(3, e); }, one("Convert_State", "Cancel")},
      {"state 0", [](bool e) { D::collectConvertState(0, e); }, one("Convert_State", "Start")},
      {"state 9", [](bool e) { D::collectConvertState(9, e); }, one("Convert_State", "Start")},
      {"state mp4", [](bool e) { D::collectConvertState(1, "mp4", e); },
       [](const QString& p) {
         // The general state comes first and the one for the format second; both carry the same
         // label and the same category.
         return GaEventList{rec(p, "Convert_State", "Success"), rec(p, "Convert_MP4_State", "Success")};
       }},
      {"state MKV", [](bool e) { D::collectConvertState(2, "MKV", e); },
       [](const QString& p) {
         // An extension given in capitals is recognised just as "mp4" is in the row above.
         return GaEventList{rec(p, "Convert_State", "Failed"), rec(p, "Convert_MKV_State", "Failed")};
       }},
      {"state avi", [](bool e) { D::collectConvertState(3, "Avi", e); },
       [](const QString& p) {
         // Mixed case is accepted too: "Avi" turns into "AVI" inside the action name.
         return GaEventList{rec(p, "Convert_State", "Cancel"), rec(p, "Convert_AVI_State", "Cancel")};
       }},
      {"state mp3", [](bool e) { D::collectConvertState(0, "mp3", e); },
       [](const QString& p) {
         // State 0 is none of the three outcomes, so both records say "Start".
         return GaEventList{rec(p, "Convert_State", "Start"), rec(p, "Convert_MP3_State", "Start")};
       }},
      {"state mov", [](bool e) { D::collectConvertState(1, "mov", e); }, one("Convert_State", "Success")},
      {"state no extension", [](bool e) { D::collectConvertState(1, "", e); }, one("Convert_State", "Success")},
      {"state mp4 inside", [](bool e) { D::collectConvertState(1, "xmp4", e); }, one("Convert_State", "Success")},
      {"convert state record", [](bool e) { D::sendAnalyticsWithEvents({D::getDicWithConvertState(2, 3, e)}); },
       one("Convert_State", "Failed", "3")},
      {"convert state record no count", [](bool e) { D::sendAnalyticsWithEvents({D::getDicWithConvertState(1, 0, e)}); },
       one("Convert_State", "Success")},
      {"source duration", [](bool e) { D::collectConvertSrcFileTime("Less5min", e); },
       one("Convert_File_Duration", "Less5min")},
      {"output duration", [](bool e) { D::collectConvertDesFileTime("Less1min", e); }, one("Convert_Time", "Less1min")},
      {"lossless", [](bool e) { D::collectConvertLossless(e); }, one("Convert_LosslessConversion")},
      {"merge all yes", [](bool e) { D::collectConvertMergeAll(true, e); }, one("Convert_UseMergeAll", "TRUE")},
      {"merge all no", [](bool e) { D::collectConvertMergeAll(false, e); }, one("Convert_UseMergeAll", "FALSE")},
      {"merge switch on", [](bool e) { D::collectConvertClickMergeAll(true, e); }, one("Convert_ClickMergeAll", "Open")},
      {"merge switch off", [](bool e) { D::collectConvertClickMergeAll(false, e); },
       one("Convert_ClickMergeAll", "Close")},
      {"cancel", [](bool e) { D::collectConvertCancel(e); }, one("Click_Action", "Convert_Cancel")},
      {"pause", [](bool e) { D::collectConvertPause(e); }, one("Click_Action", "Convert_Pause")},
      {"resume", [](bool e) { D::collectConvertResume(e); }, one("Click_Action", "Convert_Resume")},
      {"remove", [](bool e) { D::collectConvertRemove(e); }, one("Click_Action", "Convert_Remove")},
      {"trim", [](bool e) { D::collectConvertTrim(e); }, one("Click_Action", "Convert_Trim")},
      {"crop", [](bool e) { D::collectConvertCrop(e); }, one("Click_Action", "Convert_Crop")},
      {"effect", [](bool e) { D::collectConvertEffect(e); }, one("Click_Action", "Convert_Effect")},
      {"subtitle", [](bool e) { D::collectConvertSubtilte(e); }, one("Convert_Subtitle")},
      {"audio", [](bool e) { D::collectConvertAudio(e); }, one("Convert_Audio")},
      {"watermark", [](bool e) { D::collectConvertWatermark(e); }, one("Convert_Watermark")},
      {"crop clicked", [](bool e) { D::collectCropClicked(e); }, one("Click_Action", "Crop_Click")},
      {"trim clicked", [](bool e) { D::collectTrimClicked(e); }, one("Trim_Click")},
      {"trim saved", [](bool e) { D::collectTrimSaved(e); }, one("Trim_Saved")},
      {"trim format", [](bool e) { D::collectTrimFileFormat("mkv", e); }, one("Trim_File_Format", "mkv")},
      {"trim duration", [](bool e) { D::collectTrimFileDuration(12.5, e); }, one("Trim_File_Format", "12.500000")},
      {"trim segments", [](bool e) { D::collectTrimSegmentNum(3, e); }, one("Trim_Segment_Num", "3")},
      {"trim segments none", [](bool e) { D::collectTrimSegmentNum(0, e); }, one("Trim_Segment_Num", "0")},
      {"trim delete", [](bool e) { D::collectTrimDelete(e); }, one("Trim_Segment_Delete")},
      {"trim merge", [](bool e) { D::collectTrimMerge(true, e); }, one("Trim_Segment_Merge", "TRUE")},
      {"trim no merge", [](bool e) { D::collectTrimMerge(false, e); }, one("Trim_Segment_Merge", "FALSE")},
      {"effect clicked", [](bool e) { D::collectEffectClicked(e); }, one("Effect_Click")},
      {"effect saved", [](bool e) { D::collectEffectSaved(e); }, one("Effect_Saved")},
      {"enhance", [](bool e) { D::collectEffectEnhanceVideo(true, e); }, one("Effect_EnhanceVideo", "TRUE")},
      {"no enhance", [](bool e) { D::collectEffectEnhanceVideo(false, e); }, one("Effect_EnhanceVideo", "FALSE")},
      {"filter", [](bool e) { D::collectEffectFilterType("Sepia", e); }, one("Effect_Filter_Type", "Sepia")},
  };
  for (const PageCase& c : cases) {
    // Both pages are tried within the same row, so an operation that ignores the flag fails on one
    // of them.
    for (const bool edit : {false, true}) {
      // The page is added to the trace because the row name alone would not tell the two runs
      // apart.
      SCOPED_TRACE(std::string(c.name) + (edit ? " (edit)" : " (convert)"));
      // Capturing by reference is enough here, since queuedBy() makes the call before it returns
      // and keeps nothing of it.
      const GaEventList got = queuedBy([&] { c.call(edit); });
      // The expected category is derived from the same flag that was handed to the call, which
      // keeps the two in step.
      const GaEventList want = c.expected(edit ? "Edit" : "Convert");
      EXPECT_TRUE(got == want) << "got " << describe(got) << "\nwant " << describe(want);
    }
  }
}

// Bands include their lower bound and exclude their upper one. Most bounds are therefore tested in
// pairs, the last value below and the bound itself, so a comparison changed from < to <= shows up
// at once.
TEST(DAZGaCollectManagerBands, EveryBoundBelongsToTheBandItOpens) {
  // Here K is 1000, not 1024: 63999 is still below 64K and 64000 opens the next band. Zero and
  // negative rates fall into the lowest band, and the highest has no upper limit, which INT32_MAX
  // confirms.
  const struct {
    qint32 rate;
    const char* label;
  } audio[] = {{-1, "audiobitrate_less64K"},         {0, "audiobitrate_less64K"},
               {63999, "audiobitrate_less64K"},      {64000, "audioInter_less64_96K"},
               {95999, "audioInter_less64_96K"},     {96000, "audioInter_less96_128K"},
               {127999, "audioInter_less96_128K"},   {128000, "audioInter_less128_192K"},
               {191999, "audioInter_less128_192K"},  {192000, "audioInter_less192_256K"},
               {255999, "audioInter_less192_256K"},  {256000, "audioInter_greater256K"},
               {INT32_MAX, "audioInter_greater256K"}};
  // The rate is added to the message because several rows expect the same label.
  for (const auto& c : audio) EXPECT_EQ(DAZGaCollectManager::audioBitrateBand(c.rate), c.label) << c.rate;

  // KK stands for a million in these labels: 2999999 belongs to the band below 3KK and 3000000 to
  // the one from 3 to 5. Both ends of the qint32 range are included, so no rate is left without a
  // label.
  const struct {
    qint32 rate;
    const char* label;
  } video[] = {{INT32_MIN, "videobitrate_less3KK"},       {2999999, "videobitrate_less3KK"},
               {3000000, "videobitrate_less3_5KK"},     {4999999, "videobitrate_less3_5KK"},
               {5000000, "videobitrate_less5_8KK"},     {7999999, "videobitrate_less5_8KK"},
               {8000000, "videobitrate_less8_12KK"},    {11999999, "videobitrate_less8_12KK"},
               {12000000, "videobitrate_less12_20KK"},  {19999999, "videobitrate_less12_20KK"},
               {20000000, "videobitrate_greater20KK"},  {INT32_MAX, "videobitrate_greater20KK"}};
  for (const auto& c : video) EXPECT_EQ(DAZGaCollectManager::videoBitrateBand(c.rate), c.label) << c.rate;

  // Input is in milliseconds, while the labels count seconds. It is a double and is not rounded up
  // before the comparison: 4999.9 stays below five seconds. From 240000, four minutes, there is
  // one open band.
  const struct {
    double ms;
    const char* label;
  } times[] = {{0, "TimeSecondLess5"},
               {4999.9, "TimeSecondLess5"},
               {5000, "TimeSecondLess5_10"},
               {9999, "TimeSecondLess5_10"},
               {10000, "TimeSecondLess10_20"},
               {20000, "TimeSecondLess20_30"},
               {30000, "TimeSecondLess30_60"},
               {59999, "TimeSecondLess30_60"},
               {60000, "TimeSecondLess60_120"},
               {120000, "TimeSecondLess120_180"},
               {180000, "TimeSecondLess180_240"},
               {239999, "TimeSecondLess180_240"},
               {240000, "TimeSecondGreater240"},
               {1e9, "TimeSecondGreater240"}};
  for (const auto& c : times) EXPECT_EQ(DAZGaCollectManager::recordTimeBand(c.ms), c.label) << c.ms;
}
