// The shown menu: keyboard and mouse choice, validation at opening,
// submenus, closing, placement and a few painted pixels.

#include "CMMenu.h"
#include "CMMenuGeometry.h"
#include "CMMenuItem.h"
#include "CMMenuTarget.h"
#include "CMMenuWindow.h"
#include "InputTargets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

class Owner : public CMMenuTarget {
public:
  explicit Owner(QStringList* log) : log_(log) {}
  QStringList disabledTitles;
  std::optional<bool> validateMenuItem(CMMenuItem* item) override {
    if (disabledTitles.contains(item->title())) return false;
    return std::nullopt;
  }
  void onCMMenuItemPerformAction(CMMenuItem* item) override { *log_ << "chosen " + item->title(); }
  bool performCMMenuAction(const QString& action, CMMenuItem*) override {
    *log_ << "action " + action;
    return true;
  }
  void menuWillOpen(CMMenu*) override { *log_ << "willOpen"; }
  void menuDidClose(CMMenu*) override { *log_ << "didClose"; }

private:
  QStringList* log_;
};

// Shows the menu and runs `drive` once the window is up. A safety timer ends
// the menu if the driving leaves it open, so a failing test cannot hang.
bool popUpAndDrive(const CMMenuPtr& menu, const QPointF& at, QWidget* view,
                   const std::function<void(CMMenuWindow*)>& drive, bool* leftOpen = nullptr) {
  std::weak_ptr<CMMenu> weak = menu;
  QTimer::singleShot(0, [weak, drive] {
    auto m = weak.lock();
    ASSERT_TRUE(m);
    CMMenuWindow* w = m->window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    drive(w);
  });
  bool safetyFired = false;
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [weak, &safetyFired] {
    if (auto m = weak.lock(); m && m->isShown()) {
      safetyFired = true;
      m->cancelTracking();
    }
  });
  safety.start(3000);
  const bool chosen = menu->popUpContextMenuAtLocation(at, view);
  if (leftOpen) *leftOpen = safetyFired;
  return chosen;
}

QPoint rowCenter(CMMenuWindow* w, int row) {
  return w->rowRects()[size_t(row)].center();
}

class CMMenuWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.resize(400, 300);
    view.move(0, 0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    menu = std::make_shared<CMMenu>("Context");
    menu->setOwner(&owner);
    menu->setDelegate(&owner);
    menu->addItemWithTitle("Play", "playVideo:", "");
    menu->addSeparator();
    menu->addItemWithTitle("Pause", "pauseSelectItems:", "");
    menu->addItemWithTitle("Resume", "resumeSelectItems:", "");
    menu->addItemWithTitle("Remove", "deleteSelectItems:", "r");
  }

  QWidget view;
  QStringList log;
  Owner owner{&log};
  CMMenuPtr menu;
};

}  // namespace

TEST_F(CMMenuWindowTest, KeyboardSkipsSeparatorsAndDisabledItemsAndReturnChooses) {
  owner.disabledTitles = {"Pause"};
  std::vector<int> visited;
  const bool chosen = popUpAndDrive(menu, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
    EXPECT_TRUE(w->isRowEnabled(0));
    EXPECT_FALSE(w->isRowEnabled(1));  // separator
    EXPECT_FALSE(w->isRowEnabled(2));  // disabled by the owner when the menu opened
    EXPECT_EQ(w->highlightedRow(), -1);
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(w, Qt::Key_Down);
      visited.push_back(w->highlightedRow());
    }
    QTest::keyClick(w, Qt::Key_Up);
    visited.push_back(w->highlightedRow());
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(visited, (std::vector<int>{0, 3, 4, 3}));
  // Opening and closing are told before the choice is performed.
  EXPECT_EQ(log, (QStringList{"willOpen", "didClose", "chosen Resume", "action resumeSelectItems:"}));
  EXPECT_FALSE(menu->isShown());
  // The item's own flag was not touched by validation.
  EXPECT_TRUE(menu->itemAtIndex(2)->isEnabled());
}

