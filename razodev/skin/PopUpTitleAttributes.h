#pragma once
// Text attributes a pop-up button applies to its titles: a font and a
// colour, each used only when set.

#include <QColor>
#include <QFont>
#include <optional>

struct PopUpTitleAttributes {
  std::optional<QFont> font;
  QColor color;  // invalid: the button's own colour
};
