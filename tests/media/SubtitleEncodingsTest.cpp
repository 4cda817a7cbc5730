/*
 * Checks the list of subtitle encodings, the menu built from it and the pull-down button that
 * carries that menu. The cases share one piece of state, the default encoding key in the standard
 * user defaults, which the fixture resets before each of them. A case that needs a stored value
 * writes it before building the menu or button, then reads back marks, titles and tags.
 */
#include "SubtitleEncodings.h"

#include "CMMenuItem.h"
#include "MGPullDownButton.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QSet>

using platform::UserDefaults;

namespace {

// Titles of the marked entries of a menu.
QStringList marked(const CMMenuPtr& menu) {
  // Gathers every marked title instead of stopping at the first, so comparing with a one-entry
  // list also fails when two entries are marked or none is.
  QStringList out;
  for (const CMMenuItemPtr& item : menu->itemArray())
    if (item->state() == CMMenuItem::OnState) out << item->title();
  return out;
}

class SubtitleEncodingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case starts from nothing stored and the registered "Automatic".
    UserDefaults::standard().removeObjectForKey(KUDKeySubtitleDefaultEncoding);
    // The fallback has to be -1 because 0 is a real encoding, Western (Mac OS Roman).
    UserDefaults::standard().registerDefaults({{KUDKeySubtitleDefaultEncoding, -1}});
  }
};

}  // namespace

TEST_F(SubtitleEncodingsTest, ListHoldsSixtyNamedEncodingsInMenuOrder) {
  const QList<int>& list = initEncodeList();
  ASSERT_EQ(list.size(), 60);
  EXPECT_EQ(&list, &initEncodeList()) << "the list is built once and shared";
  // Unicode first, Western last, grouped by script in between.
  EXPECT_EQ(list.mid(0, 5), (QList<int>{0x08000100, 0x10000100, 0x14000100, 0x18000100, 0x1c000100}));
  // The last four of the 60 entries; the closing 0 is an encoding, not an end marker.
  EXPECT_EQ(list.mid(56), (QList<int>{513, 527, 1280, 0}));
  EXPECT_EQ(list.indexOf(1586), 17);  // GB 18030 opens the Chinese group
  EXPECT_EQ(list.indexOf(2561), 38);  // Shift JIS opens the Japanese group

  // Sets drop repeats, so 60 inserts leave 60 members only if all of them differ.
  QSet<int> numbers;
  QSet<QString> names;
  for (int encoding : list) {
    numbers.insert(encoding);
    const QString name = convertCFEncodingsToLocalNSString(encoding);
    EXPECT_FALSE(name.isEmpty()) << encoding;
    names.insert(name);
  }
  EXPECT_EQ(numbers.size(), 60) << "an encoding is listed twice";
  EXPECT_EQ(names.size(), 60) << "two encodings share a name";
  EXPECT_EQ(convertCFEncodingsToLocalNSString(0x08000100), "Unicode (UTF-8)");
  EXPECT_EQ(convertCFEncodingsToLocalNSString(1280), "Western (Windows Latin 1)");
  // Numbers outside the list give an empty name, and so does -1, the tag of the "Automatic" entry.
  EXPECT_EQ(convertCFEncodingsToLocalNSString(-1), "");
  EXPECT_EQ(convertCFEncodingsToLocalNSString(12345), "");
}

TEST_F(SubtitleEncodingsTest, MenuMarksTheStoredEncodingOrAutomatic) {
  struct Case {
    QVariant stored;  // invalid: nothing stored
    QString marked;
  };
  const Case cases[] = {
      {QVariant(), "Automatic"},
      {-1, "Automatic"},
      {1280, "Western (Windows Latin 1)"},
      {0, "Western (Mac OS Roman)"},
      {0x08000100, "Unicode (UTF-8)"},
      {4242, "Automatic"},  // not in the list
  };
  for (const Case& c : cases) {
    UserDefaults::standard().setObject(c.stored, KUDKeySubtitleDefaultEncoding);
    const CMMenuPtr menu = subTitleEncodeMenuWithArrayEx(initEncodeList());
    // The 60 encodings plus "Automatic".
    ASSERT_EQ(menu->numberOfItems(), 61);
    EXPECT_EQ(marked(menu), QStringList{c.marked}) << c.stored.toString().toStdString();
  }

  const CMMenuPtr menu = subTitleEncodeMenuWithArrayEx({1280, 2561});
  ASSERT_EQ(menu->numberOfItems(), 3);
  // "Automatic" takes index 0, which shifts the list by one: 2561, second in the list, sits at
  // index 2.
  EXPECT_EQ(menu->itemAtIndex(0)->tag(), -1);
  EXPECT_EQ(menu->itemAtIndex(2)->tag(), 2561);
  EXPECT_EQ(menu->itemAtIndex(2)->representedObject().toString(), "Japanese (Shift JIS)");
  EXPECT_EQ(menu->itemAtIndex(2)->title(), "Japanese (Shift JIS)");
}

TEST_F(SubtitleEncodingsTest, MenuWithoutAnyRegisteredValueIsAutomaticNotMacRoman) {
  // Before the defaults table exists the key reads as nothing at all.
  UserDefaults::resetStandardUserDefaults();
  UserDefaults::standard().removeObjectForKey(KUDKeySubtitleDefaultEncoding);
  // Guards the precondition: an invalid QVariant converts to the integer 0, which would mark Mac
  // OS Roman, so the menu has to tell a missing value from a stored 0.
  ASSERT_FALSE(UserDefaults::standard().objectForKey(KUDKeySubtitleDefaultEncoding).isValid());
  EXPECT_EQ(marked(subTitleEncodeMenuWithArrayEx(initEncodeList())), QStringList{"Automatic"});
}

TEST_F(SubtitleEncodingsTest, ButtonShowsTheStoredEncodingAndAChoiceMovesTheMarkOnly) {
  UserDefaults::standard().setInteger(2561, KUDKeySubtitleDefaultEncoding);
  MGPullDownButton button;
  setSubTitleEncodingsMenuForUserDefaultWithButtonEx(&button);
  ASSERT_TRUE(button.cmmenu());
  EXPECT_EQ(button.titleOfSelectedItem(), "Japanese (Shift JIS)");
  EXPECT_EQ(button.selectedTag(), 2561);

  // The user picks another entry: it is shown and marked, nothing is stored.
  const int index = button.indexOfItemWithTag(1280);
  // Index 0 is "Automatic", so a listed encoding must come after it.
  ASSERT_GT(index, 0);
  button.cmmenu()->performActionForItemAtIndex(index);
  EXPECT_EQ(button.titleOfSelectedItem(), "Western (Windows Latin 1)");
  EXPECT_EQ(marked(button.cmmenu()), QStringList{"Western (Windows Latin 1)"});
  // The defaults still hold 2561, so keeping the choice takes a separate write to the key.
  EXPECT_EQ(UserDefaults::standard().integerForKey(KUDKeySubtitleDefaultEncoding), 2561);
}
