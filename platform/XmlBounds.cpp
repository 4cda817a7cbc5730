/*
 * One pass over the bytes of an XML document decides whether its nesting, attributes and namespace
 * declarations stay within given limits, and refuses encodings and document types the pass cannot
 * account for. The public checks all end in walk(), which runs a Walk once and hands out the
 * reason and line of a failure. Walk::run() settles the encoding first, because the rest relies on
 * markup being plain ASCII bytes, then jumps from one '<' to the next. Start tags push onto a
 * stack of open elements and end tags pop it. Success means the limits hold, not that the XML is
 * well formed: tag names are not compared, for instance.
 */
#include "XmlBounds.h"

#include <QList>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Exactly the four characters XML counts as white space; the C library's isspace takes more and
// depends on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Encodings in which every ASCII character is the byte it is in ASCII and
// no other character uses such a byte: the walk over the bytes then sees the
// markup the reader sees.
bool keepsAscii(QByteArray name) {
  name = name.trimmed().toLower();
  if (name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii" ||
      name == "latin1" || name == "latin-1")
    return true;
  for (const char* prefix : {"iso-8859-", "iso8859-", "windows-125", "cp125"}) {
    if (name.startsWith(prefix)) {
      const QByteArray rest = name.mid(int(std::strlen(prefix)));
      // One or two digits must follow the prefix: "iso-8859-15" leaves "15" and "windows-1252"
      // leaves "2", both accepted, while a bare "iso-8859-" is refused.
      return !rest.isEmpty() && rest.size() <= 2 &&
             std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
  }
  return false;
}

// Good for one run(), as the state is not reset. It points into the caller's bytes without copying
// them, so they must outlive it.
class Walk {
 public:
  Walk(const QByteArray& data, const XmlBounds::Limits& limits, bool decoded)
      : d_(data.constData()), n_(data.size()), limits_(limits), decoded_(decoded) {}

  bool run();
  QString why() const { return why_; }
  qint64 line() const { return line_; }

 private:
  // Returns false so that callers can write "return fail(...)". line_ stays where the walk had got
  // to and becomes the reported line.
  bool fail(const QString& why) {
    why_ = why;
    return false;
  }
  bool startsWith(qsizetype at, const char* text) const {
    const qsizetype len = qsizetype(std::strlen(text));
    // The length is tested first, so a prefix cut off by the end of the data is a plain mismatch
    // and nothing is read past n_.
    return at + len <= n_ && std::memcmp(d_ + at, text, size_t(len)) == 0;
  }
  // Moves past the lines of [from, to).
  void countLines(qsizetype from, qsizetype to) { line_ += std::count(d_ + from, d_ + to, '\n'); }
  // The index of text at or after from, or -1; lines before it are counted.
  qsizetype find(qsizetype from, const char* text) {
    const QByteArrayView rest(d_ + from, n_ - from);
    const qsizetype at = rest.indexOf(QByteArrayView(text));
    // Nothing is counted on a miss, so an unclosed comment is reported at the line where it
    // begins.
    if (at < 0) return -1;
    countLines(from, from + at);
    return from + at;
  }
  bool encoding();
  bool documentType(qsizetype& i);
  bool skipQuoted(qsizetype& j);
  bool startTag(qsizetype& i);

  const char* d_;
  qsizetype n_;
  XmlBounds::Limits limits_;
  bool decoded_;  // text the reader takes decoded: its declared encoding does not count
  bool sawElement_ = false;
  bool sawDocumentType_ = false;
  QString why_;
  qint64 line_ = 1;
  QList<int> declarations_;  // namespace declarations of each open element
  // The running sum of declarations_; both must change together.
  int inScope_ = 0;
};

bool Walk::encoding() {
  // FF FE also opens little-endian UTF-32. The big-endian UTF-32 mark starts with zero bytes and
  // is caught by the next test.
  if (n_ >= 2 && ((uchar(d_[0]) == 0xFE && uchar(d_[1]) == 0xFF) ||
                  (uchar(d_[0]) == 0xFF && uchar(d_[1]) == 0xFE)))
    return fail(QStringLiteral("The document is in UTF-16 or UTF-32, which is not read."));
  // Without a byte order mark, UTF-16 still gives itself away: each ASCII character in it carries
  // a zero byte.
  if (std::memchr(d_, 0, size_t(n_)))
    return fail(QStringLiteral("The document holds NUL bytes (it may be in UTF-16 or UTF-32)."));
  if (decoded_) return true;
  qsizetype at = startsWith(0, "\xEF\xBB\xBF") ? 3 : 0;
  // The space after "<?xml" tells the declaration from an instruction such as <?xml-stylesheet.
  // With no declaration there is no name to check, and XML's default is UTF-8.
  if (!startsWith(at, "<?xml") || at + 5 >= n_ || !isSpace(d_[at + 5])) return true;
  const qsizetype end = QByteArrayView(d_ + at, n_ - at).indexOf("?>");
  if (end < 0) return fail(QStringLiteral("The XML declaration is not closed."));
  const QByteArray declaration(d_ + at, end);
  const qsizetype key = declaration.indexOf("encoding");
  if (key < 0) return true;
  // Past the 8 letters of "encoding". XML allows spaces around the '=', so they are skipped on
  // both sides.
  qsizetype p = key + 8;
  while (p < declaration.size() && isSpace(declaration[p])) ++p;
  if (p >= declaration.size() || declaration[p] != '=')
    return fail(QStringLiteral("The XML declaration is malformed."));
  ++p;
  while (p < declaration.size() && isSpace(declaration[p])) ++p;
  if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
    return fail(QStringLiteral("The XML declaration is malformed."));
  // The value ends at the same kind of quote that opened it: encoding = 'ISO-8859-1' gives
  // ISO-8859-1.
  const qsizetype close = declaration.indexOf(declaration[p], p + 1);
  if (close < 0) return fail(QStringLiteral("The XML declaration is malformed."));
  const QByteArray name = declaration.mid(p + 1, close - p - 1);
  // The name comes from the document and may be of any length, so the message quotes at most 40
  // bytes of it.
  if (!keepsAscii(name))
    return fail(QStringLiteral("The document's encoding \"%1\" is not read.")
                    .arg(QString::fromLatin1(name.left(40))));
  return true;
}

// i is at the '<' of "<!DOCTYPE"; it ends past the declaration's '>'. A
// document type that only names a definition kept elsewhere (a plist's
// <!DOCTYPE plist PUBLIC "..." "...">) declares nothing the readers read:
// none of them fetches an outside definition. An internal subset ('[') can
// declare entities, and is refused.
bool Walk::documentType(qsizetype& i) {
  // XML allows one document type, ahead of the first element.
  if (sawElement_ || sawDocumentType_)
    return fail(QStringLiteral("A document type declaration is out of place."));
  // Starts at the byte after the 9 of "<!DOCTYPE", which run() has found to be a space; it may be
  // a line break and is then counted here.
  for (qsizetype j = i + 9;; ++j) {
    if (j >= n_) return fail(QStringLiteral("The document type declaration is not closed."));
    const char c = d_[j];
    if (c == '"' || c == '\'') {
      // Quoted identifiers are jumped over whole, so a '>' or '[' inside one neither ends nor
      // condemns the declaration.
      if (!skipQuoted(j))
        return fail(QStringLiteral("The document type declaration is not closed."));
    } else if (c == '\n') {
      ++line_;
    } else if (c == '[') {
      return fail(
          QStringLiteral("The document declares a document type or entities, which are not read."));
    } else if (c == '<') {
      return fail(QStringLiteral("The document type declaration holds a '<'."));
    } else if (c == '>') {
      sawDocumentType_ = true;
      i = j + 1;
      return true;
    }
  }
}

// j is at an opening quote; it ends at the closing one. False when there is none.
bool Walk::skipQuoted(qsizetype& j) {
  const void* close = std::memchr(d_ + j + 1, d_[j], size_t(n_ - j - 1));
  if (!close) return false;
  const qsizetype k = static_cast<const char*>(close) - d_;
  // The callers' own loops do not see the line breaks inside the quotes, so they are counted here.
  countLines(j + 1, k);
  j = k;
  return true;
}

// i is at the '<' of a start tag; it ends past the tag's '>'.
bool Walk::startTag(qsizetype& i) {
  // Set even if the tag then fails; from here on a document type is out of place.
  sawElement_ = true;
  int attributes = 0;
  int declarations = 0;
  qsizetype j = i + 1;
  for (;; ++j) {
    if (j >= n_) return fail(QStringLiteral("A tag is not closed."));
    const char c = d_[j];
    if (c == '"' || c == '\'') {
      if (!skipQuoted(j)) return fail(QStringLiteral("An attribute's value is not closed."));
    } else if (c == '=') {
      // Attributes are counted by their '='. Those inside quoted values were skipped, so
      // a="x=1&amp;y=2" counts as one.
      if (++attributes > limits_.maxAttributes)
        return fail(
            QStringLiteral("An element has more than %1 attributes.").arg(limits_.maxAttributes));
      // The attribute's name: the word before the '=' (and its spaces).
      qsizetype e = j;
      while (e > i + 1 && isSpace(d_[e - 1])) --e;
      // Walks back to the start of the name: in <a xmlns:p = "u"> it finds "xmlns:p". Stopping at
      // a quote as well finds the name when no space parts it from the value before, and i + 1
      // keeps the scan inside the tag.
      qsizetype b = e;
      while (b > i + 1 && !isSpace(d_[b - 1]) && d_[b - 1] != '=' && d_[b - 1] != '"' &&
             d_[b - 1] != '\'')
        --b;
      const QByteArrayView name(d_ + b, e - b);
      if (name == "xmlns" || name.startsWith("xmlns:")) ++declarations;
    } else if (c == '\n') {
      ++line_;
    } else if (c == '<') {
      return fail(QStringLiteral("A tag holds a '<'."));
    } else if (c == '>') {
      break;
    }
  }
  // In <a b="/"> the byte before '>' is the quote, so a slash in a value does not make the element
  // empty.
  const bool empty = d_[j - 1] == '/';
  // An empty element counts as a level of its own: inside three open elements, <x/> is at depth 4.
  const int depth = int(declarations_.size()) + 1;
  if (depth > limits_.maxDepth)
    return fail(QStringLiteral("Elements are nested deeper than %1 levels.").arg(limits_.maxDepth));
  // Declarations add up along the open ancestors, not across siblings: 2 on the parent and 3 on
  // the child make 5 until the child closes.
  if (inScope_ + declarations > limits_.maxNamespaceDeclarations)
    return fail(QStringLiteral("More than %1 namespace declarations are in scope.")
                    .arg(limits_.maxNamespaceDeclarations));
  // An empty element has no end tag to pop its entry, so pushing one would leave depth and scope
  // too high for the rest of the document.
  if (!empty) {
    declarations_.append(declarations);
    inScope_ += declarations;
  }
  i = j + 1;
  return true;
}

bool Walk::run() {
  if (!encoding()) return false;
  qsizetype i = 0;
  while (i < n_) {
    const void* open = std::memchr(d_ + i, '<', size_t(n_ - i));
    if (!open) {
      countLines(i, n_);
      break;
    }
    const qsizetype at = static_cast<const char*>(open) - d_;
    countLines(i, at);
    i = at;
    // The longer "<!" forms must be tested before the bare "<!" below, which refuses whatever is
    // left.
    if (startsWith(i, "<!--")) {
      // Searching from past the opening 4 bytes keeps "<!-->" from closing itself. Any '<' inside
      // a comment or CDATA section is passed over and never taken for a tag.
      const qsizetype end = find(i + 4, "-->");
      if (end < 0) return fail(QStringLiteral("A comment is not closed."));
      i = end + 3;
    } else if (startsWith(i, "<![CDATA[")) {
      const qsizetype end = find(i + 9, "]]>");
      if (end < 0) return fail(QStringLiteral("A CDATA section is not closed."));
      i = end + 3;
    } else if (startsWith(i, "<!DOCTYPE") && i + 9 < n_ && isSpace(d_[i + 9])) {
      if (!documentType(i)) return false;
    } else if (startsWith(i, "<!")) {
      return fail(
          QStringLiteral("The document declares a document type or entities, which are not read."));
    } else if (startsWith(i, "<?")) {
      // The XML declaration passes through here too, like any other instruction.
      const qsizetype end = find(i + 2, "?>");
      if (end < 0) return fail(QStringLiteral("A processing instruction is not closed."));
      i = end + 2;
    } else if (startsWith(i, "</")) {
      const qsizetype end = find(i + 2, ">");
      if (end < 0) return fail(QStringLiteral("A tag is not closed."));
      // takeLast() needs an entry, so a surplus end tag has to be refused before it.
      if (declarations_.isEmpty()) return fail(QStringLiteral("An end tag has no start tag."));
      // The element's own declarations go out of scope with it.
      inScope_ -= declarations_.takeLast();
      i = end + 1;
    } else if (!startTag(i)) {
      return false;
    }
  }
  return true;
}

bool walk(const QByteArray& data, const XmlBounds::Limits& limits, bool decoded, QString* why,
          qint64* line) {
  Walk w(data, limits, decoded);
  if (w.run()) return true;
  // Both outputs are optional, and they are written only on failure.
  if (why) *why = w.why();
  if (line) *line = w.line();
  return false;
}

}  // namespace

bool XmlBounds::check(const QByteArray& data, QString* why, qint64* line) {
  return check(data, Limits{}, why, line);
}

bool XmlBounds::check(const QByteArray& data, const Limits& limits, QString* why, qint64* line) {
  // Raw bytes: the encoding they declare is checked.
  return walk(data, limits, false, why, line);
}

bool XmlBounds::checkText(QStringView text, QString* why, qint64* line) {
  return checkText(text, Limits{}, why, line);
}

// The UTF-8 copy is a temporary that lives until walk() returns, which is as long as Walk needs
// it. An encoding named in the text is ignored, since the text is already decoded; a NUL character
// is still refused.
bool XmlBounds::checkText(QStringView text, const Limits& limits, QString* why, qint64* line) {
  // The markup of the UTF-8 form is the markup of the text.
  return walk(text.toUtf8(), limits, true, why, line);
}

}  // namespace platform
