// A program that runs the engine is killed (SIGKILL) while it downloads and
// while it writes its tasks: the library stays whole, no task is lost, and
// every task comes back with its progress and continues with a range.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::MediaRequest;
using testsupport::VideoSite;

namespace {

QString tool() { return testsupport::binDir() + "/vevedorud-testtool"; }

// The tool's output lines that begin with `word`, without it.
QStringList linesOf(const QByteArray& out, const QByteArray& word) {
  QStringList found;
  for (const QByteArray& line : out.split('\n'))
    if (line.startsWith(word + ' '))
      found << QString::fromUtf8(line.mid(word.size() + 1).trimmed());
  return found;
}

qint64 partBytes(const QString& folder, const QString& guid) {
  qint64 sum = 0;
  for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    if (f.startsWith('.') && f.contains(guid)) sum += QFileInfo(folder + '/' + f).size();
  return sum;
}

bool isTransfer(const MediaRequest& r) { return r.headers.value("accept-encoding") == "identity"; }

QString integrity(const QString& library) {
  const auto rows = query(library, "PRAGMA integrity_check");
  return rows.isEmpty() ? QStringLiteral("no answer")
                        : rows.first().value("integrity_check").toString();
}

}  // namespace

TEST(Crash, KilledWhileDownloadingEveryTaskComesBackAndResumesWithARange) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(500 * 1000);
  site.server().throttleOnly(isTransfer);  // the probes before them go at once
  const QString root = testsupport::homeDir() + "/crash";
  const QString library = root + "/Library.db", folder = root + "/Downloads";
  QDir().mkpath(folder);
  const QStringList pages = {site.page("/watch/k1.html", "Killed One", "/media/big.mp4?k1", 360),
                             site.page("/watch/k2.html", "Killed Two", "/media/big.mp4?k2", 360)};
  QStringList guids;
  // Killed during the analysis, then at growing amounts of data on disk.
  const qint64 moments[] = {-1, 300 * 1000, 900 * 1000, 1500 * 1000};
  for (qint64 moment : moments) {
    QProcess p;
    p.start(tool(),
            QStringList{"download", library, folder} + (guids.isEmpty() ? pages : QStringList()));
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          out += p.readAllStandardOutput();
          return out.contains("ready");
        },
        10000))
        << out.toStdString();
    if (guids.isEmpty()) guids = linesOf(out, "added");
    ASSERT_EQ(guids.size(), 2);
    if (moment < 0) {
      testsupport::waitFor([] { return false; }, 300);
    } else {
      ASSERT_TRUE(testsupport::waitFor(
          [&] {
            return partBytes(folder, guids[0]) >= moment && partBytes(folder, guids[1]) >= moment;
          },
          30000));
    }
    p.kill();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(integrity(library), "ok");
    EXPECT_EQ(query(library, "SELECT GUID FROM Downloading").size(), 2);
  }
  const qint64 before[] = {partBytes(folder, guids[0]), partBytes(folder, guids[1])};
  ASSERT_GE(before[0], 1500 * 1000);

  // The next start, in this process.
  site.server().clearLog();
  site.server().setThrottle(0);
  Engine engine(QStringLiteral("crash"), true,
                {{"download-auto-resume", true}, {"download-directory", folder}});
  ASSERT_TRUE(engine.loaded);
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.loaded.size() == 2; }, 5000));
  const auto tasks = engine.recorder.loaded;
  EXPECT_EQ(tasks[0]->guid(), guids[0]);
  EXPECT_EQ(tasks[1]->guid(), guids[1]);
  EXPECT_EQ(tasks[0]->mediaTitle(), "Killed One");
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(tasks[i]->downloadedSize(), before[i]);
    EXPECT_EQ(tasks[i]->mediaSize(), site.bytes("/media/big.mp4").size());
  }
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 2; }, 30000))
      << tasks[0]->lastError().message.toStdString();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(testsupport::readFile(tasks[i]->targetFileName()), site.bytes("/media/big.mp4"));
    QList<MediaRequest> transfers;
    for (const MediaRequest& r : site.server().requests())
      if (r.path == QStringLiteral("/media/big.mp4?k%1").arg(i + 1).toUtf8() && isTransfer(r))
        transfers << r;
    ASSERT_EQ(transfers.size(), 1);
    EXPECT_EQ(transfers.first().range(), "bytes=" + QByteArray::number(before[i]) + "-");
  }
  EXPECT_EQ(engine.files(), QStringList({"Killed One.mp4", "Killed Two.mp4"}));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return query(library, "SELECT GUID FROM Downloading").isEmpty(); }, 5000));
  EXPECT_EQ(integrity(library), "ok");
}

