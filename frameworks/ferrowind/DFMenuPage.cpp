/*
 * Collects one menu page's description in content_ and checks each path, place and button kind
 * before storing it, so a refused call leaves the page as it was. Paths go through
 * isUsablePathText, button places through validRect, and refuse prints the reason and hands back
 * the code for the caller.
 */
#include "DFMenuPage.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxPathBytes = 4096;

// Places partly outside the picture are cut to it when the disc is built.
bool validRect(int left, int top, int right, int bottom) { return right > left && bottom > top; }

int refuse(int code, const char* what) {
  std::fprintf(stderr, "Ferrowind: menu page: %s\n", what);
  return code;
}

}  // namespace

bool isUsablePathText(const char* text) {
  if (!text || !*text) return false;
  const size_t size = std::strlen(text);
  if (size > kMaxPathBytes) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  // Each round takes one character: ASCII goes on at once, otherwise the lead byte gives the
  // number of continuation bytes and the first bits of cp. C3 A9 gives cp = 3, then (3 << 6) |
  // 0x29 = 0xE9.
  for (size_t i = 0; i < size;) {
    const unsigned char c = s[i];
    size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= size) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Smallest code point for each count of extra bytes; anything below it is an overlong form. C0
    // 80 gives 0, less than 0x80, and is refused, as are surrogates.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

int DFMenuPage::SetMenuVideo(const char* mpegPathUtf8) {
  if (!isUsablePathText(mpegPathUtf8)) return refuse(1, "the menu movie's path is not usable");
  content_.menuVideo = mpegPathUtf8;
  return 0;
}

int DFMenuPage::AddTitleButton(const char* titlePathUtf8, int left, int top, int right,
                               int bottom) {
  if (!isUsablePathText(titlePathUtf8)) return refuse(1, "the title's path is not usable");
  if (!validRect(left, top, right, bottom)) return refuse(2, "the title button has no area");
  content_.buttons.push_back({DFButton::Title, titlePathUtf8, left, top, right, bottom});
  return 0;
}

int DFMenuPage::AddNavigationButton(int kind, int left, int top, int right, int bottom) {
  // Title (0) is refused here too, since such a button needs a path.
  if (kind < DFButton::Play || kind > DFButton::Next)
    return refuse(3, "unknown navigation button kind");
  if (!validRect(left, top, right, bottom)) return refuse(2, "the navigation button has no area");
  content_.buttons.push_back({DFButton::Kind(kind), {}, left, top, right, bottom});
  return 0;
}

int DFMenuPage::SetPageOption(int option) {
  content_.option = option;
  return 0;
}
