#include "SheetRow.h"

void addChromeViewRows(std::vector<SheetRow>& rows) {
  (void)rows;
}