TEST_F(CMMenuWindowTest, EscapeAndOutsideClickCloseWithoutChoice) {
  EXPECT_FALSE(popUpAndDrive(menu, QPointF(10, 10), &view, [](CMMenuWindow* w) {
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Escape);
  }));
  EXPECT_EQ(log, (QStringList{"willOpen", "didClose"}));

  log.clear();
  bool leftOpen = true;
  EXPECT_FALSE(popUpAndDrive(
      menu, QPointF(10, 10), &view,
      [this](CMMenuWindow* w) {
        const QPoint outside(390, 290);
        ASSERT_FALSE(w->frameGeometry().contains(view.mapToGlobal(outside)));
        // Through the window system, as a real click arrives.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, outside);
      },
      &leftOpen));
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(log, (QStringList{"willOpen", "didClose"}));
}

TEST_F(CMMenuWindowTest, MouseHoverHighlightsAndClickChoosesEnabledRowsOnly) {
  owner.disabledTitles = {"Pause"};
  int hoveredSeparator = 0, hoveredPlay = 0;
  const bool chosen = popUpAndDrive(menu, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
    QTest::mouseMove(w, rowCenter(w, 1));
    hoveredSeparator = w->highlightedRow();
    QTest::mouseMove(w, rowCenter(w, 0));
    hoveredPlay = w->highlightedRow();
    QTest::mouseClick(w, Qt::LeftButton, {}, rowCenter(w, 2));  // disabled: stays open
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, rowCenter(w, 1));  // separator: stays open
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, rowCenter(w, 4));
  });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(hoveredSeparator, -1);
  EXPECT_EQ(hoveredPlay, 0);
  EXPECT_EQ(log.mid(2), (QStringList{"chosen Remove", "action deleteSelectItems:"}));
}

TEST_F(CMMenuWindowTest, ReleaseWithoutPressInsideDoesNotChoose) {
  // The release of the click that opened the menu lands in it.
  bool leftOpen = false;
  popUpAndDrive(
      menu, QPointF(10, 10), &view,
      [&](CMMenuWindow* w) {
        QTest::mouseRelease(w, Qt::LeftButton, {}, rowCenter(w, 0));
        EXPECT_TRUE(w->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);
      },
      &leftOpen);
  EXPECT_FALSE(log.contains("chosen Play"));
}

TEST_F(CMMenuWindowTest, KeyEquivalentChoosesWhileShown) {
  EXPECT_TRUE(popUpAndDrive(menu, QPointF(10, 10), &view, [](CMMenuWindow* w) {
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
  }));
  EXPECT_TRUE(log.contains("chosen Remove"));
}

TEST_F(CMMenuWindowTest, SubmenuOpensWithRightKeyAndItsChoiceClosesEverything) {
  auto sort = std::make_shared<CMMenu>("Sort by");
  QStringList sorted;
  sort->addItemWithTitle("Name", "sortByName:", [&](CMMenuItem* s) { sorted << s->title(); }, "");
  sort->addItemWithTitle("Date", "sortByDate:", [&](CMMenuItem* s) { sorted << s->title(); }, "");
  menu->addItemWithTitle("Sort by", "", "")->setSubmenu(sort);

  QRect parentFrame, childFrame;
  int childHighlight = -2;
  const bool chosen = popUpAndDrive(menu, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
    QTest::keyClick(w, Qt::Key_Up);  // wraps to the last row: "Sort by"
    EXPECT_EQ(w->highlightedRow(), 5);
    QTest::keyClick(w, Qt::Key_Right);
    CMMenuWindow* child = w->submenuWindow();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(sort->window(), child);
    parentFrame = w->frameGeometry();
    childFrame = child->frameGeometry();
    childHighlight = child->highlightedRow();
    QTest::keyClick(child, Qt::Key_Left);  // back to the parent
    EXPECT_EQ(w->submenuWindow(), nullptr);
    QTest::keyClick(w, Qt::Key_Return);  // Return on a submenu row opens it
    child = w->submenuWindow();
    ASSERT_NE(child, nullptr);
    QTest::keyClick(child, Qt::Key_Down);
    QTest::keyClick(child, Qt::Key_Return);
  });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(childHighlight, 0);
  EXPECT_EQ(childFrame.left(), parentFrame.right() + 1);
  EXPECT_EQ(sorted, (QStringList{"Date"}));
  // The owner of the top menu hears of the choice made in its submenu.
  EXPECT_TRUE(log.contains("chosen Date"));
  EXPECT_FALSE(menu->isShown());
  EXPECT_FALSE(sort->isShown());
}

