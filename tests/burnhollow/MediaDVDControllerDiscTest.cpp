// Jobs with discs: a disc is a DVD folder or image in a fake drive, a blank
// disc a file that the fake drive burns into (and then reads as a disc).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

#include "BurnhollowTestSupport.h"
#include "CopyJobRecorder.h"
#include "DVDCopyTestEnv.h"
#include "MediaDVDController.h"
#include "MediaDVDCopyer.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using burnhollowtest::FakeDrives;

namespace {

struct Share {
  std::vector<int> states;  // the step's state codes
  double low, high;
};

// Each step's reports carry its state code and stay inside its share; each
// step is seen.
void expectShares(const CopyJobRecorder& rec, const std::vector<Share>& shares) {
  for (const Share& s : shares) {
    int seen = 0;
    for (const CopyJobRecorder::Event& e : rec.events()) {
      if (e.kind != CopyJobRecorder::Event::Progress) continue;
      if (std::find(s.states.begin(), s.states.end(), e.status) == s.states.end()) continue;
      ++seen;
      EXPECT_GE(e.progress, s.low - 1e-9) << "state " << e.status;
      EXPECT_LE(e.progress, s.high + 1e-9) << "state " << e.status;
    }
    EXPECT_GT(seen, 0) << "no report for the share " << s.low << "-" << s.high;
  }
}

class ControllerDiscs : public ::testing::Test {
 protected:
  void SetUp() override {
    dvdFolder_ = testsupport::fixtureDvdFolder();
    dvdIso_ = testsupport::fixtureDvdIso();
    ASSERT_FALSE(dvdIso_.isEmpty());
    sourceTitles_ = dvdtest::lsdvdTitles(dvdFolder_);
    ASSERT_FALSE(sourceTitles_.isEmpty());
    out_ = dvdtest::freshFolder(QStringLiteral("out"));
    fake_.drives->addDrive(QStringLiteral("fake0"));
    fake_.drives->addDrive(QStringLiteral("fake1"));
    ASSERT_TRUE(fake_.drives->insertDisc(QStringLiteral("fake0"), dvdIso_));
    blank_ = out_ + QStringLiteral("/../blank1.img");
    QFile::remove(blank_);
    ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_));
    fake_.drives->setEjectAfterBurn(QStringLiteral("fake1"), false);
  }

  QString dvdFolder_, dvdIso_, out_, blank_;
  QStringList sourceTitles_;
  FakeDrives fake_;
};

}  // namespace

// Disc sources to a folder and to an image; progress as the shares say
// (disc to image: copy 0-80, image 80-100).
TEST_F(ControllerDiscs, DiscToFolderAndImage) {
  const QString mirror =
      dvdtest::dvdbackupMirror(dvdIso_, testsupport::homeDir() + QStringLiteral("/mirror"));
  const QMap<QString, QByteArray> expected = dvdtest::videoTsFiles(mirror);
  ASSERT_FALSE(expected.isEmpty());
  {
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
    ctrl.copyDiscToFolder(0, out_ + QStringLiteral("/disc copy"));
    ASSERT_TRUE(rec.waitForEnd());
    ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
    expectShares(rec, {{{3}, 0, 100}});
    EXPECT_EQ(dvdtest::videoTsFiles(out_ + QStringLiteral("/disc copy")), expected);
  }
  {
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
    ctrl.copyDiscToISO(0, out_ + QStringLiteral("/disc image.iso"));
    ASSERT_TRUE(rec.waitForEnd());
    ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
    expectShares(rec, {{{3}, 0, 80}, {{2, 13}, 80, 100}});
    EXPECT_EQ(dvdtest::lsdvdTitles(out_ + QStringLiteral("/disc image.iso")), sourceTitles_);
  }
  EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("disc copy"), QStringLiteral("disc image.iso")}));
}

