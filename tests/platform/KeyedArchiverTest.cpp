/*
 * Checks that KeyedArchiver turns values and objects into a property list with a table of numbered
 * objects, and that KeyedUnarchiver rebuilds them or refuses with a reason. FileItem plays an
 * archived class and Raw writes whatever keys a test wants; Raw archives as FileInfoItem, the name
 * the fixture registers, so its output is read by FileItem::decode. Damaged archives are made by
 * editing a good property list, and graphs the archiver would not produce are assembled with
 * Graph. Tests that decode objects rely on the fixture's registration having run first.
 */
#include "KeyedArchiver.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <string>

using platform::Coding;
using platform::CodingPtr;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PlistUID;
using platform::PropertyList;

namespace {

// A record archived the way the converted-files list archives its entries.
class FileItem : public Coding {
 public:
  // Class names from the most derived to the root. Tests replace the list to see which names still
  // find a decoder.
  QStringList hierarchy{"DownloadedItem", "FileInfoItem", "NSObject"};
  qint32 identity = 0;
  qint64 size = 0;
  double time = 0;
  bool flag = false;
  QString path;
  QVariant extra;
  CodingPtr child;
  // Filled when decoding.
  QString decodedAs;
  // Tells a key that is absent from one whose value is not text; path is empty in both cases.
  bool hadPath = false;

  QStringList archiveClassHierarchy() const override { return hierarchy; }
  void encodeWithCoder(KeyedArchiver& c) const override {
    c.encodeInt32(identity, "Identity");
    c.encodeInt64(size, "videoSize");
    c.encodeDouble(time, "videoTime");
    c.encodeBool(flag, "flag");
    // Unset members write no key at all, which lets the tests look at absent keys as well as at
    // null values.
    if (!path.isEmpty()) c.encodeObject(QVariant(path), "strFilePath");
    if (extra.isValid()) c.encodeObject(extra, "extra");
    if (child) c.encodeObject(child, "child");
  }
  static CodingPtr decode(KeyedUnarchiver& c) {
    auto item = std::make_shared<FileItem>();
    item->identity = c.decodeInt32("Identity");
    item->size = c.decodeInt64("videoSize");
    item->time = c.decodeDouble("videoTime");
    item->flag = c.decodeBool("flag");
    item->hadPath = c.containsValueForKey("strFilePath");
    item->path = c.decodeString("strFilePath");
    item->extra = c.decodeObject("extra");
    // An absent or null child gives a variant without a CodingPtr, and value() then yields a null
    // pointer.
    item->child = c.decodeObject("child").value<CodingPtr>();
    // The name stored in the archive, which stays "DownloadedItem" even though the decoder was
    // registered for its base.
    item->decodedAs = c.currentClassName();
    return item;
  }
};

// Encodes whatever a test asks under the given keys.
class Raw : public Coding {
 public:
  // Must be set before the object is archived, since calling an empty std::function throws.
  std::function<void(KeyedArchiver&)> encode;
  QStringList hierarchy{"FileInfoItem", "NSObject"};
  QStringList archiveClassHierarchy() const override { return hierarchy; }
  void encodeWithCoder(KeyedArchiver& c) const override { encode(c); }
};

// Derives each field from the id, so a test can predict it: 7 gives size 5000000007, which does
// not fit 32 bits, time 19.5, which a double holds exactly, and a flag that is true because 7 is
// odd.
std::shared_ptr<FileItem> item(qint32 id, const QString& path = {}) {
  auto i = std::make_shared<FileItem>();
  i->identity = id;
  i->size = 5000000000LL + id;
  i->time = 12.5 + id;
  i->flag = id % 2;
  i->path = path;
  return i;
}

// The parameter type turns a pointer to a derived class into a CodingPtr first. A variant made
// straight from a FileItem pointer would have another type, and value<CodingPtr>() is what the
// tests read back.
QVariant v(const CodingPtr& p) { return QVariant::fromValue(p); }
// Null when the variant holds no object or one of another class, so callers assert on the result
// before using it.
std::shared_ptr<FileItem> asItem(const QVariant& x) {
  return std::dynamic_pointer_cast<FileItem>(x.value<CodingPtr>());
}

class KeyedArchiverTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, ahead of the first test of the suite.
  static void SetUpTestSuite() {
    // Only the base class is known: "DownloadedItem" falls back to it.
    KeyedUnarchiver::registerClass("FileInfoItem", &FileItem::decode);
  }
};

