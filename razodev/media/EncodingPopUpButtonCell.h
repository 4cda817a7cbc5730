#pragma once
// The selection rule of the encoding chooser (EncodingPopUpButton): which
// requests to select an entry by index it takes.

class EncodingPopUpButtonCell {
 public:
  virtual ~EncodingPopUpButtonCell() = default;
  // A request to select the entry at `index` of `count` entries is taken
  // for every entry (0 <= index < count), the last one included, and for -1
  // (no selection); any other index is ignored.
  virtual bool acceptsSelectionOfItemAtIndex(int index, int count) const;
};
