// Layout and placement rules of the menu window.

#include "CMMenuGeometry.h"

#include <gtest/gtest.h>

using G = CMMenuGeometry;

TEST(CMMenuGeometry, RowHeightsGrowWithTextAndImage) {
  struct Case {
    bool separator;
    int text, image, expected;
  };
  const Case cases[] = {
      {true, 40, 40, G::kSeparatorHeight},       // separators ignore content
      {false, 10, 0, G::kMinimumItemHeight},     // small font: the least height
      {false, 20, 0, 20 + G::kItemInnerPadding},  // large font
      {false, 14, 32, 32 + G::kItemInnerPadding}, // tall image
  };
  for (const Case& c : cases) EXPECT_EQ(G::rowHeight(c.separator, c.text, c.image), c.expected);
}

TEST(CMMenuGeometry, WidthFromWidestTitleKeyAndImageWithMinimum) {
  const int base = G::kStateColumnWidth + G::kRightMargin;
  EXPECT_EQ(G::menuWidth(100, 0, 0, 0), base + 100);
  EXPECT_EQ(G::menuWidth(100, 40, 0, 0), base + 100 + G::kKeyEquivalentGap + 40);
  EXPECT_EQ(G::menuWidth(100, 0, 16, 0), base + 100 + 16 + G::kImageGap);
  EXPECT_EQ(G::menuWidth(100, 0, 0, 300), 300);     // a button's width wins
  EXPECT_EQ(G::menuWidth(100, 0, 0, 150.2), 151);   // rounded up
  EXPECT_EQ(G::menuWidth(100, 0, 0, -5), base + 100);
  EXPECT_EQ(G::menuWidth(0, 0, 0, 0), base);
}

TEST(CMMenuGeometry, RowsStackBelowThePaddingAndHitTest) {
  const std::vector<int> heights{22, 9, 22};
  const auto rows = G::rowRects(heights, 120);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], QRect(0, G::kVerticalPadding, 120, 22));
  EXPECT_EQ(rows[1], QRect(0, G::kVerticalPadding + 22, 120, 9));
  EXPECT_EQ(rows[2], QRect(0, G::kVerticalPadding + 31, 120, 22));
  EXPECT_EQ(G::menuHeight(heights), 53 + 2 * G::kVerticalPadding);
  EXPECT_EQ(G::menuHeight({}), 2 * G::kVerticalPadding);

  EXPECT_EQ(G::rowAtPoint(rows, QPoint(5, 0)), -1);                        // top padding
  EXPECT_EQ(G::rowAtPoint(rows, QPoint(5, G::kVerticalPadding)), 0);
  EXPECT_EQ(G::rowAtPoint(rows, QPoint(5, G::kVerticalPadding + 21)), 0);
  EXPECT_EQ(G::rowAtPoint(rows, QPoint(5, G::kVerticalPadding + 22)), 1);
  EXPECT_EQ(G::rowAtPoint(rows, QPoint(119, G::kVerticalPadding + 40)), 2);
  EXPECT_EQ(G::rowAtPoint(rows, QPoint(120, G::kVerticalPadding + 40)), -1);  // right of the menu
}

TEST(CMMenuGeometry, KeyboardSkipsRowsThatCannotBeChosenAndWraps) {
  const std::vector<bool> rows{true, false, true, false};
  struct Case {
    int current, direction, expected;
  };
  const Case cases[] = {
      {-1, +1, 0}, {-1, -1, 2}, {0, +1, 2}, {2, +1, 0}, {2, -1, 0}, {0, -1, 2}, {7, +1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(G::nextSelectableRow(rows, c.current, c.direction), c.expected) << c.current << "/" << c.direction;
  EXPECT_EQ(G::nextSelectableRow({false, false}, -1, 1), -1);
  EXPECT_EQ(G::nextSelectableRow({}, -1, 1), -1);
  EXPECT_EQ(G::nextSelectableRow({true}, 0, 1), 0);
}

TEST(CMMenuGeometry, MenuPlacementStaysOnScreen) {
  const QRect screen(0, 0, 800, 600);
  const QSize size(200, 100);
  struct Case {
    const char* name;
    QPoint anchor;
    int flip;
    QPoint expected;
  };
  const Case cases[] = {
      {"fits", {100, 100}, 0, {100, 100}},
      {"right edge: shifted left", {700, 100}, 0, {600, 100}},
      {"bottom edge: opens upward", {100, 550}, 0, {100, 450}},
      {"bottom edge under a button: above the button", {100, 550}, 24, {100, 426}},
      {"left of the screen", {-30, 100}, 0, {0, 100}},
      {"above the screen", {100, -40}, 0, {100, 0}},
      {"bottom right corner", {790, 590}, 0, {600, 490}},
  };
  for (const Case& c : cases) EXPECT_EQ(G::placeMenu(c.anchor, size, screen, c.flip), c.expected) << c.name;

  // A screen whose origin is not zero (a second monitor).
  EXPECT_EQ(G::placeMenu({1900, 100}, size, QRect(800, 0, 1200, 900)), QPoint(1800, 100));
  // Taller than the screen: the top stays visible.
  EXPECT_EQ(G::placeMenu({100, 300}, QSize(200, 900), screen), QPoint(100, 0));
  // Upward would not fit either: the side with more room wins, then clamped.
  EXPECT_EQ(G::placeMenu({100, 500}, QSize(200, 550), screen), QPoint(100, 0));
  EXPECT_EQ(G::placeMenu({100, 60}, QSize(200, 550), screen), QPoint(100, 50));
}

TEST(CMMenuGeometry, SubmenuOpensBesideItsRow) {
  const QRect screen(0, 0, 800, 600);
  const QRect parent(100, 100, 150, 200);
  const QRect row(100, 140, 150, 22);
  const QSize size(120, 80);
  EXPECT_EQ(G::placeSubmenu(row, parent, size, screen), QPoint(250, 140 - G::kVerticalPadding));
  // No room at the right: it opens at the left of the parent.
  const QRect rightParent(600, 100, 150, 200);
  EXPECT_EQ(G::placeSubmenu(QRect(600, 140, 150, 22), rightParent, size, screen),
            QPoint(480, 140 - G::kVerticalPadding));
  // Near the bottom: lifted to stay on screen.
  EXPECT_EQ(G::placeSubmenu(QRect(100, 570, 150, 22), parent, size, screen), QPoint(250, 520));
  // Room on neither side: kept within the screen.
  EXPECT_EQ(G::placeSubmenu(row, QRect(0, 100, 780, 200), QSize(120, 80), QRect(0, 0, 800, 600)),
            QPoint(680, 140 - G::kVerticalPadding));
}
