// Usage records of the client products: day files of counters in both
// layouts, custom strings, "head.xml", the autosave queue and the folders.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "FileReplacementCounter.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPFileToSave.h"
#include "OVHPNewDataRecord.h"
#include "OVHPOldDataRecord.h"
#include "OVHPProductInfoManager.h"
#include "OVHPXMLHelper.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace {

// Both are default arguments of the path helpers below and become two nested folder levels, so a
// day file of these tests lies under "3571/2.1.0".
const QString kPid = QStringLiteral("3571");
const QString kVersion = QStringLiteral("2.1.0");

// Seven March 2024 gives "24.03.07". The tests build the expected names of day files, custom text
// files and zip files from this same string.
QString today() { return QDate::currentDate().toString(QStringLiteral("yy.MM.dd")); }

// Parses like a strict reader would; the document or a null one.
QDomDocument parseStrictly(const QByteArray& bytes, QString* error = nullptr) {
  // The bytes pass two parsers. The stream reader goes first and must reach the end without an
  // error; atEnd() also turns true on an error, so the loop stops on malformed input. Empty input
  // counts as an error too, since the document ends too early. Only then is the DOM built.
  QXmlStreamReader reader(bytes);
  while (!reader.atEnd()) reader.readNext();
  if (reader.hasError()) {
    if (error) *error = reader.errorString();
    return {};
  }
  QDomDocument doc;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // Qt 6.5 brought an overload that returns a result object testable as a bool. Both branches
  // leave namespace processing off, so tag names stay exactly as written whichever one is
  // compiled.
  const QDomDocument::ParseResult parsed =
      doc.setContent(bytes, QDomDocument::ParseOption::Default);
  if (!parsed) {
    if (error) *error = parsed.errorMessage;
    return {};
  }
#else
  QString message;
  if (!doc.setContent(bytes, &message)) {
    if (error) *error = message;
    return {};
  }
#endif
  return doc;
}

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. On
// failure the caller gets a null document, whose outline is an empty string, so a following
// comparison with a real outline fails as well.
QDomDocument readDocument(const QString& path) {
  QString error;
  QDomDocument doc = parseStrictly(testsupport::readFile(path), &error);
  EXPECT_FALSE(doc.isNull()) << qPrintable(path) << ": " << qPrintable(error);
  return doc;
}

// "Tag{a=1,b=2}=text" for a leaf, "Tag{..}[child child]" for an element with
// element children: the shape of a day file in one line.
QString outline(const QDomElement& e) {
  // Works by recursion. `<Target type="automatical" name="Format"><Param
  // name="mp4">2</Param></Target>` becomes
  // "Target{name=Format,type=automatical}[Param{name=mp4}=2]". Attributes other than name and type
  // are not printed, though the braces still appear for them. A fixed order is needed because the
  // attribute map promises none.
  QString s = e.tagName();
  const QDomNamedNodeMap attrs = e.attributes();
  if (!attrs.isEmpty()) {
    QStringList parts;
    // Attributes in a fixed order: name first, then type.
    for (const QString& key : {QStringLiteral("name"), QStringLiteral("type")})
      if (e.hasAttribute(key)) parts << key + QLatin1Char('=') + e.attribute(key);
    s += QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
  }
  // An element without child elements is a leaf: its text follows "=", and an empty leaf is just
  // its tag. Once there is a child element, text beside it is left out of the outline.
  if (e.firstChildElement().isNull()) {
    if (!e.text().isEmpty()) s += QLatin1Char('=') + e.text();
    return s;
  }
  QStringList children;
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
    children << outline(c);
  return s + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// Every file and folder below the folder, relative, with each file's bytes.
QStringList tree(const QString& folder) {
  // Two snapshots compare equal only if names, kinds and contents all match. A folder ends in "/",
  // a file is "path:bytes", so a file changed in place shows up just like a new one. Hidden
  // entries are included, and the final sort is needed because the iterator gives no fixed order.
  QStringList list;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(folder).relativeFilePath(path);
    list << (it.fileInfo().isDir()
                 ? rel + QLatin1Char('/')
                 : rel + QLatin1Char(':') + QString::fromUtf8(testsupport::readFile(path)));
  }
  list.sort();
  return list;
}

// Events inotify sees on a few folders (opens, reads, writes, creations…).
class FolderActivity {
 public:
  // Inotify does not look into subfolders, so a caller has to name each folder it wants watched. A
  // watch on a folder also reports events on the files directly in it. The folders must exist by
  // the time the object is made.
  explicit FolderActivity(const QStringList& folders) {
    // Without IN_NONBLOCK the read in take() would wait for the next event once the pending ones
    // are used up, and a test that expects no events would hang.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const QString& f : folders)
      ::inotify_add_watch(fd_, QFile::encodeName(f).constData(),
                          IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                              IN_MOVED_FROM | IN_ATTRIB | IN_CLOSE_WRITE);
  }
  ~FolderActivity() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool isValid() const { return fd_ >= 0; }
  // Events since the last call.
  int take() {
    int events = 0;
    // The kernel fills the buffer with event structures that are read in place through a cast, so
    // the buffer needs their alignment.
    alignas(inotify_event) char buf[8192];
    for (;;) {
      // Reads until nothing is pending: the non-blocking descriptor then returns -1 and the loop
      // ends. One read can carry several events, hence the inner loop.
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
        ++events;
        // Events have no fixed size: a header is followed by len bytes holding the padded file
        // name, with len 0 when there is no name. A read returns whole events, so the offset lands
        // exactly on n after the last one.
        off += ssize_t(sizeof(inotify_event) + ev->len);
      }
    }
    return events;
  }

 private:
  int fd_ = -1;
};

