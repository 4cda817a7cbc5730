// Converting the list for the export window: a recording export window,
// registered through the window factory, plays the real window's call order
// and records what the list does, with real clips and the real engine.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "ApplicationMainWindow.h"
#include "ConvertingViewCtrl.h"
#include "EncFormatMgrSocialNetworks.h"
#include "EncodeParamAuto.h"
#include "ExportDelegate.h"
#include "ExportProgressWndCtl.h"
#include "ExportWnd.h"
#include "FormatItem.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MergeFixture.h"
#include "NotificationCenter.h"
#include "OVIFOFileInfo.h"
#include "RowEncoding.h"
#include "TrimSection.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"

using namespace mergetest;

namespace {

struct Stop {
  QString path;
  int failed = -1;
  int tasksRunning = 0;  // tasks of the list converting when the file was handed over
  bool fileThere = false;
};

// What the recording window saw; outlives the window, which the list releases.
struct ExportLog {
  QStringList pages;
  QString exportType;
  int quality = 0;
  bool cancelAtStart = false;
  int filesCount = -1;
  double maxLength = -1, maxSize = -1, allSize = -1;
  bool enoughSpace = false;
  bool endedForSpace = false;
  bool started = false;
  QList<int> progress;
  QList<Stop> stops;
  bool allFinished = false;
  bool childOfMainWhileShown = false;
  std::function<int()> runningTasks;
  // In a merge: 100 per source done, when each progress report came.
  std::function<int()> mergeProgress;
  QList<int> sourcesDone;
  // The rows' formats, and those the run's conversions got.
  std::function<QList<int>()> rowFormats;
  QList<int> formatsOfTheRun;
  // Instead of a run: the user looks at these pages (export types) and
  // presses Cancel.
  QStringList lookThenCancel;
  QList<QList<int>> formatsWhileLooking;
  // Before Cancel the start was tried: the service's format of the quality
  // came (as when the Vimeo quality check keeps the window open).
  bool qualityThenCancel = false;
};

ExportLog* g_log = nullptr;

// A copy of the file under another name, so that removing it leaves the fixture.
QString copyAs(const QString& file, const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(name);
  QFile::remove(path);
  return QFile::copy(file, path) ? path : QString();
}

QWidget* g_main = nullptr;

struct TestMainWindow : MainWindowProvider {
  QWidget* mainWindow() const override { return g_main; }
};

class RecordingProgress : public ExportProgressWndCtl {
 public:
  QWidget* window() const override { return window_; }
  QPointer<QWidget> window_;
};

class RecordingExportWnd : public ExportWnd {
 public:
  RecordingExportWnd() {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("UploadingFileConvertProgressNotification"),
                       [](const platform::Notification& n) {
                         g_log->progress << n.userInfo.value("ConverterProcess").toInt();
                         g_log->sourcesDone << (g_log->mergeProgress ? g_log->mergeProgress() : 0);
                       });
    center.addObserver(this, QStringLiteral("UploadingFileConvertDidStopNotification"),
                       [this](const platform::Notification& n) { didStop(n); });
  }
  ~RecordingExportWnd() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete progress_.window_;
    delete window_;
  }

  void loadWindow() override {
    if (!window_) window_ = new QWidget;
    window_->resize(300, 200);
  }
  QWidget* window() const override { return window_; }
  void setExportDelegate(ExportDelegate* d) override { delegate_ = d; }
  ExportDelegate* exportDelegate() const override { return delegate_; }
  void showYoutubePage(QObject*) override { show("YouTube", ExportDelegate::kExportTypeYouTube); }
  void showFacebookPage(QObject*) override {
    show("Facebook", ExportDelegate::kExportTypeFacebook);
  }
  void showVimeoPage(QObject*) override { show("Vimeo", ExportDelegate::kExportTypeVimeo); }
  ExportProgressWndCtl* exportProgressWndCtl() const override {
    return const_cast<RecordingProgress*>(&progress_);
  }

 private:
  void show(const char* page, const char* type) {
    g_log->pages << QString::fromLatin1(page);
    g_log->exportType = QString::fromLatin1(type);
    g_log->childOfMainWhileShown =
        window_ && window_->parentWidget() == g_main && window_->isVisible();
    // The user signs in and picks a quality: later, from the event loop.
    QTimer::singleShot(0, [this] { beginExport(); });
  }

  void beginExport() {
    if (!g_log->lookThenCancel.isEmpty()) {
      for (const QString& type : g_log->lookThenCancel) {
        delegate_->exportDidChangedExportType(type);
        if (g_log->rowFormats) g_log->formatsWhileLooking << g_log->rowFormats();
      }
      if (g_log->qualityThenCancel) {
        platform::Notification quality;
        quality.name = QLatin1String(ExportDelegate::kExportWillStartNotification);
        quality.userInfo = {{ExportDelegate::kConverterQualityKey, g_log->quality},
                            {ExportDelegate::kConverterExportTypeKey,
                             g_log->lookThenCancel.last()}};
        delegate_->exportDidSelectedQuality(quality);
        g_log->maxSize = delegate_->getMaxSizeOfConvertFiles();
        if (g_log->rowFormats) g_log->formatsWhileLooking << g_log->rowFormats();
      }
      delegate_->exportDidCanceled(this);
      g_log->allFinished = true;
      delegate_->exportDidAllFinished(this);
      return;
    }
    platform::Notification quality;
    quality.name = QLatin1String(ExportDelegate::kExportWillStartNotification);
    quality.userInfo = {{ExportDelegate::kConverterQualityKey, g_log->quality},
                        {ExportDelegate::kConverterExportTypeKey, g_log->exportType}};
    delegate_->exportDidSelectedQuality(quality);
    g_log->maxLength = delegate_->getMaxLengthOfConvertFiles();
    g_log->maxSize = delegate_->getMaxSizeOfConvertFiles();
    g_log->allSize = delegate_->getAllSizeOfConvertFiles();
    g_log->filesCount = delegate_->exportFilesCount();
    g_log->enoughSpace = delegate_->isHasEnoughSpaceForConverter();
    if (!g_log->enoughSpace) {
      g_log->endedForSpace = true;
      return;
    }
    progress_.window_ = new QWidget(g_main, Qt::Window);
    progress_.window_->show();
    delegate_->exportWilStart(this);
    if (g_log->rowFormats) g_log->formatsOfTheRun = g_log->rowFormats();
    delegate_->exportDidStart(this);
    g_log->started = true;
    delegate_->exportDidShowWndProgressModalSession(this);
    if (g_log->cancelAtStart) QTimer::singleShot(0, [this] { delegate_->exportDidCanceled(this); });
  }

  void didStop(const platform::Notification& n) {
    Stop stop;
    stop.path = n.userInfo.value("ConverterFilePath").toString();
    stop.failed = n.userInfo.value("IsConverterFailed").toInt();
    stop.fileThere = QFileInfo::exists(stop.path);
    stop.tasksRunning = g_log->runningTasks ? g_log->runningTasks() : 0;
    g_log->stops << stop;
    // "Uploads" the file, then asks for the next one.
    QTimer::singleShot(0, [this] {
      if (!delegate_) return;
      if (!delegate_->isExportItemALLFinished()) {
        delegate_->exportDidItemFinished(this);
        return;
      }
      if (progress_.window_) progress_.window_->setParent(nullptr);
      g_log->allFinished = true;
      delegate_->exportDidAllFinished(this);
    });
  }

  QPointer<QWidget> window_;
  RecordingProgress progress_;
  ExportDelegate* delegate_ = nullptr;
};

class ConvertingViewCtrlUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shippedCatalogue();
    ASSERT_TRUE(out_.isValid());
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(out_.path(), QStringLiteral("convertedPath"));
    d.setBool(false, KUDKeyConvertSameAsSource);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setBool(false, KUDKeyGeneralAlertSound);
    g_log = &log_;
    main_.resize(900, 600);
    main_.show();
    g_main = &main_;
    setMainWindowProvider(&provider_);
    ExportWnd::setFactory([] { return std::make_unique<RecordingExportWnd>(); });
    list_ = std::make_unique<ConvertingViewCtrl>();
    list_->setDelegate(&page_);
    log_.rowFormats = [this] {
      QList<int> ids;
      for (const MediaItemViewCtrPtr& r : list_->getMediaNodeArray())
        ids << r->mediaItem()->formatId();
      return ids;
    };
    log_.runningTasks = [this] {
      int n = 0;
      for (const IM_ConvertTaskPtr& t : list_->taskManager()->tasks()) n += t->isActive() ? 1 : 0;
      if (list_->mergerTask() && list_->mergerTask()->isActive()) ++n;
      return n;
    };
  }
  void TearDown() override {
    list_->taskManager()->syncCancel();
    if (IM_ConvertTaskPtr t = list_->mergerTask()) {
      t->cancel();
      t->waitForFinished(20000);
    }
    list_->setDelegate(nullptr);
    list_.reset();
    ExportWnd::setFactory({});
    setMainWindowProvider(nullptr);
    g_main = nullptr;
    g_log = nullptr;
  }

  void addClips(const QList<double>& seconds) {
    IM_MediaItemList items;
    for (int i = 0; i < seconds.size(); ++i) {
      const QString path = clip(QStringLiteral("upload-%1-%2s.mp4").arg(i).arg(seconds[i]),
                                seconds[i], 300 + 150 * i);
      ASSERT_FALSE(path.isEmpty());
      IM_MediaItemPtr item = itemForFile(path);
      ASSERT_TRUE(item);
      items << item;
    }
    list_->addMediaFiles(items);
    ASSERT_EQ(list_->getMediaNodeArray().size(), seconds.size());
  }

  // The export has ended and the list has let its window go.
  bool waitForExportEnd() {
    return testsupport::waitFor([&] { return log_.allFinished && !list_->exportWndCtl(); }, 120000);
  }

  QList<int> rowStatuses() {
    QList<int> s;
    for (const MediaItemViewCtrPtr& r : list_->getMediaNodeArray()) s << r->converterStatus();
    return s;
  }

  QTemporaryDir out_;
  QTemporaryDir src_;
  ExportLog log_;
  QWidget main_;
  TestMainWindow provider_;
  RecordingPage page_;
  std::unique_ptr<ConvertingViewCtrl> list_;
};

