// The Convert and Edit pages driven offscreen: their menus, the output
// folder, the switch between the lists, merge and high speed, the localised
// layout, and real runs of the conversion list that the page follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "CMMenuWindow.h"
#include "ConvertViewCtrl.h"
#include "ConverteredViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "ConvertingViewCtrlCoreFixture.h"
#include "ConvertingViewCtrlRunFixture.h"
#include "DefaultValueConfiger.h"
#include "DownloadedItem.h"
#include "EditViewCtrl.h"
#include "InputTargets.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPopupButton.h"
#include "MGPullDownButton.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"
#include "MediaLoaderCtr.h"
#include "MenuItemView.h"
#include "ModalWatch.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "SystemPower.h"
#include "TestSupport.h"
#include "TimeSchedulerViewCtrl.h"
#include "TurboAminWindowCtrl.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Workspace.h"

namespace {

// Runs `act` on the menu's window once it shows (from the loop that shows it).
void whenMenuShown(std::function<CMMenuPtr()> menu, std::function<void(CMMenuWindow*)> act) {
  // The timer has no parent. Both branches that end the polling stop it and hand it to
  // deleteLater(), so the caller has nothing to keep or free.
  auto* timer = new QTimer;
  // The clock is shared because whenMenuShown returns before the first tick, and the lambda still
  // has to read the elapsed time then.
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  // Captured by value, since this function's arguments are gone by the first tick. What `act`
  // itself captures by reference belongs to the test, so the menu must be opened before those
  // locals go out of scope.
  QObject::connect(timer, &QTimer::timeout, [timer, menu, act, started] {
    // The menu is asked for again at each tick, because a page may replace it when it is shown; a
    // pointer taken beforehand could be that of a menu that never appears.
    const CMMenuPtr m = menu();
    if (m && m->isShown() && m->window() && m->window()->isVisible()) {
      // Stopped before `act` runs: sending keys to the window can process events, and a timer
      // still running could call `act` a second time.
      timer->stop();
      timer->deleteLater();
      act(m->window());
    } else if (started->elapsed() > 15000) {
      // After 15 s without a visible window the polling gives up and ends the menu's tracking, so
      // that the test goes on to fail at its own checks instead of waiting without end.
      timer->stop();
      timer->deleteLater();
      if (m) m->cancelTracking();
    }
  });
  timer->start();
}

// Gives a menu's titles from top to bottom with each separator as "-", so that one list comparison
// checks the entries, their order and the separators between them.
QStringList titlesOf(const CMMenuPtr& menu) {
  QStringList out;
  for (const CMMenuItemPtr& item : menu->itemArray())
    out << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
  return out;
}

// Clicks the pop-up strip at the right end of a loader button.
void clickPopupStrip(MGPopupButton* button) {
  // Eight pixels in from the right edge at half height: on a button of 120 by 24 that is the point
  // (112, 12). The tests read what their menu callback collected as soon as this returns, so
  // whenMenuShown has to be called first.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 8, button->height() / 2));
}

// Base of the page tests. It clears the stored settings the pages read, puts recorders in place of
// the file opener and the power backend, and owns at most one Convert and one Edit page at a time.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = platform::UserDefaults::standard();
    // User defaults are shared by the whole process, so a folder or switch stored by one test
    // would change what the next one's pages show. Removing the keys, rather than storing false or
    // "", leaves them truly unset.
    for (const char* key : {"convertedPath", "editedPath", "ConvertSameAsSource",
                            "ConvertEditedSameAsSource", "SpeedUpConvert", "MegerConvertOneMode"})
      d.removeObjectForKey(QString::fromLatin1(key));
    // Folders that a page reveals are recorded here, which lets a test compare the URLs through
    // shownItems().
    opener = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener);
    power = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(power);
  }
  void TearDown() override {
    // The cast gives both elements one type, as the braced list needs. A page that the test never
    // made is null here and is skipped.
    for (ConvertViewCtrl* p : {convert.get(), static_cast<ConvertViewCtrl*>(edit.get())}) {
      if (!p) continue;
      // Cancelling only asks the tasks to stop, so the wait of up to 20 s follows it; the pages
      // are destroyed after that and not under a running task.
      p->convertingViewCtrl()->cancelConverterAll();
      p->convertingViewCtrl()->taskManager()->waitUntilIdle(20000);
    }
    // The pages go before the recorders are taken out, so whatever they still do while being
    // destroyed meets the recorders.
    convert.reset();
    edit.reset();
    platform::Workspace::setOpener(nullptr);
    platform::SystemPower::share().setBackend(nullptr);
  }

  // A second call builds the new page and then destroys the one before it, so a pointer from an
  // earlier call must not be used any more.
  ConvertViewCtrl* makeConvert() {
    convert = std::make_unique<ConvertViewCtrl>();
    convert->view()->resize(1000, 560);
    // Shown and not merely built, because isVisible() is false for every child of a window that is
    // not shown, and many tests check it.
    convert->view()->show();
    return convert.get();
  }
  // Held apart from the Convert page, so both can be alive at once and a test can check that one
  // page's settings or notifications leave the other alone.
  EditViewCtrl* makeEdit() {
    edit = std::make_unique<EditViewCtrl>();
    edit->view()->resize(1000, 560);
    edit->view()->show();
    return edit.get();
  }

  std::unique_ptr<ConvertViewCtrl> convert;
  std::unique_ptr<EditViewCtrl> edit;
  std::shared_ptr<platform::Workspace::RecordingOpener> opener;
  std::shared_ptr<platform::RecordingPowerBackend> power;
};

// ---- menus ------------------------------------------------------------------------------

