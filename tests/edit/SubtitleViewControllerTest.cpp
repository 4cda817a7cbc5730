// The Subtitle tab over a real preview and its own subtitle manager: the
// size field and buttons, the position buttons, fonts from the panel, Reset,
// a file that cannot be decoded, and the undo of the record together with
// everything the item keeps about its subtitle choice.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

#include "BackgroundView.h"
#include "EditTabTestSupport.h"
#include "EncodingPopUpButton.h"
#include "LoadSubtitleManager.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "SubtitleViewController.h"
#include "Workspace.h"

using namespace edittabtest;

namespace {

// Builds a one-cue SubRip file as UTF-8. The empty line at the end closes the cue, and the
// encoding matters to callers that pass non-ASCII text.
QByteArray srtText(const QString& line) {
  return QStringLiteral("1\n00:00:00,200 --> 00:00:02,500\n%1\n\n").arg(line).toUtf8();
}

// Everything the item keeps about its subtitle choice.
struct Choice {
  // Plain values, so a Choice stays as it was taken while the item goes on changing.
  tagExternalSubtitle record{};
  QString path;
  QStringList paths;
  int selected = -1;
  QVariant noSubtitle;
  // Copies the record itself instead of keeping the item's pointer. With the pointer, the choices
  // before and after an edit would read the same memory and always compare equal. The item must
  // have a record, as the pointer is dereferenced unchecked.
  static Choice of(const IM_MediaItemPtr& item) {
    Choice c;
    c.record = *item->externalSubtitle();
    c.path = item->externalSubtitlePath();
    c.paths = item->externalSubtitlePathArray();
    c.selected = item->indexOfSelectedSubtitle();
    c.noSubtitle = item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey);
    return c;
  }
};

// The record is compared byte for byte, so a difference in any of its fields fails, including
// those no accessor here reads. The checks are EXPECTs so that one run lists every field that
// differs, and `where` labels them in the output.
void expectSameChoice(const Choice& a, const Choice& b, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_TRUE(sameBytes(a.record, b.record));
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.paths, b.paths);
  EXPECT_EQ(a.selected, b.selected);
  EXPECT_EQ(a.noSubtitle, b.noSubtitle);
}

// Drives the tab through its real widgets and reads the result from the item. The members are
// destroyed in reverse order: the tab goes first, while the stage whose controller it points to,
// the item and the directory holding the subtitle files still exist. Keep that order when adding
// members.
class SubtitleTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The stage has its item before the tab is given the player controller, so the tab finds
    // something to show when it is initialised.
    load(playertest::fileItem(testsupport::fixtureMkv()));
    tab.setPlayerViewCtrl(&stage.ctrl);
    tab.resize(660, 210);
    tab.show();
    tab.initWhenWindowShow();
  }
  // Runs before the members are destroyed, so the tab is closed while its player controller is
  // still alive.
  void TearDown() override { tab.clearWhenWindowClose(); }

  // Also called in the middle of a test to start over with a new item. A failed ASSERT leaves only
  // this helper, not the test that called it.
  void load(const IM_MediaItemPtr& it) {
    ASSERT_TRUE(it);
    item = it;
    stage.load(item);
  }
  // Creates the parent directories too, so `name` may contain slashes, as the long path in the
  // undo test does.
  QString file(const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    EXPECT_TRUE(testsupport::writeFile(path, data));
    return path;
  }
  // Makes `path` the item's external subtitle, as a choice made earlier.
  void useExternal(const QString& path) {
    // Loading comes first and ends the helper if it fails, so the item is never marked as using a
    // file that was not loaded. The three setters then record the choice on the item directly,
    // without the tab, which therefore has to be initialised afterwards to show it.
    ASSERT_TRUE(item->loadExternalSubtitle(path, QString(), QString(), false));
    item->setIndexOfSelectedSubtitle(-1);
    item->setExternalSubtitlePath(path);
    item->setUseExternalSubtitle(true);
  }
  // "Add Subtitles" in the pull-down and the file chosen in its dialog
  // (encoding "Automatic").
  void addSubtitle(const QString& path) {
    const CMMenuPtr menu = tab.subtitleButton()->cmmenu();
    ASSERT_TRUE(menu);
    // Stays -1 when no entry has the title, which the check after the loop reports instead of
    // passing a bad index to the menu.
    int add = -1;
    for (int i = 0; i < int(menu->itemArray().size()); ++i)
      if (menu->itemArray()[size_t(i)]->title() == "Add Subtitles") add = i;
    ASSERT_GE(add, 0);
    menu->performActionForItemAtIndex(add);
    QFileDialog* panel = tab.subtitleLoader()->openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(testsupport::waitFor([panel] { return panel->isVisible(); }));
    EncodingPopUpButton* chooser = tab.subtitleLoader()->panelEncodingButton();
    ASSERT_TRUE(chooser);
    // Tag -1 is the "Automatic" entry, which leaves the encoding to be detected.
    chooser->selectItemWithTag(-1);
    ASSERT_TRUE(chooseFile(panel, path));
    // QFileDialog declares accept() protected, while it is public in QDialog. The virtual call
    // still ends in the file dialog's own version.
    static_cast<QDialog*>(panel)->accept();
    // The loader lets go of its dialog some time after the accept, so callers may look at the item
    // only once the panel is gone.
    ASSERT_TRUE(
        testsupport::waitFor([this] { return tab.subtitleLoader()->openPanel() == nullptr; }));
  }
  int size() const { return item->externalSubtitleFontSize(); }

  QTemporaryDir dir;
  PreviewStage stage;
  IM_MediaItemPtr item;
  SubtitleViewController tab;
};

}  // namespace

