// The DVD copy window, opened from the toolbox tile and driven like a user
// would: a source loaded, a target chosen in "Copy to:", a name, "Copy".
// The copies run through the real engines (the copy engine, the ISO tool,
// burns on fake drives and on xorriso's file drives); their results are
// read back with lsdvd.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "AlertSoundPlayer.h"
#include "BurnhollowTestSupport.h"
#include "CMMenu.h"
#include "CopyAnimationView.h"
#include "CopyJobRecorder.h"
#include "DVDCopyTestEnv.h"
#include "DVDCopyWndCtrl.h"
#include "LoopStallWatch.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MGPullDownButton.h"
#include "MediaCopyQueue.h"
#include "MediaDVDCommon.h"
#include "MediaDVDController.h"
#include "MediaFixtures.h"
#include "ModalWatch.h"
#include "TestSupport.h"
#include "ToolBoxItemView.h"
#include "ToolBoxViewCtrl.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "slow-read-interposer.h"

using burnhollowtest::FakeDrives;

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr int kJobMs = 180000;

// What a message box said, once a test's answer has clicked it.
struct BoxAnswer {
  QString title;
  QString text;
  bool seen = false;
};

// Answers the next message box (modal or sheet) with button 1 (default) or 2
// (other); `before` runs first (e.g. the user swaps the disc).
std::shared_ptr<BoxAnswer> answerNextBox(int button, std::function<void()> before = {}) {
  auto answer = std::make_shared<BoxAnswer>();
  testsupport::whenModalShows<MGMessageBox>([answer, button, before](MGMessageBox* box) {
    answer->title = box->titleTextField()->text();
    answer->text = box->messageTextField()->text();
    if (before) before();
    answer->seen = true;
    QTest::mouseClick(button == 2 ? box->otherButton() : box->defaultButtion(), Qt::LeftButton);
  });
  return answer;
}

using testsupport::LoopStallWatch;
using testsupport::stallBound;

// Reads of the files under a folder take a second each while it lives.
class SlowReads {
 public:
  explicit SlowReads(const QString& folder, int delayMs = 1000)
      : folder_(QFileInfo(folder).canonicalFilePath().toUtf8()) {
    setDelay(delayMs);
  }
  // Reads that start from now on sleep delayMs.
  void setDelay(int delayMs) { slowReadsStart(folder_.constData(), delayMs); }
  ~SlowReads() { slowReadsStop(); }
  SlowReads(const SlowReads&) = delete;
  SlowReads& operator=(const SlowReads&) = delete;
  // Waits until a slowed read is under way.
  static bool readUnderWay() {
    return testsupport::waitFor([] { return slowReadsWaiting() > 0; }, kJobMs);
  }
  // Waits until a read that starts from now on is under way: it has nearly
  // all of its delay still to go.
  static bool freshReadUnderWay() {
    const long before = slowReadsCount();
    return testsupport::waitFor(
        [before] { return slowReadsCount() > before && slowReadsWaiting() > 0; }, kJobMs);
  }

 private:
  QByteArray folder_;
};

// Descriptors of this process open on a file under folder.
int descriptorsUnder(const QString& folder) {
  const QByteArray root = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
  int count = 0;
  for (const QString& fd :
       QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t n =
        ::readlink(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), target, sizeof target);
    if (n > 0 && QByteArray(target, int(n)).startsWith(root)) ++count;
  }
  return count;
}

// The copy queue has no job left.
bool jobsEnded() {
  return testsupport::waitFor([] { return mediaCopyQueue().waitUntilIdle(0); }, kJobMs);
}

class DVDCopyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dvdFolder_ = testsupport::fixtureDvdFolder();
    dvdIso_ = testsupport::fixtureDvdIso();
    ASSERT_FALSE(dvdFolder_.isEmpty());
    ASSERT_FALSE(dvdIso_.isEmpty());
    titles_ = dvdtest::lsdvdTitles(dvdFolder_);
    ASSERT_FALSE(titles_.isEmpty());
    out_ = dvdtest::freshFolder(QStringLiteral("out"));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
    defaults.setString(out_, QStringLiteral("CopyVideoExporterSelectedPath"));
    ToolBoxLaunchers::removeAll();
    ToolBoxLaunchers::registerDVDCopy([] { return std::make_unique<DVDCopyWndCtrl>(); });
    page_ = std::make_unique<ToolBoxViewCtrl>();
    page_->setup();
    page_->view()->resize(900, 560);
    page_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_->view()));
    // A message box that no step answers fails the test with its text
    // instead of holding it until the time limit.
    unexpectedBoxGuard_.setInterval(3000);
    QObject::connect(&unexpectedBoxGuard_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        openBox_ = nullptr;
        return;
      }
      if (openBox_ != box) {
        openBox_ = box;
        return;
      }
      ADD_FAILURE() << "a message box nobody answered: "
                    << box->messageTextField()->text().toStdString();
      QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
    });
    unexpectedBoxGuard_.start();
  }
  void TearDown() override {
    // A job stopped without waiting (a quit) ends by itself.
    EXPECT_TRUE(jobsEnded());
    unexpectedBoxGuard_.stop();
    page_.reset();
    ToolBoxLaunchers::removeAll();
  }

  // Clicks the "DVD Copy" tile and runs `steps` in the modal window; the
  // window is closed afterwards (a copy still running is stopped first).
  void runWindow(const std::function<void(DVDCopyWndCtrl&)>& steps) {
    bool ran = false;
    testsupport::whenModalShows<DVDCopyWndCtrl>([&](DVDCopyWndCtrl* w) {
      steps(*w);
      ran = true;
      if (w->isVisible()) {
        if (w->isCopying()) w->stopForQuit();
        w->close();
      }
    });
    QWidget* tile = page_->dvdCopyItem();
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_TRUE(ran);
  }

  // Loads a source as a drop or media-browser entry would.
  static bool load(DVDCopyWndCtrl& w, const QString& path) {
    w.lblSourcePath()->clear();
    w.loadMediaFromMediaBrowser({path});
    return testsupport::waitFor(
        [&] { return w.lblSourcePath()->text() == path && w.btnStartCopy()->isEnabled(); }, 60000);
  }
  // Chooses the "Copy to:" entry at index.
  static void chooseTarget(DVDCopyWndCtrl& w, int index) {
    w.pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(index);
  }
  static void chooseTarget(DVDCopyWndCtrl& w, const char* title) {
    const int index = w.pbtnCopyTo()->indexOfItemWithTitle(QString::fromUtf8(title));
    ASSERT_GE(index, 0) << title;
    chooseTarget(w, index);
  }
  // A click as a user makes it: not within a double click of the last one
  // (the button swallows those after it has swapped).
  static void pressCopy(DVDCopyWndCtrl& w) {
    testsupport::waitFor([&] { return !w.btnStartCopy()->holdsOffMouseClicks(); }, 5000);
    QTest::mouseClick(w.btnStartCopy(), Qt::LeftButton);
  }
  // Presses Copy and waits for the result box, answered with OK.
  static std::shared_ptr<BoxAnswer> copyAndWait(DVDCopyWndCtrl& w) {
    auto result = answerNextBox(1);
    pressCopy(w);
    EXPECT_TRUE(testsupport::waitFor([&] { return result->seen; }, kJobMs));
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Idle);
    return result;
  }
  // Presses Copy expecting a refusal sheet; answers its text.
  static QString refusal(DVDCopyWndCtrl& w) {
    auto sheet = answerNextBox(1);
    pressCopy(w);
    EXPECT_TRUE(testsupport::waitFor([&] { return sheet->seen; }, 10000));
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Idle);
    return sheet->text;
  }
  QStringList entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QString dvdFolder_, dvdIso_, out_;
  QStringList titles_;
  std::unique_ptr<ToolBoxViewCtrl> page_;
  QTimer unexpectedBoxGuard_;
  QPointer<MGMessageBox> openBox_;
};

}  // namespace

