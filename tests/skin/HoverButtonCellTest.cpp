/*
 * Checks how a hover button's cell turns its enabled, over and down flags into a slice name, title
 * colour, state and icon, and how it places title, icon and badge. The state tests set flags and
 * names, then compare the answers as plain values, so no window is shown. currentLook() hands its
 * choice back as a value, while currentSliceNameWithSetTextColor() also writes the colour into the
 * title, which makes the order of calls matter there. The layout tests feed rectangles and sizes
 * to static functions and compare numbers. The last two tests go through MGHoverButton, which
 * loads presets by type and passes settings on to its cell.
 */
#include "MGHoverButton.h"
#include "MGHoverButtonCell.h"
#include "MGHoverButtonCellEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The four colours differ from each other and from black, the fallback, so an exact comparison
// shows which setter's colour came back.
const QColor kOver(1, 1, 1), kDownC(2, 2, 2), kNormalC(3, 3, 3), kDisabledC(4, 4, 4);

void nameSlices(MGHoverButtonCell& cell) {
  cell.setNormalSliceName(QStringLiteral("N"));
  cell.setHoverSliceName(QStringLiteral("H"));
  cell.setDownSliceName(QStringLiteral("D"));
  cell.setDisableSliceName(QStringLiteral("X"));
}

// The flags are the input and the last three fields the expected look. With coloursSet false none
// of the four colour setters is called, which brings out the fallbacks.
struct LookCase {
  bool enabled, over, down;
  bool coloursSet;
  const char* slice;
  QColor colour;  // invalid: the title keeps its colour
  SkinCellState state;
};

// Disabled is decided first, then over, then down, then normal. Over and down together give "H"
// while enabled and "X" once disabled.
TEST(HoverButtonCell, StateDecidesSliceAndTitleColour) {
  const QColor black(0, 0, 0);
  const std::vector<LookCase> cases = {
      {true, false, false, true, "N", kNormalC, SkinCellState::Normal},
      {true, true, false, true, "H", kOver, SkinCellState::Hover},
      {true, false, true, true, "D", kDownC, SkinCellState::Down},
      // Pointer over wins over pressed.
      {true, true, true, true, "H", kOver, SkinCellState::Hover},
      {false, false, false, true, "X", kDisabledC, SkinCellState::Disabled},
      {false, true, true, true, "X", kDisabledC, SkinCellState::Disabled},
      // Without colours: over and down fall back to the normal colour (the
      // control text colour when none), normal keeps the title's colour.
      {true, true, false, false, "H", black, SkinCellState::Hover},
      {true, false, true, false, "D", black, SkinCellState::Down},
      {true, false, false, false, "N", QColor(), SkinCellState::Normal},
      {false, false, false, false, "X", black, SkinCellState::Disabled},
  };
  for (const LookCase& c : cases) {
    // A fresh cell for each row, because a title colour written for one state can outlive it and
    // would leak into the next row.
    MGHoverButtonCell cell;
    nameSlices(cell);
    cell.setEnabled(c.enabled);
    cell.setMouseOver(c.over);
    cell.setMouseDown(c.down);
    if (c.coloursSet) {
      cell.setOverTextColor(kOver);
      cell.setDownTextColor(kDownC);
      cell.setNormalColor(kNormalC);
      cell.setDisableColor(kDisabledC);
    }
    const MGHoverButtonCell::Look look = cell.currentLook();
    SCOPED_TRACE(::testing::Message() << c.enabled << c.over << c.down << c.coloursSet);
    EXPECT_EQ(look.sliceName, QString::fromLatin1(c.slice));
    EXPECT_EQ(look.titleColor, c.colour);
    EXPECT_EQ(look.state, c.state);
  }
}

// Name and colour fall back separately: a cell can have its own disabled slice and still borrow
// the normal colour. With no normal colour either, the colour ends at black, as the last row of
// the table above shows.
TEST(HoverButtonCell, DisabledFallsBackToNormalSliceAndColour) {
  MGHoverButtonCell cell;
  cell.setNormalSliceName(QStringLiteral("N"));
  cell.setEnabled(false);
  cell.setNormalColor(kNormalC);
  EXPECT_EQ(cell.currentLook().sliceName, QStringLiteral("N"));      // nil disabled name
  EXPECT_EQ(cell.currentLook().titleColor, kNormalC);                 // no disabled colour
  cell.setDisableSliceName(QStringLiteral(""));
  EXPECT_EQ(cell.currentLook().sliceName, QStringLiteral("N"));      // empty disabled name
}

