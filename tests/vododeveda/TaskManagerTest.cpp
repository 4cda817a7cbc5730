// The task manager with real conversions: slots, queue order, appended
// tasks, single starts, cancel and syncCancel from any thread, the order and
// number of its reports.

#include "ConvertTaskTestSupport.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace convtest;

namespace {

// Upper bound of a wait, in milliseconds, so four minutes. The waits return as soon as their
// condition holds, so a large value costs time in a failing run and not in a passing one.
constexpr int kLong = 240000;

// Records the manager's reports as "<what>:<task label>".
class ManagerRecorder : public IM_ConvertTaskManagerDelegate {
 public:
  QStringList events;
  // Keyed by the bare pointer, which does not keep the task alive. A task missing here is still
  // logged, with "?" in place of its label.
  QHash<IM_ConvertTask*, QString> labels;
  // Set by add() and not cleared again, so one report on a wrong thread marks the whole test.
  // Progress reports do not go through add() and are not covered.
  bool offMainThread = false;
  // running goes up at a start report and down at an end report, and maxRunning keeps its peak.
  // maxChildren is a sample taken at progress reports, so it can miss a short peak.
  int running = 0, maxRunning = 0, maxChildren = 0;
  // Runs inside the report itself, after the entry has been logged, so a test can append or pause
  // tasks at exactly that moment. It also sees progress, which leaves no entry in events, but not
  // startAll and endAll.
  std::function<void(IM_ConvertTaskManager*, IM_ConvertTask*, const QString&)> hook;

  void mediaConvertMgrStartAllTasks(IM_ConvertTaskManager*) override { add(QStringLiteral("startAll")); }
  void mediaConvertMgrStartTask(IM_ConvertTaskManager* m, IM_ConvertTask* t) override {
    ++running;
    maxRunning = std::max(maxRunning, running);
    on(m, t, QStringLiteral("start"));
  }
  void mediaConvertMgrProgressTask(IM_ConvertTaskManager* m, IM_ConvertTask* t) override {
    // Progress is left out of events because the number of such reports depends on the machine's
    // speed; the tests that compare the whole log would otherwise not be repeatable.
    maxChildren = std::max(maxChildren, int(ffmpegChildren().size()));
    if (hook) hook(m, t, QStringLiteral("progress"));
  }
  void mediaConvertMgrEndTask(IM_ConvertTaskManager* m, IM_ConvertTask* t) override {
    if (labels.contains(t) && t->state() != 0) --running;
    on(m, t, QStringLiteral("end"));
  }
  void mediaConvertMgrCanceledTask(IM_ConvertTaskManager* m, IM_ConvertTask* t) override {
    on(m, t, QStringLiteral("canceled"));
  }
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager*) override { add(QStringLiteral("endAll")); }

  // The prefix is used as a regular expression anchored at the start of the entry. The colon
  // matters: "start:" leaves out "startAll", and "end:" leaves out both "endAll" and "taskEnd:t0".
  QStringList only(const QString& prefix) const { return events.filter(QRegularExpression(QLatin1Char('^') + prefix)); }

 private:
  void add(const QString& e) {
    if (!platform::MainThread::isMainThread()) offMainThread = true;
    events << e;
  }
  // Logs first and calls the hook second, so whatever reports a hook sets off come after the one
  // that triggered it.
  void on(IM_ConvertTaskManager* m, IM_ConvertTask* t, const QString& what) {
    add(what + QLatin1Char(':') + labels.value(t, QStringLiteral("?")));
    if (hook) hook(m, t, what);
  }
};

// The task delegate that writes into the same log, to check the order of
// task and manager reports.
class TaskLog : public IM_ConvertTaskDelegate {
 public:
  // Not owned, and used without a check: it has to be set before the task can report its end.
  QStringList* log = nullptr;
  QString label;
  void mediaConvertEndTask(IM_ConvertTask*) override { log->append(QStringLiteral("taskEnd:") + label); }
};

