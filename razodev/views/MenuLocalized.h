#pragma once
// Translating a menu tree in place: the menu's title and every item's title
// are replaced by their translations from the bundle's default table (the
// English text is the key; a text without a translation stays as it is),
// then each submenu the same way, depth first in item order.

class QMenu;

void localized(QMenu* menu);
