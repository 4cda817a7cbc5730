// The three service pages of the export window, driven through their real
// widgets: what each hands over as upload parameters, the YouTube category
// list, the Facebook byte limits and the Vimeo quality slider.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>

#include "CMMenuItem.h"
#include "ExportPageDelegate.h"
#include "FacebookViewController.h"
#include "MGPullDownButton.h"
#include "NamedRecursiveLock.h"
#include "VimeoPageViewController.h"
#include "YoutubePageViewController.h"

namespace {

// A missing key gives an empty string here, the same as a key with empty text. Tests that care
// whether a key is there at all ask the map with contains() instead.
QString param(const QVariantMap& map, const char* key) {
  return map.value(QLatin1String(key)).toString();
}

// Types the text key by key, as a keyboard with every character would.
void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  // Select all and Delete empty the field first, so each call replaces the text and one page can
  // serve a whole table of cases. With an empty text the loop does not run and the field stays
  // empty.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  for (const QChar c : text) {
    // The line edit inserts the text the event carries, not its key code, so a character no key
    // stands for, such as 0x4E2D, can be typed too. Each UTF-16 unit goes as its own key press,
    // which means a surrogate pair would arrive in two halves; the emoji cases use setText for
    // that reason.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &release);
  }
}

// A high surrogate has to be followed directly by a low one. The pair is then stepped over as a
// whole, or its low half would be taken for a stray in the next round. D83C DFAC gives false, D83C
// alone gives true.
bool hasLoneSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate()) {
      if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return true;
      ++i;
    } else if (c.isLowSurrogate()) {
      return true;
    }
  }
  return false;
}

