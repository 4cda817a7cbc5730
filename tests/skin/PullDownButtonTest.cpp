// The pull-down button: menu and selection rules, not-found answers, title
// notifications, choosing from the shown menu, and its painted states.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CMMenuWindow.h"
#include "MGPullDownButton.h"
#include "PullDownTestAtlas.h"

namespace {

// Records what the delegate is told. When button is set, the listener also reads the title from
// inside the callback, which shows whether the new text was stored before the notification went
// out.
struct TitleListener : MGPullDownButtonDelegate {
  int calls = 0;
  QString lastName;
  QObject* lastObject = nullptr;
  QStringList titlesSeen;
  MGPullDownButton* button = nullptr;
  void titleDidChange(const platform::Notification& n) override {
    ++calls;
    lastName = n.name;
    lastObject = n.object.value<QObject*>();
    if (button) titlesSeen << button->title();
  }
};

struct OpenCounter : CMMenuTarget {
  int opened = 0;
  void menuWillOpen(CMMenu*) override { ++opened; }
};

// Two calls with equal arguments give two separate items. The tests use this to show that items
// are matched by identity, not by title and tag.
CMMenuItemPtr item(const QString& title, int tag) {
  CMMenuItemPtr i = CMMenuItem::menuItemWithTitle(title, QString(), QString());
  i->setTag(tag);
  return i;
}

// Menu: "A"(1), separator, "B"(2), "C"(2), "A"(3).
CMMenuPtr sampleMenu() {
  // Separators take up an index too, so the items sit at 0 to 4 with B at 2 and C at 3. The
  // repeated title A and the repeated tag 2 are there to show that lookups answer the first match.
  auto menu = std::make_shared<CMMenu>();
  menu->addItem(item("A", 1));
  menu->addItem(CMMenuItem::separatorItem());
  menu->addItem(item("B", 2));
  menu->addItem(item("C", 2));
  menu->addItem(item("A", 3));
  return menu;
}

// Runs `act` on the menu's window once it is shown (polling from the event
// loop that shows it); cancels the menu if it does not appear in time.
void whenShown(const CMMenuPtr& menu, std::function<void(CMMenuWindow*)> act) {
  // Call this before the click that opens the menu. That click does not return until the menu
  // closes, so the action has to come from a timer that fires inside the menu's own event loop.
  // The timer lives on the heap because it outlasts this function.
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, menu, act, started] {
    if (menu->isShown() && menu->window() && menu->window()->isVisible()) {
      // The timer is stopped before the action runs, so an action that processes events cannot be
      // started a second time. It is released with deleteLater because this code runs inside the
      // timer's own signal, and a direct delete would destroy the lambda and its captures while
      // they are in use.
      timer->stop();
      timer->deleteLater();
      act(menu->window());
    } else if (started->elapsed() > 3000) {
      timer->stop();
      timer->deleteLater();
      // Without this, a menu whose window never became visible would keep the opening click, and
      // with it the whole test, waiting forever.
      menu->cancelTracking();
    }
  });
  timer->start();
}

}  // namespace

// Adding items does not create a menu behind the scenes: after the three adding calls the count is
// still 0. Lookups answer NSNotFound or null, and the titles are null strings, not empty ones.
TEST(PullDownButtonTest, WithoutAMenuEveryOperationAnswersNothing) {
  MGPullDownButton button;
  EXPECT_EQ(button.cmmenu(), nullptr);
  button.addItemWithTitle("A");
  button.addItemsWithTitles({"B", "C"});
  button.insertItemWithTitle("D", 0);
  button.removeItemWithTitle("A");
  button.removeItemAtIndex(0);
  button.removeAllItems();
  const CMMenuItemPtr stranger = item("A", 1);
  EXPECT_TRUE(button.itemArray().empty());
  EXPECT_EQ(button.numberOfItems(), 0);
  EXPECT_EQ(button.indexOfItem(stranger), NSNotFound);
  EXPECT_EQ(button.indexOfItem(nullptr), NSNotFound);
  EXPECT_EQ(button.indexOfItemWithTitle("A"), NSNotFound);
  EXPECT_EQ(button.indexOfItemWithTag(0), NSNotFound);
  EXPECT_EQ(button.itemAtIndex(0), nullptr);
  EXPECT_EQ(button.itemWithTitle("A"), nullptr);
  EXPECT_EQ(button.lastItem(), nullptr);
  EXPECT_TRUE(button.itemTitles().isEmpty());
  EXPECT_TRUE(button.itemTitleAtIndex(0).isNull());
  // No menu means no item has any tag, the first one included.
  EXPECT_FALSE(button.selectItemWithTag(0));
  button.selectItem(stranger);
  EXPECT_EQ(button.selectedItem(), nullptr);
  EXPECT_EQ(button.selectedTag(), NSNotFound);
  EXPECT_EQ(button.indexOfSelectedItem(), NSNotFound);
  EXPECT_TRUE(button.titleOfSelectedItem().isNull());
  // The value is the largest 32-bit int, so it fits the int results and differs from the -1 that a
  // menu gives for an unknown tag.
  EXPECT_EQ(NSNotFound, 2147483647);
}