// Folder and image sources to the three file targets, one after another in
// one window; each result reads like the source and the window says so,
// with the end-of-run chime while the alert sound is on.
TEST_F(DVDCopyWindow, FileSourcesToFileTargets) {
  platform::UserDefaults::standard().setBool(true, KUDKeyGeneralAlertSound);
  QStringList chimes;
  AlertSoundPlayer::setPlayHook(
      [&](const QString& path, const QByteArray&) { chimes << QFileInfo(path).fileName(); });
  struct Case {
    const char* source;
    const char* target;
    const char* name;
    const char* made;
    const char* what;  // what the success message says was made
  };
  const Case cases[] = {
      {"folder", "DVD Folder", "From folder", "From folder", "DVD folder"},
      {"folder", "DVDMedia", "Bundle", "Bundle.dvdmedia", "DVD media bundle"},
      {"folder", "ISO File", "Image", "Image.iso", "ISO image"},
      {"iso", "DVD Folder", "From image", "From image", "DVD folder"},
      {"iso", "ISO File", "Image again", "Image again.iso", "ISO image"},
  };
  runWindow([&](DVDCopyWndCtrl& w) {
    EXPECT_EQ(w.txtDestPath()->text(), out_);
    EXPECT_FALSE(w.btnStartCopy()->isEnabled());  // no source yet
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.source) + " to " + c.target);
      const QString source =
          QString::fromLatin1(c.source) == QLatin1String("iso") ? dvdIso_ : dvdFolder_;
      ASSERT_TRUE(load(w, source));
      EXPECT_EQ(w.copySourceType(),
                source == dvdIso_ ? DVDCopyWndCtrl::kSourceISO : DVDCopyWndCtrl::kSourceFolder);
      chooseTarget(w, c.target);
      EXPECT_TRUE(w.txtDestPath()->isVisible());
      w.lblCopySaveName()->setText(QString::fromUtf8(c.name));
      const auto result = copyAndWait(w);
      // No disc was involved: the message says what was made, and where.
      const QString made = out_ + QLatin1Char('/') + QString::fromUtf8(c.made);
      EXPECT_EQ(result->text, QStringLiteral("The DVD has been successfully copied.\nThe %1 is "
                                             "saved as \"%2\".")
                                  .arg(QString::fromLatin1(c.what), made));
      EXPECT_EQ(result->title, QStringLiteral("Congratulations!"));
      EXPECT_EQ(dvdtest::lsdvdTitles(made), titles_);
      EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
      EXPECT_FALSE(w.progressIndicator()->isVisible());
    }
  });
  AlertSoundPlayer::setPlayHook({});
  EXPECT_EQ(entries(out_), (QStringList{"Bundle.dvdmedia", "From folder", "From image",
                                        "Image again.iso", "Image.iso"}));
  EXPECT_EQ(chimes, QStringList(std::size(cases), QStringLiteral("Finished.wav")));
}

