// XML from outside the helper: every reader of it (the platform service's
// answers, the user-assistant service's answers, the helper's own files read
// back, the starter's information list) holds a document to the helper's
// bounds before it reads it. A document nested too deep, or shaped to make a
// reader's time grow faster than its size, is refused within a small budget
// of processor time, and the same reader takes a plain document right after.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "../helper/HelperAppTestEnv.h"
#include "HostileXml.h"
#include "LoopbackHttpServer.h"
#include "OVHPComm.h"
#include "OVHPDownloadManager.h"
#include "OVHPNewDataRecord.h"
#include "OVHPTipManager.h"
#include "OVHPUploadCollectData.h"
#include "OVHPXMLHelper.h"
#include "OVUserAssistantACLEntry.h"
#include "OVUserAssistantErrorLogService.h"
#include "TestSupport.h"
#include "WebTestEnv.h"
#include "XmlBounds.h"

using webtest::RecordingDelegate;
using webtest::WebTestEnv;

namespace {

class XmlDepthTest : public WebTestEnv {
 protected:
  void TearDown() override {
    OVUserAssistantACLEntry::global().resetForTesting();
    WebTestEnv::TearDown();
  }
};

// A well-formed document `depth` elements deep: the root holds what the
// readers look for ("status" 1, a "message" with one ad, a "Common" switch)
// and then a chain of empty elements down to the given depth.
QByteArray nested(int depth) {
  QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><status>1</status>");
  xml += "<message><product><info id=\"deep-ad\" usertype=\"1\"/></product></message>";
  xml += "<Common status=\"off\"/>";
  xml += "<tip><id>7</id></tip><URL>http://r</URL><RegUser><Url>http://s</Url></RegUser>";
  const int chain = depth - 1;  // the root is the first level
  xml.reserve(xml.size() + qsizetype(chain) * 7 + 16);
  for (int i = 0; i < chain; ++i) xml += "<a>";
  for (int i = 0; i < chain; ++i) xml += "</a>";
  xml += "</root>";
  return xml;
}

// At the bound, one past it, and the two depths that took half a minute and
// crashed before there was a bound.
struct DepthCase {
  int depth;
  bool read;
};
const DepthCase kDepthCases[] = {{OVHPXMLHelper::kMaxElementDepth, true},
                                 {OVHPXMLHelper::kMaxElementDepth + 1, false},
                                 {100000, false},
                                 {200000, false}};

bool isUnreadable(const OVHPWebErrorOpt& e) {
  return e && e->domain == OVHPWebError::serviceDomain() && e->code == 1;
}

TEST_F(XmlDepthTest, ServiceAnswersDeeperThanTheBoundAreRefusedQuickly) {
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(c.depth);
    const QByteArray answer = nested(c.depth);
    RecordingDelegate delegate;
    OVHPCheckServerStatusResponseParser status(&delegate);
    OVHPCheckTipsResponseParser tips(&delegate);
    OVHPCheckRemindResponseParser remind(&delegate);
    OVHPCheckSuiteInfoResponseParser suite(&delegate);
    OVHPCheckAdsResponseParser ads(&delegate);
    bool documentRead = false;
    const qint64 ms = testsupport::processorMs([&] {
      status.beginParseWithData(answer);
      tips.beginParseWithData(answer);
      remind.beginParseWithData(answer);
      suite.beginParseWithData(answer);
      ads.beginParseWithData(answer);
      documentRead = OVHPWebResponseParser::readDocument(answer).has_value();
    });

    // Five parsers and a document over a few hundred kilobytes: a refusal
    // stops at the first element too deep. Processor time, which a busy
    // machine does not stretch.
    if (!c.read) {
      EXPECT_LT(ms, 1000);
    }
    EXPECT_EQ(documentRead, c.read);
    EXPECT_EQ(status.isServerOpen(), c.read);
    EXPECT_EQ(bool(tips.tipsList()), c.read);
    EXPECT_EQ(bool(remind.remind()), c.read);
    EXPECT_EQ(bool(suite.regSuiteInfo()), c.read);
    ASSERT_EQ(ads.adsArray().size(), c.read ? 1 : 0);
    if (c.read) {
      EXPECT_EQ(delegate.names(),
                (QStringList{"checkServerStatusDidFinish", "showTipsDidFinish",
                             "checkRemindDidFinish", "checkSuiteDidFinish", "checkAdsDidFinish"}));
      EXPECT_FALSE(status.webResponseError());
    } else {
      // Refused like an answer that is not well-formed: only the ads list
      // reports, empty.
      EXPECT_EQ(delegate.names(), QStringList{"checkAdsDidFinish"});
      EXPECT_TRUE(isUnreadable(status.webResponseError()));
    }
  }
}

