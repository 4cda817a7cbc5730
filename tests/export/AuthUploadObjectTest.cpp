// The upload bridge end to end: the real sharing framework and script against
// the loopback fakes of the services, sign-in pages in the real web view.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <thread>

#include "AuthUploadObject.h"
#include "Bundle.h"
#include "FSWebView.h"
#include "FakeSharingService.h"
#include "IM_Logger.h"
#include "LocalizedResources.h"
#include "LoopbackHttpServer.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "PropertyList.h"
#include "ShareViewController.h"
#include "SharingModule.h"
#include "TestSupport.h"
#include "UploadAccountStore.h"
#include "UserDefaults.h"
#include "Workspace.h"

namespace {

using testsupport::FakeSharingService;
using testsupport::waitFor;
using Service = FakeSharingService::Service;

// An upper limit for the waits on the web engine, the script and the fake service, not a pause: a
// wait ends as soon as its condition holds. It has to be longer than the script's own time limit
// for an unanswered code exchange.
constexpr int kLongMs = 90000;
// In the sheet's web view this address is refused and its query read instead of the page being
// loaded. The browser sign-in is expected to use the same host and path, but with a port on which
// the program itself listens.
const QString kRedirect = QStringLiteral("http://127.0.0.1/oauth2callback");

// Ties a service to the names the program knows it by: type goes to the bridge and comes back with
// the link of an upload, script names the service's entry among the endpoints in Info.plist, and
// key is where its account is stored.
struct ServiceRow {
  Service service;
  int type;
  const char* script;
  const char* key;
};

// A service that is not listed gets a row whose script and key are null, so a new one needs its
// own case here before the fixture can use it.
ServiceRow rowOf(Service s) {
  switch (s) {
    case Service::Facebook:
      return {s, 0, "facebook", "FacebookAuthorInfoKey"};
    case Service::YouTube:
      return {s, 1, "youtube", "YoutubeAuthorInfoKey"};
    case Service::Vimeo:
      return {s, 2, "vimeo", "VimeoAuthorInfoKey"};
  }
  return {};
}

// Everything the bridge told its delegate, with a note when a call came off
// the main thread.
class RecordingDelegate : public AuthUploadObjectDelegate {
 public:
  int loginFinished = 0;
  int logoutFinished = 0;
  int enableOperation = 0;
  QList<int> progress;
  QString link;
  // 0 is a real type, Facebook's, so -1 marks that no upload has succeeded yet.
  int linkType = -1;
  QString failure;
  int failures = 0;
  int expired = 0;
  QStringList categories;
  QStringList terms;
  // Once set it stays set, so one check at the end of a test covers the callbacks received up to
  // then.
  bool offMainThread = false;
  AuthUploadObject* lastObject = nullptr;

  void authUploadObjectLoginDidFinished(AuthUploadObject* o) override { note(o), ++loginFinished; }
  void authUploadObjectLogoutDidFinished(AuthUploadObject* o) override {
    note(o), ++logoutFinished;
  }
  void authUploadObjectUploadProcessChanged(AuthUploadObject* o, int percent) override {
    note(o), progress << percent;
  }
  void authUploadObjectUploadSuccess(AuthUploadObject* o, const QString& l, int type) override {
    note(o), link = l, linkType = type;
  }
  void authUploadObjectUploadFailed(AuthUploadObject* o, const QString& info) override {
    note(o), failure = info, ++failures;
  }
  void authUploadObjectUploadAccessTokenExpired(AuthUploadObject* o) override {
    note(o), ++expired;
  }
  // Only calls that enable are counted: a value of 1 means that the window got its controls back
  // once. Calls that disable are still checked for their thread.
  void authUploadObjectEnableOperation(bool enable) override {
    note(nullptr);
    if (enable) ++enableOperation;
  }
  void authUploadObjectPopUpCategory(const QStringList& c, const QStringList& t) override {
    note(nullptr), categories = c, terms = t;
  }

 private:
  // Each callback passes through here first. Callbacks without a sender hand over null, which
  // leaves the last known sender in place.
  void note(AuthUploadObject* o) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMainThread = true;
    if (o) lastObject = o;
  }
};

// runJavaScript returns at once and delivers the value later through the event loop. waitFor keeps
// that loop running until the callback has stored the value, which lets the tests use the script's
// answer like a return value. Without an answer in time the result is an invalid QVariant.
QVariant evaluate(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitFor([&] { return done; }, kLongMs);
  return result;
}

// The centre of an element of the page, once the page shows it.
std::optional<QPoint> centreOf(QWebEngineView* view, const QString& id) {
  // Asks the page again and again until the element exists: null from the script becomes an empty
  // list, which does not have the two numbers expected. An element at left 20 and top 10, 50 wide
  // and 18 high, gives the point (45, 19), counted from the corner of the visible page.
  std::optional<QPoint> at;
  waitFor(
      [&] {
        const QVariantList v =
            evaluate(view, QStringLiteral(
                               "(function(){var e=document.getElementById('%1');if(!e)return null;"
                               "var r=e.getBoundingClientRect();return "
                               "[r.left+r.width/2,r.top+r.height/2];})()")
                               .arg(id))
                .toList();
        if (v.size() == 2) at = QPoint(v[0].toInt(), v[1].toInt());
        return at.has_value();
      },
      kLongMs);
  return at;
}

class AuthUploadObjectTest : public ::testing::Test {
 protected:
  // The log goes to a folder of this test alone, so that its content can be searched afterwards
  // for tokens and redirect queries. The parent window has to be shown before a sheet is opened
  // over it.
  void SetUp() override {
    logFile_ = logDir_.path() + QStringLiteral("/razodev.log");
    ASSERT_TRUE(IM_Logger::share().setLogFilePath(logFile_));
    parent_.resize(1000, 760);
    parent_.show();
  }

  // The bridge goes first, while the delegate, the fake service and the sheet still exist. The
  // sheet is shared by all tests and outlives this one: as a child of parent_ it would be deleted
  // together with that window, so it is made a parentless dialog again. The flag is passed because
  // setParent replaces the window flags.
  void TearDown() override {
    bridge_.reset();
    IM_Logger::share().setLogFilePath(QString());
    platform::Workspace::setOpener(nullptr);
    QDialog* sheet = ShareViewController::sharedShareViewController()->authWindow();
    sheet->hide();
    sheet->setParent(nullptr, Qt::Dialog);
  }

