#pragma once
// The size field's guard: the text must be empty or one whole number (an
// optional sign and digits); anything else is refused with a beep and the
// field keeps its previous text. The check is OnlyIntegerValueFormatter2's,
// without a range or length limit.

#include "OnlyIntegerValueFormatter2.h"

class OnlyIntegerValueFormatter : public OnlyIntegerValueFormatter2 {
  Q_OBJECT

 public:
  explicit OnlyIntegerValueFormatter(QObject* parent = nullptr);
};
