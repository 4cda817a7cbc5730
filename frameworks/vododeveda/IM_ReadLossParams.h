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
// kEncAutoVideoBitrate or kEncAutoAudioBitrate, is clear) that a copy of the
// stream would not keep: below `streamBitrate`, the source stream's own, or
// with the stream's rate not known (0 or less), since a copy then may keep
// any rate. That stream is encoded. Rates are bits per second, compared in
// whole kilobits per second as the settings offer them. A record rate not set
// (0 or less), or an automatic one, still open or fitted by Smart-Fit, asks
// for nothing.
bool ChosenBitrateBelowStream(const tagEncodeParamEx& record, int32_t bit, int64_t streamBitrate);

// The same for the item's selected video (kEncAutoVideoBitrate) or audio
// stream. Where the source records no rate for it (most Matroska and WebM
// streams) and the record holds a choice, the rate is learned from the
// file's packets; only when even that fails does the choice ask for an
// encode. Automatic rates never read the file; without `mayReadFile` only a
// rate learned before is used.
bool ChosenBitrateBelowStream(const tagEncodeParamEx& record, int32_t bit, const IM_MediaItem& item,
                              bool mayReadFile = true);