// The user-assistant service's access settings, the helper's own XML files
// and any document read through the bounded reader.
TEST_F(XmlDepthTest, AssistantAnswersAndOwnFilesDeeperThanTheBoundAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(c.depth);
    const QByteArray xml = nested(c.depth);
    const QString path = dir.filePath(QStringLiteral("deep-%1.xml").arg(c.depth));
    ASSERT_TRUE(testsupport::writeFile(path, xml));

    auto& acl = OVUserAssistantACLEntry::global();
    acl.resetForTesting();
    QDomDocument document;
    QString message;
    int line = 0;
    bool fileRead = false, contentSet = false;
    // Processor time, which a busy machine does not stretch.
    const qint64 ms = testsupport::processorMs([&] {
      acl.loadProdctAclFromData(xml);
      fileRead = OVHPComm::loadXMLDocument(path).has_value();
      contentSet = OVHPXMLHelper::setBoundedContent(document, xml, &message, &line);
    });
    // "Common" off switches collecting off only when the settings were read.
    EXPECT_EQ(acl.commDataCollectEnabled(), !c.read);
    EXPECT_EQ(fileRead, c.read);
    EXPECT_EQ(contentSet, c.read);
    if (!c.read) {
      EXPECT_LT(ms, 1000);
      EXPECT_TRUE(document.documentElement().isNull());
      EXPECT_EQ(message, OVHPXMLHelper::tooDeepMessage());
      EXPECT_EQ(line, 2);  // the chain lies on the document's second line
    } else {
      EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("root"));
    }
  }
}

// --- Every reader against the hostile shapes --------------------------------

// One public reader of outside XML. `root` and `inner` make a document it
// takes (the hostile shapes are built around them, so that what the reader
// looks for comes before the hostile part). `take` prepares a read of the
// bytes (files written, servers set up) and returns the read itself, which
// tells whether the reader took the document's content.
struct Reader {
  QByteArray root;
  QByteArray inner;
  std::function<std::function<bool()>(const QByteArray&)> take;
};

QByteArray plainDocument(const Reader& reader) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + reader.root + ">" + reader.inner + "</" +
         reader.root + ">";
}

// What every service answer below looks for.
const QByteArray kServiceInner =
    "<status>1</status><message><product><info id=\"ad-1\" usertype=\"1\"/></product></message>"
    "<tip><id>7</id></tip><URL>http://r</URL><RegUser><Url>http://s</Url></RegUser>";

// A parser of the platform service's answers, fed the bytes as the request
// queue feeds them.
template <typename Parser>
Reader serviceParser(std::function<bool(const Parser&)> tookIt) {
  return {"root", kServiceInner, [tookIt](const QByteArray& bytes) {
            return std::function<bool()>([bytes, tookIt] {
              RecordingDelegate delegate;
              Parser parser(&delegate);
              parser.beginParseWithData(bytes);
              return tookIt(parser);
            });
          }};
}

// A reader of a file: the bytes are written to a fresh file first.
Reader fileReader(const QByteArray& root, const QByteArray& inner,
                  std::function<bool(const QString&)> read) {
  auto dir = std::make_shared<QTemporaryDir>();
  auto serial = std::make_shared<int>(0);
  return {root, inner, [dir, serial, read](const QByteArray& bytes) {
            const QString path = dir->filePath(QStringLiteral("read-%1.xml").arg(++*serial));
            EXPECT_TRUE(testsupport::writeFile(path, bytes));
            return std::function<bool()>([path, read] { return read(path); });
          }};
}

