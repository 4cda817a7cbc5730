/*
 * Turns moments in the application, such as a load, a conversion or a recording, into records of
 * category, action, label and value and passes them to the one shared GaCollectManager. Single
 * events mostly go through the local queue() helper, which builds the record and sends it in one
 * step. Load states and paired events are built first and then sent singly or as a list. The
 * application start takes a different client call and carries the system parameters with it. The
 * class keeps no state of its own; the page, state and band helpers only map their input to fixed
 * text.
 */
#include "DAZGaCollectManager.h"

namespace {

// Fetches the shared client anew on each call, so this file holds no reference to it between
// events.
GaCollectManager& client() { return GaCollectManager::shareGaCollectManager(); }

// The order is category, action, label, value. All four are QString, so swapped arguments compile
// unnoticed.
void queue(const QString& category, const QString& action, const QString& label = QString(),
           const QString& value = QString()) {
  client().sendAnalyticsWithEvent(GaCollectManager::getDicWith(category, action, label, value));
}

// A count is reported only from 2 up: 5 gives "5", while 1, 0 and negative numbers give an empty
// value. The load events use this; the convert events test count > 0 themselves and so do report
// "1".
QString countValue(int count) { return count >= 2 ? QString::number(count) : QString(); }
QString truthLabel(bool b) { return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
// These strings are built during static initialisation, so events must not be sent from another
// file's static initialiser, which may run first.
const QString kClickAction = QStringLiteral("Click_Action");
const QString kRecord = QStringLiteral("Record");
const QString kLoadInfo = QStringLiteral("Load_Info");

}  // namespace

void DAZGaCollectManager::sendAnalyticsWithEvents(const GaEventList& events) {
  client().sendAnalyticsWithEvents(events);
}

// Passes the strings on as they are; no GaEvent is built on this side, unlike in queue().
void DAZGaCollectManager::sendCollect(const QString& category, const QString& action,
                                      const QString& label, const QString& value) {
  client().sendCollect(category, action, label, value);
}

void DAZGaCollectManager::sendCollect(const QString& category, const QString& action) {
  client().sendCollect(category, action);
}

// Puts the Open event first, appends whatever getSystemParam() returns and hands everything over
// as one list.
void DAZGaCollectManager::collectAppStart() {
  GaEventList list{GaCollectManager::getDicWith(QStringLiteral("StartTG"), QStringLiteral("Open"))};
  list += GaCollectManager::getSystemParam();
  client().sendDataToGoogleAnalytics(list);
}

void DAZGaCollectManager::collectAppClose() { queue(QStringLiteral("StartTG"), QStringLiteral("Close")); }

// Reports one load as two events in one list: the module that loads and the kind of source. Source
// 8 with model 1 gives "Burn" and "ISO"; source 12 with model 0 gives "Converter" and "Files".
void DAZGaCollectManager::collectLoadFrom(int source, int model) {
  QString module;
  switch (model) {
    case 1: module = QStringLiteral("Burn"); break;
    case 2: module = QStringLiteral("Transfer"); break;
    case 3: module = QStringLiteral("DVDCopy"); break;
    default: module = QStringLiteral("Converter"); break;
  }
  // The position in this table is the source number, so the order is fixed. A new entry at the end
  // needs the upper bound 8 in the test below raised with it.
  static const char* const kSources[] = {"Files", "Floder", "MobileDevice", "Camcorder", "DvdDisc",
                                         "DvdFloder", "IFO", "MediaBrowers", "ISO"};
  // The range test comes before the table is indexed, so a negative or too large number gives
  // "Files" instead of reading outside the table.
  const QString from = QLatin1String(source >= 0 && source <= 8 ? kSources[source] : "Files");
  sendAnalyticsWithEvents({GaCollectManager::getDicWith(kLoadInfo, QStringLiteral("Load_Module"), module, QString()),
                           GaCollectManager::getDicWith(kLoadInfo, QStringLiteral("Load_From"), from, QString())});
}

// Shares its numbers with the source table in collectLoadFrom, where 4, 6 and 8 are the "DvdDisc",
// "IFO" and "ISO" entries. Every other number, 5 included, is reported as "DvdFloder".
void DAZGaCollectManager::collectLoadDVDType(int importType) {
  QString type = QStringLiteral("DvdFloder");
  if (importType == 8) type = QStringLiteral("ISO");
  else if (importType == 6) type = QStringLiteral("IFO");
  else if (importType == 4) type = QStringLiteral("DvdDisc");
  queue(kLoadInfo, QStringLiteral("Load_DVD_Type"), type);
}

// Builds the event without sending it. State 0 and unknown states read as "Start". State 2 with
// count 3 gives the label "Failed" and the value "3".
GaEvent DAZGaCollectManager::getDicWithLoadState(int state, int count) {
  QString label = QStringLiteral("Start");
  if (state == 1) label = QStringLiteral("Success");
  else if (state == 2) label = QStringLiteral("Failed");
  else if (state == 3) label = QStringLiteral("Cancel");
  return GaCollectManager::getDicWith(kLoadInfo, QStringLiteral("Load_State"), label, countValue(count));
}

// Only the category is fixed here; the value stays empty and the caller has to send the result.
GaEvent DAZGaCollectManager::getDicWithLoadState(const QString& action, const QString& label) {
  return GaCollectManager::getDicWith(kLoadInfo, action, label, QString());
}

// The three methods with a single count differ only in the state number they pass: 0 for start, 3
// for cancel, 1 for success.
void DAZGaCollectManager::collectLoadStart(int count) { client().sendAnalyticsWithEvent(getDicWithLoadState(0, count)); }
void DAZGaCollectManager::collectLoadCancel(int count) { client().sendAnalyticsWithEvent(getDicWithLoadState(3, count)); }
void DAZGaCollectManager::collectLoadSuccess(int count) { client().sendAnalyticsWithEvent(getDicWithLoadState(1, count)); }
// Sends both events even when a count is 0: with 5 and 0, Success carries the value "5" and Failed
// an empty one.
void DAZGaCollectManager::collectLoadSuccess(int successCount, int failedCount) {
  sendAnalyticsWithEvents({getDicWithLoadState(1, successCount), getDicWithLoadState(2, failedCount)});
}

// The codes are powers of two but are matched one at a time: a combination such as 3 (1 and 2)
// matches no case.
void DAZGaCollectManager::collectToolBoxAction(int toolCode) {
  QString action;
  switch (toolCode) {
    case 1: action = QStringLiteral("Toolbox_FixVideoMetadata"); break;
    case 2: action = QStringLiteral("Toolbox_VR Converter"); break;
    case 4: action = QStringLiteral("Toolbox_GIF Maker"); break;
    case 8: action = QStringLiteral("Toolbox_CasttoTV"); break;
    case 16: action = QStringLiteral("Toolbox_DVD Copy"); break;
    case 32: action = QStringLiteral("Toolbox_ScreenRecorder"); break;
    // An unknown code leaves before queue(), so no Toolbox event with an empty action is sent.
    default: return;
  }
  queue(QStringLiteral("Toolbox"), action);
}

// Action and label come from the caller unchanged. autoCreatedIncreaseDataCollectDownload queues
// exactly the same record.
void DAZGaCollectManager::commIncreaseDataCollectDownload(const QString& action, const QString& label) {
  queue(QStringLiteral("Download"), action, label);
}

void DAZGaCollectManager::commIncreaseDataCollectSniffingDidFailed(const QString& action,
                                                                  const QString& label) {
  queue(QStringLiteral("SniffingFailed"), action, label);
}

void DAZGaCollectManager::autoCreatedIncreaseDataCollectDownload(const QString& action,
                                                                const QString& label) {
  queue(QStringLiteral("Download"), action, label);
}

// The conversion, trim, crop and effect events below all take their category from here, so
// changing a text moves all of them.
QString DAZGaCollectManager::page(bool isEditList) {
  return isEditList ? QStringLiteral("Edit") : QStringLiteral("Convert");
}

// Uses the same state numbers as getDicWithLoadState, again with "Start" for 0 and unknown states.
QString DAZGaCollectManager::getLabelFromState(int state) {
  switch (state) {
    case 1: return QStringLiteral("Success");
    case 2: return QStringLiteral("Failed");
    case 3: return QStringLiteral("Cancel");
    default: return QStringLiteral("Start");
  }
}

// Returns the event for the caller to send. A count of 1 is kept as "1", unlike in the load
// events; 0 or less leaves the value empty.
GaEvent DAZGaCollectManager::getDicWithConvertState(int state, int count, bool isEditList) {
  return GaCollectManager::getDicWith(page(isEditList), QStringLiteral("Convert_State"),
                                      getLabelFromState(state),
                                      count > 0 ? QString::number(count) : QString());
}

void DAZGaCollectManager::collectConvertAll(int count, bool isEditList) {
  queue(page(isEditList), kClickAction, QStringLiteral("Convert_All"),
        count > 0 ? QString::number(count) : QString());
}
void DAZGaCollectManager::collectConvertSingle(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Single")); }
// Queues the same record as collectConvertState(0, e).
void DAZGaCollectManager::collectConvertStart(bool e) { queue(page(e), QStringLiteral("Convert_State"), QStringLiteral("Start")); }
void DAZGaCollectManager::collectConvertState(int state, bool e) {
  queue(page(e), QStringLiteral("Convert_State"), getLabelFromState(state));
}

// Queues the general state event first and then, for four formats only, a second one named after
// the format: "mp4" with state 1 adds Convert_MP4_State with "Success". Other extensions, or one
// with a leading dot, give just the first event.
void DAZGaCollectManager::collectConvertState(int state, const QString& ext, bool e) {
  collectConvertState(state, e);
  // Upper case makes the comparison ignore the caller's spelling and also supplies the form used
  // in the action name.
  const QString upper = ext.toUpper();
  if (upper == QLatin1String("MP4") || upper == QLatin1String("MKV") ||
      upper == QLatin1String("AVI") || upper == QLatin1String("MP3"))
    queue(page(e), QStringLiteral("Convert_%1_State").arg(upper), getLabelFromState(state));
}

// The caller works out the band; its text goes into the label unchanged.
void DAZGaCollectManager::collectConvertSrcFileTime(const QString& band, bool e) { queue(page(e), QStringLiteral("Convert_File_Duration"), band); }
void DAZGaCollectManager::collectConvertDesFileTime(const QString& band, bool e) { queue(page(e), QStringLiteral("Convert_Time"), band); }
void DAZGaCollectManager::collectConvertLossless(bool e) { queue(page(e), QStringLiteral("Convert_LosslessConversion")); }
// The first flag is the reported choice, the second picks the page. Both are bool, so a call with
// them swapped compiles and files the event under the wrong page. The same holds for the other
// methods with two flags.
void DAZGaCollectManager::collectConvertMergeAll(bool m, bool e) { queue(page(e), QStringLiteral("Convert_UseMergeAll"), truthLabel(m)); }
// A separate action from Convert_UseMergeAll, with "Open" and "Close" as labels instead of "TRUE"
// and "FALSE".
void DAZGaCollectManager::collectConvertClickMergeAll(bool m, bool e) {
  queue(page(e), QStringLiteral("Convert_ClickMergeAll"), m ? QStringLiteral("Open") : QStringLiteral("Close"));
}
// From here to collectConvertEffect the action is the shared Click_Action and the label names the
// operation.
void DAZGaCollectManager::collectConvertCancel(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Cancel")); }
void DAZGaCollectManager::collectConvertPause(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Pause")); }
void DAZGaCollectManager::collectConvertResume(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Resume")); }
void DAZGaCollectManager::collectConvertRemove(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Remove")); }
void DAZGaCollectManager::collectConvertTrim(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Trim")); }
void DAZGaCollectManager::collectConvertCrop(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Crop")); }
void DAZGaCollectManager::collectConvertEffect(bool e) { queue(page(e), kClickAction, QStringLiteral("Convert_Effect")); }
// For this and the next two the operation's name is itself the action, and the label stays empty.
void DAZGaCollectManager::collectConvertSubtilte(bool e) { queue(page(e), QStringLiteral("Convert_Subtitle")); }
void DAZGaCollectManager::collectConvertAudio(bool e) { queue(page(e), QStringLiteral("Convert_Audio")); }
void DAZGaCollectManager::collectConvertWatermark(bool e) { queue(page(e), QStringLiteral("Convert_Watermark")); }
void DAZGaCollectManager::collectCropClicked(bool e) { queue(page(e), kClickAction, QStringLiteral("Crop_Click")); }
void DAZGaCollectManager::collectTrimClicked(bool e) { queue(page(e), QStringLiteral("Trim_Click")); }
void DAZGaCollectManager::collectTrimSaved(bool e) { queue(page(e), QStringLiteral("Trim_Saved")); }
void DAZGaCollectManager::collectTrimFileFormat(const QString& ext, bool e) { queue(page(e), QStringLiteral("Trim_File_Format"), ext); }
void DAZGaCollectManager::collectTrimFileDuration(double s, bool e) {
  queue(page(e), QStringLiteral("Trim_File_Format"), QString::asprintf("%f", s));
}
// The number goes into the label, not the value, and is written even when it is 0.
void DAZGaCollectManager::collectTrimSegmentNum(int n, bool e) { queue(page(e), QStringLiteral("Trim_Segment_Num"), QString::number(n)); }
void DAZGaCollectManager::collectTrimDelete(bool e) { queue(page(e), QStringLiteral("Trim_Segment_Delete")); }
void DAZGaCollectManager::collectTrimMerge(bool m, bool e) { queue(page(e), QStringLiteral("Trim_Segment_Merge"), truthLabel(m)); }
void DAZGaCollectManager::collectEffectClicked(bool e) { queue(page(e), QStringLiteral("Effect_Click")); }
void DAZGaCollectManager::collectEffectSaved(bool e) { queue(page(e), QStringLiteral("Effect_Saved")); }
void DAZGaCollectManager::collectEffectEnhanceVideo(bool en, bool e) { queue(page(e), QStringLiteral("Effect_EnhanceVideo"), truthLabel(en)); }
void DAZGaCollectManager::collectEffectFilterType(const QString& f, bool e) { queue(page(e), QStringLiteral("Effect_Filter_Type"), f); }

// The tests rise and their upper limits are exclusive, so a limit belongs to the band above it:
// 128000 gives "audioInter_less128_192K". Zero and negative rates fall into the lowest band.
QString DAZGaCollectManager::audioBitrateBand(qint32 b) {
  if (b < 64000) return QStringLiteral("audiobitrate_less64K");
  if (b < 96000) return QStringLiteral("audioInter_less64_96K");
  if (b < 128000) return QStringLiteral("audioInter_less96_128K");
  if (b < 192000) return QStringLiteral("audioInter_less128_192K");
  if (b < 256000) return QStringLiteral("audioInter_less192_256K");
  return QStringLiteral("audioInter_greater256K");
}

// Works like audioBitrateBand, with limits in millions of bits per second: 5000000 gives
// "videobitrate_less5_8KK".
QString DAZGaCollectManager::videoBitrateBand(qint32 b) {
  if (b < 3000000) return QStringLiteral("videobitrate_less3KK");
  if (b < 5000000) return QStringLiteral("videobitrate_less3_5KK");
  if (b < 8000000) return QStringLiteral("videobitrate_less5_8KK");
  if (b < 12000000) return QStringLiteral("videobitrate_less8_12KK");
  if (b < 20000000) return QStringLiteral("videobitrate_less12_20KK");
  return QStringLiteral("videobitrate_greater20KK");
}

// The limits are milliseconds while the labels count seconds: 12000 is not below 5000 or 10000 but
// is below 20000, which gives "TimeSecondLess10_20".
QString DAZGaCollectManager::recordTimeBand(double ms) {
  struct Band { double below; const char* label; };
  // Must stay in rising order, because the loop returns the first limit above ms.
  static const Band kBands[] = {{5000, "TimeSecondLess5"},        {10000, "TimeSecondLess5_10"},
                                {20000, "TimeSecondLess10_20"},   {30000, "TimeSecondLess20_30"},
                                {60000, "TimeSecondLess30_60"},   {120000, "TimeSecondLess60_120"},
                                {180000, "TimeSecondLess120_180"}, {240000, "TimeSecondLess180_240"}};
  for (const Band& b : kBands)
    if (ms < b.below) return QLatin1String(b.label);
  // Reached from 240000 ms up, and also for NaN, which is not below any limit.
  return QStringLiteral("TimeSecondGreater240");
}

void DAZGaCollectManager::collectRecordStart() { queue(kRecord, QStringLiteral("Record_Start")); }
void DAZGaCollectManager::collectRecordAudioCardFailedReason(const QString& r) { queue(kRecord, QStringLiteral("Record_AudioCardFailed"), r); }
void DAZGaCollectManager::collectRecordAudioCardState(bool ok) {
  queue(kRecord, QStringLiteral("Record_AudioCard_State"), ok ? QStringLiteral("Successed") : QStringLiteral("Failed"));
}
void DAZGaCollectManager::collectRecordState(bool ok) {
  queue(kRecord, QStringLiteral("Record_State"), ok ? QStringLiteral("Success") : QStringLiteral("Failed"));
}
void DAZGaCollectManager::collectRecordTime(double ms) { queue(kRecord, QStringLiteral("Record_Time"), recordTimeBand(ms)); }
