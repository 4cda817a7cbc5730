#include "AppDelegate.h"
#include "ApplicationPages.h"
#include "WebEngineSetup.h"

int main(int argc, char** argv) {
  // Before the application object: the sign-in pages' web engine needs it.
  platform::WebEngineSetup::prepareBeforeApplication();
  registerApplicationPages();
  return AppDelegate::applicationMain(argc, argv);
}
