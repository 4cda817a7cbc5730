#pragma once
// The engine's codec codes (FourCC, most significant byte first: 'H264' is
// 0x48323634) and the FFmpeg codecs they stand for. Probing names a stream's
// codec with them; the conversion engine turns a chosen code back into the
// FFmpeg codec to encode with.

#include <cstdint>  // FFmpeg's headers need the C constant macros first

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QString>

#include <cstdint>

// The code of four characters, most significant byte first.
constexpr uint32_t MakeFourCC(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

enum class CodecFourCCKind { Unknown, Video, Audio, Subtitle };

// The engine's code of an FFmpeg codec; 0 when the engine has none for it.
// Several codecs can share a code (every PCM layout other than 16-bit
// little or big endian is 'PCM '; SubRip's two ids are 'SRT ').
uint32_t FourCCFromCodecID(AVCodecID codecId);

// The FFmpeg codec of an engine code: the one the engine encodes with when
// codecs share the code ('PCM ' is 16-bit little endian). A code outside
// the table is tried as an FFmpeg codec name ('RV40' -> rv40). NONE when
// neither knows it.
AVCodecID CodecIDFromFourCC(uint32_t fourcc);

// The same by FFmpeg codec name ("h264" <-> 'H264'); 0 / "" when unknown.
uint32_t FourCCFromCodecName(const QString& codecName);
QString CodecNameFromFourCC(uint32_t fourcc);

// Whether the code names a video, audio or subtitle codec of the table.
CodecFourCCKind KindOfFourCC(uint32_t fourcc);

// The code to show for a stream: the table's; else the container's tag
// (FFmpeg's byte order: first character in the lowest byte) when it is four
// printable characters; else the first four characters of the codec's name
// in upper case, padded with spaces. 0 only for an unknown codec without a
// usable tag.
uint32_t StreamFourCC(AVCodecID codecId, uint32_t containerTag);

// A short name of the codec for descriptions ("SubRip", "AC-3", "H.264").
QString CodecDisplayName(AVCodecID codecId);