// Points the record code at a temporary folder for each test. Both layouts and the tests share one
// process-wide queue and one set of user defaults, so whatever a test leaves in either would be
// seen by the next unless it is reset here.
class UsageRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // The shared queue is emptied before the defaults change, so entries from earlier tests cannot
    // turn up in this test's entry counts.
    queue().forceSaveAndRelease();
    dataPath_ = tmp_.path() + QStringLiteral("/Data");
    room_ = dataPath_ + QStringLiteral("/Room");
    lastRoom_ = dataPath_ + QStringLiteral("/RoomSwap");
    QDir().mkpath(room_);
    QDir().mkpath(lastRoom_);
    // These keys steer the code under test into the temporary folder: the current room takes new
    // records, the last room holds the ones listed for upload. The participation key is removed,
    // not set to true, so the tests also run on its default, under which counts are recorded.
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(dataPath_, QStringLiteral("DataCollectPath"));
    defaults.setString(room_, QStringLiteral("CurrentDataRoom"));
    defaults.setString(lastRoom_, QStringLiteral("DataLastRoom"));
    defaults.removeObjectForKey(QStringLiteral("OVHPParticipatePlan"));
  }
  // Runs before tmp_ is destroyed and its folder deleted, so entries still queued are written
  // while their folders exist.
  void TearDown() override { queue().forceSaveAndRelease(); }

  static OVHPDataAutoSaveQueue& queue() { return OVHPDataAutoSaveQueue::share(); }
  static OVHPNewDataRecord& fresh() { return OVHPNewDataRecord::share(); }
  static OVHPOldDataRecord& old() { return OVHPOldDataRecord::share(); }

  QString productFolder(const QString& pid = kPid, const QString& ver = kVersion) const {
    return room_ + QLatin1Char('/') + pid + QLatin1Char('/') + ver;
  }
  // The full layout is "Room/3571/2.1.0/data/24.03.07.xml": one counter file per product, version
  // and day, used by the old and the new layout alike.
  QString dayFile(const QString& pid = kPid, const QString& ver = kVersion) const {
    return productFolder(pid, ver) + QStringLiteral("/data/") + today() + QStringLiteral(".xml");
  }
  // Custom strings get one folder per target with one text file per day in it, as in
  // "custom/Feedback/24.03.07.txt".
  QString customFile(const QString& target, const QString& pid = kPid,
                     const QString& ver = kVersion) const {
    return productFolder(pid, ver) + QStringLiteral("/custom/") + target + QLatin1Char('/') +
           today() + QStringLiteral(".txt");
  }
  QString dayOutline(const QString& pid = kPid, const QString& ver = kVersion) const {
    return outline(readDocument(dayFile(pid, ver)).documentElement());
  }
  // Puts a day file on disk as if an earlier run had written it.
  void writeDayFile(const QByteArray& xml) const {
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(testsupport::writeFile(dayFile(), xml));
  }

  QTemporaryDir tmp_;
  QString dataPath_;
  QString room_;
  QString lastRoom_;
};

// --- counting ---------------------------------------------------------------

TEST_F(UsageRecordsTest, TwoCountsOfAKeyAreOneQueuedDocumentReadingTwo) {
  struct Case {
    const char* name;
    std::function<void()> count;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"new common", [] { fresh().doCommIncrease(kPid, kVersion, "Convert", "Start"); },
       "Data{type=Number}[Target{name=Convert,type=predefine}[Param{name=Start}=2]]"},
      {"new auto-created", [] { fresh().doAutoCreatedIncrease(kPid, kVersion, "Format", "mp4"); },
       "Data{type=Number}[Target{name=Format,type=automatical}[Param{name=mp4}=2]]"},
      {"old common", [] { old().doCommIncrease(kPid, kVersion, "", "Start"); },
       "Data{type=Number}[Target[Start=2]]"},
      {"old auto-created", [] { old().doAutoCreatedIncrease(kPid, kVersion, "Format", "mp4"); },
       "Data{type=Number}[Target{name=Format}[mp4=2]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has to start from nothing. Removing the file is half of that; the other half is
    // the write pass at the end of the previous case, since a document still queued would be
    // counted on without looking at the disk.
    QFile::remove(dayFile());
    c.count();
    c.count();
    const auto entries = queue().dataSaveList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first()->filePath(), dayFile());
    // Type 2 entries carry an XML document, type 1 entries carry text.
    EXPECT_EQ(entries.first()->fileType(), 2);
    queue().dataAutoSave();
    EXPECT_TRUE(queue().dataSaveList().isEmpty());
    EXPECT_EQ(dayOutline(), QString::fromLatin1(c.expected));
  }
}

TEST_F(UsageRecordsTest, CountsGoOnFromTheFileAfterAWritePass) {
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  // The pass writes a count of 1 and empties the queue. That empty queue is what makes the next
  // count go back to the file and find 41 there.
  queue().dataAutoSave();
  // The next event after a pass reads the file: an edit made meanwhile is seen.
  writeDayFile(
      "<Data type=\"Number\"><Target name=\"Convert\" type=\"predefine\">"
      "<Param name=\"Start\">41</Param></Target></Data>");
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  // Within a period the queued document is the truth: the file is not read again.
  writeDayFile("<Data type=\"Number\"/>");
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  // The counts ran 41, 42, 43 in the queued document, and the pass replaces the bare Data element
  // on disk with it. Had the third count read the file again, the result would be 1.
  queue().dataAutoSave();
  EXPECT_EQ(dayOutline(),
            "Data{type=Number}[Target{name=Convert,type=predefine}[Param{name=Start}=43]]");
}

TEST_F(UsageRecordsTest, CountsReadFromTextAsTheLeadingInteger) {
  // Each pair is the stored text and the text after one more count. Leading blanks are skipped and
  // reading stops at the first non-digit, so " 12abc" is 12 and becomes 13. Text without a number
  // counts as 0. A value beyond the 32-bit range is held at 2147483647, and counting on from there
  // stays at that value instead of wrapping to a negative one.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"7", "8"},
      {" 12abc", "13"},
      {"", "1"},
      {"x", "1"},
      {"-3", "-2"},
      {"2147483647", "2147483647"},
      {"99999999999", "2147483647"},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    writeDayFile(QByteArray("<Data type=\"Number\"><Target><Start>") + stored +
                 "</Start></Target></Data>");
    old().doCommIncrease(kPid, kVersion, "", "Start");
    // The pass also empties the queue, without which the next row's stored text would never be
    // read.
    queue().dataAutoSave();
    EXPECT_EQ(dayOutline(), QStringLiteral("Data{type=Number}[Target[Start=%1]]").arg(expected));
  }
}

