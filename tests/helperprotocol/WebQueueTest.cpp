// The web front and its request queue against a loopback service: requests
// byte for byte, strictly one at a time, and every way an exchange can fail
// (HTTP errors, hangs, cut connections, answers too large, redirects).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "FakePlatformService.h"
#include "LoopbackHttpServer.h"
#include "OVHPConfig.h"
#include "OVHPFileUploader.h"
#include "OVHPWebCommunicate.h"
#include "OVHPWebRequestQueue.h"
#include "StandInLog.h"
#include "TestSupport.h"
#include "WebTestEnv.h"

using testsupport::FakePlatformService;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using webtest::RecordingDelegate;
using webtest::WebTestEnv;
using Fault = FakePlatformService::Fault;

namespace {

// Sends requests to servers on the loopback interface and waits until the queue is idle again.
// Tests of the front follow the whole path: a call pairs an address with a parser, the queue sends
// it, and the parser reads the answer and reports to a RecordingDelegate. Tests with a QueueProbe
// stop one step earlier and see the raw bytes and the error as the queue hands them on. Answers
// and faults are set before the request goes out. Delegates and servers are locals, so a test
// waits for the queue before it ends.
const QByteArray kXmlType = "text/xml; charset=UTF-8";

// Gives each test a fake service of its own and a configuration that points to it, so that
// addresses built in the test lead there.
class WebQueueTest : public WebTestEnv {
 protected:
  void SetUp() override {
    WebTestEnv::SetUp();
    useService({});
  }
  // The extra entries go in last, so an entry with the same key replaces the service's own. The
  // time-out in the fault test is set this way.
  void useService(const QVariantMap& extra) {
    QVariantMap info = fake_.infoPlistEntries();
    info.insert(extra);
    setInfo(info);
  }
  // Gives false when the time is up, so callers wrap it in ASSERT_TRUE; going on with a busy queue
  // would compare half-finished results.
  bool waitIdle(OVHPWebCommunicate& front, int timeoutMs = 60000) {
    return testsupport::waitFor([&] { return front.requestList().isIdle(); }, timeoutMs);
  }
  // The target of a finished address, as the service receives it.
  QByteArray targetOf(const QString& url) const {
    return url.mid(fake_.baseURL().size() - 1).toLatin1();
  }
  static OVHPURLBuilder& builder() { return OVHPURLBuilder::Instance(); }

