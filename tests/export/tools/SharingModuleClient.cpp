// Gets an upload object of the sharing framework the way the program does:
// through SharingModule, which loads the sharing module with dlopen (nothing
// of the module, the framework or the interpreter is linked here), and
// prints the sign-in address the sharing script gives for Vimeo, or why
// there is none (exit code 1: no address, 2: no module).
#include <QCoreApplication>
#include <cstdio>

#include "SharingModule.h"
#include "SharingUploadObject.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::shared_ptr<SharingUploadObject> upload = SharingModule::newUploadObject();
  if (!upload) {
    std::fprintf(stderr, "no sharing module: %s\n", qPrintable(SharingModule::lastError()));
    return 2;
  }
  upload->Initialize(kAuthNUploadVimeo);
  upload->SetAppIdAndSecret("id", "secret", "http://127.0.0.1/oauth2callback");
  char url[kPostwickLoginURLSize] = {};
  if (upload->GetLoginURL(url) != kPostwickOK) {
    std::fprintf(stderr, "the script gave no sign-in address\n");
    return 1;
  }
  std::printf("%s\n", url);
  return 0;
}