TEST_F(UsageRecordsTest, NewLayoutPutsCommonTargetsFirstAndAutoCreatedLast) {
  writeDayFile(
      "<Data type=\"Number\">"
      "<Target name=\"Format\" type=\"automatical\"><Param name=\"mp4\">3</Param></Target>"
      "</Data>");
  // A new predefined target goes to the very front and a new automatical one to the end. Convert
  // is put before the stored Format, Size after it, and the predefined Format then lands in front
  // of Convert. The last call finds the stored automatical Format and takes it from 3 to 4,
  // because a target is matched by name and type together.
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  fresh().doAutoCreatedIncrease(kPid, kVersion, "Size", "720p");
  // A common counter of the same name as an auto-created target is its own target.
  fresh().doCommIncrease(kPid, kVersion, "Format", "mp4");
  fresh().doAutoCreatedIncrease(kPid, kVersion, "Format", "mp4");
  queue().dataAutoSave();
  EXPECT_EQ(dayOutline(),
            "Data{type=Number}["
            "Target{name=Format,type=predefine}[Param{name=mp4}=1] "
            "Target{name=Convert,type=predefine}[Param{name=Start}=1] "
            "Target{name=Format,type=automatical}[Param{name=mp4}=4] "
            "Target{name=Size,type=automatical}[Param{name=720p}=1]]");
}

TEST_F(UsageRecordsTest, OldLayoutMakesABareTargetBeforeTheNamedOnes) {
  writeDayFile(
      "<Data type=\"Number\"><Target name=\"Format\"><mp4>3</mp4></Target>"
      "<Target name=\"Size\"><big>1</big></Target></Data>");
  // The old layout does not use the target name of a common count: "ignored" and "" both reach the
  // one Target without attributes, which is why Start reads 2. That target is put in front of the
  // stored ones, while the new named target Codec is appended after Size.
  old().doCommIncrease(kPid, kVersion, "ignored", "Start");
  old().doCommIncrease(kPid, kVersion, "", "Start");
  old().doCommIncrease(kPid, kVersion, "", "Stop");
  old().doAutoCreatedIncrease(kPid, kVersion, "Size", "big");
  old().doAutoCreatedIncrease(kPid, kVersion, "Codec", "h264");
  queue().dataAutoSave();
  EXPECT_EQ(dayOutline(),
            "Data{type=Number}[Target[Start=2 Stop=1] Target{name=Format}[mp4=3] "
            "Target{name=Size}[big=2] Target{name=Codec}[h264=1]]");
}

TEST_F(UsageRecordsTest, BothLayoutsShareTheDayFile) {
  // The second old count has to find the bare target again although Convert has since been put in
  // front of it, so the old layout must look for a target without attributes and not just take the
  // first one.
  old().doCommIncrease(kPid, kVersion, "", "Start");
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  fresh().doAutoCreatedIncrease(kPid, kVersion, "Format", "mp4");
  old().doCommIncrease(kPid, kVersion, "", "Start");
  EXPECT_EQ(queue().dataSaveList().size(), 1);
  queue().dataAutoSave();
  // The new layout's targets carry attributes, so the bare one stays the old layout's.
  EXPECT_EQ(dayOutline(),
            "Data{type=Number}[Target{name=Convert,type=predefine}[Param{name=Start}=1] "
            "Target[Start=2] Target{name=Format,type=automatical}[Param{name=mp4}=1]]");
}

TEST_F(UsageRecordsTest, AnUnreadableDayFileDropsTheCountAndStaysAsItIs) {
  // The two elements are never closed, so the file cannot be parsed. If counting began a new
  // document instead, the next write pass would replace the file and whatever could still be
  // recovered from it.
  writeDayFile("<Data type=\"Number\"><Target>");
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  EXPECT_TRUE(queue().dataSaveList().isEmpty());
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(dayFile()), "<Data type=\"Number\"><Target>");
}

// --- names from the clients ----------------------------------------------------

TEST_F(UsageRecordsTest, UnusableProductNamesWriteNothingAnywhere) {
  // A product id, a version and a custom target each become one folder name. The list covers names
  // that are empty, mean the folder itself or its parent, contain a separator, or hold control
  // characters or half of a surrogate pair.
  const QStringList bad = {QString(),
                           QStringLiteral(""),
                           QStringLiteral("."),
                           QStringLiteral(".."),
                           QStringLiteral("/"),
                           QStringLiteral("a/b"),
                           QStringLiteral("../../escape"),
                           QStringLiteral("a\nb"),
                           QStringLiteral("tab\there"),
                           QString(QChar(0x7f)),
                           QStringLiteral("x") + QChar(0x01),
                           QString(QChar(0xD800))};
  // The snapshot covers the whole temporary folder, not just the room, so that a path climbing out
  // is noticed. With "../../escape" as the product id, the path from Data/Room would end in
  // "escape" beside Data; as the version it would end in Data/escape.
  const QString outside = tmp_.path();
  const QStringList before = tree(outside);
  for (const QString& name : bad) {
    SCOPED_TRACE(name.toUtf8().toPercentEncoding().constData());
    // The bad name is tried as the product id with a good version and then the other way round, so
    // each of the two is checked on its own.
    for (const auto& [pid, ver] : {std::pair{name, kVersion}, std::pair{kPid, name}}) {
      fresh().doCommIncrease(pid, ver, "T", "k");
      fresh().doAutoCreatedIncrease(pid, ver, "T", "k");
      fresh().doCustomStringDataCollect(pid, ver, "T", "v");
      old().doCommIncrease(pid, ver, "", "k");
      old().doAutoCreatedIncrease(pid, ver, "T", "k");
      old().doCustomStringDataCollect(pid, ver, "T", "v");
      EXPECT_TRUE(OVHPProductInfoManager::share().setProductDataCollectPath(pid, ver).isNull());
      // Deleting must refuse these names as well. A version of ".." would turn "Room/3571/.." into
      // the room itself, and its loss would show in the final comparison of the trees.
      OVHPProductInfoManager::share().deleteProductCurrentRecordData(pid, ver);
      OVHPProductInfoManager::share().deleteProductLastRecordData(pid, ver);
    }
    // A custom string's target becomes a folder too.
    if (!name.isNull()) {
      // The empty target is tried here, the null one is not.
      fresh().doCustomStringDataCollect(kPid, kVersion, name, "v");
      old().doCustomStringDataCollect(kPid, kVersion, name, "v");
    }
    EXPECT_TRUE(queue().dataSaveList().isEmpty());
    queue().dataAutoSave();
  }
  EXPECT_EQ(tree(outside), before);
}

