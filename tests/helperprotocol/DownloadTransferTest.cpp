// Product downloads over loopback HTTP: whole files, resume by range after a
// stop or a cut connection, servers that ignore the range or whose file
// changed, bodies that are too long, empty or cut short, answers without a
// length, the queue and the stop at quit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../helper/HelperAppTestEnv.h"
#include "DownloadTestSupport.h"
#include "MediaHttpServer.h"
#include "OVHPConfig.h"
#include "OVHPDownloadManager.h"
#include "OVHPURLDownload.h"

using namespace downloadtest;
using testsupport::MediaHttpServer;
using testsupport::MediaResource;

namespace {

// Fixture for the tests below. A test serves bytes, queues a download through the manager, then
// runs the event loop until the recorder has counted enough finishes. What it then compares is the
// file on disk, the task's state, the saved state file and the server's request log. Waiting on
// the recorder is essential: the transfer makes no headway while the test body itself holds the
// thread.
class DownloadTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::homeDir() + QStringLiteral("/downloads");
    served = testsupport::homeDir() + QStringLiteral("/served");
    QDir().mkpath(dir);
    QDir().mkpath(served);
    stateFile = dir + QStringLiteral("/downloadInfo.xml");
    // Comes last because makeManager hands stateFile to the manager, and the path must be set by
    // then.
    makeManager();
  }
  // The manager goes first, while the recorder it reports to and the server it may still be
  // connected to are alive.
  void TearDown() override { manager.reset(); }

  void makeManager() {
    // Without this reset the assignment below would build the new manager before destroying the
    // old one, and two would be alive at once. A test that calls makeManager again to act out a
    // restart needs the old one gone first.
    manager.reset();
    manager = std::make_unique<OVHPDownloadManager>();
    manager->setCacheLastInputDownloadInfoFile(stateFile);
    // The recorder belongs to the fixture, not to the manager, so its list of finishes goes on
    // growing across a restart: a test that saw two finishes before makeManager waits for the
    // third after it.
    manager->setDelegate(&recorder);
  }

  // Serves bytes as a file at /<name>; its URL.
  QString serve(const QString& name, const QByteArray& bytes, qint64 throttle = -1) {
    const QString path = served + u'/' + name;
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns a QString.
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    MediaResource r;
    r.filePath = path;
    r.throttle = throttle;
    server.addResource(("/" + name).toUtf8(), r);
    return server.url(u'/' + name);
  }

  void queue(const QString& pid, const QString& url, const QString& destination) {
    // The empty arguments are the companion app's name, the product it is bound to and its action;
    // BindAppVersionsAndFailedUnpacks fills them. Calling this again with a known product id is
    // also how the tests resume a stopped task or take up one that was put off.
    manager->addDownloadTaskWithProductInfo(pid, QStringLiteral("1.0"), url, destination, {}, {},
                                            {});
  }

  std::shared_ptr<OVHPDownloadTask> task(const QString& pid) {
    // Looked up afresh on each call, so the result follows the current manager after a restart. It
    // is null for a product that is not in the list; callers that dereference it directly must
    // have queued that product before.
    return manager->downloadList().findTaskByProductID(pid);
  }

  // Members are destroyed from the last to the first, so the manager would go before the recorder
  // and the server even without TearDown. Keep it declared after both.
  MediaHttpServer server;
  Recorder recorder;
  std::unique_ptr<OVHPDownloadManager> manager;
  QString dir, served, stateFile;
};

// Runs one URL download to its end; what it reported.
struct UrlRun : OVHPURLDownloadDelegate {
  bool finished = false;
  std::optional<OVHPWebError> failure;
  // Starts at a value that no length can have, so a comparison with a real size also shows that
  // the response was reported.
  qint64 expected = -2;
  // Sum of the pieces as they come in; above zero means that body bytes have arrived, which is the
  // cue to cancel a running transfer.
  qint64 received = 0;
  QString decided;
  void urlDownloadDecideDestination(OVHPURLDownload*, const QString& path) override {
    decided = path;
  }
  void urlDownloadDidReceiveResponse(OVHPURLDownload*, qint64 length) override {
    expected = length;
  }
  void urlDownloadDidReceiveData(OVHPURLDownload*, qint64 length) override { received += length; }
  void urlDownloadDidFinish(OVHPURLDownload*) override { finished = true; }
  void urlDownloadDidFail(OVHPURLDownload*, const OVHPWebError& error) override { failure = error; }
  // True for either outcome. Waiting for finished alone would sit out the whole timeout whenever a
  // download fails.
  bool ended() const { return finished || failure.has_value(); }
};

}  // namespace

