// Servers that fail, and a disk that fills: each download ends failed with
// its code and a message, never finished, never hanging; the data already
// downloaded stays for a later resume.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::MediaRequest;
using testsupport::MediaResource;
using testsupport::VideoSite;

namespace {

// Unfinished data lies under names that start with a dot, so an empty list here means that nothing
// was presented as a finished file.
QStringList visibleFiles(const Engine& engine) {
  QStringList out;
  for (const QString& f : engine.files())
    if (!f.startsWith('.')) out << f;
  return out;
}

// Sums over all hidden files with the task's guid in their names, since a task with separate video
// and sound has more than one part.
qint64 partBytes(const Engine& engine, const QString& guid) {
  qint64 sum = 0;
  for (const QString& f : engine.files())
    if (f.startsWith('.') && f.contains(guid)) sum += QFileInfo(engine.downloads + '/' + f).size();
  return sum;
}

}  // namespace

// All the failing servers run side by side in one engine. Every task must end failed with its own
// code and message, and after the servers are healed some are retried to show that the kept parts
// are used.
TEST(Failures, EachFailingServerEndsTheTaskFailedWithItsCode) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString clip = site.file("/media/clip360.mp4");
  const qint64 size = QFileInfo(clip).size();
  // Serves the same good clip each time with only the fault changed, so the size and contents to
  // expect are the same for each of these cases.
  const auto media = [&](MediaResource::Fault fault) {
    MediaResource r;
    r.filePath = clip;
    r.contentType = "video/mp4";
    r.fault = fault;
    return r;
  };
  struct Case {
    const char* name;
    MediaResource resource;
    int code;
    const char* says;
    bool keepsPart;  // a part remains, and the healed server completes it with a range
  };
  MediaResource notFound;
  notFound.status = 404;
  notFound.body = "gone";
  MediaResource broken;
  broken.status = 500;
  broken.body = "oops";
  MediaResource loop;
  loop.status = 302;
  // The case named "loop" is served at /fault/loop.mp4, so this redirect leads back to itself.
  loop.location = "/fault/loop.mp4";
  MediaResource toFile;
  toFile.status = 302;
  toFile.location = "file:///etc/passwd";
  MediaResource wrongLength = media(MediaResource::Fault::WrongLength);
  // The server promises 5000 bytes more than the clip has, so the body ends early although every
  // real byte was sent.
  wrongLength.declaredLength = size + 5000;
  MediaResource cut = media(MediaResource::Fault::CutHalfway);
  MediaResource hang = media(MediaResource::Fault::Hang);
  // The order matters: the retry further down picks its tasks by position.
  const std::vector<Case> cases = {
      {"404", notFound, OVDownloadError::kErrHttp, "404", false},
      {"500", broken, OVDownloadError::kErrHttp, "500", false},
      {"cut", cut, OVDownloadError::kErrNetwork, "cut", true},
      {"hang", hang, OVDownloadError::kErrNetwork, "sent nothing", true},
      {"silent", media(MediaResource::Fault::SilentAccept), OVDownloadError::kErrNetwork,
       "sent nothing", false},
      {"length", wrongLength, OVDownloadError::kErrNetwork, "bytes", true},
      {"loop", loop, OVDownloadError::kErrNetwork, "redirect", false},
      {"tofile", toFile, OVDownloadError::kErrUnsupportedAddress, "not http", false},
  };
  // Ten slots take all nine tasks, the eight cases and the refused connection, so none waits in
  // the queue behind a server that hangs.
  Engine engine(QStringLiteral("failures"), true,
                {{"download-max-tasks", 10}, {"download-stall-timeout", 1500}});
  QList<OVMediaDownloadTaskPtr> tasks;
  for (const Case& c : cases) {
    const QString path = QStringLiteral("/fault/%1.mp4").arg(c.name);
    site.server().addResource(path.toUtf8(), c.resource);
    tasks << engine.dispatcher->addMediaDownloadTask(
        site.page(QStringLiteral("/watch/%1.html").arg(c.name),
                  QStringLiteral("Fault %1").arg(c.name), path, 360),
        {{"Contents", 2}});
  }
  // A server that refuses the connection.
  tasks << engine.dispatcher->addMediaDownloadTask(
      site.page("/watch/refused.html", "Refused", "http://127.0.0.1:1/clip.mp4", 360),
      {{"Contents", 2}});

  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const auto& t : tasks)
          if (!engine.recorder.heard(t, "DownloadFailed")) return false;
        return true;
      },
      60000));
  // The extra turn is the refused connection, which has no entry in cases; the index is therefore
  // checked before cases is read.
  for (size_t i = 0; i < cases.size() + 1; ++i) {
    const auto& t = tasks[qsizetype(i)];
    const char* name = i < cases.size() ? cases[i].name : "refused";
    SCOPED_TRACE(name);
    EXPECT_EQ(t->downloadStatus(), OVMediaDownloadTask::kStateFailed);
    const QString message = t->lastError().message;
    if (i < cases.size()) {
      EXPECT_EQ(t->lastError().code, cases[i].code) << message.toStdString();
      EXPECT_TRUE(message.contains(QLatin1String(cases[i].says))) << message.toStdString();
      if (cases[i].keepsPart) {
        EXPECT_GT(partBytes(engine, t->guid()), 0);
        // In the "length" case too the part can't exceed the clip's real size, whatever length the
        // server declared.
        EXPECT_LE(partBytes(engine, t->guid()), size);
        // The size that the task reports must match what is on the disk, as a resume starts from
        // there.
        EXPECT_EQ(t->downloadedSize(), partBytes(engine, t->guid()));
      }
    } else {
      EXPECT_EQ(t->lastError().code, OVDownloadError::kErrNetwork) << message.toStdString();
    }
    EXPECT_TRUE(message.endsWith('.')) << message.toStdString();
    EXPECT_FALSE(engine.recorder.heard(t, "Completed"));
  }
  EXPECT_TRUE(engine.recorder.finished.isEmpty());
  EXPECT_TRUE(visibleFiles(engine).isEmpty()) << visibleFiles(engine).join(',').toStdString();
  // The failures are saved as well: one row for each of the nine tasks.
  EXPECT_EQ(query(engine.library, "SELECT GUID FROM Downloading WHERE Status = 7").size(),
            qsizetype(cases.size() + 1));

  // Healed servers: a retry continues the parts kept with a range.
  site.server().clearLog();
  for (size_t i = 0; i < cases.size(); ++i) {
    MediaResource good = media(MediaResource::Fault::None);
    site.server().addResource(QStringLiteral("/fault/%1.mp4").arg(cases[i].name).toUtf8(), good);
  }
  // Connections from the faulty round may still be open, and the retry should not depend on them.
  site.server().closeConnections();
  // Positions 2 to 5 are "cut", "hang", "silent" and "length", so four downloads are expected to
  // finish; the other tasks stay failed.
  engine.dispatcher->restartTasks({tasks.mid(2, 4)});
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.size() == 4; }, 30000));
  // "silent" is left out because it never sent any data, so it has no part to continue from.
  for (const char* name : {"cut", "hang", "length"}) {
    SCOPED_TRACE(name);
    QByteArray firstRange;
    for (const MediaRequest& r :
         site.server().requestsFor(QStringLiteral("/fault/%1.mp4").arg(name).toUtf8()))
      if (r.headers.value("accept-encoding") == "identity" && firstRange.isEmpty())
        firstRange = r.range();
    // "bytes=0-" would mean starting over; any other start shows that the kept part was taken into
    // account.
    EXPECT_TRUE(firstRange.startsWith("bytes=") && firstRange != "bytes=0-")
        << firstRange.toStdString();
  }
  // Comparing the whole file catches a gap or repeated bytes at the place where the old part and
  // the new data meet.
  for (const auto& t : engine.recorder.finished)
    EXPECT_EQ(testsupport::readFile(t->targetFileName()), site.bytes("/media/clip360.mp4"));
}

