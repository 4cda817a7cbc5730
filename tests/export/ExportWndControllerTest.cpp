// The export window driven as the conversion list and the upload bridge
// drive it: the real window, its pages, its progress window and the real
// bridges, with a recording conversion list, the conversion notifications
// posted as the list posts them and the bridge's reports given as the bridge
// gives them. The message boxes and result alerts are answered as a user
// would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <optional>
#include <thread>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "ExportDelegate.h"
#include "ExportProgressWndController.h"
#include "ExportWndController.h"
#include "FSWebView.h"
#include "FacebookViewController.h"
#include "FakeSharingService.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "ModalWatch.h"
#include "NamedRecursiveLock.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "ShareViewController.h"
#include "TestSupport.h"
#include "ThemedAlert.h"
#include "UploadAccountStore.h"
#include "UrlLabel.h"
#include "VimeoPageViewController.h"
#include "Workspace.h"
#include "YoutubePageViewController.h"

namespace {

using testsupport::waitFor;

// The conversion list as the window sees it: answers what the test sets and
// records what it is told.
class RecordingList : public ExportDelegate {
 public:
  int files = 1;
  double maxLength = 30, maxSize = 10, allSize = 10;
  bool enoughSpace = true;
  bool allFinished = true;

  QStringList calls() const {
    QMutexLocker l(&mutex_);
    return calls_;
  }
  bool called(const char* name) const { return calls().contains(QLatin1String(name)); }
  QVariantMap quality;
  std::atomic<bool> canceledOnMainThread{false};
  std::atomic<bool> cancelLockHeldElsewhere{false};

  void exportDidChangedExportType(const QString& type) override { record("changed:" + type); }
  void exportDidSelectedQuality(const platform::Notification& note) override {
    quality = note.userInfo;
    record("exportDidSelectedQuality");
  }
  void exportWilStart(ExportWnd*) override { record("exportWilStart"); }
  void exportDidCanceled(ExportWnd*) override {
    canceledOnMainThread = QThread::currentThread() == qApp->thread();
    // Another thread finds the cancel lock taken while this runs.
    bool taken = false;
    std::thread probe([&] {
      QRecursiveMutex& lock = namedRecursiveLock(QStringLiteral("CancelingTask"));
      taken = !lock.tryLock();
      if (!taken) lock.unlock();
    });
    probe.join();
    cancelLockHeldElsewhere = taken;
    record("exportDidCanceled");
  }
  void exportDidStart(ExportWnd*) override { record("exportDidStart"); }
  void exportDidAllFinished(ExportWnd*) override { record("exportDidAllFinished"); }
  void exportDidItemFinished(ExportWnd*) override { record("exportDidItemFinished"); }
  void exportDidShowWndProgressModalSession(ExportWnd*) override {
    record("exportDidShowWndProgressModalSession");
  }
  int exportFilesCount() override { return files; }
  double getMaxLengthOfConvertFiles() override { return maxLength; }
  double getMaxSizeOfConvertFiles() override { return maxSize; }
  double getAllSizeOfConvertFiles() override { return allSize; }
  bool isHasEnoughSpaceForConverter() override { return enoughSpace; }
  bool isExportItemALLFinished() override { return allFinished; }

 private:
  void record(const QString& call) {
    QMutexLocker l(&mutex_);
    calls_ << call;
  }
  mutable QMutex mutex_;
  QStringList calls_;
};

class MainWindow : public MainWindowProvider {
 public:
  QWidget* mainWindow() const override { return window.get(); }
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

// A resources folder like the program's, with an Info.plist that has the
// given additions.
class ResourcesWith {
 public:
  explicit ResourcesWith(const QVariantMap& additions) {
    const QString original = platform::Bundle::main().resourcePath();
    QDir source(original);
    for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      if (entry == QLatin1String("Info.plist")) continue;
      QFile::link(source.filePath(entry), dir_.filePath(entry));
    }
    QVariantMap info =
        platform::PropertyList::readFile(source.filePath(QStringLiteral("Info.plist")))->toMap();
    for (auto it = additions.cbegin(); it != additions.cend(); ++it) {
      // Dictionaries are merged: the new entries replace those of the same key.
      if (it.value().typeId() == QMetaType::QVariantMap &&
          info.value(it.key()).typeId() == QMetaType::QVariantMap) {
        QVariantMap merged = info.value(it.key()).toMap();
        const QVariantMap added = it.value().toMap();
        for (auto a = added.cbegin(); a != added.cend(); ++a) merged.insert(a.key(), a.value());
        info.insert(it.key(), merged);
      } else {
        info.insert(it.key(), it.value());
      }
    }
    platform::PropertyList::writeFile(dir_.filePath(QStringLiteral("Info.plist")), info,
                                      platform::PropertyList::Format::Xml);
    qputenv("RAZODEV_RESOURCES", QFile::encodeName(dir_.path()));
    platform::Bundle::main().reload();
  }
  ~ResourcesWith() {
    guard_.reset();
    platform::Bundle::main().reload();
  }