TEST_F(PageTest, LoaderMenusListTheirEntriesAndTheDVDMenuHasNoSeparatorWithoutDiscs) {
  EditViewCtrl* page = makeEdit();  // the Edit page shows its Load DVD button
  ASSERT_TRUE(page->loadDVDBtn()->isVisible());

  QStringList dvdTitles;
  whenMenuShown([page] { return page->loadDVDMenu(); },
                [&](CMMenuWindow* w) {
                  // Read while the menu is open, from the page and not from a saved pointer, since
                  // the page makes a new DVD menu at each showing.
                  dvdTitles = titlesOf(page->loadDVDMenu());
                  // Escape closes the menu without choosing an entry, which lets the click that
                  // opened it return.
                  QTest::keyClick(w, Qt::Key_Escape);
                });
  clickPopupStrip(page->loadDVDBtn());
  EXPECT_EQ(dvdTitles, (QStringList{"Load DVD Folder", "Load ISO Files", "Load IFO Files"}));

  // Each showing makes a new menu so that it lists the discs of that moment.
  const CMMenuPtr first = page->loadDVDMenu();
  // `first` keeps the old menu alive during the comparison, so the new one cannot happen to get
  // the same address and differing pointers do prove a new menu.
  EXPECT_NE(page->rebuildLoadDVDMenu(), first);

  CMMenuPtr fileMenu = page->loadFileMenu();
  QStringList fileTitles;
  // This menu can be captured beforehand, unlike the DVD menu, because the page keeps the same
  // one; the last check of the test confirms that.
  whenMenuShown([fileMenu] { return fileMenu; },
                [&](CMMenuWindow* w) {
                  fileTitles = titlesOf(fileMenu);
                  QTest::keyClick(w, Qt::Key_Escape);
                });
  clickPopupStrip(page->loadFileBtn());
  EXPECT_EQ(fileTitles, (QStringList{"Add Files", "Add Folder"}));
  EXPECT_EQ(page->loadFileMenu(), fileMenu);  // made once, kept
}

// ---- output folder ----------------------------------------------------------------------

TEST_F(PageTest, WithoutAStoredFolderTheDefaultFolderIsShownAndRevealed) {
  struct Case {
    bool editPage;
    const char* key;
    const char* leaf;
  };
  // Four rounds in all: each page once with its key missing and once with an empty string stored.
  // Both states must lead to the page's default folder.
  for (const Case& c :
       {Case{false, "convertedPath", "Converted"}, Case{true, "editedPath", "Edited"}}) {
    // QVariant() is invalid and stands for a missing key. QVariant(QString()) is valid although
    // its string is empty, so it takes the branch that stores it.
    for (const QVariant& stored : {QVariant(), QVariant(QString())}) {
      auto& d = platform::UserDefaults::standard();
      if (stored.isValid())
        d.setString(stored.toString(), QString::fromLatin1(c.key));
      else
        d.removeObjectForKey(QString::fromLatin1(c.key));
      // The recorder is shared by all four rounds; without clearing it the second round would find
      // two reveals where exactly one is expected.
      opener->clear();
      // Made after the key has been set up, so the round checks what a newly built page takes from
      // that state.
      ConvertViewCtrl* page =
          c.editPage ? static_cast<ConvertViewCtrl*>(makeEdit()) : makeConvert();
      const QString expected =
          platform::Paths::movies() + QStringLiteral("/Zadovizo Razodev/") + QLatin1String(c.leaf);
      EXPECT_EQ(page->outputFolder(), expected);
      CMMenuPtr menu = page->saveConvertPathBtn()->cmmenu();
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->title(), "ConvertPathMenu");
      EXPECT_EQ(titlesOf(menu), (QStringList{"Same As Source Folder", "-", QLatin1String(c.leaf),
                                             "-", "Other..."}));
      EXPECT_EQ(page->saveConvertPathBtn()->title(), QLatin1String(c.leaf));
      ASSERT_TRUE(page->openOutputBtn()->isVisible());
      QTest::mouseClick(page->openOutputBtn(), Qt::LeftButton);
      ASSERT_EQ(opener->shownItems().size(), 1);
      EXPECT_EQ(opener->shownItems().first(), QList<QUrl>{QUrl::fromLocalFile(expected)});
    }
  }
}

TEST_F(PageTest, SameAsSourceHidesOpenOutputAndTheFolderItemBringsItBack) {
  ConvertViewCtrl* page = makeConvert();
  CMMenuPtr menu = page->saveConvertPathBtn()->cmmenu();
  auto& d = platform::UserDefaults::standard();

  // The action is run by index, so the entry is looked up by its tag first; that keeps the test
  // independent of the separators between the entries.
  menu->performActionForItemAtIndex(menu->indexOfItemWithTag(ConvertViewCtrl::kTagSameAsSource));
  EXPECT_TRUE(d.boolForKey(KUDKeyConvertSameAsSource));
  EXPECT_FALSE(page->openOutputBtn()->isVisible());
  EXPECT_EQ(menu->itemWithTag(ConvertViewCtrl::kTagSameAsSource)->state(), CMMenuItem::OnState);
  EXPECT_EQ(menu->itemWithTag(ConvertViewCtrl::kTagOutputFolder)->state(), CMMenuItem::OffState);
  EXPECT_EQ(page->saveConvertPathBtn()->selectedTag(), ConvertViewCtrl::kTagSameAsSource);
  // The list writes beside the sources now.
  EXPECT_TRUE(page->convertingViewCtrl()->isSamePathAsSource());
  // The button is hidden by now, so its action is called directly: even then no folder may be
  // revealed.
  page->clickOutput();
  EXPECT_TRUE(opener->shownItems().isEmpty());

  menu->performActionForItemAtIndex(menu->indexOfItemWithTag(ConvertViewCtrl::kTagOutputFolder));
  EXPECT_FALSE(d.boolForKey(KUDKeyConvertSameAsSource));
  EXPECT_TRUE(page->openOutputBtn()->isVisible());
  EXPECT_EQ(menu->itemWithTag(ConvertViewCtrl::kTagOutputFolder)->state(), CMMenuItem::OnState);
  EXPECT_EQ(page->saveConvertPathBtn()->selectedTag(), ConvertViewCtrl::kTagOutputFolder);

  // The Edit page's choice touches only its own key.
  EditViewCtrl* editPage = makeEdit();
  CMMenuPtr editMenu = editPage->saveConvertPathBtn()->cmmenu();
  editMenu->performActionForItemAtIndex(
      editMenu->indexOfItemWithTag(ConvertViewCtrl::kTagSameAsSource));
  EXPECT_TRUE(d.boolForKey(KUDKeyConvertEditedSameAsSource));
  // The Convert page's key went back to false when its folder entry was chosen above, so true here
  // would mean that the Edit page had written to it.
  EXPECT_FALSE(d.boolForKey(KUDKeyConvertSameAsSource));
}

