#define PY_SSIZE_T_CLEAN
#include "PythonRunTime.h"

#include <Python.h>
#include <dlfcn.h>

#include <QFile>
#include <QMetaType>
#include <QVariant>
#include <QVariantMap>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Bundle.h"
#include "IM_Logger.h"
#include "PyThreadStateLock.h"
#include "PythonAuObject.h"

CPythonRunTime* g_pyRunTime = nullptr;

namespace {

// A new reference to a str of UTF-8 text (invalid bytes escaped), or null.
PyObject* newText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return PyUnicode_DecodeUTF8(utf8.constData(), utf8.size(), "replace");
}

std::string textOf(PyObject* object) {
  if (!object) return {};
  PyObject* str = PyObject_Str(object);
  std::string text;
  if (str) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size)) text.assign(utf8, size);
    Py_DECREF(str);
  }
  PyErr_Clear();
  return text;
}

// The standard library's extension modules (lib-dynload: _ssl, _json, ...)
// are not linked against libpython: they take its functions from the
// process's global symbols. A program that loads this library, or a module
// needing it, with dlopen and RTLD_LOCAL leaves libpython out of those, and
// the script's first "import ssl" fails. Loaded again with RTLD_NOLOAD and
// RTLD_GLOBAL, the library already in the process joins the global symbols.
void makeInterpreterGlobal() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&Py_InitializeFromConfig), &info) == 0 || !info.dli_fname)
    return;
  // The handle is kept: the interpreter stays for the life of the process.
  if (!::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL)) {
    const char* why = ::dlerror();
    IM_Logger::share().error("Postwick: %s cannot be made global: %s", info.dli_fname,
                             why ? why : "unknown error");
  }
}

}  // namespace

CPythonRunTime* CPythonRunTime::getEnvironment() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_pyRunTime = new CPythonRunTime;
    CPythonRunTime* runtime = g_pyRunTime;
    runtime->InitPython();
    const QString resources = platform::Bundle::main().resourcePath();
    if (resources.isEmpty()) {
      IM_Logger::share().error("Postwick: no resources folder; the sharing script is not loaded");
      return;
    }
    runtime->resourceFolder_ = QFile::encodeName(resources).toStdString() + "/";
    runtime->scriptPath_ = runtime->resourceFolder_ + "pysocialnetwork/authupload.py";
    if (!runtime->initialized_) return;
    if (runtime->InitPythonCode(runtime->scriptPath_) != 0) {
      IM_Logger::share().error("Postwick: cannot read the sharing script %s",
                               runtime->scriptPath_.c_str());
      return;
    }
    runtime->InitRTFunc();
  });
  return g_pyRunTime;
}

int CPythonRunTime::InitPython() {
  initialized_ = true;
  if (Py_IsInitialized()) {
    // Someone else's interpreter: its lock is not ours to release.
    IM_Logger::share().error("Postwick: an interpreter is already running in this process");
    initialized_ = false;
    return -1;
  }
  makeInterpreterGlobal();
  // Texts, file names and the script's files are UTF-8 whatever the locale.
  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;
#if defined(__SANITIZE_ADDRESS__)
  // Objects in malloc's memory, where the leak checker looks for the
  // references they hold (the interpreter's own arenas are not searched).
  preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
#endif
  PyStatus status = Py_PreInitialize(&preconfig);
  if (!PyStatus_Exception(status)) {
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
    // No site module: the sharing script uses the standard library and its
    // own folder only, and site would read every .pth file of the system's
    // package folders (importing what they name) at each start.
    config.site_import = 0;
    // The compiled copies of the script's modules are made when the program
    // is built; nothing is written into the program's folders at run time.
    config.write_bytecode = 0;
    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
  }
  if (PyStatus_Exception(status) || !Py_IsInitialized()) {
    IM_Logger::share().error("Postwick: the interpreter did not start: %s",
                             status.err_msg ? status.err_msg : "unknown error");
    initialized_ = false;
    return -1;
  }
  // Free the lock: from now on every caller takes it for itself.
  PyEval_SaveThread();
  return 0;
}

int CPythonRunTime::InitPythonCode(const std::string& path) {
  scriptText_.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  std::vector<char> data;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) return -1;
  // The text ends at its first zero byte.
  data.push_back('\0');
  scriptText_ = data.data();
  return 0;
}

// The script's code from the compiled copy the build put beside it (a copy
// checked against the script's bytes, so an edited script is compiled anew),
// or null. Compiling the script takes longer than starting the interpreter.
PyObject* CPythonRunTime::CompiledScript() const {
  PyObject* external = PyImport_ImportModule("_frozen_importlib_external");
  PyObject* path = PyUnicode_DecodeFSDefault(scriptPath_.c_str());
  PyObject* loader = external && path
                         ? PyObject_CallMethod(external, "SourceFileLoader", "sO", "pythonrt", path)
                         : nullptr;
  PyObject* code = loader ? PyObject_CallMethod(loader, "get_code", "s", "pythonrt") : nullptr;
  Py_XDECREF(loader);
  Py_XDECREF(path);
  Py_XDECREF(external);
  if (code && !PyCode_Check(code)) Py_CLEAR(code);
  // Whatever went wrong, the script's text is compiled as it was read.
  PyErr_Clear();
  return code;
}

