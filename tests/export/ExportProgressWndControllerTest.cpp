// The export progress window: the percentage, showing it over the main
// window, and the end of a run: files shown in the file manager, sleep and
// the shut-down countdown (through the recording power back end), and the
// result alerts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <memory>

#include "AlertSoundPlayer.h"
#include "ApplicationMainWindow.h"
#include "CustomerProgressView.h"
#include "ExportProgressWndController.h"
#include "ExportProgressWndDelegate.h"
#include "LocalizedResources.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "ModalWatch.h"
#include "SystemPower.h"
#include "TestSupport.h"
#include "ThemedAlert.h"
#include "UrlLabel.h"
#include "Workspace.h"

namespace {

using testsupport::waitFor;
using testsupport::whenModalShows;

// Gives the controller a main window to attach to. It registers itself as the provider for as long
// as it lives and takes itself out again in the destructor, so that no pointer to a dead window is
// left behind.
struct MainWindow : MainWindowProvider {
  QWidget window;
  MainWindow() {
    // A fixed place and size, which the centring test measures against.
    window.setGeometry(200, 150, 800, 600);
    window.show();
    setMainWindowProvider(this);
  }
  ~MainWindow() override { setMainWindowProvider(nullptr); }
  QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
};

struct CancelRecorder : ExportProgressWndDelegate {
  // The sender is kept for each call, so a test can check both how often the delegate was asked
  // and by which controller. Nothing is cancelled in answer, which leaves the window as the
  // controller itself leaves it.
  void cancelTask(ExportProgressWndController* sender) override { cancels.push_back(sender); }
  std::vector<ExportProgressWndController*> cancels;
};

// The message texts of the alerts that came up, in order.
class AlertShowRecorder : public QObject {
 public:
  // A filter on the application sees the events of every object in the GUI thread, so alerts that
  // the controller makes on its own are noticed too.
  AlertShowRecorder() { qApp->installEventFilter(this); }
  ~AlertShowRecorder() override { qApp->removeEventFilter(this); }
  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* alert = qobject_cast<ThemedAlert*>(watched)) shown << alert->messageText();
    // False lets the event go on to its target; the recorder only looks. An alert shown twice is
    // listed twice.
    return false;
  }
};

// The visible button of the alert with that title (the skinned one when the
// alert is themed).
QAbstractButton* alertButton(ThemedAlert* alert, const QString& title) {
  // Several buttons can carry the same title, so visibility decides. Before the alert is shown no
  // button counts as visible and the result is null.
  for (QAbstractButton* b : alert->buttonRow()->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->text() == title) return b;
  return nullptr;
}

