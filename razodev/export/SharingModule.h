#pragma once
// The sharing module (librazodev-sharing.so): what signing in and uploading
// need beyond the export window itself, the sign-in sheet's web view (Qt
// WebEngine) and the upload objects of the sharing framework (libPostwick.so,
// which embeds CPython). The program does not link them: the module is loaded
// the first time the upload bridge needs one of them, so a start that never
// signs in or uploads maps neither the web engine nor the interpreter.
//
// The module is looked for beside the executable (the build tree), then in
// <that folder>/../lib/razodev (an installed copy). It stays loaded for the
// life of the process. When it cannot be loaded, the makers below answer
// nothing, lastError() says why and the reason is logged once.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class SharingUploadObject;
class SignInWebView;

class SharingModule {
 public:
  // What the module's entry function hands over.
  struct Functions {
    int version;  // kVersion of the build that made the module
    // A sign-in web view on the sign-in pages' profile, a child of parent.
    SignInWebView* (*newSignInWebView)(QWidget* parent);
    // An upload object of the sharing framework (deleted by its owner).
    SharingUploadObject* (*newUploadObject)();
  };
  static constexpr int kVersion = 1;
  static constexpr const char* kModuleName = "librazodev-sharing.so";
  static constexpr const char* kModuleEntry = "razodevSharingModule";

  SharingModule() = delete;

  // The module's functions, the module loaded on the first call; nullptr
  // when it cannot be loaded. Any thread.
  static const Functions* functions();
  static bool isLoaded();
  static QString lastError();

  // The places looked at, in order.
  static QStringList candidates();
  // Looks at these places instead (empty: the usual ones); only before the
  // module is loaded.
  static void setCandidates(const QStringList& paths);

  // A new upload object of the sharing framework; empty when the module
  // cannot be loaded.
  static std::shared_ptr<SharingUploadObject> newUploadObject();
  // A new sign-in web view in parent; nullptr when the module cannot be loaded.
  static SignInWebView* newSignInWebView(QWidget* parent);
};