  // Starts the fake and points the framework at it (through the resources'
  // Info.plist); `signin` overrides how the service signs in.
  void startService(Service service, const QString& signin = QString(),
                    const QVariantMap& endpointChanges = {}) {
    fake_ = std::make_unique<FakeSharingService>(service);
    ASSERT_TRUE(fake_->start());
    // makeBridge(), signIn() and the checks of the account store read this row, so startService()
    // has to run before them, or the test has to set the row itself.
    row_ = rowOf(service);
    ASSERT_NO_FATAL_FAILURE(resources_.make("en", {}));
    // The script and the error page come along from the real resources.
    const QString real = QStringLiteral(RAZODEV_BIN_DIR) + QStringLiteral("/resources");
    for (const char* folder : {"pysocialnetwork", "html"}) {
      const QDir from(real + QLatin1Char('/') + QLatin1String(folder));
      ASSERT_TRUE(from.exists()) << folder;
      QDir().mkpath(resources_.path(folder));
      // Takes the files directly in the folder, not those in subfolders. QFile::copy does not
      // overwrite, so a file of the same name already in the test's resources would fail the
      // assertion.
      for (const QString& name : from.entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::copy(from.filePath(name), resources_.path(folder) + QLatin1Char('/') + name));
    }
    std::optional<QVariant> info = platform::PropertyList::readFile(resources_.path("Info.plist"));
    ASSERT_TRUE(info.has_value());
    QVariantMap dict = info->toMap();
    QVariantMap endpoints = fake_->endpoints();
    // The override comes before the loop below, so an entry for the same key in endpointChanges
    // wins over signin.
    if (!signin.isEmpty()) endpoints.insert(QStringLiteral("signin"), signin);
    for (auto it = endpointChanges.cbegin(); it != endpointChanges.cend(); ++it)
      endpoints.insert(it.key(), it.value());
    // Replaces the whole entry: afterwards the plist names endpoints for this one service and for
    // no other.
    dict.insert(QStringLiteral("UploadServiceEndpoints"),
                QVariantMap{{QString::fromLatin1(row_.script), endpoints}});
    dict.insert(QStringLiteral("UploadRedirectURL"), kRedirect);
    ASSERT_TRUE(platform::PropertyList::writeFile(resources_.path("Info.plist"), dict,
                                                  platform::PropertyList::Format::Xml));
    // Has to follow the writing of the plist, since the bundle may have read the earlier content
    // already.
    platform::Bundle::main().reload();
  }

  // Needs startService() first, for the row and for the client id and secret of the fake. The
  // returned pointer is still owned by bridge_ and is valid until that is reset or replaced.
  AuthUploadObject* makeBridge() {
    bridge_ =
        std::make_unique<AuthUploadObject>(row_.type, QString::fromLatin1(row_.key),
                                           fake_->clientId(), fake_->clientSecret(), kRedirect);
    bridge_->setDelegate(&delegate_);
    return bridge_.get();
  }

  QDialog* sheet() const { return ShareViewController::sharedShareViewController()->authWindow(); }
  QWidget* host() const { return ShareViewController::sharedShareViewController()->authWebView(); }
  // Looked up anew on each call, because the view is created and removed with the sign-ins. It is
  // null when the sheet shows a label instead, as in the browser sign-in or without the sharing
  // module.
  FSWebView* webView() const { return host()->findChild<FSWebView*>(); }

  void login() { bridge_->login(sheet(), &parent_, host()); }

  // Opens the sign-in sheet and presses a link of the service's page with the
  // mouse. Both links lead to the redirect address, which the view refuses.
  void signInThroughThePage(const QString& linkId, const std::function<void()>& beforeClick = {}) {
    // The steps build on each other: open the sheet, listen for refusals, find the link, then
    // click until a refusal is seen. A failed assertion only leaves this function, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE to stop as well. On return the redirect was seen, but
    // the sign-in itself may still be running.
    login();
    ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
    FSWebView* view = webView();
    ASSERT_NE(view, nullptr);
    // Every address the view goes to, to check that the redirect never is one.
    QObject::connect(view, &QWebEngineView::urlChanged, view,
                     [this](const QUrl& u) { visited_ << u; });
    bool refused = false;
    QObject::connect(view, &FSWebView::navigationRefused, view, [&refused] { refused = true; });
    const std::optional<QPoint> at = centreOf(view, linkId);
    ASSERT_TRUE(at.has_value()) << "the sign-in page shows no " << linkId.toStdString();
    if (beforeClick) beforeClick();
    // A page that has not drawn its first frame yet drops the click: press again.
    for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
      // The click goes to the focus proxy, the inner widget that takes the page's input. A click
      // sent to the view itself would not reach the link. Five presses with up to 5 seconds each
      // mean at most 25 seconds before the other way is tried.
      QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, *at);
      waitFor([&] { return refused; }, 5000);
    }
    if (!refused) {
      // No frame at all on a loaded machine: the page's own click.
      std::fprintf(stderr, "the mouse never reached the page; clicking from the page\n");
      // The element's own click() follows the link without needing a position or a drawn frame, so
      // the rest of the test can go on.
      evaluate(view, QStringLiteral("document.getElementById('%1').click()").arg(linkId));
    }
    ASSERT_TRUE(waitFor([&] { return refused; }, kLongMs));
  }

  // Signs in with "Allow" and waits for the sheet to close.
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(signInThroughThePage(QStringLiteral("allow")));
    // A refused sign-in is reported through the same callback, so the count alone proves no
    // success. The stored account does.
    ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
    ASSERT_TRUE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
  }

  // The fixed seed gives the same bytes on each run, and the varied content makes a lost or
  // swapped piece show up in the checksum. The file name is fixed too: a second call within one
  // test overwrites the first file. The bytes are no playable video.
  QString makeVideo(qint64 bytes) {
    const QString path = dataDir_.path() + QStringLiteral("/clip.mp4");
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qint64 i = 0; i < bytes; ++i) data[i] = char(gen.bounded(256));
    EXPECT_TRUE(testsupport::writeFile(path, data));
    return path;
  }

  // The service has the whole file and has begun its last answer.
  bool lastAnswerStarted() const {
    // Tells a test that the upload has reached its last step, which is the moment to stop it or to
    // destroy the bridge while the answer is still under way.
    for (const FakeSharingService::Request& r : fake_->requests())
      if (r.step == FakeSharingService::Step::Finish) return true;
    return false;
  }

  // What a test must never find in the log or the plain defaults.
  void expectNoSecretsOutsideTheStore() {
    // Has to run while the account is still stored, because the token read here is the text that
    // is searched for. An empty token would make the searches meaningless, hence the assertion.
    const QVariantMap account = UploadAccountStore::shared().account(QString::fromLatin1(row_.key));
    const QByteArray token = account.value(QStringLiteral("access_token")).toString().toUtf8();
    ASSERT_FALSE(token.isEmpty());
    // Brings the defaults held in memory to the disk. Without it the file read next could lack a
    // token that was set but not yet written.
    platform::UserDefaults::standard().synchronize();
    const QByteArray defaults =
        testsupport::readFile(platform::UserDefaults::standard().filePath());
    EXPECT_FALSE(defaults.contains("access_token"));
    EXPECT_FALSE(defaults.contains(token));
    const QByteArray log = testsupport::readFile(logFile_);
    EXPECT_FALSE(log.contains(token));
    // These are the parts of a redirect address that carry the sign-in's answer, so an address
    // logged in full would be found even if the token itself was not written.
    EXPECT_FALSE(log.contains("code=")) << log.constData();
    EXPECT_FALSE(log.contains("state=")) << log.constData();
  }

  QWidget parent_;
  RecordingDelegate delegate_;
  std::unique_ptr<FakeSharingService> fake_;
  // Declared after the delegate and the fake service, so the bridge would be destroyed before both
  // even without the reset in TearDown.
  std::unique_ptr<AuthUploadObject> bridge_;
  testsupport::LocalizedResources resources_;
  ServiceRow row_{};
  QTemporaryDir logDir_;
  QTemporaryDir dataDir_;
  QString logFile_;
  QList<QUrl> visited_;
};

}  // namespace

