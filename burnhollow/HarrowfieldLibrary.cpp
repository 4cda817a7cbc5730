#include "HarrowfieldLibrary.h"

#include <dlfcn.h>

QStringList HarrowfieldLibrary::defaultCandidates() {
  return ModuleLibrary::defaultCandidates(QStringLiteral("Harrowfield.so"));
}

// RTLD_NODELETE: a copy run the engine leaves to end on its own (its thread
// waiting in a read that does not return) runs the library's code until the
// read returns, possibly long after the library has been closed.
HarrowfieldLibrary::HarrowfieldLibrary(const QStringList& candidates)
    : ModuleLibrary(QStringLiteral("Harrowfield.so"), RTLD_NOW | RTLD_NODELETE) {
  loadFirst(candidates);
}

void HarrowfieldLibrary::bindSymbols() {
  create = reinterpret_cast<DVDCopyCreateFn>(symbol("DVDCopyCreate"));
  setCallBack = reinterpret_cast<DVDCopySetCallBackFn>(symbol("DVDCopySetCallBack"));
  setAppPath = reinterpret_cast<DVDCopySetAppPathFn>(symbol("DVDCopySetAppPath"));
  setTask = reinterpret_cast<DVDCopySetTaskFn>(symbol("DVDCopySetTask"));
  setMode = reinterpret_cast<DVDCopySetModeFn>(symbol("DVDCopySetMode"));
  start = reinterpret_cast<DVDCopyHandleFn>(symbol("DVDCopyStart"));
  stop = reinterpret_cast<DVDCopyHandleFn>(symbol("DVDCopyStop"));
  pause = reinterpret_cast<DVDCopyHandleFn>(symbol("DVDCopyPause"));
  resume = reinterpret_cast<DVDCopyHandleFn>(symbol("DVDCopyResume"));
  destroy = reinterpret_cast<DVDCopyHandleFn>(symbol("DVDCopyDestroy"));
  setRunEnd = reinterpret_cast<DVDCopySetRunEndFn>(optionalSymbol("DVDCopySetRunEnd"));
}

void HarrowfieldLibrary::forgetSymbols() {
  create = nullptr;
  setCallBack = nullptr;
  setAppPath = nullptr;
  setTask = nullptr;
  setMode = nullptr;
  start = stop = pause = resume = destroy = nullptr;
  setRunEnd = nullptr;
}
