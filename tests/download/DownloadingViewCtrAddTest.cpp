// Add requests: the content mask the queue settles for each kind of address
// and setting, the options window (a stand-in registered through its
// factory), refused addresses, and the caption language reaching the engine.

#include <QFile>
#include <QFileInfo>

#include "Bundle.h"
#include "DownloadingViewCtrFixture.h"
#include "IM_Logger.h"
#include "MediaOptionsWindow.h"
#include "VideoSite.h"

using namespace queuetest;

namespace {

// What the stand-in options window answers.
struct OptionsScript {
  int answer = 1;
  int resolution = 0;
  QString format{};
  QString subtitle{};
  bool analyse = false;  // answers an analysed task of its own
};

// The options window as a later part of the application will show it: here
// it answers what the test tells it to.
class ScriptedOptionsWindow : public MediaOptionsWindow {
 public:
  static inline OptionsScript script;
  static inline QStringList shown;  // "url|browser"

  explicit ScriptedOptionsWindow(OVMediaDownloadTaskDispatcherPtr dispatcher)
      : dispatcher_(std::move(dispatcher)) {}
  int runModal(const QString& url, const QString& browser) override {
    shown << url + "|" + browser;
    if (script.analyse) task_ = dispatcher_->addMediaSnifferTask(url, browser, {});
    return script.answer;
  }
  int resolution() const override { return script.resolution; }
  QString format() const override { return script.format; }
  QString subtitleCode() const override { return script.subtitle; }
  OVMediaDownloadTaskPtr curTask() const override { return task_; }

 private:
  OVMediaDownloadTaskDispatcherPtr dispatcher_;
  OVMediaDownloadTaskPtr task_;
};

class QueueAddTest : public QueueFixture {
 protected:
  void TearDown() override {
    MediaOptionsWindow::registerFactory(nullptr);
    QueueFixture::TearDown();
  }
  // Adds, waits for the queue's row, and takes the task out again.
  int contentsOfAdd(const QString& url, const QVariantMap& params, bool showOptions) {
    const int before = queue->tasksCount();
    const OVMediaDownloadTaskPtr task = queue->addMediaDownloadTask(url, params, showOptions);
    if (!task) return -1;
    EXPECT_TRUE(testsupport::waitFor([&] { return queue->nodeOfTask(task) != nullptr; }));
    const int contents = task->downloadContent();
    engine()->removeTasks({task});
    EXPECT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == before; }));
    return contents;
  }
};

TEST_F(QueueAddTest, ContentMasksOfAddRequests) {
  makeQueue();
  oneTaskAtATime();
  const QString audio = platform::LocalizedString("Audio");
  struct Case {
    const char* name;
    QString url;
    QVariantMap params;
    bool showOptions;
    QVariantMap defaults;
    int contents;
  };
  const QString single = hangingPage("watch");
  const QString playlist = hangingPage("playlist/list");
  const QString youtube = hangingPage("youtube.com/watch");
  const QString shortLink = hangingPage("youtu.be/abc");
  const QVariantMap autoVideoCaptions{{"YouTubeAutoDownloadMode", true},
                                      {"DesiredDownloadFormat", "Video"},
                                      {"AutoDownloadYouTubeCaptions", true}};
  const Case cases[] = {
      // A playlist keeps the caller's content and is marked as one (the
      // engine adds video when neither video nor sound is asked for).
      {"playlist", playlist, {}, false, {}, 16 | 2},
      {"playlist of sound", playlist, {{"Contents", 4}}, true, {}, 16 | 4},
      {"single page", single, {}, false, {}, 2},
      {"single page, caller's sound", single, {{"Contents", 4}}, true, {}, 4},
      // The URL scheme never shows the options window, on YouTube too.
      {"youtube from the scheme", youtube, {}, false, autoVideoCaptions, 2},
      {"youtube, automatic, sound",
       youtube,
       {},
       true,
       {{"YouTubeAutoDownloadMode", true}, {"DesiredDownloadFormat", audio}},
       4},
      {"youtube, automatic, video with captions", youtube, {}, true, autoVideoCaptions, 10},
      {"short link, automatic, video without captions",
       shortLink,
       {},
       true,
       {{"YouTubeAutoDownloadMode", true}, {"AutoDownloadYouTubeCaptions", false}},
       2},
      {"youtube, automatic, the caller's sound wins",
       youtube,
       {{"Contents", 4}},
       true,
       autoVideoCaptions,
       4},
      {"youtube, download then convert: captions whatever the format",
       youtube,
       {},
       true,
       {{"values.DownAndConvertOneMode", true},
        {"DesiredDownloadFormat", audio},
        {"AutoDownloadYouTubeCaptions", true}},
       10},
      // No options window yet: the remembered choice.
      {"youtube, no options window",
       youtube,
       {},
       true,
       {{"DesiredDownloadFormat", audio}, {"AutoDownloadYouTubeCaptions", true}},
       4},
  };
  auto& d = platform::UserDefaults::standard();
  for (const Case& c : cases) {
    for (const char* key : {"YouTubeAutoDownloadMode", "values.DownAndConvertOneMode",
                            "DesiredDownloadFormat", "AutoDownloadYouTubeCaptions"})
      d.removeObjectForKey(QString::fromLatin1(key));
    for (auto it = c.defaults.cbegin(); it != c.defaults.cend(); ++it)
      d.setObject(it.value(), it.key());
    EXPECT_EQ(contentsOfAdd(c.url, c.params, c.showOptions), c.contents) << c.name;
  }
}

