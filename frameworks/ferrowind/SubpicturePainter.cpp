/*
 * Paints button outlines into a picture of one byte per pixel and packs it as a PNG by hand, with
 * zlib doing the compression and the checksums. Calls to outline add up in the same pixels; png
 * reads them without changing them, so the colour is chosen only on writing.
 */
#include "SubpicturePainter.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  putBig32(out, uint32_t(data.size()));
  // The checksum covers type and data but not the length, so start is taken after the length is
  // written.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, uint32_t(::crc32(0, out.data() + start, uInt(out.size() - start))));
}

std::vector<uint8_t> zlibCompressed(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  // compress2 puts the real length into size, which first holds the buffer's. An empty result
  // means failure, and png passes it on.
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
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
  // Borders count from the clamped edges, so a cut rectangle still gets all four sides. One 5
  // pixels wide with thickness 3 is filled.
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
    // PNG wants a filter byte before each row: 721 bytes for a width of 720.
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), pixels_.begin() + size_t(y) * width_,
                pixels_.begin() + size_t(y + 1) * width_);
  }
  const std::vector<uint8_t> packed = zlibCompressed(rows);
  if (packed.empty()) return {};
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return std::string(png.begin(), png.end());
}
