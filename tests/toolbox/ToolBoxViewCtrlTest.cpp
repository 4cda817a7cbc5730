// The toolbox page: its tiles, what a click on each one opens, the
// conversion list's request for the metadata editor, and the DVD copy and
// screen recorder tools through their launchers.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>

#include "GaCollectManager.h"
#include "IM_MediaItem.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MainThread.h"
#include "MediaFixtures.h"
#include "MediaMetaManager.h"
#include "MetaDataInfoWndCtrl.h"
#include "ModalWatch.h"
#include "ModulePageRegistry.h"
#include "OVMediaFileInfo.h"
#include "SafeSave.h"
#include "TestSupport.h"
#include "TextFieldFont.h"
#include "ToolBoxItemView.h"
#include "ToolBoxViewCtrl.h"
#include "Workspace.h"

namespace {

using Request = ToolBoxViewCtrl::MetaDataEditorRequest;

// Wraps the first program of a real media file in a list item. The program count is tested before
// index 0 is asked for, and null stands for a file that could not be used, so a caller asserts on
// the result before touching it.
IM_MediaItemPtr itemFor(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// A stand-in for the DVD copy window.
struct FakeDVDCopy : DVDCopyLauncher {
  // The results are static because the page builds the launcher itself through the registered
  // factory and the test never holds the object. They carry over from one test to the next unless
  // SetUp resets them.
  static inline int runs = 0;
  static inline QWidget* parent = nullptr;
  void runModal(QWidget* mainWindow) override {
    ++runs;
    parent = mainWindow;
  }
};

// A stand-in for the screen recorder; the page's delegate is kept to end the
// recording from the test.
struct FakeRecorder : ScreenRecordLauncher {
  static inline int made = 0;
  static inline int shown = 0;
  static inline ScreenRecordCtrlDelegate* delegate = nullptr;
  // Points at the newest recorder without owning it. The destructor clears it only when it still
  // names the dying object, so a recorder destroyed after its successor was made does not wipe the
  // pointer to that successor.
  static inline FakeRecorder* last = nullptr;
  static inline bool recordingElsewhere = false;
  FakeRecorder() {
    ++made;
    last = this;
  }
  ~FakeRecorder() override {
    if (last == this) last = nullptr;
  }
  void setDelegate(ScreenRecordCtrlDelegate* d) override { delegate = d; }
  void showScreenRecordWnd() override { ++shown; }
};

// Each test starts with a shown page that has an empty Host, no registered launchers and a runner
// that notes editor requests instead of opening a window. A test that needs tools or host answers
// adds them with registerFakes and makePage.
class ToolBoxViewCtrlTest : public ::testing::Test {
 protected:
  // The analytics client, the launcher registry and the workspace opener are shared by the whole
  // process, so they are reset here. The waiting list is drained before the page exists, which
  // leaves only this test's events for toolboxActions to find.
  void SetUp() override {
    GaCollectManager::setDefaultServiceURL(QUrl());
    drainAnalytics();
    ToolBoxLaunchers::removeAll();
    FakeDVDCopy::runs = 0;
    FakeDVDCopy::parent = nullptr;
    FakeRecorder::made = FakeRecorder::shown = 0;
    FakeRecorder::delegate = nullptr;
    FakeRecorder::recordingElsewhere = false;
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
    makePage({});
  }
  void TearDown() override {
    // The page goes first, while the launchers and the opener it may use are still in place.
    page_.reset();
    ToolBoxLaunchers::removeAll();
    platform::Workspace::setOpener(nullptr);
  }

  // The old page is destroyed before the new one is built. Plain assignment would construct the
  // second page while the first was still alive, and both could then react to the same
  // notification. Requests already noted stay in the list.
  void makePage(ToolBoxViewCtrl::Host host) {
    page_.reset();
    page_ = std::make_unique<ToolBoxViewCtrl>(std::move(host));
    page_->setMetaDataEditorRunner([this](const Request& r) { requests_.append(r); });
    page_->view()->resize(900, 560);
    page_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_->view()));
  }

  // Not part of SetUp, so that tests can also see a page whose tools are absent. It may be called
  // after the page was made, as the recording test does, because the launchers are looked up at
  // the click. The second recorder callable reads its flag anew at each call.
  static void registerFakes() {
    ToolBoxLaunchers::registerDVDCopy([] { return std::make_unique<FakeDVDCopy>(); });
    ToolBoxLaunchers::registerScreenRecorder([] { return std::make_unique<FakeRecorder>(); },
                                             [] { return FakeRecorder::recordingElsewhere; });
  }

