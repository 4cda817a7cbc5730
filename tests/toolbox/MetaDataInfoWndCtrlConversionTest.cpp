// A conversion row's tags, typed into the metadata editor opened on the row
// and confirmed with OK, reach the file the list converts: an MP4 TV episode
// and an MP3 song, read back with ffprobe.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "../convert/ConvertingViewCtrlRunFixture.h"
#include "MGComboBox.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "MetaDataEditorSupport.h"
#include "MetaDataInfoWndCtrl.h"
#include "TestSupport.h"

namespace {

// Used both to register the format in SetUp and to build the MP3 case's item, so the two places
// have to agree.
constexpr int kFormatMp3 = 91101;

// Adds an MP3 format to the base fixture, which supplies the conversion list, its page delegate
// and the output folder.
class MetaDataInfoWndCtrlConversion : public runtest::RunFixture {
 protected:
  void SetUp() override {
    runtest::RunFixture::SetUp();
    auto f = std::make_shared<FormatItem>();
    f->setID(kFormatMp3);
    f->setTitle(QStringLiteral("MP3 Audio"));
    f->setFormatExt(QStringLiteral(".mp3"));
    f->setCategoryid(1);
    f->setBaseEstimateBitrate(128000);
    // The format is registered by hand with the shared manager, so the test does not depend on a
    // format file providing it.
    EncFormatMgr::sharedManager(testsupport::homeDir() + "/no-such/Format.pro", QString())
        .registerFormatItem(f);
  }
};

// Selecting everything first makes the typed text replace the old. Real key events are sent
// because QLineEdit does not emit textEdited for setText().
void type(QLineEdit* field, const QString& text) {
  field->selectAll();
  QTest::keyClicks(field, text);
}

TEST_F(MetaDataInfoWndCtrlConversion, TheRowsTagsReachItsConvertedOutput) {
  const convtest::Target mp3{"mp3", "MP3 ", nullptr, 0,      0,     0,       0,    "MP3 ",
                             44100, 2,      128000,  ".mp3", "mp3", nullptr, "mp3"};
  struct Field {
    // A pointer to a getter lets the table name its fields before any editor exists. It is called
    // on the window of the current case further down.
    QLineEdit* (MetaDataInfoWndCtrl::*field)() const;
    const char* text;
  };
  struct Case {
    const char* name;
    QString source;
    convtest::Target target;
    int formatId;
    int kind;
    std::vector<Field> fields;
    QList<std::pair<const char*, const char*>> tags;  // what ffprobe reads
  };
  const QString src = testsupport::homeDir() + "/src";
  // The kind decides where a name ends up. For the TV episode, "Harbour Lights" from the name
  // field becomes the show and the episode name becomes the title; for the song, the name itself
  // is the title. Genre is missing from the typed fields because "Noir" is entered for both cases
  // through the combo box.
  const Case cases[] = {
      {"mp4 TV episode",
       runtest::copyInto(runtest::smallClip("meta-tv"), src, "episode.mp4"),
       convtest::mp4Target(320, 180),
       runtest::kFormatMp4,
       MetaDataInfoWndCtrl::kKindTVShow,
       {{&MetaDataInfoWndCtrl::nameField, "Harbour Lights"},
        {&MetaDataInfoWndCtrl::seasonField, "2"},
        {&MetaDataInfoWndCtrl::episodeField, "5"},
        {&MetaDataInfoWndCtrl::episodeNameField, "Night Shift"}},
       {{"title", "Night Shift"},
        {"show", "Harbour Lights"},
        {"genre", "Noir"},
        {"media_type", "10"},
        {"season_number", "2"},
        {"episode_sort", "5"}}},
      {"mp3 song",
       runtest::copyInto(testsupport::fixtureMp3(), src, "song.mp3"),
       mp3,
       kFormatMp3,
       MetaDataInfoWndCtrl::kKindMusic,
       {{&MetaDataInfoWndCtrl::nameField, "Quiet Water"},
        {&MetaDataInfoWndCtrl::artistField, "The Quiet Ones"},
        {&MetaDataInfoWndCtrl::albumField, "Harbour Songs"}},
       {{"title", "Quiet Water"},
        {"artist", "The Quiet Ones"},
        {"album", "Harbour Songs"},
        {"genre", "Noir"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.source.isEmpty());
    // Gives each case a folder of its own, such as "mp4-TV-episode", so that the single file found
    // there later must be this case's output.
    const QString out = outDir + QLatin1Char('/') + QString::fromLatin1(c.name).replace(' ', '-');
    QDir().mkpath(out);
    platform::UserDefaults::standard().setString(out, KUDKeyConvertedPath);
    // A list of its own for each case.
    list->cancelConverterAll();
    // The old list may still have work running. It is cancelled, waited for and detached from the
    // page before the assignment below destroys it.
    list->taskManager()->waitUntilIdle(20000);
    list->setDelegate(nullptr);
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    IM_MediaItemPtr item = runtest::itemFor(c.source, c.target, c.formatId);
    ASSERT_TRUE(item);
    addItems({item});
    ASSERT_EQ(list->getMediaNodeArray().size(), 1);

    // The editor as the list opens it for a row, without a modal session.
    MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleMediaItem);
    wnd.setDelegate(static_cast<QObject*>(list.get()));
    wnd.setMediaItem(item);
    wnd.show();
    // Loading goes on after show() returns, so typing has to wait until the editor reports the
    // loaded state.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoaded); },
        20000))
        << wnd.mediaFileStatu();
    MGPullDownButton* kinds = wnd.pdbType();
    // Goes from tag to index to menu item and triggers the action directly, without opening the
    // menu. This precedes the typing, since the kind governs what the fields mean.
    kinds->onCMMenuItemPerformAction(kinds->itemAtIndex(kinds->indexOfItemWithTag(c.kind)).get());
    ASSERT_EQ(kinds->selectedTag(), c.kind);
    for (const Field& f : c.fields) type((wnd.*f.field)(), QString::fromUtf8(f.text));
    ASSERT_TRUE(wnd.cbxGenre()->lineEdit());
    type(wnd.cbxGenre()->lineEdit(), QStringLiteral("Noir"));
    ASSERT_TRUE(wnd.btnOK()->isEnabled());
    QTest::mouseClick(wnd.btnOK(), Qt::LeftButton);
    // For a conversion row, OK closes the editor at once; the tags reach a file later, when the
    // list converts.
    EXPECT_FALSE(wnd.isVisible());

    list->startConverterAll();
    ASSERT_TRUE(waitForRunEnd(120000));
    ASSERT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    // The output's name is not predicted but read from the folder, which must hold exactly one
    // entry.
    const QStringList outputs = convtest::folderEntries(out);
    ASSERT_EQ(outputs.size(), 1) << outputs.join(", ").toStdString();
    const QString output = out + QLatin1Char('/') + outputs.first();
    EXPECT_TRUE(output.endsWith(QString::fromLatin1(c.target.extension))) << output.toStdString();
    const QMap<QString, QString> tags = metatest::ffprobeTags(output);
    // A missing tag reads as an empty string and so fails the comparison. Keys are lower case
    // here, as ffprobeTags() lowers them.
    for (const auto& [key, value] : c.tags)
      EXPECT_EQ(tags.value(QString::fromLatin1(key)), QString::fromUtf8(value)) << key;
  }
}

}  // namespace
