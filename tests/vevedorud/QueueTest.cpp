// The queue's commands: pause and resume with a Range request, the limit of
// transfers at once, the order of the queue, removal, and the tasks of the
// library coming back at the next start.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::MediaRequest;
using testsupport::VideoSite;

namespace {

// Whether a request for a media file that only pages point at is one of the
// engine's transfers: it asks for the bytes as they are (ffprobe, which
// looks at the streams during the analysis, does not).
bool isTransfer(const MediaRequest& r) { return r.headers.value("accept-encoding") == "identity"; }

// The engine's transfers of an address path with its query.
QList<MediaRequest> transfersOf(VideoSite& site, const QByteArray& pathAndQuery) {
  // The query is part of the comparison, so big.mp4?running and big.mp4?paused are told apart. The
  // matches keep the order of the server's log.
  QList<MediaRequest> out;
  for (const MediaRequest& r : site.server().requests())
    if (r.path == pathAndQuery && isTransfer(r)) out << r;
  return out;
}

// The parts of unfinished downloads have names that begin with a dot, so an empty list means that
// none was left behind.
QStringList hiddenFiles(const Engine& engine) {
  QStringList out;
  for (const QString& f : engine.files())
    if (f.startsWith('.')) out << f;
  return out;
}

QString describe(Engine& engine, const OVMediaDownloadTaskPtr& t) {
  return QStringLiteral("state %1, error %2, reports %3")
      .arg(t->downloadStatus())
      .arg(t->lastError().message, engine.recorder.of(t).join(','));
}

}  // namespace

// The length of the part at the pause, kept, is what the test turns on: bytes 0 to kept - 1 are on
// disk, so the request after the resume has to begin at kept.
TEST(Queue, PauseThenResumeContinuesWithARange) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // Slowed down so that the pause comes midway: at full speed the file could be complete before
  // the wait below sees its 600 * 1000 bytes.
  site.server().setThrottle(800 * 1000);
  Engine engine(QStringLiteral("pause"));
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 600 * 1000; }, 30000))
      << describe(engine, task).toStdString();
  EXPECT_EQ(task->downloadStatus(), OVMediaDownloadTask::kStateDownloading);
  EXPECT_GT(task->downloadSpeed(), 0);
  EXPECT_EQ(task->mediaSize(), site.bytes("/media/big.mp4").size());
  task->pause();
  ASSERT_TRUE(engine.waitState(task, OVMediaDownloadTask::kStatePaused));
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.heard(task, "Paused"); }, 2000));
  // mid(4) drops the first four reports, those from before the pause. The exact list shows that
  // the pause gave these two, in this order, and nothing else.
  EXPECT_EQ(milestones(engine.recorder, task).mid(4), QStringList({"WillPause", "Paused"}));
  EXPECT_EQ(task->downloadSpeed(), 0);
  // The part is on disk, hidden, and holds what was downloaded; nothing moves while paused.
  const QStringList parts = hiddenFiles(engine);
  // One part only: without download-speedup the file is not split into pieces.
  ASSERT_EQ(parts.size(), 1) << engine.files().join(',').toStdString();
  const QString part = engine.downloads + '/' + parts.first();
  const qint64 kept = QFileInfo(part).size();
  EXPECT_EQ(kept, task->downloadedSize());
  EXPECT_GT(kept, 600 * 1000);
  // The part is a plain beginning of the file, which is why the rest can simply be added from kept
  // on.
  EXPECT_EQ(testsupport::readFile(part), site.bytes("/media/big.mp4").left(kept));
  // The condition never holds, so this just lets 400 ms pass, in which a transfer that had not
  // really stopped would make the part grow.
  testsupport::waitFor([] { return false; }, 400);
  EXPECT_EQ(QFileInfo(part).size(), kept);
  EXPECT_EQ(task->downloadStatus(), OVMediaDownloadTask::kStatePaused);

  // Cleared before the resume, so the count of transfers below covers the resumed one alone.
  site.server().clearLog();
  site.server().setThrottle(0);
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000))
      << describe(engine, task).toStdString();
  const QList<MediaRequest> after = transfersOf(site, "/media/big.mp4");
  // One request for the rest; a second would mean that the engine had started over or asked again.
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after.first().range(), "bytes=" + QByteArray::number(kept) + "-");
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/big.mp4"));
  EXPECT_TRUE(hiddenFiles(engine).isEmpty());
}

