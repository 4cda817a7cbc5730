/*
 * Checks how a style turns a comma-separated string, a ready array or a list of names into the
 * slice names of four button states. A table of inputs covers the state names; separate tests
 * cover the stored array, the optional title, tool tip and colour, and the name list with its end
 * marker. Trimming happens in two steps: the string as a whole when the style is made, and each
 * piece when a state name is read. A null string gives no style, while an empty one does.
 */
#include "UIStyle.h"

#include <gtest/gtest.h>

namespace {

// One input string and the names expected for its four states, all as UTF-8.
struct StateCase {
  const char* input;
  const char* normal;
  const char* hover;
  const char* down;
  const char* disabled;
};

class UIStyleStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(UIStyleStates, StateNamesFromTheString) {
  const StateCase& c = GetParam();
  UIStylePtr style = UIStyle::styleWithSlice(QString::fromUtf8(c.input));
  // Stops the case here, as the checks below go through the pointer.
  ASSERT_TRUE(style);
  EXPECT_EQ(style->normalSlice(), QString::fromUtf8(c.normal)) << c.input;
  EXPECT_EQ(style->hoverSlice(), QString::fromUtf8(c.hover)) << c.input;
  EXPECT_EQ(style->downSlice(), QString::fromUtf8(c.down)) << c.input;
  EXPECT_EQ(style->disableSlice(), QString::fromUtf8(c.disabled)) << c.input;
  EXPECT_EQ(style->drawMode(), 0);
  // An invalid colour stands for no text colour given.
  EXPECT_FALSE(style->textColor().isValid());
}

// A state whose piece is absent takes the normal name, so "a, b" gives a, b, a, a. A piece that is
// present but empty stays empty, as in "a,,c,d". QString compares null and empty as equal, so
// these rows cannot tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Table, UIStyleStates,
    ::testing::Values(
        StateCase{"mainform-745,mainform-746,mainform-747,mainform-748", "mainform-745", "mainform-746",
                  "mainform-747", "mainform-748"},
        StateCase{"Slice-picture-1134_,Slice-picture-1136_,Slice-picture-1138_", "Slice-picture-1134_",
                  "Slice-picture-1136_", "Slice-picture-1138_", "Slice-picture-1134_"},
        StateCase{"window-62_,window-64_,window-64_,window-66_", "window-62_", "window-64_", "window-64_",
                  "window-66_"},
        StateCase{"a", "a", "a", "a", "a"},
        StateCase{"a, b", "a", "b", "a", "a"},
        // White space and line ends around the whole string and each piece.
        StateCase{" \n a,  b ,\tc , d\r\n", "a", "b", "c", "d"},
        // An empty piece gives an empty name, not the normal one.
        StateCase{"a,,c,d", "a", "", "c", "d"},
        StateCase{"a,b,c,", "a", "b", "c", ""},
        // Fifth and later pieces are not used.
        StateCase{"a,b,c,d,e,f", "a", "b", "c", "d"},
        // The empty string is one empty piece.
        StateCase{"", "", "", "", ""},
        StateCase{"   ", "", "", "", ""}));

TEST(UIStyle, ArrayKeepsPiecesAsTheyStand) {
  UIStylePtr style = UIStyle::styleWithSlice(QStringLiteral("  a , b,,c,d,e \n"));
  ASSERT_TRUE(style);
  // Only the outer white space is gone: the first piece keeps its trailing blank and the second
  // its leading one. Empty pieces and those past the fourth stay in the array, although no state
  // uses them.
  EXPECT_EQ(style->sliceArray(),
            (QStringList{QStringLiteral("a "), QStringLiteral(" b"), QString(""), QStringLiteral("c"),
                         QStringLiteral("d"), QStringLiteral("e")}));
  UIStylePtr empty = UIStyle::styleWithSlice(QStringLiteral(""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->sliceArray().size(), 1);
}

TEST(UIStyle, ConstructorsAndNullString) {
  // No style is made from a null string, even when a tool tip or colour comes with it.
  EXPECT_EQ(UIStyle::styleWithSlice(QString()), nullptr);
  EXPECT_EQ(UIStyle::styleWithSliceToolTip(QString(), QStringLiteral("tip")), nullptr);
  EXPECT_EQ(UIStyle::styleWithSliceTextColor(QString(), Qt::red), nullptr);

  UIStylePtr full = UIStyle::styleWithSlice(QStringLiteral("a,b"), QStringLiteral("Title"), QStringLiteral("Tip"));
  EXPECT_EQ(full->stringValue(), QStringLiteral("Title"));
  EXPECT_EQ(full->toolTip(), QStringLiteral("Tip"));

  UIStylePtr plain = UIStyle::styleWithSlice(QStringLiteral("a"));
  // Null means not given, which is kept apart from a text that was given but is empty; hence
  // isNull rather than a comparison.
  EXPECT_TRUE(plain->stringValue().isNull());
  EXPECT_TRUE(plain->toolTip().isNull());

  UIStylePtr withTitle = UIStyle::styleWithSliceStringValue(QStringLiteral("a"), QStringLiteral("T"));
  EXPECT_EQ(withTitle->stringValue(), QStringLiteral("T"));
  EXPECT_TRUE(withTitle->toolTip().isNull());

  UIStylePtr withTip = UIStyle::styleWithSliceToolTip(QStringLiteral("a"), QStringLiteral(""));
  EXPECT_TRUE(withTip->stringValue().isNull());
  EXPECT_FALSE(withTip->toolTip().isNull());  // empty, but given

  UIStylePtr coloured = UIStyle::styleWithSliceTextColor(QStringLiteral("a"), QColor(1, 2, 3));
  EXPECT_EQ(coloured->textColor(), QColor(1, 2, 3));
  EXPECT_TRUE(coloured->stringValue().isNull());
}

TEST(UIStyle, SliceArrayAndNameList) {
  // The null string ends the list and is not a name itself, so two names remain and the down and
  // disabled states fall back to the first.
  UIStylePtr names = UIStyle::styleWithSliceNames({QStringLiteral("one"), QStringLiteral("two"), QString()});
  ASSERT_TRUE(names);
  EXPECT_EQ(names->normalSlice(), QStringLiteral("one"));
  EXPECT_EQ(names->hoverSlice(), QStringLiteral("two"));
  EXPECT_EQ(names->downSlice(), QStringLiteral("one"));
  EXPECT_EQ(names->disableSlice(), QStringLiteral("one"));
  // Names after the end marker are not taken.
  UIStylePtr cut = UIStyle::styleWithSliceNames({QStringLiteral("a"), QString(), QStringLiteral("b")});
  EXPECT_EQ(cut->sliceArray(), QStringList{QStringLiteral("a")});
  // A list that starts with the end marker: an empty array, no names.
  UIStylePtr none = UIStyle::styleWithSliceNames({QString()});
  // The style itself exists; only its names are null, since there is no first piece to fall back
  // to.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->normalSlice().isNull());
  EXPECT_TRUE(none->disableSlice().isNull());

  // A ready array is not trimmed as a whole, but the state names are.
  UIStylePtr arr = UIStyle::styleWithSliceArray({QStringLiteral(" x "), QStringLiteral("y")});
  EXPECT_EQ(arr->sliceArray().first(), QStringLiteral(" x "));
  // Reading the state name trims a copy; the array entry checked above still has its blanks.
  EXPECT_EQ(arr->normalSlice(), QStringLiteral("x"));
  EXPECT_EQ(arr->drawMode(), 0);
}

}  // namespace
