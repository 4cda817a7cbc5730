/*
 * Checks the subtitle menu built for a media item: which entries appear, what data they carry and
 * how a file's place in the item's list translates to its place in the menu. Tests build an item,
 * set its external subtitle paths or media type, let appendSubtitleList fill a QMenu, and compare
 * layout() with the expected titles. Where choosing matters, a SubtitleMenuTarget receives the
 * triggered actions and keeps their data in order.
 */
#include "MenuSubtitle.h"

#include "MediaItemExtended.h"
#include "MediaTestItems.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QObject>

using namespace mediatest;

namespace {

// What a row does with a chosen entry: remembers its data.
class SubtitleMenuTarget : public QObject {
  Q_OBJECT
 public:
  QVariantList chosen;
 public slots:
  void chooseSubtitle() {
    // sender() names the emitting object only while a slot runs because of a signal; called
    // directly, the cast yields null and nothing is recorded.
    if (auto* action = qobject_cast<QAction*>(sender())) chosen << action->data();
  }
};

// The menu as text: entry titles, "-" for separators.
QStringList layout(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

TEST(MenuSubtitleTest, PlainFileWithSubtitlesBesideItAndElsewhere) {
  IM_MediaItemPtr item = makeItem("/films/src/clip.mp4");
  item->externalSubtitlePathArray() << "/films/src/a.srt"
                                    << "/films/src/b.srt"
                                    << "/films/other/c.srt";
  SubtitleMenuTarget target;
  QMenu menu;
  // SLOT() turns the method into a string that is looked up at run time, so renaming the slot
  // without this text still compiles but breaks the connection.
  appendSubtitleList(&menu, &target, SLOT(chooseSubtitle()), *item);
  EXPECT_EQ(layout(menu), QStringList({"No Subtitle", "Load Subtitle", "-", "a.srt", "b.srt", "-",
                                       "c.srt"}));
  const QList<QAction*> actions = menu.actions();
  EXPECT_EQ(actions[0]->data().toString(), "No Subtitle");
  EXPECT_EQ(actions[1]->data().toString(), "Load Subtitle");
  EXPECT_EQ(actions[6]->data().toString(), "/films/other/c.srt");

  // Every file sits where the index mappings say, and back.
  const QStringList& paths = item->externalSubtitlePathArray();
  // The second separator shifts the later group: files 0, 1 and 2 sit at 3, 4 and 6.
  for (int d = 0; d < paths.size(); ++d) {
    const int m = esDataIndexToMenuIndex(d, *item);
    ASSERT_LT(m, actions.size());
    EXPECT_EQ(actions[m]->data().toString(), paths[d]) << d;
    EXPECT_EQ(esMenuIndexToDataIndex(m, *item), d);
  }
  EXPECT_EQ(esMenuIndexToDataIndex(6, *item), 2);
  EXPECT_EQ(esDataIndexToMenuIndex(2, *item), 6);
  // Entries that are not files give a negative data index, and an index of -1 maps to -1 the other
  // way.
  EXPECT_LT(esMenuIndexToDataIndex(1, *item), 0);
  EXPECT_EQ(esDataIndexToMenuIndex(-1, *item), -1);

  actions[4]->trigger();
  actions[1]->trigger();
  actions[2]->trigger();  // a separator does nothing
  EXPECT_EQ(target.chosen, QVariantList({QString("/films/src/b.srt"), QString("Load Subtitle")}));
}

TEST(MenuSubtitleTest, SameFileNamesGetTheirFolder) {
  IM_MediaItemPtr item = makeItem("/films/src/clip.mp4");
  item->externalSubtitlePathArray() << "/x/s.srt"
                                    << "/y/s.srt"
                                    << "/z/t.srt";
  QMenu menu;
  appendSubtitleList(&menu, nullptr, nullptr, *item);
  // The last folder is added where a file name occurs twice: /x/s.srt turns into "s.srt -- x",
  // while t.srt, being unique, stays bare.
  EXPECT_EQ(layout(menu), QStringList({"No Subtitle", "Load Subtitle", "-", "s.srt -- x",
                                       "s.srt -- y", "t.srt"}));
  // No file beside the source: no group separator, file d at d + 3.
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(esDataIndexToMenuIndex(d, *item), d + 3);
    EXPECT_EQ(esMenuIndexToDataIndex(d + 3, *item), d);
    EXPECT_EQ(menu.actions()[d + 3]->data().toString(), item->externalSubtitlePathArray()[d]);
  }
  EXPECT_LT(esMenuIndexToDataIndex(1, *item), 0);
  EXPECT_LT(esMenuIndexToDataIndex(2, *item), 0);
}

TEST(MenuSubtitleTest, AllFilesBesideTheSourceNeedNoGroupSeparator) {
  IM_MediaItemPtr item = makeItem("/films/src/clip.mp4");
  item->externalSubtitlePathArray() << "/films/src/a.srt"
                                    << "/films/src/b.srt";
  QMenu menu;
  appendSubtitleList(&menu, nullptr, nullptr, *item);
  EXPECT_EQ(layout(menu), QStringList({"No Subtitle", "Load Subtitle", "-", "a.srt", "b.srt"}));
  // One group leaves the offset at 3 throughout, so file 1 is entry 4.
  EXPECT_EQ(esDataIndexToMenuIndex(1, *item), 4);
  EXPECT_EQ(esMenuIndexToDataIndex(4, *item), 1);

  // Without any file: just the two entries.
  IM_MediaItemPtr bare = makeItem();
  QMenu bareMenu;
  appendSubtitleList(&bareMenu, nullptr, nullptr, *bare);
  EXPECT_EQ(layout(bareMenu), QStringList({"No Subtitle", "Load Subtitle"}));
}

TEST(MenuSubtitleTest, StreamsDiscsAndOtherSources) {
  IM_MediaItemPtr item = makeItem(kDefaultPath, 60, true, {"English", "French"});
  item->externalSubtitlePathArray() << "/films/clip.srt";  // not offered next to streams
  SubtitleMenuTarget target;
  QMenu menu;
  appendSubtitleList(&menu, &target, SLOT(chooseSubtitle()), *item);
  EXPECT_EQ(layout(menu), QStringList({"No Subtitle"}) + item->subtitleDescriptions());
  ASSERT_EQ(menu.actions().size(), 3);
  for (QAction* a : menu.actions()) a->trigger();
  // Stream entries carry positions, not the ids 10 and 11 that makeProgram assigned; -1 stands for
  // no subtitle.
  EXPECT_EQ(target.chosen, QVariantList({-1, 0, 1}));

  IM_MediaItemPtr title = makeItem("/discs/Film/VIDEO_TS/VTS_01_0.IFO:1");
  // With media type 2 and no subtitle streams, the entry for loading a file is left out as well.
  title->setMediaType(2);
  QMenu discMenu;
  appendSubtitleList(&discMenu, nullptr, nullptr, *title);
  EXPECT_EQ(layout(discMenu), QStringList({"No Subtitle"}));

  IM_MediaItemPtr other = makeItem();
  other->setMediaType(9);
  QMenu otherMenu;
  appendSubtitleList(&otherMenu, nullptr, nullptr, *other);
  EXPECT_TRUE(otherMenu.actions().isEmpty());

  // The menu itself carries no settings and no picture.
  applyEncSettingOfMediaItem(&menu, *item);
  EXPECT_EQ(menu.actions().size(), 3);
  EXPECT_TRUE(getImageWithMediaItemAndSize(&menu, QSize(32, 32)).isNull());
}

}  // namespace

#include "MenuSubtitleTest.moc"
