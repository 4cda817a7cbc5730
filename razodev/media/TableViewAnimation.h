#pragma once
// Scrolling a table so that a row is seen, with or without animation; for
// the view-based tables and for the item-view tables alike.
//
// Without animation: the table's own scrollRowToVisible (as little as
// needed). With animation: the clip view's origin moves, animated, to
// x = the row's x and y = max(0, row y + (row height - clip height) / 2),
// so the row comes to rest in the vertical middle, or at the top near the
// start (the scroll range bounds it at the end). A row outside the table
// does nothing.

class NSTableViewExt;
class QAbstractItemView;

// Length of the animated scroll, as the platform's animator takes.
constexpr int kScrollRowAnimationMs = 250;

void scrollRowToVisibleAnimation(NSTableViewExt* table, int row, bool animation);
void scrollRowToVisibleAnimation(QAbstractItemView* table, int row, bool animation);