// Every source shape the window takes, to every kind of target: a folder
// holding VIDEO_TS, the VIDEO_TS folder itself, a folder holding the DVD's
// files directly, a ".dvdmedia" bundle, a folder named like an image, and
// images whose ".iso" is written in lower, upper and mixed case; to a DVD
// folder, an ISO image and a blank disc in a drive. Each result reads like
// the source.
TEST_F(DVDCopyWindow, EverySourceShapeToEveryTarget) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QString holder = home + QStringLiteral("/Holder");
  const QString flat = home + QStringLiteral("/Flat DVD");
  const QString bundle = home + QStringLiteral("/Bundle.dvdmedia");
  const QString namedLikeAnImage = home + QStringLiteral("/Folder.iso");
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, holder));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_ + QStringLiteral("/VIDEO_TS"), flat));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, bundle));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, namedLikeAnImage));
  struct Source {
    const char* label;
    QString path;
    int kind;
  };
  std::vector<Source> sources = {
      {"folder holding VIDEO_TS", holder, DVDCopyWndCtrl::kSourceFolder},
      {"VIDEO_TS folder", holder + QStringLiteral("/VIDEO_TS"), DVDCopyWndCtrl::kSourceFolder},
      {"folder of DVD files", flat, DVDCopyWndCtrl::kSourceFolder},
      {"dvdmedia bundle", bundle, DVDCopyWndCtrl::kSourceFolder},
      {"folder named .iso", namedLikeAnImage, DVDCopyWndCtrl::kSourceFolder},
  };
  for (const char* name : {"movie.iso", "MOVIE.ISO", "Movie.Iso"}) {
    const QString image = home + QStringLiteral("/") + QString::fromLatin1(name);
    ASSERT_TRUE(QFile::copy(dvdIso_, image));
    sources.push_back({name, image, DVDCopyWndCtrl::kSourceISO});
  }
  const char* const targets[] = {"DVD Folder", "ISO File", "disc"};
  int row = 0;
  QStringList made;
  runWindow([&](DVDCopyWndCtrl& w) {
    for (const Source& s : sources) {
      ++row;
      for (const char* target : targets) {
        SCOPED_TRACE(std::string(s.label) + " to " + target);
        ASSERT_TRUE(load(w, s.path));
        EXPECT_EQ(w.copySourceType(), s.kind);
        const QString name = QStringLiteral("Copy %1").arg(row);
        QString result;
        if (QByteArray(target) == "disc") {
          result = home + QStringLiteral("/blank-%1.img").arg(row);
          fake.drives->ejectDisc(QStringLiteral("fake0"));
          ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), result));
          chooseTarget(w, 0);
        } else {
          chooseTarget(w, target);
          result = out_ + QLatin1Char('/') + name;
          if (QByteArray(target) == "ISO File") result += QStringLiteral(".iso");
          made << QFileInfo(result).fileName();
        }
        w.lblCopySaveName()->setText(name);
        const auto box = copyAndWait(w);
        EXPECT_EQ(box->title, QStringLiteral("Congratulations!")) << box->text.toStdString();
        EXPECT_EQ(dvdtest::lsdvdTitles(result), titles_);
      }
    }
  });
  made.sort();
  EXPECT_EQ(entries(out_), made);
}

// A disc in a drive to a folder and to an image.
TEST_F(DVDCopyWindow, DiscToFolderAndImage) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake0"), dvdIso_));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, MediaDVDCommon::getDVDPath(0)));
    EXPECT_EQ(w.copySourceType(), DVDCopyWndCtrl::kSourceDisc);
    EXPECT_EQ(w.sourceDeviceIdx(), 0);
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Disc folder"));
    EXPECT_EQ(copyAndWait(w)->text,
              QStringLiteral("The disc has been successfully copied.\nThe DVD folder is saved as "
                             "\"%1/Disc folder\".")
                  .arg(out_));
    chooseTarget(w, "ISO File");
    w.lblCopySaveName()->setText(QStringLiteral("Disc image"));
    EXPECT_EQ(copyAndWait(w)->text,
              QStringLiteral("The disc has been successfully copied.\nThe ISO image is saved as "
                             "\"%1/Disc image.iso\".")
                  .arg(out_));
  });
  EXPECT_EQ(dvdtest::lsdvdTitles(out_ + QStringLiteral("/Disc folder")), titles_);
  EXPECT_EQ(dvdtest::lsdvdTitles(out_ + QStringLiteral("/Disc image.iso")), titles_);
  EXPECT_EQ(entries(out_), (QStringList{"Disc folder", "Disc image.iso"}));
}

// Burns go to the drive chosen in "Copy to:", not to the first drive: drive
// 0 holds a written disc, drive 1 a blank one, drive 2 is xorriso's file
// drive. A folder and an image are burned to drives 1 and 2.
TEST_F(DVDCopyWindow, BurnsGoToTheChosenDrive) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  fake.drives->addDrive(QStringLiteral("fake1"));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake0"), dvdIso_));
  const QString blank = testsupport::homeDir() + QStringLiteral("/blank1.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake1"), blank));
  fake.drives->setEjectAfterBurn(QStringLiteral("fake1"), false);
  const QString stdioDisc = testsupport::homeDir() + QStringLiteral("/stdio-disc.iso");
  ASSERT_TRUE(fake.drives->addPseudoDrive(QStringLiteral("pseudo"), stdioDisc));
  const QString image = testsupport::homeDir() + QStringLiteral("/source.iso");
  ASSERT_TRUE(QFile::copy(dvdIso_, image));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_EQ(w.pbtnCopyTo()->numberOfItems(), 6);  // three drives, three file targets
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, 1);
    EXPECT_EQ(w.cdIndex(), 1);
    EXPECT_FALSE(w.txtDestPath()->isVisible());
    w.lblCopySaveName()->setText(QStringLiteral("Burned"));
    const auto folderBurn = copyAndWait(w);
    EXPECT_EQ(folderBurn->text, QStringLiteral("The disc has been successfully burned."));
    EXPECT_EQ(dvdtest::lsdvdTitles(blank), titles_);

    ASSERT_TRUE(load(w, image));
    EXPECT_EQ(w.copySourceType(), DVDCopyWndCtrl::kSourceISO);
    chooseTarget(w, 2);
    EXPECT_EQ(w.cdIndex(), 2);
    copyAndWait(w);
  });
  EXPECT_EQ(dvdtest::lsdvdTitles(stdioDisc), titles_);
  // The written disc in drive 0 was left alone.
  EXPECT_EQ(fake.drives->discPath(QStringLiteral("fake0")), dvdIso_);
  EXPECT_EQ(entries(out_), QStringList());
}