TEST(HoverButtonCell, ColourChangeStaysInTheTitle) {
  MGHoverButtonCell cell;
  nameSlices(cell);
  cell.setOverTextColor(kOver);
  cell.setMouseOver(true);
  // This call is what writes the over colour into the title, so titleColor() is read after it.
  EXPECT_EQ(cell.currentSliceNameWithSetTextColor(), QStringLiteral("H"));
  EXPECT_EQ(cell.titleColor(), kOver);
  // Back to normal without a normal colour: the title keeps the over colour.
  cell.setMouseOver(false);
  EXPECT_EQ(cell.currentSliceNameWithSetTextColor(), QStringLiteral("N"));
  EXPECT_EQ(cell.titleColor(), kOver);
  cell.setNormalColor(kNormalC);
  // Called for its effect on the title's colour; the name it returns is not needed here.
  cell.currentSliceNameWithSetTextColor();
  EXPECT_EQ(cell.titleColor(), kNormalC);
}

// hoverSet and downSet say whether the hover and pressed icon names are given at all. A name left
// out makes the cell move on to the next choice.
struct IconCase {
  bool enabled, over, down;
  bool hoverSet, downSet;
  const char* plain;  // the plain cell's answer
  const char* ex;     // the Ex cell's answer (disabled icon "IX" set)
};

// Pressed is tried first, then hover, then the normal icon, and a state without its own icon is
// passed over. Pressed and over without a pressed icon gives "IH"; over without a hover icon gives
// "I", even though a pressed icon is set. When disabled, the plain cell answers with the normal
// icon and the Ex cell with "IX".
TEST(HoverButtonCell, IconByStatePressedBeforeHover) {
  const std::vector<IconCase> cases = {
      {true, false, false, true, true, "I", "I"},
      {true, true, false, true, true, "IH", "IH"},
      {true, false, true, true, true, "ID", "ID"},
      {true, true, true, true, true, "ID", "ID"},  // the reverse of the background order
      {true, true, true, true, false, "IH", "IH"},
      {true, true, false, false, true, "I", "I"},
      {false, true, true, true, true, "I", "IX"},
  };
  for (const IconCase& c : cases) {
    MGHoverButtonCell plain;
    MGHoverButtonCellEx ex;
    // The cast gives both list entries the same pointer type, without which the braced list has no
    // single element type to loop over.
    for (MGHoverButtonCell* cell : {&plain, static_cast<MGHoverButtonCell*>(&ex)}) {
      cell->setIconSliceName(QStringLiteral("I"));
      if (c.hoverSet) cell->setHoverIconSliceName(QStringLiteral("IH"));
      if (c.downSet) cell->setDownIconSliceName(QStringLiteral("ID"));
      cell->setEnabled(c.enabled);
      cell->setMouseOver(c.over);
      cell->setMouseDown(c.down);
    }
    ex.setDisabledIconSliceName(QStringLiteral("IX"));
    SCOPED_TRACE(::testing::Message() << c.enabled << c.over << c.down << c.hoverSet << c.downSet);
    EXPECT_EQ(plain.curIconImageName(), QString::fromLatin1(c.plain));
    EXPECT_EQ(ex.curIconImageName(), QString::fromLatin1(c.ex));
  }
  MGHoverButtonCellEx ex;
  ex.setIconSliceName(QStringLiteral("I"));
  ex.setEnabled(false);
  EXPECT_EQ(ex.curIconImageName(), QStringLiteral("I"));  // no disabled icon: the normal one
}