TEST_F(ConvertingViewCtrlUploadTest, UploadCommandsAreEnabledOnlyForAnIdleNonEmptyList) {
  MainMenuTarget* target = list_->mainMenuTarget();
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->implementsValidateMenuItem());
  for (const QString& action : MainMenuTarget::actionNames())
    EXPECT_TRUE(target->respondsToAction(action));
  EXPECT_FALSE(target->respondsToAction(QStringLiteral("startConverterAll")));

  auto validate = [&](const QString& action, bool* care) {
    *care = false;
    return target->validateMenuItem(action, care);
  };
  bool care = false;
  EXPECT_FALSE(validate(MainMenuTarget::kClickUploadingToYouTube, &care)) << "empty list";
  EXPECT_TRUE(care);
  EXPECT_FALSE(validate(QStringLiteral("someOtherCommand"), &care));
  EXPECT_FALSE(care);

  addClips({1.0, 1.0});
  struct Case {
    int status;
    bool enabled;
  } cases[] = {
      {MediaItemViewCtr::kStatusReady, true},       {MediaItemViewCtr::kStatusWaiting, false},
      {MediaItemViewCtr::kStatusConverting, false}, {MediaItemViewCtr::kStatusPaused, false},
      {MediaItemViewCtr::kStatusFailed, true},      {MediaItemViewCtr::kStatusSucceeded, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    list_->getMediaNodeArray().last()->setConverterStatus(c.status);
    for (const QString& action : MainMenuTarget::actionNames()) {
      EXPECT_EQ(validate(action, &care), c.enabled) << action.toStdString();
      EXPECT_TRUE(care);
    }
  }
}