// The first half checks that two transfers run at once and never three, the second that a task
// moved to the front is the next to start.
TEST(Queue, ParallelLimitIsHonouredAndOrderFollowsRearrange) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // Each download takes about two seconds. How long a task's analysis takes
  // before its body starts depends on the machine, and one body could end
  // before the next starts: the bodies wait until two are under way. Only
  // the transfers are slowed: a probe read at their pace made an analysis
  // last most of the half minute a task is given to start.
  site.server().setThrottle(30 * 1000);
  site.server().throttleOnly(isTransfer);
  // Picks the bodies that the server holds back and counts: transfers of the clip with a query,
  // which are the ones the four pages below lead to.
  site.server().setBodyFilter([](const MediaRequest& r) {
    return r.path.startsWith("/media/clip240.mp4?") && isTransfer(r);
  });
  site.server().holdFilteredBodies(2);
  Engine engine(QStringLiteral("parallel"), true, {{"download-max-tasks", 2}});
  QList<OVMediaDownloadTaskPtr> tasks;
  for (int i = 1; i <= 4; ++i) {
    // Its own query gives each page a separate media address, though the clip behind them is the
    // same.
    const QString page =
        site.page(QStringLiteral("/watch/p%1.html").arg(i), QStringLiteral("Part %1").arg(i),
                  QStringLiteral("/media/clip240.mp4?n=%1").arg(i), 240);
    tasks << engine.dispatcher->addMediaDownloadTask(page, {{"Contents", 2}});
  }
  int most = 0;
  // The engine's view of the limit: most keeps the highest number of tasks seen in
  // kStateDownloading whenever one of the two waits looks. The server's own count,
  // maxFilteredBodies, is checked beside it.
  const auto countDownloading = [&] {
    int now = 0;
    for (const auto& t : tasks) now += t->downloadStatus() == OVMediaDownloadTask::kStateDownloading;
    most = std::max(most, now);
  };
  // An EXPECT and not an ASSERT: after a miss the test goes on, so the hold on the bodies is still
  // lifted.
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        countDownloading();
        return site.server().maxFilteredBodies() >= 2;
      },
      60000))
      << "never two bodies at once; " << describe(engine, tasks.last()).toStdString();
  // With the hold gone, a body no longer needs a second one beside it to go on, and the remaining
  // tasks can end.
  site.server().holdFilteredBodies(0);
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        countDownloading();
        return engine.recorder.finished.size() == 4;
      },
      60000))
      << describe(engine, tasks.last()).toStdString();
  EXPECT_LE(most, 2);
  // Exactly two: the limit is reached as well as kept. One would pass the check above but mean
  // that nothing ran in parallel.
  EXPECT_EQ(site.server().maxFilteredBodies(), 2);

  // One at a time; the last one added is moved to the front while the first
  // (slowly) downloads. The two added after it are analysed one after the
  // other, which took more than 30 s in all with two CI runs on the
  // machine: the first download lasts over three minutes unless let go.
  engine.dispatcher->setObject(1, "download-max-tasks");
  site.server().setThrottle(20 * 1000);
  // By index: 0 is the long download that holds the only slot, 1 is page b and 2 is page c.
  QList<OVMediaDownloadTaskPtr> order;
  order << engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
  for (const char* name : {"b", "c"}) {
    const QString page =
        site.page(QStringLiteral("/watch/%1.html").arg(name), QString::fromLatin1(name),
                  QStringLiteral("/media/clip240.mp4?%1").arg(name), 240);
    order << engine.dispatcher->addMediaDownloadTask(page, {{"Contents", 2}});
  }
  ASSERT_TRUE(engine.waitState(order[0], OVMediaDownloadTask::kStateDownloading));
  // kStateWaiting means that the analysis is done and just the slot is missing, so from here on
  // the order of the queue alone decides which task is next.
  ASSERT_TRUE(engine.waitState(order[2], OVMediaDownloadTask::kStateWaiting, 150000))
      << describe(engine, order[2]).toStdString();
  // If the long download had already ended, one of the others would have its slot and the move
  // below would prove nothing.
  ASSERT_EQ(order[0]->downloadStatus(), OVMediaDownloadTask::kStateDownloading);
  EXPECT_EQ(order[1]->downloadStatus(), OVMediaDownloadTask::kStateWaiting);
  // Only the task to be moved is named; the others keep their order behind it. The running
  // download loses the first place but goes on, as the order of the starts shows below.
  engine.dispatcher->rearrange({order[2]});
  EXPECT_EQ(engine.dispatcher->tasks(),
            QList<OVMediaDownloadTaskPtr>({order[2], order[0], order[1]}));
  site.server().setThrottle(0);
  // Four tasks of the first half and three of this one.
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 7; }, 30000));
  QList<const OVMediaDownloadTask*> started;
  for (const auto& e : engine.recorder.events)
    if (e.second == "DownloadStarted") started << e.first;
  // mid(4) drops the starts of the first half. Then come the long download, which was already
  // running, the task moved to the front and the one it overtook. A download stopped by the move
  // and started again would appear twice.
  EXPECT_EQ(started.mid(4),
            QList<const OVMediaDownloadTask*>({order[0].get(), order[2].get(), order[1].get()}));
}