// What the window refuses before a copy, each with its sheet.
TEST_F(DVDCopyWindow, ChecksBeforeTheCopy) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  fake.drives->addDrive(QStringLiteral("fake1"));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake1"), dvdIso_));
  ASSERT_TRUE(QDir().mkpath(out_ + QStringLiteral("/Taken")));
  const QStringList sourceEntries = entries(dvdFolder_);
  runWindow([&](DVDCopyWndCtrl& w) {
    // No source: nothing to press.
    EXPECT_FALSE(w.btnStartCopy()->isEnabled());
    ASSERT_TRUE(load(w, dvdFolder_));
    EXPECT_EQ(w.lblCopySaveName()->text(), QFileInfo(dvdFolder_).fileName());

    w.lblCopySaveName()->setText(QStringLiteral("   "));
    EXPECT_EQ(refusal(w), QStringLiteral("You have not named your disc yet. Please enter a valid "
                                         "name for your disc."));
    w.lblCopySaveName()->setText(QStringLiteral("a/b"));
    EXPECT_EQ(refusal(w), QStringLiteral("Invalid filename!"));
    EXPECT_EQ(w.lblCopySaveName()->text(), QString());
    // Fewer than 128 letters, but more bytes than the disk takes in a name
    // (90 Chinese letters are 270 bytes): refused before anything is
    // copied, for a folder and for an image.
    const QString longName(90, QChar(0x6F22));
    for (const char* target : {"DVD Folder", "ISO File"}) {
      SCOPED_TRACE(target);
      chooseTarget(w, target);
      w.lblCopySaveName()->setText(longName);
      const QString text = refusal(w);
      EXPECT_TRUE(text.contains(QStringLiteral("too long")) &&
                  text.contains(QStringLiteral("shorter name")))
          << text.toStdString();
      EXPECT_EQ(w.lblCopySaveName()->text(), longName);
    }
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Taken"));
    EXPECT_EQ(
        refusal(w),
        QStringLiteral("An item with the same name already exists, please use a different name."));
    // A target inside the source folder.
    w.txtDestPath()->setText(dvdFolder_);
    w.lblCopySaveName()->setText(QStringLiteral("Inside"));
    EXPECT_EQ(refusal(w), QStringLiteral("The destination is inside the source folder, please "
                                         "choose another destination folder."));
    w.txtDestPath()->setText(out_);
    // Drive 0 is empty, drive 1 holds a written disc.
    chooseTarget(w, 0);
    EXPECT_EQ(refusal(w),
              QStringLiteral("There is no disc in the drive, please insert a blank disc."));
    chooseTarget(w, 1);
    EXPECT_EQ(refusal(w), QStringLiteral("The target disc is not blank, please insert a new one."));
  });
  EXPECT_EQ(entries(out_), QStringList{QStringLiteral("Taken")});
  EXPECT_EQ(entries(dvdFolder_), sourceEntries);
}

// A DVD folder named like an image is copied as a folder, and so it is
// sized as one: the same size, kind and name as the same folder under a
// plain name, and a blank disc too small for it is refused before anything
// is burned (a folder entry's few bytes fit any disc, and the burn would
// fail only at its end).
TEST_F(DVDCopyWindow, AFolderNamedLikeAnImageIsSizedAsAFolder) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QString blank = home + QStringLiteral("/small blank.img");
  // 64 KiB: more than a folder entry, less than the DVD.
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), blank, 32));
  const QString plain = home + QStringLiteral("/Movie");
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, plain));
  const QStringList named = {home + QStringLiteral("/Movie.iso"),
                             home + QStringLiteral("/Movie.ISO"),
                             home + QStringLiteral("/Movie.Iso")};
  for (const QString& folder : named) ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, folder));
  const QString tooBig =
      QStringLiteral("File size exceeds DVD capacity,try again with another blank disc.");
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, plain));
    const double size = w.totalMediaVolume();
    EXPECT_EQ(size, double(MediaDVDCommon::getDiscSize(plain)));
    EXPECT_GT(size * 1048576.0, 32 * 2048.0);
    EXPECT_EQ(w.copySourceType(), DVDCopyWndCtrl::kSourceFolder);
    chooseTarget(w, 0);
    EXPECT_EQ(refusal(w), tooBig);
    for (const QString& folder : named) {
      SCOPED_TRACE(QFileInfo(folder).fileName().toStdString());
      ASSERT_TRUE(load(w, folder));
      EXPECT_EQ(w.totalMediaVolume(), size);
      EXPECT_EQ(w.copySourceType(), DVDCopyWndCtrl::kSourceFolder);
      EXPECT_EQ(w.lblCopySaveName()->text(), QStringLiteral("Movie"));
      chooseTarget(w, 0);
      EXPECT_EQ(refusal(w), tooBig);
    }
  });
  // No burn was tried on the disc that cannot take the DVD: it is still blank.
  EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateBlank);
}

// A DVD folder whose VIDEO_TS is in lower case (as a disc mounted as plain
// ISO 9660 shows it, and copies of such a disc) is sized by the files the
// copy reads, as the same DVD in upper case is: a blank disc too small for
// it is refused before anything is burned.
TEST_F(DVDCopyWindow, ALowerCaseDVDFolderIsSizedByItsFiles) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QString blank = home + QStringLiteral("/lower blank.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), blank, 32));
  const QString lower = home + QStringLiteral("/Lower");
  ASSERT_TRUE(QDir().mkpath(lower + QStringLiteral("/video_ts")));
  qint64 dvdBytes = 0;
  for (const QFileInfo& f :
       QDir(dvdFolder_ + QStringLiteral("/VIDEO_TS")).entryInfoList(QDir::Files)) {
    ASSERT_TRUE(
        QFile::copy(f.filePath(), lower + QStringLiteral("/video_ts/") + f.fileName().toLower()));
    dvdBytes += f.size();
  }
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    const double upper = w.totalMediaVolume();
    ASSERT_TRUE(load(w, lower));
    EXPECT_EQ(w.copySourceType(), DVDCopyWndCtrl::kSourceFolder);
    EXPECT_DOUBLE_EQ(w.totalMediaVolume(), upper);
    EXPECT_NEAR(w.totalMediaVolume(), double(dvdBytes) / 1048576.0, 1e-3);
    chooseTarget(w, 0);
    EXPECT_EQ(refusal(w),
              QStringLiteral("File size exceeds DVD capacity,try again with another blank disc."));
  });
  EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateBlank);
}

