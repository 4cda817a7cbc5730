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

#include "RemindController.h"

// Makes the schedulers open their tip and reminder windows from this module
// (OVHPFeatureWindows::install()).
extern "C" Q_DECL_EXPORT void zivezozHelperFeatureWindows() { RemindController::install(); }
