/*
 * Sets up the Edit page purely through the settings it hands to the ConvertViewCtrl constructor,
 * and gives the page registry a factory that makes a new page on every call.
 */
#include "EditViewCtrl.h"

#include "ModulePageRegistry.h"
#include "UserDefaultsKeys.h"

ConvertViewCtrl::PageSettings EditViewCtrl::editPageSettings() {
  PageSettings s;
  s.interfaceName = QStringLiteral("EditViewCtrl");
  s.listType = 2;
  s.folderKey = KUDKeyEditedPath;
  s.sameAsSourceKey = KUDKeyConvertEditedSameAsSource;
  s.defaultFolderLeaf = QStringLiteral("Edited");
  s.listTitle = QStringLiteral("Editing");
  s.finishedTitle = QStringLiteral("Finished");
  s.startTitle = QStringLiteral("Save All");
  s.editPage = true;
  return s;
}

// The settings are built before the base class exists, so editPageSettings() has to stay static.
EditViewCtrl::EditViewCtrl() : ConvertViewCtrl(editPageSettings()) {}

EditViewCtrl::~EditViewCtrl() = default;

void EditViewCtrl::registerFactory() {
  ModulePageRegistry::share().registerPage(ModulePageRegistry::kEdit,
                                           [] { return std::make_unique<EditViewCtrl>(); });
}