// A DVD folder whose files may not be read (here a VOB at its top that
// leads out of it, beside a sound VIDEO_TS) is not taken as the source: the
// load's box says why, naming the entry, and nothing can be copied.
TEST_F(DVDCopyWindow, ADVDFolderThatMayNotBeReadIsRefusedWithItsReason) {
  const QString home = testsupport::homeDir();
  const QString planted = home + QStringLiteral("/Planted");
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, planted));
  const QString secret = home + QStringLiteral("/private-window/secret.vob");
  ASSERT_TRUE(testsupport::writeFile(secret, QByteArray(700000, 'k')));
  ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(),
                      QFile::encodeName(planted + QStringLiteral("/VTS_01_1.VOB")).constData()),
            0);
  // A chosen VIDEO_TS folder is the bound: a VOB in it leading to a file
  // beside it, in the folder the user did not choose, leads out.
  const QString chosen = home + QStringLiteral("/Chosen");
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, chosen));
  ASSERT_TRUE(testsupport::writeFile(chosen + QStringLiteral("/private-notes.bin"),
                                     testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"))));
  ASSERT_TRUE(dvdtest::symlinkAt(QStringLiteral("../private-notes.bin"),
                                 chosen + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")));
  const struct {
    QString path;
    QString name;  // as the failure names it
  } rows[] = {{planted, QStringLiteral("Planted")},
              {chosen + QStringLiteral("/VIDEO_TS"), QStringLiteral("VIDEO_TS")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    runWindow([&](DVDCopyWndCtrl& w) {
      auto box = answerNextBox(1);
      w.loadMediaFromMediaBrowser({row.path});
      ASSERT_TRUE(testsupport::waitFor([&] { return box->seen; }, 60000));
      EXPECT_TRUE(box->text.startsWith(QStringLiteral("Loading completed. Failed to load ") + row.name))
          << box->text.toStdString();
      EXPECT_TRUE(box->text.contains(QStringLiteral("\"VTS_01_1.VOB\""))) << box->text.toStdString();
      EXPECT_NE(w.lblSourcePath()->text(), row.path);
      EXPECT_FALSE(w.btnStartCopy()->isEnabled());
    });
  }
  EXPECT_EQ(entries(out_), QStringList());
}

// A read of the source that does not come back (a stalled share, a disc
// the drive cannot read) does not hold a stop: Cancel ends the copy within
// seconds and the window is idle again while the read is still under way;
// once the read comes back, the job ends without a word and leaves nothing.
TEST_F(DVDCopyWindow, CancelEndsTheCopyWhileAReadHangs) {
  constexpr int kStallMs = 12000;
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Stalled"));
    SlowReads slow(dvdFolder_, kStallMs);
    pressCopy(w);
    ASSERT_TRUE(SlowReads::readUnderWay());
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    pressCopy(w);  // Cancel
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kStallMs));
    EXPECT_LT(sinceCancel.elapsed(), 5000);
    EXPECT_GT(slowReadsWaiting(), 0) << "the read came back before the stop was tested";
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
    // The read comes back to a job that has been stopped: it copies
    // nothing, says nothing more, and its hidden target goes.
    slowReadsStop();
    ASSERT_TRUE(testsupport::waitFor([] { return slowReadsWaiting() == 0; }, 2 * kStallMs));
    EXPECT_TRUE(jobsEnded());
    EXPECT_EQ(entries(out_), QStringList());
    EXPECT_FALSE(w.isCopying());
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
  });
  EXPECT_EQ(entries(out_), QStringList());
}

// A copy stopped while the copy engine waits in a read of the source lets go
// of the source once that read has come back and the engine's run has
// ended: no file of the source stays open, so its disc or stick can be
// ejected.
TEST_F(DVDCopyWindow, AStoppedStalledCopyLetsGoOfItsSource) {
  ASSERT_EQ(descriptorsUnder(dvdFolder_), 0);
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("LetGo"));
    // Only the engine's reads stall: it is left to end on its own.
    const QByteArray folder = QFile::encodeName(QFileInfo(dvdFolder_).canonicalFilePath());
    slowReadsStartOnThreads(folder.constData(), 10 * kJobMs, "DVDCopyEngine");
    pressCopy(w);
    ASSERT_TRUE(SlowReads::readUnderWay());
    pressCopy(w);  // Cancel
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
    EXPECT_GT(slowReadsWaiting(), 0) << "the read came back before the stop was tested";
    slowReadsStop();  // the read comes back
    EXPECT_TRUE(jobsEnded());
    EXPECT_TRUE(testsupport::waitFor([&] { return descriptorsUnder(dvdFolder_) == 0; }, kJobMs))
        << descriptorsUnder(dvdFolder_) << " files of the source are still open";
  });
  EXPECT_EQ(entries(out_), QStringList());
}

// A job that waits in the queue behind one stalled in a read of its source
// (another window's) is reported stopped at once when it is stopped: the
// window is idle again and closes.
TEST_F(DVDCopyWindow, AStopOfAJobQueuedBehindAStalledOneIsReportedAtOnce) {
  const QString stalled = dvdtest::freshFolder(QStringLiteral("stalled-source"));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, stalled));
  SlowReads slow(stalled, 10 * kJobMs);
  MediaDVDController other;
  other.prepareDVDCopyParam(QVariant(), 10, 0);
  other.copyFolderToFolder(stalled, out_ + QStringLiteral("/Other"));
  ASSERT_TRUE(SlowReads::readUnderWay());
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Queued"));
    pressCopy(w);
    EXPECT_TRUE(w.isCopying());
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    pressCopy(w);  // Cancel
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
    EXPECT_LT(sinceCancel.elapsed(), 3000);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
    w.close();
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_TRUE(other.stopCopy());
  slowReadsStop();
  EXPECT_TRUE(jobsEnded());
  EXPECT_EQ(entries(out_), QStringList());
}

