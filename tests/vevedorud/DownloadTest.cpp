// Downloads from start to finish: the finished file is the served bytes
// under a claimed name, the reports come in order, the task leaves the
// library's Downloading table.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::VideoSite;

namespace {

// Polls until the recorder's finished list holds each given task, in whatever order they end, and
// returns false when the time runs out. An empty list counts as finished at once, so callers check
// the number of tasks before they wait.
bool waitFinished(Engine& engine, const QList<OVMediaDownloadTaskPtr>& tasks, int ms = 60000) {
  return testsupport::waitFor(
      [&] {
        for (const auto& t : tasks)
          if (!engine.recorder.finished.contains(t)) return false;
        return true;
      },
      ms);
}

// Builds the text printed when a wait fails; gtest evaluates it just on failure. The message and
// the reports go into one arg call, which fills %3 and %4 together, so a percent sign inside the
// error message is not taken for a placeholder.
QString describe(Engine& engine, const OVMediaDownloadTaskPtr& t) {
  return QStringLiteral("state %1, error %2 %3, reports %4")
      .arg(t->downloadStatus())
      .arg(t->lastError().code)
      .arg(t->lastError().message, engine.recorder.of(t).join(','));
}

}  // namespace

// The same served bytes are reached by two routes at once, through a page and by the media's own
// address, so the naming of both can be compared in one folder.
TEST(Download, PageAndDirectAddressEndAsTheServedBytes) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("page-direct"));
  ASSERT_TRUE(engine.loaded);
  // A file of the user's own takes the name first: it stays as it is.
  ASSERT_TRUE(testsupport::writeFile(engine.downloads + "/clip240.mp4", "the user's own file"));

  // The page offers several versions of the clip, so the wanted quality has to be given here. The
  // direct address below names a single file and needs none.
  auto page = engine.dispatcher->addMediaDownloadTask(site.url("/watch/clip.html"),
                                                      {{"Contents", 2}, {"Quality", 240}});
  auto direct =
      engine.dispatcher->addMediaDownloadTask(site.url("/media/clip240.mp4"), {{"Contents", 2}});
  // The lines below call through both pointers, so the test has to stop here if either task was
  // refused.
  ASSERT_TRUE(page && direct);
  EXPECT_GT(page->downloadID(), 0);
  // The numbers follow each other because nothing else adds a task to this engine between the two
  // calls. The page was added first and has the lower one.
  EXPECT_EQ(direct->downloadID(), page->downloadID() + 1);
  EXPECT_EQ(engine.dispatcher->tasks(), QList<OVMediaDownloadTaskPtr>({page, direct}));
  // Read without waiting: both rows must be stored by the time addMediaDownloadTask returns. Their
  // removal, checked further down, gets up to five seconds instead.
  EXPECT_EQ(query(engine.library, "SELECT GUID FROM Downloading").size(), 2);

  ASSERT_TRUE(waitFinished(engine, {page, direct}))
      << describe(engine, page).toStdString() << " / " << describe(engine, direct).toStdString();
  // The whole sequence is compared, so an extra, missing or swapped milestone fails the test. For
  // the direct task just the last one is checked.
  EXPECT_EQ(milestones(engine.recorder, page),
            QStringList({"Added", "SniffingStarted", "SniffingCompleted", "DownloadStarted",
                         "Completed", "Finished", "DelegateFinished"}));
  EXPECT_EQ(milestones(engine.recorder, direct).last(), "DelegateFinished");

  // The page's title gives the name here, not the clip240 of the media's address.
  EXPECT_EQ(page->targetFileName(), engine.downloads + "/Test Clip.mp4");
  EXPECT_EQ(testsupport::readFile(page->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(page->mediaQuality(), 240u);
  // The quality asked for and the quality obtained are kept apart. They agree here because the
  // page has a 240 version; the joined streams in the next test ask for 720 and get 360.
  EXPECT_EQ(page->expectMediaQuality(), 240u);
  EXPECT_EQ(page->downloadStatus(), OVMediaDownloadTask::kStateFinished);
  EXPECT_EQ(page->mediaSize(), site.bytes("/media/clip240.mp4").size());
  EXPECT_EQ(page->downloadedSize(), page->mediaSize());

  // The direct address gives the name clip240.mp4, which is taken by the file written above, so
  // the number goes before the extension: clip240 (2).mp4.
  EXPECT_EQ(direct->targetFileName(), engine.downloads + "/clip240 (2).mp4");
  EXPECT_EQ(testsupport::readFile(direct->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(testsupport::readFile(engine.downloads + "/clip240.mp4"), "the user's own file");

  // Nothing else is left in the folder, and the tasks left the queue and the table.
  EXPECT_EQ(engine.files(), QStringList({"Test Clip.mp4", "clip240 (2).mp4", "clip240.mp4"}));
  // The dispatcher's list must be empty as soon as the tasks are finished, while the table is
  // polled because its rows may go a little later.
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return query(engine.library, "SELECT GUID FROM Downloading").isEmpty(); }, 5000));

  // The page's poster became the task's thumbnail beside the library.
  ASSERT_TRUE(testsupport::waitFor([&] { return !page->mediaThumbnail().isEmpty(); }, 5000));
  EXPECT_EQ(QFileInfo(page->mediaThumbnail()).absolutePath(), engine.root + "/Thumbnail");
  // Compared byte for byte with the test data, so the poster must be stored unchanged, neither
  // scaled nor encoded again.
  EXPECT_EQ(testsupport::readFile(page->mediaThumbnail()),
            testsupport::readFile(testsupport::testDataDir() + "/poster.jpg"));
  // And the site's icon, fetched once for both tasks of the site.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !page->mediaIcon().isEmpty() && !direct->mediaIcon().isEmpty(); }, 5000));
  EXPECT_EQ(QFileInfo(page->mediaIcon()).absolutePath(), engine.root + "/Favicon");
  // Both tasks must name the same stored file. Together with the single request counted below,
  // this shows that the second task used the icon already fetched.
  EXPECT_EQ(page->mediaIcon(), direct->mediaIcon());
  EXPECT_EQ(testsupport::readFile(page->mediaIcon()).left(4), QByteArray::fromHex("00000100"));
  EXPECT_EQ(site.server().requestsFor("/favicon.ico").size(), 1);
}