// The folder holds a file that is not the engine's, a finished download and two unfinished ones;
// removing the last two may touch nothing else.
TEST(Queue, RemoveDeletesPartialFilesOnly) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("remove"));
  ASSERT_TRUE(testsupport::writeFile(engine.downloads + "/notes.txt", "the user's"));
  auto done =
      engine.dispatcher->addMediaDownloadTask(site.url("/media/clip240.mp4"), {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(done); }, 30000));

  site.server().setThrottle(300 * 1000);
  // Both tasks fetch the same file; the query gives them different addresses.
  auto paused =
      engine.dispatcher->addMediaDownloadTask(site.url("/media/big.mp4?paused"), {{"Contents", 2}});
  auto running = engine.dispatcher->addMediaDownloadTask(site.url("/media/big.mp4?running"),
                                                         {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return paused->downloadedSize() > 100000 && running->downloadedSize() > 100000; },
      30000));
  paused->pause();
  ASSERT_TRUE(engine.waitState(paused, OVMediaDownloadTask::kStatePaused));
  // One part for each of the two tasks; the pause keeps its part on disk.
  EXPECT_EQ(hiddenFiles(engine).size(), 2);

  // One task is paused and one still writing. The queue is empty at once, while the files, the
  // reports and the rows in the library go a little later, hence the waits below.
  engine.dispatcher->removeTasks({paused, running});
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  ASSERT_TRUE(testsupport::waitFor([&] { return hiddenFiles(engine).isEmpty(); }, 10000))
      << engine.files().join(',').toStdString();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.removed.size() == 2; }, 5000));
  // The reports come in the order in which the tasks were given.
  EXPECT_EQ(engine.recorder.removed, QList<OVMediaDownloadTaskPtr>({paused, running}));
  EXPECT_EQ(engine.files(), QStringList({"clip240.mp4", "notes.txt"}));
  EXPECT_EQ(testsupport::readFile(engine.downloads + "/clip240.mp4"),
            site.bytes("/media/clip240.mp4"));
  // The finished download has no row in this table either, so it has to become empty.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return query(engine.library, "SELECT GUID FROM Downloading").isEmpty(); }, 5000));
  // Commands of a removed task do nothing.
  running->resume();
  paused->retry();
  // Time for a wrongly revived task to show itself by a new part or by a place in the queue.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(hiddenFiles(engine).isEmpty());
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
}

