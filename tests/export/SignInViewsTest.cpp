// The sign-in sheet and the web controls on real Qt WebEngine pages served
// from a loopback server.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>
#include <iterator>
#include <thread>

#include "FSFlashWebView.h"
#include "FSURLTextField.h"
#include "FSWebView.h"
#include "LoopbackHttpServer.h"
#include "LoopbackRedirectListener.h"
#include "MGHoverButton.h"
#include "ShareViewController.h"
#include "TestSupport.h"
#include "WebEngineSetup.h"
#include "Workspace.h"

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using testsupport::waitFor;

// Upper limit in milliseconds for one wait on a page or a script. Running into it counts as a
// failure.
constexpr int kPageTimeMs = 60000;

// Status and reason stay at the HttpResponse defaults. Only the 404 answer in pagesServer() sets
// them.
HttpResponse page(const QByteArray& body) {
  HttpResponse r;
  r.headers.insert("Content-Type", "text/html; charset=utf-8");
  r.body = body;
  return r;
}

// Answers the script's result on the main thread.
QVariant evaluate(QWebEngineView* view, const QString& script) {
  // runJavaScript() returns before the script has run and hands its value to the callback later.
  // Both locals are captured by reference, so the function has to stay in the wait until done is
  // set. A script without a value gives an invalid QVariant.
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  EXPECT_TRUE(waitFor([&] { return done; }, kPageTimeMs));
  return result;
}

// The spy is made before load(), so a quick loadFinished cannot be missed. The answer is false
// both when the time runs out and when the last loadFinished reports a failed load.
bool loadAndWait(QWebEngineView* view, const QUrl& url) {
  QSignalSpy finished(view, &QWebEngineView::loadFinished);
  view->load(url);
  return waitFor([&] { return !finished.isEmpty(); }, kPageTimeMs) &&
         finished.last().at(0).toBool();
}

// Compares pages without the host, the port and the query: "/callback?code=abc" gives "/callback".
QString pagePathOf(const QWebEngineView* view) { return view->url().path(); }

// A server with a first page, a second page and a page whose link leads to
// /callback.
LoopbackHttpServer& pagesServer() {
  // Made at the first call and not deleted, so one server and its list of requests serve the whole
  // process. A test that looks at the requests must first note how many there were. Paths are
  // matched by their beginning, so a query after the path does not matter.
  static LoopbackHttpServer* server = new LoopbackHttpServer([](const HttpRequest& r) {
    if (r.path.startsWith("/first")) return page("<html><body><p id=t>first</p></body></html>");
    if (r.path.startsWith("/second"))
      return page(
          "<html><body><p id=t>second</p><a id=cb href='/callback?code=abc'>go</a></body></html>");
    if (r.path.startsWith("/callback"))
      return page("<html><body><p id=t>callback</p></body></html>");
    HttpResponse missing;
    missing.status = 404;
    missing.reason = "Not Found";
    return missing;
  });
  return *server;
}

}  // namespace

TEST(SignInSheet, IsOneWindowModalDialogWhoseQuitEndsItWithZero) {
  ShareViewController* shared = ShareViewController::sharedShareViewController();
  // Both calls must give the same object. The sheet below is therefore shared state and has to be
  // left as it was found.
  ASSERT_EQ(shared, ShareViewController::sharedShareViewController());
  QDialog* sheet = shared->authWindow();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(shared->authWebView(), nullptr);
  EXPECT_EQ(shared->authWebView()->window(), sheet);
  EXPECT_EQ(shared->quitButton()->title(), QStringLiteral("Quit"));
  // The sheet alone does not start the web engine.
  EXPECT_FALSE(platform::WebEngineSetup::isEngineStarted());

  QWidget parent;
  parent.resize(900, 700);
  parent.show();
  // Qt::Dialog keeps the sheet a window of its own on top of the parent. Without the flag,
  // setParent() would embed it in the parent as a plain child widget.
  sheet->setParent(&parent, Qt::Dialog);
  QSignalSpy finished(sheet, &QDialog::finished);
  // open() makes the dialog window modal and returns at once, so the test can go on and click.
  // exec() would block here until the sheet was closed.
  sheet->open();
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
  QTest::mouseClick(shared->quitButton(), Qt::LeftButton);
  // No wait is needed: mouseClick() delivers press and release directly, and the sheet must have
  // finished by the time it returns.
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
  EXPECT_FALSE(sheet->isVisible());
  // The parent lives on the stack and deletes its children when it goes. The shared sheet must be
  // taken out of it first, or the shared controller would keep a deleted dialog.
  sheet->setParent(nullptr, Qt::Dialog);
}

