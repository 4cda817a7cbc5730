/*
 * Times the opening of the Vimeo sign-in sheet twice in one process, against a local fake of the
 * service. The resources are copied to a temporary folder whose Info.plist points at the fake, and
 * the main bundle is reloaded from there before any sheet opens. Both openings go through the same
 * shared controller, so the second one finds whatever the first left in place. The environment
 * variable and the bundle are put back at the end.
 */
#include "SignInPageOpen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <cstdlib>
#include <optional>

#include "AuthUploadObject.h"
#include "Bundle.h"
#include "FSWebView.h"
#include "FakeSharingService.h"
#include "PropertyList.h"
#include "ShareViewController.h"
#include "UploadAccountStore.h"

namespace {

// Keeps the event loop turning while it waits, which page loads and script answers depend on. The
// condition is tested once more after the deadline, so a change made at the last moment still
// counts.
bool waitUntil(const std::function<bool()>& pred, int ms) {
  QDeadlineTimer deadline(ms);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Stops at the first failure and leaves what was copied so far. QFile::copy never overwrites, so
// the target must not already hold files of the same names.
bool copyFolder(const QString& from, const QString& to) {
  QDir src(from);
  if (!src.exists() || !QDir().mkpath(to)) return false;
  for (const QFileInfo& e : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + e.fileName();
    if (e.isDir() ? !copyFolder(e.filePath(), target) : !QFile::copy(e.filePath(), target))
      return false;
  }
  return true;
}

// The sheet opened over `parent` until the fake's page has painted; ms or -1.
double openOnce(testsupport::FakeSharingService& fake, QWidget& parent, QString* error) {
  AuthUploadObject bridge(2, QStringLiteral("VimeoAuthorInfoKey"), fake.clientId(),
                          fake.clientSecret(), QStringLiteral("http://127.0.0.1/oauth2callback"));
  ShareViewController* share = ShareViewController::sharedShareViewController();
  QElapsedTimer clock;
  clock.start();
  bridge.login(share->authWindow(), &parent, share->authWebView());
  FSWebView* view = share->authWebView()->findChild<FSWebView*>();
  if (!view) {
    *error = QStringLiteral("no web view in the sheet");
    return -1;
  }
  bool loaded = false;
  QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool ok) {
    // Only the path is compared, so the query the sign-in request adds does not matter, and other
    // pages that finish loading are passed over.
    if (ok && view->url().path() == QUrl(fake.authorizePageUrl()).path()) loaded = true;
  });
  if (!waitUntil([&] { return loaded; }, 60000)) {
    *error = QStringLiteral("the sign-in page did not load");
    return -1;
  }
  bool painted = false;
  // A frame callback runs before its frame is drawn, so the second, nested one shows that a frame
  // has gone by since the first. runJavaScript does not wait for a promise, hence the flag on
  // window, which the loop below polls.
  view->page()->runJavaScript(
      QStringLiteral("new Promise(function(r){requestAnimationFrame(function(){"
                     "requestAnimationFrame(function(){r(1);});});}).then(function(){"
                     "window.__painted=1;}); 0"));
  while (!painted && clock.elapsed() < 60000) {
    bool answered = false;
    view->page()->runJavaScript(QStringLiteral("window.__painted===1"), [&](const QVariant& v) {
      painted = v.toBool();
      answered = true;
    });
    waitUntil([&] { return answered; }, 60000);
  }
  // Read after the poll's answer came back, so the figure includes that last round trip to the
  // page.
  const double ms = painted ? clock.nsecsElapsed() / 1e6 : -1;
  if (!painted) *error = QStringLiteral("the page never painted");
  share->closeShareViewWindow();
  return ms;
}

}  // namespace

SignInPageTimes measureSignInPageOpen() {
  SignInPageTimes times;
  testsupport::FakeSharingService fake(testsupport::FakeSharingService::Service::Vimeo);
  if (!fake.start()) {
    times.error = QStringLiteral("the Vimeo fake did not start");
    return times;
  }
  QTemporaryDir dir;
  // Has to be read before the variable below redirects the bundle to the copy.
  const QString real = platform::Bundle::main().resourcePath();
  if (!dir.isValid() || real.isEmpty() || !copyFolder(real, dir.path())) {
    times.error = QStringLiteral("cannot copy the resources");
    return times;
  }
  const QString infoPath = dir.path() + QStringLiteral("/Info.plist");
  // An unreadable plist gives an empty map, which then holds just the two keys set here.
  QVariantMap info = platform::PropertyList::readFile(infoPath).value_or(QVariant()).toMap();
  info.insert(QStringLiteral("UploadServiceEndpoints"),
              QVariantMap{{QStringLiteral("vimeo"), fake.endpoints()}});
  info.insert(QStringLiteral("UploadRedirectURL"),
              QStringLiteral("http://127.0.0.1/oauth2callback"));
  platform::PropertyList::writeFile(infoPath, info, platform::PropertyList::Format::Xml);
  const QByteArray before = qgetenv("RAZODEV_RESOURCES");
  // qgetenv returns an empty array both for an unset and for an empty variable; this flag tells
  // them apart when restoring.
  const bool had = qEnvironmentVariableIsSet("RAZODEV_RESOURCES");
  qputenv("RAZODEV_RESOURCES", QFile::encodeName(dir.path()));
  platform::Bundle::main().reload();

  QWidget parent;
  parent.setWindowTitle(QStringLiteral("Export"));
  parent.resize(1000, 760);
  parent.show();
  times.firstMs = openOnce(fake, parent, &times.error);
  // Skipped after a failed first opening, so the first error is the one reported.
  if (times.error.isEmpty()) times.secondMs = openOnce(fake, parent, &times.error);
  // A widget deletes its children, and parent is a local: the shared window must be free of it
  // before this function returns.
  ShareViewController::sharedShareViewController()->authWindow()->setParent(nullptr, Qt::Dialog);

  if (had)
    qputenv("RAZODEV_RESOURCES", before);
  else
    qunsetenv("RAZODEV_RESOURCES");
  // The variable alone changes nothing for a bundle already read, so it is reloaded after the
  // restore as well.
  platform::Bundle::main().reload();
  return times;
}