// Follows a reference into the object table. An index past the end or an entry that is not a
// dictionary gives an empty map, so a wrong reference shows up as a failed comparison.
QVariantMap objectAt(const QVariantList& objects, const QVariant& ref) {
  return objects.value(qsizetype(ref.value<PlistUID>().value)).toMap();
}

}  // namespace

TEST_F(KeyedArchiverTest, RoundTripKeepsValuesAndSharedObjects) {
  auto a = item(7, "/tmp/a b.mp4");
  auto b = item(8);
  // The object a is now reachable by three ways: places 0 and 6 of the root, and as the child of b
  // inside the dictionary. All three must lead to one object after decoding.
  b->child = a;
  b->extra = QVariantList{"x", qint64(-3)};
  // The 250 milliseconds check that fractions of a second survive in both formats.
  const QDateTime when(QDate(2026, 12, 10), QTime(12, 0, 0, 250), kUtcZone);
  // The byte array is given its length because its first byte is zero and would otherwise end it.
  const QVariantList root{v(a),  "text",         qint64(42), 2.5, true, QVariantMap{{"k", v(b)}, {"s", "v"}},
                          v(a),  when,           QByteArray("\x00\xff", 2), QVariant(), QVariantList(),
                          QVariantMap(), QString::fromUtf8("日本 😀")};
  for (auto format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
    const QByteArray data = KeyedArchiver::archivedData(root, format);
    ASSERT_FALSE(data.isEmpty());
    QString error;
    const std::optional<QVariant> back = KeyedUnarchiver::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    const QVariantList list = back->toList();
    ASSERT_EQ(list.size(), root.size());
    const auto a1 = asItem(list[0]);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->identity, 7);
    EXPECT_EQ(a1->size, 5000000007LL);
    EXPECT_EQ(a1->time, 19.5);
    EXPECT_TRUE(a1->flag);
    EXPECT_EQ(a1->path, "/tmp/a b.mp4");
    EXPECT_EQ(a1->decodedAs, "DownloadedItem");
    // One object, archived once, comes back as one object.
    EXPECT_EQ(list[6].value<CodingPtr>(), list[0].value<CodingPtr>());
    const auto b1 = asItem(list[5].toMap().value("k"));
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->child, list[0].value<CodingPtr>());
    EXPECT_EQ(b1->extra, QVariant(QVariantList{"x", qint64(-3)}));
    EXPECT_EQ(list[5].toMap().value("s"), QVariant("v"));
    EXPECT_EQ(list[1], QVariant("text"));
    EXPECT_EQ(list[2], QVariant(qint64(42)));
    EXPECT_EQ(list[3], QVariant(2.5));
    // The type is compared and not the value, so a boolean that came back as an integer would be
    // noticed.
    EXPECT_EQ(list[4].metaType().id(), QMetaType::Bool);
    EXPECT_EQ(list[7].toDateTime(), when);
    EXPECT_EQ(list[8], QVariant(QByteArray("\x00\xff", 2)));
    // A null value keeps its place in the list, so the entries after it do not move up.
    EXPECT_FALSE(list[9].isValid());
    EXPECT_EQ(list[10], QVariant(QVariantList()));
    EXPECT_EQ(list[11], QVariant(QVariantMap()));
    EXPECT_EQ(list[12], QVariant(QString::fromUtf8("日本 😀")));
  }
}

