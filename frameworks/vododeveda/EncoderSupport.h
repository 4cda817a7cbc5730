#pragma once
// What the conversion command needs to know of an encoder beyond its name:
// the codec it writes and the sample rates and channel counts it takes.
// Answered in process from libavcodec.

#include <cstdint>  // FFmpeg's headers need the C constant macros first

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QString>

// The FFmpeg codec a FourCC of the engine stands for, aliases included
// ('AVC1' and 'X264' are H.264, 'XVID' and 'DIVX' MPEG-4 part 2, 'CAAE'
// AAC, …). AV_CODEC_ID_NONE when unknown.
AVCodecID EncoderCodecIDForFourCC(uint32_t fourcc);

// True when libavcodec has an encoder of that name.
bool EncoderIsAvailable(const QString& encoderName);

// The sample rate the encoder takes that is nearest to `wanted` (the
// higher one on a tie); `wanted` itself when the encoder takes any rate or
// is unknown. `wanted` <= 0 gives 0.
int EncoderSampleRateFor(const QString& encoderName, int wanted);

// The channel count the encoder takes: `wanted` when it is supported, else
// the largest supported count below it, else the smallest supported one.
// `wanted` <= 0 gives 0.
int EncoderChannelsFor(const QString& encoderName, int wanted);

// True for encoders that take a bit rate (lossy); false for PCM, FLAC,
// ALAC and other lossless ones.
bool EncoderTakesBitrate(const QString& encoderName);

// What an encoder lists, as libavcodec's terminated arrays (a rate of 0, a
// layout of no channels ends them); nullptr when it takes any value. From
// avcodec_get_supported_config() where libavcodec has it (FFmpeg 7.1), from
// the encoder's own fields before.
struct AVCodec;
struct AVChannelLayout;
const int* EncoderListedSampleRates(const AVCodec* codec);
const AVChannelLayout* EncoderListedChannelLayouts(const AVCodec* codec);

// Extension (with the dot) of files of a container code; "" when unknown.
QString EncoderContainerExtension(uint32_t containerFourCC);
