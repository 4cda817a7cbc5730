// The request addresses of the platform service, byte for byte: the fixed
// text, the "home" pages as Base64, and every value encoded on its own.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "OVHPConfig.h"
#include "OVHPURLBuilder.h"
#include "WebTestEnv.h"

using webtest::WebTestEnv;

namespace {

const char kBase[] = "http://127.0.0.1:8123/svc/";
const char kFtpBase[] = "http://127.0.0.1:8124/api/";

// Base64 of the page paths, computed apart.
const char kUpdateListHome[] =
    "aW5kZXgucGhwP21vZHVsZT1jbGllbnQmc3VibW9kPWNsaWVudCZtZXRob2Q9dXBkYXRlTGlzdA==";
const char kMessageHome[] =
    "aW5kZXgucGhwP21vZHVsZT1jbGllbnQmc3VibW9kPWNsaWVudCZtZXRob2Q9bWVzc2FnZU1hbmFnZQ==";
const char kCustomerServiceHome[] =
    "aW5kZXgucGhwP21vZHVsZT1jbGllbnQmc3VibW9kPWNsaWVudCZtZXRob2Q9Y3VzdG9tZXJTZXJ2aWNl";
// The add-ticket page for pid 3571, the file "/home/u/Logs/crash report é.log"
// and the e-mail "a&b@x.org".
const char kAddTicketHome[] =
    "aW5kZXgucGhwP21vZHVsZT1jbGllbnQmc3VibW9kPWNsaWVudCZtZXRob2Q9YWRkVGlja2V0JnBpZD0zNTcxJmZpbGVu"
    "YW1lPUwyaHZiV1V2ZFM5TWIyZHpMMk55WVhOb0lISmxjRzl5ZENERHFTNXNiMmM9JmVtYWlsPWEmYkB4Lm9yZw==";

class WebURLBuilderTest : public WebTestEnv {
 protected:
  void SetUp() override {
    WebTestEnv::SetUp();
    setInfo({{QStringLiteral("Service URL"), QString::fromLatin1(kBase)},
             {QStringLiteral("Org Sevice URL"), true},
             {QStringLiteral("FTP Service URL"), QString::fromLatin1(kFtpBase)}});
    builder().setSessionID(QStringLiteral("s-1"));
    builder().setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)); });
  }
  static OVHPURLBuilder& builder() { return OVHPURLBuilder::Instance(); }
};

struct UrlCase {
  const char* what;
  std::function<QString()> make;
  QString expected;
};