TEST(FSWebView, KeepsNothingOfTheSessionAndRefusesDrops) {
  // Holds only while nothing in this process has started the engine. The test must therefore run
  // before the others that show a web view, or in a process of its own.
  EXPECT_FALSE(platform::WebEngineSetup::isEngineStarted());
  FSWebView view;
  view.resize(600, 400);
  view.show();
  EXPECT_TRUE(platform::WebEngineSetup::isEngineStarted());
  QWebEngineProfile* profile = view.page()->profile();
  EXPECT_TRUE(profile->isOffTheRecord());
  EXPECT_EQ(profile->httpCacheType(), QWebEngineProfile::NoCache);
  EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);

  ASSERT_TRUE(loadAndWait(&view, pagesServer().url(QStringLiteral("/first"))));
  ASSERT_TRUE(loadAndWait(&view, pagesServer().url(QStringLiteral("/second"))));
  // Two pages were loaded one after the other, which would normally leave the first one to go back
  // to. The view must have kept no entry for it.
  EXPECT_FALSE(view.history()->canGoBack());

  // A file dropped on the page would replace the sign-in page.
  QMimeData mime;
  // The dragged address is /first while the page shown is /second, so a drop that got through
  // would show in the checks at the end. The events keep only a pointer to mime, which has to
  // outlive them.
  mime.setUrls({pagesServer().url(QStringLiteral("/first"))});
  // Qt WebEngine takes input in an inner widget, which the view names as its focus proxy. Events
  // sent to the view itself would miss the place where a real drop arrives.
  QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDragMoveEvent move(QPoint(22, 22), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &move);
  EXPECT_FALSE(move.isAccepted());
  QDropEvent drop(QPointF(22, 22), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
  EXPECT_FALSE(drop.isAccepted());
  // Still the same page afterwards (a round trip through the page's script).
  EXPECT_EQ(evaluate(&view, QStringLiteral("document.getElementById('t').textContent")).toString(),
            QStringLiteral("second"));
  EXPECT_EQ(pagePathOf(&view), QStringLiteral("/second"));
}

TEST(FSWebView, RefusedAddressesAreNeverRequested) {
  FSWebView view;
  view.resize(600, 400);
  view.show();
  // The filter answers true for addresses that may be loaded. It looks at the path alone, so
  // /callback is refused whatever its query holds.
  view.setNavigationFilter(
      [](const QUrl& url) { return url.path() != QLatin1String("/callback"); });
  QSignalSpy refused(&view, &FSWebView::navigationRefused);
  QSignalSpy failed(&view, &FSWebView::loadFailed);
  ASSERT_TRUE(loadAndWait(&view, pagesServer().url(QStringLiteral("/second"))));
  // The server is shared with the other tests, so only requests after this count belong to the
  // click.
  const int before = pagesServer().requestCount();

  // A real click on the link.
  const QVariantList centre =
      evaluate(&view, QStringLiteral(
                          "(function(){var r=document.getElementById('cb').getBoundingClientRect();"
                          "return [r.left+r.width/2, r.top+r.height/2];})()"))
          .toList();
  // A script that failed gives an empty list. The test stops here rather than index into it.
  ASSERT_EQ(centre.size(), 2);
  // The rectangle is measured from the corner of the viewport, so its centre can be used as a
  // widget position as long as the page is not zoomed. The click goes to the focus proxy, the
  // widget that takes the page's input.
  QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                    QPoint(centre[0].toInt(), centre[1].toInt()));
  ASSERT_TRUE(waitFor([&] { return !refused.isEmpty(); }, kPageTimeMs));
  // The signal carries the whole address, query included. This is how the owner gets the code
  // although the page is never requested.
  EXPECT_EQ(refused.first().at(0).toUrl().query(), QStringLiteral("code=abc"));
  // The link's target has the text "callback", so "second" shows that the click did not change the
  // page.
  EXPECT_EQ(evaluate(&view, QStringLiteral("document.getElementById('t').textContent")).toString(),
            QStringLiteral("second"));
  for (const HttpRequest& r : pagesServer().requests().mid(before))
    EXPECT_FALSE(r.path.startsWith("/callback")) << r.path.constData();
  // A refused address is no load failure (no error page for it).
  EXPECT_TRUE(failed.isEmpty());
}

