/*
 * Checks a property list codec by writing values with toData or writeFile, reading them back with
 * fromData, readFile or fromStringsData, and comparing the two trees with diff, which is strict
 * about types. Values from sample pass through normalized first, so they have the types a read
 * returns; canonical and pythonReads then bring our values and Python's reading of our files to
 * one JSON form. RawBplist, bytes and ref2 assemble binary lists byte by byte, and sharedChain and
 * staircase build on them to make small files that stand for huge or deep trees. Refused input
 * must give an empty result, and several tests also demand an error text or set a time limit. The
 * Python tests need a python3 whose plistlib has UID, and the atomic write test lowers a limit of
 * the whole process while it runs.
 */
#include "HostileXml.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <sys/resource.h>

using platform::PlistUID;
using platform::PropertyList;
using Format = PropertyList::Format;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kUtcZone);
}

// Empty when a and b hold the same values with the same types.
QString diff(const QVariant& a, const QVariant& b, const QString& path = QStringLiteral("/")) {
  // Types are compared before values because QVariant's own == converts between number types, so
  // an int 1 would pass for a qint64 1. The path in the message leads to the first difference,
  // such as /nested/0/.
  if (a.metaType() != b.metaType())
    return QStringLiteral("%1: type %2 vs %3")
        .arg(path, QString::fromLatin1(a.metaType().name()), QString::fromLatin1(b.metaType().name()));
  switch (a.metaType().id()) {
    case QMetaType::QVariantMap: {
      const QVariantMap x = a.toMap(), y = b.toMap();
      // QVariantMap keeps its keys sorted, so equal key lists mean equal key sets, and the lookup
      // of each key in y below cannot miss.
      if (x.keys() != y.keys())
        return QStringLiteral("%1: keys %2 vs %3")
            .arg(path, x.keys().join(QLatin1Char(',')), y.keys().join(QLatin1Char(',')));
      for (auto it = x.cbegin(); it != x.cend(); ++it) {
        const QString d = diff(it.value(), y.value(it.key()), path + it.key() + QLatin1Char('/'));
        if (!d.isEmpty()) return d;
      }
      return {};
    }
    case QMetaType::QVariantList: {
      const QVariantList x = a.toList(), y = b.toList();
      if (x.size() != y.size()) return QStringLiteral("%1: %2 vs %3 elements").arg(path).arg(x.size()).arg(y.size());
      for (qsizetype i = 0; i < x.size(); ++i) {
        const QString d = diff(x[i], y[i], path + QString::number(i) + QLatin1Char('/'));
        if (!d.isEmpty()) return d;
      }
      return {};
    }
    case QMetaType::Double: {
      const double x = a.toDouble(), y = b.toDouble();
      // A NaN is unequal to itself, so two of them are accepted here without looking at their
      // bits. Other reals must match bit for bit, which tells 0.0 from -0.0 and catches a lost
      // last digit.
      if (std::isnan(x) && std::isnan(y)) return {};
      if (std::memcmp(&x, &y, sizeof x) == 0) return {};
      return QStringLiteral("%1: %2 vs %3").arg(path).arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
    }
    case QMetaType::QDateTime:
      // Only the instant counts: two dates with different time zone settings are equal if they
      // fall on the same millisecond.
      if (a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch()) return {};
      break;
    default:
      if (a == b) return {};
  }
  return QStringLiteral("%1: \"%2\" vs \"%3\"").arg(path, a.toString(), b.toString());
}

// A value with every kind a property list holds.
QVariantMap sample() {
  QVariantList many;
  // The numbers differ from each other, so a writer that stores equal objects once still ends up
  // with more than 255 of them.
  for (int i = 0; i < 300; ++i) many << qint64(i * 1000);  // > 255 objects: two-byte references
  QVariantMap m;
  m["ascii"] = QStringLiteral("plain text");
  m["unicode"] = QString::fromUtf8("Grüße, 日本語, emoji 😀 and 𝄞");
  // A null QString equals an empty one under ==, so the reader may return either.
  m["empty string"] = QString();
  // A binary marker has room for a length up to 14. Seventy characters force the form where the
  // length follows as an integer of its own.
  m["long ascii"] = QString(70, QLatin1Char('x'));
  m["markup"] = QStringLiteral("<a href=\"x\">&amp;</a>\r\n\tend");
  m["zero"] = qint64(0);
  // 255, 65535 and 4294967295 are the largest values that fit one, two and four bytes unsigned,
  // and 4294967296 is the first that needs eight. A width chosen one step too small, or a sign
  // wrongly extended, changes one of them.
  m["byte"] = qint64(255);
  m["two bytes"] = qint64(65535);
  m["four bytes"] = qint64(4294967295LL);
  m["eight bytes"] = qint64(4294967296LL);
  m["negative"] = qint64(-1);
  m["min64"] = std::numeric_limits<qint64>::min();
  m["max64"] = std::numeric_limits<qint64>::max();
  // Above the qint64 range, so this one stays a quint64 after normalizing while the smaller
  // integers are qint64.
  m["max unsigned"] = std::numeric_limits<quint64>::max();
  m["real"] = 3.25;
  m["tiny"] = 1e-300;
  // -0.1 has no exact binary form, so XML has to print enough digits for the same bits to come
  // back.
  m["negative real"] = -0.1;
  // Must return as a Double and not as the integer 2, even though it has no fraction.
  m["whole real"] = 2.0;
  m["yes"] = true;
  m["no"] = false;
  m["date"] = utc(2026, 12, 10, 12, 0, 0);
  // Binary dates count seconds from the start of 2001, so this one is stored as a negative number.
  m["before 2001"] = utc(1969, 7, 20, 20, 17, 40);
  // The explicit length is needed because the data begins with a zero byte, where the constructor
  // for C strings would stop.
  m["data"] = QByteArray("\x00\x01\xfe\xff", 4);
  m["long data"] = QByteArray(200, '\x5a');
  m["empty data"] = QByteArray();
  m["empty array"] = QVariantList();
  m["empty dict"] = QVariantMap();
  m["many"] = many;
  m["nested"] = QVariantList{QVariantMap{{"k", QVariantList{qint64(1), QStringLiteral("two"), 3.5}},
                                          {"deeper", QVariantMap{{"z", QVariantList{QVariantList{}}}}}},
                             QStringLiteral("plain text")};
  // 70000 is above 65535, so the UID does not fit in two bytes.
  m["uid"] = QVariant::fromValue(PlistUID{70000});
  return m;
}