TEST_F(WebURLBuilderTest, EveryAddressIsFormattedByteForByte) {
  const QString F = QString::fromLatin1(kBase) + QStringLiteral("interface.php?");
  const QString I = QString::fromLatin1(kBase) + QStringLiteral("index.php?");
  const QString T = QString::fromLatin1(kFtpBase) + QStringLiteral("interface.php?");
  const QString cid = QStringLiteral("%7BC1D2-E3F4%7D");
  OVHPURLBuilder& b = builder();
  const std::vector<UrlCase> cases = {
      {"init", [&] { return b.initServerURLString(); }, F + "m=init"},
      {"update list with product", [&] { return b.updateURLString(QStringLiteral("3571")); },
       F + "home=" + kUpdateListHome + "&pid=3571&cls=update&session_id=s-1&client_sign=" + cid},
      {"update list without product", [&] { return b.updateURLString(QString()); },
       F + "home=" + kUpdateListHome + "&cls=update&session_id=s-1&client_sign=" + cid},
      {"update finished",
       [&] { return b.updateTaskState(QStringLiteral("3571"), QStringLiteral("2.1.0.4")); },
       F + "m=update&type=version&client_sign=" + cid + "&version_id=2.1.0.4&pid=3571"},
      {"home", [&] { return b.homeURLString(); }, I + "client_sign=" + cid},
      {"messages", [&] { return b.messageURLString(); },
       I + "home=" + kMessageHome + "&cls=message&client_sign=" + cid},
      {"customer service", [&] { return b.customerServiceURLString(); },
       I + "home=" + kCustomerServiceHome + "&cls=customService&client_sign=" + cid},
      {"tips", [&] { return b.checkTipsURLString(); }, F + "m=newtips&client_sign=" + cid},
      {"add ticket",
       [&] {
         return b.showCustomServiceURLString(QStringLiteral("3571"),
                                             QStringLiteral("/home/u/Logs/crash report é.log"),
                                             QStringLiteral("a&b@x.org"));
       },
       I + "home=" + kAddTicketHome + "&cls=service&session_id=s-1&client_sign=" + cid},
      {"attachment", [&] { return b.uploadFileURLString(QStringLiteral("T-9")); },
       F + "m=ticket&type=attachement&ticket_id=T-9"},
      {"error log",
       [&] {
         return b.uploadLogURLString(QStringLiteral("3571"), QStringLiteral("2.1"),
                                     QStringLiteral("me@x.org"), QStringLiteral("Crash"),
                                     QStringLiteral("at start"));
       },
       F + "m=log&type=producterror&pid=3571&client_sign=" + cid +
           "&version_id=2.1&title=Crash&email=me%40x.org&description=at%20start"},
      {"operation data",
       [&] {
         return b.uploadDataURLString(QStringLiteral("3571"), QStringLiteral("2.1"),
                                      QStringLiteral("me@x.org"), QStringLiteral("Data"),
                                      QStringLiteral("d"));
       },
       F + "m=log&type=productoperation&pid=3571&client_sign=" + cid +
           "&version_id=2.1&title=Data&email=me%40x.org&description=d"},
      {"reminder",
       [&] {
         return b.checkRemindURLString(QStringLiteral("3571"), QStringLiteral("2.1"),
                                       QStringLiteral("20250102030405"),
                                       QStringLiteral("me@x.org"));
       },
       F + "m=remind&product_id=3571&version_id=2.1&client_sign=" + cid +
           "&install_time=20250102030405&current_time=20260307090502&email=me%40x.org"
           "&interface_version=1.1"},
      {"reminder without e-mail",
       [&] {
         return b.checkRemindURLString(QStringLiteral("3571"), QStringLiteral("2.1"),
                                       QStringLiteral("20250102030405"), QString());
       },
       F + "m=remind&product_id=3571&version_id=2.1&client_sign=" + cid +
           "&install_time=20250102030405&current_time=20260307090502&email="
           "&interface_version=1.1"},
      {"suite", [&] { return b.checkSuiteURLString(QStringLiteral("3571")); },
       F + "m=suit&product_id=3571"},
      {"upload status",
       [&] { return b.uploadStatusURLString(QStringLiteral("3571"), QStringLiteral("2.1")); },
       F + "m=uploadstatus&pid=3571&version_id=2.1&client_sign=" + cid},
      {"zip upload",
       [&] { return b.uploadZipDataURLString(QStringLiteral("3571"), QStringLiteral("2.1")); },
       F + "m=upload&pid=3571&version_id=2.1&client_sign=" + cid},
      {"server status", [&] { return b.serverStatusURLString(); }, F + "m=status&type=mac"},
      {"test server status", [&] { return b.testServerStatusURLString(1); },
       F + "m=status&type=win&status=1"},
      {"companion apps", [&] { return b.downloadBindAppURLString(QStringLiteral("3571,3572")); },
       F + "m=downloader&client_sign=" + cid + "&product_ids=3571,3572"},
      {"FTP account",
       [&] { return b.ftpAccountURLString(QStringLiteral("3571"), QStringLiteral("2.1")); },
       T + "m=FtpInfomation&pid=3571&vid=2.1"},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(c.make(), c.expected) << c.what;
}

TEST_F(WebURLBuilderTest, ServerStatusCarriesTheForcedStateWhenControlledLocally) {
  const QString F = QString::fromLatin1(kBase) + QStringLiteral("interface.php?");
  const struct {
    QVariantMap flags;
    QString expected;
  } cases[] = {
      {{{QStringLiteral("TestLocalControlServerOpen"), true}}, F + "m=status&type=mac&status=0"},
      {{{QStringLiteral("TestLocalControlServerOpen"), true},
        {QStringLiteral("TestForceServerOpen"), true}},
       F + "m=status&type=mac&status=1"},
      {{{QStringLiteral("TestForceServerOpen"), true}}, F + "m=status&type=mac"},
  };
  for (const auto& c : cases) {
    QVariantMap info{{QStringLiteral("Service URL"), QString::fromLatin1(kBase)},
                     {QStringLiteral("Org Sevice URL"), true}};
    info.insert(c.flags);
    setInfo(info);
    EXPECT_EQ(builder().serverStatusURLString(), c.expected);
  }
}

TEST_F(WebURLBuilderTest, NoSessionYetIsWrittenAsNullForTheHandlerToReplace) {
  builder().setSessionID(QString());
  const QString url = builder().updateURLString(QStringLiteral("3571"));
  EXPECT_TRUE(url.contains(QStringLiteral("&cls=update&session_id=(null)&client_sign=")))
      << url.toStdString();
}

// Awkward values must arrive at the service as they were given: the query
// keeps its keys, and each value decodes to the original text.
TEST_F(WebURLBuilderTest, AwkwardValuesNeitherSplitTheQueryNorStopTheRequest) {
  const struct {
    QString value;
    QString encoded;
  } cases[] = {
      {QStringLiteral("two words"), QStringLiteral("two%20words")},
      {QStringLiteral("a&b=c"), QStringLiteral("a%26b%3Dc")},
      {QStringLiteral("Grüße, 日本"), QStringLiteral("Gr%C3%BC%C3%9Fe%2C%20%E6%97%A5%E6%9C%AC")},
      {QStringLiteral("100% #1 ?x=y"), QStringLiteral("100%25%20%231%20%3Fx%3Dy")},
      {QStringLiteral("a+b/c;d"), QStringLiteral("a%2Bb%2Fc%3Bd")},
      {QStringLiteral("<\"{|}\\^`>"), QStringLiteral("%3C%22%7B%7C%7D%5C%5E%60%3E")},
      {QStringLiteral(""), QStringLiteral("")},
  };
  for (const auto& c : cases) {
    const QString url = builder().uploadLogURLString(QStringLiteral("3571"), QStringLiteral("2.1"),
                                                     c.value, c.value, c.value);
    ASSERT_FALSE(url.isNull()) << c.value.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("&title=") + c.encoded + QStringLiteral("&email=") +
                             c.encoded + QStringLiteral("&description=") + c.encoded))
        << url.toStdString();
    const QUrlQuery query(QUrl(url, QUrl::StrictMode).query(QUrl::FullyEncoded));
    const QStringList expectedKeys = {"m",          "type",  "pid",   "client_sign",
                                      "version_id", "title", "email", "description"};
    QStringList keys;
    for (const auto& item : query.queryItems(QUrl::FullyEncoded)) keys << item.first;
    EXPECT_EQ(keys, expectedKeys) << c.value.toStdString();
    for (const char* key : {"title", "email", "description"})
      EXPECT_EQ(query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded), c.value);
  }

  // The same for every kind of value: ids, versions, the install time.
  const QString odd = QStringLiteral("1&x=2 é");
  const QString enc = QStringLiteral("1%26x%3D2%20%C3%A9");
  EXPECT_TRUE(builder().updateTaskState(odd, odd).endsWith("&version_id=" + enc + "&pid=" + enc));
  EXPECT_TRUE(builder().checkSuiteURLString(odd).endsWith("m=suit&product_id=" + enc));
  EXPECT_TRUE(builder()
                  .checkRemindURLString(odd, odd, odd, odd)
                  .contains("&install_time=" + enc + "&current_time=20260307090502&email=" + enc));
  EXPECT_TRUE(builder().ftpAccountURLString(odd, odd).endsWith("&pid=" + enc + "&vid=" + enc));
  EXPECT_TRUE(builder().uploadFileURLString(odd).endsWith("&ticket_id=" + enc));
  EXPECT_TRUE(builder()
                  .downloadBindAppURLString(odd + "," + odd)
                  .endsWith("&product_ids=" + enc + "," + enc));
  builder().setSessionID(QStringLiteral("s&1"));
  EXPECT_TRUE(
      builder().updateURLString(odd).contains("&pid=" + enc + "&cls=update&session_id=s%261&"));
}