// ---- Sign-in in the sheet's web view ---------------------------------------

class EmbeddedSignIn : public AuthUploadObjectTest,
                       public ::testing::WithParamInterface<Service> {};

TEST_P(EmbeddedSignIn, AllowStoresTheAccountTellsTheDelegateAndClosesTheSheet) {
  ASSERT_NO_FATAL_FAILURE(startService(GetParam(), QStringLiteral("embedded")));
  AuthUploadObject* bridge = makeBridge();
  EXPECT_FALSE(bridge->isAuthed());
  ASSERT_NO_FATAL_FAILURE(signIn());

  EXPECT_TRUE(bridge->isAuthed());
  const QVariantMap account = bridge->userInfo();
  EXPECT_EQ(account.value(QStringLiteral("name")).toString(),
            QString::fromUtf8(FakeSharingService::kUserName));
  EXPECT_FALSE(account.value(QStringLiteral("access_token")).toString().isEmpty());
  EXPECT_EQ(account.value(QStringLiteral("api_key")).toString(), fake_->clientId());
  EXPECT_EQ(delegate_.loginFinished, 1);
  // The controls come back exactly once; a second call would show that the sheet was closed twice.
  EXPECT_EQ(delegate_.enableOperation, 1);
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_FALSE(delegate_.offMainThread);
  // The redirect address was answered without ever being loaded.
  for (const QUrl& u : visited_)
    EXPECT_NE(u.path(), QStringLiteral("/oauth2callback")) << u.toString().toStdString();
  // For YouTube the sign-in also fetches the categories, which must arrive in two places: in the
  // stored account, from where later requests are answered, and at the delegate.
  if (GetParam() == Service::YouTube) {
    QStringList stored;
    for (const QVariant& v : account.value(QStringLiteral("Api_category_key")).toList())
      stored << v.toString();
    EXPECT_EQ(stored, FakeSharingService::assignableCategories());
    EXPECT_EQ(delegate_.categories, FakeSharingService::assignableCategories());
  }
  // Comes before the sign-out, since it reads the token from the stored account.
  expectNoSecretsOutsideTheStore();

  // Signing out forgets the account.
  bridge->logOut();
  EXPECT_FALSE(bridge->isAuthed());
  EXPECT_EQ(delegate_.logoutFinished, 1);
}

TEST_P(EmbeddedSignIn, DenyShowsTheRefusedAlertAndStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(startService(GetParam(), QStringLiteral("embedded")));
  makeBridge();
  QString alertText;
  // The handler is set up before the click because the box runs a loop of its own. Without someone
  // to press its button, the test would stay inside the box.
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    alertText = box->messageTextField()->text() + QLatin1Char('\n') + box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  ASSERT_NO_FATAL_FAILURE(signInThroughThePage(QStringLiteral("deny")));
  // A refused sign-in counts as finished too. What tells it from a success is that the store has
  // no account and the alert has a text.
  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  EXPECT_FALSE(alertText.isEmpty());
  EXPECT_FALSE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(delegate_.enableOperation, 1);
}

// A page in the sheet (or anything it loads) sends the view to the redirect
// address with a state of its own: not the sign-in's answer.
TEST_F(AuthUploadObjectTest, ARedirectWithoutTheSignInsStateLeavesTheSheetWaiting) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Facebook, QStringLiteral("embedded")));
  AuthUploadObject* bridge = makeBridge();
  // No box is expected here, so the handler may still be waiting when the test body is over. It
  // therefore shares ownership of the string instead of referring to a local.
  auto refusal = std::make_shared<QString>();
  testsupport::whenModalShows<MGMessageBox>([refusal](MGMessageBox* box) {
    *refusal = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  login();
  ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
  FSWebView* view = webView();
  ASSERT_NE(view, nullptr);
  int refused = 0;
  QObject::connect(view, &FSWebView::navigationRefused, view, [&refused] { ++refused; });
  ASSERT_TRUE(centreOf(view, QStringLiteral("allow")).has_value());
  // One query brings a code with a foreign state, the other an error without any state. Neither
  // belongs to the sign-in under way, so the first must not complete it and the second must not
  // end it.
  for (const char* query : {"?code=evil&state=not-the-state", "?error=access_denied"}) {
    const int before = refused;
    evaluate(view, QStringLiteral("location.href='%1%2'").arg(kRedirect, QLatin1String(query)));
    // Waits for exactly one more refusal, so the next query is sent only after the view has dealt
    // with this one.
    ASSERT_TRUE(waitFor([&] { return refused == before + 1; }, kLongMs)) << query;
  }
  QTest::qWait(500);  // an answer to them would have come by now
  EXPECT_TRUE(sheet()->isVisible());
  EXPECT_EQ(delegate_.loginFinished, 0);
  // The genuine link must still work, which shows that the two foreign redirects did not use up or
  // replace the state the sign-in is waiting for.
  evaluate(view, QStringLiteral("document.getElementById('allow').click()"));
  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  EXPECT_TRUE(bridge->isAuthed());
  EXPECT_TRUE(refusal->isEmpty()) << refusal->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Services, EmbeddedSignIn,
                         ::testing::Values(Service::Facebook, Service::YouTube, Service::Vimeo),
                         [](const auto& info) {
                           // The returned text becomes part of the test's name, where gtest
                           // accepts letters, digits and underscores.
                           return testsupport::toString(info.param).toStdString();
                         });

// A script that calls the sign-in complete but has no token to give.
static const char kTokenlessScript[] = R"PY(
class Service:
    def __init__(self, name):
        self.redirect = ""
    def SetBrand(self, s): pass
    def SetAppKey(self, s): pass
    def SetAppSecret(self, s): pass
    def SetRedirectURL(self, s): self.redirect = s
    def GetLoginURL(self): return LOGIN
    def Logout(self): pass
    def VerifyRedirectURL(self, url): return 0 if url.startswith(self.redirect) else 1
    def SetAccessToken(self, t): return 0
    def GetLastError(self): return ""
    def GetAppKey(self): return "k"
    def GetAppSecret(self): return "s"
    def GetAccessToken(self): return "error"
    def GetUserName(self): return "Nobody"
    def GetVideoCategories(self): return ""
    def GetVideoHD(self): return 0
    def GetVideoSD(self): return 0
    def GetLimitSpace(self): return 0
    def SetCallback(self, cb): pass
    def SetUserObj(self, u): pass
    def StartUpload(self, *args): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service(name)
)PY";

