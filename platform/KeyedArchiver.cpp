/*
 * Flattens a graph of values and Coding objects into the object table of a keyed archive, and
 * rebuilds the graph from such a table. Table entries refer to each other by index (a PlistUID),
 * and "$top" names the root. Both directions recurse through user code: an object's
 * encodeWithCoder() or a factory calls back into the coder, and a stack of frames tells whose
 * fields those calls mean. Errors are sticky: the first one is kept, and the whole result is
 * dropped at the end.
 */
#include "KeyedArchiver.h"

#include "PlistCodec.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace platform {

using namespace plistcodec;

namespace {

const QString kClassKey = QStringLiteral("$class");
const QString kClassNameKey = QStringLiteral("$classname");
const QString kClassesKey = QStringLiteral("$classes");
const QString kObjectsKey = QStringLiteral("NS.objects");
const QString kKeysKey = QStringLiteral("NS.keys");
const QString kTimeKey = QStringLiteral("NS.time");

// Keys of our own that begin with '$' get one more, so they never collide
// with the archive's reserved keys.
QString escapedKey(const QString& key) {
  // "$class" is stored as "$$class". Reading applies the same mapping to the key asked for, so
  // nothing has to be unescaped.
  return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

QVariant uid(quint64 v) { return QVariant::fromValue(PlistUID{v}); }

bool isUid(const QVariant& v) { return v.metaType() == QMetaType::fromType<PlistUID>(); }

bool isNumber(const QVariant& v) {
  const Kind k = kindOf(v);
  return k == Kind::Integer || k == Kind::BigUnsigned || k == Kind::Real || k == Kind::Boolean;
}

// Factories by class name, shared by all unarchivers of the process; the mutex guards the table,
// not the running of a factory.
struct Registry {
  QMutex mutex;
  QHash<QString, KeyedUnarchiver::Factory> factories;
};

Registry& registry() {
  // Built on first use, so registerClass() may be called during the static initialisation of
  // another source file.
  static Registry r;
  return r;
}

// The fewest values an archive may expand to, whatever its size (see
// KeyedUnarchiver::Impl).
constexpr quint64 kMinExpandedValues = quint64(1) << 19;

}  // namespace

// ====================================================================== archiver

struct KeyedArchiver::Impl {
  KeyedArchiver* owner = nullptr;
  // Entry 0 stands for null, which makes UID 0 the null reference in both directions.
  QVariantList objects{QStringLiteral("$null")};
  std::vector<QVariantMap> frames{QVariantMap()};  // frames[0] is "$top"
  // Objects are matched by address, not by content: two equal objects at different addresses get
  // two entries.
  QHash<const Coding*, quint64> objectUids;
  std::vector<CodingPtr> keepAlive;  // so no address is reused while archiving
  QHash<QString, quint64> classUids;
  QHash<QByteArray, quint64> scalarUids;
  int depth = 0;
  QString error;

  // Encoding goes on after a failure, with null references in place of what failed; only archive()
  // turns the error into an empty result. Keeping the first text reports the cause, not its
  // consequences.
  void fail(const QString& text) {
    if (error.isEmpty()) error = text;
  }

  // Claims the next index with an empty entry to be filled in later. Callers keep the index and
  // not a reference, because encoding the contents appends more entries and may move the list.
  quint64 reserve() {
    objects.append(QVariant());
    return quint64(objects.size() - 1);
  }

  // One record per class, found by the first name of the hierarchy. The hierarchy given with the
  // first object of a class is the one written for all of them.
  quint64 classUid(QStringList hierarchy) {
    if (hierarchy.isEmpty()) hierarchy << QStringLiteral("NSObject");
    const QString name = hierarchy.first();
    auto it = classUids.constFind(name);
    if (it != classUids.cend()) return *it;
    const quint64 index = reserve();
    QVariantMap record;
    record.insert(kClassNameKey, name);
    record.insert(kClassesKey, QVariant(hierarchy));
    objects[qsizetype(index)] = QVariant(PropertyList::normalized(record).value_or(QVariant()));
    classUids.insert(name, index);
    return index;
  }

