// The main window's tests run Qt WebEngine, which wants its OpenGL setting
// before the test main makes the QApplication: done while the program's
// statics are made.
#include "WebEngineSetup.h"

namespace {
const bool g_uiWebEnginePrepared = [] {
  platform::WebEngineSetup::prepareBeforeApplication();
  return true;
}();
}  // namespace