 private:
  std::optional<testsupport::EnvGuard> guard_{std::in_place, "RAZODEV_RESOURCES"};
  QTemporaryDir dir_;
};

// Types the text key by key into the field.
void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
}

// Every service at a loopback port where nothing listens: the tests never
// reach a real service.
QVariantMap closedEndpoints() {
  const QString closed = QStringLiteral("http://127.0.0.1:9");
  const QVariantMap common{{"auth", closed + "/auth"}, {"token", closed + "/token"}};
  QVariantMap youtube = common, facebook = common, vimeo = common;
  youtube.insert("api", closed + "/youtube/v3");
  youtube.insert("upload", closed + "/upload/youtube/v3/videos");
  youtube.insert("watch", closed + "/watch?v=");
  youtube.insert("signin", "browser");
  facebook.insert("graph", closed + "/v19.0");
  facebook.insert("video", closed + "/v19.0");
  facebook.insert("watch", closed + "/");
  facebook.insert("signin", "embedded");
  vimeo.insert("api", closed);
  vimeo.insert("signin", "embedded");
  return {{"youtube", youtube}, {"facebook", facebook}, {"vimeo", vimeo}};
}

// An account of the service that the sharing script accepts without asking
// the service.
void storeSignedInAccount(const char* key, const QString& name) {
  QVariantMap account;
  account.insert(QStringLiteral("name"), name);
  account.insert(QStringLiteral("access_token"),
                 QStringLiteral(R"({"access_token":"t0k3n","refresh_token":"","expires_at":0})"));
  account.insert(QStringLiteral("api_key"), QStringLiteral("key"));
  account.insert(QStringLiteral("api_secret"), QStringLiteral("secret"));
  account.insert(QStringLiteral("Api_category_key"), QStringList{"Music", "Gaming"});
  ASSERT_TRUE(UploadAccountStore::shared().setAccount(QString::fromLatin1(key), account));
}

class ExportWndControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
    setMainWindowProvider(&main_);
    main_.window->resize(900, 600);
    main_.window->show();
    ExportWndController::registerFactory();
    resources_.emplace(QVariantMap{{QStringLiteral("UploadServiceEndpoints"), closedEndpoints()}});
  }
  void TearDown() override {
    wnd_.reset();
    setMainWindowProvider(nullptr);
    platform::Workspace::setOpener(nullptr);
    ExportWnd::setFactory({});
    resources_.reset();
  }

  ExportWndController* makeWindow() {
    std::unique_ptr<ExportWnd> made = ExportWnd::create();
    wnd_.reset(static_cast<ExportWndController*>(made.release()));
    wnd_->loadWindow();
    wnd_->setExportDelegate(&list_);
    wnd_->window()->show();
    return wnd_.get();
  }

  ExportProgressWndController* progress() const { return wnd_->progressWndController(); }

  // A converted file, as the conversion list leaves it.
  QString convertedFile(const char* name = "clip.mp4") {
    const QString path = files_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(testsupport::writeFile(path, QByteArray(4096, 'v')));
    return path;
  }

  static void postProgress(int percent) {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("UploadingFileConvertProgressNotification"), QVariant(),
        {{QStringLiteral("ConverterProcess"), percent}});
  }
  static void postDidStop(const QString& path, bool failed = false) {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("UploadingFileConvertDidStopNotification"), QVariant(),
        {{QStringLiteral("ConverterFilePath"), path},
         {QStringLiteral("IsConverterFailed"), failed ? 1 : 0}});
  }

  // Runs `action` and answers the run's result alert; its texts are kept.
  struct Result {
    QString message, informative, link;
    QUrl url;
  };
  Result endRun(const std::function<void()>& action) {
    Result result;
    bool shown = false;
    testsupport::whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
      shown = true;
      result.message = alert->messageText();
      result.informative = alert->informativeText();
      if (auto* label = alert->accessoryView()
                            ? alert->accessoryView()->findChild<UrlLabel*>(QString())
                            : nullptr) {
        result.link = label->stringValue();
        result.url = label->url();
      } else if (auto* own = qobject_cast<UrlLabel*>(alert->accessoryView())) {
        result.link = own->stringValue();
        result.url = own->url();
      }
      alert->buttons().first()->click();
    });
    action();
    EXPECT_TRUE(waitFor([&] { return shown; }));
    return result;
  }

  // Answers the next message box with its default (1) or other button.
  static void answerNextBox(bool ok, bool* asked) {
    testsupport::whenModalShows<MGMessageBox>([ok, asked](MGMessageBox* box) {
      *asked = true;
      (ok ? box->defaultButtion() : box->otherButton())->click();
    });
  }

  std::optional<ResourcesWith> resources_;
  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
  MainWindow main_;
  RecordingList list_;
  std::unique_ptr<ExportWndController> wnd_;
  QTemporaryDir files_;
};

