#include "CMMenuGeometry.h"

#include <algorithm>
#include <cmath>

int CMMenuGeometry::rowHeight(bool separator, int textHeight, int imageHeight) {
  if (separator) return kSeparatorHeight;
  return std::max({kMinimumItemHeight, textHeight + kItemInnerPadding,
                   imageHeight + kItemInnerPadding});
}

int CMMenuGeometry::menuWidth(int widestTitle, int widestKeyEquivalent, int widestImage,
                              double minimumWidth) {
  int width = kStateColumnWidth + std::max(0, widestTitle) + kRightMargin;
  if (widestImage > 0) width += widestImage + kImageGap;
  if (widestKeyEquivalent > 0) width += kKeyEquivalentGap + widestKeyEquivalent;
  const int least = minimumWidth > 0 ? int(std::ceil(minimumWidth)) : 0;
  return std::max(width, least);
}

std::vector<QRect> CMMenuGeometry::rowRects(const std::vector<int>& rowHeights, int width) {
  std::vector<QRect> rects;
  rects.reserve(rowHeights.size());
  int y = kVerticalPadding;
  for (int h : rowHeights) {
    rects.emplace_back(0, y, width, h);
    y += h;
  }
  return rects;
}

int CMMenuGeometry::menuHeight(const std::vector<int>& rowHeights) {
  int total = 2 * kVerticalPadding;
  for (int h : rowHeights) total += h;
  return total;
}

int CMMenuGeometry::rowAtPoint(const std::vector<QRect>& rows, const QPoint& point) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].contains(point)) return int(i);
  }
  return -1;
}

int CMMenuGeometry::nextSelectableRow(const std::vector<bool>& selectable, int current,
                                      int direction) {
  const int n = int(selectable.size());
  if (n == 0) return -1;
  const int step = direction < 0 ? -1 : 1;
  int start = current;
  if (current < 0 || current >= n) start = step > 0 ? -1 : n;  // before the first / after the last
  for (int k = 1; k <= n; ++k) {
    const int i = ((start + step * k) % n + n) % n;
    if (selectable[size_t(i)]) return i;
  }
  return -1;
}

static int clampInto(int pos, int length, int lo, int hi) {
  // Keeps [pos, pos + length) inside [lo, hi); when it is longer, its start
  // stays visible.
  if (pos + length > hi) pos = hi - length;
  if (pos < lo) pos = lo;
  return pos;
}

QPoint CMMenuGeometry::placeMenu(const QPoint& anchor, const QSize& size, const QRect& screen,
                                 int flipHeight) {
  int x = anchor.x();
  int y = anchor.y();
  const int bottom = screen.y() + screen.height();
  if (y + size.height() > bottom) {
    const int upY = anchor.y() - flipHeight - size.height();
    const int roomBelow = bottom - anchor.y();
    const int roomAbove = anchor.y() - flipHeight - screen.y();
    if (upY >= screen.y() || roomAbove > roomBelow) y = upY;
  }
  x = clampInto(x, size.width(), screen.x(), screen.x() + screen.width());
  y = clampInto(y, size.height(), screen.y(), bottom);
  return {x, y};
}

QPoint CMMenuGeometry::placeSubmenu(const QRect& row, const QRect& parent, const QSize& size,
                                    const QRect& screen) {
  const int right = screen.x() + screen.width();
  int x = parent.x() + parent.width();
  if (x + size.width() > right) {
    const int leftX = parent.x() - size.width();
    if (leftX >= screen.x()) x = leftX;
  }
  int y = row.y() - kVerticalPadding;
  x = clampInto(x, size.width(), screen.x(), right);
  y = clampInto(y, size.height(), screen.y(), screen.y() + screen.height());
  return {x, y};
}
