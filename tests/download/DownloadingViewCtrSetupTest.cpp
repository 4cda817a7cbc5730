// The queue's set-up: the engine's preferences, the defaults it reads, and
// what an empty queue shows and offers.

#include <QLabel>

#include "Bundle.h"
#include "CMMenuItem.h"
#include "DownloadingViewCtrFixture.h"
#include "Paths.h"
#include "Process.h"

using namespace queuetest;

namespace {

// Checks the queue's controller around its set-up, before any task is added. Values stored in the
// defaults must reach the engine when the queue is made, and again when the preferences
// notification is posted. Another test compares the registered defaults with a table of expected
// values. The last one takes an empty queue and checks that it shows its introduction and has
// every command switched off.
class QueueSetupTest : public QueueFixture {};

TEST_F(QueueSetupTest, PreferencesFromTheDefaultsReachTheEngine) {
  // Stored before the queue is made, because set-up is when they are first read and passed to the
  // engine.
  auto& d = platform::UserDefaults::standard();
  d.setInteger(3, "MaximumDownloadingTaskCount");
  d.setString("1080P", "DesiredVideoResolution");
  d.setBool(false, "AutoDownloadYouTubeCaptions");
  d.setBool(true, "isAutoResumeTask");
  d.setBool(true, "AutoDownloadSpeedup");
  DownloadingViewCtr& q = makeQueue();
  const OVMediaDownloadTaskDispatcherPtr e = engine();
  ASSERT_TRUE(e);

  // The lists are compared in order, so moving a key fails here just as dropping one does.
  EXPECT_EQ(DownloadingViewCtr::preferenceKeys(),
            (QStringList{"download-max-tasks", "download-directory",
                         "download-desire-resolution-4-Youtube", "download-subtitle-4-Youtube",
                         "download-auto-resume", "download-speedup"}));
  EXPECT_EQ(e->objectForPreferenceKey("download-max-tasks").toInt(), 3);
  EXPECT_EQ(e->objectForPreferenceKey("download-directory").toString(), downloadsDir);
  // The resolution menu stores its title: the number it starts with counts.
  EXPECT_EQ(e->objectForPreferenceKey("download-desire-resolution-4-Youtube").toInt(), 1080);
  // Compared as a variant and not through toBool(), which would also give false for a key that was
  // never set.
  EXPECT_EQ(e->objectForPreferenceKey("download-subtitle-4-Youtube"), QVariant(false));
  EXPECT_EQ(e->objectForPreferenceKey("download-auto-resume"), QVariant(true));
  EXPECT_EQ(e->objectForPreferenceKey("download-speedup"), QVariant(true));

  // The tools: beside the program when there, else ffmpeg on the search path.
  const QString ffmpeg = platform::Process::findExecutable("ffmpeg");
  // The first tool is expected as found on the search path, or as its bare name when the search
  // finds nothing. The second is expected in the program's own folder.
  const QVariantMap tools = DownloadingViewCtr::dispatcherPreference();
  EXPECT_EQ(tools.value("download-ffmpeg").toString(),
            ffmpeg.isEmpty() ? QString("ffmpeg") : ffmpeg);
  EXPECT_EQ(tools.value("download-tallowmux").toString(),
            QCoreApplication::applicationDirPath() + "/Tallowmux");

  // The preferences window's notification sends the new values.
  d.setInteger(1, "MaximumDownloadingTaskCount");
  d.setString("360P", "DesiredVideoResolution");
  d.setBool(true, "AutoDownloadYouTubeCaptions");
  d.setBool(false, "AutoDownloadSpeedup");
  // The engine is checked straight after the post, so the new values must be passed on before the
  // call returns.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      "Noticication-Named-Preferences-Update");
  EXPECT_EQ(e->objectForPreferenceKey("download-max-tasks").toInt(), 1);
  EXPECT_EQ(e->objectForPreferenceKey("download-desire-resolution-4-Youtube").toInt(), 360);
  EXPECT_EQ(e->objectForPreferenceKey("download-subtitle-4-Youtube"), QVariant(true));
  EXPECT_EQ(e->objectForPreferenceKey("download-speedup"), QVariant(false));

  // The page's turbo switch sends that one key.
  q.setTurboModeState(true);
  EXPECT_EQ(e->objectForPreferenceKey("download-speedup"), QVariant(true));
  // Still 1 from the notification above: the switch leaves the other preferences as they were.
  EXPECT_EQ(e->objectForPreferenceKey("download-max-tasks").toInt(), 1);
}

TEST_F(QueueSetupTest, EveryKeyTheQueueReadsHasARegisteredDefault) {
  // Reads the registered values and not the current ones, so a setting stored by a test or a user
  // does not change the result.
  const QVariantMap registered = platform::UserDefaults::standard().registeredDefaults();
  const QVariantMap expected{
      {"MaximumDownloadingTaskCount", QVariant(4)},
      {"AlertWhenDeleteDownloading", true},
      {"AlertWhenDeleteAllDownloading", true},
      {"YouTubeAutoDownloadMode", false},
      {"values.DownAndConvertOneMode", false},
      {"AutoDownloadYouTubeCaptions", true},
      {"isAutoResumeTask", true},
      {"AutoDownloadSpeedup", false},
      {"DesiredDownloadFormat", platform::LocalizedString("Video")},
      {"DownloadDirectoryPath", DownloadingViewCtr::defaultDownloadFolder()},
  };
  // The key is added to the message, since a failure inside the loop would not otherwise say which
  // entry was wrong.
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(registered.value(it.key()), it.value()) << qPrintable(it.key());
  // Only the start is fixed, because that number is the part the engine gets: "720P" would pass.
  EXPECT_TRUE(registered.value("DesiredVideoResolution").toString().startsWith("720"));
  EXPECT_FALSE(registered.value("SubtitleDefaultLanguage").toString().isEmpty());
  EXPECT_EQ(DownloadingViewCtr::defaultDownloadFolder(),
            platform::Paths::movies() + "/Zadovizo Razodev/Downloaded");
}

TEST_F(QueueSetupTest, AnEmptyQueueShowsItsIntroductionAndOffersNothing) {
  DownloadingViewCtr& q = makeQueue();
  // The introduction's visibility depends on its window being shown, so the host has to be on
  // screen before it is checked.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  EXPECT_EQ(q.tasksCount(), 0);
  EXPECT_EQ(q.tableView()->rowCount(), 0);
  ASSERT_TRUE(q.introduceView());
  EXPECT_TRUE(q.introduceView()->isVisible());
  // The introduction fills the whole view: its geometry starts at 0, 0 and has the view's size.
  EXPECT_EQ(q.introduceView()->geometry(), q.view()->rect());
  const auto* text = q.introduceView()->findChild<QLabel*>("IntroduceText");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "Copy Video URL then click Paste URL button to start downloading");

