// Validation order and action dispatch of CMMenu.

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CMMenuTarget.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A target/owner whose answers are set per test and which records what it
// was told.
class Recorder : public CMMenuTarget {
public:
  // Records, under a given name, each call a menu makes to its target, owner or delegate, so tests
  // can compare the order of calls as a list of strings. Several recorders usually share one log,
  // which shows the order across objects as well as within one. Validation tests set the optional
  // answers and read who was asked; dispatch tests choose items by index or key and read who was
  // told. The log is only pointed to and must outlive the recorder.
  explicit Recorder(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}

  // Left unset, an answer means "no opinion" and passes the question on; false is a real answer
  // and ends the search.
  std::optional<bool> cmAnswer;
  std::optional<bool> menuAnswer;
  bool knowsActions = true;

  // Logs before answering, so a recorder without an opinion still shows up among those asked.
  std::optional<bool> validateCMMenuItem(CMMenuItem*) override {
    *log_ << name_ + ".validateCMMenuItem";
    return cmAnswer;
  }
  std::optional<bool> validateMenuItem(CMMenuItem*) override {
    *log_ << name_ + ".validateMenuItem";
    return menuAnswer;
  }
  void onCMMenuItemPerformAction(CMMenuItem* item) override {
    *log_ << name_ + ".chosen " + item->title();
  }
  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override {
    *log_ << name_ + "." + action + " " + sender->title();
    return knowsActions;
  }
  void menuWillOpen(CMMenu*) override { *log_ << name_ + ".willOpen"; }
  void menuDidClose(CMMenu*) override { *log_ << name_ + ".didClose"; }

private:
  QString name_;
  QStringList* log_;
};

// A target that answers nothing at all (only default bodies).
class Silent : public CMMenuTarget {};

}  // namespace

// Each object gets validateCMMenuItem first and validateMenuItem second before the next object's
// turn. The item's own enabled flag counts only when none of them answers.
TEST(CMMenuValidation, FirstAnswerWinsInOrderTargetOwnerDelegate) {
  struct Case {
    const char* name;
    std::optional<bool> targetCM, targetMenu, ownerCM, ownerMenu, delegateCM;
    bool own;
    bool expected;
    QStringList asked;
  };
  // Answers after the deciding one are mostly its opposite, so a wrong order changes the result.
  // In the first row the target says false while the owner, the delegate and the item's own flag
  // all say true.
  const Case cases[] = {
      {"target's own question", false, true, true, true, true, true, false,
       {"target.validateCMMenuItem"}},
      {"target falls back to validateMenuItem", {}, false, true, true, true, true, false,
       {"target.validateCMMenuItem", "target.validateMenuItem"}},
      {"owner after a silent target", {}, {}, true, false, false, false, true,
       {"target.validateCMMenuItem", "target.validateMenuItem", "owner.validateCMMenuItem"}},
      {"owner's validateMenuItem", {}, {}, {}, false, true, true, false,
       {"target.validateCMMenuItem", "target.validateMenuItem", "owner.validateCMMenuItem",
        "owner.validateMenuItem"}},
      {"delegate last", {}, {}, {}, {}, false, true, false,
       {"target.validateCMMenuItem", "target.validateMenuItem", "owner.validateCMMenuItem",
        "owner.validateMenuItem", "delegate.validateCMMenuItem"}},
      {"nobody answers: own flag on", {}, {}, {}, {}, {}, true, true,
       {"target.validateCMMenuItem", "target.validateMenuItem", "owner.validateCMMenuItem",
        "owner.validateMenuItem", "delegate.validateCMMenuItem", "delegate.validateMenuItem"}},
      {"nobody answers: own flag off", {}, {}, {}, {}, {}, false, false,
       {"target.validateCMMenuItem", "target.validateMenuItem", "owner.validateCMMenuItem",
        "owner.validateMenuItem", "delegate.validateCMMenuItem", "delegate.validateMenuItem"}},
  };
  for (const Case& c : cases) {
    QStringList log;
    Recorder target("target", &log), owner("owner", &log), delegate("delegate", &log);
    target.cmAnswer = c.targetCM;
    target.menuAnswer = c.targetMenu;
    owner.cmAnswer = c.ownerCM;
    owner.menuAnswer = c.ownerMenu;
    // The delegate's other answer stays unset, so in the last two rows it is asked twice and the
    // decision falls to the item's own flag.
    delegate.cmAnswer = c.delegateCM;
    auto menu = std::make_shared<CMMenu>();
    menu->setOwner(&owner);
    menu->setDelegate(&delegate);
    auto item = menu->addItemWithTitle("Fix", "fixMetadataItem:", "");
    item->setTarget(&target);
    item->setEnabled(c.own);
    EXPECT_EQ(menu->validateItem(item.get()), c.expected) << c.name;
    // Compares the whole list, which also proves that nobody is asked after the first answer.
    EXPECT_EQ(log, c.asked) << c.name;
  }
}

