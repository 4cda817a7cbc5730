// Downloads from start to finish: the finished file is the served bytes
// under a claimed name, the reports come in order, the task leaves the
// library's Downloading table.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::VideoSite;

namespace {

bool waitFinished(Engine& engine, const QList<OVMediaDownloadTaskPtr>& tasks, int ms = 60000) {
  return testsupport::waitFor(
      [&] {
        for (const auto& t : tasks)
          if (!engine.recorder.finished.contains(t)) return false;
        return true;
      },
      ms);
}

QString describe(Engine& engine, const OVMediaDownloadTaskPtr& t) {
  return QStringLiteral("state %1, error %2 %3, reports %4")
      .arg(t->downloadStatus())
      .arg(t->lastError().code)
      .arg(t->lastError().message, engine.recorder.of(t).join(','));
}

}  // namespace

TEST(Download, PageAndDirectAddressEndAsTheServedBytes) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("page-direct"));
  ASSERT_TRUE(engine.loaded);
  // A file of the user's own takes the name first: it stays as it is.
  ASSERT_TRUE(testsupport::writeFile(engine.downloads + "/clip240.mp4", "the user's own file"));

  auto page = engine.dispatcher->addMediaDownloadTask(site.url("/watch/clip.html"),
                                                      {{"Contents", 2}, {"Quality", 240}});
  auto direct =
      engine.dispatcher->addMediaDownloadTask(site.url("/media/clip240.mp4"), {{"Contents", 2}});
  ASSERT_TRUE(page && direct);
  EXPECT_GT(page->downloadID(), 0);
  EXPECT_EQ(direct->downloadID(), page->downloadID() + 1);
  EXPECT_EQ(engine.dispatcher->tasks(), QList<OVMediaDownloadTaskPtr>({page, direct}));
  EXPECT_EQ(query(engine.library, "SELECT GUID FROM Downloading").size(), 2);

  ASSERT_TRUE(waitFinished(engine, {page, direct}))
      << describe(engine, page).toStdString() << " / " << describe(engine, direct).toStdString();
  EXPECT_EQ(milestones(engine.recorder, page),
            QStringList({"Added", "SniffingStarted", "SniffingCompleted", "DownloadStarted",
                         "Completed", "Finished", "DelegateFinished"}));
  EXPECT_EQ(milestones(engine.recorder, direct).last(), "DelegateFinished");

  EXPECT_EQ(page->targetFileName(), engine.downloads + "/Test Clip.mp4");
  EXPECT_EQ(testsupport::readFile(page->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(page->mediaQuality(), 240u);
  EXPECT_EQ(page->expectMediaQuality(), 240u);
  EXPECT_EQ(page->downloadStatus(), OVMediaDownloadTask::kStateFinished);
  EXPECT_EQ(page->mediaSize(), site.bytes("/media/clip240.mp4").size());
  EXPECT_EQ(page->downloadedSize(), page->mediaSize());

  EXPECT_EQ(direct->targetFileName(), engine.downloads + "/clip240 (2).mp4");
  EXPECT_EQ(testsupport::readFile(direct->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(testsupport::readFile(engine.downloads + "/clip240.mp4"), "the user's own file");

  // Nothing else is left in the folder, and the tasks left the queue and the table.
  EXPECT_EQ(engine.files(), QStringList({"Test Clip.mp4", "clip240 (2).mp4", "clip240.mp4"}));
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return query(engine.library, "SELECT GUID FROM Downloading").isEmpty(); }, 5000));

  // The page's poster became the task's thumbnail beside the library.
  ASSERT_TRUE(testsupport::waitFor([&] { return !page->mediaThumbnail().isEmpty(); }, 5000));
  EXPECT_EQ(QFileInfo(page->mediaThumbnail()).absolutePath(), engine.root + "/Thumbnail");
  EXPECT_EQ(testsupport::readFile(page->mediaThumbnail()),
            testsupport::readFile(testsupport::testDataDir() + "/poster.jpg"));
}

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
  EXPECT_EQ(video->mediaQuality(), 360u);
  EXPECT_EQ(streamsOf(video->targetFileName()), QStringList({"video:360", "audio"}));
  EXPECT_EQ(sound->targetFileName(), engine.downloads + "/clip.m4a");
  EXPECT_EQ(testsupport::readFile(sound->targetFileName()), site.bytes("/dash/a.m4a"));
  EXPECT_EQ(mp3->targetFileName(), engine.downloads + "/clip.mp3");
  EXPECT_EQ(streamsOf(mp3->targetFileName()), QStringList({"audio"}));
  EXPECT_EQ(engine.files(), QStringList({"clip.m4a", "clip.mp3", "clip.mp4"}));
}