TEST_F(ExportWndControllerTest, ThreeFilesShowTheirCountersAndTheTwoHalvesOfEachBar) {
  storeSignedInAccount("FacebookAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showFacebookPage(nullptr);
  ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }));
  EXPECT_EQ(w->currentPageTip()->text(), QStringLiteral("Fenna"));
  list_.files = 3;
  list_.allFinished = false;

  QTest::mouseClick(w->okButton(), Qt::LeftButton);
  EXPECT_EQ(list_.calls().mid(list_.calls().indexOf("exportDidSelectedQuality")),
            (QStringList{"exportDidSelectedQuality", "exportWilStart", "exportDidStart",
                         "exportDidShowWndProgressModalSession"}));
  EXPECT_EQ(list_.quality.value("ConverterExportType").toString(), QStringLiteral("facb"));
  EXPECT_EQ(w->taskType(), QStringLiteral("conv"));
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_TRUE(progress()->window()->isVisible());
  EXPECT_EQ(progress()->taskDescription(), QStringLiteral("Converting...(1/3)"));

  postProgress(40);
  EXPECT_DOUBLE_EQ(progress()->progress(), 20.0);
  postDidStop(convertedFile("one.mp4"));
  EXPECT_EQ(w->taskType(), QStringLiteral("upld"));
  EXPECT_EQ(progress()->taskDescription(), QStringLiteral("Uploading...(1/3)"));
  EXPECT_DOUBLE_EQ(progress()->progress(), 50.0);
  w->authUploadObjectUploadProcessChanged(w->facebookUploader(), 40);
  EXPECT_DOUBLE_EQ(progress()->progress(), 70.0);

  w->authUploadObjectUploadSuccess(w->facebookUploader(), QStringLiteral("https://f/1"), 0);
  EXPECT_TRUE(list_.called("exportDidItemFinished"));
  EXPECT_DOUBLE_EQ(progress()->progress(), 0.0);
  EXPECT_EQ(progress()->taskDescription(), QStringLiteral("Converting...(2/3)"));
  postProgress(40);
  EXPECT_DOUBLE_EQ(progress()->progress(), 20.0);
  EXPECT_FALSE(w->isExportFinished());
}

TEST_F(ExportWndControllerTest, OneFileShowsNoCounterAndTheLastUploadEndsWithTheLink) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }));
  EXPECT_EQ(w->okButton()->title(), QStringLiteral("Upload"));
  w->ok(nullptr);
  EXPECT_EQ(progress()->taskDescription(), QStringLiteral("Converting..."));
  postDidStop(convertedFile());
  // YouTube leaves the description as it is while uploading.
  EXPECT_EQ(progress()->taskDescription(), QStringLiteral("Converting..."));
  EXPECT_EQ(w->taskType(), QStringLiteral("upld"));

  const Result r = endRun([&] {
    w->authUploadObjectUploadSuccess(w->youtubeUploader(), QStringLiteral("https://y/watch?v=1"),
                                     1);
  });
  EXPECT_EQ(r.informative, QStringLiteral("The file has been successfully uploaded to Youtube."));
  EXPECT_EQ(r.link, QStringLiteral("Watch it on Youtube now"));
  EXPECT_EQ(r.url, QUrl(QStringLiteral("https://y/watch?v=1")));
  EXPECT_TRUE(w->isExportFinished());
  EXPECT_EQ(w->taskType(), QStringLiteral("none"));
  EXPECT_EQ(list_.calls().count("exportDidAllFinished"), 1);
  // The run's file is shown in the file manager.
  ASSERT_EQ(opener_->shownItems().size(), 1);
}

TEST_F(ExportWndControllerTest, FacebookAsksOnlyPastTenMinutesOrOneHundredMegabytes) {
  storeSignedInAccount("FacebookAuthorInfoKey", QStringLiteral("Fenna"));
  const struct {
    double size, length;
    bool asks;
  } cases[] = {{100.0, 600.9, false}, {100.01, 10, true}, {10, 601.0, true}};
  for (const auto& c : cases) {
    RecordingList list;
    list.maxSize = c.size;
    list.maxLength = c.length;
    ExportWndController* w = makeWindow();
    w->setExportDelegate(&list);
    w->showFacebookPage(nullptr);
    bool asked = false;
    answerNextBox(true, &asked);
    w->ok(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, c.asks) << c.size << " MB " << c.length << " s";
    // Asked or not, the run goes on.
    EXPECT_TRUE(list.called("exportDidStart")) << c.size << " MB " << c.length << " s";
    w->setExportDelegate(nullptr);
    wnd_.reset();
  }
}

TEST_F(ExportWndControllerTest, RefusingALimitEndsTheRunBeforeAnyConversion) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  const struct {
    double length;
    bool asks;
  } cases[] = {{900.9, false}, {901.0, true}};
  for (const auto& c : cases) {
    RecordingList list;
    list.maxLength = c.length;
    ExportWndController* w = makeWindow();
    w->setExportDelegate(&list);
    w->showYoutubePage(nullptr);
    bool asked = false;
    answerNextBox(false, &asked);
    w->ok(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, c.asks) << c.length;
    EXPECT_EQ(list.called("exportWilStart"), !c.asks) << c.length;
    EXPECT_EQ(list.called("exportDidAllFinished"), c.asks) << c.length;
    w->setExportDelegate(nullptr);
    wnd_.reset();
  }
}