TEST_F(KeyedArchiverTest, ArchiveHasTheStandardLayout) {
  auto a = item(1, "/x.mp4");
  auto b = item(2);  // no path: the key is left out
  const QVariantMap archive = KeyedArchiver::archivedPropertyList(QVariantList{v(a), v(b)}).toMap();
  EXPECT_EQ(archive.value("$archiver"), QVariant("NSKeyedArchiver"));
  EXPECT_EQ(archive.value("$version"), QVariant(qint64(100000)));
  const QVariantList objects = archive.value("$objects").toList();
  ASSERT_FALSE(objects.isEmpty());
  // Entry 0 is reserved for "$null", so a reference with the value 0 means no object.
  EXPECT_EQ(objects[0], QVariant("$null"));
  const QVariant rootRef = archive.value("$top").toMap().value("root");
  ASSERT_EQ(rootRef.metaType(), QMetaType::fromType<PlistUID>());
  // An array is a dictionary of its own in the table: "NS.objects" lists references to the
  // elements and "$class" refers to the record that names the class.
  const QVariantMap root = objectAt(objects, rootRef);
  const QVariantMap arrayClass = objectAt(objects, root.value("$class"));
  EXPECT_EQ(arrayClass.value("$classname"), QVariant("NSArray"));
  EXPECT_EQ(arrayClass.value("$classes"), QVariant(QVariantList{"NSArray", "NSObject"}));
  const QVariantList refs = root.value("NS.objects").toList();
  ASSERT_EQ(refs.size(), 2);
  const QVariantMap first = objectAt(objects, refs[0]);
  const QVariantMap second = objectAt(objects, refs[1]);
  EXPECT_EQ(first.value("Identity"), QVariant(qint64(1)));  // numbers sit in the object itself
  EXPECT_EQ(first.value("flag"), QVariant(true));
  // Text is stored as a table entry and reached by reference. The entry is a plain string, so
  // objectAt, which expects a dictionary, cannot be used here.
  EXPECT_EQ(objects.value(qsizetype(first.value("strFilePath").value<PlistUID>().value)), QVariant("/x.mp4"));
  EXPECT_FALSE(second.contains("strFilePath"));
  // Equal references mean that both items point at the same entry, not just at records with equal
  // content.
  EXPECT_EQ(first.value("$class"), second.value("$class"));  // one class record
  EXPECT_EQ(objectAt(objects, first.value("$class")),
            (QVariantMap{{"$classname", "DownloadedItem"},
                         {"$classes", QVariantList{"DownloadedItem", "FileInfoItem", "NSObject"}}}));
}

TEST_F(KeyedArchiverTest, MissingKeysAndOddValuesDecodeToDefaults) {
  auto odd = std::make_shared<Raw>();
  odd->encode = [](KeyedArchiver& c) {
    c.encodeInt64(qint64(1) << 40, "Identity");  // too big for 32 bits: clamped
    // Leaves a reference to a string where decodeInt64 looks for a number; the result is 0 and the
    // decoding goes on.
    c.encodeObject(QVariant("not a number"), "videoSize");
    c.encodeObject(QVariant(qint64(5)), "strFilePath");  // a number where text belongs
    c.encodeObject(QVariant(), "extra");
    c.encodeInt32(-1, "$class-like");
  };
  const std::optional<QVariant> back =
      KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(QVariant::fromValue(CodingPtr(odd))));
  ASSERT_TRUE(back.has_value());
  const auto got = asItem(*back);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->identity, std::numeric_limits<qint32>::max());
  EXPECT_EQ(got->size, 0);
  EXPECT_EQ(got->time, 0.0);   // missing
  EXPECT_FALSE(got->flag);     // missing
  // The key is there although its value is a number, so containsValueForKey answers true while
  // decodeString gives an empty string.
  EXPECT_TRUE(got->hadPath);
  EXPECT_EQ(got->path, QString());
  EXPECT_FALSE(got->extra.isValid());
  EXPECT_FALSE(got->child);
  EXPECT_EQ(got->decodedAs, "FileInfoItem");
  // Our own keys that begin with '$' do not clash with the reserved ones.
  const QVariantMap archive = KeyedArchiver::archivedPropertyList(QVariant::fromValue(CodingPtr(odd))).toMap();
  const QVariantList objects = archive.value("$objects").toList();
  // The archiver puts a second "$" in front of such a key, which keeps it apart from "$class".
  EXPECT_TRUE(objectAt(objects, archive.value("$top").toMap().value("root")).contains("$$class-like"));
}

TEST_F(KeyedArchiverTest, ClassesFallBackToARegisteredBase) {
  struct Case {
    QStringList hierarchy;
    bool decodes;
  };
  // The names are tried along the hierarchy until a registered one turns up. Any number of unknown
  // names may come before it: with "Special" and "Middle" unknown, "FileInfoItem" still decodes.
  const Case cases[] = {
      {{"Special", "FileInfoItem", "NSObject"}, true},
      {{"Special", "Middle", "FileInfoItem", "NSObject"}, true},
      {{"Mystery", "NSObject"}, false},
      {{}, false},  // archived as NSObject
  };
  for (const Case& c : cases) {
    auto i = item(3);
    i->hierarchy = c.hierarchy;
    QString error;
    const auto back = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(v(i)), &error);
    EXPECT_EQ(back.has_value(), c.decodes) << c.hierarchy.join(',').toStdString();
    if (c.decodes) {
      ASSERT_TRUE(asItem(*back));
      // Falling back to a base picks the decoder but does not change the reported class name.
      EXPECT_EQ(asItem(*back)->decodedAs, c.hierarchy.first());
      EXPECT_EQ(asItem(*back)->identity, 3);
    } else {
      // The refusal names the class that could not be decoded; an empty hierarchy has no first
      // name, so "NSObject" is looked for instead.
      EXPECT_TRUE(error.contains(c.hierarchy.value(0, "NSObject"))) << error.toStdString();
    }
  }
}

