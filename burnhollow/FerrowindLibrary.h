#pragma once
// The DVD-Video builder Ferrowind, loaded by path at run time.
//
// The four functions of the builder are looked up when the library is
// loaded. A library that cannot be opened, or lacks any one of them, is
// closed again: isLoaded() then answers false, errorString() says why, and
// nothing may call into it.

#include <QString>
#include <QStringList>

#include "Ferrowind.h"

class FerrowindLibrary {
 public:
  // The places looked at, in order: the folder of the executable, then
  // <that folder>/../lib/razodev.
  static QStringList defaultCandidates();

  // Loads the first candidate that exists and has every function.
  explicit FerrowindLibrary(const QStringList& candidates = defaultCandidates());
  ~FerrowindLibrary();
  FerrowindLibrary(const FerrowindLibrary&) = delete;
  FerrowindLibrary& operator=(const FerrowindLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  QString path() const { return path_; }
  QString errorString() const { return error_; }

  // All set when isLoaded(); all null otherwise.
  CreateDFMenuPageFn createMenuPage = nullptr;
  CreateDFBuildHelpFn createBuildHelp = nullptr;
  ReleaseDFMenuPageFn releaseMenuPage = nullptr;
  ReleaseDFBuildHelpFn releaseBuildHelp = nullptr;

 private:
  bool load(const QString& path);

  void* handle_ = nullptr;
  QString path_;
  QString error_;
};