TEST_F(ExportWndControllerTest, NotEnoughSpaceSaysHowMuchAndEndsTheRun) {
  list_.enoughSpace = false;
  list_.allSize = 1234.56;
  ExportWndController* w = makeWindow();
  w->showVimeoPage(nullptr);
  QString text;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    text = box->messageTextField()->text();
    box->defaultButtion()->click();
  });
  w->ok(nullptr);
  EXPECT_EQ(text, QStringLiteral("No enough space available for the output file(s),please free "
                                 "up 1234.6 MB disk space."));
  EXPECT_TRUE(w->isExportFinished());
  EXPECT_FALSE(list_.called("exportWilStart"));
  EXPECT_TRUE(list_.called("exportDidAllFinished"));
}

TEST_F(ExportWndControllerTest, CancelDuringAConversionEndsAtOnceAndStopsTheListAfterwards) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->ok(nullptr);
  ASSERT_EQ(w->taskType(), QStringLiteral("conv"));
  bool asked = false;
  answerNextBox(true, &asked);
  QTest::mouseClick(progress()->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(asked);
  // The run has ended before the conversions are stopped.
  EXPECT_TRUE(w->isExportFinished());
  EXPECT_TRUE(list_.called("exportDidAllFinished"));
  EXPECT_TRUE(progress()->taskCanceled());
  w->waitForCancelStep();
  // The list is stopped after the run's end, on the main thread, under the lock.
  const QStringList calls = list_.calls();
  EXPECT_GT(calls.indexOf("exportDidCanceled"), calls.indexOf("exportDidAllFinished"));
  EXPECT_TRUE(list_.canceledOnMainThread);
  EXPECT_TRUE(list_.cancelLockHeldElsewhere);
  // The cancelled conversion's report changes nothing: no alert, no upload.
  postDidStop(convertedFile(), true);
  EXPECT_EQ(w->taskType(), QStringLiteral("none"));
  EXPECT_EQ(list_.calls().count("exportDidAllFinished"), 1);
}

TEST_F(ExportWndControllerTest, AnsweringCancelToTheQuestionKeepsTheRunGoing) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->ok(nullptr);
  bool asked = false;
  answerNextBox(false, &asked);
  w->cancelTask(progress());
  EXPECT_TRUE(asked);
  EXPECT_FALSE(w->isExportFinished());
  EXPECT_EQ(w->taskType(), QStringLiteral("conv"));
  EXPECT_FALSE(list_.called("exportDidCanceled"));
}

TEST_F(ExportWndControllerTest, FailuresEndTheRunWithTheirAlerts) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  const QUrl support(QStringLiteral("https://www.zadovizo.example/support/"));
  const auto start = [&] {
    RecordingList* list = new RecordingList;
    ExportWndController* w = makeWindow();
    w->setExportDelegate(list);
    w->showYoutubePage(nullptr);
    w->ok(nullptr);
    return std::pair<ExportWndController*, std::unique_ptr<RecordingList>>(w, list);
  };
  {
    auto [w, list] = start();
    const Result r = endRun([&] { postDidStop(files_.filePath("missing.mp4")); });
    EXPECT_EQ(r.message, QStringLiteral("Uploading failed because the file can not be found."));
    EXPECT_EQ(r.informative, platform::LocalizedString(QStringLiteral("ExportFailedAlertMessage")));
    EXPECT_NE(r.informative, QStringLiteral("ExportFailedAlertMessage"));
    EXPECT_TRUE(r.link.isEmpty());
    EXPECT_TRUE(list->called("exportDidAllFinished"));
    w->setExportDelegate(nullptr);
    wnd_.reset();
  }
  {
    auto [w, list] = start();
    postDidStop(convertedFile());
    const Result r = endRun(
        [&] { w->authUploadObjectUploadFailed(w->youtubeUploader(), QStringLiteral("reset")); });
    EXPECT_EQ(r.message, QStringLiteral("Uploading is failed maybe due to network."));
    EXPECT_TRUE(r.informative.isEmpty());
    EXPECT_EQ(r.link, QStringLiteral(
                          "For more information, please click here to contact our support team."));
    EXPECT_EQ(r.url, support);
    w->setExportDelegate(nullptr);
    wnd_.reset();
  }
  {
    auto [w, list] = start();
    postDidStop(convertedFile());
    const Result r =
        endRun([&] { w->authUploadObjectUploadAccessTokenExpired(w->youtubeUploader()); });
    EXPECT_EQ(r.message, QStringLiteral("Authorization expired"));
    EXPECT_EQ(r.informative, QStringLiteral("Upload failure, The Authorized failure."));
    EXPECT_EQ(r.url, support);
    EXPECT_EQ(list->calls().count("exportDidAllFinished"), 1);
    w->setExportDelegate(nullptr);
    wnd_.reset();
  }
}

