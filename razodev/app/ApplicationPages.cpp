#include "ApplicationPages.h"

#include "AutoLoadDVDCtr.h"
#include "ConvertViewCtrl.h"
#include "EditModuleWindows.h"
#include "EditViewCtrl.h"

void registerApplicationPages() {
  // The main window offers an inserted DVD through the import subsystem's prompt.
  AutoLoadDVDCtr::registerFactory();
  // Its Convert and Edit pages.
  ConvertViewCtrl::registerFactory();
  EditViewCtrl::registerFactory();
  // The trim window the conversion lists open on a row.
  EditModuleWindows::registerInApplication();
}