// The value the way the Python script below prints it.
QJsonValue canonical(const QVariant& v) {
  // Integers become decimal strings and reals become the hex of their bits, because a JSON number
  // read as a double would round large 64-bit integers. With the kind as key, the integer 2 and
  // the real 2.0 also stay apart.
  switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
      QJsonObject o;
      const QVariantMap m = v.toMap();
      for (auto it = m.cbegin(); it != m.cend(); ++it) o.insert(it.key(), canonical(it.value()));
      return o;
    }
    case QMetaType::QVariantList: {
      QJsonArray a;
      for (const QVariant& e : v.toList()) a.append(canonical(e));
      return a;
    }
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::LongLong:
      return QJsonObject{{"int", QString::number(v.toLongLong())}};
    case QMetaType::ULongLong:
      return QJsonObject{{"int", QString::number(v.toULongLong())}};
    case QMetaType::Double: {
      const double d = v.toDouble();
      quint64 bits;
      std::memcpy(&bits, &d, 8);
      // Padded to 16 digits to match Python's struct.pack hex. 3.25 gives 400a000000000000, but
      // the bits of 1e-300 start with a zero digit that number() leaves out.
      return QJsonObject{{"real", QString::fromLatin1(QByteArray::number(bits, 16).rightJustified(16, '0'))}};
    }
    case QMetaType::QByteArray:
      return QJsonObject{{"data", QString::fromLatin1(v.toByteArray().toHex())}};
    case QMetaType::QDateTime:
      return QJsonObject{{"date", v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}};
    default:
      // A custom type gets its id at run time, so it cannot be a case label and is compared here
      // instead.
      if (v.metaType() == QMetaType::fromType<PlistUID>())
        return QJsonObject{{"uid", double(v.value<PlistUID>().value)}};
  }
  return QJsonValue(QStringLiteral("unexpected type"));
}

// The bool test has to come before the int test, since Python's bool is a subclass of int and True
// would otherwise print as an integer. The keys and text forms here must stay in step with
// canonical, or equal values will compare unequal.
const char kPythonCanonical[] = R"(
import plistlib, sys, json, datetime, struct
def c(v):
    if isinstance(v, bool): return v
    if isinstance(v, int): return {'int': str(v)}
    if isinstance(v, float): return {'real': struct.pack('>d', v).hex()}
    if isinstance(v, str): return v
    if isinstance(v, bytes): return {'data': v.hex()}
    if isinstance(v, datetime.datetime): return {'date': v.strftime('%Y-%m-%dT%H:%M:%S')}
    if isinstance(v, plistlib.UID): return {'uid': v.data}
    if isinstance(v, list): return [c(x) for x in v]
    if isinstance(v, dict): return {k: c(x) for k, x in v.items()}
    raise TypeError(type(v))
with open(sys.argv[1], 'rb') as f:
    print(json.dumps(c(plistlib.load(f)), sort_keys=True))
)";

// What Python's plistlib reads from a file, in the canonical JSON form.
QJsonDocument pythonReads(const QString& path) {
  QByteArray out, err;
  const int rc = testsupport::runProgram(QStringLiteral("python3"),
                                         {QStringLiteral("-c"), QString::fromLatin1(kPythonCanonical), path},
                                         &out, &err);
  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns one. If Python fails, its output does not parse and the caller gets a null
  // document, which then differs from the expected one.
  EXPECT_EQ(rc, 0) << err.constData();
  return QJsonDocument::fromJson(out);
}

// A binary property list assembled by hand, for damaged-input cases.
struct RawBplist {
  RawBplist() = default;
  explicit RawBplist(QList<QByteArray> o) : objects(std::move(o)) {}
  // Each setter returns the object, so a test can damage one field in the same expression that
  // creates the list. The values are not checked here; build writes them as they are.
  RawBplist& withTop(quint64 v) { top = v; return *this; }
  RawBplist& withSizes(int ref, int offset) { refSize = ref; offsetSize = offset; return *this; }
  RawBplist& withCount(quint64 v) { numObjects = v; return *this; }
  RawBplist& withTable(quint64 v) { tableOffset = v; return *this; }
  RawBplist& withOffset(int index, quint64 v) { offsetOverride[index] = v; return *this; }

  // Each entry is one complete object, marker byte and content. Its position in the list is the
  // number that references and top use.
  QList<QByteArray> objects;
  quint64 top = 0;
  // Width in bytes of a reference inside arrays and dictionaries. It only goes into the trailer:
  // the objects are already encoded, so their references must have been written with this width.
  int refSize = 1;
  int offsetSize = 1;
  // While unset, build writes the true count and table position. Setting them makes the trailer
  // disagree with the data without moving any bytes.
  std::optional<quint64> numObjects;
  std::optional<quint64> tableOffset;
  // Replaces entries of the offset table by object number. The number must be that of an existing
  // object, because build uses it to index the list of offsets.
  QMap<int, quint64> offsetOverride;

  // Lays out the eight-byte header, the objects, the offset table and a 32-byte trailer. A single
  // empty array, 0xA0, sits at offset 8 with the table at 9, and the file has 8 + 1 + 1 + 32 = 42
  // bytes.
  QByteArray build() const {
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& o : objects) {
      offsets << quint64(out.size());
      out += o;
    }
    for (auto it = offsetOverride.cbegin(); it != offsetOverride.cend(); ++it) offsets[it.key()] = it.value();
    const quint64 table = quint64(out.size());
    // The table gets one entry for each real object even when numObjects claims another count, so
    // a false count points the reader at bytes that are not table entries.
    for (quint64 off : offsets) append(out, off, offsetSize);
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    append(out, numObjects.value_or(quint64(objects.size())), 8);
    append(out, top, 8);
    append(out, tableOffset.value_or(table), 8);
    return out;
  }
  // Writes the low n bytes of v, most significant first, and drops the rest. 600000 in four bytes
  // becomes 00 09 27 C0. n may be at most 8, since a shift by 64 bits or more is undefined.
  static void append(QByteArray& out, quint64 v, int n) {
    for (int i = n - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  }
};

// Takes ints because values above 127, such as 0xA1, would be narrowing errors in a braced list of
// char. Each is cut to its low eight bits.
QByteArray bytes(std::initializer_list<int> b) {
  QByteArray out;
  for (int x : b) out += char(x);
  return out;
}