  FakePlatformService fake_;
};

// One row of the request table: how to send it, and what the service must have received for it.
struct Sent {
  const char* what;
  // Kept as a function so that the table can be complete before anything is queued. The functions
  // refer to the test's locals and are valid only as long as those.
  std::function<bool()> send;
  QString url;
  QByteArray method;
  QByteArray contentType;
  QByteArray body;
};

// Queues ten requests of different kinds at once and compares what arrived by position, so the
// table order is also the expected order on the wire.
TEST_F(WebQueueTest, RequestsAreSentByteForByteInQueueOrder) {
  OVHPWebCommunicate front;
  RecordingDelegate d;
  // Set ahead of the address calls below: they return finished strings, which would not pick up a
  // later change.
  builder().setSessionID(QStringLiteral("s-1"));
  // The init document as the registry writes it, with a non-ASCII name.
  const QByteArray initBody =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<platform_init client_sign=\"{C1D2-E3F4}\">"
      "<product_info><product_id>3571</product_id><version_id>2.1 \xc3\xa9</version_id>"
      "</product_info><platform_info><product_id>3500</product_id><version_id>1.0.0.1"
      "</version_id></platform_info></platform_init>\n";
  // Holds a separator, a blank, a non-ASCII letter, a slash and a percent sign, each of which
  // would damage or change the query if it went out unencoded.
  const QString odd = QStringLiteral("a&b é/%");
  const QString init = builder().initServerURLString();
  const QString status = builder().serverStatusURLString();
  const QString update = builder().updateTaskState(QStringLiteral("3571"), QStringLiteral("2.1"));
  const QString bind = builder().downloadBindAppURLString(QStringLiteral("3571,3572"));
  const QString ftp = builder().ftpAccountURLString(QStringLiteral("3571"), odd);
  const QString suite = builder().checkSuiteURLString(QStringLiteral("3571"));
  const QString remind = builder().checkRemindURLString(
      QStringLiteral("3571"), QStringLiteral("2.1"), QStringLiteral("20250102"), QString());
  const QString tips = builder().checkTipsURLString();
  const QString upload = builder().uploadStatusURLString(odd, QStringLiteral("2.1"));
  const QString ads = OVHPConfig::serviceAdsURL();
  // Already encoded by the caller; the front must send it as it is, since encoding it again would
  // turn "%7B" into "%257B".
  const QByteArray form = "pid=3571&lang=en-US&logid=%7Bx%7D";
  const std::vector<Sent> table = {
      {"init",
       [&] {
         return front.initServer(init, initBody,
                                 std::make_shared<OVHPInitServerResponseParser>(&d));
       },
       init, "POST", kXmlType, initBody},
      {"status",
       [&] {
         return front.checkServerStatus(status,
                                        std::make_shared<OVHPCheckServerStatusResponseParser>(&d));
       },
       status, "POST", kXmlType, ""},
      {"update",
       [&] {
         return front.updateFinish(update, std::make_shared<OVHPUpdateFinishResponseParser>(&d));
       },
       update, "POST", kXmlType, ""},
      {"companions",
       [&] {
         return front.bindAppInfo(bind, std::make_shared<OVHPDownloadBindAppResponseParser>(&d));
       },
       bind, "POST", kXmlType, ""},
      {"ftp",
       [&] {
         // The one GET of the table; the other requests are POSTs even when their body is empty.
         return front.ftpAccountInfo(ftp, std::make_shared<OVHPFTPInformationResponserParser>(&d));
       },
       ftp, "GET", kXmlType, ""},
      {"suite",
       [&] {
         return front.checkSuite(suite, std::make_shared<OVHPCheckSuiteInfoResponseParser>(&d));
       },
       suite, "POST", kXmlType, ""},
      {"remind",
       [&] {
         return front.checkRemind(remind, std::make_shared<OVHPCheckRemindResponseParser>(&d));
       },
       remind, "POST", kXmlType, ""},
      {"tips",
       [&] { return front.checkTips(tips, std::make_shared<OVHPCheckTipsResponseParser>(&d)); },
       tips, "POST", kXmlType, ""},
      {"upload status",
       [&] {
         return front.checkUploadStatus(upload,
                                        std::make_shared<OVHPCheckUploadStatusResponseParser>(&d));
       },
       upload, "POST", kXmlType, ""},
      {"ads",
       [&] { return front.checkAds(ads, form, std::make_shared<OVHPCheckAdsResponseParser>(&d)); },
       ads, "POST", "application/x-www-form-urlencoded", form},
  };
  // All are queued before the wait, so order and separation are up to the queue and not to the
  // test.
  for (const Sent& s : table) ASSERT_TRUE(s.send()) << s.what;
  ASSERT_TRUE(waitIdle(front));

  const QList<HttpRequest> got = fake_.requests();
  // Must hold before the loop, which uses the table's index on the received list.
  ASSERT_EQ(got.size(), qsizetype(table.size()));
  for (size_t i = 0; i < table.size(); ++i) {
    const Sent& s = table[i];
    const HttpRequest& r = got[qsizetype(i)];
    EXPECT_EQ(r.method, s.method) << s.what;
    EXPECT_EQ(r.path, targetOf(s.url)) << s.what;
    // Header names are looked up in lower case, the form the test server keeps them in.
    EXPECT_EQ(r.headers.value("content-type"), s.contentType) << s.what;
    EXPECT_EQ(r.body, s.body) << s.what;
    // An empty POST has to announce a length of 0 too, so that the server knows no body follows.
    if (s.method == "POST") {
      EXPECT_EQ(r.headers.value("content-length"), QByteArray::number(s.body.size())) << s.what;
    }
  }
  // Values went out encoded, exactly as built.
  EXPECT_TRUE(got[4].path.endsWith("&vid=a%26b%20%C3%A9%2F%25")) << got[4].path.constData();
  EXPECT_TRUE(got[8].path.contains("pid=a%26b%20%C3%A9%2F%25&version_id=2.1"));
  // Every answer reached its parser's delegate, without error.
  EXPECT_EQ(d.names(),
            (QStringList{"initServerDidFinish", "checkServerStatusDidFinish", "uploadFinish",
                         "bindAppParserDidFinish", "ftpServerParserDidFinish",
                         "checkSuiteDidFinish", "checkRemindDidFinish", "showTipsDidFinish",
                         "checkUploadStatusDidFinish", "checkAdsDidFinish"}));
  for (const auto& e : d.events) EXPECT_FALSE(e.error) << e.name.toStdString();
}

// Shows by counting that the queue never has two requests under way, and that it goes idle once at
// the end, not between requests.
TEST_F(WebQueueTest, TheNextRequestLeavesOnlyAfterTheAnswerWasHandedOn) {
  // The first answer is slow: were requests sent side by side, the server
  // would see all three before the first answer came back.
  LoopbackHttpServer server([](const HttpRequest& r) {
    HttpResponse response;
    response.body = FakePlatformService::statusAnswer(QStringLiteral("1"));
    // Only the first answer is held back; this gives the other two 400 ms in which they could
    // wrongly overtake.
    if (r.path.endsWith("n=0")) response.delayMs = 400;
    return response;
  });
  OVHPWebCommunicate front;
  QList<int> seenAtAnswer;
  RecordingDelegate d;
  // Notes at each callback how many requests the server has seen by then. One at a time gives 1,
  // 2, 3; requests sent side by side would already give a higher number at the first answer.
  d.onEvent = [&](const QString&) { seenAtAnswer << server.requestCount(); };
  int idleSignals = 0;
  QObject::connect(&front.requestList(), &OVHPWebRequestQueue::becameIdle, [&] { ++idleSignals; });
  for (int n = 0; n < 3; ++n) {
    const QString url =
        server.url(QStringLiteral("/interface.php?m=status&n=%1").arg(n)).toString();
    front.checkServerStatus(url, std::make_shared<OVHPCheckServerStatusResponseParser>(&d));
  }
  // Queued requests count as work at once, before the event loop has run. Otherwise the wait that
  // follows could end before it began.
  EXPECT_FALSE(front.requestList().isIdle());
  ASSERT_TRUE(waitIdle(front));
  EXPECT_EQ(seenAtAnswer, (QList<int>{1, 2, 3}));
  const QList<HttpRequest> got = server.requests();
  ASSERT_EQ(got.size(), 3);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(got[n].path.endsWith("n=" + QByteArray::number(n)));
  // One signal for the whole batch: the queue must look for further pairs before it announces that
  // it is idle.
  EXPECT_EQ(idleSignals, 1);
}

// A refused call gives false and leaves the queue untouched. No callback comes for it, so the
// return value is the caller's only sign.
TEST_F(WebQueueTest, MissingAddressOrParserQueuesNothing) {
  OVHPWebCommunicate front;
  RecordingDelegate d;
  const QString url = builder().serverStatusURLString();
  EXPECT_FALSE(front.checkServerStatus(url, nullptr));
  EXPECT_FALSE(
      front.initServer(QString(), "x", std::make_shared<OVHPInitServerResponseParser>(&d)));
  EXPECT_FALSE(
      front.ftpAccountInfo(QString(), std::make_shared<OVHPFTPInformationResponserParser>(&d)));
  // The queue makes the same check itself, for a missing pair and for a pair without a parser, and
  // does not rely on the front.
  EXPECT_FALSE(front.requestList().addNewRequestParserPair(nullptr));
  EXPECT_FALSE(front.requestList().addNewRequestParserPair(OVHPWebRequestPair::parirWidthRequest(
      QNetworkRequest(QUrl(url)), "POST", std::nullopt, 1000, nullptr)));
  EXPECT_EQ(front.requestList().pendingCount(), 0);
  EXPECT_TRUE(front.requestList().isIdle());
  // A missing address is refused for uploads as well, even when a file path is given.
  EXPECT_FALSE(front.logUpload(QString(), QStringLiteral("/tmp/x")));
}

// Each fault of the service on the server-status request, then a good
// request that must still go through.
TEST_F(WebQueueTest, FailuresReachTheParserAndTheQueueGoesOn) {
  // Each row pairs a fault with the kind of error it must become. HTTP errors and oversized
  // answers count as network failures; bytes that came through but make no sense belong to the
  // service domain.
  const struct {
    Fault fault;
    bool network;  // else the answer could not be read
    int code;      // 0: any
    // An empty list means silence: unreadable markup leaves an error on the parser but sends no
    // callback.
    QStringList events;
  } cases[] = {
      {Fault::NotFound,
       true,
       OVHPWebErrorCode::BadServerResponse,
       {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::ServerError,
       true,
       OVHPWebErrorCode::BadServerResponse,
       {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::Hang,
       true,
       OVHPWebErrorCode::TimedOut,
       {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::CutConnection, true, 0, {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::CutMidAnswer, true, 0, {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::HugeAnswer,
       true,
       OVHPWebErrorCode::DataLengthExceedsMaximum,
       {"webConnectFail", "checkServerStatusDidFinish"}},
      {Fault::BrokenXml, false, 0, {}},
      {Fault::DoctypeAnswer, false, 0, {}},
      {Fault::WrongTypes, false, 2, {"checkServerStatusDidFinish"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.fault));
    // A short time-out for the hang only: the others must not depend on how
    // fast a busy machine answers.
    useService({{QStringLiteral("Web Request Timeout interval"), c.fault == Fault::Hang ? 1 : 60}});
    // The fault applies to the status request only; the update request behind it gets a normal
    // answer from the same service.
    fake_.setFault(QStringLiteral("status"), c.fault);
    OVHPWebCommunicate front;
    // Separate delegates, so that the callbacks of the failed request and of the good one cannot
    // be mixed up.
    RecordingDelegate bad, good;
    // The test keeps a reference of its own to read the error from the parser once the queue is
    // done with it.
    auto status = std::make_shared<OVHPCheckServerStatusResponseParser>(&bad);
    ASSERT_TRUE(front.checkServerStatus(builder().serverStatusURLString(), status));
    // Queued while the faulty request is still waiting. It can only finish if the failure made way
    // for the next request.
    ASSERT_TRUE(
        front.updateFinish(builder().updateTaskState(QStringLiteral("3571"), QStringLiteral("2.1")),
                           std::make_shared<OVHPUpdateFinishResponseParser>(&good)));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitIdle(front));

    EXPECT_EQ(bad.names(), c.events);
    // Checked for every row, the silent ones too: there this error is the only trace of the
    // failure.
    ASSERT_TRUE(status->webResponseError());
    const OVHPWebError& e = *status->webResponseError();
    EXPECT_EQ(e.isNetwork(), c.network) << e.description.toStdString();
    EXPECT_EQ(e.domain, c.network ? OVHPWebError::networkDomain() : OVHPWebError::serviceDomain());
    // For the cut connections and the unreadable documents only the domain is fixed, not the exact
    // code.
    if (c.code != 0) {
      EXPECT_EQ(e.code, c.code) << e.description.toStdString();
    }
    // Where callbacks came, each carries the same error the parser kept. For the silent rows the
    // loop has nothing to do.
    for (const auto& event : bad.events) {
      ASSERT_TRUE(event.error);
      EXPECT_EQ(event.error->code, e.code);
    }
    // No failure may be taken for an open service, whatever part of the answer had arrived.
    EXPECT_FALSE(status->isServerOpen());
    if (c.fault == Fault::Hang) {
      // The time-out is set to 1 s for this row, so an earlier end would mean the request failed
      // for another reason than the silence.
      EXPECT_GE(clock.elapsed(), 1000);
    }

    EXPECT_EQ(good.names(), QStringList{"uploadFinish"});
    // The test for an empty list stands first, so front() is not called when the callback is
    // missing.
    EXPECT_FALSE(good.events.empty() || good.events.front().error);
  }
}

// A negative length says nothing: the answer ends with the connection, and
// the bound on its size still holds.
TEST_F(WebQueueTest, ANegativeLengthIsReadToTheEndOfTheConnection) {
  fake_.setFault(QStringLiteral("status"), Fault::NegativeLength);
  OVHPWebCommunicate front;
  RecordingDelegate d;
  auto status = std::make_shared<OVHPCheckServerStatusResponseParser>(&d);
  ASSERT_TRUE(front.checkServerStatus(builder().serverStatusURLString(), status));
  ASSERT_TRUE(waitIdle(front));
  EXPECT_EQ(d.names(), QStringList{"checkServerStatusDidFinish"});
  EXPECT_FALSE(status->webResponseError());
  // The answer was read in full although the announced length was of no use.
  EXPECT_TRUE(status->isServerOpen());

  QByteArray big = "<root><status>1</status><pad>";
  // 5 MiB, above the bound of 4 MiB. The header gives no usable length, so the bound can only take
  // effect by counting the bytes as they come in.
  big.append(5 * 1024 * 1024, 'x');
  big += "</pad></root>";
  fake_.setAnswer(QStringLiteral("status"), big);
  auto large = std::make_shared<OVHPCheckServerStatusResponseParser>(&d);
  ASSERT_TRUE(front.checkServerStatus(builder().serverStatusURLString(), large));
  ASSERT_TRUE(waitIdle(front));
  ASSERT_TRUE(large->webResponseError());
  EXPECT_EQ(large->webResponseError()->code, OVHPWebErrorCode::DataLengthExceedsMaximum);
  // The status 1 stands at the very beginning of the oversized answer and must still not count:
  // nothing of it is parsed.
  EXPECT_FALSE(large->isServerOpen());
}

// The front accepts the call because address and parser are present; the scheme is turned down
// later, with the same two callbacks as a failed exchange. Callers thus have one failure path to
// handle.
TEST_F(WebQueueTest, AnAddressThatIsNotForTheWebFailsFromTheEventLoop) {
  OVHPWebCommunicate front;
  RecordingDelegate d;
  auto parser = std::make_shared<OVHPCheckServerStatusResponseParser>(&d);
  ASSERT_TRUE(front.checkServerStatus(QStringLiteral("file:///etc/passwd"), parser));
  EXPECT_TRUE(d.events.empty());  // never from inside the caller's call
  ASSERT_TRUE(waitIdle(front));
  EXPECT_EQ(d.names(), (QStringList{"webConnectFail", "checkServerStatusDidFinish"}));
  ASSERT_TRUE(parser->webResponseError());
  EXPECT_EQ(parser->webResponseError()->code, OVHPWebErrorCode::UnsupportedURL);
}

// A queue of its own with the given inactivity time-out; the answers it
// hands on, in order.
struct QueueProbe : OVHPWebRequestResponseDelegate {
  // A bare queue without the front, so the tests can choose the time-out for each request.
  OVHPWebRequestQueue queue;
  // One hand-over of the queue. With an error set, data may still hold part of an answer.
  struct Answer {
    QByteArray data;
    OVHPWebErrorOpt error;
  };
  QList<Answer> answers;
  // The queue gets this object's address, so the probe has to stay in place as long as requests
  // are pending.
  QueueProbe() { queue.setResponseDelegate(this); }
  // The parser is left alone here: the tests want the bytes as received, before any reading.
  void requestResponse(const std::shared_ptr<OVHPWebResponseParser>&, const QByteArray& data,
                       const OVHPWebErrorOpt& error) override {
    answers << Answer{data, error};
  }
  void get(const QUrl& url, int inactivityMs) {
    // The queue refuses a pair without a parser, so one is supplied, with no delegate. It is never
    // asked to parse, as the probe keeps the answers to itself.
    RecordingDelegate* none = nullptr;
    queue.addNewRequestParserPair(OVHPWebRequestPair::parirWidthRequest(
        QNetworkRequest(url), "GET", std::nullopt, inactivityMs,
        std::make_shared<OVHPDownloadResponseParser>(none)));
  }
  void post(const QUrl& url, const QByteArray& body, int inactivityMs) {
    RecordingDelegate* none = nullptr;
    QNetworkRequest request(url);
    // Set by hand because the pair is built here directly, without the front, which gives its own
    // requests their content type.
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    queue.addNewRequestParserPair(OVHPWebRequestPair::parirWidthRequest(
        request, "POST", body, inactivityMs, std::make_shared<OVHPDownloadResponseParser>(none)));
  }
  bool wait(int timeoutMs = 60000) {
    return testsupport::waitFor([&] { return queue.isIdle(); }, timeoutMs);
  }
};

// A server that sends its answer one byte every 50 ms (for ever when the
// body is longer than what it has).
class TrickleServer {
 public:
  // The announced length is separate from the body, so the server can promise more than it has and
  // keep the client waiting for the rest.
  TrickleServer(QByteArray body, qint64 announced) : body_(std::move(body)) {
    // Port 0 lets the system pick a free one, so tests running at the same time do not collide;
    // url() asks for it afterwards.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this, announced] {
      QTcpSocket* socket = server_.nextPendingConnection();
      // The whole head goes out at once and only the body trickles, so the client knows the
      // announced length from the start.
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) +
                    "\r\nConnection: close\r\n\r\n");
      // The socket owns the timer, which therefore ends with the connection and cannot write to a
      // socket that is gone.
      auto* timer = new QTimer(socket);
      // The position is kept per connection, so each new one starts at the first byte. The shared
      // pointer keeps it alive in the timer's function.
      auto sent = std::make_shared<qsizetype>(0);
      QObject::connect(timer, &QTimer::timeout, socket, [this, socket, sent] {
        // Once the body is used up, blanks follow without end. The connection is thus never
        // silent, which is what the bound on the whole answer needs to be tested.
        socket->write(*sent < body_.size() ? body_.mid((*sent)++, 1) : QByteArray(" "));
      });
      timer->start(50);
    });
  }
  QUrl url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/t").arg(server_.serverPort()));
  }

