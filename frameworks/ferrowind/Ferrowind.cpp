// The exported C functions: the creators and releasers of the builder's
// objects. Every other operation is a virtual function of the objects.

#include "Ferrowind.h"

#include <new>

#include "DFBuilder.h"
#include "DFMenuPage.h"

extern "C" {

IDFMenuPage* CreateDFMenuPage() { return new (std::nothrow) DFMenuPage; }

IDFBuilderHelp* CreateDFBuildHelp() { return new (std::nothrow) DFBuilder; }

void ReleaseDFMenuPage(IDFMenuPage* page) { delete dynamic_cast<DFMenuPage*>(page); }

void ReleaseDFBuildHelp(IDFBuilderHelp* builder) {
  if (auto* ours = dynamic_cast<DFBuilder*>(builder)) ours->release();
}

}  // extern "C"
