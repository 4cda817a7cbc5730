/*
 * Works a LoadSubtitleManager on files in a temporary folder: a media item is bound to a pull-down
 * button, entries of the resulting menu are picked, and the outcome is read back from the item,
 * the marks in the menu, the button's title and the delegate's count. The encoding tests check the
 * charset names and the choosers built from them. The panel tests also operate the file dialog,
 * either as a sheet or inside a modal run. User defaults are shared between tests, so the fixture
 * resets the keys it depends on before each one.
 */
#include "LoadSubtitleManager.h"

#include "CustomPopUpButton.h"
#include "EncodingPopUpButton.h"
#include "LoadSubtitlePopUpButtonCell.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MediaTestItems.h"
#include "ModalWatch.h"
#include "OVHPHelper.h"
#include "SubtitleEncodings.h"
#include "SubtitleText.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using platform::UserDefaults;

// gtest finds PrintTo through the namespace of the argument's type. QString lives in the global
// one, so this has to stand outside the anonymous namespace below; failed comparisons then show
// the text in quotes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Counts the manager's reports.
class CountingDelegate : public LoadSubtitleManagerDelegate {
 public:
  void loadSubTitleDidChange() override { ++changes; }
  int changes = 0;
};

// Encodes text with a named character set (ICU).
QByteArray encodeAs(const char* charset, const QString& text) {
  // Gives an empty array when ICU does not know the charset or the conversion fails, which
  // includes output that does not fit. The buffer has four bytes for each UTF-16 unit plus 16 and
  // is cut to the n bytes written. Characters the charset lacks are not an error: ICU puts a
  // substitute in their place by default.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(charset, &status);
  if (U_FAILURE(status)) return {};
  QByteArray out(text.size() * 4 + 16, '\0');
  const int32_t n = ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
  ucnv_close(cnv);
  if (U_FAILURE(status)) return {};
  out.resize(n);
  return out;
}

// A SubRip file of the lines, one cue each.
QString srtOf(const QStringList& lines) {
  // Cue i runs from second 2i + 1 to 2i + 2.5, so the first is 1 to 2.5 and the second 3 to 4.5,
  // without overlap. Seconds are not carried into minutes: with 29 lines the last cue ends in
  // second 58, and a thirtieth would reach 60.
  QString text;
  for (int i = 0; i < lines.size(); ++i)
    text += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,500\n%4\n\n")
                .arg(i + 1)
                .arg(2 * i + 1, 2, 10, QLatin1Char('0'))
                .arg(2 * i + 2, 2, 10, QLatin1Char('0'))
                .arg(lines.at(i));
  return text;
}

// Whole sentences, because one test has the charset detected from the bytes alone, and statistical
// detection needs a fair amount of text to go by.
const QStringList kRussian = {
    QStringLiteral("Привет! Как у тебя дела сегодня?"),
    QStringLiteral("Спасибо, всё хорошо. Пойдём гулять в парк?"),
    QStringLiteral("Конечно, только возьми с собой зонтик, обещали дождь."),
    QStringLiteral("Мы встретимся у старой библиотеки через полчаса."),
    QStringLiteral("Не забудь купить хлеб и молоко по дороге домой."),
    QStringLiteral("Вечером будем смотреть новый фильм о космосе."),
};

const QStringList kJapanese = {
    QStringLiteral("こんにちは、きょうは いい てんき ですね。"),
    QStringLiteral("ありがとう ございます。 あした また あいましょう。"),
    QStringLiteral("わたしは まいにち がっこうへ いきます。"),
    QStringLiteral("このえいがは とても おもしろかったです。"),
    QStringLiteral("すみません、えきは どこですか。"),
    QStringLiteral("おちゃを いっぱい ください。"),
};

const QString kAss = QStringLiteral(
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,From the ASS file\n");

// Separators appear as "---", so that their place in the menu is compared too. A null menu gives
// an empty list.
QStringList titles(const CMMenuPtr& menu) {
  QStringList out;
  if (!menu) return out;
  for (const CMMenuItemPtr& entry : menu->itemArray())
    out << (entry->isSeparatorItem() ? QStringLiteral("---") : entry->title());
  return out;
}

// Returns a list and not a single title, so that an old mark left standing beside the new one
// fails the comparison.
QStringList markedTitles(const CMMenuPtr& menu) {
  QStringList out;
  if (!menu) return out;
  for (const CMMenuItemPtr& entry : menu->itemArray())
    if (entry->state() == CMMenuItem::OnState) out << entry->title();
  return out;
}

// Gives -1 for a null menu too, the same as for "No Subtitle" looked up by tag, so tests make sure
// of the menu first.
int indexOfTitle(const CMMenuPtr& menu, const QString& title) { return menu ? menu->indexOfItemWithTitle(title) : -1; }

// The counter is shared by the whole process and other tests raise it as well, so a test compares
// it with a value taken beforehand.
int loadSubtitleCount() { return OVHPHelper::share().counter("ImportFunctionCount", "LoadSubtitleCount"); }

class LoadSubtitleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto& d = UserDefaults::standard();
    // A registered default applies while no value is stored, so removing the stored encoding lets
    // the -1 below through, which the menus show as Automatic. Removing the folder key keeps a
    // dialog from starting in the folder of an earlier test.
    d.removeObjectForKey(KUDKeySubtitleDefaultEncoding);
    d.registerDefaults({{KUDKeySubtitleDefaultEncoding, -1}});
    d.removeObjectForKey(LoadSubtitleManager::kDefaultOpenSubtitlePathKey);
  }

  QString path(const QString& name) const { return dir.filePath(name); }
  bool write(const QString& name, const QByteArray& data) const { return testsupport::writeFile(path(name), data); }

  QTemporaryDir dir;
};

