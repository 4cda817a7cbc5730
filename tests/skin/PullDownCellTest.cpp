// The pull-down cell: built-in icon styles, state precedence, title colours,
// component rectangles and what it paints.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "MGPullDownButtonCell.h"
#include "PullDownTestAtlas.h"

namespace {

using State = MGPullDownButtonCell::State;

// registerAtlas() writes the test slices under this name and setUpTestCell() points the cell at
// it, so both have to use the same constant for the cell to find its slices.
const QString kAtlas = QStringLiteral("PullDownCellTest");

// Each state has its own background, arrow and icon colour, so one sampled pixel tells which
// state's slice was painted. The colours must stay further apart than the tolerance of
// pulltest::near(), 6 per channel by default; the icon greys, the closest ones, are 40 apart.
const QColor kBgNormal(200, 0, 0), kBgHover(0, 200, 0), kBgDown(0, 0, 200),
    kBgDisabled(200, 200, 0);
const QColor kArrowNormal(255, 0, 255), kArrowHover(0, 255, 255), kArrowDown(255, 128, 0),
    kArrowDisabled(128, 0, 255);
const QColor kIconNormal(20, 20, 20), kIconHover(60, 60, 60), kIconDown(100, 100, 100),
    kIconDisabled(140, 140, 140);
const QColor kFrameBorder(0, 0, 0), kFrameInside(250, 250, 250);

// The local static makes the registration run once per process, however many tests call this.
// Every test that needs slice sizes or pixels calls it first, so the tests work in any order or
// alone. A failed registration is remembered too and is reported again by each later caller.
void registerAtlas() {
  static const bool ok =
      pulltest::registerSolidAtlas(kAtlas, {
                                               {"bg-normal", {30, 20}, kBgNormal},
                                               {"bg-hover", {30, 20}, kBgHover},
                                               {"bg-down", {30, 20}, kBgDown},
                                               {"bg-disabled", {30, 20}, kBgDisabled},
                                               {"bg-framed", {30, 20}, kFrameInside, kFrameBorder},
                                               {"arrow-normal", {8, 6}, kArrowNormal},
                                               {"arrow-hover", {8, 6}, kArrowHover},
                                               {"arrow-down", {8, 6}, kArrowDown},
                                               {"arrow-disabled", {8, 6}, kArrowDisabled},
                                               {"icon-normal", {10, 10}, kIconNormal},
                                               {"icon-hover", {10, 10}, kIconHover},
                                               {"icon-down", {10, 10}, kIconDown},
                                               {"icon-disabled", {10, 10}, kIconDisabled},
                                           });
  // A fatal assertion leaves only the function it stands in: the failure is recorded, but the
  // calling test goes on after this helper returns.
  ASSERT_TRUE(ok);
}

// A cell of icon style 0 over the test atlas.
void setUpTestCell(MGPullDownButtonCell& cell) {
  // Style 0 answers the stored names and draw mode, which is what lets the setters below take
  // effect. Under style 4, for example, the background and arrow names set here would be hidden by
  // built-in ones.
  cell.setIconStyle(0);
  cell.setDrawMode(2);
  cell.setImageName(kAtlas);
  cell.setNormalBGImageSliceName("bg-normal");
  cell.setHoveredBGImageSliceName("bg-hover");
  cell.setHighlightBGImageSliceName("bg-down");
  cell.setDisabledBGImageSliceName("bg-disabled");
  cell.setNormalArrowSliceName("arrow-normal");
  cell.setHoveredArrowSliceName("arrow-hover");
  cell.setHighlightArrowSliceName("arrow-down");
  cell.setDisabledArrowSliceName("arrow-disabled");
  cell.setNormalIconSliceName("icon-normal");
  cell.setHoveredIconSliceName("icon-hover");
  cell.setHighlightIconSliceName("icon-down");
  cell.setDisabledIconSliceName("icon-disabled");
  // The three title colours differ per state; there is none for hovered, which shares the normal
  // one.
  cell.setTitleColor(QColor(0, 0, 0));
  cell.setHighlightTitleColor(QColor(9, 139, 255));
  cell.setDisabledTitleColor(QColor(128, 128, 128));
}

// Paints the whole cell at the origin of an opaque white image. The white ground matters: it gives
// translucent painting a known result, which blendOverWhite() predicts, and it marks pixels that
// nothing was drawn on.
QImage paintCell(const MGPullDownButtonCell& cell, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  cell.drawWithFrame(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

// The opaque colour that results from painting c over white at the given opacity. For kBgDisabled
// (200, 200, 0) at 0.5, red is 200 * 0.5 + 255 * 0.5 = 227.5, rounded to 228, and blue is 127.5,
// rounded to 128, giving (228, 228, 128).
QColor blendOverWhite(const QColor& c, qreal alpha) {
  auto mix = [alpha](int v) { return int(std::lround(v * alpha + 255 * (1 - alpha))); };
  return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// The same mix over any opaque colour, for a second layer on top of the first. kArrowDisabled
// (128, 0, 255) at 0.5 over (228, 228, 128) gives (178, 114, 192). The alpha channels of both
// arguments are ignored.
QColor blend(const QColor& top, const QColor& under, qreal alpha) {
  auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
  return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                mix(top.blue(), under.blue()));
}

}  // namespace

// GoogleTest finds PrintTo() by argument-dependent lookup, so it has to be in the namespace of
// QRectF. These macros open that namespace when Qt is built with one and expand to nothing
// otherwise. With it, a failed rectangle comparison prints x, y, width and height.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

TEST(PullDownCellTest, NewCellShowsIconStyleFourOfTheMainAtlas) {
  // No setter runs before the first group of checks, so they see only what a fresh cell holds and
  // what its default style answers.
  MGPullDownButtonCell cell;
  EXPECT_EQ(cell.iconStyle(), 4);
  EXPECT_TRUE(cell.showArrow());
  EXPECT_FALSE(cell.isIconOnly());
  EXPECT_EQ(cell.imageName(), "MainSlice");
  EXPECT_EQ(cell.drawMode(), 2);  // nine parts, whatever is stored
  EXPECT_EQ(cell.normalBGImageSliceName(), "Slice-picture-613_");
  EXPECT_EQ(cell.highlightBGImageSliceName(), "Slice-picture-615_");
  EXPECT_EQ(cell.normalArrowSliceName(), "Slice-picture-296_");
  EXPECT_EQ(cell.highlightArrowSliceName(), "Slice-PullDownArrow02");
  EXPECT_EQ(cell.disabledArrowSliceName(), "Slice-PullDownArrow03");
  EXPECT_EQ(cell.titleColor(), QColor(52, 49, 58));
  EXPECT_EQ(cell.highlightTitleColor(), QColor(52, 49, 58));
  EXPECT_EQ(cell.disabledTitleColor(), QColor(52, 49, 58));

  // The stored draw mode of a new cell is 1: it shows once the style no
  // longer overrides it.
  cell.setIconStyle(0);
  EXPECT_EQ(cell.drawMode(), 1);
  EXPECT_EQ(cell.imageName(), QString());
  // The colour (52, 49, 58) seen above belongs to style 4 and was never copied into the stored
  // field, so leaving the style uncovers an unset, invalid colour.
  EXPECT_FALSE(cell.titleColor().isValid());
}

// Every field is first filled with a unique marker, then read back under each style. A getter that
// answers a marker reads storage; any other answer is built in. Two cases are easy to miss: style
// 4 answers the stored normal icon for the hovered one as well, and style 9, which has no built-in
// names, behaves like style 0.
TEST(PullDownCellTest, IconStylesAnswerBuiltInNamesOrTheStoredOnes) {
  struct Row {
    qint64 style;
    const char* image;
    const char* normalIcon;
    const char* hoveredIcon;
    const char* highlightIcon;
    const char* normalBG;
    const char* hoveredBG;
    const char* highlightBG;
    const char* disabledBG;
    const char* normalArrow;
    const char* highlightArrow;
    const char* disabledArrow;
    // Each cell stores 7, a value that no style answers by itself, so 7 here means the stored mode
    // and 2 means that the style overrides it, as styles 4 and 5 do.
    qint64 drawMode;
  };
  // "s:" marks the stored value of that field.
  const Row rows[] = {
      {1, "DeviceSlice", "device-186_", "s:hi", "device-186189_", "s:nb", "s:hb", "s:gb", "s:db",
       "s:na", "s:ga", "s:da", 7},
      {2, "DeviceSlice", "device-186184_", "s:hi", "device-186190_", "s:nb", "s:hb", "s:gb", "s:db",
       "s:na", "s:ga", "s:da", 7},
      {3, "DeviceSlice", "device-186185_", "s:hi", "device-186191_", "s:nb", "s:hb", "s:gb", "s:db",
       "s:na", "s:ga", "s:da", 7},
      {4, "MainSlice", "s:ni", "s:ni", "s:gi", "Slice-picture-613_", "Slice-picture-613_",
       "Slice-picture-615_", "Slice-picture-613_", "Slice-picture-296_", "Slice-PullDownArrow02",
       "Slice-PullDownArrow03", 2},
      {5, "s:img", "s:ni", "s:hi", "s:gi", "Screen-Recorder-152_", "PullDownBtn_Hover",
       "PullDownBtn_Hover", "s:db", "Screen-Recorder-154_", "Screen-Recorder-154_", "s:da", 2},
      {0, "s:img", "s:ni", "s:hi", "s:gi", "s:nb", "s:hb", "s:gb", "s:db", "s:na", "s:ga", "s:da",
       7},
      {9, "s:img", "s:ni", "s:hi", "s:gi", "s:nb", "s:hb", "s:gb", "s:db", "s:na", "s:ga", "s:da",
       7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    MGPullDownButtonCell cell;
    // The style is set before the names, so the built-in answers have to hold even against names
    // stored afterwards.
    cell.setIconStyleLink(r.style);
    cell.setDrawMode(7);
    cell.setImageName("s:img");
    cell.setNormalIconSliceName("s:ni");
    cell.setHoveredIconSliceName("s:hi");
    cell.setHighlightIconSliceName("s:gi");
    cell.setDisabledIconSliceName("s:di");
    cell.setNormalBGImageSliceName("s:nb");
    cell.setHoveredBGImageSliceName("s:hb");
    cell.setHighlightBGImageSliceName("s:gb");
    cell.setDisabledBGImageSliceName("s:db");
    cell.setNormalArrowSliceName("s:na");
    cell.setHoveredArrowSliceName("s:ha");
    cell.setHighlightArrowSliceName("s:ga");
    cell.setDisabledArrowSliceName("s:da");
    cell.setTitleColor(QColor(1, 2, 3));
    EXPECT_EQ(cell.imageName(), r.image);
    EXPECT_EQ(cell.normalIconSliceName(), r.normalIcon);
    EXPECT_EQ(cell.hoveredIconSliceName(), r.hoveredIcon);
    EXPECT_EQ(cell.highlightIconSliceName(), r.highlightIcon);
    // The disabled icon has no column in the table because every style listed answers the stored
    // one.
    EXPECT_EQ(cell.disabledIconSliceName(), "s:di");
    EXPECT_EQ(cell.normalBGImageSliceName(), r.normalBG);
    EXPECT_EQ(cell.hoveredBGImageSliceName(), r.hoveredBG);
    EXPECT_EQ(cell.highlightBGImageSliceName(), r.highlightBG);
    EXPECT_EQ(cell.disabledBGImageSliceName(), r.disabledBG);
    EXPECT_EQ(cell.normalArrowSliceName(), r.normalArrow);
    // Normal and hovered arrows are built in together; a stored hovered
    // arrow shows only where the style keeps stored names.
    EXPECT_EQ(cell.hoveredArrowSliceName(),
              QString(r.normalArrow) == "s:na" ? QString("s:ha") : QString(r.normalArrow));
    EXPECT_EQ(cell.highlightArrowSliceName(), r.highlightArrow);
    EXPECT_EQ(cell.disabledArrowSliceName(), r.disabledArrow);
    EXPECT_EQ(cell.drawMode(), r.drawMode);
    // Of these styles only 4 brings its own title colour.
    EXPECT_EQ(cell.titleColor(), r.style == 4 ? QColor(52, 49, 58) : QColor(1, 2, 3));
  }
}

// Covers all eight combinations of the three flags. Disabled wins over everything and pressed wins
// over hovered: enabled, highlighted and hovered together give Pressed, and the same flags without
// enabled give Disabled.
TEST(PullDownCellTest, StateIsDisabledThenPressedThenHoveredThenNormal) {
  struct Row {
    bool enabled, highlighted, hovered;
    State state;
    const char* name;
    // Hovered rows expect the normal colour, since titleColorFor() takes no hovered one.
    QColor title;
  };
  const QColor normal(1, 1, 1), pressed(2, 2, 2), disabled(3, 3, 3);
  const Row rows[] = {
      {true, false, false, State::Normal, "n", normal},
      {true, false, true, State::Hovered, "h", normal},
      {true, true, false, State::Pressed, "p", pressed},
      {true, true, true, State::Pressed, "p", pressed},
      {false, false, false, State::Disabled, "d", disabled},
      {false, false, true, State::Disabled, "d", disabled},
      {false, true, false, State::Disabled, "d", disabled},
      {false, true, true, State::Disabled, "d", disabled},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.enabled << r.highlighted << r.hovered);
    const State s = MGPullDownButtonCell::stateFor(r.enabled, r.highlighted, r.hovered);
    EXPECT_EQ(s, r.state);
    EXPECT_EQ(MGPullDownButtonCell::nameForState(s, "n", "h", "p", "d"), r.name);
    EXPECT_EQ(MGPullDownButtonCell::titleColorFor(s, normal, pressed, disabled), r.title);

    // The same flags now go through the cell's setters, to check that state() agrees with the
    // static stateFor(). Nothing is painted, so this test does not need the atlas.
    MGPullDownButtonCell cell;
    setUpTestCell(cell);
    cell.setEnabled(r.enabled);
    cell.setHighlighted(r.highlighted);
    cell.setHovered(r.hovered);
    EXPECT_EQ(cell.state(), r.state);
  }
  // No colour for the state: white.
  EXPECT_EQ(MGPullDownButtonCell::titleColorFor(State::Pressed, normal, QColor(), disabled),
            QColor(255, 255, 255));
  // A hovered title takes the normal colour, so it is the missing normal colour that leads to
  // white here, even though the other two are valid.
  EXPECT_EQ(MGPullDownButtonCell::titleColorFor(State::Hovered, QColor(), pressed, disabled),
            QColor(255, 255, 255));
}

// Checks the layout arithmetic with given sizes, without slices. In the 120 x 24 frame the icon
// starts at x = 8 and is centred down: (24 - 10) / 2 = 7. The arrow ends 5 before the right edge:
// 120 - 5 - 8 = 107. The title starts 2 after the icon, at 8 + 10 + 2 = 20, and is 107 - 18 - 4 =
// 85 wide. With an empty icon size it starts at 10 instead. Component numbers other than 0, 1 and
// 2 give an empty rectangle.
TEST(PullDownCellTest, ComponentRectangles) {
  struct Row {
    QRectF frame;
    QSizeF icon, arrow;
    bool showArrow;
    int component;
    QRectF expected;
  };
  const QRectF f(0, 0, 120, 24);
  const Row rows[] = {
      {f, {10, 10}, {8, 6}, true, 0, {8, 7, 10, 10}},
      {f, {10, 10}, {8, 6}, true, 1, {107, 9, 8, 6}},
      {f, {10, 10}, {8, 6}, true, 2, {20, 0, 107 - 18 - 4, 24}},
      {f, {}, {8, 6}, true, 0, {8, 12, 0, 0}},
      {f, {}, {8, 6}, true, 2, {10, 0, 107 - 8 - 4, 24}},
      // Arrow hidden: it lies just outside the cell and the title runs on
      // to the same distance before the right edge.
      {f, {10, 10}, {8, 6}, false, 1, {120, 9, 8, 6}},
      {f, {10, 10}, {8, 6}, false, 2, {20, 0, 120 - 18 - 4, 24}},
      {QRectF(30, 5, 100, 30), {16, 12}, {9, 5}, true, 1, {100 - 5 - 9, 12.5, 9, 5}},
      {QRectF(30, 5, 100, 30), {16, 12}, {9, 5}, false, 1, {130, 12.5, 9, 5}},
      {f, {10, 10}, {8, 6}, true, 3, {}},
      {f, {10, 10}, {8, 6}, true, -1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.component << " showArrow " << r.showArrow);
    EXPECT_EQ(
        MGPullDownButtonCell::componentFrame(r.component, r.frame, r.icon, r.arrow, r.showArrow),
        r.expected);
  }
  // Two points of room on each side of the title.
  EXPECT_EQ(MGPullDownButtonCell::componentFrame(2, f, {10, 10}, {8, 6}, true).right(), 107 - 2);
  // QRectF::right() is x plus width, without the one-less rule of QRect: 20 + 98 = 118.
  EXPECT_EQ(MGPullDownButtonCell::componentFrame(2, f, {10, 10}, {8, 6}, false).right(), 120 - 2);
}

// Here the sizes come from the slices of the cell's current state, so the atlas must be registered
// first. The results match the table above for a 10 x 10 icon and an 8 x 6 arrow.
TEST(PullDownCellTest, ComponentRectanglesUseTheCurrentSlices) {
  registerAtlas();
  MGPullDownButtonCell cell;
  setUpTestCell(cell);
  const QRectF f(0, 0, 120, 24);
  EXPECT_EQ(cell.frameForComponents(0, f), QRectF(8, 7, 10, 10));
  EXPECT_EQ(cell.frameForComponents(1, f), QRectF(107, 9, 8, 6));
  EXPECT_EQ(cell.frameForComponents(2, f), QRectF(20, 0, 85, 24));
  // A state without an icon slice: the icon takes no room.
  cell.setEnabled(false);
  // The disabled arrow slice is also 8 x 6, so only the icon changes the layout: the title's left
  // edge moves from 20 to 10 and its width grows from 85 to 95.
  cell.setDisabledIconSliceName(QString());
  EXPECT_TRUE(cell.currentIconImage().isNull());
  EXPECT_EQ(cell.frameForComponents(2, f), QRectF(10, 0, 95, 24));
}

TEST(PullDownCellTest, PaintsTheSlicesOfEachState) {
  registerAtlas();
  struct Row {
    bool enabled, highlighted, hovered;
    QColor bg, arrow, icon;
  };
  // There is no disabled row because that state is painted at half opacity and needs blended
  // colours; the next test covers it. The last row sets both flags, so the pressed slices must win
  // over the hovered ones.
  const Row rows[] = {
      {true, false, false, kBgNormal, kArrowNormal, kIconNormal},
      {true, false, true, kBgHover, kArrowHover, kIconHover},
      {true, true, true, kBgDown, kArrowDown, kIconDown},
  };
  const QSize size(120, 24);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.highlighted << r.hovered);
    MGPullDownButtonCell cell;
    setUpTestCell(cell);
    cell.setEnabled(r.enabled);
    cell.setHighlighted(r.highlighted);
    cell.setHovered(r.hovered);
    const QImage img = paintCell(cell, size);
    // The sample points follow from the layout: (60, 2) and (2, 21) lie clear of icon and arrow,
    // (110, 11) is inside the arrow at 107..115 by 9..15, and (12, 11) is inside the icon at 8..18
    // by 7..17. A change to the layout or slice sizes means choosing them again.
    EXPECT_TRUE(pulltest::near(img.pixelColor(60, 2), r.bg))
        << img.pixelColor(60, 2).name().toStdString();
    EXPECT_TRUE(pulltest::near(img.pixelColor(2, 21), r.bg));
    EXPECT_TRUE(pulltest::near(img.pixelColor(110, 11), r.arrow));
    EXPECT_TRUE(pulltest::near(img.pixelColor(12, 11), r.icon));
  }
}