 private:
  QTcpServer server_;
  QByteArray body_;
};

// Two limits work together: the time-out restarts with each byte that arrives, and the answer as a
// whole may take six times as long. With 1000 ms that is 1 s of silence or 6 s in all.
TEST_F(WebQueueTest, TheTimeOutCountsSilenceAndTheWholeAnswerIsBoundedToSixTimesIt) {
  const QByteArray body = FakePlatformService::statusAnswer(QStringLiteral("1"));
  {
    // About 4 s of answer, never 1 s of silence: it arrives whole.
    TrickleServer slow(body.left(80), 80);
    QueueProbe probe;
    // 80 bytes at 50 ms each take about 4 s: longer than the time-out, shorter than the 6 s bound.
    // A time-out counted from the start of the request would fail here.
    probe.get(slow.url(), 1000);
    ASSERT_TRUE(probe.wait());
    ASSERT_EQ(probe.answers.size(), 1);
    // The text after << is evaluated only when the expectation fails, that is, when there is an
    // error to dereference.
    EXPECT_FALSE(probe.answers[0].error) << probe.answers[0].error->description.toStdString();
    EXPECT_EQ(probe.answers[0].data, body.left(80));
  }
  {
    // Never silent, never done: it ends at six times the time-out.
    TrickleServer endless(body, 1 << 20);
    QueueProbe probe;
    QElapsedTimer clock;
    clock.start();
    // At 20 bytes a second the promised 1 MiB would take over 14 hours, so nothing but the overall
    // bound can end this request within the wait.
    probe.get(endless.url(), 1000);
    ASSERT_TRUE(probe.wait());
    // Only the lower end is checked; a busy machine may take longer without failing the test.
    EXPECT_GE(clock.elapsed(), 6000);
    ASSERT_EQ(probe.answers.size(), 1);
    ASSERT_TRUE(probe.answers[0].error);
    EXPECT_TRUE(probe.answers[0].error->isNetwork());
    EXPECT_EQ(probe.answers[0].error->code, OVHPWebErrorCode::TimedOut);
  }
}

