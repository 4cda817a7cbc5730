// The bounds every reader of outside XML checks first: hostile documents
// are refused in time linear in their size, documents within the bounds
// pass whatever markup they use, and the refusal says what and where.

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QXmlStreamReader>

#include "HostileXml.h"
#include "XmlBounds.h"

using platform::XmlBounds;

namespace {

// Builds all the openings and then all the closings, so nested(2) is "<a><a></a></a>". The pair
// "<a></a>" then occurs exactly once, at the innermost level, which is what lets the tables below
// use replace() to add one self-closing level.
QByteArray nested(int depth, const QByteArray& open = "<a>", const QByteArray& close = "</a>") {
  QByteArray xml;
  for (int i = 0; i < depth; ++i) xml += open;
  for (int i = 0; i < depth; ++i) xml += close;
  return xml;
}

// Numbers the names because a repeated attribute name is not well-formed: withAttributes(2) gives
// <r a0="v" a1="v"/>. Callers cut off the first two bytes, "<r", and sometimes the last two, "/>",
// to splice the attributes into other tags, so both ends must keep that length.
QByteArray withAttributes(int count, const QByteArray& name = "a") {
  QByteArray xml = "<r";
  for (int i = 0; i < count; ++i) xml += " " + name + QByteArray::number(i) + "=\"v\"";
  return xml + "/>";
}

// The deepest nesting QXmlStreamReader finds, with namespace processing off
// as QDomDocument reads by default.
int readerDepth(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  reader.setNamespaceProcessing(false);
  int depth = 0, deepest = 0;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    // The depth is raised before the comparison, so the root counts as level 1. A self-closing
    // element also produces an EndElement token, so the count comes back down for it as well.
    if (token == QXmlStreamReader::StartElement) deepest = std::max(deepest, ++depth);
    if (token == QXmlStreamReader::EndElement) --depth;
  }
  // A document the reader rejects yields -1, which no real depth can equal, instead of the depth
  // reached before the error.
  return reader.hasError() ? -1 : deepest;
}

}  // namespace

TEST(XmlBounds, HostileDocumentsAreRefusedInLinearTime) {
  for (const auto& doc : testsupport::hostileXmlDocuments("plist", "<dict/>")) {
    SCOPED_TRACE(doc.label.toStdString());
    // Starts as true so that the expectation below fails unless check() really ran and returned
    // false.
    bool passed = true;
    QString why;
    const qint64 ms = testsupport::processorMs([&] { passed = XmlBounds::check(doc.data, &why); });
    EXPECT_FALSE(passed);
    EXPECT_FALSE(why.isEmpty());
    // The check gets a quarter of the whole budget for a hostile document, measured in processor
    // time so that other load on the machine counts less.
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs() / 4);
  }
}