TEST_F(UsageRecordsTest, NothingIsRecordedWhileTheImprovementProgrammeIsOff) {
  auto& defaults = platform::UserDefaults::standard();
  // Here the key is present and false, unlike the absent key that SetUp leaves. The snapshot that
  // follows checks more than the counters: neither product folders nor a "head.xml" may appear
  // while recording is off.
  defaults.setBool(false, QStringLiteral("OVHPParticipatePlan"));
  const QStringList before = tree(tmp_.path());
  fresh().doCommIncrease(kPid, kVersion, "T", "k");
  fresh().doAutoCreatedIncrease(kPid, kVersion, "T", "k");
  fresh().doCustomStringDataCollect(kPid, kVersion, "T", "v");
  old().doCommIncrease(kPid, kVersion, "", "k");
  old().doAutoCreatedIncrease(kPid, kVersion, "T", "k");
  old().doCustomStringDataCollect(kPid, kVersion, "T", "v");
  EXPECT_TRUE(queue().dataSaveList().isEmpty());
  queue().dataAutoSave();
  EXPECT_EQ(tree(tmp_.path()), before);
  // Back in the programme, the next count is recorded at once.
  defaults.setBool(true, QStringLiteral("OVHPParticipatePlan"));
  fresh().doCommIncrease(kPid, kVersion, "T", "k");
  queue().dataAutoSave();
  EXPECT_EQ(dayOutline(), "Data{type=Number}[Target{name=T,type=predefine}[Param{name=k}=1]]");
  defaults.removeObjectForKey(QStringLiteral("OVHPParticipatePlan"));
}

TEST_F(UsageRecordsTest, OldLayoutCountsOnlyKeysThatAreXmlNames) {
  // In the old layout the key itself becomes an element's tag, so it must be a legal XML name. A
  // colon is refused too, although XML's own grammar allows it in names. Both calls are made for
  // each key, as both turn it into a tag.
  const QStringList refused = {"1abc",
                               "a b",
                               "<x>",
                               "",
                               "a:b",
                               "-x",
                               ".x",
                               "x&y",
                               "x\"",
                               QStringLiteral("x") + QChar(0x01),
                               QString(QChar(0xD800))};
  const QStringList accepted = {"Start",
                                "_x",
                                "a.b-c_1",
                                QStringLiteral("\u00e9t\u00e9"),
                                QStringLiteral("\u4e2d\u6587"),
                                QStringLiteral("a\u00b7b")};
  for (const QString& key : refused) {
    SCOPED_TRACE(key.toUtf8().toPercentEncoding().constData());
    old().doCommIncrease(kPid, kVersion, "", key);
    old().doAutoCreatedIncrease(kPid, kVersion, "T", key);
    EXPECT_TRUE(queue().dataSaveList().isEmpty());
  }
  // All accepted keys go to one target, and new counters are appended, so the expected outline
  // lists them in the order of the calls.
  for (const QString& key : accepted) old().doAutoCreatedIncrease(kPid, kVersion, "T", key);
  queue().dataAutoSave();
  QStringList params;
  for (const QString& key : accepted) params << key + QStringLiteral("=1");
  EXPECT_EQ(
      dayOutline(),
      QStringLiteral("Data{type=Number}[Target{name=T}[%1]]").arg(params.join(QLatin1Char(' '))));
}

TEST_F(UsageRecordsTest, NewLayoutTakesAnyTextAsKeyAndTheDocumentReadsBack) {
  // The new layout stores the key as the value of a name attribute, where markup characters can be
  // escaped. Line breaks, tabs and carriage returns must be written as character references,
  // because a parser turns the raw characters in an attribute into spaces and the key would not
  // read back the same. The empty key is a valid key here.
  const QStringList keys = {"1abc",
                            "a b",
                            "<x>",
                            "",
                            "a:b",
                            "\"&'<>]]>",
                            "line\nbreak",
                            "tab\tcr\r",
                            QStringLiteral("\u4e2d\U0001F600")};
  for (const QString& key : keys) {
    fresh().doCommIncrease(kPid, kVersion, key, key);
    fresh().doAutoCreatedIncrease(kPid, kVersion, key, key);
  }
  // Text an XML document cannot hold at all is dropped instead.
  for (const QString& key :
       {QStringLiteral("x") + QChar(0x01), QString(QChar(0xD800)), QString(QChar(0xFFFE))}) {
    // The unusable text is once the parameter and once the target name, so both positions are
    // checked. No escape helps: XML forbids these characters even as references.
    fresh().doCommIncrease(kPid, kVersion, "T", key);
    fresh().doAutoCreatedIncrease(kPid, kVersion, key, "k");
  }
  queue().dataAutoSave();
  const QDomDocument doc = readDocument(dayFile());
  QStringList predefined;
  QStringList automatical;
  for (QDomElement t = doc.documentElement().firstChildElement(); !t.isNull();
       t = t.nextSiblingElement()) {
    // Target and parameter were given the same key, so the two names must agree after the round
    // trip, and the 1 shows that no two keys were merged into one counter.
    const QDomElement p = t.firstChildElement(QStringLiteral("Param"));
    ASSERT_EQ(p.attribute(QStringLiteral("name")), t.attribute(QStringLiteral("name")));
    ASSERT_EQ(p.text(), QStringLiteral("1"));
    (t.attribute(QStringLiteral("type")) == QStringLiteral("predefine") ? predefined : automatical)
        << p.attribute(QStringLiteral("name"));
  }
  // Predefined targets are each put at the front, so the last key counted comes first in the file;
  // automatical ones are appended and keep the order of the calls.
  QStringList reversed(keys.rbegin(), keys.rend());
  EXPECT_EQ(predefined, reversed);
  EXPECT_EQ(automatical, keys);
}

