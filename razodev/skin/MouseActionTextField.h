#pragma once
// A text field that hands every mouse-down to its delegate instead of
// starting to edit.

#include <QLineEdit>

class MouseActionTextField;

class MouseActionTextFieldDelegate {
 public:
  virtual ~MouseActionTextFieldDelegate() = default;
  virtual void mouseDownAction(MouseActionTextField* field) { (void)field; }
};

class MouseActionTextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit MouseActionTextField(QWidget* parent = nullptr);

  // Not owned; the delegate detaches itself before it is destroyed.
  MouseActionTextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(MouseActionTextFieldDelegate* delegate) { delegate_ = delegate; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  MouseActionTextFieldDelegate* delegate_ = nullptr;
};
