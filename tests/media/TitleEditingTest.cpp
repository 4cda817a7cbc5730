// The output title field of a list row and its formatter: the 240-character
// limit on every way of typing, refused edits putting back text and
// selection, the label look, and who may make the field editable.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "TWEditTitle.h"
#include "TWEditTitleDelegate.h"
#include "TitleFormatter.h"

namespace {

using Range = TitleFormatter::Range;

TEST(TitleFormatterTest, LimitsGrowthPast240Characters) {
  TitleFormatter f;
  struct Case {
    int proposed, original;
    bool valid;
  } cases[] = {
      {240, 0, true},    // up to the limit
      {241, 0, false},   // one past it, from empty
      {241, 240, false}, // growing past it
      {250, 251, true},  // shortening an over-long text
      {250, 250, true},  // same length (a replacement)
      {300, 0, false},   // a long paste
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 from %2").arg(c.proposed).arg(c.original).toStdString());
    QString proposed(c.proposed, QLatin1Char('p'));
    const QString original(c.original, QLatin1Char('o'));
    Range proposedSel{c.proposed, 0};
    const Range originalSel{3, 2};
    QString error = QStringLiteral("untouched");
    EXPECT_EQ(f.isPartialStringValid(&proposed, &proposedSel, original, originalSel, &error), c.valid);
    EXPECT_EQ(error, QStringLiteral("untouched"));
    if (c.valid) {
      EXPECT_EQ(proposed.size(), c.proposed);
      EXPECT_EQ(proposedSel, (Range{c.proposed, 0}));
    } else {
      EXPECT_EQ(proposed, original);
      EXPECT_EQ(proposedSel, originalSel);
    }
  }
}

TEST(TitleFormatterTest, ObjectAndStringAreTheSame) {
  TitleFormatter f;
  EXPECT_EQ(f.stringForObjectValue(QStringLiteral("Holiday")), QStringLiteral("Holiday"));
  EXPECT_EQ(f.stringForObjectValue(42), QStringLiteral("42"));
  EXPECT_EQ(f.stringForObjectValue(2.5), QStringLiteral("2.5"));
  QVariant object;
  EXPECT_TRUE(f.getObjectValue(&object, QStringLiteral("Trip")));
  EXPECT_EQ(object.toString(), QStringLiteral("Trip"));
}

// Answers `answer` when asked, counts the ends of editing.
class Owner : public TWEditTitleDelegate {
 public:
  std::optional<bool> answer = true;
  bool answers = true;
  int asked = 0;
  int ended = 0;
  QString textAtEnd;
  bool leaveEditing = true;

  std::optional<bool> twEditTitleShouldBeginEdit(TWEditTitle*) override {
    ++asked;
    return answers ? answer : std::nullopt;
  }
  void controlTextDidEndEditing(TWEditTitle* field) override {
    ++ended;
    textAtEnd = field->text();
    if (leaveEditing) field->setIsEditable(false);
  }
};

struct Field {
  QWidget window;
  TWEditTitle* title = new TWEditTitle(&window);
  TitleFormatter formatter;
  Owner owner;