// One object fills all three roles here. Asked once per role it would log six entries; two are
// expected.
TEST(CMMenuValidation, SameObjectIsAskedOnceAndSeparatorsAreNeverEnabled) {
  QStringList log;
  Recorder list("list", &log);
  auto menu = std::make_shared<CMMenu>();
  menu->setOwner(&list);
  menu->setDelegate(&list);
  auto item = menu->addItemWithTitle("Play", "playVideo:", "");
  item->setTarget(&list);
  EXPECT_TRUE(menu->validateItem(item.get()));
  EXPECT_EQ(log, (QStringList{"list.validateCMMenuItem", "list.validateMenuItem"}));

  Silent silent;
  item->setTarget(&silent);
  menu->setOwner(nullptr);
  menu->setDelegate(nullptr);
  // The silent target gives no answer and the other two roles are empty, so this flag alone
  // decides.
  item->setEnabled(false);
  EXPECT_FALSE(menu->validateItem(item.get()));

  auto sep = CMMenuItem::separatorItem();
  menu->addItem(sep);
  EXPECT_FALSE(menu->validateItem(sep.get()));
  EXPECT_FALSE(menu->validateItem(nullptr));
}

// Menus and items do not own their targets. When one is destroyed, every place that referred to it
// must read as null, including both roles held by the same owner object.
TEST(CMMenuValidation, DestroyedTargetsAndOwnersAreForgotten) {
  auto menu = std::make_shared<CMMenu>();
  auto item = menu->addItemWithTitle("Play", "playVideo:", "");
  // Declared outside the block because it is still read after the recorders are gone.
  QStringList log;
  {
    Recorder target("target", &log);
    Recorder owner("owner", &log);
    item->setTarget(&target);
    menu->setOwner(&owner);
    menu->setDelegate(&owner);
    EXPECT_EQ(item->target(), &target);
  }
  EXPECT_EQ(item->target(), nullptr);
  EXPECT_EQ(menu->owner(), nullptr);
  EXPECT_EQ(menu->delegate(), nullptr);
  log.clear();
  menu->performActionForItemAtIndex(0);  // nobody to tell: nothing happens
  // With nobody left to ask, the item's own flag, on by default, gives the answer.
  EXPECT_TRUE(menu->validateItem(item.get()));
  EXPECT_TRUE(log.isEmpty());
}

// Choosing an item first tells the owner, then runs one route for the action: the handler if there
// is one, else the target, else the owner. An item without an action stops after the first step.
TEST(CMMenuDispatch, OwnerIsToldFirstThenTheActionGoesToTargetOrOwner) {
  QStringList log;
  Recorder owner("owner", &log), row("row", &log);
  auto menu = std::make_shared<CMMenu>();
  menu->setOwner(&owner);

  auto targeted = menu->addItemWithTitle("English", "clickChangeAudio:", "");
  targeted->setTarget(&row);
  auto untargeted = menu->addItemWithTitle("Rename", "renameTitle:", "");
  auto plain = menu->addItemWithTitleTag("Do Nothing", 0);
  QStringList handled;
  auto handler = menu->addItemWithTitle("Download MP3", "downloadMP3:",
                                        [&handled](CMMenuItem* sender) { handled << sender->title(); }, "");
  // The target is set only to show that it is passed over: no "row" entry may appear for this
  // item.
  handler->setTarget(&row);
  menu->addSeparator();

  menu->performActionForItemAtIndex(0);
  EXPECT_EQ(log, (QStringList{"owner.chosen English", "row.clickChangeAudio: English"}));
  log.clear();
  menu->performActionForItemAtIndex(1);
  EXPECT_EQ(log, (QStringList{"owner.chosen Rename", "owner.renameTitle: Rename"}));
  log.clear();
  menu->performActionForItemAtIndex(2);
  EXPECT_EQ(log, (QStringList{"owner.chosen Do Nothing"}));
  log.clear();
  menu->performActionForItemAtIndex(3);  // the handler wins over the target
  EXPECT_EQ(log, (QStringList{"owner.chosen Download MP3"}));
  EXPECT_EQ(handled, (QStringList{"Download MP3"}));
  log.clear();
  // Index 4 is the separator and 9 lies past the five items; for neither is even the owner told.
  menu->performActionForItemAtIndex(4);  // separator
  menu->performActionForItemAtIndex(9);
  EXPECT_TRUE(log.isEmpty());
}

