// Common helpers of the helper program: versions, XML files, small files,
// application folders, the mixed-code decoder and the folder-name checker.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <ostream>

#include "OVHPComm.h"
#include "PropertyList.h"
#include "TestSupport.h"

// Readable texts in failure messages (internal: other test files may have their own).
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

bool writeBundle(const QString& folder, const QVariantMap& info) {
  return QDir().mkpath(folder + QStringLiteral("/resources")) &&
         platform::PropertyList::writeFile(folder + QStringLiteral("/resources/Info.plist"), info,
                                           platform::PropertyList::Format::Xml);
}

}  // namespace

TEST(CommVersion, ComparesPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"1.0", "1.0", 0},
      {"1.0.1", "1.0", 1},
      {"1.0", "1.0.1", -1},
      {"1.0b1", "1.0", -1},
      {"1.0", "1.0b1", 1},
      {"1.10", "1.9", 1},
      {"1.9", "1.10", -1},
      {"1.0a", "1.0b", -1},
      {"1.0b2", "1.0b10", -1},
      {"2", "10", -1},
      {"1.01", "1.1", 0},
      {"1.99999999999999999999999", "1.1", 1},  // beyond any integer type
      {"1.a", "1.1", -1},                       // a string against a number
      {"1.1", "1.a", 1},
      {"1..1", "1.1", -1},  // a period against a number
      {"", "", 0},
      {"", "1", -1},
      {"1", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(OVHPComm::compareVersion(QLatin1String(c.a), QLatin1String(c.b)), c.result);
  }
  EXPECT_EQ(OVHPComm::splitVersionString(QStringLiteral("1.10b2")),
            (QStringList{"1", ".", "10", "b", "2"}));
  EXPECT_EQ(OVHPComm::splitVersionString(QStringLiteral("1..rc")),
            (QStringList{"1", ".", ".", "rc"}));
  EXPECT_EQ(OVHPComm::typeOfCharacter(u'.'), 2);
  EXPECT_EQ(OVHPComm::typeOfCharacter(u'7'), 0);
  EXPECT_EQ(OVHPComm::typeOfCharacter(u'x'), 1);
}

TEST(CommBundle, ReadsApplicationFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString older = dir.filePath(QStringLiteral("Older"));
  const QString newer = dir.filePath(QStringLiteral("Newer"));
  ASSERT_TRUE(writeBundle(
      older, {{"CFBundleIdentifier", "com.zadovizo.razodev"}, {"CFBundleVersion", "1.2.9"}}));
  ASSERT_TRUE(writeBundle(
      newer, {{"CFBundleIdentifier", "com.zadovizo.razodev"}, {"CFBundleVersion", "1.2.10"}}));
  EXPECT_EQ(OVHPComm::getBundleIDByBundlePath(older), "com.zadovizo.razodev");
  EXPECT_EQ(OVHPComm::getVersionByBundlePath(newer), "1.2.10");
  EXPECT_EQ(OVHPComm::compareVersionWithPath(older, newer), -1);
  EXPECT_EQ(OVHPComm::compareVersionWithPath(newer, older), 1);
  EXPECT_TRUE(OVHPComm::getBundleIDByBundlePath(dir.filePath(QStringLiteral("gone"))).isNull());
  EXPECT_TRUE(OVHPComm::getVersionByBundlePath(dir.path()).isNull());
  EXPECT_TRUE(OVHPComm::getBundleIDByBundlePath(QString()).isNull());

  // The first application folder (or ".app" entry) in name order.
  EXPECT_EQ(OVHPComm::appPath(dir.path()), newer);
  ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("A.app")), "x"));
  EXPECT_EQ(OVHPComm::appPath(dir.path()), dir.filePath(QStringLiteral("A.app")));
  QTemporaryDir empty;
  ASSERT_TRUE(testsupport::writeFile(empty.filePath(QStringLiteral("readme.txt")), "x"));
  EXPECT_TRUE(OVHPComm::appPath(empty.path()).isNull());
}

TEST(CommXml, SavedDocumentsReadBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDomDocument doc = OVHPComm::createXMLDocument(QStringLiteral("Root"));
  QDomElement child = doc.createElement(QStringLiteral("Item"));
  child.setAttribute(QStringLiteral("name"), QStringLiteral("é & <x>"));
  child.appendChild(doc.createTextNode(QStringLiteral("42")));
  doc.documentElement().appendChild(child);

  const QString path = dir.filePath(QStringLiteral("head.xml"));
  ASSERT_TRUE(OVHPComm::saveXMLFile(path, doc));
  const QByteArray text = testsupport::readFile(path);
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << text.data();
  EXPECT_TRUE(text.contains("\n    <Item ")) << text.data();  // pretty-printed

  const auto loaded = OVHPComm::loadXMLDocument(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->documentElement().tagName(), "Root");
  const QDomElement item = loaded->documentElement().firstChildElement(QStringLiteral("Item"));
  EXPECT_EQ(item.attribute(QStringLiteral("name")), QString::fromUtf8("é & <x>"));
  EXPECT_EQ(item.text(), "42");
}

