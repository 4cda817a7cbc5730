#pragma once
// Structural check of one 2048-byte pack of a DVD video file (VOB/VRO, an
// MPEG-2 program stream): the pack header with its marker bits and stuffing,
// then PES packets that fill the pack exactly.

#include <cstddef>
#include <cstdint>

namespace VOBPack {

constexpr std::size_t kPackSize = 2048;

// True when `pack` (kPackSize bytes) starts with a sound MPEG-2 pack header
// and the packets inside it (system header, PES packets of audio, video,
// private stream 1 and 2, padding) parse consistently to the pack's end.
bool isValid(const uint8_t* pack);

// True when the bytes at `p` are a pack start code (00 00 01 BA); at least
// four bytes must be readable.
inline bool isPackStart(const uint8_t* p) {
  return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA;
}

}  // namespace VOBPack
