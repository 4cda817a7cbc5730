/*
 * Puts a C-style upload interface, with fixed-size buffers and status codes, in front of a Python
 * sharing script. Initialize() creates the script object and registers this object under an
 * integer handle; the other calls pass through to the script and copy its answers into the
 * caller's buffers. Events come back through pycallback(), which hands the handle to the shared
 * table, and UserCallBack() passes them to the registered callback. The table's mutex also guards
 * the callback and its user pointer. Without a script the object stays usable, and each method
 * decides what it answers then.
 */
#include "AuthNUploadObj.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "IM_Logger.h"
#include "PythonAuObject.h"
#include "PythonRunTime.h"
#include "UploadHandleTable.h"

namespace {

// Copies text into a buffer of size bytes, cut to size - 1 bytes, the rest
// of the buffer zeroed.
void copyText(char* buffer, size_t size, const std::string& text) {
  // size must be at least 1, as size - 1 would wrap around at 0. With size 8, a text of 10 bytes
  // keeps 7 and gets one zero, so the result is always terminated. The cut counts bytes and can
  // fall inside a UTF-8 character.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  std::memset(buffer + n, 0, size - n);
}

// The leading decimal integer of text as atoi reads it, held to the range of
// int; 0 when there is none.
int leadingInteger(const char* text) {
  // "45%" gives 45 and "abc" gives 0. strtol holds its own result to the range of long; the checks
  // below matter where long is wider than int.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Holds a value to the 32-bit range instead of letting it wrap: 3000000000 becomes 2147483647.
int32_t toInt32(long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

const char kNoScript[] = "The sharing script is not available.";

}  // namespace

CAuthNUploadObj::CAuthNUploadObj() = default;

CAuthNUploadObj::~CAuthNUploadObj() { releaseScript(); }

void CAuthNUploadObj::releaseScript() {
  // handle_ is set only together with script_, so no script means nothing to undo. That lets
  // Initialize() and the destructor both call this at any time.
  if (!script_) return;
  // No callback reaches this object once its handle is gone (a delivery in
  // progress ends first); then the script stops and its object is dropped.
  if (handle_) UploadHandleTable::shared().remove(handle_);
  handle_ = 0;
  script_->StopUpload();
  delete script_;
  script_ = nullptr;
}

uint32_t CAuthNUploadObj::Initialize(AuthNUploadType type) {
  CPythonRunTime* runtime = CPythonRunTime::getEnvironment();
  // A second Initialize() drops the earlier script and handle first; callback_ and user_ are kept.
  releaseScript();
  script_ = runtime ? runtime->CreateAuObject(type) : nullptr;
  if (script_) {
    handle_ = UploadHandleTable::shared().add(this);
    // The script gets the number and not a pointer to this object, so an event that arrives late
    // finds no handle instead of a destroyed object.
    script_->SetCallBack(&CAuthNUploadObj::pycallback, handle_);
  }
  // Success is returned even when no script could be made; later calls such as GetLoginURL() and
  // StartUpload() bring that to light.
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::SetAppBrand(BrandType brand) {
  const char* word = nullptr;
  // The brand is checked before the script is looked at, so an unknown value is refused even when
  // there is no script.
  switch (brand) {
    case kBrandZidivuv:
      word = "zidivuv";
      break;
    case kBrandAmbervale:
      word = "ambervale";
      break;
    default:
      return kPostwickFailed;
  }
  if (script_) script_->SetBrand(word);
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::GetLoginURL(char* url) {
  if (!url) return kPostwickInvalidArgument;
  // url must have room for kPostwickLoginURLSize bytes, and all of them are written. An empty
  // answer leaves url[0] at zero, which the next line takes as failure.
  copyText(url, kPostwickLoginURLSize, script_ ? script_->GetLoginURL() : std::string());
  return url[0] ? kPostwickOK : kPostwickFailed;
}

uint32_t CAuthNUploadObj::Logout() {
  if (script_) script_->Logout();
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::VerifyRedirectURL(const char* url, char* error) {
  if (!url || !error) return kPostwickInvalidArgument;
  // A script that cannot answer has not signed anyone in.
  if (!script_ || !script_->hasInstance()) {
    copyText(error, kPostwickErrorSize, kNoScript);
    return kPostwickFailed;
  }
  // raised is looked at before answer, since a call that raised has no answer to go by. error is
  // written only where kPostwickFailed is returned; for the other results it keeps its old
  // content.
  bool raised = false;
  const long answer = script_->VerifyRedirectURL(url, &raised);
  if (raised) {
    std::string text = script_->GetAccessError();
    if (text.empty()) text = "The sharing script could not check the sign-in page.";
    copyText(error, kPostwickErrorSize, text);
    return kPostwickFailed;
  }
  // 1 means the URL was not accepted as an argument, 2 a failure whose text the script holds;
  // other answers count as success.
  if (answer == 1) return kPostwickInvalidArgument;
  if (answer == 2) {
    copyText(error, kPostwickErrorSize, script_->GetAccessError());
    return kPostwickFailed;
  }
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::SetAccessToken(const char* token, char* error) {
  if (!token || !error) return kPostwickInvalidArgument;
  bool raised = false;
  // Here a non-zero answer means success, unlike in VerifyRedirectURL(). error is overwritten in
  // every case, on success too, so a text from an earlier call does not linger.
  const long answer = script_ ? script_->SetAccessToken(token, &raised) : 0;
  std::string text = script_ ? script_->GetAccessError() : std::string();
  if (raised && text.empty()) text = "The sharing script could not take the access token.";
  copyText(error, kPostwickErrorSize, text);
  return answer != 0 && !raised ? kPostwickOK : kPostwickFailed;
}

uint32_t CAuthNUploadObj::GetAccessInfo(AccessInfo* info) {
  if (!info) return kPostwickInvalidArgument;
  const std::string token = script_ ? script_->GetAccessToken() : std::string();
  // The token "error" is the script's sign of failure. The return comes before any write, so info
  // stays as it was.
  if (token == "error") return kPostwickFailed;
  std::string key, secret, categories, userName;
  long hd = 0, sd = 0, space = 0;
  // Without a script the texts stay empty and the numbers 0, and the call still succeeds. Texts
  // too long for their field are cut by copyText().
  if (script_) {
    key = script_->GetAppKey();
    secret = script_->GetAppSecret();
    categories = script_->CallMethodVoidString("GetVideoCategories");
    hd = script_->CallMethodVoid("GetVideoHD");
    sd = script_->CallMethodVoid("GetVideoSD");
    space = script_->CallMethodVoid("GetLimitSpace");
    userName = script_->GetUserInfo();
  }
  info->limitSpace = toInt32(space);
  info->videoHD = toInt32(hd);
  info->videoSD = toInt32(sd);
  copyText(info->accessToken, sizeof info->accessToken, token);
  copyText(info->appKey, sizeof info->appKey, key);
  copyText(info->appSecret, sizeof info->appSecret, secret);
  copyText(info->videoCategories, sizeof info->videoCategories, categories);
  copyText(info->userName, sizeof info->userName, userName);
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::SetCallBack(AuthNUploadCallBack callback, void* user) {
  // The same mutex as in UserCallBack(), so callback and user change as a pair, and a call from
  // another thread waits until a running callback has returned.
  std::lock_guard lock(UploadHandleTable::shared().mutex());
  callback_ = callback;
  user_ = user;
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::StartUpload(const UploadParam* param) {
  if (!param) return kPostwickInvalidArgument;
  struct Field {
    const char* text;
    size_t size;
    const char* name;
  };
  const Field fields[] = {{param->filePath, sizeof param->filePath, "file path"},
                          {param->title, sizeof param->title, "title"},
                          {param->description, sizeof param->description, "description"},
                          {param->tags, sizeof param->tags, "tags"},
                          {param->category, sizeof param->category, "category"},
                          {param->privacy, sizeof param->privacy, "privacy setting"}};
  std::string reason;
  for (const Field& field : fields) {
    // No zero within the field means the text is not terminated and must not be passed on as a C
    // string. A field of 256 bytes without a zero is reported as longer than 255. The first such
    // field ends the search.
    if (::strnlen(field.text, field.size) == field.size) {
      reason = std::string("The ") + field.name + " is longer than " +
               std::to_string(field.size - 1) + " bytes.";
      break;
    }
  }
  // Each step runs only while reason is empty, so the first obstacle is the one reported. The
  // script's StartUpload() fills reason itself when it refuses.
  if (reason.empty() && (!script_ || !script_->hasInstance())) reason = kNoScript;
  if (reason.empty() && script_->StartUpload(param->filePath, param->title, param->description,
                                             param->privacy, param->tags, param->category, &reason))
    return kPostwickOK;
  // Refused before it began: the caller hears it as a failed upload.
  IM_Logger::share().error("Postwick: the upload did not start: %s", reason.c_str());
  // The callback runs on the caller's thread, before StartUpload() returns. Callers must therefore
  // be ready for code 3 by the time they call, and cannot tell a refusal from the return value.
  UserCallBack(3, reason.c_str());
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::StopUpload() {
  if (script_) script_->StopUpload();
  return kPostwickOK;
}

uint32_t CAuthNUploadObj::SetAppIdAndSecret(const char* appId, const char* appSecret,
                                            const char* redirectURL) {
  if (!appId || !appSecret) return kPostwickInvalidArgument;
  // The redirect URL is optional: null is passed on as an empty string, while a null id or secret
  // is refused above.
  if (script_) script_->SetAppInfo(appId, appSecret, redirectURL ? redirectURL : "");
  return kPostwickOK;
}

void CAuthNUploadObj::pycallback(int user, int code, const char* text) {
  UploadHandleTable::shared().deliver(user, code, text);
}

void CAuthNUploadObj::UserCallBack(int code, const char* text) {
  // Held during the callback as well, so the user pointer cannot be replaced while the receiver
  // works with it.
  std::lock_guard lock(UploadHandleTable::shared().mutex());
  AuthNUploadCallBack callback = callback_;
  void* user = user_;
  if (!callback) return;
  switch (code) {
    case 1:
      // Code 1 carries a number and no text: "45" arrives as 45, null as 0. Codes 2 to 4 carry a
      // text and the number 0.
      callback(user, 1, text ? leadingInteger(text) : 0, nullptr);
      break;
    case 2:
    case 3:
    case 4: {
      // The receiver gets its own copy to read (or write) as it likes.
      std::string copy = text ? text : "";
      // The copy lives until the callback returns; a receiver that wants to keep the text must
      // copy it.
      callback(user, static_cast<unsigned int>(code), 0, copy.data());
      break;
    }
    default:
      break;  // 99 and anything else: nothing to report
  }
}