TEST_F(WebURLBuilderTest, ABaseThatIsNotPlainAsciiGivesNoAddress) {
  setInfo({{QStringLiteral("Service URL"), QStringLiteral("http://dienst.bücher.example/")},
           {QStringLiteral("Org Sevice URL"), true}});
  EXPECT_TRUE(builder().initServerURLString().isNull());
  EXPECT_TRUE(builder().serverStatusURLString().isNull());
  EXPECT_TRUE(builder()
                  .uploadLogURLString(QStringLiteral("1"), QStringLiteral("2"), QString(),
                                      QString(), QString())
                  .isNull());
}

TEST_F(WebURLBuilderTest, WholeAddressEscapeKeepsWhatHasAMeaning) {
  const struct {
    QString in;
    QString out;  // null: refused
  } cases[] = {
      {QStringLiteral("http://h:1/p?a=b&c=d+e/f;g@h!$'()*,~-._"),
       QStringLiteral("http://h:1/p?a=b&c=d+e/f;g@h!$'()*,~-._")},
      {QStringLiteral("a b\"<>{}|\\^`"), QStringLiteral("a%20b%22%3C%3E%7B%7D%7C%5C%5E%60")},
      {QStringLiteral("100%#[x]"), QStringLiteral("100%25%23%5Bx%5D")},
      {QStringLiteral("tab\there\x7f"), QStringLiteral("tab%09here%7F")},
      {QStringLiteral("aW5kZXg+/w=="), QStringLiteral("aW5kZXg+/w==")},
      {QStringLiteral("http://example/é"), QString()},
      {QString(), QString()},
      {QStringLiteral(""), QStringLiteral("")},
  };
  for (const auto& c : cases) {
    const QString got = OVHPURLBuilder::escapeURLString(c.in);
    EXPECT_EQ(got, c.out) << c.in.toStdString();
    EXPECT_EQ(got.isNull(), c.out.isNull()) << c.in.toStdString();
  }
}

