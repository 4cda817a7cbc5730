#pragma once
// One object of the sharing script, created by CPythonRunTime::CreateAuObject
// and owned by a CAuthNUploadObj. Each operation is one call of a script
// method, made under the interpreter lock from whatever thread calls it.
//
// Answers: a text answer is the method's str (as UTF-8) or bytes; anything
// else, or a method that raised, gives an empty text. An integer answer is
// the method's int; a raise gives the stated failure value. Without a script
// instance (the script did not load) every operation does nothing and
// answers an empty text or 0. A raise is printed with its traceback on
// standard error and logged.

#include <string>

typedef struct _object PyObject;

class CPythonAuObject {
 public:
  // The entry handed to the script's SetCallback; the script calls it as
  // callback(user, code, text) from any thread.
  using CallbackEntry = void (*)(int user, int code, const char* text);

  // Takes over one reference to instance (may be null).
  explicit CPythonAuObject(PyObject* instance);
  ~CPythonAuObject();  // drops the reference under the interpreter lock
  CPythonAuObject(const CPythonAuObject&) = delete;
  CPythonAuObject& operator=(const CPythonAuObject&) = delete;

  bool hasInstance() const { return instance_ != nullptr; }

  void SetBrand(const char* brand);
  void SetAppInfo(const char* key, const char* secret, const char* redirect);
  std::string GetLoginURL();
  void Logout();
  // 0 when the call raised (raised, when given, tells).
  long VerifyRedirectURL(const char* url, bool* raised = nullptr);
  // -1 when the call raised (raised, when given, tells).
  long SetAccessToken(const char* token, bool* raised = nullptr);
  std::string GetAppKey();
  std::string GetAppSecret();
  std::string GetAccessToken();
  std::string GetAccessError();
  std::string GetUserInfo();
  std::string CallMethodVoidString(const char* name);
  long CallMethodVoid(const char* name);  // -1 when the call raised
  // "SetCallback" with a callable over entry, then "SetUserObj" with user;
  // the second is skipped when the first raises. False when either raised.
  bool SetCallBack(CallbackEntry entry, int user);
  // False when the upload was not started: a text other than the path that
  // is not UTF-8, or the script's "StartUpload" raised; reason then says why.
  // The path goes as a file name (its bytes survive the script's file calls).
  bool StartUpload(const char* path, const char* title, const char* description,
                   const char* privacy, const char* tags, const char* category,
                   std::string* reason);
  void StopUpload();

 private:
  std::string callText(const char* method);
  long callInteger(const char* method, const char* argument, long failure, bool* raised);
  bool callVoid(const char* method, const char* argument);

  PyObject* instance_;
};