TEST(PullDownButtonTest, SettingAMenuOwnsItAndSelectsItsFirstItem) {
  MGPullDownButton button;
  TitleListener listener;
  button.setDelegate(&listener);

  CMMenuPtr first = sampleMenu();
  button.setCmmenu(first);
  EXPECT_EQ(button.cmmenu(), first);
  EXPECT_EQ(first->owner(), &button);
  EXPECT_EQ(button.selectedItem(), first->itemAtIndex(0));
  EXPECT_EQ(button.title(), "A");
  EXPECT_EQ(button.indexOfSelectedItem(), 0);
  // Setting the menu changed the title from nothing to "A", which is one notification. Selecting
  // the first item does not add another.
  EXPECT_EQ(listener.calls, 1);

  // The same menu again changes nothing (the selection stays on item 3).
  button.selectItemAtIndex(3);
  // Had the button taken the menu as new, it would have gone back to item 0.
  button.setCmmenu(first);
  EXPECT_EQ(button.indexOfSelectedItem(), 3);

  // Another menu: the old one no longer reports to the button.
  CMMenuPtr second = std::make_shared<CMMenu>();
  second->addItem(item("X", 7));
  button.setCmmenu(second);
  EXPECT_EQ(first->owner(), nullptr);
  EXPECT_EQ(second->owner(), &button);
  EXPECT_EQ(button.titleOfSelectedItem(), "X");
  EXPECT_EQ(button.selectedTag(), 7);
  // Item 2 of the old menu is "B". If the old menu still reported to the button, performing it
  // would replace the "X" selection.
  first->performActionForItemAtIndex(2);
  EXPECT_EQ(button.titleOfSelectedItem(), "X");

  // An empty menu, and no menu: nothing selected, the title empty.
  for (const CMMenuPtr& menu : {std::make_shared<CMMenu>(), CMMenuPtr()}) {
    // Each pass first goes back to the menu with "X", so that both the empty menu and the null
    // menu have a selection and a title to clear.
    button.setCmmenu(second);
    button.setCmmenu(menu);
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.title(), "");
    // Clearing leaves an empty string, which is not the same as the null title of a button that
    // never had one.
    EXPECT_FALSE(button.title().isNull());
    EXPECT_EQ(button.selectedTag(), NSNotFound);
    EXPECT_EQ(button.indexOfSelectedItem(), NSNotFound);
  }
  // The listener was declared after the button and is destroyed before it, so the button lets go
  // of the pointer first.
  button.setDelegate(nullptr);
}