// Follows one task through a stop in each of its two waiting phases: paused while it is analysed,
// it has to be analysed again; cancelled while it waits for a slot, it is merely paused.
TEST(Queue, PauseDuringAnalysisAndCancelWhileWaiting) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // With a single slot, which the slowed first task holds, the second one has to stop at
  // kStateWaiting once it is analysed.
  Engine engine(QStringLiteral("analysis-pause"), true, {{"download-max-tasks", 1}});
  site.server().setThrottle(200 * 1000);
  auto first =
      engine.dispatcher->addMediaDownloadTask(site.url("/media/big.mp4"), {{"Contents", 2}});
  auto second =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/clip.html"), {{"Contents", 2}});
  ASSERT_TRUE(engine.waitState(second, OVMediaDownloadTask::kStateAnalysing, 10000));
  second->pause();
  // Checked without a wait, since the state changes inside the call. It is not kStatePaused: there
  // is no result of an analysis yet that a transfer could go on from.
  EXPECT_EQ(second->downloadStatus(), OVMediaDownloadTask::kStateAnalysisCancelled);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return engine.recorder.heard(second, "SniffingCanceled"); }, 2000));
  ASSERT_TRUE(engine.waitState(first, OVMediaDownloadTask::kStateDownloading));
  second->resume();
  // The resume takes the task back to the queue for analysis and not to the one for a transfer.
  EXPECT_EQ(second->downloadStatus(), OVMediaDownloadTask::kStateWaitingForAnalysis);
  // Analysed, it waits for the one transfer slot; cancelled there, it is paused.
  ASSERT_TRUE(engine.waitState(second, OVMediaDownloadTask::kStateWaiting));
  second->cancel();
  EXPECT_EQ(second->downloadStatus(), OVMediaDownloadTask::kStatePaused);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return engine.recorder.heard(second, "Canceled"); }, 2000));
  // Cancelling a running transfer leads to kStatePaused too; only the report, Canceled, differs
  // from that of a pause.
  first->cancel();
  ASSERT_TRUE(engine.waitState(first, OVMediaDownloadTask::kStatePaused));
  // The state changes at once; its report comes on a later turn of the loop.
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return milestones(engine.recorder, first).last() == "Canceled"; }, 2000))
      << milestones(engine.recorder, first).join(' ').toStdString();
  site.server().setThrottle(0);
  // With an empty list both stopped tasks start again, as the two finished downloads below show.
  engine.dispatcher->restartTasks({});
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 2; }, 30000))
      << describe(engine, second).toStdString();
  EXPECT_EQ(testsupport::readFile(first->targetFileName()), site.bytes("/media/big.mp4"));
  // No Quality was given for this page, and the 360 clip is what it yields.
  EXPECT_EQ(testsupport::readFile(second->targetFileName()), site.bytes("/media/clip360.mp4"));
}

