/*
 * Runs a web view that asks a filter about main-frame navigations, can fall back to a local error
 * page and ignores drags. FSWebPage passes each main-frame request to its view's
 * allowNavigation(), which emits navigationRefused() when the filter says no. curReloadPath_
 * remembers what reqeustDefault() or reload() loaded last, and reload() picks its branch by it.
 * The three strings are guarded by lock_, which has to be recursive because methods holding it
 * call errorHtmlPath(), which locks again.
 */
#include "FSWebView.h"

#include <QChildEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "Bundle.h"
#include "WebEngineSetup.h"

namespace {
const char kDefaultErrorHtml[] = "404.html";
}  // namespace

// Sends main-frame requests through the view's filter. The view is also the QObject parent, so
// this page is deleted in the base destructor, when the members of FSWebView are already gone.
class FSWebPage : public QWebEnginePage {
 public:
  FSWebPage(QWebEngineProfile* profile, FSWebView* view)
      : QWebEnginePage(profile, view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    (void)type;
    // A request from a subframe skips the filter and is let through, so embedded frames are
    // neither refused nor reported.
    if (isMainFrame && !view_->allowNavigation(url)) return false;
    return true;
  }
  // A page that asks for a new window goes on in this one (and past the filter).
  QWebEnginePage* createWindow(WebWindowType type) override {
    (void)type;
    return this;
  }

 private:
  FSWebView* view_;
};

FSWebView::FSWebView(QWidget* parent) : QWebEngineView(parent) {
  setAcceptDrops(false);
  auto* page = new FSWebPage(platform::WebEngineSetup::offTheRecordProfile(), this);
  setPage(page);
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      emit loadFailed(info.url(), info.errorCode());
  });
  // Nothing to go back to: the sign-in keeps no history.
  connect(page, &QWebEnginePage::loadFinished, this, [this] { history()->clear(); });
  // Children created by the base constructor never reached this class's childEvent(), as the
  // override was not yet in effect. They are caught up on here; later ones come through
  // childEvent().
  for (QObject* child : children()) refuseDrops(child);
}

FSWebView::~FSWebView() {
  // The page (a child) outlives this part of the view by a little.
  filter_ = nullptr;
  // The connected lambdas use the view's history and signals, so a late signal from the page must
  // not reach them during destruction.
  disconnect(page(), nullptr, this, nullptr);
}

void FSWebView::setNavigationFilter(NavigationFilter filter) { filter_ = std::move(filter); }

bool FSWebView::allowNavigation(const QUrl& url) {
  // With no filter set, each address is allowed.
  if (filter_ && !filter_(url)) {
    emit navigationRefused(url);
    return false;
  }
  return true;
}

QString FSWebView::strUrlRequest() const {
  QMutexLocker lock(&lock_);
  return strUrlRequest_;
}

void FSWebView::setStrUrlRequest(const QString& url) {
  QMutexLocker lock(&lock_);
  strUrlRequest_ = url;
}

QString FSWebView::strErrorHtmlName() const {
  QMutexLocker lock(&lock_);
  return strErrorHtmlName_;
}

void FSWebView::setStrErrorHtmlName(const QString& name) {
  QMutexLocker lock(&lock_);
  strErrorHtmlName_ = name;
}

QString FSWebView::curReloadPath() const {
  QMutexLocker lock(&lock_);
  return curReloadPath_;
}

QString FSWebView::errorHtmlPath() const {
  QMutexLocker lock(&lock_);
  // With no name set the result ends in "/html/404.html"; with "offline.html" set it ends in
  // "/html/offline.html".
  const QString name =
      strErrorHtmlName_.isEmpty() ? QLatin1String(kDefaultErrorHtml) : strErrorHtmlName_;
  return platform::Bundle::main().resourcePath() + QStringLiteral("/html/") + name;
}

void FSWebView::reqeustDefault() {
  QMutexLocker lock(&lock_);
  const QString path = errorHtmlPath();
  curReloadPath_ = path;
  load(QUrl::fromLocalFile(path));
}

bool FSWebView::isErrorHtml() const {
  QMutexLocker lock(&lock_);
  // Compares the file name alone, against the name set now: changing the name while an error page
  // is shown turns the answer to false.
  return !strErrorHtmlName_.isEmpty() && QFileInfo(curReloadPath_).fileName() == strErrorHtmlName_;
}

void FSWebView::reload() {
  QMutexLocker lock(&lock_);
  const QString errorPath = errorHtmlPath();
  // The stored path must equal the error path for the current name. After reqeustDefault() it
  // does, so the stored address is loaded; otherwise the view reloads what it has.
  if (curReloadPath_ == errorPath) {
    stop();
    // Recording the address here makes the next reload() take the ordinary branch.
    curReloadPath_ = strUrlRequest_;
    // The profile keeps no cache: the page comes from the service again.
    load(QUrl(strUrlRequest_));
    return;
  }
  stop();
  QWebEngineView::reload();
}

void FSWebView::childEvent(QChildEvent* event) {
  QWebEngineView::childEvent(event);
  if (event->added()) refuseDrops(event->child());
}

// Turns drops off and also installs the filter, so that a child which enables drops again later
// still does not get the events.
void FSWebView::refuseDrops(QObject* child) {
  if (!child->isWidgetType()) return;
  static_cast<QWidget*>(child)->setAcceptDrops(false);
  child->installEventFilter(this);
}

bool FSWebView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // One cast serves the three cases, since the drag-enter and drag-move events derive from
      // QDropEvent.
      auto* drop = static_cast<QDropEvent*>(event);
      drop->setDropAction(Qt::IgnoreAction);
      drop->ignore();
      // Returning true ends the event here, before the child's own handler could accept it.
      return true;
    }
    default:
      return QWebEngineView::eventFilter(watched, event);
  }
}

// This and the next two handlers cover events sent to the view itself; those sent to its child
// widgets are stopped in eventFilter().
void FSWebView::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
}

void FSWebView::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
}

void FSWebView::dropEvent(QDropEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
}
