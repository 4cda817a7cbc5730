#pragma once
// Helper functions of the shared media foundation: time texts, FourCC codes
// and the 32-bit wide text used by the engine records.

#include <QString>

#include <cstddef>
#include <cstdint>

// Seconds as "HH:MM:SS" (hours not limited to 24; negative counts as 0).
QString GetTimeString(double seconds);

// A FourCC code as its four characters, most significant byte first
// ('avc1' -> "avc1"). Bytes that are not printable ASCII come out as '?'.
QString FourCCToString(uint32_t fourcc);

// The first four characters of text as a FourCC code, most significant byte
// first; a shorter text is padded with spaces. Characters outside Latin-1
// count as '?'.
uint32_t StringToFourCC(const QString& text);

// A zero-terminated 32-bit wide text to a QString. Reads at most maxChars
// characters when maxChars is given (for fixed fields that may lack the
// terminator). A null pointer gives "".
QString WCharToString(const char32_t* text, std::size_t maxChars = SIZE_MAX);

// Writes text into a fixed wide-text field of `capacity` characters,
// truncating when needed and always terminating (capacity 0 writes nothing).
// Returns the number of characters written, terminator not counted.
std::size_t StringToWChar(const QString& text, char32_t* buffer, std::size_t capacity);

// Wide-text field helper: StringToWChar(text, field, N) for a char32_t[N].
template <std::size_t N>
inline std::size_t StringToWChar(const QString& text, char32_t (&field)[N]) {
  return StringToWChar(text, field, N);
}
