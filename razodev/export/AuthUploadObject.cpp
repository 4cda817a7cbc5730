#include "AuthUploadObject.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>

#include "Bundle.h"
#include "IM_Logger.h"
#include "LoopbackRedirectListener.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ShareViewController.h"
#include "SharingModule.h"
#include "SharingUploadObject.h"
#include "SignInWebView.h"
#include "UploadAccountStore.h"
#include "Workspace.h"

namespace {

// ---- Live bridges: the upload callbacks and the answers of the sign-in
// worker find their bridge here, on the main thread, by a number that is never
// used twice; a bridge that is gone is simply not found.
QHash<quint64, AuthUploadObject*>& liveBridges() {
  static QHash<quint64, AuthUploadObject*> bridges;
  return bridges;
}
quint64 g_nextBridgeId = 1;

// Runs fn on the main thread later; from any thread, never waits.
void postToMain(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

const char* scriptName(int type) {
  switch (type) {
    case 0:
      return "facebook";
    case 1:
      return "youtube";
    case 2:
      return "vimeo";
    case 3:
      return "flickr";
    case 4:
      return "instagram";
    default:
      return "";
  }
}

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

// Said when the build carries no application key ("UploadAccount") for a
// service; the README tells packagers what to fill in.
constexpr char kNotSetUpText[] =
    "Signing in to this service is not set up in this build of Razodev, so videos cannot be "
    "shared there from it. Please ask whoever provided this copy of Razodev for one that can.";

// Said when the sharing module cannot be loaded.
constexpr char kModuleMissingText[] =
    "Signing in and uploading are not possible: a part of the application is missing or "
    "damaged. Reinstall the application.";

QString notSetUpPage() {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
             "html,body{height:100%;margin:0}body{display:flex;align-items:center;"
             "justify-content:center;background:#efefef;font-family:\"DejaVu Sans\",sans-serif;"
             "color:#3d393a}p{font-size:13px;line-height:1.5;max-width:460px;padding:24px;"
             "text-align:center}</style></head><body><p id=\"not-set-up\">%1</p></body></html>")
      .arg(localized(kNotSetUpText).toHtmlEscaped());
}

// Page addresses in the log: no query or fragment (codes and tokens travel there).
QString logAddress(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded);
}

// The same endpoint: scheme, host, port (the scheme's default when absent) and path.
bool sameEndpoint(const QUrl& a, const QUrl& b) {
  if (!a.isValid() || !b.isValid()) return false;
  auto defaultPort = [](const QUrl& u) {
    return u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
  };
  auto path = [](const QUrl& u) { return u.path().isEmpty() ? QStringLiteral("/") : u.path(); };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b) &&
         path(a) == path(b);
}

// The "state" of a sign-in address or of an answer to it; empty when none.
QString stateOf(const QUrl& url) {
  return QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}

// Copies UTF-8 into a field of `width` bytes: at most width - 1 bytes and
// never part of a character; always terminated.
void copyField(char* field, size_t width, const QByteArray& utf8) {
  size_t n = std::min(static_cast<size_t>(utf8.size()), width - 1);
  // Back off over continuation bytes (10xxxxxx) to the start of the character
  // that does not fit whole.
  if (n < static_cast<size_t>(utf8.size())) {
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, utf8.constData(), n);
  field[n] = '\0';
}

QString fieldText(const char* field, size_t width) {
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, width)));
}

QRect parentRectForBoxes() {
  if (QWidget* w = QApplication::activeWindow()) return w->frameGeometry();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
  return {};
}

// The spinner shown while a sign-in page loads.
class SignInSpinner : public QWidget {
 public:
  explicit SignInSpinner(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(30, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 30) % 360;
      update();
    });
  }
  void start() {
    show();
    raise();
    timer_.start();
  }
  void stop() {
    timer_.stop();
    hide();
  }
  bool isSpinning() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle_);
    for (int i = 0; i < 12; ++i) {
      QColor c(80, 80, 80);
      c.setAlphaF(0.15 + 0.85 * i / 11.0);
      p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(0, -8), QPointF(0, -13));
      p.rotate(30);
    }
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace

// The fixed category list of YouTube, used when no stored list is there.
static const QStringList& fixedYouTubeCategories() {
  static const QStringList list{QStringLiteral("Film & Animation"),
                                QStringLiteral("Autos & Vehicles"),
                                QStringLiteral("Music"),
                                QStringLiteral("Pets & Animals"),
                                QStringLiteral("Sports"),
                                QStringLiteral("Short Movies"),
                                QStringLiteral("Travel & Events"),
                                QStringLiteral("Gaming"),
                                QStringLiteral("Videoblogging"),
                                QStringLiteral("People & Blogs,"),
                                QStringLiteral("Comedy"),
                                QStringLiteral("Entertainment"),
                                QStringLiteral("News & Politics"),
                                QStringLiteral("Howto & Style"),
                                QStringLiteral("Education"),
                                QStringLiteral("Science & Technology"),
                                QStringLiteral("Nonprofits & Activism"),
                                QStringLiteral("Movies"),
                                QStringLiteral("Anime/Animation"),
                                QStringLiteral("Action/Adventure"),
                                QStringLiteral("Classics"),
                                QStringLiteral("Comedy"),
                                QStringLiteral("Documentary"),
                                QStringLiteral("Drama"),
                                QStringLiteral("Family"),
                                QStringLiteral("Foreign"),
                                QStringLiteral("Horror"),
                                QStringLiteral("Sci-Fi/Fantasy"),
                                QStringLiteral("Thriller"),
                                QStringLiteral("Shorts"),
                                QStringLiteral("Shows"),
                                QStringLiteral("Trailers")};
  return list;
}

// What a sign-in worker brings back.
struct VerifyAnswer {
  uint32_t result = kPostwickInvalidArgument;
  QString error;
  bool haveInfo = false;
  QVariantMap account;
  // The address was a redirect of the sign-in, not a page of it.
  bool redirect = false;
};

struct AuthUploadObject::Impl {
  AuthUploadObject* q;
  quint64 id = 0;
  int type = 0;
  QString authInfoKey;
  QString appId, appSecret, redirectURL;
  AuthUploadObjectDelegate* delegate = nullptr;

  // The upload interface object; shared with a sign-in worker still running
  // when the bridge goes, and read by stopUpload() on any thread.
  mutable QMutex uploadMutex;
  std::shared_ptr<SharingUploadObject> upload;
  // Calls of the sign-in workers go one at a time.
  std::shared_ptr<std::mutex> workerSerial = std::make_shared<std::mutex>();

  // The sign-in page's view (in the sharing module) and its widget, which
  // owns it: the view is there only while the widget is.
  QPointer<QWidget> webWidget;
  SignInWebView* web = nullptr;
  QPointer<QWidget> waitPanel;
  QPointer<SignInSpinner> progress;
  QPointer<QDialog> sheet;
  QMetaObject::Connection sheetEnded;
  LoopbackRedirectListener* listener = nullptr;
  QUrl signInRedirect;  // the address that ends the sign-in
  bool isNetWorkError = false;
  // A redirect with this sign-in's state has been handed to a worker.
  bool redirectTaken = false;
  QString strAuthURL;
  // The state of the sign-in page's address: a redirect without it is not
  // this sign-in's answer (anyone can send one). Empty when the address has
  // none.
  QString expectedState;
  quint64 loginGeneration = 0;

  UploadAccountStore& store() const { return UploadAccountStore::shared(); }

  std::shared_ptr<SharingUploadObject> uploadObject() const {
    QMutexLocker lock(&uploadMutex);
    return upload;
  }

  // The sign-in page's view while its widget is there.
  SignInWebView* webView() const { return webWidget ? web : nullptr; }

  bool browserSignIn() const {
    const QVariantMap endpoints =
        platform::Bundle::main()
            .objectForInfoDictionaryKey(QStringLiteral("UploadServiceEndpoints"))
            .toMap();
    const QString service = QString::fromLatin1(scriptName(type));
    const QVariant signin = endpoints.value(service).toMap().value(QStringLiteral("signin"));
    if (signin.isValid()) return signin.toString() == QLatin1String("browser");
    // Google refuses its sign-in inside embedded views.
    return type == kAuthNUploadYouTube;
  }