  // Empties the analytics client's waiting list (no service: the batch goes
  // nowhere).
  static void drainAnalytics() {
    // Tops the waiting list up to ten events and sends it: with 3 waiting, the loop runs from 3 to
    // 9 and adds 7 fillers. Waiting for the posts keeps the sending from running on into the test.
    GaCollectManager& client = GaCollectManager::shareGaCollectManager();
    const int n = int(client.waitingEvents().size());
    if (n == 0) return;
    GaEventList filler;
    for (int i = n; i < 10; ++i) filler << GaCollectManager::getDicWith("Filler", "Filler");
    client.sendAnalyticsWithEvents(filler);
    client.waitForPosts();
  }
  // Reads the events that are still waiting, keeps those of the Toolbox category and returns their
  // actions in list order, so a comparison checks the order of the clicks as well as their names.
  static QStringList toolboxActions() {
    QStringList actions;
    for (const GaEvent& e : GaCollectManager::shareGaCollectManager().waitingEvents())
      if (e.value("ec").toString() == QLatin1String("Toolbox")) actions << e.value("ea").toString();
    return actions;
  }

  static void click(QWidget* tile) {
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  }

  // Runs `call` and answers the "Reminder" panel it must show; the panel's
  // title, text and button, or empty texts when none showed.
  static QStringList reminderShownBy(const std::function<void()>& call) {
    // The answer is armed before the call, because a modal box holds the call until someone closes
    // it. Every button text is added after the title and the message, so a match with a
    // three-entry list also proves that there is a single button. The short wait at the end lets a
    // box that shows late still be seen.
    QStringList seen;
    testsupport::whenModalShows<QMessageBox>([&](QMessageBox* box) {
      seen << box->windowTitle() << box->text();
      for (QAbstractButton* b : box->buttons()) seen << b->text();
      box->accept();
    });
    call();
    QTest::qWait(30);
    return seen;
  }

  std::unique_ptr<ToolBoxViewCtrl> page_;
  // Filled by the runner that makePage installs. The framework builds a new fixture object for
  // every test, so the list starts empty.
  QList<Request> requests_;
  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
};

TEST_F(ToolBoxViewCtrlTest, TilesCarryTheirCodesIconsAndTexts) {
  struct Tile {
    ToolBoxItemView* view;
    unsigned code;
    const char* title;
    const char* description;
  };
  // The codes are single bits, from 1 to 32. The test for unknown codes uses 64, the next one up.
  const Tile tiles[] = {
      {page_->mediaInfoItem(), 1, "Fix Video Metadata",
       "Auto-fix and edit video metadata information."},
      {page_->vrConverterItem(), 2, "VR Converter",
       "Convert videos to VR format and enjoy on your VR device."},
      {page_->gifMakerItem(), 4, "GIF Maker", "Make GIFs from videos or pictures."},
      {page_->castToTVItem(), 8, "Cast To TV", "Cast videos to TV as a media Server."},
      {page_->dvdCopyItem(), 16, "DVD Copy", "Copy DVD to ISO and DVD folder directly."},
      {page_->videoRecorderItem(), 32, "Screen Recorder",
       "Record all desktop activities with audio simultaneously."},
  };
  for (const Tile& t : tiles) {
    SCOPED_TRACE(t.title);
    ASSERT_TRUE(t.view);
    EXPECT_EQ(t.view->itemType(), t.code);
    // Compares pointers: the lookup by code has to return the very widget that the named accessor
    // returns.
    EXPECT_EQ(page_->itemForType(t.code), t.view);
    EXPECT_FALSE(t.view->favicon().isNull());
    EXPECT_EQ(t.view->title().text, QLatin1String(t.title));
    EXPECT_EQ(t.view->subTitle().text, QLatin1String(t.description));
    EXPECT_EQ(*t.view->title().attributes.font, systemFontOfSize(12));
    EXPECT_EQ(*t.view->subTitle().attributes.font, systemFontOfSize(11));
    EXPECT_EQ(*t.view->title().attributes.color, QColor(52, 49, 58));
    EXPECT_TRUE(t.view->isActionEnabled());
    EXPECT_TRUE(t.view->isVisible());
  }
  EXPECT_EQ(page_->mediaToolsLabel()->text(), QStringLiteral("Media Tools"));
  EXPECT_EQ(page_->otherToolsLabel()->text(), QStringLiteral("Assistant Tools"));
}