// With an icon the group width is the title width plus a fixed 26, cut to a whole number, whatever
// the real icon size or gap. The group is centred and then moved 2 left: 40 + 26 = 66, (100 - 66)
// / 2 - 2 = 15. The title follows at 15 + 16 + 6 = 37, using the real icon width and gap.
TEST(HoverButtonCell, TitleLayout) {
  using L = MGHoverButtonCell;
  // 16-point icon, 40-point title, gap 6, 100-point frame at x 0.
  L::TitleLayout a = L::titleLayout(QRectF(0, 0, 100, 30), QSizeF(40, 14), true, QSizeF(16, 16), 6, QPointF());
  EXPECT_TRUE(a.hasIcon);
  EXPECT_DOUBLE_EQ(a.iconRect.x(), 15);
  EXPECT_DOUBLE_EQ(a.iconRect.y(), 7);  // ceil((30 - 16) / 2)
  EXPECT_EQ(a.iconRect.size(), QSizeF(16, 16));
  EXPECT_DOUBLE_EQ(a.titleRect.x(), 37);
  EXPECT_DOUBLE_EQ(a.titleRect.y(), 8);
  // The answer has the title's origin but the frame's full size, so it reaches past the frame: 37
  // + 100 = 137.
  EXPECT_EQ(a.answer, QRectF(37, 8, 100, 30));

  // Offsets move the icon only; fractional group positions round the icon up.
  L::TitleLayout b = L::titleLayout(QRectF(10, 4, 101, 31), QSizeF(40.5, 14), true, QSizeF(16, 15), 4,
                                    QPointF(2, -1));
  // g = 66, x0 = 10 + 17.5 - 2 = 25.5
  EXPECT_DOUBLE_EQ(b.iconRect.x(), 26 + 2);
  // The frame's y 4, the offset -1, and ceil((31 - 15) / 2) = 8 give 11.
  EXPECT_DOUBLE_EQ(b.iconRect.y(), 4 - 1 + 8);
  // The title keeps the fractional 25.5, where the icon was rounded up to 26, and the offset of 2
  // does not reach it.
  EXPECT_DOUBLE_EQ(b.titleRect.x(), 25.5 + 16 + 4);

  // No icon: centred, or drawn into the frame when wider than it.
  L::TitleLayout c = L::titleLayout(QRectF(0, 0, 100, 30), QSizeF(40, 14), false, QSizeF(), 6, QPointF());
  EXPECT_FALSE(c.intoFrame);
  // Without an icon there is no shift by 2: (100 - 40) / 2 = 30.
  EXPECT_EQ(c.titleRect.topLeft(), QPointF(30, 8));
  L::TitleLayout d = L::titleLayout(QRectF(5, 5, 50, 30), QSizeF(51, 14), false, QSizeF(), 6, QPointF());
  EXPECT_TRUE(d.intoFrame);
  EXPECT_EQ(d.titleRect, QRectF(5, 5, 50, 30));
  // An icon name without an image still reserves the allowance.
  L::TitleLayout e = L::titleLayout(QRectF(0, 0, 100, 30), QSizeF(40, 14), true, QSizeF(0, 0), 6, QPointF());
  EXPECT_DOUBLE_EQ(e.titleRect.x(), 15 + 6);
}

TEST(HoverButtonCell, TextDrawRectAndEmptyIconName) {
  MGHoverButtonCell cell;
  cell.setTitle(QStringLiteral("Title"));
  const QSizeF s = cell.titleSize();
  ASSERT_GT(s.width(), 0);
  // Once set, this rectangle replaces the frame passed to drawTitle(), both for centring and for
  // the size of the answer. The null painter means the layout is worked out with nothing to draw
  // on.
  cell.setTextDrawRect(QRectF(100, 50, 200, 40));
  QRectF r = cell.drawTitle(nullptr, QRectF(0, 0, 20, 10));
  EXPECT_DOUBLE_EQ(r.x(), 100 + (200 - s.width()) * 0.5);
  EXPECT_EQ(r.size(), QSizeF(200, 40));
  // An empty icon name lays out as with an icon; a null one as without.
  cell.setTextDrawRect(std::nullopt);
  cell.setIconSliceName(QStringLiteral(""));
  r = cell.drawTitle(nullptr, QRectF(0, 0, 200, 40));
  // This is the group's start with nothing added for an icon or a gap. A title 40 wide would give
  // (200 - 66) * 0.5 - 2 = 65.
  EXPECT_DOUBLE_EQ(r.x(), (200 - std::trunc(s.width() + 26)) * 0.5 - 2);
}

// The badge is 7 x 7 and starts 12 in from the right edge of a frame 60 wide. The flag decides
// only its height: 5 below the frame's top when true, 2 when false.
TEST(HoverButtonCell, BadgeRect) {
  EXPECT_EQ(MGHoverButtonCell::badgeRect(QRectF(0, 0, 60, 24), true), QRectF(48, 5, 7, 7));
  EXPECT_EQ(MGHoverButtonCell::badgeRect(QRectF(0, 10, 60, 24), true), QRectF(48, 15, 7, 7));
  EXPECT_EQ(MGHoverButtonCell::badgeRect(QRectF(0, 10, 60, 24), false), QRectF(48, 12, 7, 7));
}

