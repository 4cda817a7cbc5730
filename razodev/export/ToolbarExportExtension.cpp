/*
 * Searches the actions in tool bar order, so the first of several with the same name wins.
 */
#include "ToolbarExportExtension.h"

#include <QAction>
#include <QToolBar>

QAction* itemWithIdentifier(const QToolBar* toolbar, const QVariant& identifier) {
  // A number is refused, not converted.
  if (!toolbar || identifier.metaType().id() != QMetaType::QString) return nullptr;
  const QString wanted = identifier.toString();
  for (QAction* item : toolbar->actions()) {
    if (item->objectName() == wanted) return item;
  }
  return nullptr;
}