// Clicks it; a missing button closes the alert so that the test goes on.
void clickAlertButton(ThemedAlert* alert, const QString& title) {
  QAbstractButton* button = alertButton(alert, title);
  if (!button) {
    // The failure is recorded without leaving the function, because the alert still has to be
    // ended: its modal loop holds up the test.
    ADD_FAILURE() << "no button " << title.toStdString();
    alert->abortModal();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The number in a countdown text ("... in 12 seconds."), -1 when none.
int secondsIn(const QString& text) {
  // Takes the first number in the text. The sign belongs to it, so a countdown that ran below zero
  // would not pass for a positive one.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(-?\\d+)")).match(text);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class ExportProgressWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording back ends go in before the controller is made, so no test really puts the
    // machine to sleep, shuts it down or opens a file manager.
    power = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(power);
    opener = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener);
    // The hook takes the place of playing the sound. It writes to members of the fixture and is
    // therefore removed in TearDown.
    AlertSoundPlayer::setPlayHook([this](const QString& path, const QByteArray& data) {
      sounds << path;
      soundBytes = data.size();
    });
    ctl = std::make_unique<ExportProgressWndController>();
    // With steps of 5 ms a countdown from 30 is over in about 150 ms. Tests that need time to
    // answer set 1000 instead.
    ctl->setCountDownTickInterval(5);
    ctl->setDelegate(&delegate);
    ctl->initUI();
  }
  void TearDown() override {
    // The controller goes first, while the hook and the recorders it may call are still in place.
    // Fresh recorders then follow instead of real back ends, so whatever runs next does not reach
    // the machine either.
    ctl.reset();
    AlertSoundPlayer::setPlayHook({});
    platform::Workspace::setOpener(std::make_shared<platform::Workspace::RecordingOpener>());
    platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
  }

  // A failed ASSERT leaves only this helper; the test that called it goes on and is marked as
  // failed.
  void choose(int tag) { ASSERT_TRUE(ctl->pdbFinishedActionName()->selectItemWithTag(tag)); }

  QString makeFile(const QString& relative) {
    const QString path = dir.path() + QLatin1Char('/') + relative;
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(testsupport::writeFile(path, "video"));
    return path;
  }

  // A failure alert as the export window prepares it (owned by the test).
  ThemedAlert* failureAlert() {
    // Made on first use and then kept, so a test can hand it to the controller and read its last
    // response after the run.
    if (!failure)
      failure.reset(ThemedAlert::alertWithMessageText(
          QStringLiteral("Uploading is failed maybe due to network."), QStringLiteral("OK"),
          QString(), QString(), QString()));
    return failure.get();
  }

  // Members are destroyed in reverse order. The controller comes last in the list and so goes
  // before the delegate, the alert and the main window it has pointers to.
  MainWindow main;
  QTemporaryDir dir;
  std::shared_ptr<platform::RecordingPowerBackend> power;
  std::shared_ptr<platform::Workspace::RecordingOpener> opener;
  QStringList sounds;
  qsizetype soundBytes = 0;
  CancelRecorder delegate;
  std::unique_ptr<ThemedAlert> failure;
  std::unique_ptr<ExportProgressWndController> ctl;
};

TEST_F(ExportProgressWnd, PercentageIsRoundedHalfUpAndNeverAbove100) {
  struct Case {
    double value;
    const char* shown;
  };
  // The halves go up, 49.5 to "50%", while 49.4 and 70.49 go down. 99.5 already shows "100%", and
  // so does everything above it.
  const Case cases[] = {{0, "0%"},     {20, "20%"},     {49.4, "49%"},
                        {49.5, "50%"}, {70.49, "70%"},  {99.5, "100%"},
                        {100, "100%"}, {100.4, "100%"}, {250, "100%"}};
  for (const Case& c : cases) {
    ctl->setProgress(c.value);
    EXPECT_EQ(ctl->progressDescription(), QString::fromLatin1(c.shown)) << c.value;
    // Only the text stops at 100. The bar and the controller keep the value as it was set, so 250
    // stays 250 in both. The comparison is in float because that is what the bar holds.
    EXPECT_FLOAT_EQ(ctl->progressView()->value(), float(c.value)) << c.value;
    EXPECT_FLOAT_EQ(float(ctl->progress()), float(c.value)) << c.value;
  }
  EXPECT_EQ(ctl->progressDescriptionLabel()->text(), QStringLiteral("100%"));

  // With its own description the text stays what the caller set.
  ctl->setUseDefaultProgressDescription(false);
  ctl->setProgressDescription(QStringLiteral("uploading"));
  ctl->setProgress(12.0);
  EXPECT_EQ(ctl->progressDescription(), QStringLiteral("uploading"));
  ctl->setUseDefaultProgressDescription(true);
  ctl->setProgressDescription(QStringLiteral("ignored"));
  // Back in default mode a text from the caller is refused, but the old one is not replaced at
  // once. Nothing has set the progress since, so "uploading" still stands.
  EXPECT_EQ(ctl->progressDescription(), QStringLiteral("uploading"));
}

