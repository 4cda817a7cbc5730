// Binary property lists ("bplist00"): a header, the objects, a table of
// object offsets and a 32-byte trailer. Every offset, count and reference
// read from the data is checked before use.
//
// Objects may be referenced from several places. Each object is read once and
// shared, but everything that later walks the value (writing it out as XML,
// normalising it) sees the tree with every shared object written out in full.
// A few hundred bytes of arrays that each hold the previous one twice describe
// a tree of billions of values, so the reader bounds the size of that tree.

#include "PlistCodec.h"
#include "PropertyList.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace platform::plistcodec {
namespace {

constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kTrailerSize = 32;

// The largest tree a list may describe, counted with every shared object
// written out in full. A tree where only strings, numbers and other leaves
// are shared has one value per reference in the file, so files of any size
// that do not share containers stay within twice their reference count;
// the floors leave room for the occasional shared array or dictionary.
constexpr quint64 kMinExpandedValues = quint64(1) << 19;
constexpr quint64 kMinExpandedBytes = quint64(64) << 20;  // of strings and data

quint64 readBE(const uchar* p, int n) {
  quint64 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void appendBE(QByteArray& out, quint64 v, int n) {
  for (int i = n - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
}

int bytesFor(quint64 v) {
  if (v <= 0xFF) return 1;
  if (v <= 0xFFFF) return 2;
  if (v <= 0xFFFFFFFFull) return 4;
  return 8;
}

// ---------------------------------------------------------------- reading

class BinaryReader {
 public:
  explicit BinaryReader(const QByteArray& data)
      : data_(data), p_(reinterpret_cast<const uchar*>(data.constData())), size_(data.size()) {}

  std::optional<QVariant> read(QString* error) {
    std::optional<QVariant> v = readAll();
    if (!v) setError(error, QStringLiteral("binary property list: %1").arg(error_));
    return v;
  }

 private:
  const QByteArray data_;
  const uchar* p_;
  qsizetype size_;
  int offsetSize_ = 0;
  int refSize_ = 0;
  quint64 numObjects_ = 0;
  quint64 tableOffset_ = 0;
  qsizetype objectsEnd_ = 0;  // objects lie in [kHeaderSize, objectsEnd_)
  std::vector<uchar> inProgress_;
  // The size of an object's tree with shared objects written out in full.
  struct Expanded {
    quint64 values = 0;
    quint64 bytes = 0;
    int height = 0;  // levels below the object (0 for a leaf or an empty container)
  };
  struct Cached {
    QVariant value;
    Expanded size;
  };
  QHash<quint64, Cached> cache_;
  quint64 maxValues_ = 0;
  quint64 maxBytes_ = 0;
  QString error_;

  std::optional<QVariant> fail(const QString& text) {
    if (error_.isEmpty()) error_ = text;
    return std::nullopt;
  }

  std::optional<QVariant> readAll() {
    if (size_ < kHeaderSize + kTrailerSize + 1) return fail(QStringLiteral("data too short"));
    if (std::memcmp(p_, "bplist00", 8) != 0)
      return fail(QStringLiteral("unsupported version \"%1\"")
                      .arg(QString::fromLatin1(data_.left(8))));
    const uchar* t = p_ + size_ - kTrailerSize;
    offsetSize_ = t[6];
    refSize_ = t[7];
    numObjects_ = readBE(t + 8, 8);
    const quint64 top = readBE(t + 16, 8);
    tableOffset_ = readBE(t + 24, 8);
    auto validSize = [](int n) { return n == 1 || n == 2 || n == 4 || n == 8; };
    if (!validSize(offsetSize_) || !validSize(refSize_))
      return fail(QStringLiteral("bad trailer sizes"));
    const quint64 trailerStart = quint64(size_ - kTrailerSize);
    if (numObjects_ == 0 || numObjects_ > trailerStart) return fail(QStringLiteral("bad object count"));
    if (tableOffset_ < quint64(kHeaderSize) || tableOffset_ >= trailerStart)
      return fail(QStringLiteral("offset table out of range"));
    // Checked against the division so the product cannot overflow.
    if (numObjects_ > (trailerStart - tableOffset_) / quint64(offsetSize_))
      return fail(QStringLiteral("offset table runs past the end"));
    if (top >= numObjects_) return fail(QStringLiteral("top object out of range"));
    objectsEnd_ = qsizetype(tableOffset_);
    inProgress_.assign(size_t(numObjects_), 0);
    const quint64 referenceSlots = quint64(objectsEnd_ - kHeaderSize) / quint64(refSize_);
    maxValues_ = qMax(kMinExpandedValues, 2 * referenceSlots + 1);
    maxBytes_ = qMax(kMinExpandedBytes, 4 * quint64(size_));
    Expanded size;
    return object(top, 0, size);
  }

  // Adds a child's size to its container's; false (with the error set) once
  // the tree passes the bounds. Each part is at most the bound, so the sum
  // cannot overflow. The height is bounded as the nesting of the file is: a
  // shared object read once near the top may still hang deep in the tree.
  bool grow(Expanded& total, const Expanded& part) {
    total.values += part.values;
    total.bytes += part.bytes;
    total.height = std::max(total.height, part.height + 1);
    if (total.values > maxValues_ || total.bytes > maxBytes_) {
      fail(QStringLiteral("shared objects expand to more than %1 values or %2 bytes")
               .arg(maxValues_)
               .arg(maxBytes_));
      return false;
    }
    if (total.height > kMaxDepth) {
      fail(QStringLiteral("nested too deeply"));
      return false;
    }
    return true;
  }

  std::optional<quint64> objectOffset(quint64 index) {
    const quint64 off = readBE(p_ + tableOffset_ + index * quint64(offsetSize_), offsetSize_);
    if (off < quint64(kHeaderSize) || off >= quint64(objectsEnd_)) return std::nullopt;
    return off;
  }

  bool has(qsizetype pos, quint64 n) const {
    return pos >= 0 && pos <= objectsEnd_ && n <= quint64(objectsEnd_ - pos);
  }

  // The element count after a marker: the low nibble, or an integer object.
  bool readCount(uchar marker, qsizetype& pos, quint64& count) {
    const int nib = marker & 0x0F;
    if (nib != 0x0F) {
      count = quint64(nib);
      return true;
    }
    if (!has(pos, 1)) return false;
    const uchar m = p_[pos];
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
    const int n = 1 << (m & 0x0F);
    if (!has(pos + 1, quint64(n))) return false;
    count = readBE(p_ + pos + 1, n);
    pos += 1 + n;
    return true;
  }

  // Reads one object (once; later references share it) and sets `size` to
  // the size of its tree.
  std::optional<QVariant> object(quint64 index, int depth, Expanded& size) {
    if (depth > kMaxDepth) return fail(QStringLiteral("nested too deeply"));
    if (index >= numObjects_) return fail(QStringLiteral("object reference %1 out of range").arg(index));
    auto cached = cache_.constFind(index);
    if (cached != cache_.cend()) {
      size = cached->size;
      return cached->value;
    }
    if (inProgress_[size_t(index)]) return fail(QStringLiteral("object %1 refers to itself").arg(index));
    const std::optional<quint64> off = objectOffset(index);
    if (!off) return fail(QStringLiteral("object %1 has an offset out of range").arg(index));
    inProgress_[size_t(index)] = 1;
    size = Expanded{1, 0};
    std::optional<QVariant> v = parse(qsizetype(*off), depth, size);
    inProgress_[size_t(index)] = 0;
    if (!v) return std::nullopt;
    cache_.insert(index, Cached{*v, size});
    return v;
  }

  // `size` comes in as one value of no bytes; strings and data add their
  // bytes, containers their elements' sizes.
  std::optional<QVariant> parse(qsizetype pos, int depth, Expanded& size) {
    const uchar marker = p_[pos];
    const int nib = marker & 0x0F;
    ++pos;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return QVariant(false);
        if (marker == 0x09) return QVariant(true);
        return fail(QStringLiteral("unsupported object marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
      case 0x1: {  // integer of 2^nib bytes
        if (nib > 4) return fail(QStringLiteral("bad integer size"));
        const int n = 1 << nib;
        if (!has(pos, quint64(n))) return fail(QStringLiteral("integer runs past the end"));
        if (n < 8) return QVariant(qint64(readBE(p_ + pos, n)));  // unsigned
        if (n == 8) return QVariant(qint64(readBE(p_ + pos, 8)));   // signed
        const quint64 hi = readBE(p_ + pos, 8);
        const quint64 lo = readBE(p_ + pos + 8, 8);
        if (hi == 0)
          return lo > quint64(std::numeric_limits<qint64>::max()) ? QVariant(lo) : QVariant(qint64(lo));
        if (hi == ~quint64(0) && (lo >> 63)) return QVariant(qint64(lo));
        return fail(QStringLiteral("integer too large"));
      }
      case 0x2: {  // real
        if (nib == 2) {
          if (!has(pos, 4)) return fail(QStringLiteral("real runs past the end"));
          const quint32 bits = quint32(readBE(p_ + pos, 4));
          float f;
          std::memcpy(&f, &bits, 4);
          return QVariant(double(f));
        }
        if (nib == 3) {
          if (!has(pos, 8)) return fail(QStringLiteral("real runs past the end"));
          const quint64 bits = readBE(p_ + pos, 8);
          double d;
          std::memcpy(&d, &bits, 8);
          return QVariant(d);
        }
        return fail(QStringLiteral("bad real size"));
      }
      case 0x3: {  // date
        if (marker != 0x33 || !has(pos, 8)) return fail(QStringLiteral("bad date"));
        const quint64 bits = readBE(p_ + pos, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        std::optional<QDateTime> date = dateFromReferenceSeconds(d);
        if (!date) return fail(QStringLiteral("date out of range"));
        return QVariant(*date);
      }
      case 0x4: {  // data
        quint64 n = 0;
        if (!readCount(marker, pos, n) || !has(pos, n)) return fail(QStringLiteral("data runs past the end"));
        size.bytes = n;
        return QVariant(QByteArray(reinterpret_cast<const char*>(p_ + pos), qsizetype(n)));
      }
      case 0x5: {  // ASCII string
        quint64 n = 0;
        if (!readCount(marker, pos, n) || !has(pos, n))
          return fail(QStringLiteral("string runs past the end"));
        size.bytes = n;
        return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(p_ + pos), qsizetype(n)));
      }
      case 0x6: {  // UTF-16BE string, count in code units
        quint64 n = 0;
        if (!readCount(marker, pos, n) || n > quint64(objectsEnd_) || !has(pos, n * 2))
          return fail(QStringLiteral("string runs past the end"));
        size.bytes = n * 2;
        QString s(qsizetype(n), Qt::Uninitialized);
        QChar* out = s.data();
        for (quint64 i = 0; i < n; ++i) out[i] = QChar(ushort(readBE(p_ + pos + 2 * i, 2)));
        return QVariant(s);
      }
      case 0x7: {  // UTF-8 string, count in bytes
        quint64 n = 0;
        if (!readCount(marker, pos, n) || !has(pos, n))
          return fail(QStringLiteral("string runs past the end"));
        size.bytes = n;
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(p_ + pos), qsizetype(n)));
      }
      case 0x8: {  // UID of nib + 1 bytes
        const int n = nib + 1;
        if (n > 8) return fail(QStringLiteral("UID too large"));
        if (!has(pos, quint64(n))) return fail(QStringLiteral("UID runs past the end"));
        return QVariant::fromValue(PlistUID{readBE(p_ + pos, n)});
      }
      case 0xA:    // array
      case 0xB:    // ordered set
      case 0xC: {  // set
        quint64 n = 0;
        if (!readCount(marker, pos, n) || n > quint64(objectsEnd_) ||
            !has(pos, n * quint64(refSize_)))
          return fail(QStringLiteral("array runs past the end"));
        QVariantList list;
        list.reserve(qsizetype(n));
        for (quint64 i = 0; i < n; ++i) {
          Expanded part;
          std::optional<QVariant> e = object(readBE(p_ + pos + i * refSize_, refSize_), depth + 1, part);
          if (!e || !grow(size, part)) return std::nullopt;
          list.append(std::move(*e));
        }
        return QVariant(list);
      }
      case 0xD: {  // dictionary: n key references, then n value references
        quint64 n = 0;
        if (!readCount(marker, pos, n) || n > quint64(objectsEnd_) ||
            !has(pos, 2 * n * quint64(refSize_)))
          return fail(QStringLiteral("dictionary runs past the end"));
        QVariantMap map;
        for (quint64 i = 0; i < n; ++i) {
          Expanded part;
          std::optional<QVariant> k = object(readBE(p_ + pos + i * refSize_, refSize_), depth + 1, part);
          if (!k || !grow(size, part)) return std::nullopt;
          if (k->metaType().id() != QMetaType::QString)
            return fail(QStringLiteral("dictionary key is not a string"));
          std::optional<QVariant> v =
              object(readBE(p_ + pos + (n + i) * refSize_, refSize_), depth + 1, part);
          if (!v || !grow(size, part)) return std::nullopt;
          map.insert(k->toString(), *v);
        }
        return QVariant(map);
      }
      default:
        return fail(QStringLiteral("unsupported object marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
    }
  }
};

// ---------------------------------------------------------------- writing

class BinaryWriter {
 public:
  std::optional<QByteArray> write(const QVariant& root, QString* error) {
    if (!flatten(root, 0)) {
      setError(error, error_);
      return std::nullopt;
    }
    refSize_ = bytesFor(nodes_.size());
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    offsets.reserve(nodes_.size());
    for (const Node& n : nodes_) {
      offsets.push_back(quint64(out.size()));
      encode(out, n);
    }
    const quint64 tableOffset = quint64(out.size());
    const int offsetSize = bytesFor(offsets.empty() ? 0 : offsets.back());
    for (quint64 o : offsets) appendBE(out, o, offsetSize);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize_));
    appendBE(out, nodes_.size(), 8);
    appendBE(out, 0, 8);  // the top object is always the first
    appendBE(out, tableOffset, 8);
    return out;
  }

 private:
  struct Node {
    Kind kind;
    QVariant value;
    std::vector<quint64> refs;  // arrays: elements; dictionaries: keys, then values
  };
  std::vector<Node> nodes_;
  QHash<QByteArray, quint64> unique_;  // equal scalars are written once
  int refSize_ = 1;
  QString error_;

  static QByteArray uniqueKey(Kind kind, const QVariant& v) {
    QByteArray key(1, char(kind));
    switch (kind) {
      case Kind::String: {
        const QString s = v.toString();
        key.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        break;
      }
      case Kind::Data:
        key.append(v.toByteArray());
        break;
      case Kind::Integer:
        key.append(QByteArray::number(v.toLongLong()));
        break;
      case Kind::BigUnsigned:
        key.append(QByteArray::number(v.toULongLong()));
        break;
      case Kind::Real: {
        const double d = v.toDouble();
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        break;
      }
      case Kind::Boolean:
        key.append(v.toBool() ? '1' : '0');
        break;
      case Kind::Date:
        key.append(QByteArray::number(v.toDateTime().toMSecsSinceEpoch()));
        break;
      case Kind::Uid:
        key.append(QByteArray::number(v.value<PlistUID>().value));
        break;
      default:
        break;
    }
    return key;
  }

  std::optional<quint64> flatten(const QVariant& v, int depth) {
    if (depth > kMaxDepth) {
      error_ = QStringLiteral("property list nested too deeply");
      return std::nullopt;
    }
    const Kind kind = kindOf(v);
    switch (kind) {
      case Kind::Invalid:
        error_ = QStringLiteral("a value of type %1 cannot be stored in a property list")
                     .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "invalid"));
        return std::nullopt;
      case Kind::Array: {
        const quint64 index = nodes_.size();
        nodes_.push_back({kind, {}, {}});
        const QVariantList l = arrayOf(v);
        std::vector<quint64> refs;
        refs.reserve(size_t(l.size()));
        for (const QVariant& e : l) {
          std::optional<quint64> r = flatten(e, depth + 1);
          if (!r) return std::nullopt;
          refs.push_back(*r);
        }
        nodes_[index].refs = std::move(refs);
        return index;
      }
      case Kind::Dictionary: {
        const quint64 index = nodes_.size();
        nodes_.push_back({kind, {}, {}});
        const QVariantMap m = dictionaryOf(v);
        std::vector<quint64> keys, values;
        keys.reserve(size_t(m.size()));
        values.reserve(size_t(m.size()));
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
          std::optional<quint64> k = flatten(QVariant(it.key()), depth + 1);
          if (!k) return std::nullopt;
          std::optional<quint64> r = flatten(it.value(), depth + 1);
          if (!r) return std::nullopt;
          keys.push_back(*k);
          values.push_back(*r);
        }
        keys.insert(keys.end(), values.begin(), values.end());
        nodes_[index].refs = std::move(keys);
        return index;
      }
      default: {
        const QByteArray key = uniqueKey(kind, v);
        auto it = unique_.constFind(key);
        if (it != unique_.cend()) return *it;
        const quint64 index = nodes_.size();
        nodes_.push_back({kind, v, {}});
        unique_.insert(key, index);
        return index;
      }
    }
  }

  static void appendMarker(QByteArray& out, uchar type, quint64 count) {
    if (count < 15) {
      out.append(char(type | count));
      return;
    }
    out.append(char(type | 0x0F));
    const int n = bytesFor(count);
    out.append(char(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
    appendBE(out, count, n);
  }

  static void appendDouble(QByteArray& out, uchar marker, double d) {
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    out.append(char(marker));
    appendBE(out, bits, 8);
  }

  void encode(QByteArray& out, const Node& n) const {
    switch (n.kind) {
      case Kind::Boolean:
        out.append(char(n.value.toBool() ? 0x09 : 0x08));
        break;
      case Kind::Integer: {
        const qint64 v = n.value.toLongLong();
        if (v < 0) {
          out.append(char(0x13));
          appendBE(out, quint64(v), 8);
        } else {
          const int size = bytesFor(quint64(v));
          out.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
          appendBE(out, quint64(v), size);
        }
        break;
      }
      case Kind::BigUnsigned:
        out.append(char(0x14));
        appendBE(out, 0, 8);
        appendBE(out, n.value.toULongLong(), 8);
        break;
      case Kind::Real:
        appendDouble(out, 0x23, n.value.toDouble());
        break;
      case Kind::Date:
        appendDouble(out, 0x33, secondsSinceReferenceDate(n.value.toDateTime()));
        break;
      case Kind::Data: {
        const QByteArray b = n.value.toByteArray();
        appendMarker(out, 0x40, quint64(b.size()));
        out.append(b);
        break;
      }
      case Kind::String: {
        const QString s = n.value.toString();
        bool ascii = true;
        for (QChar c : s)
          if (c.unicode() > 0x7F) {
            ascii = false;
            break;
          }
        if (ascii) {
          appendMarker(out, 0x50, quint64(s.size()));
          out.append(s.toLatin1());
        } else {
          appendMarker(out, 0x60, quint64(s.size()));
          for (QChar c : s) appendBE(out, c.unicode(), 2);
        }
        break;
      }
      case Kind::Uid: {
        const quint64 v = n.value.value<PlistUID>().value;
        const int size = bytesFor(v);
        out.append(char(0x80 | (size - 1)));
        appendBE(out, v, size);
        break;
      }
      case Kind::Array:
        appendMarker(out, 0xA0, n.refs.size());
        for (quint64 r : n.refs) appendBE(out, r, refSize_);
        break;
      case Kind::Dictionary:
        appendMarker(out, 0xD0, n.refs.size() / 2);
        for (quint64 r : n.refs) appendBE(out, r, refSize_);
        break;
      case Kind::Invalid:
        break;
    }
  }
};

}  // namespace

std::optional<QByteArray> writeBinary(const QVariant& root, QString* error) {
  BinaryWriter w;
  return w.write(root, error);
}

std::optional<QVariant> readBinary(const QByteArray& data, QString* error) {
  BinaryReader r(data);
  return r.read(error);
}

}  // namespace platform::plistcodec
