#include "TimeLabelFormatter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// The formatter with its beep counted instead of sounded.
class CountingFormatter : public TimeLabelFormatter {
 public:
  mutable int beeps = 0;

 protected:
  void beep() const override { ++beeps; }
};

TEST(TimeLabelFormatter, BoundsAndObjectValues) {
  CountingFormatter f;
  EXPECT_EQ(f.minIntValue(), 0);
  EXPECT_EQ(f.maxIntValue(), 60);
  f.setMinIntValue(5);
  f.setMaxIntValue(30);
  EXPECT_EQ(f.minIntValue(), 5);
  EXPECT_EQ(f.maxIntValue(), 30);

  EXPECT_EQ(f.stringForObjectValue(Q("12")), Q("12"));
  EXPECT_TRUE(f.stringForObjectValue(QVariant(12)).isNull());
  EXPECT_TRUE(f.stringForObjectValue(QVariant()).isNull());
  QVariant object(7);
  EXPECT_TRUE(f.getObjectValue(&object, Q("ab")));
  EXPECT_EQ(object.typeId(), QMetaType::QString);
  EXPECT_EQ(object.toString(), Q("ab"));
  EXPECT_TRUE(f.getObjectValue(nullptr, Q("1")));
}

TEST(TimeLabelFormatter, EditsAreCheckedByTypedCharactersLengthAndRange) {
  struct Case {
    const char* original;
    int originalSel;
    const char* proposed;
    int proposedSel;
    int min, max;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"", 0, "5", 1, 0, 60, true},
      {"5", 1, "59", 2, 0, 60, true},
      {"6", 1, "60", 2, 0, 60, true},    // the maximum itself
      {"6", 1, "61", 2, 0, 60, false},   // above the maximum
      {"59", 2, "591", 3, 0, 999, false},  // three characters, whatever the range
      {"5", 1, "5a", 2, 0, 60, false},   // a letter typed
      {"", 0, "-", 1, -10, 60, false},   // a sign is not a digit
      {"", 0, " 1", 2, 0, 60, false},    // nor is a space
      {"12", 2, "1", 1, 0, 60, true},    // deletion types nothing
      {"12", 2, "", 0, 0, 60, true},     // empty with minimum 0
      {"12", 2, "", 0, 1, 60, false},    // empty below a minimum of 1
      {"", 0, "", 0, -5, 60, true},
      {"7", 1, "7", 1, 10, 60, false},   // nothing typed, still out of range
      {"", 0, "3", 1, 10, 60, false},    // below the minimum while typing
      {"1", 0, "21", 1, 0, 60, true},    // typed in front of the old text
      {"1", 0, "a1", 1, 0, 60, false},
      // Only the typed span is looked at: an old non-digit stays.
      {"a", 1, "a1", 2, 0, 60, true},
  };
  for (const Case& c : cases) {
    CountingFormatter f;
    f.setMinIntValue(c.min);
    f.setMaxIntValue(c.max);
    const bool got = f.isPartialStringValid(Q(c.proposed), c.proposedSel, Q(c.original), c.originalSel);
    EXPECT_EQ(got, c.accepted) << c.original << " -> " << c.proposed;
    EXPECT_EQ(f.beeps, c.accepted ? 0 : 1) << c.original << " -> " << c.proposed;
  }
}

TEST(TimeLabelFormatter, LineEditKeepsTheOldTextOnARefusedKey) {
  QLineEdit field;
  CountingFormatter f;
  field.setValidator(&f);
  field.show();
  QTest::keyClicks(&field, Q("4"));
  QTest::keyClicks(&field, Q("x"));  // refused
  EXPECT_EQ(field.text(), Q("4"));
  QTest::keyClicks(&field, Q("5"));
  EXPECT_EQ(field.text(), Q("45"));
  QTest::keyClicks(&field, Q("1"));  // a third character
  EXPECT_EQ(field.text(), Q("45"));
  EXPECT_GE(f.beeps, 2);

  QTest::keyClick(&field, Qt::Key_Backspace);
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), QString());
  QTest::keyClicks(&field, Q("7"));
  QTest::keyClicks(&field, Q("0"));  // 70 is above 60
  EXPECT_EQ(field.text(), Q("7"));
  field.setValidator(nullptr);
}

}  // namespace