TEST(UsageRecordNames, XmlNamesAcceptedHereReadBack) {
  // Some characters are legal only after the first one: digits, "-", "." and the middle dot are
  // accepted inside a name and refused at its start.
  const std::vector<std::pair<QString, bool>> cases = {
      {"Start", true},
      {"_a", true},
      {"a.b-c_9", true},
      {QStringLiteral("\u00e9"), true},
      {QStringLiteral("\u4e2d\u6587"), true},
      {QStringLiteral("a\u0301"), true},
      // A name character in XML's own tables that the reader does not take.
      {QStringLiteral("\U00010000x"), false},
      {"", false},
      {"1abc", false},
      {"a b", false},
      {"<x>", false},
      {"a:b", false},
      {"-a", false},
      {".a", false},
      {QStringLiteral("\u00b7a"), false},
      {QString(QChar(0xD800)), false},
  };
  for (const auto& [name, ok] : cases) {
    SCOPED_TRACE(name.toUtf8().toPercentEncoding().constData());
    EXPECT_EQ(OVHPXMLHelper::isXmlName(name), ok);
    // What passes must make a document that a strict reader takes back.
    if (ok) {
      QDomDocument doc;
      doc.appendChild(doc.createElement(name));
      EXPECT_FALSE(parseStrictly(doc.toByteArray()).isNull());
    }
  }
  // Tab, line feed and carriage return are the control characters XML text may hold, and the emoji
  // shows that a complete surrogate pair passes. A lone half of a pair does not.
  EXPECT_TRUE(OVHPXMLHelper::isXmlText(QStringLiteral("a\tb\nc\r\u4e2d\U0001F600")));
  EXPECT_FALSE(OVHPXMLHelper::isXmlText(QStringLiteral("a") + QChar(0x1f)));
  EXPECT_FALSE(OVHPXMLHelper::isXmlText(QString(QChar(0xDC00))));
  EXPECT_FALSE(OVHPXMLHelper::isXmlText(QString(QChar(0xFFFF))));
}

// --- custom strings ----------------------------------------------------------

TEST_F(UsageRecordsTest, CustomStringsAreLinesOfTheTargetsDayFile) {
  // The file gets content without a final line break, so the pass has to supply the separator
  // between "earlier" and "one".
  ASSERT_TRUE(testsupport::writeFile(customFile("Feedback"), "earlier"));
  fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", "one");
  fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", "two");
  old().doCustomStringDataCollect(kPid, kVersion, "Feedback", "three");
  fresh().doCustomStringDataCollect(kPid, kVersion, "Other", "alone");
  const auto entries = queue().dataSaveList();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0]->filePath(), customFile("Feedback"));
  EXPECT_EQ(entries[0]->fileType(), 1);
  // Unlike a queued XML document, the text buffer does not include what the file already holds.
  // The line break stands between values, not after them, so "Other", which has no file yet, ends
  // up as "alone" with no blank line on either side.
  EXPECT_EQ(*entries[0]->txtData(), "one\ntwo\nthree");
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(customFile("Feedback")), "earlier\none\ntwo\nthree");
  EXPECT_EQ(testsupport::readFile(customFile("Other")), "alone");
  // The buffer held only the values since the last pass: each reaches the file once.
  fresh().doCustomStringDataCollect(kPid, kVersion, "Other", "again");
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(customFile("Other")), "alone\nagain");
}

TEST_F(UsageRecordsTest, AnEmptyCustomValueQueuesAndAddsNothing) {
  ASSERT_TRUE(testsupport::writeFile(customFile("Feedback"), "kept"));
  // Null and empty values behave alike. Queued as a value, either would append a separator and
  // leave a blank line after "kept".
  for (const QString& value : {QString(), QStringLiteral("")}) {
    fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", value);
    old().doCustomStringDataCollect(kPid, kVersion, "Feedback", value);
  }
  EXPECT_TRUE(queue().dataSaveList().isEmpty());
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(customFile("Feedback")), "kept");
  // Also when the buffer is queued already.
  fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", "x");
  fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", "");
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(customFile("Feedback")), "kept\nx");
}

TEST_F(UsageRecordsTest, TodaysTextFileIsMadeEmptyWhenMissing) {
  const QString folder = tmp_.path() + QStringLiteral("/t");
  QDir().mkpath(folder);
  // The first call creates the file and the second finds it. The "x" written in between shows that
  // an existing file is returned without being truncated.
  const QString path = fresh().createCurrentDateTxtFile(folder);
  EXPECT_EQ(path, folder + QLatin1Char('/') + today() + QStringLiteral(".txt"));
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_EQ(QFileInfo(path).size(), 0);
  testsupport::writeFile(path, "x");
  EXPECT_EQ(fresh().createCurrentDateTxtFile(folder), path);
  EXPECT_EQ(testsupport::readFile(path), "x");
}

// --- head.xml ------------------------------------------------------------------

