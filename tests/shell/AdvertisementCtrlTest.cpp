#include "AdvertisementCtrl.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTcpServer>
#include <QUuid>

#include <atomic>
#include <thread>
#include <vector>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

// The answers are kept for the whole process and a port may come back in a
// later test: every address gets a path of its own.
QByteArray uniquePath(const char* name) {
  return "/" + QByteArray(name) + "-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

HttpResponse redirectTo(const QByteArray& location, int status = 302) {
  HttpResponse r;
  r.status = status;
  r.reason = "Found";
  r.headers.insert("Location", location);
  return r;
}

HttpResponse page(int status = 200) {
  HttpResponse r;
  r.status = status;
  r.reason = status == 200 ? "OK" : "Not Found";
  r.body = "switch page";
  return r;
}

int countPath(const LoopbackHttpServer& server, const QByteArray& path) {
  int n = 0;
  for (const HttpRequest& r : server.requests())
    if (r.path == path) ++n;
  return n;
}

// A port on which nothing listens.
quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

class AdvertisementCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { AdvertisementCtrl::setSwitchHost(QStringLiteral("localhost")); }
  void TearDown() override {
    AdvertisementCtrl::setSwitchHost(QString());
    AdvertisementCtrl::setRequestTimeoutMs(0);
  }

  // Two servers: "/start" on the first goes to "/mid" on the second, which
  // goes to `last` (a full address).
  struct Chain {
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    QByteArray start = uniquePath("start");
    QByteArray mid = uniquePath("mid");
    QByteArray end = uniquePath("end");
    QString address() const { return first.url(QString::fromLatin1(start)).toString(); }
  };

  static void makeChain(Chain& chain, const QByteArray& lastHost) {
    const QByteArray midUrl = "http://127.0.0.1:" + QByteArray::number(chain.second.port()) + chain.mid;
    const QByteArray endUrl = "http://" + lastHost + ":" + QByteArray::number(chain.second.port()) + chain.end;
    const QByteArray start = chain.start, mid = chain.mid, end = chain.end;
    chain.first.setHandler([=](const HttpRequest& r) { return r.path == start ? redirectTo(midUrl) : page(404); });
    chain.second.setHandler([=](const HttpRequest& r) {
      if (r.path == mid) return redirectTo(endUrl, 301);
      return page(r.path == end ? 200 : 404);
    });
  }
};

TEST_F(AdvertisementCtrlTest, FinalHostDecidesAndTheAnswerIsCached) {
  if (!testsupport::localhostResolves()) GTEST_SKIP() << "the name localhost does not resolve here (no /etc/hosts)";
  // Where the chain of redirections ends, the designated host, the answer.
  const struct {
    QByteArray lastHost;
    QString designated;
    bool on;
  } cases[] = {
      {"LocalHost", "localhost", true},
      {"localhost", "LOCALHOST", true},  // letter case does not count
      {"127.0.0.1", "localhost", false},
      {"localhost", "switch.zadovizo.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastHost.toStdString() + " / " + c.designated.toStdString());
    AdvertisementCtrl::setSwitchHost(c.designated);
    Chain chain;
    makeChain(chain, c.lastHost);
    AdvertisementError error;
    EXPECT_EQ(AdvertisementCtrl::zazSwitchWithURL(chain.address(), &error), c.on);
    EXPECT_EQ(error.code, 0) << error.localizedDescription.toStdString();
    EXPECT_EQ(countPath(chain.first, chain.start), 1);
    EXPECT_EQ(countPath(chain.second, chain.mid), 1);
    EXPECT_EQ(countPath(chain.second, chain.end), 1) << "the chain was not followed to its end";

    // The second question is answered from the cache, without a request;
    // a change of the designated host does not change a kept answer.
    AdvertisementCtrl::setSwitchHost(QStringLiteral("elsewhere.example"));
    EXPECT_EQ(AdvertisementCtrl::zazSwitchWithURL(chain.address(), &error), c.on);
    EXPECT_EQ(AdvertisementCtrl::zazSwitchWithURL(chain.address()), c.on);
    QTest::qWait(50);
    EXPECT_EQ(chain.first.requestCount() + chain.second.requestCount(), 3);
  }
}

TEST_F(AdvertisementCtrlTest, ResponseAddressIsTheFinalOne) {
  if (!testsupport::localhostResolves()) GTEST_SKIP() << "the name localhost does not resolve here (no /etc/hosts)";
  Chain chain;
  makeChain(chain, "localhost");
  const QUrl final = AdvertisementCtrl::syncRequestResponseURL(chain.address());
  EXPECT_EQ(final.toString().toStdString(),
            ("http://localhost:" + QByteArray::number(chain.second.port()) + chain.end).toStdString());
}

TEST_F(AdvertisementCtrlTest, RelativeRedirectionsResolveAgainstTheAddress) {
  const QByteArray first = uniquePath("rel"), second = uniquePath("target");
  LoopbackHttpServer server([=](const HttpRequest& r) {
    if (r.path == "/a/b" + first) return redirectTo("../dir" + second + "?x=1", 307);
    return page(r.path == "/a/dir" + second + "?x=1" ? 200 : 404);
  });
  const QUrl final = AdvertisementCtrl::syncRequestResponseURL(server.url("/a/b" + QString::fromLatin1(first)).toString());
  EXPECT_EQ(final.toString().toStdString(), server.url("/a/dir" + QString::fromLatin1(second) + "?x=1").toString().toStdString());
}

TEST_F(AdvertisementCtrlTest, AnHttpErrorPageIsStillAResponse) {
  LoopbackHttpServer server([](const HttpRequest&) { return page(404); });
  const QString address = server.url(QString::fromLatin1(uniquePath("missing"))).toString();
  AdvertisementCtrl::setSwitchHost(QStringLiteral("127.0.0.1"));
  AdvertisementError error;
  EXPECT_TRUE(AdvertisementCtrl::zazSwitchWithURL(address, &error));
  EXPECT_EQ(error.code, 0);
}

TEST_F(AdvertisementCtrlTest, AddressIsEscapedAsUtf8) {
  LoopbackHttpServer server([](const HttpRequest&) { return page(); });
  const QString address =
      QStringLiteral("http://127.0.0.1:%1/a b/%C3%A9t%C3%A9/ü?q=x y").arg(server.port());
  const QUrl final = AdvertisementCtrl::syncRequestResponseURL(address);
  ASSERT_FALSE(final.isEmpty());
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.requests().value(0).path.toStdString(), "/a%20b/%C3%A9t%C3%A9/%C3%BC?q=x%20y");
}

