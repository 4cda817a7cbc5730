#pragma once
// The disc-copy engine Harrowfield, loaded by path at run time.
//
// Every function of the engine is looked up when the library is loaded. A
// library that cannot be opened, or lacks any one of them, is closed again
// and none is kept: isLoaded() then answers false and the copier refuses
// every task instead of calling through a missing function.

#include "Harrowfield.h"
#include "ModuleLibrary.h"

class HarrowfieldLibrary : public ModuleLibrary {
 public:
  // "Harrowfield.so" beside the executable, then in lib/razodev.
  static QStringList defaultCandidates();

  // Loads the first candidate that exists; the error of the last attempt
  // (or that none exists) is kept for errorString().
  explicit HarrowfieldLibrary(const QStringList& candidates = defaultCandidates());

  // All set when isLoaded(); all null otherwise.
  DVDCopyCreateFn create = nullptr;
  DVDCopySetCallBackFn setCallBack = nullptr;
  DVDCopySetAppPathFn setAppPath = nullptr;
  DVDCopySetTaskFn setTask = nullptr;
  DVDCopySetModeFn setMode = nullptr;
  DVDCopyHandleFn start = nullptr;
  DVDCopyHandleFn stop = nullptr;
  DVDCopyHandleFn pause = nullptr;
  DVDCopyHandleFn resume = nullptr;
  DVDCopyHandleFn destroy = nullptr;
  // Optional (null when the library lacks it).
  DVDCopySetRunEndFn setRunEnd = nullptr;

 private:
  void bindSymbols() override;
  void forgetSymbols() override;
};