// A disc from someone else whose files lead off it (the system follows
// links where the disc's files are read as they are mounted), or that holds
// a pipe under a DVD file's name, puts nothing of what they lead to into a
// copy, an image or onto another disc, and never holds the job: it is
// refused at once, naming the entry, wherever a DVD player would look (in
// VIDEO_TS/ or at the top of the disc beside it).
TEST_F(ControllerDiscs, LinksOffTheDiscNeverEnterACopy) {
  const QString home = testsupport::homeDir();
  const QByteArray vobBytes =
      testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
  const QByteArray marker("PRIVATE-KEY-OFF-THE-DISC-51e2f0");
  const QString secretPath = home + QStringLiteral("/private-disc/secret.vob");
  ASSERT_TRUE(dvdtest::writeMarkedFile(secretPath, marker, 2 * vobBytes.size()));
  const auto link = dvdtest::symlinkAt;
  struct Shape {
    const char* what;
    std::function<bool(const QString& disc)> make;
    QStringList named;
  };
  const std::vector<Shape> shapes = {
      {"a VOB that is a link off the disc",
       [&](const QString& d) { return link(secretPath, d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")); },
       {QStringLiteral("\"VIDEO_TS/VTS_01_1.VOB\", a link to \"%1\"").arg(secretPath),
        QStringLiteral("outside the folder")}},
      {"a link off the disc at its top, beside VIDEO_TS",
       [&](const QString& d) { return link(secretPath, d + QStringLiteral("/VTS_01_1.VOB")); },
       {QStringLiteral("\"VTS_01_1.VOB\"")}},
      {"a pipe as a VOB part",
       [&](const QString& d) {
         return ::mkfifo(QFile::encodeName(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")).constData(),
                         0600) == 0;
       },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("named pipe")}},
  };
  int n = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const QString disc = home + QStringLiteral("/mounted disc %1").arg(++n);
    ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, disc));
    ASSERT_TRUE(shape.make(disc));
    fake_.drives->ejectDisc(QStringLiteral("fake0"));
    ASSERT_TRUE(fake_.drives->insertDisc(QStringLiteral("fake0"), disc));
    enum Road { ToImage, ToDisc, ToFolder };
    for (const Road road : {ToImage, ToDisc, ToFolder}) {
      SCOPED_TRACE(road == ToImage ? "disc to image" : road == ToDisc ? "disc to disc" : "disc to folder");
      fake_.drives->ejectDisc(QStringLiteral("fake1"));
      QFile::remove(blank_);
      ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_));
      MediaDVDController ctrl;
      CopyJobRecorder rec(&ctrl);
      ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
      const QString result = road == ToDisc    ? blank_
                             : road == ToImage ? out_ + QStringLiteral("/disc image.iso")
                                               : out_ + QStringLiteral("/disc copy");
      QElapsedTimer clock;
      clock.start();
      if (road == ToDisc)
        ctrl.copyDiscToDisc(0, 1, QStringLiteral("Copy"));
      else if (road == ToImage)
        ctrl.copyDiscToISO(0, result);
      else
        ctrl.copyDiscToFolder(0, result);
      ASSERT_TRUE(rec.waitForEnd(60000)) << "the job waits on the disc";
      EXPECT_LT(clock.elapsed(), 5000);
      if (road != ToFolder) {
        EXPECT_FALSE(testsupport::readFile(result).contains(marker));
        EXPECT_FALSE(testsupport::readFile(ctrl.getTempISOFilePath()).contains(marker));
      }
      EXPECT_FALSE(rec.allFinished());
      EXPECT_TRUE(rec.stopped());
      const QString text = rec.firstErrorText();
      for (const QString& name : shape.named)
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
      EXPECT_EQ(rec.progressReports(3), 0) << "a copy step ran";
      if (road != ToDisc) {
        EXPECT_FALSE(QFileInfo::exists(result));
      }
    }
  }
}