// Three tasks share one manifest address and differ in what they ask of it: picture with sound,
// sound as served, and sound converted to mp3.
TEST(Download, SeparateStreamsAreJoinedAndSoundIsTakenAlone) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("dash"));
  auto video = engine.dispatcher->addMediaDownloadTask(site.url("/dash/clip.mpd"),
                                                       {{"Contents", 2}, {"Quality", 720}});
  auto sound =
      engine.dispatcher->addMediaDownloadTask(site.url("/dash/clip.mpd"), {{"Contents", 4}});
  auto mp3 = engine.dispatcher->addMediaDownloadTask(site.url("/dash/clip.mpd"),
                                                     {{"Contents", 4}, {"Format", "mp3"}});
  ASSERT_TRUE(waitFinished(engine, {video, sound, mp3})) << describe(engine, video).toStdString();

  // The best picture at or below 720 lines, joined with the sound.
  EXPECT_EQ(video->targetFileName(), engine.downloads + "/clip.mp4");
  // 720 acts as an upper limit, not as an exact demand: the finished task reports the 360 it
  // really got.
  EXPECT_EQ(video->mediaQuality(), 360u);
  // The joined file exists nowhere on the site, so there are no served bytes to compare with. Its
  // streams are listed instead, and both must be there.
  EXPECT_EQ(streamsOf(video->targetFileName()), QStringList({"video:360", "audio"}));
  EXPECT_EQ(sound->targetFileName(), engine.downloads + "/clip.m4a");
  // Equal bytes show that the sound was taken as it is, without another encoding or container.
  EXPECT_EQ(testsupport::readFile(sound->targetFileName()), site.bytes("/dash/a.m4a"));
  EXPECT_EQ(mp3->targetFileName(), engine.downloads + "/clip.mp3");
  // The conversion makes new bytes, so the check is that the file holds one sound stream and no
  // picture.
  EXPECT_EQ(streamsOf(mp3->targetFileName()), QStringList({"audio"}));
  // All three names start from clip and differ in the extension alone, so none of them needs a
  // number. The separate picture and sound of the joined file must be gone.
  EXPECT_EQ(engine.files(), QStringList({"clip.m4a", "clip.mp3", "clip.mp4"}));
}