TEST_F(ExportWndControllerTest, AFailedConversionEndsTheRunInsteadOfUploading) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->ok(nullptr);
  // The failed conversion left a partial file behind: it is not uploaded.
  const QString partial = convertedFile("partial.mp4");
  const Result r = endRun([&] { postDidStop(partial, true); });
  EXPECT_EQ(r.message,
            QStringLiteral("Conversion is failed, please contact the Customer Service."));
  EXPECT_EQ(r.url, QUrl(QStringLiteral("https://www.zadovizo.example/support/")));
  EXPECT_TRUE(w->isExportFinished());
  EXPECT_NE(w->taskType(), QStringLiteral("upld"));
  EXPECT_EQ(list_.calls().count("exportDidAllFinished"), 1);
}

TEST_F(ExportWndControllerTest, TheWindowDoesNotCloseWhileARunIsInProgress) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->ok(nullptr);
  w->window()->show();
  w->window()->windowHandle()->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->isExportFinished());
  EXPECT_FALSE(list_.called("exportDidCanceled"));
  EXPECT_EQ(w->taskType(), QStringLiteral("conv"));
}

TEST_F(ExportWndControllerTest, TheCloseButtonCancelsWhenNoRunIsInProgress) {
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->window()->windowHandle()->close();
  ASSERT_TRUE(waitFor([&] { return list_.called("exportDidAllFinished"); }));
  EXPECT_TRUE(list_.called("exportDidCanceled"));
  EXPECT_FALSE(w->window()->isVisible());
}

// The window opened and closed again and again in one run, each service's
// page shown, the sign-in sheet closed by the user or Cancel pressed before
// the page switch's sign-in part has come. The list lets a window go a moment
// after it has said it is done, or keeps it for a while.
TEST_F(ExportWndControllerTest, OpensAndClosesTenTimesWhateverTheSignInWasDoing) {
  ShareViewController* share = ShareViewController::sharedShareViewController();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ExportWndController* w = makeWindow();
    const qsizetype opened = opener_->openedUrls().size();
    switch (round % 3) {
      case 0:
        w->showYoutubePage(nullptr);
        break;
      case 1:
        w->showFacebookPage(nullptr);
        break;
      default:
        w->showVimeoPage(nullptr);
        break;
    }
    const bool sheetFirst = round % 2 == 0;
    if (sheetFirst) {
      // The sign-in sheet comes up over the window; the user quits it.
      ASSERT_TRUE(waitFor([&] { return share->authWindow()->isVisible(); }));
      EXPECT_EQ(share->authWindow()->parentWidget(), w->window());
      QTest::mouseClick(share->quitButton(), Qt::LeftButton);
      ASSERT_FALSE(share->authWindow()->isVisible());
    }
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(list_.calls().count(QStringLiteral("exportDidAllFinished")), round + 1);
    if (sheetFirst) {
      // Let go as the conversion list does: once the window's call returned.
      std::shared_ptr<ExportWndController> retired(wnd_.release());
      QTimer::singleShot(0, [retired] { (void)retired; });
    }
    // Whatever was to come after the page switch comes to nothing.
    QTest::qWait(2 * ExportWndController::kPageSwitchDelayMs);
    EXPECT_FALSE(share->authWindow()->isVisible());
    if (!sheetFirst) {
      EXPECT_EQ(opener_->openedUrls().size(), opened);
    }
  }
  // And the sheet still serves a window.
  ExportWndController* w = makeWindow();
  w->showFacebookPage(nullptr);
  ASSERT_TRUE(waitFor([&] { return share->authWindow()->isVisible(); }));
  EXPECT_EQ(share->authWindow()->parentWidget(), w->window());
}

TEST_F(ExportWndControllerTest, EscapeIsTheCloseButton) {
  storeSignedInAccount("FacebookAuthorInfoKey", QStringLiteral("Fenna"));
  ExportWndController* w = makeWindow();
  w->showFacebookPage(nullptr);
  ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }));
  // From the field being typed in.
  QTest::keyClick(w->facebookPage()->titleField(), Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return list_.called("exportDidAllFinished"); }));
  EXPECT_TRUE(list_.called("exportDidCanceled"));
  EXPECT_FALSE(w->window()->isVisible());
}