// The keys add up in one field. "2" is below the smallest size of 9, so it is shown but not sent
// and the item keeps 24. "20" is in range and sent. "200" is above the largest size, so both the
// field and the item get 144. The letter is not accepted and alters nothing.
TEST_F(SubtitleTabTest, TheSizeFieldSendsWhatItShowsWhileTypingAndCorrectsAtTheEnd) {
  useExternal(file("a.srt", srtText("Hello")));
  tab.initExternalSubtitleFromMediaItem();
  QLineEdit* field = tab.fontSizeField();
  ASSERT_TRUE(field->isEnabled());
  ASSERT_EQ(field->text(), "24");
  field->setFocus();
  field->selectAll();
  const struct {
    const char* key;
    const char* shown;
    int sent;
    bool changed;
  } steps[] = {{"2", "2", 24, false},
               {"0", "20", 20, true},
               {"0", "144", 144, true},
               {"x", "144", 144, true}};
  for (const auto& s : steps) {
    QTest::keyClicks(field, s.key);
    EXPECT_EQ(field->text(), s.shown) << "after " << s.key;
    EXPECT_EQ(size(), s.sent) << "after " << s.key;
    EXPECT_EQ(tab.isChanged(), s.changed) << "after " << s.key;
  }
  // A size out of range at the end of editing shows the item's size again.
  field->selectAll();
  // While typing, 5 could still be the start of 50, so it is judged only when Return ends the
  // editing.
  QTest::keyClicks(field, "5");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(field->text(), "144");
  EXPECT_EQ(size(), 144);
}

TEST_F(SubtitleTabTest, SizeButtonsStopAt144And9AndStillMarkTheTabChanged) {
  useExternal(file("a.srt", srtText("Hello")));
  const struct {
    int start;
    bool up;
    int after;
  } cases[] = {{144, true, 144}, {9, false, 9}, {24, true, 25}, {24, false, 23}};
  for (const auto& c : cases) {
    // Sets the start size behind the tab's back. The initialisation that follows makes the tab
    // read it and also clears the changed mark left by the previous case.
    stage.engine()->setExternalSubtitleFontSize(c.start);
    tab.initExternalSubtitleFromMediaItem();
    ASSERT_FALSE(tab.isChanged());
    QTest::mouseClick(c.up ? tab.sizeUpButton() : tab.sizeDownButton(), Qt::LeftButton);
    EXPECT_EQ(size(), c.after) << c.start << (c.up ? " up" : " down");
    EXPECT_EQ(tab.fontSizeField()->text(), QString::number(c.after));
    EXPECT_TRUE(tab.isChanged());
  }
}