TEST_F(ConvertingViewCtrlUploadTest, ConvertsOneFileAtATimeAndHandsEachFinishedFileToTheWindow) {
  addClips({1.5, 1.0});
  const QList<int> statusesBefore = rowStatuses();
  const QList<int> formatsBefore = log_.rowFormats();
  const int userFormat = list_->getDefaultFormatID();
  log_.quality = 0;  // standard: "SD 480P"
  list_->mainMenuTarget()->performAction(MainMenuTarget::kClickUploadingToYouTube);
  // The service's format is the rows' at once; the window comes later.
  EXPECT_EQ(log_.rowFormats(), QList<int>(2, socialNetworksFormat(shippedCatalogue(), 0)));
  EXPECT_TRUE(log_.pages.isEmpty());
  ASSERT_TRUE(waitForExportEnd());

  EXPECT_EQ(log_.pages, QStringList{"YouTube"});
  EXPECT_TRUE(log_.childOfMainWhileShown);
  // The run converted to the service's format of the quality chosen ...
  const int qualityFormat = socialNetworksFormat(shippedCatalogue(), 0, 0);
  EXPECT_EQ(log_.formatsOfTheRun, QList<int>(2, qualityFormat));
  // ... and the user's format is the list's again, stored as it was.
  EXPECT_EQ(log_.rowFormats(), formatsBefore);
  EXPECT_EQ(list_->getDefaultFormatID(), userFormat);
  EXPECT_EQ(log_.filesCount, 2);
  EXPECT_NEAR(log_.maxLength, 1.5, 0.1);
  EXPECT_GT(log_.maxSize, 0);
  EXPECT_GT(log_.allSize, log_.maxSize);
  EXPECT_TRUE(log_.enoughSpace);

  ASSERT_EQ(log_.stops.size(), 2);
  QStringList outputs;
  for (const Stop& stop : log_.stops) {
    SCOPED_TRACE(stop.path.toStdString());
    EXPECT_EQ(stop.failed, 0);
    EXPECT_TRUE(stop.fileThere);
    EXPECT_EQ(stop.tasksRunning, 0) << "the next conversion waits for the upload";
    EXPECT_EQ(QFileInfo(stop.path).absolutePath(), QFileInfo(out_.path()).absoluteFilePath());
    EXPECT_EQ(probedCodecs(stop.path), (QStringList{"h264", "aac"}));
    outputs << QFileInfo(stop.path).fileName();
  }
  EXPECT_NE(outputs[0], outputs[1]);
  EXPECT_NEAR(probedDuration(log_.stops[0].path), 1.5, 0.3);
  EXPECT_NEAR(probedDuration(log_.stops[1].path), 1.0, 0.3);
  for (int p : log_.progress) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
  // The export's tasks belong to no row: the rows never changed.
  EXPECT_EQ(rowStatuses(), statusesBefore);
  EXPECT_TRUE(page_.finished.isEmpty());
  // Ended: nothing of the export window is left on the main window.
  EXPECT_FALSE(list_->isBeginExportWndModalSession());
  for (QObject* child : main_.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    EXPECT_FALSE(w && w->isWindow()) << "a child window is left on the main window";
  }
}

// The pages of the export window switch the rows to each service's format
// while the user looks; Cancel puts back what the user had chosen, and a
// restart finds it too.
TEST_F(ConvertingViewCtrlUploadTest, CancelLeavesTheUsersFormatsAsTheyWere) {
  addClips({1.0, 1.0});
  MediaItemViewCtr* second = list_->getMediaNodeArray().last().get();
  list_->setConverterFormat(second, EncFormatMgr::kDefaultAudioFormatID);
  const int userFormat = list_->getDefaultFormatID();
  const QList<int> formatsBefore = log_.rowFormats();
  ASSERT_EQ(formatsBefore, (QList<int>{userFormat, EncFormatMgr::kDefaultAudioFormatID}));
  const tagEncodeParamEx paramBefore = *second->mediaItem()->encodeParam();
  const QString nameBefore = second->mediaItem()->dstName();

  log_.lookThenCancel = {QStringLiteral("facb"), QStringLiteral("vmeo")};
  list_->clickUploadingToYouTube();
  ASSERT_TRUE(waitForExportEnd());
  const int vimeo = socialNetworksFormat(shippedCatalogue(), 2);
  ASSERT_EQ(log_.formatsWhileLooking.size(), 2);
  EXPECT_EQ(log_.formatsWhileLooking[0], QList<int>(2, socialNetworksFormat(shippedCatalogue(), 1)));
  EXPECT_EQ(log_.formatsWhileLooking[1], QList<int>(2, vimeo));

  EXPECT_EQ(log_.rowFormats(), formatsBefore);
  EXPECT_EQ(std::memcmp(second->mediaItem()->encodeParam(), &paramBefore, sizeof paramBefore), 0);
  EXPECT_EQ(second->mediaItem()->dstName(), nameBefore);
  EXPECT_FALSE(log_.started);
  // A row added now gets the user's default, not a service's.
  const QString later = clip(QStringLiteral("upload-later-1s.mp4"), 1.0, 600);
  ASSERT_FALSE(later.isEmpty());
  list_->addMediaFiles({itemForFile(later)});
  ASSERT_EQ(list_->getMediaNodeArray().size(), 3);
  EXPECT_EQ(list_->getMediaNodeArray().last()->mediaItem()->formatId(), userFormat);
  // After a restart.
  EXPECT_EQ(list_->getDefaultFormatID(), userFormat);
  ConvertingViewCtrl restarted;
  EXPECT_EQ(restarted.getDefaultFormatID(), userFormat);
}