// The plain case: one request without a range, the data collected in a .part file and moved to its
// destination at the end, and the task left waiting for its installation.
TEST_F(DownloadTransfer, FetchesTheWholeFileAndRecordsTheTaskWhenQueued) {
  const QByteArray bytes = payload(3 << 20, 11);
  const QString url = serve(QStringLiteral("product.iso"), bytes);
  const QString dest = dir + QStringLiteral("/product.iso");
  queue(QStringLiteral("1001"), url, dest);

  // Written as soon as it is queued (and started).
  const QByteArray queued = testsupport::readFile(stateFile);
  // No event loop has run since queue(), so both the entry and its state must have been written
  // within that call.
  EXPECT_TRUE(queued.contains("<productID>1001</productID>")) << queued.constData();
  EXPECT_TRUE(queued.contains("<state>Downloading</state>")) << queued.constData();

  ASSERT_TRUE(recorder.waitForFinishes(1));
  // The message after << is built only when the check fails, that is, when there is an error to
  // read the description from.
  EXPECT_FALSE(recorder.finishes[0].error) << recorder.finishes[0].error->description.toStdString();
  // Compares pointers: the delegate is given the very task the list holds, not a copy.
  EXPECT_EQ(recorder.finishes[0].task, task(QStringLiteral("1001")));
  EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(bytes));
  EXPECT_FALSE(QFile::exists(dest + QStringLiteral(".part")));
  EXPECT_EQ(task(QStringLiteral("1001"))->state(), OVHPDownloadTask::WaitForInstall);
  EXPECT_EQ(task(QStringLiteral("1001"))->downloadedSoFar(), bytes.size());
  EXPECT_EQ(manager->checkTaskDownloadProgress(QStringLiteral("1001")), 100.0f);
  ASSERT_FALSE(recorder.progress.isEmpty());
  EXPECT_EQ(recorder.progress.last(), 100.0f);
  EXPECT_TRUE(testsupport::readFile(stateFile).contains("<state>WaitForInstall</state>"));
  const auto requests = server.requestsFor("/product.iso");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests[0].range().isEmpty());
}

// Stops a slowed transfer part of the way and queues it again. The resume data must agree with the
// partial file to the byte, and the second request must ask for exactly what is missing.
TEST_F(DownloadTransfer, ResumesAfterAStopWithARangeRequest) {
  const QByteArray bytes = payload(4 << 20, 12);
  // Slows the server so that the 4 MiB file is still under way when the wait below sees 512 KiB
  // (524288 bytes) and the stop is made.
  server.setThrottle(1 << 20);
  // Escapes in the address stay as they are in the resume data.
  const QString url =
      serve(QStringLiteral("slow.iso"), bytes) + QStringLiteral("?v=1%202&x=%C3%A9");
  const QString dest = dir + QStringLiteral("/slow.iso");
  const QString part = dest + QStringLiteral(".part");
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task(QStringLiteral("1001"))->downloadedSoFar() >= (512 << 10); }, 60000));

  manager->stopDownloadTaskWithProductInfo(QStringLiteral("1001"), {}, {}, {});
  auto t = task(QStringLiteral("1001"));
  EXPECT_EQ(t->state(), OVHPDownloadTask::Stop);
  const auto info = OVHPURLDownload::parseResumeData(t->resumeData());
  // Fatal, because the lines below dereference info.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->url, url);
  EXPECT_GT(info->offset, 0);
  // The offset has to lie strictly inside the file. At 0 there would be nothing to resume, and at
  // the full size nothing left to ask for.
  EXPECT_LT(info->offset, bytes.size());
  EXPECT_EQ(fileSize(part), info->offset) << "the partial file is closed at the offset";
  EXPECT_EQ(testsupport::readFile(part), bytes.left(info->offset));
  EXPECT_FALSE(QFile::exists(dest));
  const QByteArray stopped = testsupport::readFile(stateFile);
  EXPECT_TRUE(stopped.contains("<state>Stop</state>")) << stopped.constData();
  EXPECT_TRUE(stopped.contains("<resumeData>")) << stopped.constData();

  server.setThrottle(0);
  queue(QStringLiteral("1001"), url, dest);  // queued again: goes on
  ASSERT_TRUE(recorder.waitForFinishes(1));
  EXPECT_FALSE(recorder.finishes[0].error);
  EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(bytes));
  EXPECT_FALSE(QFile::exists(part));
  const auto requests = server.requestsFor("/slow.iso");
  ASSERT_EQ(requests.size(), 2);
  // An open-ended range from the first missing byte: with 600000 bytes in the partial file, bytes
  // 0 to 599999 are there and the header reads "bytes=600000-".
  EXPECT_EQ(requests[1].range(), "bytes=" + QByteArray::number(info->offset) + "-");
  // If-Range makes the range conditional: a server that honours it sends the rest only if the
  // validator still matches, and otherwise the whole file.
  EXPECT_EQ(requests[1].headers.value("if-range"), info->validator.toUtf8());
  // t was fetched before the second queue(), so this also shows that the same task object went on,
  // with a count that covers both transfers.
  EXPECT_EQ(t->downloadedSoFar(), bytes.size());
}