TEST(CommXml, UnreadableFilesGiveNoDocument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"empty.xml", QByteArray()},
      {"broken.xml", "<a><b></a>"},
      {"cut.xml", "<?xml version=\"1.0\"?>\n<Root><Item>4"},
      {"binary.xml", QByteArray("\x00\x01\xff\xfe", 4)},
      {"text.xml", "just words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QLatin1String(c.name));
    ASSERT_TRUE(testsupport::writeFile(path, c.content));
    EXPECT_FALSE(OVHPComm::loadXMLDocument(path).has_value());
  }
  EXPECT_FALSE(OVHPComm::loadXMLDocument(dir.filePath(QStringLiteral("missing.xml"))).has_value());
  EXPECT_FALSE(OVHPComm::loadXMLDocument(dir.path()).has_value());
}

TEST(CommXml, SavingReplacesWholeOrNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("data.xml"));
  ASSERT_TRUE(testsupport::writeFile(path, "<Old/>"));

  // No document: nothing written, the old file stays.
  EXPECT_FALSE(OVHPComm::saveXMLFile(path, QDomDocument()));
  EXPECT_EQ(testsupport::readFile(path), "<Old/>");
  // A folder that is not there.
  EXPECT_FALSE(OVHPComm::saveXMLFile(dir.filePath(QStringLiteral("no/such/data.xml")),
                                     OVHPComm::createXMLDocument(QStringLiteral("New"))));

  ASSERT_TRUE(OVHPComm::saveXMLFile(path, OVHPComm::createXMLDocument(QStringLiteral("New"))));
  const auto loaded = OVHPComm::loadXMLDocument(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->documentElement().tagName(), "New");
  // Nothing left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.xml"});
}

TEST(CommXml, ClearsChildrenAndDescribesTrees) {
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(QByteArray("<r a=\"1\" b=\"two\"><c/><d>t</d></r>")));
  QDomElement root = doc.documentElement();
  const QString text = OVHPComm::walkNodeTree(root);
  EXPECT_TRUE(text.contains(QStringLiteral("node:\nname: r\nvalue: \nattributes:\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\tatt[0] name: a value: 1\n")) ||
              text.contains(QStringLiteral("\tatt[1] name: a value: 1\n")))
      << text.toStdString();
  // Children before their parent.
  EXPECT_LT(text.indexOf(QStringLiteral("name: c\n")), text.indexOf(QStringLiteral("name: r\n")));
  EXPECT_LT(text.indexOf(QStringLiteral("value: t\n")), text.indexOf(QStringLiteral("name: d\n")));

  OVHPComm::clearAllChildNode(root);
  EXPECT_FALSE(root.hasChildNodes());
  EXPECT_EQ(root.attribute(QStringLiteral("b")), "two");
}

TEST(CommFiles, AppendsLinesToExistingFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("log.txt"));
  // appendStringToFile never creates.
  EXPECT_FALSE(OVHPComm::appendStringToFile(path, QStringLiteral("a")));
  EXPECT_FALSE(QFileInfo::exists(path));
  ASSERT_TRUE(testsupport::writeFile(path, QByteArray()));
  EXPECT_TRUE(OVHPComm::appendStringToFile(path, QStringLiteral("first")));
  EXPECT_TRUE(OVHPComm::appendStringToFile(path, QString::fromUtf8("zweité")));
  EXPECT_EQ(testsupport::readFile(path), QByteArray("first\nzweit\xc3\xa9"));

  // saveDataToTxtFile creates when missing, then appends alike.
  const QString other = dir.filePath(QStringLiteral("new.txt"));
  EXPECT_TRUE(OVHPComm::saveDataToTxtFile(other, QStringLiteral("one")));
  EXPECT_TRUE(OVHPComm::saveDataToTxtFile(other, QStringLiteral("two")));
  EXPECT_EQ(testsupport::readFile(other), "one\ntwo");
  EXPECT_FALSE(OVHPComm::saveDataToTxtFile(dir.filePath(QStringLiteral("x.txt")), QString()));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.txt"))));
  EXPECT_FALSE(
      OVHPComm::saveDataToTxtFile(dir.filePath(QStringLiteral("no/x.txt")), QStringLiteral("a")));
}

