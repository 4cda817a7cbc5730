#pragma once
// The web view of the sign-in sheet: a Qt WebEngine view on the shared
// off-the-record profile (no cache, no history kept), which shows an error
// page of the application's resources ("html/404.html", or the name set)
// when asked to, loads the stored address again from there, and takes no
// drops (a file or link dropped on it would navigate away).
//
// Every main-frame navigation is first offered to the navigation filter; an
// address it refuses is not loaded.

#include <QRecursiveMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>

class FSWebView : public QWebEngineView {
  Q_OBJECT
 public:
  explicit FSWebView(QWidget* parent = nullptr);
  ~FSWebView() override;

  // Answers false for a main-frame address that must not be loaded.
  using NavigationFilter = std::function<bool(const QUrl& url)>;
  void setNavigationFilter(NavigationFilter filter);

  // The address to load again after an error.
  QString strUrlRequest() const;
  void setStrUrlRequest(const QString& url);
  // File name of the error page; empty means "404.html".
  QString strErrorHtmlName() const;
  void setStrErrorHtmlName(const QString& name);
  // Path or address of the page this class loaded last.
  QString curReloadPath() const;

  // Shows the error page.
  void reqeustDefault();
  // True when the error page of a set name is shown (false while the
  // default name is in use).
  bool isErrorHtml() const;
  // From the error page: loads the stored address again; otherwise reloads.
  void reload();

  // The error page's path for the current name.
  QString errorHtmlPath() const;

 signals:
  // A main-frame load failed (not one that was stopped or refused).
  void loadFailed(const QUrl& url, int errorCode);
  // A main-frame navigation to `url` was refused by the filter.
  void navigationRefused(const QUrl& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class FSWebPage;
  bool allowNavigation(const QUrl& url);
  void refuseDrops(QObject* child);

  mutable QRecursiveMutex lock_;
  QString strUrlRequest_;
  QString curReloadPath_;
  QString strErrorHtmlName_;
  NavigationFilter filter_;
};
