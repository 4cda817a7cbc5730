#include "VOBPack.h"

namespace VOBPack {

namespace {

constexpr std::size_t kPackHeaderSize = 14;

// MPEG-2 pack header: '01', SCR with its marker bits, mux rate and its two
// marker bits, then 5 reserved bits and the stuffing length.
bool packHeaderIsValid(const uint8_t* p, std::size_t* headerEnd) {
  if (!isPackStart(p)) return false;
  if ((p[4] & 0xC4) != 0x44) return false;  // '01' + marker after SCR[32..30]
  if ((p[6] & 0x04) != 0x04) return false;  // marker after SCR[29..15]
  if ((p[8] & 0x04) != 0x04) return false;  // marker after SCR[14..0]
  if ((p[9] & 0x01) != 0x01) return false;  // marker after SCR extension
  if ((p[12] & 0x03) != 0x03) return false; // two markers after the mux rate
  const uint32_t muxRate = (uint32_t(p[10]) << 14) | (uint32_t(p[11]) << 6) | (p[12] >> 2);
  if (muxRate == 0) return false;
  const std::size_t stuffing = p[13] & 0x07;
  for (std::size_t i = 0; i < stuffing; ++i)
    if (p[kPackHeaderSize + i] != 0xFF) return false;
  *headerEnd = kPackHeaderSize + stuffing;
  return true;
}

// Stream ids whose packets carry no MPEG-2 PES header extension.
bool hasNoPesExtension(uint8_t id) {
  switch (id) {
    case 0xBC:  // program stream map
    case 0xBE:  // padding
    case 0xBF:  // private stream 2 (DVD navigation)
    case 0xF0:  // ECM
    case 0xF1:  // EMM
    case 0xF2:  // DSM-CC
    case 0xF8:  // H.222.1 type E
    case 0xFF:  // program stream directory
      return true;
    default:
      return false;
  }
}

// A 33-bit time stamp of five bytes: 4-bit prefix, then marker bits at the
// ends of the three parts.
bool timeStampIsValid(const uint8_t* t, uint8_t prefix) {
  return (t[0] >> 4) == prefix && (t[0] & 0x01) && (t[2] & 0x01) && (t[4] & 0x01);
}

// The system header: markers around the rate bound, the marker before the
// video bound, and 3-byte stream entries ('1' stream id, '11' buffer bound).
bool systemHeaderIsValid(const uint8_t* p, std::size_t length) {
  if (length < 6 || (length - 6) % 3 != 0) return false;
  const uint8_t* b = p + 6;
  if (!(b[0] & 0x80) || !(b[2] & 0x01) || !(b[4] & 0x20)) return false;
  for (std::size_t i = 6; i < length; i += 3) {
    if (!(b[i] & 0x80)) return false;
    if ((b[i + 1] & 0xC0) != 0xC0) return false;
  }
  return true;
}

// A PES packet with the MPEG-2 header extension ('10', flags, header length,
// optional PTS/DTS) inside `length` bytes of packet data.
bool pesHeaderIsValid(const uint8_t* p, std::size_t length) {
  if (length < 3) return false;
  const uint8_t* h = p + 6;
  if ((h[0] & 0xC0) != 0x80) return false;
  const std::size_t headerLength = h[2];
  if (3 + headerLength > length) return false;
  switch (h[1] >> 6) {
    case 0:
      break;
    case 1:  // forbidden
      return false;
    case 2:
      if (headerLength < 5 || !timeStampIsValid(h + 3, 0x2)) return false;
      break;
    case 3:
      if (headerLength < 10 || !timeStampIsValid(h + 3, 0x3) || !timeStampIsValid(h + 8, 0x1))
        return false;
      break;
  }
  return true;
}

}  // namespace

bool isValid(const uint8_t* pack) {
  std::size_t headerEnd = 0;
  if (!packHeaderIsValid(pack, &headerEnd)) return false;
  std::size_t pos = headerEnd;  // a pack holds at least one packet
  while (pos < kPackSize) {
    if (kPackSize - pos < 6) return false;
    const uint8_t* p = pack + pos;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1) return false;
    const uint8_t id = p[3];
    if (id < 0xBB) return false;  // pack start, end code or not a stream
    const std::size_t length = (std::size_t(p[4]) << 8) | p[5];
    if (length > kPackSize - pos - 6) return false;  // runs past the pack
    if (id == 0xBB) {
      // Only directly after the pack header.
      if (pos != headerEnd || !systemHeaderIsValid(p, length)) return false;
    } else if (!hasNoPesExtension(id)) {
      if (!pesHeaderIsValid(p, length)) return false;
    }
    pos += 6 + length;
  }
  return pos == kPackSize;
}

}  // namespace VOBPack