TEST_F(PageTest, OtherFolderIsTakenWhenWritableAndRefusedWithAWarningOtherwise) {
  ConvertViewCtrl* page = makeConvert();
  auto& d = platform::UserDefaults::standard();
  const QString before = page->outputFolder();
  const QString chosen = testsupport::homeDir() + QStringLiteral("/Chosen Out");
  ASSERT_TRUE(QDir().mkpath(chosen));

  // Chosen in the real panel.
  testsupport::whenModalShows<QFileDialog>([&](QFileDialog* panel) {
    // The whole path typed into the name field: selectFile() leaves a
    // focused field alone, and the panel keeps the folder it saw last.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(chosen);
    // The panel works out its selection from the typed text, and accept() goes by that selection.
    // Waiting until it names the chosen folder keeps the panel from returning another one.
    ASSERT_TRUE(testsupport::waitFor([&] { return panel->selectedFiles() == QStringList{chosen}; },
                                     5000));
    // QFileDialog::accept() is protected, so it is called by name through the meta-object system.
    QMetaObject::invokeMethod(panel, "accept");
  });
  // Switched on beforehand, so that finding it off afterwards shows that picking a folder ends
  // "same as source"; the fixture alone would have left it unset, which also reads as false.
  d.setBool(true, KUDKeyConvertSameAsSource);
  page->otherConvertPathSelect();
  ASSERT_TRUE(testsupport::waitFor([&] { return d.stringForKey(KUDKeyConvertedPath) == chosen; }));
  EXPECT_FALSE(d.boolForKey(KUDKeyConvertSameAsSource));
  EXPECT_EQ(page->saveConvertPathBtn()->title(), "Chosen Out");
  EXPECT_TRUE(page->openOutputBtn()->isVisible());

  // A folder that cannot be written (here: gone by the time it is taken).
  QString warned;
  int boxes = 0;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    ++boxes;
    warned = box->messageTextField()->text();
    QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
  });
  // The panel's result is handed in directly with a folder that was never created. The refusal
  // must show one warning and leave both the stored path and the button's title at the earlier
  // choice.
  page->otherConvertPathDidEnd(true, {testsupport::homeDir() + QStringLiteral("/gone")});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(warned, "No write privilege for the target directory, please specify a new directory.");
  EXPECT_EQ(d.stringForKey(KUDKeyConvertedPath), chosen);
  EXPECT_EQ(page->saveConvertPathBtn()->title(), "Chosen Out");

  // Cancel, or more than one folder, keeps the choice too.
  page->otherConvertPathDidEnd(false, {before});
  // Two folders count as no choice even though the panel was accepted: taking the first would
  // store `before`, and the check below would find that instead of `chosen`.
  page->otherConvertPathDidEnd(true, {before, chosen});
  EXPECT_EQ(d.stringForKey(KUDKeyConvertedPath), chosen);
  EXPECT_EQ(page->saveConvertPathBtn()->selectedTag(), ConvertViewCtrl::kTagOutputFolder);
}

TEST_F(PageTest, PreferencesRebuildOnlyTheConvertPagesOutputMenu) {
  ConvertViewCtrl* page = makeConvert();
  EditViewCtrl* editPage = makeEdit();
  auto& d = platform::UserDefaults::standard();
  // Both stored folders change before the one notification is posted, so the Edit page has a new
  // value it could take up. It still has to show "Edited", the name of its default folder.
  d.setString(testsupport::homeDir() + QStringLiteral("/Pref Folder"), KUDKeyConvertedPath);
  d.setString(testsupport::homeDir() + QStringLiteral("/Pref Edited"), KUDKeyEditedPath);
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("Noticication-Named-Preferences-Update"));
  EXPECT_EQ(page->saveConvertPathBtn()->title(), "Pref Folder");
  EXPECT_EQ(editPage->saveConvertPathBtn()->title(), "Edited");
}

// ---- switching lists, pending files --------------------------------------------------------

