// The sharing module as the program finds it: the file of the build tree
// beside the test program, loaded through SharingModule, its sign-in web view
// reporting to the bridge's handlers, and the places passed over when a file
// there is not the module.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWidget>

#include "FSWebView.h"
#include "LoopbackHttpServer.h"
#include "SharingModule.h"
#include "SharingUploadObject.h"
#include "SignInWebView.h"
#include "TestSupport.h"

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using testsupport::waitFor;

constexpr int kPageTimeMs = 60000;

QString modulePath() {
  return testsupport::binDir() + QLatin1Char('/') + QLatin1String(SharingModule::kModuleName);
}

// What the view reported, in order.
struct Reports {
  QStringList events;
  QUrl failedUrl;
};

SignInWebView::Events recordInto(Reports& r) {
  SignInWebView::Events e;
  e.loadStarted = [&r] { r.events << QStringLiteral("started"); };
  e.loadFinished = [&r](bool ok) {
    r.events << (ok ? QStringLiteral("ok") : QStringLiteral("not ok"));
  };
  e.loadFailed = [&r](const QUrl& url) {
    r.events << QStringLiteral("failed");
    r.failedUrl = url;
  };
  return e;
}

// A loopback port nobody listens on.
quint16 closedPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

TEST(SharingModule, IsFoundBesideTheProgramAndMakesTheSignInViewAndUploadObjects) {
  EXPECT_FALSE(SharingModule::isLoaded());
  EXPECT_EQ(SharingModule::candidates().value(0), modulePath());
  const SharingModule::Functions* functions = SharingModule::functions();
  ASSERT_NE(functions, nullptr) << SharingModule::lastError().toStdString();
  EXPECT_TRUE(SharingModule::isLoaded());
  EXPECT_EQ(functions->version, SharingModule::kVersion);
  EXPECT_EQ(SharingModule::functions(), functions) << "loaded once";

  // The view is an FSWebView in the host, and goes with it.
  auto host = std::make_unique<QWidget>();
  SignInWebView* web = SharingModule::newSignInWebView(host.get());
  ASSERT_NE(web, nullptr);
  auto* view = qobject_cast<FSWebView*>(web->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), host.get());
  host.reset();

  // Upload objects of the sharing framework, each its own.
  std::shared_ptr<SharingUploadObject> upload = SharingModule::newUploadObject();
  ASSERT_NE(upload, nullptr);
  std::shared_ptr<SharingUploadObject> other = SharingModule::newUploadObject();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, upload);
  EXPECT_EQ(upload->Initialize(kAuthNUploadVimeo), kPostwickOK);
  char url[kPostwickLoginURLSize] = {};
  EXPECT_EQ(upload->SetAppIdAndSecret("id", "secret", "http://127.0.0.1/oauth2callback"),
            kPostwickOK);
  ASSERT_EQ(upload->GetLoginURL(url), kPostwickOK);
  EXPECT_TRUE(QString::fromUtf8(url).contains(QStringLiteral("client_id=id"))) << url;
}

TEST(SharingModule, TheSignInViewReportsItsLoadsUntilItsHandlersAreTakenAway) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    r.headers.insert("Content-Type", "text/html; charset=utf-8");
    r.body = "<html><body><p>sign in</p></body></html>";
    return r;
  });
  QWidget host;
  host.resize(600, 400);
  host.show();
  SignInWebView* web = SharingModule::newSignInWebView(&host);
  ASSERT_NE(web, nullptr) << SharingModule::lastError().toStdString();
  web->widget()->resize(600, 400);
  web->widget()->show();
  Reports reports;
  web->setEvents(recordInto(reports));

  const QUrl page = server.url(QStringLiteral("/signin"));
  web->load(page);
  ASSERT_TRUE(waitFor([&] { return reports.events.contains(QStringLiteral("ok")); }, kPageTimeMs));
  EXPECT_EQ(reports.events.first(), QStringLiteral("started"));
  EXPECT_EQ(web->url(), page);

  // A load that fails is reported as failed, with its address.
  reports = {};
  const QUrl refused(QStringLiteral("http://127.0.0.1:%1/signin").arg(closedPort()));
  web->load(refused);
  ASSERT_TRUE(
      waitFor([&] { return reports.events.contains(QStringLiteral("failed")); }, kPageTimeMs));
  EXPECT_EQ(reports.failedUrl, refused);
  EXPECT_TRUE(reports.events.contains(QStringLiteral("not ok")));
  EXPECT_FALSE(reports.events.contains(QStringLiteral("ok")));

  // Without handlers nothing is reported any more.
  web->setEvents({});
  reports = {};
  QSignalSpy viewFinished(qobject_cast<FSWebView*>(web->widget()), &QWebEngineView::loadFinished);
  web->load(page);
  ASSERT_TRUE(waitFor([&] { return !viewFinished.isEmpty(); }, kPageTimeMs));
  EXPECT_TRUE(reports.events.isEmpty());
}

// A program that does not link the module gets working upload objects from
// it: the script runs, with the standard library's extension modules (ssl)
// finding the interpreter loaded by the module.
TEST(SharingModule, AProgramThatLoadsItGetsUploadObjectsWhoseScriptRuns) {
  QProcess client;
  client.start(testsupport::binDir() + QStringLiteral("/sharing-module-client"), {});
  ASSERT_TRUE(client.waitForFinished(120000));
  const QByteArray out = client.readAllStandardOutput();
  const QByteArray err = client.readAllStandardError();
  EXPECT_EQ(client.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(out.contains("client_id=id")) << out.toStdString() << err.toStdString();
}

struct PlacesCase {
  const char* label;
  QStringList (*places)();
  bool loads;
  const char* errorPart;
};
void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.label; }

class SharingModulePlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(SharingModulePlaces, TheFirstPlaceThatHoldsTheModuleIsTaken) {
  const PlacesCase& c = GetParam();
  SharingModule::setCandidates(c.places());
  const SharingModule::Functions* functions = SharingModule::functions();
  EXPECT_EQ(functions != nullptr, c.loads) << SharingModule::lastError().toStdString();
  EXPECT_EQ(SharingModule::isLoaded(), c.loads);
  EXPECT_TRUE(SharingModule::lastError().contains(QLatin1String(c.errorPart)))
      << SharingModule::lastError().toStdString();
  // What cannot be loaded is not tried again.
  EXPECT_EQ(SharingModule::functions(), functions);
  EXPECT_EQ(SharingModule::newUploadObject() != nullptr, c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, SharingModulePlaces,
    ::testing::Values(
        PlacesCase{"MissingThenTheModule",
                   [] {
                     return QStringList{QStringLiteral("/nonexistent/librazodev-sharing.so"),
                                        modulePath()};
                   },
                   true, ""},
        // Another library (it lacks the entry function) is passed over.
        PlacesCase{"NotTheModuleThenTheModule",
                   [] {
                     return QStringList{testsupport::binDir() + QStringLiteral("/libPostwick.so"),
                                        modulePath()};
                   },
                   true, ""},
        PlacesCase{
            "NotTheModuleOnly",
            [] { return QStringList{testsupport::binDir() + QStringLiteral("/libPostwick.so")}; },
            false, "has no razodevSharingModule"},
        PlacesCase{"NothingThere",
                   [] { return QStringList{QStringLiteral("/nonexistent/librazodev-sharing.so")}; },
                   false, "was not found"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
