// Message box: return codes driven by keys and clicks on the real buttons,
// the check box codes, sheets on a parent window, stopping from another
// thread, placement and the layout rules.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <thread>

#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "OVUrlLabel.h"
#include "Workspace.h"

namespace {

// Runs `action` on the modal message box as soon as it is up.
void whenBoxShows(std::function<void(MGMessageBox*)> action) {
  // Call this before the function that opens the box. That function blocks in its modal loop until
  // the box ends, so anything placed after it would run too late.
  testsupport::whenModalShows<MGMessageBox>(std::move(action));
}

void click(QWidget* button) {
  // A fatal failure here leaves only this helper, not the calling test, and the click is then not
  // sent.
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

TEST(MessageBoxRules, ReturnCodesOfTheButtons) {
  using B = MGMessageBox::Button;
  struct Case {
    B button;
    bool sheet, shown;
    int state, code;
  };
  // The code is the button's number, plus 3 when the check box is shown, its state is 1 and the
  // box is not a sheet. Other with a ticked box gives 2 + 3 = 5, but 2 in a sheet. State -1 does
  // not count as ticked, so Third stays at 3.
  const Case cases[] = {
      {B::Default, false, false, 0, 1}, {B::Other, false, false, 0, 2}, {B::Third, false, false, 0, 3},
      {B::Default, false, false, 1, 1},  // a hidden check box is never counted
      {B::Default, false, true, 0, 1},  {B::Other, false, true, 0, 2},  {B::Third, false, true, -1, 3},
      {B::Default, false, true, 1, 4},  {B::Other, false, true, 1, 5},  {B::Third, false, true, 1, 6},
      {B::Default, true, true, 1, 1},   {B::Other, true, true, 1, 2},   {B::Third, true, false, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MGMessageBox::returnCodeFor(c.button, c.sheet, c.shown, c.state), c.code)
        << int(c.button) << c.sheet << c.shown << c.state;
  }
}

TEST(MessageBoxRules, PlacementCentresOnTheParentRectangle) {
  // Half the difference is added on each axis: 100 + (800 - 460) / 2 = 270 and 50 + (600 - 190) /
  // 2 = 255.
  EXPECT_EQ(MGMessageBox::originForParentRect(QRect(100, 50, 800, 600), QSize(460, 190)), QPoint(270, 255));
  // Odd differences: halves truncated.
  EXPECT_EQ(MGMessageBox::originForParentRect(QRect(0, 0, 461, 191), QSize(460, 190)), QPoint(0, 0));
  // A smaller parent: the box overhangs equally on both sides, within a point.
  const QRect parent(300, 300, 101, 51);
  const QSize box(460, 190);
  const QPoint origin = MGMessageBox::originForParentRect(parent, box);
  // Negative differences are also cut towards zero: (101 - 460) / 2 gives -179 and (51 - 190) / 2
  // gives -69. The overhang is then 179 on the left and 180 on the right.
  EXPECT_EQ(origin, QPoint(300 - 179, 300 - 69));
  const int left = parent.x() - origin.x();
  // Uses x() + width() because QRect::right() is one less than that sum.
  const int right = origin.x() + box.width() - (parent.x() + parent.width());
  EXPECT_LE(std::abs(left - right), 1);
}

TEST(MessageBoxRules, FixedLayoutForAWindowAndIconSize) {
  // These rectangles count y from the bottom. The icon is centred in the height, (200 - 48) / 2 =
  // 76. The message starts 50 after the icon, 60 + 64 + 50 = 174, and ends 60 before the right
  // edge. The button keeps 20 from the right: 500 - 120 - 20 = 360.
  const auto layout = MGMessageBox::verifyLayout(QSize(500, 200), QSize(64, 48), QSize(120, 32));
  EXPECT_EQ(layout.icon, QRectF(60, 76, 64, 48));
  EXPECT_EQ(layout.message, QRectF(174, 78, 266, 32));
  EXPECT_EQ(layout.defaultButton, QRectF(360, 20, 120, 32));
  // Flips a bottom-up rectangle into widget rows: 190 - 20 - 30 = 140.
  EXPECT_EQ(MGMessageBox::toWidgetRect(QRect(10, 20, 100, 30), 190), QRect(10, 140, 100, 30));
}

TEST(MessageBox, ReturnPressesTheDefaultButtonAndEscapeCloses) {
  whenBoxShows([](MGMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  EXPECT_EQ(MGMessageBox::question("Do you want to save the change?", QString(), "Yes", "No", QImage(), QRect()), 1);

  // Escape and the window's close button both give 0, a value that no button returns, so callers
  // can tell a dismissed box from an answer.
  whenBoxShows([](MGMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(MGMessageBox::question("Do you want to save the change?", QString(), "Yes", "No", QImage(), QRect()), 0);

  // Closing through the window's close button.
  whenBoxShows([](MGMessageBox* box) { box->close(); });
  EXPECT_EQ(MGMessageBox::warning("Error occured", "", "note", "Ok", QImage(), QRect()), 0);
}

TEST(MessageBox, ClicksOnTheButtonsGiveTheirCodes) {
  QString otherTitle;
  // Capturing by reference is fine here because question() returns only after this action has
  // ended the box.
  whenBoxShows([&](MGMessageBox* box) {
    otherTitle = box->otherButton()->title();
    EXPECT_TRUE(box->noteCheckButton()->isHidden());
    EXPECT_TRUE(box->threeButton()->isHidden());
    click(box->otherButton());
  });
  EXPECT_EQ(MGMessageBox::question("Are you sure you want to delete the item(s) from the list?", QString(),
                                   "Delete", "Cancel", QImage(), QRect()),
            2);
  EXPECT_EQ(otherTitle, "Cancel");

  whenBoxShows([](MGMessageBox* box) { click(box->threeButton()); });
  EXPECT_EQ(MGMessageBox::questionThreeButton("Save?", "Title", "note", "Save", "Discard", "Later", QImage(),
                                              QRect(0, 0, 800, 600)),
            3);

  whenBoxShows([](MGMessageBox* box) {
    // isHidden() tells whether the button itself was hidden, whatever the state of its window.
    EXPECT_TRUE(box->otherButton()->isHidden());
    click(box->defaultButtion());
  });
  EXPECT_EQ(MGMessageBox::message("Done", "Title", "note", "OK", QImage(), QRect()), 1);
}

TEST(MessageBox, TickedCheckBoxAddsThreeToTheCode) {
  struct Case {
    bool tick;
    int button;  // 1 default, 2 other, 3 third
    int code;
  };
  // Each button is tried with and without the tick, so the three codes and their shifted partners
  // 4 to 6 all go through the real widgets.
  const Case cases[] = {{false, 1, 1}, {false, 2, 2}, {false, 3, 3}, {true, 1, 4}, {true, 2, 5}, {true, 3, 6}};
  for (const Case& c : cases) {
    whenBoxShows([c](MGMessageBox* box) {
      ASSERT_FALSE(box->noteCheckButton()->isHidden());
      EXPECT_EQ(box->noteCheckButton()->title(), "Do not ask me again");
      // The tick has to come before the button click, since that click ends the box and fixes the
      // code.
      if (c.tick) click(box->noteCheckButton());
      EXPECT_EQ(box->noteCheckButton()->state(), c.tick ? 1 : 0);
      click(c.button == 1 ? box->defaultButtion() : c.button == 2 ? box->otherButton() : box->threeButton());
    });
    EXPECT_EQ(MGMessageBox::questionNoAskCheckTitle("Quit now?", "Title", "Do not ask me again", "Quit", "Cancel",
                                                    "Hide", QImage(), QRect()),
              c.code)
        << c.tick << c.button;
  }
  // Without a third title the third button stays hidden; Return still works.
  whenBoxShows([](MGMessageBox* box) {
    EXPECT_TRUE(box->threeButton()->isHidden());
    click(box->noteCheckButton());
    // Return stands for the default button and also takes the tick into account: 1 + 3 = 4.
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(MGMessageBox::questionNoAskCheckTitle("Quit now?", "Title", "Do not ask me again", "Quit", "Cancel",
                                                  QImage(), QRect()),
            4);
}

TEST(MessageBox, AdjustedBoxHasNoCloseButtonAndAnswersThreeForItsSecondButton) {
  whenBoxShows([](MGMessageBox* box) {
    EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box->defaultButtion()->width(), 150);
    EXPECT_TRUE(box->otherButton()->isHidden());
    EXPECT_EQ(box->threeButton()->title(), "Later");
    // Escape stands for a close button this box does not have.
    QTest::keyClick(box, Qt::Key_Escape);
    // Had Escape ended the box, the call would have returned 0 and the click below would have had
    // no box to act on.
    EXPECT_TRUE(box->isVisible());
    click(box->threeButton());
  });
  // The second title goes to the third button, not to the other button, which is hidden. That is
  // why the answer is 3 and not 2.
  EXPECT_EQ(MGMessageBox::message(AttributedString{"Update now?", {}}, "Title", "Update", "Later", true, QRect()), 3);
}

TEST(MessageBox, ShowHaveTaskMessageShowsOneOkButton) {
  // Proves that the action ran. The call's result is not looked at, so without this flag the test
  // could pass with its checks skipped.
  bool checked = false;
  whenBoxShows([&](MGMessageBox* box) {
    EXPECT_EQ(box->titleTextField()->text(), "Warning!");
    EXPECT_EQ(box->messageTextField()->text(),
              "Item(s) can't be deleted while transferring. Please wait for a few minutes.");
    EXPECT_EQ(box->defaultButtion()->title(), "OK");
    EXPECT_TRUE(box->otherButton()->isHidden());
    checked = true;
    click(box->defaultButtion());
  });
  MGMessageBox::showHaveTaskmessage(QRect());
  EXPECT_TRUE(checked);
}

TEST(MessageBox, PlacedOnTheParentRectangleWithItsFinalSize) {
  QPoint pos;
  QSize size;
  // Position and size are copied while the box is up and compared after the call has returned.
  whenBoxShows([&](MGMessageBox* box) {
    pos = box->pos();
    size = box->size();
    // The link note replaces the plain note.
    EXPECT_TRUE(box->noteTextField()->isHidden());
    EXPECT_FALSE(box->urlTextField()->isHidden());
    EXPECT_EQ(box->urlTextField()->url(), "https://example.org/help");
    // Frames count from the bottom left. In a box 600 wide the default button ends 20 before the
    // right edge (460 + 120 = 580), and the other button ends 10 before it (270 + 180 = 450).
    EXPECT_EQ(box->frameOf(box->otherButton()), QRect(270, 20, 180, 32));
    EXPECT_EQ(box->frameOf(box->defaultButtion()), QRect(460, 20, 120, 32));
    click(box->defaultButtion());
  });
  EXPECT_EQ(MGMessageBox::questionNoteUrl("Message", "Title", "Learn more", "https://example.org/help", "OK",
                                          "Cancel", QImage(), QRect(100, 100, 1000, 800)),
            1);
  EXPECT_EQ(size, QSize(600, 220));
  // Centred with the final size: 100 + (1000 - 600) / 2 = 300 and 100 + (800 - 220) / 2 = 390.
  // Placing the box before it had that size would give another origin.
  EXPECT_EQ(pos, QPoint(100 + 200, 100 + 290));
}

TEST(MessageBox, MissingNoteMovesTheMessageDownAndLongTextGrowsTheBox) {
  MGMessageBox box;
  const QRect before = box.frameOf(box.messageTextField());
  box.setNote(QString());
  // Frames are bottom-up, so a smaller y means lower on the screen: a null note moves the message
  // down by 10. With a note it keeps its place.
  EXPECT_EQ(box.frameOf(box.messageTextField()), before.translated(0, -10));
  MGMessageBox withNote;
  withNote.setNote("A note");
  EXPECT_EQ(withNote.frameOf(withNote.messageTextField()), before);
  EXPECT_EQ(withNote.noteTextField()->text(), "A note");

  // A nil text leaves what is there.
  withNote.setMessage("first");
  withNote.setMessage(QString());
  EXPECT_EQ(withNote.messageTextField()->text(), "first");

  int grownHeight = 0;
  QString longText;
  for (int i = 0; i < 40; ++i) longText += "This message is long enough to need several lines. ";
  whenBoxShows([&](MGMessageBox* b) {
    grownHeight = b->height();
    const QRect m = b->messageTextField()->geometry();
    // The label must be at least as high as its wrapped text needs at its actual width, or the
    // last lines would be cut off.
    EXPECT_GE(m.height(), b->messageTextField()->heightForWidth(m.width()));
    // The buttons stay below the text's place (where it scrolls when taller).
    EXPECT_GE(b->defaultButtion()->geometry().top(), b->messageScrollArea()->geometry().bottom());
    click(b->defaultButtion());
  });
  MGMessageBox::message(longText, "Title", QString(), "OK", QImage(), QRect());
  EXPECT_GT(grownHeight, MGMessageBox::kDefaultHeight);
}

TEST(MessageBox, OrderOutAndStopModalFromAnotherThreadEndsWithZero) {
  // Declared outside the action so that it can be joined after the box has ended; destroying a
  // thread that is still joinable terminates the program.
  std::thread worker;
  whenBoxShows([&](MGMessageBox* box) {
    worker = std::thread([box] { box->orderOutAndStopModal(); });
  });
  // The main thread is blocked in the modal loop here, so only the call from the worker can end
  // it. The result is the same 0 as for a dismissed box.
  EXPECT_EQ(MGMessageBox::question("Some tasks are running now", QString(), "Yes", "No", QImage(), QRect()), 0);
  worker.join();
}

TEST(MessageBox, SheetsAreWindowModalOnTheParentAndEndThroughTheirButtons) {
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  // Returns at once with 0, which is no answer. The sheet stays open as a child of the parent,
  // which is how the test finds it.
  EXPECT_EQ(MGMessageBox::beginSheetMessage("Saved", "OK", QImage(), QSize(100, 300), &parent), 0);
  auto sheets = parent.findChildren<MGMessageBox*>();
  ASSERT_EQ(sheets.size(), 1);
  // The sheet deletes itself some time after it ends. The QPointer then turns null, where a plain
  // pointer would dangle.
  QPointer<MGMessageBox> sheet = sheets.first();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(sheet->isSheet());
  EXPECT_EQ(sheet->width(), MGMessageBox::kDefaultWidth);  // width 100 keeps the layout's size
  EXPECT_TRUE(sheet->otherButton()->isHidden());
  click(sheet->defaultButtion());
  EXPECT_FALSE(sheet->isVisible());
  // The click hides the sheet immediately, but the deletion needs the event loop, which qWaitFor
  // keeps running.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

  // Width 101 applies the size; the delegate hears the third button's code.
  int heard = -1;
  void* heardContext = nullptr;
  int context = 7;
  EXPECT_EQ(MGMessageBox::beginSheetMessage(
                "Replace?", "note", "Replace", "Skip", "Keep both", QImage(), QSize(101, 300),
                [&](MGMessageBox*, int code, void* info) {
                  heard = code;
                  heardContext = info;
                },
                &context, &parent),
            0);
  sheets = parent.findChildren<MGMessageBox*>();
  ASSERT_EQ(sheets.size(), 1);
  sheet = sheets.first();
  // A width of 101 is applied although it is far below the layout's own, while 100 above was
  // ignored: the limit lies between them.
  EXPECT_EQ(sheet->size(), QSize(101, 300));
  EXPECT_FALSE(sheet->otherButton()->isHidden());
  click(sheet->threeButton());
  // No waiting is needed: the delegate is called while the click is being handled, and it gets the
  // context pointer back unchanged.
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(heardContext, &context);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

  // Closing the window does not end a sheet; Escape does not either.
  MGMessageBox::beginSheetMessage("Saved", "note", "https://example.org/", "OK", QImage(), QSize(), &parent);
  sheet = parent.findChildren<MGMessageBox*>().value(0);
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->urlTextField()->isHidden());
  // A sheet has to be answered through a button, so both attempts leave it visible. Return works
  // because it presses the default button.
  sheet->close();
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible());
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
}

TEST(MessageBox, ASheetGrowsToItsTextAndScrollsPastAScreenful) {
  QWidget parent;
  parent.resize(700, 500);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // The limit used below: the screen area without panels and docks.
  const int screenHeight = parent.screen()->availableGeometry().height();

  // A few lines more than the given size holds: the box grows, no scrolling.
  QString some = "Loading completed. 8 files failed to load! The failed files are:";
  for (int i = 0; i < 8; ++i)
    some += QStringLiteral("\r\nclip%1.mp4 \u2014 a loop of symbolic links").arg(i);
  MGMessageBox::beginSheetMessage(some, "note", "https://example.org/", "OK", QImage(),
                                  QSize(600, 200), &parent);
  QPointer<MGMessageBox> sheet = parent.findChildren<MGMessageBox*>().value(0);
  ASSERT_TRUE(sheet);
  QLabel* text = sheet->messageTextField();
  EXPECT_GT(sheet->height(), 200);
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  // A maximum of 0 means there is nothing to scroll, so the box grew by enough.
  EXPECT_EQ(sheet->messageScrollArea()->verticalScrollBar()->maximum(), 0) << "all of it in view";
  click(sheet->defaultButtion());
  // Waiting until the sheet is gone matters for the next step, which takes the first message box
  // among the parent's children.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

  // Far more than a screenful: the box stays on the screen, the text scrolls
  // to its last line and the button stays in view.
  QString many = "Loading completed.";
  for (int i = 0; i < 300; ++i)
    many += QStringLiteral("\r\nclip%1.mp4 \u2014 not a media file").arg(i);
  MGMessageBox::beginSheetMessage(many, "note", "https://example.org/", "OK", QImage(),
                                  QSize(600, 200), &parent);
  sheet = parent.findChildren<MGMessageBox*>().value(0);
  ASSERT_TRUE(sheet);
  // The frame with its title bar is measured, because the contents alone could fit while the
  // window did not.
  EXPECT_LE(sheet->frameGeometry().height(), screenHeight);
  QScrollBar* bar = sheet->messageScrollArea()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  text = sheet->messageTextField();
  // The label keeps its full height inside the scroll area; only the visible part is limited.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()))
      << "the last line can be scrolled to";
  EXPECT_TRUE(sheet->rect().contains(sheet->defaultButtion()->geometry()));
  click(sheet->defaultButtion());
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

  // A parent hanging past the screen's right edge: the sheet stays on it.
  const QRect area = parent.screen()->availableGeometry();
  // The parent's left edge is 200 from the screen's right edge. A sheet 600 wide centred on a
  // parent 700 wide starts 50 further in and would stick out by about 450, so it has to be shifted
  // back.
  parent.move(area.right() - 200, area.top() + 10);
  MGMessageBox::beginSheetMessage(some, "note", "https://example.org/", "OK", QImage(),
                                  QSize(600, 200), &parent);
  sheet = parent.findChildren<MGMessageBox*>().value(0);
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(area.contains(sheet->frameGeometry()));
  click(sheet->defaultButtion());
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
}

}  // namespace