TEST_F(SubtitleTabTest, PositionButtonsSendTheirFractionAndDrawTheChosenOneSelected) {
  useExternal(file("a.srt", srtText("Hello")));
  tab.initExternalSubtitleFromMediaItem();
  // A subtitle with no position chosen yet sits at the bottom.
  EXPECT_EQ(tab.selectedPositionButton(), tab.bottomButton());
  QTest::mouseClick(tab.middleButton(), Qt::LeftButton);
  EXPECT_FLOAT_EQ(item->externalSubtitleVerticalPosPercent(), 0.5f);
  // Choosing a position also sets the record's flag for a custom one, in addition to the fraction.
  EXPECT_EQ(item->externalSubtitle()->bUseCustomPos, 1);
  EXPECT_EQ(tab.positionSlider()->value(), 50);
  EXPECT_EQ(tab.positionLabel()->text(), "Position: 50/100");
  EXPECT_EQ(tab.selectedPositionButton(), tab.middleButton());
  // Each button has one picture for the chosen state and another for the rest, so choosing the
  // middle must also put the bottom button back to its plain picture.
  EXPECT_EQ(tab.middleButton()->normalSliceName(), "window-278_");
  EXPECT_EQ(tab.topButton()->normalSliceName(), "window-118_");
  EXPECT_EQ(tab.bottomButton()->normalSliceName(), "window-129_");
  QTest::mouseClick(tab.topButton(), Qt::LeftButton);
  EXPECT_FLOAT_EQ(item->externalSubtitleVerticalPosPercent(), 0.0f);
  EXPECT_EQ(tab.topButton()->normalSliceName(), "window-120_");
}

// Sizes are cut, not rounded: 30.6 becomes 30. 200 is capped at 144, the limit the size field has
// as well. Bold and italic together are shown as "Regular"; only one of them alone gets its own
// name.
TEST_F(SubtitleTabTest, FontsFromThePanelAreCappedAndTheirStyleIsShown) {
  useExternal(file("a.srt", srtText("Hello")));
  tab.initExternalSubtitleFromMediaItem();
  const struct {
    qreal points;
    bool bold, italic;
    const char* size;
    const char* style;
  } cases[] = {{200, true, true, "144", "Regular"},
               {30.6, true, false, "30", "Bold"},
               {12, false, true, "12", "Italic"}};
  for (const auto& c : cases) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(c.points);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    tab.changeFont(font);
    EXPECT_EQ(tab.fontSizeField()->text(), c.size);
    EXPECT_EQ(size(), QString::fromLatin1(c.size).toInt()) << "the size shown is the size used";
    EXPECT_EQ(tab.fontStyleField()->text(), c.style);
    EXPECT_EQ(tab.fontNameField()->text(), item->externalSubtitleFontName());
  }
  EXPECT_TRUE(tab.isChanged());
  tab.changeColor(QColor(250, 10, 20));
  // rgb() leaves the alpha out, so only the three colour parts are compared.
  EXPECT_EQ(item->externalSubtitleColor().rgb(), QColor(250, 10, 20).rgb());
  EXPECT_EQ(tab.colorSwatch()->backgroundColor().rgb(), QColor(250, 10, 20).rgb());
}

TEST_F(SubtitleTabTest, ResetChoosesNoSubtitleAndDisablesTheStyleControls) {
  useExternal(file("a.srt", srtText("Hello")));
  tab.initExternalSubtitleFromMediaItem();
  ASSERT_TRUE(tab.resetButton()->isEnabled());
  // Moves the transparency off 0 first, so that its return to 0 after Reset proves something.
  tab.transparencySlider()->setValue(40);
  ASSERT_EQ(item->externalSubtitleTrans(), 40);

  QTest::mouseClick(tab.resetButton(), Qt::LeftButton);
  EXPECT_FALSE(item->useExternalSubtitle());
  EXPECT_TRUE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
  EXPECT_EQ(tab.subtitleButton()->titleOfSelectedItem(), "No Subtitle");
  for (QWidget* w : std::initializer_list<QWidget*>{
           tab.fontNameField(), tab.fontButton(), tab.colorButton(), tab.fontSizeField(),
           tab.sizeUpButton(), tab.sizeDownButton(), tab.fontStyleField(), tab.transparencySlider(),
           tab.positionSlider(), tab.topButton(), tab.middleButton(), tab.bottomButton(),
           tab.resetButton()})
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_EQ(item->externalSubtitleTrans(), 0);
  EXPECT_EQ(tab.transparencySlider()->value(), 0);
  EXPECT_EQ(tab.positionSlider()->value(), 100);
  EXPECT_TRUE(tab.isChanged());

  // The search button opens the search site.
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  // The recording opener keeps the address instead of starting a browser. It is taken out again
  // before the check, so it does not stay set for later tests.
  platform::Workspace::setOpener(opener);
  QTest::mouseClick(tab.searchButton(), Qt::LeftButton);
  platform::Workspace::setOpener(nullptr);
  EXPECT_EQ(opener->openedUrls(),
            QList<QUrl>{QUrl(QString::fromLatin1(SubtitleViewController::kSearchSiteURL))});
}

