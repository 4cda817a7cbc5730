#pragma once
// Numbers read from the start of a text the way the settings fields and the
// Smart-Fit rule table expect: leading white space is skipped, then an
// optional sign and as many digits as form a number; what follows is
// ignored. A text without a leading number reads as 0.

#include <QString>

// The leading integer; saturates at the limits of a 32-bit integer.
int stringIntValue(const QString& text);
// The leading decimal number (digits, an optional point and fraction, an
// optional exponent); 0 when none, never NaN or infinite.
double stringDoubleValue(const QString& text);
float stringFloatValue(const QString& text);
// True when every character of the text is in `set` (the empty text is).
bool stringHasOnlyCharacters(const QString& text, const QString& set);
// The text without the characters of `set` at both ends.
QString stringTrimmingCharacters(const QString& text, const QString& set);