  quint64 scalar(Kind kind, const QVariant& v) {
    // The kind leads the key, so values of different kinds with the same bytes stay apart: the
    // integer 1 and true both end in "1" but get separate entries.
    QByteArray key(1, char(kind));
    switch (kind) {
      case Kind::String: {
        const QString s = v.toString();
        // QString holds 16-bit units, hence two bytes for each; taking the length from size()
        // keeps text with embedded zeros whole.
        key.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        break;
      }
      case Kind::Data:
        key.append(v.toByteArray());
        break;
      case Kind::Real: {
        const double d = v.toDouble();
        // Compared by bit pattern, so 0.0 and -0.0 remain two entries.
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        break;
      }
      case Kind::BigUnsigned:
        key.append(QByteArray::number(v.toULongLong()));
        break;
      default:
        key.append(QByteArray::number(v.toLongLong()));
    }
    auto it = scalarUids.constFind(key);
    if (it != scalarUids.cend()) return *it;
    const quint64 index = reserve();
    objects[qsizetype(index)] = PropertyList::normalized(v).value_or(QVariant());
    scalarUids.insert(key, index);
    return index;
  }

  quint64 coding(const CodingPtr& object) {
    if (!object) return 0;
    auto it = objectUids.constFind(object.get());
    if (it != objectUids.cend()) return *it;
    const quint64 index = reserve();
    // Entered before the object is encoded: if the object is reached again from its own fields,
    // the lookup above answers with this index instead of recursing for ever.
    objectUids.insert(object.get(), index);
    keepAlive.push_back(object);
    // While encodeWithCoder() runs, the encode calls on the owner fill this new frame; it is
    // popped on an exception as well, so the outer object's fields are not mixed up.
    frames.emplace_back();
    try {
      object->encodeWithCoder(*owner);
    } catch (const std::exception& e) {
      fail(QStringLiteral("encoding an object failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    QVariantMap frame = std::move(frames.back());
    frames.pop_back();
    // Added last and unescaped. The object's own "$class" field, if it has one, sits under
    // "$$class" and is not overwritten.
    frame.insert(kClassKey, uid(classUid(object->archiveClassHierarchy())));
    objects[qsizetype(index)] = frame;
    return index;
  }

  // Gives the table index for any value, adding entries as needed; an invalid QVariant or a
  // failure gives 0. The depth counts Coding objects and containers alike, also across
  // encodeObject() calls made from within encodeWithCoder(), and each way out must undo its
  // increment.
  quint64 value(const QVariant& v) {
    if (!v.isValid()) return 0;
    if (v.metaType() == QMetaType::fromType<CodingPtr>()) {
      if (++depth > kMaxDepth) {
        --depth;
        fail(QStringLiteral("objects nested too deeply"));
        return 0;
      }
      const quint64 r = coding(v.value<CodingPtr>());
      --depth;
      return r;
    }
    const Kind kind = kindOf(v);
    switch (kind) {
      case Kind::String:
      case Kind::Data:
      case Kind::Integer:
      case Kind::BigUnsigned:
      case Kind::Real:
      case Kind::Boolean:
        return scalar(kind, v);
      case Kind::Date: {
        // Dates are objects with a time field and are not shared: two equal dates make two
        // entries, though one class record.
        const quint64 index = reserve();
        QVariantMap m;
        m.insert(kTimeKey, secondsSinceReferenceDate(v.toDateTime()));
        m.insert(kClassKey, uid(classUid({QStringLiteral("NSDate"), QStringLiteral("NSObject")})));
        objects[qsizetype(index)] = m;
        return index;
      }
      case Kind::Array:
      case Kind::Dictionary: {
        if (++depth > kMaxDepth) {
          --depth;
          fail(QStringLiteral("objects nested too deeply"));
          return 0;
        }
        // The container's index comes before those of its contents. Archiving the list ("a", "a")
        // as root gives entry 1 for the array, 2 for "a" and 3 for the class record; the array
        // then holds the references 2 and 2, since scalar() finds the second "a" already stored.
        const quint64 index = reserve();
        QVariantMap m;
        if (kind == Kind::Array) {
          // Walked as a const list: a temporary one would be copied whole
          // before the first element is looked at.
          const QVariantList elements = arrayOf(v);
          QVariantList refs;
          refs.reserve(elements.size());
          for (const QVariant& e : elements) refs.append(uid(value(e)));
          m.insert(kObjectsKey, refs);
          m.insert(kClassKey, uid(classUid({QStringLiteral("NSArray"), QStringLiteral("NSObject")})));
        } else {
          QVariantList keys, values;
          const QVariantMap dict = dictionaryOf(v);
          // Keys and values go into two lists in step: the decoder pairs them by position, so both
          // must grow together.
          for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
            keys.append(uid(value(it.key())));
            values.append(uid(value(it.value())));
          }
          m.insert(kKeysKey, keys);
          m.insert(kObjectsKey, values);
          m.insert(kClassKey,
                   uid(classUid({QStringLiteral("NSDictionary"), QStringLiteral("NSObject")})));
        }
        objects[qsizetype(index)] = m;
        --depth;
        return index;
      }
      case Kind::Uid:
      case Kind::Invalid:
        break;
    }
    // A PlistUID passed in by a caller is refused too, because in the archive it would read as a
    // reference into the table.
    fail(QStringLiteral("a value of type %1 cannot be archived")
             .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "unknown")));
    return 0;
  }

