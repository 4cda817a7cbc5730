// Analysis of pages by yt-dlp through the engine: what the options window
// gets for a page with a <video>, a direct media address and a DASH manifest.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "EngineTestSupport.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::VideoSite;

namespace {

OVMediaSniffingResultPtr analyse(Engine& engine, const QString& url, Recorder& window,
                                 OVMediaDownloadTaskPtr* taskOut = nullptr) {
  auto task = engine.dispatcher->addMediaSnifferTask(url, "firefox", {&window});
  if (!task) return nullptr;
  window.seen << task;
  if (taskOut) *taskOut = task;
  if (!testsupport::waitFor(
          [&] {
            return window.heard(task, "SniffingCompleted") || window.heard(task, "SniffingFailed");
          },
          60000))
    return nullptr;
  return task->sniffingResult();
}

QList<unsigned> qualities(const OVMediaSniffingResultPtr& r) {
  QList<unsigned> out;
  for (const auto& c : r->candidateMedias()) out << c->mediaQuality();
  return out;
}

}  // namespace

TEST(Analysis, PageWithVideoGivesTitleQualitiesSizesAndSubtitles) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("analysis-page"), false);
  Recorder window;
  OVMediaDownloadTaskPtr task;
  const auto r = analyse(engine, site.url("/watch/clip.html"), window, &task);
  ASSERT_TRUE(r) << window.of(task).join(',').toStdString();
  EXPECT_EQ(window.of(task).first(), "SniffingStarted");
  EXPECT_EQ(window.of(task).last(), "SniffingCompleted");
  EXPECT_EQ(task->downloadStatus(), OVMediaDownloadTask::kStateWaiting);
  EXPECT_EQ(task->browser(), "firefox");
  EXPECT_EQ(r->mediaTitle(), "Test Clip");
  EXPECT_EQ(task->mediaTitle(), "Test Clip");
  EXPECT_EQ(r->duration(), 2);
  EXPECT_TRUE(r->thumbnailURL().endsWith("/poster.jpg")) << r->thumbnailURL().toStdString();
  EXPECT_EQ(r->candidateSubtitles(), QStringList({"en", "fr"}));
  ASSERT_EQ(qualities(r), QList<unsigned>({360, 240}));
  EXPECT_EQ(r->candidateMedias()[0]->fileSize(), site.bytes("/media/clip360.mp4").size());
  EXPECT_EQ(r->candidateMedias()[1]->fileSize(), site.bytes("/media/clip240.mp4").size());
  EXPECT_EQ(r->candidateMedias()[0]->mediaFormat(), 0x6d703420u);  // 'mp4 '
  // An analysis only is not a task of the queue.
  EXPECT_TRUE(engine.dispatcher->tasks().isEmpty());
  // The result survives the options window's cache.
  const auto back = OVMediaSniffingResult::unarchive(r->archivedData());
  ASSERT_TRUE(back);
  EXPECT_EQ(qualities(back), qualities(r));
}

TEST(Analysis, DirectAddressAndSeparateStreams) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  Engine engine(QStringLiteral("analysis-direct"), false);
  Recorder window;
  // A media address: one candidate, its quality and size read from the stream.
  const auto direct = analyse(engine, site.url("/media/clip240.mp4"), window);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->mediaTitle(), "clip240");
  EXPECT_EQ(direct->duration(), 2);
  ASSERT_EQ(qualities(direct), QList<unsigned>({240}));
  EXPECT_EQ(direct->candidateMedias()[0]->fileSize(), site.bytes("/media/clip240.mp4").size());
  EXPECT_TRUE(direct->candidateSubtitles().isEmpty());

  // DASH: each picture quality joined with the sound, and the sound alone.
  const auto dash = analyse(engine, site.url("/dash/clip.mpd"), window);
  ASSERT_TRUE(dash);
  ASSERT_EQ(qualities(dash), QList<unsigned>({360, 240, 0}));
  EXPECT_EQ(dash->candidateMedias()[0]->formatID(), "v360+a1");
  EXPECT_EQ(dash->candidateMedias()[1]->formatID(), "v240+a1");
  EXPECT_EQ(dash->candidateMedias()[2]->formatID(), "a1");
  EXPECT_EQ(dash->candidateMedias()[0]->fileSize(),
            site.bytes("/dash/v360.mp4").size() + site.bytes("/dash/a.m4a").size());
  EXPECT_EQ(dash->candidateMedias()[2]->mediaFormat(), 0x6d346120u);  // 'm4a '

  // A page that is not there fails with the server's answer.
  Recorder missing;
  OVMediaDownloadTaskPtr task;
  EXPECT_FALSE(analyse(engine, site.url("/watch/none.html"), missing, &task));
  ASSERT_TRUE(missing.heard(task, "SniffingFailed"));
  EXPECT_EQ(task->downloadStatus(), OVMediaDownloadTask::kStateAnalysisFailed);
  EXPECT_EQ(task->lastError().code, OVDownloadError::kErrHttp)
      << task->lastError().message.toStdString();
  EXPECT_TRUE(task->lastError().message.contains("404")) << task->lastError().message.toStdString();
}
