// The parsers of the platform service's answers: what each keeps, which
// callback it sends, and how bad answers end (not well-formed, a document
// type, wrong types, no answer at all).

#include <gtest/gtest.h>

#include <memory>

#include "FakePlatformService.h"
#include "WebTestEnv.h"

using testsupport::FakePlatformService;
using webtest::RecordingDelegate;
using webtest::WebTestEnv;

namespace {

// Feeds byte arrays straight into the answer parsers, with no network in between. The usual path
// is a RecordingDelegate whose address goes to a parser, one call of beginParseWithData, and then
// a comparison of the parser's getters with the callback names and errors the delegate wrote down.
// The delegate is made before the parser because the parser reports through that address. Where
// several parsers share one delegate, its list also shows the order of their callbacks. The tip
// list test at the end leaves callbacks aside and builds its lists from readDocument.
class WebParserTest : public WebTestEnv {};

// One root around the fragment keeps several sibling elements a single well-formed document. The
// fragment goes in unescaped, so it has to be well-formed markup itself, with "&" written as
// "&amp;".
QByteArray xml(const char* inner) {
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>") + inner + "</root>";
}

// The test for an empty optional comes first, so a missing error gives false and is not
// dereferenced. Domain and code are compared together because a code has a meaning only within its
// domain.
bool isServiceError(const OVHPWebErrorOpt& e, int code) {
  return e && e->domain == OVHPWebError::serviceDomain() && e->code == code;
}

// The values 0, 1 and 200 pass, as does a missing or empty element; anything else gives service
// error 2. Text that is no number leaves statusCode at 0, so 0 alone does not tell a closed
// service from an unreadable status: only the error does.
TEST_F(WebParserTest, StatusDecidesTheErrorAtTheEndOfTheAnswer) {
  const struct {
    const char* what;
    QByteArray answer;
    qint64 status;
    bool unexpected;
    // True for the value 1 alone: 200 is a success without error, yet does not count as open.
    bool open;
  } cases[] = {
      {"no status element", xml("<sid>x</sid>"), 0, false, false},
      {"empty status element", xml("<status></status>"), 0, false, false},
      {"success", xml("<status>200</status>"), 200, false, false},
      {"open", xml("<status>1</status>"), 1, false, true},
      {"closed", xml("<status>0</status>"), 0, false, false},
      {"blanks around", xml("<status>\n 1 \n</status>"), 1, false, true},
      {"other number", xml("<status>2</status>"), 2, true, false},
      {"negative", xml("<status>-1</status>"), -1, true, false},
      {"not a number", xml("<status>abc</status>"), 0, true, false},
      {"number then letters", xml("<status>1abc</status>"), 0, true, false},
      {"too large", xml("<status>99999999999999999999</status>"), 0, true, false},
      // One status in several runs: a comment and a character section split it.
      {"split by a comment", xml("<status>2<!-- x -->00</status>"), 200, false, false},
      {"split by a section", xml("<status><![CDATA[2]]>00</status>"), 200, false, false},
      {"split open", xml("<status><![CDATA[]]>1<!---->  </status>"), 1, false, true},
  };
  // A new delegate and parser for each row, so that events.at(0) below belongs to this answer.
  for (const auto& c : cases) {
    RecordingDelegate delegate;
    OVHPCheckServerStatusResponseParser parser(&delegate);
    parser.beginParseWithData(c.answer);
    EXPECT_EQ(parser.statusCode(), c.status) << c.what;
    EXPECT_EQ(parser.isServerOpen(), c.open) << c.what;
    // Exactly one callback, also for a bad status: the error travels with the end callback and
    // does not replace it.
    EXPECT_EQ(delegate.names(), QStringList{"checkServerStatusDidFinish"}) << c.what;
    if (c.unexpected) {
      // The error must be in both places, kept by the parser for a later look and passed along
      // with the callback.
      EXPECT_TRUE(isServiceError(parser.webResponseError(), 2)) << c.what;
      EXPECT_TRUE(isServiceError(delegate.events.at(0).error, 2)) << c.what;
    } else {
      EXPECT_FALSE(parser.webResponseError()) << c.what;
      EXPECT_FALSE(delegate.events.at(0).error) << c.what;
    }
  }
}

// A comment or character section splits an element's text into runs that have to be joined. Here
// the session arrives as "ab", "cd", "ef" and "gh&ij" and must end as "abcdefgh&ij"; a parser that
// kept only the latest run would lose the beginning.
TEST_F(WebParserTest, InitAnswerKeepsTheWholeSessionAndAddressFromSeveralRuns) {
  RecordingDelegate delegate;
  OVHPInitServerResponseParser parser(&delegate);
  // Set by the caller and not by anything in the answer, so parsing must leave it as it is; it is
  // read back below.
  parser.setResendInit(true);
  parser.beginParseWithData(
      "<?xml version=\"1.0\"?><platform_init><status>2<!---->00</status>"
      "<status_desc>all <![CDATA[<fine>]]> &amp; well</status_desc>"
      "<sid>ab<![CDATA[cd]]>ef<!-- c -->gh&amp;ij</sid>"
      "<download_url>http://127.0.0.1:9/helper.iso?a=1&amp;b=<![CDATA[2]]></download_url>"
      "</platform_init>");
  EXPECT_EQ(parser.sessionID(), "abcdefgh&ij");
  // The entity is decoded once and the section's "2" is appended: "...?a=1&b=" and "2" become one
  // address.
  EXPECT_EQ(parser.helperUpdateURLString(), "http://127.0.0.1:9/helper.iso?a=1&b=2");
  EXPECT_EQ(parser.statusCode(), 200);
  // Blanks at the edges of the runs belong to the text: "all ", "<fine>" and " & well" join
  // without trimming.
  EXPECT_EQ(parser.statusDesc(), "all <fine> & well");
  EXPECT_TRUE(parser.resendInit());
  EXPECT_EQ(delegate.names(), QStringList{"initServerDidFinish"});
  EXPECT_FALSE(delegate.events.at(0).error);
}

// A document is taken whole or not at all. Several of these answers carry a readable status 1
// ahead of the fault, and still no end callback may come. The caller learns of it only from
// webResponseError.
TEST_F(WebParserTest, NotWellFormedOrDoctypeAnswersStopWithoutTheEndCallback) {
  // The fourth entry is picked by its position, bad[3], after the loop, so further answers belong
  // at the end.
  const QByteArray bad[] = {
      "<?xml version=\"1.0\"?><root><status>1</status><sid>abc</root>",
      "",
      "<html><body>404</body>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
      "<root><status>1</status><sid>&b;</sid></root>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE root SYSTEM \"http://127.0.0.1:1/x.dtd\">"
      "<root><status>1</status></root>",
      "<?xml version=\"1.0\"?><root><status>1</status><sid>&undeclared;</sid></root>",
  };
  for (const QByteArray& answer : bad) {
    RecordingDelegate delegate;
    OVHPInitServerResponseParser init(&delegate);
    init.beginParseWithData(answer);
    EXPECT_TRUE(delegate.events.empty()) << answer.constData();
    ASSERT_TRUE(init.webResponseError()) << answer.constData();
    // The service domain, not the network one: bytes did arrive, they just could not be read.
    EXPECT_EQ(init.webResponseError()->domain, OVHPWebError::serviceDomain());
    // Entity b stands for three times "aaaa". If the declared entities were expanded, the session
    // would hold twelve letters a; not one group of four may get there.
    EXPECT_FALSE(init.sessionID().contains(QStringLiteral("aaaa")));

    // These four parsers share the delegate with the first one, so a single look at its empty list
    // afterwards covers all five.
    OVHPFTPInformationResponserParser ftp(&delegate);
    ftp.beginParseWithData(answer);
    OVHPCheckTipsResponseParser tips(&delegate);
    tips.beginParseWithData(answer);
    OVHPCheckRemindResponseParser remind(&delegate);
    remind.beginParseWithData(answer);
    OVHPCheckSuiteInfoResponseParser suite(&delegate);
    suite.beginParseWithData(answer);
    EXPECT_TRUE(delegate.events.empty()) << answer.constData();
    // The records stay absent, not empty, which lets a caller tell an unreadable answer from one
    // without content.
    EXPECT_FALSE(tips.tipsList());
    EXPECT_FALSE(remind.remind());
    EXPECT_FALSE(suite.regSuiteInfo());

    // The ads list reports every answer, an unreadable one empty.
    OVHPCheckAdsResponseParser ads(&delegate);
    // Runs after the check for silence because this parser does report. Its callback is the only
    // entry in the list just because the five before it added none.
    ads.beginParseWithData(answer);
    EXPECT_EQ(delegate.names(), QStringList{"checkAdsDidFinish"});
    EXPECT_TRUE(ads.adsArray().isEmpty());
  }
  // The refusal already happens in the shared reading step, which gives no document at all instead
  // of a partial one.
  EXPECT_TRUE(OVHPWebResponseParser::readDocument(bad[3]) == std::nullopt);
}

// No answer (the exchange failed): the parsers that report at the end of a
// document report now with the failure; the others stay silent.
TEST_F(WebParserTest, NoAnswerReportsOnlyWhereTheEndCallbackStandsForIt) {
  // One failure with a recognisable code, so the checks below can tell that this very error was
  // passed on and not a new one made up on the way.
  const OVHPWebError failure = OVHPWebError::network(-1004, QStringLiteral("refused"));
  RecordingDelegate d;
  // The second value names the end callback the parser must send, with an empty string for those
  // that stay silent. The parsers are held through their base class, so both calls in the loop go
  // through the common interface.
  const std::vector<std::pair<std::shared_ptr<OVHPWebResponseParser>, QString>> cases = {
      {std::make_shared<OVHPInitServerResponseParser>(&d), "initServerDidFinish"},
      {std::make_shared<OVHPCheckUploadStatusResponseParser>(&d), "checkUploadStatusDidFinish"},
      {std::make_shared<OVHPUploadFileStatusResponseParser>(&d), "uploadFileStatusDidFinish"},
      {std::make_shared<OVHPUploadFileResponseParser>(&d), "uploadFileDidFinish"},
      {std::make_shared<OVHPDownloadResponseParser>(&d), "downloadDidFinish"},
      {std::make_shared<OVHPUpdateFinishResponseParser>(&d), "uploadFinish"},
      {std::make_shared<OVHPCheckServerStatusResponseParser>(&d), "checkServerStatusDidFinish"},
      {std::make_shared<OVHPCheckTipsResponseParser>(&d), ""},
      {std::make_shared<OVHPCheckRemindResponseParser>(&d), ""},
      {std::make_shared<OVHPCheckSuiteInfoResponseParser>(&d), ""},
      {std::make_shared<OVHPCheckAdsResponseParser>(&d), ""},
      {std::make_shared<OVHPDownloadBindAppResponseParser>(&d), ""},
      {std::make_shared<OVHPFTPInformationResponserParser>(&d), ""},
  };
  for (const auto& [parser, callback] : cases) {
    // All parsers in the table report to the same delegate; without clearing, the list would still
    // hold the callbacks of the rows before.
    d.events.clear();
    // The order matters: webConnectFail hands over the failure and is reported at once.
    // beginParseWithNoData takes no argument, so the error its end callback carries can only come
    // from the call before it.
    parser->webConnectFail(failure);
    parser->beginParseWithNoData();
    QStringList expected{"webConnectFail"};
    if (!callback.isEmpty()) expected << callback;
    EXPECT_EQ(d.names(), expected) << callback.toStdString();
    // Each recorded event, the end callback included, must carry the same failure; a callback
    // without an error would look like a success.
    for (const auto& e : d.events) {
      ASSERT_TRUE(e.error);
      EXPECT_EQ(e.error->code, -1004);
      EXPECT_TRUE(e.error->isNetwork());
    }
  }
}

// Both products use an element named pid. One inside app belongs to the companion wherever it
// stands, even ahead of the other. Without an app element the order decides: the first pid is the
// bound product, the second the companion.
TEST_F(WebParserTest, CompanionAnswerTellsTheTwoPidsApartByTheirPlace) {
  const struct {
    const char* what;
    QByteArray answer;
    QString bound, app;
  } cases[] = {
      {"product first", FakePlatformService::bindAppAnswer("3571", "4200", "C", "2.0", "u", "i"),
       "3571", "4200"},
      {"companion first",
       xml("<product><app><pid>4200</pid><name>C</name><version>2.0</version>"
           "<download_url_with_framework>u</download_url_with_framework><action>i</action>"
           "</app><pid>3571</pid></product>"),
       "3571", "4200"},
      {"flat, in order",
       xml("<pid>3571</pid><pid>4200</pid><name>C</name><version>2.0</version>"
           "<download_url_with_framework>u</download_url_with_framework><action>i</action>"),
       "3571", "4200"},
      {"pids in several runs",
       xml("<pid>35<![CDATA[7]]>1</pid><app><pid>42<!---->00</pid><name>C</name><version>2.0"
           "</version><download_url_with_framework>u</download_url_with_framework>"
           "<action>i</action></app>"),
       "3571", "4200"},
  };
  for (const auto& c : cases) {
    RecordingDelegate delegate;
    OVHPDownloadBindAppResponseParser parser(&delegate);
    parser.beginParseWithData(c.answer);
    // In the row with several runs, "35", "7" and "1" must join to 3571 before the value is
    // assigned; counting each run as a pid of its own would mix up the two.
    EXPECT_EQ(parser.bindedProductPID(), c.bound) << c.what;
    EXPECT_EQ(parser.bindAppPID(), c.app) << c.what;
    EXPECT_EQ(parser.bindAppName(), "C") << c.what;
    EXPECT_EQ(parser.bindAppVersion(), "2.0") << c.what;
    EXPECT_EQ(parser.bindAppURL(), "u") << c.what;
    EXPECT_EQ(parser.bindAppAction(), "i") << c.what;
    EXPECT_EQ(parser.statusCode(), 0) << c.what;
    EXPECT_EQ(delegate.names(), QStringList{"bindAppParserDidFinish"}) << c.what;
    EXPECT_FALSE(delegate.events.at(0).error) << c.what;
  }

  // Text outside the five elements changes nothing; the status is not read.
  RecordingDelegate delegate;
  OVHPDownloadBindAppResponseParser parser(&delegate);
  // A single pid outside app is the bound product's, and the companion's fields stay empty. The
  // status "abc", which gives error 2 in the status test, causes none here.
  parser.beginParseWithData(xml("<status>abc</status>stray<other>x</other><pid>1</pid>"));
  EXPECT_EQ(parser.bindedProductPID(), "1");
  EXPECT_TRUE(parser.bindAppPID().isEmpty());
  EXPECT_TRUE(parser.bindAppName().isEmpty());
  EXPECT_FALSE(delegate.events.at(0).error);
}

// Items count at any depth: the first stands directly under the root, the second inside a list,
// and the later one in document order wins.
TEST_F(WebParserTest, FtpAnswerKeepsTheLastItemsDataAndReadsNoStatus) {
  RecordingDelegate delegate;
  OVHPFTPInformationResponserParser parser(&delegate);
  parser.beginParseWithData(
      xml("<status>abc</status><item data=\"first\"/><list><item data=\"a&amp;b=\"/></list>"));
  // The attribute value is decoded, so "a&amp;b=" becomes "a&b=", and the "=" at its end is kept.
  EXPECT_EQ(parser.ftpData(), "a&b=");
  EXPECT_EQ(parser.statusCode(), 0);
  EXPECT_EQ(delegate.names(), QStringList{"ftpServerParserDidFinish"});
  EXPECT_FALSE(delegate.events.at(0).error);

  OVHPFTPInformationResponserParser none(&delegate);
  none.beginParseWithData(xml("<item/>"));
  // An item without the data attribute leaves a null string, which can be told from an attribute
  // that is present but empty.
  EXPECT_TRUE(none.ftpData().isNull());
}

// Runs both upload parsers over the same answers. The element name is matched without regard to
// case, while the word is kept as written. Only the whole word "ok", in any case, means uploaded:
// "okay" does not.
TEST_F(WebParserTest, UploadStatusWordsAndTheirErrors) {
  const struct {
    QByteArray answer;
    QString word;  // null: no status element
    // An empty status element is an error here, a missing one is not. The server status parser
    // differs: it accepts both.
    bool error;
    bool uploaded;
  } cases[] = {
      {xml("<STATUS>Open</STATUS>"), "Open", false, false},
      {xml("<Status>OK</Status>"), "OK", false, true},
      {xml("<status>o<![CDATA[k]]></status>"), "ok", false, true},
      {xml("<status>okay</status>"), "okay", false, false},
      {xml("<status></status>"), "", true, false},
      {xml("<other>1</other>"), QString(), false, false},
  };
  for (const auto& c : cases) {
    RecordingDelegate delegate;
    OVHPCheckUploadStatusResponseParser check(&delegate);
    check.beginParseWithData(c.answer);
    EXPECT_EQ(check.stringStatusCode(), c.word);
    // Qt treats a null string and an empty one as equal, so the comparison above cannot tell "no
    // status element" from "empty status element". This check does.
    EXPECT_EQ(check.stringStatusCode().isNull(), c.word.isNull());
    EXPECT_EQ(check.webResponseError().has_value(), c.error) << c.answer.constData();
    if (c.error) {
      EXPECT_TRUE(isServiceError(check.webResponseError(), 2));
    }

    OVHPUploadFileStatusResponseParser upload(&delegate);
    upload.beginParseWithData(c.answer);
    EXPECT_EQ(upload.uploadFileStatusCode(), c.word);
    EXPECT_EQ(upload.uploadFileStatus(), c.uploaded) << c.answer.constData();
    EXPECT_EQ(upload.webResponseError().has_value(), c.error) << c.answer.constData();
    // Both parsers ran on the same delegate, so the list shows one callback from each, in the
    // order of the calls, for good and bad words alike.
    EXPECT_EQ(delegate.names(),
              (QStringList{"checkUploadStatusDidFinish", "uploadFileStatusDidFinish"}));
  }
}

// Three parsers that fill records, on one delegate. Unknown elements among the known ones are
// passed over without an error and without ending the reading.
TEST_F(WebParserTest, TipsRemindAndSuiteAnswersFillTheirRecords) {
  RecordingDelegate delegate;
  OVHPCheckTipsResponseParser tips(&delegate);
  tips.beginParseWithData(
      "<tips_interface><tip><id>7</id><url>http://t/7</url><subject>Sub<![CDATA[ject]]></subject>"
      "<update_url>http://u</update_url><status>1</status><begin_time>b</begin_time>"
      "<end_time>e</end_time><product_id>3571,3572</product_id><unknown>x</unknown></tip>"
      "<other/><tip><id>8</id></tip></tips_interface>");
  // An ASSERT and not an EXPECT, because the next line dereferences the list.
  ASSERT_TRUE(tips.tipsList());
  const QList<OVHPTip> list = tips.tipsList()->list();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].tipID(), "7");
  EXPECT_EQ(list[0].URL(), "http://t/7");
  // The caption comes from the subject element, joined from "Sub" and "ject".
  EXPECT_EQ(list[0].caption(), "Subject");
  EXPECT_EQ(list[0].updateURL(), "http://u");
  EXPECT_EQ(list[0].beginTime(), "b");
  EXPECT_EQ(list[0].endTime(), "e");
  // The product ids are kept twice: as the text that came, and split at the comma for lookups.
  EXPECT_EQ(list[0].updateProductID(), "3571,3572");
  EXPECT_EQ(list[0].productIDList(), (QStringList{"3571", "3572"}));
  // A tip with nothing but an id still counts, and the element between the two tips neither ends
  // the list nor adds to it.
  EXPECT_EQ(list[1].tipID(), "8");

  OVHPCheckRemindResponseParser remind(&delegate);
  // Element names are matched without regard to case: URL, Caption and WIDTH stand beside a small
  // height, whose runs "3" and "00" make 300.
  remind.beginParseWithData(
      "<r><URL>http://r</URL><Caption>Hello</Caption><WIDTH>420</WIDTH><height>3<!---->00</height>"
      "</r>");
  ASSERT_TRUE(remind.remind());
  EXPECT_EQ(remind.remind()->URL(), "http://r");
  EXPECT_EQ(remind.remind()->Caption(), "Hello");
  EXPECT_EQ(remind.remind()->width(), 420);
  EXPECT_EQ(remind.remind()->height(), 300);

  OVHPCheckSuiteInfoResponseParser suite(&delegate);
  // Only what stands inside RegUser counts. The url ahead of it must not fill the record, or "not
  // this" would show up as the address.
  suite.beginParseWithData(
      "<s><url>not this</url><RegUser><Url>http://s</Url><Width>640</Width><height>480</height>"
      "</RegUser></s>");
  ASSERT_TRUE(suite.regSuiteInfo());
  EXPECT_EQ(suite.regSuiteInfo()->URL(), "http://s");
  EXPECT_EQ(suite.regSuiteInfo()->width(), 640);
  EXPECT_EQ(suite.regSuiteInfo()->height(), 480);

  EXPECT_EQ(delegate.names(),
            (QStringList{"showTipsDidFinish", "checkRemindDidFinish", "checkSuiteDidFinish"}));
  for (const auto& e : delegate.events) EXPECT_FALSE(e.error);
}