TEST_F(SubtitleTabTest, UndoPutsBackTheRecordAndEveryFieldOfTheSubtitleChoice) {
  // A path longer than the record's field (1023 characters).
  QString deep = QStringLiteral("long");
  // Each round adds a slash and 200 letters, so the relative path alone has 4 + 6 x 201 = 1210
  // characters. It is split into directories because file systems limit the length of a single
  // name. The record cannot hold such a path, so undo must restore the item's own path field
  // separately.
  for (int i = 0; i < 6; ++i) deep += QLatin1Char('/') + QString(200, QLatin1Char('a' + i));
  const QString longPath = file(deep + QStringLiteral("/first.srt"), srtText("First"));
  ASSERT_GT(longPath.size(), 1100);
  const QString other = file("other.srt", srtText("Other"));
  const QString added = file("added.srt", srtText("Added"));

  enum Start { InnerStream, ExternalFile, NoSubtitle };
  for (Start start : {InnerStream, ExternalFile, NoSubtitle}) {
    SCOPED_TRACE(int(start));
    // A new item for each start, so nothing of the previous round's choice is left over.
    load(playertest::fileItem(testsupport::fixtureMkv()));
    if (start == InnerStream) {
      item->setIndexOfSelectedSubtitle(0);
      ASSERT_EQ(item->indexOfSelectedSubtitle(), 0);
    } else if (start == ExternalFile) {
      // Two files in a row, the long one last, so the long path is the current choice when the tab
      // starts.
      useExternal(other);
      useExternal(longPath);
      ASSERT_EQ(item->externalSubtitlePath(), longPath);
    } else {
      item->setValue(true, LoadSubtitleManager::kIsNoSubtitleKey);
    }
    tab.initExternalSubtitleFromMediaItem();
    // Taken after the tab has read the item, so only the edits below count as differences.
    const Choice before = Choice::of(item);

    addSubtitle(added);
    ASSERT_EQ(item->externalSubtitlePath(), added);
    QTest::mouseClick(tab.sizeUpButton(), Qt::LeftButton);
    tab.changeColor(Qt::green);
    QTest::mouseClick(tab.middleButton(), Qt::LeftButton);
    tab.transparencySlider()->setValue(30);
    // Reset comes last because it replaces the whole choice with "No Subtitle". Undo has to reach
    // back past it, and past the added file, to the state before the first edit.
    QTest::mouseClick(tab.resetButton(), Qt::LeftButton);
    ASSERT_TRUE(tab.isChanged());

    tab.resetExternalSubtitleToMediaItem();
    expectSameChoice(before, Choice::of(item), "after undo");
    EXPECT_FALSE(tab.isChanged());
    // The kept state is dropped once it has been used.
    EXPECT_FALSE(tab.snapshot());
  }
}

TEST_F(SubtitleTabTest, AFileThatCannotBeDecodedIsRefusedWithItsReasonAndNothingChanges) {
  useExternal(file("a.srt", srtText("Hello")));
  tab.initExternalSubtitleFromMediaItem();
  const Choice before = Choice::of(item);
  // UTF-32 without a byte-order mark: no encoding the detector knows.
  const QString text = QString::fromUtf8(srtText("Grüße"));
  QByteArray utf32;
  // Writes each code point as four bytes, lowest first: "1" becomes 31 00 00 00 in hexadecimal.
  for (const uint c : text.toUcs4())
    for (int i = 0; i < 4; ++i) utf32.append(char((c >> (8 * i)) & 0xFF));
  const QString odd = file("odd.srt", utf32);

  BoxAnswer box;
  // Set up before the file is chosen, because the message box may appear while addSubtitle is
  // still waiting for the dialog to go.
  answerBox(true, &box);
  addSubtitle(odd);
  ASSERT_TRUE(testsupport::waitFor([&] { return box.shown; }));
  EXPECT_EQ(box.message, "The subtitle file could not be loaded.");
  EXPECT_TRUE(box.note.contains("odd.srt")) << box.note.toStdString();
  EXPECT_NE(box.note, "odd.srt") << "the note says what is wrong, not only the name";
  expectSameChoice(before, Choice::of(item), "after the refused file");
  // The pull-down has to return to the earlier file too, not only the item.
  EXPECT_EQ(tab.subtitleButton()->titleOfSelectedItem(), "a.srt");
  EXPECT_FALSE(tab.isChanged());
}
