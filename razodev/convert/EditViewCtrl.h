#pragma once
// The Edit page: the Convert page over the edit list. Items collected here
// are edited (trim, crop, effects) and saved all at once; the results go to
// the "Finished" list, kept in its own archive. The output folder has its
// own keys ("editedPath", "ConvertEditedSameAsSource"); the preferences do
// not change it.
//
// Main thread only.

#include "ConvertViewCtrl.h"

class EditViewCtrl : public ConvertViewCtrl {
  Q_OBJECT

 public:
  static PageSettings editPageSettings();

  EditViewCtrl();
  ~EditViewCtrl() override;

  // Registers the page with the main window's page registry (tool-bar tag 5).
  static void registerFactory();
};
