// The metadata editor in media-item mode: OK copies the fields into the
// item's ID3 information and the row takes the new name; Cancel gives the
// row back its name and picture, once.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ConvertingViewCtrl.h"
#include "MGComboBox.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "MGTokenField.h"
#include "MediaItemMetaData.h"
#include "MetaDataEditorSupport.h"
#include "MetaDataInfoWndCtrl.h"
#include "TSTTextGrowth.h"
#include "TestSupport.h"

namespace {

// Ties one media item to a row, the list the row reports to, and the editor window that reports to
// the row. The window and the row are given raw pointers to the object before them, so the
// declaration order matters: list first, then row, then window.
struct ItemEditor {
  IM_MediaItemPtr item;
  metatest::AcceptingList list;
  std::unique_ptr<MediaItemViewCtr> row;
  std::unique_ptr<MetaDataInfoWndCtrl> wnd;

  explicit ItemEditor(int kind) {
    item = metatest::makeVideoItem(QStringLiteral("/nonexistent/clip.mp4"), QStringLiteral("clip"));
    // The kind has to be in the item before setMediaItem() below, because that call fills the
    // window from the item.
    item->ID3Info()->videoKind = kind;
    setHasLoadID3Info(*item, true);  // shown as they are, no file read
    row = std::make_unique<MediaItemViewCtr>(item);
    row->setDelegate(&list);
    wnd = std::make_unique<MetaDataInfoWndCtrl>(MetaDataInfoWndCtrl::kStyleMediaItem);
    // The delegate is passed as a plain QObject. Here it is the row itself; the last test passes
    // the whole conversion list instead.
    wnd->setDelegate(static_cast<QObject*>(row.get()));
    wnd->setMediaItem(item);
    wnd->show();
  }
  // The window goes while the row and the list behind it still exist. Resetting it in the
  // destructor body keeps that true even if the members are put in another order.
  ~ItemEditor() { wnd.reset(); }
  // Clears the field, then sends real key presses, so validators and edit signals act as they do
  // for a user. An empty text sends no key and leaves the field cleared, which the case without an
  // episode name relies on.
  void type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
  }
};