TEST(FSWebView, ShowsTheErrorPageAndLoadsTheAddressAgainFromThere) {
  FSWebView view;
  view.resize(600, 400);
  view.show();
  QSignalSpy failed(&view, &FSWebView::loadFailed);
  // Nothing listens there: the port of a server that is gone.
  quint16 deadPort = 0;
  {
    LoopbackHttpServer gone;
    deadPort = gone.port();
  }
  const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/login").arg(deadPort));
  // Sets the address to go back to, apart from the one that is about to fail. As the two differ,
  // the end of the test can tell which of them reload() uses.
  view.setStrUrlRequest(pagesServer().url(QStringLiteral("/first")).toString());
  view.load(unreachable);
  ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(failed.first().at(0).toUrl(), unreachable);

  QSignalSpy finished(&view, &QWebEngineView::loadFinished);
  // Leaves the failed address for the local error page. The view does not go there by itself in
  // this test, so the call is what starts the load waited for below.
  view.reqeustDefault();
  ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }, kPageTimeMs));
  EXPECT_TRUE(view.url().isLocalFile());
  EXPECT_TRUE(view.url().toLocalFile().endsWith(QStringLiteral("/html/404.html")));
  EXPECT_EQ(
      evaluate(&view, QStringLiteral("document.getElementById('error-page') !== null")).toBool(),
      true);
  // Only a name set by the owner counts as "the error page".
  EXPECT_FALSE(view.isErrorHtml());
  // The page has not changed since the check above. Setting the name alone turns the answer from
  // false to true.
  view.setStrErrorHtmlName(QStringLiteral("404.html"));
  EXPECT_TRUE(view.isErrorHtml());

  // The spy still holds the error page's load. Without clearing it the next wait would end at
  // once, before /first has loaded.
  finished.clear();
  // From the error page, reload() must load the address set with setStrUrlRequest() and not
  // 404.html again.
  view.reload();
  ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(pagePathOf(&view), QStringLiteral("/first"));
  EXPECT_EQ(view.curReloadPath(), pagesServer().url(QStringLiteral("/first")).toString());
  // The error page's name is still set, so the answer has to follow the page now shown.
  EXPECT_FALSE(view.isErrorHtml());
}

TEST(FSFlashWebView, CallsPageFunctionsFromAnyThread) {
  FSFlashWebView view;
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(loadAndWait(&view, pagesServer().url(QStringLiteral("/first"))));
  // Setting the function on window makes it reachable by name for later calls. The closing 0 gives
  // the script a plain value as its result, since a function cannot be handed back as a QVariant.
  evaluate(&view, QStringLiteral("window.join = function(a, b) { return a + '|' + b; }; 0"));

  // The number arrives as a number and is joined by the page: 'x' + '|' + 4 gives "x|4".
  EXPECT_EQ(view.callWebScriptMethod(QStringLiteral("join"), {QStringLiteral("x"), 4}).toString(),
            QStringLiteral("x|4"));
  // Arguments are values, never script: quotes arrive as typed.
  EXPECT_EQ(view.callWebScriptMethod(QStringLiteral("join"),
                                     {QStringLiteral("a'); alert(1); ('"), QStringLiteral("\"")})
                .toString(),
            QStringLiteral("a'); alert(1); ('|\""));
  // A name the page does not define ends in an invalid QVariant, which a caller can tell from an
  // empty string.
  EXPECT_FALSE(view.callWebScriptMethod(QStringLiteral("noSuchFunction"), {}).isValid());

  QVariant fromWorker;
  bool workerDone = false;
  std::thread worker([&] {
    fromWorker = view.callWebScriptMethod(QStringLiteral("join"), {QStringLiteral("w"), 7});
    workerDone = true;
  });
  // The main thread must keep handling events while the worker waits, because the page's script is
  // answered there. Joining the worker straight away would block the very thread it waits for.
  const bool answered = waitFor([&] { return workerDone; }, kPageTimeMs);
  // Joined before the ASSERT, which may leave the function: destroying a std::thread that is still
  // joinable ends the program.
  worker.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(fromWorker.toString(), QStringLiteral("w|7"));
  // The last result is static, so it belongs to no single view. A call made from a worker must set
  // it too.
  EXPECT_EQ(FSFlashWebView::lastScriptResult().toString(), QStringLiteral("w|7"));
}