// The script accepts any address that begins with the redirect address as a completed sign-in, but
// then answers "error" when asked for the token. The bridge has to notice this after the apparent
// success, say so in a box and store no account.
TEST_F(AuthUploadObjectTest, ASignInWithoutATokenStoresNothingAndSaysSo) {
  // Answers each request with the same page, whose link leads straight to the redirect address, so
  // no service is needed behind it.
  testsupport::LoopbackHttpServer pages([](const testsupport::HttpRequest&) {
    testsupport::HttpResponse r;
    r.headers.insert("Content-Type", "text/html");
    r.body =
        "<html><body><a id=\"allow\" href=\"http://127.0.0.1/oauth2callback?code=1\">Allow</a>"
        "</body></html>";
    return r;
  });
  // The script's GetLoginURL returns the global name LOGIN, which this first line defines. The
  // address is percent-encoded, so it contains no quote that could end the Python string early.
  const QByteArray script = "LOGIN = \"" + pages.url(QStringLiteral("/login")).toEncoded() +
                            "\"\n" + QByteArray(kTokenlessScript);
  ASSERT_NO_FATAL_FAILURE(
      resources_.make("en", {{QStringLiteral("pysocialnetwork/authupload.py"), script}}));
  const QString real = QStringLiteral(RAZODEV_BIN_DIR) + QStringLiteral("/resources/html/404.html");
  QDir().mkpath(resources_.path("html"));
  ASSERT_TRUE(QFile::copy(real, resources_.path("html/404.html")));
  // startService() is not used here, so the row is set by hand for the checks of the account
  // store. There is no fake either, which is why the bridge is built directly: makeBridge() would
  // ask the fake for the client id and secret.
  row_ = rowOf(Service::Facebook);
  bridge_ =
      std::make_unique<AuthUploadObject>(row_.type, QString::fromLatin1(row_.key),
                                         QStringLiteral("id"), QStringLiteral("secret"), kRedirect);
  bridge_->setDelegate(&delegate_);
  QString alertText;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    alertText = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  ASSERT_NO_FATAL_FAILURE(signInThroughThePage(QStringLiteral("allow")));
  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  EXPECT_TRUE(alertText.contains(QStringLiteral("access token"))) << alertText.toStdString();
  EXPECT_FALSE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
  EXPECT_FALSE(bridge_->isAuthed());
}

TEST_F(AuthUploadObjectTest, AnUnreachableSignInPageShowsTheErrorPageAndTheSheetStays) {
  // The system picks a free port for a listener that is closed again at the end of the block. The
  // number stays known while nobody listens there any more, so a connection to it is refused at
  // once instead of waiting for a time limit.
  quint16 deadPort = 0;
  {
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    deadPort = gone.serverPort();
  }
  ASSERT_NO_FATAL_FAILURE(
      startService(Service::Vimeo, QString(),
                   {{QStringLiteral("auth"),
                     QStringLiteral("http://127.0.0.1:%1/oauth/authorize").arg(deadPort)}}));
  makeBridge();
  login();
  // The view may not exist yet on the first passes, so it is tested before its address is read. A
  // local address means that the error page has taken the place of the sign-in page.
  ASSERT_TRUE(waitFor([&] { return webView() && webView()->url().isLocalFile(); }, kLongMs));
  EXPECT_TRUE(webView()->url().toLocalFile().endsWith(QStringLiteral("/html/404.html")));
  ASSERT_TRUE(waitFor(
      [&] {
        // The address can change before the content is there, so the page is asked for its own
        // element as well.
        return evaluate(webView(), QStringLiteral("document.getElementById('error-page')!==null"))
            .toBool();
      },
      kLongMs));
  // And it is what the sheet shows: the page's grey in the middle of the view.
  EXPECT_TRUE(waitFor(
      [&] {
        // An element in the document is not yet a drawn one. The view is therefore grabbed
        // repeatedly until a point in the middle column, 20 pixels above the lower edge, has the
        // page's colour.
        const QImage shown = webView()->grab().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() - 20) == QColor(239, 239, 239);
      },
      kLongMs));
  EXPECT_TRUE(sheet()->isVisible());
  EXPECT_EQ(delegate_.loginFinished, 0);
  // Quit ends the sheet; the window gets its controls back.
  QTest::mouseClick(ShareViewController::sharedShareViewController()->quitButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(delegate_.enableOperation, 1);
  EXPECT_FALSE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
}

TEST_F(AuthUploadObjectTest, TheCodeExchangeLeavesTheMainThreadFree) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Facebook));
  makeBridge();
  // The service never answers the code exchange: the script gives up after
  // its time limit (tens of seconds) and the sign-in ends refused.
  fake_->setFault(FakeSharingService::Step::Token, FakeSharingService::Fault::NoAnswer);
  // A 20 ms timer on the main thread shows whether that thread is free. Each tick measures the
  // time since the one before: with ticks at 100, 120 and 9120 ms the longest gap is 9000 ms,
  // which would fail the limit of 8000 below.
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - last);
    last = now;
  });
  QString refusal;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    refusal = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  // Timed from the click on: the web engine's own start is not the exchange.
  ASSERT_NO_FATAL_FAILURE(signInThroughThePage(QStringLiteral("allow"), [&] {
    // The clock starts before the ticker, because the first tick already reads it.
    clock.start();
    ticker.start(20);
  }));
  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  ticker.stop();
  EXPECT_FALSE(refusal.isEmpty());
  EXPECT_FALSE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
  // The exchange waited for the service a long while; the main thread never
  // stopped for more than a moment of a busy machine (the box's own loop
  // keeps the ticker going too).
  EXPECT_GT(clock.elapsed(), 15000);
  EXPECT_LT(longestGap, 8000);
}

// ---- Sign-in in the desktop's browser ---------------------------------------

