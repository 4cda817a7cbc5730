#pragma once
// What the upload bridge asks of the web view of its sign-in sheet. The view
// itself (an FSWebView, Qt WebEngine) lives in the sharing module and is made
// by SharingModule::newSignInWebView(); the bridge sees only this interface,
// so the program does not link the web engine.
//
// The object belongs to its widget: it goes when widget() is deleted.

#include <QString>
#include <QUrl>
#include <functional>

class QColor;
class QWidget;

class SignInWebView {
 public:
  // What the view reports; each handler may be empty.
  struct Events {
    std::function<void()> loadStarted;
    // A main-frame load ended (ok: it succeeded).
    std::function<void(bool ok)> loadFinished;
    // A main-frame load failed (not one that was stopped or refused);
    // reported after the failed load has been wound up.
    std::function<void(const QUrl& url)> loadFailed;
  };

  // The view's widget (the owner of this object).
  virtual QWidget* widget() = 0;
  // Replaces the handlers; Events{} stops the reports.
  virtual void setEvents(Events events) = 0;
  // Answers false for a main-frame address that must not be loaded;
  // nullptr lets every address through.
  virtual void setNavigationFilter(std::function<bool(const QUrl& url)> filter) = 0;
  // The colour the page is drawn on.
  virtual void setPageBackgroundColor(const QColor& color) = 0;

  // The address loaded again from the error page.
  virtual void setStrUrlRequest(const QString& url) = 0;
  virtual void load(const QUrl& url) = 0;
  virtual void setHtml(const QString& html) = 0;
  // Shows the error page.
  virtual void reqeustDefault() = 0;
  // The error page's path.
  virtual QString errorHtmlPath() const = 0;
  virtual QUrl url() const = 0;
  virtual void stop() = 0;
  // Runs a script in the page; its answer is not waited for.
  virtual void runJavaScript(const QString& script) = 0;

 protected:
  ~SignInWebView() = default;
};
