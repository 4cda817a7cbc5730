#include "SheetRow.h"

void addTableViewRows(std::vector<SheetRow>& rows) {
  (void)rows;
}