// Gives each test a fresh folder, recorder and manager. The manager reports to rec_, so rec_ has
// to outlive it: TearDown() drops the manager while the recorder and the folder still exist.
class TaskManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A failed assertion in SetUp() keeps the test body from running, so a fixture that could not
    // be had shows up here and not as a puzzling conversion error.
    ASSERT_FALSE(mediumFixture().isEmpty());
    manager_ = Vododeveda::createConvertTaskManager(&rec_);
    ASSERT_TRUE(manager_);
  }
  void TearDown() override { manager_.reset(); }

  // The label also names the output, "<label>.mp4", so labels must differ within one test or two
  // tasks would write to the same file.
  IM_ConvertTaskPtr addTask(const QString& label, const QString& source, const Target& target) {
    IM_ConvertTaskPtr t = Vododeveda::createConvertTask(itemWithRecord(source, target),
                                                        dir_.path() + QLatin1Char('/') + label + QStringLiteral(".mp4"),
                                                        nullptr, true);
    // Entered before the manager knows the task, so that no report about it can be logged as "?".
    rec_.labels.insert(t.get(), label);
    manager_->addTask(t);
    return t;
  }

  // Declared first and therefore destroyed last: the folder with the outputs goes after the
  // manager that has tasks writing into it.
  QTemporaryDir dir_;
  ManagerRecorder rec_;
  IM_ConvertTaskManagerPtr manager_;
};

TEST_F(TaskManagerTest, RunsAtMostNAtOnceInQueueOrderAndEndsAllOnce) {
  manager_->setMaxNumOfConvTasks(2);
  QList<IM_ConvertTaskPtr> tasks;
  // Five tasks on two slots, so three have to wait and the queue order becomes visible.
  for (int i = 0; i < 5; ++i)
    tasks << addTask(QStringLiteral("t%1").arg(i), mediumFixture(), mp4Target(640, 360, 25));
  EXPECT_EQ(manager_->count(), 5);
  EXPECT_EQ(manager_->indexOfTask(tasks[3]), 3);
  EXPECT_EQ(manager_->taskAtIndex(4), tasks[4]);
  EXPECT_EQ(manager_->tasks(), tasks);
  EXPECT_FALSE(manager_->isRunning());

  manager_->start();
  EXPECT_TRUE(manager_->isRunning());
  // Read straight after start(), before the test waits for anything. The state numbers as these
  // tests meet them: 0 not started, 2 right after start(), 3 at the start report, 4 paused, 5
  // canceled, 6 failed, 7 finished.
  EXPECT_EQ(tasks[0]->state(), 2u);
  EXPECT_EQ(tasks[1]->state(), 2u);
  EXPECT_EQ(tasks[2]->state(), 0u);  // waiting for a slot
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));

  for (const auto& t : tasks) EXPECT_EQ(t->state(), 7u) << qPrintable(t->lastErrorString());
  EXPECT_FALSE(rec_.offMainThread);
  EXPECT_EQ(rec_.only(QStringLiteral("start:")),
            (QStringList{"start:t0", "start:t1", "start:t2", "start:t3", "start:t4"}));
  // Exactly two, not at most two: a manager that ran the tasks one after the other would fail
  // here. The child count gets just an upper limit because it is sampled.
  EXPECT_EQ(rec_.maxRunning, 2);
  EXPECT_LE(rec_.maxChildren, 2);
  EXPECT_EQ(rec_.events.count(QStringLiteral("startAll")), 1);
  EXPECT_EQ(rec_.events.first(), QStringLiteral("startAll"));
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 1);
  EXPECT_EQ(rec_.events.last(), QStringLiteral("endAll"));
  EXPECT_TRUE(rec_.only(QStringLiteral("canceled")).isEmpty());
  // Ended tasks stay in the manager.
  EXPECT_EQ(manager_->count(), 5);

  // An idle manager starts again with new tasks and ends again once.
  IM_ConvertTaskPtr again = addTask(QStringLiteral("again"), testsupport::fixtureMp4(), mp4Target());
  manager_->start();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(again->state(), 7u);
  // The log is not cleared between the two runs, so the second endAll brings the count to 2.
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 2);
  EXPECT_EQ(rec_.events.count(QStringLiteral("start:t0")), 1);  // ended tasks are not run again
}