TEST_F(QueueAddTest, RefusedAddressesAddNothing) {
  DownloadingViewCtr& q = makeQueue();
  for (const char* url : {"ftp://127.0.0.1/movie.mp4", "file:///etc/passwd", "javascript:alert(1)",
                          "not an address", ""})
    EXPECT_FALSE(q.addMediaDownloadTask(QString::fromLatin1(url), {}, true)) << url;
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(q.tasksCount(), 0);
  EXPECT_TRUE(engine()->tasks().isEmpty());
}

TEST_F(QueueAddTest, TheOptionsWindowDecidesWhatIsAdded) {
  DownloadingViewCtr& q = makeQueue();
  oneTaskAtATime();
  MediaOptionsWindow::registerFactory([](const OVMediaDownloadTaskDispatcherPtr& dispatcher) {
    return std::make_unique<ScriptedOptionsWindow>(dispatcher);
  });
  ScriptedOptionsWindow::shown.clear();
  const QString youtube = hangingPage("youtube.com/watch");
  const QVariantMap fromBrowser{{"Browser", "firefox"}};

  // Closed: nothing.
  ScriptedOptionsWindow::script = OptionsScript{0};
  EXPECT_FALSE(q.addMediaDownloadTask(youtube, fromBrowser, true));
  EXPECT_EQ(ScriptedOptionsWindow::shown, QStringList{youtube + "|firefox"});

  // Sound only (a resolution below 1).
  ScriptedOptionsWindow::script = OptionsScript{1, 0};
  EXPECT_EQ(contentsOfAdd(youtube, fromBrowser, true), 4);

  // A quality with subtitles.
  ScriptedOptionsWindow::script = OptionsScript{1, 360, "mp4", "fr"};
  const OVMediaDownloadTaskPtr chosen = q.addMediaDownloadTask(youtube, fromBrowser, true);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->downloadContent(), 10);
  EXPECT_EQ(chosen->expectMediaQuality(), 360u);
  engine()->removeTasks({chosen});

  // The window's analysed task is the one that is started.
  ScriptedOptionsWindow::script = OptionsScript{1, 240, "mp4", "", true};
  const OVMediaDownloadTaskPtr analysed = q.addMediaDownloadTask(youtube, fromBrowser, true);
  ASSERT_TRUE(analysed);
  ASSERT_TRUE(testsupport::waitFor([&] { return q.nodeOfTask(analysed) != nullptr; }));
  EXPECT_TRUE(engine()->tasks().contains(analysed));
  EXPECT_EQ(analysed->downloadContent(), 2);
  EXPECT_EQ(analysed->browser(), "firefox");

  // A failed window: the address as the caller gave it.
  ScriptedOptionsWindow::script = OptionsScript{-1};
  EXPECT_EQ(contentsOfAdd(youtube, {{"Contents", 4}}, true), 4);
  EXPECT_EQ(ScriptedOptionsWindow::shown.size(), 5);
}

TEST_F(QueueAddTest, WithoutAnOptionsWindowTheRememberedChoiceIsLogged) {
  const QString log = workspace->path() + "/queue.log";
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(log));
  DownloadingViewCtr& q = makeQueue();
  oneTaskAtATime();
  const QString youtube = hangingPage("youtube.com/watch");
  const OVMediaDownloadTaskPtr task = q.addMediaDownloadTask(youtube, {}, true);
  IM_Logger::share().setLogFilePath(QString());
  ASSERT_TRUE(task);
  EXPECT_EQ(task->downloadContent(), 10);  // video with the captions, as registered
  EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(log)).contains("no options window"));
}

// The caption language of the defaults reaches the engine: the page's "fr"
// subtitle is fetched beside the media; a language the page lacks is not.
TEST_F(QueueAddTest, CaptionsComeInTheDefaultLanguage) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  auto& d = platform::UserDefaults::standard();
  d.setBool(true, "YouTubeAutoDownloadMode");
  d.setBool(true, "AutoDownloadYouTubeCaptions");
  DownloadingViewCtr& q = makeQueue();
  const QString address = site.url("/watch/clip.html") + "?from=youtube.com";

  d.setString("fr", "SubtitleDefaultLanguage");
  const OVMediaDownloadTaskPtr fr = q.addMediaDownloadTask(address, {}, true);
  d.setString("de", "SubtitleDefaultLanguage");
  const OVMediaDownloadTaskPtr de = q.addMediaDownloadTask(address, {}, true);
  ASSERT_TRUE(fr && de);
  ASSERT_TRUE(testsupport::waitFor([&] { return page.finished.size() == 2; }, 90000))
      << fr->downloadStatus() << " " << de->downloadStatus();
  EXPECT_EQ(fr->downloadContent(), 10);
  EXPECT_TRUE(fr->matchSubtitle());
  EXPECT_TRUE(fr->mediaSubtitle().endsWith(".fr.vtt")) << qPrintable(fr->mediaSubtitle());
  EXPECT_TRUE(QFileInfo::exists(fr->mediaSubtitle()));
  EXPECT_FALSE(de->matchSubtitle());
  EXPECT_TRUE(de->mediaSubtitle().isEmpty());
}

}  // namespace
