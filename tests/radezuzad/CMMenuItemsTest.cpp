// Item management of CMMenu: adding, inserting, removing, looking up.

#include "CMMenu.h"
#include "CMMenuItem.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Exercises the item list of a menu: order, insertion, moves, removal, lookups and submenu links.
// One helper builds a menu from a list of names and the other turns a menu back into such a list,
// with "-" standing for a separator in both directions, so a test can state its result as plain
// names. Many checks also follow the pointer from an item back to its menu, which has to change
// together with the list.
QStringList titles(const CMMenu& menu) {
  QStringList out;
  for (const auto& item : menu.itemArray()) out << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
  return out;
}

CMMenuPtr menuWith(const QStringList& names) {
  auto menu = std::make_shared<CMMenu>(QStringLiteral("Test"));
  int tag = 0;
  for (const QString& n : names) {
    if (n == "-") {
      menu->addSeparator();
    } else {
      menu->addItemWithTitleTag(n, tag);
    }
    // Counts separators too, though they are not given the number: {"Public", "-", "Private",
    // "Public"} sets tags 0, 2 and 3, so tag and index agree for titled items.
    ++tag;
  }
  return menu;
}

}  // namespace

// The addItemWithTitle calls create, append and return the item in one step, while
// menuItemWithTitle makes a loose one that joins the menu only through addItem. Both ways must set
// the item's menu pointer.
TEST(CMMenuItems, BuildingKeepsOrderAndTellsItemsTheirMenu) {
  auto menu = std::make_shared<CMMenu>();
  EXPECT_EQ(menu->numberOfItems(), 0);
  auto play = menu->addItemWithTitle("Play", "playVideo:", "");
  menu->addSeparator();
  auto del = CMMenuItem::menuItemWithTitle("Delete", "deleteItem:", "");
  menu->addItem(del);
  auto tagged = menu->addItemWithTitleTag("Tagged", 42);

  EXPECT_EQ(titles(*menu), (QStringList{"Play", "-", "Delete", "Tagged"}));
  EXPECT_EQ(play->action(), "playVideo:");
  EXPECT_EQ(play->menu(), menu.get());
  EXPECT_EQ(del->menu(), menu.get());
  EXPECT_EQ(tagged->tag(), 42);
  EXPECT_FALSE(tagged->hasAction());
  EXPECT_TRUE(tagged->keyEquivalent().isEmpty());
  EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
}

TEST(CMMenuItems, InsertClampsAndMovesExistingItems) {
  struct Case {
    const char* name;
    int index;
    QStringList expected;
  };
  const Case cases[] = {
      {"front", 0, {"X", "A", "B", "C"}},
      {"middle", 2, {"A", "B", "X", "C"}},
      {"end", 3, {"A", "B", "C", "X"}},
      {"past the end", 99, {"A", "B", "C", "X"}},
      {"negative", -5, {"X", "A", "B", "C"}},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh menu because the insertion changes it.
    auto menu = menuWith({"A", "B", "C"});
    menu->insertItem(CMMenuItem::menuItemWithTitle("X", "", ""), c.index, true);
    EXPECT_EQ(titles(*menu), c.expected) << c.name;
  }

  // An item inserted again into its own menu moves; it is never listed twice.
  auto menu = menuWith({"A", "B", "C"});
  auto a = menu->itemAtIndex(0);
  // The index counts positions before the move: 2 is the gap in front of C, so A lands between B
  // and C. Counting after A is taken out would give B, C, A instead.
  menu->insertItem(a, 2);
  EXPECT_EQ(titles(*menu), (QStringList{"B", "A", "C"}));
  menu->addItem(a);
  EXPECT_EQ(titles(*menu), (QStringList{"B", "C", "A"}));

  // An item added to another menu leaves the first one.
  auto other = std::make_shared<CMMenu>();
  // An item has a single menu pointer, so joining the second menu must also take it off the first
  // one's list.
  other->addItem(a);
  EXPECT_EQ(titles(*menu), (QStringList{"B", "C"}));
  EXPECT_EQ(a->menu(), other.get());

  menu->addItem(nullptr);
  EXPECT_EQ(menu->numberOfItems(), 2);
}

