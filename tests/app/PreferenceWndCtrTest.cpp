/*
 * Drives the preferences window with mouse clicks, key presses and menu choices and compares what
 * its controls show with what the user defaults hold. A test usually seeds the defaults, calls
 * open() to build or reload the window, edits through click, choose and toggle, and then reads
 * back with shown() or from the store. The standard UserDefaults and the static folder chooser
 * outlive a single window, so the fixture clears both between tests. Edits stay in the controls
 * until OK. A modal question runs inside the click that raises it, so its answer has to be
 * arranged beforehand.
 */
#include "PreferenceWndCtr.h"

#include "AppDelegate.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "DefaultValueConfiger.h"
#include "FSTabIndicator.h"
#include "InputTargets.h"
#include "LocalizedResources.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "MGPullDownButton.h"
#include "NotificationCenter.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using platform::UserDefaults;

namespace {

// The name has to match the posted one letter for letter. With any other spelling the listener
// stays at 0, and the tests that expect no notification would pass without proving anything.
const QString kUpdate = QStringLiteral("Noticication-Named-Preferences-Update");

// The warning list of "Reset Warnings" with the values it writes.
const QVariantMap kResetList{
    {"PopupWhenDownloadSuccess", true},          {"isShowPlayWithConverter", true},
    {"isShowquitWhentaskRunning", true},         {"ShowWarningNotYoutubeDownload", true},
    {"ShowWarningYouTubePlaylistDownload", true}, {"AlertWhenDeleteDownloading", true},
    {"AlertWhenDeleteAllDownloading", true},     {"HiddenExtensionInstallAlert", false},
    {"ShowLoadDVDPreferencesWindow", true},      {"AlertWhenDeleteDownloadingItem", true},
    {"AlertWhenDeleteAllDownloadingItem", true},
};

// Accepts four integer types because a number may come back from the store wider than it was
// written, for example as LongLong instead of Int. Bool is not among them, so a boolean stored in
// place of a number is still caught.
bool isInteger(const QVariant& v) {
  const int t = v.typeId();
  return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// Counts the update notifications and remembers their sender.
struct UpdateListener {
  int count = 0;
  // Holds the sender of the latest notification; an earlier one is overwritten. It stays an
  // invalid QVariant until the first one arrives.
  QVariant object;
  UpdateListener() {
    platform::NotificationCenter::defaultCenter().addObserver(this, kUpdate, [this](const platform::Notification& n) {
      ++count;
      object = n.object;
    });
  }
  // The observer lambda captures `this`, so the registration has to end with the listener;
  // otherwise a later notification would write into a dead object on the stack.
  ~UpdateListener() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

// Runs `action` on the modal message box as soon as it is up.
void whenBoxShows(std::function<void(MGMessageBox*)> action) {
  // Call this before the click that raises the box, because that click does not return while the
  // box is up. The action has to dismiss the box itself, usually by clicking its default button,
  // or the test hangs there.
  testsupport::whenModalShows<MGMessageBox>(std::move(action));
}

class PreferenceWndCtrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A clean account: nothing stored, the application's table registered.
    UserDefaults::resetStandardUserDefaults();
    // The reference is taken after the reset, so the clearing and the registration below work on
    // the store that the test body will use.
    auto& d = UserDefaults::standard();
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString& key : d.persistentDomain().keys()) d.removeObjectForKey(key);
    // Registered defaults answer reads but do not count as persistent values: a test can read 4
    // for a key while hasPersistentValue() is still false for it. Several tests rely on that
    // difference to tell "left alone" from "written".
    DefaultValueConfiger::initDefaultValues();
    DefaultValueConfiger::initDefaultProductFolder();
    PreferenceWndCtr::setFolderChooser({});
  }
  void TearDown() override {
    // The choosers set by the tests capture locals of the test body by reference. Those locals are
    // gone by now, so the static chooser has to be emptied before anything could call it again.
    PreferenceWndCtr::setFolderChooser({});
    ctr.reset();
  }

  // The window as the menu item shows it.
  void open() {
    // The controller is made once per test and reused, so a second open() shows the same window
    // again. Stored values that a test wants to see in a new window have to be set before the
    // first call.
    if (!ctr) ctr = std::make_unique<PreferenceWndCtr>();
    ctr->setupViewDefault();
    ctr->showWindow();
    // A failed ASSERT here returns from open() only. The calling test carries on with a window
    // that may not be on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctr->window()));
  }

  template <class T>
  T* control(const char* name) const {
    T* c = ctr->window()->findChild<T*>(QString::fromLatin1(name));
    // This check is not fatal: a missing control is reported and a null pointer is returned, so a
    // caller that uses the result directly, as in control<QLabel>("...")->text(), would then
    // crash.
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  MGCheckButton* check(const char* name) const { return control<MGCheckButton>(name); }
  MGPullDownButton* pullDown(const char* name) const { return control<MGPullDownButton>(name); }
  QLineEdit* field(const char* name) const { return control<QLineEdit>(name); }

  // What a control shows: "on"/"off", the chosen title, or the text.
  QString shown(const char* name) const {
    // The lookup goes by QWidget and the casts then pick the kind of control, so callers need not
    // know it. A missing control fails all three casts, since qobject_cast of null gives null, and
    // ends at the failure below with a null string. Nothing here needs the control to be visible,
    // so hidden tabs and a closed window can be read too.
    QWidget* w = ctr->window()->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* c = qobject_cast<MGCheckButton*>(w)) return c->state() ? "on" : "off";
    if (auto* p = qobject_cast<MGPullDownButton*>(w)) return p->titleOfSelectedItem();
    if (auto* f = qobject_cast<QLineEdit*>(w)) return f->text();
    ADD_FAILURE() << "no control " << name;
    return {};
  }

