/*
 * Lets the upload bridge drive an FSWebView through the SignInWebView interface. Commands go
 * straight to the view or its page, while load reports come back as Qt signals and are passed to
 * the handlers in events_, where an unset handler is skipped.
 */
#include "SignInWebViewAdapter.h"

#include <QColor>
#include <QWebEnginePage>

#include "FSWebView.h"

SignInWebViewAdapter* SignInWebViewAdapter::create(QWidget* parent) {
  // The adapter becomes a child of the view, so deleting the view deletes both. With a null parent
  // nothing else owns the view.
  return new SignInWebViewAdapter(new FSWebView(parent));
}

SignInWebViewAdapter::SignInWebViewAdapter(FSWebView* view) : QObject(view), view_(view) {
  // The handlers are looked up at each report: setEvents() may change them
  // between two reports.
  connect(view_, &QWebEngineView::loadStarted, this, [this] {
    if (events_.loadStarted) events_.loadStarted();
  });
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (events_.loadFinished) events_.loadFinished(ok);
  });
  // Queued, so the handler runs from the event loop after the view's signal has returned, and can
  // start another load without nesting in the failed one. The error code is dropped here.
  connect(
      view_, &FSWebView::loadFailed, this,
      [this](const QUrl& url) {
        if (events_.loadFailed) events_.loadFailed(url);
      },
      Qt::QueuedConnection);
}

QWidget* SignInWebViewAdapter::widget() { return view_; }

void SignInWebViewAdapter::setEvents(Events events) { events_ = std::move(events); }

void SignInWebViewAdapter::setNavigationFilter(std::function<bool(const QUrl& url)> filter) {
  view_->setNavigationFilter(std::move(filter));
}

void SignInWebViewAdapter::setPageBackgroundColor(const QColor& color) {
  view_->page()->setBackgroundColor(color);
}

void SignInWebViewAdapter::setStrUrlRequest(const QString& url) { view_->setStrUrlRequest(url); }

void SignInWebViewAdapter::load(const QUrl& url) { view_->load(url); }

void SignInWebViewAdapter::setHtml(const QString& html) { view_->setHtml(html); }

void SignInWebViewAdapter::reqeustDefault() { view_->reqeustDefault(); }

QString SignInWebViewAdapter::errorHtmlPath() const { return view_->errorHtmlPath(); }

QUrl SignInWebViewAdapter::url() const { return view_->url(); }

void SignInWebViewAdapter::stop() { view_->stop(); }

void SignInWebViewAdapter::runJavaScript(const QString& script) {
  view_->page()->runJavaScript(script);
}