TEST_F(PageTest, SwitchingListsSwapsBodyAndBarsAndPendingFilesGoOnceAtTheNextShowing) {
  ConvertViewCtrl* page = makeConvert();
  ConvertingViewCtrl* list = page->convertingViewCtrl();
  EXPECT_EQ(page->bodyContentView(), list->view());
  EXPECT_FALSE(page->convertedBox()->isVisible());

  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  EXPECT_FALSE(page->isShowingConvertingList());
  EXPECT_FALSE(list->view()->isVisible());
  EXPECT_TRUE(page->convertedBox()->isVisible());
  EXPECT_TRUE(page->convertededActionBox()->isVisible());
  // The converted list's bar takes exactly the place of the conversion bar, so switching lists
  // does not move the bottom of the page.
  EXPECT_EQ(page->convertedBox()->geometry(), page->buttomBox()->geometry());
  EXPECT_EQ(page->converteredBtn()->normalSliceName(), "window-128_");
  // The slice name tells which look a button has: converteringBtn has window-118_ while its list
  // is hidden and window-120_ once that list is back, as checked further down.
  EXPECT_EQ(page->converteringBtn()->normalSliceName(), "window-118_");

  // Nothing pending: showing the page leaves the converted list in place.
  page->startShowView();
  EXPECT_FALSE(page->isShowingConvertingList());

  const QString clip = runtest::smallClip(QStringLiteral("pending"));
  page->addFilesFromOtherModel({clip});
  // A second call adds to the waiting files and does not replace them, so two are pending. Nothing
  // exists at this path, which is why only one row appears later.
  page->addFilesFromOtherModel({clip + QStringLiteral(".other")});
  EXPECT_EQ(page->waitLoadFileArray().size(), 2);
  EXPECT_TRUE(page->isShowingConvertingList() == false);
  // Showing the page takes over the waiting files: it switches back to the conversion list and
  // empties the queue at once, while the row itself may come later.
  page->startShowView();
  EXPECT_TRUE(page->isShowingConvertingList());
  EXPECT_TRUE(page->waitLoadFileArray().isEmpty());
  // The clip becomes a row (the missing file is left out), once.
  ASSERT_TRUE(testsupport::waitFor([&] { return list->getMediaNodeArray().size() == 1; }));
  EXPECT_EQ(list->getMediaNodeArray().first()->mediaItem()->mediaPath(), clip);
  EXPECT_FALSE(page->convertedBox()->isVisible());
  EXPECT_EQ(page->converteringBtn()->normalSliceName(), "window-120_");

  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  page->startShowView();
  EXPECT_FALSE(page->isShowingConvertingList());
  // That nothing more is added cannot be waited for as a condition. The pause gives a wrongly
  // repeated load time to show itself as a second row.
  QTest::qWait(200);
  EXPECT_EQ(list->getMediaNodeArray().size(), 1);
}

TEST_F(PageTest, FormatPullDownFollowsTheNotificationOnBothPages) {
  ConvertViewCtrl* page = makeConvert();
  EditViewCtrl* editPage = makeEdit();
  EXPECT_EQ(page->seleteFormatBtn()->title(), page->convertingViewCtrl()->getDefaultFormatExt());
  // The notification carries the new title as its object. It is posted once and both pages listen,
  // so both buttons have to change.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ConvertAllFormatChanged"), QStringLiteral("MKV Video"));
  EXPECT_EQ(page->seleteFormatBtn()->title(), "MKV Video");
  EXPECT_EQ(editPage->seleteFormatBtn()->title(), "MKV Video");
}

TEST_F(PageTest, LoadersReportTheirSourceAndSwitchToTheConversionListExceptMobileDevices) {
  ConvertViewCtrl* page = makeConvert();
  int mobile = 0;
  // Registered under `this` with a lambda that refers to the local counter, so it has to be
  // removed before the test returns.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("AddMediaItemFromMobileDevicesNotification"),
      [&](const platform::Notification&) { ++mobile; });
  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  page->loaderMobileDevice();
  page->loaderCameDevice();
  // The mobile device loader and the camera loader have both run, but one notification of this
  // name is expected in all, and neither may leave the converted list.
  EXPECT_EQ(mobile, 1);
  EXPECT_FALSE(page->isShowingConvertingList());
  struct DVDLoader {
    void (ConvertViewCtrl::*load)();
    int importType;
  };
  for (const DVDLoader& c : {DVDLoader{&ConvertViewCtrl::LoaderDVDFolder, 2},
                             DVDLoader{&ConvertViewCtrl::LoaderISOFile, 3},
                             DVDLoader{&ConvertViewCtrl::LoaderIFOFile, 4}}) {
    // Back to the converted list before each loader; otherwise the list would still be showing
    // from the round before and the check below would prove nothing.
    QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
    (page->*c.load)();
    EXPECT_TRUE(page->isShowingConvertingList());
    // The list opens its chooser for that kind of DVD source.
    MediaLoaderCtr* loader = page->convertingViewCtrl()->mediaLoader();
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->importType(), c.importType);
    QFileDialog* panel = loader->openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(testsupport::waitFor([&] { return panel->isVisible(); }));
    // The chooser is dismissed and seen to be hidden before the next round, so that a panel left
    // open cannot be taken for the next loader's.
    panel->reject();
    ASSERT_TRUE(testsupport::waitFor([&] { return !panel->isVisible(); }));
  }
  // A disc item without a title loads nothing but still shows the list.
  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  // The local keeps the item alive during the call, which gets only a raw pointer.
  auto untitled = CMMenuItem::menuItemWithTitle(QString(), QString(), QString());
  page->LoaderDVDDisc(untitled.get());
  EXPECT_TRUE(page->isShowingConvertingList());
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(PageTest, TabWalksTheVisibleControlsInReadingOrder) {
  ConvertViewCtrl* page = makeConvert();
  page->view()->activateWindow();
  // QApplication::focusWidget() is null while no window of the application is active, so the walk
  // cannot begin before this holds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(page->view()));
  page->loadFileBtn()->setFocus();
  QStringList order;
  // Nine steps for the nine names expected below. Each step notes the control that has the focus
  // and then sends Tab to that same control.
  for (int i = 0; i < 9; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "after " << order.join(", ").toStdString() << ": "
                       << testsupport::keyboardState();
    order << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  // Load DVD and Cancel All are hidden on a page that is not converting.
  EXPECT_EQ(order, (QStringList{"loadFileBtn", "seleteFormatBtn", "converteringBtn",
                                "converteredBtn", "isMergerBtn", "btnOpenHighSpeedMode",
                                "btnTimeSchedule", "saveConvertPathBtn", "openOutputBtn"}));
}

TEST_F(PageTest, WhenFinishedButtonsFollowTheSchedulerAndOpenItsMenu) {
  ConvertViewCtrl* page = makeConvert();
  TimeSchedulerViewCtrl& scheduler = TimeSchedulerViewCtrl::share();
  EXPECT_EQ(page->btnCtdTimeSchedule()->normalSliceName(), "Slice-picture-188_");
  QTest::mouseClick(page->btnTimeSchedule(), Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitFor([&] { return scheduler.isMenuShown(); }));
  // The entry is chosen and the window hidden by direct calls. The choice has to reach the buttons
  // on both bars, the conversion list's and the converted list's.
  scheduler.menuItemClick(scheduler.itemViewDoNothing());
  scheduler.hiddenTimeSchedulerWindow();
  EXPECT_EQ(page->btnTimeSchedule()->toolTip(), "Do nothing");
  EXPECT_EQ(page->btnCtdTimeSchedule()->toolTip(), "Do nothing");
  EXPECT_EQ(page->btnTimeSchedule()->normalSliceName(), "Slice-picture-1134_");
}

// ---- merge, high speed -------------------------------------------------------------------

TEST_F(PageTest, MergeToggleIsStoredAndReadBackByANewPage) {
  ConvertViewCtrl* page = makeConvert();
  EXPECT_FALSE(page->isMergerBtn()->isChecked());
  EXPECT_EQ(page->isMergerBtn()->normalSliceName(), "Slice-picture-340_");
  QTest::mouseClick(page->isMergerBtn(), Qt::LeftButton);
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(KUDKeyMegerConvertOneMode));
  EXPECT_TRUE(page->convertingViewCtrl()->isMergerAll());
  EXPECT_EQ(page->isMergerBtn()->normalSliceName(), "Slice-picture-342_");

  // This destroys the first page, so its successor can know of the merge setting only from the
  // stored key.
  ConvertViewCtrl* again = makeConvert();
  EXPECT_TRUE(again->isMergerBtn()->isChecked());
  EXPECT_TRUE(again->convertingViewCtrl()->isMergerAll());
}

