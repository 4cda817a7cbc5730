// The replace question: its answers, its size, and the list's use of it.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "ConvertingViewCtrlRunFixture.h"
#include "ReplaceConfirmWndCtl.h"

using namespace runtest;

namespace {

// Runs the dialog and answers it with a click on `button` (after setting the box).
int answer(ReplaceConfirmWndCtl& dialog, bool applyToAll,
           QPushButton* (ReplaceConfirmWndCtl::*button)() const) {
  // The handler is set up before the dialog is shown, because showCustomDialog has to have its
  // answer by the time result() is read below. Capturing by reference works since this call is
  // still on the stack while the dialog runs.
  testsupport::whenModalShows<ReplaceConfirmWndCtl>([&](ReplaceConfirmWndCtl* d) {
    // A click flips the box, so it is clicked only when its state differs from the wanted one. The
    // click lands near the left edge at mid-height.
    if (d->applyToAllButton()->isVisible() && d->applyToAllButton()->isChecked() != applyToAll)
      QTest::mouseClick(d->applyToAllButton(), Qt::LeftButton, {},
                        QPoint(6, d->applyToAllButton()->height() / 2));
    QPushButton* b = (d->*button)();
    QTest::mouseClick(b, Qt::LeftButton);
  });
  dialog.showCustomDialog(nullptr);
  return dialog.result();
}

}  // namespace