TEST(Download, SubtitleIsWrittenBesideTheMedia) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("subtitles"));
  auto fr = engine.dispatcher->addMediaDownloadTask(
      site.url("/watch/clip.html"), {{"Contents", 10}, {"Quality", 360}, {"SubtitleCode", "fr"}});
  ASSERT_TRUE(waitFinished(engine, {fr})) << describe(engine, fr).toStdString();
  // Tells whether the page had the wanted language. It is true for fr here and false for de below,
  // and the task finishes in both cases.
  EXPECT_TRUE(fr->matchSubtitle());
  EXPECT_EQ(fr->targetFileName(), engine.downloads + "/Test Clip.mp4");
  EXPECT_EQ(testsupport::readFile(fr->targetFileName()), site.bytes("/media/clip360.mp4"));
  // The subtitle's name is the media's name without its extension, then the language, then the
  // subtitle's own extension: Test Clip + .fr + .vtt.
  EXPECT_EQ(fr->mediaSubtitle(), engine.downloads + "/Test Clip.fr.vtt");
  EXPECT_TRUE(testsupport::readFile(fr->mediaSubtitle()).contains("Bonjour"));

  // Again: the media and its subtitle take the next free names together.
  auto again = engine.dispatcher->addMediaDownloadTask(
      site.url("/watch/clip.html"), {{"Contents", 10}, {"Quality", 360}, {"SubtitleCode", "en"}});
  // A language the page does not have: the media alone.
  auto none = engine.dispatcher->addMediaDownloadTask(site.url("/media/clip240.mp4"),
                                                      {{"Contents", 10}, {"SubtitleCode", "de"}});
  ASSERT_TRUE(waitFinished(engine, {again, none})) << describe(engine, again).toStdString();
  // Test Clip.mp4 is taken, so the media becomes Test Clip (2).mp4. The subtitle takes the same
  // number although Test Clip.en.vtt was still free, which keeps the pair recognisable by name.
  EXPECT_EQ(again->targetFileName(), engine.downloads + "/Test Clip (2).mp4");
  EXPECT_EQ(again->mediaSubtitle(), engine.downloads + "/Test Clip (2).en.vtt");
  EXPECT_TRUE(testsupport::readFile(again->mediaSubtitle()).contains("Hello"));
  // A missing language is no error: the task still reaches the finished list, with no match and an
  // empty subtitle path.
  EXPECT_FALSE(none->matchSubtitle());
  EXPECT_TRUE(none->mediaSubtitle().isEmpty());
  // The comparison depends on order. A space sorts before a dot, so the numbered copy stands
  // before the first file.
  EXPECT_EQ(engine.files(), QStringList({"Test Clip (2).en.vtt", "Test Clip (2).mp4",
                                         "Test Clip.fr.vtt", "Test Clip.mp4", "clip240.mp4"}));
}