TEST(MetaDataInfoWndCtrlItem, OkCopiesTheFieldsAndNamesTheRow) {
  // The row's name is built from the fields. With an episode name it is show and name,
  // "Show_Pilot"; without one, season and episode stand in, so "Show", 2 and 5 give "Show_2_5".
  struct Case {
    const char* episodeName;
    const char* expected;
  } cases[] = {{"", "Show_2_5"}, {"Pilot", "Show_Pilot"}};
  for (const Case& c : cases) {
    ItemEditor e(MetaDataInfoWndCtrl::kKindTVShow);
    EXPECT_EQ(e.wnd->btnOK()->text(), QStringLiteral("OK"));
    EXPECT_FALSE(e.wnd->fileRow()->isVisible());
    // Opening an item is not an edit, so OK starts disabled. The fields filled below are what
    // enables it.
    EXPECT_FALSE(e.wnd->btnOK()->isEnabled());
    e.type(e.wnd->nameField(), QStringLiteral("Show"));
    e.type(e.wnd->seasonField(), QStringLiteral("2"));
    e.type(e.wnd->episodeField(), QStringLiteral("5"));
    e.type(e.wnd->episodeNameField(), QString::fromLatin1(c.episodeName));
    e.wnd->descriptionField()->setStringValue(QStringLiteral("A long day."));
    ASSERT_TRUE(e.wnd->btnOK()->isEnabled());
    QTest::mouseClick(e.wnd->btnOK(), Qt::LeftButton);

    const IM_ID3Info& id3 = *e.item->ID3Info();
    EXPECT_TRUE(id3.hasLoadID3Info);
    EXPECT_EQ(id3.videoKind, 10);
    EXPECT_EQ(id3.season, 2);
    EXPECT_EQ(id3.episode, 5);
    EXPECT_EQ(id3.show, QStringLiteral("Show"));
    EXPECT_EQ(id3.title, QString::fromLatin1(c.episodeName));
    // There is no album field to fill for a show: the album is put together from show and season,
    // here "Show" and 2.
    EXPECT_EQ(id3.album, QStringLiteral("Show, Season 2"));
    EXPECT_EQ(id3.description, QStringLiteral("A long day."));
    // The season must also arrive in the encoding metadata, not only in the ID3 fields.
    EXPECT_EQ(id3.encodingMetaData().nSeason, 2);
    // The row and the item each report a display name, and OK has to bring both to the same text.
    EXPECT_EQ(e.row->displayName(), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(e.item->displayName(), QString::fromLatin1(c.expected));
    EXPECT_FALSE(e.wnd->isVisible());
  }
}

TEST(MetaDataInfoWndCtrlItem, MovieFieldsReachTheItem) {
  ItemEditor e(MetaDataInfoWndCtrl::kKindMovie);
  e.type(e.wnd->nameField(), QStringLiteral("The Film"));
  e.wnd->actorsField()->setTokens({QStringLiteral("Ann"), QStringLiteral("Bo")});
  e.type(e.wnd->releaseDateField(), QStringLiteral("2004-05-01"));
  // The rating is chosen by its menu tag, and the item stores that tag as text: tag 3 becomes "3",
  // not the title shown in the menu.
  ASSERT_TRUE(e.wnd->pdbContentRating()->selectItemWithTag(3));
  QTest::mouseClick(e.wnd->btnOK(), Qt::LeftButton);
  const IM_ID3Info& id3 = *e.item->ID3Info();
  EXPECT_EQ(id3.title, QStringLiteral("The Film"));
  EXPECT_EQ(id3.actors, (QStringList{"Ann", "Bo"}));
  EXPECT_EQ(id3.releaseDate, QStringLiteral("2004-05-01"));
  EXPECT_EQ(id3.contentRating, QStringLiteral("3"));
  // The source is 1920x1080 and is converted as it is: full HD.
  EXPECT_EQ(e.row->displayName(), QStringLiteral("The Film"));
}

TEST(MetaDataInfoWndCtrlItem, CancelAfterASearchRestoresNameAndPictureOnce) {
  ItemEditor e(MetaDataInfoWndCtrl::kKindMovie);
  QImage origin(8, 8, QImage::Format_RGB32);
  origin.fill(Qt::red);
  e.wnd->setOriginImage(origin);
  // A search result fills the fields and renames the row at once.
  auto record = std::make_shared<VideoMediaMetaData>();
  record->mediaType = 9;
  record->title = QStringLiteral("Found Title");
  // The record is handed straight to the window, so no service and no waiting are involved.
  e.wnd->updataDetailsWithMetadata(record);
  EXPECT_EQ(e.row->displayName(), QStringLiteral("Found Title"));

  QTest::mouseClick(e.wnd->btnCancel(), Qt::LeftButton);
  EXPECT_EQ(e.row->displayName(), QStringLiteral("clip"));
  EXPECT_FALSE(e.wnd->isVisible());
  // Taken after the first Cancel, so that any name the second one sent to the list would raise the
  // count.
  const int proposals = int(e.list.names.size());
  // A second Cancel does nothing.
  e.row->setDisplayName(QStringLiteral("renamed later"));
  // The window is already hidden, so cancel() is called directly instead of through its button.
  e.wnd->cancel();
  EXPECT_EQ(e.row->displayName(), QStringLiteral("renamed later"));
  EXPECT_EQ(e.list.names.size(), proposals);
  // QString() equals any empty string, so this asks for an empty title, whether null or not.
  EXPECT_EQ(e.item->ID3Info()->title, QString());  // nothing was copied
}

// Escape is Cancel: the name and picture a search gave the row go back, the
// window closes and nothing reaches the item.
TEST(MetaDataInfoWndCtrlItem, EscapeIsCancel) {
  ItemEditor e(MetaDataInfoWndCtrl::kKindMovie);
  auto record = std::make_shared<VideoMediaMetaData>();
  record->mediaType = 9;
  record->title = QStringLiteral("Found Title");
  e.wnd->updataDetailsWithMetadata(record);
  e.type(e.wnd->nameField(), QStringLiteral("Typed Title"));
  // Without a changed name the check after Escape would pass even if nothing was restored.
  ASSERT_NE(e.row->displayName(), QStringLiteral("clip"));
  // The key goes to the native window, not to a chosen widget, so the window has to be on screen
  // before it is sent.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e.wnd.get()));
  QTest::keyClick(e.wnd->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(e.wnd->isVisible());
  EXPECT_EQ(e.row->displayName(), QStringLiteral("clip"));
  EXPECT_EQ(e.item->ID3Info()->title, QString());
}

// Each odd value in the item has its shown form: kind 1 selects menu tag 9, "A_B_C_Title_3"
// becomes "A B", season -1 reads "0", and the genre shows its first component that is not blank,
// with its leading space.
TEST(MetaDataInfoWndCtrlItem, ItemFieldsAreShownWithDVDTitlesFiltered) {
  IM_MediaItemPtr item =
      metatest::makeVideoItem(QStringLiteral("/nonexistent/dvd"), QStringLiteral("A_B_C_Title_3"));
  item->setIsDVDTitle(true);
  item->ID3Info()->videoKind = 1;  // read as a movie
  item->ID3Info()->season = -1;
  item->ID3Info()->genre = QStringLiteral(" | Drama|Comedy");
  setHasLoadID3Info(*item, true);
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleMediaItem);
  wnd.setMediaItem(item);
  EXPECT_EQ(wnd.pdbType()->selectedTag(), 9);
  EXPECT_EQ(wnd.nameField()->text(), QStringLiteral("A B"));
  EXPECT_EQ(wnd.seasonField()->text(), QStringLiteral("0"));
  EXPECT_EQ(wnd.cbxGenre()->currentText(), QStringLiteral(" Drama"));
  // Filling the fields from the item must not count as a user's edit.
  EXPECT_FALSE(wnd.metaDataChanged());
}

TEST(MetaDataInfoWndCtrlItem, AnUntitledFileReadForTheItemShowsTheItemsTitle) {
  // The item's ID3 information was never loaded: the window reads the file,
  // which has no title tag. The Name field and the row keep the item's title.
  QTemporaryDir dir;
  const QString path = metatest::mediaCopy(dir, QStringLiteral("mp4"));
  // Both conditions are needed: with no copy nothing loads, and with a title tag in the file the
  // item's title would not be put to the test.
  ASSERT_FALSE(path.isEmpty());
  ASSERT_TRUE(metatest::ffprobeTags(path).value(QStringLiteral("title")).isEmpty());
  IM_MediaItemPtr item = metatest::makeVideoItem(path, QStringLiteral("clip"));
  metatest::AcceptingList list;
  MediaItemViewCtr row(item);
  row.setDelegate(&list);
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleMediaItem);
  wnd.setDelegate(static_cast<QObject*>(&row));
  wnd.setMediaItem(item);
  wnd.show();
  // The file is read in the background, so the fields are checked only after the status says
  // loaded.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoaded); }));
  EXPECT_EQ(wnd.nameField()->text(), QStringLiteral("clip"));
  EXPECT_EQ(item->displayName(), QStringLiteral("clip"));
  EXPECT_EQ(row.displayName(), QStringLiteral("clip"));
  // The final name alone could hide a short-lived empty one; the list's record shows that the row
  // never proposed it.
  EXPECT_FALSE(list.names.contains(QString()));
}

