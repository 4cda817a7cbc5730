#pragma once
// The twin of the table check cell with the other pair of check slices; the
// custom table view looks for its check-box hit flag.

#include "MGTableViewCheckCell.h"

class TableViewCheckCell : public MGTableViewCheckCell {
 public:
  QString offSliceName() const override { return QStringLiteral("Slice-picture-109_"); }
  QString onSliceName() const override { return QStringLiteral("Slice-picture-113_"); }
};
