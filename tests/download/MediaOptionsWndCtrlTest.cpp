// The options window of a pasted address: the real engine analysing a
// loopback video page, the choices it lists and answers, the analysis cache,
// and the ways it ends (Download, closed, failed).
#include <QFile>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

#include "DownloadingViewCtrFixture.h"
#include "MGAnimationView.h"
#include "MGPullDownButton.h"
#include "MediaOptionsWndCtrl.h"
#include "VideoInfosCache.h"
#include "VideoSite.h"

namespace {

// Each test starts without a cache file and without the remembered download mode. Both outlive a
// single window, and a leftover would turn an analysis into a cache answer or change the default
// choice.
class MediaOptionsWndCtrlTest : public queuetest::QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    QFile::remove(VideoInfosCache::cachePath());
    platform::UserDefaults::standard().removeObjectForKey(
        QStringLiteral("YouTubeAutoDownloadMode"));
    makeQueue();
  }

  // Opens a window for the address; once its analysis is over, `act` runs
  // on it (it ends the window); answers the window's code.
  int open(MediaOptionsWndCtrl& window, const QString& url,
           const std::function<void(MediaOptionsWndCtrl&)>& act) {
    // runModal() does not return until the window ends, so the action has to come from a timer
    // that fires inside its event loop. The captured window is a local of the test, which outlives
    // the timer because the action closes it.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&window, timer, act] {
      // Before the window is shown it may not be analysing yet either, so both conditions are
      // needed to know that the analysis is over.
      if (!window.isVisible() || window.isAnalysing()) return;
      // Stopped before the action runs, so that a further tick cannot start it twice. The timer is
      // deleted later because it is still sending this very signal.
      timer->stop();
      timer->deleteLater();
      act(window);
    });
    timer->start();
    return window.runModal(url, QString());
  }
  // Sent straight to the widget and handled before the call returns, so the window needs no
  // keyboard focus.
  static void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
  }

  // An address whose analysis is already in the cache with these qualities.
  static QString cachedPage(const QString& name, const QList<unsigned>& qualities,
                            qint64 duration = 100) {
    // Builds a result by hand and saves it under a made-up address. The address serves as the
    // cache key, so each name should be used for one set of qualities.
    auto result = std::make_shared<OVMediaSniffingResult>();
    result->setMediaTitle(name);
    result->setDuration(duration);
    QList<OVMediaCandidatePtr> candidates;
    for (unsigned q : qualities) {
      auto c = std::make_shared<OVMediaCandidate>();
      c->setMediaQuality(q);
      c->setMediaFormat(q == 480 ? 0x7765626d /* webm */ : 0x6d703420 /* "mp4 " */);
      // A size of 0 stands for an unknown one and makes the window show an estimate. The others
      // follow from the quality, such as 480000 for 480.
      c->setFileSize(q == 1080 ? 0 : qint64(q) * 1000);
      candidates << c;
    }
    result->setCandidateMedias(candidates);
    result->setCandidateSubtitles({QStringLiteral("fr"), QStringLiteral("de")});
    const QString url = QStringLiteral("http://127.0.0.1:9/%1.html").arg(name);
    EXPECT_TRUE(VideoInfosCache::saveMediaInfo(url, result));
    return url;
  }
};