TEST_F(ExportProgressWnd, ShowsAsChildWindowCentredOnTheMainWindowAndCloses) {
  QWidget* w = ctl->window();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  ctl->setTaskDescription(QStringLiteral("Converting..."));
  ctl->showProgressWindow();
  ASSERT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), &main.window);
  const QPoint centre = w->geometry().center();
  const QPoint mainCentre = main.window.geometry().center();
  // One pixel of tolerance, because the centre of a rectangle with an even size is rounded to a
  // whole pixel.
  EXPECT_LE(std::abs(centre.x() - mainCentre.x()), 1);
  EXPECT_LE(std::abs(centre.y() - mainCentre.y()), 1);
  EXPECT_EQ(ctl->taskDescriptionLabel()->text(), QStringLiteral("Converting..."));

  // Shown already: it stays where it is.
  w->move(w->pos() + QPoint(30, 20));
  // The window is moved off the centre first; if the second call centred it again, the position
  // would differ.
  const QPoint moved = w->pos();
  ctl->showProgressWindow();
  EXPECT_EQ(w->pos(), moved);

  ctl->closeProgressWindow();
  EXPECT_FALSE(w->isVisible());
  // Closing also detaches the window from the main window, so the next showing has to attach it
  // anew, which the lines below check.
  EXPECT_NE(w->parentWidget(), &main.window);
  // And again for the next run.
  ctl->showProgressWindow();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->parentWidget(), &main.window);
  ctl->closeProgressWindow();
}

TEST_F(ExportProgressWnd, EachFolderIsShownOnceWithItsFirstFile) {
  const QString a1 = makeFile(QStringLiteral("one/first.mp4"));
  const QString b1 = makeFile(QStringLiteral("two/other.mp4"));
  const QString a2 = makeFile(QStringLiteral("one/second.mp4"));
  // The files of folder "one" are added around the one of folder "two", so grouping has to look at
  // the whole list and not just at neighbours.
  for (const QString& p : {a1, b1, a2}) ctl->addFinishedTaskFilePath(p);
  AlertShowRecorder alerts;

  ctl->allTaskDidFinished();

  // One request per folder, in the order in which the folders first turned up. second.mp4 is left
  // out because first.mp4 already brings up its folder.
  const QList<QList<QUrl>> expected = {{QUrl::fromLocalFile(a1)}, {QUrl::fromLocalFile(b1)}};
  EXPECT_EQ(opener->shownItems(), expected);
  // Nothing was chosen, so the run ends with "Do Nothing": no power call, no chime, and no alert,
  // as none was handed over.
  EXPECT_TRUE(power->calls().isEmpty());
  EXPECT_TRUE(sounds.isEmpty());
  EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(ExportProgressWnd, SleepChimesShowsTheFilesSleepsAndShowsTheFailure) {
  const QString file = makeFile(QStringLiteral("out/clip.mp4"));
  ctl->addFinishedTaskFilePath(file);
  ctl->setInformationAlert(failureAlert());
  choose(ExportProgressWndController::kSleep);
  AlertShowRecorder alerts;
  QStringList powerWhenAlertShown;
  // The handler has to be set up before the run ends, because allTaskDidFinished() does not return
  // until the alert is answered. It notes the power calls made up to the moment the alert is up.
  whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
    powerWhenAlertShown = power->calls();
    clickAlertButton(alert, QStringLiteral("OK"));
  });

  ctl->allTaskDidFinished();

  EXPECT_EQ(power->calls(), QStringList{QStringLiteral("suspend")});
  // The machine is asked to sleep before the result comes up.
  EXPECT_EQ(powerWhenAlertShown, QStringList{QStringLiteral("suspend")});
  ASSERT_EQ(sounds.size(), 1);
  EXPECT_TRUE(sounds.first().endsWith(QStringLiteral("/Finished.wav")))
      << sounds.first().toStdString();
  EXPECT_GT(soundBytes, 44);
  EXPECT_EQ(opener->shownItems(), QList<QList<QUrl>>{{QUrl::fromLocalFile(file)}});
  EXPECT_EQ(alerts.shown, QStringList{QStringLiteral("Uploading is failed maybe due to network.")});
  EXPECT_EQ(failure->lastResponse(), int(ThemedAlert::DefaultReturn));
}