  // The fields being filled now: those of "$top" outside encodeWithCoder(), otherwise those of the
  // innermost object. The reference holds only until another frame is pushed.
  QVariantMap& frame() { return frames.back(); }

  QVariant archive() const {
    if (!error.isEmpty()) return {};
    QVariantMap root;
    root.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
    root.insert(QStringLiteral("$version"), qint64(100000));
    root.insert(QStringLiteral("$objects"), objects);
    root.insert(QStringLiteral("$top"), frames.front());
    return root;
  }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) { d->owner = this; }
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(const QVariant& value, const QString& key) {
  // The value is encoded before frame() is asked for, since encoding may push frames and move the
  // vector they live in.
  const quint64 r = d->value(value);
  d->frame().insert(escapedKey(key), uid(r));
}

void KeyedArchiver::encodeObject(const CodingPtr& object, const QString& key) {
  encodeObject(object ? QVariant::fromValue(object) : QVariant(), key);
}

// Booleans and numbers encoded through these calls lie directly in the frame, without a table
// entry. KeyedUnarchiver::Impl::field() accepts both forms, so a number written with
// encodeObject() can be read with decodeInt64() as well.
void KeyedArchiver::encodeBool(bool value, const QString& key) {
  d->frame().insert(escapedKey(key), value);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString& key) {
  d->frame().insert(escapedKey(key), qint64(value));
}

void KeyedArchiver::encodeInt64(qint64 value, const QString& key) {
  d->frame().insert(escapedKey(key), value);
}

void KeyedArchiver::encodeDouble(double value, const QString& key) {
  d->frame().insert(escapedKey(key), value);
}

QVariant KeyedArchiver::encodedPropertyList() const { return d->archive(); }

QByteArray KeyedArchiver::encodedData(PropertyList::Format format) const {
  const QVariant plist = d->archive();
  // Empty data means that encoding failed, as an archive of null still has its table and top.
  if (!plist.isValid()) return {};
  return PropertyList::toData(plist, format);
}

QVariant KeyedArchiver::archivedPropertyList(const QVariant& root) {
  KeyedArchiver a;
  // unarchive() looks for the root under this very key.
  a.encodeObject(root, QStringLiteral("root"));
  return a.encodedPropertyList();
}

QByteArray KeyedArchiver::archivedData(const QVariant& root, PropertyList::Format format) {
  KeyedArchiver a;
  a.encodeObject(root, QStringLiteral("root"));
  return a.encodedData(format);
}

bool KeyedArchiver::archiveRootObject(const QVariant& root, const QString& path, QString* error) {
  KeyedArchiver a;
  a.encodeObject(root, QStringLiteral("root"));
  const QVariant plist = a.encodedPropertyList();
  // Checked before writing, so a failed encoding leaves the file at the path untouched.
  if (!plist.isValid()) {
    setError(error, a.d->error);
    return false;
  }
  return PropertyList::writeFile(path, plist, PropertyList::Format::Binary, error);
}

// ==================================================================== unarchiver

// An archive is a graph: an object may be referenced from many places, and is
// decoded once and shared. Whoever walks the result (archiving it again,
// showing a list) meets the tree with every shared object written out in
// full, and a few hundred bytes of arrays that each hold the next one twice
// describe 2^64 values. The unarchiver therefore counts that tree as it
// decodes: its values and its height, each bounded.
struct KeyedUnarchiver::Impl {
  KeyedUnarchiver* owner = nullptr;
  QVariantList objects;
  // The tree of a decoded value with shared objects written out in full.
  struct Size {
    // Counts the value itself and everything below it: a list of three strings has 4 values and
    // height 1.
    quint64 values = 1;
    int height = 0;  // containers and objects on the longest way down; 0 for a leaf
  };
  struct Decoded {
    QVariant value;
    Size size;
  };
  QHash<quint64, Decoded> decoded;
  // One flag per table entry, set while that entry is on the decoding stack; this is how a cycle
  // is told from mere sharing.
  std::vector<uchar> inProgress;
  // What a class record decodes as: the class with a factory, or the built-in
  // class, that its "$classname" and "$classes" come to first.
  struct ClassInfo {
    QString className;  // the record's "$classname"
    QString decodeAs;   // empty: nothing here decodes it
    Factory factory;    // empty for a built-in class
  };
  QHash<quint64, ClassInfo> classes;
  struct Frame {
    QVariantMap fields;
    QString className;
  };
  // The objects whose factories are running, innermost last. Built-in classes push none, so the
  // decode calls always mean a factory's object.
  std::vector<Frame> frames;
  // The size of each container or object being decoded, innermost last.
  std::vector<Size> sizes;
  quint64 maxValues = 0;
  int depth = 0;
  QString error;