TEST(PullDownCellTest, DisabledCellPaintsAtHalfOpacityWithTheDisabledTitleColour) {
  registerAtlas();
  MGPullDownButtonCell cell;
  setUpTestCell(cell);
  cell.setTitle("WWWWWWWW");
  // Large bold letters have strokes wide enough to contain fully covered pixels. Thin text could
  // consist of antialiased edges only, and the exact ink colour searched for below would not
  // occur.
  QFont font = cell.font();
  font.setPixelSize(16);
  font.setBold(true);
  cell.setFont(font);
  cell.setEnabled(false);
  // Hovered and highlighted are set as well, to show that they change neither the colours nor the
  // opacity of a disabled cell.
  cell.setHovered(true);
  cell.setHighlighted(true);
  EXPECT_EQ(cell.currentTitleColor(), QColor(128, 128, 128));
  const QImage img = paintCell(cell, QSize(120, 24));
  EXPECT_TRUE(pulltest::near(img.pixelColor(60, 2), blendOverWhite(kBgDisabled, 0.5)))
      << img.pixelColor(60, 2).name().toStdString();
  // Arrow, icon and title at half opacity over the half-opaque background.
  const QColor bg = blendOverWhite(kBgDisabled, 0.5);
  EXPECT_TRUE(pulltest::near(img.pixelColor(110, 11), blend(kArrowDisabled, bg, 0.5)));
  EXPECT_TRUE(pulltest::near(img.pixelColor(12, 11), blend(kIconDisabled, bg, 0.5)));
  // Half of (128, 128, 128) over the (228, 228, 128) background is (178, 178, 128). A title drawn
  // at full opacity would stay at 128 in red and green, far outside the tolerance of 3 used below.
  const QColor ink = blend(QColor(128, 128, 128), bg, 0.5);
  bool foundInk = false;
  // Columns 20 to 104 are the title's rectangle. One matching pixel is enough, and both loop
  // conditions stop the search there.
  for (int x = 20; x < 105 && !foundInk; ++x)
    for (int y = 0; y < 24 && !foundInk; ++y)
      foundInk = pulltest::near(img.pixelColor(x, y), ink, 3);
  EXPECT_TRUE(foundInk);
}