// Both cases ask for a range and get the whole file in return. The partial data must then be
// dropped, not have the full body appended to it.
TEST_F(DownloadTransfer, StartsFromZeroWhenTheRangeIsNotHonoured) {
  // Each case: what the server does to the second (range) request.
  enum class Change { IgnoresRanges, FileChanged };
  for (Change change : {Change::IgnoresRanges, Change::FileChanged}) {
    SCOPED_TRACE(change == Change::IgnoresRanges ? "ignores ranges" : "file changed");
    // Otherwise waitForFinishes(1) in the second pass would be satisfied at once by the finish of
    // the first.
    recorder.finishes.clear();
    server.clearLog();
    const QString name =
        change == Change::IgnoresRanges ? QStringLiteral("a.iso") : QStringLiteral("b.iso");
    const QByteArray first = payload(3 << 20, 21);
    server.setThrottle(1 << 20);
    const QString url = serve(name, first);
    const QString dest = dir + u'/' + name;
    // The file name serves as product id, which gives each pass a task of its own with no resume
    // data from the other.
    const QString pid = name;
    queue(pid, url, dest);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return task(pid)->downloadedSoFar() >= (300 << 10); }, 60000));
    manager->stopDownloadTaskWithProductInfo(pid, {}, {}, {});
    // Guards the premise: with no partial data the second request would carry no range and the
    // case would prove nothing.
    ASSERT_GT(fileSize(dest + QStringLiteral(".part")), 0);

    QByteArray expected = first;
    if (change == Change::IgnoresRanges) {
      MediaResource r;
      r.filePath = served + u'/' + name;
      r.acceptRanges = false;
      // Registered under the same path, so the address is unchanged and only the server's
      // behaviour differs.
      server.addResource(("/" + name).toUtf8(), r);
    } else {
      // Same size, other bytes, another modification time: another entity tag.
      expected = payload(3 << 20, 22);
      const QString path = served + u'/' + name;
      ASSERT_TRUE(testsupport::writeFile(path, expected));
      QFile f(path);
      // setFileTime needs an open file. The two versions are written within moments of each other,
      // so the time is moved back an hour instead of trusting the clock to tell them apart.
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                QFileDevice::FileModificationTime));
    }
    server.setThrottle(0);
    queue(pid, url, dest);
    ASSERT_TRUE(recorder.waitForFinishes(1));
    EXPECT_FALSE(recorder.finishes[0].error);
    // A full body appended to the old partial would fail here: the file would be too long, and in
    // the second case it would begin with bytes of the old version.
    EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(expected));
    const auto requests = server.requestsFor(("/" + name).toUtf8());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].range().startsWith("bytes=")) << "a range was asked for";
    EXPECT_FALSE(requests[1].headers.value("if-range").isEmpty());
    // The count restarts with the file. Had it gone on from, say, 307200 bytes, it would end at
    // 307200 + 3145728 instead of 3145728.
    EXPECT_EQ(task(pid)->downloadedSoFar(), expected.size());
    // A task that waits for its installation holds the queue. Without this the next pass would
    // queue its task as Waiting and its download would never start.
    manager->currentTask()->installed();
  }
}

// A resumed transfer takes the rest of the file only when the answer names
// the version the partial file was fetched under; a server that honours the
// range but not If-Range, with another version by now, would give the new
// version's rest behind the old version's start. Then it starts again.
TEST_F(DownloadTransfer, AResumeOfAnotherVersionStartsFromZero) {
  const QByteArray date1 = "Mon, 14 Dec 2026 10:00:00 GMT";
  const QByteArray date2 = "Mon, 14 Dec 2026 11:00:00 GMT";
  // restarts tells whether the resumed transfer must throw away the partial file. The case with
  // the same version leaves second empty, and the loop fills it in.
  struct Case {
    const char* name;
    ChangingFileServer::Version first, second;
    bool restarts;
  } cases[] = {
      {"another entity tag",
       {payload(256 << 10, 131), "\"v1\"", date1},
       {payload(256 << 10, 132), "\"v2\"", date1},
       true},
      {"no entity tag, another modification date",
       {payload(256 << 10, 133), {}, date1},
       {payload(256 << 10, 134), {}, date2},
       true},
      {"the same version", {payload(256 << 10, 135), "\"v1\"", date1}, {}, false},
  };
  int n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.restarts) c.second = c.first;
    // A new server for each pass, so that ranges() lists the requests of this case only and its
    // positions can be checked.
    ChangingFileServer files;
    files.setVersion(c.first);
    // Sends 100000 of the 262144 body bytes and then leaves the connection open, so the transfer
    // neither finishes nor fails before cancel(). The stall applies to one answer; the requests
    // after it get the whole of what they ask for.
    files.stallNextAnswerAfter(100000);
    const QString url = files.url(QStringLiteral("/download.php?pid=1001"));
    const QString dest = dir + QStringLiteral("/changing%1.dmg").arg(++n);
    // The first transfer stops part of the way, as the user's stop does.
    UrlRun stalled;
    OVHPURLDownload first(url, dest, &stalled);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(testsupport::waitFor([&] { return stalled.received > 0; }, 30000));
    first.cancel();
    const QByteArray resume = first.resumeData();
    const auto info = OVHPURLDownload::parseResumeData(resume);
    ASSERT_TRUE(info);
    ASSERT_GT(info->offset, 0);
    // The 100000 bytes may reach the client in several pieces and cancel() may come after the
    // first of them, so the offset can be anywhere from 1 up to that number.
    ASSERT_LE(info->offset, 100000);
    EXPECT_EQ(testsupport::readFile(dest + QStringLiteral(".part")),
              c.first.body.left(info->offset));

    files.setVersion(c.second);
    UrlRun rest;
    // Built from the resume data in place of an address: that data carries the URL, the offset and
    // the validator of the first transfer.
    OVHPURLDownload resumed(resume, dest, &rest);
    resumed.setDeletesFileUponFailure(false);
    ASSERT_TRUE(resumed.start());
    ASSERT_TRUE(testsupport::waitFor([&] { return rest.ended(); }, 30000));
    ASSERT_TRUE(rest.finished) << (rest.failure ? rest.failure->description.toStdString() : "");
    EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(c.second.body))
        << "the file is the version now served, whole";
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral(".part")));
    const QList<QByteArray> ranges = files.ranges();
    // With a partial of 65536 bytes the range request gets a 206 for bytes 65536-262143/262144. If
    // that names "v2" where "v1" was kept, the answer is refused and a third request fetches the
    // file from 0. With the same version the second answer completes the file.
    EXPECT_EQ(ranges.size(), c.restarts ? 3 : 2);
    // value(1) gives an empty array when the list is too short, so a missing request shows up as a
    // failed comparison and not as an access past the end.
    EXPECT_EQ(ranges.value(1), "bytes=" + QByteArray::number(info->offset) + '-');
    if (c.restarts && ranges.size() > 2) {
      EXPECT_EQ(ranges[2], "") << "asked again from byte 0";
    }
  }
}