  void fail(const QString& text) {
    if (error.isEmpty()) error = text;
  }
  bool failed() const { return !error.isEmpty(); }

  // Counts a decoded value into the container or object being decoded; false
  // (with the error set) past the bounds. Each part is within the bound, so
  // the sum cannot overflow.
  bool grow(const Size& part) {
    // The root has nothing around it to be counted into; its own total was checked as each part
    // arrived. Take arrays that each hold the next one twice around a single leaf: one level has 3
    // values, two have 7, and 18 have 2^19 - 1 = 524287, just within kMinExpandedValues. A 19th
    // level would make 1048575 and fails at its second element, without the tree ever being built.
    if (sizes.empty()) return true;
    Size& whole = sizes.back();
    whole.values += part.values;
    whole.height = std::max(whole.height, part.height + 1);
    if (whole.values > maxValues) {
      fail(QStringLiteral("shared objects expand to more than %1 values").arg(maxValues));
      return false;
    }
    if (whole.height > kMaxDepth) {
      fail(QStringLiteral("objects nested too deeply"));
      return false;
    }
    return true;
  }

  // The UIDs of an "NS.objects"/"NS.keys" list.
  std::optional<QVariantList> uidList(const QVariantMap& m, const QString& key) {
    const QVariant v = m.value(key);
    // A missing list counts as empty, so an array object without "NS.objects" decodes as an empty
    // list.
    if (!v.isValid()) return QVariantList();
    if (kindOf(v) != Kind::Array) {
      fail(QStringLiteral("%1 is not an array").arg(key));
      return std::nullopt;
    }
    const QVariantList refs = v.toList();
    QVariantList out;
    out.reserve(refs.size());
    for (const QVariant& e : refs) {
      if (!isUid(e)) {
        fail(QStringLiteral("%1 holds something other than a reference").arg(key));
        return std::nullopt;
      }
      // Resolving an element also counts it into the container on top of `sizes`; a reference
      // repeated in the list is counted each time.
      std::optional<QVariant> o = object(e.value<PlistUID>().value);
      if (!o) return std::nullopt;
      out.append(std::move(*o));
    }
    return out;
  }