namespace {

// Plays the desktop's browser: fetches the sign-in page, follows its "Allow"
// link to the program's loopback listener.
class BrowserOpener : public platform::Workspace::Opener {
 public:
  // With act false the opener only records the address, and the test decides whether and when
  // browse() is called.
  explicit BrowserOpener(bool act) : act_(act) {}
  bool openUrl(const QUrl& url) override {
    opened << url;
    // Browsing is put off to the next turn of the event loop, so openUrl returns first and the
    // caller sees an opened browser whose user has done nothing yet.
    if (act_) QTimer::singleShot(0, [this, url] { browse(url); });
    return true;
  }
  bool showItems(const QList<QUrl>&) override { return false; }

  // While forged queries are left, sends the first one, notes the status of its answer and calls
  // itself again with the same address. Only with the list empty does it fetch the sign-in page.
  // Four queries thus make five calls, strictly one after the other, and the genuine answer comes
  // last.
  void browse(const QUrl& url) {
    if (!forgeFirst.isEmpty()) {
      // Another program reaches the redirect address first.
      const QUrl redirect(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"),
                                                        QUrl::FullyDecoded));
      const QString query = forgeFirst.takeFirst();
      QNetworkReply* forged = nam_.get(QNetworkRequest(QUrl(redirect.toString() + query)));
      QObject::connect(forged, &QNetworkReply::finished, [this, forged, url] {
        forgedStatuses << forged->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        forged->deleteLater();
        browse(url);
      });
      return;
    }
    QNetworkReply* page = nam_.get(QNetworkRequest(url));
    QObject::connect(page, &QNetworkReply::finished, [this, page, url] {
      const QByteArray html = page->readAll();
      page->deleteLater();
      // Finds the link by its exact text, with the id directly before the href. If the page writes
      // it differently there is no match, and this browser does nothing more.
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("id=\"allow\" href=\"([^\"]+)\""))
              .match(QString::fromUtf8(html));
      if (!m.hasMatch()) return;
      // In HTML the ampersand of an address is written as an entity: "?a=1&amp;b=2" has to become
      // "?a=1&b=2" before it is requested. A relative link is then completed from the page's
      // address.
      const QString href = m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
      QNetworkReply* redirect = nam_.get(QNetworkRequest(url.resolved(QUrl(href))));
      QObject::connect(redirect, &QNetworkReply::finished, [this, redirect] {
        listenerPage = redirect->readAll();
        redirect->deleteLater();
      });
    });
  }

  QList<QUrl> opened;
  QByteArray listenerPage;
  // Queries sent to the redirect address, one after the other, before the
  // sign-in page is visited; and what they were answered.
  QStringList forgeFirst;
  QList<int> forgedStatuses;

 private:
  bool act_;
  QNetworkAccessManager nam_;
};

}  // namespace

TEST_F(AuthUploadObjectTest, YouTubeSignsInThroughTheBrowserAndTheLoopbackRedirect) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube));
  auto browser = std::make_shared<BrowserOpener>(true);
  platform::Workspace::setOpener(browser);
  AuthUploadObject* bridge = makeBridge();
  login();
  // The browser was asked within login(), but the opener has only queued its visit. The checks up
  // to the next wait therefore see the sheet while the sign-in is still open.
  ASSERT_EQ(browser->opened.size(), 1);
  auto* text = host()->findChild<QLabel*>(QStringLiteral("browserSignInText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("Waiting for the browser to finish signing in..."));
  EXPECT_EQ(webView(), nullptr);
  // The service sends the browser back to the program's own loopback port.
  const QUrl redirect(QUrlQuery(browser->opened.first())
                          .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
  EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
  // QUrl gives -1 when an address names no port. The program has to fill in the one it listens on,
  // since the configured redirect address has none.
  EXPECT_NE(redirect.port(), -1);
  EXPECT_EQ(redirect.path(), QStringLiteral("/oauth2callback"));

  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  EXPECT_TRUE(bridge->isAuthed());
  EXPECT_FALSE(sheet()->isVisible());
  // The sign-in can be reported before the last bytes of the listener's page have reached the
  // browser, so the page is waited for separately.
  EXPECT_TRUE(waitFor([&] { return !browser->listenerPage.isEmpty(); }));
  EXPECT_TRUE(browser->listenerPage.contains("close this browser window"));
  expectNoSecretsOutsideTheStore();
  // The listener is gone with the sheet.
  QTcpSocket probe;
  // Tries the port noted earlier, after the sheet has closed. A failed connection shows that the
  // listener did not outlive the sign-in.
  probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
  EXPECT_FALSE(probe.waitForConnected(5000));
}

TEST_F(AuthUploadObjectTest, RequestsToTheLoopbackRedirectBeforeTheServicesAnswerAreIgnored) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube));
  auto browser = std::make_shared<BrowserOpener>(true);
  // Covers a code and an error, each once with a foreign state and once without any. None of the
  // four may complete or end the sign-in.
  browser->forgeFirst = {QStringLiteral("?code=evil&state=not-the-state"),
                         QStringLiteral("?code=evil"), QStringLiteral("?error=access_denied"),
                         QStringLiteral("?error=access_denied&state=not-the-state")};
  // Noted now because browse() takes the queries out of the list one by one, which leaves it empty
  // by the time of the comparison.
  const qsizetype forged = browser->forgeFirst.size();
  platform::Workspace::setOpener(browser);
  // A refusal would be said in a message box.
  auto refusal = std::make_shared<QString>();
  testsupport::whenModalShows<MGMessageBox>([refusal](MGMessageBox* box) {
    *refusal = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  AuthUploadObject* bridge = makeBridge();
  login();
  ASSERT_EQ(browser->opened.size(), 1);
  ASSERT_TRUE(waitFor([&] { return delegate_.loginFinished > 0; }, kLongMs));
  EXPECT_TRUE(bridge->isAuthed());
  EXPECT_TRUE(refusal->isEmpty()) << refusal->toStdString();
  EXPECT_EQ(delegate_.loginFinished, 1);
  // The list constructor repeats its value: four queries give {400, 400, 400, 400}, so each of
  // them was answered, and with a refusal.
  EXPECT_EQ(browser->forgedStatuses, QList<int>(forged, 400));
  EXPECT_TRUE(waitFor([&] { return !browser->listenerPage.isEmpty(); }));
  EXPECT_TRUE(browser->listenerPage.contains("close this browser window"));
  EXPECT_EQ(bridge->userInfo().value(QStringLiteral("name")).toString(),
            QString::fromUtf8(FakeSharingService::kUserName));
}

TEST_F(AuthUploadObjectTest, CancellingTheBrowserSignInStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube));
  // This browser does not act on its own, so the sign-in stays open until Cancel is pressed.
  auto browser = std::make_shared<BrowserOpener>(false);
  platform::Workspace::setOpener(browser);
  makeBridge();
  login();
  ASSERT_EQ(browser->opened.size(), 1);
  auto* cancel = host()->findChild<MGHoverButton*>(QStringLiteral("browserSignInCancel"));
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(delegate_.enableOperation, 1);
  // The browser finishing late reaches no one.
  browser->browse(browser->opened.first());
  // A request seen by the fake proves that the late visit took place; otherwise the checks below
  // would hold simply because nothing had happened. The browser is called by hand for this, after
  // the sheet has closed.
  ASSERT_TRUE(waitFor([&] { return fake_->requests().size() >= 1; }));
  EXPECT_FALSE(UploadAccountStore::shared().hasAccount(QString::fromLatin1(row_.key)));
  EXPECT_EQ(delegate_.loginFinished, 0);
}