TEST_F(ExportWndControllerTest, EscapeDoesNotCloseTheWindowWhileItsCloseButtonIsDisabled) {
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  w->setPageEnable(false);
  QTest::keyClick(w->window(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_FALSE(list_.called("exportDidCanceled"));
}

TEST_F(ExportWndControllerTest, TheStartButtonReadsUploadWhicheverPageComesFirst) {
  using Show = void (ExportWndController::*)(QObject*);
  const Show pages[] = {&ExportWndController::showFacebookPage,
                        &ExportWndController::showVimeoPage,
                        &ExportWndController::showYoutubePage};
  for (const Show first : pages) {
    ExportWndController* w = makeWindow();
    (w->*first)(nullptr);
    EXPECT_EQ(w->okButton()->title(), QStringLiteral("Upload")) << w->exportType().toStdString();
    for (const Show next : pages) {
      (w->*next)(nullptr);
      EXPECT_EQ(w->okButton()->title(), QStringLiteral("Upload")) << w->exportType().toStdString();
    }
  }
}

// The category list comes with the YouTube page, before the user has signed
// in; the refresh button brings the account's list and says what is shown.
TEST_F(ExportWndControllerTest, TheCategoryRefreshBringsTheAccountsListAndSaysSo) {
  ExportWndController* w = makeWindow();
  YoutubePageViewController* page = w->youtubePage();
  w->showYoutubePage(nullptr);
  ShareViewController* share = ShareViewController::sharedShareViewController();
  ASSERT_TRUE(waitFor([&] { return share->authWindow()->isVisible(); }));
  QTest::mouseClick(share->quitButton(), Qt::LeftButton);
  const int standard = page->pdbCategory()->numberOfItems();
  ASSERT_GT(standard, 2) << "YouTube's standard list";

  QTest::mouseClick(page->refreshCategoryButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return page->categoryStatus()->isVisible(); }));
  EXPECT_EQ(page->categoryStatus()->text(),
            QStringLiteral("Sign in to YouTube to get the categories of your account."));
  EXPECT_EQ(page->pdbCategory()->numberOfItems(), standard);

  // Signed in meanwhile: the account's own list.
  storeSignedInAccount("YoutubeAuthorInfoKey", QStringLiteral("Fenna"));
  QTest::mouseClick(page->refreshCategoryButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return page->pdbCategory()->numberOfItems() == 2; }));
  EXPECT_EQ(page->pdbCategory()->itemTitles(), (QStringList{"Music", "Gaming"}));
  EXPECT_EQ(page->categoryStatus()->text(),
            QStringLiteral("The categories of your YouTube account are shown."));
  EXPECT_TRUE(w->okButton()->isEnabled());
}

TEST_F(ExportWndControllerTest, TheMainWindowsCornerAndCloseButtonDoNothingWhileTheWindowExists) {
  QWidget* main = main_.window.get();
  auto* corner = new QPushButton(QStringLiteral("x"), main);
  corner->setGeometry(0, 0, 60, 24);
  auto* elsewhere = new QPushButton(QStringLiteral("y"), main);
  elsewhere->setGeometry(300, 300, 60, 24);
  corner->show();
  elsewhere->show();
  int cornerClicks = 0, elsewhereClicks = 0;
  QObject::connect(corner, &QPushButton::clicked, [&] { ++cornerClicks; });
  QObject::connect(elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });

  makeWindow();
  QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseClick(elsewhere, Qt::LeftButton);
  EXPECT_EQ(cornerClicks, 0);
  EXPECT_EQ(elsewhereClicks, 1);
  main->windowHandle()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main->isVisible());
  main->close();
  EXPECT_TRUE(main->isVisible());

  wnd_.reset();
  QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(cornerClicks, 1);
  main->windowHandle()->close();
  EXPECT_TRUE(waitFor([&] { return !main->isVisible(); }));
}

TEST_F(ExportWndControllerTest, AServiceWithoutAnAccountEntryGetsNoApplicationKey) {
  {
    ExportWndController* w = makeWindow();
    for (AuthUploadObject* u : {w->youtubeUploader(), w->facebookUploader(), w->vimeoUploader()}) {
      EXPECT_TRUE(u->appID().isNull());
      EXPECT_TRUE(u->appSecret().isNull());
      EXPECT_EQ(u->redirectURL(), QStringLiteral("http://127.0.0.1/oauth2callback"));
    }
    wnd_.reset();
  }
  const QVariantList accounts{
      QVariantMap{{"typeID", "Vimeo"}, {"appId", "v-first"}, {"appSecret", "vs1"}},
      QVariantMap{{"typeID", "Youtube"}, {"appId", "y-id"}, {"appSecret", "ys"}},
      QVariantMap{{"typeID", "Vimeo"}, {"appId", "v-second"}, {"appSecret", "vs2"}},
  };
  ResourcesWith resources({{QStringLiteral("UploadAccount"), accounts}});
  ExportWndController* w = makeWindow();
  EXPECT_EQ(w->youtubeUploader()->appID(), QStringLiteral("y-id"));
  EXPECT_EQ(w->youtubeUploader()->appSecret(), QStringLiteral("ys"));
  EXPECT_EQ(w->vimeoUploader()->appID(), QStringLiteral("v-first"));
  EXPECT_TRUE(w->facebookUploader()->appID().isNull());
  EXPECT_EQ(w->youtubeUploader()->authUploadType(), 1);
  EXPECT_EQ(w->facebookUploader()->authUploadType(), 0);
  EXPECT_EQ(w->vimeoUploader()->authUploadType(), 2);
  QString id = QStringLiteral("kept");
  EXPECT_FALSE(
      ExportWndController::authUploadObjectAccountWithType(QStringLiteral("none"), &id, nullptr));
  EXPECT_EQ(id, QStringLiteral("kept"));
}

