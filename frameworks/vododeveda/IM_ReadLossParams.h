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

// True when the record holds a bit rate the user chose (`bit`, that is
// kEncAutoVideoBitrate or kEncAutoAudioBitrate, is clear) below
// `streamBitrate`, the source stream's own: a copy keeps the stream's rate
// and would not honour the choice, so that stream is encoded. Rates are bits
// per second, compared in whole kilobits per second as the settings offer
// them; a rate not known (0 or less) on either side asks for nothing. An
// automatic rate, still open or fitted by Smart-Fit, never does.
bool ChosenBitrateBelowStream(const tagEncodeParamEx& record, int32_t bit, int64_t streamBitrate);