// Burns: folder to disc (image 0-50, burn 50-100), image to disc (burn
// 0-100), disc to disc in another drive (copy 0-60, image 60-80, burn
// 80-100), another copy of an image. Each burned disc reads like the source.
TEST_F(ControllerDiscs, BurnsWithTheirShares) {
  struct Case {
    const char* name;
    std::function<void(MediaDVDController&)> start;
    std::vector<Share> shares;
  };
  const Case cases[] = {
      {"folder to disc",
       [&](MediaDVDController& c) { c.copyFolderToDisc(dvdFolder_, 1, QStringLiteral("Folder")); },
       {{{2, 13}, 0, 50}, {{4, 10}, 50, 100}}},
      {"image to disc",
       [&](MediaDVDController& c) { c.copyISOToDisc(dvdIso_, 1, QString()); },
       {{{4, 10}, 0, 100}}},
      {"disc to disc",
       [&](MediaDVDController& c) { c.copyDiscToDisc(0, 1, QStringLiteral("a \"$(x)\" & ü")); },
       {{{3}, 0, 60}, {{2, 13}, 60, 80}, {{4, 10}, 80, 100}}},
      {"another copy",
       [&](MediaDVDController& c) {
         EXPECT_TRUE(c.moreCopyToDisc(dvdIso_, 1, QStringLiteral("More")));
       },
       {{{4, 10}, 0, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.drives->ejectDisc(QStringLiteral("fake1"));
    QFile::remove(blank_);
    ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_));
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
    c.start(ctrl);
    ASSERT_TRUE(rec.waitForEnd());
    ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
    expectShares(rec, c.shares);
    EXPECT_EQ(ctrl.curDVDStatus(), 10);
    EXPECT_EQ(dvdtest::lsdvdTitles(blank_), sourceTitles_);
  }
}

// The blank-disc check and another copy without a valid blank disc.
TEST_F(ControllerDiscs, BlankDiscCheck) {
  MediaDVDController ctrl;
  ctrl.dvdCopyer()->initCDRom(1);
  QString tip;
  ctrl.prepareDVDCopyParam(QVariant(), 4482.0, 0);  // a DVD-5's 2,295,104 blocks are 4482.625 MB
  EXPECT_TRUE(ctrl.isValidDiscToBurn(&tip));
  EXPECT_TRUE(tip.isEmpty());
  ctrl.prepareDVDCopyParam(QVariant(), 4483.0, 0);
  EXPECT_FALSE(ctrl.isValidDiscToBurn(&tip));
  EXPECT_EQ(tip,
            QStringLiteral("File size exceeds DVD capacity,try again with another blank disc."));
  fake_.drives->ejectDisc(QStringLiteral("fake1"));
  QFile::remove(blank_);
  ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_, 4194304));  // 8 GiB
  ctrl.prepareDVDCopyParam(QVariant(), 9000.0, 0);
  EXPECT_FALSE(ctrl.isValidDiscToBurn(&tip));
  EXPECT_EQ(tip,
            QStringLiteral(
                "File size exceeds DVD capacity, please change the Video Quality option or import "
                "less files at a time."));
  ctrl.dvdCopyer()->initCDRom(0);
  EXPECT_FALSE(ctrl.isValidDiscToBurn(&tip));
  EXPECT_EQ(tip, QStringLiteral("The target disc is not blank, please insert a new one."));
  fake_.drives->ejectDisc(QStringLiteral("fake1"));
  CopyJobRecorder rec(&ctrl);
  EXPECT_FALSE(ctrl.moreCopyToDisc(dvdIso_, 1, QStringLiteral("More")));
  EXPECT_EQ(ctrl.curDVDStatus(), 6);
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_TRUE(rec.events().empty());
  EXPECT_TRUE(ctrl.isAllowToBurn());
}