class WithoutAnApplicationKey : public AuthUploadObjectTest,
                                public ::testing::WithParamInterface<Service> {};

TEST_P(WithoutAnApplicationKey, TheSheetSaysSoInsteadOfBlamingTheNetwork) {
  const Service service = GetParam();
  const QString notSetUp = QStringLiteral("not set up in this build");
  ASSERT_NO_FATAL_FAILURE(startService(service));
  auto browser = std::make_shared<BrowserOpener>(false);
  platform::Workspace::setOpener(browser);
  // Built without makeBridge(), which would hand over the fake's valid id and secret. Empty ones
  // stand for a build without application keys.
  bridge_ = std::make_unique<AuthUploadObject>(row_.type, QString::fromLatin1(row_.key), QString(),
                                               QString(), kRedirect);
  bridge_->setDelegate(&delegate_);
  login();
  ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
  EXPECT_TRUE(browser->opened.isEmpty());
  // The notice appears in two places: the browser sign-in has no web view and says it in a label,
  // while the embedded sign-in shows it as an element of a page.
  if (service == Service::YouTube) {
    auto* text = host()->findChild<QLabel*>(QStringLiteral("browserSignInText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(notSetUp)) << text->text().toStdString();
    // Said in a user's words: no file or key names of the build.
    EXPECT_FALSE(text->text().contains(QStringLiteral("Info.plist")));
    EXPECT_FALSE(text->text().contains(QStringLiteral("UploadAccount")));
  } else {
    ASSERT_NE(webView(), nullptr);
    EXPECT_TRUE(waitFor(
        [&] {
          // While the page is still loading the element is absent and the script gives an empty
          // text, so the question is repeated until the words appear.
          return evaluate(webView(),
                          QStringLiteral("(function(){var e=document.getElementById('not-set-up');"
                                         "return e?e.textContent:'';})()"))
              .toString()
              .contains(notSetUp);
        },
        kLongMs));
  }
  EXPECT_EQ(delegate_.loginFinished, 0);
  QTest::mouseClick(ShareViewController::sharedShareViewController()->quitButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet()->isVisible());
}

// The embedded page (Vimeo) and the browser road (YouTube).
INSTANTIATE_TEST_SUITE_P(Roads, WithoutAnApplicationKey,
                         ::testing::Values(Service::Vimeo, Service::YouTube), [](const auto& info) {
                           return testsupport::toString(info.param).toStdString();
                         });

// The export window keeps a bridge per service, and all of them sign in
// through the one shared sheet: moving between the pages hands the sheet from
// one to the other and back.
TEST_F(AuthUploadObjectTest, BridgesOfTwoServicesTakeTurnsInTheSharedSheet) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Vimeo));
  auto browser = std::make_shared<BrowserOpener>(false);
  platform::Workspace::setOpener(browser);
  makeBridge();
  const ServiceRow other = rowOf(Service::Facebook);
  // Has neither keys nor a delegate: what matters is that it takes over the sheet, not that its
  // sign-in succeeds. As a local it is destroyed before TearDown resets the other bridge.
  AuthUploadObject second(other.type, QString::fromLatin1(other.key), QString(), QString(),
                          kRedirect);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    login();
    ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
    second.login(sheet(), &parent_, host());
    ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
    // What a sign-in put aside goes now, as it would on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  login();
  EXPECT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
  QTest::mouseClick(ShareViewController::sharedShareViewController()->quitButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet()->isVisible());
}

// ---- Without the sharing module ----------------------------------------------

class WithoutTheSharingModule : public AuthUploadObjectTest,
                                public ::testing::WithParamInterface<Service> {};

TEST_P(WithoutTheSharingModule, NobodyIsSignedInTheSheetSaysWhyAndUploadsFail) {
  const QString missing = QStringLiteral("a part of the application is missing");
  // Set before the first bridge is made, and it names a library in the test's empty data folder,
  // so loading has to fail.
  SharingModule::setCandidates({dataDir_.path() + QStringLiteral("/librazodev-sharing.so")});
  ASSERT_NO_FATAL_FAILURE(startService(GetParam()));
  auto browser = std::make_shared<BrowserOpener>(false);
  platform::Workspace::setOpener(browser);
  // An account stored by an earlier run stays stored.
  const QString key = QString::fromLatin1(row_.key);
  // Written straight into the store, because nobody can sign in without the module. The bridge
  // still counts this account as signed in, and signing out removes it.
  ASSERT_TRUE(UploadAccountStore::shared().setAccount(
      key, {{QStringLiteral("name"), QStringLiteral("n")},
            {QStringLiteral("access_token"), QStringLiteral("t")}}));
  AuthUploadObject* bridge = makeBridge();
  EXPECT_TRUE(bridge->isAuthed());
  EXPECT_FALSE(SharingModule::isLoaded());
  EXPECT_TRUE(SharingModule::lastError().contains(QStringLiteral("was not found")));
  EXPECT_TRUE(testsupport::readFile(logFile_).contains("sharing module:"));

  bridge->logOut();
  EXPECT_FALSE(bridge->isAuthed());
  EXPECT_EQ(delegate_.logoutFinished, 1);

  login();
  ASSERT_TRUE(waitFor([&] { return sheet()->isVisible(); }));
  // Neither way of signing in is begun: no browser is opened and no web view created. The sheet
  // shows a label with the reason and a button to leave.
  EXPECT_TRUE(browser->opened.isEmpty());
  EXPECT_EQ(webView(), nullptr);
  auto* text = host()->findChild<QLabel*>(QStringLiteral("signInUnavailableText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains(missing)) << text->text().toStdString();
  auto* cancel = host()->findChild<MGHoverButton*>(QStringLiteral("signInUnavailableCancel"));
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(delegate_.enableOperation, 1);

  bridge->uploadVideoFile(makeVideo(4096), {});
  // Told on the main thread, after the call has returned.
  EXPECT_EQ(delegate_.failures, 0);
  ASSERT_TRUE(waitFor([&] { return delegate_.failures > 0; }));
  EXPECT_TRUE(delegate_.failure.contains(missing)) << delegate_.failure.toStdString();
  // The upload fails before anything is sent, so the fake has seen no request at all during this
  // test.
  EXPECT_TRUE(fake_->requests().isEmpty());
}

// The embedded page (Facebook) and the browser road (YouTube).
INSTANTIATE_TEST_SUITE_P(Roads, WithoutTheSharingModule,
                         ::testing::Values(Service::Facebook, Service::YouTube),
                         [](const auto& info) {
                           return testsupport::toString(info.param).toStdString();
                         });

// ---- Categories ---------------------------------------------------------------

TEST_F(AuthUploadObjectTest, CategoriesComeFromTheStoredAccountElseTheFixedYouTubeList) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Facebook));
  AuthUploadObject* bridge = makeBridge();
  UploadAccountStore& store = UploadAccountStore::shared();

  // No account is stored at this point, so the answer has to be the fixed list, which then serves
  // as the expected value for the empty stored list below.
  bridge->getYouTubeCategories();
  const QStringList fixed = delegate_.categories;
  ASSERT_EQ(fixed.size(), 32);
  EXPECT_EQ(fixed.first(), QStringLiteral("Film & Animation"));
  // The list is expected exactly as it stands: entry 9 ends in a comma and "Comedy" occurs at 10
  // and again at 21. Trimming the names or removing duplicates would fail here. The size is
  // asserted first because these positions must exist.
  EXPECT_EQ(fixed[9], QStringLiteral("People & Blogs,"));
  EXPECT_EQ(fixed[10], QStringLiteral("Comedy"));
  EXPECT_EQ(fixed[21], QStringLiteral("Comedy"));
  EXPECT_EQ(fixed.last(), QStringLiteral("Trailers"));
  EXPECT_EQ(delegate_.terms, fixed);

  struct Case {
    const char* name;
    QVariantList stored;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"empty stored list", {}, fixed},
      {"stored list",
       {QStringLiteral("Music"), QStringLiteral("Gaming")},
       {QStringLiteral("Music"), QStringLiteral("Gaming")}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store.setAccount(QString::fromLatin1(row_.key),
                                 {{QStringLiteral("name"), QStringLiteral("x")},
                                  {QStringLiteral("Api_category_key"), c.stored}}));
    // Emptied before each request, so the categories of the case before cannot pass for a new
    // answer.
    delegate_.categories.clear();
    bridge->categoryUpdate();
    EXPECT_EQ(delegate_.categories, c.expected) << c.name;
    EXPECT_EQ(delegate_.terms, c.expected) << c.name;
  }
}