// A connection lost part of the way is an error for the delegate but leaves the task in the same
// state as a stop by the user, so queuing it again resumes it.
TEST_F(DownloadTransfer, ACutConnectionFailsAndKeepsThePartialForResume) {
  const QByteArray bytes = payload(3 << 20, 31);
  const QString path = served + QStringLiteral("/cut.iso");
  ASSERT_TRUE(testsupport::writeFile(path, bytes));
  MediaResource cut;
  cut.filePath = path;
  cut.fault = MediaResource::Fault::CutHalfway;
  // A fixed cut at 1048576 bytes, so that the partial's size, the offset and the range header
  // below can be checked as exact numbers.
  cut.cutAfter = 1 << 20;
  server.addResource("/cut.iso", cut);
  const QString url = server.url(QStringLiteral("/cut.iso"));
  const QString dest = dir + QStringLiteral("/cut.iso");
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(recorder.waitForFinishes(1));
  ASSERT_TRUE(recorder.finishes[0].error) << "a cut body is never finished";
  EXPECT_EQ(recorder.finishes[0].error->domain, OVHPWebError::networkDomain());
  auto t = task(QStringLiteral("1001"));
  EXPECT_EQ(t->state(), OVHPDownloadTask::Stop);
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_EQ(fileSize(dest + QStringLiteral(".part")), 1 << 20);
  const auto info = OVHPURLDownload::parseResumeData(t->resumeData());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->offset, 1 << 20);

  MediaResource good;
  good.filePath = path;
  // Replaces the faulty resource under the same path; the address kept in the resume data goes on
  // being valid.
  server.addResource("/cut.iso", good);
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(recorder.waitForFinishes(2));
  EXPECT_FALSE(recorder.finishes[1].error);
  EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(bytes));
  // The second download asked for the rest and kept it: its last request
  // is the range from the partial's end, and no whole download followed a
  // range. (A busy machine's client may send a request again on a new
  // connection, so the count alone says nothing.)
  const auto requests = server.requestsFor("/cut.iso");
  ASSERT_GE(requests.size(), 2);
  EXPECT_EQ(requests.last().range(), "bytes=1048576-");
  // Plain requests are accepted until the first range has been seen; from then on each must be
  // that range. The log "", "bytes=1048576-" passes, while "", "bytes=1048576-", "" fails at its
  // third entry. The flag is updated after the check, so a request is judged by those before it.
  bool ranged = false;
  for (const auto& r : requests) {
    if (ranged) {
      EXPECT_EQ(r.range(), "bytes=1048576-") << "the download started again";
    }
    ranged = ranged || !r.range().isEmpty();
  }
}

// Two results that a retry from the partial could not mend, so neither a file nor resume data is
// kept, unlike after a cut connection.
TEST_F(DownloadTransfer, AnEmptyOrOverlongFileIsAFailureNeverFinished) {
  helperapp::useHelperBundle({{QStringLiteral("Download Max Bytes"), 1 << 20}});
  struct Case {
    const char* name;
    qint64 size;
  } cases[] = {{"empty.iso", 0}, {"big.iso", (1 << 20) + 1}};
  // Both passes share one recorder, so the number of finishes to wait for rises by one each time.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QLatin1String(c.name);
    // The bound is 1 MiB, or 1048576 bytes; big.iso has 1048577, the smallest size that breaks it.
    const QString url = serve(name, payload(c.size, 41));
    const QString dest = dir + u'/' + name;
    queue(name, url, dest);
    ASSERT_TRUE(recorder.waitForFinishes(++n));
    ASSERT_TRUE(recorder.finishes.last().error);
    EXPECT_EQ(recorder.finishes.last().error->code,
              c.size == 0 ? int(OVHPURLDownload::ZeroByteResource)
                          : int(OVHPURLDownload::DataLengthExceedsMaximum));
    EXPECT_NE(task(name)->state(), OVHPDownloadTask::WaitForInstall);
    EXPECT_FALSE(QFile::exists(dest));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral(".part")));
    // With no resume data, queuing the product again has nothing to continue from.
    EXPECT_TRUE(task(name)->resumeData().isEmpty());
  }
}

// Drives OVHPURLDownload directly, without the manager, so that each malformed or refused answer
// can be matched to its error code.
TEST_F(DownloadTransfer, BadAnswersFailWithoutAFile) {
  struct Case {
    const char* name;
    QByteArray head;
    // Independent of any length the head states. That is how "cut short of its length" promises
    // 5000 bytes and delivers 2000 before the connection closes.
    qint64 bodySize;
    int code;
  } cases[] = {
      {"no length, past the bound", "HTTP/1.1 200 OK\r\nConnection: close\r\n", 300 << 10,
       OVHPURLDownload::DataLengthExceedsMaximum},
      {"no length, nothing", "HTTP/1.1 200 OK\r\nConnection: close\r\n", 0,
       OVHPURLDownload::ZeroByteResource},
      {"cut short of its length",
       "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n", 2000,
       OVHPURLDownload::NetworkConnectionLost},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\nConnection: close\r\n", 10,
       OVHPURLDownload::BadServerResponse},
      {"a range nobody asked for",
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/20\r\nContent-Length: 10\r\n"
       "Connection: close\r\n",
       10, OVHPURLDownload::BadServerResponse},
      {"redirect to a file",
       "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
       "Content-Length: 0\r\nConnection: close\r\n",
       0, OVHPURLDownload::UnsupportedURL},
      {"redirect to ftp",
       "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n"
       "Content-Length: 0\r\nConnection: close\r\n",
       0, OVHPURLDownload::UnsupportedURL},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server adds the blank line that ends the head, so the heads in the table stop after
    // their last field.
    RawHttpServer raw(c.head, payload(c.bodySize, 51));
    const QString dest = dir + QStringLiteral("/raw%1.bin").arg(++n);
    UrlRun run;
    OVHPURLDownload download(raw.url(QStringLiteral("/file.bin")), dest, &run);
    // The bound is 262144 bytes. The first case sends 307200 with no Content-Length, so the excess
    // can be noticed only by counting what arrives.
    download.setMaxBytes(256 << 10);
    download.setDeletesFileUponFailure(false);
    // start() succeeds for all of these, as the address itself is acceptable; the failure comes
    // later through the delegate.
    ASSERT_TRUE(download.start());
    ASSERT_TRUE(testsupport::waitFor([&] { return run.ended(); }, 30000));
    EXPECT_FALSE(run.finished);
    ASSERT_TRUE(run.failure);
    EXPECT_EQ(run.failure->code, c.code) << run.failure->description.toStdString();
    // Partial data may be left behind, since deletion upon failure is off, but it must never
    // appear under the final name.
    EXPECT_FALSE(QFile::exists(dest));
  }
  // Only http and https are fetched at all.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url"}) {
    UrlRun run;
    OVHPURLDownload download(QLatin1String(url), dir + QStringLiteral("/x"), &run);
    // A refused address makes start() return false and is still reported to the delegate, so a
    // caller that only listens for the failure learns of it too.
    EXPECT_FALSE(download.start());
    ASSERT_TRUE(testsupport::waitFor([&] { return run.ended(); }, 10000));
    ASSERT_TRUE(run.failure) << url;
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/x")));
  }
}

