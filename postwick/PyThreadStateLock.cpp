/*
 * Ties PyGILState_Ensure and PyGILState_Release to one scope; nested locks on a thread are
 * allowed.
 */
#define PY_SSIZE_T_CLEAN
#include "PyThreadStateLock.h"

#include <Python.h>

PyThreadStateLock::PyThreadStateLock() : state_(static_cast<int>(PyGILState_Ensure())) {}

PyThreadStateLock::~PyThreadStateLock() {
  PyGILState_Release(static_cast<PyGILState_STATE>(state_));
}
