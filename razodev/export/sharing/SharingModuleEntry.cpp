// The entry of the sharing module (librazodev-sharing.so), which the export
// library's SharingModule loads when the upload bridge first needs a sign-in
// web view or an upload object.
#include <QtGlobal>

#include "SharingModule.h"
#include "SharingUploadObjectAdapter.h"
#include "SignInWebViewAdapter.h"

namespace {

SignInWebView* newSignInWebView(QWidget* parent) { return SignInWebViewAdapter::create(parent); }

SharingUploadObject* newUploadObject() { return new SharingUploadObjectAdapter; }

}  // namespace

extern "C" Q_DECL_EXPORT const SharingModule::Functions* razodevSharingModule() {
  static const SharingModule::Functions functions{SharingModule::kVersion, &newSignInWebView,
                                                  &newUploadObject};
  return &functions;
}