TEST_F(ExportProgressWnd, CancelledRunDoesNothingAtTheEnd) {
  ctl->addFinishedTaskFilePath(makeFile(QStringLiteral("out/clip.mp4")));
  ctl->setInformationAlert(failureAlert());
  AlertShowRecorder alerts;
  // Being cancelled outranks the chosen action, whichever of the three it is. The flag is set
  // again before each end of run.
  for (int tag : {ExportProgressWndController::kSleep, ExportProgressWndController::kShutDown,
                  ExportProgressWndController::kDoNothing}) {
    choose(tag);
    ctl->setTaskCanceled(true);
    ctl->allTaskDidFinished();
    EXPECT_TRUE(power->calls().isEmpty()) << tag;
  }
  // The recorders collect over all three rounds, so one look after the loop covers them all. No
  // alert handler was set up, and an alert that did come up would have nobody to answer it.
  EXPECT_TRUE(opener->shownItems().isEmpty());
  EXPECT_TRUE(sounds.isEmpty());
  EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(ExportProgressWnd, ShutDownCancelledLeavesTheMachineRunningAndShowsNoResult) {
  ctl->addFinishedTaskFilePath(makeFile(QStringLiteral("out/clip.mp4")));
  ctl->setInformationAlert(failureAlert());
  choose(ExportProgressWndController::kShutDown);
  // Long steps: the user answers well within the countdown.
  ctl->setCountDownTickInterval(1000);
  AlertShowRecorder alerts;
  whenModalShows<ThemedAlert>(
      [](ThemedAlert* alert) { clickAlertButton(alert, QStringLiteral("Cancel")); });

  ctl->allTaskDidFinished();

  EXPECT_TRUE(power->calls().isEmpty());
  EXPECT_TRUE(opener->shownItems().isEmpty());
  // Exactly one alert came up, the countdown itself. The prepared failure was not shown, and the
  // finished file was not shown in the file manager either.
  ASSERT_EQ(alerts.shown, QStringList{ctl->shutDownCountDownAlert()->messageText()});
  EXPECT_EQ(ctl->shutDownCountDownAlert()->lastResponse(), int(ThemedAlert::AlternateReturn));
  // Nothing comes later either.
  QTest::qWait(50);
  EXPECT_TRUE(power->calls().isEmpty());
}

TEST_F(ExportProgressWnd, SecondEndOfRunDuringTheCountdownChangesNothing) {
  choose(ExportProgressWndController::kShutDown);
  ctl->setCountDownTickInterval(1000);
  // Starts with a filler text, so that the check for an empty list further down fails if the
  // handler never ran.
  QStringList powerAfterSecondEnd{QStringLiteral("not asked")};
  whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
    // This second call comes from within the modal loop of the first one, which is still waiting
    // for the countdown's answer.
    ctl->allTaskDidFinished();
    powerAfterSecondEnd = power->calls();
    // The second end of run must neither close the countdown nor shut the machine down. The alert
    // is still there to be answered by its own button.
    EXPECT_TRUE(alert->isRunning());
    clickAlertButton(alert, QStringLiteral("Cancel"));
  });

  ctl->allTaskDidFinished();

  EXPECT_TRUE(powerAfterSecondEnd.isEmpty());
  EXPECT_TRUE(power->calls().isEmpty());
}

TEST_F(ExportProgressWnd, ShutDownButtonShutsDownAtOnce) {
  choose(ExportProgressWndController::kShutDown);
  ctl->setCountDownTickInterval(1000);
  int secondsWhenShown = -1;
  whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
    // Read before the click, while the alert still shows its first text.
    secondsWhenShown = secondsIn(alert->informativeText());
    clickAlertButton(alert, QStringLiteral("Shut Down"));
  });

  ctl->allTaskDidFinished();

  EXPECT_EQ(power->calls(), QStringList{QStringLiteral("powerOff")});
  EXPECT_EQ(secondsWhenShown, 30);
  // Answered long before the countdown ran out.
  EXPECT_GT(ctl->countDownTimeLength(), 20);
}

