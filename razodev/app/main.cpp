#include "AppDelegate.h"
#include "AutoLoadDVDCtr.h"

int main(int argc, char** argv) {
  // The main window offers an inserted DVD through the import subsystem's prompt.
  AutoLoadDVDCtr::registerFactory();
  return AppDelegate::applicationMain(argc, argv);
}