Reader readerNamed(const std::string& name) {
  if (name == "StatusAnswer")
    return serviceParser<OVHPCheckServerStatusResponseParser>(
        [](const auto& p) { return p.isServerOpen() && !p.webResponseError(); });
  if (name == "TipsAnswer")
    return serviceParser<OVHPCheckTipsResponseParser>([](const auto& p) {
      return p.tipsList() && p.tipsList()->count() == 1 &&
             p.tipsList()->list().at(0).tipID() == QStringLiteral("7");
    });
  if (name == "RemindAnswer")
    return serviceParser<OVHPCheckRemindResponseParser>(
        [](const auto& p) { return bool(p.remind()); });
  if (name == "SuiteAnswer")
    return serviceParser<OVHPCheckSuiteInfoResponseParser>(
        [](const auto& p) { return bool(p.regSuiteInfo()); });
  if (name == "AdsAnswer")
    return serviceParser<OVHPCheckAdsResponseParser>([](const auto& p) {
      return p.adsArray().size() == 1 && p.adsArray().at(0).adsID() == QStringLiteral("ad-1");
    });
  if (name == "AnswerDocument")
    return {"root", kServiceInner, [](const QByteArray& bytes) {
              return std::function<bool()>([bytes] {
                const auto doc = OVHPWebResponseParser::readDocument(bytes);
                return doc && !doc->documentElement().firstChildElement("status").isNull();
              });
            }};
  if (name == "AccessSettings")
    return {"root", "<Common status=\"off\"/>", [](const QByteArray& bytes) {
              auto& acl = OVUserAssistantACLEntry::global();
              acl.resetForTesting();
              return std::function<bool()>([bytes, &acl] {
                acl.loadProdctAclFromData(bytes);
                return !acl.commDataCollectEnabled();
              });
            }};
  if (name == "ReportUploadAnswer") {
    // The answer to an error report's upload, over loopback.
    auto server = std::make_shared<testsupport::LoopbackHttpServer>();
    auto dir = std::make_shared<QTemporaryDir>();
    const QString report = dir->filePath(QStringLiteral("report.log"));
    EXPECT_TRUE(testsupport::writeFile(report, "a line of the log\n"));
    return {"root", "<status>200</status>", [server, dir, report](const QByteArray& bytes) {
              server->setHandler([bytes](const testsupport::HttpRequest&) {
                testsupport::HttpResponse r;
                r.headers.insert("content-type", "text/xml");
                r.body = bytes;
                return r;
              });
              return std::function<bool()>([server, report] {
                return OVUserAssistantErrorLogService::postFile(report, server->url());
              });
            }};
  }
  if (name == "OwnXmlFile")
    return fileReader("Data", "<T name=\"t\"/>", [](const QString& path) {
      const auto doc = OVHPComm::loadXMLDocument(path);
      return doc && !doc->documentElement().firstChildElement("T").isNull();
    });
  if (name == "CounterFile")
    return fileReader("Data", "<T name=\"t\"/>", [](const QString& path) {
      return OVHPNewDataRecord::share().LoadXmlFile(path) &&
             !OVHPNewDataRecord::share().xmlDoc().documentElement().firstChildElement("T").isNull();
    });
  if (name == "ReadTipsFile")
    return fileReader("tipsInfo", "<tip><id>7</id></tip>", [](const QString& path) {
      OVHPTipManager tips;
      return tips.loadFromFile(path) && tips.tipsInfoFileReadedTipList().size() == 1;
    });
  if (name == "ReadTipsFileBeforeWriting")
    return fileReader("tipsInfo", "<tip><id>7</id></tip>", [](const QString& path) {
      // The file is read first when a shown tip is written: a file that
      // cannot be read is not written over.
      OVHPTipManager tips;
      QDomDocument doc;
      QDomElement tip = doc.createElement(QStringLiteral("tip"));
      QDomElement id = doc.createElement(QStringLiteral("id"));
      id.appendChild(doc.createTextNode(QStringLiteral("8")));
      tip.appendChild(id);
      tips.readTip(OVHPTip::TipFromXMLNode(tip));
      return tips.saveromFile(path);
    });
  if (name == "DownloadStateFile")
    return fileReader(
        "DownloadTasks",
        "<downloadTask><productID>4000</productID><productVersion>1.0</productVersion>"
        "<state>Stop</state></downloadTask>",
        [](const QString& path) {
          OVHPDownloadManager downloads;
          downloads.loadDownloadInfo(path);
          return downloads.downloadList().downloadList().size() == 1;
        });
  if (name == "DownloadStateFileBeforeWriting")
    return fileReader("DownloadTasks", "<downloadTask/>", [](const QString& path) {
      OVHPDownloadManager downloads;
      downloads.setDownloadInfoDirty(true);
      return downloads.saveDownloadInfo(path);
    });
  if (name == "InstalledStateFile")
    return fileReader("DownloadTasks",
                      "<downloadTask><productID>4000</productID>"
                      "<state>InstallFinished</state></downloadTask>",
                      [](const QString& path) {
                        OVHPDownloadManager downloads;
                        downloads.setDownloadedStateFileForTesting(path);
                        downloads.getDownloadedState();
                        return downloads.downloadedStateDic().contains(QStringLiteral("4000"));
                      });
  if (name == "SentDayFile") {
    // A day file of a usage archive that was sent: what was sent comes off
    // the file, which is rewritten; a file that cannot be read stays.
    auto dir = std::make_shared<QTemporaryDir>();
    auto serial = std::make_shared<int>(0);
    return {"Data", "<T name=\"t\"><k>5</k></T>", [dir, serial](const QByteArray& bytes) {
              const QString folder = dir->filePath(QString::number(++*serial));
              const QString key = QStringLiteral("data/17.03.08.xml");
              EXPECT_TRUE(testsupport::writeFile(folder + u'/' + key, bytes));
              const OVHPUploadCollectData::FolderSnapshot sent{
                  {key, "<?xml version=\"1.0\"?>\n<Data><T name=\"t\"><k>2</k></T></Data>"}};
              return std::function<bool()>([folder, key, sent, bytes] {
                OVHPUploadCollectData::removeSent(folder, sent);
                const QByteArray now = testsupport::readFile(folder + u'/' + key);
                return now != bytes && now.contains("<k>3</k>");
              });
            }};
  }
  ADD_FAILURE() << "no reader " << name;
  return {};
}

