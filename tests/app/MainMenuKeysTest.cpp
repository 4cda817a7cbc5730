// The main menu from the keyboard alone: each title of the bar has an Alt
// key of its own, F10 opens the first menu, the arrows move between the
// menus and Enter runs the highlighted item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "AboutWindowCtrl.h"
#include "AppDelegate.h"
#include "TestSupport.h"

namespace {

QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

bool waitForOpenMenu(QMenu* menu) {
  return testsupport::waitFor([&] { return openMenu() == menu && menu->isVisible(); }, 5000);
}

bool waitForNoMenu() {
  return testsupport::waitFor([] { return openMenu() == nullptr; }, 5000);
}

class MainMenuKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delegate_.awakeFromNib();
    bar_ = delegate_.mainMenu();
    ASSERT_NE(bar_, nullptr);
    window_ = std::make_unique<QMainWindow>();
    window_->setMenuBar(bar_);
    field_ = new QLineEdit(window_.get());
    window_->setCentralWidget(field_);
    window_->resize(640, 400);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    field_->setFocus();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    window_.reset();  // the bar goes with the window
  }

  // Keys go where the user's would: to the widget with the focus.
  void press(const QKeySequence& keys) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = window_.get();
    QTest::keySequence(target, keys);
  }
  void press(Qt::Key key) { press(QKeySequence(key)); }

  AppDelegate delegate_;
  QMenuBar* bar_ = nullptr;
  std::unique_ptr<QMainWindow> window_;
  QLineEdit* field_ = nullptr;
};

TEST_F(MainMenuKeysTest, EveryTitleHasAnAltKeyOfItsOwnThatOpensItsMenu) {
  const QList<QAction*> titles = bar_->actions();
  ASSERT_EQ(titles.size(), 5);
  QList<QKeySequence> keys;
  for (QAction* title : titles) {
    SCOPED_TRACE(title->text().toStdString());
    ASSERT_NE(title->menu(), nullptr);
    const QKeySequence key = QKeySequence::mnemonic(title->text());
    ASSERT_FALSE(key.isEmpty());
    EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
    keys << key;

    press(key);
    EXPECT_TRUE(waitForOpenMenu(title->menu()));
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitForNoMenu());
  }
  // The titles read as they did: the keys add only their marks.
  QStringList shown;
  for (QAction* title : titles) shown << QString(title->text()).remove(QLatin1Char('&'));
  EXPECT_EQ(shown.join(',').toStdString(), "Razodev,Edit,Export,Window,Help");
}

TEST_F(MainMenuKeysTest, F10OpensTheFirstMenuAndTheArrowsAndEnterGoOnFromThere) {
  const QList<QAction*> titles = bar_->actions();
  ASSERT_GE(titles.size(), 2);
  press(Qt::Key_F10);
  ASSERT_TRUE(waitForOpenMenu(titles.at(0)->menu()));
  press(Qt::Key_Right);
  EXPECT_TRUE(waitForOpenMenu(titles.at(1)->menu()));
  press(Qt::Key_Left);
  ASSERT_TRUE(waitForOpenMenu(titles.at(0)->menu()));
  // Opened from the keyboard, the menu highlights its first item, "About
  // Razodev".
  EXPECT_EQ(delegate_.aboutWindowCtrl(), nullptr);
  ASSERT_EQ(titles.at(0)->menu()->activeAction(), titles.at(0)->menu()->actions().value(0));
  press(Qt::Key_Return);
  EXPECT_TRUE(waitForNoMenu());
  ASSERT_TRUE(testsupport::waitFor([&] { return delegate_.aboutWindowCtrl() != nullptr; }, 5000));
  EXPECT_TRUE(delegate_.aboutWindowCtrl()->window()->isVisible());
  delegate_.aboutWindowCtrl()->window()->close();
}

TEST_F(MainMenuKeysTest, AnAmpersandOfAnItemIsShownAndMarksNoKey) {
  QAction* faq = nullptr;
  for (QAction* title : bar_->actions())
    for (QAction* item : title->menu()->actions())
      if (QString(item->text()).replace(QLatin1String("&&"), QLatin1String("&")) ==
          QLatin1String("Tutorial & FAQ"))
        faq = item;
  ASSERT_NE(faq, nullptr);
  // A lone "&" would mark the blank after it as the item's key and vanish
  // from the text shown.
  EXPECT_TRUE(QKeySequence::mnemonic(faq->text()).isEmpty()) << faq->text().toStdString();
}

}  // namespace
