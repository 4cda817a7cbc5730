// The sign-in sheet's way to the service's page (a loopback fake), printed
// as "name: value" lines. SIGNIN_BENCH_HOLD_MS keeps the sheet on the screen.
#include <QApplication>
#include <cstdio>

#include "SignInPageOpen.h"
#include "WebEngineSetup.h"

int main(int argc, char** argv) {
  platform::WebEngineSetup::prepareBeforeApplication();
  QApplication app(argc, argv);
  const SignInPageTimes t =
      measureSignInPageOpen(qEnvironmentVariableIntValue("SIGNIN_BENCH_HOLD_MS"));
  if (!t.error.isEmpty()) std::fprintf(stderr, "signin_bench: %s\n", qPrintable(t.error));
  std::printf("signin_page_ms: %.1f\n", t.firstMs);
  std::printf("signin_page_warm_ms: %.1f\n", t.secondMs);
  return t.error.isEmpty() ? 0 : 1;
}