TEST_F(AdvertisementCtrlTest, EmptyAddressIsOffWithoutError) {
  AdvertisementError error;
  EXPECT_FALSE(AdvertisementCtrl::zazSwitchWithURL(QString(), &error));
  EXPECT_EQ(error.code, 0);
  EXPECT_FALSE(AdvertisementCtrl::zazSwitchWithURL(QString()));
}

TEST_F(AdvertisementCtrlTest, FailuresSetTheErrorAndAreNotCached) {
  // Nothing listening, a connection dropped before any answer, an address
  // that cannot be loaded, a redirection loop.
  LoopbackHttpServer dropping([](const HttpRequest&) {
    HttpResponse r;
    r.dropConnection = true;
    return r;
  });
  LoopbackHttpServer looping;
  const QByteArray loop = uniquePath("loop");
  const QByteArray loopUrl = "http://127.0.0.1:" + QByteArray::number(looping.port()) + loop;
  const QByteArray toFtp = uniquePath("ftp");
  looping.setHandler([=](const HttpRequest& r) {
    return redirectTo(r.path == toFtp ? QByteArray("ftp://127.0.0.1/file") : loopUrl);
  });
  const QString addresses[] = {
      QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(QString::fromLatin1(uniquePath("closed"))),
      dropping.url(QString::fromLatin1(uniquePath("drop"))).toString(),
      QStringLiteral("not an address %1").arg(QString::fromLatin1(uniquePath("x"))),
      QString::fromLatin1(loopUrl),
      looping.url(QString::fromLatin1(toFtp)).toString(),
  };
  for (const QString& address : addresses) {
    SCOPED_TRACE(address.toStdString());
    AdvertisementError error;
    EXPECT_FALSE(AdvertisementCtrl::zazSwitchWithURL(address, &error));
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(error.localizedDescription, "Invalid url or network error");
    // The plain form counts a failure as ON.
    EXPECT_TRUE(AdvertisementCtrl::zazSwitchWithURL(address));
    EXPECT_TRUE(AdvertisementCtrl::syncRequestResponseURL(address).isEmpty());
  }

  // The dropping server answers now: the next question asks again.
  const QString address = dropping.url(QString::fromLatin1(uniquePath("later"))).toString();
  EXPECT_TRUE(AdvertisementCtrl::zazSwitchWithURL(address));
  const int before = dropping.requestCount();
  dropping.setHandler([](const HttpRequest&) { return page(); });
  AdvertisementCtrl::setSwitchHost(QStringLiteral("127.0.0.1"));
  AdvertisementError error;
  EXPECT_TRUE(AdvertisementCtrl::zazSwitchWithURL(address, &error));
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(dropping.requestCount(), before + 1);
}

TEST_F(AdvertisementCtrlTest, TimeOutEndsTheWait) {
  // The server sits on the page this long: a question that outlived its
  // time-out would wait for all of it.
  constexpr int kHeldMs = 10000;
  LoopbackHttpServer slow([](const HttpRequest&) {
    HttpResponse r = page();
    r.delayMs = kHeldMs;
    return r;
  });
  AdvertisementCtrl::setRequestTimeoutMs(300);
  const QString address = slow.url(QString::fromLatin1(uniquePath("slow"))).toString();
  QElapsedTimer timer;
  timer.start();
  AdvertisementError error;
  EXPECT_FALSE(AdvertisementCtrl::zazSwitchWithURL(address, &error));
  EXPECT_EQ(error.code, -1);
  EXPECT_LT(timer.elapsed(), testsupport::stallBound(kHeldMs));
  EXPECT_EQ(AdvertisementCtrl::requestTimeoutMs(), 300);
  AdvertisementCtrl::setRequestTimeoutMs(0);
  EXPECT_EQ(AdvertisementCtrl::requestTimeoutMs(), AdvertisementCtrl::kDefaultRequestTimeoutMs);
}

TEST_F(AdvertisementCtrlTest, ConcurrentFirstQuestionsShareOneRequest) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r = page();
    r.delayMs = 300;  // long enough for every thread to ask while it runs
    return r;
  });
  AdvertisementCtrl::setSwitchHost(QStringLiteral("127.0.0.1"));
  const QString address = server.url(QString::fromLatin1(uniquePath("shared"))).toString();
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> on{0};
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      AdvertisementError error;
      if (AdvertisementCtrl::zazSwitchWithURL(address, &error)) ++on;
      if (error.code != 0) ++errors;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(on.load(), kThreads);
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(AdvertisementCtrlTest, SwitchHostComesFromTheInformationList) {
  AdvertisementCtrl::setSwitchHost(QString());
  EXPECT_EQ(AdvertisementCtrl::switchHost(), "switch.zadovizo.example");
  AdvertisementCtrl::setSwitchHost(QStringLiteral("other.example"));
  EXPECT_EQ(AdvertisementCtrl::switchHost(), "other.example");
}

}  // namespace