TEST_F(PageTest, HighSpeedAsksWhenTurnedOnAndClosingTheWindowChangesNothing) {
  ConvertViewCtrl* page = makeConvert();
  auto& d = platform::UserDefaults::standard();

  int shown = 0;
  // Set up before the click, because the window is modal: the click returns only once this
  // callback has closed it, which is why `shown` can be checked right after.
  testsupport::whenModalShows<TurboAminWindowCtrl>([&](TurboAminWindowCtrl* w) {
    ++shown;
    EXPECT_EQ(w->titleLabel()->text(), "High Speed Conversion");
    EXPECT_TRUE(w->isAnimating());
    w->close();  // the close box
  });
  QTest::mouseClick(page->btnOpenHighSpeedMode(), Qt::LeftButton);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(d.boolForKey(KUDKeySpeedUpConvert));
  // boolForKey() gives false for a stored false and for a missing key alike. This check adds that
  // closing the window wrote nothing at all.
  EXPECT_FALSE(d.hasPersistentValue(KUDKeySpeedUpConvert));
  EXPECT_EQ(page->btnLightning()->normalSliceName(), "Slice-picture-193_");

  testsupport::whenModalShows<TurboAminWindowCtrl>([&](TurboAminWindowCtrl* w) {
    ++shown;
    QTest::mouseClick(w->highSpeedButton(), Qt::LeftButton);
  });
  QTest::mouseClick(page->btnOpenHighSpeedMode(), Qt::LeftButton);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(d.boolForKey(KUDKeySpeedUpConvert));
  EXPECT_EQ(page->btnLightning()->normalSliceName(), "Slice-picture-197_");
  EXPECT_EQ(page->btnOpenHighSpeedMode()->normalSliceName(), "Slice-picture-342_");
  EXPECT_FALSE(page->turboWinCtrl()->isAnimating());

  // Turning it off asks nothing.
  QTest::mouseClick(page->btnOpenHighSpeedMode(), Qt::LeftButton);
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(d.boolForKey(KUDKeySpeedUpConvert));
}

// ---- layout ---------------------------------------------------------------------------

TEST_F(PageTest, LocalisedLayoutMovesTheListedControlsOnly) {
  ConvertViewCtrl* page = makeConvert();
  page->setButtonsImageAndLoc(QStringLiteral("en"));
  // Takes the frames in a fixed order, which the numbers below index: 0 load file, 1 load DVD, 2
  // converting, 3 converted, 4 the high speed label, 5 its switch, 6 convert all.
  auto frames = [&] {
    QList<QRect> out;
    for (QWidget* w :
         {static_cast<QWidget*>(page->loadFileBtn()), static_cast<QWidget*>(page->loadDVDBtn()),
          static_cast<QWidget*>(page->converteringBtn()),
          static_cast<QWidget*>(page->converteredBtn()),
          static_cast<QWidget*>(page->highSpeedLable()),
          static_cast<QWidget*>(page->btnOpenHighSpeedMode()),
          static_cast<QWidget*>(page->converterAllBtn())})
      out << w->geometry();
    return out;
  };
  const QList<QRect> en = frames();

  page->setButtonsImageAndLoc(QStringLiteral("ja"));
  QList<QRect> ja = frames();
  // The file button keeps its left edge and grows by 20, and the DVD button moves right by the
  // same 20, so the gap between them stays as it was.
  EXPECT_EQ(ja[0], en[0].adjusted(0, 0, 20, 0));
  EXPECT_EQ(ja[1], en[1].translated(20, 0));
  // The label loses 80 at its right end and the switch moves left by 80, so these two also keep
  // their distance.
  EXPECT_EQ(ja[4], en[4].adjusted(0, 0, -80, 0));
  EXPECT_EQ(ja[5], en[5].translated(-80, 0));
  EXPECT_EQ(ja[6], en[6]);

  page->setButtonsImageAndLoc(QStringLiteral("fr"));
  QList<QRect> fr = frames();
  EXPECT_EQ(fr[1], QRect(en[1].x() + 40, en[1].y(), en[1].width() + 20, en[1].height()));
  // The left edge moves 25 to the left and the width grows by 35, so the right edge ends 10
  // further right. The converted button starts 35 further right, which widens the gap between the
  // two by 25. All of it is measured from the English frames although Japanese was set in between.
  EXPECT_EQ(fr[2], QRect(en[2].x() - 25, en[2].y(), en[2].width() + 35, en[2].height()));
  EXPECT_EQ(fr[3], QRect(en[3].x() + 35, en[3].y(), en[3].width() + 10, en[3].height()));
  EXPECT_EQ(fr[4], en[4]);

  // Back to English: the adjustments do not add up.
  page->setButtonsImageAndLoc(QStringLiteral("en"));
  EXPECT_EQ(frames(), en);
}

