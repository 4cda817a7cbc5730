// The helper's main web window as a module of its own
// (libzivezoz-helper-web.so): the controller loads it when it first needs
// the window (OVHPMainWindow::create()), so Qt WebEngine's libraries come
// into the helper only then.
#include "OVHPWebMainWindow.h"

extern "C" Q_DECL_EXPORT OVHPMainWindow* zivezozHelperWebWindow() { return new OVHPWebMainWindow; }

// The advertisement window (OVHPAdsWindowMaker).
#include "OVHPAdsWindowCtr.h"

extern "C" Q_DECL_EXPORT OVHPAdsWindow* zivezozHelperAdsWindow(const OVHPAdsInfo* ad,
                                                               OVHPAdsWindowCtrDelegate* delegate) {
  return ad ? new OVHPAdsWindowCtr(*ad, delegate) : nullptr;
}

#include "OVHPFeatureWindows.h"
#include "RemindController.h"
#include "TipsController.h"

// The makers of the tip and reminder windows, for the schedulers
// (OVHPFeatureWindows::install() hands them over).
extern "C" Q_DECL_EXPORT void zivezozHelperFeatureWindows(OVHPFeatureWindowMakers* makers) {
  makers->tipWindow = TipsController::windowMaker();
  makers->remindWindow = RemindController::windowMaker();
}