TEST_F(UsageRecordsTest, HeadDescribesTheProductAndTheMachineOnce) {
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  const QString head = productFolder() + QStringLiteral("/head.xml");
  // Read before any write pass: "head.xml" is put on disk directly by the first count and does not
  // go through the queue.
  const QByteArray written = testsupport::readFile(head);
  const QDomElement root = readDocument(head).documentElement();
  EXPECT_EQ(root.tagName(), "HeadInfo");
  EXPECT_EQ(root.attribute(QStringLiteral("version")), "1.1");
  QStringList names;
  for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    names << e.tagName();
  EXPECT_EQ(names, QStringList({"PID", "Version", "Client_sign", "System"}));
  EXPECT_EQ(root.firstChildElement("PID").text(), kPid);
  EXPECT_EQ(root.firstChildElement("Version").text(), kVersion);
  EXPECT_EQ(root.firstChildElement("Client_sign").text(), OVHPConfig::clientID());
  // The System element is Base64 over lines joined by line breaks. The number of lines is asserted
  // before they are indexed.
  const QStringList lines =
      QString::fromUtf8(QByteArray::fromBase64(root.firstChildElement("System").text().toLatin1()))
          .split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], OVHPXMLHelper::getSystemVersion());
  EXPECT_FALSE(lines[0].isEmpty());

  // Other clients, layouts and days never rewrite it.
  old().doCommIncrease(kPid, kVersion, "", "Start");
  queue().dataAutoSave();
  old().doCustomStringDataCollect(kPid, kVersion, "T", "v");
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(head), written);
}

TEST_F(UsageRecordsTest, HeadWrittenByTheOldLayoutKeepsHavingNoVersion) {
  // Whichever layout records first decides the form of the head. The old one writes no version
  // attribute, and later records of the new layout leave the file byte for byte as it is.
  old().doAutoCreatedIncrease(kPid, kVersion, "Format", "mp4");
  const QString head = productFolder() + QStringLiteral("/head.xml");
  const QByteArray written = testsupport::readFile(head);
  EXPECT_FALSE(readDocument(head).documentElement().hasAttribute(QStringLiteral("version")));
  queue().dataAutoSave();
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  fresh().doCustomStringDataCollect(kPid, kVersion, "T", "v");
  queue().dataAutoSave();
  EXPECT_EQ(testsupport::readFile(head), written);
  EXPECT_FALSE(readDocument(head).documentElement().hasAttribute(QStringLiteral("version")));
}

TEST(UsageRecordMachine, FourLinesDescribeThisMachine) {
  // Memory: the kernel's total in GiB.
  double memKb = 0;
  // The line looks like "MemTotal:  16777216 kB". Cutting the nine characters of the label and
  // collapsing the blanks leaves the number as the first word; 16777216 / (1024 * 1024) is printed
  // as "16.00 GB".
  for (const QByteArray& line : testsupport::readFile("/proc/meminfo").split('\n'))
    if (line.startsWith("MemTotal:"))
      memKb = line.mid(9).simplified().split(' ').value(0).toDouble();
  ASSERT_GT(memKb, 0);
  EXPECT_EQ(OVHPXMLHelper::getPhysicalMemory(),
            QString::asprintf("PhysicalMemory Size = %.2f GB", memKb / (1024.0 * 1024.0)));
  // f_blocks counts units of f_frsize, so their product is the size in bytes: 25000000 blocks of
  // 4096 bytes print as "102.40 GB". The disk size is divided by a decimal billion, whereas memory
  // uses powers of 1024.
  struct statvfs fs {};
  ASSERT_EQ(::statvfs("/", &fs), 0);
  EXPECT_EQ(OVHPXMLHelper::getHardDsikSize(),
            QString::asprintf("Hard Disk Size = %.2f GB",
                              double(fs.f_blocks) * double(fs.f_frsize) / 1e9));
  // The tests run a GUI application on the offscreen platform: its screen counts.
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_GT(screen->geometry().width(), 0);
  EXPECT_EQ(OVHPXMLHelper::getScreenResolution(), QStringLiteral("Screen Resolution = %1 * %2")
                                                      .arg(screen->geometry().width())
                                                      .arg(screen->geometry().height()));
  EXPECT_EQ(QByteArray::fromBase64(OVHPXMLHelper::systemDescription().toLatin1()),
            (OVHPXMLHelper::getSystemVersion() + "\n" + OVHPXMLHelper::getPhysicalMemory() + "\n" +
             OVHPXMLHelper::getHardDsikSize() + "\n" + OVHPXMLHelper::getScreenResolution())
                .toUtf8());
}

// --- the queue -------------------------------------------------------------------

TEST_F(UsageRecordsTest, QueueKeepsOneEntryPerFileAndItsOwnDocument) {
  // A default entry is of the XML type but has a null document, no text and no path.
  const OVHPFileToSave blank;
  EXPECT_EQ(blank.fileType(), 2);
  EXPECT_TRUE(blank.filePath().isNull());
  EXPECT_EQ(blank.txtData(), nullptr);
  EXPECT_TRUE(blank.xmlDoc().isNull());

  OVHPDataAutoSaveQueue q;
  const QString path = tmp_.path() + QStringLiteral("/a.xml");
  // A QDomDocument is a handle: copies refer to the same nodes. The entry made from doc therefore
  // sees the attribute set further down, which is also how repeated counts can change a document
  // that is already queued.
  QDomDocument doc = OVHPComm::createXMLDocument(QStringLiteral("Data"));
  auto first = std::make_shared<OVHPFileToSave>(path, 2, nullptr, doc);
  q.enQueue(first);
  // A second entry for a queued path is dropped and the first stays, so edits made through the
  // first document cannot be lost to a newcomer.
  q.enQueue(std::make_shared<OVHPFileToSave>(path, 2, nullptr,
                                             OVHPComm::createXMLDocument(QStringLiteral("Other"))));
  EXPECT_EQ(q.dataSaveList().size(), 1);
  EXPECT_EQ(q.isEnQueue(path), first);
  EXPECT_EQ(q.isEnQueue(path + QStringLiteral("x")), nullptr);
  // An edit after queueing is part of the entry.
  doc.documentElement().setAttribute(QStringLiteral("late"), QStringLiteral("yes"));
  const qint64 before = q.filesWritten();
  q.dataAutoSave();
  EXPECT_EQ(q.filesWritten(), before + 1);
  EXPECT_EQ(readDocument(path).documentElement().attribute(QStringLiteral("late")), "yes");
  EXPECT_EQ(q.isEnQueue(path), nullptr);
}

