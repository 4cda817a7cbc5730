#include "SheetRow.h"

void addPopupViewRows(std::vector<SheetRow>& rows) {
  (void)rows;
}
