/*
 * Runs tables of texts through four input formatters and checks two separate paths. One turns a
 * finished text into a value or into nothing; the other judges a text while it is being typed and
 * beeps when it refuses. A wrapper counts the beeps, and two shared helpers drive both paths for
 * each formatter. The last test installs formatters as validators on real line edits, where
 * typing, pasting and leaving the field bring the two paths together.
 */
#include "CFFloatFormatter.h"
#include "CFFrameRateFormatter.h"
#include "CFIntegerFormatter.h"
#include "CFResolutionFormatter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

// The formatters with their beep counted instead of sounded.
template <class Formatter>
class Counting : public Formatter {
 public:
  // Mutable because beep() is const and still has to count.
  mutable int beeps = 0;

 protected:
  void beep() const override { ++beeps; }
};

// What a text becomes: "nil" for no object, else the object's text and type.
template <class Formatter>
QString objectFor(const Formatter& f, const QString& text) {
  // Both outputs start with a marker, so an object the formatter failed to write would show up as
  // "QString:untouched" and not pass for "nil".
  QVariant object(QStringLiteral("untouched"));
  QString error = QStringLiteral("untouched");
  EXPECT_TRUE(f.getObjectValue(&object, text, &error)) << "every text is accepted";
  EXPECT_EQ(error, QStringLiteral("untouched")) << "the error is never filled";
  if (!object.isValid()) return QStringLiteral("nil");
  return QStringLiteral("%1:%2").arg(QString::fromLatin1(object.typeName()), f.stringForObjectValue(object));
}

struct Typed {
  const char* text;
  bool accepted;
};

template <class Formatter>
void expectFilter(const Formatter& f, const std::initializer_list<Typed>& rows) {
  for (const Typed& t : rows) {
    SCOPED_TRACE(t.text);
    // The counter keeps running over all rows, so each row is judged by the difference.
    const int beepsBefore = f.beeps;
    EXPECT_EQ(f.isPartialStringValid(QString::fromUtf8(t.text)), t.accepted);
    EXPECT_EQ(f.beeps - beepsBefore, t.accepted ? 0 : 1) << "a refusal beeps once";
  }
}

TEST(Formatters, IntegerMember) {
  Counting<CFIntegerFormatter> f;
  EXPECT_EQ(f.minMumValue(), 16);
  EXPECT_EQ(f.maxMumValue(), 16);
  // Both bounds start at 16, so until they are set any number above zero comes out as 16.
  EXPECT_EQ(objectFor(f, "5"), "int:16");
  f.setMinMumValue(128);
  f.setMaxMumValue(2000);
  EXPECT_EQ(f.minMumValue(), 128);
  EXPECT_EQ(f.maxMumValue(), 2000);
  // Numbers outside the range are clamped, but zero in any spelling gives no object instead of the
  // minimum. The last row does not fit an int and still ends at the maximum.
  struct Row {
    const char* text;
    const char* object;
  } rows[] = {{"100", "int:128"},  {"5000", "int:2000"}, {"640", "int:640"},   {"", "nil"},
              {"0", "nil"},        {"000", "nil"},       {"0640", "int:640"},  {" 640", "nil"},
              {"64a", "nil"},      {"-5", "nil"},        {"99999999999", "int:2000"}};
  for (const Row& r : rows) EXPECT_EQ(objectFor(f, QString::fromLatin1(r.text)), QString::fromLatin1(r.object)) << r.text;
  // The range plays no part while typing: "1" is below 128 but has to pass, or 1280 could never be
  // entered.
  expectFilter(f, {{"", true}, {"1", true}, {"1280", true}, {"128a", false}, {"12.5", false}, {"-1", false},
                   {"12 ", false}});
  EXPECT_EQ(f.stringForObjectValue(QVariant()), QString(""));
  EXPECT_EQ(f.stringForObjectValue(QVariant(720)), QString("720"));
  EXPECT_EQ(f.stringForObjectValue(QVariant(QStringLiteral("as typed"))), QString("as typed"));

  // Nothing checks the order of the bounds: lowered to the maximum, then raised to the minimum.
  f.setMinMumValue(100);
  f.setMaxMumValue(50);
  // 75 is lowered to 50 and then raised to 100. Clamping in the other order would give 50.
  EXPECT_EQ(objectFor(f, "75"), "int:100");
}

TEST(Formatters, DecimalMember) {
  Counting<CFFloatFormatter> f;
  EXPECT_FLOAT_EQ(f.minMumFloatValue(), 16.0f);
  EXPECT_FLOAT_EQ(f.maxMumFloatValue(), 16.0f);
  f.setMinMumFloatValue(1.0f);
  f.setMaxMumFloatValue(60.0f);
  // Unlike the integer formatter, a value below the minimum is dropped and not raised: 0.5 gives
  // nothing, while 75 becomes 60. Of "1.5.3" the leading 1.5 is kept.
  struct Row {
    const char* text;
    const char* object;
  } rows[] = {{"29.97", "float:29.97"}, {"75", "float:60"},  {"0.5", "nil"},   {"0", "nil"},
              {"", "nil"},              {"1", "float:1"},    {"23.976", "float:23.976"},
              {"29,97", "nil"},         {".", "nil"},        {"1.5.3", "float:1.5"}};
  for (const Row& r : rows) EXPECT_EQ(objectFor(f, QString::fromLatin1(r.text)), QString::fromLatin1(r.object)) << r.text;
  expectFilter(f, {{"", true}, {"29", true}, {"29.", true}, {"29.97", true}, {".5", true}, {"29.9.7", false},
                   {"29,97", false}, {"29.97 fps", false}, {"x", false}});
}