// Opens the same address twice, first with a real analysis and then from the cache, and expects
// the same list of qualities both times.
TEST_F(MediaOptionsWndCtrlTest, AnalysedPageListsItsChoicesAndIsCachedForTheNextOpening) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString url = site.url(QStringLiteral("/watch/clip.html"));
  {
    MediaOptionsWndCtrl window(engine());
    QStringList qualities, formats;
    bool subtitlesOn = false;
    QString language;
    const int code = open(window, url, [&](MediaOptionsWndCtrl& w) {
      // The choices are read while the window is still open, since the key press at the end of
      // this action closes it.
      qualities = w.resolutionArray();
      for (int r = 0; r < w.videoTable()->rowCount(); ++r)
        formats << w.videoTable()->item(r, 1)->text() + " " + w.videoTable()->item(r, 2)->text();
      subtitlesOn = w.subtitleCheck()->isEnabled() && w.subtitleCheck()->state() == 1;
      language = w.languageButton()->titleOfSelectedItem();
      press(&w, Qt::Key_Return);
    });
    ASSERT_EQ(code, 1) << "Enter downloads";
    EXPECT_EQ(qualities, QStringList({"360", "240"}));
    EXPECT_EQ(formats, QStringList({"MP4 360P", "MP4 240P"}));
    EXPECT_EQ(window.resolution(), 360) << "closest to 720";
    EXPECT_EQ(window.format(), QStringLiteral("mp4"));
    EXPECT_TRUE(subtitlesOn);
    EXPECT_EQ(language, QStringLiteral("English"));
    EXPECT_EQ(window.subtitleCode(), QStringLiteral("en"));
    ASSERT_TRUE(window.curTask()) << "the analysed task is handed to the queue";
    EXPECT_TRUE(window.curTask()->sniffingResult());
  }
  ASSERT_TRUE(QFile::exists(VideoInfosCache::cachePath()));
  // Taken as a baseline because the engine may ask for the page more than once. What matters is
  // that the second opening adds no request.
  const int pageRequests = site.server().requestsFor("/watch/clip.html").size();

  // The second opening answers from the cache: no engine analysis, no request.
  MediaOptionsWndCtrl again(engine());
  QStringList qualities;
  const int code = open(again, url, [&](MediaOptionsWndCtrl& w) {
    qualities = w.resolutionArray();
    press(&w, Qt::Key_Escape);
  });
  EXPECT_EQ(code, 0) << "Esc closes";
  EXPECT_EQ(qualities, QStringList({"360", "240"}));
  EXPECT_FALSE(again.curTask());
  EXPECT_EQ(site.server().requestsFor("/watch/clip.html").size(), pageRequests);
}

// The list is sorted from high to low, and the choice depends on the distance to 720. For 1080 and
// 480 the distances are 360 and 240, so 480 wins. For 1080 and 360 both are 360, and the higher
// one is taken.
TEST_F(MediaOptionsWndCtrlTest, DefaultQualityIsTheOneClosestTo720AndHigherOnATie) {
  struct Case {
    QList<unsigned> qualities;
    QStringList listed;
    int chosen;
  };
  const QList<Case> cases = {
      {{480, 1080, 720}, {"1080", "720", "480"}, 720},
      {{1080, 480}, {"1080", "480"}, 480},
      {{360, 1080}, {"1080", "360"}, 1080},
      {{144, 480}, {"480"}, 480},  // below 240 is not offered
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new name for each case, so that none finds the cached qualities of the one before.
    const QString url = cachedPage(QStringLiteral("rule%1").arg(n++), c.qualities);
    MediaOptionsWndCtrl window(engine());
    QStringList listed;
    ASSERT_EQ(open(window, url,
                   [&](MediaOptionsWndCtrl& w) {
                     listed = w.resolutionArray();
                     w.clickDownload();
                   }),
              1);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(window.resolution(), c.chosen);
  }
}

// Four windows open the same cached page in turn. The block with the default box comes last
// because it leaves a stored setting behind that would change what the next window starts with.
TEST_F(MediaOptionsWndCtrlTest, AudioRowDefaultBoxAndSubtitleChoicesAnswerAsShown) {
  const QString url = cachedPage(QStringLiteral("choices"), {1080, 480});
  // The value comes first and the key second.
  platform::UserDefaults::standard().setString(QStringLiteral("de"),
                                               QStringLiteral("SubtitleDefaultLanguage"));
  {  // the audio row
    MediaOptionsWndCtrl window(engine());
    QString size;
    ASSERT_EQ(open(window, url,
                   [&](MediaOptionsWndCtrl& w) {
                     w.chooseAudioRow(0);
                     size = w.audioTable()->item(0, 3)->text();
                     w.clickDownload();
                   }),
              1);
    // Audio has no resolution, which is answered as -1, and choosing it also unchecks the video
    // row.
    EXPECT_EQ(window.resolution(), -1);
    EXPECT_EQ(window.format(), QStringLiteral("mp3"));
    EXPECT_EQ(window.tableViewCheckIndex(), -1);
    EXPECT_EQ(size, QStringLiteral("3.9MB"));  // 40 x 100 / 1024
  }
  {  // a row keeps its own container; the remembered language is preselected
    MediaOptionsWndCtrl window(engine());
    QString shownSize;
    ASSERT_EQ(open(window, url,
                   [&](MediaOptionsWndCtrl& w) {
                     // Row 0 is 1080, as the list starts with the highest. It is not the row that
                     // gets downloaded: 480 is closer to 720, and its container is webm.
                     shownSize = w.videoTable()->item(0, 3)->text();
                     w.clickDownload();
                   }),
              1);
    EXPECT_EQ(window.resolution(), 480);
    EXPECT_EQ(window.format(), QStringLiteral("webm"));
    EXPECT_EQ(window.subtitleCode(), QStringLiteral("de"));
    EXPECT_FALSE(shownSize.isEmpty()) << "1080 had no size: the engine's estimate is shown";
  }
  {  // unchecking the subtitles asks for none
    MediaOptionsWndCtrl window(engine());
    ASSERT_EQ(open(window, url,
                   [&](MediaOptionsWndCtrl& w) {
                     w.subtitleCheck()->setState(0);
                     w.clickDownload();
                   }),
              1);
    // Null and empty strings compare as equal here, so the check accepts either.
    EXPECT_EQ(window.subtitleCode(), QString());
  }
  {  // the default box: 720 and the remembered mode
    MediaOptionsWndCtrl window(engine());
    ASSERT_EQ(open(window, url,
                   [&](MediaOptionsWndCtrl& w) {
                     // While this box is on, the table is disabled and its rows do not count. The
                     // answer is 720 in mp4 although the page offers only 1080 and 480.
                     w.defaultCheck()->setState(1);
                     w.clickYouTubeAutoMode();
                     EXPECT_FALSE(w.videoTable()->isEnabled());
                     w.clickDownload();
                   }),
              1);
    EXPECT_EQ(window.resolution(), 720);
    EXPECT_EQ(window.format(), QStringLiteral("mp4"));
    EXPECT_TRUE(
        platform::UserDefaults::standard().boolForKey(QStringLiteral("YouTubeAutoDownloadMode")));
  }
}

