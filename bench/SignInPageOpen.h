#pragma once
// How long the sign-in sheet takes to show the service's page: from the
// sheet shown by the upload bridge's login to the page of a loopback Vimeo
// fake painted in the sheet's web view (loaded, then two animation frames
// of the page). The first opening also starts the web engine; the second
// is measured on a fresh bridge with the engine running.
//
// Needs a QApplication made after platform::WebEngineSetup::
// prepareBeforeApplication(); points the bundle at a copy of the build's
// resources for the time of the call. Times are -1 when the page did not
// get there within 60 s (error says why).
#include <QString>

struct SignInPageTimes {
  double firstMs = -1;   // engine started on the way
  double secondMs = -1;  // engine running
  QString error;
};

SignInPageTimes measureSignInPageOpen();