TEST_F(KeyedArchiverTest, BadArchivesAreRejected) {
  auto a = item(1, "/a");
  const QVariantMap good =
      KeyedArchiver::archivedPropertyList(QVariantList{v(a), QVariantMap{{"k", "v"}}}).toMap();
  // The undamaged archive must be readable, or the refusals below would prove nothing about the
  // edits.
  ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(PropertyList::toData(good, PropertyList::Format::Binary)));
  // Table positions are found by following references, here and in the helpers below, so the cases
  // do not depend on the order in which the archiver numbers its objects.
  const quint64 rootIndex = good["$top"].toMap()["root"].value<PlistUID>().value;
  auto uid = [](quint64 n) { return QVariant::fromValue(PlistUID{n}); };

  // Each case damages a copy of the archive's property list.
  using Edit = std::function<void(QVariantMap& archive, QVariantList& objects)>;
  auto rootObject = [rootIndex](QVariantList& objects) -> QVariantMap { return objects[qsizetype(rootIndex)].toMap(); };
  // The item is element 0 of the root and the dictionary is element 1, as laid out in good. Both
  // helpers read the root's "NS.objects", so they have to run before an edit replaces it.
  auto itemIndex = [&](QVariantList& objects) {
    return qsizetype(rootObject(objects)["NS.objects"].toList()[0].value<PlistUID>().value);
  };
  auto dictIndex = [&](QVariantList& objects) {
    return qsizetype(rootObject(objects)["NS.objects"].toList()[1].value<PlistUID>().value);
  };
  // Maps inside variants are copies, so the changed map has to be written back to its place. An
  // invalid x removes the key instead of storing a null.
  auto setField = [](QVariantList& objects, qsizetype i, const QString& k, const QVariant& x) {
    QVariantMap m = objects[i].toMap();
    if (x.isValid()) m[k] = x;
    else m.remove(k);
    objects[i] = m;
  };
  struct Case {
    const char* name;
    Edit edit;
  };
  const Case cases[] = {
      {"wrong archiver", [](QVariantMap& ar, QVariantList&) { ar["$archiver"] = "NSArchiver"; }},
      {"no object table", [](QVariantMap& ar, QVariantList&) { ar.remove("$objects"); }},
      {"no root", [](QVariantMap& ar, QVariantList&) { ar["$top"] = QVariantMap{{"other", QVariant::fromValue(PlistUID{1})}}; }},
      {"root out of range", [&](QVariantMap& ar, QVariantList&) { ar["$top"] = QVariantMap{{"root", uid(9999)}}; }},
      {"root is a number", [](QVariantMap& ar, QVariantList&) { ar["$top"] = QVariantMap{{"root", qint64(1)}}; }},
      {"array holding itself",
       [&](QVariantMap&, QVariantList& o) {
         setField(o, qsizetype(rootIndex), "NS.objects", QVariantList{uid(rootIndex)});
       }},
      {"array of numbers, not references",
       [&](QVariantMap&, QVariantList& o) { setField(o, qsizetype(rootIndex), "NS.objects", QVariantList{qint64(1)}); }},
      {"class reference to $null", [&](QVariantMap&, QVariantList& o) { setField(o, itemIndex(o), "$class", uid(0)); }},
      {"class reference to a string",
       [&](QVariantMap&, QVariantList& o) {
         o.append("DownloadedItem");
         setField(o, itemIndex(o), "$class", uid(quint64(o.size() - 1)));
       }},
      {"class reference out of range", [&](QVariantMap&, QVariantList& o) { setField(o, itemIndex(o), "$class", uid(1u << 20)); }},
      {"object without class", [&](QVariantMap&, QVariantList& o) { setField(o, itemIndex(o), "$class", QVariant()); }},
      {"class record without a name",
       [&](QVariantMap&, QVariantList& o) {
         const qsizetype ci = qsizetype(o[itemIndex(o)].toMap()["$class"].value<PlistUID>().value);
         setField(o, ci, "$classname", QVariant());
       }},
      {"field reference out of range", [&](QVariantMap&, QVariantList& o) { setField(o, itemIndex(o), "strFilePath", uid(424242)); }},
      {"field refers to its own object",
       [&](QVariantMap&, QVariantList& o) { setField(o, itemIndex(o), "child", uid(quint64(itemIndex(o)))); }},
      {"keys and values of different lengths",
       [&](QVariantMap&, QVariantList& o) { setField(o, dictIndex(o), "NS.keys", QVariantList()); }},
      {"key that is an array",
       [&](QVariantMap&, QVariantList& o) { setField(o, dictIndex(o), "NS.keys", QVariantList{uid(rootIndex)}); }},
      {"object that is a UID", [&](QVariantMap&, QVariantList& o) { o[itemIndex(o)] = uid(1); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one edit from reaching the next.
    QVariantMap archive = good;
    QVariantList objects = archive["$objects"].toList();
    c.edit(archive, objects);
    // The edits work on a separate list that has to go back into the archive. The case that
    // removes the table is left alone, since putting the list back would undo its damage.
    if (archive.contains("$objects")) archive["$objects"] = objects;
    QString error;
    for (auto format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
      const QByteArray data = PropertyList::toData(archive, format);
      // The writer must accept the damaged tree, so that the refusal comes from the reader.
      ASSERT_FALSE(data.isEmpty()) << c.name;
      EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(data, &error).has_value()) << c.name;
      EXPECT_FALSE(error.isEmpty()) << c.name;
    }
  }

  // Objects that hold each other (archivable, but not a tree) are refused.
  auto x = item(1), y = item(2);
  x->child = y;
  y->child = x;
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(v(x))).has_value());
  x->child.reset();  // break the cycle so the objects are freed
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData("garbage").has_value());
  // A well-formed property list whose top level is an array, where an archive needs a dictionary.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(PropertyList::toData(QVariantList{}, PropertyList::Format::Binary)));

  // Nesting beyond the limit fails to archive rather than overflowing the stack.
  QVariant deep = QVariantList{};
  // Makes 601 nested arrays, which is too many, while the 101 built below pass. A later test
  // archives 501 again, so the limit lies between 501 and 601.
  for (int i = 0; i < 600; ++i) deep = QVariantList{deep};
  EXPECT_TRUE(KeyedArchiver::archivedData(deep).isEmpty());
  QVariant shallow = QVariantList{};
  for (int i = 0; i < 100; ++i) shallow = QVariantList{shallow};
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(shallow)).has_value());

  // A damaged byte anywhere: refused or decoded, never a crash.
  const QByteArray bin = PropertyList::toData(good, PropertyList::Format::Binary);
  for (qsizetype i = 0; i < bin.size(); ++i) {
    QByteArray m = bin;
    // The mask has two bits set, so the new byte differs from the old one whatever its value. One
    // byte is changed at a time, over the whole length.
    m[i] = char(m[i] ^ 0x41);
    (void)KeyedUnarchiver::unarchiveObjectWithData(m);
  }
}

