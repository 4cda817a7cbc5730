/*
 * Turns operations into method calls on the script object and converts the answers into plain C++
 * values. Operations other than SetCallBack and StartUpload go through callText, callInteger or
 * callVoid, which take the interpreter lock, make the call, report a raise and copy the answer out
 * before the lock is released. Traffic the other way enters at callEntry, the function behind the
 * callable that SetCallBack gives to the script. The lock does not cover a script method as a
 * whole: Python can switch threads while one runs, so StopUpload can get in during StartUpload.
 */
#define PY_SSIZE_T_CLEAN
#include "PythonAuObject.h"

#include <Python.h>

#include "PyThreadStateLock.h"
#include "PythonRunTime.h"

namespace {

constexpr const char* kEntryCapsule = "postwick.callback";

// The text of an answer: str as UTF-8, bytes as they are, anything else empty.
std::string answerText(PyObject* result, const char* method) {
  std::string text;
  if (PyUnicode_Check(result)) {
    Py_ssize_t size = 0;
    // The buffer belongs to the str, so it is copied before the caller drops the result. A str
    // holding a lone surrogate has no UTF-8 form and leaves the text empty.
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(result, &size))
      text.assign(utf8, size);
    else
      CPythonRunTime::ReportError(method);
  } else if (PyBytes_Check(result)) {
    text.assign(PyBytes_AS_STRING(result), PyBytes_GET_SIZE(result));
  }
  return text;
}

// The script calls this as callback(user, code, text): text may be a str,
// bytes or None (the entry then gets a null text).
PyObject* callEntry(PyObject* self, PyObject* args) {
  // self is the capsule that SetCallBack bound to the callable. A capsule under another name gives
  // null with an exception set, which the null return below passes on to the script.
  auto entry =
      reinterpret_cast<CPythonAuObject::CallbackEntry>(PyCapsule_GetPointer(self, kEntryCapsule));
  int user = 0;
  int code = 0;
  PyObject* textObject = Py_None;
  if (!entry || !PyArg_ParseTuple(args, "ii|O:callback", &user, &code, &textObject)) return nullptr;
  std::string text;
  if (textObject != Py_None) {
    // The borrowed argument gets a reference of its own, so the single Py_DECREF below fits both
    // this case and the new object from PyObject_Str.
    PyObject* str = PyUnicode_Check(textObject) || PyBytes_Check(textObject)
                        ? (Py_INCREF(textObject), textObject)
                        : PyObject_Str(textObject);
    if (!str) return nullptr;
    if (PyBytes_Check(str)) {
      text.assign(PyBytes_AS_STRING(str), PyBytes_GET_SIZE(str));
    } else if (PyObject* utf8 = PyUnicode_AsEncodedString(str, "utf-8", "replace")) {
      // With "replace" a lone surrogate arrives as a question mark, so a damaged message still
      // reaches the entry instead of raising.
      text.assign(PyBytes_AS_STRING(utf8), PyBytes_GET_SIZE(utf8));
      Py_DECREF(utf8);
    }
    Py_DECREF(str);
    if (PyErr_Occurred()) return nullptr;
  }
  // The receiver is C++ code that may wait for other script calls to end
  // (an object being destroyed): let other threads run meanwhile.
  Py_BEGIN_ALLOW_THREADS entry(user, code, textObject == Py_None ? nullptr : text.c_str());
  Py_END_ALLOW_THREADS Py_RETURN_NONE;
}

// A callable keeps a pointer to this definition, so it must outlive them; static storage does
// that.
PyMethodDef g_entryDef = {"callback", callEntry, METH_VARARGS,
                          "callback(user, code, text): reports to the upload object."};

}  // namespace

CPythonAuObject::CPythonAuObject(PyObject* instance) : instance_(instance) {}

CPythonAuObject::~CPythonAuObject() {
  if (!instance_) return;
  PyThreadStateLock lock;
  Py_CLEAR(instance_);
}

std::string CPythonAuObject::callText(const char* method) {
  PyThreadStateLock lock;
  if (!instance_) return {};
  PyObject* result = PyObject_CallMethod(instance_, method, nullptr);
  if (!result) {
    CPythonRunTime::ReportError(method);
    return {};
  }
  std::string text = answerText(result, method);
  Py_DECREF(result);
  return text;
}

// failure stands for a raise, an answer that is no int and one too large for long. Since -1 can
// also be a real answer, only a pending exception marks an error: a script method returning -1
// gives -1 with raised false, while one returning the str "ok" gives failure with raised true.
long CPythonAuObject::callInteger(const char* method, const char* argument, long failure,
                                  bool* raised) {
  if (raised) *raised = false;
  PyThreadStateLock lock;
  // A missing instance is not reported as a raise: the answer is 0 and raised stays false, even
  // for SetAccessToken with its failure value -1.
  if (!instance_) return 0;
  // A null argument selects a call without arguments, not one with None. Format "s" decodes UTF-8,
  // so invalid bytes raise too.
  PyObject* result = argument ? PyObject_CallMethod(instance_, method, "s", argument)
                              : PyObject_CallMethod(instance_, method, nullptr);
  long answer = failure;
  if (result) {
    answer = PyLong_AsLong(result);
    Py_DECREF(result);
  }
  if (!result || (answer == -1 && PyErr_Occurred())) {
    CPythonRunTime::ReportError(method);
    if (raised) *raised = true;
    answer = failure;
  }
  return answer;
}