TEST(PullDownCellTest, TitleIsDrawnInTheStateColourBetweenIconAndArrow) {
  registerAtlas();
  MGPullDownButtonCell cell;
  setUpTestCell(cell);
  // Only the normal and pressed backgrounds are cleared because the loop below uses just these two
  // states.
  cell.setNormalBGImageSliceName(QString());  // no background: title on white
  cell.setHighlightBGImageSliceName(QString());
  QFont font = cell.font();
  font.setPixelSize(16);
  font.setBold(true);
  cell.setFont(font);
  cell.setTitle("A very long title that cannot fit into the cell at all");
  for (bool pressed : {false, true}) {
    cell.setHighlighted(pressed);
    const QColor expected = pressed ? QColor(9, 139, 255) : QColor(0, 0, 0);
    const QImage img = paintCell(cell, QSize(120, 24));
    int inkInside = 0, inkOutside = 0;
    for (int x = 0; x < 120; ++x) {
      for (int y = 0; y < 24; ++y) {
        // The narrow tolerance counts only solid ink. It also keeps the normal icon, (20, 20, 20),
        // from being taken for the black title and counted as ink outside the title's rectangle.
        if (!pulltest::near(img.pixelColor(x, y), expected, 2)) continue;
        if (x >= 20 && x < 105)
          ++inkInside;
        else
          ++inkOutside;
      }
    }
    EXPECT_GT(inkInside, 10) << pressed;
    EXPECT_EQ(inkOutside, 0) << pressed;  // truncated at the tail, not drawn over the arrow
  }
  // Icon only: no title at all.
  cell.setHighlighted(false);
  // The long title is still set, so its area can stay blank only because of this flag. The
  // comparison with white is exact, which also rules out faint antialiased traces.
  cell.setIconOnly(true);
  const QImage img = paintCell(cell, QSize(120, 24));
  for (int x = 20; x < 105; ++x)
    for (int y = 0; y < 24; ++y)
      ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(PullDownCellTest, DrawModeChoosesWholeThreePartOrNinePartBackground) {
  registerAtlas();
  // The framed slice (30 x 20, 3-pixel border) over a 120 x 40 frame:
  // whole slice scales the border 4x across and 2x down; three parts keep
  // the 10-point end caps but stretch the border down; nine parts keep the
  // border at 3 pixels all round.
  struct Row {
    qint64 mode;
    bool borderAt6x4, borderAt9x20;
  };
  // Whole slice: the border becomes 12 wide and 6 high, so (6, 4) and (9, 20) both fall on it.
  // Three parts: it is 6 high but still 3 wide, so only (6, 4) does. Nine parts: it is 3 on each
  // side and both points lie inside. The -3 row shows that an out-of-range mode draws as nine
  // parts.
  const Row rows[] = {{0, true, true}, {1, true, false}, {2, false, false}, {-3, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    MGPullDownButtonCell cell;
    setUpTestCell(cell);
    cell.setDrawMode(r.mode);
    QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    // The background is drawn directly rather than through drawWithFrame(), so no icon, arrow or
    // title can cover the sampled points.
    cell.drawBackgroundWithSliceName(&p, "bg-framed", kAtlas, QRectF(0, 0, 120, 40));
    // Ending the painter finishes the drawing before the image is read; the painter itself lives
    // on until the end of the loop body.
    p.end();
    EXPECT_TRUE(pulltest::near(img.pixelColor(6, 4), r.borderAt6x4 ? kFrameBorder : kFrameInside));
    EXPECT_TRUE(
        pulltest::near(img.pixelColor(9, 20), r.borderAt9x20 ? kFrameBorder : kFrameInside));
    EXPECT_TRUE(pulltest::near(img.pixelColor(60, 20), kFrameInside));
  }
  // An empty or unknown background name draws nothing.
  MGPullDownButtonCell cell;
  setUpTestCell(cell);
  // A null string, an empty one and a name the atlas lacks must all leave the white image
  // untouched.
  for (const QString& name : {QString(), QString(""), QString("no-such-slice")}) {
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    cell.drawBackgroundWithSliceName(&p, name, kAtlas, QRectF(0, 0, 40, 20));
    p.end();
    EXPECT_EQ(img.pixelColor(20, 10), QColor(Qt::white));
  }
}