  // Clicks a control of the window as the user does (its tab is shown first).
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    showTabOf(w);
    // Catches controls that showTabOf could not bring up, such as Reset on a tab where it is
    // hidden. Being enabled is not required, which lets a test click a disabled box and check that
    // nothing changes.
    ASSERT_TRUE(w->isVisible()) << qPrintable(w->objectName());
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }
  void click(const char* name) { click(ctr->window()->findChild<QWidget*>(QString::fromLatin1(name))); }

  // Changes a check box as the user does. The Download tab has no tool-bar
  // item, so no user reaches its check boxes; they are flipped directly
  // (the window still loads and stores them with the others).
  void toggle(const char* name) {
    auto* c = ctr->window()->findChild<MGCheckButton*>(QString::fromLatin1(name));
    ASSERT_NE(c, nullptr) << name;
    // Walks from the box up through its parents to find out whether it sits on the tab with
    // identifier "2". If so the state is flipped in place, since clickTab(2) would fail for want
    // of a tool bar item. Otherwise the loop runs off the top and the box is clicked normally.
    for (QWidget* p = c; p; p = p->parentWidget()) {
      if (p->property("identifier").toString() == QLatin1String("2")) {
        c->setState(c->state() ? 0 : 1);
        return;
      }
    }
    click(c);
  }

  // Chooses the item with this title from a pull-down's menu.
  void choose(const char* name, const QString& title) {
    MGPullDownButton* p = pullDown(name);
    ASSERT_NE(p, nullptr);
    // indexOfItemWithTitle gives a negative index for an unknown title, so a misspelt or
    // translated title stops here instead of triggering some other item.
    const int index = p->indexOfItemWithTitle(title);
    ASSERT_GE(index, 0) << name << " has no item " << qPrintable(title);
    // The item's action is run directly, without opening the menu or showing the tab. That is why
    // choose() also works for pull-downs on the Download tab, where click() cannot reach.
    p->cmmenu()->performActionForItemAtIndex(index);
  }

  // Clicks the tool bar item with this tag.
  void clickTab(int tag) {
    OVToolBar* bar = ctr->toolBar();
    bar->repaint();
    OVToolBarItem* item = bar->toolBarItemWithTag(tag);
    ASSERT_NE(item, nullptr);
    const QRectF f = bar->getItemFrame(item);
    ASSERT_FALSE(f.isEmpty());
    // Item frames are measured from the bottom of the bar, while mouse positions count from the
    // top, so y is turned over. With a bar 60 high and a frame at y 4 with height 40, the click
    // lands at 60 - 4 - 20 = 36.
    const QPoint at(int(f.x() + f.width() / 2), int(bar->height() - f.y() - f.height() / 2));
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
  }

  // Looks for the nearest ancestor carrying an "identifier" property and uses its number as the
  // tool bar tag, so "3" becomes clickTab(3). A widget without such an ancestor leaves the current
  // tab alone, and a tab that is already selected is not clicked again.
  void showTabOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
      const QVariant id = p->property("identifier");
      if (id.isValid()) {
        if (ctr->selectedTabIdentifier() != id.toString()) clickTab(id.toString().toInt());
        return;
      }
    }
  }

  // The orange bar has come to rest under the tool bar item of `tag`, and
  // the window shows it there and nowhere else.
  void expectUnderlineUnder(int tag) {
    FSTabIndicator* line = ctr->tabIndicator();
    ASSERT_NE(line, nullptr);
    // The underline slides to its new place. Measuring before it stops would give a position
    // between two items, so the check waits for up to two seconds.
    ASSERT_TRUE(testsupport::waitFor([line] { return !line->isAnimating(); }, 2000));
    // Location (tag 3) is the underline's last option: the index clamps.
    EXPECT_EQ(line->optionIndex(), quint32(std::min(tag, 2)));
    OVToolBar* bar = ctr->toolBar();
    QWidget* w = ctr->window();
    const QRect bg = line->indicatorView()->geometry();
    // The indicator and the tool bar have different parents to measure from, so both are converted
    // to window coordinates before they are compared.
    const QRect barRect(line->indicatorView()->mapTo(w, QPoint(0, 0)), bg.size());
    const QRectF f = bar->getItemFrame(bar->toolBarItemWithTag(tag));
    const QPoint itemLeft = bar->mapTo(w, QPoint(int(f.x()), 0));
    // One pixel of tolerance covers the item frame being fractional and cut down to whole pixels
    // here.
    EXPECT_NEAR(barRect.left(), itemLeft.x(), 1) << "tag " << tag;
    EXPECT_NEAR(barRect.width(), f.width(), 1) << "tag " << tag;
    EXPECT_EQ(barRect.top(), bar->mapTo(w, QPoint(0, bar->height())).y()) << "right under the tool bar";

    const QImage shot = w->grab().toImage();
    // Samples one pixel below the top edge of the underline, so the colour comes from inside the
    // strip rather than from its border with the tool bar.
    const int y = barRect.top() + 1;
    for (const auto& item : bar->allBarItem()) {
      const QRectF g = bar->getItemFrame(item.get());
      const int x = bar->mapTo(w, QPoint(int(g.x() + g.width() / 2), 0)).x();
      // Orange is expected under the chosen item and grey under the others, so a second orange
      // stretch left behind by an earlier tab would be noticed even when the geometry is right.
      const QColor expected = item->tag() == tag ? QColor(255, 113, 0) : QColor(221, 221, 221);
      // The grabbed image is in device pixels while x and y are in window units. At a ratio of 2
      // the point (100, 50) has to be read at (200, 100).
      EXPECT_EQ(shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()), expected)
          << "under " << qPrintable(item->label()) << " with tag " << tag << " chosen";
    }
  }

  std::unique_ptr<PreferenceWndCtr> ctr;
};

}  // namespace

// Checks the tab's identifier, the Reset button and the underline together, because one tool bar
// click has to move all three.
TEST_F(PreferenceWndCtrTest, WindowIsAnOrdinaryWindowWithThreeVisibleTabsSwitchedByTheToolBar) {
  open();
  QWidget* w = ctr->window();
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowModality(), Qt::NonModal);
  EXPECT_EQ(w->windowTitle(), "Preferences");
  EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose)) << "closing the preferences would quit the application";

  QStringList labels;
  // Lists the items in bar order, so a reordered bar fails as well as an extra or missing item.
  for (const auto& item : ctr->toolBar()->allBarItem()) labels << item->label();
  EXPECT_EQ(labels, (QStringList{"General", "Convert", "Location"})) << "the Download tab is never shown";
  EXPECT_EQ(ctr->toolBar()->toolBarItemWithTag(2), nullptr);
  EXPECT_EQ(ctr->selectedTabIdentifier(), "0");
  expectUnderlineUnder(0);
  MGHoverButton* reset = control<MGHoverButton>("btnReset");
  EXPECT_FALSE(reset->isVisible()) << "Reset belongs to the Convert and Download tabs";

  struct Step {
    int tag;
    const char* tab;
    bool resetShown;
  };
  // The order 1, 3, 0, 3, 1 moves the underline in both directions and between the two ends, and
  // comes back to tabs already visited, so state left over from an earlier visit would show.
  for (const Step& s : {Step{1, "1", true}, Step{3, "3", false}, Step{0, "0", false}, Step{3, "3", false},
                        Step{1, "1", true}}) {
    clickTab(s.tag);
    EXPECT_EQ(ctr->selectedTabIdentifier(), s.tab) << "tag " << s.tag;
    EXPECT_EQ(reset->isVisible(), s.resetShown) << "tag " << s.tag;
    EXPECT_TRUE(ctr->toolBar()->toolBarItemWithTag(s.tag)->isSelected());
    expectUnderlineUnder(s.tag);
  }
}

