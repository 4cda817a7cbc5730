// The Download page: addresses from the clipboard and from drops, the two
// tabs, the item label, turbo and the download-then-convert mode.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextLayout>
#include <QTimer>

#include "AFSwitchControl.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "DLoadingItemViewCtr.h"
#include "DownloadingRowFactory.h"
#include "DownloadViewCtrl.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingViewCtrFixture.h"
#include "EncFormatMgr.h"
#include "FormatSelector.h"
#include "GolobFun.h"
#include "MGPopupButton.h"
#include "MediaOptionsWindow.h"
#include "PasteURLWndCtrl.h"
#include "ToolBoxLaunchers.h"
#include "TurboAminWindowCtrl.h"
#include "VideoSite.h"

namespace {

// The options window: records the addresses it is shown and closes.
class CountingOptionsWindow : public MediaOptionsWindow {
 public:
  // Static because the factory makes the windows and the tests never hold one; the record has to
  // outlive them. SetUp empties it for each test.
  static inline QStringList shown;
  // Returns at once instead of opening a modal loop, so a paste that asks for options cannot block
  // the test.
  int runModal(const QString& url, const QString&) override {
    shown << url;
    return 0;
  }
  int resolution() const override { return 0; }
  QString format() const override { return {}; }
  QString subtitleCode() const override { return {}; }
  OVMediaDownloadTaskPtr curTask() const override { return {}; }
};

// Puts a whole Download page on top of the queue fixture, with the clock, the paste window and the
// options window replaced. Tests call makePage themselves, so that they can set preferences or
// start the server before the page exists.
class DownloadPageTest : public queuetest::QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    CountingOptionsWindow::shown.clear();
    MediaOptionsWindow::registerFactory([](const OVMediaDownloadTaskDispatcherPtr&) {
      return std::make_unique<CountingOptionsWindow>();
    });
    // Stored preferences outlast a test, so the mode and turbo switches are cleared here. The
    // convert mode is also kept in the values of GolobFun, which have to go as well.
    for (const char* key : {"values.DownAndConvertOneMode", "OneModeConvertSetingParam",
                            "DownAndConvertOneMode", "AutoDownloadSpeedup"})
      platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
    GolobFun::removeCustomPlist();
  }
  void TearDown() override {
    // The page goes before the base fixture is torn down, because its view is a child of the
    // inherited host.
    pageCtrl.reset();
    MediaOptionsWindow::registerFactory(nullptr);
    QueueFixture::TearDown();
  }
  // Builds the page inside the host and shows it, then swaps in the test's clock and paste window.
  // A second call would replace the first page.
  DownloadViewCtrl& makePage() {
    pageCtrl = std::make_unique<DownloadViewCtrl>();
    pageCtrl->view()->setParent(host.get());
    pageCtrl->view()->setGeometry(host->rect());
    pageCtrl->view()->show();
    host->show();
    // Reads the field at each call, so a test moves the page's time on just by adding to now.
    pageCtrl->setClock([this] { return now; });
    // Stands in for the modal paste window: it counts the call, hands over the prepared text and
    // returns the prepared code. The text is written whatever the code is, so the page has to go
    // by the code.
    pageCtrl->setPasteWindowRunner([this](QString* url) {
      ++pasteWindows;
      *url = pasteWindowText;
      return pasteWindowCode;
    });
    return *pageCtrl;
  }
  // Goes by the titles of the nodes, which the tests compare with page addresses.
  QStringList queuedAddresses() const {
    return queuetest::titlesOf(pageCtrl->downloadingList()->downloadTaskNodeArray());
  }
  // Waits for exactly n tasks, since a task may join the list on a later turn of the event loop.
  // Returns false if the count is not reached in time.
  bool waitForQueued(int n) {
    return testsupport::waitFor([&] { return int(queuedAddresses().size()) == n; });
  }
  // The index is not checked here, so wait for the task to be queued before asking for it.
  OVMediaDownloadTaskPtr taskAt(int i) const {
    return DownloadingTaskNodeData::taskOf(
        pageCtrl->downloadingList()->downloadTaskNodeArray().at(i));
  }
  // Moves the clock on by 1000 ms first, so that the paste falls outside the 800 ms in which
  // clicks are ignored.
  void paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    now += 1000;
    pageCtrl->pasteUrl();
  }

  std::unique_ptr<DownloadViewCtrl> pageCtrl;
  // Milliseconds. Starting well above 800 keeps the first click out of the waiting time even if
  // the last accepted one counts from zero.
  quint64 now = 10000;
  int pasteWindows = 0;
  // With 0 the window counts as closed and nothing is queued; with 1 its text is used.
  int pasteWindowCode = 0;
  QString pasteWindowText;
};

