#pragma once
// Everyday string operations. A null QString stands for "no string" where an
// argument may be missing; byte views of a string are its UTF-8 bytes.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// The four characters of a FourCC code, most significant byte first. Zero
// bytes stand for nothing (the padding fourCharCode adds to short strings).
QString stringWithFourCharCode(uint32_t code);

// The first four UTF-8 bytes read big-endian; a shorter string is padded
// with zero bytes.
uint32_t fourCharCode(const QString& text);

// Without leading and trailing white space and line breaks.
QString trim(const QString& text);

// Without prefix when the text starts with it; otherwise the text itself.
QString trimStart(const QString& text, const QString& prefix);

// When the text ends with suffix: the part before the first occurrence of
// suffix (which may lie earlier than the ending); otherwise the text itself.
QString trimEnd(const QString& text, const QString& suffix);

// Without any double-quote character.
QString trimQuotedString(const QString& text);

// The text between the first occurrence of start and the next occurrence of
// end after it; the text itself when a marker is null, empty or not found.
QString splitEnd(const QString& text, const QString& start, const QString& end);

// The components between separators; a null or empty separator gives the
// text as the one element.
QStringList split(const QString& text, const QString& separator);

// Whether the whole text matches the regular expression; false for a null or
// invalid pattern.
bool isMatch(const QString& text, const QString& pattern);

// The characters in reverse order (a surrogate pair stays one character).
QString stringReverse(const QString& text);

bool isNullOrEmpty(const QString& text);

// Whether needle occurs in the text; false for a null or empty needle.
bool contains(const QString& text, const QString& needle);

// Ordering of (major, minor) system versions: whether (major, minor) is at
// least (requiredMajor, requiredMinor).
bool isVersionAtLeast(int major, int minor, int requiredMajor, int requiredMinor);

// Whether the system is new enough for the features that needed macOS 10.7;
// every Linux system we run on is.
bool isOSOfLionLater();

// The last date written in the text (ISO "2024-05-01 13:45", "2024/05/01",
// "05/01/2024", "01.05.2024", "May 1, 2024", "1 May 2024", each with an
// optional time "13:45", "1:45 pm"), as local time; invalid when none.
QDateTime dateValue(const QString& text);

// The UTF-8 bytes as upper-case hexadecimal, two digits a byte.
QString hexString(const QString& text);

// Equal after trimming and lower-casing; false when other is null.
bool strCompare(const QString& text, const QString& other);

// Equal ignoring case; false when other is null.
bool inCaseCompare(const QString& text, const QString& other);

// Whether the whole (non-empty) text consists of characters U+4E00 to U+9FA5.
bool hasChineseChar(const QString& text);

// The text with component appended as a path component; the text itself
// when component is empty.
QString pathCombine(const QString& text, const QString& component);

// Whether the text begins with prefix ignoring case; false for an empty prefix.
bool startsWith(const QString& text, const QString& prefix);
