// XML property lists: <plist version="1.0"> documents as the standard tools
// write and read them.

#include "PlistCodec.h"
#include "PropertyList.h"
#include "XmlBounds.h"

#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace platform::plistcodec {
namespace {

const char kXmlHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// ---------------------------------------------------------------- writing

class XmlWriter {
 public:
  QByteArray out;
  QString error;

  bool write(const QVariant& v, int indent) {
    if (indent > kMaxDepth) return fail(QStringLiteral("property list nested too deeply"));
    switch (kindOf(v)) {
      case Kind::Dictionary: {
        const QVariantMap m = dictionaryOf(v);
        if (m.isEmpty()) {
          line(indent, "<dict/>");
          return true;
        }
        line(indent, "<dict>");
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
          if (!textElement(indent + 1, "key", it.key())) return false;
          if (!write(it.value(), indent + 1)) return false;
        }
        line(indent, "</dict>");
        return true;
      }
      case Kind::Array: {
        const QVariantList l = arrayOf(v);
        if (l.isEmpty()) {
          line(indent, "<array/>");
          return true;
        }
        line(indent, "<array>");
        for (const QVariant& e : l)
          if (!write(e, indent + 1)) return false;
        line(indent, "</array>");
        return true;
      }
      case Kind::String:
        return textElement(indent, "string", v.toString());
      case Kind::Data:
        writeData(indent, v.toByteArray());
        return true;
      case Kind::Integer:
        line(indent, "<integer>" + QByteArray::number(v.toLongLong()) + "</integer>");
        return true;
      case Kind::BigUnsigned:
        line(indent, "<integer>" + QByteArray::number(v.toULongLong()) + "</integer>");
        return true;
      case Kind::Real:
        line(indent, "<real>" + realText(v.toDouble()) + "</real>");
        return true;
      case Kind::Boolean:
        line(indent, v.toBool() ? "<true/>" : "<false/>");
        return true;
      case Kind::Date: {
        const QDateTime d = v.toDateTime().toUTC();
        if (d.date().year() < 1 || d.date().year() > 9999)
          return fail(QStringLiteral("a date outside the years 1 to 9999 cannot be written as XML"));
        line(indent, "<date>" + d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1() +
                         "</date>");
        return true;
      }
      case Kind::Uid:
        // The standard XML form of a keyed-archive reference.
        line(indent, "<dict>");
        line(indent + 1, "<key>CF$UID</key>");
        line(indent + 1,
             "<integer>" + QByteArray::number(v.value<PlistUID>().value) + "</integer>");
        line(indent, "</dict>");
        return true;
      case Kind::Invalid:
        break;
    }
    return fail(QStringLiteral("a value of type %1 cannot be stored in a property list")
                    .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name()
                                                                 : "invalid")));
  }

 private:
  bool fail(const QString& text) {
    error = text;
    return false;
  }

  void line(int indent, const QByteArray& text) {
    out.append(QByteArray(indent, '\t'));
    out.append(text);
    out.append('\n');
  }

  bool textElement(int indent, const char* tag, const QString& text) {
    QByteArray escaped;
    escaped.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      const ushort u = c.unicode();
      if (c.isHighSurrogate()) {
        if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
          escaped.append(QStringView(text).mid(i, 2).toUtf8());
          ++i;
          continue;
        }
        return fail(QStringLiteral("a string holds a broken surrogate pair"));
      }
      if (c.isLowSurrogate()) return fail(QStringLiteral("a string holds a broken surrogate pair"));
      if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
        return fail(QStringLiteral("a string holds a control character that XML cannot carry"));
      switch (u) {
        case '&': escaped.append("&amp;"); break;
        case '<': escaped.append("&lt;"); break;
        case '>': escaped.append("&gt;"); break;
        case '\r': escaped.append("&#13;"); break;  // a raw CR would read back as LF
        default:
          if (u < 0x80) escaped.append(char(u));
          else escaped.append(QString(c).toUtf8());
      }
    }
    line(indent, QByteArray("<") + tag + ">" + escaped + "</" + tag + ">");
    return true;
  }

  void writeData(int indent, const QByteArray& bytes) {
    const QByteArray b64 = bytes.toBase64();
    // Lines as the standard tools wrap them: 76 columns minus the indentation.
    int width = 76 - indent * 8;
    if (width < 16) width = 16;
    width -= width % 4;
    line(indent, "<data>");
    for (qsizetype i = 0; i < b64.size(); i += width) line(indent, b64.mid(i, width));
    line(indent, "</data>");
  }

  static QByteArray realText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
  }
};

