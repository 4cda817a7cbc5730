#pragma once
// A button that shows the pointing-hand cursor and reacts to clicks only on
// the right-hand part that its content occupies.

#include "SkinTypes.h"

#include <QPushButton>
#include <QRect>

class MGHandCurButton : public QPushButton {
  Q_OBJECT
 public:
  explicit MGHandCurButton(QWidget* parent = nullptr);

  void setAction(SkinAction action) { action_ = std::move(action); }

  // The width the content takes (the platform's intrinsic content width).
  virtual int intrinsicContentWidth() const;

  // The part that takes clicks: (width - w, 0, w, height) with w the
  // content width + 8.
  static QRect clickableRect(const QSize& bounds, int contentWidth);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  SkinAction action_;
};