// Runs a table of stored values through one window and reloads it for each row, covering valid
// values, values outside the lists and folders that no longer exist.
TEST_F(PreferenceWndCtrTest, ControlsShowTheStoredValues) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString gone = folder.path() + "/deleted later";
  ASSERT_TRUE(QDir().mkpath(gone));

  open();
  struct Case {
    const char* key;
    QVariant stored;
    const char* control;
    QString expected;  // null: what the control showed before
  };
  // The rows depend on their order, because the window and the store carry over. The value 9 for
  // update checks follows 4, so the control still says "Every Month". The "Bogus" format, which
  // falls back to Video, has to come before the resolution rows: after "Audio" the quality list
  // would hold "320Kbps" and no "1080P".
  const Case cases[] = {
      {"GeneralAlertSound", false, "btnPlayAlerSound", "off"},
      {"GeneralAlertSound", 1, "btnPlayAlerSound", "on"},
      {"GeneralCheckForUpdata", 2, "btnCheckUpdate", "Every Day"},
      {"GeneralCheckForUpdata", 4, "btnCheckUpdate", "Every Month"},
      {"GeneralCheckForUpdata", 9, "btnCheckUpdate", QString()},
      {"SubtitleDefaultEncoding", 1280, "btnSubtitleDefaultEncoding", "Western (Windows Latin 1)"},
      {"SubtitleDefaultEncoding", -1, "btnSubtitleDefaultEncoding", "Automatic"},
      {"SubtitleDefaultEncoding", 0x08000100, "btnSubtitleDefaultEncoding", "Unicode (UTF-8)"},
      {"SubtitleDefaultEncoding", 4242, "btnSubtitleDefaultEncoding", "Automatic"},
      {"ConvertSameAsSource", 1, "chkSameAsSource", "on"},
      // Nothing here adds files to iTunes: a stored "on" is not shown as working.
      {"ConvertAddFilesToiTunes", true, "chkAddFilesToiTunes", "off"},
      {"ConvertOpenChapterOfDvd", 0, "chkOpenChapterOfDVD", "off"},
      {"ConvertKeepMediaMetadata", 1, "chkKeepMediaMetadata", "on"},
      {"ConvertRemoveSrcFileItem", true, "chkRemoveSrcFileItem", "on"},
      {"ConvertExportContent", 0, "btnExportContent", "Main Movies Only"},
      {"ConvertExportContent", 1, "btnExportContent", "All Movies"},
      {"ConvertExportContent", 7, "btnExportContent", QString()},
      {"ConvertTaskNumber", 6, "btnConvertTask", "6"},
      {"ConvertTaskNumber", 12, "btnConvertTask", QString()},
      {"MaximumDownloadingTaskCount", 7, "btnSimultaneousTask", "7"},
      {"MaximumDownloadingTaskCount", 0, "btnSimultaneousTask", "4"},
      {"MaximumDownloadingTaskCount", -3, "btnSimultaneousTask", "4"},
      {"YouTubeAutoDownloadMode", true, "chkYouTubeAutoMode", "on"},
      {"DesiredDownloadFormat", "Audio", "popDownloadOption", "Audio"},
      {"DesiredDownloadFormat", "Bogus", "popDownloadOption", "Video"},
      {"DesiredVideoResolution", "1080P", "popQualityOption", "1080P"},
      {"DesiredVideoResolution", "999P", "popQualityOption", "720P"},
      {"DefaultSubtitleLanguageCode", "de", "popSubtitlesOption", "German"},
      {"DefaultSubtitleLanguageCode", "es-419", "popSubtitlesOption", "Spanish (Latin America)"},
      {"DefaultSubtitleLanguageCode", "es", "popSubtitlesOption", "Spanish"},
      {"DefaultSubtitleLanguageCode", "zz", "popSubtitlesOption", "English"},
      {"AutoDownloadYouTubeCaptions", false, "chkAutoDownYouTubeCaptions", "off"},
      {"isAutoResumeTask", 0, "chkAutoResumeUnfinishTask", "off"},
      {"AutoDownloadMergeSubtitle", false, "chkAutoMergeSubtitle", "off"},
      {"convertedPath", folder.path(), "edtConvertSavePath", folder.path()},
      {"convertedPath", gone, "edtConvertSavePath",
       DefaultValueConfiger::defaultOutputFolder("Converted")},
      {"DownloadDirectoryPath", folder.path(), "edtDownloadSavePath", folder.path()},
      {"recordPath", folder.path(), "edtRecordSavePath", folder.path()},
      {"BurnVideoExporterCustomizePath", folder.path(), "edtBurnedSavePath", folder.path()},
      {"BurnVideoExporterCustomizePath", QVariant(), "edtBurnedSavePath",
       DefaultValueConfiger::defaultOutputFolder("Burned")},
  };
  for (const Case& c : cases) {
    const QString before = shown(c.control);
    UserDefaults::standard().setObject(c.stored, c.key);
    // The folder is removed after its path was stored and before the reload, which reproduces a
    // folder the user deleted between two uses of the window.
    if (c.stored.toString() == gone) {
      ASSERT_TRUE(QDir(gone).removeRecursively());
    }
    // Shown again from the menu: the controls reload.
    ctr->window()->close();
    open();
    // isNull() is true for the default QString() but not for a string built from "", so a row
    // could still ask for an empty text without meaning "unchanged".
    const QString expected = c.expected.isNull() ? before : c.expected;
    EXPECT_EQ(shown(c.control), expected) << c.key << " = " << c.stored.toString().toStdString();
  }
}

