/*
 * Appends a plain tagged item first and then, if an action was given, connects the item's trigger
 * to it.
 */
#include "MenuAddItem.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

QAction* addItemWithTitleTag(QMenu* menu, const QString& title, int tag) {
  if (!menu) return nullptr;
  QAction* item = menu->addAction(title);
  item->setShortcut(QKeySequence());
  item->setData(tag);
  return item;
}

QAction* addItemWithTitleTagAction(QMenu* menu, const QString& title, int tag, SkinAction action,
                                   QObject* target) {
  QAction* item = addItemWithTitleTag(menu, title, tag);
  if (!item || !action) return item;
  // Bound to the target's life when there is one, else to the item's.
  QObject* context = target ? target : item;
  // The lambda can hold the bare item pointer because only that item's own signal runs it.
  QObject::connect(item, &QAction::triggered, context,
                   [item, action = std::move(action)] { action(item); });
  return item;
}
