// Stopping a job in each of its steps, and where the delegate hears of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CopyJobRecorder.h"
#include "DVDCopyTestEnv.h"
#include "MediaDVDController.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

namespace {

// Nothing of the job is left in the target folder: neither the target nor
// a hidden partial one.
void expectNothingLeft(const QString& folder) {
  EXPECT_EQ(
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
      QStringList());
}

bool nothingIn(const QString& folder) {
  return QDir(folder)
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
      .isEmpty();
}

}  // namespace

// A stop while the DVD files are copied ends the job with a stop, after the
// copy's own report, and leaves nothing in the target folder.
TEST(ControllerStop, DuringTheCopy) {
  const QString source = testsupport::fixtureDvdIso();
  ASSERT_FALSE(source.isEmpty());
  const QString out = dvdtest::freshFolder(QStringLiteral("stop-copy"));
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  bool asked = false;
  rec.onProgress = [&](int status, double) {
    if (status == 3 && !asked) {
      asked = true;
      EXPECT_TRUE(ctrl.stopCopy());
    }
  };
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  ctrl.copyFolderToFolder(source, out + QStringLiteral("/copy"));
  ASSERT_TRUE(rec.waitForEnd());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(rec.stopped());
  EXPECT_FALSE(rec.allFinished());
  // The stop is the last word of the job.
  EXPECT_EQ(rec.events().back().kind, CopyJobRecorder::Event::Stop);
  expectNothingLeft(out);
}

// A stop while the image is made ends the image tool (and the genisoimage it
// runs), ends the job with a stop and no error, and leaves no image.
TEST(ControllerStop, DuringTheImage) {
  const QString source = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(source.isEmpty());
  const QString out = dvdtest::freshFolder(QStringLiteral("stop-iso"));
  dvdtest::HangProgram hang(QStringLiteral("genisoimage"));
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  ctrl.copyFolderToISO(source, out + QStringLiteral("/copy.iso"));
  const qint64 tool = hang.waitForHangingProcess();
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(ctrl.stopCopy());
  ASSERT_TRUE(rec.waitForEnd(30000));
  EXPECT_TRUE(rec.stopped());
  EXPECT_FALSE(rec.allFinished());
  EXPECT_TRUE(rec.errors().empty()) << rec.firstErrorText().toStdString();
  EXPECT_TRUE(hang.hasEnded(tool, 10000));
  expectNothingLeft(out);
}

// Every delegate call but the same-drive question comes on the main thread,
// those of the image step among them: its progress, its end and its failure.
TEST(ControllerDelivery, ImageReportsComeOnTheMainThread) {
  const QString source = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(source.isEmpty());
  const QString out = dvdtest::freshFolder(QStringLiteral("threads"));
  const QString notDvd = dvdtest::freshFolder(QStringLiteral("not a dvd"));
  ASSERT_TRUE(testsupport::writeFile(notDvd + QStringLiteral("/readme.txt"), "no video here"));
  for (const QString& from : {source, notDvd}) {
    SCOPED_TRACE(from.toStdString());
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    ctrl.copyFolderToISO(
        from, out + QLatin1Char('/') + QFileInfo(from).fileName() + QStringLiteral(".iso"));
    ASSERT_TRUE(rec.waitForEnd());
    EXPECT_EQ(rec.allFinished(), from == source) << rec.firstErrorText().toStdString();
    ASSERT_FALSE(rec.events().empty());
    for (const CopyJobRecorder::Event& e : rec.events())
      EXPECT_TRUE(e.onMainThread) << "event " << e.kind;
  }
  // The failed one said why, and left no image behind.
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("dvd-folder.iso")});
}

// A controller let go by its delegate while its job copies (from inside a
// progress report): the job stops, its hidden target and its temporary
// folder go, and the delegate hears nothing more.
TEST(ControllerStop, ControllerGoneWhileCopying) {
  struct Dropper : MediaDVDControlDelegate {
    std::unique_ptr<MediaDVDController> ctrl = std::make_unique<MediaDVDController>();
    int calls = 0;
    void dvdControlDidRecieveProgress(MediaDVDController* c, double) override {
      ++calls;
      if (c->curDVDStatus() == 3) ctrl.reset();
    }
    void dvdControlDidFinish(MediaDVDController*, const BurnhollowError*) override { ++calls; }
    void dvdControlDidStop(MediaDVDController*) override { ++calls; }
    void dvdControlAllFinish(MediaDVDController*) override { ++calls; }
  } dropper;
  const QString out = dvdtest::freshFolder(QStringLiteral("gone"));
  dropper.ctrl->setDeleate(&dropper);
  dropper.ctrl->prepareDVDCopyParam(QVariant(), 10, 0);
  const QString tmp = dropper.ctrl->strTmpPath();
  dropper.ctrl->copyFolderToFolder(testsupport::fixtureDvdIso(), out + QStringLiteral("/copy"));
  ASSERT_TRUE(testsupport::waitFor([&] { return !dropper.ctrl; }));
  const int heard = dropper.calls;
  ASSERT_TRUE(testsupport::waitFor([&] { return nothingIn(out) && !QFileInfo::exists(tmp); }));
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(dropper.calls, heard);
}
