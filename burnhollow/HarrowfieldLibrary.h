#pragma once
// The disc-copy engine Harrowfield, loaded by path at run time.
//
// Every function of the engine is looked up when the library is loaded. A
// library that cannot be opened, or lacks any one of them, is closed again
// and none is kept: isLoaded() then answers false and the copier refuses
// every task instead of calling through a missing function.

#include <QString>
#include <QStringList>

#include "Harrowfield.h"

class HarrowfieldLibrary {
 public:
  // The places looked at, in order: the folder of the executable, then
  // <that folder>/../lib/razodev.
  static QStringList defaultCandidates();

  // Loads the first candidate that exists; the error of the last attempt
  // (or that none exists) is kept for errorString().
  explicit HarrowfieldLibrary(const QStringList& candidates = defaultCandidates());
  ~HarrowfieldLibrary();
  HarrowfieldLibrary(const HarrowfieldLibrary&) = delete;
  HarrowfieldLibrary& operator=(const HarrowfieldLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  QString path() const { return path_; }
  QString errorString() const { return error_; }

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

 private:
  bool load(const QString& path);
  void forget();

  void* handle_ = nullptr;
  QString path_;
  QString error_;
};
