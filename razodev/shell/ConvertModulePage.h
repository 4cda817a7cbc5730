#pragma once
// The Convert page as the main window sees it: a page (ModulePage) that also
// opens a DVD and media-browser items. Registered under the tool-bar tag
// ModulePageRegistry::kConvert; the main window also hands it the files
// given on the command line.
//
// Contract for implementers (main thread):
// - loaderDVDFilePath(): switches the page to its conversion list when
//   another content is shown and loads the DVD at the path (a disc's mount
//   folder, a VIDEO_TS folder or an ISO image) into the list.
// - loadMediaFromMediaBrowers(): switches to the conversion list and loads
//   the items (each a map with at least "filePath").
// The rest is ModulePage's contract.

#include "ModulePage.h"

#include <QString>
#include <QVariantList>

class ConvertModulePage : public ModulePage {
 public:
  ~ConvertModulePage() override;

  virtual void loaderDVDFilePath(const QString& dvdPath) = 0;
  virtual void loadMediaFromMediaBrowers(const QVariantList& items) { (void)items; }
};