// ---- the subtitle menu ----------------------------------------------------------------------

TEST_F(LoadSubtitleManagerTest, InnerStreamsAreListedAndChosenThroughTheMenu) {
  const IM_MediaItemPtr item =
      mediatest::makeItem(path("film.mkv"), 60, true, {QStringLiteral("English"), QStringLiteral("French")});
  const QStringList streams = item->subtitleDescriptions();
  ASSERT_EQ(streams.size(), 2);

  auto manager = LoadSubtitleManager::shareManager();
  CountingDelegate delegate;
  manager->setDelegate(&delegate);
  MGPullDownButton button;
  manager->setSubTitleMenuWithMediaItemEx(item, &button);

  const CMMenuPtr menu = button.cmmenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu, manager->subTitleMenu());
  EXPECT_EQ(menu->title(), "Subtitle");
  EXPECT_EQ(titles(menu), (QStringList{"No Subtitle", streams[0], streams[1], "---", "Add Subtitles"}));
  // Tags tell the entries apart: -1 is no subtitle, 0 and 1 are the indexes of the inner streams,
  // and "Add Subtitles" takes the number after the last stream, here 2. An item without inner
  // streams gives it 0, however many external files are listed.
  EXPECT_EQ(menu->itemAtIndex(0)->tag(), -1);
  EXPECT_EQ(menu->itemAtIndex(1)->tag(), 0);
  EXPECT_EQ(menu->itemAtIndex(2)->tag(), 1);
  EXPECT_EQ(menu->itemAtIndex(4)->tag(), 2);
  EXPECT_EQ(markedTitles(menu), QStringList{"No Subtitle"});
  EXPECT_EQ(button.titleOfSelectedItem(), "No Subtitle");
  EXPECT_EQ(delegate.changes, 0) << "building the menu is no change";

  // The second stream, as the user picks it.
  menu->performActionForItemAtIndex(2);
  // Menu position 2 is stream 1, because "No Subtitle" takes position 0.
  EXPECT_EQ(item->indexOfSelectedSubtitle(), 1);
  EXPECT_FALSE(item->useExternalSubtitle());
  EXPECT_FALSE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
  EXPECT_EQ(markedTitles(menu), QStringList{streams[1]});
  EXPECT_EQ(button.titleOfSelectedItem(), streams[1]);
  EXPECT_EQ(delegate.changes, 1);

  // Picking the same entry again changes nothing.
  menu->performActionForItemAtIndex(2);
  EXPECT_EQ(delegate.changes, 1);

  // "No Subtitle".
  menu->performActionForItemAtIndex(0);
  EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
  // The flag says more than the index: -1 also describes an item for which nothing has been chosen
  // yet, and for such an item the manager may take a file by itself.
  EXPECT_TRUE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
  EXPECT_EQ(delegate.changes, 2);

  // A rebuilt menu marks what the item holds.
  item->setIndexOfSelectedSubtitle(0);
  manager->setSubTitleMenuWithMediaItemEx(item, &button);
  EXPECT_EQ(markedTitles(button.cmmenu()), QStringList{streams[0]});
  EXPECT_EQ(button.titleOfSelectedItem(), streams[0]);

  // Another item without video: no menu, and the first item's entry is not
  // shown for it.
  manager->setSubTitleMenuWithMediaItemEx(mediatest::makeItem(path("song.mp3"), 30, false), &button);
  EXPECT_FALSE(button.cmmenu());
  EXPECT_FALSE(manager->selectedItem());
  EXPECT_EQ(button.title(), "");
  EXPECT_EQ(delegate.changes, 2);
  // delegate was declared after manager and is destroyed before it, so the manager has to let go
  // of it while both exist.
  manager->setDelegate(nullptr);
}

