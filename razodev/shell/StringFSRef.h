#pragma once
// Strings as the zero-terminated 32-bit wide text of the engines' records.

#include <QString>

#include <string>

// The string's characters as 32-bit code points in host byte order;
// std::u32string::c_str() gives the zero-terminated array. A character
// outside the Basic Multilingual Plane is one element; a lone surrogate
// becomes U+FFFD.
std::u32string utf32String(const QString& text);

// A string from a zero-terminated array of 32-bit characters; "" for null.
// Values that are not Unicode scalar values become U+FFFD.
QString stringWithUtf32string(const char32_t* text);
QString stringWithUtf32string(const std::u32string& text);