  void initAuthUploadObject();
  void verifyRedirectURL(const QUrl& url, bool isRedirect);
  void handleVerifyAnswer(quint64 generation, const QUrl& url, const VerifyAnswer& answer);
  void webViewDidFinishLoadForFrame();
  void authFinished();
  void sheetWindowDidEnd();
  void showRefusedAlert(const QString& reason);
  void onLoadStarted();
  void onLoadFailed(const QUrl& url);
  void stopSpinner();
  void beginBrowserSignIn(QWidget* host);
  QLabel* showMessagePanel(QWidget* host, const QString& name);
  void endLoginSession();
  void warn(const char* message);

  // Upload relays (main thread).
  void relay(unsigned code, int value, const QString& text);
  // The callback handed to the upload interface (script thread).
  static long myUploadCallBack(void* user, unsigned int code, int value, char* text);
};

// ---- The upload callback: on the script's thread. It only copies what it
// got and posts it to the main thread; it touches no bridge.
long AuthUploadObject::Impl::myUploadCallBack(void* user, unsigned int code, int value,
                                              char* text) {
  const quint64 id = static_cast<quint64>(reinterpret_cast<uintptr_t>(user));
  if (code < 1 || code > 4) return 0;
  const QString t = text ? QString::fromUtf8(text) : QString();
  postToMain([id, code, value, t] {
    AuthUploadObject* bridge = liveBridges().value(id);
    if (!bridge) return;
    bridge->d->relay(code, value, t);
  });
  return 0;
}

AuthUploadObject::AuthUploadObject(int type, const QString& authInfoKey, const QString& appID,
                                   const QString& appSecret, const QString& redirectURL,
                                   QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
  d->q = this;
  d->id = g_nextBridgeId++;
  d->type = type;
  d->authInfoKey = authInfoKey;
  d->appId = appID;
  d->appSecret = appSecret;
  d->redirectURL = redirectURL;
  d->progress = new SignInSpinner;
  d->progress->hide();
  liveBridges().insert(d->id, this);
}

AuthUploadObject::~AuthUploadObject() {
  liveBridges().remove(d->id);
  ++d->loginGeneration;
  if (d->sheetEnded) QObject::disconnect(d->sheetEnded);
  delete d->listener;
  d->listener = nullptr;
  {
    // A sign-in worker still running keeps its own reference; the object
    // goes when it is done. Otherwise it goes here and stops its upload.
    std::shared_ptr<SharingUploadObject> upload;
    {
      QMutexLocker lock(&d->uploadMutex);
      upload.swap(d->upload);
    }
    upload.reset();
  }
  d->delegate = nullptr;
  delete d->webWidget.data();
  delete d->waitPanel.data();
  delete d->progress.data();
}

void AuthUploadObject::setDelegate(AuthUploadObjectDelegate* delegate) { d->delegate = delegate; }
AuthUploadObjectDelegate* AuthUploadObject::delegate() const { return d->delegate; }
int AuthUploadObject::authUploadType() const { return d->type; }
QString AuthUploadObject::appID() const { return d->appId; }
QString AuthUploadObject::appSecret() const { return d->appSecret; }
QString AuthUploadObject::redirectURL() const { return d->redirectURL; }

void AuthUploadObject::Impl::initAuthUploadObject() {
  if (uploadObject()) return;
  // The sharing framework comes with the sharing module, loaded now if it
  // is not yet.
  std::shared_ptr<SharingUploadObject> obj = SharingModule::newUploadObject();
  if (!obj) return;
  if (type >= 0 && type <= 4) obj->Initialize(static_cast<AuthNUploadType>(type));
  obj->SetAppIdAndSecret(appId.toUtf8().constData(), appSecret.toUtf8().constData(),
                         redirectURL.toUtf8().constData());
  {
    QMutexLocker lock(&uploadMutex);
    upload = obj;
  }
  if (!store().hasAccount(authInfoKey)) return;
  const QByteArray token =
      store().account(authInfoKey).value(QStringLiteral("access_token")).toString().toUtf8();
  char error[1024] = {};
  obj->SetAccessToken(token.constData(), error);
  if (error[0] != '\0') {
    IM_Logger::share().info(QStringLiteral("The stored %1 account is no longer accepted")
                                .arg(QString::fromLatin1(scriptName(type))));
    store().removeAccount(authInfoKey);
  }
}