TEST(XmlBounds, DocumentsWithinTheBoundsPass) {
  // The cases at a bound show that the bounds are inclusive. nested(255) with its innermost pair
  // replaced by "<a><a/></a>" again reaches 256 levels, and the namespace case declares 40
  // prefixes on the outer element and 24 on the inner one, 64 in scope together.
  const struct {
    const char* label;
    QByteArray xml;
  } cases[] = {
      {"at the depth bound", nested(256)},
      {"at the depth bound, self-closing innermost", nested(255).replace("<a></a>", "<a><a/></a>")},
      {"prefixes, declared and not", "<x:r xmlns:y=\"u\"><y:a><z:b/></y:a></x:r>"},
      {"markup inside comments, sections, instructions and values",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- <a><a><a> -->\n"
       "<r t=\"1 > 0\" u='\"<'><?pi <a><a> ?><![CDATA[<a><a></b>]]></r>"},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>"},
      {"an ASCII-keeping encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>"},
      {"windows encoding", "<?xml version='1.0' encoding = 'windows-1252' ?><r/>"},
      {"at the attribute bound", withAttributes(128)},
      {"at the namespace bound", "<a" + withAttributes(40, "xmlns:p").mid(2).chopped(2) + "><b" +
                                     withAttributes(24, "xmlns:q").mid(2).chopped(2) + "/></a>"},
      {"spaces around the equals sign", "<r a = \"1\"\n b\t=\t'2'/>"},
      {"a property list's document type",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
       "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"/>"},
      {"a bare document type", "<!DOCTYPE r><r/>"},
      {"a document type naming its definition with '[' and '>'",
       "<!DOCTYPE r SYSTEM 'a[>b'\n><r/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QString why;
    EXPECT_TRUE(XmlBounds::check(c.xml, &why)) << why.toStdString();
  }
  // The standard reader counts the same 256 levels for this document, so the depth in the check
  // means the same as the depth a reader meets.
  EXPECT_EQ(readerDepth(nested(256)), 256);
}

TEST(XmlBounds, EachBoundAndUnreadableMarkupIsRefused) {
  // Most of the bound cases go just one step past a passing case above: 257 levels, 129
  // attributes, 40 + 25 = 65 namespace declarations. The default namespace case repeats the same
  // declaration on 65 nested elements, so redeclaring a name counts each time.
  const struct {
    const char* label;
    // The two cases holding zero bytes pass an explicit length, 10 and 8, because a QByteArray
    // made from a plain literal would end at the first zero byte.
    QByteArray xml;
    const char* says;
  } cases[] = {
      {"one level too deep", nested(257), "deeper than 256"},
      {"one level too deep, self-closing", nested(256).replace("<a></a>", "<a><a/></a>"),
       "deeper than 256"},
      {"one attribute too many", withAttributes(129), "more than 128 attributes"},
      {"one namespace declaration too many in scope",
       "<a" + withAttributes(40, "xmlns:p").mid(2).chopped(2) + "><b" +
           withAttributes(25, "xmlns:q").mid(2).chopped(2) + "/></a>",
       "namespace declarations"},
      {"default namespace declarations count", nested(65, "<a xmlns=\"u\">"), "namespace"},
      {"an empty internal subset", "<!DOCTYPE r []><r/>", "document type"},
      {"an internal subset after a definition's name holding '>'",
       "<!DOCTYPE r SYSTEM \"x>\" [<!ENTITY e \"e\">]><r>&e;</r>", "document type"},
      {"a lower-case document type", "<!doctype r><r/>", "document type"},
      {"a document type after the root", "<r/><!DOCTYPE r>", "out of place"},
      {"a second document type", "<!DOCTYPE r><!DOCTYPE r><r/>", "out of place"},
      {"an unterminated document type", "<!DOCTYPE r SYSTEM \"x><r/>", "not closed"},
      {"a document type after a comment", "<!-- x --><!DOCTYPE r [<!ENTITY e \"e\">]><r>&e;</r>",
       "document type"},
      {"declared UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "UTF-16"},
      {"declared EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><r/>", "IBM037"},
      {"UTF-16 byte order mark", QByteArray("\xFE\xFF\0<\0r\0/\0>", 10), "UTF-16"},
      {"NUL bytes", QByteArray("<\0r\0/\0>\0", 8), "NUL"},
      {"unterminated comment", "<r><!-- </r>", "comment"},
      {"unterminated value", "<r a=\"1/></r>", "value"},
      {"unterminated tag", "<r><a", "not closed"},
      {"a '<' inside a tag", "<r <a>></r>", "'<'"},
      {"an end tag without a start", "</r><r>", "end tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QString why;
    EXPECT_FALSE(XmlBounds::check(c.xml, &why));
    // The fragment must appear in the message, so a document refused for some other reason than
    // the one its case is about still fails the test.
    EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
  }
}

TEST(XmlBounds, TheRefusalNamesTheLine) {
  // The line breaks here sit inside a comment and inside an attribute value as well as between
  // tags. If the check skipped over either without counting, the line reported below would come
  // out too small. The self-closing v is level 2 only until it ends, so the first <a> is level 2
  // again.
  QByteArray xml = "<r>\n<!-- one\ntwo -->\n<v a='x\ny'/>\n";
  xml += nested(300, "<a>\n", "</a>");
  xml += "</r>";
  QString why;
  qint64 line = 0;
  ASSERT_FALSE(XmlBounds::check(xml, &why, &line));
  // <r> is level 1 on line 1, the first <a> line 6; level 257 is <a> number
  // 256, on line 6 + 255.
  EXPECT_EQ(line, 261);

  XmlBounds::Limits tight;
  // Only the depth is tightened. The first document has two levels and passes, the second has
  // three and is refused, so limits given by the caller replace the default of 256.
  tight.maxDepth = 2;
  EXPECT_TRUE(XmlBounds::check("<r><a/></r>", tight));
  EXPECT_FALSE(XmlBounds::check("<r><a><b/></a></r>", tight));
}

// A document type that only names an outside definition declares no
// entity: the reader expands none of the references an attacker writes, and
// takes them in linear time.
TEST(XmlBounds, AnOutsideDefinitionOpensNoRoad) {
  QByteArray xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist><string a=\"&e;\">";
  while (xml.size() < 300 * 1024) xml += "&e;&e;&e;&e;";
  // The loop adds four references of three bytes each per round until about 300 KB, which makes a
  // little over 100000 references inside the string element, besides the one in its attribute.
  xml += "</string></plist>";
  QString why;
  ASSERT_TRUE(XmlBounds::check(xml, &why)) << why.toStdString();

  qint64 textLength = 0, attributeLength = 0, references = 0;
  // Set to true so that the test cannot pass on a reader run that never reached its end and stored
  // its result.
  bool error = true;
  const qint64 ms = testsupport::processorMs([&] {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
      // Character data and unresolved references are counted apart: an expanded reference would
      // show up as text, while an unexpanded one arrives as an EntityReference token.
      const auto token = reader.readNext();
      if (token == QXmlStreamReader::Characters) textLength += reader.text().size();
      if (token == QXmlStreamReader::EntityReference) ++references;
      if (token == QXmlStreamReader::StartElement)
        attributeLength += reader.attributes().value(QLatin1String("a")).size();
    }
    error = reader.hasError();
  });
  EXPECT_FALSE(error);
  EXPECT_EQ(textLength, 0);
  EXPECT_LE(attributeLength, 3);  // at most "&e;" as written
  // Proves that the reader went through the references one by one; without it, a reader that
  // stopped early could also report no text and a short time.
  EXPECT_GT(references, 70000);
  EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
}

// Text a reader takes decoded is held to the same bounds, whatever encoding
// its declaration names.
TEST(XmlBounds, DecodedTextIsHeldToTheSameBounds) {
  for (const auto& doc : testsupport::hostileXmlDocuments("plist", "<dict/>")) {
    SCOPED_TRACE(doc.label.toStdString());
    // The documents come as bytes, so they are decoded here first. A leading FF FE is the
    // little-endian UTF-16 byte order mark; everything else is taken as UTF-8.
    QStringDecoder decode(doc.data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16
                                                          : QStringDecoder::Utf8);
    const QString text = decode(doc.data);
    // A decoding error would mean that checkText() sees other text than the document was built to
    // hold.
    ASSERT_FALSE(decode.hasError());
    bool passed = true;
    QString why;
    const qint64 ms = testsupport::processorMs([&] { passed = XmlBounds::checkText(text, &why); });
    EXPECT_FALSE(passed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs() / 4);
  }

  const QString declaredUtf16 =
      QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9</r>");
  // The declaration names an encoding for bytes, and this text is already decoded, so checkText()
  // lets it pass. The same declaration on UTF-8 bytes is refused by check().
  EXPECT_TRUE(XmlBounds::checkText(declaredUtf16));
  EXPECT_FALSE(XmlBounds::check(declaredUtf16.toUtf8()));
  QString why;
  qint64 line = 0;
  EXPECT_FALSE(XmlBounds::checkText(
      QString::fromUtf8("<r>\n\u00e9\n<a" + withAttributes(129).mid(2) + "</r>"), &why, &line));
  EXPECT_TRUE(why.contains(QLatin1String("more than 128 attributes"))) << why.toStdString();
  EXPECT_EQ(line, 3);
}
