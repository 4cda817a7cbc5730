#pragma once
// The one embedded interpreter of the process and the sharing script it
// runs as the module "pythonrt".
//
// Started on first use (getEnvironment) from an isolated configuration: no
// PYTHON* variables, no user site folder, no signal handlers. After the start
// the interpreter lock is free; every call into the interpreter takes it with
// a PyThreadStateLock. The interpreter is never finalized: it lives until the
// process ends, because script threads may still run then.
//
// The script is "pysocialnetwork/authupload.py" in the resources folder; the
// folder "pysocialnetwork" is on sys.path for the script's own modules. Before
// the first script object is created, the module global ENDPOINTS holds the
// Info.plist dictionary "UploadServiceEndpoints" (service name -> text ->
// text; empty when the key is missing).

#include <string>

#include "AuthNUploadObj.h"

typedef struct _object PyObject;
class CPythonAuObject;

class CPythonRunTime {
 public:
  // The runtime, created and started on the first call (from any thread;
  // concurrent first calls wait for the one start).
  static CPythonRunTime* getEnvironment();

  // Start-up steps; 0 on success, -1 on failure.
  int InitPython();
  int InitPythonCode(const std::string& path);
  int InitRTFunc();

  // A new script object for the service (its instance is null when the
  // script did not load or its creation raised); null for a type outside
  // the five services.
  CPythonAuObject* CreateAuObject(AuthNUploadType type);

  // Finalizes the interpreter; only the destructor calls it.
  void UninitPython();

  // With the interpreter lock held and an exception set: prints it with its
  // traceback on standard error, logs it with what (the failed step), clears
  // it and returns its text ("Type: message"). A SystemExit never ends the
  // program: it is only logged and cleared.
  static std::string ReportError(const char* what);

  ~CPythonRunTime();

 private:
  CPythonRunTime() = default;
  void setEndpoints(PyObject* moduleDict);
  PyObject* CompiledScript() const;

  bool initialized_ = false;
  PyObject* createFunction_ = nullptr;  // "CreateAuInstance", null when absent
  std::string scriptText_;
  std::string resourceFolder_;  // with a trailing "/"
  std::string scriptPath_;
};

extern CPythonRunTime* g_pyRunTime;