// Requests that match nothing fall into two groups. An unknown tag, a foreign or null item given
// to selectItem, and a chosen separator keep the current selection. An index out of range, an
// unknown title and setSelectedItem(nullptr) clear it.
TEST(PullDownButtonTest, SelectionRules) {
  MGPullDownButton button;
  const CMMenuPtr menu = sampleMenu();
  button.setCmmenu(menu);
  // Same title and tag as the menu's own item 2 but a different object, so selectItem has to
  // refuse it.
  const CMMenuItemPtr foreign = item("B", 2);

  struct Row {
    const char* what;
    std::function<void()> act;
    int index;  // expected indexOfSelectedItem afterwards
    const char* title;
  };
  // Each row starts from item 2 ("B", tag 2) selected.
  const std::vector<Row> rows = {
      {"tag 2 picks the first item with it", [&] { EXPECT_TRUE(button.selectItemWithTag(2)); }, 2,
       "B"},
      {"tag 3", [&] { EXPECT_TRUE(button.selectItemWithTag(3)); }, 4, "A"},
      {"unknown tag keeps the selection", [&] { EXPECT_FALSE(button.selectItemWithTag(99)); }, 2,
       "B"},
      {"index 3", [&] { button.selectItemAtIndex(3); }, 3, "C"},
      {"index -1 selects nothing", [&] { button.selectItemAtIndex(-1); }, NSNotFound, ""},
      {"index past the end selects nothing", [&] { button.selectItemAtIndex(5); }, NSNotFound, ""},
      {"title C", [&] { button.selectItemWithTitle("C"); }, 3, "C"},
      {"title A picks the first A", [&] { button.selectItemWithTitle("A"); }, 0, "A"},
      {"unknown title selects nothing", [&] { button.selectItemWithTitle("Z"); }, NSNotFound, ""},
      {"item of the menu", [&] { button.selectItem(menu->itemAtIndex(4)); }, 4, "A"},
      {"item of another menu changes nothing", [&] { button.selectItem(foreign); }, 2, "B"},
      {"null item changes nothing", [&] { button.selectItem(nullptr); }, 2, "B"},
      {"chosen separator changes nothing",
       [&] { button.onCMMenuItemPerformAction(menu->itemAtIndex(1).get()); }, 2, "B"},
      {"chosen item", [&] { button.onCMMenuItemPerformAction(menu->itemAtIndex(3).get()); }, 3,
       "C"},
      {"set selected item", [&] { button.setSelectedItem(menu->itemAtIndex(0)); }, 0, "A"},
      {"set no item", [&] { button.setSelectedItem(nullptr); }, NSNotFound, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts from the same selection, so rows do not depend on each other's results. The
    // assertion that follows stops the test if this starting point cannot be reached.
    button.selectItemAtIndex(2);
    ASSERT_EQ(button.indexOfSelectedItem(), 2);
    r.act();
    EXPECT_EQ(button.indexOfSelectedItem(), r.index);
    EXPECT_EQ(button.title(), r.title);
    // With nothing selected the two titles differ: title() is an empty string, while
    // titleOfSelectedItem() is null.
    if (r.index == NSNotFound) {
      EXPECT_EQ(button.selectedTag(), NSNotFound);
      EXPECT_TRUE(button.titleOfSelectedItem().isNull());
    } else {
      EXPECT_EQ(button.selectedTag(), menu->itemAtIndex(r.index)->tag());
      EXPECT_EQ(button.titleOfSelectedItem(), r.title);
    }
  }
}

TEST(PullDownButtonTest, LookupsAnswerTheMenusIndicesOrNotFound) {
  MGPullDownButton button;
  const CMMenuPtr menu = sampleMenu();
  button.setCmmenu(menu);
  struct Row {
    const char* what;
    int got, expected;
  };
  // The lookups run while this array is being built, so the loop below only compares stored
  // results.
  const Row rows[] = {
      {"title A", button.indexOfItemWithTitle("A"), 0},
      {"title C", button.indexOfItemWithTitle("C"), 3},
      {"title Z", button.indexOfItemWithTitle("Z"), NSNotFound},
      {"null title", button.indexOfItemWithTitle(QString()), NSNotFound},
      {"item 4", button.indexOfItem(menu->itemAtIndex(4)), 4},
      {"foreign item", button.indexOfItem(item("A", 1)), NSNotFound},
      {"null item", button.indexOfItem(nullptr), NSNotFound},
      {"tag 2", button.indexOfItemWithTag(2), 2},
      // The menu's own answer for a tag nobody has.
      {"tag 99", button.indexOfItemWithTag(99), -1},
      {"count", button.numberOfItems(), 5},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;

  EXPECT_EQ(button.itemWithTitle("C"), menu->itemAtIndex(3));
  EXPECT_EQ(button.itemWithTitle(QString()), nullptr);
  EXPECT_EQ(button.lastItem(), menu->itemAtIndex(4));
  EXPECT_EQ(button.itemTitleAtIndex(2), "B");
  EXPECT_TRUE(button.itemTitleAtIndex(-1).isNull());
  EXPECT_TRUE(button.itemTitleAtIndex(5).isNull());
  const QStringList titles = button.itemTitles();
  // Five titles for four named items: the separator keeps its place in the list, so positions here
  // match the menu's indices.
  ASSERT_EQ(titles.size(), 5);
  EXPECT_EQ(titles[0], "A");
  EXPECT_EQ(titles[2], "B");
  EXPECT_EQ(titles[4], "A");
  EXPECT_EQ(button.itemArray().size(), 5u);
}

TEST(PullDownButtonTest, AddingAndRemovingItems) {
  MGPullDownButton button;
  button.setCmmenu(std::make_shared<CMMenu>());
  button.addItemWithTitle("One");
  button.addItemsWithTitles({"Two", "Three", "Two"});
  button.insertItemWithTitle("Zero", 0);
  EXPECT_EQ(button.itemTitles(), QStringList({"Zero", "One", "Two", "Three", "Two"}));
  // Index 1 is "One", made by addItemWithTitle, since "Zero" was inserted in front of it. Items
  // made this way carry no action and no key equivalent.
  const CMMenuItemPtr added = button.itemAtIndex(1);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->hasAction());
  EXPECT_TRUE(added->keyEquivalent().isEmpty());

  button.removeItemWithTitle("Two");  // every item with that title
  EXPECT_EQ(button.itemTitles(), QStringList({"Zero", "One", "Three"}));
  // Three items are left, so index 3 is just past the end. That index, -1 and a null title are all
  // ignored and the count stays at 3.
  button.removeItemWithTitle(QString());
  button.removeItemAtIndex(3);
  button.removeItemAtIndex(-1);
  EXPECT_EQ(button.numberOfItems(), 3);
  button.removeItemAtIndex(1);
  EXPECT_EQ(button.itemTitles(), QStringList({"Zero", "Three"}));

  button.selectItemAtIndex(1);
  EXPECT_EQ(button.title(), "Three");
  // Emptying the menu also has to drop the selection and its title, or the button would go on
  // showing "Three", an item the menu no longer holds.
  button.removeAllItems();
  EXPECT_EQ(button.numberOfItems(), 0);
  EXPECT_EQ(button.title(), "");
  EXPECT_EQ(button.selectedTag(), NSNotFound);
  EXPECT_EQ(button.indexOfSelectedItem(), NSNotFound);
  EXPECT_EQ(button.selectedItem(), nullptr);
}

TEST(PullDownButtonTest, DelegateHearsOfTitleChangesOnlyWhenTheTextChanges) {
  MGPullDownButton button;
  TitleListener listener;
  listener.button = &button;
  auto menu = std::make_shared<CMMenu>();
  menu->addItem(item("Same", 1));
  menu->addItem(item("Same", 2));
  menu->addItem(item("Other", 3));
  button.setCmmenu(menu);  // title "Same": changed from nothing
  // The delegate is set only after the menu, so the change to "Same" is not counted and the calls
  // start from 0.
  button.setDelegate(&listener);

  // The selected tag moves from 1 to 2 while the text stays the same. The notification follows the
  // text, not the selected item.
  button.selectItemAtIndex(1);  // another item, same title
  EXPECT_EQ(button.selectedTag(), 2);
  EXPECT_EQ(listener.calls, 0);
  button.selectItemAtIndex(1);  // the same item
  EXPECT_EQ(listener.calls, 0);
  button.selectItemAtIndex(2);  // another title: once
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.lastName, "PullDownButtonTitleDidChangeNotification");
  EXPECT_EQ(listener.lastObject, &button);
  EXPECT_EQ(listener.titlesSeen, QStringList({"Other"}));  // the new title is in place when told
  button.setTitle("Other");
  EXPECT_EQ(listener.calls, 1);
  button.setTitle("Free text");
  EXPECT_EQ(listener.calls, 2);
  // Clearing the selection also replaces text set by hand: "Free text" becomes empty, which counts
  // as a third change.
  button.setSelectedItem(nullptr);
  EXPECT_EQ(listener.calls, 3);
  EXPECT_EQ(button.title(), "");

  // From no title at all to the empty text counts as a change.
  MGPullDownButton fresh;
  TitleListener freshListener;
  fresh.setDelegate(&freshListener);
  EXPECT_TRUE(fresh.title().isNull());
  fresh.setTitle("");
  EXPECT_EQ(freshListener.calls, 1);
  fresh.setTitle("");
  EXPECT_EQ(freshListener.calls, 1);
  fresh.setDelegate(nullptr);
  button.setDelegate(nullptr);
}

