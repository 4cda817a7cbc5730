#pragma once
// Tool bar additions of the export window: finding an item by identifier.
// An item's identifier is its action's object name.

#include <QVariant>

class QAction;
class QToolBar;

// The first item whose identifier equals the text; nullptr when none does,
// for a null tool bar, or when the identifier is not a text.
QAction* itemWithIdentifier(const QToolBar* toolbar, const QVariant& identifier);