TEST(Download, APagesSubtitleLanguageAndExtensionCannotLeaveTheDownloadFolder) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  testsupport::MediaResource vtt;
  vtt.body = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
  vtt.contentType = "text/vtt";
  // The addresses end in .desktop and .sh while the content type says text/vtt, so the extension
  // of the stored file shows which of them was followed.
  site.server().addResource("/sub/evil.desktop", vtt);
  site.server().addResource("/sub/evil.sh", vtt);
  // The language comes from srclang, or from the label when srclang is missing;
  // the extension from the subtitle's address.
  struct Case {
    const char* track;
  } cases[] = {
      {R"(<track kind="subtitles" src="/sub/evil.desktop" srclang="en-x/../../x">)"},
      {R"(<track kind="subtitles" src="/sub/evil.sh" label="en-y/../../y">)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    ++n;
    const QString name = QStringLiteral("hostile%1").arg(n);
    // Each case has an engine and a folder of its own. In a shared folder the second Hostile.mp4
    // would be taken and get a number, and the name check below would fail.
    Engine engine(name);
    // A folder of the user's in the download folder whose name the page's
    // title and language code lead into.
    ASSERT_TRUE(QDir().mkpath(engine.downloads + "/Hostile.en-x"));
    // Joined unchanged, title and language give Hostile.en-y/../../y. With this folder present,
    // that path steps into it, then up twice, and ends as y beside the download folder; without
    // the folder it would not resolve on Unix.
    ASSERT_TRUE(QDir().mkpath(engine.downloads + "/Hostile.en-y"));
    testsupport::MediaResource page;
    page.contentType = "text/html; charset=utf-8";
    page.body = QByteArray("<html><head><title>Hostile</title></head><body>\n"
                           "<video controls><source src=\"/media/clip240.mp4\" type=\"video/mp4\">\n") +
                c.track + "\n</video></body></html>\n";
    const QByteArray path = "/watch/" + name.toUtf8() + ".html";
    // The page must be on the server before the task is added, because the engine may ask for it
    // straight away.
    site.server().addResource(path, page);
    auto task = engine.dispatcher->addMediaDownloadTask(
        site.url(QString::fromUtf8(path)), {{"Contents", 10}, {"SubtitleCode", "en"}});
    ASSERT_TRUE(waitFinished(engine, {task})) << describe(engine, task).toStdString();
    // The task asked for en and the page says en-x or en-y with more behind it, so a longer code
    // that begins with the wanted language must count as a match.
    EXPECT_TRUE(task->matchSubtitle());
    EXPECT_EQ(task->targetFileName(), engine.downloads + "/Hostile.mp4");
    // The subtitle is in the download folder itself, under a plain name.
    ASSERT_FALSE(task->mediaSubtitle().isEmpty());
    EXPECT_EQ(QFileInfo(task->mediaSubtitle()).absolutePath(), engine.downloads);
    EXPECT_TRUE(testsupport::readFile(task->mediaSubtitle()).contains("Hello"));
    EXPECT_FALSE(QFileInfo(task->mediaSubtitle()).fileName().contains(".."));
    EXPECT_TRUE(task->mediaSubtitle().endsWith(".vtt")) << task->mediaSubtitle().toStdString();
    // Nothing written anywhere else: outside the folder, or inside the user's folders.
    QStringList elsewhere;
    QDirIterator it(engine.root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      const QString dir = QFileInfo(f).absolutePath();
      // The direct parent is compared, so a file inside Hostile.en-x still counts as elsewhere.
      // The library is matched by prefix because SQLite can keep companions such as Library.db-wal
      // or Library.db-journal beside it.
      if (dir == engine.downloads || dir == engine.root + "/Thumbnail" ||
          dir == engine.root + "/Favicon" || QFileInfo(f).fileName().startsWith("Library.db"))
        continue;
      elsewhere << f;
    }
    EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.join(',').toStdString();
  }
}