TEST_F(ExportProgressWnd, CountdownRunsFrom30To0ThenShutsDown) {
  choose(ExportProgressWndController::kShutDown);
  // The alert is there before the run begins, which lets the timer below watch the same object
  // from its first text to its last.
  ThemedAlert* alert = ctl->shutDownCountDownAlert();
  ASSERT_NE(alert, nullptr);
  std::vector<int> seen;
  QStringList powerDuringCountdown;
  QTimer watch;
  // With an interval of 0 the timer fires whenever the event loop has nothing else to do, also
  // inside the alert's modal loop. That is often enough to follow steps of 5 ms.
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Texts from before the alert is up do not count.
    if (!alert->isRunning()) return;
    const int s = secondsIn(alert->informativeText());
    // The same text is read many times between two steps; only a change is stored.
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    // A power call made while the alert is still up would be caught here. It may come only once
    // the countdown has ended.
    if (!power->calls().isEmpty()) powerDuringCountdown = power->calls();
  });
  watch.start();

  ctl->allTaskDidFinished();
  watch.stop();

  EXPECT_EQ(power->calls(), QStringList{QStringLiteral("powerOff")});
  EXPECT_TRUE(powerDuringCountdown.isEmpty());
  // No button was pressed: the countdown ended the alert itself, which the abort response tells
  // apart from the "Shut Down" button.
  EXPECT_EQ(alert->lastResponse(), int(ThemedAlert::AbortReturn));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 30);
  EXPECT_EQ(seen.back(), 0);
  // Strictly falling, but not by exactly one, since the watching timer may miss a step. A restart
  // or a repeated value would fail.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]);
  EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("0 seconds")))
      << alert->informativeText().toStdString();
}

TEST_F(ExportProgressWnd, CountdownAfterACancelledOneStartsAgainFrom30) {
  choose(ExportProgressWndController::kShutDown);
  whenModalShows<ThemedAlert>(
      [](ThemedAlert* alert) { clickAlertButton(alert, QStringLiteral("Cancel")); });
  ctl->allTaskDidFinished();
  // Well past the first countdown's end.
  QTest::qWait(400);
  ASSERT_TRUE(power->calls().isEmpty());

  // Slow steps from here on, so the number read when the alert comes up is still the first one.
  ctl->setCountDownTickInterval(1000);
  int secondsWhenShown = -1;
  whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
    secondsWhenShown = secondsIn(alert->informativeText());
    clickAlertButton(alert, QStringLiteral("Cancel"));
  });
  ctl->allTaskDidFinished();

  EXPECT_TRUE(power->calls().isEmpty());
  EXPECT_EQ(secondsWhenShown, 30);
  EXPECT_EQ(ctl->shutDownCountDownAlert()->lastResponse(), int(ThemedAlert::AlternateReturn));
}

TEST_F(ExportProgressWnd, CancelledCountdownLeavesLaterAlertsAlone) {
  choose(ExportProgressWndController::kShutDown);
  whenModalShows<ThemedAlert>(
      [](ThemedAlert* alert) { clickAlertButton(alert, QStringLiteral("Cancel")); });
  ctl->allTaskDidFinished();

  // The next run fails; its alert stays up longer than a countdown lasts.
  ctl->initUI();
  ctl->setInformationAlert(failureAlert());
  // The failure alert stays up for 400 ms, well beyond the 150 ms or so that the cancelled
  // countdown had left.
  whenModalShows<ThemedAlert>([](ThemedAlert* alert) {
    // The alert is the timer's context object, so the click is dropped if the alert is gone before
    // the time is up.
    QTimer::singleShot(400, alert, [alert] { clickAlertButton(alert, QStringLiteral("OK")); });
  });
  ctl->allTaskDidFinished();

  // The response of the OK button shows that the user ended the alert. A leftover countdown would
  // have closed it earlier with another response.
  EXPECT_EQ(failure->lastResponse(), int(ThemedAlert::DefaultReturn));
  EXPECT_TRUE(power->calls().isEmpty());
}