// Three engines in turn: the first quits with three tasks in its queue, the second opens a copy of
// its library without resuming, and the third opens the library itself and carries on.
TEST(Queue, TasksComeBackFromTheLibraryAtTheNextStart) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(400 * 1000);
  QString guidRunning, guidPaused;
  qint64 keptPaused = 0;
  {
    // The block destroys this engine, so the library is no longer in use when it is read, copied
    // and opened again below. With two slots, the third task cannot start beside the other two.
    Engine engine(QStringLiteral("restore"), true, {{"download-max-tasks", 2}});
    auto running = engine.dispatcher->addMediaDownloadTask(site.url("/media/big.mp4?running"),
                                                           {{"Contents", 2}});
    auto paused = engine.dispatcher->addMediaDownloadTask(site.url("/media/big.mp4?paused"),
                                                          {{"Contents", 2}});
    auto waiting =
        engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return running->downloadedSize() > 300000 && paused->downloadedSize() > 300000; },
        30000));
    paused->pause();
    ASSERT_TRUE(engine.waitState(paused, OVMediaDownloadTask::kStatePaused));
    // Read after the pause, when the number no longer grows; the Range of the last resume has to
    // begin exactly here.
    keptPaused = paused->downloadedSize();
    guidRunning = running->guid();
    guidPaused = paused->guid();
    // The task added last goes to the front, so the order at the next start shows whether the
    // queue's order was saved or just the order of adding.
    engine.dispatcher->rearrange({waiting});
    // The application quits: every task stops and stays in the library.
    engine.dispatcher->cancelAllTasks();
    engine.dispatcher->synchronize();
    // Quitting reports the three tasks as removed, yet their rows stay in the library, as the
    // query below shows.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.removed.size() == 3; }, 5000));
  }
  EXPECT_EQ(
      query(testsupport::homeDir() + "/restore/Library.db", "SELECT GUID FROM Downloading").size(),
      3);

  // From here on the log has to stay empty until the third engine starts.
  site.server().clearLog();
  {
    // Without auto-resume (a copy of the library), what was under way comes
    // back paused and nothing starts.
    QDir().mkpath(testsupport::homeDir() + "/restore-copy");
    // A copy, so whatever the second engine writes does not change the library that the third one
    // opens.
    ASSERT_TRUE(QFile::copy(testsupport::homeDir() + "/restore/Library.db",
                            testsupport::homeDir() + "/restore-copy/Library.db"));
    Engine engine(QStringLiteral("restore-copy"));
    ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.loaded.size() == 3; }, 5000));
    for (const auto& t : engine.recorder.loaded)
      EXPECT_TRUE(t->downloadStatus() == OVMediaDownloadTask::kStatePaused ||
                  t->downloadStatus() == OVMediaDownloadTask::kStateAnalysisCancelled)
          << t->downloadStatus();
    // Time for a task that started against the rule to send a request.
    testsupport::waitFor([] { return false; }, 300);
    EXPECT_TRUE(site.server().requests().isEmpty());
  }
  site.server().setThrottle(0);
  // The same name as the first engine, and so the same library.
  Engine engine(QStringLiteral("restore"), true, {{"download-auto-resume", true}});
  ASSERT_TRUE(engine.loaded);
  // The queue as the library gave it back: taken before the loop turns, for
  // a resumed task may finish and leave the queue within milliseconds.
  const QList<OVMediaDownloadTaskPtr> queueAtLoad = engine.dispatcher->tasks();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.loaded.size() == 3; }, 5000));
  const auto loaded = engine.recorder.loaded;
  // The saved order: the task moved to the front, then the running one, then the paused one.
  EXPECT_EQ(loaded[0]->pageUrl(), site.url("/watch/big.html"));
  EXPECT_EQ(loaded[1]->guid(), guidRunning);
  EXPECT_EQ(loaded[2]->guid(), guidPaused);
  EXPECT_EQ(queueAtLoad, loaded);
  // What was on disk is the progress; the paused task stays paused.
  EXPECT_GT(loaded[1]->downloadedSize(), 300000);
  EXPECT_EQ(loaded[1]->mediaSize(), site.bytes("/media/big.mp4").size());
  EXPECT_EQ(loaded[2]->downloadedSize(), keptPaused);
  EXPECT_EQ(loaded[2]->downloadStatus(), OVMediaDownloadTask::kStatePaused);
  // Two and not three: auto-resume takes up what was under way or waiting, but not what was paused
  // by a command.
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 2; }, 30000))
      << describe(engine, loaded[1]).toStdString();
  EXPECT_EQ(loaded[2]->downloadStatus(), OVMediaDownloadTask::kStatePaused);
  EXPECT_EQ(testsupport::readFile(loaded[0]->targetFileName()), site.bytes("/media/big.mp4"));
  const QList<MediaRequest> resumed = transfersOf(site, "/media/big.mp4?running");
  ASSERT_EQ(resumed.size(), 1);
  // The exact offset is not known here, for the transfer went on until the quit and its size was
  // not read afterwards. What counts is that the request asks for a range that does not begin at
  // 0.
  EXPECT_TRUE(resumed.first().range().startsWith("bytes="))
      << resumed.first().range().toStdString();
  EXPECT_NE(resumed.first().range(), "bytes=0-");
  EXPECT_EQ(testsupport::readFile(loaded[1]->targetFileName()), site.bytes("/media/big.mp4"));

  loaded[2]->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 3; }, 30000));
  ASSERT_EQ(transfersOf(site, "/media/big.mp4?paused").size(), 1);
  // Unlike the running task, this one stood still when its size was read, so the first byte of the
  // range is known exactly.
  EXPECT_EQ(transfersOf(site, "/media/big.mp4?paused").first().range(),
            "bytes=" + QByteArray::number(keptPaused) + "-");
  EXPECT_EQ(testsupport::readFile(loaded[2]->targetFileName()), site.bytes("/media/big.mp4"));
}

