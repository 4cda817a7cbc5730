#pragma once
// Adding a plain item to a custom menu: an item with a title and a tag, no
// action and no key equivalent, owned by the menu from then on.

#include <QString>

#include "CMMenu.h"
#include "CMMenuItem.h"

// Appends the item and answers it; nullptr for a null menu.
CMMenuItemPtr addItemWithTitleTag(CMMenu* menu, const QString& title, int tag);
inline CMMenuItemPtr addItemWithTitleTag(const std::shared_ptr<CMMenu>& menu, const QString& title, int tag) {
  return addItemWithTitleTag(menu.get(), title, tag);
}