const char* const kReaders[] = {"StatusAnswer",       "TipsAnswer",
                                "RemindAnswer",       "SuiteAnswer",
                                "AdsAnswer",          "AnswerDocument",
                                "AccessSettings",     "ReportUploadAnswer",
                                "OwnXmlFile",         "CounterFile",
                                "ReadTipsFile",       "ReadTipsFileBeforeWriting",
                                "DownloadStateFile",  "DownloadStateFileBeforeWriting",
                                "InstalledStateFile", "SentDayFile"};

class HostileXmlReaders : public XmlDepthTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileXmlReaders, RefuseEachHostileShapeWithinTheBudgetAndReadAPlainOneAfter) {
  const Reader reader = readerNamed(GetParam());
  ASSERT_TRUE(reader.take);
  // The reader takes the plain document to begin with: a refusal below is
  // the bounds', not the reader's taste.
  ASSERT_TRUE(reader.take(plainDocument(reader))());
  for (const testsupport::HostileXml& doc :
       testsupport::hostileXmlDocuments(reader.root, reader.inner)) {
    SCOPED_TRACE(doc.label.toStdString());
    const std::function<bool()> read = reader.take(doc.data);
    bool took = true;
    const qint64 ms = testsupport::processorMs([&] { took = read(); });
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
    // Every shape lies outside the bounds: none is read, not even the part
    // before the hostile one.
    if (!platform::XmlBounds::check(doc.data)) {
      EXPECT_FALSE(took);
    }
    // And the helper reads on.
    EXPECT_TRUE(reader.take(plainDocument(reader))());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, HostileXmlReaders, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param); });

// The starter reads the helper's bundle id from its information list before
// it calls the helper; a list of a hostile shape is refused within the
// budget (over the time a plain start takes) with the message of a list it
// cannot read.
TEST(HostileXmlStarter, RefusesEachHostileInformationListWithinTheBudget) {
  const QString home = testsupport::homeDir();
  // The entry comes first; the hostile part follows in the list.
  const QByteArray inner =
      "<dict><key>Helper Bundle indentifiter</key><string>com.zadovizo.starter_xml</string></dict>";
  auto childMs = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  };
  struct Run {
    qint64 ms = -1;
    QString err;
  };
  auto start = [&](const QString& name, const QByteArray& info) {
    const QString folder = home + u'/' + name;
    QDir().mkpath(folder + QStringLiteral("/resources"));
    helperapp::placeHelperFile(folder, QStringLiteral("zivezoz-helper"));
    EXPECT_TRUE(testsupport::writeFile(folder + QStringLiteral("/resources/Info.plist"), info));
    const qint64 before = childMs();
    QProcess p;
    p.start(folder + QStringLiteral("/zivezoz-helper"),
            {QStringLiteral("--call"), QStringLiteral("AClass"), QStringLiteral("aSelector")});
    Run run;
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      return run;
    }
    run.ms = childMs() - before;
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
  };
  const QString unreadable = QStringLiteral("bundle identifier cannot be read");
  // A plain list names its document type, as every property list does. Its
  // start, the slowest of three, is what a start costs without the list.
  const QByteArray plainList =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist>" +
      inner + "</plist>";
  qint64 plainMs = 0;
  for (int i = 0; i < 3; ++i) {
    const Run plain = start(QStringLiteral("starter-plain-%1").arg(i), plainList);
    ASSERT_GE(plain.ms, 0);
    // A plain list is read: the call fails only for want of a helper.
    ASSERT_FALSE(plain.err.contains(unreadable)) << plain.err.toStdString();
    plainMs = std::max(plainMs, plain.ms);
  }
  // A start varies by more than the budget on a busy machine: each list is
  // timed as the quickest of three starts.
  int serial = 0;
  for (const testsupport::HostileXml& doc : testsupport::hostileXmlDocuments("plist", inner)) {
    SCOPED_TRACE(doc.label.toStdString());
    qint64 quickest = -1;
    for (int i = 0; i < 3; ++i) {
      const Run run = start(QStringLiteral("starter-%1").arg(++serial), doc.data);
      ASSERT_GE(run.ms, 0) << "the starter still ran after two minutes";
      EXPECT_TRUE(run.err.contains(unreadable)) << run.err.toStdString();
      quickest = quickest < 0 ? run.ms : std::min(quickest, run.ms);
    }
    EXPECT_LE(quickest, plainMs + testsupport::hostileXmlBudgetMs());
  }
}

}  // namespace