// Entries are gathered across all products of the first message, in document order: a1 and a2 from
// one product, a3 from the next. The second message is left out, so "no" never appears.
TEST_F(WebParserTest, AdsAnswerCollectsEveryInfoOfTheFirstMessage) {
  RecordingDelegate delegate;
  OVHPCheckAdsResponseParser ads(&delegate);
  ads.beginParseWithData(
      xml("<message><product><info title=\"One\" id=\"a1\" urltype=\"2\" opentype=\"2\" "
          "usertype=\"1\" duration=\"15\" before=\"5\" pid=\"3571\"><link href=\"http://a/1\" "
          "icon=\"http://a/i\" width=\"300\" height=\"200.5\"/></info><info id=\"a2\"/></product>"
          "<product><info id=\"a3\"/></product></message><message><product><info id=\"no\"/>"
          "</product></message>"));
  // Ends the test on a wrong count, since the lines below index up to entry 2.
  ASSERT_EQ(ads.adsArray().size(), 3);
  const OVHPAdsInfo& first = ads.adsArray().at(0);
  EXPECT_EQ(first.title(), "One");
  EXPECT_EQ(first.adsID(), "a1");
  EXPECT_EQ(first.urlType(), 2);
  EXPECT_EQ(first.openType(), 2);
  EXPECT_EQ(first.userType(), 1);
  EXPECT_FLOAT_EQ(first.duration(), 15);
  // The interval time is filled from the attribute named before.
  EXPECT_FLOAT_EQ(first.intervalTime(), 5);
  EXPECT_EQ(first.pID(), "3571");
  EXPECT_EQ(first.adsURL(), "http://a/1");
  EXPECT_EQ(first.iconURL(), "http://a/i");
  EXPECT_FLOAT_EQ(first.width(), 300);
  // Sizes may have a fraction; an integer conversion would fail on "200.5" or cut it.
  EXPECT_FLOAT_EQ(first.height(), 200.5f);
  EXPECT_EQ(ads.adsArray().at(1).adsID(), "a2");
  // An entry without a link element stays in the list and has an empty address, so code that uses
  // the list has to expect that.
  EXPECT_TRUE(ads.adsArray().at(1).adsURL().isEmpty());
  EXPECT_EQ(ads.adsArray().at(2).adsID(), "a3");

  OVHPCheckAdsResponseParser empty(&delegate);
  // Without any message the list is empty, but the callback still comes, as it does for unreadable
  // answers.
  empty.beginParseWithData(xml("<status>1</status>"));
  EXPECT_TRUE(empty.adsArray().isEmpty());
  EXPECT_EQ(delegate.names(), (QStringList{"checkAdsDidFinish", "checkAdsDidFinish"}));
}

