#pragma once
// A borderless window that behaves like a menu (a "fake menu"): once shown
// with beginFakeMenu() it is raised above the other windows and takes the
// keyboard focus, and it closes itself as soon as the user presses a mouse
// button or a key in any other window, or the window stops being the active
// one. The press or key that ends it does not reach the other window; wheel
// events are swallowed everywhere while it is shown, so nothing scrolls
// under it. Events of its own window pass.
//
// The window sits above normal windows, has a clear background (its content
// paints what shows) and no frame, whatever style is asked for.

#include <QRectF>
#include <QWidget>

class PopupWindow : public QWidget {
  Q_OBJECT

 public:
  // `contentRect` is the window's frame in unflipped screen coordinates (see
  // WindowCommon.h). `defer` is accepted for the callers' sake: the native
  // window is made when it is first shown anyway.
  PopupWindow(const QRectF& contentRect, bool defer, QWidget* parent = nullptr);
  PopupWindow(const QRectF& contentRect, Qt::WindowFlags styleMask, bool defer,
              QWidget* parent = nullptr);
  ~PopupWindow() override;

  // Shows the window as a fake menu: watches the application's events and
  // its own activation, raises it and makes it the active window.
  void beginFakeMenu();
  // Stops watching and closes the window. Harmless when not running.
  void endFakeMenu();
  bool isFakeMenuRunning() const { return running_; }

  bool canBecomeKeyWindow() const { return true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window stopped being the active one: ends the fake menu.
  virtual void windowDidResignKey();

 private:
  bool running_ = false;
  bool filterInstalled_ = false;
};
