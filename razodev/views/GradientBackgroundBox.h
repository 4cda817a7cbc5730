#pragma once

#include "CustomBox.h"

// A dark flat box: the background colour, else (70, 66, 67), over the whole
// box; mask, radius and top line are not used.
class GradientBackgroundBox : public CustomBox {
 public:
  using CustomBox::CustomBox;
  static QColor defaultGradientColor() { return QColor(70, 66, 67); }

 protected:
  void drawBox(QPainter& painter) override;
};