  Field() {
    window.resize(400, 60);
    title->setGeometry(10, 10, 300, 24);
    title->setFormatter(&formatter);
    title->setDelegate(&owner);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

TEST(TWEditTitleTest, APasteOfThreeHundredCharactersLeavesAnEmptyFieldAsItWas) {
  Field f;
  f.title->setIsEditable(true);
  ASSERT_TRUE(f.title->isEditable());
  QApplication::clipboard()->setText(QString(300, QLatin1Char('x')));
  QTest::keyClick(f.title, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.title->text(), QString());
  EXPECT_EQ(f.title->cursorPosition(), 0);
  EXPECT_FALSE(f.title->hasSelectedText());

  // A paste that fits goes in.
  QApplication::clipboard()->setText(QString(240, QLatin1Char('y')));
  QTest::keyClick(f.title, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.title->text().size(), 240);
}

TEST(TWEditTitleTest, AnOverLongTitleMayShrinkButNotGrow) {
  Field f;
  const QString longTitle(250, QLatin1Char('a'));
  f.title->setText(longTitle);  // by program
  f.title->setIsEditable(true);
  f.title->setCursorPosition(250);
  QTest::keyClick(f.title, Qt::Key_Backspace);
  EXPECT_EQ(f.title->text().size(), 249);
  QTest::keyClick(f.title, Qt::Key_B);
  EXPECT_EQ(f.title->text().size(), 249);
  EXPECT_FALSE(f.title->text().contains(QLatin1Char('b')));
  EXPECT_EQ(f.title->cursorPosition(), 249);
  // Replacing a selection of ten with a letter fits; the next letter would not.
  f.title->setSelection(0, 10);
  QTest::keyClicks(f.title, QStringLiteral("new"));
  EXPECT_EQ(f.title->text().size(), 240);
  EXPECT_TRUE(f.title->text().startsWith(QStringLiteral("na")));

  // A refused edit puts back the selection it replaced.
  f.title->setSelection(20, 0);
  f.title->setSelection(100, 3);
  QApplication::clipboard()->setText(QStringLiteral("four"));
  QTest::keyClick(f.title, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.title->text().size(), 240);
  EXPECT_EQ(f.title->selectionStart(), 100);
  EXPECT_EQ(f.title->selectionLength(), 3);
}

TEST(TWEditTitleTest, OnlyADelegatesYesMakesAClickEdit) {
  {
    Field f;
    f.owner.answers = false;  // no say
    QTest::mouseClick(f.title, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(f.owner.asked, 1);
    EXPECT_FALSE(f.title->isEditable());
    EXPECT_TRUE(f.title->isReadOnly());
  }
  {
    Field f;
    f.title->setDelegate(nullptr);
    QTest::mouseClick(f.title, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(f.title->isEditable());
  }
  {
    Field f;
    f.owner.answer = false;
    f.title->setIsEditable(true);
    QTest::mouseClick(f.title, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(f.title->isEditable()) << "a no turns an editable field back into a label";
  }
  {
    Field f;
    f.title->setText(QStringLiteral("Holiday"));
    QTest::mouseClick(f.title, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_TRUE(f.title->isEditable());
    EXPECT_FALSE(f.title->isReadOnly());
    EXPECT_TRUE(f.title->hasFocus());
    QTest::keyClick(f.title, Qt::Key_End);
    QTest::keyClicks(f.title, QStringLiteral(" 2024"));
    QTest::keyClick(f.title, Qt::Key_Return);
    EXPECT_EQ(f.owner.ended, 1);
    EXPECT_EQ(f.owner.textAtEnd, QStringLiteral("Holiday 2024"));
    EXPECT_FALSE(f.title->isEditable());
  }
}

TEST(TWEditTitleTest, EscapeGivesBackTheTextTheEditStartedWith) {
  Field f;
  f.title->setText(QString(245, QLatin1Char('e')));
  f.title->setIsEditable(true);
  f.title->setCursorPosition(245);
  for (int i = 0; i < 10; ++i) QTest::keyClick(f.title, Qt::Key_Backspace);
  EXPECT_EQ(f.title->text().size(), 235);
  QTest::keyClick(f.title, Qt::Key_Escape);
  EXPECT_EQ(f.owner.ended, 1);
  EXPECT_EQ(f.owner.textAtEnd.size(), 245);
}

TEST(TWEditTitleTest, LeavingTheFieldEndsTheEditOnce) {
  Field f;
  auto* other = new QLineEdit(&f.window);
  other->setGeometry(10, 36, 100, 20);
  other->show();
  f.title->setText(QStringLiteral("Clip"));
  f.title->setIsEditable(true);
  ASSERT_TRUE(f.title->hasFocus());
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(f.owner.ended, 1);
  EXPECT_FALSE(f.title->isEditable());
}

TEST(TWEditTitleTest, LabelAndFieldLooks) {
  Field f;
  f.title->setText(QStringLiteral("A title long enough to be cut in the middle of the label, not at its end ")
                       .repeated(3));
  const QImage label = f.title->grab().toImage();
  // The label draws no background: the window shows through at a corner.
  const QColor corner = label.pixelColor(1, 1);
  const QColor window = f.window.palette().color(QPalette::Window);
  EXPECT_EQ(corner.rgb(), window.rgb());
  EXPECT_TRUE(f.title->isReadOnly());
  EXPECT_FALSE(f.title->hasFrame());
  EXPECT_EQ(f.title->palette().color(QPalette::Text), QColor(52, 49, 58));

  f.title->setText(QStringLiteral("Ab"));
  f.title->setIsEditable(true);
  f.title->deselect();
  EXPECT_TRUE(f.title->hasFrame());
  EXPECT_EQ(f.title->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(f.title->palette().color(QPalette::Text), QColor(Qt::black));
  const QImage field = f.title->grab().toImage();
  EXPECT_EQ(field.pixelColor(field.width() - 20, field.height() / 2).rgb(), QColor(Qt::white).rgb());
}

}  // namespace
