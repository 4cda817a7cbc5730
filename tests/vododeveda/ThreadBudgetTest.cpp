// The share of the cores each ffmpeg gets when conversions run side by side:
// the budget itself, where it goes in the command, and real manager runs
// whose logged command lines carry it.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "ConvertTaskTestSupport.h"
#include "FFmpegCommand.h"
#include "IM_Logger.h"

using namespace convtest;

namespace {

constexpr int kLong = 240000;

TEST(ThreadBudgetTest, SharesTheCoresAmongTheRunsAndLeavesALoneRunAlone) {
  struct Case {
    int cores, running, expected;
  } cases[] = {
      {8, 1, 0},  {8, 0, 0}, {8, 2, 4}, {8, 3, 2},  {8, 4, 2},  {8, 8, 1},
      {8, 16, 1}, {2, 4, 1}, {1, 2, 1}, {12, 5, 2}, {32, 4, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadBudget(c.cores, c.running), c.expected)
        << c.cores << " cores, " << c.running << " at once";
}

// The arguments of a plain conversion of the fixture with a given budget.
QStringList argumentsWith(int threads) {
  IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
  if (!item) return {};
  ConversionOptions options;
  options.threads = threads;
  const FFmpegJob job =
      BuildConversionJob(*item, QDir::tempPath() + QStringLiteral("/budget-out.mp4"), options);
  return job.error.isEmpty() ? job.arguments : QStringList();
}

TEST(ThreadBudgetTest, TheBudgetLimitsTheEncodersAndFiltersNotTheDecoders) {
  const QStringList none = argumentsWith(0);
  ASSERT_FALSE(none.isEmpty());
  EXPECT_FALSE(none.contains(QStringLiteral("-threads")));
  EXPECT_FALSE(none.contains(QStringLiteral("-filter_threads")));
  EXPECT_FALSE(none.contains(QStringLiteral("-filter_complex_threads")));

  for (int threads : {1, 3}) {
    const QStringList a = argumentsWith(threads);
    ASSERT_FALSE(a.isEmpty());
    const QString n = QString::number(threads);
    // Once, as an output option: after every input and codec choice, just
    // before the output's muxer and name.
    ASSERT_EQ(a.count(QStringLiteral("-threads")), 1) << qPrintable(a.join(' '));
    const int at = int(a.indexOf(QStringLiteral("-threads")));
    EXPECT_EQ(a.value(at + 1), n);
    EXPECT_GT(at, a.lastIndexOf(QStringLiteral("-i")));
    EXPECT_GT(at, a.indexOf(QStringLiteral("-c:v")));
    EXPECT_EQ(a.value(at + 2), QStringLiteral("-f"));
    EXPECT_EQ(at + 5, a.size());  // -f, the muxer, the output
    // The filter graph's threads too, as global options ahead of the inputs.
    for (const char* option : {"-filter_threads", "-filter_complex_threads"}) {
      const int f = int(a.indexOf(QLatin1String(option)));
      ASSERT_GE(f, 0) << option;
      EXPECT_EQ(a.value(f + 1), n) << option;
      EXPECT_LT(f, a.indexOf(QStringLiteral("-i"))) << option;
    }
    // Everything else is the unbudgeted command.
    QStringList rest = a;
    rest.remove(at, 2);
    for (const char* option : {"-filter_threads", "-filter_complex_threads"})
      rest.remove(rest.indexOf(QLatin1String(option)), 2);
    EXPECT_EQ(rest, none);
  }
}

class ThreadBudgetRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(shortFixture().isEmpty());
    log_ = dir_.filePath(QStringLiteral("engine.log"));
    ASSERT_TRUE(IM_Logger::share().setLogFilePath(log_));
  }
  void TearDown() override { IM_Logger::share().setLogFilePath(QString()); }

