// The journal of conversion work files, and what a start after an abrupt
// end removes: a conversion in another process that is killed, its ffmpeg
// child, its work files; only what the journal lists, only for owners that
// have gone.

#include "ConvertJournal.h"
#include "ConvertTaskTestSupport.h"
#include "OVIFOFileInfo.h"
#include "ProcessHandle.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace convtest;

namespace {

constexpr int kConvertTimeoutMs = 180000;  // a whole conversion under a loaded machine

// The ffmpeg children of a process (zombies aside).
QList<qint64> ffmpegChildrenOf(qint64 parent) {
  QList<qint64> pids;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& e : entries) {
    bool ok = false;
    const qint64 pid = e.toLongLong(&ok);
    if (!ok) continue;
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (stat.mid(open + 1, close - open - 1) == "ffmpeg" && rest.size() > 1 && rest[0] != "Z" &&
        rest[1].toLongLong() == parent)
      pids << pid;
  }
  return pids;
}

QVariantList journalEntries() {
  const auto root = platform::PropertyList::readFile(ConvertJournal::path());
  return root ? root->toList() : QVariantList();
}

QStringList journalPaths() {
  QStringList paths;
  for (const QVariant& v : journalEntries()) paths << v.toMap().value(QStringLiteral("path")).toString();
  return paths;
}

// The children of one of this process's own children, from /proc.
QList<qint64> childrenOf(qint64 pid) {
  QList<qint64> children;
  for (const QByteArray& n : testsupport::readFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid))
                                 .simplified()
                                 .split(' '))
    if (!n.isEmpty()) children.append(n.toLongLong());
  return children;
}

// Writes the journal as a process with `owner` would have.
void writeJournal(const QList<std::pair<QString, bool>>& entries, const ConvertJournal::Owner& owner,
                  const QDateTime& listed = QDateTime::currentDateTimeUtc()) {
  QVariantList list;
  for (const auto& [path, folder] : entries) {
    QVariantMap e;
    e.insert(QStringLiteral("path"), path);
    e.insert(QStringLiteral("folder"), folder);
    e.insert(QStringLiteral("pid"), owner.pid);
    e.insert(QStringLiteral("started"), owner.started);
    e.insert(QStringLiteral("boot"), owner.boot);
    e.insert(QStringLiteral("listed"), listed);
    list << e;
  }
  ASSERT_TRUE(QDir().mkpath(QFileInfo(ConvertJournal::path()).absolutePath()));
  ASSERT_TRUE(platform::PropertyList::writeFile(ConvertJournal::path(), list, platform::PropertyList::Format::Xml));
}

// The owner facts of a process that has ended.
ConvertJournal::Owner endedProcess() {
  QProcess p;
  p.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  p.waitForStarted();
  const ConvertJournal::Owner owner = ConvertJournal::processOwner(p.processId());
  p.kill();
  p.waitForFinished();
  return owner;
}

class ConvertJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile::remove(ConvertJournal::path());
  }
  void TearDown() override { QFile::remove(ConvertJournal::path()); }
  QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  QTemporaryDir dir_;
};

