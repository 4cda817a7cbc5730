// A program killed (SIGKILL) in the middle of a copy job: during the copy,
// while genisoimage makes the image, while xorriso burns. Nothing appears
// under the target's name, no genisoimage or xorriso runs on, and the next
// start removes what the killed run left.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <memory>
#include <optional>

#include "BurnhollowToolRun.h"
#include "CopyJobRecorder.h"
#include "DVDCopyJournal.h"
#include "DVDCopyTestEnv.h"
#include "DVDWorkFiles.h"
#include "MediaFixtures.h"
#include "ProcessOwner.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

using ToolRun = dvdtest::BurnhollowToolRun;

}  // namespace

TEST(CopyKilled, NothingUnderTheNameAndLeftoversGoAtTheNextStart) {
  const QString folder = testsupport::fixtureDvdFolder();
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  const QString out = dvdtest::freshFolder(QStringLiteral("killed"));
  const QString pseudo = testsupport::homeDir() + QStringLiteral("/pseudo-disc.iso");
  struct Case {
    const char* when;
    QStringList args;
    QString hangs;         // the program that hangs, found running at the kill
    QString hangArgument;  // only its run with this argument
    QString finalName;     // in out
  } const cases[] = {
      {"copying",
       {"folder-to-folder", folder, out + "/copied", "--halt-at", "3"},
       {},
       {},
       "copied"},
      {"imaging", {"iso-to-iso", iso, out + "/imaged.iso"}, "genisoimage", {}, "imaged.iso"},
      {"burning", {"iso-to-disc", iso, "0", "Burned"}, "xorriso", "cdrecord", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    std::unique_ptr<dvdtest::HangProgram> hang;
    if (!c.hangs.isEmpty()) hang = std::make_unique<dvdtest::HangProgram>(c.hangs, c.hangArgument);
    testsupport::EnvGuard pseudoGuard("BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE");
    ::setenv("BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE", QFile::encodeName(pseudo).constData(), 1);
    QFile::remove(pseudo);

    ToolRun run(c.args);
    std::vector<testsupport::ProcessHandle> children;
    qint64 hung = 0;
    if (hang) {
      hung = hang->waitForHangingProcess();
      ASSERT_GT(hung, 0) << run.output().constData();
      // The image tool between the tool and genisoimage.
      children = dvdtest::descendantsNamed(run.pid(), QStringLiteral("mkisofs"));
    } else {
      ASSERT_TRUE(run.waitForLine("halt")) << run.output().constData();
    }
    run.killHard();

    if (hang) {
      EXPECT_TRUE(hang->hasEnded(hung, 10000)) << "process " << hung << " runs on";
    }
    for (const testsupport::ProcessHandle& child : children)
      EXPECT_TRUE(dvdtest::waitUntilGone(child)) << "process " << child.pid() << " runs on";
    if (!c.finalName.isEmpty()) {
      EXPECT_FALSE(entries(out).contains(c.finalName));
    }
    // What the killed run left: its temporary folder, a hidden target.
    const QString tempRoot = DVDWorkFiles::temporaryRoot();
    EXPECT_FALSE(entries(tempRoot).isEmpty());
    if (!c.finalName.isEmpty()) {
      EXPECT_EQ(dvdtest::hiddenTargetsIn(out).size(), 1) << entries(out).join(' ').toStdString();
    }

    hang.reset();
    ToolRun next({QStringLiteral("start")});
    ASSERT_TRUE(next.waitForLine("started"));
    EXPECT_EQ(entries(out), QStringList());
    EXPECT_EQ(entries(tempRoot), QStringList());
  }
  for (const QString& name :
       {QStringLiteral("genisoimage"), QStringLiteral("xorriso"), QStringLiteral("mkisofs")})
    EXPECT_TRUE(dvdtest::processesNamed(name, testsupport::homeDir().toUtf8()).empty())
        << name.toStdString();
}

// What a killed run left is removed after the start, not during it: the
// first controller of a program is made at once even while the removal
// cannot go on (another program holds the copy journal, as a removal of a
// partial copy of gigabytes would hold the start up), and the leftover is
// gone once it can.
TEST(CopyKilled, LeftoversGoWithoutHoldingUpTheStart) {
  const QString tmp = DVDWorkFiles::makeTemporaryFolder();
  ASSERT_FALSE(tmp.isEmpty());
  ASSERT_TRUE(
      testsupport::writeFile(tmp + QStringLiteral("/DVDTempFolder/VIDEO_TS/VTS_01_1.VOB"), "x"));
  // Listed as a run that has ended.
  std::optional<QVariant> list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  QVariantList listed = list->toList();
  bool found = false;
  for (QVariant& v : listed) {
    QVariantMap e = v.toMap();
    if (e.value(QStringLiteral("path")).toString() != tmp) continue;
    e.insert(QStringLiteral("pid"), qint64(999999999));
    e.insert(QStringLiteral("life"), QStringLiteral("0123456789abcdef0123456789abcdef"));  // its file gone
    v = e;
    found = true;
  }
  ASSERT_TRUE(found);
  ASSERT_TRUE(platform::PropertyList::writeFile(DVDCopyJournal::path(), listed,
                                                platform::PropertyList::Format::Xml));

  auto held =
      std::make_unique<platform::FileLock>(DVDCopyJournal::path() + QStringLiteral(".lock"));
  ToolRun next({QStringLiteral("start")});
  EXPECT_TRUE(next.waitForLine("constructed", 30000))
      << "making the controller waited for the removal: " << next.output().constData();
  held.reset();
  ASSERT_TRUE(next.waitForLine("started")) << next.output().constData();
  EXPECT_FALSE(QFileInfo::exists(tmp));
  EXPECT_EQ(entries(DVDWorkFiles::temporaryRoot()), QStringList());
}