TEST(PullDownButtonTest, ClickOpensTheMenuAndChoosingAnItemSelectsItAndRunsItsActionOnce) {
  QWidget host;
  host.resize(300, 200);
  // The host is the parent and deletes the button, so there is no delete in this test.
  auto* button = new MGPullDownButton(&host);
  button->setGeometry(40, 30, 150, 24);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  auto menu = std::make_shared<CMMenu>();
  int actionsA = 0, actionsB = 0;
  bool selectedBeforeAction = false;
  menu->addItem(CMMenuItem::menuItemWithTitle(
      "A", "pickA:", [&](CMMenuItem*) { ++actionsA; }, ""));
  menu->addItem(CMMenuItem::separatorItem());
  menu->addItem(CMMenuItem::menuItemWithTitle(
      "B", "pickB:",
      [&](CMMenuItem* sender) {
        ++actionsB;
        // Checked inside the item's action, because afterwards the order could no longer be told:
        // the button must already show the new selection when the action runs.
        selectedBeforeAction = button->selectedItem().get() == sender;
      },
      ""));
  button->setCmmenu(menu);
  int buttonActions = 0;
  button->setAction([&](QObject* sender) {
    EXPECT_EQ(sender, button);
    ++buttonActions;
  });

  QPoint menuTopLeft;
  // The watcher is armed before the click. The window's position is saved here because it is
  // needed after the menu has closed.
  whenShown(menu, [&](CMMenuWindow* window) {
    menuTopLeft = window->geometry().topLeft();
    // Goes down until row 2 is highlighted instead of counting key presses, so the test does not
    // depend on how the separator is passed. The limit of 6 ends the loop if the row is never
    // reached.
    for (int i = 0; i < 6 && window->highlightedRow() != 2; ++i)
      QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
  });
  // Returns only once the menu has closed, so the results can be checked straight away without
  // waiting.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_FALSE(menu->isShown());
  EXPECT_EQ(buttonActions, 1);
  EXPECT_EQ(actionsB, 1);
  EXPECT_EQ(actionsA, 0);
  EXPECT_TRUE(selectedBeforeAction);
  EXPECT_EQ(button->titleOfSelectedItem(), "B");
  EXPECT_EQ(button->indexOfSelectedItem(), 2);
  // The menu is made at least as wide as the button, here 150.
  EXPECT_EQ(menu->minimumWidth(), 150);
  // The menu hangs from the button's lower-left corner.
  EXPECT_EQ(menuTopLeft, button->mapToGlobal(QPoint(0, 24)));
  EXPECT_FALSE(button->mouseInside());

  // Escape closes it without a choice.
  whenShown(menu, [](CMMenuWindow* window) { QTest::keyClick(window, Qt::Key_Escape); });
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(actionsA + actionsB, 1);
  EXPECT_EQ(button->titleOfSelectedItem(), "B");
  // The button's own action belongs to the click, not to the choice: it runs a second time
  // although Escape chose nothing.
  EXPECT_EQ(buttonActions, 2);

  // A click on a row chooses it.
  whenShown(menu, [](CMMenuWindow* window) {
    QTest::mouseClick(window, Qt::LeftButton, {}, window->rowRects().at(0).center());
  });
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(actionsA, 1);
  EXPECT_EQ(button->titleOfSelectedItem(), "A");
}