TEST_F(DownloadTransfer, WithoutALengthNoPercentageIsTold) {
  const QByteArray bytes = payload(200 << 10, 61);
  // With no Content-Length the closing of the connection marks the end of the body, so here it
  // counts as a regular finish and not as a lost connection.
  RawHttpServer raw("HTTP/1.1 200 OK\r\nConnection: close\r\n", bytes);
  const QString dest = dir + QStringLiteral("/nolength.bin");
  queue(QStringLiteral("1001"), raw.url(QStringLiteral("/nolength.bin")), dest);
  ASSERT_TRUE(recorder.waitForFinishes(1));
  EXPECT_FALSE(recorder.finishes[0].error);
  EXPECT_EQ(testsupport::readFile(dest), bytes);
  EXPECT_TRUE(recorder.progress.isEmpty()) << recorder.progress.size() << " progress messages";
  // Stays at 0 even though the download is complete: without a total there is nothing to divide
  // by. Use the state or downloadedSoFar() to tell whether data has come.
  EXPECT_EQ(task(QStringLiteral("1001"))->progress(), 0.0f);
  EXPECT_EQ(manager->checkTaskDownloadProgress(QStringLiteral("1001")), 0.0f);
  EXPECT_EQ(task(QStringLiteral("1001"))->downloadedSoFar(), bytes.size());
}