// The tags lose their outer blanks first, and the length that counts is the one after that: " a "
// becomes "a" and gets the suffix, "ab" does not. Two blanks leave nothing and get no suffix
// either. Blanks inside the text stay, as in "cat, dog".
TEST(YoutubePage, TagsOfOneCharacterGetTheSuffixOthersStayAsTyped) {
  YoutubePageViewController page;
  page.view()->show();
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {{" a ", "a_Razodev"}, {"x", "x_Razodev"}, {"ab", "ab"},
               {"  ", ""},           {"", ""},           {" cat, dog ", "cat, dog"}};
  for (const auto& c : cases) {
    typeInto(page.tagsField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(param(page.getUploadParam(), kUploadVideoTagsKey), QString::fromUtf8(c.sent))
        << "typed \"" << c.typed << "\"";
  }
  // Title and description go as typed, blanks included.
  typeInto(page.titleField(), QStringLiteral("  Holiday "));
  typeInto(page.descriptionField(), QStringLiteral(" at sea"));
  const QVariantMap p = page.getUploadParam();
  EXPECT_EQ(param(p, kUploadVideoTitleKey), QStringLiteral("  Holiday "));
  EXPECT_EQ(param(p, kUploadVideoDescriptionKey), QStringLiteral(" at sea"));
}

TEST(YoutubePage, PrivacyAndTheCheckBoxesReachTheParameters) {
  YoutubePageViewController page;
  page.view()->show();
  MGPullDownButton* privacy = page.pdbVideoPrivate();
  ASSERT_EQ(privacy->itemTitles(), (QStringList{"Public", "Private"}));
  EXPECT_EQ(privacy->itemAtIndex(0)->tag(), YoutubePageViewController::kPublicTag);
  EXPECT_EQ(privacy->itemAtIndex(1)->tag(), YoutubePageViewController::kPrivateTag);
  EXPECT_EQ(param(page.getUploadParam(), kUploadVideoPrivateKey), QStringLiteral("public"));
  // The number is written out on purpose of the check: the comparisons above follow the constants
  // if these change, while this line finds the private item only as long as its tag is 8089.
  privacy->selectItemWithTag(8089);
  EXPECT_EQ(param(page.getUploadParam(), kUploadVideoPrivateKey), QStringLiteral("private"));

  // The click lands near the left edge, where the box is drawn, because a check box that is wider
  // than its contents can ignore a click beyond them.
  QTest::mouseClick(page.twitterCheckBox(), Qt::LeftButton, {},
                    QPoint(8, page.twitterCheckBox()->height() / 2));
  const QVariantMap p = page.getUploadParam();
  EXPECT_EQ(p.value(QLatin1String(UploadSendTwitterMessageKey)).toInt(), 1);
  // A missing key also reads as 0, so this proves that the Twitter click does not switch Facebook
  // on, not that the key is there.
  EXPECT_EQ(p.value(QLatin1String(UploadSendFacebookMessageKey)).toInt(), 0);
}

// The limits are met by typing more than fits: of 120 letters the title keeps 100, of 40 the tags
// keep 30.
TEST(YoutubePage, LengthLimitsStopTyping) {
  YoutubePageViewController page;
  page.view()->show();
  typeInto(page.titleField(), QString(120, QLatin1Char('t')));
  EXPECT_EQ(page.titleField()->text().size(), 100);
  typeInto(page.tagsField(), QString(40, QLatin1Char('g')));
  EXPECT_EQ(page.tagsField()->text().size(), 30);
}

TEST(YoutubePage, RefillingCategoriesKeepsTheChosenOneWhileItIsThere) {
  YoutubePageViewController page;
  EXPECT_TRUE(page.isVideoCategoryEmpty());
  // Without a category the key is left out altogether instead of being sent empty.
  EXPECT_FALSE(page.getUploadParam().contains(QLatin1String(kUploadCategoryKey)));

  // The two lists run in parallel, names first and terms second. The user sees "Gaming", but its
  // term "20" is what goes into the parameters.
  page.setYoutubeVideoCategory({"Music", "Gaming", "Comedy"}, {"10", "20", "23"});
  EXPECT_FALSE(page.isVideoCategoryEmpty());
  EXPECT_EQ(page.pdbCategory()->titleOfSelectedItem(), QStringLiteral("Music"));
  page.pdbCategory()->selectItemWithTitle(QStringLiteral("Gaming"));
  EXPECT_EQ(param(page.getUploadParam(), kUploadCategoryKey), QStringLiteral("20"));

  page.setYoutubeVideoCategory({"Sports", "Gaming"}, {"17", "20"});
  // "Gaming" is in the new list too and stays chosen. A refill that forgot the choice would end on
  // the first item, "Sports".
  EXPECT_EQ(page.pdbCategory()->titleOfSelectedItem(), QStringLiteral("Gaming"));
  EXPECT_EQ(page.pdbCategory()->itemTitles(), (QStringList{"Sports", "Gaming"}));

  page.setYoutubeVideoCategory({"Travel", "Pets"}, {"19", "15"});
  // "Gaming" is gone now, so the choice falls back to the first item and the term sent changes
  // with it, from "20" to "19".
  EXPECT_EQ(page.pdbCategory()->titleOfSelectedItem(), QStringLiteral("Travel"));
  EXPECT_EQ(param(page.getUploadParam(), kUploadCategoryKey), QStringLiteral("19"));

  // A missing name shows its term.
  page.setYoutubeVideoCategory({"", "Pets"}, {"22", "15"});
  EXPECT_EQ(page.pdbCategory()->itemTitles(), (QStringList{"22", "Pets"}));

  page.setYoutubeVideoCategory({}, {});
  EXPECT_TRUE(page.isVideoCategoryEmpty());
  EXPECT_FALSE(page.pdbCategory()->selectedItem());
}

TEST(YoutubePage, RefillWaitsForTheCategoryLock) {
  YoutubePageViewController page;
  // The flags set the order: the holder has the lock, then the main thread is about to call, then
  // the holder is about to let go. If the refill did not wait, it would return while released is
  // still false.
  std::atomic<bool> locked{false}, calling{false}, released{false};
  std::thread holder([&] {
    QRecursiveMutex& lock = namedRecursiveLock(QStringLiteral("setYoutubeVideoCategory"));
    // The lock must be taken on another thread, since a recursive mutex lets its own thread
    // straight through. The name has to be the one the page uses, or the two would not meet.
    lock.lock();
    locked = true;
    while (!calling) std::this_thread::yield();
    // The pause gives the main thread time to get into the refill while the lock is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set before the unlock, so whoever gets the lock next is sure to find it true. After the
    // unlock it would be a race.
    released = true;
    lock.unlock();
  });
  while (!locked) std::this_thread::yield();
  calling = true;
  page.setYoutubeVideoCategory({"Music"}, {"10"});
  EXPECT_TRUE(released);
  holder.join();
  EXPECT_EQ(page.pdbCategory()->titleOfSelectedItem(), QStringLiteral("Music"));
}

TEST(YoutubePage, ASignInSheetDisablesTheFieldsButNotTheQuality) {
  YoutubePageViewController page;
  page.view()->show();
  page.enablePage(false);
  // The element type is spelled out because the widgets are of different classes and no common
  // type could be deduced. The object name tells which one failed.
  for (QWidget* w : std::initializer_list<QWidget*>{
           page.titleField(), page.descriptionField(), page.tagsField(), page.pdbCategory(),
           page.twitterCheckBox(), page.facebookCheckBox(), page.pdbVideoPrivate()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(page.qualitySlider()->isEnabled());
  // isVisible() needs a shown parent, which is why this test shows the page first.
  EXPECT_TRUE(page.verifyingTip()->isVisible());
  page.enablePage(true);
  EXPECT_TRUE(page.titleField()->isEnabled());
  EXPECT_TRUE(page.pdbCategory()->isEnabled());
  EXPECT_FALSE(page.verifyingTip()->isVisible());
}

TEST(YoutubePage, RefreshAsksForCategoriesOnlyWhileTheListIsEmpty) {
  // Counts the requests. It is declared before the page and so outlives it, as the page holds a
  // pointer to it.
  struct Asker : ExportPageDelegate {
    int asked = 0;
    void requestYoutubeVideoCategory() override { ++asked; }
  } delegate;
  YoutubePageViewController page;
  page.setDelegate(&delegate);
  page.view()->show();
  page.refreshCategoryButton()->click();
  // The request may come through the event loop instead of during the click, so the test waits for
  // it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.asked == 1; }));
  page.setYoutubeVideoCategory({"Music"}, {"10"});
  page.refreshCategoryButton()->click();
  // Nothing can be waited for when no request is expected. The event loop is run twice so that a
  // queued one would have arrived before the count is checked.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(delegate.asked, 1);
}

// Only a title of nothing but blanks is replaced. One with any other character goes with its
// blanks, so "  x " is not trimmed.
TEST(FacebookPage, BlankTitlesBecomeMyVideo) {
  FacebookViewController page;
  page.view()->show();
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {{"", "My Video"}, {"   ", "My Video"}, {"  x ", "  x "}, {"Trip", "Trip"}};
  for (const auto& c : cases) {
    typeInto(page.titleField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(param(page.getUploadParam(), kUploadVideoTitleKey), QString::fromUtf8(c.sent));
  }
  typeInto(page.descriptionField(), QStringLiteral(" as typed "));
  EXPECT_EQ(param(page.getUploadParam(), kUploadVideoDescriptionKey), QStringLiteral(" as typed "));
}

TEST(FacebookPage, TypingIsCutAtTheByteLimitAtWholeCharacters) {
  FacebookViewController page;
  page.view()->show();
  // Forty three-byte characters: 33 of them fit in 100 bytes.
  typeInto(page.titleField(), QString(40, QChar(0x4E2D)));
  // 33 characters make 99 bytes and a 34th would make 102. The one byte left over stays unused.
  EXPECT_EQ(page.titleField()->text(), QString(33, QChar(0x4E2D)));
  EXPECT_EQ(page.titleField()->text().toUtf8().size(), 99);
}

TEST(FacebookPage, ACharacterIsNeverSplit) {
  FacebookViewController page;
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");  // four bytes, two UTF-16 units
  const QString accented = QString::fromUtf8("e\xCC\x81");      // e + combining acute: 3 bytes
  // The first text has 1 + 25 * 4 = 101 bytes; one too many costs a whole emoji and leaves 97. The
  // second goes from 104 to exactly 100, so the limit itself is allowed. In the third, 33 accented
  // letters take 99 bytes; a bare "e" would still fit, but a letter is not kept without its
  // accent.
  const struct {
    QString text;
    QString kept;
  } cases[] = {
      {QStringLiteral("a") + emoji.repeated(25), QStringLiteral("a") + emoji.repeated(24)},
      {emoji.repeated(26), emoji.repeated(25)},
      {accented.repeated(50), accented.repeated(33)},
  };
  for (const auto& c : cases) {
    // Text set by the program is cut as well, not just typed text.
    page.titleField()->setText(c.text);
    const QString now = page.titleField()->text();
    EXPECT_FALSE(hasLoneSurrogate(now));
    EXPECT_LE(now.toUtf8().size(), 100);
    EXPECT_EQ(now, c.kept);
  }
  // The description's limit is 5000 bytes.
  page.descriptionField()->setText(emoji.repeated(1251));
  // 1251 * 4 is 5004 bytes, so one emoji has to go to come down to 5000.
  EXPECT_EQ(page.descriptionField()->text(), emoji.repeated(1250));
  // Nothing for a null field or a negative limit.
  page.validTextFieldLength(nullptr, 10);
  page.titleField()->setText(QStringLiteral("short"));
  page.validTextFieldLength(page.titleField(), -1);
  EXPECT_EQ(page.titleField()->text(), QStringLiteral("short"));
}

TEST(FacebookPage, ASignInSheetDisablesTitleAndDescription) {
  FacebookViewController page;
  // The page need not be shown here, since isEnabled() does not depend on visibility.
  page.enablePage(false);
  EXPECT_FALSE(page.titleField()->isEnabled());
  EXPECT_FALSE(page.descriptionField()->isEnabled());
  page.enablePage(true);
  EXPECT_TRUE(page.titleField()->isEnabled());
}

TEST(VimeoPage, QualityAndHDFollowTheSlider) {
  VimeoPageViewController page;
  const struct {
    int position, quality;
    bool hd;
  } cases[] = {{0, 0, false}, {49, 0, false}, {50, 1, true}, {99, 1, false}, {100, 2, true}};
  // The quality steps up at 50 and again at 100. HD does not follow from the quality: 50 and 99
  // both give quality 1, but HD is on at 50 and off at 99.
  for (const auto& c : cases) {
    page.qualitySlider()->setValue(c.position);
    EXPECT_EQ(page.isUploadVideoQuality(), c.quality) << c.position;
    EXPECT_EQ(page.isUploadHDVideo(), c.hd) << c.position;
  }
}

TEST(VimeoPage, ParametersAndPrivacyItems) {
  VimeoPageViewController page;
  page.view()->show();
  typeInto(page.titleField(), QStringLiteral("  "));
  typeInto(page.descriptionField(), QStringLiteral(" d "));
  typeInto(page.tagsField(), QStringLiteral(" t "));
  QVariantMap p = page.getUploadParam();
  EXPECT_EQ(param(p, kUploadVideoTitleKey), QStringLiteral("My Video"));
  EXPECT_EQ(param(p, kUploadVideoDescriptionKey), QStringLiteral(" d "));
  // Unlike on the YouTube page, a single character keeps its blanks and gets no suffix.
  EXPECT_EQ(param(p, kUploadVideoTagsKey), QStringLiteral(" t "));
  typeInto(page.titleField(), QStringLiteral(" Lake "));
  EXPECT_EQ(param(page.getUploadParam(), kUploadVideoTitleKey), QStringLiteral(" Lake "));

  MGPullDownButton* privacy = page.pdbVideoPrivate();
  ASSERT_EQ(privacy->itemTitles(), (QStringList{"Anyone", "People I follow on Vimeo", "Only Me"}));
  // The tags are compared as plain numbers, so changing one of them shows up here.
  EXPECT_EQ(privacy->itemAtIndex(0)->tag(), 8686);
  EXPECT_EQ(privacy->itemAtIndex(1)->tag(), 8787);
  EXPECT_EQ(privacy->itemAtIndex(2)->tag(), 8888);
}

}  // namespace