  // No context menu, not even on a right-click.
  EXPECT_FALSE(q.tableView()->cmMenu());
  // A right-click asks for its menu by a separate call, so having no menu set is checked on that
  // path too.
  EXPECT_FALSE(q.tableView()->cmMenuForEvent(QPoint(20, 20)));
  // Every command is off, in the context menu and for the main menu.
  for (int command : {DownloadingViewCtr::kMenuPause, DownloadingViewCtr::kMenuResume,
                      DownloadingViewCtr::kMenuPauseAll, DownloadingViewCtr::kMenuResumeAll,
                      DownloadingViewCtr::kMenuRetryAll, DownloadingViewCtr::kMenuDelete,
                      DownloadingViewCtr::kMenuDeleteAll, DownloadingViewCtr::kMenuExpand,
                      DownloadingViewCtr::kMenuCollapse, DownloadingViewCtr::kMenuPriority,
                      DownloadingViewCtr::kMenuCopyUrl, DownloadingViewCtr::kMenuGotoPage})
    EXPECT_FALSE(q.validateMenuItem1(command)) << command;
  // Separators have no command and are skipped. The exact total of 9 also keeps the loop honest:
  // with an empty menu it would check nothing and still pass.
  int titled = 0;
  for (const CMMenuItemPtr& item : q.contextMenu()->itemArray()) {
    if (item->isSeparatorItem()) continue;
    ++titled;
    EXPECT_FALSE(q.contextMenu()->validateItem(item.get())) << qPrintable(item->title());
  }
  EXPECT_EQ(titled, 9);
  EXPECT_FALSE(q.isPauseAllEnabled());
  EXPECT_FALSE(q.isResumeAllEnabled());
  // Qt treats a null string and an empty one as equal, so either will do here.
  EXPECT_EQ(q.downloadingContextDescription(), QString());
}

}  // namespace
