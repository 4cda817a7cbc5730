#pragma once
// Adding plain items to a menu. An item's tag is kept as the action's data
// (QAction::data() answers it as an int).

#include <QString>

#include "SkinTypes.h"

class QAction;
class QMenu;

// Appends an item with that title and tag, no action and no shortcut.
// nullptr for a null menu.
QAction* addItemWithTitleTag(QMenu* menu, const QString& title, int tag);

// The same with an action run when the item is chosen (the item is the
// sender). With a target the action runs only while the target exists.
QAction* addItemWithTitleTagAction(QMenu* menu, const QString& title, int tag, SkinAction action,
                                   QObject* target);