bool CPythonAuObject::callVoid(const char* method, const char* argument) {
  PyThreadStateLock lock;
  if (!instance_) return true;
  PyObject* result = argument ? PyObject_CallMethod(instance_, method, "s", argument)
                              : PyObject_CallMethod(instance_, method, nullptr);
  if (!result) {
    CPythonRunTime::ReportError(method);
    return false;
  }
  Py_DECREF(result);
  return true;
}

void CPythonAuObject::SetBrand(const char* brand) { callVoid("SetBrand", brand); }

void CPythonAuObject::SetAppInfo(const char* key, const char* secret, const char* redirect) {
  // Each call takes the lock anew, and a raise in one is reported without keeping the next from
  // running.
  callVoid("SetAppKey", key);
  callVoid("SetAppSecret", secret);
  callVoid("SetRedirectURL", redirect);
}

std::string CPythonAuObject::GetLoginURL() { return callText("GetLoginURL"); }

void CPythonAuObject::Logout() { callVoid("Logout", nullptr); }

long CPythonAuObject::VerifyRedirectURL(const char* url, bool* raised) {
  return callInteger("VerifyRedirectURL", url, 0, raised);
}

long CPythonAuObject::SetAccessToken(const char* token, bool* raised) {
  return callInteger("SetAccessToken", token, -1, raised);
}

std::string CPythonAuObject::GetAppKey() { return callText("GetAppKey"); }
std::string CPythonAuObject::GetAppSecret() { return callText("GetAppSecret"); }
std::string CPythonAuObject::GetAccessToken() { return callText("GetAccessToken"); }
std::string CPythonAuObject::GetAccessError() { return callText("GetLastError"); }
std::string CPythonAuObject::GetUserInfo() { return callText("GetUserName"); }

std::string CPythonAuObject::CallMethodVoidString(const char* name) {
  if (!name || std::char_traits<char>::length(name) > 99) return {};
  return callText(name);
}

long CPythonAuObject::CallMethodVoid(const char* name) {
  if (!name || std::char_traits<char>::length(name) > 99) return 0;
  return callInteger(name, nullptr, -1, nullptr);
}

bool CPythonAuObject::SetCallBack(CallbackEntry entry, int user) {
  PyThreadStateLock lock;
  if (!instance_) return true;
  PyObject* capsule = PyCapsule_New(reinterpret_cast<void*>(entry), kEntryCapsule, nullptr);
  PyObject* callable = capsule ? PyCFunction_New(&g_entryDef, capsule) : nullptr;
  // The callable holds its own reference to the capsule, so the entry pointer stays reachable as
  // long as the script keeps the callable.
  Py_XDECREF(capsule);
  PyObject* result =
      callable ? PyObject_CallMethod(instance_, "SetCallback", "O", callable) : nullptr;
  Py_XDECREF(callable);
  if (!result) {
    CPythonRunTime::ReportError("SetCallback");
    return false;
  }
  Py_DECREF(result);
  result = PyObject_CallMethod(instance_, "SetUserObj", "i", user);
  if (!result) {
    CPythonRunTime::ReportError("SetUserObj");
    return false;
  }
  Py_DECREF(result);
  return true;
}

bool CPythonAuObject::StartUpload(const char* path, const char* title, const char* description,
                                  const char* privacy, const char* tags, const char* category,
                                  std::string* reason) {
  PyThreadStateLock lock;
  if (!instance_) {
    if (reason) *reason = "The sharing script is not available.";
    return false;
  }
  struct Field {
    const char* text;
    const char* name;
  };
  const Field fields[] = {
      {path, "file path"},          {title, "title"}, {description, "description"},
      {privacy, "privacy setting"}, {tags, "tags"},   {category, "category"}};
  PyObject* arguments[6] = {};
  bool ok = true;
  // Stops at the first text that cannot be decoded; the remaining slots stay null, which
  // Py_XDECREF accepts.
  for (int i = 0; i < 6 && ok; ++i) {
    const char* text = fields[i].text ? fields[i].text : "";
    // The path is a file name: any bytes, given back unchanged by the
    // script's file calls (UTF-8 with escapes). The other fields are texts.
    arguments[i] =
        i == 0 ? PyUnicode_DecodeFSDefault(text)
               : PyUnicode_DecodeUTF8(
                     text, static_cast<Py_ssize_t>(std::char_traits<char>::length(text)), nullptr);
    if (!arguments[i]) {
      PyErr_Clear();
      if (reason) *reason = std::string("The ") + fields[i].name + " is not valid UTF-8 text.";
      ok = false;
    }
  }
  if (ok) {
    // The argument list ends at the first null, so a null field had to become an empty str above;
    // otherwise the script would get fewer arguments.
    PyObject* name = PyUnicode_FromString("StartUpload");
    PyObject* result =
        name ? PyObject_CallMethodObjArgs(instance_, name, arguments[0], arguments[1], arguments[2],
                                          arguments[3], arguments[4], arguments[5], nullptr)
             : nullptr;
    Py_XDECREF(name);
    if (result) {
      Py_DECREF(result);
    } else {
      const std::string error = CPythonRunTime::ReportError("StartUpload");
      // If the script raises ValueError("no title"), the reason reads "The upload could not start:
      // ValueError: no title".
      if (reason) *reason = "The upload could not start: " + error;
      ok = false;
    }
  }
  for (PyObject* argument : arguments) Py_XDECREF(argument);
  return ok;
}

void CPythonAuObject::StopUpload() { callVoid("StopUpload", nullptr); }