// With no destination given, the name comes from the answer or the address, and neither may lead
// out of the download folder or create a hidden file.
TEST_F(DownloadTransfer, TheServersFileNameStaysInTheDownloadFolder) {
  const QString folder = OVHPConfig::productUpdateDownloadPath();
  // In the first case the directories are dropped and "outside.bin" remains. In the second
  // ".bashrc" is refused and the last part of the address, "second.bin", is used. In the third the
  // suggested name holds a control character and the address ends in the hidden ".third", so the
  // fixed name "download" is left.
  struct Case {
    const char* disposition;
    const char* urlPath;
    const char* landsAs;
  } cases[] = {
      {"attachment; filename=\"../../../outside.bin\"", "/u1/first.bin", "outside.bin"},
      {"attachment; filename=\".bashrc\"", "/u2/second.bin", "second.bin"},
      {"attachment; filename=\"/etc/x\x01y\"", "/u3/.third", "download"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    // Size and seed change with n, so a file left by an earlier pass cannot pass for this one.
    const QByteArray bytes = payload(10000 + n, 70 + n);
    RawHttpServer raw(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") +
                          QByteArray::number(bytes.size()) +
                          "\r\nContent-Disposition: " + c.disposition + "\r\nConnection: close\r\n",
                      bytes);
    const QString pid = QStringLiteral("p%1").arg(n);
    // The empty destination leaves the choice of name and folder to the download; the task's
    // destination() tells the outcome afterwards.
    queue(pid, raw.url(QLatin1String(c.urlPath)), QString());
    // n is raised only here, after it has named the product and seeded the payload, and so becomes
    // the number of finishes expected so far.
    ASSERT_TRUE(recorder.waitForFinishes(++n));
    ASSERT_FALSE(recorder.finishes.last().error);
    const QString expected = folder + u'/' + QLatin1String(c.landsAs);
    EXPECT_EQ(task(pid)->destination(), expected);
    EXPECT_EQ(testsupport::readFile(expected), bytes);
    task(pid)->installed();
  }
  // Looks for the escaped names where they would have landed one level up and in the home folder.
  const QString parent = QFileInfo(folder).absolutePath();
  EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/outside.bin")));
  EXPECT_FALSE(QFile::exists(testsupport::homeDir() + QStringLiteral("/outside.bin")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.bashrc")));
}

// Servers of two products that suggest the same file name: each task gets a
// file of its own, so the second finished download never replaces the first
// while that waits to be installed; each keeps its file across a restart.
TEST_F(DownloadTransfer, TwoProductsNamingTheSameFileKeepAFileEach) {
  const QString folder = OVHPConfig::productUpdateDownloadPath();
  const QByteArray one = payload(200 << 10, 141), two = payload(150 << 10, 142);
  const auto head = [](const QByteArray& body) {
    return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") + QByteArray::number(body.size()) +
           "\r\nContent-Disposition: attachment; filename=\"update.dmg\"\r\n"
           "Connection: close\r\n";
  };
  // One server per product, because a RawHttpServer gives the same answer whatever path is asked
  // for.
  RawHttpServer first(head(one), one), second(head(two), two);
  const QString pid1 = QStringLiteral("1001"), pid2 = QStringLiteral("1002");
  queue(pid1, first.url(QStringLiteral("/download.php?pid=1001")), QString());
  // Queued behind the first, this one starts only when the first gives up its place by being put
  // off.
  queue(pid2, second.url(QStringLiteral("/download.php?pid=1002")), QString());
  ASSERT_TRUE(recorder.waitForFinishes(1));
  ASSERT_FALSE(recorder.finishes[0].error);
  // Put off: the second one comes while the first waits to be installed.
  task(pid1)->installedNextTime();
  ASSERT_TRUE(recorder.waitForFinishes(2));
  ASSERT_FALSE(recorder.finishes[1].error);
  const QString dest1 = task(pid1)->destination(), dest2 = task(pid2)->destination();
  // Both answers suggest "update.dmg", so one of the two names has to be altered, and the check
  // below requires that the ending survives.
  EXPECT_NE(dest1, dest2);
  for (const QString& d : {dest1, dest2}) {
    EXPECT_EQ(QFileInfo(d).absolutePath(), folder);
    EXPECT_TRUE(d.endsWith(QLatin1String(".dmg"))) << "the unpacker goes by the ending";
  }
  EXPECT_EQ(sha256(testsupport::readFile(dest1)), sha256(one));
  EXPECT_EQ(sha256(testsupport::readFile(dest2)), sha256(two));

  // A failed install removes its own file only.
  manager->handleErrorDownloadTask(pid2);
  EXPECT_FALSE(QFile::exists(dest2));
  EXPECT_EQ(sha256(testsupport::readFile(dest1)), sha256(one));

  // Read back after a restart, each task still names its own file, and the
  // second one lands in its own again.
  makeManager();
  // The new manager knows these tasks only through the state file, so the destinations checked
  // below must have been saved there.
  manager->loadDownloadInfo(stateFile);
  ASSERT_NE(task(pid1), nullptr);
  ASSERT_NE(task(pid2), nullptr);
  EXPECT_EQ(task(pid1)->destination(), dest1);
  // Still remembered although the file itself was deleted by the failed install.
  EXPECT_EQ(task(pid2)->destination(), dest2);
  queue(pid2, second.url(QStringLiteral("/download.php?pid=1002")), QString());
  // The recorder kept its two finishes from before the restart, so the next one is the third.
  ASSERT_TRUE(recorder.waitForFinishes(3));
  ASSERT_FALSE(recorder.finishes[2].error);
  EXPECT_EQ(task(pid2)->destination(), dest2);
  EXPECT_EQ(sha256(testsupport::readFile(dest2)), sha256(two));
  EXPECT_EQ(sha256(testsupport::readFile(dest1)), sha256(one));
}

TEST_F(DownloadTransfer, RunsOneTaskAtATimeInQueueOrder) {
  const QByteArray one = payload(1 << 20, 81), two = payload(1 << 20, 82);
  const QString url1 = serve(QStringLiteral("one.iso"), one);
  const QString url2 = serve(QStringLiteral("two.iso"), two);
  queue(QStringLiteral("1001"), url1, dir + QStringLiteral("/one.iso"));
  queue(QStringLiteral("1002"), url2, dir + QStringLiteral("/two.iso"));
  // No events have been processed yet: the first task is started, and the second held back, within
  // queue() itself.
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1001")), OVHPDownloadTask::Downloading);
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Waiting);
  ASSERT_TRUE(recorder.waitForFinishes(1));
  EXPECT_EQ(recorder.finishes[0].task->productID(), "1001");
  // Waiting for its installation still holds the queue.
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1001")), OVHPDownloadTask::WaitForInstall);
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Waiting);
  // Queued again in states that need nothing: nothing changes.
  queue(QStringLiteral("1001"), url1, {});
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1001")), OVHPDownloadTask::WaitForInstall);
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Waiting);
  // The state alone could be wrong; the empty log shows that no request for the second file was
  // sent.
  EXPECT_TRUE(server.requestsFor("/two.iso").isEmpty());

  // Put off: the next one starts; the put-off one waits until queued again.
  manager->currentTask()->installedNextTime();
  // installedNextTime() frees the queue and starts the next task before it returns.
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Downloading);
  ASSERT_TRUE(recorder.waitForFinishes(2));
  EXPECT_EQ(recorder.finishes[1].task->productID(), "1002");
  EXPECT_EQ(testsupport::readFile(dir + QStringLiteral("/two.iso")), two);
  manager->currentTask()->installed();
  // The put-off task is still in the list but is not taken up by itself, so there is no current
  // task until it is queued again.
  EXPECT_EQ(manager->currentTask(), nullptr);
  queue(QStringLiteral("1001"), url1, {});
  // Its complete file is handed over again without a new transfer.
  ASSERT_TRUE(recorder.waitForFinishes(3));
  EXPECT_EQ(recorder.finishes[2].task->productID(), "1001");
  // The log still holds the single request of the first download.
  EXPECT_EQ(server.requestsFor("/one.iso").size(), 1);
  // A stop while it waits for installation is told to the delegate.
  manager->stopDownloadTaskWithProductInfo(QStringLiteral("1001"), {}, {}, {});
  ASSERT_EQ(recorder.installStops.size(), 1);
  EXPECT_EQ(recorder.installStops[0]->productID(), "1001");
  // The state is InstallNextTime and not Stop, because the file is complete and only its
  // installation was called off.
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1001")), OVHPDownloadTask::InstallNextTime);
}