// A worker's call that is thrown away before it starts (its view went away
// with the call still queued) must end the worker's wait at once, not at the
// 30 s answer limit.
TEST(FSFlashWebView, AWorkersCallThrownAwayUnrunEndsItsWait) {
  FSFlashWebView view;
  ASSERT_TRUE(loadAndWait(&view, pagesServer().url(QStringLiteral("/first"))));
  evaluate(&view, QStringLiteral("window.join = function(a, b) { return a + '|' + b; }; 0"));

  // Throws the view's queued calls away unrun, as deleting the view does.
  struct DropQueuedCalls : QObject {
    std::atomic<int> dropped{0};
    bool eventFilter(QObject*, QEvent* event) override {
      // A call queued for another thread's object arrives as a MetaCall event. Returning true
      // stops the event before the view sees it; all others pass with false.
      if (event->type() != QEvent::MetaCall) return false;
      ++dropped;
      return true;
    }
  } dropper;
  // Installed only after the page has loaded and join is defined, so that the filter cannot
  // swallow a call that this preparation needs.
  view.installEventFilter(&dropper);

  QVariant fromWorker;
  std::atomic<bool> workerDone{false};
  QElapsedTimer clock;
  clock.start();
  std::thread worker([&] {
    fromWorker = view.callWebScriptMethod(QStringLiteral("join"), {QStringLiteral("w"), 7});
    workerDone = true;
  });
  // The limit lies well below the 30 s answer limit, so a worker that sits out its full wait is
  // reported as a failure.
  const bool answered = waitFor([&] { return workerDone.load(); }, 15000);
  worker.join();
  view.removeEventFilter(&dropper);
  EXPECT_TRUE(answered) << "the worker still waited after " << clock.elapsed() << " ms";
  // Shows that the call really was queued and thrown away. Without this check the test could pass
  // although the filter had met nothing.
  EXPECT_GE(dropper.dropped.load(), 1);
  EXPECT_FALSE(fromWorker.isValid()) << fromWorker.toString().toStdString();
}

