#pragma once
// The borderless floating panel that shows a FloatTipView to the right of a
// control, vertically centred on it, and fades in. It may become the key
// window but never the main one, stays above normal windows, does nothing
// when it stops being key and deletes itself when closed; its owner closes
// it.

#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>

class FloatTipView;
class QPropertyAnimation;

class FloatTipWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeInMs = 400;

  // The panel's screen rectangle (top-down) for a tip of `tipSize` beside
  // the control whose global frame is `controlFrame`: x at the control's
  // right edge, vertically centred on the control.
  static QRect panelRectForControl(const QRect& controlFrame, const QSize& tipSize);

  // A panel holding `view` (which becomes its content) at `windowRect`;
  // nullptr for a null view. Not shown yet.
  static FloatTipWindow* initWithView(FloatTipView* view, const QRect& windowRect);
  // Makes the tip view, places the panel beside the control, shows it at the
  // floating level and fades it in; answers the panel (deleted when it is
  // closed). nullptr when the message is null or the control missing.
  static FloatTipWindow* showMessage(const QString& message, QWidget* control,
                                     const QMap<QString, QString>& linkInfo);

  ~FloatTipWindow() override;

  FloatTipView* tipView() const { return view_; }
  bool canBecomeMainWindow() const { return false; }
  bool canBecomeKeyWindow() const { return true; }
  bool isExcludedFromWindowsMenu() const { return true; }
  bool isFloatingPanel() const { return true; }
  // Does nothing: the panel stays when it stops being key.
  void resignKeyWindow() {}

 private:
  explicit FloatTipWindow(FloatTipView* view);
  void fadeIn();

  FloatTipView* view_ = nullptr;
};