  // Decodes the classes that need no factory. *known tells a name not handled here from a handled
  // one whose contents are bad; in the second case the error is already set.
  std::optional<QVariant> builtIn(const QString& name, const QVariantMap& m, bool* known) {
    *known = true;
    if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray") ||
        name == QLatin1String("NSSet") || name == QLatin1String("NSMutableSet") ||
        name == QLatin1String("NSOrderedSet") || name == QLatin1String("NSMutableOrderedSet")) {
      std::optional<QVariantList> l = uidList(m, kObjectsKey);
      if (!l) return std::nullopt;
      // Sets come back as plain lists too, in archived order and with duplicates kept.
      return QVariant(*l);
    }
    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary")) {
      std::optional<QVariantList> keys = uidList(m, kKeysKey);
      if (!keys) return std::nullopt;
      std::optional<QVariantList> values = uidList(m, kObjectsKey);
      if (!values) return std::nullopt;
      // Pairs are made by position, so lists of unequal length have no meaning and at() would run
      // past the shorter one.
      if (keys->size() != values->size()) {
        fail(QStringLiteral("dictionary with %1 keys and %2 values").arg(keys->size()).arg(values->size()));
        return std::nullopt;
      }
      QVariantMap out;
      for (qsizetype i = 0; i < keys->size(); ++i) {
        const QVariant& k = keys->at(i);
        if (kindOf(k) != Kind::String && !isNumber(k)) {
          fail(QStringLiteral("dictionary key that is not a string"));
          return std::nullopt;
        }
        // A number becomes its text, so the keys 1 and "1" fall together; of equal keys the last
        // one wins.
        out.insert(k.toString(), values->at(i));
      }
      return QVariant(out);
    }
    if (name == QLatin1String("NSDate")) {
      const QVariant t = m.value(kTimeKey);
      std::optional<QDateTime> date;
      if (isNumber(t)) date = dateFromReferenceSeconds(t.toDouble());
      // Reached both for a time that is no number and for one that dateFromReferenceSeconds()
      // turns down.
      if (!date) {
        fail(QStringLiteral("date without a valid time"));
        return std::nullopt;
      }
      return QVariant(*date);
    }
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString")) {
      const QVariant s = m.value(QStringLiteral("NS.string"));
      if (kindOf(s) == Kind::String) return s;
      const QVariant b = m.value(QStringLiteral("NS.bytes"));
      // Text stored as bytes is read as UTF-8.
      if (kindOf(b) == Kind::Data) return QVariant(QString::fromUtf8(b.toByteArray()));
      fail(QStringLiteral("string object without text"));
      return std::nullopt;
    }
    if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData")) {
      for (const char* k : {"NS.data", "NS.bytes"}) {
        const QVariant b = m.value(QLatin1String(k));
        if (kindOf(b) == Kind::Data) return b;
      }
      fail(QStringLiteral("data object without bytes"));
      return std::nullopt;
    }
    if (name == QLatin1String("NSNull")) return QVariant();
    *known = false;
    return std::nullopt;
  }

  // Must list the same names as builtIn(): a name only here would be chosen and then refused, and
  // a name only there would not be reached.
  static bool isBuiltIn(const QString& name) {
    static const QStringList kNames = {"NSArray",         "NSMutableArray",
                                       "NSSet",           "NSMutableSet",
                                       "NSOrderedSet",    "NSMutableOrderedSet",
                                       "NSDictionary",    "NSMutableDictionary",
                                       "NSDate",          "NSString",
                                       "NSMutableString", "NSData",
                                       "NSMutableData",   "NSNull"};
    return kNames.contains(name);
  }

  // The class record at `ci`, looked at once however many objects use it.
  std::optional<ClassInfo> classInfo(quint64 ci) {
    auto known = classes.constFind(ci);
    if (known != classes.cend()) return *known;
    // Entry 0 is null and cannot be a class; the range is tested before the table is indexed.
    if (ci == 0 || ci >= quint64(objects.size()) || kindOf(objects[qsizetype(ci)]) != Kind::Dictionary) {
      fail(QStringLiteral("bad class reference %1").arg(ci));
      return std::nullopt;
    }
    const QVariantMap record = objects[qsizetype(ci)].toMap();
    const QVariant className = record.value(kClassNameKey);
    if (kindOf(className) != Kind::String) {
      fail(QStringLiteral("class record without a name"));
      return std::nullopt;
    }
    ClassInfo info;
    info.className = className.toString();
    // The candidates, most specific first: the record's own name, then "$classes" without repeats.
    // A "MyList" with the classes "MyList", "NSArray" and "NSObject" and no factory of its own
    // decodes as an NSArray.
    QStringList chain{info.className};
    QSet<QString> seen{info.className};
    const QVariantList classNames = record.value(kClassesKey).toList();
    for (const QVariant& c : classNames)
      if (kindOf(c) == Kind::String && !seen.contains(c.toString())) {
        seen.insert(c.toString());
        chain << c.toString();
      }
    // Held for the lookup only. The factory is copied out and called after this method returns,
    // because it may decode further objects and come back here, where locking again would
    // deadlock.
    QMutexLocker lock(&registry().mutex);
    for (const QString& name : chain) {
      Factory factory = registry().factories.value(name);
      // A registered factory goes before the built-in decoding of the same name.
      if (factory || isBuiltIn(name)) {
        info.decodeAs = name;
        info.factory = std::move(factory);
        break;
      }
    }
    // A class that nothing decodes is remembered too, with decodeAs empty; classObject() then
    // reports it by name.
    classes.insert(ci, info);
    return info;
  }

  std::optional<QVariant> classObject(const QVariantMap& m) {
    const QVariant classRef = m.value(kClassKey);
    if (!isUid(classRef)) {
      fail(QStringLiteral("object without a class"));
      return std::nullopt;
    }
    const std::optional<ClassInfo> info = classInfo(classRef.value<PlistUID>().value);
    if (!info) return std::nullopt;
    if (info->factory) {
      // Makes this object's fields the ones the decode calls see while the factory runs.
      frames.push_back({m, info->className});
      CodingPtr made;
      try {
        made = info->factory(*owner);
      } catch (const std::exception& e) {
        fail(QStringLiteral("decoding %1 failed: %2")
                 .arg(info->className, QString::fromLocal8Bit(e.what())));
      }
      frames.pop_back();
      // A field that cannot be decoded looks like a null value to the factory, which may finish
      // all the same. What it made is dropped here.
      if (failed()) return std::nullopt;
      // A factory that returns no object yields a null value, not an error.
      return made ? QVariant::fromValue(made) : QVariant();
    }
    if (!info->decodeAs.isEmpty()) {
      bool known = false;
      std::optional<QVariant> v = builtIn(info->decodeAs, m, &known);
      if (known) return v;
    }
    fail(QStringLiteral("cannot decode an object of class %1").arg(info->className));
    return std::nullopt;
  }

  // The object at `index`, counted into the container or object being decoded.
  std::optional<QVariant> object(quint64 index) {
    if (failed()) return std::nullopt;
    // A null reference still counts as one value.
    if (index == 0) {
      if (!grow(Size())) return std::nullopt;
      return QVariant();
    }
    if (index >= quint64(objects.size())) {
      fail(QStringLiteral("reference %1 outside the object table").arg(index));
      return std::nullopt;
    }
    auto cached = decoded.constFind(index);
    if (cached != decoded.cend()) {
      // A shared object is decoded once but charged in full at each reference, because whoever
      // walks the result meets it each time.
      if (!grow(cached->size)) return std::nullopt;
      return cached->value;
    }
    // The flag is cleared once the entry is finished, so an object shared by two siblings passes
    // and only one reached from inside itself is refused.
    if (inProgress[size_t(index)]) {
      fail(QStringLiteral("object %1 contains itself").arg(index));
      return std::nullopt;
    }
    // Limits the recursion itself. The height checked in grow() is needed besides: an object
    // already decoded near the top can be referenced from far down, where it adds height but no
    // recursion.
    if (depth >= kMaxDepth) {
      fail(QStringLiteral("objects nested too deeply"));
      return std::nullopt;
    }
    const QVariant& raw = objects[qsizetype(index)];
    std::optional<QVariant> result;
    Size size;
    switch (kindOf(raw)) {
      case Kind::String:
      case Kind::Data:
      case Kind::Integer:
      case Kind::BigUnsigned:
      case Kind::Real:
      case Kind::Boolean:
      case Kind::Date:
        result = raw;
        break;
      case Kind::Dictionary:
        inProgress[size_t(index)] = 1;
        ++depth;
        // Starts as one value, the object itself, with height 1; whatever is resolved until the
        // pop adds to it.
        sizes.push_back(Size{1, 1});
        result = classObject(raw.toMap());
        size = sizes.back();
        sizes.pop_back();
        --depth;
        inProgress[size_t(index)] = 0;
        // Strings, data and dates archived as objects are leaves.
        if (result && kindOf(*result) != Kind::Array && kindOf(*result) != Kind::Dictionary &&
            result->metaType() != QMetaType::fromType<CodingPtr>())
          size.height = 0;
        break;
      default:
        fail(QStringLiteral("object %1 has an unexpected type").arg(index));
        return std::nullopt;
    }
    if (!result || failed()) return std::nullopt;
    // Stored before it is counted into its parent, with the size that later references are
    // charged.
    decoded.insert(index, Decoded{*result, size});
    if (!grow(size)) return std::nullopt;
    return result;
  }

  // A field of the object being decoded, references resolved.
  QVariant field(const QString& key) {
    // Outside a factory there is no current object, and after an error nothing more is resolved;
    // both read as a missing field.
    if (frames.empty() || failed()) return {};
    // Copied out of the frame, since resolving a reference may push frames and move them.
    const QVariant v = frames.back().fields.value(escapedKey(key));
    if (!isUid(v)) return v;
    return object(v.value<PlistUID>().value).value_or(QVariant());
  }
};

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>()) { d->owner = this; }
KeyedUnarchiver::~KeyedUnarchiver() = default;