TEST(CMMenuItems, RemovalKeepsItemsAliveForTheirHolders) {
  auto menu = menuWith({"A", "B", "C", "D"});
  // Takes a second reference before the removal, since the menu gives up its own.
  CMMenuItemPtr b = menu->itemAtIndex(1);
  menu->removeItem(b, false);
  EXPECT_EQ(titles(*menu), (QStringList{"A", "C", "D"}));
  EXPECT_EQ(b->menu(), nullptr);
  EXPECT_EQ(b->title(), "B");  // still usable: the caller kept it

  menu->removeItem(b);  // not in the menu any more: nothing
  // With A, C and D left, valid indexes are 0 to 2; -1 and 3 lie just outside at either end and
  // change nothing.
  menu->removeItemAtIndex(-1);
  menu->removeItemAtIndex(3);
  EXPECT_EQ(menu->numberOfItems(), 3);
  menu->removeItemAtIndex(2, true);
  EXPECT_EQ(titles(*menu), (QStringList{"A", "C"}));

  CMMenuItemPtr a = menu->itemAtIndex(0);
  menu->removeAllItems();
  EXPECT_EQ(menu->numberOfItems(), 0);
  EXPECT_EQ(a->menu(), nullptr);

  // Items outlive their menu and forget it.
  auto gone = menuWith({"Z"});
  CMMenuItemPtr z = gone->itemAtIndex(0);
  // Drops the only reference to the menu while z is still held. The item's plain menu pointer must
  // be cleared then, or it would dangle.
  gone.reset();
  EXPECT_EQ(z->menu(), nullptr);
}

TEST(CMMenuItems, LookupsAnswerMinusOneOrNullWhenAbsent) {
  auto menu = menuWith({"Public", "-", "Private", "Public"});  // tags 0..3
  // The lookup in the table passes a separately built string, so represented objects are matched
  // by value.
  menu->itemAtIndex(2)->setRepresentedObject(QStringLiteral("private-term"));
  auto stranger = CMMenuItem::menuItemWithTitle("Stranger", "", "");

  struct Case {
    const char* name;
    int got;
    int expected;
  };
  // The lookups run while this table is being built; the loop below only compares their results.
  // "Public" stands at 0 and 3, and the first one wins.
  const Case cases[] = {
      {"title first match", menu->indexOfItemWithTitle("Public"), 0},
      {"title later", menu->indexOfItemWithTitle("Private"), 2},
      {"title absent", menu->indexOfItemWithTitle("Nobody"), -1},
      {"null title", menu->indexOfItemWithTitle(QString()), -1},
      {"empty title does not find separators", menu->indexOfItemWithTitle(""), -1},
      {"tag", menu->indexOfItemWithTag(3), 3},
      {"separators keep tag 0", menu->indexOfItemWithTag(1), -1},
      {"tag absent", menu->indexOfItemWithTag(77), -1},
      {"item", menu->indexOfItem(menu->itemAtIndex(2)), 2},
      {"item of no menu", menu->indexOfItem(stranger), -1},
      {"null item", menu->indexOfItem(CMMenuItemPtr()), -1},
      {"represented object", menu->indexOfItemWithRepresentedObject(QStringLiteral("private-term")), 2},
      {"represented object absent", menu->indexOfItemWithRepresentedObject(5), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  EXPECT_EQ(menu->itemAtIndex(-1), nullptr);
  EXPECT_EQ(menu->itemAtIndex(4), nullptr);
  EXPECT_EQ(menu->itemWithTitle("Private"), menu->itemAtIndex(2));
  EXPECT_EQ(menu->itemWithTitle("Nobody"), nullptr);
  EXPECT_EQ(menu->itemWithTag(2), menu->itemAtIndex(2));
  EXPECT_EQ(menu->itemWithTag(-8), nullptr);
}

// Linking a submenu sets both directions, item to submenu and submenu to supermenu. A link that
// would close a loop is refused silently, so the tests look for its absence.
TEST(CMMenuItems, SubmenusKnowTheirSupermenuAndRefuseLoops) {
  auto top = menuWith({"Play"});
  auto sort = menuWith({"Name", "Date"});
  auto sortItem = top->addItemWithTitle("Sort by", "", "");
  sortItem->setSubmenu(sort);
  EXPECT_TRUE(sortItem->hasSubmenu());
  EXPECT_EQ(sort->supermenu(), top.get());
  EXPECT_EQ(top->indexOfItemWithSubmenu(sort.get()), 1);

  // A menu cannot become a submenu of its own item, nor of an item below it.
  auto inner = sort->itemAtIndex(0);
  inner->setSubmenu(top);
  EXPECT_FALSE(inner->hasSubmenu());
  auto self = CMMenuItem::menuItemWithTitle("Self", "", "");
  // This item is in no menu yet, so no loop exists at this point. It would close only when the
  // item joins sort, which already hangs below top, so addItem has to check as well.
  self->setSubmenu(top);
  sort->addItem(self);  // would hang top below itself
  EXPECT_EQ(sort->indexOfItem(self), -1);

  // Passing null detaches the submenu. The local pointer keeps sort alive, so its link upward can
  // be seen to be cleared.
  sortItem->setSubmenu(nullptr);
  EXPECT_EQ(sort->supermenu(), nullptr);
}
