// The engine's small parts: the archived analysis result, size estimates,
// file names made from titles, the claim of a name, refused addresses.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include "EngineTestSupport.h"
#include "OVMediaSniffingResult.h"
#include "MediaHttpServer.h"
#include "VDCookies.h"
#include "VDFileNames.h"
#include "VDNetwork.h"
#include "VDToolDownload.h"

using namespace enginetest;

// The result goes out through archivedData and comes back through unarchive, and each field is
// then compared with the original. The candidates differ in every value, so a swapped order or a
// mixed-up field shows.
TEST(SniffingResult, ArchiveKeepsEveryFieldAndRejectsOtherData) {
  OVMediaSniffingResult r;
  r.setMediaTitle(QStringLiteral("Clip é 日本"));
  r.setDuration(125);
  r.setThumbnailURL(QStringLiteral("https://example.com/t.jpg"));
  QList<OVMediaCandidatePtr> list;
  // A quality of 0 makes the audio-only candidate: it gets the m4a format code and the bare id
  // "140", where the others get "1080+140" and "720+140". The LL suffix makes the size a 64-bit
  // product, so 1080 gives 108000007 and 0 gives 7.
  for (unsigned q : {1080u, 720u, 0u}) {
    auto c = std::make_shared<OVMediaCandidate>();
    c->setMediaQuality(q);
    c->setFileSize(q * 100000LL + 7);
    c->setMediaFormat(q ? 0x6d703420 : 0x6d346120);  // 'mp4 ', 'm4a '
    c->setFormatID(q ? QStringLiteral("%1+140").arg(q) : QStringLiteral("140"));
    list << c;
  }
  r.setCandidateMedias(list);
  r.setCandidateSubtitles({"en", "pt-BR"});

  const QByteArray data = r.archivedData();
  ASSERT_FALSE(data.isEmpty());
  // "bplist00" is the signature at the start of an Apple binary property list, so a change of the
  // archive's container format fails here even if the round trip still works.
  EXPECT_TRUE(data.startsWith("bplist00"));
  const auto back = OVMediaSniffingResult::unarchive(data);
  // This must be an ASSERT: everything below dereferences back, and unarchive gives an empty
  // pointer for data it cannot read.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mediaTitle(), r.mediaTitle());
  EXPECT_EQ(back->duration(), 125);
  EXPECT_EQ(back->thumbnailURL(), r.thumbnailURL());
  EXPECT_EQ(back->candidateSubtitles(), QStringList({"en", "pt-BR"}));
  // The count is asserted before the loop, which indexes up to 2 in both lists.
  ASSERT_EQ(back->candidateMedias().size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back->candidateMedias()[i]->mediaQuality(), list[i]->mediaQuality());
    EXPECT_EQ(back->candidateMedias()[i]->fileSize(), list[i]->fileSize());
    EXPECT_EQ(back->candidateMedias()[i]->mediaFormat(), list[i]->mediaFormat());
    EXPECT_EQ(back->candidateMedias()[i]->formatID(), list[i]->formatID());
  }
  EXPECT_FALSE(OVMediaSniffingResult::unarchive("not an archive"));
  EXPECT_FALSE(OVMediaSniffingResult::unarchive(QByteArray()));
}

