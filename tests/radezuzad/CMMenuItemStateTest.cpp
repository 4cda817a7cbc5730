// Item values: states, key equivalents with their modifier masks, defaults.

#include "CMMenu.h"
#include "CMMenuItem.h"

#include <gtest/gtest.h>

// Checks the values one menu item carries: its starting values, the state it stores for a given
// number, and the key combination, match test and display text that follow from its key equivalent
// and modifier mask. Items are built bare or through the factories; a CMMenu is needed only for
// the pass that marks one entry. Table rows run in a loop that prints the row's name or input on
// failure, which tells the failing row from its neighbours.
TEST(CMMenuItemState, DefaultsOfNewItemsAndSeparators) {
  auto item = CMMenuItem::menuItemWithTitle("Play", "playVideo:", "");
  EXPECT_EQ(item->title(), "Play");
  EXPECT_EQ(item->tag(), 0);
  EXPECT_EQ(item->state(), CMMenuItem::OffState);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->isSeparatorItem());
  EXPECT_FALSE(item->representedObject().isValid());
  EXPECT_EQ(item->target(), nullptr);
  // Ctrl is in the mask even though the key is empty, so the empty display text below shows that a
  // mask alone produces no text.
  EXPECT_EQ(item->keyEquivalentModifierMask(), Qt::KeyboardModifiers(Qt::ControlModifier));
  EXPECT_TRUE(item->keyEquivalentDisplayText().isEmpty());

  auto sep = CMMenuItem::separatorItem();
  EXPECT_TRUE(sep->isSeparatorItem());
  EXPECT_TRUE(sep->title().isEmpty());
  EXPECT_FALSE(sep->hasAction());
  EXPECT_NE(CMMenuItem::separatorItem(), sep);  // a new one every time

  // Made without a factory: the constructor alone has to yield an ordinary item that belongs to no
  // menu.
  CMMenuItem plain;
  EXPECT_FALSE(plain.isSeparatorItem());
  EXPECT_EQ(plain.menu(), nullptr);
}

// Only -1 is stored as mixed and 0 as off; the other numbers tried become on. The -7 row shows
// that a negative value as such does not mean mixed.
TEST(CMMenuItemState, StatesAreOnOffOrMixed) {
  struct Case {
    int given;
    int stored;
  };
  const Case cases[] = {{0, CMMenuItem::OffState},  {1, CMMenuItem::OnState},
                        {-1, CMMenuItem::MixedState}, {2, CMMenuItem::OnState},
                        {-7, CMMenuItem::OnState}};
  for (const Case& c : cases) {
    CMMenuItem item("x", "", "");
    item.setState(c.given);
    EXPECT_EQ(item.state(), c.stored) << c.given;
  }

  // The usual "mark exactly one entry" pass over a menu.
  auto menu = std::make_shared<CMMenu>();
  for (int i = 0; i < 4; ++i) menu->addItemWithTitleTag(QString::number(i), i);
  // Writes a state to every item, not just the chosen one, so a later call clears the earlier
  // mark: mark(2) then mark(1) leaves only tag 1 on.
  auto mark = [&](int tag) {
    for (const auto& it : menu->itemArray()) it->setState(it->tag() == tag ? CMMenuItem::OnState : CMMenuItem::OffState);
  };
  mark(2);
  mark(1);
  int on = 0;
  for (const auto& it : menu->itemArray()) on += it->state() == CMMenuItem::OnState;
  EXPECT_EQ(on, 1);
  EXPECT_EQ(menu->itemWithTag(1)->state(), CMMenuItem::OnState);
}