TEST_F(ToolBoxViewCtrlTest, ATileClickOpensTheEditorInFileMode) {
  click(page_->mediaInfoItem());
  ASSERT_EQ(requests_.size(), 1);
  // Style 1 goes with the page itself as sender and no item. A request that comes from the
  // conversion list gets style 0 and carries the list's own sender, item and image.
  EXPECT_EQ(requests_[0].style, 1u);
  EXPECT_EQ(requests_[0].sender.data(), page_.get());
  EXPECT_EQ(requests_[0].mediaItem, nullptr);
  EXPECT_EQ(requests_[0].originImage, QString());
  EXPECT_EQ(toolboxActions(), QStringList{"Toolbox_FixVideoMetadata"});
}

TEST_F(ToolBoxViewCtrlTest, TheConversionListOpensTheEditorOnItsItem) {
  QObject list;
  IM_MediaItemPtr item = std::make_shared<IM_MediaItem>();
  // With "sync" set, the request is handled inside the post, so the test can check the result at
  // once without running the event loop.
  QVariantMap info{{"toolbar item type", 1},
                   {"media item", QVariant::fromValue(item)},
                   {"origin image", QStringLiteral("/tmp/thumb.png")},
                   {"sync", true}};
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ToolBoxSwitchViewNotification"), QVariant::fromValue<QObject*>(&list), info);
  ASSERT_EQ(requests_.size(), 1) << "handled before the post returned";
  EXPECT_EQ(requests_[0].style, 0u);
  EXPECT_EQ(requests_[0].sender.data(), &list);
  EXPECT_EQ(requests_[0].mediaItem, item);
  EXPECT_EQ(requests_[0].originImage, QStringLiteral("/tmp/thumb.png"));

  // Without a sender, without a type or without user info nothing opens.
  auto& center = platform::NotificationCenter::defaultCenter();
  // This post still has the type and lacks just the sender, which is why the type is removed only
  // afterwards. Each of the three posts thus fails for its own reason.
  center.postNotificationName(QStringLiteral("ToolBoxSwitchViewNotification"), QVariant(), info);
  info.remove("toolbar item type");
  center.postNotificationName(QStringLiteral("ToolBoxSwitchViewNotification"),
                              QVariant::fromValue<QObject*>(&list), info);
  center.postNotificationName(QStringLiteral("ToolBoxSwitchViewNotification"),
                              QVariant::fromValue<QObject*>(&list));
  // The last post carries no "sync" entry, so a request it caused could arrive later. The wait
  // gives it time to show up before the count is checked again; the 1 is the request from the
  // first post.
  QTest::qWait(20);
  EXPECT_EQ(requests_.size(), 1);
}

TEST_F(ToolBoxViewCtrlTest,
       ASyncRequestFromAnotherThreadIsHandledOnTheMainThreadBeforeThePostReturns) {
  QObject list;
  std::atomic<bool> ranOnMain{false};
  page_->setMetaDataEditorRunner([&](const Request& r) {
    ranOnMain = platform::MainThread::isMainThread();
    requests_.append(r);
  });
  // Starts at -1 to tell a poster that never got past its post from one that found no request,
  // which would read 0.
  std::atomic<int> seenAfterPost{-1};
  QThread* poster = QThread::create([&] {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("ToolBoxSwitchViewNotification"), QVariant::fromValue<QObject*>(&list),
        QVariantMap{{"toolbar item type", 1}, {"sync", true}});
    // Read on the posting thread straight after the post. A 1 here means the main thread had
    // already finished the runner; a request that was merely queued would leave 0.
    seenAfterPost = int(requests_.size());
  });
  poster->start();
  // The main thread has to go on handling events here, because the post holds the poster until the
  // request has run on the main thread. Calling wait() first would leave the two threads waiting
  // for each other.
  ASSERT_TRUE(testsupport::waitFor([&] { return poster->isFinished(); }, 10000));
  poster->wait();
  delete poster;
  EXPECT_EQ(seenAfterPost.load(), 1);
  EXPECT_TRUE(ranOnMain.load());
}