TEST(CommFiles, FoldersSizesAndDeletion) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString nested = dir.filePath(QStringLiteral("a/b/c"));
  EXPECT_TRUE(OVHPComm::MakeSureFolderExist(nested));
  EXPECT_TRUE(QFileInfo(nested).isDir());
  EXPECT_TRUE(OVHPComm::MakeSureFolderExist(nested));
  EXPECT_FALSE(OVHPComm::MakeSureFolderExist(QString()));
  EXPECT_FALSE(OVHPComm::MakeSureFolderExist(QStringLiteral("")));
  const QString file = dir.filePath(QStringLiteral("file"));
  ASSERT_TRUE(testsupport::writeFile(file, "12345"));
  EXPECT_FALSE(OVHPComm::MakeSureFolderExist(file));
  EXPECT_FALSE(OVHPComm::MakeSureFolderExist(file + QStringLiteral("/below")));

  EXPECT_EQ(OVHPComm::getFileSize(file), 5);
  EXPECT_EQ(OVHPComm::getFileSize(dir.filePath(QStringLiteral("missing"))), 0);

  OVHPComm::deleteFile(file);
  EXPECT_FALSE(QFileInfo::exists(file));
  OVHPComm::deleteFile(file);  // already gone: nothing happens
  // A folder with something in it is not taken.
  OVHPComm::deleteFile(dir.filePath(QStringLiteral("a")));
  EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST(CommMisc, DatesAndIdentifiers) {
  const QString before = QDate::currentDate().toString(QStringLiteral("yy.MM.dd"));
  const QString stamp = OVHPComm::setCurrentDateFormat(QStringLiteral("yy.MM.dd"));
  const QString after = QDate::currentDate().toString(QStringLiteral("yy.MM.dd"));
  EXPECT_TRUE(stamp == before || stamp == after) << stamp.toStdString();
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{2}$")).match(stamp).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$"))
                  .match(OVHPComm::setCurrentDateFormat(QStringLiteral("yyyyMMddHHmmss")))
                  .hasMatch());

  const QString a = OVHPComm::createGUID();
  const QString b = OVHPComm::createGUID();
  EXPECT_NE(a, b);
  EXPECT_FALSE(QUuid::fromString(a).isNull());
  EXPECT_EQ(a, a.toUpper());
  EXPECT_EQ(OVHPComm::logID(), OVHPComm::logID());
  EXPECT_FALSE(QUuid::fromString(OVHPComm::logID()).isNull());
}

TEST(CommMixCode, DecodesInterleavedText) {
  const QString key = QStringLiteral("KEY");
  struct Case {
    const char* coded;
    const char* decoded;
  } cases[] = {
      {"hKeElYlo", "hello"},  // the key interleaved with "hel", then "lo"
      {"hKeXlYlo", "hlllo"},  // "X" is not the key letter: position j + L is taken
      {"aKbEcY", "abc"},      // exactly 2L: the text is the interleaved letters
      {"aKbE", ""},           // shorter than 2L: no text at all
      {"aK", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coded);
    const QString out = OVHPComm::decodeMIXcode(QLatin1String(c.coded), key);
    EXPECT_FALSE(out.isNull());
    EXPECT_EQ(out, QLatin1String(c.decoded));
  }
  // At most 255 characters.
  const QString longText = QStringLiteral("aKbEcY") + QString(400, u'z');
  EXPECT_EQ(OVHPComm::decodeMIXcode(longText, key).size(), 255);
  EXPECT_TRUE(OVHPComm::decodeMIXcode(QString(), key).isNull());
}

TEST(CommMixCode, ShortTextNeverReadsPastItsEnd) {
  // Every length below 2L of a text that matches the key as far as it goes:
  // each must decode to nothing (read past the end, it would not).
  const QString key = QStringLiteral("0123456789");
  const QString full = QStringLiteral("a0b1c2d3e4f5g6h7i8j9");
  for (int n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(OVHPComm::decodeMIXcode(full.left(n), key), "");
  }
  EXPECT_EQ(OVHPComm::decodeMIXcode(full, key), "abcdefghij");
}

TEST(CommNames, SafePathComponents) {
  struct Case {
    QString text;
    bool safe;
  } cases[] = {
      {QStringLiteral("3571"), true},
      {QStringLiteral("1.0.0.1"), true},
      {QStringLiteral("Usage Count"), true},
      {QString::fromUtf8("Zähler"), true},
      {QStringLiteral("..."), true},
      {QStringLiteral(".hidden"), true},
      {QString(), false},
      {QStringLiteral(""), false},
      {QStringLiteral("."), false},
      {QStringLiteral(".."), false},
      {QStringLiteral("a/b"), false},
      {QStringLiteral("/"), false},
      {QStringLiteral("../etc"), false},
      {QStringLiteral("a\nb"), false},
      {QStringLiteral("tab\t"), false},
      {QString(QChar(0)) + QStringLiteral("x"), false},
      {QStringLiteral("del\x7f"), false},
      {QString(QChar(0x1f)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(OVHPComm::isSafePathComponent(c.text), c.safe);
  }
}