// Tests both sides of the bound, exactly 4 MiB and one byte more, each with and without a
// Content-Length. An announced length can be judged from the head, an unannounced one only by
// counting.
TEST_F(WebQueueTest, AnswersOverFourMebibytesFailLikeTheNetwork) {
  const qsizetype limit = 4 * 1024 * 1024;
  const auto answerOf = [](qsizetype size) {
    QByteArray body = "<root><status>1</status><pad>";
    // Fills up to the wanted size: 29 bytes of opening tags and status are there already, and 13
    // are kept free for "</pad></root>".
    body.append(size - body.size() - 13, 'x');
    body += "</pad></root>";
    return body;
  };
  const struct {
    qsizetype size;
    bool announced;
    bool fails;
  } cases[] = {
      {limit, true, false},
      {limit, false, false},
      {limit + 1, true, true},
      {limit + 1, false, true},
  };
  for (const auto& c : cases) {
    const QByteArray body = answerOf(c.size);
    // Guards the sum above: a body off by one would test the wrong side of the bound.
    ASSERT_EQ(body.size(), c.size);
    LoopbackHttpServer server([&](const HttpRequest&) {
      HttpResponse response;
      response.body = body;
      response.noContentLength = !c.announced;
      return response;
    });
    QueueProbe probe;
    probe.get(server.url(QStringLiteral("/big")), 20000);
    ASSERT_TRUE(probe.wait());
    ASSERT_EQ(probe.answers.size(), 1);
    const auto& answer = probe.answers[0];
    EXPECT_EQ(bool(answer.error), c.fails) << c.size << " announced " << c.announced;
    if (c.fails) {
      EXPECT_TRUE(answer.error->isNetwork());
      EXPECT_EQ(answer.error->code, OVHPWebErrorCode::DataLengthExceedsMaximum);
      // Even when it fails, the queue must not have collected more than the bound; this limits
      // memory, not just the result.
      EXPECT_LE(answer.data.size(), limit);
    } else {
      // At exactly the bound the answer has to arrive complete, without a byte cut off.
      EXPECT_EQ(answer.data, body);
    }
  }
}