// ---- Vimeo quota -------------------------------------------------------------------

TEST_F(AuthUploadObjectTest, VimeoQuotaChecksAnswerNoWithTheirPanel) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Vimeo));
  // 100 × 1048576 bytes are 104857600, the 100 units the cases below count in. HD is refused and
  // SD allowed.
  fake_->setQuota(100LL * 1048576, false, true);
  AuthUploadObject* bridge = makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());

  struct Case {
    const char* name;
    std::function<bool()> ask;
    bool expected;
    const char* panelWords;  // nullptr: no panel
  };
  const std::vector<Case> cases = {
      {"size below the free space", [&] { return bridge->isCanUploadToVimeoWithSize(99); }, true,
       nullptr},
      {"size equal to the free space", [&] { return bridge->isCanUploadToVimeoWithSize(100); },
       false, "enough free space"},
      {"HD not allowed", [&] { return bridge->isCanUploadToVimeoWithQuality(true); }, false,
       "1 HD video per week"},
      {"SD allowed", [&] { return bridge->isCanUploadToVimeoWithQuality(false); }, true, nullptr},
  };
  for (const Case& c : cases) {
    QString panel;
    QString title;
    // A panel nobody expects would block the case (and fail it by time).
    if (c.panelWords)
      testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
        panel = box->messageTextField()->text();
        title = box->titleTextField()->text();
        box->clickButton(box->defaultButtion());
      });
    EXPECT_EQ(c.ask(), c.expected) << c.name;
    if (c.panelWords) {
      EXPECT_TRUE(panel.contains(QLatin1String(c.panelWords)))
          << c.name << ": " << panel.toStdString();
      EXPECT_EQ(title, QStringLiteral("Warning")) << c.name;
    }
  }
  // Readiness does not depend on the refusals above: an account without an HD upload left can
  // still be ready.
  EXPECT_TRUE(bridge->uploadVideoToVimeoIsReady());
}

// ---- Uploads -------------------------------------------------------------------

TEST_F(AuthUploadObjectTest, UploadProgressAndSuccessArriveOnTheMainThread) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube, QStringLiteral("embedded")));
  AuthUploadObject* bridge = makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The 17 bytes beyond 3 MiB leave an uneven end, so a last piece that is cut or padded to a
  // round size would change the checksum.
  const QString video = makeVideo(3 * 1024 * 1024 + 17);
  // Cut at whole characters: 400 three-byte characters do not fit the title's
  // 1023 bytes, 2100 two-byte ones not the description's 4095.
  const QString title = QString(400, QChar(0x20AC));
  const QString description = QString(2100, QChar(0xE9));
  bridge->uploadVideoFile(video,
                          {{QStringLiteral("UploadVideoTitleKey"), title},
                           {QStringLiteral("UploadVideoDescriptionKey"), description},
                           {QStringLiteral("UploadVideoTagsKey"), QStringLiteral("cats")},
                           {QStringLiteral("UploadCategoryKey"), QStringLiteral("Music")},
                           {QStringLiteral("UploadVideoPrivateKey"), QStringLiteral("private")}});
  // Ends on a failure as well, so a failed upload is reported with its reason at once instead of
  // after the whole time limit.
  ASSERT_TRUE(
      waitFor([&] { return !delegate_.link.isEmpty() || delegate_.failures > 0; }, kLongMs));
  ASSERT_EQ(delegate_.failures, 0) << delegate_.failure.toStdString();
  EXPECT_FALSE(delegate_.offMainThread);
  EXPECT_FALSE(delegate_.progress.isEmpty());
  EXPECT_EQ(delegate_.linkType, 1);
  EXPECT_EQ(delegate_.lastObject, bridge);
  ASSERT_EQ(fake_->videos().size(), 1);
  const FakeSharingService::Video v = fake_->videos().first();
  EXPECT_TRUE(delegate_.link.endsWith(v.id));
  EXPECT_EQ(v.sha256, testsupport::fileSha256Hex(video));
  // 1023 bytes hold exactly 341 characters of three bytes.
  EXPECT_EQ(v.title, QString(341, QChar(0x20AC)));
  // 4095 bytes hold 2047 characters of two bytes, 4094 together. The one byte left over must stay
  // unused, since half a character would spoil the text.
  EXPECT_EQ(v.description, QString(2047, QChar(0xE9)));
  EXPECT_EQ(v.privacy, QStringLiteral("private"));
  EXPECT_EQ(v.tags, QStringList{QStringLiteral("cats")});
}