TEST(ReplaceConfirmWndCtlTest, EachButtonAndApplyToAllGiveTheirCode) {
  // Stop gives 0 whether or not the box is ticked. For the other two the tick changes the code:
  // Don't Replace goes from 1 to 4, Replace from 3 to 2.
  struct Case {
    bool applyToAll;
    QPushButton* (ReplaceConfirmWndCtl::*button)() const;
    int code;
  } cases[] = {{false, &ReplaceConfirmWndCtl::stopButton, 0},
               {true, &ReplaceConfirmWndCtl::stopButton, 0},
               {false, &ReplaceConfirmWndCtl::dontReplaceButton, 1},
               {true, &ReplaceConfirmWndCtl::replaceButton, 2},
               {false, &ReplaceConfirmWndCtl::replaceButton, 3},
               {true, &ReplaceConfirmWndCtl::dontReplaceButton, 4}};
  ReplaceConfirmWndCtl dialog;
  dialog.hideApplyToAllButton(false);
  dialog.setMessage("An item named \"x\" with extension \"mp4\" already exists in Output Folder.");
  for (const Case& c : cases) {
    // One dialog serves all cases, so a tick left by the previous case is cleared first.
    dialog.setApplyToAllState(false);
    EXPECT_EQ(answer(dialog, c.applyToAll, c.button), c.code) << c.applyToAll << " " << c.code;
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(ReplaceConfirmWndCtlTest, WindowGrowsWithTheMessageAndShrinksWithoutApplyToAll) {
  ReplaceConfirmWndCtl dialog;
  dialog.hideApplyToAllButton(false);
  dialog.setMessage("Short.");
  EXPECT_EQ(dialog.height(), ReplaceConfirmWndCtl::kWindowHeight);
  const int line = QFontMetrics(dialog.messageLabel()->font()).lineSpacing();
  QString longText;
  // 40 copies of 33 characters make 1320, enough to wrap over several lines.
  for (int i = 0; i < 40; ++i) longText += "replace the existing output file ";
  dialog.setMessage(longText);
  EXPECT_GT(dialog.height(), ReplaceConfirmWndCtl::kWindowHeight + line);
  // 34 is the label height that goes with kWindowHeight: a label of 134 would need a window
  // exactly 100 taller.
  EXPECT_EQ(dialog.height() - ReplaceConfirmWndCtl::kWindowHeight,
            dialog.messageLabel()->height() - 34);  // the label's growth, no more
  EXPECT_EQ(dialog.messageLabel()->text(), longText);

  dialog.hideApplyToAllButton(true);
  // The short text goes back in so that only the hidden row accounts for the height difference.
  dialog.setMessage("Short.");
  EXPECT_EQ(dialog.height(),
            ReplaceConfirmWndCtl::kWindowHeight - ReplaceConfirmWndCtl::kHiddenRowHeight);
  // This dialog is never shown, so isVisible() would be false for every child; isHidden() tells
  // which ones were hidden explicitly.
  EXPECT_TRUE(dialog.applyToAllButton()->isHidden());
  EXPECT_TRUE(dialog.dontReplaceButton()->isHidden());
  EXPECT_FALSE(dialog.replaceButton()->isHidden());
  EXPECT_FALSE(dialog.stopButton()->isHidden());
  // The buttons stay inside the smaller window.
  EXPECT_LE(dialog.replaceButton()->geometry().bottom(), dialog.height());
  // A null message leaves the previous text in place.
  dialog.setMessage(QString());
  EXPECT_EQ(dialog.messageLabel()->text(), "Short.");
}

class ReplaceConfirmListTest : public RunFixture {};

TEST_F(ReplaceConfirmListTest, TheListDropsRowsByTheAnswers) {
  const QString clip = copyInto(smallClip("rep"), testsupport::homeDir() + "/src", "rep.mp4");
  IM_MediaItemList items;
  for (int i = 0; i < 3; ++i) items << itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
  addItems(items);
  const char* titles[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) row(i)->setDisplayName(titles[i]);
  // Empty files are enough to make a name taken; y.mp4 is left out on purpose.
  for (const char* name : {"x.mp4", "z.mp4"}) QFile(outDir + "/" + name).open(QIODevice::WriteOnly);

  QStringList asked;
  using Button = QPushButton* (ReplaceConfirmWndCtl::*)() const;
  // Answers the next questions with the buttons, in order.
  std::function<void(QList<Button>)> answerWith = [&](QList<Button> buttons) {
    if (buttons.isEmpty()) return;
    // The button list is captured by value because the handler runs after this call has returned.
    testsupport::whenModalShows<ReplaceConfirmWndCtl>([&, buttons](ReplaceConfirmWndCtl* d) {
      asked << d->messageLabel()->text();
      // The next handler is armed before the click, since the click ends this question and the
      // next may open straight away.
      answerWith(buttons.mid(1));
      (d->*buttons.first())()->click();
    });
  };

  // "Don't Replace" for x: x leaves; y has no file and stays; "Replace" for z.
  QList<MediaItemViewCtrPtr> rows = list->getMediaNodeArray();
  answerWith({&ReplaceConfirmWndCtl::dontReplaceButton, &ReplaceConfirmWndCtl::replaceButton});
  list->renameReplaceConfirm(rows);
  // Three rows but two questions: y was not asked about. The assertion also guards the index
  // below.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0],
            "An item named \"x\" with extension \"mp4\" already exists in Output Folder. Do you "
            "want to replace it?");
  EXPECT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->displayName(), "y");
  EXPECT_EQ(rows[1]->displayName(), "z");

  // "Stop" empties the array.
  rows = list->getMediaNodeArray();
  answerWith({&ReplaceConfirmWndCtl::stopButton});
  list->renameReplaceConfirm(rows);
  EXPECT_TRUE(rows.isEmpty());

  // A merge output that exists is refused only by "Stop".
  IM_MediaItemPtr merge = itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
  merge->setDstTitle("x");
  merge->setDstName("x.mp4");
  answerWith({&ReplaceConfirmWndCtl::replaceButton});
  EXPECT_TRUE(list->renameMegerItemConfirm(merge));
  // Unlike in the row list, where this answer drops the row, the merge still goes ahead.
  answerWith({&ReplaceConfirmWndCtl::dontReplaceButton});
  EXPECT_TRUE(list->renameMegerItemConfirm(merge));
  answerWith({&ReplaceConfirmWndCtl::stopButton});
  EXPECT_FALSE(list->renameMegerItemConfirm(merge));
  merge->setDstTitle("free");
  merge->setDstName("free.mp4");
  // No answer is armed here, as a free name should raise no question.
  EXPECT_TRUE(list->renameMegerItemConfirm(merge));
}