TEST_F(PageTest, BarsFollowTheWidthAndPaintTheirColours) {
  ConvertViewCtrl* page = makeConvert();
  for (int width : {900, 1400}) {
    page->view()->resize(width, 600);
    QApplication::processEvents();
    const QRect start = page->converterAllBtn()->geometry();
    EXPECT_EQ(page->buttomBox()->width(), width);
    // QRect::right() is x + width - 1, hence the + 1: at a width of 900 the button has to end at
    // 885, leaving a margin of 15.
    EXPECT_EQ(start.right() + 1, width - 15) << width;
    EXPECT_EQ(page->seleteFormatBtn()->geometry().right() + 1, width - 15) << width;
    // Nothing on the bottom bar overlaps.
    QList<QWidget*> visible;
    for (QWidget* w : page->buttomBox()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w->objectName() != "border") visible << w;
    // Each pair is compared once, with j starting after i, so no control is tested against itself.
    for (int i = 0; i < visible.size(); ++i)
      for (int j = i + 1; j < visible.size(); ++j)
        EXPECT_FALSE(visible[i]->geometry().intersects(visible[j]->geometry()))
            << visible[i]->objectName().toStdString() << " / "
            << visible[j]->objectName().toStdString();
  }
  const QImage shot = page->view()->grab().toImage();
  // Four pixel rows above the bottom edge of the page, which at this point still has the last
  // width of the loop, 1400.
  const int bottomY = page->view()->height() - 4;
  EXPECT_EQ(QColor(shot.pixel(page->lineBox()->x() - 3, bottomY)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(5, page->headerLineBox()->y())), QColor(224, 224, 224));
  EXPECT_EQ(QColor(shot.pixel(5, page->bottomArea()->y())), QColor(204, 204, 204));
}

TEST_F(PageTest, EditPageHasItsOwnTitlesKeysAndList) {
  EditViewCtrl* page = makeEdit();
  EXPECT_EQ(page->view()->objectName(), "EditViewCtrl");
  EXPECT_EQ(page->convertingViewCtrl()->medialistType(), ConvertingViewCtrl::kListEdit);
  EXPECT_EQ(page->converteringBtn()->title(), "Editing");
  EXPECT_EQ(page->converteredBtn()->title(), "Finished");
  EXPECT_EQ(page->converterAllBtn()->title(), "Save All");
  // The lightning button and the line are hidden on this page and the DVD button is shown; the
  // Convert page below has it the other way round for the two buttons.
  EXPECT_FALSE(page->btnLightning()->isVisible());
  EXPECT_FALSE(page->lineBox()->isVisible());
  EXPECT_TRUE(page->loadDVDBtn()->isVisible());

  ConvertViewCtrl* convertPage = makeConvert();
  EXPECT_EQ(convertPage->convertingViewCtrl()->medialistType(), ConvertingViewCtrl::kListConvert);
  EXPECT_EQ(convertPage->converteringBtn()->title(), "Converting");
  EXPECT_EQ(convertPage->converterAllBtn()->title(), "Convert All");
  EXPECT_FALSE(convertPage->loadDVDBtn()->isVisible());
  EXPECT_TRUE(convertPage->btnLightning()->isVisible());
  EXPECT_FALSE(convertPage->btnAutoTest()->isVisible());
}

// ---- real runs -------------------------------------------------------------------------

TEST_F(PageTest, StartingAnEmptyListSaysToAddFilesFirst) {
  struct Case {
    const char* page;
    const char* note;
  } cases[] = {{"Convert", "Click “Add Files” or drag files here, then click “Convert All”."},
               {"Edit", "Click “Add Files” or drag files here, then click “Save All”."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ConvertViewCtrl* page = QLatin1String(c.page) == QLatin1String("Edit")
                                ? static_cast<ConvertViewCtrl*>(makeEdit())
                                : makeConvert();
    ASSERT_TRUE(page->convertingViewCtrl()->getMediaNodeArray().isEmpty());
    QString message, note;
    // Set up before the click, as the click does not return while the box is open. The texts are
    // copied out here because they are compared only after it has closed.
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      message = box->messageTextField()->text();
      note = box->noteTextField()->text();
      QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
    });
    QTest::mouseClick(page->converterAllBtn(), Qt::LeftButton);
    EXPECT_EQ(message, QStringLiteral("There are no files in the list."));
    // The notes contain curly quotes, which take several bytes in UTF-8; read as Latin-1 they
    // would not match.
    EXPECT_EQ(note, QString::fromUtf8(c.note));
    // Nothing started: the page stays as it was.
    EXPECT_FALSE(page->convertingViewCtrl()->isConvertingOrBurn());
    EXPECT_TRUE(page->converterAllBtn()->isVisible());
    EXPECT_FALSE(page->cancelAllBtn()->isVisible());
    EXPECT_TRUE(page->loadFileBtn()->isEnabled());
  }
}