// ---------------------------------------------------------------- reading

class XmlReader {
 public:
  explicit XmlReader(const QByteArray& data) : r_(data) {}
  explicit XmlReader(const QString& text) : r_(text) {}

  std::optional<QVariant> read(QString* error) {
    std::optional<QVariant> result = readDocument();
    if (!result) {
      if (r_.hasError() && error_.isEmpty()) error_ = r_.errorString();
      setError(error, QStringLiteral("XML property list, line %1: %2")
                          .arg(r_.lineNumber())
                          .arg(error_.isEmpty() ? QStringLiteral("malformed") : error_));
    }
    return result;
  }

 private:
  QXmlStreamReader r_;
  QString error_;

  std::optional<QVariant> fail(const QString& text) {
    if (error_.isEmpty()) error_ = text;
    return std::nullopt;
  }

  // Moves to the next start or end element, refusing stray text.
  bool nextTag() {
    while (!r_.atEnd()) {
      switch (r_.readNext()) {
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
          return true;
        case QXmlStreamReader::Characters:
          if (!r_.isWhitespace()) {
            error_ = QStringLiteral("unexpected text \"%1\"").arg(r_.text().left(40));
            return false;
          }
          break;
        case QXmlStreamReader::Invalid:
          return false;
        case QXmlStreamReader::EndDocument:
          error_ = QStringLiteral("unexpected end of document");
          return false;
        default:
          break;  // comments, processing instructions, DTD
      }
    }
    if (error_.isEmpty() && !r_.hasError()) error_ = QStringLiteral("unexpected end of document");
    return false;
  }

  std::optional<QVariant> readDocument() {
    if (!nextTag() || !r_.isStartElement()) return fail(QStringLiteral("no root element"));
    std::optional<QVariant> value;
    if (r_.name() == QLatin1String("plist")) {
      if (!nextTag()) return std::nullopt;
      if (r_.isEndElement()) return fail(QStringLiteral("the plist element is empty"));
      value = readValue(1);
      if (!value) return std::nullopt;
      if (!nextTag()) return std::nullopt;
      if (!r_.isEndElement()) return fail(QStringLiteral("more than one value in the plist element"));
    } else {
      value = readValue(1);
      if (!value) return std::nullopt;
    }
    // The rest must be well formed and hold no other element.
    while (!r_.atEnd()) {
      const auto t = r_.readNext();
      if (t == QXmlStreamReader::StartElement) return fail(QStringLiteral("content after the value"));
      if (t == QXmlStreamReader::Characters && !r_.isWhitespace())
        return fail(QStringLiteral("text after the value"));
    }
    if (r_.hasError()) return fail(r_.errorString());
    return value;
  }

  std::optional<QString> elementText() {
    const QString t = r_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (r_.hasError()) {
      error_ = r_.errorString();
      return std::nullopt;
    }
    return t;
  }

  // Reads the element the reader is on (a start element) up to its end.
  std::optional<QVariant> readValue(int depth) {
    if (depth > kMaxDepth) return fail(QStringLiteral("nested too deeply"));
    const QStringView name = r_.name();
    if (name == QLatin1String("dict")) return readDict(depth);
    if (name == QLatin1String("array")) {
      QVariantList list;
      for (;;) {
        if (!nextTag()) return std::nullopt;
        if (r_.isEndElement()) return QVariant(list);
        std::optional<QVariant> v = readValue(depth + 1);
        if (!v) return std::nullopt;
        list.append(*v);
      }
    }
    if (name == QLatin1String("string")) {
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      return QVariant(*t);
    }
    if (name == QLatin1String("integer")) {
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      return parseInteger(t->trimmed());
    }
    if (name == QLatin1String("real")) {
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      return parseReal(t->trimmed());
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
      const bool value = name == QLatin1String("true");
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      return QVariant(value);
    }
    if (name == QLatin1String("date")) {
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      const QDateTime d = QDateTime::fromString(t->trimmed(), Qt::ISODate);
      if (!d.isValid()) return fail(QStringLiteral("bad date \"%1\"").arg(t->left(40)));
      return QVariant(d.toUTC());
    }
    if (name == QLatin1String("data")) {
      std::optional<QString> t = elementText();
      if (!t) return std::nullopt;
      QByteArray b64;
      b64.reserve(t->size());
      for (QChar c : *t)
        if (!c.isSpace()) b64.append(char(c.unicode() < 0x80 ? c.unicode() : '?'));
      auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return fail(QStringLiteral("bad base64 data"));
      return QVariant(*decoded);
    }
    return fail(QStringLiteral("unknown element <%1>").arg(name));
  }

