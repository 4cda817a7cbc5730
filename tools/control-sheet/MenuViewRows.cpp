#include "SheetRow.h"

void addMenuViewRows(std::vector<SheetRow>& rows) {
  (void)rows;
}