TEST(Download, SubtitleIsWrittenBesideTheMedia) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("subtitles"));
  auto fr = engine.dispatcher->addMediaDownloadTask(
      site.url("/watch/clip.html"), {{"Contents", 10}, {"Quality", 360}, {"SubtitleCode", "fr"}});
  ASSERT_TRUE(waitFinished(engine, {fr})) << describe(engine, fr).toStdString();
  EXPECT_TRUE(fr->matchSubtitle());
  EXPECT_EQ(fr->targetFileName(), engine.downloads + "/Test Clip.mp4");
  EXPECT_EQ(testsupport::readFile(fr->targetFileName()), site.bytes("/media/clip360.mp4"));
  EXPECT_EQ(fr->mediaSubtitle(), engine.downloads + "/Test Clip.fr.vtt");
  EXPECT_TRUE(testsupport::readFile(fr->mediaSubtitle()).contains("Bonjour"));

  // Again: the media and its subtitle take the next free names together.
  auto again = engine.dispatcher->addMediaDownloadTask(
      site.url("/watch/clip.html"), {{"Contents", 10}, {"Quality", 360}, {"SubtitleCode", "en"}});
  // A language the page does not have: the media alone.
  auto none = engine.dispatcher->addMediaDownloadTask(site.url("/media/clip240.mp4"),
                                                      {{"Contents", 10}, {"SubtitleCode", "de"}});
  ASSERT_TRUE(waitFinished(engine, {again, none})) << describe(engine, again).toStdString();
  EXPECT_EQ(again->targetFileName(), engine.downloads + "/Test Clip (2).mp4");
  EXPECT_EQ(again->mediaSubtitle(), engine.downloads + "/Test Clip (2).en.vtt");
  EXPECT_TRUE(testsupport::readFile(again->mediaSubtitle()).contains("Hello"));
  EXPECT_FALSE(none->matchSubtitle());
  EXPECT_TRUE(none->mediaSubtitle().isEmpty());
  EXPECT_EQ(engine.files(), QStringList({"Test Clip (2).en.vtt", "Test Clip (2).mp4",
                                         "Test Clip.fr.vtt", "Test Clip.mp4", "clip240.mp4"}));
}

TEST(Download, PlaylistPageBecomesTasksWithTheirIndex) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("playlist"));
  EXPECT_EQ(engine.dispatcher->userSelectedContentOfURL(site.url("/watch/list.html")), 2);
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
    EXPECT_EQ(entries[i]->indexInPlaylist(), i + 1);
    EXPECT_EQ(entries[i]->playlistName(), "Test List");
    EXPECT_EQ(entries[i]->playlistUUID(), entries[0]->playlistUUID());
    EXPECT_EQ(entries[i]->downloadContent(), OVMediaDownloadTask::kContentVideo);
  }
  EXPECT_FALSE(entries[0]->playlistUUID().isEmpty());
  ASSERT_TRUE(waitFinished(engine, entries)) << describe(engine, entries[2]).toStdString();
  EXPECT_EQ(testsupport::readFile(entries[0]->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(testsupport::readFile(entries[1]->targetFileName()), site.bytes("/media/clip360.mp4"));
  EXPECT_EQ(testsupport::readFile(entries[2]->targetFileName()), site.bytes("/dash/v240.mp4"));
  EXPECT_EQ(entries[1]->mediaQuality(), 360u);
  EXPECT_EQ(engine.files(),
            QStringList({"Test List (1).mp4", "Test List (2).mp4", "Test List (3).mp4"}));

  // The caller's own list of entries.
  const auto given = engine.dispatcher->addMediaDownloadTasks(
      {QVariantMap{
           {"PageUrl", site.url("/media/clip360.mp4")}, {"Title", "First"}, {"Duration", 2}},
       QVariantMap{{"PageUrl", "file:///etc/passwd"}},
       QVariantMap{{"PageUrl", site.url("/media/clip240.mp4")}, {"Title", "Second"}}},
      site.url("/watch/list.html"), {{"Contents", 2}, {"PlaylistTitle", "Mine"}});
  ASSERT_EQ(given.size(), 2);
  EXPECT_EQ(given[0]->indexInPlaylist(), 1);
  EXPECT_EQ(given[1]->indexInPlaylist(), 3);
  EXPECT_EQ(given[0]->playlistName(), "Mine");
  EXPECT_EQ(given[0]->playlistUUID(), given[1]->playlistUUID());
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
  EXPECT_EQ(streamsOf(task->targetFileName()), QStringList({"video:240", "audio"}));
  EXPECT_EQ(engine.files(), QStringList({"clip.mp4"}));
  EXPECT_FALSE(site.server().requestsFor("/hls/seg0.ts").isEmpty());
}