TEST_F(ExportProgressWnd, CongratulationShowsTheLinkAndOpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool vimeo;
    bool opened;
  };
  // Only http and https addresses reach the opener, a local one with a port included. The file and
  // javascript addresses and the empty one are shown as a link all the same, but a click on them
  // opens nothing. The second column is independent of that: it asks for the Vimeo note.
  const Case cases[] = {{"https://www.youtube.com/watch?v=abc123", false, true},
                        {"http://127.0.0.1:8080/v/7", true, true},
                        {"file:///etc/passwd", false, false},
                        {"javascript:alert(1)", false, false},
                        {"", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The opener collects addresses, so without this the one opened in an earlier round would
    // still be there.
    opener->clear();
    ctl->initUI();
    ctl->setBYoutobeUpload(true);
    ctl->setIsVimeoUpload(c.vimeo);
    ctl->setYoutubeFinishedDic(
        {{ExportProgressWndController::kWatchURLKey, QString::fromUtf8(c.url)},
         {ExportProgressWndController::kWatchURLTitleKey,
          QStringLiteral("Watch it on Youtube now")},
         {ExportProgressWndController::kSuccessTitleInfoKey,
          QStringLiteral("The file has been successfully uploaded to Youtube.")}});
    QString message, informative, linkText, note;
    whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
      message = alert->messageText();
      informative = alert->informativeText();
      if (QWidget* accessory = alert->accessoryView()) {
        // The note and the link fit in the alert.
        EXPECT_LE(accessory->mapTo(alert, QPoint(accessory->width(), 0)).x(), alert->width());
        if (auto* link = accessory->findChild<UrlLabel*>()) {
          linkText = link->text();
          // The link has to be clicked while the alert is running, before the OK below ends it.
          QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 10));
        }
        if (auto* n = accessory->findChild<QLabel*>(QStringLiteral("vimeoNote"))) note = n->text();
      }
      clickAlertButton(alert, QStringLiteral("OK"));
    });

    ctl->allTaskDidFinished();

    EXPECT_EQ(message, QStringLiteral("Congratulations!"));
    EXPECT_EQ(informative, QStringLiteral("The file has been successfully uploaded to Youtube."));
    EXPECT_EQ(linkText, QStringLiteral("Watch it on Youtube now"));
    // The note about Vimeo appears exactly when the upload went there; in the other rounds the
    // label is not found and the text stays empty.
    EXPECT_EQ(note.isEmpty(), !c.vimeo);
    if (c.vimeo) {
      EXPECT_TRUE(note.contains(QStringLiteral("Vimeo finish processing")));
    }
    if (c.opened) {
      EXPECT_EQ(opener->openedUrls(), QList<QUrl>{QUrl(QString::fromUtf8(c.url))});
    } else {
      EXPECT_TRUE(opener->openedUrls().isEmpty());
    }
    // Both flags are spent once the result has been shown, so the next run does not pass for an
    // upload that succeeded.
    EXPECT_FALSE(ctl->bYoutobeUpload());
    EXPECT_FALSE(ctl->isVimeoUpload());
  }
}

TEST_F(ExportProgressWnd, UnshownSuccessDoesNotStandForTheNextRun) {
  // A success whose run ends in a cancelled shut-down shows nothing...
  ctl->setBYoutobeUpload(true);
  ctl->setYoutubeFinishedDic({{ExportProgressWndController::kWatchURLKey,
                               QStringLiteral("https://www.youtube.com/watch?v=1")}});
  choose(ExportProgressWndController::kShutDown);
  whenModalShows<ThemedAlert>(
      [](ThemedAlert* alert) { clickAlertButton(alert, QStringLiteral("Cancel")); });
  ctl->allTaskDidFinished();

  // ...and the next run, which fails, shows its failure.
  ctl->initUI();
  ctl->setInformationAlert(failureAlert());
  // The success of the run before must be forgotten by now, or "Congratulations!" would come up in
  // place of the failure.
  AlertShowRecorder alerts;
  whenModalShows<ThemedAlert>(
      [](ThemedAlert* alert) { clickAlertButton(alert, QStringLiteral("OK")); });
  ctl->allTaskDidFinished();

  // The list holds the one failure text and nothing else, so no late alert from the first run
  // slipped in.
  EXPECT_EQ(alerts.shown, QStringList{QStringLiteral("Uploading is failed maybe due to network.")});
}