// At quit there may be no further turn of the event loop, so the partial file, the resume data and
// the state file must all be final when stopCurrentTask() returns. They are read here before any
// event is processed.
TEST_F(DownloadTransfer, StopAtQuitClosesThePartialWritesTheStateAndStartsNothing) {
  const QByteArray bytes = payload(4 << 20, 91);
  server.setThrottle(1 << 20);
  const QString url = serve(QStringLiteral("quit.iso"), bytes);
  const QString next = serve(QStringLiteral("next.iso"), payload(1000, 92));
  const QString dest = dir + QStringLiteral("/quit.iso");
  queue(QStringLiteral("1001"), url, dest);
  // Present so that something could start: stopping the current task must not hand its place to
  // the next one.
  queue(QStringLiteral("1002"), next, dir + QStringLiteral("/next.iso"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task(QStringLiteral("1001"))->downloadedSoFar() >= (300 << 10); }, 60000));

  manager->stopCurrentTask();
  const qint64 size = fileSize(dest + QStringLiteral(".part"));
  const QByteArray state = testsupport::readFile(stateFile);
  const auto info = OVHPURLDownload::parseResumeData(task(QStringLiteral("1001"))->resumeData());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->offset, size);
  EXPECT_TRUE(state.contains("<state>Stop</state>")) << state.constData();
  // The resume data is XML stored as text inside the state file's own XML, so its "<" is escaped
  // while ">" stays as it is: an offset of 327680 reads "&lt;integer>327680&lt;/integer>".
  EXPECT_TRUE(state.contains(QStringLiteral("&lt;integer>%1&lt;/integer>").arg(size).toUtf8()))
      << state.constData();
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Waiting);
  EXPECT_TRUE(server.requestsFor("/next.iso").isEmpty());
  // Events that were under way change nothing any more.
  QCoreApplication::processEvents();
  EXPECT_EQ(fileSize(dest + QStringLiteral(".part")), size);
  EXPECT_EQ(testsupport::readFile(stateFile), state);
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1002")), OVHPDownloadTask::Waiting);
}

// Nobody calls installed() here, yet both downloads end as InstallFinished and free the queue for
// the one after.
TEST_F(DownloadTransfer, HelperUpdateAndSilentDownloadsAreMarkedInstalled) {
  helperapp::useHelperBundle();
  const QString helperPid = OVHPConfig::helperPID();
  ASSERT_FALSE(helperPid.isEmpty());
  const QString url1 = serve(QStringLiteral("helper.iso"), payload(5000, 95));
  const QString url2 = serve(QStringLiteral("silence.iso"), payload(5000, 96));
  queue(helperPid, url1, dir + QStringLiteral("/helper.iso"));
  ASSERT_TRUE(recorder.waitForFinishes(1));
  EXPECT_EQ(task(helperPid)->state(), OVHPDownloadTask::InstallFinished);
  EXPECT_FALSE(testsupport::readFile(stateFile).contains(helperPid.toUtf8()))
      << "the helper's own update is never written";
  queue(QStringLiteral("1001"), url2, dir + QStringLiteral("/silence.iso"));
  ASSERT_TRUE(recorder.waitForFinishes(2));
  EXPECT_EQ(task(QStringLiteral("1001"))->state(), OVHPDownloadTask::InstallFinished);

  // A failed download is told; a failed helper update is told to nobody.
  queue(QStringLiteral("2002"), server.url(QStringLiteral("/missing-a")),
        dir + QStringLiteral("/a"));
  ASSERT_TRUE(recorder.waitForFinishes(3));
  EXPECT_TRUE(recorder.finishes[2].error);
  // Takes the finished task out of the list, so that the next queue() for this product begins with
  // a new one.
  manager->downloadList().removeDownloadTask(task(helperPid));
  queue(helperPid, server.url(QStringLiteral("/missing-b")), dir + QStringLiteral("/b"));
  // A failed helper update produces no finish to wait for, so the task's state is watched instead.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task(helperPid)->state() == OVHPDownloadTask::Stop; }, 30000));
  queue(QStringLiteral("3003"), server.url(QStringLiteral("/missing-c")),
        dir + QStringLiteral("/c"));
  // A later failure that is reported serves as a marker: if it arrives as the fourth finish, the
  // helper's failure was not counted in between.
  ASSERT_TRUE(recorder.waitForFinishes(4));
  EXPECT_EQ(recorder.finishes[3].task->productID(), "3003");
  for (const auto& f : recorder.finishes) EXPECT_FALSE(f.task->productID() == helperPid && f.error);
}

