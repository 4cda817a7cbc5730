/*
 * Forwards to the menu, answering null when there is none.
 */
#include "CMMenuAddItem.h"

CMMenuItemPtr addItemWithTitleTag(CMMenu* menu, const QString& title, int tag) {
  if (!menu) return nullptr;
  return menu->addItemWithTitleTag(title, tag);
}