TEST_F(MediaOptionsWndCtrlTest, FailedAnalysisClosingAndACorruptCacheEndTheWindowCleanly) {
  {  // an address the engine refuses: -1 at once
    MediaOptionsWndCtrl window(engine());
    EXPECT_EQ(window.runModal(QStringLiteral("ftp://127.0.0.1/clip.mp4"), QString()), -1);
  }
  {  // closed while analysing: 0, and a late report changes nothing
    MediaOptionsWndCtrl window(engine());
    // The window is the context object of the timer, so the call is dropped if the window is gone
    // by then. The page never finishes, which keeps the analysis running until Esc is pressed.
    QTimer::singleShot(300, &window, [&] {
      EXPECT_TRUE(window.isAnalysing());
      press(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(window.runModal(hangingPage(QStringLiteral("slow")), QString()), 0);
    ASSERT_TRUE(window.curTask() == nullptr);
    // Stands in for a report that arrives after closing. It has to cope with a null task and an
    // empty error and must not bring the window back.
    window.mediaDownloadSniffingDidFailed(nullptr, {});
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
  }
  // A cache file that is not a property list is ignored and then replaced.
  {
    QFile file(VideoInfosCache::cachePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the data holds a zero byte: 12 characters of text and 2 bytes.
    // Measured as a C string, it would end after the text.
    file.write("not a plist \x00\xff", 14);
  }
  EXPECT_FALSE(VideoInfosCache::cachedResult(QStringLiteral("http://127.0.0.1:9/a.html")));
  const QString url = cachedPage(QStringLiteral("after-corrupt"), {720});
  // Reading the entry back shows that saving replaced the damaged file instead of giving up on it.
  const OVMediaSniffingResultPtr back = VideoInfosCache::cachedResult(url);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->candidateMedias().size(), 1);
}

// A run that came to its own end and one that was stopped are different states. After the first,
// startAnimation() does nothing until stopAnimation() resets the view; after that it runs again.
TEST(MGAnimationViewTest, RunsItsFramesAndRestartsOnlyAfterAStop) {
  MGAnimationView view;
  ASSERT_EQ(view.animationImages().size(), 6) << "the six skin frames";
  view.startAnimationWithDuration(0.06, 1);
  EXPECT_TRUE(view.isAnimating());
  ASSERT_TRUE(testsupport::waitFor([&] { return !view.isAnimating(); }, 2000));
  // Frames count from 0, so 5 is the last of six.
  EXPECT_EQ(view.currentFrame(), 5) << "a finished run rests on its last frame";
  view.startAnimation();
  EXPECT_FALSE(view.isAnimating()) << "a finished animation waits for a stop";
  view.stopAnimation();
  view.startAnimation();
  EXPECT_TRUE(view.isAnimating());
  view.stopAnimation();
  EXPECT_FALSE(view.isAnimating());
}

}  // namespace
