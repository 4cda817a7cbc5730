#include "ApplicationPages.h"

#include "AppDelegate.h"
#include "AutoLoadDVDCtr.h"
#include "ConvertViewCtrl.h"
#include "DLoadingItemViewCtr.h"
#include "DVDCopyWndCtrl.h"
#include "DownloadViewCtrl.h"
#include "EditModuleWindows.h"
#include "EditViewCtrl.h"
#include "ExportWndController.h"
#include "MainWindowCtrl.h"
#include "MediaOptionsWndCtrl.h"
#include "ScreenRecordCtrl.h"
#include "ToolBoxViewCtrl.h"

void registerApplicationPages() {
  // The main window offers an inserted DVD through the import subsystem's prompt.
  AutoLoadDVDCtr::registerFactory();
  // Its Convert and Edit pages.
  ConvertViewCtrl::registerFactory();
  EditViewCtrl::registerFactory();
  // The Download page; a recording asks first while any page has work.
  DownloadViewCtrl::registerFactory({[] {
    AppDelegate* app = AppDelegate::shared();
    return app && app->mainWindowCtrl() && app->mainWindowCtrl()->isHasTask();
  }});
  // The toolbox page; it asks the application about running work.
  ToolBoxViewCtrl::registerFactory({[] {
                                      AppDelegate* app = AppDelegate::shared();
                                      return app && app->mainWindowCtrl() &&
                                             app->mainWindowCtrl()->isHasTask();
                                    },
                                    [] {
                                      AppDelegate* app = AppDelegate::shared();
                                      return app && app->isHasDVDBurn();
                                    }});
  // The DVD copy window the toolbox opens.
  ToolBoxLaunchers::registerDVDCopy([] { return std::make_unique<DVDCopyWndCtrl>(); });
  // The screen recorder the toolbox and the Download page start.
  ToolBoxLaunchers::registerScreenRecorder([] { return std::make_unique<ScreenRecordCtrl>(); },
                                           &ScreenRecordCtrl::IsRecording);
  // The export window the conversion list opens to upload to a video site.
  ExportWndController::registerFactory();
  // The trim window the conversion lists open on a row.
  EditModuleWindows::registerInApplication();
  // The download queue's options window and its rows.
  MediaOptionsWndCtrl::registerInApplication();
  DLoadingItemViewCtr::registerInApplication();
}