TEST(DownloadPageAddress, FormatMutiURLKeepsOneWebAddress) {
  struct Case {
    QString text;
    QString expected;
  };
  const QList<Case> cases = {
      {"http://a.example/v", "http://a.example/v"},
      {"https://a.example/v", "https://a.example/v"},
      {"HTTPS://A.example/v", "HTTPS://A.example/v"},
      {"HtTp://a.example", "HtTp://a.example"},
      {"www.example.com/v", "http://www.example.com/v"},
      {"WWW.example.com", "http://WWW.example.com"},
      {"http://one.example/1\nhttp://two.example/2", "http://one.example/1"},
      {"ftp://files.example/v.mp4", QString()},
      {"example.com/watch", QString()},
      {"www.ab", QString()},  // shorter than the first prefix: none
      {"http://", "http://"},
      {"https:/", QString()},
      {"", QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    const QString got = DownloadViewCtrl::formatMutiURL(c.text);
    EXPECT_EQ(got, c.expected) << c.text.toStdString();
    // Qt treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. This one insists that a refused text gives a null string.
    EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.text.toStdString();
  }
}

TEST(DownloadPageAddress, PasteWindowAcceptsOnlyWebAddressesOfNineCharacters) {
  EXPECT_TRUE(PasteURLWndCtrl::isAcceptableURL("www.abcde"));
  EXPECT_FALSE(PasteURLWndCtrl::isAcceptableURL("www.abcd"));
  EXPECT_TRUE(PasteURLWndCtrl::isAcceptableURL("HTTPS://X.Y"));
  // Twelve blanks are long enough but hold no address, so length alone does not decide.
  EXPECT_FALSE(PasteURLWndCtrl::isAcceptableURL("            "));
  EXPECT_FALSE(PasteURLWndCtrl::isAcceptableURL("ftp://a.example/b"));

  PasteURLWndCtrl window;
  int code = -1;
  // Has to be set up before showModal, which blocks: the function runs inside the window's own
  // event loop and must end by closing it, or the test would hang.
  testsupport::whenModalShows<PasteURLWndCtrl>([](PasteURLWndCtrl* w) {
    w->urlField()->setText("not an address");
    QTest::mouseClick(w->downloadButton(), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()) << "a bad address keeps the window open";
    EXPECT_TRUE(w->invalidURLLabel()->isVisible());
    w->urlField()->setText("Www.example.org/v");
    QTest::mouseClick(w->downloadButton(), Qt::LeftButton);
  });
  code = window.showModal();
  EXPECT_EQ(code, 1);
  // The window returns the text as typed; it neither adds a scheme nor changes the capitals.
  EXPECT_EQ(window.getURL(), "Www.example.org/v");

  PasteURLWndCtrl closed;
  testsupport::whenModalShows<PasteURLWndCtrl>([](PasteURLWndCtrl* w) { w->close(); });
  EXPECT_EQ(closed.showModal(), 0);
}

TEST(DownloadPageAddress, TheInvalidAddressMessageBreaksItsLineBeforeTheExample) {
  PasteURLWndCtrl window;
  QLabel* label = window.invalidURLLabel();
  const QString message = QStringLiteral("Invalid URL, you need to copy the URL like:");
  const QString text = label->text();
  // The text as the user reads it: the message, the example right behind it.
  const auto readable = [](QString t) { return t.remove(QChar(0x200B)).remove(QChar(0x2060)); };
  // The two characters removed are the zero-width space, which allows a line break, and the word
  // joiner, which forbids one. Neither is seen on screen, so they are taken out before texts are
  // compared.
  const QString visible = readable(text);
  ASSERT_TRUE(visible.startsWith(message)) << visible.toStdString();
  const QString example = visible.mid(message.size());
  ASSERT_TRUE(example.startsWith("https://")) << example.toStdString();
  // Laid out in the label's width, the example address stays whole on one
  // line instead of breaking at one of its hyphens.
  QTextLayout layout(text, label->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  // Lays the text out as the label would. Each line needs its width before the next is made, since
  // that decides where the next one starts; an invalid line means the text is used up.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label->contentsRect().width());
    // The start and length count the invisible characters too, so the piece is cut from the raw
    // text first and made readable afterwards.
    lines << readable(text.mid(line.textStart(), line.textLength())).trimmed();
  }
  layout.endLayout();
  EXPECT_TRUE(lines.contains(example)) << lines.join(" | ").toStdString();
}

TEST_F(DownloadPageTest, PastedAddressesAreQueuedOrAskedFor) {
  makeQueue();  // for its server only
  // Drops the fixture's own queue, so that the page's list is the one that handles the tasks.
  queue.reset();
  // One task at a time: the first (silent) page holds the engine, so the
  // video site's addresses below only wait and never go out.
  platform::UserDefaults::standard().setInteger(1, "MaximumDownloadingTaskCount");
  makePage();
  // A large limit keeps the silent first task from being given up as stalled, which would free the
  // engine for the next one.
  pageCtrl->downloadingList()->mediaDownloadDispatcher()->setObject(600000,
                                                                    "download-stall-timeout");
  const QString a = hangingPage("a");

  // Several lines: the first one is queued.
  paste(a + "\n" + hangingPage("b"));
  ASSERT_TRUE(waitForQueued(1));
  EXPECT_EQ(taskAt(0)->pageUrl(), a);
  EXPECT_TRUE(pageCtrl->isShowingDownloading());
  EXPECT_EQ(pasteWindows, 0);

  // A video on the site the options window knows: the window is asked.
  const QString video = "https://www.youtube.com/watch?v=aqz-KE-bpKQ";
  paste(video);
  // Comparing the whole list also shows that the first paste, of a plain page, did not ask for
  // options.
  EXPECT_EQ(CountingOptionsWindow::shown, QStringList{video});

  // "Download MP3" from the paste button's drop-down: sound only, no window.
  const QString capitals = "HTTPS://www.youtube.com/watch?v=aqz-KE-bpKQ";
  QGuiApplication::clipboard()->setText("  " + capitals + "  \n");
  // The clipboard is filled directly here, without paste, so the clock has to be moved on by hand.
  now += 1000;
  // Queued before the click because clickPopupButton may stay in the menu's loop. The menu is
  // closed first and its action run afterwards, as a user's choice would do.
  QTimer::singleShot(0, [&] {
    std::shared_ptr<CMMenu> menu = pageCtrl->pasteListMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), "Download MP3");
    menu->cancelTracking();
    menu->performActionForItemAtIndex(0);
  });
  pageCtrl->clickPopupButton();
  ASSERT_TRUE(waitForQueued(2));
  EXPECT_EQ(taskAt(1)->pageUrl(), capitals) << "a scheme in capitals stays as it is";
  // Tests just the bit with the value 4, which marks sound, so other content bits may be set as
  // well.
  EXPECT_EQ(taskAt(1)->downloadContent() & 4, 4);
  EXPECT_EQ(CountingOptionsWindow::shown.size(), 1) << "sound only never asks";

  // Another scheme, or no address at all: the paste window asks; what it
  // gives back is queued like a paste, a closed window queues nothing.
  paste("ftp://files.example/v.mp4");
  EXPECT_EQ(pasteWindows, 1);
  pasteWindowCode = 1;
  // The window's answer goes through the address check again: "hello" comes back with code 1 and
  // still queues nothing, so the next address becomes the third task.
  pasteWindowText = "hello";
  paste("just words");
  EXPECT_EQ(pasteWindows, 2);
  pasteWindowText = "hTTp://127.0.0.1:9/typed page";
  paste("");
  EXPECT_EQ(pasteWindows, 3);
  ASSERT_TRUE(waitForQueued(3));
  // The blank is encoded as %20, while the odd capitals of the scheme are kept.
  EXPECT_EQ(taskAt(2)->pageUrl(), "hTTp://127.0.0.1:9/typed%20page");
}