TEST_F(LoadSubtitleManagerTest, SameNamedFilesBesideTheSourceAreListedAndTheFirstIsTaken) {
  // The valid files each hold a text of their own, which shows later which one was read.
  ASSERT_TRUE(write("clip.srt", srtOf({"From the SRT file"}).toUtf8()));
  ASSERT_TRUE(write("clip.ass", kAss.toUtf8()));
  ASSERT_TRUE(write("clip.en.srt", srtOf({"Another language"}).toUtf8()));  // not the same name
  ASSERT_TRUE(write("CLIP.srt", srtOf({"Other case"}).toUtf8()));           // names compare exactly
  ASSERT_TRUE(write("clip.txt", QByteArray("not a subtitle")));
  ASSERT_TRUE(write("other.srt", srtOf({"Another film"}).toUtf8()));
  const IM_MediaItemPtr item = mediatest::makeItem(path("clip.mp4"));

  const int countBefore = loadSubtitleCount();
  auto manager = LoadSubtitleManager::shareManager();
  CountingDelegate delegate;
  manager->setDelegate(&delegate);
  MGPullDownButton button;
  manager->setSubTitleMenuWithMediaItemEx(item, &button);

  // The order decides which file is taken: clip.ass leads, although clip.srt was written first.
  EXPECT_EQ(item->externalSubtitlePathArray(), (QStringList{path("clip.ass"), path("clip.srt")}));
  const CMMenuPtr menu = button.cmmenu();
  EXPECT_EQ(titles(menu), (QStringList{"No Subtitle", "clip.ass", "clip.srt", "---", "Add Subtitles"}));
  EXPECT_EQ(menu->itemAtIndex(4)->tag(), 0);
  EXPECT_EQ(menu->itemAtIndex(1)->representedObject().toString(), path("clip.ass"));
  // clip.ass was taken and read while the menu was built.
  EXPECT_EQ(markedTitles(menu), QStringList{"clip.ass"});
  EXPECT_EQ(button.titleOfSelectedItem(), "clip.ass");
  EXPECT_TRUE(item->useExternalSubtitle());
  EXPECT_EQ(item->externalSubtitlePath(), path("clip.ass"));
  EXPECT_TRUE(item->externalSubtitleText(path("clip.ass")).contains("From the ASS file"));
  // Two files are listed but one is loaded, so the counter goes up by one.
  EXPECT_EQ(loadSubtitleCount(), countBefore + 1);
  // Taking a file during the build counts as a change, whereas building a menu of inner streams
  // alone does not.
  EXPECT_EQ(delegate.changes, 1);

  // The user switches to the SRT file.
  menu->performActionForItemAtIndex(2);
  EXPECT_EQ(item->externalSubtitlePath(), path("clip.srt"));
  EXPECT_TRUE(item->externalSubtitleText(path("clip.srt")).contains("From the SRT file"));
  EXPECT_EQ(markedTitles(menu), QStringList{"clip.srt"});
  EXPECT_EQ(delegate.changes, 2);

  // "No Subtitle" sticks: a new manager chooses no file by itself.
  menu->performActionForItemAtIndex(0);
  EXPECT_FALSE(item->useExternalSubtitle());
  EXPECT_TRUE(item->externalSubtitlePath().isEmpty());
  manager->setDelegate(nullptr);
  // What is left of the choice after this is the flag on the item.
  manager.reset();
  // Despite its name, shareManager hands over a separate manager that the caller owns. This one
  // has no memory of the choice, so the flag on the item is what keeps it from taking clip.ass.
  auto again = LoadSubtitleManager::shareManager();
  again->setSubTitleMenuWithMediaItemEx(item, &button);
  EXPECT_EQ(markedTitles(button.cmmenu()), QStringList{"No Subtitle"});
  EXPECT_FALSE(item->useExternalSubtitle());
}