// The submenu has no owner of its own, so both the notice and the action climb through its
// supermenu to the owner of top.
TEST(CMMenuDispatch, SubmenuItemsReachTheNearestOwner) {
  QStringList log;
  Recorder owner("owner", &log);
  auto top = std::make_shared<CMMenu>();
  top->setOwner(&owner);
  auto sort = std::make_shared<CMMenu>("Sort by");
  top->addItemWithTitle("Sort by", "", "")->setSubmenu(sort);
  sort->addItemWithTitle("Name", "sortByName:", "");
  sort->performActionForItemAtIndex(0);
  EXPECT_EQ(log, (QStringList{"owner.chosen Name", "owner.sortByName: Name"}));
}

TEST(CMMenuDispatch, AnActionMayEmptyTheMenuThatHoldsIt) {
  auto menu = std::make_shared<CMMenu>();
  // Watches the menu without keeping it alive, so the end of the test can tell whether it was
  // really freed.
  std::weak_ptr<CMMenu> weak = menu;
  // Sits on the heap so that the handler can delete it. After the reset below it holds the only
  // strong reference to the menu.
  CMMenuPtr* holder = new CMMenuPtr(menu);
  menu.reset();
  QString seen;
  (*holder)->addItemWithTitle("Clear", "",
                              [&](CMMenuItem* sender) {
                                // Drops the only reference to the menu and its items.
                                delete holder;
                                // Runs after the menu has lost its last outside reference.
                                // Dispatch must therefore keep the item, and the handler being
                                // run, alive until the call returns.
                                seen = sender->title();
                              },
                              "");
  // Fetched beforehand because the holder is deleted during the call.
  CMMenu* raw = holder->get();
  raw->performActionForItemAtIndex(0);
  EXPECT_EQ(seen, "Clear");
  // Whatever dispatch held on to for the call must be released by now; a leftover reference would
  // keep the menu alive.
  EXPECT_TRUE(weak.expired());
}

TEST(CMMenuDispatch, KeyEquivalentsChooseOnlyValidatedItems) {
  QStringList log;
  Recorder owner("owner", &log);
  auto menu = std::make_shared<CMMenu>();
  menu->setOwner(&owner);
  // "s" needs Ctrl+S and "S" needs Ctrl+Shift+S, so the two items share a key and differ only by
  // Shift.
  auto save = menu->addItemWithTitle("Save", "save:", "s");
  auto saveAs = menu->addItemWithTitle("Save As", "saveAs:", "S");
  auto sub = std::make_shared<CMMenu>();
  menu->addItemWithTitle("More", "", "")->setSubmenu(sub);
  auto del = sub->addItemWithTitle("Delete", "deleteItem:", QString(QChar(0x7f)));
  // The default mask is Ctrl; without this line a plain Backspace would not match.
  del->setKeyEquivalentModifierMask(Qt::NoModifier);

  EXPECT_TRUE(menu->performKeyEquivalent(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
  // Only the last entry is compared, since the validation questions and the owner's notice are
  // logged ahead of the action.
  EXPECT_EQ(log.last(), "owner.saveAs: Save As");
  EXPECT_TRUE(menu->performKeyEquivalent(Qt::Key_S, Qt::ControlModifier));
  EXPECT_EQ(log.last(), "owner.save: Save");
  // The match lies in the submenu, so the search has to go down into it, and the action then
  // climbs back up to the owner.
  EXPECT_TRUE(menu->performKeyEquivalent(Qt::Key_Backspace, Qt::NoModifier));
  EXPECT_EQ(log.last(), "owner.deleteItem: Delete");

  owner.menuAnswer = false;  // the owner now disables everything
  log.clear();
  EXPECT_FALSE(menu->performKeyEquivalent(Qt::Key_S, Qt::ControlModifier));
  EXPECT_FALSE(menu->performKeyEquivalent(Qt::Key_X, Qt::ControlModifier));
  // The owner is still asked during validation, so the log need not be empty; what must be missing
  // is the action itself.
  EXPECT_FALSE(log.contains("owner.save: Save"));
}
