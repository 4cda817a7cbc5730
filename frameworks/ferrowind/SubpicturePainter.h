#pragma once
// The pictures spumux makes a menu's button highlights from: a picture of
// the menu's size, transparent everywhere but for an outline just inside
// each button's rectangle, in one colour. Written as an indexed PNG with a
// transparent background (two palette entries), as spumux wants it.

#include <cstdint>
#include <string>
#include <vector>

struct SubpictureRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

class SubpicturePainter {
 public:
  SubpicturePainter(int width, int height);

  // Draws the outline of a rectangle, `thickness` pixels wide, inside it.
  void outline(const SubpictureRect& rect, int thickness);

  // The picture as a PNG file's bytes, the outlines in the colour (0xRRGGBB);
  // empty when it cannot be packed.
  std::string png(uint32_t rgb) const;

  bool painted(int x, int y) const { return pixels_[size_t(y) * width_ + x] != 0; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;  // palette indices: 0 transparent, 1 the colour
};