// Edits the controls in one go, presses OK once and compares the stored values, including keys
// whose controls were not touched.
TEST_F(PreferenceWndCtrTest, OkStoresEveryTabAsTheTableSaysAndPostsOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  UpdateListener listener;
  open();

  // Change something on every tab, the hidden Download tab included.
  click("btnPlayAlerSound");
  choose("btnCheckUpdate", "Every Month");
  choose("btnSubtitleDefaultEncoding", "Japanese (Shift JIS)");
  click("chkSameAsSource");
  click("chkAddFilesToiTunes");  // disabled: stays off
  click("chkOpenChapterOfDVD");
  choose("btnExportContent", "Main Movies Only");
  choose("btnConvertTask", "3");
  choose("btnSimultaneousTask", "6");
  toggle("chkYouTubeAutoMode");
  // Choosing Audio replaces the quality list by its single entry. That is why "320Kbps" is
  // expected below for DesiredVideoResolution although the test never picks a quality.
  choose("popDownloadOption", "Audio");
  choose("popSubtitlesOption", "Japanese");
  toggle("chkAutoDownYouTubeCaptions");
  toggle("chkAutoResumeUnfinishTask");
  PreferenceWndCtr::setFolderChooser([&](QWidget*, const QString&) { return folder.path(); });
  click("btnConvertChange");
  EXPECT_EQ(listener.count, 0) << "nothing is stored before OK";
  // Asks for a persistent value rather than reading the number, because a read could be answered
  // by the registered default and would not show whether anything was written.
  EXPECT_FALSE(UserDefaults::standard().hasPersistentValue(KUDKeyConvertTaskNumber));

  click("btnOK");
  EXPECT_EQ(listener.count, 1);
  // The sender has to be this very controller, so the pointer is compared and not just its type.
  EXPECT_EQ(listener.object.value<QObject*>(), ctr.get());
  EXPECT_FALSE(ctr->window()->isVisible());

  // What is stored, with its type (booleans as booleans, integers as integers).
  const QVariantMap stored = UserDefaults::standard().persistentDomain();
  struct Expect {
    const char* key;
    QVariant value;
  };
  // The C++ type of each expected value is part of the check. `true` demands a stored boolean,
  // while the plain 1 for YouTubeAutoDownloadMode and 0 for isAutoResumeTask demand integers, even
  // though both come from check boxes. Changing a literal from 1 to true changes what the test
  // requires.
  const Expect expect[] = {
      {"GeneralAlertSound", false},
      {"GeneralCheckForUpdata", 4},
      {"SubtitleDefaultEncoding", 2561},
      {"ConvertSameAsSource", true},
      {"ConvertAddFilesToiTunes", false},
      {"ConvertOpenChapterOfDvd", false},
      {"ConvertKeepMediaMetadata", false},
      {"ConvertRemoveSrcFileItem", false},
      {"ConvertExportContent", 0},
      {"ConvertTaskNumber", 3},
      {"MaximumDownloadingTaskCount", 6},
      {"YouTubeAutoDownloadMode", 1},
      {"DesiredDownloadFormat", "Audio"},
      {"DesiredVideoResolution", "320Kbps"},
      {"DefaultSubtitleLanguageCode", "ja"},
      {"AutoDownloadYouTubeCaptions", false},
      {"isAutoResumeTask", 0},
      {"AutoDownloadMergeSubtitle", true},
      {"convertedPath", folder.path()},
      {"DownloadDirectoryPath", DefaultValueConfiger::defaultOutputFolder("Downloaded")},
      {"recordPath", DefaultValueConfiger::defaultOutputFolder("Recorded")},
      {"BurnVideoExporterCustomizePath", DefaultValueConfiger::defaultOutputFolder("Burned")},
  };
  for (const Expect& e : expect) {
    // Without the key the lookup would return an invalid value and the type checks would give a
    // misleading message, so the test stops here and names the key.
    ASSERT_TRUE(stored.contains(e.key)) << e.key;
    const QVariant v = stored.value(e.key);
    if (e.value.typeId() == QMetaType::Bool)
      EXPECT_EQ(v.typeId(), QMetaType::Bool) << e.key;
    else if (isInteger(e.value))
      EXPECT_TRUE(isInteger(v)) << e.key << " is stored as " << v.typeName();
    else
      EXPECT_EQ(v.typeId(), QMetaType::QString) << e.key;
    // Comparing as text evens out integer widths: 3 as Int and 3 as LongLong both give "3". The
    // kind of value was already checked above.
    EXPECT_EQ(v.toString(), e.value.toString()) << e.key;
  }
  // Nothing of the warning list without "Reset Warnings".
  for (auto it = kResetList.begin(); it != kResetList.end(); ++it)
    EXPECT_FALSE(stored.contains(it.key())) << qPrintable(it.key());

  // OK synchronised: a fresh read of the file sees the same values.
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(UserDefaults::standard().integerForKey(KUDKeyConvertTaskNumber), 3);
  EXPECT_EQ(UserDefaults::standard().stringForKey(KUDKeyConvertedPath), folder.path());
}

// The code 1280 has to survive the way from the store to the selected item and back through OK. A
// window that failed to find the item would write the code for Automatic or for no selection
// instead.
TEST_F(PreferenceWndCtrTest, OkWithoutChangesKeepsTheStoredSubtitleEncoding) {
  UserDefaults::standard().setInteger(1280, KUDKeySubtitleDefaultEncoding);
  open();
  click("btnOK");
  EXPECT_EQ(UserDefaults::standard().integerForKey(KUDKeySubtitleDefaultEncoding), 1280);
}

// The four values are stored before the window exists. There is then no earlier selection to keep,
// so the pull-downs stay empty, unlike in the table of ControlsShowTheStoredValues, where an
// unknown value leaves the previous title standing.
TEST_F(PreferenceWndCtrTest, StoredChoicesTheListsDoNotHoldAreNeitherShownNorReplacedAsTheFirstItem) {
  auto& d = UserDefaults::standard();
  d.setInteger(9, KUDKeyGeneralCheckForUpdata);
  d.setInteger(7, KUDKeyConvertExportContent);
  d.setInteger(12, KUDKeyConvertTaskNumber);
  d.setInteger(20, kUDKeyMaxDownlingTaskCount);
  open();
  for (const char* name : {"btnCheckUpdate", "btnExportContent", "btnConvertTask", "btnSimultaneousTask"})
    EXPECT_EQ(shown(name), "") << name << " shows an item the stored value does not name";

  click("btnOK");
  // No choice is stored as none (-1), never as "Never": automatic update
  // checks stay as they were.
  EXPECT_EQ(d.integerForKey(KUDKeyGeneralCheckForUpdata), -1);
  EXPECT_EQ(d.integerForKey(KUDKeyConvertExportContent), -1);
  // Counts are left alone rather than replaced by 1 or by the no-selection tag.
  EXPECT_EQ(d.integerForKey(KUDKeyConvertTaskNumber), 12);
  EXPECT_EQ(d.integerForKey(kUDKeyMaxDownlingTaskCount), 20);
}

