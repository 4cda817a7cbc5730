#include "AppDelegate.h"
#include "ApplicationPages.h"

int main(int argc, char** argv) {
  registerApplicationPages();
  return AppDelegate::applicationMain(argc, argv);
}