// The manifest offers a good video and a sound file that is only filler. Both download without
// trouble, so the failure comes from joining them.
TEST(Failures, AJoinThatFailsKeepsTheParts) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  MediaResource garbage;
  garbage.body = QByteArray(20000, 'x');
  site.server().addResource("/dash/bad.m4a", garbage);
  MediaResource mpd;
  mpd.body =
      "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
      "mediaPresentationDuration=\"PT2.0S\" minBufferTime=\"PT2.0S\">\n<Period>\n"
      "<AdaptationSet contentType=\"video\" mimeType=\"video/mp4\"><Representation id=\"v\" "
      "codecs=\"avc1.42c01e\" bandwidth=\"150000\" width=\"426\" "
      "height=\"240\"><BaseURL>v240.mp4</BaseURL>"
      "</Representation></AdaptationSet>\n"
      "<AdaptationSet contentType=\"audio\" mimeType=\"audio/mp4\"><Representation id=\"a\" "
      "codecs=\"mp4a.40.2\" "
      "bandwidth=\"96000\"><BaseURL>bad.m4a</BaseURL></Representation></AdaptationSet>\n"
      "</Period>\n</MPD>\n";
  mpd.contentType = "application/dash+xml";
  site.server().addResource("/dash/bad.mpd", mpd);
  Engine engine(QStringLiteral("join-fails"));
  auto task = engine.dispatcher->addMediaDownloadTask(site.url("/dash/bad.mpd"), {{"Contents", 2}});
  ASSERT_TRUE(
      testsupport::waitFor([&] { return engine.recorder.heard(task, "DownloadFailed"); }, 30000))
      << engine.recorder.of(task).join(',').toStdString();
  EXPECT_EQ(task->lastError().code, OVDownloadError::kErrMerge)
      << task->lastError().message.toStdString();
  EXPECT_TRUE(task->lastError().message.contains("joined"))
      << task->lastError().message.toStdString();
  EXPECT_TRUE(visibleFiles(engine).isEmpty());
  // Both inputs must still be there in full, the video and the 20000 bytes of filler, so a failed
  // join deletes neither.
  EXPECT_EQ(partBytes(engine, task->guid()), site.bytes("/dash/v240.mp4").size() + 20000);
}