TEST(HoverButton, DisplayTypes) {
  const QColor dark(52, 49, 58), grey(132, 132, 132), white(255, 255, 255), blue(0, 39, 87);
  struct Row {
    int type;
    const char *n, *h, *d, *x;
    QColor normal, over, down;
    int font;
  };
  const std::vector<Row> rows = {
      {1, "ButtonLowGray_Nomal", "ButtonLowGray_OnDown", "ButtonLowGray_OnDown", "ButtonLowGray_Disabled", dark,
       dark, dark, 11},
      {2, "window-212_", "window-213_", "window-213_", "window-214_", dark, dark, dark, 13},
      {3, "window-210_", "window-211_", "window-211_", "window-214_", white, white, blue, 13},
      {4, "window-190_", "window-192_", "window-192_", "window-194_", dark, dark, dark, 13},
      {5, "window-186_", "window-188_", "window-188_", "window-194_", white, white, blue, 13},
      {6, "OrangeBtn_Normal", "OrangeBtn_HoverDown", "OrangeBtn_HoverDown", "OrangeBtn_Disabled", dark, dark, dark,
       13},
  };
  for (const Row& r : rows) {
    MGHoverButton b;
    // A new button already has mode 1, so mode 0 and another atlas name are set first; otherwise
    // the checks below could pass without the display type having set anything.
    b.setDrawMode(0);
    b.setImageName(QStringLiteral("MainSlice"));
    b.setButtonDisplayType(r.type);
    SCOPED_TRACE(r.type);
    EXPECT_EQ(b.drawMode(), 1);
    EXPECT_EQ(b.imageName(), QStringLiteral("window"));
    EXPECT_EQ(b.normalSliceName(), QString::fromLatin1(r.n));
    EXPECT_EQ(b.hoverSliceName(), QString::fromLatin1(r.h));
    EXPECT_EQ(b.downSliceName(), QString::fromLatin1(r.d));
    EXPECT_EQ(b.disableSliceName(), QString::fromLatin1(r.x));
    EXPECT_EQ(b.cell()->normalColor(), r.normal);
    EXPECT_EQ(b.cell()->overTextColor(), r.over);
    EXPECT_EQ(b.cell()->downTextColor(), r.down);
    EXPECT_EQ(b.cell()->disableColor(), grey);
    EXPECT_EQ(b.font().pixelSize(), r.font);
  }
  // Any other type keeps slices and font but sets mode, atlas and colours.
  for (int type : {0, 7}) {
    // 0 and 7 lie just outside the known types 1 to 6. The font size 17 is one that no row of the
    // table uses, so finding it again proves the font was left alone.
    MGHoverButton b;
    b.setDrawMode(2);
    b.setNormalSliceName(QStringLiteral("mine"));
    QFont f = b.font();
    f.setPixelSize(17);
    b.setFont(f);
    b.setButtonDisplayType(type);
    EXPECT_EQ(b.drawMode(), 1);
    EXPECT_EQ(b.imageName(), QStringLiteral("window"));
    EXPECT_EQ(b.normalSliceName(), QStringLiteral("mine"));
    EXPECT_EQ(b.font().pixelSize(), 17);
    EXPECT_EQ(b.cell()->normalColor(), dark);
    EXPECT_EQ(b.cell()->downTextColor(), dark);
    EXPECT_EQ(b.cell()->disableColor(), grey);
  }
}

TEST(HoverButton, ForwardersAndTextColour) {
  MGHoverButton b;
  EXPECT_EQ(b.drawMode(), 1);  // a new button draws in three parts
  EXPECT_EQ(b.buttonType(), 0);
  EXPECT_FALSE(b.lockButtonState());
  b.setIconImageName(QStringLiteral("icons"));
  b.setIconOffset(QPointF(3, 4));
  b.setBgColor(QColor(5, 6, 7));
  EXPECT_EQ(b.cell()->iconImageName(), QStringLiteral("icons"));
  EXPECT_EQ(b.cell()->iconOffset(), QPointF(3, 4));
  EXPECT_EQ(b.bgColor(), QColor(5, 6, 7));

  // No title: the control text colour, whatever was set.
  b.setTextColor(QColor(200, 0, 0));
  EXPECT_EQ(b.textColor(), QColor(0, 0, 0));
  b.setTitle(QStringLiteral("Save"));
  EXPECT_EQ(b.textColor(), QColor(200, 0, 0));
  // The text colour is stored as the cell's normal colour, so over and down fall back to it too
  // when they have none of their own.
  EXPECT_EQ(b.cell()->normalColor(), QColor(200, 0, 0));

  // The disabled icon reaches only an Ex cell.
  b.setDisabledIconSliceName(QStringLiteral("dis"));
  // With a plain cell the name is dropped without an error, and the getter answers with a null
  // string.
  EXPECT_TRUE(b.disabledIconSliceName().isNull());
  // The button takes over the cell through the unique_ptr, so the kind of cell is chosen when the
  // button is built.
  MGHoverButton ex(std::make_unique<MGHoverButtonCellEx>());
  ex.setDisabledIconSliceName(QStringLiteral("dis"));
  EXPECT_EQ(ex.disabledIconSliceName(), QStringLiteral("dis"));

  // Unlocking clears both flags; locking leaves them.
  b.cell()->setMouseOver(true);
  b.cell()->setMouseDown(true);
  b.setLockButtonState(true);
  EXPECT_TRUE(b.cell()->mouseOver());
  b.setLockButtonState(false);
  EXPECT_FALSE(b.cell()->mouseOver());
  EXPECT_FALSE(b.cell()->mouseDown());
  EXPECT_FALSE(b.lockButtonState());
}

}  // namespace