TEST_F(ExportProgressWnd, CancelButtonAndCloseButtonAskTheDelegate) {
  ctl->showProgressWindow();
  QWidget* w = ctl->window();
  MGHoverButton* cancel = ctl->cancelButton();
  EXPECT_EQ(cancel->title(), QStringLiteral("Cancel"));
  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  ASSERT_EQ(delegate.cancels.size(), 1u);
  // The delegate is told which window asked.
  EXPECT_EQ(delegate.cancels.front(), ctl.get());

  // The close button asks too, and the window stays until the run ends.
  w->close();
  EXPECT_EQ(delegate.cancels.size(), 2u);
  // The close is refused: the button only passes the request on, and the window goes away when
  // closeProgressWindow() is called.
  EXPECT_TRUE(w->isVisible());

  // No sender: nothing.
  ctl->cancel(nullptr);
  EXPECT_EQ(delegate.cancels.size(), 2u);

  // While cancelling is off neither does anything.
  ctl->setCanCancel(false);
  // The button is disabled, so the click that follows has no effect.
  EXPECT_FALSE(cancel->isEnabled());
  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  // The title bar's close button is not disabled along with Cancel, so closing has to check for
  // itself whether cancelling is allowed.
  w->close();
  EXPECT_EQ(delegate.cancels.size(), 2u);
  EXPECT_TRUE(w->isVisible());
  ctl->setCanCancel(true);
  ctl->closeProgressWindow();
}

// Escape is the Cancel button: it asks the delegate (the window stays until
// the run ends), does nothing while cancelling is off, and is the
// question's own while a question of the window is up.
TEST_F(ExportProgressWnd, EscapeIsTheCancelButton) {
  ctl->showProgressWindow();
  QWidget* w = ctl->window();
  // The key presses below go to the native window, which has to be on screen before they can
  // arrive.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  ASSERT_EQ(delegate.cancels.size(), 1u);
  EXPECT_EQ(delegate.cancels.front(), ctl.get());
  EXPECT_TRUE(w->isVisible());

  ctl->setCanCancel(false);
  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(delegate.cancels.size(), 1u);
  ctl->setCanCancel(true);

  // A modal question is up (the delegate's "are you sure"): the key is not
  // the window's, even when it reaches the window.
  QDialog question(w);
  question.setModal(true);
  // Shown with show() and not exec(), so the test carries on while the dialog is modal.
  question.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &question);
  // Sent to the widget and not to its native window, as the modal dialog would keep the key from
  // the latter. The window itself has to see that a question is up.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_EQ(delegate.cancels.size(), 1u);
  question.close();
  ctl->closeProgressWindow();
}

TEST_F(ExportProgressWnd, InitUIResetsForTheNextRun) {
  choose(ExportProgressWndController::kShutDown);
  ctl->setTaskCanceled(true);
  ctl->setInformationAlert(failureAlert());
  // The file need not exist, as this run never gets to its end and only the list is looked at.
  ctl->addFinishedTaskFilePath(QStringLiteral("/tmp/a.mp4"));
  ctl->setYoutubeFinishedDic({{ExportProgressWndController::kWatchURLKey, QStringLiteral("x")}});
  ctl->setBYoutobeUpload(true);

  ctl->initUI();

  // The choice does not carry over. A shut-down picked for one run must not take the machine down
  // after the next.
  EXPECT_EQ(ctl->pdbFinishedActionName()->selectedTag(), ExportProgressWndController::kDoNothing);
  EXPECT_EQ(ctl->pdbFinishedActionName()->titleOfSelectedItem(), QStringLiteral("Do Nothing"));
  EXPECT_FALSE(ctl->taskCanceled());
  EXPECT_EQ(ctl->informationAlert(), nullptr);
  EXPECT_TRUE(ctl->finishedTaskFilePaths().isEmpty());
  EXPECT_TRUE(ctl->youtubeFinishedDic().isEmpty());
  EXPECT_FALSE(ctl->bYoutobeUpload());
  EXPECT_EQ(ctl->countDownTimeLength(), ExportProgressWndController::kShutDownCountDown);
  const QStringList titles = ctl->pdbFinishedActionName()->itemTitles();
  // SetUp has called initUI() once already, so the exact list also shows that a second call does
  // not add the items again.
  EXPECT_EQ(titles,
            (QStringList{QStringLiteral("Do Nothing"), QStringLiteral("Put Computer to Sleep"),
                         QStringLiteral("Shut Down My Computer")}));
  EXPECT_EQ(ctl->finishedTipLabel()->text(), QStringLiteral("After Finished: "));
  EXPECT_EQ(ctl->window()->windowTitle(), QStringLiteral("Progress"));
}