TEST_F(TaskManagerTest, TasksAppendedWhileRunningJoinTheQueue) {
  manager_->setMaxNumOfConvTasks(1);
  addTask(QStringLiteral("a"), mediumFixture(), mp4Target(640, 360, 25));
  bool appended = false;
  rec_.hook = [&](IM_ConvertTaskManager*, IM_ConvertTask*, const QString& what) {
    // The start reports of b and c come through this hook as well. Without the flag each of them
    // would append two more tasks and the queue would never run dry.
    if (what == QLatin1String("start") && !appended) {
      appended = true;
      addTask(QStringLiteral("b"), testsupport::fixtureMp4(), mp4Target());
      addTask(QStringLiteral("c"), testsupport::fixtureMp4(), mp4Target());
    }
  };
  manager_->start();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(rec_.only(QStringLiteral("start:")), (QStringList{"start:a", "start:b", "start:c"}));
  // The queue held a alone when the run began. A single endAll shows that the manager did not take
  // the end of a for the end of the run.
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 1);
  EXPECT_EQ(rec_.events.last(), QStringLiteral("endAll"));
  for (const auto& t : manager_->tasks()) EXPECT_EQ(t->state(), 7u);
}

TEST_F(TaskManagerTest, SingleStartRunsOnlyThatTaskAndThenEndsAll) {
  manager_->setMaxNumOfConvTasks(2);
  IM_ConvertTaskPtr a = addTask(QStringLiteral("a"), testsupport::fixtureMp4(), mp4Target());
  IM_ConvertTaskPtr b = addTask(QStringLiteral("b"), testsupport::fixtureMp4(), mp4Target());
  // The limit of two leaves a slot free for a, so a staying at state 0 shows that a single start
  // does not pull in the rest of the queue.
  manager_->startWithSingleTask(b);
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(b->state(), 7u);
  EXPECT_EQ(a->state(), 0u);
  EXPECT_EQ(rec_.events, (QStringList{"startAll", "start:b", "end:b", "endAll"}));

  // A task's own start() inside a manager goes through the manager.
  a->start();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(a->state(), 7u);
  // The second endAll is the proof that the manager carried the run: a task started past it would
  // leave the manager's log unchanged.
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 2);
}

TEST_F(TaskManagerTest, SingleStartWithAFullLimitGoesFirstInLine) {
  manager_->setMaxNumOfConvTasks(1);
  for (const char* l : {"a", "b", "c"}) addTask(QString::fromLatin1(l), testsupport::fixtureMp4(), mp4Target());
  IM_ConvertTaskPtr d = addTask(QStringLiteral("d"), testsupport::fixtureMp4(), mp4Target());
  manager_->start();  // a runs; b and c wait; d was added before: waits too
  // In plain queue order d would come last: a, b, c, d. The single start moves it ahead of the
  // waiting tasks but does not push out a, which gives a, d, b, c.
  manager_->startWithSingleTask(d);
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(rec_.only(QStringLiteral("start:")), (QStringList{"start:a", "start:d", "start:b", "start:c"}));
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 1);
}