// The pause leaves a part of the old file behind; on the resume the engine must notice that the
// server now has another one.
TEST(Queue, AFileChangedOnTheServerWhilePausedIsFetchedWhole) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // Two files of the same size that differ from the first byte on.
  const QString original = site.file("/media/big.mp4");
  QByteArray changed = testsupport::readFile(original);
  // XOR with a value other than zero changes the byte for certain, here at 0, 4096, 8192 and so
  // on. The size stays the same, so it cannot give the change away, and an old beginning left in
  // place would differ at its very first byte.
  for (qsizetype i = 0; i < changed.size(); i += 4096) changed[i] = char(changed[i] ^ 0x5a);
  const QString changedFile = testsupport::homeDir() + "/changed.mp4";
  ASSERT_TRUE(testsupport::writeFile(changedFile, changed));
  testsupport::MediaResource r;
  r.filePath = original;
  site.server().addResource("/media/swap.mp4", r);
  site.server().setThrottle(800 * 1000);
  Engine engine(QStringLiteral("changed"));
  auto task = engine.dispatcher->addMediaDownloadTask(
      site.page("/watch/swap.html", "Swap", "/media/swap.mp4", 360), {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 400 * 1000; }, 30000));
  task->pause();
  ASSERT_TRUE(engine.waitState(task, OVMediaDownloadTask::kStatePaused));

  r.filePath = changedFile;
  // Replaces the resource at the same address while the task is paused; the page and the task know
  // nothing of it.
  site.server().addResource("/media/swap.mp4", r);
  site.server().clearLog();
  site.server().setThrottle(0);
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000));
  const auto requests = transfersOf(site, "/media/swap.mp4");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests.first().range().startsWith("bytes="));
  // The engine still asks for the rest, but on condition: by the HTTP standard a server whose file
  // no longer matches If-Range ignores the range and sends the whole file. One request is
  // therefore enough.
  EXPECT_FALSE(requests.first().headers.value("if-range").isEmpty());
  // Not the old beginning spliced with the new end.
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), changed);
}