// While the copier listens (another copy), discs entering and leaving the
// burner reach the delegate, with why a disc cannot be burned.
TEST_F(ControllerDiscs, DiscInAndOutWhileListening) {
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
  ASSERT_TRUE(ctrl.moreCopyToDisc(dvdIso_, 1, QStringLiteral("More")));
  ASSERT_TRUE(rec.waitForEnd());
  ASSERT_TRUE(rec.allFinished());
  // The position of the first disc event of that direction after `from`.
  auto find = [&](double direction, size_t from) -> size_t {
    const std::vector<CopyJobRecorder::Event> events = rec.events();
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].kind == CopyJobRecorder::Event::InOut && events[i].progress == direction)
        return i;
    return SIZE_MAX;
  };
  const size_t start = rec.events().size();
  fake_.drives->ejectDisc(QStringLiteral("fake1"));
  size_t out = SIZE_MAX;
  ASSERT_TRUE(testsupport::waitFor([&] { return (out = find(0, start)) != SIZE_MAX; }));
  QFile::remove(blank_);
  ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_));
  size_t in = SIZE_MAX;
  ASSERT_TRUE(testsupport::waitFor([&] { return (in = find(1, out)) != SIZE_MAX; }));
  EXPECT_EQ(rec.events()[in].info, QString());  // a valid blank disc
  fake_.drives->ejectDisc(QStringLiteral("fake1"));
  ASSERT_TRUE(fake_.drives->insertDisc(QStringLiteral("fake1"), dvdIso_));  // a written disc
  ASSERT_TRUE(testsupport::waitFor([&] {
    const std::vector<CopyJobRecorder::Event> events = rec.events();
    return find(1, in + 1) != SIZE_MAX &&
           events[find(1, in + 1)].info ==
               QStringLiteral("The target disc is not blank, please insert a new one.");
  }));
}

// Same-drive copy: the disc is copied (0-50) and imaged (50-100), the
// delegate is asked on the copy queue's thread while the state is 5; on yes
// the swapped blank disc is burned (0-100). No, or no answer at all, ends
// the job with a stop and removes the image.
TEST_F(ControllerDiscs, SameDriveAsksForABlankDisc) {
  const QString swapped = testsupport::homeDir() + QStringLiteral("/swapped.img");
  fake_.drives->setEjectAfterBurn(QStringLiteral("fake0"), false);
  const std::optional<bool> answers[] = {true, false, std::nullopt};
  for (const std::optional<bool>& answer : answers) {
    SCOPED_TRACE(answer ? (*answer ? "yes" : "no") : "no answer");
    fake_.drives->ejectDisc(QStringLiteral("fake0"));
    ASSERT_TRUE(fake_.drives->insertDisc(QStringLiteral("fake0"), dvdIso_));
    QFile::remove(swapped);
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    rec.answer = answer;
    // The user swaps the copied disc for a blank one before answering.
    rec.onAsk = [&] {
      fake_.drives->ejectDisc(QStringLiteral("fake0"));
      fake_.drives->insertBlankDisc(QStringLiteral("fake0"), swapped);
    };
    ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
    ctrl.copyTheSameDisc(0, QStringLiteral("Same"));
    ASSERT_TRUE(rec.waitForEnd());
    const QString image = ctrl.getTempISOFilePath();
    ASSERT_FALSE(image.isEmpty());
    EXPECT_EQ(rec.count(CopyJobRecorder::Event::AskBurn), 1);
    if (answer.value_or(false)) {
      ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
      expectShares(rec, {{{3}, 0, 50}, {{2, 13}, 50, 100}, {{4, 10}, 0, 100}});
      EXPECT_EQ(dvdtest::lsdvdTitles(swapped), sourceTitles_);
    } else {
      EXPECT_TRUE(rec.stopped());
      EXPECT_FALSE(rec.allFinished());
      EXPECT_FALSE(QFileInfo::exists(image)) << image.toStdString();
      EXPECT_EQ(QFileInfo(swapped).size(), 0);
    }
    for (const CopyJobRecorder::Event& e : rec.events()) {
      if (e.kind == CopyJobRecorder::Event::AskBurn) {
        EXPECT_FALSE(e.onMainThread);
        EXPECT_EQ(e.status, 5);
      } else {
        EXPECT_TRUE(e.onMainThread);
      }
    }
  }
}