// Wrong types from the service: nothing crashes, sizes and times that are
// negative or no numbers count as 0, and a status that is no number is an
// unexpected status.
TEST_F(WebParserTest, WrongTypesGiveZeroSizesAndTheUnexpectedStatus) {
  RecordingDelegate delegate;
  OVHPCheckRemindResponseParser remind(&delegate);
  // One value is simply negative, the other lies far below the range of a 32-bit integer. Both
  // must end as 0, not as a wrapped number.
  remind.beginParseWithData(xml("<url>u</url><width>-5</width><height>-99999999999</height>"));
  ASSERT_TRUE(remind.remind());
  EXPECT_EQ(remind.remind()->width(), 0);
  EXPECT_EQ(remind.remind()->height(), 0);

  OVHPCheckSuiteInfoResponseParser suite(&delegate);
  suite.beginParseWithData(
      xml("<RegUser><url>u</url><width>abc</width><height>99999999999</height></RegUser>"));
  ASSERT_TRUE(suite.regSuiteInfo());
  EXPECT_EQ(suite.regSuiteInfo()->width(), 0);
  // A value too large for an integer also counts as 0; it is not cut down to the largest possible
  // one.
  EXPECT_EQ(suite.regSuiteInfo()->height(), 0);

  OVHPCheckAdsResponseParser ads(&delegate);
  // "nan" and "inf" are the tricky ones: Qt's text-to-float conversion accepts them as numbers, so
  // a check for failed conversion alone would let them through. A NaN would also fail the
  // comparisons below, as it equals nothing.
  ads.beginParseWithData(
      xml("<message><product><info id=\"x\" urltype=\"abc\" duration=\"-10\" before=\"nan\">"
          "<link width=\"-300\" height=\"inf\"/></info></product></message>"));
  ASSERT_EQ(ads.adsArray().size(), 1);
  EXPECT_EQ(ads.adsArray()[0].urlType(), 0);
  EXPECT_FLOAT_EQ(ads.adsArray()[0].duration(), 0);
  EXPECT_FLOAT_EQ(ads.adsArray()[0].intervalTime(), 0);
  EXPECT_FLOAT_EQ(ads.adsArray()[0].width(), 0);
  EXPECT_FLOAT_EQ(ads.adsArray()[0].height(), 0);

  RecordingDelegate d;
  OVHPUpdateFinishResponseParser update(&d);
  update.beginParseWithData(xml("<status>abc</status><status_desc>-1</status_desc>"));
  EXPECT_TRUE(isServiceError(update.webResponseError(), 2));
  // The description is plain text, so "-1" is kept as it came and has no influence on the error.
  EXPECT_EQ(update.statusDesc(), "-1");
  ASSERT_EQ(d.names(), QStringList{"uploadFinish"});
  EXPECT_TRUE(isServiceError(d.events.at(0).error, 2));
}

}  // namespace