TEST_F(DownloadPageTest, ClicksWithin800msOfTheLastAcceptedOneAreIgnored) {
  makePage();
  // A text that is no address makes each accepted click open the paste window, so the counter
  // shows how many clicks got through.
  QGuiApplication::clipboard()->setText("no address");
  pageCtrl->pasteUrl();
  EXPECT_EQ(pasteWindows, 1);
  now += 799;
  pageCtrl->pasteUrl();
  // Both actions share one waiting time: a paste also holds back the MP3 download.
  pageCtrl->downloadMP3();
  EXPECT_EQ(pasteWindows, 1);
  now += 1;  // 800 ms after the accepted one
  pageCtrl->downloadMP3();
  EXPECT_EQ(pasteWindows, 2);
  // The times are 10000 accepted, 10799 ignored twice, 10800 accepted and 11300 ignored, being 500
  // ms after the last accepted one.
  now += 500;
  pageCtrl->pasteUrl();
  EXPECT_EQ(pasteWindows, 2) << "the ignored click does not restart the wait";
}

TEST_F(DownloadPageTest, DroppedAddressesAreQueuedWithoutTheOptionsWindow) {
  makeQueue();
  queue.reset();
  makePage();
  const QString a = hangingPage("drop");
  auto& center = platform::NotificationCenter::defaultCenter();
  // Neither a local file nor another scheme is queued; the single task found below is the one from
  // the second drop.
  center.postNotificationName("DragURLToMainApp", QVariant(),
                              {{"URLs", QStringList{"file:///etc/passwd", "ftp://x.example/y"}}});
  center.postNotificationName("DragURLToMainApp", QVariant(), {{"URLs", QStringList{a}}});
  ASSERT_TRUE(waitForQueued(1));
  EXPECT_EQ(taskAt(0)->pageUrl(), a);
  EXPECT_TRUE(CountingOptionsWindow::shown.isEmpty());
}