TEST(Crash, KilledWhileWritingTasksTheLibraryStaysWholeAndLosesNoTask) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // The tasks never get far: their media comes very slowly.
  site.server().setThrottle(2000);
  const QString root = testsupport::homeDir() + "/churn";
  const QString library = root + "/Library.db", folder = root + "/Downloads";
  QDir().mkpath(folder);
  const QString page = site.page("/watch/slow.html", "Slow", "/media/clip240.mp4", 240);
  QSet<QString> added;
  qsizetype storedBefore = 0;
  auto* random = QRandomGenerator::global();
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    QProcess p;
    p.start(tool(), {"churn", library, folder, page, "40"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    // Every stored task is restored before anything else happens.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          out += p.readAllStandardOutput();
          return out.contains("ready") && linesOf(out, "loaded").size() >= storedBefore;
        },
        10000));
    EXPECT_EQ(linesOf(out, "loaded").size(), storedBefore);
    // Two new tasks each round, however slowly a loaded machine adds them;
    // then a random moment among the adds, pauses, resumes and writes.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          out += p.readAllStandardOutput();
          return linesOf(out, "added").size() >= 2;
        },
        20000));
    const int ms = int(random->bounded(50, 600));
    testsupport::waitFor([&] { return false; }, ms);
    p.kill();
    ASSERT_TRUE(p.waitForFinished(5000));
    out += p.readAllStandardOutput();
    for (const QString& guid : linesOf(out, "added")) added.insert(guid);
    ASSERT_EQ(integrity(library), "ok");
    QSet<QString> stored;
    for (const QVariantMap& row :
         query(library, "SELECT GUID, ResumeData, DownloadID FROM Downloading")) {
      stored.insert(row.value("GUID").toString());
      EXPECT_GT(row.value("DownloadID").toLongLong(), 0);
      EXPECT_TRUE(QJsonDocument::fromJson(row.value("ResumeData").toByteArray()).isObject());
    }
    for (const QString& guid : added) EXPECT_TRUE(stored.contains(guid)) << guid.toStdString();
    storedBefore = stored.size();
    EXPECT_EQ(
        query(library, "SELECT DownloadID FROM Downloading GROUP BY DownloadID HAVING COUNT(*) > 1")
            .size(),
        0);
  }
  EXPECT_GT(added.size(), 10);
}

TEST(Crash, KilledRightAfterTheFinalRenameTheFileIsFinishedNotFetchedAgain) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  struct Case {
    QString name;
    QStringList add;  // the tool's arguments after the folder
    QStringList files;
    QString media;  // what the finished file holds (its source), or "" for a join
  } cases[] = {
      // One file, and its subtitle still under its hidden name at the kill.
      {"renamed", {"--subtitles", "fr", site.url("/watch/clip.html")},
       {"Test Clip.fr.vtt", "Test Clip.mp4"}, "/media/clip360.mp4"},
      // Picture and sound joined: both parts still there at the kill.
      {"renamed-join", {site.url("/dash/clip.mpd")}, {"clip.mp4"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString root = testsupport::homeDir() + '/' + c.name;
    const QString library = root + "/Library.db", folder = root + "/Downloads";
    QDir().mkpath(folder);
    {
      // The program stops itself (SIGKILL) once the finished file has its
      // name, before anything else is written.
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("VEVEDORUD_TEST_KILL_AT", "final-rename");
      p.setProcessEnvironment(env);
      p.start(tool(), QStringList{"download", library, folder} + c.add);
      ASSERT_TRUE(p.waitForStarted());
      QByteArray out;
      ASSERT_TRUE(testsupport::waitFor(
          [&] {
            out += p.readAllStandardOutput();
            return p.state() == QProcess::NotRunning || out.contains("finished");
          },
          60000));
      p.kill();
      p.waitForFinished(5000);
      out += p.readAllStandardOutput();
      ASSERT_FALSE(out.contains("finished")) << "the program was not stopped after the rename";
    }
    const QString file = folder + '/' + c.files.last();
    ASSERT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(query(library, "SELECT GUID FROM Downloading").size(), 1);
    const QByteArray bytes = testsupport::readFile(file);

    // The next start: the task is finished with the file it made, once.
    site.server().clearLog();
    Engine engine(c.name, true, {{"download-auto-resume", true}});
    ASSERT_TRUE(engine.loaded);
    ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 1; }, 30000));
    const OVMediaDownloadTaskPtr task = engine.recorder.finished.first();
    EXPECT_EQ(engine.recorder.loaded, QList<OVMediaDownloadTaskPtr>({task}));
    EXPECT_EQ(task->targetFileName(), file);
    EXPECT_EQ(task->mediaSize(), bytes.size());
    EXPECT_EQ(milestones(engine.recorder, task),
              QStringList({"Loaded", "Finished", "DelegateFinished"}));
    if (c.files.size() > 1) {
      EXPECT_EQ(task->mediaSubtitle(), folder + '/' + c.files.first());
    }
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return query(library, "SELECT GUID FROM Downloading").isEmpty(); }, 5000));
    // Nothing fetched again, no second copy, nothing hidden left.
    testsupport::waitFor([] { return false; }, 500);
    EXPECT_TRUE(site.server().requests().isEmpty());
    EXPECT_EQ(engine.files(), c.files);
    EXPECT_EQ(testsupport::readFile(file), bytes);
    if (!c.media.isEmpty()) {
      EXPECT_TRUE(bytes == site.bytes(c.media));
    }
  }
}