TEST(Failures, AFullDiskFailsTheTaskAndKeepsThePart) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system for a full disk needs root";
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString small = testsupport::homeDir() + "/small-disk";
  QDir().mkpath(small);
  // The file system holds 1 MiB, so the disk runs full during the download without touching the
  // real one.
  if (::mount("tmpfs", small.toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
  // Declared before the engine and so destroyed after it: the engine is gone by the time its
  // folder is unmounted. MNT_DETACH detaches the mount even if something still has a file open
  // there.
  struct Unmount {
    QString path;
    ~Unmount() { ::umount2(path.toUtf8().constData(), MNT_DETACH); }
  } unmount{small};

  // Only the downloads go to the small disk. The library stays in the engine's usual folder, so
  // the failure can still be saved.
  Engine engine(QStringLiteral("full"), true, {{"download-directory", small}});
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/big.html"), {{"Contents", 2}});
  ASSERT_TRUE(
      testsupport::waitFor([&] { return engine.recorder.heard(task, "DownloadFailed"); }, 30000))
      << engine.recorder.of(task).join(',').toStdString();
  EXPECT_EQ(task->lastError().code, OVDownloadError::kErrDiskFull);
  EXPECT_EQ(task->lastError().message,
            "The disk is full: free some space, then resume; the part already downloaded is kept.");
  // Listed directly, because engine.files() looks in the default folder and not in the one given
  // here.
  const QStringList left = QDir(small).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(left.size(), 1);
  ASSERT_TRUE(left.first().startsWith('.'));
  const qint64 kept = QFileInfo(small + '/' + left.first()).size();
  // About half of the 1 MiB must have been written, so the part is neither thrown away nor cut
  // back to a token size.
  EXPECT_GT(kept, 500 * 1000);
  EXPECT_EQ(task->downloadedSize(), kept);
  // The part must be an exact beginning of the file; a resume only appends, so a damaged end would
  // stay in the result.
  EXPECT_EQ(testsupport::readFile(small + '/' + left.first()),
            site.bytes("/media/big.mp4").left(kept));

  // Space again: the resume continues from the part.
  ASSERT_EQ(::mount("tmpfs", small.toUtf8().constData(), "tmpfs", MS_REMOUNT, "size=16m"), 0)
      << std::strerror(errno);
  // The remount keeps the files that are there. With the log cleared, the last request for the
  // file belongs to the retry.
  site.server().clearLog();
  task->retry();
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.finished.contains(task); }, 30000))
      << task->lastError().message.toStdString();
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/big.mp4"));
  const auto requests = site.server().requestsFor("/media/big.mp4");
  ASSERT_FALSE(requests.isEmpty());
  // Byte positions count from 0, so the first missing byte has the index kept: a part of 1000000
  // bytes asks for "bytes=1000000-".
  EXPECT_EQ(requests.last().range(), "bytes=" + QByteArray::number(kept) + "-");
}
