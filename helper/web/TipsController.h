#pragma once
// The window of one tip: its page in a borderless TipsWindow. A clicked link
// is never followed: an "ovp://" link sets the result and the parameters and
// closes the window; an http or https link goes to the web browser. The page
// gets no script bridge and the window never takes the focus.
// install() makes the tip scheduler show its tips in these windows.

#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "OVHPTip.h"
#include "OVHPTipManager.h"

class QWebEngineView;
class TipsWindow;
class TipsController;

class TipsControllerDelegate {
 public:
  virtual ~TipsControllerDelegate() = default;
  virtual void tipControlerWillClose(TipsController& controller, int result, const OVHPTip& tip,
                                     const QString& urlString,
                                     const QMap<QString, QString>& tipParams) {
    (void)controller, (void)result, (void)tip, (void)urlString, (void)tipParams;
  }
};

// Result codes: OVHPTipWindowControl::Result.
class TipsController : public QObject, public OVHPTipWindowControl {
  Q_OBJECT
 public:
  explicit TipsController(const QSize& size = QSize(320, 200), QObject* parent = nullptr);
  ~TipsController() override;

  // Keeps the tip and loads its page.
  void setTip(const OVHPTip& tip);
  const OVHPTip& tip() const { return tip_; }
  // Fades the window out; the delegate is told once it is closed.
  void close();
  // Closes at once without telling the delegate, and deletes itself.
  void closeTip() override;
  int tipResult() const { return tipResult_; }
  QString URLString() const { return URLString_; }
  QMap<QString, QString> tipParams() const { return tipParams_; }
  void setDelegate(std::shared_ptr<TipsControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  TipsWindow* window() const { return window_; }
  QWebEngineView* webView() const { return view_; }
  // The tip's page has finished loading.
  bool pageLoaded() const { return loaded_; }

  // A clicked link: handled as described above (public for the page).
  void linkClicked(const QUrl& url);

  // Opens a tip in a window of its own for the scheduler: in the next free
  // slot, without taking the focus; the scheduler is told when it closes.
  static OVHPTipManager::WindowMaker windowMaker();
  // Makes windowMaker() the scheduler's default in this module.
  static void install();

 signals:
  void closed();

 private:
  TipsWindow* window_;
  QWebEngineView* view_;
  OVHPTip tip_;
  int tipResult_ = Closed;
  QString URLString_;
  QMap<QString, QString> tipParams_;
  std::shared_ptr<TipsControllerDelegate> delegate_;
  bool told_ = false;
  bool loaded_ = false;
};
