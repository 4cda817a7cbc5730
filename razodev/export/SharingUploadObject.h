#pragma once
// The sharing framework's upload object (CAuthNUploadObj of libPostwick.so) as
// the upload bridge sees it: the same operations, in the framework's records
// and result codes (AuthNUploadObj.h). The object itself lives in the sharing
// module and is made by SharingModule::newUploadObject(), so the program
// neither links the framework nor names its class. Deleting it deletes the
// framework's object, which stops a running upload.
//
// As with the framework's object: one thread at a time, except StopUpload,
// which may come from any thread; the callback comes on the script's thread.

#include <cstdint>

#include "AuthNUploadObj.h"

class SharingUploadObject {
 public:
  virtual ~SharingUploadObject() = default;

  virtual uint32_t Initialize(AuthNUploadType type) = 0;
  virtual uint32_t GetLoginURL(char* url) = 0;  // kPostwickLoginURLSize bytes
  virtual uint32_t Logout() = 0;
  virtual uint32_t VerifyRedirectURL(const char* url, char* error) = 0;  // kPostwickErrorSize
  virtual uint32_t SetAccessToken(const char* token, char* error) = 0;   // kPostwickErrorSize
  virtual uint32_t GetAccessInfo(AccessInfo* info) = 0;
  virtual uint32_t SetCallBack(AuthNUploadCallBack callback, void* user) = 0;
  virtual uint32_t StartUpload(const UploadParam* param) = 0;
  virtual uint32_t StopUpload() = 0;
  virtual uint32_t SetAppIdAndSecret(const char* appId, const char* appSecret,
                                     const char* redirectURL) = 0;
};
