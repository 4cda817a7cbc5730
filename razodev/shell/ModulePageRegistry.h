#pragma once
// The pages the main window can show, by tool-bar tag. Each page's subsystem
// registers a factory for its tag once at start (before the main window is
// made); the main window creates the page through it on first use. A tag
// without a factory has no page: the main window shows no tool-bar item for
// it and switching to it does nothing.
//
// A subsystem may also register launch work for its tag: what it takes up
// again when the program starts, whether or not its page is ever shown (the
// downloads a killed run left unfinished, for instance). The main window runs
// it once, on the main thread, when its event loop first turns after the
// window was made.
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
  // The page of the tag as the main window keeps it: made on the first call
  // and the same page afterwards; nullptr once the main window is gone (or
  // when the tag has no page). Launch work that needs the page only
  // sometimes calls it only then, so that the page stays unmade otherwise.
  using PageAccess = std::function<ModulePage*()>;
  // Must return at once: slow work goes to another thread and comes back
  // to the main thread for the page.
  using LaunchWork = std::function<void(const PageAccess& page)>;

  static ModulePageRegistry& share();

  // Replaces an earlier factory of the tag; an empty factory removes it.
  void registerPage(int tag, Factory factory);
  // Replaces earlier launch work of the tag; empty work removes it.
  void registerLaunchWork(int tag, LaunchWork work);
  // The launch work of the tag; empty when none.
  LaunchWork launchWork(int tag) const;
  void unregisterPage(int tag);
  void removeAll();
  bool hasPage(int tag) const;
  QList<int> registeredTags() const;
  // A new page, or nullptr when the tag has no factory or the factory made
  // none.
  std::unique_ptr<ModulePage> createPage(int tag) const;

 private:
  std::map<int, Factory> factories_;
  std::map<int, LaunchWork> launchWork_;
};