TEST_F(ToolBoxViewCtrlTest, TheThreeToolsThatAreNotHereOnlyCount) {
  bool boxShown = false;
  // A modal box would hold the click that opened it. The timer fires inside the box's own event
  // loop, notes the box and rejects it, so an unexpected box makes the test fail instead of hang.
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      boxShown = true;
      box->reject();
    }
  });
  watch.start();
  click(page_->vrConverterItem());
  click(page_->gifMakerItem());
  click(page_->castToTVItem());
  QTest::qWait(50);
  EXPECT_FALSE(boxShown);
  EXPECT_TRUE(requests_.isEmpty());
  EXPECT_EQ(toolboxActions(),
            (QStringList{"Toolbox_VR Converter", "Toolbox_GIF Maker", "Toolbox_CasttoTV"}));
}

TEST_F(ToolBoxViewCtrlTest, ADoubleClickOpensOnceAndAReleaseOutsideNotAtAll) {
  ToolBoxItemView* tile = page_->mediaInfoItem();
  // A double click as the window system delivers it: press, release, the
  // second press as a double-click event, release. The first release is a
  // click; the second is not.
  const QPoint centre = tile->rect().center();
  QTest::mousePress(tile, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(tile, Qt::LeftButton, {}, centre);
  EXPECT_EQ(requests_.size(), 1);
  // Built by hand so that the tile gets the double-click event alone, with no ordinary press in
  // front of it.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(centre),
                     tile->mapToGlobal(QPointF(centre)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(tile, &second);
  QTest::mouseRelease(tile, Qt::LeftButton, {}, centre);
  EXPECT_EQ(requests_.size(), 1);
  requests_.clear();

  // The release lands 5 pixels beyond the right edge. The tile has to drop its pressed state even
  // though no click results.
  QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
  EXPECT_TRUE(tile->isPressed());
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(tile->width() + 5, tile->height() / 2));
  EXPECT_FALSE(tile->isPressed());
  EXPECT_TRUE(requests_.isEmpty());

  // A disabled tile does not act.
  tile->setActionEnabled(false);
  click(tile);
  EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(ToolBoxViewCtrlTest, ThePointerLightensAndAPressDarkensTheTile) {
  ToolBoxItemView* tile = page_->dvdCopyItem();
  // The three points are the position in the tile, in its window and on the screen. The press then
  // replaces the entered state rather than adding to it, and leaving clears the pressed state
  // although the button was never released. No release is sent, since a click on this tile would
  // open the reminder box.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), tile->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(tile, &enter);
  EXPECT_TRUE(tile->isEntered());
  QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(tile->isEntered());
  EXPECT_TRUE(tile->isPressed());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tile, &leave);
  EXPECT_FALSE(tile->isEntered());
  EXPECT_FALSE(tile->isPressed());
}

TEST_F(ToolBoxViewCtrlTest, ToolsThatAreNotThereAndUnknownCodesSaySoonToCome) {
  // The order is that of reminderShownBy: title, message, button. No launcher is registered in
  // this test, so both tool tiles take the same path as an unknown code.
  const QStringList reminder{"Reminder", "Soon to come, please wait...", "OK"};
  EXPECT_EQ(reminderShownBy([&] { click(page_->dvdCopyItem()); }), reminder);
  EXPECT_EQ(reminderShownBy([&] { click(page_->videoRecorderItem()); }), reminder);
  QObject list;
  EXPECT_EQ(reminderShownBy([&] {
              platform::NotificationCenter::defaultCenter().postNotificationName(
                  QStringLiteral("ToolBoxSwitchViewNotification"),
                  QVariant::fromValue<QObject*>(&list),
                  QVariantMap{{"toolbar item type", 64}, {"sync", true}});
            }),
            reminder);
  EXPECT_FALSE(page_->isRecording());
  // Both tile clicks are counted although the tools are absent, while the notification with code
  // 64 adds no action.
  EXPECT_EQ(toolboxActions(), (QStringList{"Toolbox_DVD Copy", "Toolbox_ScreenRecorder"}));
}

TEST_F(ToolBoxViewCtrlTest, DVDCopyRunsOnTheMainWindowUnlessADiscIsBeingBurnt) {
  registerFakes();
  bool burning = true;
  // The second Host callable tells whether a disc is being burnt. It captures the variable by
  // reference and is asked at each click, so setting it to false further down changes the answer
  // for the same page.
  makePage({nullptr, [&] { return burning; }});
  click(page_->dvdCopyItem());
  EXPECT_EQ(FakeDVDCopy::runs, 0);
  // The sheet on the page's window.
  MGMessageBox* sheet = nullptr;
  // The sheet does not hold the click: it is still open when the click returns. The test therefore
  // looks for it among the visible top-level windows instead of arming an answer beforehand.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible()) sheet = box;
        return sheet != nullptr;
      },
      5000));
  EXPECT_EQ(sheet->messageTextField()->text(),
            QStringLiteral("There're burning task(s) in progess,please try later."));
  // The sheet is closed and given a moment to go away before the tile is clicked again.
  sheet->clickButton(sheet->defaultButtion());
  QTest::qWait(20);

  burning = false;
  click(page_->dvdCopyItem());
  EXPECT_EQ(FakeDVDCopy::runs, 1);
}