// While a stopped copy still waits in a read of its source, a new copy does
// not wait behind it: it is refused at once, saying that the drive is still
// busy, and the window stays usable.
TEST_F(DVDCopyWindow, ANewCopyBehindAStalledStoppedOneIsRefusedAtOnce) {
  const QString stalled = dvdtest::freshFolder(QStringLiteral("stalled-source"));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, stalled));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, stalled));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Stalled"));
    SlowReads slow(stalled, 10 * kJobMs);
    pressCopy(w);
    ASSERT_TRUE(SlowReads::readUnderWay());
    pressCopy(w);  // Cancel
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
    EXPECT_GT(slowReadsWaiting(), 0) << "the read came back before the new copy was tested";
    w.lblCopySaveName()->setText(QStringLiteral("Next"));
    QElapsedTimer sincePress;
    sincePress.start();
    auto refusal = answerNextBox(1);
    pressCopy(w);
    ASSERT_TRUE(testsupport::waitFor([&] { return refusal->seen; }, kJobMs));
    EXPECT_LT(sincePress.elapsed(), 3000);
    EXPECT_TRUE(refusal->text.contains(QStringLiteral("still busy"))) << refusal->text.toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    slowReadsStop();
    EXPECT_TRUE(jobsEnded());
    w.close();
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_EQ(entries(out_), QStringList());
}

// Cancel while the image is made: the button reads "Cancelling…" until the
// job has stopped, then the window is idle, says nothing (no chime either),
// and nothing is left under the target's name.
TEST_F(DVDCopyWindow, CancelWhileCopying) {
  dvdtest::HangProgram hang(QStringLiteral("genisoimage"));
  platform::UserDefaults::standard().setBool(true, KUDKeyGeneralAlertSound);
  int chimes = 0;
  AlertSoundPlayer::setPlayHook([&](const QString&, const QByteArray&) { ++chimes; });
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "ISO File");
    w.lblCopySaveName()->setText(QStringLiteral("Cancelled"));
    pressCopy(w);
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w.progressIndicator()->isVisible());
    EXPECT_FALSE(w.lblCopySaveName()->isEnabled());
    ASSERT_GT(hang.waitForHangingProcess(), 0);
    pressCopy(w);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(w.btnStartCopy()->isEnabled());
    EXPECT_TRUE(w.isCopying());
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, 60000));
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    EXPECT_TRUE(w.btnStartCopy()->isEnabled());
    EXPECT_FALSE(w.copyAimView()->isVisible());
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
    testsupport::waitFor([] { return false; }, 500);  // no report comes
  });
  AlertSoundPlayer::setPlayHook({});
  EXPECT_EQ(chimes, 0);
  EXPECT_EQ(entries(out_), QStringList());
}

// Escape is what the window's one button is: while it reads "Cancel" it
// stops the copy and the window stays (nothing left under the target's
// name); while the window is idle Escape closes it.
TEST_F(DVDCopyWindow, EscapeIsTheCancelButton) {
  dvdtest::HangProgram hang(QStringLiteral("genisoimage"));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "ISO File");
    w.lblCopySaveName()->setText(QStringLiteral("Escaped"));
    pressCopy(w);
    ASSERT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancel"));
    ASSERT_GT(hang.waitForHangingProcess(), 0);
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancelling…"));
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, 60000));
    EXPECT_TRUE(w.isVisible()) << "Cancel keeps the window";
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }, 5000));
  });
  EXPECT_EQ(entries(out_), QStringList());
}

// Copy becomes Cancel under the pointer: the second click of a double click
// on Copy leaves the copy running; a click after the double-click interval
// cancels, and so does Space at once.
TEST_F(DVDCopyWindow, ADoubleClickOnCopyDoesNotCancel) {
  dvdtest::HangProgram hang(QStringLiteral("genisoimage"));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "ISO File");
    w.lblCopySaveName()->setText(QStringLiteral("Double"));
    MGHoverButton* button = w.btnStartCopy();
    const QPoint spot = button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, spot);
    ASSERT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    QTest::mouseClick(button, Qt::LeftButton, {}, spot);
    QTest::mouseDClick(button, Qt::LeftButton, {}, spot);
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    EXPECT_EQ(button->title(), QStringLiteral("Cancel"));
    ASSERT_GT(hang.waitForHangingProcess(), 0);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    EXPECT_TRUE(w.progressIndicator()->isVisible());

    QTest::mouseClick(button, Qt::LeftButton, {}, spot);
    EXPECT_EQ(button->title(), QStringLiteral("Cancelling…"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, 60000));
    EXPECT_EQ(button->title(), QStringLiteral("Copy"));

    pressCopy(w);
    ASSERT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(button->title(), QStringLiteral("Cancelling…"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, 60000));
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
  });
  EXPECT_EQ(entries(out_), QStringList());
}

// Cancel during a burn asks first: "Continue" lets it go on, "Stop" stops it.
TEST_F(DVDCopyWindow, CancellingABurnAsksFirst) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString blank = testsupport::homeDir() + QStringLiteral("/blank0.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), blank));
  fake.drives->setBurnRate(QStringLiteral("fake0"), 64 << 10);
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdIso_));
    chooseTarget(w, 0);
    pressCopy(w);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.dvdcopyer()->curDVDStatus() == 4; }, 60000));
    auto keep = answerNextBox(2);
    pressCopy(w);
    ASSERT_TRUE(keep->seen);
    EXPECT_TRUE(keep->text.contains(QStringLiteral("unusable"))) << keep->text.toStdString();
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancel"));
    auto stop = answerNextBox(1);
    pressCopy(w);
    ASSERT_TRUE(stop->seen);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancelling…"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, 60000));
    testsupport::waitFor([] { return false; }, 500);  // no report comes
  });
  EXPECT_TRUE(dvdtest::lsdvdTitles(blank).isEmpty());
}

