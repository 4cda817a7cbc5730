#pragma once
// Decides whether the selected source streams of an item can be copied into
// the output without re-encoding, and fills the record with the copied
// streams' parameters. The answer: low byte non-zero when video can be
// copied, next byte when audio can.

#include "EngineRecords.h"
#include "IM_MediaItem.h"

#include <QString>
#include <QStringList>

class IM_ReadLossParams {
 public:
  static IM_ReadLossParams& defaultReadLossParams();
  // `audioEncList`/`videoEncList`: the format's encoder FourCCs as text
  // ("AAC ", "H264"); `hardware`: a device name limiting what plays (or "").
  int checkLossLessOutPutParams(tagEncodeParamEx* param, const QStringList& audioEncList,
                                const QStringList& videoEncList, const QString& hardware,
                                const IM_MediaItem* item, bool useAutoMatchfourCC);
};