namespace {

// Tips are matched by id alone, both when lists are merged and when one is looked up, and the id
// is all that gets saved.
TEST_F(WebParserTest, TipListsWriteOnlyIdsAndTakeOnlyNewTips) {
  // Builds a list from markup. ASSERT cannot be used in a lambda that returns a value, so an
  // unreadable document is noted by EXPECT and the list is then built from a null element.
  const auto read = [](const QByteArray& xml) {
    const auto document = OVHPWebResponseParser::readDocument(xml);
    EXPECT_TRUE(document);
    return OVHPTipList::ListFromXMLNode(document ? document->documentElement() : QDomElement());
  };
  const auto known = read("<l><tip><id>1</id><subject>a</subject></tip><tip><id>2</id></tip></l>");
  const auto incoming =
      read("<l><tip><id>2</id><subject>again</subject></tip><x/><tip><id>3</id></tip></l>");
  // Tip 2 is known already and is skipped although its subject differs; tip 3 is appended. Ids 1,
  // 2 and 2, 3 therefore give 1, 2, 3.
  known->addNewComeList(*incoming);
  QStringList ids;
  for (const OVHPTip& tip : known->list()) ids << tip.tipID();
  EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
  // Entry 1 of the incoming list is tip 3, since the x element is no tip. It exists in the known
  // list only because of the merge above.
  EXPECT_TRUE(known->checkTipIsExist(incoming->list().at(1)));

  QDomDocument out;
  QDomElement root = out.createElement(QStringLiteral("tipsInfo"));
  out.appendChild(root);
  ASSERT_TRUE(known->saveToXMLNode(root));
  // The subject "a" of tip 1 is gone: only ids are written. An indent of -1 makes QDomDocument
  // write no line breaks, so the whole text can be compared as one string.
  EXPECT_EQ(out.toString(-1),
            "<tipsInfo><tip><id>1</id></tip><tip><id>2</id></tip><tip><id>3</id></tip></tipsInfo>");
  // A null element is refused with false in both directions, saving and loading.
  QDomElement absent;
  EXPECT_FALSE(known->saveToXMLNode(absent));
  EXPECT_FALSE(known->loadFromXMLNode(QDomElement()));
}

}  // namespace
