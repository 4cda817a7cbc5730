/*
 * Converts between QString and 32-bit text by way of StringToWChar and WCharToString.
 */
#include "StringFSRef.h"

#include "VuvavadorFunctions.h"

std::u32string utf32String(const QString& text) {
  // A code point takes at least one UTF-16 unit, so this length suffices.
  std::u32string result(static_cast<std::size_t>(text.size()) + 1, U'\0');
  const std::size_t n = StringToWChar(text, result.data(), result.size());
  result.resize(n);
  return result;
}

QString stringWithUtf32string(const char32_t* text) { return WCharToString(text); }

QString stringWithUtf32string(const std::u32string& text) {
  return WCharToString(text.c_str(), text.size());
}