TEST(Formatters, ResolutionMember) {
  Counting<CFResolutionFormatter> f;
  // The text is kept as a string and only the width decides: it must be there and not be zero. A
  // missing height passes, as in "1280*".
  struct Row {
    const char* text;
    const char* object;
  } rows[] = {{"1280*720", "QString:1280*720"}, {"*720", "nil"}, {"0*720", "nil"}, {"1280*", "QString:1280*"},
              {"1280x720", "nil"},              {"", "nil"},     {"1*1", "QString:1*1"}};
  for (const Row& r : rows) EXPECT_EQ(objectFor(f, QString::fromLatin1(r.text)), QString::fromLatin1(r.object)) << r.text;
  EXPECT_EQ(objectFor(f, QString()), "nil");
  expectFilter(f, {{"", true}, {"1280", true}, {"1280*", true}, {"1280*720", true}, {"*", true},
                   {"1280*720*", false}, {"1280x720", false}, {"1280 * 720", false}});
  EXPECT_EQ(f.stringForObjectValue(QVariant()), QString(""));
  EXPECT_EQ(f.stringForObjectValue(QVariant(QStringLiteral("640*480"))), QString("640*480"));
}

TEST(Formatters, FrameRateMember) {
  Counting<CFFrameRateFormatter> f;
  struct Row {
    const char* text;
    const char* object;
  } rows[] = {{"29.97", "QString:29.97"}, {"29.97 fps", "QString:29.97 fps"}, {"25", "QString:25"},
              {"-5 fps", "nil"},          {"-5", "nil"},                      {"", "QString:"},
              {"abc", "QString:abc"}};
  for (const Row& r : rows) EXPECT_EQ(objectFor(f, QString::fromLatin1(r.text)), QString::fromLatin1(r.object)) << r.text;
  // A null string gives no object, whereas the empty string in the table above is kept as an empty
  // text.
  EXPECT_EQ(objectFor(f, QString()), "nil");
  // The suffix passes only when complete: "29.97 " and "29 f" are refused, so " fps" cannot be
  // typed one key at a time.
  expectFilter(f, {{"", true}, {"29", true}, {"29.97", true}, {"29.97 fps", true}, {"30 fps", true},
                   {"29.9.7", false}, {"29.97 ", false}, {"29 f", false}, {"fps", false}, {"29.97fps", false},
                   {"29.9.7 fps", false}});
  EXPECT_EQ(f.stringForObjectValue(QVariant(29.97f)), QString("29.97"));
  EXPECT_EQ(f.stringForObjectValue(QVariant(QStringLiteral("30 fps"))), QString("30 fps"));
}

TEST(Formatters, GuardATextFieldWhileTyping) {
  QLineEdit edit;
  auto* f = new Counting<CFIntegerFormatter>;
  // setValidator() does not take ownership, so the field is made the parent and deletes the
  // formatter with itself.
  f->setParent(&edit);
  f->setMinMumValue(128);
  f->setMaxMumValue(2000);
  edit.setValidator(f);
  edit.show();
  QTest::keyClicks(&edit, QStringLiteral("5a0x00"));
  EXPECT_EQ(edit.text(), QStringLiteral("5000"));
  EXPECT_EQ(f->beeps, 2);
  // Leaving the field shows the clamped number.
  QTest::keyClick(&edit, Qt::Key_Return);
  // 5000 could stand while typing. Return makes the line edit ask its validator to repair the
  // text, which brings it down to the maximum.
  EXPECT_EQ(edit.text(), QStringLiteral("2000"));
  EXPECT_TRUE(edit.hasAcceptableInput());

  QLineEdit rate;
  auto* r = new Counting<CFFrameRateFormatter>;
  r->setParent(&rate);
  rate.setValidator(r);
  rate.show();
  QTest::keyClicks(&rate, QStringLiteral("29.9.7 fps"));
  EXPECT_EQ(rate.text(), QStringLiteral("29.97"));  // the second point, the blank and the letters are refused
  EXPECT_GE(r->beeps, 2);
  rate.clear();
  // insert() has the whole text checked in one go, so the incomplete suffix that stopped the
  // typing never comes up.
  rate.insert(QStringLiteral("29.97 fps"));  // pasted whole, the suffix passes
  EXPECT_EQ(rate.text(), QStringLiteral("29.97 fps"));
}

}  // namespace
