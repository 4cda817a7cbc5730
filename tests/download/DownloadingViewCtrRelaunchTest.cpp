// Relaunching after the engine updated itself: the question, the pause, the
// relaunch tool's start with its four arguments, and the quit only once the
// tool runs.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "Bundle.h"
#include "DownloadingViewCtrFixture.h"
#include "MGMessageBox.h"

using namespace queuetest;

namespace {

class QueueRelaunchTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    temporary = std::make_unique<QTemporaryDir>(testsupport::homeDir() + "/tmp-XXXXXX");
    ASSERT_TRUE(temporary->isValid());
    qputenv("TMPDIR", QFile::encodeName(temporary->path()));
    record = temporary->path() + "/arguments.txt";
    qputenv("RAZODEV_RELAUNCH_RECORD", QFile::encodeName(record));
    // The stand-in tool keeps running while this file exists.
    ASSERT_TRUE(testsupport::writeFile(record + ".hold", "hold"));
  }
  void TearDown() override {
    QFile::remove(record + ".hold");
    QueueFixture::TearDown();
  }

  DownloadingViewCtr& makeQueueWithTasks() {
    // One page analysed (1), two waiting (4): work under way that never ends.
    DownloadingViewCtr& q = makeQueue();
    oneTaskAtATime();
    for (const char* name : {"a", "b", "c"})
      tasks << q.addMediaDownloadTask(hangingPage(QString::fromLatin1(name)), {}, false);
    EXPECT_TRUE(testsupport::waitFor([&] { return states() == (QList<int>{1, 4, 4}); }));
    q.setRelaunchToolPath(testsupport::binDir() + "/download-relaunch-testtool");
    q.setQuitHandler([this, &q] {
      ++quits;
      toolRanAtQuit = q.relaunchProcessId() > 0 && ::kill(pid_t(q.relaunchProcessId()), 0) == 0;
      for (const auto& t : tasks) statesAtQuit << t->downloadStatus();
    });
    return q;
  }

  // Answers the next message box with its default (1) or other (2) button.
  // `then` runs once the answer is given (to wait for the next box).
  static void answerBox(bool relaunch, QString* text = nullptr,
                        std::function<void()> then = nullptr) {
    testsupport::whenModalShows<MGMessageBox>([=](MGMessageBox* box) {
      if (text) *text = box->messageTextField()->text();
      QTest::mouseClick(relaunch ? box->defaultButtion() : box->otherButton(), Qt::LeftButton);
      if (then) then();
    });
  }

  QList<int> states() const { return statesOf(tasks); }

  testsupport::EnvGuard tmpdirGuard{"TMPDIR"};
  testsupport::EnvGuard recordGuard{"RAZODEV_RELAUNCH_RECORD"};
  std::unique_ptr<QTemporaryDir> temporary;
  QString record;
  QList<OVMediaDownloadTaskPtr> tasks;
  int quits = 0;
  bool toolRanAtQuit = false;
  QList<int> statesAtQuit;
};

TEST_F(QueueRelaunchTest, CancelLeavesEveryTaskAsItWas) {
  DownloadingViewCtr& q = makeQueueWithTasks();
  engine()->pauseTasks({tasks[1]});
  ASSERT_TRUE(testsupport::waitFor([&] { return states() == (QList<int>{1, 2, 4}); }));
  const QList<int> before = states();
  QString text;
  answerBox(false, &text);
  q.vevedorudUpdateDidComplete2({{"version", "2099.01.01"}, {"path", "/nowhere"}});
  EXPECT_EQ(text, "Please relaunch to complete this update.");
  EXPECT_EQ(states(), before);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(q.relaunchProcessId(), 0);
  EXPECT_FALSE(QFileInfo::exists(temporary->path() + "/relaunch"));
}

TEST_F(QueueRelaunchTest, RelaunchNowPausesStartsTheToolAndQuitsOnceItRuns) {
  DownloadingViewCtr& q = makeQueueWithTasks();
  // An earlier copy of ours is replaced.
  ASSERT_TRUE(testsupport::writeFile(temporary->path() + "/relaunch", "stale copy"));
  answerBox(true);
  q.vevedorudUpdateDidComplete2({{"version", "2099.01.01"}});
  ASSERT_EQ(quits, 1);
  EXPECT_TRUE(toolRanAtQuit) << "quit before the tool ran";
  EXPECT_EQ(statesAtQuit, (QList<int>{2, 2, 2})) << "a task still ran at quit";

  const QString copy = temporary->path() + "/relaunch";
  EXPECT_EQ(testsupport::readFile(copy),
            testsupport::readFile(testsupport::binDir() + "/download-relaunch-testtool"));
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(record); }));
  const QStringList args =
      QString::fromUtf8(testsupport::readFile(record)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(args.size(), 4) << qPrintable(args.join('|'));
  EXPECT_EQ(args[0], QCoreApplication::applicationFilePath());
  EXPECT_TRUE(args[1].startsWith(temporary->path() + "/"));
  const QFileInfo staging(args[1]);
  EXPECT_TRUE(staging.isDir());
  EXPECT_TRUE(QDir(args[1]).isEmpty());
  EXPECT_EQ(args[2], platform::Bundle::main().bundleIdentifier());
  EXPECT_FALSE(args[2].isEmpty());
  EXPECT_EQ(args[3], "YES");
  EXPECT_EQ(q.relaunchArguments(), args);
}

TEST_F(QueueRelaunchTest, AToolThatCannotStartIsReportedAndNothingQuits) {
  struct Case {
    const char* name;
    QString tool;
  };
  const QString notAProgram = temporary->path() + "/not-a-program";
  ASSERT_TRUE(testsupport::writeFile(notAProgram, "this is no program"));
  const Case cases[] = {{"missing", temporary->path() + "/no-such-tool"},
                        {"not a program", notAProgram}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tasks.clear();
    DownloadingViewCtr& q = makeQueueWithTasks();
    q.setRelaunchToolPath(c.tool);
    const QList<int> before = states();
    // The failure message follows the question.
    QString message;
    answerBox(true, nullptr, [&message] { answerBox(true, &message); });
    q.vevedorudUpdateDidComplete2({});
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(message, "Razodev could not restart itself to complete the update.");
    EXPECT_EQ(q.relaunchProcessId(), 0);
    // The transfers that were under way go on.
    ASSERT_TRUE(testsupport::waitFor([&] { return states() == before; }));
    // No staging folder is left behind.
    const QStringList left = QDir(temporary->path()).entryList({"razodev-update-*"}, QDir::Dirs);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(' '));
    queue.reset();
  }
}

}  // namespace
