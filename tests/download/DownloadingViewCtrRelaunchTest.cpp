// Relaunching after the engine updated itself: the question, the pause, the
// relaunch tool's start with its four arguments, and the quit only once the
// tool runs.

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "Bundle.h"
#include "DownloadingViewCtrFixture.h"
#include "MGMessageBox.h"
#include "ProcessHandle.h"

using namespace queuetest;

namespace {

// The words of a process's command line; empty when it is gone.
QList<QByteArray> commandLine(qint64 pid) {
  QList<QByteArray> words =
      testsupport::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
  if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
  return words;
}

// Whether the command line ends with these arguments.
bool endsWith(const QList<QByteArray>& words, const QStringList& arguments) {
  if (words.size() <= arguments.size()) return false;
  for (qsizetype i = 0; i < arguments.size(); ++i)
    if (words.at(words.size() - arguments.size() + i) != arguments.at(i).toUtf8()) return false;
  return true;
}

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
      // The tool, held by a pidfd while it is seen to run with its arguments.
      const QStringList arguments = q.relaunchArguments();
      const testsupport::ProcessHandle tool(
          q.relaunchProcessId(), [&](qint64 pid) { return endsWith(commandLine(pid), arguments); });
      toolRanAtQuit = tool.isValid() && !tool.hasEnded();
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

// What counts as the tool running: only a process that has not ended and
// whose command line ends with the tool's arguments. Not one that ended and
// waits to be reaped, nor one that got the number after it.
TEST(RelaunchToolRuns, OnlyTheToolWhileItRunsAndNotTheNextHolderOfItsNumber) {
  const QString tool = testsupport::binDir() + "/download-relaunch-testtool";
  const QString record = testsupport::homeDir() + "/tool-runs-arguments.txt";
  const QStringList arguments{"/opt/Razodev/razodev",
                              testsupport::homeDir() + "/razodev-update-Ab3",
                              "com.zadovizo.razodev", "YES"};

  // Running: it has written its arguments and waits while the hold file is there.
  ASSERT_TRUE(testsupport::writeFile(record + ".hold", "hold"));
  QProcess running;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RAZODEV_RELAUNCH_RECORD", record);
  running.setProcessEnvironment(env);
  running.start(tool, arguments);
  ASSERT_TRUE(running.waitForStarted(10000));
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(record); }, 30000));
  EXPECT_TRUE(DownloadingViewCtr::relaunchToolRuns(running.processId(), arguments));
  EXPECT_FALSE(DownloadingViewCtr::relaunchToolRuns(
      running.processId(), {arguments[0], arguments[1], arguments[2], "NO"}));
  QFile::remove(record + ".hold");
  ASSERT_TRUE(running.waitForFinished(30000));

  // Ended, not reaped yet: without the record's name the tool ends at once.
  QByteArray program = QFile::encodeName(tool);
  std::vector<QByteArray> words;
  for (const QString& a : arguments) words.push_back(QFile::encodeName(a));
  std::vector<char*> argv{program.data()};
  for (QByteArray& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* noEnvironment[] = {nullptr};
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) {
    ::execve(argv[0], argv.data(), noEnvironment);
    ::_exit(127);
  }
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, id_t(ended), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(info.si_status, 2);
  EXPECT_FALSE(DownloadingViewCtr::relaunchToolRuns(ended, arguments)) << "an ended tool";

  // Reaped: its number is free, then another process has it.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  EXPECT_FALSE(DownloadingViewCtr::relaunchToolRuns(ended, arguments)) << "no process";
  const pid_t taker = testsupport::startWaiterAt(ended);
  if (taker < 0 && errno == EPERM)
    GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";
  ASSERT_EQ(taker, ended) << std::strerror(errno);
  const bool takerTaken = DownloadingViewCtr::relaunchToolRuns(taker, arguments);
  const testsupport::ProcessHandle takerHandle(taker);  // this test's own child: safe
  takerHandle.signal(SIGKILL);
  ::waitpid(taker, nullptr, 0);
  EXPECT_FALSE(takerTaken) << "the process that got the number after the tool";
}

// Looked at the moment its detached start is reported, as the queue does:
// the tool may still be inside its exec then (no command line yet), and is
// still seen to run. Several starts, since the moment varies.
TEST(RelaunchToolRuns, AToolLookedAtAsItsStartIsReportedRuns) {
  const QString tool = testsupport::binDir() + "/download-relaunch-testtool";
  const QString record = testsupport::homeDir() + "/tool-starts-arguments.txt";
  const QStringList arguments{"/opt/Razodev/razodev",
                              testsupport::homeDir() + "/razodev-update-Cd4",
                              "com.zadovizo.razodev", "YES"};
  ASSERT_TRUE(testsupport::writeFile(record + ".hold", "hold"));
  // The detached tools end once the hold file is gone.
  struct Release {
    QString hold;
    ~Release() { QFile::remove(hold); }
  } release{record + ".hold"};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RAZODEV_RELAUNCH_RECORD", record);
  for (int i = 0; i < 20; ++i) {
    QProcess process;
    process.setProgram(tool);
    process.setArguments(arguments);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    ASSERT_TRUE(process.startDetached(&pid)) << process.errorString().toStdString();
    EXPECT_TRUE(DownloadingViewCtr::relaunchToolRuns(pid, arguments)) << "start " << i;
  }
}

}  // namespace
