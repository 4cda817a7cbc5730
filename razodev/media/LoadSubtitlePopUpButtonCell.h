#pragma once
// A skinned pop-up cell for subtitle lists (CustomPopUpButton with this
// cell): it takes a request to select an entry for every entry, the last one
// included, and for -1 (no selection); any other index is ignored.

#include "CustomPopUpButtonCell.h"

class LoadSubtitlePopUpButtonCell : public CustomPopUpButtonCell {
 public:
  bool acceptsSelectionOfItemAtIndex(int index, int count) const override;
};