bool AuthUploadObject::isAuthed() {
  d->initAuthUploadObject();
  return d->store().hasAccount(d->authInfoKey);
}

QVariantMap AuthUploadObject::userInfo() {
  d->initAuthUploadObject();
  return d->store().account(d->authInfoKey);
}

// ---- Sign-in -----------------------------------------------------------

void AuthUploadObject::login(QWidget* sheet, QWidget* modalWindow, QWidget* authWebView) {
  if (!authWebView) return;
  d->initAuthUploadObject();
  d->endLoginSession();
  const quint64 generation = ++d->loginGeneration;
  (void)generation;

  // The sheet is shared by the bridges of every service, and each keeps its
  // spinner in it: another bridge's spinner is only hidden, never deleted.
  const auto previous = authWebView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : previous) {
    child->hide();
    if (!dynamic_cast<SignInSpinner*>(child)) child->deleteLater();
  }
  delete d->webWidget.data();
  delete d->waitPanel.data();
  // Gone with a sheet that was destroyed: a new one.
  if (!d->progress) d->progress = new SignInSpinner;
  d->progress->setParent(authWebView);
  d->progress->hide();

  auto* dialog = qobject_cast<QDialog*>(sheet);
  d->sheet = dialog;
  if (sheet) {
    QWidget* parentWindow = modalWindow ? modalWindow->window() : nullptr;
    if (sheet->parentWidget() != parentWindow) sheet->setParent(parentWindow, Qt::Dialog);
    sheet->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    if (parentWindow) {
      const QRect pf = parentWindow->geometry();
      sheet->move(pf.x() + (pf.width() - sheet->width()) / 2, pf.y());
    }
    if (dialog)
      d->sheetEnded = QObject::connect(dialog, &QDialog::finished, this,
                                       [this](int) { d->sheetWindowDidEnd(); });
  }

  auto openSheet = [&] {
    if (dialog)
      dialog->open();
    else if (sheet)
      sheet->show();
  };
  const bool inBrowser = d->browserSignIn();
  SignInWebView* web =
      d->uploadObject() && !inBrowser ? SharingModule::newSignInWebView(authWebView) : nullptr;
  if (!d->uploadObject() || (!inBrowser && !web)) {
    // The sharing module cannot be loaded (the log says why).
    d->showMessagePanel(authWebView, QStringLiteral("signInUnavailable"))
        ->setText(localized(kModuleMissingText));
    openSheet();
    return;
  }
  if (inBrowser) {
    d->beginBrowserSignIn(authWebView);
    openSheet();
    return;
  }

  d->signInRedirect = QUrl(d->redirectURL);
  d->web = web;
  d->webWidget = web->widget();
  web->widget()->setGeometry(authWebView->rect());
  web->setPageBackgroundColor(Qt::transparent);
  web->setNavigationFilter([this](const QUrl& url) {
    if (!sameEndpoint(url, d->signInRedirect)) return true;
    // The redirect page itself is never loaded: its address is the answer.
    d->verifyRedirectURL(url, true);
    return false;
  });
  SignInWebView::Events events;
  events.loadStarted = [this] { d->onLoadStarted(); };
  events.loadFinished = [this](bool ok) {
    if (!ok || !d->webView()) return;
    d->verifyRedirectURL(d->webView()->url(), false);
  };
  // Reported after the failed load has been wound up: the error page comes then.
  events.loadFailed = [this](const QUrl& url) { d->onLoadFailed(url); };
  web->setEvents(std::move(events));
  web->widget()->show();

  openSheet();

  auto upload = d->uploadObject();
  char url[kPostwickLoginURLSize] = {};
  upload->GetLoginURL(url);
  d->strAuthURL = fieldText(url, sizeof url);
  d->expectedState = stateOf(QUrl(d->strAuthURL));
  if (!d->strAuthURL.isEmpty()) {
    IM_Logger::share().info(QStringLiteral("Sign-in page %1").arg(logAddress(QUrl(d->strAuthURL))));
    web->setStrUrlRequest(d->strAuthURL);
    web->load(QUrl(d->strAuthURL));
  } else if (d->appId.isEmpty()) {
    // No network is involved: the build has no application key for the
    // service, so the error page's advice to check the connection would mislead.
    IM_Logger::share().error(QStringLiteral("Sign-in: no application key for service %1")
                                 .arg(d->type));
    web->setHtml(notSetUpPage());
  } else {
    web->reqeustDefault();
  }
}