TEST(FSFlashWebView, ThinsFramesOutByItsSetting) {
  struct Case {
    int frameRate;
    bool canDraw;
    std::vector<bool> firstSix;
  };
  // Frames drawn out of the first six after a reset: setting 8 draws the 3rd and 6th, 12 the 1st,
  // 3rd and 5th, 16 leaves out the 3rd and 6th, and 30 draws them all. With drawing off, nothing
  // is drawn whatever the setting.
  const std::vector<Case> cases = {
      {8, true, {false, false, true, false, false, true}},
      {12, true, {true, false, true, false, true, false}},
      {16, true, {true, true, false, true, true, false}},
      {30, true, {true, true, true, true, true, true}},
      {16, false, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // The frame state is static and outlasts each round. Without the reset, a case would start in
    // the middle of the pattern left by the one before.
    FSFlashWebView::resetFrameState();
    FSFlashWebView::setFlashFrame(c.frameRate);
    FSFlashWebView::setCanDrawRect(c.canDraw);
    std::vector<bool> drawn;
    for (int i = 0; i < 6; ++i) drawn.push_back(FSFlashWebView::shouldDrawFrame());
    EXPECT_EQ(drawn, c.firstSix) << "frame setting " << c.frameRate << " drawing " << c.canDraw;
  }
  FSFlashWebView::resetFrameState();
}

TEST(FSURLTextField, ShowsItsTitleAsALinkAndOpensTheLink) {
  // Takes the place of the real opener, so the click is recorded and can be checked without a
  // browser.
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  QWidget window;
  auto* field = new FSURLTextField(&window);
  field->setLinkString(QStringLiteral("https://vimeo.com/123"),
                       QStringLiteral("Watch it on Vimeo now"));
  field->awakeFromNib();
  // mouseClick() without a position hits the widget's centre, so the field gets its proper size
  // first.
  field->adjustSize();
  window.show();
  // The test sets no window title, so this one must come from the field's own set-up.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Progress"));
  EXPECT_EQ(field->text(), QStringLiteral("Watch it on Vimeo now"));
  EXPECT_TRUE(field->font().bold());
  EXPECT_TRUE(field->font().underline());
  EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_EQ(opener->openedUrls().size(), 1);
  EXPECT_EQ(opener->openedUrls().first(), QUrl(QStringLiteral("https://vimeo.com/123")));
  // The opener is shared by the whole process. The recorder is taken out so that later tests do
  // not run into it.
  platform::Workspace::setOpener(nullptr);
}

namespace {

// A status of 0 means that no HTTP answer came.
struct Fetched {
  int status = 0;
  QByteArray body;
};

// The listeners under test live in this same thread. Waiting through waitFor() lets them work
// while the request is open, where a blocking read would keep them from ever answering.
Fetched fetch(const QUrl& url) {
  QNetworkAccessManager nam;
  QNetworkReply* reply = nam.get(QNetworkRequest(url));
  Fetched f;
  EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }, 30000));
  f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  f.body = reply->readAll();
  delete reply;
  return f;
}

}  // namespace

TEST(LoopbackRedirectListener, TakesTheRedirectOnceAndAnswersTheBrowser) {
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.listen(QStringLiteral("/oauth2callback")));
  ASSERT_NE(listener.port(), 0);
  EXPECT_EQ(listener.redirectURL(),
            QUrl(QStringLiteral("http://127.0.0.1:%1/oauth2callback").arg(listener.port())));
  listener.setExpectedState(QStringLiteral("xyz"));
  QSignalSpy received(&listener, &LoopbackRedirectListener::redirectReceived);

  const Fetched other =
      fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/favicon.ico").arg(listener.port())));
  EXPECT_EQ(other.status, 404);
  EXPECT_TRUE(received.isEmpty());

  // arg() fills the lowest marker, here %1, and leaves the %2 of the escape %2F alone. A second
  // arg() on this string would put its value into the code.
  const QUrl redirect(QStringLiteral("http://127.0.0.1:%1/oauth2callback?code=4%2F0Ab&state=xyz")
                          .arg(listener.port()));
  const Fetched done = fetch(redirect);
  EXPECT_EQ(done.status, 200);
  EXPECT_TRUE(done.body.contains("close this browser window")) << done.body.constData();
  ASSERT_EQ(received.size(), 1);
  const QUrl got = received.first().at(0).toUrl();
  EXPECT_EQ(got.path(), QStringLiteral("/oauth2callback"));
  EXPECT_EQ(got.port(), listener.port());
  // The code travels percent-encoded and has to be decoded in full before use: 4%2F0Ab becomes
  // 4/0Ab.
  EXPECT_EQ(QUrlQuery(got).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
            QStringLiteral("4/0Ab"));
  EXPECT_EQ(QUrlQuery(got).queryItemValue(QStringLiteral("state")), QStringLiteral("xyz"));

  // A second visit (a reload in the browser) is answered but not reported again.
  EXPECT_EQ(fetch(redirect).status, 200);
  EXPECT_EQ(received.size(), 1);
}

