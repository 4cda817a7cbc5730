// Deeply nested XML: every reader of the helper (the platform service's
// answers, the user-assistant service's answers, the helper's own files)
// refuses a document whose elements nest deeper than the bound, quickly and
// without exhausting the stack, and still reads one at the bound.

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "OVHPComm.h"
#include "OVHPXMLHelper.h"
#include "OVUserAssistantACLEntry.h"
#include "TestSupport.h"
#include "WebTestEnv.h"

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
    QElapsedTimer clock;
    clock.start();

    OVHPCheckServerStatusResponseParser status(&delegate);
    status.beginParseWithData(answer);
    OVHPCheckTipsResponseParser tips(&delegate);
    tips.beginParseWithData(answer);
    OVHPCheckRemindResponseParser remind(&delegate);
    remind.beginParseWithData(answer);
    OVHPCheckSuiteInfoResponseParser suite(&delegate);
    suite.beginParseWithData(answer);
    OVHPCheckAdsResponseParser ads(&delegate);
    ads.beginParseWithData(answer);
    const bool documentRead = OVHPWebResponseParser::readDocument(answer).has_value();

    // Five parsers and a document over a few hundred kilobytes: a refusal
    // stops at the first element too deep.
    if (!c.read) EXPECT_LT(clock.elapsed(), 1000);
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
    QElapsedTimer clock;
    clock.start();

    auto& acl = OVUserAssistantACLEntry::global();
    acl.resetForTesting();
    acl.loadProdctAclFromData(xml);
    // "Common" off switches collecting off only when the settings were read.
    EXPECT_EQ(acl.commDataCollectEnabled(), !c.read);

    EXPECT_EQ(OVHPComm::loadXMLDocument(path).has_value(), c.read);

    QDomDocument document;
    QString message;
    int line = 0;
    EXPECT_EQ(OVHPXMLHelper::setBoundedContent(document, xml, &message, &line), c.read);
    if (!c.read) {
      EXPECT_LT(clock.elapsed(), 1000);
      EXPECT_TRUE(document.documentElement().isNull());
      EXPECT_EQ(message, OVHPXMLHelper::tooDeepMessage());
      EXPECT_EQ(line, 2);  // the chain lies on the document's second line
    } else {
      EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("root"));
    }
  }
}

}  // namespace
