/*
 * Converts between QVariant trees and property list bytes, files and strings tables. Reading picks
 * the format from the first bytes and hands the data to the matching codec function; writing takes
 * the format from the caller. kindOf() sorts a QVariant into the kinds a property list can hold,
 * and normalizedValue() uses it to rebuild a tree with one C++ type per kind. Failures come back
 * as nullopt, an empty byte array or false, with the reason in an optional error string.
 */
#include "PropertyList.h"

#include "PlistCodec.h"
#include "DateTimeZones.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cmath>
#include <limits>

namespace platform {
namespace plistcodec {

// The type alone decides, except for 64-bit unsigned numbers and dates, where the value counts
// too. As quint64, 9223372036854775807 is still an Integer, while 9223372036854775808 no longer
// fits qint64 and is BigUnsigned.
Kind kindOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
      return Kind::Dictionary;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
      return Kind::Array;
    case QMetaType::QString:
      return Kind::String;
    case QMetaType::QByteArray:
      return Kind::Data;
    case QMetaType::Bool:
      return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
      return Kind::Integer;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? Kind::BigUnsigned
                                                                                : Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
      return Kind::Real;
    case QMetaType::QDateTime:
      // An invalid date has no point in time to store, so it is refused like an unsupported type.
      return value.toDateTime().isValid() ? Kind::Date : Kind::Invalid;
    default:
      break;
  }
  // The id of a custom type is assigned at run time and cannot be a case label, hence the
  // comparison after the switch.
  if (value.metaType() == QMetaType::fromType<PlistUID>()) return Kind::Uid;
  return Kind::Invalid;
}

// Meant for values that kindOf() calls a Dictionary; toMap() turns an unrelated type into an empty
// map without complaint. Copying a hash into a map also gives its entries a fixed order, sorted by
// key.
QVariantMap dictionaryOf(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QVariantHash) {
    const QVariantHash h = value.toHash();
    QVariantMap m;
    for (auto it = h.cbegin(); it != h.cend(); ++it) m.insert(it.key(), it.value());
    return m;
  }
  return value.toMap();
}

QVariantList arrayOf(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QStringList) {
    QVariantList out;
    const QStringList l = value.toStringList();
    out.reserve(l.size());
    for (const QString& s : l) out.append(s);
    return out;
  }
  return value.toList();
}

// The result is negative for dates before the reference date and keeps milliseconds: 1500 ms after
// it gives 1.5.
double secondsSinceReferenceDate(const QDateTime& date) {
  const qint64 ms = date.toMSecsSinceEpoch() - kReferenceDateOffsetSecs * 1000;
  return double(ms) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds) {
  // About ±300,000 years: far beyond any real date, well inside qint64 msecs.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13) return std::nullopt;
  // The range check has to come first, since llround() has no defined result for NaN or a value
  // too large. At the limit, 1e13 seconds make 1e16 ms, against about 9.2e18 for qint64. Fractions
  // finer than a millisecond are rounded away.
  const qint64 ms = qint64(std::llround(seconds * 1000.0)) + kReferenceDateOffsetSecs * 1000;
  QDateTime d = QDateTime::fromMSecsSinceEpoch(ms, kUtcZone);
  if (!d.isValid()) return std::nullopt;
  return d;
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace plistcodec

using namespace plistcodec;

namespace {

bool startsWithXml(const QByteArray& data) {
  // Skip a byte-order mark and white space, then look for markup.
  qsizetype i = 0;
  if (data.startsWith("\xEF\xBB\xBF")) i = 3;
  else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
    // UTF-16: look at the first non-space code unit.
    const bool le = uchar(data[0]) == 0xFF;
    // The bound k + 1 keeps an odd last byte from being read as half a unit. For the bytes FF FE
    // 3C 00, le is true and the first unit is 0x003C, which is '<'.
    for (qsizetype k = 2; k + 1 < data.size(); k += 2) {
      const ushort u = le ? ushort(uchar(data[k]) | (uchar(data[k + 1]) << 8))
                          : ushort((uchar(data[k]) << 8) | uchar(data[k + 1]));
      if (u == ' ' || u == '\t' || u == '\r' || u == '\n') continue;
      return u == '<';
    }
    return false;
  }
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
    ++i;
  if (i >= data.size() || data[i] != '<') return false;
  // "<0fbd 77>" is data in the old text format, not markup.
  const QByteArray head = data.mid(i, 9);
  // Every name listed has a letter that is no hex digit (the t in "<data", the l in "<false"), so
  // hex data cannot match. The nine bytes taken cover the longest prefix, "<integer".
  return head.startsWith("<?") || head.startsWith("<!") || head.startsWith("<plist") ||
         head.startsWith("<dict") || head.startsWith("<array") || head.startsWith("<string") ||
         head.startsWith("<integer") || head.startsWith("<real") || head.startsWith("<true") ||
         head.startsWith("<false") || head.startsWith("<date") || head.startsWith("<data");
}

}  // namespace

// An empty result means failure, which writeFile() relies on.
QByteArray PropertyList::toData(const QVariant& root, Format format, QString* error) {
  std::optional<QByteArray> out;
  switch (format) {
    case Format::Xml:
      out = writeXml(root, error);
      break;
    case Format::Binary:
      out = writeBinary(root, error);
      break;
    case Format::OpenStep:
      setError(error, QStringLiteral("property lists cannot be written in the old text format"));
      return {};
  }
  return out ? *out : QByteArray();
}