TEST_F(ExportWndControllerTest, ChoosingTheShownPageStartsNoSecondSignIn) {
  testsupport::FakeSharingService youtube(testsupport::FakeSharingService::Service::YouTube);
  ASSERT_TRUE(youtube.start());
  ResourcesWith resources({{QStringLiteral("UploadAccount"),
                            QVariantList{QVariantMap{{"typeID", "Youtube"},
                                                     {"appId", youtube.clientId()},
                                                     {"appSecret", youtube.clientSecret()}}}},
                           {QStringLiteral("UploadServiceEndpoints"),
                            QVariantMap{{QStringLiteral("youtube"), youtube.endpoints()}}}});
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  // Signed out: 200 ms later the sign-in starts in the browser.
  ASSERT_TRUE(waitFor([&] { return opener_->openedUrls().size() == 1; }));
  EXPECT_TRUE(opener_->openedUrls().first().toString().startsWith(youtube.authorizePageUrl()));
  QWidget* host = ShareViewController::sharedShareViewController()->authWebView();
  const QPointer<QWidget> panel = host->findChild<QWidget*>(QStringLiteral("browserSignInPanel"));
  ASSERT_TRUE(panel);
  EXPECT_FALSE(w->closeButtonEnabled());
  EXPECT_TRUE(w->signInButton()->isVisible());
  EXPECT_EQ(w->signInButton()->title(), QStringLiteral("Sign In"));
  EXPECT_FALSE(w->okButton()->isEnabled());

  w->showYoutubePage(nullptr);
  const QRect row0 = w->tableView()->visualRect(w->tableView()->model()->index(0, 0));
  QTest::mouseClick(w->tableView()->viewport(), Qt::LeftButton, {}, row0.center());
  QTest::qWait(3 * ExportWndController::kPageSwitchDelayMs);
  EXPECT_EQ(opener_->openedUrls().size(), 1);
  EXPECT_TRUE(panel);
}

TEST_F(ExportWndControllerTest, TheTableSwitchesPagesAndTellsTheList) {
  // The service is not reachable: its quota is unknown.
  storeSignedInAccount("VimeoAuthorInfoKey", QStringLiteral("Vim User"));
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  const QRect row2 = w->tableView()->visualRect(w->tableView()->model()->index(2, 0));
  QTest::mouseClick(w->tableView()->viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_EQ(w->exportType(), QStringLiteral("vmeo"));
  EXPECT_EQ(w->currentPage(), w->vimeoPage()->view());
  EXPECT_TRUE(list_.calls().contains(QStringLiteral("changed:vmeo")));
  ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }));
  EXPECT_EQ(w->currentPageTip()->text(), QStringLiteral("Vim User"));
  EXPECT_EQ(w->signInButton()->title(), QStringLiteral("Sign Out"));
  // The quality of the page chosen reaches the list.
  w->vimeoPage()->qualitySlider()->setValue(100);
  // Without a known quota the upload is refused before any conversion.
  bool warned = false;
  answerNextBox(true, &warned);
  w->ok(nullptr);
  EXPECT_TRUE(warned);
  EXPECT_FALSE(list_.called("exportWilStart"));
  EXPECT_EQ(list_.quality.value("ConverterQuality").toInt(), 2);
  EXPECT_EQ(list_.quality.value("ConverterExportType").toString(), QStringLiteral("vmeo"));
}

TEST_F(ExportWndControllerTest, SignsInThroughTheBrowserAndUploadsTheConvertedFile) {
  testsupport::FakeSharingService youtube(testsupport::FakeSharingService::Service::YouTube);
  ASSERT_TRUE(youtube.start());
  ResourcesWith resources({{QStringLiteral("UploadAccount"),
                            QVariantList{QVariantMap{{"typeID", "Youtube"},
                                                     {"appId", youtube.clientId()},
                                                     {"appSecret", youtube.clientSecret()}}}},
                           {QStringLiteral("UploadServiceEndpoints"),
                            QVariantMap{{QStringLiteral("youtube"), youtube.endpoints()}}}});
  ExportWndController* w = makeWindow();
  w->showYoutubePage(nullptr);
  ASSERT_TRUE(waitFor([&] { return opener_->openedUrls().size() == 1; }));

  // The user allows the access in the browser: the service sends the
  // browser back to the window's loopback address.
  const QByteArray page = testsupport::fetchWithoutRedirect(opener_->openedUrls().first());
  const QRegularExpressionMatch allow =
      QRegularExpression(QStringLiteral("id=\"allow\" href=\"([^\"]+)\""))
          .match(QString::fromUtf8(page));
  ASSERT_TRUE(allow.hasMatch()) << page.constData();
  const QString back = allow.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  testsupport::fetchWithoutRedirect(QUrl(back));
  ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }, 60000));
  EXPECT_EQ(w->currentPageTip()->text(),
            QString::fromUtf8(testsupport::FakeSharingService::kUserName));

  typeInto(w->youtubePage()->titleField(), QStringLiteral("Holiday at the lake"));
  QTest::mouseClick(w->okButton(), Qt::LeftButton);
  ASSERT_EQ(w->taskType(), QStringLiteral("conv"));
  const QString clip = files_.filePath(QStringLiteral("converted.mp4"));
  QByteArray bytes;
  for (int i = 0; i < 3 * 1024 * 1024; ++i) bytes.append(char(i * 31 % 251));
  ASSERT_TRUE(testsupport::writeFile(clip, bytes));
  const Result r = endRun([&] { postDidStop(clip); });
  EXPECT_EQ(r.informative, QStringLiteral("The file has been successfully uploaded to Youtube."));
  ASSERT_EQ(youtube.videos().size(), 1);
  EXPECT_EQ(youtube.videos().first().title, QStringLiteral("Holiday at the lake"));
  EXPECT_EQ(youtube.receivedSha256(), testsupport::fileSha256Hex(clip));
  EXPECT_EQ(youtube.videos().first().size, bytes.size());
  EXPECT_TRUE(r.url.toString().endsWith(youtube.videos().first().id));
}