TEST_F(UsageRecordsTest, AWritePassEmptiesTheQueueEvenWhenAWriteFails) {
  OVHPDataAutoSaveQueue q;
  const QString good = tmp_.path() + QStringLiteral("/good.txt");
  const QString bad = tmp_.path() + QStringLiteral("/missing/folder/bad.txt");
  // The failing entry is queued first on purpose, so the good file shows that the pass goes on
  // after a failure. The failed entry leaves the queue as well and is not kept for another try,
  // and filesWritten() counts just the one success.
  q.enQueue(
      std::make_shared<OVHPFileToSave>(bad, 1, std::make_shared<QString>("lost"), QDomDocument()));
  q.enQueue(
      std::make_shared<OVHPFileToSave>(good, 1, std::make_shared<QString>("kept"), QDomDocument()));
  q.forceSaveAndRelease();
  EXPECT_TRUE(q.dataSaveList().isEmpty());
  EXPECT_EQ(q.filesWritten(), 1);
  EXPECT_EQ(testsupport::readFile(good), "kept");
  EXPECT_FALSE(QFileInfo::exists(bad));
}

TEST_F(UsageRecordsTest, AQueueWritesWhatItHoldsWhenItGoes) {
  const QString path = tmp_.path() + QStringLiteral("/late.txt");
  {
    // The inner block ends the queue's life before the file is read, so the text can only have
    // come from its destructor.
    OVHPDataAutoSaveQueue q;
    q.enQueue(std::make_shared<OVHPFileToSave>(path, 1, std::make_shared<QString>("last words"),
                                               QDomDocument()));
  }
  EXPECT_EQ(testsupport::readFile(path), "last words");
}

TEST_F(UsageRecordsTest, ADayChangeForcesTheSave) {
  const int day = QDate::currentDate().day();
  EXPECT_EQ(queue().date(), day);
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  queue().processDateChange();  // the same day: nothing happens
  EXPECT_EQ(queue().dataSaveList().size(), 1);
  // Staying queued on the same day also means that nothing of the count has reached the disk yet.
  EXPECT_FALSE(testsupport::readFile(dayFile()).contains("Start"));

  // Gives a valid day of the month that differs from today's for each possible date: 15 becomes
  // 16, 28 becomes 1 and 31 becomes 4.
  queue().setDate(day % 28 + 1);  // as if the queue had been made on another day
  queue().processDateChange();
  EXPECT_TRUE(queue().dataSaveList().isEmpty());
  EXPECT_EQ(queue().date(), day);
  EXPECT_EQ(dayOutline(),
            "Data{type=Number}[Target{name=Convert,type=predefine}[Param{name=Start}=1]]");
}

TEST_F(UsageRecordsTest, TenThousandCountsTouchNoFileAndOnePassWritesEachOnce) {
  const QStringList versions = {"1.0", "2.0"};
  // The first event of each file makes its folders and reads it.
  for (const QString& v : versions) {
    // This makes the queue hold all four entries and the folders exist before they are watched. It
    // also adds one to the Convert count and one line to the Feedback file of each version.
    fresh().doCommIncrease(kPid, v, "Convert", "Start");
    fresh().doCustomStringDataCollect(kPid, v, "Feedback", "first");
  }
  FolderActivity activity({room_, room_ + "/" + kPid, productFolder(kPid, "1.0"),
                           productFolder(kPid, "2.0"), productFolder(kPid, "1.0") + "/data",
                           productFolder(kPid, "2.0") + "/data",
                           productFolder(kPid, "1.0") + "/custom/Feedback",
                           productFolder(kPid, "2.0") + "/custom/Feedback"});
  ASSERT_TRUE(activity.isValid());
  // Discards anything already pending, so the next take() reports the counting loop alone.
  activity.take();
  for (int i = 0; i < 10000; ++i) {
    // Blocks of four steps alternate between the versions: 0 to 3 go to "1.0", 4 to 7 to "2.0".
    // Every kind of call thus runs 10000 / 8 = 1250 times for each version.
    const QString& v = versions[(i / 4) % 2];
    switch (i % 4) {
      case 0:
        fresh().doCommIncrease(kPid, v, "Convert", "Start");
        break;
      case 1:
        fresh().doAutoCreatedIncrease(kPid, v, "Format", "mp4");
        break;
      case 2:
        old().doCommIncrease(kPid, v, "", "Start");
        break;
      default:
        fresh().doCustomStringDataCollect(kPid, v, "Feedback", QString::number(i));
        break;
    }
  }
  EXPECT_EQ(activity.take(), 0) << "counting touched the record folders";
  // A day file and a Feedback file for each of the two versions; the three kinds of counters share
  // the day file.
  EXPECT_EQ(queue().dataSaveList().size(), 4);

  // The counters are set up before the pass, which must replace each day file once however many
  // counts it holds.
  testsupport::FileReplacementCounter day1(dayFile(kPid, "1.0"));
  testsupport::FileReplacementCounter day2(dayFile(kPid, "2.0"));
  const qint64 before = queue().filesWritten();
  queue().dataAutoSave();
  EXPECT_EQ(queue().filesWritten() - before, 4);
  EXPECT_EQ(day1.count(), 1);
  EXPECT_EQ(day2.count(), 1);
  for (const QString& v : versions) {
    SCOPED_TRACE(qPrintable(v));
    // Convert reads 1251 because of the count made before the loop; the other two have 1250. The
    // bare target was made later than Convert but stands before it, as the old layout puts it in
    // front.
    EXPECT_EQ(dayOutline(kPid, v),
              "Data{type=Number}[Target[Start=1250] "
              "Target{name=Convert,type=predefine}[Param{name=Start}=1251] "
              "Target{name=Format,type=automatical}[Param{name=mp4}=1250]]");
    const QList<QByteArray> lines =
        testsupport::readFile(customFile("Feedback", kPid, v)).split('\n');
    ASSERT_EQ(lines.size(), 1251);
    EXPECT_EQ(lines.first(), "first");
    // The last block for "1.0" is 9992 to 9995 and the last for "2.0" is 9996 to 9999. Custom
    // strings are the fourth step of a block, so these are the values written last.
    EXPECT_EQ(lines.last(), v == "1.0" ? "9995" : "9999");
  }
}