TEST_F(PreferenceWndCtrTest, CancelAndClosingStoreNothingAndReloadTheControls) {
  UpdateListener listener;
  open();
  const QVariantMap before = UserDefaults::standard().persistentDomain();

  // chkAddFilesToiTunes is left out on purpose: it is disabled, so toggling it would change
  // nothing and the check that the edit took effect would fail.
  const char* checks[] = {
      "btnPlayAlerSound",           "chkSameAsSource",           "chkOpenChapterOfDVD",
      "chkKeepMediaMetadata",       "chkRemoveSrcFileItem",      "chkYouTubeAutoMode",
      "chkAutoDownYouTubeCaptions", "chkAutoResumeUnfinishTask", "chkAutoMergeSubtitle"};
  for (const char* name : checks) {
    for (const char* way : {"Cancel", "close box"}) {
      const QString was = shown(name);
      toggle(name);
      // Makes sure the edit really happened; otherwise the comparison after leaving would hold
      // even if the window did not reload.
      ASSERT_NE(shown(name), was) << name;
      if (QString(way) == "Cancel")
        click("btnCancel");
      else
        ctr->window()->close();
      EXPECT_FALSE(ctr->window()->isVisible());
      // Read while the window is still closed, so this shows that leaving reloads the controls,
      // not just the next open().
      EXPECT_EQ(shown(name), was) << name << " after " << way;
      open();
    }
  }

  // Reset, Reset Warnings and pull-down choices, then Cancel.
  choose("btnConvertTask", "8");
  choose("popDownloadOption", "Audio");
  click("btnResetAllWarning");
  // Reset is hidden on the General and Location tabs, and click() insists on a visible widget, so
  // the Convert tab has to be brought up first.
  clickTab(1);
  click("btnReset");
  click("btnCancel");
  // Compares the whole persistent domain, so a value written under any key is found, not just
  // those edited here.
  EXPECT_EQ(UserDefaults::standard().persistentDomain(), before);
  EXPECT_EQ(listener.count, 0);
  EXPECT_FALSE(ctr->isResetWarning());
}

