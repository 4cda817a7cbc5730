/*
 * Runs the screen recording entry against a fake recorder and follows one recording from the
 * start, through reports from another thread, to the call its page receives at the end. A start
 * minimizes the main window, sets a flag shared by all controllers and launches the recorder. The
 * end comes later through the event loop, so the tests wait for the page's counters before they
 * look at files or at the flag. The main window provider is global and has to be reset after each
 * test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <thread>

#include "ApplicationMainWindow.h"
#include "ScreenRecordCtrl.h"
#include "ScreenRecordServer.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

// The recorder as the entry sees it; reports arrive from another thread,
// as they may from the real one.
class FakeServer : public ScreenRecordServer {
 public:
  void setDelegate(ScreenRecordServerDelegate* d) override {
    delegate = d;
    ScreenRecordServer::setDelegate(d);
  }
  void launchScreenRecordClient() override { ++launches; }
  // Forgets the delegate first, so a later report through this object fails its check instead of
  // reaching a controller that has let go.
  void disConnection() override {
    ++disconnections;
    delegate = nullptr;
    ScreenRecordServer::disConnection();
  }
  void reportFromAnotherThread(const std::function<void(ScreenRecordServerDelegate*)>& fn) {
    // Read once into a local, because a report inside fn may lead to disConnection(), which clears
    // the member while further reports are still to be made.
    ScreenRecordServerDelegate* d = delegate;
    ASSERT_NE(d, nullptr);
    // The test's thread is blocked in join() until fn returns. A report that waited for this
    // thread's event loop would therefore hang.
    std::thread([d, fn] { fn(d); }).join();
  }

  // Atomic because it can be cleared on the reporting thread and is read on the test's thread.
  std::atomic<ScreenRecordServerDelegate*> delegate{nullptr};
  int launches = 0;
  int disconnections = 0;
};

// Counts the two ways a recording can end for its page: closed without a file, or ended with one.
struct Page : ScreenRecordCtrlDelegate {
  void cropWillClose(ScreenRecordLauncher*) override { ++crops; }
  void recordDidEnd(ScreenRecordLauncher*, const QString& file) override {
    ++ends;
    outFile = file;
  }
  int crops = 0, ends = 0;
  QString outFile;
};

struct MainWindow : MainWindowProvider {
  QWidget* mainWindow() const override { return window; }
  QWidget* window = nullptr;
};

class ScreenRecordCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    window_.resize(300, 200);
    window_.show();
    provider_.window = &window_;
    setMainWindowProvider(&provider_);
  }
  // The provider is a member of this fixture, so the global pointer must be dropped before the
  // fixture is destroyed.
  void TearDown() override { setMainWindowProvider(nullptr); }

  // The short delay keeps the tests quick, and the fixed clock makes the file name predictable.
  // The time is captured by value, so a test that wants it to move has to set its own clock.
  std::unique_ptr<ScreenRecordCtrl> makeCtrl(Page* page, const QDateTime& at) {
    auto c = std::make_unique<ScreenRecordCtrl>(&server_);
    c->setDelegate(page);
    c->setStepDelay(20ms);
    c->setClock([at] { return at; });
    return c;
  }
  QString recorderFile(const QString& name, const QByteArray& content) {
    const QString p = QDir(dir_.path()).filePath(name);
    EXPECT_TRUE(testsupport::writeFile(p, content));
    return p;
  }

  QTemporaryDir dir_;
  QWidget window_;
  MainWindow provider_;
  FakeServer server_;
  // Becomes the name "2025-03-04 05-06-07", with hyphens in place of the colons.
  const QDateTime at_{QDate(2025, 3, 4), QTime(5, 6, 7)};
};

TEST_F(ScreenRecordCtrlTest, AFinishedRecordingIsNamedAfterTheLocalTime) {
  Page page;
  auto ctrl = makeCtrl(&page, at_);
  ctrl->showScreenRecordWnd();
  EXPECT_TRUE(ScreenRecordCtrl::IsRecording());
  EXPECT_EQ(server_.launches, 1);
  EXPECT_TRUE(window_.isMinimized());

  const QString reported = recorderFile("Screen Recording 1.mp4", "take one");
  server_.reportFromAnotherThread([&](ScreenRecordServerDelegate* d) {
    d->screenRecordIsStartNeedUpdateButtonState();
    d->screenRecordIsOverNeedAddFileToResource(reported);
  });
  EXPECT_GE(server_.disconnections, 1);  // at once, on the reporting thread
  // The file is renamed after a pause and not during the report, so the result can only be seen
  // once the event loop has run.
  ASSERT_TRUE(testsupport::waitFor([&] { return page.ends == 1; }));
  // The new name stays in the recorder's folder and keeps the extension of the reported file.
  const QString expected = QDir(dir_.path()).filePath("2025-03-04 05-06-07.mp4");
  EXPECT_EQ(page.outFile, expected);
  EXPECT_EQ(testsupport::readFile(expected), QByteArray("take one"));
  EXPECT_FALSE(QFile::exists(reported));
  EXPECT_FALSE(ScreenRecordCtrl::IsRecording());
  EXPECT_FALSE(window_.isMinimized());
  EXPECT_EQ(page.crops, 0);
}

TEST_F(ScreenRecordCtrlTest, ARecordingIsNamedAfterTheTimeItStarted) {
  Page page;
  QDateTime clock(QDate(2026, 12, 12), QTime(19, 43, 5));
  auto ctrl = makeCtrl(&page, clock);
  // Replaces the fixed clock by one that reads the local variable, so the time can be moved on
  // during the recording.
  ctrl->setClock([&clock] { return clock; });
  ctrl->showScreenRecordWnd();
  const QString reported = recorderFile("Screen Recording 3.mp4", "eight minutes");
  // The capture runs at 19:43:05 and ends eight minutes later.
  server_.reportFromAnotherThread(
      [&](ScreenRecordServerDelegate* d) { d->screenRecordIsStartNeedUpdateButtonState(); });
  // The clock now says 19:51:05. A name taken at the end would show that time instead of 19-43-05.
  clock = clock.addSecs(8 * 60);
  server_.reportFromAnotherThread([&](ScreenRecordServerDelegate* d) {
    d->screenRecordIsOverNeedAddFileToResource(reported);
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return page.ends == 1; }));
  EXPECT_EQ(QFileInfo(page.outFile).fileName().toStdString(), "2026-12-12 19-43-05.mp4");
  EXPECT_EQ(testsupport::readFile(page.outFile), QByteArray("eight minutes"));
}

// Both recordings get the same time and so the same target name. The second must not overwrite the
// first: after its attempts run out, it is handed over under the name the recorder gave it.
TEST_F(ScreenRecordCtrlTest, ASecondRecordingOfTheSameSecondKeepsTheRecordersName) {
  Page page;
  const QString firstPath = QDir(dir_.path()).filePath("2025-03-04 05-06-07.mp4");
  {
    auto ctrl = makeCtrl(&page, at_);
    ctrl->showScreenRecordWnd();
    const QString a = recorderFile("Screen Recording 1.mp4", "first");
    server_.reportFromAnotherThread(
        [&](ScreenRecordServerDelegate* d) { d->screenRecordIsOverNeedAddFileToResource(a); });
    ASSERT_TRUE(testsupport::waitFor([&] { return page.ends == 1; }));
    ASSERT_EQ(page.outFile, firstPath);
  }
  auto ctrl = makeCtrl(&page, at_);
  // Longer than in the other tests, so that the seven pauses add up to a measurable 420 ms.
  ctrl->setStepDelay(60ms);
  ctrl->showScreenRecordWnd();
  const QString b = recorderFile("Screen Recording 2.mp4", "second");
  QElapsedTimer t;
  t.start();
  server_.reportFromAnotherThread(
      [&](ScreenRecordServerDelegate* d) { d->screenRecordIsOverNeedAddFileToResource(b); });
  ASSERT_TRUE(testsupport::waitFor([&] { return page.ends == 2; }));
  // A pause, six attempts a pause apart, a pause: seven pauses in all.
  EXPECT_GE(t.elapsed(), 7 * 60);
  EXPECT_EQ(page.outFile, b);
  EXPECT_EQ(testsupport::readFile(b), QByteArray("second"));
  EXPECT_EQ(testsupport::readFile(firstPath), QByteArray("first"));
  EXPECT_FALSE(ScreenRecordCtrl::IsRecording());
}

TEST_F(ScreenRecordCtrlTest, ASecondStartOnlyClosesAndAStopWithoutFileEndsWithCropWillClose) {
  Page first, second;
  auto a = makeCtrl(&first, at_);
  auto b = makeCtrl(&second, at_);
  a->showScreenRecordWnd();
  ASSERT_EQ(server_.launches, 1);

  // The flag is already set by the first controller, so this start launches nothing and only tells
  // its own page to close. The recorder must keep reporting to the first controller.
  b->showScreenRecordWnd();
  EXPECT_EQ(second.crops, 1);
  EXPECT_EQ(server_.launches, 1);
  EXPECT_EQ(server_.delegate.load(), static_cast<ScreenRecordServerDelegate*>(a.get()));
  EXPECT_TRUE(ScreenRecordCtrl::IsRecording());

  // The user cancelled the area (or the recording failed): no file.
  server_.reportFromAnotherThread([](ScreenRecordServerDelegate* d) {
    // Two reports in a row, and yet the page may be told only once that the recording is over.
    d->screenRecordIsFailed();
    d->screenRecordIsStoppedNeedUpdateButtonState();
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return first.crops == 1; }));
  EXPECT_EQ(first.ends, 0);
  EXPECT_FALSE(ScreenRecordCtrl::IsRecording());
  EXPECT_FALSE(window_.isMinimized());

  // The flag is free again: a new start launches the recorder.
  b->showScreenRecordWnd();
  EXPECT_EQ(server_.launches, 2);
  EXPECT_EQ(second.crops, 1);
  b.reset();  // let go mid-recording: the flag does not stay set
  EXPECT_FALSE(ScreenRecordCtrl::IsRecording());
}

}  // namespace