TEST(Download, PlaylistPageBecomesTasksWithTheirIndex) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("playlist"));
  EXPECT_EQ(engine.dispatcher->userSelectedContentOfURL(site.url("/watch/list.html")), 2);
  // This first task stands for the whole list. Its analysis adds one task per entry, and then it
  // leaves the queue itself without being downloaded.
  auto head =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/list.html"), {{"Contents", 16}});
  ASSERT_TRUE(head);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return engine.recorder.addedInPlaylist.size() == 3; }, 30000))
      << describe(engine, head).toStdString();
  const auto entries = engine.recorder.addedInPlaylist;
  ASSERT_TRUE(testsupport::waitFor([&] { return engine.recorder.removed.contains(head); }, 5000));
  EXPECT_FALSE(engine.dispatcher->tasks().contains(head));
  for (int i = 0; i < 3; ++i) {
    // Positions count from 1. The shared identifier is what ties the entries of one list together.
    EXPECT_EQ(entries[i]->indexInPlaylist(), i + 1);
    EXPECT_EQ(entries[i]->playlistName(), "Test List");
    EXPECT_EQ(entries[i]->playlistUUID(), entries[0]->playlistUUID());
    EXPECT_EQ(entries[i]->downloadContent(), OVMediaDownloadTask::kContentVideo);
  }
  // The loop compared the other identifiers with this one, so a single check for emptiness covers
  // all three.
  EXPECT_FALSE(entries[0]->playlistUUID().isEmpty());
  ASSERT_TRUE(waitFinished(engine, entries)) << describe(engine, entries[2]).toStdString();
  EXPECT_EQ(testsupport::readFile(entries[0]->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(testsupport::readFile(entries[1]->targetFileName()), site.bytes("/media/clip360.mp4"));
  EXPECT_EQ(testsupport::readFile(entries[2]->targetFileName()), site.bytes("/dash/v240.mp4"));
  EXPECT_EQ(entries[1]->mediaQuality(), 360u);
  // The entries are named after the list and numbered from (1), unlike a taken name, where the
  // first number is (2).
  EXPECT_EQ(engine.files(),
            QStringList({"Test List (1).mp4", "Test List (2).mp4", "Test List (3).mp4"}));

  // The caller's own list of entries.
  const auto given = engine.dispatcher->addMediaDownloadTasks(
      {QVariantMap{
           {"PageUrl", site.url("/media/clip360.mp4")}, {"Title", "First"}, {"Duration", 2}},
       QVariantMap{{"PageUrl", "file:///etc/passwd"}},
       QVariantMap{{"PageUrl", site.url("/media/clip240.mp4")}, {"Title", "Second"}}},
      site.url("/watch/list.html"), {{"Contents", 2}, {"PlaylistTitle", "Mine"}});
  // Three entries went in and two tasks came out: the one with the file: address is dropped, and
  // the rest of the list goes on without it.
  ASSERT_EQ(given.size(), 2);
  EXPECT_EQ(given[0]->indexInPlaylist(), 1);
  // The index is the place in the caller's list, not among the accepted entries, so the dropped
  // second entry leaves a gap: 1, 3.
  EXPECT_EQ(given[1]->indexInPlaylist(), 3);
  EXPECT_EQ(given[0]->playlistName(), "Mine");
  EXPECT_EQ(given[0]->playlistUUID(), given[1]->playlistUUID());
  // Both lists were given the same page address, yet each call makes an identifier of its own.
  EXPECT_NE(given[0]->playlistUUID(), entries[0]->playlistUUID());
  ASSERT_TRUE(waitFinished(engine, given)) << describe(engine, given[0]).toStdString();
}

TEST(Download, OtherProtocolsAreFetchedByYtDlp) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("hls"));
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/hls/clip.m3u8"), {{"Contents", 2}});
  ASSERT_TRUE(waitFinished(engine, {task})) << describe(engine, task).toStdString();
  EXPECT_EQ(task->targetFileName(), engine.downloads + "/clip.mp4");
  // The segments end up in one mp4 that the site does not serve as such, so its streams are
  // checked instead of its bytes.
  EXPECT_EQ(streamsOf(task->targetFileName()), QStringList({"video:240", "audio"}));
  EXPECT_EQ(engine.files(), QStringList({"clip.mp4"}));
  // The request for a segment shows that the media came from the playlist's pieces.
  EXPECT_FALSE(site.server().requestsFor("/hls/seg0.ts").isEmpty());
}

