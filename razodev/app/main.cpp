#include "AppDelegate.h"
#include "ApplicationPages.h"
#include "Paths.h"
#include "WebEngineSetup.h"

int main(int argc, char** argv) {
  // First of all: the toolkit, the libraries and the child programs read
  // TMPDIR themselves, and must find only one that was checked.
  platform::Paths::settleTemporaryFolder();
  // Before the application object: the sign-in pages' web engine needs it.
  platform::WebEngineSetup::prepareBeforeApplication();
  registerApplicationPages();
  return AppDelegate::applicationMain(argc, argv);
}