// --- folders and listings ----------------------------------------------------------

TEST_F(UsageRecordsTest, ProductFoldersAreMadeInTheCurrentRoom) {
  auto& mgr = OVHPProductInfoManager::share();
  const QString folder = mgr.setProductDataCollectPath(kPid, kVersion);
  EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(productFolder()));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Each of these calls returns the path and also creates the folder. The zip name below is a bare
  // file name, such as "3571_2.1.0_24.03.07.zip", with no folder in front.
  EXPECT_EQ(mgr.createDataPath(folder), folder + "/data");
  EXPECT_TRUE(QFileInfo(folder + "/data").isDir());
  EXPECT_EQ(mgr.createCustomPath(folder, "Feedback"), folder + "/custom/Feedback");
  EXPECT_TRUE(QFileInfo(folder + "/custom/Feedback").isDir());
  EXPECT_EQ(mgr.setZipFileName(kPid, kVersion), kPid + "_" + kVersion + "_" + today() + ".zip");
}

TEST_F(UsageRecordsTest, UploadListIsNoneWithoutALastRoomAndEmptyForAnEmptyOne) {
  auto& mgr = OVHPProductInfoManager::share();
  // Two results must be told apart: an empty list means the last room exists and holds no
  // products, no value means that no last room is set. The optional is asserted before it is
  // dereferenced.
  ASSERT_TRUE(mgr.readUploadProductList().has_value());
  EXPECT_TRUE(mgr.readUploadProductList()->isEmpty());
  QDir().mkpath(lastRoom_ + "/3571/1.0");
  QDir().mkpath(lastRoom_ + "/4000");
  testsupport::writeFile(lastRoom_ + "/stray.txt", "x");
  // The list holds full paths of folders. The stray file is left out, and "4000" is listed
  // although it has no version folder.
  EXPECT_EQ(*mgr.readUploadProductList(), QStringList({lastRoom_ + "/3571", lastRoom_ + "/4000"}));
  EXPECT_EQ(mgr.readSingleProductVersionList(lastRoom_ + "/3571"),
            QStringList({lastRoom_ + "/3571/1.0"}));
  platform::UserDefaults::standard().setString(QString(""), QStringLiteral("DataLastRoom"));
  EXPECT_FALSE(mgr.readUploadProductList().has_value());
}

TEST_F(UsageRecordsTest, DirectoryFileListHoldsEveryRecordFileButNoFolder) {
  fresh().doCommIncrease(kPid, kVersion, "Convert", "Start");
  fresh().doCustomStringDataCollect(kPid, kVersion, "Feedback", "a");
  old().doCustomStringDataCollect(kPid, kVersion, "Crash.Report", "b");
  queue().dataAutoSave();
  // These two names have no suffix after a dot and must be missing from the list. The folder
  // "Crash.Report" is the opposite case: its name does have a suffix, yet only the file inside it
  // is listed.
  testsupport::writeFile(productFolder() + "/data/noextension", "x");
  testsupport::writeFile(productFolder() + "/data/trailing.", "x");
  const QStringList expected = {
      productFolder() + "/custom/Crash.Report/" + today() + ".txt",
      productFolder() + "/custom/Feedback/" + today() + ".txt",
      productFolder() + "/data/" + today() + ".xml",
      productFolder() + "/head.xml",
  };
  auto& mgr = OVHPProductInfoManager::share();
  // The lists are compared with their order: paths come sorted, with files of nested folders
  // included.
  EXPECT_EQ(mgr.readDirectoryFileList(productFolder()), expected);
  EXPECT_TRUE(mgr.readLastDataList().isEmpty());
  EXPECT_EQ(mgr.readProductList(), QStringList({room_ + "/" + kPid}));
}

TEST_F(UsageRecordsTest, DeletingAProductRemovesOnlyItsFolderInThatRoom) {
  auto& mgr = OVHPProductInfoManager::share();
  for (const QString& r : {room_, lastRoom_}) {
    // Both rooms get the same two versions, so deleting 1.0 in one and 2.0 in the other shows that
    // neither call reaches into the wrong room or takes a neighbouring version.
    testsupport::writeFile(r + "/3571/1.0/head.xml", "<HeadInfo/>");
    testsupport::writeFile(r + "/3571/2.0/head.xml", "<HeadInfo/>");
  }
  // A link in a product folder's place goes, its target stays.
  const QString elsewhere = tmp_.path() + "/elsewhere";
  testsupport::writeFile(elsewhere + "/keep.txt", "mine");
  // Deleting recursively through this link would empty the folder it points to. The link itself
  // has to be removed and "keep.txt" has to survive.
  ASSERT_TRUE(QFile::link(elsewhere, room_ + "/3571/3.0"));
  mgr.deleteProductCurrentRecordData(kPid, "1.0");
  mgr.deleteProductCurrentRecordData(kPid, "3.0");
  mgr.deleteProductLastRecordData(kPid, "2.0");
  // There is no version 9.9, so this checks that deleting a missing folder changes nothing.
  mgr.deleteProductLastRecordData(kPid, "9.9");
  EXPECT_FALSE(QFileInfo::exists(room_ + "/3571/1.0"));
  EXPECT_FALSE(QFileInfo(room_ + "/3571/3.0").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(room_ + "/3571/2.0/head.xml"));
  EXPECT_TRUE(QFileInfo::exists(lastRoom_ + "/3571/1.0/head.xml"));
  EXPECT_FALSE(QFileInfo::exists(lastRoom_ + "/3571/2.0"));
  EXPECT_EQ(testsupport::readFile(elsewhere + "/keep.txt"), "mine");
}

}  // namespace
