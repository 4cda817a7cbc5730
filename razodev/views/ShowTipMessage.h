#pragma once
// The shared tip bubble: one text field in one attached window, shown under
// a point of a window or under a control. The bubble and its field are made
// on first use and live for the whole process; the bubble never takes the
// keyboard focus when it shows a text at a point.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <memory>

class MAAttachedWindow;
class QWidget;
class SkinTextField;

class ShowTipMessage {
 public:
  // The one instance, created on first use (thread-safe); call it on the
  // main thread.
  static ShowTipMessage* share();

  // Shows `text` in the bubble with its arrow at `point` (measured from the
  // bottom-left corner of `window`; on the screen when `window` is null),
  // the bubble below the point, without taking the focus.
  void showTipWithStringPoint(const QString& text, const QPointF& point, QWidget* window);
  // Shows `text` under the middle of `control`'s bottom edge and gives the
  // bubble the focus. Nothing for a null control.
  void showTipWithStringSendControl(const QString& text, QWidget* control);
  // Shows `view` in the bubble under `control` (the bubble takes its size),
  // with the focus. The bubble takes the view as its child and deletes it
  // when a later tip replaces it. Nothing for a null view or control.
  void showTipWithView(QWidget* view, QWidget* control);
  // Hides the bubble.
  void closeTipWindow();

  // The bubble (null before the first tip) and its text field.
  MAAttachedWindow* tipWindow() const { return tipWindow_.get(); }
  SkinTextField* tipTextField() const { return tipTextField_; }

  ShowTipMessage(const ShowTipMessage&) = delete;
  ShowTipMessage& operator=(const ShowTipMessage&) = delete;

 private:
  ShowTipMessage();
  ~ShowTipMessage();

  void ensureWindow();
  // Hides the bubble (made on first use) and aims it at `point`, measured
  // from the bottom-left corner of `window` (on the screen when null).
  MAAttachedWindow* aim(const QPointF& point, QWidget* window);
  // Puts `view` into the bubble in place of what it showed and shows the
  // bubble below its point; with `takeFocus` it becomes the active window.
  void present(QWidget* view, bool takeFocus);
  // The middle of the control's bottom edge, from the bottom-left corner of
  // the control's window.
  static QPointF anchorUnderControl(QWidget* control);

  std::unique_ptr<MAAttachedWindow> tipWindow_;
  std::unique_ptr<SkinTextField> ownedField_;  // until the bubble takes it
  SkinTextField* tipTextField_ = nullptr;
  QPointer<QWidget> foreignView_;
};
