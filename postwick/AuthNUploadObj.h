#pragma once
// The upload interface of the sharing framework (libPostwick.so).
//
// One CAuthNUploadObj serves one video-sharing service. It does no network
// work of its own: every operation goes to an object of the sharing script
// "pysocialnetwork/authupload.py", run by the one embedded interpreter of the
// process. Create it with new and destroy it with delete (its size belongs to
// the library); call it from one thread, except StopUpload, which may come
// from any thread. The callback arrives on the script's upload thread.
//
// Calling order: Initialize, SetAppIdAndSecret, SetAccessToken for a stored
// account, then GetLoginURL / VerifyRedirectURL / GetAccessInfo / Logout; for
// an upload SetCallBack and StartUpload, StopUpload to cancel.

#include <cstdint>
#include <string>

#define POSTWICK_EXPORT __attribute__((visibility("default")))

class CPythonAuObject;

enum AuthNUploadType : int {
  kAuthNUploadFacebook = 0,
  kAuthNUploadYouTube = 1,
  kAuthNUploadVimeo = 2,
  kAuthNUploadFlickr = 3,
  kAuthNUploadInstagram = 4,
};

enum BrandType : int {
  kBrandZidivuv = 0,
  kBrandAmbervale = 1,
};

// Result codes.
constexpr uint32_t kPostwickOK = 0;
constexpr uint32_t kPostwickInvalidArgument = 0x80000003;  // also: not the redirect page
constexpr uint32_t kPostwickFailed = 0x80000008;

// Sizes of the caller's text buffers.
constexpr int kPostwickLoginURLSize = 1024;
constexpr int kPostwickErrorSize = 512;

// Filled by the caller, read by StartUpload. Zero-terminated UTF-8 texts.
struct UploadParam {
  char filePath[1024];
  char title[1024];
  char description[4096];
  char tags[512];
  char category[48];
  char privacy[48];
};
static_assert(sizeof(UploadParam) == 6752);

// Filled by GetAccessInfo.
struct AccessInfo {
  int32_t limitSpace;  // free upload space of the account, MiB
  int32_t videoHD;     // non-zero: may upload an HD video now
  int32_t videoSD;     // non-zero: may upload a standard-definition video now
  char userName[100];
  char appKey[128];
  char appSecret[128];
  char accessToken[4096];
  char videoCategories[1024];  // names joined by "|"
};
static_assert(sizeof(AccessInfo) == 5488);

// Upload callback: code 1 progress (value = percent, text null), 2 finished
// (text = link of the video), 3 failed (text = reason), 4 access token expired.
using AuthNUploadCallBack = long (*)(void* user, unsigned int code, int value, char* text);

class POSTWICK_EXPORT CAuthNUploadObj {
 public:
  CAuthNUploadObj();
  ~CAuthNUploadObj();  // stops a running upload; later callbacks are dropped
  CAuthNUploadObj(const CAuthNUploadObj&) = delete;
  CAuthNUploadObj& operator=(const CAuthNUploadObj&) = delete;

  // Virtual operations in slot order.
  virtual uint32_t Initialize(AuthNUploadType type);
  virtual uint32_t SetAppBrand(BrandType brand);
  virtual uint32_t GetLoginURL(char* url);  // 1024 bytes
  virtual uint32_t Logout();
  virtual uint32_t VerifyRedirectURL(const char* url, char* error);  // error: 512 bytes
  virtual uint32_t SetAccessToken(const char* token, char* error);   // error: 512 bytes
  virtual uint32_t GetAccessInfo(AccessInfo* info);
  virtual uint32_t SetCallBack(AuthNUploadCallBack callback, void* user);
  virtual uint32_t StartUpload(const UploadParam* param);
  virtual uint32_t StopUpload();
  virtual uint32_t SetAppIdAndSecret(const char* appId, const char* appSecret,
                                     const char* redirectURL);

  // The entry the script calls back (from its own thread) with the handle it
  // was given; an object already destroyed is not reached.
  static void pycallback(int user, int code, const char* text);
  void UserCallBack(int code, const char* text);

 private:
  void releaseScript();  // unregisters, stops the upload, drops the script object

  CPythonAuObject* script_ = nullptr;
  AuthNUploadCallBack callback_ = nullptr;
  void* user_ = nullptr;
  std::string brand_;
  int handle_ = 0;
};

extern "C" {
POSTWICK_EXPORT extern const unsigned char IID_IRavelport[16];
POSTWICK_EXPORT extern const double PostwickVersionNumber;
POSTWICK_EXPORT extern const unsigned char PostwickVersionString[];
}

// A copy of text with every from replaced by to (see the source for the rule
// on replacements that make a new occurrence).
POSTWICK_EXPORT std::string ReplaceAll(const std::string& text, const std::string& from,
                                       const std::string& to);
