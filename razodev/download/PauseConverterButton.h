#pragma once
// The pause/resume button of a finished row's action strip. A quick second
// click would pause and resume at once: from the first double click on, the
// button takes single clicks only and drops the clicks still queued for it.

#include <QPushButton>

class PauseConverterButton : public QPushButton {
  Q_OBJECT
 public:
  explicit PauseConverterButton(QWidget* parent = nullptr);
  bool ignoresMultiClick() const { return ignoresMultiClick_; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool ignoresMultiClick_ = false;
};
