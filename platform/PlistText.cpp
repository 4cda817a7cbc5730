// The old text format of property lists ({ key = value; }, ( a, b ),
// "quoted", unquoted words, <0fbd 77>) and strings files, which are a
// dictionary body without the braces: "key" = "value"; with C comments.

#include "PlistCodec.h"

#include <QStringDecoder>

namespace platform::plistcodec {
namespace {

std::optional<QString> decodeStrict(QStringDecoder::Encoding enc, QByteArrayView bytes) {
  QStringDecoder dec(enc, QStringConverter::Flag::Stateless);
  QString s = dec.decode(bytes);
  if (dec.hasError()) return std::nullopt;
  return s;
}

bool isUnquotedChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '$' || u == '/' || u == ':' || u == '.' || u == '-' || u == '+';
}

int hexValue(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

class TextParser {
 public:
  explicit TextParser(const QString& text) : s_(text) {}

  std::optional<QVariant> parse(bool stringsFile, QString* error) {
    std::optional<QVariant> v = stringsFile ? parseStringsBody() : parseTop();
    if (!v) setError(error, QStringLiteral("text property list, line %1: %2").arg(line()).arg(error_));
    return v;
  }

 private:
  const QString s_;
  qsizetype pos_ = 0;
  QString error_;

  std::nullopt_t fail(const QString& text) {
    if (error_.isEmpty()) error_ = text;
    return std::nullopt;
  }

  int line() const {
    int n = 1;
    for (qsizetype i = 0; i < pos_ && i < s_.size(); ++i)
      if (s_[i] == QLatin1Char('\n')) ++n;
    return n;
  }

  bool atEnd() const { return pos_ >= s_.size(); }
  QChar peek() const { return atEnd() ? QChar() : s_[pos_]; }

  // Skips white space and comments; false on an unterminated comment.
  bool skip() {
    while (!atEnd()) {
      const QChar c = s_[pos_];
      if (c.isSpace() || c == QChar(0xFEFF)) {
        ++pos_;
      } else if (c == QLatin1Char('/') && pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('*')) {
        const qsizetype end = s_.indexOf(QLatin1String("*/"), pos_ + 2);
        if (end < 0) {
          fail(QStringLiteral("unterminated comment"));
          return false;
        }
        pos_ = end + 2;
      } else if (c == QLatin1Char('/') && pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('/')) {
        const qsizetype end = s_.indexOf(QLatin1Char('\n'), pos_ + 2);
        pos_ = end < 0 ? s_.size() : end + 1;
      } else {
        return true;
      }
    }
    return true;
  }

  std::optional<QVariant> parseTop() {
    if (!skip()) return std::nullopt;
    if (atEnd()) return fail(QStringLiteral("no property list data"));
    const qsizetype start = pos_;
    std::optional<QVariant> v = parseValue(0);
    if (v) {
      if (!skip()) return std::nullopt;
      if (atEnd()) return v;
    }
    // `"key" = "value";` at the top is a strings file.
    const QChar c = peek();
    if (c == QLatin1Char('=') || c == QLatin1Char(';')) {
      pos_ = start;
      error_.clear();
      return parseStringsBody();
    }
    if (v) return fail(QStringLiteral("unexpected text after the value"));
    return std::nullopt;
  }

  std::optional<QVariant> parseStringsBody() {
    std::optional<QVariantMap> m = parseDictBody(0, false);
    if (!m) return std::nullopt;
    return QVariant(*m);
  }

  std::optional<QVariant> parseValue(int depth) {
    if (depth > kMaxDepth) return fail(QStringLiteral("nested too deeply"));
    if (!skip()) return std::nullopt;
    if (atEnd()) return fail(QStringLiteral("unexpected end of text"));
    const QChar c = peek();
    if (c == QLatin1Char('{')) {
      ++pos_;
      std::optional<QVariantMap> m = parseDictBody(depth + 1, true);
      if (!m) return std::nullopt;
      return QVariant(*m);
    }
    if (c == QLatin1Char('(')) {
      ++pos_;
      return parseArray(depth + 1);
    }
    if (c == QLatin1Char('<')) {
      ++pos_;
      return parseData();
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      std::optional<QString> str = parseQuoted();
      if (!str) return std::nullopt;
      return QVariant(*str);
    }
    if (isUnquotedChar(c)) return QVariant(parseUnquoted());
    return fail(QStringLiteral("unexpected character '%1'").arg(c));
  }

  // Entries up to '}' (braced) or the end of the text (a strings file).
  std::optional<QVariantMap> parseDictBody(int depth, bool braced) {
    if (depth > kMaxDepth) return fail(QStringLiteral("nested too deeply"));
    QVariantMap map;
    for (;;) {
      if (!skip()) return std::nullopt;
      if (atEnd()) {
        if (braced) return fail(QStringLiteral("missing '}'"));
        return map;
      }
      if (braced && peek() == QLatin1Char('}')) {
        ++pos_;
        return map;
      }
      QString key;
      const QChar c = peek();
      if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        std::optional<QString> k = parseQuoted();
        if (!k) return std::nullopt;
        key = *k;
      } else if (isUnquotedChar(c)) {
        key = parseUnquoted();
      } else {
        return fail(QStringLiteral("a key was expected, found '%1'").arg(c));
      }
      if (!skip()) return std::nullopt;
      if (peek() == QLatin1Char(';')) {
        // "key"; alone means the key is its own value.
        ++pos_;
        map.insert(key, key);
        continue;
      }
      if (peek() != QLatin1Char('='))
        return fail(QStringLiteral("'=' expected after key \"%1\"").arg(key.left(40)));
      ++pos_;
      std::optional<QVariant> v = parseValue(depth + 1);
      if (!v) return std::nullopt;
      if (!skip()) return std::nullopt;
      if (peek() != QLatin1Char(';'))
        return fail(QStringLiteral("';' expected after the value of \"%1\"").arg(key.left(40)));
      ++pos_;
      map.insert(key, *v);
    }
  }

  std::optional<QVariant> parseArray(int depth) {
    QVariantList list;
    if (!skip()) return std::nullopt;
    if (peek() == QLatin1Char(')')) {
      ++pos_;
      return QVariant(list);
    }
    for (;;) {
      std::optional<QVariant> v = parseValue(depth + 1);
      if (!v) return std::nullopt;
      list.append(*v);
      if (!skip()) return std::nullopt;
      const QChar c = peek();
      if (c == QLatin1Char(')')) {
        ++pos_;
        return QVariant(list);
      }
      if (c != QLatin1Char(',')) return fail(QStringLiteral("',' or ')' expected in an array"));
      ++pos_;
      if (!skip()) return std::nullopt;
      if (peek() == QLatin1Char(')')) {  // a trailing comma is allowed
        ++pos_;
        return QVariant(list);
      }
    }
  }

  std::optional<QVariant> parseData() {
    QByteArray bytes;
    int high = -1;
    while (!atEnd()) {
      const QChar c = s_[pos_++];
      if (c == QLatin1Char('>')) {
        if (high >= 0) return fail(QStringLiteral("odd number of hex digits in data"));
        return QVariant(bytes);
      }
      if (c.isSpace()) continue;
      const int h = hexValue(c);
      if (h < 0) return fail(QStringLiteral("bad character '%1' in data").arg(c));
      if (high < 0) {
        high = h;
      } else {
        bytes.append(char((high << 4) | h));
        high = -1;
      }
    }
    return fail(QStringLiteral("missing '>' after data"));
  }

  QString parseUnquoted() {
    const qsizetype start = pos_;
    while (!atEnd() && isUnquotedChar(s_[pos_])) ++pos_;
    return s_.mid(start, pos_ - start);
  }

  std::optional<QString> parseQuoted() {
    const QChar quote = s_[pos_++];
    QString out;
    for (;;) {
      if (atEnd()) return fail(QStringLiteral("unterminated string"));
      const QChar c = s_[pos_++];
      if (c == quote) return out;
      if (c != QLatin1Char('\\')) {
        out.append(c);
        continue;
      }
      if (atEnd()) return fail(QStringLiteral("unterminated string"));
      const QChar e = s_[pos_++];
      switch (e.unicode()) {
        case 'a': out.append(QChar(7)); break;
        case 'b': out.append(QChar(8)); break;
        case 'f': out.append(QChar(12)); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'v': out.append(QChar(11)); break;
        case 'U':
        case 'u': {
          ushort code = 0;
          int digits = 0;
          while (digits < 4 && !atEnd() && hexValue(s_[pos_]) >= 0) {
            code = ushort((code << 4) | hexValue(s_[pos_++]));
            ++digits;
          }
          if (digits == 0) return fail(QStringLiteral("\\U without hex digits"));
          out.append(QChar(code));
          break;
        }
        default:
          if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
            int code = e.unicode() - '0';
            for (int k = 0; k < 2 && !atEnd() && s_[pos_] >= QLatin1Char('0') &&
                            s_[pos_] <= QLatin1Char('7');
                 ++k)
              code = code * 8 + (s_[pos_++].unicode() - '0');
            out.append(QChar(ushort(code & 0xFF)));
          } else {
            out.append(e);  // \" \' \\ and anything else stand for themselves
          }
      }
    }
  }
};

}  // namespace