// A failed burn says why, in the burn's own words, and what to do.
TEST_F(DVDCopyWindow, AFailureIsShown) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString blank = testsupport::homeDir() + QStringLiteral("/blank0.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), blank));
  fake.drives->setBurnFailure(QStringLiteral("fake0"), 40,
                              QStringLiteral("Write error on the disc."));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, 0);
    auto failure = answerNextBox(1);
    pressCopy(w);
    ASSERT_TRUE(testsupport::waitFor([&] { return failure->seen; }, kJobMs));
    EXPECT_EQ(failure->text, QStringLiteral("Write error on the disc."));
    EXPECT_EQ(failure->title, QStringLiteral("DVD Copy Failed"));
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Idle);
  });
}

// Same drive: once the disc's image is made the user is asked for a blank
// disc. "Burn" (after the swap) burns it; "Cancel" ends the job, removes
// the image and reports nothing.
TEST_F(DVDCopyWindow, SameDriveAsksForABlankDisc) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  fake.drives->setEjectAfterBurn(QStringLiteral("fake0"), false);
  const QString swapped = testsupport::homeDir() + QStringLiteral("/swapped.img");
  for (const bool burn : {true, false}) {
    SCOPED_TRACE(burn ? "Burn" : "Cancel");
    fake.drives->ejectDisc(QStringLiteral("fake0"));
    ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake0"), dvdIso_));
    QFile::remove(swapped);
    runWindow([&](DVDCopyWndCtrl& w) {
      ASSERT_TRUE(load(w, MediaDVDCommon::getDVDPath(0)));
      chooseTarget(w, 0);
      w.lblCopySaveName()->setText(QStringLiteral("Same"));
      auto question = answerNextBox(burn ? 1 : 2, [&] {
        fake.drives->ejectDisc(QStringLiteral("fake0"));
        fake.drives->insertBlankDisc(QStringLiteral("fake0"), swapped);
      });
      std::shared_ptr<BoxAnswer> result;
      pressCopy(w);
      ASSERT_TRUE(testsupport::waitFor([&] { return question->seen; }, kJobMs));
      EXPECT_EQ(question->title, QStringLiteral("Insert a Blank Disc"));
      const QString image = w.dvdcopyer()->getTempISOFilePath();
      if (burn) result = answerNextBox(1);
      ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
      if (burn) {
        ASSERT_TRUE(testsupport::waitFor([&] { return result->seen; }, 10000));
        EXPECT_EQ(result->text, QStringLiteral("The disc has been successfully burned."));
        EXPECT_EQ(dvdtest::lsdvdTitles(swapped), titles_);
      } else {
        EXPECT_TRUE(testsupport::waitFor([&] { return !QFileInfo::exists(image); }, 10000))
            << image.toStdString();
        EXPECT_EQ(QFileInfo(swapped).size(), 0);
        testsupport::waitFor([] { return false; }, 500);  // no report comes
      }
    });
  }
}

// Closing the window during a copy asks; "Stop" stops the job, waits for
// its end and closes. The toolbox page counts the copy as running work and
// stops it unasked when the application quits.
TEST_F(DVDCopyWindow, ClosingOrQuittingStopsTheCopyFirst) {
  auto hang = std::make_unique<dvdtest::HangProgram>(QStringLiteral("genisoimage"));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "ISO File");
    pressCopy(w);
    ASSERT_GT(hang->waitForHangingProcess(), 0);
    EXPECT_TRUE(page_->isHasTask());
    auto keep = answerNextBox(2);
    w.close();
    ASSERT_TRUE(keep->seen);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    auto stop = answerNextBox(1);
    w.close();
    ASSERT_TRUE(stop->seen);
    EXPECT_TRUE(w.isVisible());  // until the job has ended
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }, 60000));
    EXPECT_FALSE(w.isCopying());
  });
  EXPECT_FALSE(page_->isHasTask());
  EXPECT_EQ(entries(out_), QStringList());

  hang.reset();  // its environment goes before the next one's is set
  hang = std::make_unique<dvdtest::HangProgram>(QStringLiteral("genisoimage"));
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "ISO File");
    pressCopy(w);
    ASSERT_GT(hang->waitForHangingProcess(), 0);
    page_->stopAllTasksForQuit();
    EXPECT_FALSE(w.isCopying());
    EXPECT_FALSE(page_->isHasTask());
    EXPECT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }, 10000));
  });
  // The stopped job ends by itself, and what it wrote goes with it.
  EXPECT_TRUE(jobsEnded());
  EXPECT_EQ(entries(out_), QStringList());
}

// Reads of the source slowed to three seconds each, as from a damaged disc
// or a stalled share: starting the copy, Cancel, closing the window and
// quitting during a read never hold the window's event loop. A stop returns
// at once; the job says so within seconds, and leaves nothing once its reads
// are over.
TEST_F(DVDCopyWindow, SlowReadsNeverHoldTheWindow) {
  constexpr int kReadMs = 3000;
  const qint64 bound = stallBound(kReadMs);
  LoopStallWatch watch(2);
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("Slow"));
    SlowReads slow(dvdFolder_, kReadMs);

    watch.restart();
    pressCopy(w);
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Copying);
    ASSERT_TRUE(SlowReads::readUnderWay());
    QTest::qWait(300);
    EXPECT_LT(watch.longest(), bound) << "starting the copy";

    ASSERT_TRUE(SlowReads::freshReadUnderWay());
    watch.restart();
    pressCopy(w);  // Cancel
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancelling…"));
    EXPECT_TRUE(w.isCopying());  // until the read has come back
    QTest::qWait(100);
    EXPECT_LT(watch.longest(), bound) << "Cancel during a read";
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isCopying(); }, kJobMs));
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    EXPECT_TRUE(w.lastErrorText().isEmpty()) << w.lastErrorText().toStdString();
    // The stop is reported within seconds even while reads still come in
    // slowly; the job's hidden target goes once its thread has ended (its
    // last reads quicker, so the test need not wait for all of them).
    slow.setDelay(100);
    EXPECT_TRUE(jobsEnded());
    EXPECT_EQ(entries(out_), QStringList());

    slow.setDelay(kReadMs);
    pressCopy(w);
    ASSERT_TRUE(SlowReads::freshReadUnderWay());
    auto stop = answerNextBox(1);
    watch.restart();
    w.close();
    ASSERT_TRUE(stop->seen);
    QTest::qWait(100);
    EXPECT_LT(watch.longest(), bound) << "closing the window during a read";
    EXPECT_TRUE(w.isVisible());  // until the job has ended
    slow.setDelay(100);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }, kJobMs));
  });
  EXPECT_TRUE(jobsEnded());
  EXPECT_EQ(entries(out_), QStringList());

  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("SlowQuit"));
    SlowReads slow(dvdFolder_, kReadMs);
    pressCopy(w);
    ASSERT_TRUE(SlowReads::freshReadUnderWay());
    QElapsedTimer quit;
    quit.start();
    watch.restart();
    page_->stopAllTasksForQuit();
    const qint64 quitMs = quit.elapsed();
    EXPECT_LT(watch.longest(), bound) << "quitting during a read";
    EXPECT_LT(quitMs, bound) << "quitting waited for the read";
    EXPECT_FALSE(w.isCopying());
    EXPECT_TRUE(testsupport::waitFor([&] { return !w.isVisible(); }, 10000));
  });
  EXPECT_TRUE(jobsEnded());
  EXPECT_EQ(entries(out_), QStringList());
}