// The estimates are checked by their order, proportion and rough size, not by exact figures. The
// rates behind them can be tuned as long as these relations hold; a duration of zero or less must
// give exactly 0.
TEST(Vevedorud, SizeEstimateGrowsWithQualityAndDuration) {
  EXPECT_EQ(Vevedorud::filesizeofResolution(720, 0), 0);
  EXPECT_EQ(Vevedorud::filesizeofResolution(720, -5), 0);
  const qint64 s360 = Vevedorud::filesizeofResolution(360, 60);
  const qint64 s720 = Vevedorud::filesizeofResolution(720, 60);
  const qint64 s1080 = Vevedorud::filesizeofResolution(1080, 60);
  // A height of 0 still gets an estimate, and it has to stay below the one for 360.
  EXPECT_LT(Vevedorud::filesizeofResolution(0, 60), s360);
  EXPECT_LT(s360, s720);
  EXPECT_LT(s720, s1080);
  // The estimate is linear in the duration: 120 seconds must give exactly twice the figure for 60,
  // so rounding that differs between the two would fail.
  EXPECT_EQ(Vevedorud::filesizeofResolution(720, 120), 2 * s720);
  // A minute of 720p is some tens of megabytes, not kilobytes or gigabytes.
  EXPECT_GT(s720, 5'000'000);
  EXPECT_LT(s720, 100'000'000);
  // A height far above the usual ones must still give a positive size, neither 0 for want of a
  // matching step nor a negative number from an overflow.
  EXPECT_GT(Vevedorud::filesizeofResolution(100000, 1), 0);
}

