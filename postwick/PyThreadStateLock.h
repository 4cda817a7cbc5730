#pragma once
// Holds the interpreter lock for the calling thread while it lives. Any
// thread may take it, with or without a Python thread state of its own.

class PyThreadStateLock {
 public:
  PyThreadStateLock();
  ~PyThreadStateLock();
  PyThreadStateLock(const PyThreadStateLock&) = delete;
  PyThreadStateLock& operator=(const PyThreadStateLock&) = delete;

 private:
  int state_;  // the PyGILState_STATE handed back on release
};