// With download-speedup the file is fetched in three pieces. The test checks how it is cut, that
// the pieces run at once and that each goes on by itself after a pause.
TEST(Queue, TurboFetchesPiecesAtOnceAndResumesEach) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(400 * 1000);
  // Lets the server count how many transfers of this file run at the same time; the probe of the
  // analysis is left out.
  site.server().setBodyFilter(
      [](const MediaRequest& r) { return r.path == "/media/big.mp4" && isTransfer(r); });
  Engine engine(QStringLiteral("turbo"), true, {{"download-speedup", true}});
  const QByteArray file = site.bytes("/media/big.mp4");
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
  // The size counts the bytes of the pieces together, as the sum of their files shows below.
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 900 * 1000; }, 30000))
      << describe(engine, task).toStdString();
  task->pause();
  ASSERT_TRUE(engine.waitState(task, OVMediaDownloadTask::kStatePaused));
  // Three pieces of at least a megabyte, fetched at once, each in its own file.
  EXPECT_EQ(site.server().maxFilteredBodies(), 3);
  QList<QByteArray> ranges;
  for (const MediaRequest& r : transfersOf(site, "/media/big.mp4")) ranges << r.range();
  // The pieces are asked for at once, so their order in the log is open. mid(6) cuts off "bytes="
  // and the part before the dash is compared as a number: bytes=1000-1999 comes before
  // bytes=2000-2999, and 900 would come before 1000, which a comparison of text would turn round.
  std::sort(ranges.begin(), ranges.end(), [](const QByteArray& a, const QByteArray& b) {
    return a.mid(6).split('-').value(0).toLongLong() < b.mid(6).split('-').value(0).toLongLong();
  });
  // Rounded up, so that three pieces always cover the file and the last may be shorter. With 10
  // bytes the chunk is 4 and the ranges are 0-3, 4-7 and 8-9.
  const qint64 chunk = (file.size() + 2) / 3;
  const auto range = [](qint64 a, qint64 b) {
    return "bytes=" + QByteArray::number(a) + '-' + QByteArray::number(b);
  };
  EXPECT_EQ(ranges, QList<QByteArray>({range(0, chunk - 1), range(chunk, 2 * chunk - 1),
                                       range(2 * chunk, file.size() - 1)}));
  const QStringList pieces = hiddenFiles(engine);
  ASSERT_EQ(pieces.size(), 3);
  qint64 kept = 0;
  for (const QString& f : pieces) kept += QFileInfo(engine.downloads + '/' + f).size();
  EXPECT_EQ(kept, task->downloadedSize());

  site.server().clearLog();
  site.server().setThrottle(0);
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000))
      << describe(engine, task).toStdString();
  const QList<MediaRequest> resumed = transfersOf(site, "/media/big.mp4");
  // None of the pieces was complete at the pause, so each needs one more request.
  ASSERT_EQ(resumed.size(), 3);
  for (const MediaRequest& r : resumed) {
    // Each piece goes on from its own end.
    const QList<QByteArray> bounds = r.range().mid(6).split('-');
    const qint64 from = bounds.value(0).toLongLong();
    // A piece fetched anew would begin at 0, chunk or 2 * chunk, which leave no remainder; any
    // other start lies inside a piece that is being continued.
    EXPECT_NE(from % chunk, 0) << r.range().toStdString();
  }
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), file);
  EXPECT_TRUE(hiddenFiles(engine).isEmpty()) << engine.files().join(',').toStdString();
}

// The pieces are harder to keep apart than a single part: a new first piece could be joined to old
// ones that look complete. The pieces on disk are therefore set up by hand for just that case.
TEST(Queue, TurboResumeOfAFileChangedOnTheServerFetchesTheNewFileWhole) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString original = site.file("/media/big.mp4");
  const QByteArray before = testsupport::readFile(original);
  QByteArray changed = before;
  // As before, the same size with a changed byte at the start of each 4096, so that an old piece
  // left in the result shows up.
  for (qsizetype i = 0; i < changed.size(); i += 4096) changed[i] = char(changed[i] ^ 0x5a);
  const QString changedFile = testsupport::homeDir() + "/turbo-changed.mp4";
  ASSERT_TRUE(testsupport::writeFile(changedFile, changed));
  testsupport::MediaResource r;
  r.filePath = original;
  site.server().addResource("/media/tswap.mp4", r);
  site.server().setThrottle(300 * 1000);
  Engine engine(QStringLiteral("turbo-changed"), true, {{"download-speedup", true}});
  auto task = engine.dispatcher->addMediaDownloadTask(
      site.page("/watch/tswap.html", "Turbo Swap", "/media/tswap.mp4", 360), {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 300 * 1000; }, 30000))
      << describe(engine, task).toStdString();
  task->pause();
  ASSERT_TRUE(engine.waitState(task, OVMediaDownloadTask::kStatePaused));
  // The later pieces came in first and are whole; the first one is half there.
  QStringList pieces = hiddenFiles(engine);
  ASSERT_EQ(pieces.size(), 3);
  // The test counts on the names sorting in the order of the pieces, so that i stands for the file
  // as well as for its place in the whole.
  std::sort(pieces.begin(), pieces.end());
  const qint64 chunk = (before.size() + 2) / 3;
  // Piece 0 gets half of its bytes, pieces 1 and 2 get theirs in full; mid stops at the end of the
  // file, so the last one may be shorter than chunk. Only the first piece still has something to
  // fetch, and its answer alone can tell that the file has changed.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(testsupport::writeFile(engine.downloads + '/' + pieces[i],
                                       before.mid(i * chunk, i == 0 ? chunk / 2 : chunk)));

  // Another file under the same address (a new ETag).
  r.filePath = changedFile;
  site.server().addResource("/media/tswap.mp4", r);
  site.server().clearLog();
  site.server().setThrottle(0);
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000))
      << describe(engine, task).toStdString();
  const QList<MediaRequest> resumed = transfersOf(site, "/media/tswap.mp4");
  // How many requests it takes is left open; only the first one's If-Range is required.
  ASSERT_FALSE(resumed.isEmpty());
  EXPECT_FALSE(resumed.first().headers.value("if-range").isEmpty());
  // The new file, not its first piece spliced onto the old one's others.
  EXPECT_TRUE(testsupport::readFile(task->targetFileName()) == changed);
  EXPECT_TRUE(hiddenFiles(engine).isEmpty()) << engine.files().join(',').toStdString();
}