TEST(FileNames, TitlesBecomeSafeStems) {
  // In "../../etc/passwd" each slash becomes "_", which gives ".._.._etc_passwd", and the leading
  // dots then go, leaving "_.._etc_passwd". A title with nothing left after that, such as "..",
  // becomes "Video". The literal holding \x01 is split in two because a hex escape takes every hex
  // digit that follows, so "\x01d" would be the single character 0x1d.
  struct Case {
    QString title, expected;
  } cases[] = {
      {"My Clip", "My Clip"},
      {"AC/DC: Live", "AC_DC: Live"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {".hidden", "hidden"},
      {"..", "Video"},
      {".", "Video"},
      {"", "Video"},
      {"a\nb\tc\x01"
       "d",
       "a b c d"},
      {"  spaced   out  ", "spaced out"},
      {"ends.", "ends"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VDFileNames::safeStem(c.title), c.expected) << c.title.toStdString();
  // The second argument takes the place of "Video" as the fallback when the title yields nothing.
  EXPECT_EQ(VDFileNames::safeStem("", "example.com"), "example.com");
  // Long titles are cut between whole characters, within the byte limit.
  const QString longTitle = QString(300, QChar(0x65e5));  // 3 bytes each in UTF-8
  // Before the cut the title takes 300 * 3 = 900 bytes, so the limit has to be counted in bytes
  // and not in characters.
  const QString stem = VDFileNames::safeStem(longTitle);
  EXPECT_LE(stem.toUtf8().size(), VDFileNames::kMaxStemBytes);
  // More than 40 characters, over 120 bytes here, must survive, so cutting far too much fails as
  // well.
  EXPECT_GT(stem.size(), 40);
  EXPECT_EQ(stem.toUtf8(), QString::fromUtf8(stem.toUtf8()).toUtf8());
  // Each emoji is four bytes in UTF-8 but two QChars, a high and a low surrogate. A cut that
  // counted single QChars could leave a high surrogate alone at the end, which the next line rules
  // out.
  const QString emoji = VDFileNames::safeStem(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100));
  EXPECT_FALSE(emoji.at(emoji.size() - 1).isHighSurrogate());
}

// A claim moves a finished part to its visible name in the folder. When the name is taken it tries
// numbered ones, and it returns the path it got, or an empty string with an errno value in the
// last argument.
TEST(FileNames, ClaimNeverReplacesAFile) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/claim");
  QDir().mkpath(dir);
  ASSERT_TRUE(testsupport::writeFile(dir + "/Clip.mp4", "the user's own file"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/Clip (2).mp4", "another"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/.part1", "first"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/.part2", "second"));
  // "Clip.mp4" and "Clip (2).mp4" both exist, so the first free name is "Clip (3).mp4".
  EXPECT_EQ(VDFileNames::claim(dir + "/.part1", dir, "Clip", "mp4"), dir + "/Clip (3).mp4");
  EXPECT_EQ(VDFileNames::claim(dir + "/.part2", dir, "New", "mp4"), dir + "/New.mp4");
  // The contents show which file ended up where: both older files are untouched, and each part's
  // text is now under the name that claim returned.
  EXPECT_EQ(testsupport::readFile(dir + "/Clip.mp4"), "the user's own file");
  EXPECT_EQ(testsupport::readFile(dir + "/Clip (2).mp4"), "another");
  EXPECT_EQ(testsupport::readFile(dir + "/Clip (3).mp4"), "first");
  EXPECT_EQ(testsupport::readFile(dir + "/New.mp4"), "second");
  // The part's hidden name is gone after the claim, so it was moved and not copied.
  EXPECT_FALSE(QFile::exists(dir + "/.part1"));
  int err = 0;
  EXPECT_TRUE(VDFileNames::claim(dir + "/.missing", dir, "X", "mp4", &err).isEmpty());
  EXPECT_EQ(err, ENOENT);
  // A name that would lead out of the folder is not claimed at all.
  QDir().mkpath(dir + "/sub");
  ASSERT_TRUE(testsupport::writeFile(dir + "/.part3", "third"));
  // The way out of the folder is tried through a stem with a path in it, through a stem that is
  // itself "..", and through the extension, so checking the stem alone is not enough.
  for (const auto& [stem, ext] : {std::pair{"sub/../../out", "vtt"}, std::pair{"..", "x"},
                                  std::pair{"name", "x/../../y"}}) {
    // Cleared on each turn, since ENOENT from above or EINVAL from the turn before would otherwise
    // still be there when the check reads it.
    err = 0;
    EXPECT_TRUE(VDFileNames::claim(dir + "/.part3", dir, stem, ext, &err).isEmpty()) << stem;
    EXPECT_EQ(err, EINVAL);
  }
  // A refused claim leaves the part where it was, with its contents, so the caller can try again
  // under another name.
  EXPECT_EQ(testsupport::readFile(dir + "/.part3"), "third");
}

// The titles hold the characters that file name patterns treat specially. The search for leftovers
// must take them literally, or it would miss the task's own files or pick up someone else's.
TEST(FileNames, YtDlpLeftoversOfATaskAreFoundWhateverItsTitleHolds) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/leftovers");
  const QString guid = QStringLiteral("6f1c2a9e-0000-4000-8000-000000000001");
  const QString other = QStringLiteral("6f1c2a9e-0000-4000-8000-000000000002");
  for (const QString title : {"Plain", "Clip [HD]", "What? *Really*", "[", "a]b[c", "*"}) {
    SCOPED_TRACE(title.toStdString());
    // The folder is emptied for each title, because the guid stays the same and files of the
    // previous turn could otherwise be found again.
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString stem = VDFileNames::safeStem(title);
    const QString output = VDFileNames::hiddenPath(dir, stem, guid, "v-tool", "mp4");
    // What yt-dlp leaves of an HLS or DASH download it did not finish.
    const QStringList own = {output + ".part", output + ".ytdl", output + ".part-Frag2",
                             output + ".part-Frag3.part"};
    // Not the task's: another task's fragments, the user's finished file, and a
    // name that the title's characters would match if they were a pattern.
    QStringList foreign = {VDFileNames::hiddenPath(dir, stem, other, "v-tool", "mp4") +
                               ".part-Frag1",
                           dir + '/' + stem + ".mp4"};
    // Each pattern character is swapped for a plain letter: a stem of "What? *Really*" turns into
    // "WhatX YReallyY", which the original would match if it were read as a wildcard.
    QString lookalike = output;
    lookalike.replace('?', 'X').replace('*', "Y").replace('[', 'Z').replace(']', 'W');
    // A title such as "Plain" has nothing to swap. The lookalike is then the output path itself,
    // and its fragment would rightly count as the task's own, so it must not join the foreign
    // files.
    if (lookalike != output) foreign << lookalike + ".part-Frag1";
    for (const QString& f : own + foreign) ASSERT_TRUE(testsupport::writeFile(f, "x"));
    const QStringList found = VDToolDownload::leftovers(output);
    for (const QString& f : own) EXPECT_TRUE(found.contains(f)) << f.toStdString();
    for (const QString& f : foreign) EXPECT_FALSE(found.contains(f)) << f.toStdString();
  }
}

namespace {
// The names of a Cookie header's cookies, sorted ("a=1; b=2" -> {"a", "b"}).
QStringList cookieNames(const QByteArray& header) {
  // An empty header splits into one empty part, which is skipped, so no cookies gives an empty
  // list. Sorting keeps the comparison independent of the order in which the jar writes them.
  QStringList names;
  for (const QByteArray& part : header.split(';'))
    if (!part.trimmed().isEmpty()) names << QString::fromUtf8(part.trimmed().split('=').first());
  names.sort();
  return names;
}
}  // namespace

TEST(Cookies, EachCookieGoesOnlyWhereItBelongs) {
  // The jar is filled in three ways and then asked for the header of each address. The cookie
  // "old" expired at second 1000 of the Unix epoch, so no row of the table lists it.
  VDCookies jar;
  // As yt-dlp hands them: each cookie followed by its attributes.
  jar.addYtDlp("sid=1; Domain=.example.com; Path=/; Secure; Expires=4102444800; "
               "pref=2; Domain=www.example.com; Path=/; "
               "cart=3; Domain=.example.com; Path=/shop; "
               "old=4; Domain=.example.com; Path=/; Expires=1000",
               QUrl("https://www.example.com/video.mp4"));
  // A header yt-dlp made for one address, and what the browser handed over.
  jar.addSentTo("cdn=5", QUrl("http://media.example.net/v.mp4"));
  jar.addHandOver("session=6; theme=7", QUrl("http://127.0.0.1:8080/watch"));
  // The rows trace the matching rules. A domain with a leading dot covers the host and its
  // subdomains, but only at a label boundary, so "notexample.com" gets nothing. A path matches by
  // whole segments: "/shop" covers "/shop/poster.jpg" but not "/shopping".
  struct Case {
    const char* url;
    QStringList names;
  } cases[] = {
      {"https://www.example.com/watch", {"pref", "sid"}},
      {"http://www.example.com/watch", {"pref"}},  // sid is for https only
      {"https://example.com/", {"sid"}},
      {"https://img.example.com/shop/poster.jpg", {"cart", "sid"}},
      {"https://img.example.com/shopping", {"sid"}},
      {"https://sub.www.example.com/", {"sid"}},  // pref is www's own
      {"https://www.example.com.evil.net/", {}},
      {"https://notexample.com/", {}},
      {"http://media.example.net/other.vtt", {"cdn"}},
      {"http://img.media.example.net/p.jpg", {}},
      {"http://127.0.0.1:9999/sub.vtt", {"session", "theme"}},  // ports play no part
      {"http://localhost:8080/poster.jpg", {}},
      {"http://127.0.0.2:8080/poster.jpg", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cookieNames(jar.headerFor(QUrl(c.url))), c.names) << c.url;
}

// One server answers with a 302 that points to a second server under the name localhost. The
// download must follow it and arrive whole, but without the cookie meant for the first host.
TEST(Cookies, ARedirectToAnotherHostCarriesNoCookie) {
  // The redirect names its target as localhost, so the transfer can't reach the second server
  // where that name has no address.
  if (!testsupport::localhostResolves()) GTEST_SKIP() << "the name localhost does not resolve here (no /etc/hosts)";
  testsupport::MediaHttpServer site, other;
  testsupport::MediaResource body;
  body.body = QByteArray(5000, 'x');
  other.addResource("/file.bin", body);
  testsupport::MediaResource moved;
  moved.status = 302;
  moved.location = QStringLiteral("http://localhost:%1/file.bin").arg(other.port()).toUtf8();
  site.addResource("/moved.bin", moved);
  const QString dir = testsupport::homeDir() + QStringLiteral("/redirect");
  QDir().mkpath(dir);
  VDNetwork network;
  VDTransferPlan plan;
  plan.url = QUrl(site.url("/moved.bin"));
  plan.partPath = dir + QStringLiteral("/.file.part");
  // The cookie is given both as a ready header and through the jar below, bound to the first
  // address. Either could carry it along on the redirect, so both are covered at once.
  plan.headers.insert(QStringLiteral("Cookie"), QStringLiteral("session=s3cret"));
  plan.headers.insert(QStringLiteral("X-Kept"), QStringLiteral("yes"));
  plan.cookies.addSentTo(QStringLiteral("session=s3cret"), plan.url);
  std::optional<VDTransferReport> last;
  // Progress reports are left out, so last is set only once the transfer reports something else,
  // and the wait below can use it as the sign of the end.
  network.start(plan, [&](const VDTransferReport& r) {
    if (r.type != VDTransferReport::Progress) last = r;
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return last.has_value(); }, 10000));
  EXPECT_EQ(last->type, VDTransferReport::Done) << last->error.message.toStdString();
  // The body stays under partPath: a transfer doesn't give the file its final name.
  EXPECT_EQ(testsupport::readFile(plan.partPath), body.body);
  ASSERT_EQ(site.requests().size(), 1);
  EXPECT_EQ(site.requests().first().headers.value("cookie"), "session=s3cret");
  ASSERT_EQ(other.requests().size(), 1);
  // Only the cookie is dropped on the way. The other header must reach the second host, so
  // discarding all headers on a redirect would fail on the next line.
  EXPECT_FALSE(other.requests().first().headers.contains("cookie"));
  EXPECT_EQ(other.requests().first().headers.value("x-kept"), "yes");
}

TEST(Dispatcher, RefusedAddressesMakeNoTask) {
  Engine engine(QStringLiteral("refused"));
  ASSERT_TRUE(engine.loaded);
  // The list mixes other schemes, bare paths, an address without a scheme, one without a host, an
  // empty string and one with a space and a line break in it.
  const QStringList refused = {
      "file:///etc/passwd",
      "ftp://example.com/a.mp4",
      "/home/user/clip.mp4",
      "~/clip.mp4",
      "data:text/html,<video src=x>",
      "javascript:alert(1)",
      "example.com/watch",
      "http://",
      "",
      "http://exa mple.com/\nx",
      "smb://server/share/a.mp4",
      "C:\\clip.mp4",
  };
  for (const QString& url : refused) {
    // The two entry points must agree: an address that is said to have no content (0) must give no
    // task either.
    EXPECT_EQ(engine.dispatcher->userSelectedContentOfURL(url), 0) << url.toStdString();
    EXPECT_FALSE(engine.dispatcher->addMediaDownloadTask(url, {{"Contents", 2}}))
        << url.toStdString();
  }
  // The list's own address is an acceptable https one, so it is the pages inside it that are
  // checked and refused one by one.
  EXPECT_TRUE(engine.dispatcher
                  ->addMediaDownloadTasks({QVariantMap{{"PageUrl", "file:///etc/passwd"}},
                                           QVariantMap{{"PageUrl", "ftp://x/y"}}},
                                          "https://example.com/list", {})
                  .isEmpty());
  // An analysis of a refused address fails at once and makes no queued task.
  Recorder window;
  // Unlike a download, a refused analysis still returns a task, and the refusal arrives as a
  // failure report to the observers passed in.
  auto sniffer = engine.dispatcher->addMediaSnifferTask("file:///etc/passwd", "", {&window});
  ASSERT_TRUE(sniffer);
  // The recorder was passed in as an observer and did not go through watch, so the task is added
  // to seen by hand. The recorder's destructor leaves only the tasks listed there.
  window.seen << sniffer;
  ASSERT_TRUE(testsupport::waitFor([&] { return window.heard(sniffer, "SniffingFailed"); }, 5000));
  EXPECT_EQ(window.errors.value(0).code, OVDownloadError::kErrUnsupportedAddress);
  // Asking for the download of a failed analysis must do nothing: no task is queued and no
  // addition is reported.
  engine.dispatcher->snifferTaskStartDownload(sniffer, {{"Contents", 2}});
  // The condition never holds, so this waits out the full 200 ms and gives a wrongly queued task
  // time to show up.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  EXPECT_TRUE(engine.recorder.added.isEmpty());

  // The counterpart to the refusals: a watch page and a direct file address give 2, the value the
  // tests pass as "Contents", and a playlist gives 16. A loopback address with a port is accepted
  // too.
  EXPECT_EQ(engine.dispatcher->userSelectedContentOfURL("https://www.youtube.com/watch?v=abc"), 2);
  EXPECT_EQ(
      engine.dispatcher->userSelectedContentOfURL("https://www.youtube.com/playlist?list=PL1"), 16);
  EXPECT_EQ(engine.dispatcher->userSelectedContentOfURL("http://127.0.0.1:8080/media/a.mp4"), 2);
}

TEST(Dispatcher, AnObserverRemovedDuringAReportHearsNothingMore) {
  Engine engine(QStringLiteral("observers"), false);
  // Removes another observer and then itself from inside the callback, while the task is still
  // going through its observers. The base class runs first, so the failure is recorded before
  // anything is removed.
  struct Remover : Recorder {
    OVMediaDownloadTaskObserver* victim = nullptr;
    void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& t,
                                        const OVDownloadError& e) override {
      Recorder::mediaDownloadSniffingDidFailed(t, e);
      t->removeObserver(victim);
      t->removeObserver(this);
    }
  };
  Remover first;
  Recorder second;
  // The victim is listed after the remover below, so it is still waiting for its turn when it is
  // taken off.
  first.victim = &second;
  auto task =
      engine.dispatcher->addMediaSnifferTask("ftp://example.com/x.mp4", "", {&first, &second});
  ASSERT_TRUE(task);
  first.seen << task;
  second.seen << task;
  ASSERT_TRUE(testsupport::waitFor([&] { return first.heard(task, "SniffingFailed"); }, 5000));
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(first.of(task), QStringList({"SniffingFailed"}));  // not even the state change after it
  EXPECT_TRUE(second.of(task).isEmpty());
  EXPECT_TRUE(task->observers().isEmpty());
}