  // The -threads value of every ffmpeg command the engine logged since the
  // last call, in order; 0 for a command without one.
  QList<int> loggedBudgets() {
    const QString text = QString::fromUtf8(testsupport::readFile(log_));
    QList<int> budgets;
    static const QRegularExpression threads(QStringLiteral(" -threads (\\d+) "));
    for (const QString& line : text.split(QLatin1Char('\n')).mid(linesRead_)) {
      if (!line.contains(QLatin1String("ConvertTask: running"))) continue;
      const QRegularExpressionMatch m = threads.match(line);
      budgets << (m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    linesRead_ = int(text.split(QLatin1Char('\n')).size()) - 1;
    return budgets;
  }

  QList<IM_ConvertTaskPtr> addTasks(IM_ConvertTaskManager& manager, int count) {
    QList<IM_ConvertTaskPtr> tasks;
    for (int i = 0; i < count; ++i) {
      tasks << Vododeveda::createConvertTask(
          itemWithRecord(shortFixture(), mp4Target()),
          dir_.filePath(QStringLiteral("out%1.mp4").arg(next_++)), nullptr, true);
      manager.addTask(tasks.back());
    }
    return tasks;
  }

  QTemporaryDir dir_;
  QString log_;
  int linesRead_ = 0;
  int next_ = 0;
};

TEST_F(ThreadBudgetRunTest, EachRunGetsItsShareOfTheCoresAsLogged) {
  const int cores = std::max(1, QThread::idealThreadCount());
  auto manager = Vododeveda::createConvertTaskManager(nullptr);
  EXPECT_FALSE(manager->sharesCoresAmongTasks());
  manager->setShareCoresAmongTasks(true);

  struct Case {
    int parallel;  // the manager's count
    int tasks;     // tasks queued
    int expected;  // the -threads of every run; 0 none
  } cases[] = {
      {1, 2, 0},  // one at a time: every core each
      {2, 4, std::max(1, cores / 2)},
      {4, 4, std::max(1, cores / 4)},
      {4, 3, std::max(1, cores / 3)},  // fewer tasks than slots: the tasks share
      {4, 1, 0},                       // a lone task in a wide manager
  };
  for (const Case& c : cases) {
    manager->clear();
    manager->setMaxNumOfConvTasks(c.parallel);
    const QList<IM_ConvertTaskPtr> tasks = addTasks(*manager, c.tasks);
    manager->start();
    ASSERT_TRUE(manager->waitUntilIdle(kLong));
    for (const auto& t : tasks) EXPECT_EQ(t->state(), 7u) << qPrintable(t->lastErrorString());
    const QList<int> budgets = loggedBudgets();
    EXPECT_EQ(budgets, QList<int>(c.tasks, c.expected))
        << c.parallel << " at once, " << c.tasks << " tasks";
  }
}

TEST_F(ThreadBudgetRunTest, ASingleStartATaskOutsideAManagerAndNoSharingUseEveryCore) {
  auto manager = Vododeveda::createConvertTaskManager(nullptr);
  manager->setShareCoresAmongTasks(true);
  manager->setMaxNumOfConvTasks(4);
  const QList<IM_ConvertTaskPtr> tasks = addTasks(*manager, 3);
  manager->startWithSingleTask(tasks[1]);
  ASSERT_TRUE(manager->waitUntilIdle(kLong));
  EXPECT_EQ(tasks[1]->state(), 7u) << qPrintable(tasks[1]->lastErrorString());
  EXPECT_EQ(tasks[0]->state(), 0u);

  // Sharing turned off: the rest run side by side with ffmpeg's own threading.
  manager->setShareCoresAmongTasks(false);
  manager->start();
  ASSERT_TRUE(manager->waitUntilIdle(kLong));
  EXPECT_EQ(tasks[0]->state(), 7u) << qPrintable(tasks[0]->lastErrorString());
  EXPECT_EQ(tasks[2]->state(), 7u) << qPrintable(tasks[2]->lastErrorString());

  IM_ConvertTaskPtr alone =
      Vododeveda::createConvertTask(itemWithRecord(shortFixture(), mp4Target()),
                                    dir_.filePath(QStringLiteral("alone.mp4")), nullptr, true);
  alone->start();
  ASSERT_TRUE(alone->waitForFinished(kLong));
  EXPECT_EQ(alone->state(), 7u) << qPrintable(alone->lastErrorString());
  EXPECT_EQ(loggedBudgets(), (QList<int>{0, 0, 0, 0}));
}

}  // namespace
