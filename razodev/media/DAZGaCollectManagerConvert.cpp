/*
 * Builds the analytics records of one conversion in a fixed order, source first and then target,
 * and passes them to the collector as one batch. Groups that do not apply to the item are left
 * out, so the length of the list varies.
 */
#include "DAZGaCollectManagerConvert.h"

#include "MediaItemExtended.h"
#include "VuvavadorFunctions.h"

#include <QFileInfo>

namespace {

QString dec(int value) { return QString::asprintf("%d", value); }

}  // namespace

GaEventList convertInfoEvents(const IM_MediaItem& item, bool isEditList) {
  const QString page = DAZGaCollectManager::page(isEditList);
  GaEventList list;
  auto add = [&](const char* action, const QString& label) {
    list << GaCollectManager::getDicWith(page, QLatin1String(action), label, QString());
  };

  const tagMediaInfo* info = item.mediaInfo();
  add("Convert_Source_Format", QFileInfo(item.mediaPath()).suffix());
  if (item.hasVideo())
    add("Convert_Source_Video_Resolution", QString::asprintf("%dX%d", item.width(), item.height()));
  if (item.hasAudio()) {
    add("Convert_Source_Audio_Channel", dec(info->nChannels));
    add("Convert_Source_Audio_SampleRate", dec(info->nSampleRate));
    add("Convert_Source_Audio_BitRate", DAZGaCollectManager::audioBitrateBand(info->nAudioBitrate));
  }

  add("Convert_Target_Format", QFileInfo(item.dstName()).suffix());
  const tagEncodeParamEx* record = item.encodeParam();
  // Without an encode record the list ends here, with the source records and the target extension.
  if (!record) return list;
  // The mask keeps the automatic flags that are set in the record and not yet fitted: flags 0b0110
  // with 0b0010 fitted leave 0b0100, so a value that was already fitted is reported as the record
  // has it.
  const tagEncodeParamEx param =
      encParamByHandledAutoMask(item, record->encAutoFlag & ~item.fittedAutoMask());
  if (!param.bVideoDisable) {
    add("Convert_Target_Video_Resolution",
        QString::asprintf("%d*%d", param.video.nWidth, param.video.nHeight));
    add("Convert_Target_Video_Encorder", FourCCToString(param.video.dwFourCC));
    add("Convert_Target_Video_Bitrate", DAZGaCollectManager::videoBitrateBand(param.video.nBitrate));
  }
  if (!param.bAudioDisable) {
    add("Convert_Target_Audio_Channel", dec(param.audio.nChannels));
    add("Convert_Target_Audio_SampleRate", dec(param.audio.nSampleRate));
    add("Convert_Target_Audio_BitRate", DAZGaCollectManager::audioBitrateBand(param.audio.nBitrate));
  }
  return list;
}

void collectConvertInfo(const IM_MediaItem& item, bool isEditList) {
  DAZGaCollectManager::sendAnalyticsWithEvents(convertInfoEvents(item, isEditList));
}