// The next id must follow the highest one in both tables: Downloaded holds 7 and Downloading holds
// 3 and 4, so the new task gets 8. Going by Downloading alone would give 5, and going by
// Downloaded alone would show nothing if the tables were swapped.
TEST(Dispatcher, IdsFollowBothTablesAndAnOldLibraryIsMigrated) {
  const QString root = testsupport::homeDir() + "/old-library";
  QDir().mkpath(root);
  const QString library = root + "/Library.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(library).constData(), &db), SQLITE_OK);
    // The first version's tables: no Cookie, URLType, SubtitlePath, OnlyAudio, GUID yet.
    const char* sql =
        "CREATE TABLE Downloaded(DownloadID int PRIMARY KEY,PageURL varchar,FilePath "
        "varchar,ThumbnailPath varchar,"
        "Time BIGINT,Size BIGINT,Status int,Resolution int,AddDate vachar NOT NULL,CovertedPath "
        "varchar);"
        "CREATE TABLE Downloading(DownloadID int PRIMARY KEY,PageURL varchar,DownURL varchar,Title "
        "varchar,"
        "FilePath varchar,ThumbnailPath varchar,WebIconPath varchar,ResumeData BLOB,Status "
        "int,Size BIGINT,"
        "DownloadSize BIGINT,AddDate varchar,Resolution int);"
        "INSERT INTO Downloaded(DownloadID,PageURL,FilePath,AddDate) "
        "VALUES(7,'https://a/','/x.mp4','2020-01-01');"
        "INSERT INTO Downloading(DownloadID,PageURL,Title,Status,Size,DownloadSize,ResumeData) "
        "VALUES(3,'http://127.0.0.1:1/old','Old one',6,1000,10,x'00ff');"
        "INSERT INTO Downloading(DownloadID,PageURL,Title,Status) "
        "VALUES(4,'file:///etc/passwd','Bad',0);";
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(db);
  }
  auto dispatcher = Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
      {{"download-directory", root + "/Downloads"}});
  Recorder recorder;
  // The delegate is set before the library is loaded, since the restored tasks are announced
  // through it.
  dispatcher->setDelegate(&recorder);
  ASSERT_TRUE(dispatcher->loadMediaDownloadTasksCompatibleDatabase(library));
  // Downloading holds two rows but only one is announced, because the other has a file address.
  ASSERT_TRUE(testsupport::waitFor([&] { return recorder.loaded.size() == 1; }, 5000));
  const auto old = recorder.loaded.first();
  EXPECT_EQ(old->pageUrl(), "http://127.0.0.1:1/old");
  EXPECT_EQ(old->mediaTitle(), "Old one");
  EXPECT_EQ(old->downloadID(), 3);
  // The old table has no GUID column, so the id is made during loading; the query further down
  // checks that the same one was saved.
  EXPECT_FALSE(old->guid().isEmpty());
  // Paused before its analysis was kept: it waits to be analysed again.
  EXPECT_EQ(old->downloadStatus(), OVMediaDownloadTask::kStateAnalysisCancelled);
  // The row of an address that is refused is dropped.
  auto task = dispatcher->addMediaDownloadTask("http://127.0.0.1:1/new", {{"Contents", 2}});
  ASSERT_TRUE(task);
  EXPECT_EQ(task->downloadID(), 8);
  // The rows are read below through a separate connection, so what is pending has to be written to
  // the file first.
  dispatcher->synchronize();
  const auto rows = query(
      library,
      "SELECT DownloadID, GUID, Cookie, URLType, OnlyAudio FROM Downloading ORDER BY DownloadID");
  // Ids 3 and 8 are left; row 4 is gone from the table and not merely passed over while loading.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("DownloadID").toInt(), 3);
  EXPECT_EQ(rows[0].value("GUID").toString(), old->guid());
  EXPECT_EQ(rows[1].value("DownloadID").toInt(), 8);
  EXPECT_EQ(rows[1].value("URLType").toInt(), 2);
  // The old Downloaded table had no PlaylistIndex. The query gives no rows when a column is
  // missing, so one row proves both that the column was added and that the old record survived.
  EXPECT_EQ(query(library, "SELECT PlaylistIndex FROM Downloaded").size(), 1);
  // The recorder is declared after the dispatcher and is destroyed first, so the dispatcher must
  // let go of its pointer here.
  dispatcher->setDelegate(nullptr);
}

TEST(Dispatcher, AnAnalysisNobodyHoldsAnyMoreIsLetGo) {
  Engine engine(QStringLiteral("sniffers"), false);
  Recorder window;
  auto first =
      engine.dispatcher->addMediaSnifferTask("http://127.0.0.1:1/nothing.html", "", {&window});
  window.seen << first;
  ASSERT_TRUE(testsupport::waitFor([&] { return window.heard(first, "SniffingFailed"); }, 30000));
  EXPECT_EQ(first->lastError().code, OVDownloadError::kErrNetwork)
      << first->lastError().message.toStdString();
  // The window closes: it leaves the task and lets it go.
  first->removeObserver(&window);
  window.seen.clear();
  // With seen cleared, first is the test's last strong reference. The weak pointer shows whether
  // the dispatcher still holds the task once that is dropped.
  std::weak_ptr<OVMediaDownloadTask> gone = first;
  first.reset();
  // The check comes after a further analysis is added, so the dispatcher may put off letting go
  // until then, but no longer.
  auto second = engine.dispatcher->addMediaSnifferTask("http://127.0.0.1:1/other.html", "", {});
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(second);
}