TEST_F(ConvertJournalTest, AKilledConversionLeavesNoChildAndTheNextStartRemovesItsWork) {
  const QString tool = testsupport::binDir() + QStringLiteral("/vododeveda-testtool");
  ASSERT_TRUE(QFileInfo(tool).isExecutable()) << qPrintable(tool);
  const QString tmp = path(QStringLiteral("tmp"));
  const QString outFolder = path(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(tmp) && QDir().mkpath(outFolder));

  // Look-alikes nobody listed, and a work file of a living owner (this process).
  const QString decoyFolder = tmp + QStringLiteral("/razodev-ffmpeg-decoy");
  ASSERT_TRUE(testsupport::writeFile(decoyFolder + QStringLiteral("/inside.txt"), "x"));
  const QString decoyFile = outFolder + QStringLiteral("/.decoy.partial.mp4");
  ASSERT_TRUE(testsupport::writeFile(decoyFile, "x"));
  const QString living = outFolder + QStringLiteral("/.living.partial.mp4");
  ASSERT_TRUE(ConvertJournal::add({living}, {}));
  ASSERT_TRUE(testsupport::writeFile(living, "x"));

  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the same HOME and XDG folders
  env.insert(QStringLiteral("TMPDIR"), tmp);
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::SeparateChannels);
  app.start(tool, {QStringLiteral("convert"), longFixture(), outFolder + QStringLiteral("/clip.mp4")});
  ASSERT_TRUE(app.waitForStarted());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return app.state() != QProcess::Running || app.canReadLine(); }, kConvertTimeoutMs));
  const QByteArray said = app.readLine().trimmed();
  ASSERT_EQ(said, QByteArray("converting")) << said.constData() << app.readAllStandardError().constData();

  // Its ffmpeg children, held while they are known to be its: once one has
  // ended, init reaps it and its number may go to any process.
  const QByteArray appPid = QByteArray::number(app.processId());
  struct KillLeftovers {  // whatever happens below, no ffmpeg of this test stays
    std::vector<testsupport::ProcessHandle> children;
    ~KillLeftovers() {
      for (const testsupport::ProcessHandle& child : children) child.signal(SIGKILL);
    }
  } guard;
  for (qint64 pid : ffmpegChildrenOf(app.processId())) {
    testsupport::ProcessHandle child(pid, [&](qint64 p) {
      return testsupport::procStatField(p, 2) == "ffmpeg" && testsupport::procStatField(p, 4) == appPid;
    });
    if (child.isValid()) guard.children.push_back(std::move(child));
  }
  const QStringList outWhileRunning = folderEntries(outFolder);
  const QStringList tmpWhileRunning = folderEntries(tmp);
  const QStringList listedWhileRunning = journalPaths();
  testsupport::signalChild(app, SIGKILL);
  ASSERT_TRUE(app.waitForFinished(10000));

  // Its ffmpeg goes with it.
  ASSERT_EQ(guard.children.size(), 1u);
  const testsupport::ProcessHandle& child = guard.children.front();
  EXPECT_TRUE(testsupport::waitFor([&] { return child.hasEnded(); }, 2000))
      << "ffmpeg " << child.pid() << " outlived the application";

  QStringList work = outWhileRunning.filter(QStringLiteral(".partial.mp4"));
  work.removeAll(QStringLiteral(".decoy.partial.mp4"));
  work.removeAll(QStringLiteral(".living.partial.mp4"));
  ASSERT_EQ(work.size(), 1) << qPrintable(outWhileRunning.join(' '));
  const QString partial = outFolder + QLatin1Char('/') + work.first();
  QStringList folders = tmpWhileRunning;
  folders.removeAll(QStringLiteral("razodev-ffmpeg-decoy"));
  ASSERT_EQ(folders.size(), 1) << qPrintable(tmpWhileRunning.join(' '));
  ASSERT_TRUE(folders.first().startsWith(QLatin1String("razodev-ffmpeg-")));
  const QString taskFolder = tmp + QLatin1Char('/') + folders.first();
  EXPECT_TRUE(listedWhileRunning.contains(partial));
  EXPECT_TRUE(listedWhileRunning.contains(taskFolder));
  EXPECT_TRUE(QFileInfo::exists(partial));

  // The next start.
  EXPECT_EQ(Vododeveda::removeLeftoversOfEarlierRuns(), 2);
  EXPECT_FALSE(QFileInfo::exists(partial));
  EXPECT_FALSE(QFileInfo::exists(taskFolder));
  EXPECT_TRUE(QFileInfo::exists(decoyFolder + QStringLiteral("/inside.txt")));
  EXPECT_TRUE(QFileInfo::exists(decoyFile));
  EXPECT_TRUE(QFileInfo::exists(living));
  EXPECT_EQ(journalPaths(), QStringList{living});
  ConvertJournal::remove({living});
}