TEST_F(ToolBoxViewCtrlTest, DecliningTheRunningTasksQuestionStartsNoRecording) {
  registerFakes();
  // The first Host callable reports running tasks, which is what brings up the question. The
  // second is left empty.
  makePage({[] { return true; }, nullptr});
  QString question;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    question = box->messageTextField()->text();
    box->clickButton(box->defaultButtion());  // "NO"
  });
  click(page_->videoRecorderItem());
  EXPECT_EQ(question,
            QStringLiteral("Some tasks are running now, do you want to continue recording?"));
  // After "NO" the recorder was not even constructed, and the tile stays enabled for another try.
  EXPECT_EQ(FakeRecorder::made, 0);
  EXPECT_TRUE(page_->videoRecorderItem()->isActionEnabled());
  EXPECT_FALSE(page_->isRecording());

  // A new answer is armed for the second click, this time pressing the other button.
  testsupport::whenModalShows<MGMessageBox>(
      [&](MGMessageBox* box) { box->clickButton(box->otherButton()); });
  click(page_->videoRecorderItem());  // "YES"
  EXPECT_EQ(FakeRecorder::made, 1);
  EXPECT_EQ(FakeRecorder::shown, 1);
  EXPECT_EQ(FakeRecorder::delegate, page_.get());
  EXPECT_TRUE(page_->isRecording());
}

TEST_F(ToolBoxViewCtrlTest, ARecordingDisablesItsTileUntilTheRecorderReports) {
  registerFakes();
  EXPECT_FALSE(page_->isRecording());
  click(page_->videoRecorderItem());
  ASSERT_EQ(FakeRecorder::made, 1);
  EXPECT_TRUE(page_->isRecording());
  EXPECT_FALSE(page_->videoRecorderItem()->isActionEnabled());
  // The page is the delegate, so this call plays the recorder window being closed without a
  // recording. The page must leave the recording state and show no file.
  FakeRecorder::delegate->cropWillClose(FakeRecorder::last);
  EXPECT_FALSE(page_->isRecording());
  EXPECT_TRUE(opener_->shownItems().isEmpty());

  click(page_->videoRecorderItem());
  ASSERT_EQ(FakeRecorder::made, 2);
  EXPECT_TRUE(page_->isRecording());
  const QString file = testsupport::homeDir() + QStringLiteral("/recording.mov");
  testsupport::writeFile(file, "recorded");
  // The other way a recording ends: a file is handed over, and the page shows it through the
  // workspace opener. Both ways must clear the recording state, or the tile could not start the
  // next one.
  FakeRecorder::delegate->recordDidEnd(FakeRecorder::last, file);
  EXPECT_FALSE(page_->isRecording());
  ASSERT_EQ(opener_->shownItems().size(), 1);
  // Each entry of shownItems is a list of URLs, so this checks for one call that names exactly one
  // file.
  EXPECT_EQ(opener_->shownItems().first(), QList<QUrl>{QUrl::fromLocalFile(file)});

  // A recording that runs elsewhere blocks a new one silently.
  FakeRecorder::recordingElsewhere = true;
  click(page_->videoRecorderItem());
  // Still 2: the query for a recording elsewhere is answered before another recorder is made.
  EXPECT_EQ(FakeRecorder::made, 2);
  EXPECT_FALSE(page_->isRecording());
}