TEST_F(AuthUploadObjectTest, FailureAndExpiryReachTheDelegate) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Vimeo));
  AuthUploadObject* bridge = makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString video = makeVideo(256 * 1024);

  fake_->setFault(FakeSharingService::Step::UploadStart, FakeSharingService::Fault::Status4xx, -1);
  bridge->uploadVideoFile(video, {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("t")}});
  ASSERT_TRUE(waitFor([&] { return delegate_.failures > 0; }, kLongMs));
  EXPECT_FALSE(delegate_.failure.isEmpty());
  EXPECT_TRUE(delegate_.link.isEmpty());

  // The first fault has to go before the next is set, so that the second upload meets the expired
  // token alone. The delegate's counters are not reset.
  fake_->clearFaults();
  fake_->setFault(FakeSharingService::Step::UploadStart, FakeSharingService::Fault::TokenExpired,
                  -1);
  bridge->uploadVideoFile(video, {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("t")}});
  // One failure is already counted from the first upload, so only a count above 1 would be a new
  // one. An expired token has to arrive through its own callback instead.
  ASSERT_TRUE(waitFor([&] { return delegate_.expired > 0 || delegate_.failures > 1; }, kLongMs));
  EXPECT_EQ(delegate_.expired, 1) << delegate_.failure.toStdString();
  EXPECT_FALSE(delegate_.offMainThread);
  EXPECT_TRUE(fake_->videos().isEmpty());
}

TEST_F(AuthUploadObjectTest, APathTooLongForTheRecordFailsInsteadOfNamingAnotherFile) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::Facebook));
  AuthUploadObject* bridge = makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());
  // Five folders of 220 characters: past the record's 1023 bytes.
  QString folder = dataDir_.path();
  // Five times a slash and 220 letters make 1105 bytes, even without the temporary folder in
  // front. Each single name stays below the 255 bytes that file systems commonly allow.
  for (int i = 0; i < 5; ++i) folder += QLatin1Char('/') + QString(220, QChar(u'a' + i));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString longPath = folder + QStringLiteral("/clip.mp4");
  ASSERT_TRUE(testsupport::writeFile(longPath, QByteArray(4096, 'v')));
  // What the path cut to the record's width would name: another file.
  const QString cut = QFile::decodeName(QFile::encodeName(longPath).left(1023));
  // With a temporary path of 20 bytes, four folders end at 20 + 4 × 221 = 904, and the cut at 1023
  // falls inside the fifth name. The shortened path then lies in the fourth folder, where a file
  // can really be created.
  ASSERT_TRUE(QFileInfo(cut).dir().exists());
  ASSERT_TRUE(testsupport::writeFile(cut, QByteArray(2048, 'x')));
  // The sign-in has already made requests, so the upload is judged by whether the number grows.
  const int requestsBefore = fake_->requests().size();

  bridge->uploadVideoFile(longPath, {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("t")}});
  // Told on the main thread, after the call has returned.
  EXPECT_EQ(delegate_.failures, 0);
  ASSERT_TRUE(waitFor([&] { return delegate_.failures > 0; }, kLongMs));
  EXPECT_TRUE(delegate_.failure.contains(QStringLiteral("cannot be found")));
  EXPECT_EQ(fake_->requests().size(), requestsBefore);
  EXPECT_TRUE(fake_->videos().isEmpty());
}

// Both uploads below are ended while the service's last answer trickles in
// (about 17 s); left alone, that answer would bring the success.
TEST_F(AuthUploadObjectTest, DestroyingTheBridgeDuringAnUploadReachesNoOne) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube, QStringLiteral("embedded")));
  makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString video = makeVideo(1024 * 1024);
  // Keeps the upload open at its last step, long enough to end it before the success can be
  // reported.
  fake_->setFault(FakeSharingService::Step::Finish, FakeSharingService::Fault::Trickle, -1);
  bridge_->uploadVideoFile(video, {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("t")}});
  // The script reports progress before it sends the last piece, but the
  // report reaches the main thread through its queue: the service may have
  // the whole file before the queue is served.
  ASSERT_TRUE(
      waitFor([&] { return lastAnswerStarted() && !delegate_.progress.isEmpty(); }, kLongMs));
  // Progress the script has sent and the main thread not yet handled is
  // still queued when the bridge goes.
  bridge_.reset();
  // Counted after the bridge is gone: a report still in the queue that reached the delegate from
  // here on would raise the number.
  const int progressSeen = delegate_.progress.size();
  QElapsedTimer t;
  t.start();
  // Keeps the event loop running for 25 seconds, longer than the slow answer takes, so that a late
  // success or failure would have arrived. A plain sleep would leave queued reports undelivered
  // and prove nothing.
  waitFor([&] { return t.elapsed() > 25000; }, 30000);
  EXPECT_EQ(delegate_.progress.size(), progressSeen);
  EXPECT_TRUE(delegate_.link.isEmpty());
  EXPECT_EQ(delegate_.failures, 0);
  EXPECT_EQ(delegate_.expired, 0);
}

TEST_F(AuthUploadObjectTest, StopUploadFromAWorkerThreadEndsTheUpload) {
  ASSERT_NO_FATAL_FAILURE(startService(Service::YouTube, QStringLiteral("embedded")));
  AuthUploadObject* bridge = makeBridge();
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString video = makeVideo(1024 * 1024);
  fake_->setFault(FakeSharingService::Step::Finish, FakeSharingService::Fault::Trickle, -1);
  bridge->uploadVideoFile(video, {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("t")}});
  ASSERT_TRUE(waitFor([&] { return lastAnswerStarted(); }, kLongMs));
  // The main thread is blocked in join() meanwhile, so stopUpload() has to return without anything
  // being handled by the main thread's event loop. If it waited for that, both threads would stand
  // still here.
  std::thread worker([bridge] { bridge->stopUpload(); });
  worker.join();
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() > 25000; }, 30000);
  EXPECT_TRUE(delegate_.link.isEmpty());
  // Stopping is the caller's own decision and must not be reported as a failure either.
  EXPECT_EQ(delegate_.failures, 0);
  // The bridge goes on working: the next upload goes through.
  fake_->clearFaults();
  // The same bridge and account are used again, without a new sign-in. The link has been empty
  // until now, so one that appears can only belong to this second upload.
  bridge->uploadVideoFile(video,
                          {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("again")}});
  ASSERT_TRUE(
      waitFor([&] { return !delegate_.link.isEmpty() || delegate_.failures > 0; }, kLongMs));
  EXPECT_EQ(delegate_.failures, 0) << delegate_.failure.toStdString();
}