TEST_F(TaskManagerTest, PausedTaskKeepsItsSlot) {
  manager_->setMaxNumOfConvTasks(1);
  IM_ConvertTaskPtr a = addTask(QStringLiteral("a"), longFixture(), mp4Target(640, 360, 25));
  IM_ConvertTaskPtr b = addTask(QStringLiteral("b"), testsupport::fixtureMp4(), mp4Target());
  // As the DVD engine does: a task is held at its start report.
  rec_.hook = [&](IM_ConvertTaskManager* m, IM_ConvertTask* t, const QString& what) {
    // The hook is called for progress and for b too. Without this check a would be paused again
    // after resume(), and b would be held as well.
    if (what != QLatin1String("start") || rec_.labels.value(t) != QLatin1String("a")) return;
    // Goes through the manager's own list because pause() is called on the shared pointer found
    // there. A task at any state other than 3 is left alone, so the waiting b is not touched.
    for (const auto& task : m->tasks())
      if (task->state() == 3u) task->pause();
  };
  manager_->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return a->state() == 4u; }, kLong));
  // Nothing signals that b did not start, so the test gives a wrong start time to show before it
  // looks.
  spin(1000);
  EXPECT_EQ(a->state(), 4u);
  EXPECT_EQ(b->state(), 0u);  // no slot while a is paused
  EXPECT_TRUE(manager_->isRunning());
  manager_->start();  // does not take a paused task's slot either
  spin(200);
  EXPECT_EQ(b->state(), 0u);
  a->resume();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(a->state(), 7u);
  EXPECT_EQ(b->state(), 7u);
  EXPECT_EQ(rec_.only(QStringLiteral("start:")), (QStringList{"start:a", "start:b"}));
}

TEST_F(TaskManagerTest, CancelReportsTaskEndThenManagerEndThenCancel) {
  manager_->setMaxNumOfConvTasks(2);
  // An alias, not a copy: the task delegates below append to the list the manager's recorder
  // writes, which makes positions in it comparable between the two.
  QStringList& log = rec_.events;
  std::vector<std::unique_ptr<TaskLog>> logs;
  QList<IM_ConvertTaskPtr> tasks;
  for (int i = 0; i < 3; ++i) {
    const QString label = QStringLiteral("t%1").arg(i);
    IM_ConvertTaskPtr t = addTask(label, longFixture(), mp4Target(640, 360, 25));
    // Held by pointer because the task is given the address of the log; growing the vector moves
    // the pointers but not the objects they point to.
    auto l = std::make_unique<TaskLog>();
    l->log = &log;
    l->label = label;
    t->addDelegate(l.get());
    logs.push_back(std::move(l));
    tasks << t;
  }
  manager_->start();
  // Progress of the second task means both slots are taken, so the cancel meets two started tasks
  // and one that still waits.
  ASSERT_TRUE(testsupport::waitFor([&] { return tasks[1]->progressPercent() > 0; }, kLong));
  manager_->cancel();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  for (const auto& t : tasks) EXPECT_EQ(t->state(), 5u);
  for (int i = 0; i < 3; ++i) {
    const QString l = QStringLiteral("t%1").arg(i);
    // indexOf() compares whole entries, so "end:t0" is not found inside "taskEnd:t0".
    const qsizetype te = log.indexOf(QStringLiteral("taskEnd:") + l);
    const qsizetype me = log.indexOf(QStringLiteral("end:") + l);
    const qsizetype mc = log.indexOf(QStringLiteral("canceled:") + l);
    ASSERT_GE(te, 0) << qPrintable(log.join(' '));
    // The three reports of a task must stand side by side, not just in order: with taskEnd:t0 at
    // 4, end:t0 has to be at 5 and canceled:t0 at 6. The waiting task gets all three too.
    EXPECT_EQ(me, te + 1);
    EXPECT_EQ(mc, me + 1);
    EXPECT_EQ(log.count(QStringLiteral("canceled:") + l), 1);
  }
  EXPECT_EQ(log.count(QStringLiteral("start:t2")), 0);  // the waiting task never ran
  EXPECT_EQ(log.count(QStringLiteral("endAll")), 1);
  EXPECT_EQ(log.last(), QStringLiteral("endAll"));
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty()) << qPrintable(folderEntries(dir_.path()).join(' '));
}