// A small compressed answer that unpacks to 50 MB is bounded like a large
// one; one that unpacks to a little is read as usual.
TEST_F(WebQueueTest, CompressedAnswersAreBoundedByWhatTheyUnpackTo) {
  const QByteArray small = FakePlatformService::statusAnswer(QStringLiteral("1"));
  QByteArray bomb = "<root><status>1</status><pad>";
  // Blanks pack extremely well: 50 MiB shrink to less than the 1 MiB checked below.
  bomb.append(50 * 1024 * 1024, ' ');
  bomb += "</pad></root>";
  const struct {
    QByteArray plain;
    bool fails;
  } cases[] = {{small, false}, {bomb, true}};
  for (const auto& c : cases) {
    // qCompress puts a four-byte length ahead of the zlib data. HTTP's "deflate" expects the zlib
    // data alone, so those bytes are cut off.
    const QByteArray packed = qCompress(c.plain, 9).mid(4);  // the zlib stream
    // Makes sure that the bytes on the wire stay far below 4 MiB. The failure can then only come
    // from counting the unpacked size.
    ASSERT_LT(packed.size(), 1024 * 1024);
    LoopbackHttpServer server([&](const HttpRequest&) {
      HttpResponse response;
      response.headers.insert("Content-Encoding", "deflate");
      response.body = packed;
      return response;
    });
    QueueProbe probe;
    probe.get(server.url(QStringLiteral("/packed")), 20000);
    ASSERT_TRUE(probe.wait());
    ASSERT_EQ(probe.answers.size(), 1);
    const auto& answer = probe.answers[0];
    if (c.fails) {
      ASSERT_TRUE(answer.error);
      EXPECT_TRUE(answer.error->isNetwork());
      EXPECT_LE(answer.data.size(), 4 * 1024 * 1024);
    } else {
      EXPECT_FALSE(answer.error) << answer.error->description.toStdString();
      // The answer is handed on unpacked, so parsers never see the content encoding.
      EXPECT_EQ(answer.data, small);
    }
  }
}

