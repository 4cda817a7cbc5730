// The entry of the sharing module (librazodev-sharing.so), which the export
// library's SharingModule loads when the upload bridge first needs a sign-in
// web view or an upload object.
#include <QtGlobal>

#include "AuthNUploadObj.h"
#include "SharingModule.h"
#include "SignInWebViewAdapter.h"

namespace {

SignInWebView* newSignInWebView(QWidget* parent) { return SignInWebViewAdapter::create(parent); }

CAuthNUploadObj* newUploadObject() { return new CAuthNUploadObj; }

// Made by newUploadObject(): the object is a CAuthNUploadObj itself, whose
// destructor is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
void deleteUploadObject(CAuthNUploadObj* object) { delete object; }
#pragma GCC diagnostic pop

}  // namespace

extern "C" Q_DECL_EXPORT const SharingModule::Functions* razodevSharingModule() {
  static const SharingModule::Functions functions{SharingModule::kVersion, &newSignInWebView,
                                                  &newUploadObject, &deleteUploadObject};
  return &functions;
}