// An assembly that was cut short leaves a first piece longer than its range. The engine has to
// finish the join without doubling bytes and without asking the server again.
TEST(Queue, TurboPiecesPutTogetherAgainAfterAnInterruptedAssembly) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(300 * 1000);
  Engine engine(QStringLiteral("assembly"), true, {{"download-speedup", true}});
  const QByteArray file = site.bytes("/media/big.mp4");
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 300 * 1000; }, 30000));
  task->pause();
  ASSERT_TRUE(engine.waitState(task, OVMediaDownloadTask::kStatePaused));
  // The pieces as a killed assembly leaves them: all whole, the first one
  // already longer by part of the next.
  QStringList pieces = hiddenFiles(engine);
  ASSERT_EQ(pieces.size(), 3);
  std::sort(pieces.begin(), pieces.end());
  const qint64 chunk = (file.size() + 2) / 3;
  // The first file is chunk + 5000 bytes long, its last 5000 being the beginning of the second
  // piece. Adding the whole second piece behind it would put those bytes in twice and shift the
  // rest.
  for (int i = 0; i < 3; ++i) {
    const QByteArray whole = file.mid(i * chunk, chunk);
    ASSERT_TRUE(testsupport::writeFile(engine.downloads + '/' + pieces[i],
                                       i == 0 ? whole + file.mid(chunk, 5000) : whole));
  }
  site.server().clearLog();
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000))
      << describe(engine, task).toStdString();
  // The whole file is on disk already, so the resume has only to join it; that is also why the
  // server can stay slowed down here.
  EXPECT_TRUE(transfersOf(site, "/media/big.mp4").isEmpty());
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), file);
  EXPECT_TRUE(hiddenFiles(engine).isEmpty()) << engine.files().join(',').toStdString();
}

// Between the order to stop and the end of the dispatcher nothing waits, so what the next start
// needs has to be in the library by then.
TEST(Queue, QuittingAtOnceWhileDownloadingKeepsTheTask) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(300 * 1000);
  QString guid;
  {
    Engine engine(QStringLiteral("quit"));
    auto task =
        engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
    ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadedSize() > 200 * 1000; }, 30000));
    guid = task->guid();
    // The application's quit: everything stops and the dispatcher goes at once.
    engine.dispatcher->cancelAllTasks();
    engine.dispatcher.reset();
    // The task outlives its dispatcher: its commands do nothing.
    task->pause();
    // The same as for the pause: with the dispatcher gone there is no queue to go back to, and the
    // call must return without reaching for it.
    task->retry();
    task->cancel();
    // What the task itself holds can still be read without a dispatcher.
    EXPECT_EQ(task->guid(), guid);
  }
  site.server().setThrottle(0);
  // The same name opens the same library, and auto-resume takes the interrupted download up
  // without a command.
  Engine engine(QStringLiteral("quit"), true, {{"download-auto-resume", true}});
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 1; }, 30000));
  // The same identifier shows that this is the old task and not a new one for the same address.
  EXPECT_EQ(engine.recorder.loaded.value(0)->guid(), guid);
  EXPECT_GT(engine.recorder.loaded.value(0)->downloadedSize(), 0);
  EXPECT_EQ(testsupport::readFile(engine.recorder.finished.first()->targetFileName()),
            site.bytes("/media/big.mp4"));
}
