/*
 * Forwards each call of the bridge's interface, arguments unchanged, to one upload object and
 * returns that object's result code as it is. The adapter adds no checks, locking or state, so any
 * rule on call order or threads is the wrapped object's own.
 */
#pragma once
// An upload object of the sharing framework behind the bridge's interface
// (SharingUploadObject): every operation goes to the CAuthNUploadObj it owns.

#include "AuthNUploadObj.h"
#include "SharingUploadObject.h"

class SharingUploadObjectAdapter : public SharingUploadObject {
 public:
  uint32_t Initialize(AuthNUploadType type) override { return object_.Initialize(type); }
  uint32_t GetLoginURL(char* url) override { return object_.GetLoginURL(url); }
  uint32_t Logout() override { return object_.Logout(); }
  // The error buffer is passed on without a length, so its size has to be settled between the
  // caller and the wrapped object.
  uint32_t VerifyRedirectURL(const char* url, char* error) override {
    return object_.VerifyRedirectURL(url, error);
  }
  uint32_t SetAccessToken(const char* token, char* error) override {
    return object_.SetAccessToken(token, error);
  }
  uint32_t GetAccessInfo(AccessInfo* info) override { return object_.GetAccessInfo(info); }
  uint32_t SetCallBack(AuthNUploadCallBack callback, void* user) override {
    return object_.SetCallBack(callback, user);
  }
  uint32_t StartUpload(const UploadParam* param) override { return object_.StartUpload(param); }
  uint32_t StopUpload() override { return object_.StopUpload(); }
  uint32_t SetAppIdAndSecret(const char* appId, const char* appSecret,
                             const char* redirectURL) override {
    return object_.SetAppIdAndSecret(appId, appSecret, redirectURL);
  }

 private:
  // Held by value: it is built with the adapter and destroyed with it.
  CAuthNUploadObj object_;
};