std::optional<QString> decodeText(const QByteArray& data, QString* error) {
  QByteArrayView bytes(data);
  std::optional<QString> text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = decodeStrict(QStringDecoder::Utf8, bytes.sliced(3));
  } else if (bytes.startsWith("\xFF\xFE")) {
    if (bytes.size() % 2 == 0) text = decodeStrict(QStringDecoder::Utf16LE, bytes.sliced(2));
  } else if (bytes.startsWith("\xFE\xFF")) {
    if (bytes.size() % 2 == 0) text = decodeStrict(QStringDecoder::Utf16BE, bytes.sliced(2));
  } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
    // UTF-16 without a byte-order mark: ASCII text has a zero in every other byte.
    const bool be = bytes[0] == '\0' && bytes[1] != '\0';
    const bool le = bytes[0] != '\0' && bytes[1] == '\0';
    if (be) text = decodeStrict(QStringDecoder::Utf16BE, bytes);
    else if (le) text = decodeStrict(QStringDecoder::Utf16LE, bytes);
  } else {
    text = decodeStrict(QStringDecoder::Utf8, bytes);
  }
  if (!text) setError(error, QStringLiteral("the text is neither UTF-8 nor UTF-16"));
  return text;
}

std::optional<QVariant> readText(const QString& text, bool stringsFile, QString* error) {
  TextParser p(text);
  return p.parse(stringsFile, error);
}

}  // namespace platform::plistcodec
