/*
 * Turns the raw bytes of an information file into the structs of the header. Both entry points
 * reset their output, check the identifier and a minimum length, then follow sector numbers in the
 * fixed header to the tables. Each table parser checks its count and entry area before reading,
 * and takes the offsets it finds there from the table's own start. A false return can leave the
 * output partly filled.
 */
#include "DVDReadIfo.h"

#include <algorithm>

namespace {

constexpr qint64 kSector = 2048;
constexpr int kMaxTitles = 99;
constexpr int kMaxPgcs = 999;
constexpr int kMaxPartsOfTitle = 999;
constexpr qint64 kPgcSize = 0xEC;
constexpr qint64 kCellPlaybackSize = 24;

// Big-endian reads that check their bounds.
class Bytes {
 public:
  // Keeps only a pointer, so the array must outlive this object and stay unchanged.
  explicit Bytes(const QByteArray& data) : d_(reinterpret_cast<const uint8_t*>(data.constData())), size_(data.size()) {}
  qint64 size() const { return size_; }
  // Compares the length with what is left after the offset, so no sum of the two can overflow.
  // Zero bytes at the very end pass.
  bool has(qint64 offset, qint64 length) const {
    return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
  }
  // This and the wider reads below do no check of their own: has() must have covered their bytes
  // first.
  uint8_t u8(qint64 o) const { return d_[o]; }
  uint16_t u16(qint64 o) const { return uint16_t(d_[o] << 8 | d_[o + 1]); }
  uint32_t u32(qint64 o) const {
    return uint32_t(d_[o]) << 24 | uint32_t(d_[o + 1]) << 16 | uint32_t(d_[o + 2]) << 8 | uint32_t(d_[o + 3]);
  }
  dvd_time_t time(qint64 o) const { return dvd_time_t{d_[o], d_[o + 1], d_[o + 2], d_[o + 3]}; }
  bool startsWith(const char* text, qint64 length) const {
    return has(0, length) && std::equal(text, text + length, d_);
  }

 private:
  const uint8_t* d_;
  qint64 size_;
};

// `valid` is set last, so an early return can leave the time and stream controls filled in a chain
// still marked unreadable.
DVDReadPgc parsePgc(const Bytes& b, qint64 at) {
  DVDReadPgc pgc;
  if (!b.has(at, kPgcSize)) return pgc;
  const int programs = b.u8(at + 0x02);
  const int cells = b.u8(at + 0x03);
  pgc.time = b.time(at + 0x04);
  for (int i = 0; i < 8; ++i) pgc.audioControl[i] = b.u16(at + 0x0C + 2 * i);
  for (int i = 0; i < 32; ++i) pgc.subpictureControl[i] = b.u32(at + 0x1C + 4 * i);
  const qint64 programMap = b.u16(at + 0xE6);
  const qint64 cellPlayback = b.u16(at + 0xE8);
  if (programs > 0) {
    // Offsets count from the chain's start; one below kPgcSize would point into its fixed part.
    if (programMap < kPgcSize || !b.has(at + programMap, programs)) return pgc;
    for (int i = 0; i < programs; ++i) pgc.programMap.append(b.u8(at + programMap + i));
  }
  if (cells > 0) {
    if (cellPlayback < kPgcSize || !b.has(at + cellPlayback, cells * kCellPlaybackSize)) return pgc;
    for (int i = 0; i < cells; ++i) {
      const qint64 c = at + cellPlayback + i * kCellPlaybackSize;
      DVDReadCellPlayback cell;
      // The top two bits are the mode, the next two the type: 0x50 gives 1 and 1.
      cell.blockMode = b.u8(c) >> 6;
      cell.blockType = (b.u8(c) >> 4) & 0x03;
      cell.time = b.time(c + 4);
      cell.firstSector = b.u32(c + 8);
      cell.lastSector = b.u32(c + 20);
      pgc.cells.append(cell);
    }
  }
  pgc.valid = true;
  return pgc;
}

// The chapter lists of a title set's titles (VTS_PTT_SRPT).
bool parsePartsOfTitles(const Bytes& b, qint64 at, QList<QList<DVDReadPartOfTitle>>* titles) {
  if (at <= 0 || !b.has(at, 8)) return false;
  const int count = b.u16(at);
  if (count < 1 || count > kMaxTitles || !b.has(at + 8, 4 * qint64(count))) return false;
  // The field holds the offset of the table's last byte, hence the + 1; the end is capped at the
  // bytes present.
  const qint64 tableEnd = std::min<qint64>(b.size() - at, qint64(b.u32(at + 4)) + 1);
  const qint64 first = 8 + 4 * qint64(count);
  for (int i = 0; i < count; ++i) {
    QList<DVDReadPartOfTitle> parts;
    const qint64 start = b.u32(at + 8 + 4 * i);
    // A title's chapters end where the next title's begin. With two titles starting at 16 and 28,
    // the first has (28 - 16) / 4 = 3 chapters.
    const qint64 end = i + 1 < count ? qint64(b.u32(at + 8 + 4 * (i + 1))) : tableEnd;
    if (start >= first && end > start && end <= tableEnd) {
      const qint64 n = std::min<qint64>((end - start) / 4, kMaxPartsOfTitle);
      for (qint64 k = 0; k < n; ++k)
        parts.append({b.u16(at + start + 4 * k), b.u16(at + start + 4 * k + 2)});
    }
    // Appended even when empty, so that titleInSet - 1 stays the right index.
    titles->append(parts);
  }
  return true;
}

// The program chains of a title set (VTS_PGCIT).
bool parsePgcTable(const Bytes& b, qint64 at, QList<DVDReadPgc>* pgcs) {
  if (at <= 0 || !b.has(at, 8)) return false;
  const int count = b.u16(at);
  if (count < 1 || count > kMaxPgcs || !b.has(at + 8, 8 * qint64(count))) return false;
  // The chain's offset is the second half of its 8-byte entry. Unreadable chains are appended too,
  // which keeps pgcn - 1 valid as the index.
  for (int i = 0; i < count; ++i) pgcs->append(parsePgc(b, at + qint64(b.u32(at + 8 + 8 * i + 4))));
  return true;
}

}  // namespace