TEST_F(CMMenuWindowTest, HoverOpensSubmenuAndMouseChoosesInIt) {
  auto sub = std::make_shared<CMMenu>();
  sub->addItemWithTitle("Ascending", "Ascending:", "");
  menu->addItemWithTitle("Order", "", "")->setSubmenu(sub);
  EXPECT_TRUE(popUpAndDrive(menu, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
    QTest::mouseMove(w, rowCenter(w, 5));
    CMMenuWindow* child = w->submenuWindow();
    ASSERT_NE(child, nullptr);
    QTest::mouseMove(w, rowCenter(w, 0));  // another row closes it
    EXPECT_EQ(w->submenuWindow(), nullptr);
    QTest::mouseMove(w, rowCenter(w, 5));
    child = w->submenuWindow();
    ASSERT_NE(child, nullptr);
    QTest::mouseClick(child, Qt::LeftButton, {}, rowCenter(child, 0));
  }));
  EXPECT_TRUE(log.contains("action Ascending:"));
}

TEST_F(CMMenuWindowTest, PlacementFollowsTheViewAndTheMinimumWidth) {
  menu->setMinimumWidth(260);
  QRect frame;
  popUpAndDrive(menu, QPointF(30, 40), &view, [&](CMMenuWindow* w) {
    frame = w->frameGeometry();
    w->closeAll();
  });
  EXPECT_EQ(frame.topLeft(), view.mapToGlobal(QPoint(30, 40)));
  EXPECT_EQ(frame.width(), 260);

  // Near the bottom of the screen the menu opens upward.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint low(screen.left() + 50, screen.bottom() - 5);
  popUpAndDrive(menu, QPointF(low), nullptr, [&](CMMenuWindow* w) {
    frame = w->frameGeometry();
    w->closeAll();
  });
  EXPECT_EQ(frame.bottom() + 1, low.y());
  EXPECT_TRUE(screen.contains(frame));
}

TEST_F(CMMenuWindowTest, HighlightAndCheckMarkArePainted) {
  menu->itemAtIndex(3)->setState(CMMenuItem::OnState);
  QImage shot;
  QRect highlighted, checked;
  popUpAndDrive(menu, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
    QTest::keyClick(w, Qt::Key_Down);
    shot = w->grab().toImage();
    highlighted = w->rowRects()[0];
    checked = w->rowRects()[3];
    w->closeAll();
  });
  ASSERT_FALSE(shot.isNull());
  const qreal dpr = shot.devicePixelRatio();
  auto px = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
  // Inside the highlight, away from the text: the highlight colour.
  EXPECT_EQ(px(highlighted.right() - 8, highlighted.center().y()), QColor(9, 141, 255));
  // Unhighlighted row background.
  EXPECT_EQ(px(checked.right() - 8, checked.center().y()), QColor(250, 250, 251));
  // Some dark ink of the check mark in the state column of the checked row.
  bool ink = false;
  for (int x = checked.x(); x < checked.x() + CMMenuGeometry::kStateColumnWidth; ++x)
    for (int y = checked.top(); y <= checked.bottom(); ++y) ink = ink || px(x, y).lightness() < 150;
  EXPECT_TRUE(ink);
}

