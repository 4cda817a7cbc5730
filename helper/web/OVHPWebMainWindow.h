#pragma once
// The helper's main window (OVHPMainWindow), built into the web module
// libzivezoz-helper-web.so: a web page of the platform service (or the local
// network-error page) with a loading hint and a spinning indicator.
//
// The window never takes the keyboard focus and never activates itself; its
// close button only reports closeButtonPressed() (the controller decides
// whether the window hides or the helper quits). The web view is made the
// first time the window is shown, so a helper that never shows its window
// starts no web engine; an address loaded before that waits for the show.
//
// Page policies:
//   - a link that asks for a new window opens in the default browser, never
//     in the view; only http and https addresses are ever handed out, any
//     other is refused and logged;
//   - content other than HTML goes to the browser and is not shown;
//   - nothing is cached (no HTTP cache, and every request asks for a fresh
//     copy with "Cache-Control: no-cache");
//   - script alerts and confirmations are answered by message boxes;
//   - the context menu appears only over editable content (or everywhere when
//     the Info.plist flag "TestServerOpenRightClick" is set);
//   - a file input opens a chooser of video and picture files; the chosen
//     path becomes lastAttachmentFile().
//
// The page's script object "macClient": every page gets, before its own
// scripts run, window.macClient with one function, click(). It reads the
// element with the id "ovp_fwlisten" (nothing happens without one) and its
// attribute "ovpt":
//   "getfilesize"    sets "ovpv_filesize" to the size of lastAttachmentFile()
//                    ("" when unknown),
//   "querytasklist"  sets "ovpv_product_list" to the download list pushed by
//                    setDownloadTasks() ("[]" when none),
//   anything else    hands all attributes of the element to the helper:
//                    pageCommand().
// A page names the file of an "uploadlog" command itself (Base64 in
// "ovpv_filename"); the helper uploads only the file the user chose in the
// chooser: pageCommand() carries the decoded name under kDecodedFileNameKey
// and the file that may be uploaded (acceptedUploadFile(), "" for none)
// under kUploadFileKey.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include "OVHPMainWindow.h"

class QLabel;
class QWebEngineView;
class QWebChannel;
class OVHPPageBridge;
class OVHPWebPage;
class OVHPSpinningIndicator;

class OVHPWebMainWindow : public OVHPMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kDecodedFileNameKey = "ovpv_filename_decoded";
  static constexpr const char* kUploadFileKey = "upload_file";

  explicit OVHPWebMainWindow(QWidget* parent = nullptr);
  ~OVHPWebMainWindow() override;

  // Shows the window without activating it, or hides it.
  void showMainWindow(bool show) override;
  // Loads the address (at once when the view exists, else at the first show).
  void loadURL(const QUrl& url) override;
  QUrl pendingURL() const { return pendingUrl_; }

  // The state the page reads back through macClient.click().
  void setDownloadTasks(const QList<DownloadTask>& tasks) override;
  // "[]", or the tasks that wait, download, wait to continue or wait to be
  // installed as {"pid":"<id>","process":"<progress, two decimals>"}, each
  // followed by a comma, inside brackets.
  static QString downloadListText(const QList<DownloadTask>& tasks);

  QString lastAttachmentFile() const { return lastAttachmentFile_; }
  // Sets the attachment and pushes its size to the page.
  void setLastAttachmentFile(const QString& path);
  // lastAttachmentFile() when the page's decoded file name names it (its full
  // path or its file name) and it is a file; otherwise "".
  QString acceptedUploadFile(const QString& decodedName) const;

  // Loading display.
  void startedLoading() override;
  // errorCode 0: no error.
  void stoppedLoading(int errorCode = 0) override;
  void setLodingStatus(const QString& text);
  QString loadingHint() const;
  bool isLoadingShown() const;

  // Page selection to the clipboard as plain text; clipboard text into the
  // page in place of its selection.
  void copy();
  void paste();

  // Hands a web address to the default browser: http and https only.
  static bool openInBrowser(const QUrl& url);

  // True for the load errors that mean the service cannot be reached: cannot
  // connect, cannot find the host, unsupported address, timed out.
  static bool isNetworkConnectError(int errorCode);

  // The view, once made.
  QWebEngineView* webView() const { return view_; }
  bool contextMenuEverywhere() const override { return contextMenuEverywhere_; }
  void setContextMenuEverywhere(bool on) override { contextMenuEverywhere_ = on; }

 signals:
  void loadingStarted();
  void loadingStopped(int errorCode);
  // A page load failed because the service cannot be reached.
  void networkConnectFailed(int errorCode);
  void attachmentChosen(const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class OVHPWebPage;
  void ensureWebView();
  void placeLoadingDisplay();
  void handleCommand(const QVariantMap& attributes);
  void checkContentType();
  QString runAttachmentChooser();
  void refreshFileSize();

  QWebEngineView* view_ = nullptr;
  OVHPWebPage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  OVHPPageBridge* bridge_ = nullptr;
  QWidget* loadingBox_ = nullptr;
  QLabel* hint_ = nullptr;
  OVHPSpinningIndicator* indicator_ = nullptr;
  QUrl pendingUrl_;
  QString lastAttachmentFile_;
  bool contextMenuEverywhere_ = false;
};