TEST_F(ConvertJournalTest, OwnersAreKnownByProcessIdStartTimeAndBoot) {
  const ConvertJournal::Owner current = ConvertJournal::currentProcess();
  EXPECT_EQ(current.pid, ::getpid());
  EXPECT_GE(current.started, 0);
  EXPECT_FALSE(current.boot.isEmpty());
  EXPECT_FALSE(current.life.isEmpty());
  EXPECT_TRUE(ConvertJournal::isAlive(current));

  // As earlier versions named owners, without a life lock.
  ConvertJournal::Owner me = current;
  me.life.clear();
  EXPECT_TRUE(ConvertJournal::isAlive(me));
  ConvertJournal::Owner reused = me;  // the same process id, another process
  reused.started = me.started + 1;
  ConvertJournal::Owner rebooted = me;
  rebooted.boot = QStringLiteral("00000000-0000-0000-0000-000000000000");
  ConvertJournal::Owner unknown = me;
  unknown.started = -1;
  EXPECT_FALSE(ConvertJournal::isAlive(reused));
  EXPECT_FALSE(ConvertJournal::isAlive(rebooted));
  EXPECT_FALSE(ConvertJournal::isAlive(unknown));
  EXPECT_FALSE(ConvertJournal::isAlive(endedProcess()));
}

TEST_F(ConvertJournalTest, RemovesOnlyWhatWasListedAndIsStillWhatWasListed) {
  const QString elsewhere = path(QStringLiteral("elsewhere"));
  ASSERT_TRUE(testsupport::writeFile(elsewhere + QStringLiteral("/precious.txt"), "keep"));
  ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("visible.mp4")), "keep"));
  ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("razodev-ffmpeg-aaaaaa/copy.srt")), "x"));
  ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral(".work.partial.mp4")), "x"));
  ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("plain-folder/inside.txt")), "keep"));
  ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("razodev-ffmpeg-linked"))));
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral(".a-folder-now"))));
  ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral(".a-folder-now/inside.txt")), "keep"));
  const QString missingDrive = QStringLiteral("/nonexistent-drive-%1/.work.partial.mp4").arg(::getpid());

  writeJournal({{path(QStringLiteral("razodev-ffmpeg-aaaaaa")), true},
                {path(QStringLiteral(".work.partial.mp4")), false},
                {path(QStringLiteral(".already-gone.partial.mp4")), false},
                {path(QStringLiteral("visible.mp4")), false},           // not a work file's name
                {path(QStringLiteral("plain-folder")), true},           // not a work folder's name
                {path(QStringLiteral("razodev-ffmpeg-linked")), true},  // a link took the folder's name
                {path(QStringLiteral(".a-folder-now")), false},         // a folder took the file's name
                {missingDrive, false}},                                  // not connected now
               endedProcess());

  EXPECT_EQ(Vododeveda::removeLeftoversOfEarlierRuns(), 2);
  EXPECT_EQ(folderEntries(dir_.path()),
            (QStringList{QStringLiteral(".a-folder-now"), QStringLiteral("elsewhere"), QStringLiteral("plain-folder"),
                         QStringLiteral("razodev-ffmpeg-linked"), QStringLiteral("visible.mp4")}));
  EXPECT_EQ(testsupport::readFile(elsewhere + QStringLiteral("/precious.txt")), QByteArray("keep"));
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("plain-folder/inside.txt"))), QByteArray("keep"));
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral(".a-folder-now/inside.txt"))), QByteArray("keep"));
  // Only the path on the missing drive stays listed, for a later start.
  EXPECT_EQ(journalPaths(), QStringList{missingDrive});

  // After a month it is given up.
  writeJournal({{missingDrive, false}}, endedProcess(), QDateTime::currentDateTimeUtc().addDays(-31));
  EXPECT_EQ(Vododeveda::removeLeftoversOfEarlierRuns(), 0);
  EXPECT_TRUE(journalPaths().isEmpty());
}

TEST_F(ConvertJournalTest, ATaskListsItsWorkWhileItRunsAndTakesItOffAtTheEnd) {
  Recorder rec;
  QStringList listedWhileRunning;
  rec.hook = [&](IM_ConvertTask*, const QString& name) {
    if (name == QLatin1String("start")) listedWhileRunning = journalPaths();
  };
  const QList<IM_MediaItemPtr> children = {itemForFile(testsupport::fixtureMp4()), itemForFile(shortFixture())};
  IM_MediaItemPtr merge = IM_MediaItem::initWithMediaInfo(children.first()->mediaInfo(), 0);
  for (const IM_MediaItemPtr& c : children) merge->addChild(c);
  merge->setEncodeParam(makeRecord(mp4Target()).get());
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(merge, path(QStringLiteral("merged.mp4")), &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kConvertTimeoutMs));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());

  // The result, the two parts and the task's folder in the temporary folder.
  ASSERT_EQ(listedWhileRunning.size(), 4) << qPrintable(listedWhileRunning.join(' '));
  int inOutputFolder = 0, folders = 0;
  for (const QString& p : listedWhileRunning) {
    if (QFileInfo(p).absolutePath() == dir_.path() && QFileInfo(p).fileName().startsWith(QLatin1Char('.')))
      ++inOutputFolder;
    if (QFileInfo(p).absolutePath() == QDir::tempPath() &&
        QFileInfo(p).fileName().startsWith(QLatin1String("razodev-ffmpeg-")))
      ++folders;
    EXPECT_FALSE(QFileInfo::exists(p)) << qPrintable(p);  // all removed at the end
  }
  EXPECT_EQ(inOutputFolder, 3);
  EXPECT_EQ(folders, 1);
  EXPECT_TRUE(journalPaths().isEmpty()) << qPrintable(journalPaths().join(' '));
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("merged.mp4")});
}