bool DVDReadParseManagerInfo(const QByteArray& data, DVDReadManagerInfo* info) {
  *info = DVDReadManagerInfo();
  const Bytes b(data);
  if (!b.startsWith("DVDVIDEO-VMG", 12) || !b.has(0, 0x100)) return false;
  info->titleSetCount = b.u16(0x3E);
  // Widened before multiplying, since a 32-bit sector number times 2048 can exceed 32 bits.
  const qint64 table = qint64(b.u32(0xC4)) * kSector;
  if (table <= 0 || !b.has(table, 8)) return false;
  const int count = b.u16(table);
  if (count < 1 || count > kMaxTitles || !b.has(table + 8, 12 * qint64(count))) return false;
  for (int i = 0; i < count; ++i) {
    const qint64 e = table + 8 + 12 * i;
    DVDReadTitleEntry title;
    title.angles = b.u8(e + 1);
    title.chapters = b.u16(e + 2);
    title.titleSet = b.u8(e + 6);
    title.titleInSet = b.u8(e + 7);
    info->titles.append(title);
  }
  return true;
}

bool DVDReadParseTitleSetInfo(const QByteArray& data, DVDReadTitleSetInfo* info) {
  *info = DVDReadTitleSetInfo();
  const Bytes b(data);
  if (!b.startsWith("DVDVIDEO-VTS", 12) || !b.has(0, 0x316)) return false;

  const uint8_t v0 = b.u8(0x200);
  const uint8_t v1 = b.u8(0x201);
  info->video.mpegVersion = v0 >> 6;
  info->video.videoFormat = (v0 >> 4) & 0x03;
  info->video.aspect = (v0 >> 2) & 0x03;
  info->video.pictureSize = (v1 >> 2) & 0x03;

  const int audioCount = std::min<int>(b.u8(0x203), 8);
  for (int i = 0; i < audioCount; ++i) {
    const qint64 a = 0x204 + 8 * i;
    DVDReadAudioAttributes audio;
    audio.format = b.u8(a) >> 5;
    audio.languageType = (b.u8(a) >> 2) & 0x03;
    audio.quantization = b.u8(a + 1) >> 6;
    audio.sampleFrequency = (b.u8(a + 1) >> 4) & 0x03;
    // Stored as one less than the count: 1 means stereo.
    audio.channels = (b.u8(a + 1) & 0x07) + 1;
    audio.languageCode = b.u16(a + 2);
    audio.codeExtension = b.u8(a + 5);
    info->audio.append(audio);
  }
  // With the cap of 32, the last entry ends at 0x256 + 6 * 32 = 0x316, exactly the length checked
  // above.
  const int subpictureCount = std::min<int>(b.u8(0x255), 32);
  for (int i = 0; i < subpictureCount; ++i) {
    const qint64 s = 0x256 + 6 * i;
    DVDReadSubpictureAttributes sub;
    sub.type = b.u8(s) & 0x03;
    sub.languageCode = b.u16(s + 2);
    sub.codeExtension = b.u8(s + 5);
    info->subpictures.append(sub);
  }

  // The chains are not parsed when the chapter lists fail.
  return parsePartsOfTitles(b, qint64(b.u32(0xC8)) * kSector, &info->titles) &&
         parsePgcTable(b, qint64(b.u32(0xCC)) * kSector, &info->pgcs);
}
