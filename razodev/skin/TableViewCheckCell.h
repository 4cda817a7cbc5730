#pragma once
// The twin of the table check cell with the other pair of check slices; the
// custom table view looks for its check-box hit flag.

#include "MGTableViewCheckCell.h"

class TableViewCheckCell : public MGTableViewCheckCell {
 public:
  TableViewCheckCell()
      : MGTableViewCheckCell(QStringLiteral("Slice-picture-109_"),
                             QStringLiteral("Slice-picture-113_")) {}
};