// Escape is Cancel: the window closes, nothing is stored, the controls show
// the stored values again. While a question of the window is up (the
// warning about a folder that cannot be written) Escape is not the window's.
TEST_F(PreferenceWndCtrTest, EscapeIsCancel) {
  UpdateListener listener;
  open();
  const QVariantMap before = UserDefaults::standard().persistentDomain();
  const QString sameAsSource = shown("chkSameAsSource");
  const QString tasks = shown("btnConvertTask");
  toggle("chkSameAsSource");
  // Takes whichever of 8 and 7 is not showing now. Choosing the current number would be no edit,
  // and the comparison after Escape would pass without a reload.
  choose("btnConvertTask", tasks == "8" ? "7" : "8");
  click("btnResetAllWarning");
  ASSERT_TRUE(testsupport::keyClickIntoWindow(ctr->window(), Qt::Key_Escape));
  EXPECT_FALSE(ctr->window()->isVisible()) << "Escape did not close the window";
  EXPECT_EQ(UserDefaults::standard().persistentDomain(), before);
  EXPECT_EQ(listener.count, 0);
  EXPECT_FALSE(ctr->isResetWarning());
  EXPECT_EQ(shown("chkSameAsSource"), sameAsSource);
  EXPECT_EQ(shown("btnConvertTask"), tasks);

  // Escape with a control of the window holding the keyboard.
  open();
  toggle("chkSameAsSource");
  field("edtConvertSavePath")->setFocus();
  ASSERT_TRUE(testsupport::keyClickIntoWindow(ctr->window(), Qt::Key_Escape));
  EXPECT_FALSE(ctr->window()->isVisible());
  EXPECT_EQ(shown("chkSameAsSource"), sameAsSource);

  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  // A plain file stands where a parent folder would be needed, so "a file/sub" cannot be created
  // by anyone, whatever the permissions of the account running the test.
  ASSERT_TRUE(testsupport::writeFile(base.path() + "/a file", "x"));
  open();
  toggle("chkSameAsSource");
  // The first answer leads to the warning. The second, a null string, stands for a cancelled
  // chooser and ends the round that follows the warning.
  QStringList answers{base.path() + "/a file/sub", QString()};
  PreferenceWndCtr::setFolderChooser(
      [&](QWidget*, const QString&) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
  bool stayed = false;
  whenBoxShows([&](MGMessageBox* box) {
    // As the keyboard would bring it, and straight to the window too (the
    // question is answered whatever happens, or the window would wait on).
    EXPECT_TRUE(testsupport::keyClickIntoWindow(ctr->window(), Qt::Key_Escape));
    QTest::keyClick(ctr->window(), Qt::Key_Escape);
    // Both halves are needed: Cancel would hide the window and also put the old state back. The
    // result is kept in `stayed` because this code runs nested inside the click on
    // btnConvertChange below.
    stayed = ctr->window()->isVisible() && shown("chkSameAsSource") != sameAsSource;
    QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
  });
  click("btnConvertChange");
  EXPECT_TRUE(stayed) << "Escape closed the window under its question";
  EXPECT_TRUE(ctr->window()->isVisible());
  // With the question answered, the same key has to work as Cancel again, so a block left in place
  // after the box would fail here.
  ASSERT_TRUE(testsupport::keyClickIntoWindow(ctr->window(), Qt::Key_Escape));
  EXPECT_FALSE(ctr->window()->isVisible());
  EXPECT_EQ(UserDefaults::standard().persistentDomain(), before);
  EXPECT_EQ(listener.count, 0);
}

// Follows one key through three rounds: the shown 4 equals the effective 4 and is not written, the
// shown 4 differs from a stored 0 and is written, and a chosen 2 differs from 4 and is written.
TEST_F(PreferenceWndCtrTest, MaximumDownloadingTasksIsWrittenOnlyWhenItDiffers) {
  auto& d = UserDefaults::standard();
  // Unchanged registered 4: nothing written.
  open();
  EXPECT_EQ(shown("btnSimultaneousTask"), "4");
  click("btnOK");
  // Reading the number would give 4 in either case, from the registered table or from a needless
  // write. Only the persistent check tells them apart.
  EXPECT_FALSE(d.hasPersistentValue(kUDKeyMaxDownlingTaskCount));

  // A stored 0 shows 4, and OK then writes 4.
  d.setInteger(0, kUDKeyMaxDownlingTaskCount);
  open();
  EXPECT_EQ(shown("btnSimultaneousTask"), "4");
  click("btnOK");
  EXPECT_EQ(d.persistentDomain().value(kUDKeyMaxDownlingTaskCount).toInt(), 4);

  // A choice is written.
  open();
  choose("btnSimultaneousTask", "2");
  click("btnOK");
  EXPECT_EQ(d.persistentDomain().value(kUDKeyMaxDownlingTaskCount).toInt(), 2);
}

// Switching the kind of download rebuilds the quality list, and the switch back has to select
// "1080P" again although the Audio list in between had no such item.
TEST_F(PreferenceWndCtrTest, QualityListFollowsTheDownloadKind) {
  UserDefaults::standard().setString("1080P", KUDKeyDesiredVideoResolution);
  open();
  MGPullDownButton* quality = pullDown("popQualityOption");
  // The order counts, since itemTitles() is compared as a list and the tags checked below follow
  // the positions.
  const QStringList video{"720P", "2160P", "1440P", "1080P", "480P", "360P", "240P"};

  struct Step {
    const char* kind;
    QStringList titles;
    QString selected;
  };
  for (const Step& s : {Step{"Video", video, "1080P"}, Step{"Audio", {"320Kbps"}, "320Kbps"},
                        Step{"Video", video, "1080P"}}) {
    choose("popDownloadOption", s.kind);
    EXPECT_EQ(quality->itemTitles(), s.titles) << s.kind;
    EXPECT_EQ(quality->titleOfSelectedItem(), s.selected) << s.kind;
    // Tags start again at 1 after each rebuild, so "720P" has tag 1 and "1080P" tag 4 in the video
    // list, while "320Kbps" has tag 1 in its own.
    for (int i = 0; i < quality->numberOfItems(); ++i) EXPECT_EQ(quality->itemAtIndex(i)->tag(), i + 1);
  }
}

// Starts from values that mostly differ from what Reset sets, so a control that Reset skips is
// seen. Same-as-source is the exception, which Reset has to leave on.
TEST_F(PreferenceWndCtrTest, ResetSetsConvertAndDownloadControlsThatOkThenStores) {
  UserDefaults::standard().setBool(true, KUDKeyConvertSameAsSource);
  UserDefaults::standard().setInteger(2, KUDKeyConvertTaskNumber);
  UserDefaults::standard().setInteger(0, KUDKeyConvertExportContent);
  UserDefaults::standard().setInteger(8, kUDKeyMaxDownlingTaskCount);
  UserDefaults::standard().setString("Audio", "DesiredDownloadFormat");
  UserDefaults::standard().setBool(false, kUDKeyAutoDownloadMergeSubtitle);
  open();
  click("chkAddFilesToiTunes");
  // These clicks move three boxes away from their registered state: chapters go off, metadata and
  // source removal go on. Reset then has to turn all three round again.
  click("chkOpenChapterOfDVD");
  click("chkKeepMediaMetadata");
  click("chkRemoveSrcFileItem");
  clickTab(1);
  click("btnReset");

  const int cores = platform::SystemInfo::physicalCoreCount();
  // A core count that is zero or negative is treated as one task, so the expected number is at
  // least 1.
  const int tasks = cores > 0 ? cores : 1;
  EXPECT_EQ(shown("chkSameAsSource"), "on") << "same-as-source is not reset";
  EXPECT_EQ(shown("chkAddFilesToiTunes"), "off");
  EXPECT_EQ(shown("chkOpenChapterOfDVD"), "on");
  EXPECT_EQ(shown("chkKeepMediaMetadata"), "off");
  EXPECT_EQ(shown("chkRemoveSrcFileItem"), "off");
  EXPECT_EQ(shown("btnExportContent"), "All Movies");
  // The list is taken to end at 8. On a machine with 4 cores Reset selects "4"; with 12 there is
  // no such item and the pull-down keeps the "2" loaded from the store.
  EXPECT_EQ(shown("btnConvertTask"), tasks <= 8 ? QString::number(tasks) : QString("2"));
  EXPECT_EQ(shown("btnSimultaneousTask"), "4");
  EXPECT_EQ(shown("chkYouTubeAutoMode"), "off");
  EXPECT_EQ(shown("popDownloadOption"), "Video");
  EXPECT_EQ(shown("popQualityOption"), "720P");
  EXPECT_EQ(shown("chkAutoDownYouTubeCaptions"), "on");
  EXPECT_EQ(shown("chkAutoResumeUnfinishTask"), "on");
  EXPECT_EQ(shown("chkAutoMergeSubtitle"), "on");
  EXPECT_EQ(UserDefaults::standard().integerForKey(kUDKeyMaxDownlingTaskCount), 8) << "Reset stores nothing";

  click("btnOK");
  auto& d = UserDefaults::standard();
  EXPECT_EQ(d.integerForKey(kUDKeyMaxDownlingTaskCount), 4);
  EXPECT_EQ(d.stringForKey("DesiredDownloadFormat"), "Video");
  EXPECT_EQ(d.stringForKey(KUDKeyDesiredVideoResolution), "720P");
  EXPECT_TRUE(d.boolForKey(kUDKeyAutoDownloadMergeSubtitle));
  EXPECT_EQ(d.integerForKey(KUDKeyConvertExportContent), 1);
  // With more than 8 cores Reset selected no new item, so the test makes no statement about the
  // stored number in that case.
  if (tasks <= 8) {
    EXPECT_EQ(d.integerForKey(KUDKeyConvertTaskNumber), tasks);
  }
}

TEST_F(PreferenceWndCtrTest, ResetWarningsWritesItsListOnlyOnOk) {
  auto& d = UserDefaults::standard();
  // Stores the opposite of each value in the list, for example true for
  // HiddenExtensionInstallAlert. Any write by the window then becomes visible, and a value left
  // alone cannot be mistaken for one written.
  for (auto it = kResetList.begin(); it != kResetList.end(); ++it) d.setBool(!it.value().toBool(), it.key());
  const QVariantMap before = d.persistentDomain();

  // Pressed, then Cancel: nothing.
  open();
  click("btnResetAllWarning");
  // The button only sets a pending flag. The store changes when OK finds the flag set, and the
  // steps below check that leaving the window another way drops it.
  EXPECT_TRUE(ctr->isResetWarning());
  click("btnCancel");
  EXPECT_EQ(d.persistentDomain(), before);

  // Pressed, window closed and shown again: forgotten.
  open();
  click("btnResetAllWarning");
  ctr->window()->close();
  open();
  EXPECT_FALSE(ctr->isResetWarning());
  // OK follows a reopened window here, so the flag must have been dropped for the opposite values
  // to survive.
  click("btnOK");
  for (auto it = kResetList.begin(); it != kResetList.end(); ++it)
    EXPECT_EQ(d.boolForKey(it.key()), !it.value().toBool()) << qPrintable(it.key());

  // Pressed, then OK: every warning of the list is back.
  open();
  click("btnResetAllWarning");
  click("btnOK");
  const QVariantMap after = d.persistentDomain();
  for (auto it = kResetList.begin(); it != kResetList.end(); ++it) {
    EXPECT_EQ(after.value(it.key()).typeId(), QMetaType::Bool) << qPrintable(it.key());
    EXPECT_EQ(after.value(it.key()).toBool(), it.value().toBool()) << qPrintable(it.key());
  }
  // Once written the next OK does not write it again.
  d.setBool(false, "PopupWhenDownloadSuccess");
  open();
  // The warning was switched off again after the list had been written. If the flag outlived the
  // first OK, this one would turn it back to true.
  click("btnOK");
  EXPECT_FALSE(d.boolForKey("PopupWhenDownloadSuccess"));
}

// Each bad folder is tried twice, once with the user giving up after the warning and once with a
// good folder picked second, and the field must never end up with the bad path.
TEST_F(PreferenceWndCtrTest, UnwritableFolderIsRefusedAndTheOldOneKept) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString good = base.path() + "/good";
  ASSERT_TRUE(QDir().mkpath(good));
  ASSERT_TRUE(testsupport::writeFile(base.path() + "/a file", "x"));

  struct Bad {
    const char* what;
    QString path;
  };
  // This case needs no permissions to fail, so at least one bad folder is tested under any
  // account.
  std::vector<Bad> bad{{"a path under a file", base.path() + "/a file/sub"}};
  const QString locked = base.path() + "/locked";
  ASSERT_TRUE(QDir().mkpath(locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // Asks the system whether writing is really refused, because root may write in spite of the mode
  // bits. In that case the folder would be accepted, no warning would appear and the expectations
  // below would not fit.
  if (::access(QFile::encodeName(locked).constData(), W_OK) != 0)
    bad.push_back({"a folder without write permission", locked});
  else
    std::printf("[ note ] %s can write a read-only folder (root): that case is left out\n", qPrintable(locked));

  open();
  const QString old = shown("edtConvertSavePath");
  for (const Bad& b : bad) {
    for (const bool thenGood : {false, true}) {
      // The user picks the bad folder, is warned, then cancels or picks a good one.
      QStringList answers{b.path, thenGood ? good : QString()};
      QStringList starts;
      // Besides answering, the chooser checks that it is given the preferences window as parent
      // and records each call, which is how the number of rounds is known afterwards.
      PreferenceWndCtr::setFolderChooser([&](QWidget* parent, const QString& start) {
        EXPECT_EQ(parent, ctr->window());
        starts << start;
        return answers.isEmpty() ? QString() : answers.takeFirst();
      });
      QString warning;
      // Armed anew in each pass, before the click that will raise the box. The text is copied out
      // while the box exists and compared after it has gone.
      whenBoxShows([&](MGMessageBox* box) {
        warning = box->messageTextField()->text();
        QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
      });
      click("btnConvertChange");
      EXPECT_EQ(warning,
                "It seems that you do not have enough privilege to save output files here, please select "
                "another one.")
          << b.what;
      EXPECT_EQ(starts.size(), 2) << "the chooser runs again after the warning";
      EXPECT_EQ(shown("edtConvertSavePath"), thenGood ? good : old) << b.what;
      // While this attribute is set Qt sends mouse events past the widget and its children. If it
      // stayed on after the warning, the click on btnConvertReset below would miss its button.
      EXPECT_FALSE(control<QWidget>("tabView")->testAttribute(Qt::WA_TransparentForMouseEvents))
          << "the window takes the mouse again";
      // Puts the old folder back, so the next pass starts from the same text even after a good
      // folder was chosen in this one.
      click("btnConvertReset");
      EXPECT_EQ(shown("edtConvertSavePath"), old);
    }
  }
  click("btnOK");
  EXPECT_EQ(UserDefaults::standard().stringForKey(KUDKeyConvertedPath), old);
  // Write permission is given back before `base` goes out of scope and removes the tree.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Reset on the Location tab means the stored folder, not the default one. The folder's existence
// is checked at each press: the first press brings back the stored path, the second, after the
// folder was deleted, the default.
TEST_F(PreferenceWndCtrTest, LocationResetShowsTheStoredFolderWhileItExists) {
  QTemporaryDir stored, chosen;
  ASSERT_TRUE(stored.isValid() && chosen.isValid());
  UserDefaults::standard().setString(stored.path(), KUDKeyConvertedPath);
  open();
  PreferenceWndCtr::setFolderChooser([&](QWidget*, const QString&) { return chosen.path(); });
  click("btnConvertChange");
  EXPECT_EQ(shown("edtConvertSavePath"), chosen.path());
  click("btnConvertReset");
  EXPECT_EQ(shown("edtConvertSavePath"), stored.path());
  ASSERT_TRUE(QDir(stored.path()).removeRecursively());
  click("btnConvertReset");
  EXPECT_EQ(shown("edtConvertSavePath"), DefaultValueConfiger::defaultOutputFolder("Converted"));
  // Only the converted row is on show; the others are loaded all the same.
  EXPECT_FALSE(field("edtDownloadSavePath")->isVisible());
  EXPECT_EQ(shown("edtDownloadSavePath"), DefaultValueConfiger::defaultOutputFolder("Downloaded"));
}

TEST_F(PreferenceWndCtrTest, LongFolderShowsItsEndAndTheWholePathAsTooltip) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString deep = root.path() +
                       "/a rather long folder name that goes on/and another one below it/"
                       "and yet another level/Zadovizo Razodev/Converted";
  ASSERT_TRUE(QDir().mkpath(deep));
  UserDefaults::standard().setString(deep, KUDKeyConvertedPath);
  open();
  // The tab has to be on show, so that the field is visible when its width is measured below.
  clickTab(3);
  QLineEdit* edit = field("edtConvertSavePath");
  ASSERT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->text(), deep) << "the field keeps the whole path";
  EXPECT_EQ(edit->toolTip(), deep);
  // Whether the path fits depends on the font and the field's width on this machine. If it did
  // fit, nothing would be shortened and the checks on the visible text would mean nothing, so the
  // test stops here.
  ASSERT_GT(edit->fontMetrics().horizontalAdvance(deep),
            PreferenceWndCtr::folderTextRect(edit).width())
      << "the path must be wider than the field for this test";
  const QString seen = PreferenceWndCtr::shownFolderText(edit);
  // The character is the ellipsis. It has to come first, because the start of the path is cut away
  // and the last folders, which tell paths apart, stay readable.
  EXPECT_TRUE(seen.startsWith(QChar(0x2026))) << seen.toStdString();
  EXPECT_TRUE(seen.endsWith("/Zadovizo Razodev/Converted")) << seen.toStdString();
  // The shortened text is measured against the same rectangle as the full one, with the ellipsis
  // included, so the mark itself must not push the text out of the field.
  EXPECT_LE(edit->fontMetrics().horizontalAdvance(seen),
            PreferenceWndCtr::folderTextRect(edit).width());

  // A chosen folder brings its own tool tip; a short path is shown whole.
  PreferenceWndCtr::setFolderChooser([&](QWidget*, const QString&) { return root.path(); });
  click("btnConvertChange");
  EXPECT_EQ(edit->toolTip(), root.path());
  EXPECT_EQ(PreferenceWndCtr::shownFolderText(edit), root.path());
}

TEST_F(PreferenceWndCtrTest, AddingToITunesIsNotOfferedAsIfItWorked) {
  // A stored true is the hardest case: the box still has to show off, and neither loading nor
  // clicking may turn it on.
  UserDefaults::standard().setBool(true, KUDKeyConvertAddFilesToiTunes);
  open();
  clickTab(1);
  MGCheckButton* itunes = check("chkAddFilesToiTunes");
  ASSERT_TRUE(itunes->isVisible());
  EXPECT_FALSE(itunes->isEnabled());
  EXPECT_EQ(shown("chkAddFilesToiTunes"), "off");
  EXPECT_TRUE(itunes->toolTip().contains("iTunes is not available on this system"));
  auto* note = ctr->window()->findChild<QLabel*>("lblAddFilesToiTunesNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  // The reason is also written beside the box, in the same words as the tool tip, so it can be
  // read without hovering over a disabled control.
  EXPECT_EQ(note->text(), itunes->toolTip());
  click("chkAddFilesToiTunes");
  EXPECT_EQ(shown("chkAddFilesToiTunes"), "off");
}

TEST_F(PreferenceWndCtrTest, MenuItemMakesOneWindowAndLoadsItEveryTime) {
  // The delegate makes its own controller and the fixture's `ctr` stays empty in this test.
  // Helpers such as shown() and click(name) go through `ctr`, so the controls are looked up by
  // hand here.
  AppDelegate delegate;
  delegate.awakeFromNib();
  QAction* item = nullptr;
  // Looks one level down, at the entries of the menus in the menu bar. The title is compared with
  // a single ellipsis character, so three dots would not match.
  for (QAction* menu : delegate.mainMenu()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == "Preferences…") item = a;
  ASSERT_NE(item, nullptr) << "no Preferences… menu item";

  item->trigger();
  PreferenceWndCtr* first = delegate.preferenceCtrl();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->window()->isVisible());
  auto* sound = first->window()->findChild<MGCheckButton*>("btnPlayAlerSound");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->state(), 1);

  // Left open with an edit, the stored value changes: the next use shows it.
  UserDefaults::standard().setBool(false, KUDKeyGeneralAlertSound);
  item->trigger();
  // The same pointer has to come back, which shows that the second use reloads the open window
  // instead of building another.
  EXPECT_EQ(delegate.preferenceCtrl(), first);
  EXPECT_EQ(sound->state(), 0);
}