// The old text format has no signature, so it is tried last, for whatever is neither binary nor
// XML. For those two, format is set before parsing and so is filled in even when parsing then
// fails.
std::optional<QVariant> PropertyList::fromData(const QByteArray& data, Format* format,
                                               QString* error) {
  if (data.isEmpty()) {
    setError(error, QStringLiteral("no property list data"));
    return std::nullopt;
  }
  if (data.startsWith("bplist")) {
    if (format) *format = Format::Binary;
    return readBinary(data, error);
  }
  if (startsWithXml(data)) {
    if (format) *format = Format::Xml;
    return readXml(data, error);
  }
  const std::optional<QString> text = decodeText(data, error);
  if (!text) return std::nullopt;
  if (format) *format = Format::OpenStep;
  return readText(*text, false, error);
}

std::optional<QVariant> PropertyList::readFile(const QString& path, Format* format,
                                               QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    return std::nullopt;
  }
  // Property lists are small; refuse to pull a huge file into memory.
  constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;
  // Checked before readAll() allocates anything; a file of exactly 512 MiB still passes.
  if (f.size() > kMaxFileSize) {
    setError(error, QStringLiteral("%1 is too large for a property list").arg(path));
    return std::nullopt;
  }
  const QByteArray data = f.readAll();
  // readAll() returns what it got even when a read fails, so only error() tells a partial file
  // from a whole one.
  if (f.error() != QFileDevice::NoError) {
    setError(error, QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return std::nullopt;
  }
  // The reason is collected apart from the caller's string, so that the path can be put in front
  // of it.
  QString why;
  std::optional<QVariant> v = fromData(data, format, &why);
  if (!v) setError(error, QStringLiteral("%1: %2").arg(path, why));
  return v;
}

bool PropertyList::writeFile(const QString& path, const QVariant& root, Format format,
                             QString* error) {
  QString why;
  // The whole tree is encoded before the file is opened, so a value that cannot be stored leaves
  // the disk alone.
  const QByteArray data = toData(root, format, &why);
  if (data.isEmpty()) {
    setError(error, why.isEmpty() ? QStringLiteral("nothing to write") : why);
    return false;
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return false;
  }
  if (f.write(data) != data.size()) {
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    f.cancelWriting();
    return false;
  }
  // Only commit() puts the new content in place at path; every return before it leaves the old
  // file as it was.
  if (!f.commit()) {
    setError(error, QStringLiteral("cannot save %1: %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

std::optional<QVariantMap> PropertyList::fromStringsData(const QByteArray& data, QString* error) {
  // Compiled tables are property lists holding a dictionary.
  if (data.startsWith("bplist") || startsWithXml(data)) {
    std::optional<QVariant> v = fromData(data, nullptr, error);
    if (!v) return std::nullopt;
    if (kindOf(*v) != Kind::Dictionary) {
      setError(error, QStringLiteral("the strings table is not a dictionary"));
      return std::nullopt;
    }
    return dictionaryOf(*v);
  }
  const std::optional<QString> text = decodeText(data, error);
  if (!text) return std::nullopt;
  // Here the flag is true, for a strings table; fromData() passes false for an ordinary property
  // list.
  std::optional<QVariant> v = readText(*text, true, error);
  if (!v) return std::nullopt;
  return v->toMap();
}

namespace {

// Builds a new tree from the leaves up. One value that cannot be stored fails the whole call, and
// the error set at that value is passed up unchanged.
std::optional<QVariant> normalizedValue(const QVariant& value, int depth, QString* error) {
  // Limits the recursion, and so the stack used. The root has depth 0, and a value at depth
  // kMaxDepth is still accepted.
  if (depth > kMaxDepth) {
    setError(error, QStringLiteral("property list nested too deeply"));
    return std::nullopt;
  }
  switch (kindOf(value)) {
    case Kind::Dictionary: {
      QVariantMap out;
      const QVariantMap m = dictionaryOf(value);
      for (auto it = m.cbegin(); it != m.cend(); ++it) {
        std::optional<QVariant> v = normalizedValue(it.value(), depth + 1, error);
        if (!v) return std::nullopt;
        out.insert(it.key(), *v);
      }
      return QVariant(out);
    }
    case Kind::Array: {
      QVariantList out;
      const QVariantList l = arrayOf(value);
      out.reserve(l.size());
      for (const QVariant& e : l) {
        std::optional<QVariant> v = normalizedValue(e, depth + 1, error);
        if (!v) return std::nullopt;
        out.append(*v);
      }
      return QVariant(out);
    }
    case Kind::String:
    case Kind::Data:
    case Kind::Boolean:
    case Kind::Uid:
    // Kept as it is, because toLongLong() could not hold the number.
    case Kind::BigUnsigned:
      return value;
    case Kind::Integer:
      // Cannot overflow, as kindOf() has already set larger values apart. An int 5 and a quint64 5
      // both become a qint64 5.
      return QVariant(value.toLongLong());
    case Kind::Real:
      return QVariant(value.toDouble());
    case Kind::Date:
      return QVariant(value.toDateTime().toUTC());
    case Kind::Invalid:
      break;
  }
  // Reached only for Kind::Invalid. An empty QVariant has no type name, so name() is null there
  // and needs the substitute text.
  setError(error, QStringLiteral("a value of type %1 cannot be stored in a property list")
                      .arg(QString::fromLatin1(value.metaType().name()
                                                   ? value.metaType().name()
                                                   : "invalid")));
  return std::nullopt;
}

}  // namespace

std::optional<QVariant> PropertyList::normalized(const QVariant& value, QString* error) {
  return normalizedValue(value, 0, error);
}

}  // namespace platform
