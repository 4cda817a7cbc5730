#include "FerrowindLibrary.h"

#include <dlfcn.h>

QStringList FerrowindLibrary::defaultCandidates() {
  return ModuleLibrary::defaultCandidates(QStringLiteral("Ferrowind.so"));
}

FerrowindLibrary::FerrowindLibrary(const QStringList& candidates)
    : ModuleLibrary(QStringLiteral("Ferrowind.so"), RTLD_LAZY) {
  loadFirst(candidates);
}

void FerrowindLibrary::bindSymbols() {
  createMenuPage = reinterpret_cast<CreateDFMenuPageFn>(symbol("CreateDFMenuPage"));
  createBuildHelp = reinterpret_cast<CreateDFBuildHelpFn>(symbol("CreateDFBuildHelp"));
  releaseMenuPage = reinterpret_cast<ReleaseDFMenuPageFn>(symbol("ReleaseDFMenuPage"));
  releaseBuildHelp = reinterpret_cast<ReleaseDFBuildHelpFn>(symbol("ReleaseDFBuildHelp"));
}

void FerrowindLibrary::forgetSymbols() {
  createMenuPage = nullptr;
  createBuildHelp = nullptr;
  releaseMenuPage = nullptr;
  releaseBuildHelp = nullptr;
}