TEST(Download, AnAnalysedTaskStartsWithTheChosenQuality) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("options"));
  // A second recorder plays the part of a window that watches the analysis, apart from the
  // engine's own recorder.
  Recorder window;
  auto task =
      engine.dispatcher->addMediaSnifferTask(site.url("/watch/clip.html"), "chrome", {&window});
  window.seen << task;
  ASSERT_TRUE(testsupport::waitFor([&] { return window.heard(task, "SniffingCompleted"); }, 30000));
  ASSERT_EQ(task->sniffingResult()->candidateMedias().size(), 2);
  // An analysed task is not in the download queue yet; snifferTaskStartDownload puts the same task
  // object there.
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  // Must come before the download starts, or later reports would reach the window and the last
  // check of this test would fail. The recorder is also a local declared after the engine, so it
  // is destroyed first.
  task->removeObserver(&window);
  engine.dispatcher->snifferTaskStartDownload(
      task, {{"Contents", 2}, {"Quality", 360}, {"Format", "mp4"}});
  EXPECT_EQ(engine.dispatcher->tasks(), QList<OVMediaDownloadTaskPtr>({task}));
  ASSERT_TRUE(waitFinished(engine, {task})) << describe(engine, task).toStdString();
  EXPECT_EQ(engine.recorder.added, QList<OVMediaDownloadTaskPtr>({task}));
  // Downloaded from the analysis made for the window: no second one.
  EXPECT_FALSE(engine.recorder.heard(task, "SniffingStarted"));
  EXPECT_EQ(task->browser(), "chrome");
  EXPECT_EQ(task->expectMediaQuality(), 360u);
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/clip360.mp4"));
  EXPECT_TRUE(window.of(task).endsWith("SniffingCompleted"));
}

TEST(Download, APlaylistTheDelegateDeclinesIsItsFirstMedia) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("declined"));
  // Has to be set before the task is added: the content is read right after the call, without any
  // waiting, so the answer is needed during it.
  engine.recorder.allowPlaylists = false;
  auto task =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/list.html"), {{"Contents", 16}});
  ASSERT_TRUE(task);
  // The request was for 16, as in the playlist test, but the task already carries the plain video
  // content when the call returns.
  EXPECT_EQ(task->downloadContent(), OVMediaDownloadTask::kContentVideo);
  ASSERT_TRUE(waitFinished(engine, {task})) << describe(engine, task).toStdString();
  EXPECT_TRUE(engine.recorder.addedInPlaylist.isEmpty());
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/clip240.mp4"));
}

TEST(Download, CookiesReachThePageAndItsMedia) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // A members-only page and clip: without the session cookie, 403.
  const QByteArray clip = site.bytes("/media/clip240.mp4");
  // Serves both the page and its clip, and each of them demands the cookie. Sending it with the
  // page alone would therefore not be enough to finish the download.
  site.server().setFallback([&](const testsupport::MediaRequest& r)
                                -> std::optional<testsupport::MediaResource> {
    testsupport::MediaResource res;
    // Tested before the path, so a request without the cookie gets 403 whatever it asks for here,
    // and the empty answer at the end is reached just by requests that carry it.
    if (!r.headers.value("cookie").contains("session=s3cret")) {
      res.status = 403;
      res.body = "members only";
      return res;
    }
    // A prefix is compared because the second task adds ?again to the address.
    if (r.path.startsWith("/members/page.html")) {
      res.contentType = "text/html";
      res.body =
          "<html><head><title>Members</title></head><body><video><source src=\"/members/clip.mp4\" "
          "type=\"video/mp4\" res=\"240\"></video></body></html>";
      return res;
    }
    if (r.path.startsWith("/members/clip.mp4")) {
      res.body = clip;
      res.contentType = "video/mp4";
      return res;
    }
    return std::nullopt;
  });
  Engine engine(QStringLiteral("cookies"));
  auto without =
      engine.dispatcher->addMediaDownloadTask(site.url("/members/page.html"), {{"Contents", 2}});
  auto with = engine.dispatcher->addMediaDownloadTask(
      site.url("/members/page.html?again"),
      {{"Contents", 2}, {"Cookies", "session=s3cret; theme=dark"}});
  // Just the task with the cookie is awaited here. The other one does not finish, so waiting for
  // both would use up the whole time limit.
  ASSERT_TRUE(waitFinished(engine, {with})) << describe(engine, with).toStdString();
  EXPECT_EQ(testsupport::readFile(with->targetFileName()), clip);
  // The page itself is refused, so the failure belongs to the analysis and no media is reached.
  // The 403 must show up as the HTTP error code.
  ASSERT_TRUE(engine.waitState(without, OVMediaDownloadTask::kStateAnalysisFailed));
  EXPECT_EQ(without->lastError().code, OVDownloadError::kErrHttp)
      << without->lastError().message.toStdString();
}