TEST_F(TaskManagerTest, SyncCancelFromAWorkerThreadNeedsNoMainThread) {
  manager_->setMaxNumOfConvTasks(2);
  QList<IM_ConvertTaskPtr> tasks;
  for (int i = 0; i < 3; ++i) tasks << addTask(QStringLiteral("t%1").arg(i), longFixture(), mp4Target(1280, 720, 25));
  manager_->start();
  // Both running tasks must have got somewhere, so that syncCancel() has two live children to end
  // besides the task still in the queue.
  ASSERT_TRUE(testsupport::waitFor([&] { return tasks[0]->progressPercent() > 0 && tasks[1]->progressPercent() > 0; },
                                   kLong));
  // The main thread blocks in join(): syncCancel must not need it.
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    manager_->syncCancel();
    returned = true;
  });
  // If syncCancel() did depend on the main thread, the two would wait for each other here and the
  // test would hang instead of failing an expectation.
  worker.join();
  EXPECT_TRUE(returned);
  // Checked before the main thread waits for reports again: children, states and partial outputs
  // must be settled by the time syncCancel() returns.
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  for (const auto& t : tasks) EXPECT_EQ(t->state(), 5u);
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty()) << qPrintable(folderEntries(dir_.path()).join(' '));
  // The reports follow on the main thread.
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(rec_.events.count(QStringLiteral("endAll")), 1);
  // Three, although two slots were in use: the task that never ran is reported as canceled as
  // well.
  EXPECT_EQ(rec_.only(QStringLiteral("canceled:")).size(), 3);
  EXPECT_FALSE(rec_.offMainThread);
}

TEST_F(TaskManagerTest, SyncCancelOnTheMainThreadReturnsWithEverythingStopped) {
  IM_ConvertTaskPtr t = addTask(QStringLiteral("t"), longFixture(), mp4Target(1280, 720, 25));
  manager_->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return t->progressPercent() > 0; }, kLong));
  t->pause();  // a stopped child must still go
  manager_->syncCancel();
  EXPECT_EQ(t->state(), 5u);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
  // The state was already final above; the reports are counted once the manager is idle, so a late
  // duplicate would be noticed.
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(rec_.events.count(QStringLiteral("end:t")), 1);
  EXPECT_EQ(rec_.events.count(QStringLiteral("canceled:t")), 1);
}

TEST_F(TaskManagerTest, RemoveAndClearCancelSilently) {
  manager_->setMaxNumOfConvTasks(2);
  IM_ConvertTaskPtr a = addTask(QStringLiteral("a"), longFixture(), mp4Target(640, 360, 25));
  IM_ConvertTaskPtr b = addTask(QStringLiteral("b"), longFixture(), mp4Target(640, 360, 25));
  // Listens to the task itself, since a removed task must keep quiet towards its own delegate and
  // not just towards the manager's.
  Recorder taskRec;
  a->addDelegate(&taskRec);
  manager_->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return a->progressPercent() > 0 && b->progressPercent() > 0; }, kLong));
  // b is held so that it is still unfinished when it is cleared, however
  // long stopping a takes on a busy machine (a finished output is kept).
  b->pause();
  manager_->removeTask(a);
  EXPECT_EQ(manager_->count(), 1);
  EXPECT_EQ(manager_->indexOfTask(a), -1);
  // removeTask() may return before the task has stopped. The local pointer keeps the task alive so
  // that its end can still be observed.
  ASSERT_TRUE(testsupport::waitFor([&] { return a->isStop(); }, kLong));
  EXPECT_EQ(a->state(), 5u);
  // Taken once a has stopped and while b is paused, so anything added to the log from here on
  // would come from clear().
  const int before = int(rec_.events.size());
  manager_->clear();
  EXPECT_EQ(manager_->count(), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return b->isStop(); }, kLong));
  // Leaves time for reports that may still be queued; without it the comparison could pass merely
  // because they had not arrived yet.
  spin(300);
  EXPECT_EQ(int(rec_.events.size()), before);  // nothing about the cleared tasks
  EXPECT_EQ(rec_.only(QStringLiteral("end:")), QStringList());
  EXPECT_EQ(taskRec.count(QStringLiteral("end")), 0);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
  EXPECT_FALSE(manager_->isRunning());
}

