// The helper's windows that show web pages, as a module of their own
// (libzivezoz-helper-web.so): the main web window, the ad window, the tip and
// reminder windows. The helper loads it when it first needs one of them
// (OVHPWebModule), so Qt WebEngine's libraries come into the helper only
// then. Its one entry hands over the makers of all its windows.
#include "OVHPAdsWindowCtr.h"
#include "OVHPWebMainWindow.h"
#include "OVHPWebModule.h"
#include "RemindController.h"
#include "TipsController.h"

extern "C" Q_DECL_EXPORT void zivezozHelperWebWindows(OVHPWebWindowMakers* makers) {
  makers->mainWindow = []() -> OVHPMainWindow* { return new OVHPWebMainWindow; };
  makers->adsWindow = &OVHPAdsWindowCtr::make;
  makers->tipWindow = TipsController::windowMaker();
  makers->remindWindow = RemindController::windowMaker();
}