TEST(PullDownButtonTest, DisabledButtonIgnoresClicks) {
  MGPullDownButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  auto menu = sampleMenu();
  OpenCounter counter;
  menu->setDelegate(&counter);
  button.setCmmenu(menu);
  int actions = 0;
  button.setAction([&](QObject*) { ++actions; });
  // One watcher serves both clicks. If the disabled button did open the menu, Escape would close
  // it and the count would show the error, where otherwise the click would never return.
  whenShown(menu, [](CMMenuWindow* window) { QTest::keyClick(window, Qt::Key_Escape); });

  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(counter.opened, 0);
  EXPECT_EQ(actions, 0);

  // Enabled again, the same click opens it (and the watcher closes it).
  button.setEnabled(true);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(counter.opened, 1);
  EXPECT_EQ(actions, 1);
  // Still the item selected when the menu was set, because Escape makes no choice.
  EXPECT_EQ(button.titleOfSelectedItem(), "A");
}

TEST(PullDownButtonTest, PointerOverTheButtonSetsTheCellsHoveredFlag) {
  MGPullDownButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QEvent leave(QEvent::Leave);
  // The real pointer may happen to lie over the new window, so a leave event first brings both
  // flags to a known state. sendEvent delivers at once, so each result can be read on the next
  // line.
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.mouseInside());
  EXPECT_FALSE(button.cell()->isHovered());
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.mouseInside());
  EXPECT_TRUE(button.cell()->isHovered());
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.mouseInside());
  EXPECT_FALSE(button.cell()->isHovered());
}