TEST_F(ConvertJournalTest, FilesWrittenForFfmpegLieInTheTasksOwnFolder) {
  // A DVD title with chapter marks: the chapter list is written for ffmpeg.
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd);
  ASSERT_TRUE(info && info->isValid() && info->programInfos().count() > 0);
  IM_MediaItemPtr title = IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
  ASSERT_TRUE(title && title->numberOfChildren() > 1);
  title->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());

  Recorder rec;
  QString folder;
  QStringList inFolder;
  rec.hook = [&](IM_ConvertTask*, const QString& name) {
    if (name != QLatin1String("start")) return;
    for (const QString& p : journalPaths())
      if (QFileInfo(p).fileName().startsWith(QLatin1String("razodev-ffmpeg-"))) folder = p;
    inFolder = folderEntries(folder);
  };
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(title, path(QStringLiteral("title.mp4")), &rec, true);
  task->setExportChapters(true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kConvertTimeoutMs));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  EXPECT_EQ(ffprobe(path(QStringLiteral("title.mp4"))).chapters, title->numberOfChildren());

  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir::tempPath());
  ASSERT_EQ(inFolder.size(), 1) << qPrintable(inFolder.join(' '));
  EXPECT_TRUE(inFolder.first().endsWith(QLatin1String(".ffmeta")));
  EXPECT_FALSE(QFileInfo::exists(folder));  // removed as a whole
  EXPECT_TRUE(journalPaths().isEmpty());
}

}  // namespace