TEST_F(WebURLBuilderTest, BuiltInAddressesComeFromTheInformationList) {
  setInfo({{QStringLiteral("Service URL"), QString::fromLatin1(kBase)},
           {QStringLiteral("Org Sevice URL"), true},
           {QStringLiteral("FTP Service URL"), QString::fromLatin1(kFtpBase)},
           {QStringLiteral("Test Service URL"), QStringLiteral("http://127.0.0.1:9/test/")},
           {QStringLiteral("Statistics Host"), QStringLiteral("127.0.0.1:8125")}});
  EXPECT_EQ(OVHPConfig::serviceFTPURLInterfacePrefix(), "http://127.0.0.1:8124/api/interface.php?");
  EXPECT_EQ(OVHPConfig::adsCollectionURL(), "http://127.0.0.1:8125/general/?");
  EXPECT_EQ(OVHPConfig::serviceHttpURLPrefix(), QString::fromLatin1(kBase));

  setInfo({{QStringLiteral("IsTestEnvironment"), true},
           {QStringLiteral("Service URL"), QString::fromLatin1(kBase)},
           {QStringLiteral("Org Sevice URL"), true},
           {QStringLiteral("Test Service URL"), QStringLiteral("http://127.0.0.1:9/test/")}});
  EXPECT_EQ(builder().initServerURLString(), "http://127.0.0.1:9/test/interface.php?m=init");

  // The statistics host is formed from the brand where it says so.
  setInfo({{QStringLiteral("Statistics Host"), QStringLiteral("stats.%@.example:81")}});
  EXPECT_EQ(OVHPConfig::adsCollectionURL(), "http://stats.zadovizo.example:81/general/?");
}

}  // namespace
