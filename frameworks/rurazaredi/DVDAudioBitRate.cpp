#include "DVDAudioBitRate.h"

#include "DVDTitleStream.h"
#include "VOBPack.h"

#include <QByteArray>

#include <algorithm>

namespace DVDAudioBitRate {

int ac3FrameBitRate(const uint8_t* p, int size) {
  if (size < 6 || p[0] != 0x0B || p[1] != 0x77) return 0;
  static const int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                192, 224, 256, 320, 384, 448, 512, 576, 640};
  const int fscod = p[4] >> 6;
  const int frmsizecod = p[4] & 0x3F;
  const int bsid = p[5] >> 3;
  if (fscod == 3 || frmsizecod >= 38 || bsid > 10) return 0;  // reserved, or not plain AC-3
  return kKbps[frmsizecod >> 1] * 1000;
}

int dtsFrameBitRate(const uint8_t* p, int size) {
  if (size < 12 || p[0] != 0x7F || p[1] != 0xFE || p[2] != 0x80 || p[3] != 0x01) return 0;
  // After the sync word: frame type 1, deficit 5, CRC 1, blocks 7, frame
  // size 14, channel layout 6, sample rate 4, then the rate's index 5 bits.
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[4 + i];
  const int index = int((bits >> (64 - 43)) & 0x1F);
  static const int kRates[29] = {32000,   56000,   64000,   96000,   112000,  128000,  192000,  224000,
                                 256000,  320000,  384000,  448000,  512000,  576000,  640000,  768000,
                                 960000,  1024000, 1152000, 1280000, 1344000, 1408000, 1411200, 1472000,
                                 1536000, 1920000, 2048000, 3072000, 3840000};
  return index < 29 ? kRates[index] : 0;  // open, variable or lossless: no rate
}

int mpegAudioFrameBitRate(const uint8_t* p, int size) {
  if (size < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layer = (p[1] >> 1) & 3;    // 3 layer I, 2 layer II, 1 layer III
  const int index = p[2] >> 4;
  const int sampleRate = (p[2] >> 2) & 3;
  if (version == 1 || layer == 0 || index == 0 || index == 15 || sampleRate == 3) return 0;
  static const int kMpeg1[3][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};     // layer III
  static const int kMpeg2[2][15] = {
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};      // layers II and III
  const int kbps = version == 3 ? kMpeg1[3 - layer][index] : kMpeg2[layer == 3 ? 0 : 1][index];
  return kbps * 1000;
}

namespace {

using HeaderRate = int (*)(const uint8_t*, int);

// The first header `rate` accepts in [from, end) of the pack; 0 when none.
int firstRate(const uint8_t* pack, int from, int end, HeaderRate rate) {
  for (int j = from; j < end; ++j)
    if (const int r = rate(pack + j, end - j); r > 0) return r;
  return 0;
}

// Looks at the PES packets of one pack for the first frames of the wanted
// streams.
void scanPack(const uint8_t* p, const QList<int>& ids, QHash<int, int>& found) {
  const int size = int(VOBPack::kPackSize);
  if (!VOBPack::isPackStart(p) || (p[4] & 0xC0) != 0x40) return;  // not an MPEG-2 pack
  int i = 14 + (p[13] & 7);
  while (i + 9 <= size) {
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) return;
    const int sid = p[i + 3];
    const int end = std::min(size, i + 6 + ((p[i + 4] << 8) | p[i + 5]));
    const bool audio = sid == 0xBD || (sid >= 0xC0 && sid <= 0xDF);
    if (audio && (p[i + 6] & 0xC0) == 0x80) {
      const int payload = i + 9 + p[i + 8];
      if (sid == 0xBD && payload + 4 <= end) {
        const int sub = p[payload];
        if (sub >= 0x80 && sub <= 0x8F && ids.contains(sub) && !found.contains(sub)) {
          const HeaderRate rate = sub < 0x88 ? ac3FrameBitRate : dtsFrameBitRate;
          // The first frame starts where the substream's header points.
          const int pointer = (p[payload + 2] << 8) | p[payload + 3];
          int r = pointer > 0 && payload + 3 + pointer < end
                      ? rate(p + payload + 3 + pointer, end - payload - 3 - pointer)
                      : 0;
          if (r <= 0) r = firstRate(p, payload + 4, end, rate);
          if (r > 0) found.insert(sub, r);
        }
      } else if (sid != 0xBD && payload < end && ids.contains(sid) && !found.contains(sid)) {
        if (const int r = firstRate(p, payload, end, mpegAudioFrameBitRate); r > 0) found.insert(sid, r);
      }
    }
    i = end;
  }
}

}  // namespace

QHash<int, int> read(DVDTitleStream& title, const QList<int>& ids, qint64 maxBytes) {
  QHash<int, int> found;
  QByteArray pack(int(VOBPack::kPackSize), '\0');
  for (qint64 done = 0; done < maxBytes && found.size() < ids.size(); done += pack.size()) {
    qint64 got = 0;
    while (got < pack.size()) {
      const qint64 n = title.read(pack.data() + got, pack.size() - got);
      if (n <= 0) break;
      got += n;
    }
    if (got < pack.size()) break;
    scanPack(reinterpret_cast<const uint8_t*>(pack.constData()), ids, found);
  }
  return found;
}

}  // namespace DVDAudioBitRate
