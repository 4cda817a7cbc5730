// The web engine wants its OpenGL setting before the test main makes the
// QApplication: done while the program's statics are made.
#include "WebEngineSetup.h"

namespace {
const bool g_webEnginePrepared = [] {
  platform::WebEngineSetup::prepareBeforeApplication();
  return true;
}();
}  // namespace
