#pragma once
// The main window's page and view: the window's policies applied where the
// engine asks (navigations, script boxes, the file chooser, the context
// menu). New windows and downloads are the pop-up page's (OVHPPopupPage),
// whose clicked links load here. See OVHPWebMainWindow.

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "OVHPPopupPage.h"

class OVHPWebMainWindow;

// Asks every web request for a fresh copy: nothing comes from a cache.
class OVHPNoCacheInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

class OVHPWebPage : public OVHPPopupPage {
 public:
  OVHPWebPage(OVHPWebMainWindow* window, QObject* parent);

  // The chooser of a file input; public for the window's tests.
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;

 private:
  OVHPWebMainWindow* window_;
};

class OVHPWebView : public QWebEngineView {
 public:
  OVHPWebView(OVHPWebMainWindow* window, QWidget* parent);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  OVHPWebMainWindow* window_;
};