int CPythonRunTime::InitRTFunc() {
  PyThreadStateLock lock;
  PyObject* code = CompiledScript();
  if (!code)
    code = Py_CompileStringExFlags(scriptText_.c_str(), scriptPath_.c_str(), Py_file_input, nullptr,
                                   -1);
  if (!code) {
    ReportError("compiling the sharing script");
    return -1;
  }
  // The script's own modules live beside it. The folder goes in as a value,
  // whatever characters its path holds.
  PyObject* sysPath = PySys_GetObject("path");
  const std::string folder = resourceFolder_ + "pysocialnetwork";
  PyObject* entry = PyUnicode_DecodeFSDefault(folder.c_str());
  if (!sysPath || !PyList_Check(sysPath) || !entry || PyList_Append(sysPath, entry) != 0) {
    if (PyErr_Occurred()) ReportError("adding the script's folder to sys.path");
  }
  Py_XDECREF(entry);

  PyObject* module = PyImport_ExecCodeModuleEx("pythonrt", code, scriptPath_.c_str());
  Py_DECREF(code);
  if (!module) {
    ReportError("running the sharing script");
    return -1;
  }
  PyObject* dict = PyModule_GetDict(module);
  setEndpoints(dict);
  PyObject* create = PyDict_GetItemString(dict, "CreateAuInstance");
  if (create && PyCallable_Check(create)) {
    Py_INCREF(create);
    createFunction_ = create;
  }
  Py_DECREF(module);
  if (!createFunction_) {
    IM_Logger::share().error("Postwick: the sharing script has no CreateAuInstance");
    return -1;
  }
  return 0;
}

void CPythonRunTime::setEndpoints(PyObject* moduleDict) {
  PyObject* endpoints = PyDict_New();
  if (!endpoints) {
    ReportError("making ENDPOINTS");
    return;
  }
  const QVariantMap services =
      platform::Bundle::main()
          .objectForInfoDictionaryKey(QStringLiteral("UploadServiceEndpoints"))
          .toMap();
  for (auto service = services.cbegin(); service != services.cend(); ++service) {
    if (service.value().typeId() != QMetaType::QVariantMap) continue;
    PyObject* entries = PyDict_New();
    const QVariantMap map = service.value().toMap();
    for (auto it = map.cbegin(); entries && it != map.cend(); ++it) {
      const int type = it.value().typeId();
      if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) continue;
      PyObject* key = newText(it.key());
      PyObject* value = newText(it.value().toString());
      if (key && value) PyDict_SetItem(entries, key, value);
      Py_XDECREF(key);
      Py_XDECREF(value);
    }
    PyObject* name = newText(service.key());
    if (name && entries) PyDict_SetItem(endpoints, name, entries);
    Py_XDECREF(name);
    Py_XDECREF(entries);
  }
  if (PyErr_Occurred()) ReportError("making ENDPOINTS");
  if (PyDict_SetItemString(moduleDict, "ENDPOINTS", endpoints) != 0)
    ReportError("setting ENDPOINTS");
  Py_DECREF(endpoints);
}

CPythonAuObject* CPythonRunTime::CreateAuObject(AuthNUploadType type) {
  static const char* const kNames[] = {"facebook", "youtube", "vimeo", "flickr", "instagram"};
  if (type < 0 || type > 4) return nullptr;
  PyThreadStateLock lock;
  PyObject* instance = nullptr;
  if (createFunction_) {
    instance = PyObject_CallFunction(createFunction_, "s", kNames[type]);
    if (!instance) {
      ReportError("CreateAuInstance");
    } else if (instance == Py_None) {
      IM_Logger::share().error("Postwick: CreateAuInstance(\"%s\") gave None", kNames[type]);
      Py_CLEAR(instance);
    }
  }
  return new CPythonAuObject(instance);
}

void CPythonRunTime::UninitPython() {
  if (!initialized_) return;
  initialized_ = false;
  PyGILState_Ensure();
  Py_XDECREF(createFunction_);
  createFunction_ = nullptr;
  Py_FinalizeEx();
}

CPythonRunTime::~CPythonRunTime() { UninitPython(); }

std::string CPythonRunTime::ReportError(const char* what) {
  if (!PyErr_Occurred()) return {};
  if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
    // Printing it would end the program.
    PyErr_Clear();
    IM_Logger::share().error("Postwick: %s raised SystemExit; ignored", what);
    return "SystemExit";
  }
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value && traceback) PyException_SetTraceback(value, traceback);
  std::string text = type && PyExceptionClass_Check(type) ? PyExceptionClass_Name(type) : "error";
  const std::string message = textOf(value);
  if (!message.empty()) text += ": " + message;
  IM_Logger::share().error("Postwick: %s raised %s", what, text.c_str());
  PyErr_Restore(type, value, traceback);
  PyErr_PrintEx(0);
  PyErr_Clear();
  return text;
}
