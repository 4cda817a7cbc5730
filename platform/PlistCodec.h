#pragma once
// Internal pieces of the property-list codec shared by PropertyList.cpp and
// the per-format readers and writers (PlistXml.cpp, PlistBinary.cpp,
// PlistText.cpp). Not a public interface.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform::plistcodec {

// Nesting deeper than this is refused when reading and writing, so hostile
// input cannot exhaust the stack.
constexpr int kMaxDepth = 512;

// Seconds between the Unix epoch and 2001-01-01T00:00:00Z, the reference
// date of binary property lists and keyed archives.
constexpr qint64 kReferenceDateOffsetSecs = 978307200;

enum class Kind {
  Invalid,
  Dictionary,
  Array,
  String,
  Data,
  Integer,       // fits in qint64
  BigUnsigned,   // above INT64_MAX, held as quint64
  Real,
  Boolean,
  Date,
  Uid,
};

// The property-list kind of a value of the QVariant model (see PropertyList.h).
Kind kindOf(const QVariant& value);

// Dictionary contents of a Dictionary-kind value (QVariantMap or QVariantHash).
QVariantMap dictionaryOf(const QVariant& value);
// Array contents of an Array-kind value (QVariantList or QStringList).
QVariantList arrayOf(const QVariant& value);

// Dates as seconds since the reference date; nullopt when out of range.
double secondsSinceReferenceDate(const QDateTime& date);
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

void setError(QString* error, const QString& text);

std::optional<QByteArray> writeXml(const QVariant& root, QString* error);
std::optional<QVariant> readXml(const QByteArray& data, QString* error);

std::optional<QByteArray> writeBinary(const QVariant& root, QString* error);
std::optional<QVariant> readBinary(const QByteArray& data, QString* error);

// Decodes text that is UTF-8 or UTF-16 (with or without a byte-order mark).
std::optional<QString> decodeText(const QByteArray& data, QString* error);

// The old text format: a value, or a dictionary body without braces (the
// strings-file form) when `stringsFile` is set or the text holds one.
std::optional<QVariant> readText(const QString& text, bool stringsFile, QString* error);

}  // namespace platform::plistcodec
