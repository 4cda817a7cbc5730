/*
 * Bounds check for selection requests: with a count of 0 only -1 passes.
 */
#include "LoadSubtitlePopUpButtonCell.h"

bool LoadSubtitlePopUpButtonCell::acceptsSelectionOfItemAtIndex(int index, int count) const {
  return index == -1 || (index >= 0 && index < count);
}
