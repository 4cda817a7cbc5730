#pragma once
// The usage records' XML files: the machine description "head.xml" of a
// product folder and the daily counter files, plus the four lines that
// describe the machine.

#include <QByteArray>
#include <QString>

class QDomDocument;

class OVHPXMLHelper {
 public:
  // The deepest nesting of elements the helper reads, far above that of any
  // answer or file it deals with. A deeper document is refused unread: its
  // tree would take time that grows with the square of the depth to build
  // and a stack that grows with the depth to free.
  static constexpr int kMaxElementDepth = 256;

  // Whether data lies within the bounds every XML reader of the helper
  // holds a document to before it reads it (platform::XmlBounds, with
  // elements no deeper than kMaxElementDepth; the root lies at depth 1): no
  // document type or entity declarations, no element with attributes or
  // namespace declarations by the hundred, an encoding that keeps ASCII.
  // The walk takes time linear in the size and, for data it lets through,
  // so does the reader that follows. When not, *why says what is wrong and
  // *line where.
  static bool checkBounds(const QByteArray& data, QString* why = nullptr, qint64* line = nullptr);

  // QDomDocument::setContent (without namespace processing) for data within
  // those bounds; other data is refused like data that is not well-formed
  // (false, the reason and its line), and the document is left empty.
  static bool setBoundedContent(QDomDocument& document, const QByteArray& data,
                                QString* errorMessage = nullptr, int* errorLine = nullptr);
  // The reason given for a document nested deeper than kMaxElementDepth.
  static QString tooDeepMessage();

  // "yy.MM.dd": the day stamp that names the daily files (17.03.08.xml).
  static QString dayStampFormat();
  // Today's stamp in that format.
  static QString currentDayStamp();

  // Writes "head.xml" into the product folder unless it exists: root
  // "HeadInfo" (with the attribute version = xmlVersion unless that is
  // null), then "PID", "Version", "Client_sign" (the client id) and "System"
  // (Base64 of the four machine lines below, joined by "\n").
  static void createHeadXmlFile(const QString& productId, const QString& productVersion,
                                const QString& dataCollectPath, const QString& xmlVersion);
  // The path of today's counter file in the folder ("<stamp>.xml"), created
  // with an empty root "Data" (type="Number") when missing.
  static QString createCurrentDateXmlFile(const QString& dataFolder);

  // The system's version text (os-release's name, else the kernel's release).
  static QString getSystemVersion();
  // "PhysicalMemory Size = %.2f GB" (bytes / 2^30).
  static QString getPhysicalMemory();
  // "Hard Disk Size = %.2f GB": the size of the file system holding "/" / 10^9.
  static QString getHardDsikSize();
  // "Screen Resolution = %0.0f * %0.0f" of the primary screen; 0 * 0 when
  // the process has no screen (no GUI application or no screen at all).
  static QString getScreenResolution();

  // The value of "System": Base64 of the four lines above joined by "\n".
  static QString systemDescription();

  // Whether the text may stand in an XML 1.0 document as character data or
  // an attribute value: only XML characters (no control character other than
  // tab, line feed and carriage return, no lone surrogate, no U+FFFE/U+FFFF).
  static bool isXmlText(const QString& text);
  // Whether the text is an XML name without a colon (NCName: "key_1",
  // "a.b-c"; not "", "1abc", "a b", "<x>", "a:b") that QXmlStreamReader
  // takes as an element name, so that it can name an element of a document
  // that reads back.
  static bool isXmlName(const QString& text);
};
