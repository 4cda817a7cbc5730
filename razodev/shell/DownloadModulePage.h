#pragma once
// The Download page as the main window sees it: a page (ModulePage) with a
// list of running downloads and a download queue. Registered under the
// tool-bar tag ModulePageRegistry::kDownload.
//
// Contract for implementers (main thread):
// - changeToDownloadingView(): switches the page to its list of running
//   downloads.
// - downloadingViewCtr(): the page's download queue (DownloadQueue), owned
//   by the page and alive as long as it; never nullptr.
// - isHasTask(): true while a download runs, a downloaded file is being
//   converted, or a screen recording runs. isRecording(): true while a
//   screen recording runs.
// The rest is ModulePage's contract.

#include "ModulePage.h"

class DownloadQueue;

class DownloadModulePage : public ModulePage {
 public:
  ~DownloadModulePage() override;

  virtual void changeToDownloadingView() = 0;
  virtual DownloadQueue* downloadingViewCtr() = 0;
};