// A redirect to a path on the same server is followed. Targets with the schemes file, ftp and data
// end as network errors, so an answer cannot point the program at a local file or bring its own
// content inline.
TEST_F(WebQueueTest, RedirectsStayOnTheWeb) {
  const QByteArray body = FakePlatformService::statusAnswer(QStringLiteral("1"));
  const struct {
    QByteArray location;
    bool followed;
  } cases[] = {
      {"/interface.php?m=status&moved=1", true},
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1/x", false},
      {"data:text/xml,<root><status>1</status></root>", false},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server([&](const HttpRequest& r) {
      HttpResponse response;
      // The marker in the target ends the chain after one hop; without it the server would
      // redirect the second request again.
      if (r.path.contains("moved=1")) {
        response.body = body;
      } else {
        response.status = 302;
        response.reason = "Found";
        response.headers.insert("Location", c.location);
      }
      return response;
    });
    QueueProbe probe;
    probe.get(server.url(QStringLiteral("/interface.php?m=status")), 20000);
    ASSERT_TRUE(probe.wait());
    ASSERT_EQ(probe.answers.size(), 1);
    const auto& answer = probe.answers[0];
    if (c.followed) {
      EXPECT_FALSE(answer.error) << answer.error->description.toStdString();
      EXPECT_EQ(answer.data, body);
    } else {
      ASSERT_TRUE(answer.error) << c.location.constData();
      EXPECT_TRUE(answer.error->isNetwork());
      // Also looks at the bytes: next to the error, the wanted document must not have been handed
      // on.
      EXPECT_NE(answer.data, body);
    }
  }
}