TEST_F(DownloadPageTest, TabsBadgeAndItemLabelFollowTheShownList) {
  makeQueue();
  queue.reset();
  auto& page = makePage();
  // An empty library: the running list first, and an empty label.
  EXPECT_TRUE(page.isShowingDownloading());
  EXPECT_EQ(page.stateInfoLable()->text(), "");
  EXPECT_TRUE(page.startAllTaskButton()->isVisible());

  // The same sound-only value that "Download MP3" sets.
  QVariantMap audio{{"Contents", 4}};
  page.downloadingList()->addMediaDownloadTask(hangingPage("one"), audio);
  page.downloadingList()->addMediaDownloadTask(hangingPage("two"), audio);
  ASSERT_TRUE(testsupport::waitFor([&] { return page.stateInfoLable()->text() == "2 items"; }));

  // A finished task while the running list shows: the Finished tab gets
  // its badge; showing Finished clears it and counts that list.
  const OVMediaDownloadTaskPtr task = taskAt(0);
  // Calls the page's handler directly. The task has not really finished and stays in the running
  // list, which is why the label still says "2 items" at the end.
  page.mediaDownloadTaskDidFinished(task);
  EXPECT_TRUE(page.downloadedTab()->drawRedOval());
  QTest::mouseClick(page.downloadedTab(), Qt::LeftButton);
  EXPECT_FALSE(page.isShowingDownloading());
  EXPECT_FALSE(page.downloadedTab()->drawRedOval());
  // The body has exactly one direct child, so the other list's view must be taken out and not
  // merely hidden.
  EXPECT_EQ(page.bodyBox()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly),
            QList<QWidget*>{page.downloadedList()->view()});
  EXPECT_FALSE(page.startAllTaskButton()->isVisible());
  EXPECT_EQ(page.downloadedHeadBox()->parentWidget(), page.view());
  EXPECT_EQ(page.downloadingHeadBox()->parentWidget(), nullptr);
  // The number comes from the list itself instead of being fixed, and a count of zero gives an
  // empty label, not "0 items".
  const int shown = page.downloadedList()->displayItemCount();
  EXPECT_EQ(page.stateInfoLable()->text(), shown < 1 ? QString() : QString("%1 items").arg(shown));

  // While Finished shows, another finished task brings no badge.
  page.mediaDownloadTaskDidFinished(taskAt(1));
  EXPECT_FALSE(page.downloadedTab()->drawRedOval());

  page.changeToDownloadingView();
  EXPECT_TRUE(page.isShowingDownloading());
  EXPECT_EQ(page.downloadingHeadBox()->parentWidget(), page.view());
  EXPECT_EQ(page.stateInfoLable()->text(), "2 items");
}