  std::optional<QVariant> readDict(int depth) {
    QVariantMap map;
    for (;;) {
      if (!nextTag()) return std::nullopt;
      if (r_.isEndElement()) break;
      if (r_.name() != QLatin1String("key"))
        return fail(QStringLiteral("<%1> where a <key> was expected").arg(r_.name()));
      std::optional<QString> key = elementText();
      if (!key) return std::nullopt;
      if (!nextTag()) return std::nullopt;
      if (r_.isEndElement()) return fail(QStringLiteral("key \"%1\" has no value").arg(*key));
      std::optional<QVariant> v = readValue(depth + 1);
      if (!v) return std::nullopt;
      map.insert(*key, *v);
    }
    // {"CF$UID": n} is the XML form of a keyed-archive reference.
    if (map.size() == 1) {
      const QVariant uid = map.value(QStringLiteral("CF$UID"));
      if (kindOf(uid) == Kind::Integer && uid.toLongLong() >= 0)
        return QVariant::fromValue(PlistUID{quint64(uid.toLongLong())});
    }
    return QVariant(map);
  }

  std::optional<QVariant> parseInteger(const QString& t) {
    bool ok = false;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
      const quint64 u = t.mid(2).toULongLong(&ok, 16);
      if (ok) return u > quint64(std::numeric_limits<qint64>::max()) ? QVariant(u)
                                                                     : QVariant(qint64(u));
    } else if (t.startsWith(QLatin1String("-0x")) || t.startsWith(QLatin1String("-0X"))) {
      const qint64 v = t.mid(3).toLongLong(&ok, 16);
      if (ok) return QVariant(-v);
    } else {
      const qint64 v = t.toLongLong(&ok, 10);
      if (ok) return QVariant(v);
      const quint64 u = t.toULongLong(&ok, 10);
      if (ok) return QVariant(u);
    }
    return fail(QStringLiteral("bad integer \"%1\"").arg(t.left(40)));
  }

  std::optional<QVariant> parseReal(const QString& t) {
    const QString l = t.toLower();
    if (l == QLatin1String("nan")) return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (l == QLatin1String("inf") || l == QLatin1String("+inf") || l == QLatin1String("infinity") ||
        l == QLatin1String("+infinity"))
      return QVariant(std::numeric_limits<double>::infinity());
    if (l == QLatin1String("-inf") || l == QLatin1String("-infinity"))
      return QVariant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return fail(QStringLiteral("bad real \"%1\"").arg(t.left(40)));
    return QVariant(d);
  }
};

std::optional<QVariant> refused(const QString& why, qint64 line, QString* error) {
  setError(error, QStringLiteral("XML property list, line %1: %2").arg(line).arg(why));
  return std::nullopt;
}

}  // namespace

std::optional<QByteArray> writeXml(const QVariant& root, QString* error) {
  XmlWriter w;
  w.out = kXmlHeader;
  if (!w.write(root, 0)) {
    setError(error, w.error);
    return std::nullopt;
  }
  w.out.append("</plist>\n");
  return w.out;
}

std::optional<QVariant> readXml(const QByteArray& data, QString* error) {
  // Property lists come from anywhere (a download, a tag inside a media
  // file): held to the bounds first, the reader's time stays linear. The
  // plist element adds one level to the values' nesting.
  XmlBounds::Limits limits;
  limits.maxDepth = kMaxDepth + 1;
  QString why;
  qint64 line = 0;
  // A UTF-16 byte-order mark decides the encoding, whatever the declaration says.
  if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
    std::optional<QString> text = decodeText(data, error);
    if (!text) return std::nullopt;
    if (!XmlBounds::checkText(*text, limits, &why, &line)) return refused(why, line, error);
    XmlReader r(*text);
    return r.read(error);
  }
  if (!XmlBounds::check(data, limits, &why, &line)) return refused(why, line, error);
  XmlReader r(data);
  return r.read(error);
}

}  // namespace platform::plistcodec