TEST_F(CMMenuWindowTest, EmptyMenusAndMenusNotMadeSharedAreNotShown) {
  auto empty = std::make_shared<CMMenu>();
  empty->setDelegate(&owner);
  EXPECT_FALSE(empty->popUpContextMenuAtLocation(QPointF(5, 5), &view));
  EXPECT_FALSE(empty->isShown());
  EXPECT_TRUE(log.isEmpty());

  CMMenu onStack;
  onStack.addItemWithTitle("Alone", "", "");
  EXPECT_FALSE(onStack.popUpContextMenuAtLocation(QPointF(5, 5), &view));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(CMMenuWindowTest, AChoiceThatDropsTheMenuIsSafe) {
  // The owner of the only reference lets go of the menu in the action.
  std::weak_ptr<CMMenu> weak = menu;
  menu->itemAtIndex(0)->setActionHandler([this](CMMenuItem*) { menu.reset(); });
  CMMenuPtr shown = menu;
  EXPECT_TRUE(popUpAndDrive(shown, QPointF(10, 10), &view, [](CMMenuWindow* w) {
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
  }));
  shown.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(weak.expired());
}

// The window that had the keyboard has it again once the menu is gone, for
// the window system too (its focus window), and the field in it that had it
// as well. Here the pop-up has been activated before it closes.
TEST_F(CMMenuWindowTest, TheKeyboardGoesBackToItsWindowWhenTheMenuCloses) {
  auto* field = new QLineEdit(&view);
  field->show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  const auto keyboardIsBack = [&] {
    return QGuiApplication::focusWindow() == view.windowHandle() &&
           QApplication::activeWindow() == &view && field->hasFocus();
  };
  EXPECT_TRUE(popUpAndDrive(menu, QPointF(10, 10), &view, [](CMMenuWindow* w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
  }));
  EXPECT_TRUE(testsupport::waitFor(keyboardIsBack, 5000)) << testsupport::keyboardState();

  EXPECT_FALSE(popUpAndDrive(menu, QPointF(10, 10), &view, [](CMMenuWindow* w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Escape);
  }));
  EXPECT_TRUE(testsupport::waitFor(keyboardIsBack, 5000)) << testsupport::keyboardState();
}

// A menu closed at once, before the window system has delivered the
// activation of its pop-up: that activation arrives for a window already
// gone, and still the keyboard ends with the window that had it.
TEST_F(CMMenuWindowTest, TheKeyboardGoesBackWhenTheMenuClosesBeforeItWasActivated) {
  auto* field = new QLineEdit(&view);
  field->show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  field->setFocus();
  // A timer due as soon as the menu's loop runs comes before the window
  // system's events queued by the showing.
  QTimer closer;
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [this] { menu->cancelTracking(); });
  closer.start(0);
  EXPECT_FALSE(menu->popUpContextMenuAtLocation(QPointF(10, 10), &view));
  EXPECT_EQ(log, (QStringList{"willOpen", "didClose"}));
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        return QGuiApplication::focusWindow() == view.windowHandle() &&
               QApplication::activeWindow() == &view && field->hasFocus();
      },
      5000))
      << testsupport::keyboardState();
}

// Every title is drawn whole, at any font size: its column is as wide as the
// title's whole advance (a fraction of a pixel short, the title is drawn cut
// short with an ellipsis, as "Add Fold…" was). Key equivalents likewise.
// Each title is the widest of its menu once, beside a key equivalent once.
TEST_F(CMMenuWindowTest, EveryTitleAndKeyEquivalentIsDrawnWhole) {
  const QStringList titles{"Add Files",      "Add Folder",  "Load DVD Folder", "Load ISO Files",
                           "Load IFO Files", "No Subtitle", "Add Subtitles",   "Delete All"};
  for (const double points : {8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 13.0, 14.5}) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    for (const QString& widest : titles) {
      for (const bool withKey : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1 pt, %2%3")
                         .arg(points)
                         .arg(widest, withKey ? " with a key" : "")
                         .toStdString());
        auto sized = std::make_shared<CMMenu>();
        sized->setDelegate(&owner);
        sized->setFont(font);
        sized->addItemWithTitle(widest, "act:", withKey ? "r" : "");
        sized->addItemWithTitle("Add", "add:", "");
        popUpAndDrive(sized, QPointF(10, 10), &view, [&](CMMenuWindow* w) {
          const QFontMetrics fm(w->font());
          const QFontMetricsF exact(w->font());
          for (int row = 0; row < sized->numberOfItems(); ++row) {
            const CMMenuItemPtr item = sized->itemAtIndex(row);
            const QRect title = w->titleRect(row);
            EXPECT_TRUE(w->rowRects()[size_t(row)].contains(title));
            EXPECT_LE(exact.horizontalAdvance(item->title()), title.width())
                << item->title().toStdString();
            EXPECT_EQ(fm.elidedText(item->title(), Qt::ElideRight, title.width()).toStdString(),
                      item->title().toStdString());
            const QString key = item->keyEquivalentDisplayText();
            if (key.isEmpty()) continue;
            const QRect keyRect = w->keyEquivalentRect(row);
            EXPECT_LE(exact.horizontalAdvance(key), keyRect.width()) << key.toStdString();
            EXPECT_LE(title.right(), keyRect.left()) << "the title runs into the key";
          }
          w->closeAll();
        });
      }
    }
  }
}
