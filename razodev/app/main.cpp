#include "AppDelegate.h"
#include "AutoLoadDVDCtr.h"
#include "ConvertViewCtrl.h"
#include "EditViewCtrl.h"

int main(int argc, char** argv) {
  // The main window offers an inserted DVD through the import subsystem's prompt.
  AutoLoadDVDCtr::registerFactory();
  // Its Convert and Edit pages.
  ConvertViewCtrl::registerFactory();
  EditViewCtrl::registerFactory();
  return AppDelegate::applicationMain(argc, argv);
}