// A panel over the sign-in page's place with a line of text and Cancel,
// which ends the sheet; its parts are named "<name>Panel", "<name>Text"
// and "<name>Cancel".
QLabel* AuthUploadObject::Impl::showMessagePanel(QWidget* host, const QString& name) {
  auto* panel = new QWidget(host);
  waitPanel = panel;
  panel->setObjectName(name + QStringLiteral("Panel"));
  panel->setGeometry(host->rect());
  auto* column = new QVBoxLayout(panel);
  column->addStretch(1);
  auto* label = new QLabel(panel);
  label->setObjectName(name + QStringLiteral("Text"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPointSizeF(13);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(61, 57, 58));
  label->setPalette(pal);
  column->addWidget(label);
  auto* cancel = new MGHoverButton(panel);
  cancel->setObjectName(name + QStringLiteral("Cancel"));
  cancel->setButtonDisplayType(4);
  cancel->setTitle(localized("Cancel"));
  cancel->setFixedSize(90, 28);
  column->addSpacing(16);
  column->addWidget(cancel, 0, Qt::AlignHCenter);
  column->addStretch(1);
  QObject::connect(cancel, &MGHoverButton::clicked, q, [this] {
    if (sheet) {
      sheet->done(0);
      sheet->hide();
    } else {
      endLoginSession();
    }
  });
  panel->show();
  return label;
}

void AuthUploadObject::Impl::beginBrowserSignIn(QWidget* host) {
  listener = new LoopbackRedirectListener;
  QString path = QUrl(redirectURL).path();
  if (path.isEmpty()) path = QStringLiteral("/");
  if (!listener->listen(path)) {
    delete listener;
    listener = nullptr;
  }
  QLabel* label = showMessagePanel(host, QStringLiteral("browserSignIn"));

  if (!listener) {
    label->setText(localized("The sign-in cannot wait for the browser: no local port is free."));
    return;
  }
  signInRedirect = listener->redirectURL();
  QObject::connect(listener, &LoopbackRedirectListener::redirectReceived, q,
                   [this](const QUrl& url) { verifyRedirectURL(url, true); });

  auto obj = uploadObject();
  obj->SetAppIdAndSecret(appId.toUtf8().constData(), appSecret.toUtf8().constData(),
                         signInRedirect.toString(QUrl::FullyEncoded).toUtf8().constData());
  char url[kPostwickLoginURLSize] = {};
  obj->GetLoginURL(url);
  strAuthURL = fieldText(url, sizeof url);
  const QUrl login(strAuthURL, QUrl::StrictMode);
  expectedState = stateOf(login);
  listener->setExpectedState(expectedState);
  if (strAuthURL.isEmpty() || !login.isValid()) {
    label->setText(appId.isEmpty()
                       ? localized(kNotSetUpText)
                       : localized("The sign-in page cannot be opened. Check your Internet "
                                   "connection and try again."));
    return;
  }
  IM_Logger::share().info(QStringLiteral("Sign-in in the browser at %1").arg(logAddress(login)));
  if (!platform::Workspace::openURL(login)) {
    label->setText(
        localized("The web browser cannot be opened. Set a default web browser and try again."));
    return;
  }
  label->setText(localized("Waiting for the browser to finish signing in..."));
}

void AuthUploadObject::Impl::endLoginSession() {
  if (sheetEnded) QObject::disconnect(sheetEnded);
  sheetEnded = {};
  if (listener) {
    listener->close();
    listener->deleteLater();
    listener = nullptr;
  }
  ++loginGeneration;
  redirectTaken = false;
  expectedState.clear();
}

void AuthUploadObject::Impl::onLoadStarted() {
  QWidget* view = webWidget.data();
  if (!view) return;
  view->show();
  QWidget* host = view->isHidden() ? view->parentWidget() : view;
  if (!host || !progress) return;
  progress->setParent(host->parentWidget() ? host->parentWidget() : host);
  progress->move(view->x() + view->width() / 2, view->y() + view->height() / 2);
  progress->start();
}

void AuthUploadObject::Impl::stopSpinner() {
  if (progress) progress->stop();
}

void AuthUploadObject::Impl::onLoadFailed(const QUrl& url) {
  isNetWorkError = true;
  IM_Logger::share().error(
      QStringLiteral("The sign-in page %1 cannot be loaded").arg(logAddress(url)));
  SignInWebView* view = webView();
  if (!view) return;
  view->widget()->show();
  stopSpinner();
  // The error page itself missing must not start a loop.
  if (url.isLocalFile() && url.toLocalFile() == view->errorHtmlPath()) return;
  view->reqeustDefault();
}

void AuthUploadObject::Impl::verifyRedirectURL(const QUrl& url, bool isRedirect) {
  if (!uploadObject() || store().hasAccount(authInfoKey)) return;
  if (isRedirect && !expectedState.isEmpty() && stateOf(url) != expectedState) {
    // Not this sign-in's answer: the sign-in goes on waiting for it.
    IM_Logger::share().info(
        QStringLiteral("A sign-in redirect without the sign-in's state was ignored"));
    return;
  }
  // One answer per sign-in: a redirect offered again (or a page after it)
  // would only be refused as a sign-in no longer under way.
  if (redirectTaken) return;
  isNetWorkError = false;
  if (webWidget) webWidget->show();
  stopSpinner();
  if (!sheet || !sheet->isVisible()) return;
  IM_Logger::share().info(
      QStringLiteral("------------------------------------%1").arg(logAddress(url)));
  // Pages of our own (the error page) are not the service's.
  if (url.isLocalFile()) return;

  const quint64 generation = loginGeneration;
  const quint64 bridgeId = id;
  std::shared_ptr<SharingUploadObject> obj = uploadObject();
  std::shared_ptr<std::mutex> serial = workerSerial;
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  if (isRedirect) redirectTaken = true;
  // The code exchange talks to the service: never on the main thread.
  QThreadPool::globalInstance()->start([obj, serial, address, generation, bridgeId, url,
                                        isRedirect] {
    VerifyAnswer answer;
    answer.redirect = isRedirect;
    {
      std::lock_guard<std::mutex> lock(*serial);
      char error[kPostwickErrorSize + 1] = {};
      answer.result = obj->VerifyRedirectURL(address.constData(), error);
      answer.error = fieldText(error, kPostwickErrorSize);
      if (answer.result == kPostwickOK) {
        auto info = std::make_unique<AccessInfo>();
        std::memset(info.get(), 0, sizeof(AccessInfo));
        if (obj->GetAccessInfo(info.get()) == kPostwickOK) {
          const QString token = fieldText(info->accessToken, sizeof info->accessToken);
          if (!token.isEmpty()) {
            const QString categories =
                fieldText(info->videoCategories, sizeof info->videoCategories);
            QVariantList list;
            if (!categories.isEmpty())
              for (const QString& c : categories.split(QLatin1Char('|'))) list << c;
            answer.account = QVariantMap{
                {QStringLiteral("name"), fieldText(info->userName, sizeof info->userName)},
                {QStringLiteral("access_token"), token},
                {QStringLiteral("api_secret"), fieldText(info->appSecret, sizeof info->appSecret)},
                {QStringLiteral("api_key"), fieldText(info->appKey, sizeof info->appKey)},
                {QStringLiteral("Api_category_key"), list}};
            answer.haveInfo = true;
          }
        }
      }
    }
    postToMain([bridgeId, generation, url, answer] {
      AuthUploadObject* bridge = liveBridges().value(bridgeId);
      if (bridge) bridge->d->handleVerifyAnswer(generation, url, answer);
    });
  });
}

void AuthUploadObject::Impl::handleVerifyAnswer(quint64 generation, const QUrl& url,
                                                const VerifyAnswer& answer) {
  // A sign-in ended (Quit, Cancel, a new sign-in) before the answer came.
  if (generation != loginGeneration) return;
  if (store().hasAccount(authInfoKey)) return;
  if (answer.result == kPostwickOK) {
    if (!answer.haveInfo) {
      showRefusedAlert(
          localized("The service did not give an access token. Please sign in again."));
      authFinished();
      return;
    }
    if (!store().setAccount(authInfoKey, answer.account)) {
      showRefusedAlert(localized(
          "The account cannot be saved: the application's data folder cannot be written."));
      authFinished();
      return;
    }
    IM_Logger::share().info(
        QStringLiteral("Signed in to %1").arg(QString::fromLatin1(scriptName(type))));
    q->categoryUpdate();
    authFinished();
    return;
  }
  if (answer.result == kPostwickFailed) {
    showRefusedAlert(answer.error);
    authFinished();
    return;
  }
  // Not the redirect page, or not this sign-in's answer: the sign-in goes on.
  if (answer.redirect) redirectTaken = false;
  if (url.toString() == strAuthURL)
    QTimer::singleShot(100, q, [this] { webViewDidFinishLoadForFrame(); });
}

void AuthUploadObject::Impl::webViewDidFinishLoadForFrame() {
  SignInWebView* view = webView();
  if (!view || view->url().toString() != strAuthURL || type == kAuthNUploadFlickr) return;
  // A page wider than the sheet shows its middle part.
  view->runJavaScript(QStringLiteral(
      "(function(){var e=document.scrollingElement||document.documentElement;"
      "var x=(e.scrollWidth-window.innerWidth)/3;if(x>0)window.scrollTo(x,window.scrollY);})()"));
}

void AuthUploadObject::Impl::showRefusedAlert(const QString& reason) {
  QWidget* parentWindow = sheet ? sheet.data() : nullptr;
  const QRect parentRect = parentWindow && parentWindow->isVisible() ? parentWindow->frameGeometry()
                                                                     : parentRectForBoxes();
  // A null image gives the box its warning picture.
  MGMessageBox::warning(
      platform::Bundle::main().localizedString(QStringLiteral("AuthorizeFaildeTitle"),
                                               QStringLiteral("The sign-in was not authorized.")),
      QString(), reason, localized("OK"), QImage(), parentRect);
}

void AuthUploadObject::Impl::authFinished() {
  if (sheet && sheet->isVisible()) {
    sheet->done(0);
    sheet->hide();
  }
  if (SignInWebView* view = webView()) {
    view->setNavigationFilter(nullptr);
    view->setEvents({});
  }
  if (delegate) delegate->authUploadObjectLoginDidFinished(q);
}

void AuthUploadObject::Impl::sheetWindowDidEnd() {
  endLoginSession();
  stopSpinner();
  if (SignInWebView* view = webView()) view->stop();
  if (delegate) delegate->authUploadObjectEnableOperation(true);
}

void AuthUploadObject::logOut() {
  d->initAuthUploadObject();
  if (auto obj = d->uploadObject()) obj->Logout();
  d->store().removeAccount(d->authInfoKey);
  if (d->delegate) d->delegate->authUploadObjectLogoutDidFinished(this);
}

// ---- Categories ----------------------------------------------------------

void AuthUploadObject::categoryUpdate() {
  if (!d->delegate) return;
  QStringList categories;
  const QVariantList stored =
      d->store().account(d->authInfoKey).value(QStringLiteral("Api_category_key")).toList();
  for (const QVariant& v : stored) categories << v.toString();
  if (categories.isEmpty()) categories = fixedYouTubeCategories();
  d->delegate->authUploadObjectPopUpCategory(categories, categories);
}

void AuthUploadObject::getYouTubeCategories() { categoryUpdate(); }

// ---- Uploads -------------------------------------------------------------

void AuthUploadObject::uploadVideoFile(const QString& path, const QVariantMap& parameters) {
  d->initAuthUploadObject();
  auto obj = d->uploadObject();
  if (!obj) {
    // The sharing module cannot be loaded (the log says why).
    const QString reason = localized(kModuleMissingText);
    QMetaObject::invokeMethod(
        this, [this, reason] { d->relay(3, 0, reason); }, Qt::QueuedConnection);
    return;
  }
  obj->SetCallBack(&Impl::myUploadCallBack, reinterpret_cast<void*>(static_cast<uintptr_t>(d->id)));

  const QByteArray filePath = QFile::encodeName(path);
  auto param = std::make_unique<UploadParam>();
  std::memset(param.get(), 0, sizeof(UploadParam));
  if (filePath.size() >= static_cast<qsizetype>(sizeof param->filePath)) {
    // A cut path would name another file (or none): the upload cannot start.
    IM_Logger::share().error(
        QStringLiteral("The video path is %1 bytes long, more than the upload takes")
            .arg(filePath.size()));
    const QString reason = localized(
        "The video file cannot be found: its path is too long. Move the file to a shorter path "
        "and try again.");
    QMetaObject::invokeMethod(
        this, [this, reason] { d->relay(3, 0, reason); }, Qt::QueuedConnection);
    return;
  }
  copyField(param->filePath, sizeof param->filePath, filePath);
  auto text = [&parameters](const char* key) {
    return parameters.value(QString::fromLatin1(key)).toString().toUtf8();
  };
  copyField(param->title, sizeof param->title, text("UploadVideoTitleKey"));
  copyField(param->description, sizeof param->description, text("UploadVideoDescriptionKey"));
  copyField(param->tags, sizeof param->tags, text("UploadVideoTagsKey"));
  copyField(param->category, sizeof param->category, text("UploadCategoryKey"));
  copyField(param->privacy, sizeof param->privacy, text("UploadVideoPrivateKey"));
  obj->StartUpload(param.get());
}

void AuthUploadObject::stopUpload() {
  if (auto obj = d->uploadObject()) obj->StopUpload();
}

void AuthUploadObject::Impl::relay(unsigned code, int value, const QString& text) {
  if (!delegate) return;
  switch (code) {
    case 1:
      delegate->authUploadObjectUploadProcessChanged(q, value);
      break;
    case 2:
      delegate->authUploadObjectUploadSuccess(q, text, type);
      break;
    case 3:
      IM_Logger::share().error(QStringLiteral("------------uploadFaild------------%1").arg(text));
      delegate->authUploadObjectUploadFailed(q, text);
      break;
    case 4:
      delegate->authUploadObjectUploadAccessTokenExpired(q);
      break;
    default:
      break;
  }
}

// ---- Vimeo checks --------------------------------------------------------

bool AuthUploadObject::uploadVideoToVimeoIsReady() { return true; }

void AuthUploadObject::Impl::warn(const char* message) {
  MGMessageBox::warning(localized(message), localized("Warning"), QString(), localized("OK"),
                        QImage(), parentRectForBoxes());
}

bool AuthUploadObject::isCanUploadToVimeoWithSize(int size) {
  d->initAuthUploadObject();
  auto obj = d->uploadObject();
  // Without the sharing module the account is unknown: the upload itself
  // says what is wrong.
  if (!obj) return true;
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0, sizeof(AccessInfo));
  obj->GetAccessInfo(info.get());
  if (info->limitSpace > size) return true;
  d->warn(
      "Oops! There is an error to start your upload, you don\u2019t have enough free space with "
      "your Vimeo account, please check your account status or try again later;");
  return false;
}

bool AuthUploadObject::isCanUploadToVimeoWithQuality(bool hd) {
  d->initAuthUploadObject();
  auto obj = d->uploadObject();
  if (!obj) return true;
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0, sizeof(AccessInfo));
  obj->GetAccessInfo(info.get());
  if (hd) {
    if (info->videoHD != 0) return true;
    d->warn(
        "Oops! There is an error to start your upload, you can only upload 1 HD video per week "
        "with a Basic account, please check your account status or try again later;");
    return false;
  }
  if (info->videoSD != 0) return true;
  d->warn(
      "Oops! There is an error to start your upload, you can only upload 10 video per day with a "
      "Basic account, please check your account status or try again later;");
  return false;
}
