#include "HostileXml.h"

#include <ctime>

namespace testsupport {

namespace {

constexpr qsizetype kSize = 300 * 1024;

QByteArray open(const QByteArray& root, const QByteArray& attributes = QByteArray()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + attributes + ">";
}

// `before` + `level` opened and closed as many times as fit in kSize.
QByteArray deep(const QByteArray& head, const QByteArray& root, const QByteArray& openTag,
                const QByteArray& closeTag) {
  const qsizetype levels = (kSize - head.size()) / (openTag.size() + closeTag.size());
  QByteArray xml = head;
  xml.reserve(kSize + 64);
  for (qsizetype i = 0; i < levels; ++i) xml += openTag;
  for (qsizetype i = 0; i < levels; ++i) xml += closeTag;
  return xml + "</" + root + ">";
}

QByteArray utf16(const QByteArray& ascii) {
  QByteArray out("\xFF\xFE", 2);
  out.reserve(ascii.size() * 2 + 2);
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

QList<HostileXml> hostileXmlDocuments(const QByteArray& root, const QByteArray& inner) {
  QList<HostileXml> docs;
  const QByteArray head = open(root) + inner;

  // Nesting, with an undeclared prefix on the root only, on every element,
  // and with a declared one.
  docs.append({QStringLiteral("deep, undeclared prefix on the root"),
               deep(open("x:" + root) + inner, "x:" + root, "<a>", "</a>")});
  docs.append({QStringLiteral("deep, undeclared prefix on every element"),
               deep(head, root, "<p:a>", "</p:a>")});
  docs.append({QStringLiteral("deep, declared prefix"),
               deep(open(root, " xmlns:p=\"urn:p\"") + inner, root, "<p:a>", "</p:a>")});
  docs.append({QStringLiteral("deep, plain"), deep(head, root, "<a>", "</a>")});

  // Entities from a document type: one long entity referenced by the
  // thousand, and entities that expand into each other.
  {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ENTITY e \"" +
                     QByteArray(4000, 'x') + "\">]>\n<" + root + ">" + inner;
    while (xml.size() < kSize) xml += "<n>&e;&e;&e;&e;&e;&e;&e;&e;</n>";
    docs.append(
        {QStringLiteral("document type, one entity by the thousand"), xml + "</" + root + ">"});
  }
  {
    QByteArray dtd = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
      dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
      for (int k = 0; k < 10; ++k) dtd += "&l" + QByteArray::number(i - 1) + ";";
      dtd += "\">";
    }
    dtd += "]>";
    QByteArray xml = "<?xml version=\"1.0\"?>\n" + dtd + "\n<" + root + ">" + inner;
    while (xml.size() < kSize) xml += "<n>&l9;</n>";
    docs.append(
        {QStringLiteral("document type, entities within entities"), xml + "</" + root + ">"});
  }

  // Attributes by the thousand on one element, and namespace declarations
  // by the thousand in scope (a hundred on each of many levels).
  {
    QByteArray xml = open(root) + inner + "<e";
    for (int i = 0; xml.size() < kSize; ++i) xml += " a" + QByteArray::number(i) + "=\"1\"";
    docs.append({QStringLiteral("attributes by the thousand"), xml + "/></" + root + ">"});
  }
  {
    QByteArray xml = open(root) + inner;
    int levels = 0;
    for (int n = 0; xml.size() < kSize - 16 * 1024; ++levels) {
      xml += "<p:e";
      for (int k = 0; k < 100; ++k, ++n) xml += " xmlns:p" + QByteArray::number(n) + "=\"u\"";
      xml += " xmlns:p=\"u\">";
    }
    for (int i = 0; i < levels; ++i) xml += "<p:a/>";
    for (int i = 0; i < levels; ++i) xml += "</p:e>";
    docs.append(
        {QStringLiteral("namespace declarations by the thousand"), xml + "</" + root + ">"});
  }

  // A deep document in UTF-16, whose markup is no longer ASCII bytes.
  docs.append({QStringLiteral("deep, in UTF-16"),
               utf16(deep("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<" + root + ">" + inner,
                          root, "<a>", "</a>")
                         .left(kSize / 2))});
  return docs;
}

qint64 hostileXmlBudgetMs() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
  return 2000;
#else
  return 100;
#endif
}

qint64 processorMs(const std::function<void()>& fn) {
  timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  fn();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  return (qint64(b.tv_sec) - a.tv_sec) * 1000 + (qint64(b.tv_nsec) - a.tv_nsec) / 1000000;
}

}  // namespace testsupport