// Adds what real conversions need: registered formats, an empty output folder and settings that do
// not depend on earlier tests.
class PageRunTest : public PageTest {
 protected:
  void SetUp() override {
    // Has to come first: the base removes the stored output folder, so running it after the lines
    // below would send the files to the default folder.
    PageTest::SetUp();
    runtest::registerFormats();
    outDir = testsupport::homeDir() + QStringLiteral("/page-out");
    // Files left by an earlier test would make the checks for a finished or an absent output pass
    // or fail wrongly.
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    auto& d = platform::UserDefaults::standard();
    d.setString(outDir, KUDKeyConvertedPath);
    d.setBool(false, KUDKeyGeneralAlertSound);
    // Sources have to stay in place after a run: the red dot test copies its first clip again once
    // that clip has been converted.
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setInteger(2, KUDKeyConvertTaskNumber);
  }
  void addClip(ConvertViewCtrl* page, const QString& clip) {
    IM_MediaItemPtr item = runtest::itemFor(clip, runtest::mkvTarget(), runtest::kFormatMkv);
    ASSERT_TRUE(item);
    page->convertingViewCtrl()->addMediaFiles({item});
  }
  // A minute of video made five times larger: long enough to be caught running.
  IM_MediaItemPtr longItem(const QString& name) {
    const QString source = testsupport::ffmpegFixture(
        QStringLiteral("page-long-60s.mp4"),
        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=60", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    // Without the fixture the result is null, which the tests check before they add the item.
    if (source.isEmpty()) return nullptr;
    return runtest::itemFor(
        runtest::copyInto(source, testsupport::homeDir() + QStringLiteral("/src"), name),
        runtest::mkvTarget(1920, 1080), runtest::kFormatMkv);
  }
  // A click where the pointer is: on whatever lies at `spot` of `parent` now.
  static QWidget* clickAt(QWidget* parent, const QPoint& spot) {
    // childAt() finds the visible child at that point, or null. The click is sent in that child's
    // own coordinates, and the child is returned so that the test can check which button was
    // really hit.
    QWidget* under = parent->childAt(spot);
    if (under) QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(parent, spot));
    return under;
  }
  static int doubleClickMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
  // Waits until the list and its task manager are both done, for at most 60 s; the result is false
  // if the run is still going then.
  bool waitForRunEnd(ConvertViewCtrl* page) {
    ConvertingViewCtrl* list = page->convertingViewCtrl();
    return testsupport::waitFor(
        [&] { return !list->isConvertingOrBurn() && !list->taskManager()->isRunning(); }, 60000);
  }
  QString outDir;
};

TEST_F(PageRunTest, RedDotMarksFilesFinishedWhileTheConvertedListIsHidden) {
  ConvertViewCtrl* page = makeConvert();
  const QString clip = runtest::copyInto(runtest::smallClip(QStringLiteral("dot")),
                                         testsupport::homeDir() + QStringLiteral("/src"),
                                         QStringLiteral("dot-a.mp4"));
  addClip(page, clip);
  QTest::mouseClick(page->converterAllBtn(), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd(page));
  EXPECT_TRUE(QFileInfo::exists(outDir + QStringLiteral("/dot-a.mkv")));
  EXPECT_TRUE(page->converteredBtn()->drawRedOval());
  EXPECT_TRUE(page->converterAllBtn()->isVisible());

  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  EXPECT_FALSE(page->converteredBtn()->drawRedOval());
  ConverteredViewCtrl* converted = page->converteredViewCtrl();
  EXPECT_EQ(page->bodyContentView(), converted->view());
  // The finished file reaches the converted list in its own time, so the row is waited for and not
  // expected at once.
  ASSERT_TRUE(testsupport::waitFor([&] { return converted->displayItemArray().size() == 1; }));
  EXPECT_EQ(converted->displayItemArray().first()->filePath(),
            outDir + QStringLiteral("/dot-a.mkv"));

  // A file finishing while the converted list is shown brings no dot.
  addClip(page, runtest::copyInto(clip, testsupport::homeDir() + QStringLiteral("/src"),
                                  QStringLiteral("dot-b.mp4")));
  // Called directly, without going back to the conversion list, since the file has to finish while
  // the converted list is showing.
  page->clickConverterAll();
  ASSERT_TRUE(waitForRunEnd(page));
  EXPECT_TRUE(QFileInfo::exists(outDir + QStringLiteral("/dot-b.mkv")));
  EXPECT_FALSE(page->converteredBtn()->drawRedOval());
  // Newest first, counted in the page's label.
  ASSERT_TRUE(testsupport::waitFor([&] { return converted->displayItemArray().size() == 2; }));
  EXPECT_EQ(converted->displayItemArray().first()->filePath(),
            outDir + QStringLiteral("/dot-b.mkv"));
  EXPECT_EQ(page->stateInfoLable()->text(), "2 items");
}