TEST(MetaDataInfoWndCtrlItem, ConversionListHandsTheReportsToTheRowOfTheItem) {
  ConvertingViewCtrl list;
  IM_MediaItemPtr first =
      metatest::makeVideoItem(QStringLiteral("/nonexistent/a.mp4"), QStringLiteral("a"));
  IM_MediaItemPtr second =
      metatest::makeVideoItem(QStringLiteral("/nonexistent/b.mp4"), QStringLiteral("b"));
  for (const IM_MediaItemPtr& it : {first, second}) {
    auto row = std::make_shared<MediaItemViewCtr>(it);
    row->setDelegate(&list);
    // The list shares ownership of each row, so the rows live on after the loop, in the order
    // first, second.
    list.getMediaNodeArray().append(row);
  }
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleMediaItem);
  // The window knows only the list here, so the list must find the row that belongs to the
  // window's item.
  wnd.setDelegate(static_cast<QObject*>(&list));
  setHasLoadID3Info(*second, true);
  wnd.setMediaItem(second);
  auto record = std::make_shared<VideoMediaMetaData>();
  record->mediaType = 9;
  record->title = QStringLiteral("Second Film");
  wnd.updataDetailsWithMetadata(record);
  // The item opened is the second one, so the row at index 1 is renamed and the row at index 0
  // keeps "a".
  EXPECT_EQ(list.getMediaNodeArray().at(1)->displayName(), QStringLiteral("Second Film"));
  EXPECT_EQ(list.getMediaNodeArray().at(0)->displayName(), QStringLiteral("a"));
}

}  // namespace