TEST_F(ConvertingViewCtrlUploadTest, MergeUploadIsOneFileWithProgressAcrossAllSources) {
  addClips({2.0, 3.0, 2.0});
  list_->setMergerAll(true);
  log_.mergeProgress = [this] { return list_->megerVideoProgress(); };
  log_.quality = 7;  // out of range: taken as HD
  list_->clickUploadingToVimeo();
  ASSERT_TRUE(waitForExportEnd());

  EXPECT_EQ(log_.pages, QStringList{"Vimeo"});
  EXPECT_EQ(log_.formatsOfTheRun, QList<int>(3, socialNetworksFormat(shippedCatalogue(), 2, 1)));
  EXPECT_EQ(log_.filesCount, 1);
  EXPECT_NEAR(log_.maxLength, 7.0, 0.15);
  EXPECT_NEAR(log_.maxSize, log_.allSize, 1e-9);
  EXPECT_TRUE(list_->taskManager()->tasks().isEmpty()) << "a merge runs outside the manager";
  EXPECT_EQ(list_->megerVideoProgress(), 300);

  ASSERT_EQ(log_.stops.size(), 1);
  EXPECT_EQ(log_.stops[0].failed, 0);
  EXPECT_TRUE(log_.stops[0].fileThere);
  EXPECT_NEAR(probedDuration(log_.stops[0].path), 7.0, 0.4);
  for (int i = 1; i < log_.progress.size(); ++i) EXPECT_GE(log_.progress[i], log_.progress[i - 1]);
  // Each report lies within the share of the source converting then.
  for (int i = 0; i < log_.progress.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(log_.progress[i], log_.sourcesDone[i] / 3);
    EXPECT_LE(log_.progress[i], (log_.sourcesDone[i] + 100) / 3 + 1);
  }
  for (const MediaItemViewCtrPtr& row : list_->getMediaNodeArray())
    EXPECT_EQ(row->converterStatus(), MediaItemViewCtr::kStatusReady);
}

