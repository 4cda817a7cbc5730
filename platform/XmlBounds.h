#pragma once
// The bounds every reader of XML that comes from outside (a server's answer,
// a downloaded feed, a property list or skin description someone handed us)
// holds its document to before it reads it.
//
// Qt's readers take time that grows faster than the document in a few
// shapes: a tree of elements nested thousands deep (QDomDocument), an element
// with thousands of attributes (QXmlStreamReader compares each with all the
// ones before it), thousands of namespace declarations in scope (each name is
// looked up among all of them), and entities declared in a document type that
// expand into each other. A document of a few hundred kilobytes in one of
// those shapes keeps a reader busy for seconds or minutes.
//
// check() walks the bytes once, in time linear in their size, and refuses:
//   - a document type declaration with an internal subset (and with it
//     every declared entity); one that only names an outside definition,
//     as every property list does, declares nothing and passes, since no
//     reader here fetches outside definitions;
//   - elements nested deeper than maxDepth (the root lies at depth 1);
//   - more than maxAttributes attributes on one element;
//   - more than maxNamespaceDeclarations namespace declarations in scope;
//   - an encoding that does not keep ASCII as it is (UTF-16, UTF-32, a
//     declared encoding outside the ASCII-compatible ones), since the walk
//     reads the markup as ASCII bytes;
//   - markup it cannot follow (an unterminated tag, comment or section, an
//     end tag without its start, a '<' inside a tag).
// It does not judge whether the document is well-formed: the reader that
// follows does that, and for every document check() lets through, that
// reader's work is linear too. The walk finds tags the way any XML reader
// does (markup starts at '<' outside comments, sections and quoted attribute
// values), with or without namespace processing, so the depth and counts it
// sees are those the reader will see.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

class XmlBounds {
 public:
  struct Limits {
    int maxDepth = 256;
    int maxAttributes = 128;
    int maxNamespaceDeclarations = 64;
  };

  // Whether data lies within the limits. When not, *why says what is wrong
  // in a sentence a message can carry, and *line where (counted from 1).
  static bool check(const QByteArray& data, QString* why = nullptr, qint64* line = nullptr);
  static bool check(const QByteArray& data, const Limits& limits, QString* why = nullptr,
                    qint64* line = nullptr);

  // The same for text a reader takes already decoded (a QString): the
  // encoding its declaration names is not looked at, as the reader does not
  // look at it either.
  static bool checkText(QStringView text, QString* why = nullptr, qint64* line = nullptr);
  static bool checkText(QStringView text, const Limits& limits, QString* why = nullptr,
                        qint64* line = nullptr);
};

}  // namespace platform
