#pragma once
// Bit rates of a DVD title's compressed audio streams, which the title's
// information files do not hold: read from the first frame header of each
// stream in the title's program stream. AC-3 and DTS travel in private
// stream 1 (substreams 0x80… and 0x88…), MPEG audio in streams 0xC0…; the
// ids are the stream ids OVIFOFileInfo gives them.

#include <QHash>
#include <QList>

#include <cstdint>

class DVDTitleStream;

namespace DVDAudioBitRate {

// The rate (bits per second) one frame header at `p` (`size` readable
// bytes) announces; 0 when the bytes are no such header or the rate is
// free or variable.
int ac3FrameBitRate(const uint8_t* p, int size);
int dtsFrameBitRate(const uint8_t* p, int size);
int mpegAudioFrameBitRate(const uint8_t* p, int size);

// Id → rate of the streams of `ids` found in the first `maxBytes` of the
// title (read from its current position); streams not met are left out.
QHash<int, int> read(DVDTitleStream& title, const QList<int>& ids, qint64 maxBytes);

}  // namespace DVDAudioBitRate