TEST_F(ToolBoxViewCtrlTest, TheEditorRunsModallyInTheModeOfItsOpener) {
  page_->setMetaDataEditorRunner({});  // the real window
  struct Seen {
    // 99 is neither of the two styles checked below, so an editor that never showed cannot pass
    // for one that did.
    unsigned style = 99;
    IM_MediaItemPtr item;
    bool modal = false;
  };
  // Must be called before the action that opens the editor. The editor runs modally, so the action
  // returns only once this callback has closed it. The state is read before the closing, and the
  // Seen object has to outlive the callback.
  auto answer = [](Seen* seen) {
    testsupport::whenModalShows<MetaDataInfoWndCtrl>([seen](MetaDataInfoWndCtrl* editor) {
      seen->style = editor->style();
      seen->item = editor->mediaItem();
      seen->modal = editor->isModal();
      editor->closeSheetWindow();
    });
  };
  Seen tile;
  answer(&tile);
  click(page_->mediaInfoItem());
  EXPECT_EQ(tile.style, 1u);
  EXPECT_EQ(tile.item, nullptr);
  EXPECT_TRUE(tile.modal);
  ASSERT_TRUE(page_->metaDataInfoWndCtrl());

  Seen row;
  answer(&row);
  IM_MediaItemPtr item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  // The title is set on the item in memory and its tags are marked as loaded. The name field
  // checked at the end can then show that the editor took its text from the item and not from the
  // file.
  item->ID3Info()->title = QStringLiteral("From the list");
  item->ID3Info()->hasLoadID3Info = true;
  QObject list;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ToolBoxSwitchViewNotification"), QVariant::fromValue<QObject*>(&list),
      QVariantMap{
          {"toolbar item type", 1}, {"media item", QVariant::fromValue(item)}, {"sync", true}});
  EXPECT_EQ(row.style, 0u);
  EXPECT_EQ(row.item, item);
  EXPECT_EQ(page_->metaDataInfoWndCtrl()->nameField()->text(), QStringLiteral("From the list"));
}

TEST_F(ToolBoxViewCtrlTest, ThePageIsRegisteredUnderTheToolboxTag) {
  // Any earlier registration is removed first, so the page found below can only come from
  // registerFactory. The last line takes it out again for the tests that follow.
  ModulePageRegistry::share().unregisterPage(ModulePageRegistry::kToolbox);
  ToolBoxViewCtrl::registerFactory();
  ASSERT_TRUE(ModulePageRegistry::share().hasPage(ModulePageRegistry::kToolbox));
  std::unique_ptr<ModulePage> page =
      ModulePageRegistry::share().createPage(ModulePageRegistry::kToolbox);
  ASSERT_TRUE(dynamic_cast<ToolBoxViewCtrl*>(page.get()));
  page->setup();
  EXPECT_TRUE(page->view());
  EXPECT_FALSE(page->isRecording());
  ModulePageRegistry::share().unregisterPage(ModulePageRegistry::kToolbox);
}

// ---- drawing -------------------------------------------------------------------------------

TEST(ToolBoxItemViewLayout, IconAndTextsStandWhereTheTileDrawsThem) {
  AttributedString title =
      ToolBoxViewCtrl::toolItemAttributeTitle(QStringLiteral("Fix Video Metadata"));
  AttributedString sub = ToolBoxViewCtrl::toolItemAttributeSubTitle(QStringLiteral("Short."));
  // Rectangles count y downwards from the top, while the sums in the comments count from the
  // bottom edge, hence the "84 -" in the expectations. The icon's top is 84 - 23 - 48 = 13.
  const QSizeF bounds(300, 84);
  const auto l = ToolBoxItemView::layoutFor(bounds, QSizeF(48, 48), title, sub);
  // Icon: x 16, its lower edge (84 + 10 - 48) / 2 = 23 above the bottom.
  EXPECT_EQ(l.icon, QRectF(16, 84 - 23 - 48, 48, 48));
  // The text column starts 10 after the icon and ends 16 before the edge.
  EXPECT_EQ(l.title.x(), 74);
  EXPECT_EQ(l.subTitle.x(), 74);
  // 210 is the width of the text column: 300 less the 74 on its left and the 16 on its right. The
  // sizes are measured with the same width that the layout uses.
  const QSizeF t = ToolBoxItemView::calcTextSize(title, 210);
  const QSizeF s = ToolBoxItemView::calcTextSize(sub, 210);
  // mid = (84 + 20) / 2 = 52: the title's lower edge at 6 + 52, the
  // description's at 52 - its height (no shift for a short title).
  EXPECT_DOUBLE_EQ(l.title.bottom(), 84 - 58.0);
  // The title ends at y = 26 and the description starts at y = 32, which leaves a gap of 6 between
  // them.
  EXPECT_DOUBLE_EQ(l.subTitle.top(), 84 - 52.0);
  EXPECT_EQ(l.title.size(), t);
  EXPECT_EQ(l.subTitle.size(), s);

  // Without an icon the column starts at the left edge.
  EXPECT_EQ(ToolBoxItemView::layoutFor(bounds, QSizeF(), title, sub).title.x(), 0);
}