TEST(Download, TheSitesCookiesGoToItsOwnHostOnly) {
  if (!testsupport::localhostResolves()) GTEST_SKIP() << "the name localhost does not resolve here (no /etc/hosts)";
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // Another host (a name of its own for this machine) with a picture and a subtitle.
  testsupport::MediaHttpServer elsewhere;
  testsupport::MediaResource jpg, vtt;
  jpg.body = testsupport::readFile(testsupport::testDataDir() + "/poster.jpg");
  jpg.contentType = "image/jpeg";
  vtt.body = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
  vtt.contentType = "text/vtt";
  elsewhere.addResource("/poster.jpg", jpg);
  elsewhere.addResource("/sub/en.vtt", vtt);
  // Cookies are not kept apart by port, so a second server under the same host name would prove
  // nothing. The different name is what makes it another host.
  const QString other = QStringLiteral("http://localhost:%1").arg(elsewhere.port());
  struct Case {
    // Each case moves one of the two to the other host and leaves the other on the page's own, so
    // both kinds of fetch are tried on both sides.
    QString poster, subtitle;
  } cases[] = {
      {other + "/poster.jpg", "/sub/en.vtt"},
      {"/poster.jpg", other + "/sub/en.vtt"},
  };
  Engine engine(QStringLiteral("cookie-hosts"));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    ++n;
    // Engine and servers serve both cases. Without emptying the logs, requests of the first case
    // would satisfy the checks of the second.
    site.server().clearLog();
    elsewhere.clearLog();
    testsupport::MediaResource page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<html><head><title>Session " + QByteArray::number(n) +
                "</title></head><body>\n<video controls poster=\"" + c.poster.toUtf8() +
                "\"><source src=\"/media/clip240.mp4\" type=\"video/mp4\">\n"
                "<track kind=\"subtitles\" src=\"" +
                c.subtitle.toUtf8() + "\" srclang=\"en\">\n</video></body></html>\n";
    const QByteArray path = "/watch/session" + QByteArray::number(n) + ".html";
    site.server().addResource(path, page);
    auto task = engine.dispatcher->addMediaDownloadTask(
        site.url(QString::fromUtf8(path)),
        {{"Contents", 10}, {"SubtitleCode", "en"}, {"Cookies", "session=s3cret; theme=dark"}});
    ASSERT_TRUE(waitFinished(engine, {task})) << describe(engine, task).toStdString();
    // The picture may arrive after the task is finished. The logs are read below, so its request
    // has to be made by then.
    ASSERT_TRUE(testsupport::waitFor([&] { return !task->mediaThumbnail().isEmpty(); }, 10000));
    EXPECT_TRUE(testsupport::readFile(task->mediaSubtitle()).contains("Hello"));

    // The page's own host had the cookie with each of its requests ...
    QList<testsupport::MediaRequest> own = site.server().requestsFor("/media/clip240.mp4");
    // Picks whichever of the two stayed on the page's host. In the first case the poster begins
    // with http, so the subtitle's requests are added; in the second the poster's are.
    own += site.server().requestsFor(c.poster.startsWith('/') ? "/poster.jpg" : "/sub/en.vtt");
    ASSERT_GE(own.size(), 2);
    for (const auto& r : own)
      EXPECT_TRUE(r.headers.value("cookie").contains("session=s3cret")) << r.path.toStdString();
    // ... the other host none.
    const QList<testsupport::MediaRequest> foreign = elsewhere.requests();
    // An empty log would let the loop below pass without checking anything, so the other host must
    // have been asked at least once.
    ASSERT_FALSE(foreign.isEmpty());
    // The header as a whole must be absent, not just the session value, so the harmless theme
    // cookie may not go there either.
    for (const auto& r : foreign)
      EXPECT_FALSE(r.headers.contains("cookie"))
          << r.path.toStdString() << ": " << r.headers.value("cookie").toStdString();
  }
}
