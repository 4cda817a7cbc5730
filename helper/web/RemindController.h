#pragma once
// The window of one reminder: its page at the bottom right of the primary
// screen's available area, invisible until the page has loaded, then fading
// in over 0.8 s. A page that fails to load is given up (the scheduler is told
// and the window never shows). No context menu, no script bridge, never the
// focus; a clicked http or https link opens in the web browser.

#include "OVHPPopupWindow.h"
#include "OVHPRemind.h"
#include "OVHPRemindManager.h"

class QWebEngineView;

class RemindController : public OVHPPopupWindow, public OVHPRemindWindowControl {
  Q_OBJECT
 public:
  static constexpr int kFadeInMs = 800;

  RemindController(OVHPRemindManager* delegate, const OVHPRemind& remind);
  ~RemindController() override;

  // Keeps the reminder and shows its caption as the title.
  void setRemind(const OVHPRemind& remind);
  const OVHPRemind& remind() const { return remind_; }
  // Loads the page and shows the (still invisible) window.
  void showRemind();
  void closeRemind() override;
  bool pageLoaded() const { return loaded_; }
  QWebEngineView* webView() const { return view_; }

  // Opens a reminder in a window of its own for the scheduler.
  static OVHPRemindManager::WindowMaker windowMaker();
  // Makes windowMaker() the scheduler's default in this module.
  static void install();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void tellClosed();
  void placeAtCorner();

  OVHPRemindManager* delegate_;
  OVHPRemind remind_;
  QWebEngineView* view_;
  bool loaded_ = false;
  bool told_ = false;
};
