#pragma once
// The DVD-Video builder Ferrowind, loaded by path at run time.
//
// The four functions of the builder are looked up when the library is
// loaded. A library that cannot be opened, or lacks any one of them, is
// closed again: isLoaded() then answers false, errorString() says why, and
// nothing may call into it.

#include "Ferrowind.h"
#include "ModuleLibrary.h"

class FerrowindLibrary : public ModuleLibrary {
 public:
  // "Ferrowind.so" beside the executable, then in lib/razodev.
  static QStringList defaultCandidates();

  // Loads the first candidate that exists and has every function.
  explicit FerrowindLibrary(const QStringList& candidates = defaultCandidates());

  // All set when isLoaded(); all null otherwise.
  CreateDFMenuPageFn createMenuPage = nullptr;
  CreateDFBuildHelpFn createBuildHelp = nullptr;
  ReleaseDFMenuPageFn releaseMenuPage = nullptr;
  ReleaseDFBuildHelpFn releaseBuildHelp = nullptr;

 private:
  void bindSymbols() override;
  void forgetSymbols() override;
};