TEST_F(TaskManagerTest, FailedTaskDoesNotStopTheOthers) {
  manager_->setMaxNumOfConvTasks(1);
  const QString broken = dir_.path() + QStringLiteral("/broken.mp4");
  ASSERT_TRUE(QFile::copy(testsupport::fixtureMp4(), broken));
  IM_ConvertTaskPtr bad = addTask(QStringLiteral("bad"), broken, mp4Target());
  IM_ConvertTaskPtr good = addTask(QStringLiteral("good"), testsupport::fixtureMp4(), mp4Target());
  // The file is spoiled after both tasks were made, because itemWithRecord() needs a readable
  // movie. The failure thus falls into the conversion and not into the setup.
  ASSERT_TRUE(testsupport::writeFile(broken, QByteArray(50000, 'q')));
  manager_->start();
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(bad->state(), 6u);
  EXPECT_EQ(good->state(), 7u);
  // A failed task gets an end report like any other but no canceled report, and the next task
  // starts after it.
  EXPECT_EQ(rec_.events, (QStringList{"startAll", "start:bad", "end:bad", "start:good", "end:good", "endAll"}));
}

TEST_F(TaskManagerTest, DestroyedManagerDelegateIsNeverCalled) {
  // Allocated by hand so that the test can choose the moment of its death, between start() and the
  // first report.
  auto* doomed = new ManagerRecorder;
  manager_->setDelegate(doomed);
  IM_ConvertTaskPtr t = addTask(QStringLiteral("t"), testsupport::fixtureMp4(), mp4Target());
  manager_->start();
  delete doomed;  // before any report was delivered
  // Nobody called setDelegate(nullptr): the manager has to learn of the deletion by itself.
  EXPECT_EQ(manager_->delegate(), nullptr);
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(t->state(), 7u);
}

TEST_F(TaskManagerTest, DestroyedManagerStopsItsTasks) {
  IM_ConvertTaskPtr t = addTask(QStringLiteral("t"), longFixture(), mp4Target(640, 360, 25));
  manager_->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return t->progressPercent() > 0; }, kLong));
  manager_.reset();
  // Looked at directly after the reset with no wait in between, so destroying the manager must
  // itself stop the child. The local t keeps the task alive for the state check.
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_EQ(t->state(), 5u);
  spin(200);
  EXPECT_TRUE(rec_.only(QStringLiteral("end:")).isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
}

TEST_F(TaskManagerTest, ManagerUsedFromAnotherThread) {
  // The DVD menu thread appends tasks and starts the manager itself.
  manager_->setMaxNumOfConvTasks(1);
  // Written by the worker and read here after join(), which orders the two accesses; no lock is
  // needed.
  IM_ConvertTaskPtr t;
  std::thread worker([&] {
    t = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()),
                                      dir_.path() + QStringLiteral("/from-thread.mp4"), nullptr);
    manager_->addTask(t);
    manager_->start();
  });
  worker.join();
  // Late, but still in time: reports are delivered on the main thread, which has been blocked in
  // join() until now. A report that had come earlier would read "start:?" and fail the comparison
  // below.
  rec_.labels.insert(t.get(), QStringLiteral("w"));
  ASSERT_TRUE(manager_->waitUntilIdle(kLong));
  EXPECT_EQ(t->state(), 7u) << qPrintable(t->lastErrorString());
  EXPECT_EQ(rec_.events, (QStringList{"startAll", "start:w", "end:w", "endAll"}));
  EXPECT_FALSE(rec_.offMainThread);
}

}  // namespace