TEST_F(PageRunTest, CancelAllAsksAndTheStateReportsLockAndUnlockThePage) {
  ConvertViewCtrl* page = makeConvert();
  // A minute of video made five times larger: long enough to be caught running.
  const QString source = testsupport::ffmpegFixture(
      QStringLiteral("page-long-60s.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=60", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  ASSERT_FALSE(source.isEmpty());
  IM_MediaItemPtr item =
      runtest::itemFor(runtest::copyInto(source, testsupport::homeDir() + QStringLiteral("/src"),
                                         QStringLiteral("long.mp4")),
                       runtest::mkvTarget(1920, 1080), runtest::kFormatMkv);
  ASSERT_TRUE(item);
  page->convertingViewCtrl()->addMediaFiles({item});
  QTest::mouseClick(page->converterAllBtn(), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitFor([&] { return page->cancelAllBtn()->isVisible(); }));
  EXPECT_FALSE(page->converterAllBtn()->isVisible());
  EXPECT_FALSE(page->loadFileBtn()->isEnabled());
  EXPECT_FALSE(page->seleteFormatBtn()->isEnabled());
  EXPECT_FALSE(page->convertingViewCtrl()->isCanDrog());
  EXPECT_TRUE(page->isHasTask());

  // "No": the run goes on.
  QString asked;
  coretest::answerNextBox(false, &asked);
  // For a time after it appears the button ignores mouse clicks. A click sent then would bring no
  // question, and the prepared answer would stay unused.
  ASSERT_TRUE(testsupport::waitFor([&] { return !page->cancelAllBtn()->holdsOffMouseClicks(); }));
  QTest::mouseClick(page->cancelAllBtn(), Qt::LeftButton);
  EXPECT_EQ(asked,
            "All tasks will be lost if you cancel the process right now, are you sure you want to "
            "cancel?");
  EXPECT_TRUE(page->cancelAllBtn()->isEnabled());
  EXPECT_TRUE(page->convertingViewCtrl()->isConvertingOrBurn());

  // "Cancel": the button locks and the run ends; the end unlocks the page.
  coretest::answerNextBox(true);
  QTest::mouseClick(page->cancelAllBtn(), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd(page));
  // Waited for separately, because the end of the run and the page's return to its idle state need
  // not come at the same moment.
  ASSERT_TRUE(testsupport::waitFor([&] { return page->converterAllBtn()->isVisible(); }));
  EXPECT_FALSE(page->cancelAllBtn()->isVisible());
  EXPECT_TRUE(page->cancelAllBtn()->isEnabled());
  EXPECT_TRUE(page->loadFileBtn()->isEnabled());
  EXPECT_TRUE(page->seleteFormatBtn()->isEnabled());
  EXPECT_TRUE(page->convertingViewCtrl()->isCanDrog());
  // A cancelled file is not a finished one, so it brings no dot, and no partly written output may
  // stay in the folder.
  EXPECT_FALSE(page->converteredBtn()->drawRedOval());
  EXPECT_FALSE(QFileInfo::exists(outDir + QStringLiteral("/long.mkv")));
}

// Convert and Cancel share one place in the row: the second click of a
// double click on Convert lands on Cancel and must let the conversion run;
// a click once the double-click interval is over cancels it.
TEST_F(PageRunTest, ADoubleClickOnConvertDoesNotCancel) {
  ConvertViewCtrl* page = makeConvert();
  IM_MediaItemPtr item = longItem(QStringLiteral("double.mp4"));
  ASSERT_TRUE(item);
  page->convertingViewCtrl()->addMediaFiles({item});
  ConvertingViewCtrl* list = page->convertingViewCtrl();
  ASSERT_EQ(list->getMediaNodeArray().size(), 1);
  MediaItemViewCtr* row = list->getMediaNodeArray().first().get();
  // The row's view may not exist straight after the file is added, so the wait covers the view as
  // well as its button being visible and enabled.
  ASSERT_TRUE(testsupport::waitFor([&] {
    return row->view() && row->view()->convertStausButton()->isVisible() &&
           row->view()->convertStausButton()->isEnabled();
  }));
  MediaItemView* v = row->view();
  // Taken once, before the first click, and used for all three clicks: the point stays the same
  // while the button under it changes.
  const QPoint spot = v->convertStausButton()->geometry().center();

  EXPECT_EQ(clickAt(v, spot), v->convertStausButton());
  ASSERT_TRUE(v->cancelButton()->isVisible());
  EXPECT_EQ(clickAt(v, spot), v->cancelButton());
  // Either state will do, because the task may still be queued or already converting when it is
  // looked at.
  auto running = [&] {
    return row->converterStatus() == MediaItemViewCtr::kStatusWaiting ||
           row->converterStatus() == MediaItemViewCtr::kStatusConverting;
  };
  EXPECT_TRUE(running()) << row->converterStatus();
  // Waits out the double-click interval with 100 ms to spare: an interval of 400 ms gives a pause
  // of 500 ms. It would reveal a cancel that takes effect late, and it makes the next click a
  // separate one.
  QTest::qWait(doubleClickMs() + 100);
  EXPECT_TRUE(running()) << row->converterStatus();
  EXPECT_TRUE(list->taskManager()->isRunning());

  // Nothing is prepared to answer a question here: cancelling a single row has to end the run by
  // this click alone.
  EXPECT_EQ(clickAt(v, spot), v->cancelButton());
  ASSERT_TRUE(waitForRunEnd(page));
  EXPECT_EQ(row->converterStatus(), MediaItemViewCtr::kStatusCanceled);
  EXPECT_FALSE(QFileInfo::exists(outDir + QStringLiteral("/double.mkv")));
}

// Convert All and Cancel All share one place too: a double click on Convert
// All does not ask whether to cancel; a later click does.
TEST_F(PageRunTest, ADoubleClickOnConvertAllDoesNotAskToCancel) {
  ConvertViewCtrl* page = makeConvert();
  IM_MediaItemPtr item = longItem(QStringLiteral("double-all.mp4"));
  ASSERT_TRUE(item);
  page->convertingViewCtrl()->addMediaFiles({item});
  QWidget* bar = page->converterAllBtn()->parentWidget();
  const QPoint spot = page->converterAllBtn()->geometry().center();
  // A question that comes is answered "No" and remembered.
  QStringList asked;
  // A repeating timer instead of a one-time callback, because in the first part no box should come
  // at all. One that does come is answered and noted, so the test fails at its check and does not
  // hang in a modal window.
  QTimer boxWatch;
  boxWatch.setInterval(10);
  QObject::connect(&boxWatch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    asked << box->messageTextField()->text();
    QTest::mouseClick(box->otherButton(), Qt::LeftButton);
  });
  boxWatch.start();

  EXPECT_EQ(clickAt(bar, spot), page->converterAllBtn());
  ASSERT_TRUE(page->cancelAllBtn()->isVisible());
  EXPECT_EQ(clickAt(bar, spot), page->cancelAllBtn());
  QTest::qWait(doubleClickMs() + 100);
  EXPECT_EQ(asked, QStringList());
  EXPECT_TRUE(page->convertingViewCtrl()->isConvertingOrBurn());

  EXPECT_EQ(clickAt(bar, spot), page->cancelAllBtn());
  // The click returns only after the watcher has answered the box, so the question can be counted
  // straight away.
  EXPECT_EQ(asked.size(), 1);
  // The answer was "No", so the conversion is still running when the test ends; TearDown cancels
  // it and waits for it before the page is destroyed.
  EXPECT_TRUE(page->convertingViewCtrl()->isConvertingOrBurn());
  boxWatch.stop();
}

}  // namespace