TEST_F(DownloadPageTest, TheToolBarDeleteTakesTheSelectedRowsAndAllOnlyWithoutASelection) {
  makeQueue();
  queue.reset();
  auto& page = makePage();
  // Both questions depend on these preferences, so they are switched on to make the outcome
  // certain.
  platform::UserDefaults::standard().setBool(true, QStringLiteral("AlertWhenDeleteDownloading"));
  platform::UserDefaults::standard().setBool(true,
                                             QStringLiteral("AlertWhenDeleteAllDownloading"));
  DownloadingViewCtr* list = page.downloadingList();
  for (const char* name : {"keep", "gone", "also"})
    list->addMediaDownloadTask(hangingPage(QString::fromLatin1(name)), {});
  ASSERT_TRUE(waitForQueued(3));
  // Analysing tasks are busy: the queue asks first.
  ASSERT_TRUE(testsupport::waitFor([&] {
    return taskAt(0)->downloadStatus() == 1 && taskAt(1)->downloadStatus() == 1;
  }));
  const QString gone = taskAt(1)->pageUrl();

  // One row selected: the question is about the selection, and only it goes.
  list->selectRowIndexes({1});
  QString asked;
  // Prepared before the click, because the question blocks until it is answered. The text it
  // showed is stored in asked.
  queuetest::answerNextQuestion(true, &asked);
  QTest::mouseClick(page.deleteTaskButton(), Qt::LeftButton);
  EXPECT_EQ(asked.toStdString(),
            "Are you sure you want to delete these task(s) from the downloading queue?");
  ASSERT_TRUE(waitForQueued(2));
  EXPECT_FALSE(queuedAddresses().contains(gone));

  // Nothing selected: the button deletes every task, after its own question.
  list->selectRowIndexes({});
  // Emptied so that the text of the first question cannot pass for the second.
  asked.clear();
  queuetest::answerNextQuestion(true, &asked);
  QTest::mouseClick(page.deleteTaskButton(), Qt::LeftButton);
  EXPECT_EQ(asked.toStdString(),
            "Are you sure you want to delete all of the tasks from the downloading queue?");
  ASSERT_TRUE(waitForQueued(0));
}

// A recorder that only counts its starts.
class CountingRecorder : public ScreenRecordLauncher {
 public:
  // Static because the page gets its recorder from the factory and the test never sees the object.
  // The test sets it to zero itself.
  static inline int starts = 0;
  void setDelegate(ScreenRecordCtrlDelegate*) override {}
  void showScreenRecordWnd() override { ++starts; }
};