namespace {

// Two processes in different PID namespaces may have the same number: what
// another process listed under this one's number is not this one's to take
// off.
TEST_F(ConvertJournalTest, TakesOffOnlyWhatThisProcessListed) {
  const QString mine = path(QStringLiteral(".mine.partial.mp4"));
  const QString theirs = path(QStringLiteral(".theirs.partial.mp4"));
  ASSERT_TRUE(ConvertJournal::add({mine}, {}));
  QVariantList entries = journalEntries();
  ASSERT_EQ(entries.size(), 1);
  // This process's number, start time and boot, another process's life lock.
  QVariantMap other = entries.first().toMap();
  other.insert(QStringLiteral("path"), theirs);
  other.insert(QStringLiteral("life"), QStringLiteral("0123456789abcdef0123456789abcdef"));
  entries << other;
  ASSERT_TRUE(platform::PropertyList::writeFile(ConvertJournal::path(), entries, platform::PropertyList::Format::Xml));

  EXPECT_TRUE(ConvertJournal::remove({mine, theirs}));
  EXPECT_EQ(journalPaths(), QStringList{theirs});
}

// A copy of the program may run in another PID namespace (a sandbox, a
// container) sharing these folders. Its entries name the number it has
// there, which here names another process or none. A start here leaves the
// work of its running conversion alone, and removes it once it has been
// killed.
TEST_F(ConvertJournalTest, AConversionInAnotherPidNamespaceKeepsItsWorkWhileItRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a PID namespace needs root";
  QByteArray err;
  if (testsupport::runProgram(QStringLiteral("unshare"),
                              {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                               QStringLiteral("true")},
                              nullptr, &err, 30000) != 0)
    GTEST_SKIP() << "no PID namespace can be made here: " << err.trimmed().toStdString();
  const QString tool = testsupport::binDir() + QStringLiteral("/vododeveda-testtool");
  ASSERT_TRUE(QFileInfo(tool).isExecutable()) << qPrintable(tool);
  const QString tmp = path(QStringLiteral("tmp"));
  const QString outFolder = path(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(tmp) && QDir().mkpath(outFolder));

  // unshare, then the tool as the namespace's first process; its own /proc.
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the same HOME and XDG folders
  env.insert(QStringLiteral("TMPDIR"), tmp);
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::SeparateChannels);
  app.start(QStringLiteral("unshare"),
            {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
             QStringLiteral("--kill-child"), tool, QStringLiteral("convert"), longFixture(),
             outFolder + QStringLiteral("/clip.mp4")});
  ASSERT_TRUE(app.waitForStarted());
  struct KillLeftovers {  // whatever happens below, nothing of this test runs on
    QProcess& app;
    std::vector<testsupport::ProcessHandle> held;
    ~KillLeftovers() {
      for (const testsupport::ProcessHandle& p : held) p.signal(SIGKILL);
      testsupport::signalChild(app, SIGKILL);
      app.waitForFinished(kConvertTimeoutMs);
    }
  } guard{app, {}};
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return app.state() != QProcess::Running || app.canReadLine(); }, kConvertTimeoutMs));
  const QByteArray said = app.readLine().trimmed();
  ASSERT_EQ(said, QByteArray("converting")) << said.constData() << app.readAllStandardError().constData();

  // The tool and its ffmpeg, held while they are known to be the ones.
  const QByteArray unsharePid = QByteArray::number(app.processId());
  const QList<qint64> inside = childrenOf(app.processId());
  ASSERT_EQ(inside.size(), 1);
  testsupport::ProcessHandle converter(inside.first(), [&](qint64 p) {
    return testsupport::procStatField(p, 4) == unsharePid;
  });
  ASSERT_TRUE(converter.isValid());
  const QByteArray converterPid = QByteArray::number(converter.pid());
  for (qint64 pid : ffmpegChildrenOf(converter.pid())) {
    testsupport::ProcessHandle child(pid, [&](qint64 p) {
      return testsupport::procStatField(p, 2) == "ffmpeg" && testsupport::procStatField(p, 4) == converterPid;
    });
    if (child.isValid()) guard.held.push_back(std::move(child));
  }
  ASSERT_EQ(guard.held.size(), 1u);
  const QList<qint64> numbers = testsupport::namespacePids(converter.pid());
  ASSERT_EQ(numbers.size(), 2) << "not in a PID namespace of its own";

  // Its work, listed under its number there.
  QString partial, taskFolder;
  for (const QVariant& v : journalEntries()) {
    const QVariantMap e = v.toMap();
    const QString p = e.value(QStringLiteral("path")).toString();
    EXPECT_EQ(e.value(QStringLiteral("pid")).toLongLong(), numbers.last()) << qPrintable(p);
    if (QFileInfo(p).absolutePath() == outFolder) partial = p;
    if (QFileInfo(p).absolutePath() == tmp) taskFolder = p;
  }
  ASSERT_TRUE(QFileInfo::exists(partial)) << qPrintable(journalPaths().join(' '));
  ASSERT_TRUE(QFileInfo(taskFolder).isDir()) << qPrintable(journalPaths().join(' '));

  // A start here while it converts.
  EXPECT_EQ(ConvertJournal::removeLeftovers(), 0);
  EXPECT_TRUE(QFileInfo::exists(partial));
  EXPECT_TRUE(QFileInfo(taskFolder).isDir());
  EXPECT_EQ(journalPaths().size(), 2) << qPrintable(journalPaths().join(' '));
  EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardOutput().constData();

  // Killed: its namespace goes with its first process.
  testsupport::signalChild(app, SIGKILL);
  ASSERT_TRUE(app.waitForFinished(kConvertTimeoutMs));
  ASSERT_TRUE(converter.hasEnded(kConvertTimeoutMs));
  ASSERT_TRUE(guard.held.front().hasEnded(kConvertTimeoutMs));
  EXPECT_EQ(ConvertJournal::removeLeftovers(), 2);
  EXPECT_FALSE(QFileInfo::exists(partial));
  EXPECT_FALSE(QFileInfo::exists(taskFolder));
  EXPECT_TRUE(journalPaths().isEmpty()) << qPrintable(journalPaths().join(' '));
}

}  // namespace
