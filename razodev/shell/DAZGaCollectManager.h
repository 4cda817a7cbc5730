#pragma once
// The catalogue of the application's analytics events. Each operation builds
// its records and hands them to the shared analytics client.
//
// "Page" below is the category chosen by the edit-list flag: "Edit" when
// true, "Convert" when false.
//
// The conversion-info event of one media item (collectConvertInfo) reads the
// item's extensions and so lives with the media items
// (razodev/media/DAZGaCollectManagerConvert.h).

#include "GaCollectManager.h"

class DAZGaCollectManager {
 public:
  // Forwarders to the shared client.
  static void sendAnalyticsWithEvents(const GaEventList& events);
  static void sendCollect(const QString& category, const QString& action, const QString& label,
                          const QString& value);
  static void sendCollect(const QString& category, const QString& action);

  // Application.
  static void collectAppStart();   // posted at once, past the waiting list
  static void collectAppClose();   // queued

  // Loading.
  static void collectLoadFrom(int source, int model);
  static void collectLoadDVDType(int importType);
  static void collectLoadStart(int count);
  static void collectLoadCancel(int count);
  static void collectLoadSuccess(int count);
  static void collectLoadSuccess(int successCount, int failedCount);
  static GaEvent getDicWithLoadState(int state, int count);
  static GaEvent getDicWithLoadState(const QString& action, const QString& label);

  // Toolbox and download.
  static void collectToolBoxAction(int toolCode);
  static void commIncreaseDataCollectDownload(const QString& action, const QString& label);
  static void commIncreaseDataCollectSniffingDidFailed(const QString& action, const QString& label);
  static void autoCreatedIncreaseDataCollectDownload(const QString& action, const QString& label);

  // Conversion.
  static QString page(bool isEditList);
  static QString getLabelFromState(int state);
  static GaEvent getDicWithConvertState(int state, int count, bool isEditList);
  static void collectConvertAll(int count, bool isEditList);
  static void collectConvertSingle(bool isEditList);
  static void collectConvertStart(bool isEditList);
  static void collectConvertState(int state, bool isEditList);
  static void collectConvertState(int state, const QString& desMediaExtension, bool isEditList);
  static void collectConvertSrcFileTime(const QString& band, bool isEditList);
  static void collectConvertDesFileTime(const QString& band, bool isEditList);
  static void collectConvertLossless(bool isEditList);
  static void collectConvertMergeAll(bool merge, bool isEditList);
  static void collectConvertClickMergeAll(bool merge, bool isEditList);
  static void collectConvertCancel(bool isEditList);
  static void collectConvertPause(bool isEditList);
  static void collectConvertResume(bool isEditList);
  static void collectConvertRemove(bool isEditList);
  static void collectConvertTrim(bool isEditList);
  static void collectConvertCrop(bool isEditList);
  static void collectConvertEffect(bool isEditList);
  static void collectConvertSubtilte(bool isEditList);
  static void collectConvertAudio(bool isEditList);
  static void collectConvertWatermark(bool isEditList);
  static void collectCropClicked(bool isEditList);
  static void collectTrimClicked(bool isEditList);
  static void collectTrimSaved(bool isEditList);
  static void collectTrimFileFormat(const QString& extension, bool isEditList);
  static void collectTrimFileDuration(double seconds, bool isEditList);
  static void collectTrimSegmentNum(int count, bool isEditList);
  static void collectTrimDelete(bool isEditList);
  static void collectTrimMerge(bool merge, bool isEditList);
  static void collectEffectClicked(bool isEditList);
  static void collectEffectSaved(bool isEditList);
  static void collectEffectEnhanceVideo(bool enhanced, bool isEditList);
  static void collectEffectFilterType(const QString& filter, bool isEditList);

  // Bands of bit rates (bits per second) and recording lengths (milliseconds).
  static QString audioBitrateBand(qint32 bitsPerSecond);
  static QString videoBitrateBand(qint32 bitsPerSecond);
  static QString recordTimeBand(double milliseconds);

  // Screen recording.
  static void collectRecordStart();
  static void collectRecordAudioCardFailedReason(const QString& reason);
  static void collectRecordAudioCardState(bool succeeded);
  static void collectRecordState(bool succeeded);
  static void collectRecordTime(double milliseconds);
};