TEST_F(LoadSubtitleManagerTest, FilesThatAreGoneOrUnreadableLeaveTheChoiceAlone) {
  ASSERT_TRUE(write("show.srt", srtOf({"Kept"}).toUtf8()));
  ASSERT_TRUE(write("show.ass", QByteArray("[Script Info]\nno events at all\n")));
  ASSERT_TRUE(write("show.vtt", QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\nGone soon\n")));
  const IM_MediaItemPtr item = mediatest::makeItem(path("show.mp4"));
  // Has to be set before the menu is built, or the first listed file, show.ass, would be tried
  // during the build instead of when the test picks it.
  item->setValue(true, LoadSubtitleManager::kIsNoSubtitleKey);  // nothing taken by itself

  auto manager = LoadSubtitleManager::shareManager();
  CountingDelegate delegate;
  manager->setDelegate(&delegate);
  MGPullDownButton button;
  manager->setSubTitleMenuWithMediaItemEx(item, &button);
  const CMMenuPtr menu = button.cmmenu();
  ASSERT_EQ(titles(menu), (QStringList{"No Subtitle", "show.ass", "show.srt", "show.vtt", "---", "Add Subtitles"}));
  menu->performActionForItemAtIndex(indexOfTitle(menu, "show.srt"));
  ASSERT_EQ(item->externalSubtitlePath(), path("show.srt"));
  ASSERT_EQ(delegate.changes, 1);

  // A listed file that has gone from the disk.
  ASSERT_TRUE(QFile::remove(path("show.vtt")));
  menu->performActionForItemAtIndex(indexOfTitle(menu, "show.vtt"));
  EXPECT_EQ(item->externalSubtitlePath(), path("show.srt"));
  EXPECT_EQ(markedTitles(menu), QStringList{"show.srt"});
  EXPECT_EQ(button.titleOfSelectedItem(), "show.srt") << "the button shows the choice again";
  EXPECT_EQ(delegate.changes, 1);

  // A file that holds no cues: the user is told, nothing changes.
  bool told = false;
  // The message box runs inside the action below, which does not return until the box is closed.
  // The code that closes it must therefore be in place beforehand, and told proves that the box
  // came up.
  testsupport::whenModalShows<MGMessageBox>([&told](MGMessageBox* box) {
    told = true;
    box->done(1);
  });
  menu->performActionForItemAtIndex(indexOfTitle(menu, "show.ass"));
  EXPECT_TRUE(told);
  EXPECT_EQ(item->externalSubtitlePath(), path("show.srt"));
  EXPECT_TRUE(item->useExternalSubtitle());
  EXPECT_EQ(markedTitles(menu), QStringList{"show.srt"});
  EXPECT_EQ(button.titleOfSelectedItem(), "show.srt");
  EXPECT_EQ(delegate.changes, 1);
  manager->setDelegate(nullptr);
}

TEST_F(LoadSubtitleManagerTest, NoSubtitleFromOutsideAndUnbinding) {
  ASSERT_TRUE(write("talk.srt", srtOf({"Words"}).toUtf8()));
  const IM_MediaItemPtr item = mediatest::makeItem(path("talk.mov"));
  auto manager = LoadSubtitleManager::shareManager();
  CountingDelegate delegate;
  manager->setDelegate(&delegate);
  MGPullDownButton button;
  manager->setSubTitleMenuWithMediaItemEx(item, &button);
  // talk.srt has the film's name, so the build has already taken it and there is an external file
  // for setNoSubTitleEx to drop.
  ASSERT_TRUE(item->useExternalSubtitle());
  ASSERT_EQ(delegate.changes, 1);

  manager->setNoSubTitleEx();
  EXPECT_FALSE(item->useExternalSubtitle());
  EXPECT_TRUE(item->externalSubtitlePath().isEmpty());
  // The call from outside leaves the same traces as picking "No Subtitle" in the menu, the flag
  // included.
  EXPECT_TRUE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
  EXPECT_EQ(markedTitles(button.cmmenu()), QStringList{"No Subtitle"});
  EXPECT_EQ(manager->selectedItem(), button.cmmenu()->itemAtIndex(0));
  EXPECT_EQ(delegate.changes, 2);

  // A newer manager takes over the button; the old one going away leaves
  // the newer menu where it is.
  auto newer = LoadSubtitleManager::shareManager();
  newer->setSubTitleMenuWithMediaItemEx(item, &button);
  const CMMenuPtr newerMenu = button.cmmenu();
  // Each manager builds a menu of its own, so the two can be told apart by their pointers.
  ASSERT_NE(newerMenu, manager->subTitleMenu());
  manager.reset();
  EXPECT_EQ(button.cmmenu(), newerMenu);
  EXPECT_EQ(delegate.changes, 2) << "a gone manager reports nothing";

  // Unbinding takes the manager's own menu away.
  newer->clearSubTitleMenu();
  EXPECT_FALSE(button.cmmenu());
  // Unbinding lets go of the item as well as of both references to the menu, the button's and the
  // manager's.
  EXPECT_FALSE(newer->mediaItem());
  EXPECT_FALSE(newer->subTitleMenu());

  // An item without video has no menu.
  const IM_MediaItemPtr audio = mediatest::makeItem(path("song.mp3"), 30, false);
  newer->setSubTitleMenuWithMediaItemEx(audio, &button);
  EXPECT_FALSE(button.cmmenu());
  EXPECT_FALSE(newer->subTitleMenu());
}

// ---- encodings ------------------------------------------------------------------------------

TEST_F(LoadSubtitleManagerTest, EveryEncodingReadsWithItsConverterOrDetects) {
  // An encoding can have a name without having a converter. Number 1 is known as x-mac-japanese,
  // yet the reader is not asked for that charset and detects instead; for the entries with a
  // converter both columns are the same. A number that is no encoding, like 12345, has no name and
  // also ends in detection.
  struct Case {
    int encoding;
    QString iana;
    QString charset;  // what the reader is asked for; "" detects
  };
  const Case cases[] = {
      {-1, "", ""},
      {0x08000100, "UTF-8", "UTF-8"},
      {1282, "windows-1251", "windows-1251"},
      {2561, "Shift_JIS", "Shift_JIS"},
      {1280, "windows-1252", "windows-1252"},
      {0, "macintosh", "macintosh"},      // Mac OS Roman has a converter
      {7, "x-mac-cyrillic", "x-mac-cyrillic"},
      {1, "x-mac-japanese", ""},          // legacy Mac encodings without one detect
      {3, "x-mac-korean", ""},
      {30, "x-mac-vietnamese", ""},
      {12345, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ianaCharSetNameOfEncoding(c.encoding), c.iana) << c.encoding;
    EXPECT_EQ(subtitleCharsetOfEncoding(c.encoding), c.charset) << c.encoding;
  }
  // Every listed encoding is either read with its converter or detected.
  const QByteArray ascii("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
  // Runs over the list the menus are built from, so an entry added to it later is checked as well:
  // it needs a name, and a charset handed to the reader must be one that decodes plain ASCII.
  for (const int encoding : LoadSubtitleManager::initEncodeList()) {
    const QString charset = subtitleCharsetOfEncoding(encoding);
    EXPECT_FALSE(ianaCharSetNameOfEncoding(encoding).isEmpty()) << encoding;
    if (charset.isEmpty()) continue;
    QString text;
    EXPECT_TRUE(SubtitleText::decode(ascii, charset, &text)) << charset.toStdString();
  }
}

TEST_F(LoadSubtitleManagerTest, EveryEncodingTheLastIncludedCanBeSelected) {
  // The chooser of the file dialog.
  EncodingPopUpButton chooser;
  const std::unique_ptr<QMenu> menu = LoadSubtitleManager::shareManager()->subTitleEncodeMenuWithArray(
      LoadSubtitleManager::initEncodeList());
  chooser.setMenu(menu.get());
  // The list has 60 encodings and the menu puts Automatic before them, so the valid indexes are 0
  // to 60.
  ASSERT_EQ(chooser.count(), 61);
  EXPECT_EQ(chooser.selectedTag(), -1) << "Automatic is what is stored";

  struct Case {
    int index;
    int selectedAfter;  // index selected afterwards
  };
  const Case cases[] = {
      {60, 60},  // the last entry, Mac OS Roman
      {0, 0},
      {59, 59},
      {61, 59},  // past the end: ignored
      {-2, 59},  // ignored
      {-1, -1},  // no selection
      {60, 60},
  };
  // The cases run in order on one chooser, and each starts from the selection the one before it
  // left: 61 and -2 are ignored, so 59 stays selected, while -1 clears it.
  for (const Case& c : cases) {
    chooser.selectItemAtIndex(c.index);
    EXPECT_EQ(chooser.indexOfSelectedItem(), c.selectedAfter) << c.index;
  }
  // Tag 0 is a real encoding here and must not be taken for a sign that nothing is selected.
  EXPECT_EQ(chooser.selectedTag(), 0);
  EXPECT_EQ(chooser.currentText(), "Western (Mac OS Roman)");
  EXPECT_TRUE(chooser.selectItemWithTag(-1));
  EXPECT_EQ(chooser.indexOfSelectedItem(), 0);
  // An unknown tag is answered with false and leaves the selection where it was.
  EXPECT_FALSE(chooser.selectItemWithTag(4242));
  EXPECT_EQ(chooser.indexOfSelectedItem(), 0);

  // The skinned subtitle pop-up cell follows the same rule.
  CustomPopUpButton popUp;
  popUp.setCell(std::make_unique<LoadSubtitlePopUpButtonCell>());
  popUp.addItems({"No Subtitle", "English", "French"});
  popUp.selectItemAtIndex(2);
  EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
  // Three items end at index 2, so 3 is out of range and ignored, while -1 is a valid request for
  // no selection.
  popUp.selectItemAtIndex(3);
  EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
  popUp.selectItemAtIndex(-1);
  EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
}

TEST_F(LoadSubtitleManagerTest, EncodingMenusMarkTheStoredEncodingAndReportToTheManager) {
  // Stored before the menus are built, because they take their mark from the stored value.
  UserDefaults::standard().setInteger(1280, KUDKeySubtitleDefaultEncoding);
  auto manager = LoadSubtitleManager::shareManager();

  const std::unique_ptr<QMenu> plain = manager->subTitleEncodeMenuWithArray({1280, 2561});
  // Two encodings give three entries: Automatic comes first without being in the list, which puts
  // 1280 at position 1.
  ASSERT_EQ(plain->actions().size(), 3);
  EXPECT_EQ(plain->actions().at(0)->text(), "Automatic");
  EXPECT_FALSE(plain->actions().at(0)->isChecked());
  EXPECT_TRUE(plain->actions().at(1)->isChecked());
  EXPECT_EQ(plain->actions().at(2)->data().toInt(), 2561);

  EncodingPopUpButton chooser;
  chooser.setMenu(plain.get());
  EXPECT_EQ(chooser.selectedTag(), 1280) << "the stored encoding is what the chooser shows";

  MGPullDownButton button;
  manager->setSubTitleEncodingsMenuForUserDefaultWithButtonEx(&button);
  EXPECT_EQ(manager->encodeButton(), &button);
  ASSERT_TRUE(button.cmmenu());
  EXPECT_EQ(button.cmmenu()->numberOfItems(), 61);
  EXPECT_EQ(button.selectedTag(), 1280);
  // Looked up by tag, so the test does not depend on where the encoding stands among the 61
  // entries.
  const int shiftJis = button.indexOfItemWithTag(2561);
  button.cmmenu()->performActionForItemAtIndex(shiftJis);
  EXPECT_EQ(button.selectedTag(), 2561);
  EXPECT_EQ(markedTitles(button.cmmenu()), QStringList{"Japanese (Shift JIS)"});
  EXPECT_EQ(UserDefaults::standard().integerForKey(KUDKeySubtitleDefaultEncoding), 1280) << "nothing stored";

  // The entries report to the manager: gone with it, they do nothing.
  manager.reset();
  button.cmmenu()->performActionForItemAtIndex(1);
  EXPECT_EQ(markedTitles(button.cmmenu()), QStringList{"Japanese (Shift JIS)"});
}

// ---- the file dialog ------------------------------------------------------------------------

// Drives the open subtitle dialog as a user: types the file's path, picks
// the encoding in the chooser with the mouse and presses the accept button.
void chooseFileInPanel(QFileDialog* panel, const QString& file, int encoding) {
  // A failed ASSERT leaves this function alone, not the test. The caller goes on with the dialog
  // still open, which is why the modal test closes it itself afterwards.
  ASSERT_TRUE(panel);
  auto* chooser = panel->findChild<EncodingPopUpButton*>(QStringLiteral("SubtitleEncodingButton"));
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(chooser->isVisible());
  // The tag is the encoding number and the row its place in the list, so an encoding that is not
  // offered stops here with -1.
  const int row = chooser->indexOfItemWithTag(encoding);
  ASSERT_GE(row, 0);
  if (chooser->currentIndex() != row) {
    QTest::mouseClick(chooser, Qt::LeftButton);
    QAbstractItemView* view = chooser->view();
    ASSERT_TRUE(testsupport::waitFor([view] { return view->isVisible(); }));
    // The entry is taken from the open list with the keyboard: a mouse
    // release on the list is ignored for a while after it opens, and on a
    // busy machine that while has no fixed length.
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([view] { return !view->isVisible(); }));
  }
  // Checked before the file is chosen, so that a slip in the chooser is not taken later for a
  // fault in reading.
  ASSERT_EQ(chooser->selectedTag(), encoding);

  auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(name);
  // The whole path pasted into the name field (typed key by key, the
  // dialog would select every folder on the way).
  name->clear();
  QGuiApplication::clipboard()->setText(file);
  QTest::keySequence(name, QKeySequence::Paste);
  // The dialog has to take the pasted path over before it is accepted; pressing Open earlier could
  // act on another selection.
  ASSERT_TRUE(testsupport::waitFor([&] { return panel->selectedFiles() == QStringList{file}; }));
  auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_TRUE(buttons);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  ASSERT_TRUE(open);
  ASSERT_TRUE(testsupport::waitFor([open] { return open->isEnabled(); }));
  QTest::mouseClick(open, Qt::LeftButton);
}

class SubtitlePanelTest : public LoadSubtitleManagerTest {
 protected:
  void SetUp() override {
    LoadSubtitleManagerTest::SetUp();
    // Film and subtitles lie in separate folders, so nothing in subs is listed beside the film,
    // and each file has to come in through the dialog.
    ASSERT_TRUE(QDir().mkpath(path("film")));
    ASSERT_TRUE(QDir().mkpath(path("subs")));
    item = mediatest::makeItem(path("film/film.mp4"));
    host.resize(400, 200);
    // A child of host, which deletes it. Its window is also what the dialog attaches to as a
    // sheet.
    button = new MGPullDownButton(&host);
    button->setGeometry(10, 10, 200, 24);
    host.show();
    manager = LoadSubtitleManager::shareManager();
    manager->setDelegate(&delegate);
    manager->setSubTitleMenuWithMediaItemEx(item, button);
    ASSERT_EQ(titles(button->cmmenu()), (QStringList{"No Subtitle", "---", "Add Subtitles"}));
  }
  void TearDown() override {
    // delegate is declared after manager and is destroyed before it, so the manager must let go of
    // it here. A test may already have destroyed the manager, hence the check.
    if (manager) manager->setDelegate(nullptr);
  }

  // Chooses "Add Subtitles" as the user does: the button first, then the entry.
  void addSubtitles() {
    const CMMenuPtr menu = button->cmmenu();
    ASSERT_TRUE(menu);
    // Found by title, since its position moves with each file added: 2 with no files listed, 3
    // with one.
    menu->performActionForItemAtIndex(indexOfTitle(menu, "Add Subtitles"));
  }

  // Opens the dialog (a sheet on the host window) and chooses the file.
  void loadThroughSheet(const QString& file, int encoding) {
    // Returns while the sheet is still open, so openPanel can be read straight afterwards. The
    // manager clears that pointer when the dialog is over, and this is what the last wait looks
    // for.
    addSubtitles();
    QFileDialog* panel = manager->openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(testsupport::waitFor([panel] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), &host);
    chooseFileInPanel(panel, file, encoding);
    ASSERT_TRUE(testsupport::waitFor([this] { return manager->openPanel() == nullptr; }));
  }

  IM_MediaItemPtr item;
  QWidget host;
  MGPullDownButton* button = nullptr;
  // Declared after host, so it is destroyed before the window and the button it is bound to.
  std::unique_ptr<LoadSubtitleManager> manager;
  CountingDelegate delegate;
};

TEST_F(SubtitlePanelTest, ALegacyEncodedFileIsReadWithTheChosenEncoding) {
  const QString file = path("subs/russian.srt");
  // This file and the next are there for the listing check further down: the dialog has to show
  // LOUD.SRT and leave out notes.txt.
  ASSERT_TRUE(write("subs/LOUD.SRT", srtOf({"Upper-case name"}).toUtf8()));
  ASSERT_TRUE(write("subs/notes.txt", QByteArray("not a subtitle")));
  const QByteArray bytes = encodeAs("windows-1251", srtOf(kRussian));
  // An empty array would mean that ICU could not encode the text, and the test would go on with an
  // empty file.
  ASSERT_FALSE(bytes.isEmpty());
  ASSERT_TRUE(testsupport::writeFile(file, bytes));

  loadThroughSheet(file, 1282);  // Cyrillic (Windows)

  EXPECT_TRUE(item->useExternalSubtitle());
  EXPECT_EQ(item->externalSubtitlePath(), file);
  // The index counts inner streams, so it stays at -1 while an external file is in use.
  EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
  EXPECT_FALSE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
  EXPECT_EQ(item->externalSubtitleCharset(file), "windows-1251");
  const QString text = item->externalSubtitleText(file);
  for (const QString& line : kRussian) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  // The menu now lists the file, marked and shown.
  EXPECT_EQ(titles(button->cmmenu()), (QStringList{"No Subtitle", "russian.srt", "---", "Add Subtitles"}));
  EXPECT_EQ(markedTitles(button->cmmenu()), QStringList{"russian.srt"});
  EXPECT_EQ(button->titleOfSelectedItem(), "russian.srt");
  EXPECT_EQ(delegate.changes, 1);
  // The folder is remembered, on disk at once.
  EXPECT_EQ(UserDefaults::standard().stringForKey(LoadSubtitleManager::kDefaultOpenSubtitlePathKey),
            path("subs"));

  // The next dialog opens there; cancelling it keeps the file chosen.
  addSubtitles();
  QFileDialog* panel = manager->openPanel();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(testsupport::waitFor([panel] { return panel->isVisible(); }));
  EXPECT_EQ(QDir(panel->directory()).absolutePath(), QDir(path("subs")).absolutePath());
  // It lists subtitle files whatever the case of their extension, and no others.
  auto* model = panel->findChild<QFileSystemModel*>();
  ASSERT_TRUE(model);
  const auto listed = [&] {
    QStringList names;
    const QModelIndex folder = model->index(path("subs"));
    // Reads the model and not the view, relative to the subs folder, so entries of other folders
    // that the model has loaded do not count.
    for (int i = 0; i < model->rowCount(folder); ++i) names << model->fileName(model->index(i, 0, folder));
    names.sort();
    return names;
  };
  // QFileSystemModel gathers a folder's contents in the background, so the listing fills up after
  // the dialog is visible and has to be waited for.
  EXPECT_TRUE(testsupport::waitFor([&] { return listed() == QStringList{"LOUD.SRT", "russian.srt"}; }))
      << listed().join(", ").toStdString();
  EXPECT_EQ(button->titleOfSelectedItem(), "Add Subtitles") << "the button shows the entry while it runs";
  auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_TRUE(buttons);
  // Cancelling has to undo what opening did to the button: its title goes from "Add Subtitles"
  // back to the file in use, with no change reported.
  QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitFor([this] { return manager->openPanel() == nullptr; }));
  EXPECT_EQ(item->externalSubtitlePath(), file);
  EXPECT_EQ(markedTitles(button->cmmenu()), QStringList{"russian.srt"});
  EXPECT_EQ(button->titleOfSelectedItem(), "russian.srt");
  EXPECT_EQ(delegate.changes, 1);
}

TEST_F(SubtitlePanelTest, AutomaticAndConverterlessMacEncodingsDetectTheEncoding) {
  const QString japanese = path("subs/japanese.srt");
  ASSERT_TRUE(testsupport::writeFile(japanese, encodeAs("Shift_JIS", srtOf(kJapanese))));
  const QString russian = path("subs/russian.srt");
  // Both files are in legacy encodings and not in UTF-8, so reading them correctly without a named
  // charset depends on detection.
  ASSERT_TRUE(testsupport::writeFile(russian, encodeAs("windows-1251", srtOf(kRussian))));

  loadThroughSheet(russian, -1);  // Automatic
  EXPECT_EQ(item->externalSubtitlePath(), russian);
  for (const QString& line : kRussian)
    EXPECT_TRUE(item->externalSubtitleText(russian).contains(line)) << line.toStdString();

  // Mac OS Japanese has no converter: the file is read as with Automatic.
  loadThroughSheet(japanese, 1);
  EXPECT_EQ(item->externalSubtitlePath(), japanese);
  for (const QString& line : kJapanese)
    EXPECT_TRUE(item->externalSubtitleText(japanese).contains(line)) << line.toStdString();
  // Files stand in the order they were added and are not sorted by name: russian.srt stays before
  // japanese.srt.
  EXPECT_EQ(titles(button->cmmenu()),
            (QStringList{"No Subtitle", "russian.srt", "japanese.srt", "---", "Add Subtitles"}));
  EXPECT_EQ(markedTitles(button->cmmenu()), QStringList{"japanese.srt"});
  EXPECT_EQ(delegate.changes, 2);
}

TEST_F(SubtitlePanelTest, TheCurrentFileChosenAgainIsOnlyReadAgainForAnotherEncoding) {
  const QString file = path("subs/russian.srt");
  ASSERT_TRUE(testsupport::writeFile(file, encodeAs("windows-1251", srtOf(kRussian))));
  // Both KOI8-R and windows-1251 have letters among the high bytes, so decoding gives wrong
  // letters instead of an error. The cue numbers and times are ASCII and read the same in both, so
  // the file still passes as a subtitle.
  loadThroughSheet(file, 2562);  // KOI8-R: wrong, the text comes out garbled
  ASSERT_EQ(item->externalSubtitlePath(), file);
  ASSERT_FALSE(item->externalSubtitleText(file).contains(kRussian.first()));
  ASSERT_EQ(delegate.changes, 1);

  // The same file, the same encoding: nothing happens.
  loadThroughSheet(file, 2562);
  EXPECT_EQ(delegate.changes, 1);
  EXPECT_EQ(button->titleOfSelectedItem(), "russian.srt");
  EXPECT_EQ(markedTitles(button->cmmenu()), QStringList{"russian.srt"});

  // The right encoding puts it right.
  loadThroughSheet(file, 1282);
  EXPECT_TRUE(item->externalSubtitleText(file).contains(kRussian.first()));
  EXPECT_EQ(item->externalSubtitleCharset(file), "windows-1251");
  EXPECT_EQ(delegate.changes, 2);
  EXPECT_EQ(button->titleOfSelectedItem(), "russian.srt");
}

TEST_F(SubtitlePanelTest, AFileThatIsNoSubtitleIsRefusedAndTheLastEncodingCanBeChosen) {
  const QString notes = path("subs/notes.srt");
  ASSERT_TRUE(testsupport::writeFile(notes, QByteArray("just some notes, no cues\n")));
  bool told = false;
  // Set up before the dialog opens, because the message box comes up once the file has been
  // accepted, while loadThroughSheet is still running.
  testsupport::whenModalShows<MGMessageBox>([&told](MGMessageBox* box) {
    told = true;
    box->done(1);
  });
  loadThroughSheet(notes, 0);  // the last entry: Western (Mac OS Roman)
  EXPECT_TRUE(told);
  EXPECT_FALSE(item->useExternalSubtitle());
  // A refused file is not added to the item's list either, so the menu looks as it did before.
  EXPECT_TRUE(item->externalSubtitlePathArray().isEmpty());
  EXPECT_EQ(markedTitles(button->cmmenu()), QStringList{"No Subtitle"});
  EXPECT_EQ(button->titleOfSelectedItem(), "No Subtitle");
  EXPECT_EQ(delegate.changes, 0);

  // A Mac OS Roman file read with that encoding.
  const QString western = path("subs/western.srt");
  // Accents, curly quotes and the dash lie outside ASCII, so reading the file with another charset
  // would change them and fail the last check.
  const QStringList lines = {QStringLiteral("Café crème, naïve façade — “quoted”")};
  ASSERT_TRUE(testsupport::writeFile(western, encodeAs("macintosh", srtOf(lines))));
  loadThroughSheet(western, 0);
  EXPECT_EQ(item->externalSubtitlePath(), western);
  EXPECT_TRUE(item->externalSubtitleText(western).contains(lines.first()));
}

TEST_F(LoadSubtitleManagerTest, WithAModalWindowUpTheDialogRunsModally) {
  const QString file = path("song.srt");
  ASSERT_TRUE(testsupport::writeFile(file, encodeAs("Shift_JIS", srtOf(kJapanese))));
  // The film has another folder and another name than song.srt, so the file is not taken while the
  // menu is built.
  const IM_MediaItemPtr item = mediatest::makeItem(path("movie/other.mp4"));
  ASSERT_TRUE(QDir().mkpath(path("movie")));

  // The pull-down sits in a modal dialog, as in the edit window.
  QDialog modal;
  auto* button = new MGPullDownButton(&modal);
  button->setGeometry(10, 10, 200, 24);
  auto manager = LoadSubtitleManager::shareManager();
  manager->setSubTitleMenuWithMediaItemEx(item, button);

  bool ran = false;
  // Runs once modal.exec() below has started its event loop, so a modal window is up when "Add
  // Subtitles" is chosen. The manager then runs the dialog application modal instead of attaching
  // it as a sheet.
  QTimer::singleShot(0, &modal, [&] {
    // Picking the entry below does not return until the dialog has ended, so whatever operates the
    // dialog has to be set up first.
    testsupport::whenModalShows<QFileDialog>([&](QFileDialog* panel) {
      EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
      chooseFileInPanel(panel, file, 2561);
      if (panel->isVisible()) panel->reject();  // a failed step must not hang the run
    });
    const CMMenuPtr menu = button->cmmenu();
    menu->performActionForItemAtIndex(indexOfTitle(menu, "Add Subtitles"));
    // The modal run has ended when the action returns.
    ran = manager->openPanel() == nullptr;
    // Ends modal.exec(); without this the test would not return.
    modal.done(0);
  });
  modal.exec();
  EXPECT_TRUE(ran);
  EXPECT_EQ(item->externalSubtitlePath(), file);
  EXPECT_TRUE(item->externalSubtitleText(file).contains(kJapanese.first()));
  EXPECT_EQ(button->titleOfSelectedItem(), "song.srt");
  EXPECT_EQ(UserDefaults::standard().stringForKey(LoadSubtitleManager::kDefaultOpenSubtitlePathKey), dir.path());
}

TEST_F(SubtitlePanelTest, AManagerGoingAwayTakesItsOpenDialogWithIt) {
  // As a sheet: the dialog closes with the manager; the item stays as it was.
  addSubtitles();
  // A QPointer turns null when its object is deleted, so the check below shows that the dialog is
  // gone and not merely hidden.
  QPointer<QFileDialog> sheet = manager->openPanel();
  ASSERT_TRUE(sheet);
  manager->setDelegate(nullptr);
  manager.reset();
  EXPECT_FALSE(sheet) << "the dialog went with its manager";
  EXPECT_FALSE(item->useExternalSubtitle());

  // Run modally (a modal window is up): the run ends and nothing is touched
  // after the manager has gone.
  manager = LoadSubtitleManager::shareManager();
  manager->setDelegate(&delegate);
  manager->setSubTitleMenuWithMediaItemEx(item, button);
  QDialog modal(&host);
  bool returned = false;
  // Delayed until modal.exec() runs, so that this second dialog opens modally and not as a sheet
  // like the first.
  QTimer::singleShot(0, &modal, [&] {
    testsupport::whenModalShows<QFileDialog>([&](QFileDialog* panel) {
      EXPECT_EQ(panel, manager->openPanel());
      manager->setDelegate(nullptr);
      // Destroys the manager from inside its own modal run: addSubtitles is still on the stack and
      // has to come back without using the manager again.
      manager.reset();
    });
    addSubtitles();
    // Reached when the nested run has come to its end and the menu action has returned.
    returned = true;
    modal.done(0);
  });
  modal.exec();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(manager);
  EXPECT_FALSE(item->useExternalSubtitle());
  // The delegate was detached before each reset, and no file was chosen in either dialog, so
  // nothing has been counted.
  EXPECT_EQ(delegate.changes, 0);
}

}  // namespace
