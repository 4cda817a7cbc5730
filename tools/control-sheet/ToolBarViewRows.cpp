#include "SheetRow.h"

void addToolBarViewRows(std::vector<SheetRow>& rows) {
  (void)rows;
}