void KeyedUnarchiver::registerClass(const QString& className, Factory factory) {
  QMutexLocker lock(&registry().mutex);
  // Registering a name again replaces its factory. An unarchiver at work keeps the factory it has
  // already looked up for a class record.
  registry().factories.insert(className, std::move(factory));
}

bool KeyedUnarchiver::containsValueForKey(const QString& key) const {
  // Looks only at the key: a field that holds a null reference is present, and nothing is decoded
  // or counted.
  return !d->frames.empty() && d->frames.back().fields.contains(escapedKey(key));
}

QVariant KeyedUnarchiver::decodeObject(const QString& key) { return d->field(key); }

QString KeyedUnarchiver::decodeString(const QString& key) {
  const QVariant v = d->field(key);
  // Numbers are not turned into text; anything but a string gives an empty one.
  return kindOf(v) == Kind::String ? v.toString() : QString();
}

bool KeyedUnarchiver::decodeBool(const QString& key) {
  const QVariant v = d->field(key);
  // Any number other than zero is true, while a string such as "1" is false.
  return isNumber(v) && v.toDouble() != 0.0;
}

qint32 KeyedUnarchiver::decodeInt32(const QString& key) {
  // Clamped rather than cut to 32 bits: 3000000000 becomes 2147483647, not a negative number.
  const qint64 v = decodeInt64(key);
  if (v > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  if (v < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
  return qint32(v);
}

qint64 KeyedUnarchiver::decodeInt64(const QString& key) {
  const QVariant v = d->field(key);
  switch (kindOf(v)) {
    case Kind::Integer:
    case Kind::Boolean:
      return v.toLongLong();
    case Kind::BigUnsigned:
      return std::numeric_limits<qint64>::max();
    case Kind::Real: {
      const double x = v.toDouble();
      // NaN is the one value unequal to itself; it reads as 0.
      if (!(x == x)) return 0;
      // The bound is 2^63, the first double past the range. Converting such a value to qint64 is
      // undefined, so it is clamped before the cast; within the range the fraction is dropped, 2.9
      // giving 2.
      if (x >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
      if (x <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
      return qint64(x);
    }
    default:
      return 0;
  }
}

double KeyedUnarchiver::decodeDouble(const QString& key) {
  const QVariant v = d->field(key);
  return isNumber(v) ? v.toDouble() : 0.0;
}

QString KeyedUnarchiver::currentClassName() const {
  // The name in the archive's class record, which differs from the registered one when the factory
  // was found through a superclass.
  return d->frames.empty() ? QString() : d->frames.back().className;
}

namespace {

std::optional<QVariant> unarchive(const QVariant& plist, QString* error,
                                  const std::function<std::optional<QVariant>(
                                      const QVariantList&, quint64, QString*)>& decodeRoot) {
  // toMap() gives an empty map for other types, so the test below can come after it.
  const QVariantMap archive = plist.toMap();
  if (kindOf(plist) != Kind::Dictionary ||
      archive.value(QStringLiteral("$archiver")).toString() != QLatin1String("NSKeyedArchiver")) {
    setError(error, QStringLiteral("not a keyed archive"));
    return std::nullopt;
  }
  const QVariant objects = archive.value(QStringLiteral("$objects"));
  const QVariant top = archive.value(QStringLiteral("$top"));
  if (kindOf(objects) != Kind::Array || kindOf(top) != Kind::Dictionary) {
    setError(error, QStringLiteral("keyed archive without object table or top"));
    return std::nullopt;
  }
  const QVariant root = top.toMap().value(QStringLiteral("root"));
  // The root must be a reference; a value lying directly in "$top" is not accepted.
  if (!isUid(root)) {
    setError(error, QStringLiteral("keyed archive without a root object"));
    return std::nullopt;
  }
  return decodeRoot(objects.toList(), root.value<PlistUID>().value, error);
}

}  // namespace

std::optional<QVariant> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray& data,
                                                                 QString* error) {
  QString why;
  std::optional<QVariant> plist = PropertyList::fromData(data, nullptr, &why);
  if (!plist) {
    setError(error, QStringLiteral("not a keyed archive: %1").arg(why));
    return std::nullopt;
  }
  // An archived null root gives an optional that holds an invalid QVariant; only a failure gives
  // nullopt.
  return unarchive(*plist, error, &KeyedUnarchiver::decodeRoot);
}

std::optional<QVariant> KeyedUnarchiver::unarchiveObjectWithFile(const QString& path,
                                                                 QString* error) {
  QString why;
  std::optional<QVariant> plist = PropertyList::readFile(path, nullptr, &why);
  if (!plist) {
    setError(error, why);
    return std::nullopt;
  }
  // The reason is collected in `why` first, so that the path can be put in front of it.
  std::optional<QVariant> v = unarchive(*plist, &why, &KeyedUnarchiver::decodeRoot);
  if (!v) setError(error, QStringLiteral("%1: %2").arg(path, why));
  return v;
}

std::optional<QVariant> KeyedUnarchiver::decodeRoot(const QVariantList& objects, quint64 root,
                                                    QString* error) {
  // A fresh unarchiver for each archive: cached objects, class records and errors belong to one
  // table.
  KeyedUnarchiver u;
  u.d->objects = objects;
  u.d->inProgress.assign(size_t(objects.size()), 0);
  // An archive that shares only strings, numbers and other leaves has one
  // value per reference; the floor leaves room for the occasional shared
  // array or object.
  quint64 references = 0;
  for (const QVariant& o : objects) {
    if (kindOf(o) != Kind::Dictionary) continue;
    const QVariantMap m = o.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
      if (isUid(it.value())) {
        ++references;
      } else if (kindOf(it.value()) == Kind::Array) {
        const QVariantList list = it.value().toList();
        for (const QVariant& e : list) references += isUid(e) ? 1 : 0;
      }
    }
  }
  // Twice the references leaves large flat archives room: an array of 600000 strings has 600001
  // references with its class, so the bound is 1200003 and not the floor of 524288. The 1 allows
  // for the root, whose reference lies in "$top" and is not counted.
  u.d->maxValues = std::max(kMinExpandedValues, 2 * references + 1);
  std::optional<QVariant> result = u.d->object(root);
  if (!result || u.d->failed()) {
    setError(error, QStringLiteral("bad keyed archive: %1").arg(u.d->error));
    return std::nullopt;
  }
  return result;
}

}  // namespace platform