// Only a finished file is handed over as a success.
TEST_F(ConvertingViewCtrlUploadTest, EveryEndOtherThanFinishedIsReportedAsFailed) {
  struct Case {
    const char* what;
    bool removeSource;
    bool cancel;
    int failed;
  } cases[] = {
      {"finished", false, false, 0}, {"failed", true, false, 1}, {"canceled", false, true, 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_ = ExportLog();
    log_.runningTasks = [] { return 0; };
    log_.cancelAtStart = c.cancel;
    list_->deleteAllItem();
    const QString source = copyAs(clip(QStringLiteral("upload-end.mp4"), 3.0, 500), src_.path(),
                                  QStringLiteral("end-%1.mp4").arg(n++));
    ASSERT_FALSE(source.isEmpty());
    IM_MediaItemPtr item = itemForFile(source);
    ASSERT_TRUE(item);
    list_->addMediaFiles({item});
    if (c.removeSource) {
      ASSERT_TRUE(QFile::remove(source));
    }
    list_->clickUploadingToFacebook();
    ASSERT_TRUE(waitForExportEnd());
    ASSERT_EQ(log_.stops.size(), 1);
    EXPECT_EQ(log_.stops[0].failed, c.failed);
    EXPECT_EQ(log_.stops[0].fileThere, c.failed == 0);
    EXPECT_EQ(log_.exportType, QStringLiteral("facb"));
  }
}

TEST_F(ConvertingViewCtrlUploadTest, NotEnoughSpaceStartsNothing) {
  // The catalogue's standard YouTube format, made too big for any disk: its
  // guess for a picture is absurd, and the clip claims to last 30 years.
  const int id = socialNetworksFormat(shippedCatalogue(), 0, 0);
  FormatItemPtr shipped = shippedCatalogue().formatItemForID(id);
  ASSERT_TRUE(shipped);
  shipped->setBaseEstimateBitrate(1e15);
  addClips({1.0});
  list_->getMediaNodeArray().first()->mediaItem()->setLength(1e9);
  log_.quality = 0;
  list_->clickUploadingToYouTube();
  ASSERT_TRUE(testsupport::waitFor([&] { return log_.endedForSpace; }, 20000));
  EXPECT_FALSE(log_.enoughSpace);
  EXPECT_GT(log_.allSize, ConvertingViewCtrl::getLocalDeviceSize(out_.path()));
  EXPECT_FALSE(log_.started);
  EXPECT_TRUE(list_->taskManager()->tasks().isEmpty());
  QTest::qWait(300);  // nothing may come late either
  EXPECT_TRUE(log_.stops.isEmpty());
  EXPECT_TRUE(filesIn(out_.path()).isEmpty());
}

TEST_F(ConvertingViewCtrlUploadTest, WithoutAnExportWindowTheUserIsToldAndNothingChanges) {
  ExportWnd::setFactory({});
  addClips({1.0});
  const int formatBefore = list_->getDefaultFormatID();
  list_->clickUploadingToYouTube();
  MGMessageBox* box = nullptr;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* b = qobject_cast<MGMessageBox*>(w); b && b->isVisible()) box = b;
        return box != nullptr;
      },
      5000));
  EXPECT_TRUE(box->messageTextField()->text().contains(QStringLiteral("not available")));
  box->clickButton(box->defaultButtion());
  QTest::qWait(700);  // past the moment the window would have come
  EXPECT_EQ(list_->getDefaultFormatID(), formatBefore);
  EXPECT_FALSE(list_->exportWndCtl());
  EXPECT_TRUE(log_.pages.isEmpty());
}


// ---- every row as it was ---------------------------------------------------------

using rowencoding::RowEncoding;

// The rows a user may have when the export window opens: a preset format, "Same
// as source" (every field Smart-Fit), a setting changed by hand, Smart-Fit off,
// trim sections, a DVD title and a row already converted.
class ExportRowsTest : public ConvertingViewCtrlUploadTest {
 protected:
  void SetUp() override {
    ConvertingViewCtrlUploadTest::SetUp();
    ASSERT_TRUE(work_.isValid());
  }

  MediaItemViewCtr* add(const QString& name, const IM_MediaItemPtr& item, int formatID) {
    EXPECT_TRUE(item) << name.toStdString();
    if (!item) return nullptr;
    list_->addMediaFiles({item});
    MediaItemViewCtr* row = list_->getMediaNodeArray().last().get();
    list_->setConverterFormat(row, formatID);
    names_ << name;
    return row;
  }

