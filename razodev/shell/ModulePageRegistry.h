#pragma once
// The pages the main window can show, by tool-bar tag. Each page's subsystem
// registers a factory for its tag once at start (before the main window is
// made); the main window creates the page through it on first use. A tag
// without a factory has no page: the main window shows no tool-bar item for
// it and switching to it does nothing.
//
// Tags: kConvert 0 (a ConvertModulePage), kDownload 1 (a
// DownloadModulePage), kBurn 2 and kTransfer 3 (pages that do not exist:
// registering them has no effect on the window), kToolbox 4, kEdit 5.
//
// Main thread only.

#include "ModulePage.h"

#include <QList>

#include <functional>
#include <map>
#include <memory>

class ModulePageRegistry {
 public:
  enum Tag : int { kConvert = 0, kDownload = 1, kBurn = 2, kTransfer = 3, kToolbox = 4, kEdit = 5 };

  using Factory = std::function<std::unique_ptr<ModulePage>()>;

  static ModulePageRegistry& share();

  // Replaces an earlier factory of the tag; an empty factory removes it.
  void registerPage(int tag, Factory factory);
  void unregisterPage(int tag);
  void removeAll();
  bool hasPage(int tag) const;
  QList<int> registeredTags() const;
  // A new page, or nullptr when the tag has no factory or the factory made
  // none.
  std::unique_ptr<ModulePage> createPage(int tag) const;

 private:
  std::map<int, Factory> factories_;
};