// Any program on the machine, or a page through the user's browser, may send
// the redirect address requests before the service's own answer comes.
TEST(LoopbackRedirectListener, RequestsBeforeTheSignInsAnswerDoNotStopItFromArriving) {
  // A wrong state, no state, no query at all, and an error without and with a wrong state.
  const char* const forged[] = {"?code=evil&state=not-the-state", "?code=evil", "",
                                "?error=access_denied", "?error=access_denied&state=zz"};
  for (const bool stateKnown : {false, true}) {
    SCOPED_TRACE(stateKnown ? "the sign-in's state known" : "no state known");
    LoopbackRedirectListener listener;
    ASSERT_TRUE(listener.listen(QStringLiteral("/oauth2callback")));
    if (stateKnown) listener.setExpectedState(QStringLiteral("s-3cr3t_1"));
    QSignalSpy received(&listener, &LoopbackRedirectListener::redirectReceived);
    const QString base = QStringLiteral("http://127.0.0.1:%1/oauth2callback").arg(listener.port());
    for (const char* query : forged) {
      const Fetched f = fetch(QUrl(base + QLatin1String(query)));
      // With the state known they are refused; otherwise the receiver judges them.
      EXPECT_EQ(f.status, stateKnown ? 400 : 200) << query;
      if (stateKnown) {
        EXPECT_FALSE(f.body.contains("close this browser window")) << query;
      }
    }
    // Five forged requests give five signals when no state is known and none when it is. Without
    // an expected state, then, the receiver has to expect more than one signal and compare the
    // state itself.
    EXPECT_EQ(received.size(), stateKnown ? 0 : int(std::size(forged)));
    const Fetched real = fetch(QUrl(base + QStringLiteral("?code=4%2F0Ab&state=s-3cr3t_1")));
    EXPECT_EQ(real.status, 200);
    EXPECT_TRUE(real.body.contains("close this browser window"));
    ASSERT_FALSE(received.isEmpty());
    // The last signal, because without a known state the five forged ones come before it.
    const QUrl got = received.last().at(0).toUrl();
    EXPECT_EQ(QUrlQuery(got).queryItemValue(QStringLiteral("state")), QStringLiteral("s-3cr3t_1"));
    EXPECT_EQ(QUrlQuery(got).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
              QStringLiteral("4/0Ab"));
    EXPECT_TRUE(listener.isListening());
  }
}

TEST(LoopbackRedirectListener, DropsRequestsThatAreTooBigOrNotHttp) {
  LoopbackRedirectListener listener;
  // No expected state is set, so a well-formed GET for /cb would be reported. The empty spy at the
  // end is thus due to the form of the requests alone.
  ASSERT_TRUE(listener.listen(QStringLiteral("/cb")));
  QSignalSpy received(&listener, &LoopbackRedirectListener::redirectReceived);
  struct Case {
    const char* name;
    QByteArray request;
    QByteArray statusLine;
    bool mayBeCut;  // the client may see the connection reset before the answer
  };
  const QByteArray huge = "GET /cb?code=1 HTTP/1.1\r\n" + QByteArray("X-Filler: ") +
                          QByteArray(20000, 'a') + "\r\n\r\n";
  QByteArray manyLines = "GET /cb?code=1 HTTP/1.1\r\n";
  // These 150 short lines come to only about 1.4 kB, far less than the 20000 filler bytes above,
  // so it is their number that must be refused.
  for (int i = 0; i < 150; ++i) manyLines += "X-" + QByteArray::number(i) + ": 1\r\n";
  manyLines += "\r\n";
  const std::vector<Case> cases = {
      {"too big", huge, "HTTP/1.1 431", true},
      {"too many header lines", manyLines, "HTTP/1.1 431", false},
      {"not HTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400", false},
      {"POST", "POST /cb?code=1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405", false},
  };
  for (const Case& c : cases) {
    // A raw socket, because QNetworkAccessManager would not send a request as malformed as these.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.port());
    ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(c.request);
    QByteArray answer;
    // The listener ends every one of these connections.
    EXPECT_TRUE(waitFor(
        [&] {
          // Reads before looking at the state, so what came in together with the closing of the
          // connection is still collected.
          answer += socket.readAll();
          return socket.state() == QAbstractSocket::UnconnectedState;
        },
        30000))
        << c.name;
    // Only an empty answer is excused. If part of one did arrive, it must still begin with the
    // right status line.
    if (c.mayBeCut && answer.isEmpty()) continue;
    EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.name << ": " << answer.left(40).constData();
  }
  EXPECT_TRUE(received.isEmpty());
}