  void addTableRows() {
    add(QStringLiteral("preset"), itemForFile(clip(QStringLiteral("rows-preset.mp4"), 2.0, 310)),
        kMp4Hd720);
    add(QStringLiteral("same as source"),
        itemForFile(clip(QStringLiteral("rows-same.mp4"), 2.0, 420)), kMp4SameAsSource);

    // Changed in the encoding-settings window: a bit rate picked for the
    // picture and one for the sound, instead of the format's and Smart-Fit's.
    MediaItemViewCtr* byHand =
        add(QStringLiteral("by hand"), itemForFile(clip(QStringLiteral("rows-hand.mp4"), 2.0, 530)),
            kMp4Hd720);
    ASSERT_TRUE(byHand);
    tagEncodeParamEx hand = *byHand->mediaItem()->encodeParam();
    SetAutomaticOfEncParam(&hand, kEncAutoVideoBitrate, false);
    hand.video.nBitrate = 900 * 1000;
    SetAutomaticOfEncParam(&hand, kEncAutoAudioBitrate, false);
    hand.audio.nBitrate = 96 * 1000;
    byHand->setEncodeParam(hand);

    // "Same as source" with every Smart-Fit field given a value instead.
    MediaItemViewCtr* fixed =
        add(QStringLiteral("Smart-Fit off"),
            itemForFile(clip(QStringLiteral("rows-fixed.mp4"), 2.0, 640)), kMp4SameAsSource);
    ASSERT_TRUE(fixed);
    tagEncodeParamEx values = *fixed->mediaItem()->encodeParam();
    for (int bit : {kEncAutoResolution, kEncAutoFrameRate, kEncAutoVideoBitrate, kEncAutoSampleRate,
                    kEncAutoChannels, kEncAutoAudioBitrate})
      SetAutomaticOfEncParam(&values, bit, false);
    values.video.nWidth = 256;
    values.video.nHeight = 144;
    values.video.dFrameRate = 25;
    values.video.nBitrate = 700 * 1000;
    values.audio.nSampleRate = 44100;
    values.audio.nChannels = 2;
    values.audio.nBitrate = 128 * 1000;
    fixed->setEncodeParam(values);

    IM_MediaItemPtr trimmed = itemForFile(clip(QStringLiteral("rows-trim.mp4"), 3.0, 750));
    ASSERT_TRUE(trimmed);
    trimmed->addTrimSection(TrimSection::initWithStart(0.0, 1.0));
    trimmed->addTrimSection(TrimSection::initWithStart(1.6, 1.0));
    add(QStringLiteral("trim"), trimmed, kMp4SameAsSource);

    const QString dvd = testsupport::fixtureDvdFolder();
    ASSERT_FALSE(dvd.isEmpty());
    OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd);
    ASSERT_TRUE(info && info->isValid());
    add(QStringLiteral("DVD title"),
        IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info),
        kMp4SameAsSource);

    MediaItemViewCtr* done =
        add(QStringLiteral("finished"),
            itemForFile(clip(QStringLiteral("rows-done.mp4"), 2.0, 860)), kMp4SameAsSource);
    ASSERT_TRUE(done);
    list_->mediaItemStartConverter(done);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return done->converterStatus() == MediaItemViewCtr::kStatusSucceeded; }, 120000));
    ASSERT_EQ(page_.finished.size(), 1);
    ASSERT_EQ(list_->getMediaNodeArray().size(), names_.size());
    // Each row's settings differ from every service's: a change shows.
    for (const MediaItemViewCtrPtr& row : list_->getMediaNodeArray())
      ASSERT_NE(row->mediaItem()->formatId(), socialNetworksFormat(shippedCatalogue(), 2));
  }

  QList<RowEncoding> encodings() {
    QList<RowEncoding> all;
    for (const MediaItemViewCtrPtr& row : list_->getMediaNodeArray())
      all << rowencoding::rowEncoding(*row, list_->taskManager().get(), work_.filePath("arguments"));
    return all;
  }

  void expectSameEncodings(const QList<RowEncoding>& before) {
    const QList<RowEncoding> now = encodings();
    ASSERT_EQ(now.size(), before.size());
    for (int i = 0; i < now.size(); ++i) {
      SCOPED_TRACE(names_.value(i).toStdString());
      rowencoding::expectSameEncoding(before[i], now[i]);
    }
  }

  // A conversion of a copy of each row's item, before any window: what
  // converting the row gives.
  QList<rowencoding::OutputFacts> referenceConversions() {
    QList<rowencoding::OutputFacts> facts;
    int n = 0;
    for (const MediaItemViewCtrPtr& row : list_->getMediaNodeArray()) {
      const QString output =
          work_.filePath(QStringLiteral("reference-%1-%2").arg(n++).arg(row->mediaItem()->dstName()));
      const IM_ConvertTaskPtr task =
          Vododeveda::createConvertTask(row->mediaItem()->copy(), output, nullptr);
      EXPECT_TRUE(task);
      if (!task) return {};
      task->start();
      EXPECT_TRUE(task->waitForFinished(120000));
      EXPECT_EQ(task->state(), kConvertTaskFinished) << qPrintable(task->lastErrorString());
      facts << rowencoding::outputFacts(output);
    }
    return facts;
  }

  static constexpr int kMp4SameAsSource = 47;
  static constexpr int kMp4Hd720 = 103;
  QStringList names_;
  QTemporaryDir work_;
};