// A request with a body (the ads list's form) is redirected: one that keeps
// the method sends the body again, so it goes only to the same origin; one
// that turns into a GET leaves the body behind and may go anywhere.
TEST_F(WebQueueTest, ABodyIsSentAgainOnlyWithinItsOrigin) {
  const QByteArray answer = FakePlatformService::statusAnswer(QStringLiteral("1"));
  const QByteArray form = "product_ids=3571&client_sign=%7BC1D2-E3F4%7D";
  // Another port already makes another origin, so a second loopback server is enough. It serves
  // all rows of the table, which is why its requests are counted from a mark.
  LoopbackHttpServer elsewhere([&](const HttpRequest&) {
    HttpResponse response;
    response.body = answer;
    return response;
  });
  const struct {
    const char* what;
    int status;
    bool sameOrigin;
    bool followed;
  } cases[] = {
      {"307 to another origin", 307, false, false},
      {"308 to another origin", 308, false, false},
      {"307 within the origin", 307, true, true},
      {"308 within the origin", 308, true, true},
      {"303 to another origin, as a GET", 303, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The mark: requests up to here belong to earlier rows.
    const int before = elsewhere.requestCount();
    // Within the origin a relative path will do; for the other server the address has to be
    // complete.
    const QByteArray target = c.sameOrigin ? QByteArray("/rest/v2/message/getlist/?moved=1")
                                           : elsewhere.url(QStringLiteral("/collect")).toEncoded();
    LoopbackHttpServer origin([&](const HttpRequest& r) {
      HttpResponse response;
      if (r.path.contains("moved=1")) {
        response.body = answer;
      } else {
        response.status = c.status;
        response.reason = "Moved";
        response.headers.insert("Location", target);
      }
      return response;
    });
    QueueProbe probe;
    probe.post(origin.url(QStringLiteral("/rest/v2/message/getlist/")), form, 20000);
    ASSERT_TRUE(probe.wait());
    ASSERT_EQ(probe.answers.size(), 1);
    const auto& got = probe.answers[0];
    const QList<HttpRequest> away = elsewhere.requests().mid(before);
    if (!c.followed) {
      // A redirect that is not followed is reported as a network failure, not as an empty success.
      EXPECT_TRUE(got.error && got.error->isNetwork());
      // The point of the refusal: the other server must not have been contacted at all. In the
      // message, value(0) gives a blank request if the list is empty.
      EXPECT_TRUE(away.isEmpty()) << "the body went to " << away.value(0).path.constData();
      continue;
    }
    EXPECT_FALSE(got.error) << got.error->description.toStdString();
    EXPECT_EQ(got.data, answer);
    if (c.sameOrigin) {
      // Two requests at the same server, the first one and its repetition; entry 1 is therefore
      // the one sent after the redirect.
      ASSERT_EQ(origin.requestCount(), 2);
      EXPECT_EQ(origin.requests().at(1).method, QByteArray("POST"));
      // 307 and 308 keep method and body, so the form has to arrive a second time unchanged.
      EXPECT_EQ(origin.requests().at(1).body, form);
    } else {
      ASSERT_EQ(away.size(), 1);
      // 303 turns the POST into a GET without a body. As nothing of the form travels along,
      // another origin is acceptable.
      EXPECT_EQ(away.at(0).method, QByteArray("GET"));
      EXPECT_TRUE(away.at(0).body.isEmpty());
    }
  }
}

// Notes the numbers the front passes to its delegate: 1 for open, 2 for close. An empty list means
// that the front did not call.
class StatusRecorder : public CheckProductStatusDelegate {
 public:
  QList<int> statuses;
  void checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser*, int status) override {
    statuses << status;
  }
};

// Case does not matter, but the whole word does: "cLoSe" gives 2, while "closed" gives no call,
// just as an unknown or empty word does.
TEST_F(WebQueueTest, UploadStatusWordsBecomeOpenOrClosedWithoutRegardToCase) {
  const struct {
    const char* word;
    QList<int> statuses;
  } cases[] = {
      {"OPEN", {1}}, {"open", {1}}, {"cLoSe", {2}}, {"closed", {}}, {"maybe", {}}, {"", {}},
  };
  for (const auto& c : cases) {
    fake_.setAnswer(QStringLiteral("uploadstatus"),
                    FakePlatformService::statusAnswer(QString::fromLatin1(c.word)));
    OVHPWebCommunicate front;
    StatusRecorder recorder;
    front.setDelegate(&recorder);
    // Here the front itself is the parser's delegate: it receives the parsed word, turns it into a
    // number and calls the recorder set above.
    front.checkUploadStatus(
        builder().uploadStatusURLString(QStringLiteral("3571"), QStringLiteral("2.1")),
        std::make_shared<OVHPCheckUploadStatusResponseParser>(&front));
    ASSERT_TRUE(waitIdle(front));
    EXPECT_EQ(recorder.statuses, c.statuses) << c.word;
  }
  // A failed exchange says nothing.
  fake_.setFault(QStringLiteral("uploadstatus"), Fault::NotFound);
  // The word behind the fault is a valid one, so a recorded 1 would show that the failed exchange
  // had been taken for an answer.
  fake_.setAnswer(QStringLiteral("uploadstatus"), FakePlatformService::statusAnswer("open"));
  OVHPWebCommunicate front;
  StatusRecorder recorder;
  front.setDelegate(&recorder);
  front.checkUploadStatus(
      builder().uploadStatusURLString(QStringLiteral("3571"), QStringLiteral("2.1")),
      std::make_shared<OVHPCheckUploadStatusResponseParser>(&front));
  ASSERT_TRUE(waitIdle(front));
  EXPECT_TRUE(recorder.statuses.isEmpty());
}

