#pragma once
// Layout rules of the custom menu window, as pure functions on measured
// sizes (Qt coordinates: y grows downward). CMMenuWindow measures texts and
// images and calls these; tests call them directly.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class CMMenuGeometry {
public:
  // Space above the first and below the last row.
  static constexpr int kVerticalPadding = 4;
  // Least height of an item row; rows grow with the font and the image.
  static constexpr int kMinimumItemHeight = 22;
  // Space above plus below the text (or image) inside a row.
  static constexpr int kItemInnerPadding = 6;
  // Height of a separator row; its line runs through the middle.
  static constexpr int kSeparatorHeight = 9;
  // Column at the left for the check mark.
  static constexpr int kStateColumnWidth = 20;
  // Gap after an image, before the title.
  static constexpr int kImageGap = 4;
  // Least gap between the title and the key equivalent.
  static constexpr int kKeyEquivalentGap = 24;
  // Space at the right (the submenu arrow sits in it).
  static constexpr int kRightMargin = 20;

  // Height of one row: a separator is kSeparatorHeight; an item is the larger
  // of kMinimumItemHeight, textHeight + padding and imageHeight + padding.
  static int rowHeight(bool separator, int textHeight, int imageHeight);

  // Width of the menu: check column, widest image (+ gap when any), widest
  // title, the key-equivalent column (gap + widest) when any, right margin;
  // at least minimumWidth (rounded up).
  static int menuWidth(int widestTitle, int widestKeyEquivalent, int widestImage,
                       double minimumWidth);

  // Row rectangles stacked from the top padding, full width.
  static std::vector<QRect> rowRects(const std::vector<int>& rowHeights, int width);
  // Total height of the menu for these rows (padding included).
  static int menuHeight(const std::vector<int>& rowHeights);

  // Index of the row that contains the point, or -1.
  static int rowAtPoint(const std::vector<QRect>& rows, const QPoint& point);

  // The next row the keyboard moves to from `current` (-1: none yet) in
  // `direction` (+1 down, -1 up), skipping rows that cannot be chosen and
  // wrapping around; -1 when no row can be chosen.
  static int nextSelectableRow(const std::vector<bool>& selectable, int current, int direction);

  // Top-left of a menu of `size` that wants its top-left at `anchor`, inside
  // `screen`: when it does not fit below the anchor it opens upward (its
  // bottom at the anchor, less `flipHeight`, the height of what the anchor sits
  // under) when that fits better; then it is shifted to lie within the
  // screen, keeping the top-left corner visible when the menu is larger than
  // the screen.
  static QPoint placeMenu(const QPoint& anchor, const QSize& size, const QRect& screen,
                          int flipHeight = 0);

  // Top-left of a submenu of `size` opened from the row `row` (screen
  // coordinates) of a parent menu whose frame is `parent`: to the right of
  // the parent, top aligned with the row (less the padding); to the left of
  // the parent when it does not fit at the right; then kept within `screen`.
  static QPoint placeSubmenu(const QRect& row, const QRect& parent, const QSize& size,
                             const QRect& screen);
};