// After a same-drive copy, a disc-to-folder job on the same controller runs
// over the full scale and asks nothing.
TEST_F(ControllerDiscs, SameDriveModeEndsWithItsJob) {
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  rec.answer = false;
  ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
  ctrl.copyTheSameDisc(0, QStringLiteral("Same"));
  ASSERT_TRUE(rec.waitForEnd());
  rec.clear();
  ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
  ctrl.copyDiscToFolder(0, out_ + QStringLiteral("/after"));
  ASSERT_TRUE(rec.waitForEnd());
  ASSERT_TRUE(rec.allFinished());
  expectShares(rec, {{{3}, 0, 100}});
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::AskBurn), 0);
}

// A stop while a disc is burned ends the burn and the job (no error, no
// all-finish); the disc is left as a stopped burn leaves it.
TEST_F(ControllerDiscs, StopDuringTheBurn) {
  fake_.drives->setBurnRate(QStringLiteral("fake1"), 64 << 10);
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  bool asked = false;
  rec.onProgress = [&](int status, double) {
    if (status == 4 && !asked) {
      asked = true;
      EXPECT_TRUE(ctrl.stopCopy());
    }
  };
  ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
  ctrl.copyISOToDisc(dvdIso_, 1, QStringLiteral("Stopped"));
  ASSERT_TRUE(rec.waitForEnd(30000));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(rec.stopped());
  EXPECT_FALSE(rec.allFinished());
  EXPECT_TRUE(rec.errors().empty()) << rec.firstErrorText().toStdString();
  EXPECT_TRUE(dvdtest::lsdvdTitles(blank_).isEmpty());
}

// A burn that cannot start (the file is no image) or that fails half-way
// says so, with the burn's own words, and the job ends with a stop.
TEST_F(ControllerDiscs, BurnFailuresAreReported) {
  const QString notImage = testsupport::homeDir() + QStringLiteral("/notes.iso");
  ASSERT_TRUE(testsupport::writeFile(notImage, QByteArray(64 * 1024, 'n')));
  struct Case {
    QString image;
    int failAt;
    QString says;
  } const cases[] = {
      {notImage, -1,
       QStringLiteral("Unsupported ISO disc image, please select a valid DVD Video image file.")},
      {dvdIso_, 40, QStringLiteral("Write error on the disc.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    fake_.drives->ejectDisc(QStringLiteral("fake1"));
    QFile::remove(blank_);
    ASSERT_TRUE(fake_.drives->insertBlankDisc(QStringLiteral("fake1"), blank_));
    fake_.drives->setBurnFailure(QStringLiteral("fake1"), c.failAt);
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 2, 0);
    ctrl.copyISOToDisc(c.image, 1, QStringLiteral("Failing"));
    ASSERT_TRUE(rec.waitForEnd());
    EXPECT_TRUE(rec.stopped());
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_EQ(rec.errors()[0].domain, QStringLiteral("MediaDVDController"));
    EXPECT_EQ(rec.errors()[0].userInfo.value(QStringLiteral("ErrorInfo")).toString(), c.says);
    EXPECT_EQ(rec.firstErrorText(), c.says);
  }
}

// The burner reports with no sender: a second controller (a window opened
// anew while the first one's job ends) hears nothing of another's burn.
TEST_F(ControllerDiscs, OnlyTheBurningControllerHearsTheBurn) {
  MediaDVDController burning;
  MediaDVDController idle;
  CopyJobRecorder rec(&burning);
  CopyJobRecorder bystander(&idle);
  burning.prepareDVDCopyParam(QVariant(), 2, 0);
  idle.prepareDVDCopyParam(QVariant(), 2, 0);
  burning.copyISOToDisc(dvdIso_, 1, QStringLiteral("One"));
  ASSERT_TRUE(rec.waitForEnd());
  ASSERT_TRUE(rec.allFinished());
  EXPECT_TRUE(bystander.events().empty());
  EXPECT_EQ(idle.curDVDStatus(), 13);
}