TEST_F(KeyedArchiverTest, ArchiveFilesReadInPython) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ConverterFinishItem.plist");
  auto a = item(7, "/tmp/a b.mp4");
  // The same object stands first and last, which lets the script's list of references show whether
  // it was stored once.
  const QVariantList root{v(a), "text", qint64(42), QVariantMap{{"k", "v"}, {"n", 1.5}}, v(a)};
  QString error;
  ASSERT_TRUE(KeyedArchiver::archiveRootObject(root, path, &error)) << error.toStdString();
  // No format is passed, so this also fixes binary as the default for files.
  EXPECT_TRUE(testsupport::readFile(path).startsWith("bplist00"));

  // An unarchiver written independently from the format's rules.
  const char* script = R"(
import plistlib, sys, json
with open(sys.argv[1], 'rb') as f:
    a = plistlib.load(f)
assert a['$archiver'] == 'NSKeyedArchiver' and a['$version'] == 100000, a.keys()
objs = a['$objects']
assert objs[0] == '$null'
def dec(u):
    assert isinstance(u, plistlib.UID), u
    if u.data == 0: return None
    o = objs[u.data]
    if not isinstance(o, dict): return o
    c = objs[o['$class'].data]
    n = c['$classname']
    if n in ('NSArray', 'NSMutableArray'): return [dec(x) for x in o['NS.objects']]
    if n in ('NSDictionary', 'NSMutableDictionary'):
        return {dec(k): dec(x) for k, x in zip(o['NS.keys'], o['NS.objects'])}
    r = {'$classes': c['$classes']}
    for k, x in o.items():
        if k != '$class': r[k] = dec(x) if isinstance(x, plistlib.UID) else x
    return r