// The window opened for each service from the menu; the user looks at its
// page, even tries to start (the service's format of the quality comes), then
// cancels. Every row is then what it was, to the last byte of its settings, and
// converting gives what it gave before: the finished row is still finished.
TEST_F(ExportRowsTest, CancelLeavesEveryRowsWholeEncodingAsItWas) {
  addTableRows();
  const QList<RowEncoding> before = encodings();
  const QList<rowencoding::OutputFacts> references = referenceConversions();
  ASSERT_EQ(references.size(), names_.size());
  const IM_ConvertTaskPtr finishedTask = list_->getMediaNodeArray().last()->converterItem();
  const QString finishedOutput = finishedTask->outputFile();

  const QStringList types = {QLatin1String(ExportDelegate::kExportTypeYouTube),
                             QLatin1String(ExportDelegate::kExportTypeFacebook),
                             QLatin1String(ExportDelegate::kExportTypeVimeo)};
  for (int service = 0; service < 3; ++service) {
    SCOPED_TRACE(types[service].toStdString());
    log_.allFinished = false;
    log_.formatsWhileLooking.clear();
    log_.lookThenCancel = {types[service]};
    log_.qualityThenCancel = true;
    log_.quality = 1;
    list_->clickUploadingToSocial(service);
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_FALSE(log_.started);
    // While the window was there, every row had the service's format.
    ASSERT_EQ(log_.formatsWhileLooking.size(), 2);
    EXPECT_EQ(log_.formatsWhileLooking[0],
              QList<int>(names_.size(), socialNetworksFormat(shippedCatalogue(), service)));
    EXPECT_EQ(log_.formatsWhileLooking[1],
              QList<int>(names_.size(), socialNetworksFormat(shippedCatalogue(), service, 1)));
    expectSameEncodings(before);
    EXPECT_EQ(page_.finished.size(), 1);
  }

  // Converting again: the finished row is not converted a second time, the
  // others give what they gave before the window.
  list_->startConverterAll();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !list_->isConvertingOrBurn() && page_.finished.size() == names_.size(); },
      240000));
  const QList<MediaItemViewCtrPtr> rows = list_->getMediaNodeArray();
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names_[i].toStdString());
    EXPECT_EQ(rows[i]->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    const IM_ConvertTaskPtr task = rows[i]->converterItem();
    ASSERT_TRUE(task);
    if (i == rows.size() - 1) {
      EXPECT_EQ(task, finishedTask);
      EXPECT_EQ(page_.finished.first(), finishedTask);
      EXPECT_EQ(task->outputFile(), finishedOutput);
    }
    rowencoding::expectSameOutput(references[i], rowencoding::outputFacts(task->outputFile()));
  }
}

// A run converts every row for the service, in the service's format; then
// every row is what it was before the window opened: a row already converted
// is still finished, with its own file.
TEST_F(ExportRowsTest, ARunUsesTheServicesFormatForThatRunOnly) {
  addTableRows();
  const QList<RowEncoding> before = encodings();
  const QString finishedOutput = list_->getMediaNodeArray().last()->converterItem()->outputFile();
  log_.quality = 0;  // standard: "SD 480P"
  list_->clickUploadingToVimeo();
  ASSERT_TRUE(waitForExportEnd());

  const int vimeoSD = socialNetworksFormat(shippedCatalogue(), 2, 0);
  EXPECT_EQ(log_.formatsOfTheRun, QList<int>(names_.size(), vimeoSD));
  ASSERT_EQ(log_.stops.size(), names_.size());
  for (const Stop& stop : log_.stops) {
    SCOPED_TRACE(stop.path.toStdString());
    EXPECT_EQ(stop.failed, 0);
    ASSERT_TRUE(stop.fileThere);
    EXPECT_NE(stop.path, finishedOutput);
    const rowencoding::OutputFacts facts = rowencoding::outputFacts(stop.path);
    ASSERT_FALSE(facts.streams.isEmpty());
    EXPECT_TRUE(facts.streams.first().startsWith(QLatin1String("h264 "))) << facts.streams.first().toStdString();
  }
  expectSameEncodings(before);
  EXPECT_EQ(page_.finished.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(finishedOutput));
}

}  // namespace
