// The skinned combo box: text rectangle, the drop-down list's colour and
// knob-only scroller, no focus ring.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "KnobOnlyScroller.h"
#include "MGComboBox.h"
#include "MGComboBoxCell.h"

// The rectangle keeps the frame's x and its full height but starts 2 lower. A frame of {30, 10,
// 120, 24} gives y 12 and a bottom edge of 36, which is 2 past the frame's own 34. An arrow at x 0
// leaves a width of 0.
TEST(ComboBoxCell, TextRectangle) {
  struct Case {
    QRectF frame, arrow, expected;
  };
  const Case cases[] = {
      {{0, 0, 120, 24}, {100, 4, 12, 16}, {0, 2, 100, 24}},
      // The width is the arrow's x, whatever the frame's own x.
      {{30, 10, 120, 24}, {130, 14, 12, 16}, {30, 12, 130, 24}},
      {{5, 0, 40, 20}, {0, 0, 0, 0}, {5, 2, 0, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(MGComboBoxCell::textRect(c.frame, c.arrow), c.expected);
}

TEST(ComboBoxCell, PullDownLookAndList) {
  MGComboBox box;
  box.addItems({"One", "Two", "Three"});
  const MGPullDownButtonCell* pull = box.cell()->pullDownButtonCell();
  EXPECT_EQ(pull->iconStyle(), 4);
  EXPECT_TRUE(pull->showArrow());
  EXPECT_TRUE(pull->title().isEmpty());
  EXPECT_FALSE(box.cell()->drawsBackground());

  // The cast gives null for any other kind of scroll bar, and the ASSERT then ends the test before
  // the pointer is used.
  auto* scroller = qobject_cast<KnobOnlyScroller*>(box.view()->verticalScrollBar());
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->backgroundColor(), QColor(Qt::white));
  EXPECT_EQ(box.cell()->dropDownMenuBGColor(), QColor(Qt::white));
  box.cell()->setDropDownMenuBGColor(QColor(10, 20, 30));
  EXPECT_EQ(box.cell()->dropDownMenuBGColor(), QColor(10, 20, 30));

  // A cell built on its own, outside a box, answers with an invalid QColor instead of white.
  MGComboBoxCell loose;
  EXPECT_FALSE(loose.dropDownMenuBGColor().isValid());
  loose.setDropDownMenuBGColor(Qt::red);  // no list: nothing to colour, no crash
}

TEST(ComboBoxCell, FocusedBoxPaintsTheSameAsUnfocused) {
  QWidget window;
  auto* other = new QLineEdit(&window);
  auto* box = new MGComboBox(&window);
  box->addItems({"One"});
  box->setGeometry(0, 30, 120, 24);
  window.resize(140, 60);
  window.show();
  window.activateWindow();
  // hasFocus() can only be true inside the active window, so activation has to finish before focus
  // is moved. The line edit takes the focus first, which leaves focus as the one thing that
  // differs between the two pictures.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  ASSERT_FALSE(box->hasFocus());
  const QImage before = box->grab().toImage();
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  const QImage after = box->grab().toImage();
  EXPECT_EQ(before, after);
}

TEST(ComboBoxCell, EditableBoxPutsItsLineEditInTheTextRectangle) {
  MGComboBox box;
  box.addItems({"1920 x 1080", "1280 x 720"});
  box.resize(150, 26);
  box.setEditable(true);
  box.show();
  QLineEdit* edit = box.lineEdit();
  ASSERT_NE(edit, nullptr);
  const QRectF arrow = box.cell()->pullDownButtonCell()->frameForComponents(
      MGPullDownButtonCell::ArrowComponent, QRectF(box.rect()));
  EXPECT_EQ(edit->geometry(), box.textRect());
  // QRect::right() is x + width - 1, so adding 1 gives the edge that must meet the arrow.
  EXPECT_EQ(edit->geometry().right() + 1, qRound(arrow.x()));
  // The first item added to an empty combo box becomes current, and its text is what the line edit
  // shows.
  EXPECT_EQ(edit->text(), QStringLiteral("1920 x 1080"));
  // Still placed after the box is resized.
  box.resize(200, 30);
  EXPECT_EQ(edit->geometry(), box.textRect());
  EXPECT_EQ(edit->geometry().y(), 2);
}

TEST(ComboBoxCell, PaintsThePullDownFaceAndTheTextLeftOfTheArrow) {
  const QColor kMagenta(255, 0, 255);
  MGComboBox box;
  box.addItems({QStringLiteral("MMMM")});
  box.resize(150, 26);
  QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(kMagenta);
  // Empty render flags leave out the window background, so a pixel that is no longer magenta was
  // painted by the box itself.
  box.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
  const QRect text = box.textRect();
  const QRectF arrow = box.cell()->pullDownButtonCell()->frameForComponents(
      MGPullDownButtonCell::ArrowComponent, QRectF(box.rect()));
  ASSERT_GT(arrow.x(), 40);
  // The face covers the box: behind the text's free end and under the arrow.
  EXPECT_NE(img.pixelColor(text.right() - 4, 13), kMagenta);
  EXPECT_NE(img.pixelColor(int(arrow.center().x()), int(arrow.center().y())), kMagenta);
  // Dark ink of the text in its rectangle.
  auto inkIn = [&](int x0, int x1) {
    // Magenta has an HSL lightness of about 127, above the limit of 120, so a pixel that was never
    // painted does not count as ink.
    int ink = 0;
    for (int y = 4; y < 22; ++y)
      for (int x = x0; x < x1; ++x)
        if (img.pixelColor(x, y).lightness() < 120) ++ink;
    return ink;
  };
  EXPECT_GT(inkIn(text.x() + 2, text.x() + 40), 10);
}