top = a['$top']['root']
print(json.dumps({'tree': dec(top), 'refs': [u.data for u in objs[top.data]['NS.objects']]}))
)";
  QByteArray out, err;
  // A failed assert in the script ends Python with a non-zero code, and its message arrives in
  // err.
  ASSERT_EQ(testsupport::runProgram("python3", {"-c", QString::fromUtf8(script), path}, &out, &err), 0)
      << err.constData();
  const QJsonObject got = QJsonDocument::fromJson(out).object();
  // The values of item(7) as the script prints them. It adds "$classes" from the class record;
  // "extra" and "child" were not set and so do not appear.
  const QJsonObject itemJson{{"$classes", QJsonArray{"DownloadedItem", "FileInfoItem", "NSObject"}},
                             {"Identity", 7},
                             {"videoSize", 5000000007.0},
                             {"videoTime", 19.5},
                             {"flag", true},
                             {"strFilePath", "/tmp/a b.mp4"}};
  const QJsonArray want{itemJson, "text", 42, QJsonObject{{"k", "v"}, {"n", 1.5}}, itemJson};
  EXPECT_EQ(got.value("tree").toArray(), want) << out.constData();
  const QJsonArray refs = got.value("refs").toArray();
  ASSERT_EQ(refs.size(), 5);
  EXPECT_EQ(refs[0], refs[4]);  // the shared item is stored once
  EXPECT_NE(refs[0], refs[1]);

  // And we read the file back.
  const std::optional<QVariant> back = KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
  ASSERT_TRUE(back.has_value()) << error.toStdString();
  EXPECT_EQ(asItem(back->toList().value(0))->path, "/tmp/a b.mp4");

  // A value outside the model fails the whole archive and writes nothing.
  const QString bad = dir.filePath("bad.plist");
  EXPECT_FALSE(KeyedArchiver::archiveRootObject(QVariantList{QPoint(1, 2)}, bad, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile(dir.filePath("missing.plist")).has_value());
}

namespace {

// Processor time of this thread in milliseconds. Time spent waiting while other programs run is
// not counted, which a wall clock would include. Two seconds and 500,000,000 nanoseconds give
// 2500.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QVariant ref(quint64 n) { return QVariant::fromValue(PlistUID{n}); }

// An archive assembled object by object, for graphs our archiver never makes.
struct Graph {
  // Member initialisers run in the order of declaration, so this list must come before the two
  // class records that add() appends to it. "$null" gets index 0, the array class 1 and the item
  // class 2; a case's own objects start at 3.
  QVariantList objects{"$null"};
  quint64 arrayClass = add(
      QVariantMap{{"$classname", "NSArray"}, {"$classes", QVariantList{"NSArray", "NSObject"}}});
  quint64 itemClass = add(QVariantMap{{"$classname", "FileInfoItem"},
                                      {"$classes", QVariantList{"FileInfoItem", "NSObject"}}});

  // The returned index is what ref() needs to point at the object.
  quint64 add(const QVariant& object) {
    objects << object;
    return quint64(objects.size() - 1);
  }
  // References are just numbers and are not checked, so an array may name entries that are added
  // later, or itself. Forward chains and cycles depend on that.
  quint64 array(const QVariantList& refs) {
    return add(QVariantMap{{"NS.objects", refs}, {"$class", ref(arrayClass)}});
  }
  // The table is flat however tangled the graph is, so writing it does not follow the references.
  QByteArray data(quint64 root, PropertyList::Format format) const {
    const QVariantMap archive{{"$archiver", "NSKeyedArchiver"},
                              {"$version", qint64(100000)},
                              {"$objects", objects},
                              {"$top", QVariantMap{{"root", ref(root)}}}};
    return PropertyList::toData(archive, format);
  }
};

}  // namespace