// The blank-disc check before a burn asks the drive off the main thread: a
// drive tool that does not answer leaves the window usable, and Cancel and
// closing the window work while it waits.
TEST_F(DVDCopyWindow, TheBlankDiscCheckNeverHoldsTheWindow) {
  FakeDrives fake;
  const QString stdioDisc = testsupport::homeDir() + QStringLiteral("/unanswering-drive.iso");
  ASSERT_TRUE(fake.drives->addPseudoDrive(QStringLiteral("pseudo"), stdioDisc));
  dvdtest::HangProgram hang(QStringLiteral("xorriso"), stdioDisc);
  // Ends each hanging drive tool after 8 s (at once when told), so that a
  // window that waits for the tool on its main thread comes back as well.
  constexpr int kHeldSeconds = 8;
  dvdtest::HangEnder ender(QStringLiteral("xorriso"), stdioDisc.toUtf8(), kHeldSeconds);
  const qint64 bound = stallBound(kHeldSeconds * 1000);
  LoopStallWatch watch(2);
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, 0);
    w.lblCopySaveName()->setText(QStringLiteral("Unanswered"));

    watch.restart();
    pressCopy(w);
    QTest::qWait(500);
    EXPECT_LT(watch.longest(), bound) << "the check before a burn";
    ASSERT_GT(hang.waitForHangingProcess(), 0);
    EXPECT_TRUE(w.isCheckingDisc());
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Cancel"));
    EXPECT_FALSE(w.lblCopySaveName()->isEnabled());

    watch.restart();
    pressCopy(w);  // Cancel
    QTest::qWait(100);
    EXPECT_LT(watch.longest(), bound) << "Cancel during the check";
    EXPECT_FALSE(w.isCheckingDisc());
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Idle);
    EXPECT_EQ(w.btnStartCopy()->title(), QStringLiteral("Copy"));
    EXPECT_TRUE(w.lblCopySaveName()->isEnabled());

    pressCopy(w);
    EXPECT_TRUE(w.isCheckingDisc());
    watch.restart();
    w.close();
    QTest::qWait(100);
    EXPECT_LT(watch.longest(), bound) << "closing the window during the check";
    EXPECT_FALSE(w.isVisible());
  });
  // The tools end; their late answers start nothing and show nothing.
  ender.endAll();
  EXPECT_TRUE(ender.waitUntilNoneRuns());
  testsupport::waitFor([] { return false; }, 500);
  EXPECT_FALSE(QApplication::activeModalWidget());
  EXPECT_EQ(entries(out_), QStringList());
}

// A copy that ends while "Stop it and close the window?" is open takes the
// question away: the end shows as usual and the window stays open.
TEST_F(DVDCopyWindow, TheEndTakesTheCloseQuestionAway) {
  runWindow([&](DVDCopyWndCtrl& w) {
    ASSERT_TRUE(load(w, dvdFolder_));
    chooseTarget(w, "DVD Folder");
    w.lblCopySaveName()->setText(QStringLiteral("EndedWhileAsked"));
    auto slow = std::make_unique<SlowReads>(dvdFolder_, 300);
    pressCopy(w);
    ASSERT_TRUE(SlowReads::readUnderWay());
    QPointer<MGMessageBox> question;
    QString asked;
    auto result = std::make_shared<BoxAnswer>();
    bool questionStillShown = false;
    // The result box, whenever it comes, is read and answered with OK.
    QTimer resultWatch;
    resultWatch.setInterval(10);
    QObject::connect(&resultWatch, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<MGMessageBox*>(top);
        if (!box || box == question || !box->isVisible() || result->seen) continue;
        result->title = box->titleTextField()->text();
        result->text = box->messageTextField()->text();
        questionStillShown = question && question->isVisible();
        result->seen = true;
        QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
      }
    });
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      question = box;
      asked = box->messageTextField()->text();
      resultWatch.start();
      slow.reset();  // the copy now runs to its end while the question is open
    });
    w.close();
    ASSERT_TRUE(testsupport::waitFor([&] { return result->seen; }, kJobMs));
    EXPECT_EQ(asked, QStringLiteral("A DVD copy is running. Stop it and close the window?"));
    EXPECT_EQ(result->title, QStringLiteral("Congratulations!"));
    EXPECT_EQ(result->text, QStringLiteral("The DVD has been successfully copied.\nThe DVD folder "
                                           "is saved as \"%1\".")
                                .arg(out_ + QStringLiteral("/EndedWhileAsked")));
    EXPECT_FALSE(questionStillShown) << "the question was still there under the result";
    testsupport::waitFor([] { return false; }, 300);
    EXPECT_FALSE(question && question->isVisible()) << "the question is still there";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.state(), DVDCopyWndCtrl::State::Idle);
  });
  EXPECT_EQ(entries(out_), QStringList{QStringLiteral("EndedWhileAsked")});
}
