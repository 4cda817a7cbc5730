/*
 * Applies the window's rules wherever the web engine asks for a decision. The interceptor adds
 * request headers, the page answers navigations, script boxes and file inputs, and the view
 * decides on context menus. Page and view hold a plain pointer to the window for its title,
 * chooser and menu flag, so the window must be alive whenever the engine calls them.
 */
#include "OVHPWebPage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineContextMenuRequest>

#include "Bundle.h"
#include "IM_Logger.h"
#include "OVHPWebMainWindow.h"

void OVHPNoCacheInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QString scheme = info.requestUrl().scheme();
  // Local pages and data addresses have no HTTP headers to set, so they pass unchanged.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
  info.setHttpHeader("Cache-Control", "no-cache");
  info.setHttpHeader("Pragma", "no-cache");
}

OVHPWebPage::OVHPWebPage(OVHPWebMainWindow* window, QObject* parent)
    : OVHPPopupPage(QStringLiteral("main window"), LinksLoad, parent), window_(window) {}

bool OVHPWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // The pop-up page's rules run first and a refusal there is final; the list below can only narrow
  // what they let through.
  if (!OVHPPopupPage::acceptNavigationRequest(url, type, isMainFrame)) return false;
  const QString scheme = url.scheme();
  // The service's pages, the helper's own local pages and the engine's blank
  // page; anything else (other protocols) is not loaded.
  static const QStringList kLoadable{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("file"), QStringLiteral("about"),
                                     QStringLiteral("data")};
  if (kLoadable.contains(scheme)) return true;
  IM_Logger::share().info(QStringLiteral("main window: %1 address not loaded: %2")
                              .arg(isMainFrame ? QStringLiteral("page") : QStringLiteral("frame"),
                                   url.toDisplayString()));
  return false;
}

void OVHPWebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  (void)securityOrigin;
  QMessageBox box(QMessageBox::Critical, window_->windowTitle(), msg, QMessageBox::NoButton,
                  window_);
  box.addButton(platform::LocalizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
  box.setInformativeText(QString());
  box.exec();
}

// Blocks in exec() until the user answers. Enter gives Yes, while Escape counts as No, so the
// script gets true only for an explicit Yes.
bool OVHPWebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  (void)securityOrigin;
  QMessageBox box(QMessageBox::Warning, window_->windowTitle(), msg, QMessageBox::NoButton,
                  window_);
  QPushButton* yes =
      box.addButton(platform::LocalizedString(QStringLiteral("Yes")), QMessageBox::YesRole);
  QPushButton* no =
      box.addButton(platform::LocalizedString(QStringLiteral("No")), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  // With buttons added by hand the value of exec() is not a standard button code, so the clicked
  // button is compared instead.
  return box.clickedButton() == yes;
}

QStringList OVHPWebPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
  // One file of the chooser's own types, whatever the page asks for.
  (void)mode;
  (void)oldFiles;
  (void)acceptedMimeTypes;
  const QString path = window_->runAttachmentChooser();
  // An empty path becomes an empty list, which the engine takes as a cancelled choice.
  return path.isEmpty() ? QStringList() : QStringList{path};
}

OVHPWebView::OVHPWebView(OVHPWebMainWindow* window, QWidget* parent)
    : QWebEngineView(parent), window_(window) {}

void OVHPWebView::contextMenuEvent(QContextMenuEvent* event) {
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  // Accepted before the checks, so a refused menu does not pass the event on to the parent widget.
  event->accept();
  if (!request || !(window_->contextMenuEverywhere() || request->isContentEditable())) return;
  QMenu* menu = createStandardContextMenu();
  // The caller owns the menu and popup() returns at once, so the menu must delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