TEST_F(DownloadPageTest, AFailedRowsRecordLinkStartsTheRecorder) {
  // Must come before the page makes any rows, so that they are of the type the cast below looks
  // for.
  DLoadingItemViewCtr::registerInApplication();
  CountingRecorder::starts = 0;
  ToolBoxLaunchers::registerScreenRecorder([] { return std::make_unique<CountingRecorder>(); },
                                           [] { return false; });
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  makeQueue();
  queue.reset();
  auto& page = makePage();
  DownloadingViewCtr* list = page.downloadingList();
  const OVMediaDownloadTaskPtr task =
      list->addMediaDownloadTask(site.url(QStringLiteral("/watch/missing.html")), {}, false);
  ASSERT_TRUE(task);
  // The queue takes the task in when the engine reports it added.
  DLoadingItemViewCtr* row = nullptr;
  // Tries again until the list knows the task, then has the list build the row's controller. The
  // raw pointer belongs to the node, so it is good only while the node keeps that controller.
  ASSERT_TRUE(testsupport::waitFor([&] {
    const DownloadNodePtr node = list->nodeOfTask(task);
    if (!node) return false;
    list->initDLoadingItemViewCtrWithDownloadNode(node);
    row = dynamic_cast<DLoadingItemViewCtr*>(node->downloadViewCtrl().get());
    return row != nullptr;
  }));
  // The engine sets the task's state at once and tells its observers on a
  // later turn of the event loop: the row shows the failure line once it
  // has heard the failure, which may be after the state reads 3.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 3 && row->isStatusClickable(); }, 60000))
      << task->downloadStatus() << " " << row->statusText().toStdString();
  ASSERT_EQ(row->statusText(), QStringLiteral("Failed to download. Click to record it."));
  row->clickStatusLine();
  EXPECT_EQ(CountingRecorder::starts, 1);
  EXPECT_TRUE(page.isRecording());
  EXPECT_FALSE(page.recordButton()->isEnabled());
  // Both registrations reach beyond this test, so they are undone to keep later tests from getting
  // this recorder or these rows.
  ToolBoxLaunchers::removeAll();
  DownloadingRowFactory::registerFactory({});
}

TEST_F(DownloadPageTest, TurboTurnsOnOnlyWhenTheWindowSaysSo) {
  auto& page = makePage();
  auto& defaults = platform::UserDefaults::standard();
  // Closing the window counts as a no. The check below wants no stored value at all, which is
  // stricter than a stored false.
  testsupport::whenModalShows<TurboAminWindowCtrl>([](TurboAminWindowCtrl* w) { w->close(); });
  page.clickSpeedUp();
  ASSERT_NE(page.turboWindow(), nullptr);
  EXPECT_EQ(page.turboWindow()->size(), QSize(526, 279));
  EXPECT_FALSE(defaults.hasPersistentValue("AutoDownloadSpeedup"));
  EXPECT_EQ(page.turboTaskButton()->normalSliceName(), "Slice-picture-340_");

  testsupport::whenModalShows<TurboAminWindowCtrl>(
      [](TurboAminWindowCtrl* w) { QTest::mouseClick(w->highSpeedButton(), Qt::LeftButton); });
  page.clickSpeedUp();
  EXPECT_TRUE(defaults.boolForKey("AutoDownloadSpeedup"));
  EXPECT_EQ(page.turboTaskButton()->normalSliceName(), "Slice-picture-342_");

  // Off again without a window.
  bool windowShown = false;
  // If a window did open, clickSpeedUp would block; this timer would then note it and close it, so
  // the test fails instead of hanging.
  QTimer::singleShot(300, [&] {
    if (auto* w = qobject_cast<TurboAminWindowCtrl*>(QApplication::activeModalWidget())) {
      windowShown = true;
      w->close();
    }
  });
  page.clickSpeedUp();
  EXPECT_FALSE(defaults.boolForKey("AutoDownloadSpeedup"));
  EXPECT_EQ(page.turboTaskButton()->normalSliceName(), "Slice-picture-340_");
  // Longer than the 300 ms of the timer, so the timer has fired before the flag is read and before
  // the locals it refers to are gone.
  QTest::qWait(400);
  EXPECT_FALSE(windowShown);
}