TEST(ToolBoxItemViewLayout, ATextWiderThanTheColumnWrapsIntoItsWidth) {
  AttributedString text = ToolBoxViewCtrl::toolItemAttributeSubTitle(
      QStringLiteral("Record all desktop activities with audio simultaneously."));
  // 10000 is far wider than the text, so this measures it on a single line.
  const QSizeF natural = ToolBoxItemView::calcTextSize(text, 10000);
  // Dividing by 2.5 puts the ratio between 2 and 3, so the truncation below gives n = 2. A natural
  // width of 300 gives a column of 120. With a line height of 14, the wrapped height is then 14 +
  // 28 + 13 = 55.
  const qreal column = std::floor(natural.width() / 2.5);
  const QSizeF wrapped = ToolBoxItemView::calcTextSize(text, column);
  const int n = int(natural.width() / column);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(wrapped.width(), column);
  EXPECT_DOUBLE_EQ(wrapped.height(), natural.height() + n * natural.height() + 13);
  // A default QSizeF is the invalid size of -1 by -1, not 0 by 0.
  EXPECT_EQ(ToolBoxItemView::calcTextSize(AttributedString{}, 10), QSizeF());
}

}  // namespace

// A tag save killed after it made its copy leaves that copy beside the
// user's file; the next start of the application (which makes this page)
// removes it and leaves the file as it was.
TEST(ToolBoxStart, RemovesTheCopyAKilledTagSaveLeft) {
  const QString source = testsupport::ffmpegFixture(
      "toolbox-start.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                            "libmp3lame", "-metadata", "title=Before"});
  ASSERT_FALSE(source.isEmpty());
  QTemporaryDir dir;
  // The file is copied into a directory of its own, so that listing the directory shows nothing
  // but this file and what the save leaves beside it.
  const QString path = dir.filePath(QStringLiteral("song.mp3"));
  ASSERT_TRUE(QFile::copy(source, path));
  const QByteArray before = testsupport::readFile(path);
  auto record = MediaMetaManager::readFileMetaData(path);
  ASSERT_TRUE(record);
  record->title = QStringLiteral("After");

  // The save runs in a forked child, so its abrupt end and the hook set there do not touch the
  // test process. The child leaves through _exit, which skips destructors and exit handlers;
  // otherwise it could remove the temporary directory that the parent still needs.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tagloom::setSaveStepHook([](const char* step) {
      if (std::strcmp(step, "after-tags") == 0) ::_exit(0);
    });
    MediaMetaManager::saveFileMetaData(path, *record);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 0 can come only from the hook at the "after-tags" step. A save that returned without
  // reaching that step ends with 1, and a child ended by a signal fails WIFEXITED.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save never reached its tags";
  auto filesIn = [&] {
    // Hidden and system files are listed too, so a leftover copy is counted even if its name
    // starts with a dot. The directory is read anew at each call.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  };
  ASSERT_EQ(filesIn().size(), 2);  // the file and the dead save's copy

  // Constructing the page is enough to trigger the removal; it is neither set up nor shown.
  ToolBoxViewCtrl page;
  EXPECT_EQ(filesIn(), QStringList{QStringLiteral("song.mp3")});
  // The bytes are compared with those read before the fork, which shows that the new title never
  // reached the user's file.
  EXPECT_EQ(testsupport::readFile(path), before);
}