TEST_F(PreferenceWndCtrTest, TextsComeFromTheApplicationsStringTable) {
  testsupport::LocalizedResources german;
  // A fatal failure inside make() would only leave make(). The wrapper stops this test as well, so
  // the German texts are not looked for when the strings could not be set up. This has to come
  // before open(), which creates the window.
  ASSERT_NO_FATAL_FAILURE(german.make(
      "de",
      {{"de.lproj/Localizable.strings",
        "\"Preferences\" = \"Einstellungen\";\n\"Location\" = \"Speicherort\";\n"
        "\"Check for update:\" = \"Nach Updates suchen:\";\n\"Every Day\" = \"T\xc3\xa4glich\";\n"
        "\"Keep Chapter Markers\" = \"Kapitelmarken behalten\";\n\"%@P\" = \"%@p\";\n"
        "\"Automatic\" = \"Automatisch\";\n\"OK\" = \"Gut\";\n"}}));
  open();
  QWidget* w = ctr->window();
  EXPECT_EQ(w->windowTitle(), "Einstellungen");
  EXPECT_EQ(control<QLabel>("lblWindowTitle")->text(), "Einstellungen");
  ASSERT_NE(ctr->toolBar()->toolBarItemWithTag(3), nullptr);
  EXPECT_EQ(ctr->toolBar()->toolBarItemWithTag(3)->label(), "Speicherort");
  EXPECT_EQ(control<QLabel>("lblCheckUpdate")->text(), "Nach Updates suchen:");
  // The strings file holds the letter as two UTF-8 bytes, and the title has to come back as the
  // single character U+00E4. Read in another encoding it would not be found.
  EXPECT_GE(pullDown("btnCheckUpdate")->indexOfItemWithTitle("T\u00e4glich"), 0);
  EXPECT_EQ(check("chkOpenChapterOfDVD")->title(), "Kapitelmarken behalten");
  EXPECT_EQ(shown("btnSubtitleDefaultEncoding"), "Automatisch");
  EXPECT_EQ(control<MGHoverButton>("btnOK")->title(), "Gut");
  // "%@P" is one pattern for the whole video list, so a single translated entry turns "720P" into
  // "720p" and "2160P" into "2160p".
  EXPECT_EQ(pullDown("popQualityOption")->itemTitles().mid(0, 2), (QStringList{"720p", "2160p"}));
  // The quality is stored as it is shown.
  choose("popQualityOption", "1080p");
  click("btnOK");
  // The stored string is the item's title itself, so it follows the language in use: with this
  // table "1080p" is written where the English list gives "1080P".
  EXPECT_EQ(UserDefaults::standard().stringForKey(KUDKeyDesiredVideoResolution), "1080p");
}
