/*
 * Opens the download list's modal questions for real, clicks or types in them, and checks answers,
 * wording and placement. The order matters: whenModalShows is given a lambda first, then the
 * blocking call shows the dialog, and the lambda acts on the box while that call waits. What the
 * lambda saw goes into locals and is compared after the call returns. The don't-ask-again choices
 * live in shared user defaults, so tests set those keys before relying on them.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "DeleteModalWindowCtr.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "ModalWatch.h"
#include "PlayTipWindowCtrl.h"
#include "QuitCheckDialogboxController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace {

using testsupport::whenModalShows;

// Answers the next delete dialog: optionally ticks the check box, then
// clicks the named button; remembers what it saw.
struct DeleteAnswer {
  bool tick = false;
  bool clickDelete = true;
  bool checkWasOff = false;
  bool checkVisible = false;
  QString message;
  QPoint origin;
};

// Must be called before the dialog is opened. The lambda keeps the raw pointer, so the answer has
// to outlive the modal call that follows.
void answerDeleteDialog(DeleteAnswer* answer) {
  whenModalShows<DeleteModalWindowCtr>([answer](DeleteModalWindowCtr* box) {
    // Read before the tick below; afterwards the state would show this function's own click.
    answer->checkWasOff = box->checkButton()->state() == 0;
    answer->checkVisible = box->checkButton()->isVisible();
    answer->message = box->lblTip()->text();
    answer->origin = box->pos();
    if (answer->tick) QTest::mouseClick(box->checkButton(), Qt::LeftButton);
    QTest::mouseClick(answer->clickDelete ? box->deleteButton() : box->cancelButtonControl(),
                      Qt::LeftButton);
  });
}

TEST(DeleteModalWindowCtr, AnswersByButtonAndCheckBox) {
  // The offset from (0, 0) matters: a position worked out from the size alone would miss the 100
  // and 80 and fail.
  const QRect parent(100, 80, 900, 600);
  struct Case {
    bool tick, clickDelete;
    int answer;
  };
  // Delete gives 1, or 2 with the box ticked. Cancel gives 0 either way, so the third case shows
  // that a tick is dropped on Cancel.
  const Case cases[] = {{true, true, 2}, {false, true, 1}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    DeleteAnswer seen;
    seen.tick = c.tick;
    seen.clickDelete = c.clickDelete;
    answerDeleteDialog(&seen);
    EXPECT_EQ(DeleteModalWindowCtr::showDeleteItemsTip(parent), c.answer);
    // The check box is off again at every showing.
    EXPECT_TRUE(seen.checkWasOff);
    EXPECT_TRUE(seen.checkVisible);
    EXPECT_EQ(seen.message,
              QStringLiteral("Are you sure you want to delete the item(s) from the list?"));
    const QSize size = DeleteModalWindowCtr::shareDeleteModalWindowCtr()->size();
    // Centred in the parent with whole-number division: a window 400 wide would sit at x = 100 +
    // (900 - 400) / 2 = 350.
    EXPECT_EQ(seen.origin, QPoint(100 + (900 - size.width()) / 2, 80 + (600 - size.height()) / 2));
  }
}

TEST(DeleteModalWindowCtr, HiddenCheckAndCentredWithoutParent) {
  DeleteAnswer seen;
  answerDeleteDialog(&seen);
  // A null rectangle stands for no parent. The default answer clicks Delete without ticking, hence
  // 1.
  EXPECT_EQ(DeleteModalWindowCtr::showDeleteAllItemsTipHiddenCheck(QRect()), 1);
  EXPECT_FALSE(seen.checkVisible);
  EXPECT_EQ(seen.message, QStringLiteral("Are you sure you want to delete all item(s)?"));
  // The available area leaves out panels and may not start at (0, 0), so its x and y are added
  // below.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size = DeleteModalWindowCtr::shareDeleteModalWindowCtr()->size();
  EXPECT_EQ(seen.origin, QPoint(screen.x() + (screen.width() - size.width()) / 2,
                                screen.y() + (screen.height() - size.height()) / 2));
}

TEST(QuitCheckDialogboxController, DontAskAgainTurnsOffOnlyThatQuestion) {
  auto& defaults = platform::UserDefaults::standard();
  const QStringList keys = {QStringLiteral("AlertWhenDeleteDownloading"),
                            QStringLiteral("AlertWhenDeleteAllDownloading"),
                            QStringLiteral("isShowquitWhentaskRunning")};
  for (const QString& key : keys) defaults.setBool(true, key);

  struct Case {
    int type;
    bool tick, confirm;
    int answer;
    // Null when the case must leave all three keys on.
    const char* offKey;
    const char* okTitle;
  };
  // Here 0 means confirmed and 1 cancelled, unlike the delete window, where 0 is Cancel. Type 0
  // ticks the box but cancels, so no key may change.
  const Case cases[] = {
      {2, true, true, 0, "AlertWhenDeleteAllDownloading", "Delete"},
      {1, false, true, 0, nullptr, "Delete"},
      {0, true, false, 1, nullptr, "Delete"},
      {5, true, true, 0, "isShowquitWhentaskRunning", "Quit"},
  };
  for (const Case& c : cases) {
    // A ticked and confirmed case leaves its key off, so each case starts again with all of them
    // on.
    for (const QString& key : keys) defaults.setBool(true, key);
    QString okTitle;
    int height = 0;
    // Capturing by reference works because runModalForType below runs the lambda within the same
    // pass of the loop.
    whenModalShows<QuitCheckDialogboxController>([&](QuitCheckDialogboxController* box) {
      okTitle = box->okButton()->title();
      height = box->height();
      if (c.tick) QTest::mouseClick(box->checkButton(), Qt::LeftButton);
      QTest::mouseClick(c.confirm ? box->okButton() : box->cancelButton(), Qt::LeftButton);
    });
    QuitCheckDialogboxController dialog;
    EXPECT_EQ(dialog.runModalForType(c.type), c.answer) << c.type;
    EXPECT_EQ(okTitle, QString::fromLatin1(c.okTitle)) << c.type;
    // Type 5 uses the full kHeight; the other types listed are 15 lower.
    EXPECT_EQ(height, QuitCheckDialogboxController::kHeight - (c.type == 5 ? 0 : 15)) << c.type;
    for (const QString& key : keys)
      EXPECT_EQ(defaults.boolForKey(key), !(c.offKey && key == QLatin1String(c.offKey)))
          << c.type << " " << key.toStdString();
  }
}

}  // namespace

// Escape is each window's Cancel: the same answer, the check box's choice
// not taken, the delegate told as by the button.
TEST(DownloadDialogs, EscapeIsCancel) {
  auto& defaults = platform::UserDefaults::standard();
  {
    SCOPED_TRACE("delete question");
    whenModalShows<DeleteModalWindowCtr>([](DeleteModalWindowCtr* box) {
      // Ticked first so that Escape has a choice to discard; otherwise the answer would prove
      // nothing about the box.
      QTest::mouseClick(box->checkButton(), Qt::LeftButton);
      // The key goes to the window, not to a chosen widget, so Qt delivers it by focus as for a
      // real key press. The handle exists because the box is already shown.
      QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_EQ(DeleteModalWindowCtr::showDeleteItemsTip(QRect(100, 80, 900, 600)), 0);
    EXPECT_FALSE(DeleteModalWindowCtr::shareDeleteModalWindowCtr()->isVisible());
  }
  {
    SCOPED_TRACE("quit question");
    // Turned on beforehand, so finding it off afterwards could only come from this dialog.
    defaults.setBool(true, QStringLiteral("isShowquitWhentaskRunning"));
    whenModalShows<QuitCheckDialogboxController>([](QuitCheckDialogboxController* box) {
      QTest::mouseClick(box->checkButton(), Qt::LeftButton);
      QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    QuitCheckDialogboxController dialog;
    EXPECT_EQ(dialog.runModalForType(5), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("isShowquitWhentaskRunning")))
        << "\"don't ask again\" was taken";
  }
  {
    SCOPED_TRACE("play tip");
    struct Delegate : PlayTipWindowCtrlDelegate {
      int cancels = 0, plays = 0;
      void cancelWillEndPlay(QWidget*) override { ++cancels; }
      void resumeWillPlay(QWidget*) override { ++plays; }
    } delegate;
    // Declared after the delegate and so destroyed before it; the raw pointer handed over below
    // stays valid for the window's whole life.
    PlayTipWindowCtrl tip;
    tip.setDelegate(&delegate);
    whenModalShows<PlayTipWindowCtrl>(
        [](PlayTipWindowCtrl* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Escape); });
    EXPECT_EQ(tip.exec(), 0);
    EXPECT_FALSE(tip.isVisible());
    // Exactly one call: Escape must neither skip the delegate nor tell it twice.
    EXPECT_EQ(delegate.cancels, 1);
    EXPECT_EQ(delegate.plays, 0);
  }
}
