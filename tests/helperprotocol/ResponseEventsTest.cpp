// The client events that open the service's pages or answer an offered
// update, as the event receiver hands them to their handlers.

#include "MainController.h"
#include "OVCrypto.h"
#include "OVHPCustomerServiceByHelepr.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpgradeByHelper.h"
#include "ResponseTestEnv.h"

namespace {

using namespace responsetest;

struct ResponseEvents : ResponseFixture {
  void SetUp() override { setUpHelper(); }

  static void perform(OVHPAppEventBase& handler, const QString& selector, const QStringList& args) {
    bool known = false;
    EXPECT_EQ(handler.performSelector(selector, args, &known), std::nullopt) << "no reply";
    EXPECT_TRUE(known) << selector.toStdString();
  }
  static void startSession(const QByteArray& sid) {
    answer<OVHPInitServerResponseParser>("<?xml version=\"1.0\"?><root><status>200</status><sid>" +
                                         sid + "</sid></root>");
  }
  // The page path carried Base64-encoded in the "home" value of an address.
  static QString homePath(const QString& url) {
    const QString query = url.section(u'?', 1);
    for (const QString& item : query.split(u'&'))
      if (item.startsWith("home=")) return OVCrypto::Base64Decode(item.mid(5));
    return QString();
  }
};

TEST_F(ResponseEvents, CustomerServiceOpensTheTicketPageOfTheProductAndAttachment) {
  startSession("SID-9");
  pages.clear();
  OVHPCustomerServiceByHelepr service;
  perform(service, "customerService:versionID:email:attachment:",
          {"3571", "2.0", "user@mail.example", "/home/u/logs/crash 1.log"});
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0], OVHPURLBuilder::Instance().showCustomServiceURLString("3571", "crash 1.log",
                                                                            "user@mail.example"));
  EXPECT_TRUE(pages[0].contains("&cls=service&session_id=SID-9&"));
  EXPECT_EQ(homePath(pages[0]),
            "index.php?module=client&submod=client&method=addTicket&pid=3571&filename=" +
                OVCrypto::Base64Encode("crash 1.log") + "&email=user@mail.example");

  perform(service, "checkForHeleprMessage:versionID:", {"3571", "2.0"});
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[1], OVHPURLBuilder::Instance().messageURLString());
  EXPECT_EQ(homePath(pages[1]), "index.php?module=client&submod=client&method=messageManage");
}

TEST_F(ResponseEvents, TheUpdateListOfAProductOpensWithItsId) {
  startSession("SID-3");
  pages.clear();
  perform(OVHPUpgradeByHelper::share(), "productUpgrade:versionID:", {"3571", "2.0"});
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0], OVHPURLBuilder::Instance().updateURLString("3571"));
  EXPECT_TRUE(pages[0].contains("&pid=3571&cls=update&session_id=SID-3&"));
  EXPECT_EQ(homePath(pages[0]), "index.php?module=client&submod=client&method=updateList");
  // The one-argument form does nothing.
  perform(OVHPUpgradeByHelper::share(), "productUpgrade:", {"3571"});
  EXPECT_EQ(pages.size(), 1);
}

TEST_F(ResponseEvents, AnAnswerToAnOfferedUpdateReachesTheMainControllersHandler) {
  struct Received {
    QString pid, version;
    bool ready, ignore;
  };
  QList<Received> received;
  MainController controller;
  handler().setMainController(
      &controller, [&](const QString& pid, const QString& version, bool ready, bool ignore) {
        received << Received{pid, version, ready, ignore};
      });
  EXPECT_EQ(handler().mainController(), &controller);
  struct Case {
    QString answer;
    bool ready, ignore;
  };
  const QList<Case> cases = {
      {"YES", true, false}, {"NO", false, false}, {"ignore", false, true}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    received.clear();
    perform(OVHPUpgradeByHelper::share(),
            "productReadyToUpgrade:versionID:ready:", {"3571", "2.0", c.answer});
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].pid, "3571");
    EXPECT_EQ(received[0].version, "2.0");
    EXPECT_EQ(received[0].ready, c.ready);
    EXPECT_EQ(received[0].ignore, c.ignore);
  }
  handler().setMainController(nullptr, {});
  received.clear();
  perform(OVHPUpgradeByHelper::share(),
          "productReadyToUpgrade:versionID:ready:", {"3571", "2.0", "YES"});
  EXPECT_TRUE(received.isEmpty()) << "no controller, nothing forwarded";
}

}  // namespace