// An object with a single two-byte reference, for lists built with refSize 2. ref2(0xA1, 300) is
// an array of one element, A1 01 2C.
QByteArray ref2(int marker, int a) { return bytes({marker, a >> 8, a & 0xFF}); }

}  // namespace

TEST(PropertyList, RoundTripsEveryTypeInXmlAndBinary) {
  // Normalized beforehand because the reader returns the normal types, and diff would report an
  // int against a qint64 as a difference.
  const QVariant value = PropertyList::normalized(sample()).value();
  for (Format format : {Format::Xml, Format::Binary}) {
    QString error;
    const QByteArray data = PropertyList::toData(value, format, &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    // Starts as a format that is not under test, so a reader that forgot to set it would fail the
    // check below.
    Format detected = Format::OpenStep;
    const std::optional<QVariant> back = PropertyList::fromData(data, &detected, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    EXPECT_EQ(detected, format);
    EXPECT_EQ(diff(value, *back), QString());
  }
}

TEST(PropertyList, NormalizesInputTypesAndRefusesOthers) {
  // 0.5f is exact in binary, so widening it to double gives exactly the 0.5 expected below. A
  // fraction such as 0.1f would not.
  QVariantMap in{{"i", int(-3)}, {"u", uint(7)}, {"f", float(0.5f)}, {"sl", QStringList{"a", "b"}},
                 {"h", QVariantHash{{"x", short(2)}}}};
  const QVariant out = PropertyList::normalized(in).value();
  const QVariantMap expected{{"i", qint64(-3)}, {"u", qint64(7)}, {"f", 0.5},
                             {"sl", QVariantList{"a", "b"}}, {"h", QVariantMap{{"x", qint64(2)}}}};
  EXPECT_EQ(diff(expected, out), QString());
  // The writers take the unnormalised forms too.
  for (Format f : {Format::Xml, Format::Binary})
    EXPECT_EQ(diff(expected, PropertyList::fromData(PropertyList::toData(in, f)).value()), QString());

  QString error;
  // An invalid variant inside a list, a type without a property list form inside a map, and a date
  // that is not valid. The first two show that refusal reaches down into containers.
  for (const QVariant& bad : {QVariant(QVariantList{QVariant()}), QVariant(QVariantMap{{"p", QPoint(1, 2)}}),
                              QVariant(QDateTime())}) {
    EXPECT_FALSE(PropertyList::normalized(bad, &error).has_value());
    EXPECT_TRUE(PropertyList::toData(bad, Format::Xml, &error).isEmpty());
    EXPECT_TRUE(PropertyList::toData(bad, Format::Binary, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
  }
  // XML cannot carry control characters or broken surrogates; binary can.
  for (const QString& s : {QStringLiteral("bell\x07"), QString(QChar(0xD800))}) {
    EXPECT_TRUE(PropertyList::toData(s, Format::Xml, &error).isEmpty());
    // The binary form keeps the lone surrogate as a plain UTF-16 unit, so the string comes back
    // unchanged.
    EXPECT_EQ(PropertyList::fromData(PropertyList::toData(s, Format::Binary)).value(), QVariant(s));
  }
}

TEST(PropertyList, XmlHasTheStandardLayout) {
  const QVariantMap v{{"a", QVariantMap()},
                      {"b", QVariantList{true, false}},
                      {"c", utc(2026, 12, 10, 12)},
                      {"d", QStringLiteral("x & <y>")}};
  const QByteArray xml = PropertyList::toData(v, Format::Xml);
  // The whole text is compared, which fixes the key order, the tabs for each level, the short form
  // of an empty dictionary and the escaping. The outermost dict is not indented inside plist.
  EXPECT_EQ(QString::fromUtf8(xml),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"
                           "<dict>\n"
                           "\t<key>a</key>\n\t<dict/>\n"
                           "\t<key>b</key>\n\t<array>\n\t\t<true/>\n\t\t<false/>\n\t</array>\n"
                           "\t<key>c</key>\n\t<date>2026-12-10T12:00:00Z</date>\n"
                           "\t<key>d</key>\n\t<string>x &amp; &lt;y&gt;</string>\n"
                           "</dict>\n"
                           "</plist>\n"));
  EXPECT_TRUE(PropertyList::toData(v, Format::Binary).startsWith("bplist00"));
}

TEST(PropertyList, PythonReadsWhatWeWrite) {
  QTemporaryDir dir;
  // XML has no form for UIDs in Python's reader; binary does.
  QVariantMap forXml = PropertyList::normalized(sample()).value().toMap();
  forXml.remove("uid");
  const QVariant forBinary = PropertyList::normalized(sample()).value();
  struct Case {
    Format format;
    QVariant value;
  };
  for (const Case& c : {Case{Format::Xml, forXml}, Case{Format::Binary, forBinary}}) {
    const QString path = dir.filePath(c.format == Format::Xml ? "ours.xml.plist" : "ours.bin.plist");
    QString error;
    ASSERT_TRUE(PropertyList::writeFile(path, c.value, c.format, &error)) << error.toStdString();
    const QJsonDocument py = pythonReads(path);
    // toObject works because both values are maps at the top. JSON objects compare by key, so the
    // order in which Python prints them has no effect.
    const QJsonDocument expected(canonical(c.value).toObject());
    EXPECT_EQ(py, expected) << "python: " << py.toJson(QJsonDocument::Compact).left(2000).constData()
                            << "\nours:   " << expected.toJson(QJsonDocument::Compact).left(2000).constData();
  }
}

TEST(PropertyList, ReadsWhatPythonWrites) {
  QTemporaryDir dir;
  // The lists of 20 and the strings and data of 40 are longer than the 14 a binary marker can
  // count by itself. same1 and same2 hold equal strings, which plistlib stores once in binary, so
  // two references lead to one object.
  const char* script = R"(
import plistlib, sys, datetime
v = {'ascii': 'hello', 'unicode': 'Grüße 日本 😀', 'neg': -5, 'small': 7, 'i16': 300,
     'i32': 70000, 'i64': 2**40, 'min': -2**63, 'max': 2**63 - 1, 'real': 1.5, 'f32': -0.25,
     't': True, 'f': False, 'date': datetime.datetime(2026, 12, 10, 12, 0, 0),
     'data': bytes(range(40)), 'empty': [], 'emptyd': {}, 'nested': [{'k': [1, 'two', 3.0]}],
     'many': list(range(20)), 'long': 'x' * 40, 'same1': 'dup', 'same2': 'dup'}
fmt = plistlib.FMT_BINARY if sys.argv[2] == 'binary' else plistlib.FMT_XML
if fmt == plistlib.FMT_BINARY:
    v['uid'] = plistlib.UID(300)
    v['huge'] = 2**64 - 1
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(v, f, fmt=fmt)
)";
  QVariantList many;
  for (int i = 0; i < 20; ++i) many << qint64(i);
  QVariantMap expected{{"ascii", "hello"},
                       {"unicode", QString::fromUtf8("Grüße 日本 😀")},
                       {"neg", qint64(-5)},
                       {"small", qint64(7)},
                       {"i16", qint64(300)},
                       {"i32", qint64(70000)},
                       {"i64", qint64(1) << 40},
                       {"min", std::numeric_limits<qint64>::min()},
                       {"max", std::numeric_limits<qint64>::max()},
                       {"real", 1.5},
                       {"f32", -0.25},
                       {"t", true},
                       {"f", false},
                       {"date", utc(2026, 12, 10, 12)},
                       {"data", QByteArray::fromHex("000102030405060708090a0b0c0d0e0f10111213"
                                                    "1415161718191a1b1c1d1e1f2021222324252627")},
                       {"empty", QVariantList()},
                       {"emptyd", QVariantMap()},
                       {"nested", QVariantList{QVariantMap{{"k", QVariantList{qint64(1), "two", 3.0}}}}},
                       {"many", many},
                       {"long", QString(40, QLatin1Char('x'))},
                       {"same1", "dup"},
                       {"same2", "dup"}};
  for (const char* kind : {"xml", "binary"}) {
    const QString path = dir.filePath(QStringLiteral("python-%1.plist").arg(QLatin1String(kind)));
    QByteArray err;
    // With -c, Python puts the option itself in sys.argv[0], so the path arrives as argv[1] and
    // the kind as argv[2].
    ASSERT_EQ(testsupport::runProgram("python3", {"-c", QString::fromUtf8(script), path, QLatin1String(kind)},
                                      nullptr, &err),
              0)
        << err.constData();
    QVariantMap want = expected;
    if (QLatin1String(kind) == QLatin1String("binary")) {
      want["uid"] = QVariant::fromValue(PlistUID{300});
      // plistlib stores this value as a 16-byte integer because it does not fit a signed 64-bit
      // one. The reader has to accept that width when the value itself fits in 64 bits.
      want["huge"] = std::numeric_limits<quint64>::max();
    }
    QString error;
    Format format;
    const std::optional<QVariant> got = PropertyList::readFile(path, &format, &error);
    ASSERT_TRUE(got.has_value()) << kind << ": " << error.toStdString();
    EXPECT_EQ(format, QLatin1String(kind) == QLatin1String("xml") ? Format::Xml : Format::Binary);
    EXPECT_EQ(diff(want, *got), QString()) << kind;
  }
}

TEST(PropertyList, DamagedBinaryListsAreRefused) {
  QList<QByteArray> deepChain;
  // Object i is an array holding object i + 1, and object 2000 is the empty array that ends the
  // chain. Numbers above 255 need two-byte references, hence withSizes(2, 2) below.
  for (int i = 0; i < 2000; ++i) deepChain << ref2(0xA1, i + 1);
  deepChain << bytes({0xA0});
  // Marker 0x33 is a date, and the eight bytes after it are a double that is a quiet NaN.
  const QByteArray nan = bytes({0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    RawBplist plist;
  };
  // The high half of a marker is the kind and the low half a count or size, where 0xF means that
  // an integer object with the count follows. So AF 13 and eight bytes claims an array of 2^63 - 1
  // elements in a tiny file. The UTF-16 case claims 2^63 + 1 units: doubled to bytes in 64 bits,
  // that wraps to 2 and would pass a check made after the multiplication. 0x15 announces an
  // integer of 2^5 = 32 bytes.
  const Case cases[] = {
      {"array holding itself", RawBplist({bytes({0xA1, 0x00})})},
      {"two arrays holding each other", RawBplist({bytes({0xA1, 0x01}), bytes({0xA1, 0x00})})},
      {"dictionary value is the dictionary", RawBplist({bytes({0xD1, 0x01, 0x00}), bytes({0x51, 'k'})})},
      {"reference out of range", RawBplist({bytes({0xA1, 0x05})})},
      {"offset past the objects", RawBplist({bytes({0xA0})}).withOffset(0, 0xF0)},
      {"offset into the header", RawBplist({bytes({0xA0})}).withOffset(0, 2)},
      {"top object out of range", RawBplist({bytes({0xA0})}).withTop(3)},
      {"absurd object count", RawBplist({bytes({0xA0})}).withCount(quint64(1) << 62)},
      {"offset table past the end", RawBplist({bytes({0xA0})}).withTable(quint64(1) << 40)},
      {"offset table inside the trailer", RawBplist({bytes({0xA0})}).withTable(1)},
      {"reference size 3", RawBplist({bytes({0xA0})}).withSizes(3, 1)},
      {"offset size 0", RawBplist({bytes({0xA0})}).withSizes(1, 0)},
      {"absurd array count", RawBplist({bytes({0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
      {"absurd dictionary count", RawBplist({bytes({0xDF, 0x13, 0x40, 0, 0, 0, 0, 0, 0, 0})})},
      {"UTF-16 count that overflows", RawBplist({bytes({0x6F, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 1})})},
      {"string longer than the data", RawBplist({bytes({0x5F, 0x10, 0xFF, 'a', 'b'})})},
      {"data longer than the data", RawBplist({bytes({0x4F, 0x12, 0x7F, 0xFF, 0xFF, 0xFF})})},
      {"count marker not an integer", RawBplist({bytes({0x5F, 0x50, 'a'})})},
      {"integer of 32 bytes", RawBplist({bytes({0x15, 1, 2, 3})})},
      {"integer beyond 64 bits", RawBplist({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})})},
      {"real of one byte", RawBplist({bytes({0x20, 1})})},
      {"UID of nine bytes", RawBplist({bytes({0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9})})},
      {"date that is not a number", RawBplist({nan})},
      {"dictionary key that is a number", RawBplist({bytes({0xD1, 0x01, 0x01}), bytes({0x10, 5})})},
      {"null marker", RawBplist({bytes({0x00})})},
      {"unknown marker", RawBplist({bytes({0x90})})},
      {"nesting 2000 deep", RawBplist(deepChain).withSizes(2, 2)},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(PropertyList::fromData(c.plist.build(), nullptr, &error).has_value()) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }

  // The builder makes valid lists when nothing is damaged.
  RawBplist ok({bytes({0xA2, 0x01, 0x02}), bytes({0x10, 0x05}), bytes({0x51, 'x'})});
  // Object 0 is an array of objects 1 and 2, the integer 5 and the string x. Without this check, a
  // builder that wrote nothing but broken files would make all the refusals above pass.
  EXPECT_EQ(PropertyList::fromData(ok.build()).value(), QVariant(QVariantList{qint64(5), "x"}));
}

namespace {

// Arrays that each hold the next one twice by reference, ending in a string:
// a few bytes per level, 2^levels strings once written out.
RawBplist sharedChain(int levels) {
  RawBplist chain;
  // One-byte references and offsets limit the length. The last object starts at 8 + 3 * levels,
  // which must stay below 256, so levels can go up to 82.
  for (int i = 0; i < levels; ++i) chain.objects << bytes({0xA2, i + 1, i + 1});
  chain.objects << bytes({0x51, 'z'});
  return chain;
}

}  // namespace

TEST(PropertyList, SharedObjectsThatExpandBeyondReasonAreRefused) {
  // Twenty levels stand for 2^20 = 1,048,576 strings, and 64 levels for 2^64, a number that no
  // longer fits a 64-bit counter. Both have to be recognised without building the tree.
  for (const int levels : {20, 30, 64}) {
    const QByteArray data = sharedChain(levels).build();
    if (levels == 20) {
      // 8 for the header, 20 * 3 for the arrays, 2 for the string, 21 offsets and 32 for the
      // trailer make 123.
      EXPECT_EQ(data.size(), 123);
    }
    QString error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PropertyList::fromData(data, nullptr, &error).has_value()) << levels << " levels";
    const qint64 us = timer.nsecsElapsed() / 1000;
    // The reason is checked too, so a list refused for some other fault in its bytes would not
    // count as a pass.
    EXPECT_TRUE(error.contains("expand")) << error.toStdString();
    EXPECT_LT(us, 1000000) << levels << " levels";
    std::printf("refusing %d shared levels (%lld bytes) took %lld us\n", levels,
                static_cast<long long>(data.size()), static_cast<long long>(us));
  }
}

TEST(PropertyList, SharedLeavesAndModestlySharedContainersAreRead) {
  // One string referenced from 600,000 places: every reference is a byte of
  // the file, so the tree is no larger than the file says.
  const int many = 600000;
  // 0xAF with 0x12 is an array whose count follows in four bytes, and each 0x01 after that refers
  // to object 1, the string.
  QByteArray array = bytes({0xAF, 0x12});
  RawBplist::append(array, many, 4);
  array += QByteArray(many, '\x01');
  QString error;
  const std::optional<QVariant> shared =
      PropertyList::fromData(
          RawBplist({array, bytes({0x55, 'h', 'e', 'l', 'l', 'o'})}).withSizes(1, 4).build(), nullptr, &error);
  // Offsets need four bytes here: the string starts at 8 + 6 + 600,000 = 600,014, beyond what two
  // can hold.
  ASSERT_TRUE(shared.has_value()) << error.toStdString();
  const QVariantList list = shared->toList();
  ASSERT_EQ(list.size(), many);
  EXPECT_EQ(list.front(), QVariant("hello"));
  EXPECT_EQ(list.back(), QVariant("hello"));

  // A dictionary holding one small array under two keys (Python's plistlib
  // writes the same list object once), and a shallow shared chain.
  const QVariantList small{qint64(1), "two"};
  // A dictionary stores its key references first and then its values, so 01 02 are the keys a and
  // b, and 03 03 is the same array for both.
  RawBplist twice({bytes({0xD2, 0x01, 0x02, 0x03, 0x03}), bytes({0x51, 'a'}), bytes({0x51, 'b'}),
                   bytes({0xA2, 0x04, 0x05}), bytes({0x10, 0x01}), bytes({0x53, 't', 'w', 'o'})});
  EXPECT_EQ(PropertyList::fromData(twice.build()).value(), QVariant(QVariantMap{{"a", small}, {"b", small}}));
  const std::optional<QVariant> shallow = PropertyList::fromData(sharedChain(10).build());
  ASSERT_TRUE(shallow.has_value());
  // Ten levels double to 2^10 = 1024 strings, few enough to be read in full. Written as XML, each
  // use is spelled out, because XML has no references.
  EXPECT_EQ(PropertyList::toData(*shallow, Format::Xml).count("<string>z</string>"), 1024);
}

namespace {

// Counts processor time of this thread and not time on the clock, so other work on the machine
// does not use up the limits below.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Arrays A1..An where each holds the one before (A1 holds a string), and a
// top array holding every `step`-th of them. Each is read once and shared, so
// the reader never goes deeper than `step` levels at a time, but the tree
// hangs n levels deep.
RawBplist staircase(int n, int step) {
  RawBplist plist;
  QByteArray top = bytes({0xAF, 0x11});
  // The loop below adds n / step references, rounded down, which is the count written here. Both n
  // / step and n + 1 must fit in two bytes.
  RawBplist::append(top, quint64(n / step), 2);
  for (int i = step; i <= n; i += step) RawBplist::append(top, quint64(i), 2);
  plist.objects << top;
  // Array Ai is object i and the string is object n + 1. For staircase(510, 170) the top refers to
  // 170, 340 and 510, so reading 340 goes down 170 levels and meets the array already read.
  for (int i = 1; i <= n; ++i) plist.objects << ref2(0xA1, i == 1 ? n + 1 : i - 1);
  plist.objects << bytes({0x51, 'z'});
  return plist.withSizes(2, 4);
}

}  // namespace

TEST(PropertyList, HostileBinaryGraphsAreReadOrRefusedInTime) {
  QList<QByteArray> deepChain;
  for (int i = 0; i < 10000; ++i) deepChain << ref2(0xA1, i + 1);
  deepChain << bytes({0xA0});
  struct Case {
    const char* name;
    QByteArray data;
    int depth;          // of the tree read; 0: refused
    const char* error;  // part of the reason for a refusal
  };
  // In the accepted staircase, 510 arrays and the top one make a depth of 511. In the last case
  // objects 1 and 2 both have offset 8, where object 0 starts, so following either reference finds
  // the top array again.
  const Case cases[] = {
      {"64 arrays each holding the next twice", sharedChain(64).build(), 0, "expand"},
      {"arrays nested 10,000 deep", RawBplist(deepChain).withSizes(2, 4).build(), 0, "deeply"},
      {"shared arrays hung 1,600 deep", staircase(1600, 400).build(), 0, "deeply"},
      {"shared arrays hung 510 deep", staircase(510, 170).build(), 511, nullptr},
      {"every offset pointing back at the top",
       RawBplist({bytes({0xA2, 0x01, 0x02}), bytes({0x10, 0x05}), bytes({0x10, 0x06})})
           .withOffset(1, 8)
           .withOffset(2, 8)
           .build(),
       0, "itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The least of three runs: the first ones also pay for the memory the
    // process gets from the system.
    QString error;
    std::optional<QVariant> v;
    double spent = 0;
    for (int run = 0; run < 3; ++run) {
      // Frees the previous tree before the clock starts, so the time to destroy it is not charged
      // to the next read.
      v.reset();
      const double start = threadCpuMs();
      v = PropertyList::fromData(c.data, nullptr, &error);
      const double ms = threadCpuMs() - start;
      spent = run == 0 ? ms : std::min(spent, ms);
    }
    // Whatever is read can be written again.
    const QByteArray again = v ? PropertyList::toData(*v, Format::Binary) : QByteArray();
    std::printf("%-40s %7lld bytes %8.2f ms of processor time\n", c.name,
                static_cast<long long>(c.data.size()), spent);
#if defined(__SANITIZE_ADDRESS__)
    // Address checking slows the reader many times over, so this build gets a wider limit.
    EXPECT_LT(spent, 2000.0);
#else
    EXPECT_LT(spent, 100.0);
#endif
    if (c.depth == 0) {
      EXPECT_FALSE(v.has_value());
      EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(v.has_value()) << error.toStdString();
    EXPECT_FALSE(again.isEmpty());
    // Down the last element of each array: the longest way.
    int depth = 0;
    // Counts the arrays on the way down. An empty list is replaced by an invalid variant, which
    // ends the loop instead of calling last() on nothing.
    for (QVariant x = *v; x.metaType().id() == QMetaType::QVariantList;
         x = x.toList().isEmpty() ? QVariant() : x.toList().last())
      ++depth;
    EXPECT_EQ(depth, c.depth);
  }
}

TEST(PropertyList, TruncatedOrMutatedDataNeverCrashes) {
  const QVariant value = PropertyList::normalized(sample()).value();
  const QByteArray bin = PropertyList::toData(value, Format::Binary);
  const QByteArray xml = PropertyList::toData(value, Format::Xml);
  ASSERT_FALSE(bin.isEmpty());
  // Starts at 6, the length of bplist, since anything shorter no longer carries that signature.
  // The trailer is found from the end of the file, so after a cut the reader takes other bytes for
  // it.
  for (qsizetype n = 6; n < bin.size(); ++n)
    EXPECT_FALSE(PropertyList::fromData(bin.left(n)).has_value()) << "binary cut at " << n;
  // Up to the closing tag; only the final line feed may go.
  for (qsizetype n = 0; n < xml.size() - 1; n += 3)
    EXPECT_FALSE(PropertyList::fromData(xml.left(n)).has_value()) << "XML cut at " << n;
  // Every byte changed three ways: any result is fine, a crash is not.
  int refused = 0;
  for (qsizetype i = 0; i < bin.size(); ++i) {
    // 0x00 and 0xFF replace the byte, while -1 stands for flipping its top bit. That flip turns
    // the marker 0x5F of a long string into 0xDF, a dictionary with a separate count.
    for (int change : {0x00, 0xFF, -1}) {
      QByteArray m = bin;
      m[i] = change < 0 ? char(m[i] ^ 0x80) : char(change);
      QString error;
      if (!PropertyList::fromData(m, nullptr, &error).has_value()) {
        ++refused;
        EXPECT_FALSE(error.isEmpty());
      }
    }
  }
  // Guards against a loop that passes because no change was ever noticed.
  EXPECT_GT(refused, 0);
}

TEST(PropertyList, XmlInputCases) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
  struct Good {
    QByteArray xml;
    QVariant want;
  };
  // Whitespace is allowed around an integer and inside data: AAEC gives 00 01 02 and /w== gives
  // FF. A dictionary holding just CF$UID is read as a UID, and the last case shows that neither
  // the XML declaration nor the plist element is required.
  const Good good[] = {
      {head + "<string>a &amp; b</string></plist>", QStringLiteral("a & b")},
      {head + "<!-- note --><dict><key>k</key><!-- x --><integer> -12 </integer></dict></plist>",
       QVariantMap{{"k", qint64(-12)}}},
      {head + "<integer>0x1F</integer></plist>", qint64(31)},
      {head + "<real>-2.5e3</real></plist>", -2500.0},
      {head + "<real>+infinity</real></plist>", std::numeric_limits<double>::infinity()},
      {head + "<data>AAEC\n\t  /w==</data></plist>", QByteArray("\x00\x01\x02\xff", 4)},
      {head + "<dict><key>CF$UID</key><integer>5</integer></dict></plist>",
       QVariant::fromValue(PlistUID{5})},
      {head + "<string/></plist>", QString()},
      {"<dict><key>a</key><true/></dict>", QVariantMap{{"a", true}}},
  };
  for (const Good& g : good) {
    QString error;
    const std::optional<QVariant> v = PropertyList::fromData(g.xml, nullptr, &error);
    ASSERT_TRUE(v.has_value()) << g.xml.constData() << ": " << error.toStdString();
    EXPECT_EQ(diff(PropertyList::normalized(g.want).value(), *v), QString()) << g.xml.constData();
  }
  // UTF-16 with a byte-order mark.
  QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  // The declaration in head still says UTF-8 while the bytes are UTF-16, so the byte-order mark
  // has to win.
  const QByteArray utf16 = enc.encode(QString::fromUtf8(head + "<string>ü😀</string></plist>"));
  EXPECT_EQ(PropertyList::fromData(utf16).value(), QVariant(QString::fromUtf8("ü😀")));

  QByteArray deep = head;
  // The arrays are never closed. A reader that recursed once for each of them without a bound
  // could run out of stack before it reached the end.
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity is ten of the one before. a has 10 characters and b has 100, so j would expand to
  // 10^10 characters from a few hundred bytes.
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += QByteArray("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += QByteArray("&") + char(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><plist><string>&j;</string></plist>";
  // Includes an integer too large for 64 bits, a repeated key and a second value at the top, all
  // of which are refused and not silently clipped, merged or dropped.
  const QByteArray bad[] = {
      head + "<dict><key>a</key></dict></plist>",
      head + "<dict><string>x</string></dict></plist>",
      head + "<integer>12x</integer></plist>",
      head + "<integer>99999999999999999999999</integer></plist>",
      head + "<data>!!!!</data></plist>",
      head + "<date>yesterday</date></plist>",
      head + "<foo/></plist>",
      head + "<string>a</string><string>b</string></plist>",
      head + "</plist>",
      head + "<string>a</plist>",
      head + "<array>text<true/></array></plist>",
      head + "<string>a<b/></string></plist>",
      head + "<dict><key>d</key><key>d</key></dict></plist>",
      deep,
      laughs,
  };
  for (const QByteArray& b : bad) {
    QElapsedTimer t;
    t.start();
    QString error;
    EXPECT_FALSE(PropertyList::fromData(b, nullptr, &error).has_value()) << b.left(120).constData();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(t.elapsed(), 5000) << b.left(120).constData();
  }
}

// Property lists come from anywhere (a download, a tag in a media file):
// every shape that makes an XML reader slow is refused in time, and the
// lists the standard tools write are read as before, to the codec's own
// nesting bound.
TEST(PropertyList, HostileXmlIsRefusedInTime) {
  QList<testsupport::HostileXml> docs = testsupport::hostileXmlDocuments("plist", "<dict>");
  // Entities that swell one string: a thousand-character one referenced
  // by the ten thousand.
  QByteArray swell = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY e \"" +
                     QByteArray(1000, 'x') + "\">]>\n<plist><string>";
  while (swell.size() < 300 * 1024) swell += "&e;";
  // At three bytes a reference, 300 KiB hold about 102,000 of them, which would make one string of
  // about 102 million characters.
  docs.append({QStringLiteral("entities into one string"), swell + "</string></plist>"});
  for (const auto& doc : docs) {
    SCOPED_TRACE(doc.label.toStdString());
    std::optional<QVariant> v;
    QString error;
    const qint64 ms =
        testsupport::processorMs([&] { v = PropertyList::fromData(doc.data, nullptr, &error); });
    EXPECT_FALSE(v.has_value());
    // The prefix shows that the refusal came from the XML reader with a position, and not from
    // trying the data as another format.
    EXPECT_TRUE(error.startsWith(QLatin1String("XML property list, line "))) << error.toStdString();
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
  }

  // What the standard tools write (with the document type naming Apple's
  // definition), in UTF-8 and in UTF-16, and a list nested to the bound.
  const QVariantMap good{{"a", QVariantList{true, QStringLiteral("x & <y>")}}, {"n", qint64(7)}};
  const QByteArray xml = PropertyList::toData(good, Format::Xml);
  // Makes sure the text really has a document type. The reads below then show that a document type
  // alone is no reason for refusal, in contrast to the entities above.
  ASSERT_TRUE(xml.contains("<!DOCTYPE plist PUBLIC"));
  EXPECT_EQ(PropertyList::fromData(xml).value_or(QVariant()), QVariant(good));
  QStringEncoder toUtf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
  // Here the declaration is changed to match the encoding, as a tool that writes UTF-16 would do.
  const QByteArray utf16 = toUtf16.encode(
      QString::fromUtf8(xml).replace(QLatin1String("UTF-8"), QLatin1String("UTF-16")));
  EXPECT_EQ(PropertyList::fromData(utf16).value_or(QVariant()), QVariant(good));

  QVariant nested = QStringLiteral("deepest");
  // The loop runs 511 times, so the string sits inside 511 arrays. That is the same depth as the
  // staircase of 510 accepted from binary.
  for (int i = 1; i < 512; ++i) nested = QVariantList{nested};
  const QByteArray deepest = PropertyList::toData(nested, Format::Xml);
  ASSERT_FALSE(deepest.isEmpty());
  QString error;
  const std::optional<QVariant> read = PropertyList::fromData(deepest, nullptr, &error);
  ASSERT_TRUE(read.has_value()) << error.toStdString();
  EXPECT_EQ(diff(nested, *read), QString());
}

TEST(PropertyList, StringsFiles) {
  struct Case {
    const char* text;
    QVariantMap want;
  };
  // In the escapes, \U takes four hex digits in either case and \101 is octal for 65, the letter
  // A. D83D and DE00 are a surrogate pair that has to be joined into one emoji. A key without a
  // value maps to itself, and empty text is an empty map and not an error.
  const Case cases[] = {
      {"\"a\" = \"b\";", {{"a", "b"}}},
      {"/* Title of the window */\n\"Open\" = \"Ouvrir\";\n// a line comment\n\"Quit\"=\"Quitter\" ;\n",
       {{"Open", "Ouvrir"}, {"Quit", "Quitter"}}},
      {"\"k\" = \"line\\nnext\\t\\\"q\\\" \\\\ \\U00e9\\u00E8 \\101\";",
       {{"k", QString::fromUtf8("line\nnext\t\"q\" \\ éè A")}}},
      {"\"emoji\" = \"\\UD83D\\UDE00\";", {{"emoji", QString::fromUtf8("😀")}}},
      {"key_1 = value.2;", {{"key_1", "value.2"}}},
      {"\"solo\";", {{"solo", "solo"}}},
      {"\"%@ files\" = \"%@ fichiers\"; \"x\" = ( \"a\", b );",
       {{"%@ files", "%@ fichiers"}, {"x", QVariantList{"a", "b"}}}},
      {"", {}},
      {"/* only a comment */", {}},
      {"\"utf8\" = \"日本語\";", {{"utf8", QString::fromUtf8("日本語")}}},
  };
  for (const Case& c : cases) {
    QString error;
    const std::optional<QVariantMap> m = PropertyList::fromStringsData(QByteArray(c.text), &error);
    ASSERT_TRUE(m.has_value()) << c.text << ": " << error.toStdString();
    EXPECT_EQ(diff(c.want, *m), QString()) << c.text;
  }

  // The accented letter in the comment makes sure that decoding comes before comments are skipped,
  // and the emoji needs a surrogate pair in UTF-16.
  const QString text = QString::fromUtf8("/* é */ \"Save\" = \"Enregistrer 😀\";");
  const QVariantMap want{{"Save", QString::fromUtf8("Enregistrer 😀")}};
  for (auto e : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE, QStringEncoder::Utf8}) {
    QStringEncoder enc(e, QStringEncoder::Flag::WriteBom);
    EXPECT_EQ(diff(want, PropertyList::fromStringsData(enc.encode(text)).value_or(QVariantMap())), QString());
  }

  const QByteArray bad[] = {
      "\"a\" = \"b\"",           // missing semicolon
      "\"a\" = \"b;",            // unterminated string
      "\"a\" = \"b\"; /* open",  // unterminated comment
      "\"a\" \"b\";",            // missing '='
      "= \"b\";",
      "\"a\" = ((((((((((((((((((((((((",
      QByteArray("\"a\" = \"\xff\xfe\xfd\";"),  // not UTF-8
  };
  for (const QByteArray& b : bad) {
    QString error;
    EXPECT_FALSE(PropertyList::fromStringsData(b, &error).has_value()) << b.constData();
    EXPECT_FALSE(error.isEmpty());
  }
  QByteArray deep = "\"a\" = ";
  // Far past any useful nesting, so the parser has to stop at a bound and not recurse for each
  // bracket.
  deep += QByteArray(100000, '(');
  EXPECT_FALSE(PropertyList::fromStringsData(deep).has_value());
}

TEST(PropertyList, OldTextFormat) {
  Format f = Format::Xml;
  // This format has no numbers, so 1 comes back as a string. Between < and > is hex data in which
  // spaces are ignored, so 0fbd 77 gives three bytes.
  const std::optional<QVariant> v = PropertyList::fromData(
      "// comment\n{ name = \"Ra zo\"; list = (1, two, <0fbd 77>, {}, ()); nested = { k = v; }; }", &f);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(f, Format::OpenStep);
  const QVariantMap want{{"name", "Ra zo"},
                         {"list", QVariantList{"1", "two", QByteArray("\x0f\xbd\x77"), QVariantMap(), QVariantList()}},
                         {"nested", QVariantMap{{"k", "v"}}}};
  EXPECT_EQ(diff(want, *v), QString());
  // A comma after the last element is allowed, whereas a missing comma between two elements is
  // refused below.
  EXPECT_EQ(PropertyList::fromData("(a, b,)").value(), QVariant(QVariantList{"a", "b"}));
  // Entries without braces around them, the form of a strings file, are read as a dictionary.
  EXPECT_EQ(PropertyList::fromData("\"a\" = \"b\";").value(), QVariant(QVariantMap{{"a", "b"}}));
  for (const char* bad : {"{ a = b; ", "(a b)", "<0fb>", "<zz>", "{ a = b; } trailing", "\"open"})
    EXPECT_FALSE(PropertyList::fromData(bad).has_value()) << bad;
  // This format can be read but not written, and toData answers with empty data even for an empty
  // map.
  EXPECT_TRUE(PropertyList::toData(QVariantMap(), Format::OpenStep).isEmpty());
}

namespace {

// Lowers the largest file size this process may write (RLIMIT_FSIZE) for the
// life of the object: writing past it fails with EFBIG instead of raising
// SIGXFSZ. Works for any user, on any file system.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal has to be ignored before the limit drops, because its default action ends the
    // process at the first write that goes too far.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    rlimit lowered = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    lowered.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // The limit is raised before the old handler returns, so there is no moment in which the low
  // limit meets the default action. The limit covers the whole process, so objects of this class
  // should live only as long as the write under test.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace

TEST(PropertyList, FilesAreWrittenAtomically) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.plist");
  QString error;
  // The list holds plain ints, which come back as qint64. That is why the last check of this test
  // compares with the normalized form.
  const QVariantMap old{{"k", "v"}, {"list", QVariantList{1, 2, 3}}};
  ASSERT_TRUE(PropertyList::writeFile(path, old, Format::Xml, &error));
  const QByteArray before = testsupport::readFile(path);

  // The write itself fails part way: the file system takes 4 KiB of a
  // 200 KiB list. The old file stays whole and no temporary is left.
  const QVariantMap big{{"k", QString(200 * 1024, QLatin1Char('x'))}};
  for (const Format format : {Format::Xml, Format::Binary}) {
    error.clear();
    bool written = true;
    {
      // The inner block ends the limit before the checks, so failure messages or other files
      // written by the test program are not cut off by it.
      FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      written = PropertyList::writeFile(path, big, format, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains("prefs.plist")) << error.toStdString();
    const QByteArray after = testsupport::readFile(path);
    EXPECT_TRUE(after == before) << "the old file now holds " << after.size() << " bytes";
    // QDir::Hidden is included so that a leftover temporary with a leading dot would show up as
    // well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"prefs.plist"});
  }
  // Without the limit the same write goes through.
  ASSERT_TRUE(PropertyList::writeFile(path, big, Format::Binary, &error)) << error.toStdString();
  // The failures above were thus caused by the limit, and not by the value or the path.
  EXPECT_EQ(PropertyList::readFile(path).value(), QVariant(big));
  // Puts the small list back. Writing the same value gives the same bytes, so before is again the
  // right content to compare with after the refused write below.
  ASSERT_TRUE(PropertyList::writeFile(path, old, Format::Xml, &error));

  // A value that cannot be stored is refused before anything is written.
  error.clear();
  EXPECT_FALSE(PropertyList::writeFile(path, QVariantMap{{"p", QPoint()}}, Format::Xml, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(testsupport::readFile(path), before);
  error.clear();
  // The directory does not exist, so the write fails before there is a file to replace, and the
  // caller still has to get a reason.
  EXPECT_FALSE(PropertyList::writeFile(dir.filePath("missing/x.plist"), QVariantMap(), Format::Binary, &error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_FALSE(PropertyList::readFile(dir.filePath("none.plist"), nullptr, &error).has_value());
  EXPECT_TRUE(error.contains("none.plist"));
  EXPECT_EQ(PropertyList::readFile(path).value(), QVariant(PropertyList::normalized(old).value()));
}