TEST_F(DownloadTransfer, BindAppVersionsAndFailedUnpacks) {
  // Called directly because queue() leaves the companion arguments empty. The path "/nothing" is
  // not served, so this download fails; only the task's fields matter.
  manager->addDownloadTaskWithProductInfo(
      QStringLiteral("5005"), QStringLiteral("2.0"), server.url(QStringLiteral("/nothing")),
      dir + QStringLiteral("/bind.zip"), QStringLiteral("Companion"), QStringLiteral("1001"),
      QStringLiteral("1"));
  auto bind = task(QStringLiteral("5005"));
  EXPECT_EQ(bind->bindAppName(), "Companion");
  // The companion's own id is the product id it was queued under; the product it belongs to is
  // kept apart in bindedProductPID().
  EXPECT_EQ(bind->bindAppPID(), "5005");
  EXPECT_EQ(bind->bindAppVersion(), "2.0");
  EXPECT_EQ(bind->bindedProductPID(), "1001");
  EXPECT_EQ(bind->bindAppAction(), "1");
  // Lets the failed transfer end first, so that the next finish waited for is that of broken.iso.
  ASSERT_TRUE(recorder.waitForFinishes(1));

  // Compares the queued version with the one passed in. A product that is not in the list gives 1;
  // for the queued 2.0, asking with 1.9 gives 1, with 2.0 gives 0 and with 2.1 gives -1.
  EXPECT_EQ(manager->hasHigherVersionBindApp(QStringLiteral("9999"), QStringLiteral("1")), 1);
  EXPECT_EQ(manager->hasHigherVersionBindApp(QStringLiteral("5005"), QStringLiteral("1.9")), 1);
  EXPECT_EQ(manager->hasHigherVersionBindApp(QStringLiteral("5005"), QStringLiteral("2.0")), 0);
  EXPECT_EQ(manager->hasHigherVersionBindApp(QStringLiteral("5005"), QStringLiteral("2.1")), -1);
  // The call with 2.1 removed the outdated task. Had it gone earlier, that call would have met an
  // unknown product and returned 1, as for 9999.
  EXPECT_EQ(task(QStringLiteral("5005")), nullptr);

  // A finished file that cannot be unpacked is deleted and queued afresh.
  const QByteArray bytes = payload(5000, 97);
  const QString url = serve(QStringLiteral("broken.iso"), bytes);
  const QString dest = dir + QStringLiteral("/broken.iso");
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(recorder.waitForFinishes(2));
  ASSERT_TRUE(QFile::exists(dest));
  manager->handleErrorDownloadTask(QStringLiteral("1001"));
  EXPECT_FALSE(QFile::exists(dest));
  // Queued but not started within the call, and with its count back at 0 as the deleted file no
  // longer backs it.
  EXPECT_EQ(manager->downloadTaskState(QStringLiteral("1001")), OVHPDownloadTask::Waiting);
  EXPECT_EQ(task(QStringLiteral("1001"))->downloadedSoFar(), 0);
}

// The connection stays open but silent, so no network error would ever end the transfer; the stall
// timeout has to.
TEST_F(DownloadTransfer, AServerThatStopsSendingFailsAndKeepsWhatCame) {
  const QByteArray bytes = payload(1 << 20, 111);
  const QString path = served + QStringLiteral("/hang.iso");
  ASSERT_TRUE(testsupport::writeFile(path, bytes));
  MediaResource hang;
  hang.filePath = path;
  hang.fault = MediaResource::Fault::Hang;
  hang.cutAfter = 300000;
  server.addResource("/hang.iso", hang);
  const QString dest = dir + QStringLiteral("/hang.iso");
  UrlRun run;
  OVHPURLDownload download(server.url(QStringLiteral("/hang.iso")), dest, &run);
  download.setDeletesFileUponFailure(false);
  // A short timeout, so that the test need not sit out the regular one.
  download.setStallTimeout(1);
  ASSERT_TRUE(download.start());
  ASSERT_TRUE(testsupport::waitFor([&] { return run.ended(); }, 60000));
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->code, int(OVHPURLDownload::TimedOut));
  // The length comes from the response head, so it is the full 1048576 although only 300000 bytes
  // follow.
  EXPECT_EQ(run.expected, bytes.size());
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_EQ(testsupport::readFile(dest + QStringLiteral(".part")), bytes.left(300000));
  const auto info = OVHPURLDownload::parseResumeData(download.resumeData());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->offset, 300000);
  EXPECT_EQ(info->url, server.url(QStringLiteral("/hang.iso")));
  // The hanging answer still holds its connection on the server's side after the client has given
  // up.
  server.closeConnections();
}

// Acts out a transfer that ended between its last byte and the move to its destination. A real
// stop supplies genuine resume data, which is then changed to claim the whole file.
TEST_F(DownloadTransfer, APartialFileAsLongAsTheFileStartsAgain) {
  const QByteArray bytes = payload(2 << 20, 121);
  server.setThrottle(1 << 20);
  const QString url = serve(QStringLiteral("full.iso"), bytes);
  const QString dest = dir + QStringLiteral("/full.iso");
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task(QStringLiteral("1001"))->downloadedSoFar() >= (100 << 10); }, 60000));
  manager->stopDownloadTaskWithProductInfo(QStringLiteral("1001"), {}, {}, {});
  auto info = OVHPURLDownload::parseResumeData(task(QStringLiteral("1001"))->resumeData());
  ASSERT_TRUE(info);
  // The whole file arrived but was never moved into place: the server has
  // nothing past it (416), so the file is fetched again.
  ASSERT_TRUE(testsupport::writeFile(dest + QStringLiteral(".part"), bytes));
  // The offset now equals the size, 2097152, while the last byte of the file has the number
  // 2097151, so the range asked for lies wholly past the end.
  info->offset = bytes.size();
  // The partial file and the resume data are changed together, so that both tell the same length
  // when the task is queued again.
  task(QStringLiteral("1001"))->setResumeData(OVHPURLDownload::makeResumeData(*info));
  server.setThrottle(0);
  queue(QStringLiteral("1001"), url, dest);
  ASSERT_TRUE(recorder.waitForFinishes(1));
  EXPECT_FALSE(recorder.finishes[0].error);
  EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(bytes));
  const auto requests = server.requestsFor("/full.iso");
  // The three are the stopped download, the range that is refused and the fresh download from the
  // start.
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[1].range(), "bytes=" + QByteArray::number(bytes.size()) + "-");
  EXPECT_TRUE(requests[2].range().isEmpty());
}