TEST_F(ExportProgressWnd, WindowLooksAsThemed) {
  ctl->setTaskDescription(QStringLiteral("Uploading...(2/3)"));
  ctl->setProgress(50);
  ctl->showProgressWindow();
  QWidget* w = ctl->window();
  ASSERT_TRUE(waitFor([&] { return w->isVisible(); }));
  // The window is painted into an image, so the colours are read from what it draws and not from
  // its settings.
  const QImage shot = w->grab().toImage();
  // The blue title strip across the top, the grey window below it.
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 4, 3)), QColor(9, 141, 255));
  EXPECT_EQ(QColor(shot.pixel(4, shot.height() / 2)), QColor(221, 221, 221));
  EXPECT_EQ(ctl->titleLabel()->text(), QStringLiteral("Progress"));
  // The bar's fill reaches half way.
  CustomerProgressView* bar = ctl->progressView();
  EXPECT_FALSE(bar->bgImage().isNull());
  EXPECT_FALSE(bar->fillImage().isNull());
  // Half way for a progress of 50, as the bar runs up to 100.
  EXPECT_FLOAT_EQ(bar->progressRate(), 0.5f);
  ctl->closeProgressWindow();
}

TEST(ExportProgressWndCountdown, TranslatedTextTakesTheSecondsSafely) {
  struct Case {
    const char* translation;
    const char* shown;
  };
  // The first integer placeholder takes the seconds, be it %d, %ld or %@, and a second one stays
  // as it is. "%%" turns into a single percent sign. "%s" is left as text and does not use up the
  // number, so "%s and %@" gives "%s and 30". A translation without a placeholder is shown
  // unchanged.
  const Case cases[] = {{"Noch %d Sekunden", "Noch 30 Sekunden"},
                        {"%d s (100%%)", "30 s (100%)"},
                        {"%ld seconds, then %d", "30 seconds, then %d"},
                        {"Gleich ist es so weit", "Gleich ist es so weit"},
                        {"%s and %@", "%s and 30"}};
  // This test does not use the fixture and has to bring its own recorder.
  auto power = std::make_shared<platform::RecordingPowerBackend>();
  platform::SystemPower::share().setBackend(power);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translation);
    testsupport::LocalizedResources resources;
    // A fatal failure inside make() would only leave make(); the macro makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(resources.make(
        "en", {{QStringLiteral("en.lproj/Localizable.strings"),
                QByteArray("\"AutoShutDowninformativeText\" = \"") + c.translation + "\";\n"}}));
    // The controller is made after the resources, so its texts come from this round's translation,
    // and it is destroyed before them.
    ExportProgressWndController ctl;
    ctl.setCountDownTickInterval(1000);
    ASSERT_TRUE(
        ctl.pdbFinishedActionName()->selectItemWithTag(ExportProgressWndController::kShutDown));
    QString shown;
    whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
      shown = alert->informativeText();
      // Each round is cancelled, which is why no power call may have been recorded by the end of
      // the loop.
      clickAlertButton(alert, QStringLiteral("Cancel"));
    });
    ctl.allTaskDidFinished();
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
  }
  EXPECT_TRUE(power->calls().isEmpty());
  platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
}

}  // namespace