TEST(CMMenuItemState, KeyEquivalentsBecomeKeyCombinations) {
  struct Case {
    const char* name;
    QString key;
    Qt::KeyboardModifiers mask;
    int expectedKey;
    Qt::KeyboardModifiers expectedMods;
  };
  const Case cases[] = {
      {"lower-case letter", "s", Qt::ControlModifier, Qt::Key_S, Qt::ControlModifier},
      {"upper-case letter adds shift", "S", Qt::ControlModifier, Qt::Key_S,
       Qt::ControlModifier | Qt::ShiftModifier},
      {"digit with alt", "1", Qt::AltModifier, Qt::Key_1, Qt::AltModifier},
      {"return", "\r", Qt::ControlModifier, Qt::Key_Return, Qt::ControlModifier},
      {"delete backward", QString(QChar(0x7f)), Qt::NoModifier, Qt::Key_Backspace, Qt::NoModifier},
      {"escape", QString(QChar(0x1b)), Qt::NoModifier, Qt::Key_Escape, Qt::NoModifier},
      {"up arrow", QString(QChar(0xF700)), Qt::NoModifier, Qt::Key_Up, Qt::NoModifier},
      {"F5", QString(QChar(0xF708)), Qt::NoModifier, Qt::Key_F5, Qt::NoModifier},
      {"forward delete", QString(QChar(0xF728)), Qt::ControlModifier, Qt::Key_Delete, Qt::ControlModifier},
      {"space", " ", Qt::MetaModifier, Qt::Key_Space, Qt::MetaModifier},
      {"keypad flag dropped", "k", Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_K, Qt::ControlModifier},
      {"none", "", Qt::ControlModifier, Qt::Key_unknown, Qt::NoModifier},
      {"more than one character", "ab", Qt::ControlModifier, Qt::Key_unknown, Qt::NoModifier},
  };
  for (const Case& c : cases) {
    const QKeyCombination combo = CMMenuItem::keyCombinationForKeyEquivalent(c.key, c.mask);
    EXPECT_EQ(int(combo.key()), c.expectedKey) << c.name;
    // For Key_unknown only the key is compared; the modifiers listed in those rows are not
    // checked.
    if (c.expectedKey != Qt::Key_unknown) {
      EXPECT_EQ(combo.keyboardModifiers(), c.expectedMods) << c.name;
    }
  }
}

TEST(CMMenuItemState, MatchingKeyPressesAndDisplayText) {
  // The capital letter adds Shift to the default Ctrl mask, so this item answers to Ctrl+Shift+S.
  auto item = CMMenuItem::menuItemWithTitle("Save As", "saveAs:", "S");
  EXPECT_TRUE(item->matchesKeyEquivalent(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_TRUE(item->matchesKeyEquivalent(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier));
  // Apart from the keypad flag, modifiers must match exactly: a missing Shift, a missing Ctrl and
  // a wrong key each fail.
  EXPECT_FALSE(item->matchesKeyEquivalent(Qt::Key_S, Qt::ControlModifier));
  EXPECT_FALSE(item->matchesKeyEquivalent(Qt::Key_S, Qt::ShiftModifier));
  EXPECT_FALSE(item->matchesKeyEquivalent(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
  const QString text = item->keyEquivalentDisplayText();
  EXPECT_TRUE(text.contains("Ctrl")) << text.toStdString();
  EXPECT_TRUE(text.contains("Shift")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("S")) << text.toStdString();

  // The mask is stored apart from the key and survives a change of key, which is why the Return
  // check further down still needs Alt.
  item->setKeyEquivalentModifierMask(Qt::AltModifier);
  item->setKeyEquivalent("p");
  EXPECT_TRUE(item->matchesKeyEquivalent(Qt::Key_P, Qt::AltModifier));
  EXPECT_FALSE(item->matchesKeyEquivalent(Qt::Key_P, Qt::ControlModifier));

  // The keypad's Enter stands for Return.
  item->setKeyEquivalent("\r");
  EXPECT_TRUE(item->matchesKeyEquivalent(Qt::Key_Enter, Qt::AltModifier));

  item->setKeyEquivalent("");
  // An empty equivalent converts to Key_unknown, and a press that itself arrives as Key_unknown
  // must still not choose the item.
  EXPECT_FALSE(item->matchesKeyEquivalent(Qt::Key_unknown, Qt::NoModifier));
  EXPECT_TRUE(item->keyEquivalentDisplayText().isEmpty());
  EXPECT_FALSE(CMMenuItem::separatorItem()->matchesKeyEquivalent(Qt::Key_unknown, Qt::NoModifier));
}