// Each slice has a colour of its own, so a single pixel tells which slice was painted. The
// background is probed at (60, 3), away from the arrow, and the arrow at (110, 11) near the right
// edge.
TEST(PullDownButtonTest, PaintsEachStateFromItsSlices) {
  const QString atlas = QStringLiteral("PullDownButtonTest");
  const QColor bgN(210, 30, 30), bgH(30, 210, 30), bgD(30, 30, 210), bgX(210, 210, 30);
  const QColor arN(250, 0, 250), arH(0, 250, 250), arD(250, 120, 0), arX(120, 0, 250);
  ASSERT_TRUE(pulltest::registerSolidAtlas(atlas, {{"bgN", {20, 20}, bgN},
                                                   {"bgH", {20, 20}, bgH},
                                                   {"bgD", {20, 20}, bgD},
                                                   {"bgX", {20, 20}, bgX},
                                                   {"arN", {8, 6}, arN},
                                                   {"arH", {8, 6}, arH},
                                                   {"arD", {8, 6}, arD},
                                                   {"arX", {8, 6}, arX}}));
  MGPullDownButton button;
  QPalette pal = button.palette();
  // The half-transparent disabled state is mixed with whatever lies behind it. White makes that
  // mix predictable.
  pal.setColor(QPalette::Window, Qt::white);
  button.setPalette(pal);
  button.setIconStyle(0);
  MGPullDownButtonCell* cell = button.cell();
  cell->setDrawMode(2);
  cell->setImageName(atlas);
  cell->setNormalBGImageSliceName("bgN");
  cell->setHoveredBGImageSliceName("bgH");
  cell->setHighlightBGImageSliceName("bgD");
  cell->setDisabledBGImageSliceName("bgX");
  cell->setNormalArrowSliceName("arN");
  cell->setHoveredArrowSliceName("arH");
  cell->setHighlightArrowSliceName("arD");
  cell->setDisabledArrowSliceName("arX");
  button.resize(120, 24);

  struct Row {
    const char* state;
    std::function<void()> set;
    QColor bg, arrow;
  };
  // The colour at half opacity over white, as the mean of each channel with 255. For bgX (210,
  // 210, 30) it is (232, 232, 142).
  auto half = [](const QColor& c) {
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
  };
  const Row rows[] = {
      {"normal", [&] {}, bgN, arN},
      {"hovered", [&] { button.setMouseInside(true); }, bgH, arH},
      {"pressed",
       [&] {
         button.setMouseInside(true);
         button.setDown(true);
       },
       bgD, arD},
      {"disabled",
       [&] {
         // Hovered and pressed are set as well, to show that disabled wins over both, just as
         // pressed wins over hovered in the row before.
         button.setMouseInside(true);
         button.setDown(true);
         button.setEnabled(false);
       },
       half(bgX), QColor()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    // Back to the normal state before each row, since the rows only switch flags on and would
    // otherwise build on one another.
    button.setEnabled(true);
    button.setDown(false);
    button.setMouseInside(false);
    r.set();
    const QImage img = button.grab().toImage();
    EXPECT_TRUE(pulltest::near(img.pixelColor(60, 3), r.bg))
        << img.pixelColor(60, 3).name().toStdString();
    // The disabled row has an invalid colour here because its arrow is blended with the background
    // and is checked after the loop.
    if (r.arrow.isValid()) {
      EXPECT_TRUE(pulltest::near(img.pixelColor(110, 11), r.arrow));
    }
  }
  // The disabled arrow at half opacity over the half-opaque background.
  const QImage img = button.grab().toImage();
  // This relies on the disabled row being the last one, which leaves the button in that state.
  // Arrow (120, 0, 250) at half opacity over (232, 232, 142) gives (176, 116, 196).
  const QColor under = half(bgX);
  const QColor expected((arX.red() + under.red()) / 2, (arX.green() + under.green()) / 2,
                        (arX.blue() + under.blue()) / 2);
  EXPECT_TRUE(pulltest::near(img.pixelColor(110, 11), expected))
      << img.pixelColor(110, 11).name().toStdString();
}
