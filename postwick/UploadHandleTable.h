#pragma once
// The upload objects that the sharing script may still call back, by the
// integer handle the script was given. A callback for a handle that is no
// longer here (its object is being or has been destroyed) is dropped.
//
// Deliveries and removals share one lock, so an object that has been removed
// is never reached by a delivery, and a delivery in progress finishes before
// the removal returns. The lock is recursive: a callback may call its object
// back (SetCallBack, StopUpload). Never take the interpreter lock while
// holding this one from a thread that holds neither.

#include <mutex>

class CAuthNUploadObj;

class UploadHandleTable {
 public:
  static UploadHandleTable& shared();

  int add(CAuthNUploadObj* object);  // a new positive handle, none in use
  void remove(int handle);           // waits for a delivery to that handle

  // Calls object->UserCallBack(code, text) when the handle is known.
  void deliver(int handle, int code, const char* text);

  // Guards what a delivery reads of an object (its callback and user value).
  std::recursive_mutex& mutex();

 private:
  UploadHandleTable();
  struct Impl;
  Impl* d;  // never freed: script threads may still call back while the process exits
};