TEST_F(WebQueueTest, ClientLogsGoToTheUploaderWithTheirValuesEncoded) {
  // The blank in the name checks that the file name reaches the upload form unchanged.
  const QString log = testsupport::homeDir() + QStringLiteral("/logs/a b.log");
  const QString data = testsupport::homeDir() + QStringLiteral("/logs/d.zip");
  ASSERT_TRUE(testsupport::writeFile(log, "the log"));
  ASSERT_TRUE(testsupport::writeFile(data, "the data"));
  OVHPWebCommunicate front;
  // The first argument picks the type in the address: "log" becomes producterror, "data" below
  // becomes productoperation.
  EXPECT_TRUE(front.logUpload(QStringLiteral("log"), QStringLiteral("3571"), QStringLiteral("2.1"),
                              QStringLiteral("me@x.org"), log, QStringLiteral("Crash & burn"),
                              QStringLiteral("Ärger=1")));
  // The address is a null string here and appears in the request as the literal text "(null)", not
  // as an empty value.
  EXPECT_TRUE(front.logUpload(QStringLiteral("data"), QStringLiteral("3571"), QStringLiteral("2.1"),
                              QString(), data, QStringLiteral("t"), QStringLiteral("d")));
  // Uploads run through the uploader and not through the front's queue, so waiting for that queue
  // would prove nothing; the test waits for the requests to arrive.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return fake_.requestsOfKind(QStringLiteral("log")).size() >= 2; }));
  QStringList uploads;
  for (const auto& r : fake_.requestsOfKind(QStringLiteral("log"))) {
    uploads << QString::fromLatin1(r.path);
    // The 10 is the length of filename=" and moves the position to the first letter of the name.
    // Only the bare file name is expected there, without its folder.
    const int at = r.body.indexOf("filename=\"") + 10;
    uploads << QString::fromUtf8(r.body.mid(at, r.body.indexOf('"', at) - at));
  }
  EXPECT_EQ(
      uploads,
      (QStringList{"/interface.php?m=log&type=producterror&pid=3571&client_sign=%7BC1D2-E3F4%7D"
                   "&version_id=2.1&title=Crash%20%26%20burn&email=me%40x.org"
                   "&description=%C3%84rger%3D1",
                   "a b.log",
                   "/interface.php?m=log&type=productoperation&pid=3571&client_sign=%7BC1D2-E3F4%7D"
                   "&version_id=2.1&title=t&email=(null)&description=d",
                   "d.zip"}));

  // No address, no upload.
  fake_.clearRequests();
  // With this service address no upload address comes out, so logUpload must refuse although the
  // log file exists.
  setInfo({{QStringLiteral("Service URL"), QStringLiteral("http://ü.example/")},
           {QStringLiteral("Org Sevice URL"), true}});
  EXPECT_FALSE(front.logUpload(QStringLiteral("log"), QStringLiteral("3571"), QStringLiteral("2.1"),
                               QString(), log, QStringLiteral("t"), QStringLiteral("d")));
  // The uploader has to be idle before the count, or a request still on its way would be missed
  // and the zero would mean nothing.
  EXPECT_TRUE(testsupport::waitFor([&] { return OVHPFileUploader::shareFileUploader().isIdle(); }));
  EXPECT_EQ(fake_.requestCount(), 0);
}

}  // namespace

namespace {

// The program's own front: its queue works like any other and is let go
// with the application object when this test program ends.
TEST_F(WebQueueTest, TheSharedFrontAsksTheConfiguredService) {
  OVHPWebCommunicate& front = OVHPWebCommunicate::shareWebCommunicate();
  // Both calls must give the same object, as code all over the program shares this one queue.
  EXPECT_EQ(&front, &OVHPWebCommunicate::shareWebCommunicate());
  RecordingDelegate d;
  auto status = std::make_shared<OVHPCheckServerStatusResponseParser>(&d);
  ASSERT_TRUE(front.checkServerStatus(builder().serverStatusURLString(), status));
  // This front outlives the test, while the parser reports to the local delegate; the request has
  // to be finished before that delegate goes away.
  ASSERT_TRUE(waitIdle(front));
  EXPECT_TRUE(status->isServerOpen());
  ASSERT_EQ(fake_.requests().size(), 1);
  // Exactly one request, on the path built from the configuration of this test, though the shared
  // front is not made anew for it.
  EXPECT_EQ(fake_.requests().at(0).path, "/interface.php?m=status&type=mac");
}

}  // namespace
