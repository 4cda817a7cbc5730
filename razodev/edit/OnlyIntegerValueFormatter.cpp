/*
 * Opens the inherited check to all of int; 3000000000 is still refused.
 */
#include "OnlyIntegerValueFormatter.h"

#include <limits>

OnlyIntegerValueFormatter::OnlyIntegerValueFormatter(QObject* parent)
    : OnlyIntegerValueFormatter2(parent) {
  setMinimum(std::numeric_limits<int>::min());
  setMaximum(std::numeric_limits<int>::max());
}