// The sign-in sheet lies over the service table. A click meant for another
// service that comes while the sheet is still up lands on the sign-in page,
// which then has the keyboard; Escape, typed as a keyboard types it (into
// the window that has the keyboard), still ends the sheet, then and on the
// next service's sheet.
TEST_F(ExportWndControllerTest, EscapeEndsTheSignInSheetAfterAClickOnItsPage) {
  testsupport::FakeSharingService facebook(testsupport::FakeSharingService::Service::Facebook);
  testsupport::FakeSharingService vimeo(testsupport::FakeSharingService::Service::Vimeo);
  ASSERT_TRUE(facebook.start());
  ASSERT_TRUE(vimeo.start());
  QVariantMap endpoints{{QStringLiteral("facebook"), facebook.endpoints()},
                        {QStringLiteral("vimeo"), vimeo.endpoints()}};
  ResourcesWith resources({{QStringLiteral("UploadAccount"),
                            QVariantList{QVariantMap{{"typeID", "Facebook"},
                                                     {"appId", facebook.clientId()},
                                                     {"appSecret", facebook.clientSecret()}},
                                         QVariantMap{{"typeID", "Vimeo"},
                                                     {"appId", vimeo.clientId()},
                                                     {"appSecret", vimeo.clientSecret()}}}},
                           {QStringLiteral("UploadServiceEndpoints"), endpoints}});
  // Signed out of both: their pages start the sign-in.
  UploadAccountStore::shared().removeAccount(QStringLiteral("FacebookAuthorInfoKey"));
  UploadAccountStore::shared().removeAccount(QStringLiteral("VimeoAuthorInfoKey"));
  ExportWndController* w = makeWindow();
  QDialog* sheet = ShareViewController::sharedShareViewController()->authWindow();
  QTableWidget* table = w->tableView();
  auto rowCentre = [table](int row) {
    return table->viewport()->mapToGlobal(
        table->visualRect(table->model()->index(row, 0)).center());
  };
  auto clickPageAt = [&](const QPoint& global) {
    FSWebView* view = sheet->findChild<FSWebView*>();
    if (!view || !view->focusProxy()) return false;
    QWidget* page = view->focusProxy();
    QTest::mouseClick(page, Qt::LeftButton, {}, page->mapFromGlobal(global));
    return page->hasFocus();
  };
  // The page's view comes with its first load: time enough on a busy machine.
  constexpr int kPageMs = 60000;
  auto pressEscape = [] {
    QWindow* keyboard = QGuiApplication::focusWindow();
    ASSERT_NE(keyboard, nullptr);
    QTest::keyClick(keyboard, Qt::Key_Escape);
  };

  w->showFacebookPage(nullptr);
  ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
  // The click meant for Vimeo's row, while the sheet is up, is the page's.
  const QPoint vimeoRow = rowCentre(2);
  ASSERT_TRUE(sheet->frameGeometry().contains(vimeoRow));
  ASSERT_TRUE(waitFor([&] { return clickPageAt(vimeoRow); }, kPageMs));
  EXPECT_EQ(w->exportType(), QStringLiteral("facb"));
  ASSERT_NO_FATAL_FAILURE(pressEscape());
  ASSERT_TRUE(waitFor([&] { return !sheet->isVisible(); }, 5000))
      << "Escape did not end the sheet while its page had the keyboard";
  EXPECT_TRUE(w->closeButtonEnabled());
  EXPECT_TRUE(w->window()->isVisible());

  // The row is in reach now; the next service's sheet answers Escape too.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->viewport()->mapFromGlobal(vimeoRow));
  ASSERT_EQ(w->exportType(), QStringLiteral("vmeo"));
  ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
  ASSERT_TRUE(waitFor([&] { return clickPageAt(rowCentre(1)); }, kPageMs));
  ASSERT_NO_FATAL_FAILURE(pressEscape());
  ASSERT_TRUE(waitFor([&] { return !sheet->isVisible(); }, 5000));
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_FALSE(list_.called("exportDidCanceled"));
}

}  // namespace