TEST_F(DownloadPageTest, ConvertModeStartsOnlyWithAFormatOfTheCatalogue) {
  auto& page = makePage();
  auto& defaults = platform::UserDefaults::standard();
  // Just making the page stores the switch as false, after SetUp had removed it.
  EXPECT_TRUE(defaults.hasPersistentValue("values.DownAndConvertOneMode"));
  EXPECT_FALSE(defaults.boolForKey("values.DownAndConvertOneMode"));
  EXPECT_EQ(page.convertedText(), "Download then Convert");
  EXPECT_EQ(page.convertedLabel()->palette().color(QPalette::WindowText), QColor(127, 127, 127));

  FormatSelector& selector = FormatSelector::sharedFormatSelector();
  std::unique_ptr<EncFormatMgr> catalogue =
      EncFormatMgr::loadManager(platform::Bundle::main().pathForResource("Format", "pro"),
                                testsupport::homeDir() + "/CustomFormat2.pro");
  ASSERT_TRUE(catalogue);
  // The selector is shared and holds a plain pointer, while the catalogue belongs to this test. It
  // is taken back at the end, before the catalogue is destroyed.
  selector.setCatalogue(catalogue.get());
  // No format of the catalogue has this id, so the mode stays off, nothing is recorded and the
  // switch does not move.
  page.formatSelectorDidSelectItem(987654321);
  EXPECT_FALSE(defaults.boolForKey("values.DownAndConvertOneMode"));
  EXPECT_FALSE(defaults.hasPersistentValue("OneModeConvertSetingParam"));
  EXPECT_EQ(page.oneConverterSwitch()->state(), 0);

  const int id = EncFormatMgr::kDefaultAudioFormatID;
  ASSERT_TRUE(catalogue->formatItemForID(id));
  selector.setFormatID(id);
  page.formatSelectorDidSelectItem(id);
  EXPECT_TRUE(defaults.boolForKey("values.DownAndConvertOneMode"));
  // The mode is kept in two places, the preferences and the values of GolobFun, and both have to
  // change together.
  EXPECT_TRUE(GolobFun::infoValueForKey("DownAndConvertOneMode").toBool());
  const QVariantMap param = defaults.dictionaryForKey("OneModeConvertSetingParam");
  EXPECT_EQ(param.value("formatID").toInt(), id);
  EXPECT_EQ(param.value("encParam").toByteArray().size(), 70480);
  const QString title = param.value("FormatTitle").toString();
  EXPECT_FALSE(title.isEmpty());
  EXPECT_EQ(page.convertedText(), "Download then Convert to " + title);
  EXPECT_TRUE(DownloadedViewCtrl::isDownAndConvertOneMode()) << "the list reads the same switch";
  ASSERT_TRUE(testsupport::waitFor([&] { return page.oneConverterSwitch()->state() == 1; }));

  // Off: the record stays for the next time.
  page.oneClickConverter();
  EXPECT_FALSE(defaults.boolForKey("values.DownAndConvertOneMode"));
  EXPECT_FALSE(GolobFun::infoValueForKey("DownAndConvertOneMode").toBool());
  EXPECT_FALSE(DownloadedViewCtrl::isDownAndConvertOneMode());
  EXPECT_EQ(defaults.dictionaryForKey("OneModeConvertSetingParam").value("formatID").toInt(), id);
  EXPECT_EQ(page.oneConverterSwitch()->state(), 0);
  EXPECT_EQ(page.convertedText(), "Download then Convert");
  selector.setCatalogue(nullptr);
}

// ---- the slide switch ----

class SwitchDelegate : public AFSwitchControlDelegate {
 public:
  // Says whether the switch should ask before it changes. When it does, this delegate only counts
  // the question and leaves the state alone, so a click then has no effect.
  bool answersSwitchWillChangeStatus() const override { return answersWill; }
  void switchWillChangeStatus(AFSwitchControl*) override { ++will; }
  // Reads the state during the call, so the log shows that the new state is already set when the
  // delegate hears of it.
  void switchChangedStatus(AFSwitchControl* c) override { changes << c->state(); }
  bool answersWill = false;
  int will = 0;
  QList<int> changes;
};

// Holds a text instead of a truth value, so that a binding to the switch needs a transformer.
// Writing value_ directly sends no signal, unlike a change through setProperty.
class BoolHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString value MEMBER value_ NOTIFY valueChanged)
 public:
  QString value_ = "no";
 signals:
  void valueChanged();
};

