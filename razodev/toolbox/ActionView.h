#pragma once
// A clickable view: a release inside the view sends the click action to the
// target with the view as sender. The target is not owned (a destroyed
// target receives nothing). Drawn as a white fill, faded while disabled.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class ActionView : public QWidget {
  Q_OBJECT

 public:
  using ClickAction = std::function<void(ActionView* sender)>;

  explicit ActionView(QWidget* parent = nullptr);
  ~ActionView() override;

  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  const ClickAction& clickAction() const { return clickAction_; }
  void setClickAction(ClickAction action) { clickAction_ = std::move(action); }
  // Whether clicks act; a view starts enabled. Independent of QWidget's own
  // enabled state: a disabled view still shows and tracks the pointer.
  bool isActionEnabled() const { return isEnabled_; }
  void setActionEnabled(bool enabled);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Sends the click action to the target when both are set.
  void sendAction();

 private:
  QPointer<QObject> target_;
  ClickAction clickAction_;
  bool isEnabled_ = true;
};