TEST_F(KeyedArchiverTest, HostileGraphsAreReadOrRefusedWithinBounds) {
  struct Case {
    const char* name = "";
    Graph graph;
    quint64 root = 0;
    const char* refusal = nullptr;  // part of the reason; nullptr: read
    std::function<void(const QVariant&)> check;
    bool xmlToo = true;
    // Values an archive that is read makes, when far more than its bytes:
    // each takes memory from the system, about a microsecond's work.
    int values = 0;
  };
  QList<Case> cases;
  {
    // 64 arrays, each holding the next twice: 2^64 values written out.
    Case c;
    c.name = "64 arrays each holding the next twice";
    const quint64 first = quint64(c.graph.objects.size());
    // Array i refers twice to the entry after it, so the leaf must be added straight after the
    // loop: with first at 3, the last array is entry 66 and the leaf entry 67. At 64 levels the
    // nesting is well within the limit, so it is the number of values that must cause the refusal.
    for (int i = 0; i < 64; ++i) c.graph.array({ref(first + i + 1), ref(first + i + 1)});
    c.graph.add("leaf");
    c.root = first;
    c.refusal = "expand";
    cases << c;
  }
  {
    // The same through objects of ours: each holds the next as two fields.
    Case c;
    c.name = "64 objects each holding the next twice";
    const quint64 first = quint64(c.graph.objects.size());
    // Here the doubling happens while FileItem::decode reads its fields, so the count has to cover
    // nested decoding and not just arrays.
    for (int i = 0; i < 64; ++i)
      c.graph.add(QVariantMap{{"$class", ref(c.graph.itemClass)},
                              {"extra", ref(first + i + 1)},
                              {"child", ref(first + i + 1)}});
    c.graph.add(QVariantMap{{"$class", ref(c.graph.itemClass)}, {"Identity", qint64(9)}});
    c.root = first;
    c.refusal = "expand";
    cases << c;
  }
  {
    Case c;
    c.name = "two arrays holding each other";
    const quint64 a = quint64(c.graph.objects.size());
    // Names an entry that does not exist yet; the next line adds it and closes the circle.
    c.graph.array({ref(a + 1)});
    c.graph.array({ref(a)});
    c.root = a;
    c.refusal = "contains itself";
    cases << c;
  }
  {
    Case c;
    c.name = "arrays nested 10,000 deep";
    const quint64 first = quint64(c.graph.objects.size());
    for (int i = 0; i < 10000; ++i) c.graph.array({ref(first + i + 1)});
    c.graph.add("leaf");
    c.root = first;
    c.refusal = "nested too deeply";
    cases << c;
  }
  {
    // A1..A1600, each holding the one before, and a root holding every
    // 400th: decoded 400 levels at a time, shared, hung 1,600 deep.
    Case c;
    c.name = "shared arrays hung 1,600 deep";
    const quint64 leaf = c.graph.add("leaf");
    const quint64 first = quint64(c.graph.objects.size());
    // Built from the leaf upwards: array 0 holds the leaf and array i holds array i - 1, so the
    // array at first + n is n + 1 deep.
    for (int i = 0; i < 1600; ++i) c.graph.array({ref(i == 0 ? leaf : first + i - 1)});
    // The elements are read from the shallowest on. Each then needs 400 new levels before it meets
    // an array that is already decoded, so a limit on recursion alone would let all four through;
    // the depth of the shared part has to be added, and the last one comes to 1,600.
    c.root =
        c.graph.array({ref(first + 399), ref(first + 799), ref(first + 1199), ref(first + 1599)});
    c.refusal = "nested too deeply";
    cases << c;
  }
  {
    // Nothing else that deep is refused: 500 levels, shared as above.
    Case c;
    c.name = "shared arrays hung 500 deep";
    const quint64 leaf = c.graph.add("leaf");
    const quint64 first = quint64(c.graph.objects.size());
    for (int i = 0; i < 500; ++i) c.graph.array({ref(i == 0 ? leaf : first + i - 1)});
    // The elements are 250 and 500 deep, and the root adds one level.
    c.root = c.graph.array({ref(first + 249), ref(first + 499)});
    c.check = [](const QVariant& v) {
      int depth = 0;
      // Goes down through the last element each time: the root, then 500 arrays, until the string
      // stops the loop at 501.
      for (QVariant x = v; x.metaType().id() == QMetaType::QVariantList; x = x.toList().last())
        ++depth;
      EXPECT_EQ(depth, 501);
    };
    cases << c;
  }
  {
    // One class record naming 5,000 classes before the one registered, used
    // by 200 objects: the record is looked at once, not once per object.
    Case c;
    c.name = "a class of 5,000 names used by 200 objects";
    QVariantList names;
    for (int i = 0; i < 5000; ++i) names << QStringLiteral("Unknown%1").arg(i);
    names << "FileInfoItem"
          << "NSObject";
    // The record's own name does not occur in its list, so the decoder is found at the 5,001st
    // name while the items still report "Mystery".
    const quint64 cls = c.graph.add(QVariantMap{{"$classname", "Mystery"}, {"$classes", names}});
    QVariantList items;
    for (int i = 0; i < 200; ++i)
      items << ref(c.graph.add(QVariantMap{{"$class", ref(cls)}, {"Identity", qint64(i)}}));
    c.root = c.graph.array(items);
    c.check = [](const QVariant& v) {
      const QVariantList list = v.toList();
      ASSERT_EQ(list.size(), 200);
      ASSERT_TRUE(asItem(list.last()));
      EXPECT_EQ(asItem(list.last())->identity, 199);
      EXPECT_EQ(asItem(list.last())->decodedAs, "Mystery");
    };
    cases << c;
  }
  {
    // Shared leaves cost one value per reference, however many.
    Case c;
    c.name = "one string from 600,000 places";
    const quint64 s = c.graph.add("same");
    // One table entry and one reference repeated, so the result is large but in proportion to the
    // archive, unlike the doubling graphs above, and must be read.
    c.root = c.graph.array(QVariantList(600000, ref(s)));
    c.check = [](const QVariant& v) {
      const QVariantList list = v.toList();
      ASSERT_EQ(list.size(), 600000);
      EXPECT_EQ(list.last(), QVariant("same"));
    };
    c.xmlToo = false;  // 30 MB of XML
    // Raises the time allowed to 600 ms before the factor of three, in case the size of the
    // archive alone would allow less.
    c.values = 600000;
    cases << c;
  }
  {
    // An object of ours shared by 1,000 places is one object.
    Case c;
    c.name = "one object from 1,000 places";
    const quint64 path = c.graph.add("/a.mp4");
    const quint64 item = c.graph.add(QVariantMap{
        {"$class", ref(c.graph.itemClass)}, {"Identity", qint64(5)}, {"strFilePath", ref(path)}});
    c.root = c.graph.array(QVariantList(1000, ref(item)));
    c.check = [](const QVariant& v) {
      const QVariantList list = v.toList();
      ASSERT_EQ(list.size(), 1000);
      // The pointers are compared, so equal copies would not pass.
      EXPECT_EQ(list.first().value<CodingPtr>(), list.last().value<CodingPtr>());
      EXPECT_EQ(asItem(list.last())->path, "/a.mp4");
    };
    cases << c;
  }

  for (const Case& c : cases) {
    for (auto format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
      if (format == PropertyList::Format::Xml && !c.xmlToo) continue;
      SCOPED_TRACE(std::string(c.name) + (format == PropertyList::Format::Xml ? " (XML)" : ""));
      const QByteArray data = c.graph.data(c.root, format);
      ASSERT_FALSE(data.isEmpty());
      // The least of three runs: the first ones also pay for the memory the
      // process gets from the system.
      QString error;
      std::optional<QVariant> back;
      double spent = 0;
      for (int run = 0; run < 3; ++run) {
        // Frees the previous result before the clock starts, so that its release is not counted in
        // this run.
        back.reset();
        const double start = threadCpuMs();
        back = KeyedUnarchiver::unarchiveObjectWithData(data, &error);
        const double ms = threadCpuMs() - start;
        // The first run sets the value; taking the minimum with the initial 0 would always give 0.
        spent = run == 0 ? ms : std::min(spent, ms);
      }
      // What is read can be archived again.
      const bool again = back && !c.refusal && !KeyedArchiver::archivedData(*back).isEmpty();
      std::printf("%-44s %-6s %9lld bytes %9.1f ms of processor time\n", c.name,
                  format == PropertyList::Format::Xml ? "XML" : "binary",
                  static_cast<long long>(data.size()), spent);
      // 100 ms for each 300 KB of archive (at least 100 ms), or 1 ms for
      // each 1,000 values made; far more with the sanitizers.
      double bound = std::max(100.0 * std::max(1.0, double(data.size()) / (300.0 * 1024)),
                              c.values / 1000.0);
      // Room for a machine busy with other tests, where every page fault
      // costs more: the graphs this catches took seconds.
      bound *= 3;
#if defined(__SANITIZE_ADDRESS__)
      // GCC defines this macro under the address sanitizer. The factor comes on top of the three
      // above, so 100 ms become 6,000.
      bound *= 20;
#endif
      EXPECT_LE(spent, bound);
      // A refused case has no check function, and calling an empty one would throw, so the loop
      // moves on after comparing the reason.
      if (c.refusal) {
        EXPECT_FALSE(back.has_value());
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
        continue;
      }
      ASSERT_TRUE(back.has_value()) << error.toStdString();
      EXPECT_TRUE(again);
      // An ASSERT inside the check leaves just that function, so the remaining cases still run
      // after a failure.
      c.check(*back);
    }
  }
}
