#include "SubpicturePainter.h"

#include <algorithm>
#include <array>

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  putBig32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks: the pictures are
// small work files, read once by spumux.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(~n));
    out.push_back(uint8_t(~n >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

SubpicturePainter::SubpicturePainter(int width, int height)
    : width_(width), height_(height), pixels_(size_t(width) * height, 0) {}

void SubpicturePainter::outline(const SubpictureRect& rect, int thickness) {
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min(rect.right, width_);
  const int bottom = std::min(rect.bottom, height_);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (x < left + thickness || x >= right - thickness || y < top + thickness ||
          y >= bottom - thickness)
        pixels_[size_t(y) * width_ + x] = 1;
}

std::string SubpicturePainter::png(uint32_t rgb) const {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBig32(header, uint32_t(width_));
  putBig32(header, uint32_t(height_));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
  chunk(png, "IHDR", header);
  chunk(png, "PLTE", {0, 0, 0, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
  chunk(png, "tRNS", {0, 255});
  std::vector<uint8_t> rows;
  rows.reserve(size_t(height_) * (width_ + 1));
  for (int y = 0; y < height_; ++y) {
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), pixels_.begin() + size_t(y) * width_,
                pixels_.begin() + size_t(y + 1) * width_);
  }
  chunk(png, "IDAT", zlibStored(rows));
  chunk(png, "IEND", {});
  return std::string(png.begin(), png.end());
}
