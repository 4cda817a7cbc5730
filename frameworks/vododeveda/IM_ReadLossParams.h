#pragma once
// Decides whether the selected source streams of an item can be copied into
// the output without re-encoding, and fills the record with the copied
// streams' parameters. The answer: low byte non-zero when video can be
// copied, next byte when audio can.

#include "EngineRecords.h"
#include "IM_MediaItem.h"

class FormatItem;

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

// The encoders of a format a stream copy may stand for, as handed to the
// check above: a same-as-source format keeps any of its codecs the source
// already has; every other format writes the codec its record names (a
// format that names a codec makes that codec), so only that one is given.
QStringList LosslessVideoEncoders(const FormatItem& format, const tagEncodeParamEx& record);
QStringList LosslessAudioEncoders(const FormatItem& format, const tagEncodeParamEx& record);