TEST(AFSwitchControlTest, ClicksDragsAndTheDelegate) {
  QWidget host;
  AFSwitchControl sw(&host);
  sw.setGeometry(0, 0, 75, 23);
  host.show();
  SwitchDelegate d;
  sw.setDelegate(&d);
  EXPECT_EQ(sw.state(), 0);

  // Unbound: the switch keeps its own value and the knob follows.
  sw.setState(1);
  EXPECT_EQ(sw.valueForBinding("value").toInt(), 1);
  // The state changes at once but the knob slides, so its offset reaches 1.0 only after the
  // animation. The next click waits for that, because its meaning depends on where the knob
  // stands.
  ASSERT_TRUE(testsupport::waitFor([&] { return sw.offset() == 1.0; }, 2000));
  EXPECT_EQ(sw.sliceName(), "mainform-73");

  // A click on the knob toggles; a press beside it on the off side turns off.
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(60, 11));
  EXPECT_EQ(sw.state(), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return sw.offset() == 0.0; }, 2000));
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(70, 11));  // right of the knob
  EXPECT_EQ(sw.state(), 1);
  ASSERT_TRUE(testsupport::waitFor([&] { return sw.offset() == 1.0; }, 2000));
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, 11));  // left of the knob
  EXPECT_EQ(sw.state(), 0);
  // The first entry comes from setState, so changes made in code are reported as well as clicks.
  EXPECT_EQ(d.changes, (QList<int>{1, 0, 1, 0}));
  ASSERT_TRUE(testsupport::waitFor([&] { return !sw.isAnimating(); }, 2000));

  // Drags: the travel is 37 points; less than a quarter keeps the state.
  auto drag = [&](int from, int to) {
    QTest::mousePress(&sw, Qt::LeftButton, {}, QPoint(from, 11));
    QMouseEvent move(QEvent::MouseMove, QPointF(to, 11), sw.mapToGlobal(QPointF(to, 11)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&sw, &move);
    QTest::mouseRelease(&sw, Qt::LeftButton, {}, QPoint(to, 11));
    testsupport::waitFor([&] { return !sw.isAnimating(); }, 2000);
  };
  drag(19, 19 + 8);  // 8 / 37 < 0.25
  EXPECT_EQ(sw.state(), 0);
  // The knob goes back to its starting place after a drag that was too short.
  EXPECT_EQ(sw.offset(), 0.0);
  drag(19, 19 + 10);  // 10 / 37 > 0.25
  EXPECT_EQ(sw.state(), 1);
  // From the on side the knob starts at 19 + 37 = 56 and the same limit holds the other way.
  drag(56, 56 - 8);
  EXPECT_EQ(sw.state(), 1);
  drag(56, 56 - 10);
  EXPECT_EQ(sw.state(), 0);

  // A delegate that answers the will-change question decides alone.
  d.answersWill = true;
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(70, 11));
  EXPECT_EQ(d.will, 1);
  EXPECT_EQ(sw.state(), 0);
  // The delegate was declared after the switch and so is destroyed first; the switch must not keep
  // its address.
  sw.setDelegate(nullptr);
}

TEST(AFSwitchControlTest, BoundThroughATransformer) {
  AFSwitchControl sw;
  BoolHolder holder;
  auto transformer = std::make_shared<AFValueTransformer>();
  transformer->transformedValue = [](const QVariant& v) { return QVariant(v.toString() == "yes"); };
  transformer->reverseTransformedValue = [](const QVariant& v) {
    return QVariant(v.toBool() ? QString("yes") : QString("no"));
  };
  // Set before the binding, so the switch has to fetch the first value itself without waiting for
  // a signal.
  holder.value_ = "yes";
  sw.bind("value", &holder, "value", transformer);
  EXPECT_EQ(sw.state(), 1);
  EXPECT_EQ(sw.offset(), 1.0) << "binding puts the knob without animation";
  sw.setState(0);
  EXPECT_EQ(holder.value_, "no") << "the reverse-transformed value is stored";
  // The binding gives the transformed value, a truth value, and not the text that the holder
  // stores.
  EXPECT_EQ(sw.valueForBinding("value"), QVariant(false));
  holder.setProperty("value", "yes");
  emit holder.valueChanged();
  EXPECT_EQ(sw.state(), 1);
  ASSERT_TRUE(testsupport::waitFor([&] { return sw.offset() == 1.0; }, 2000));
  sw.unbind("value");
  EXPECT_FALSE(sw.isBound("value"));
  // Unbinding puts the switch back to off, although the holder still says "yes".
  EXPECT_EQ(sw.state(), 0);
}

}  // namespace

#include "DownloadViewCtrlTest.moc"
