// A program killed (SIGKILL) while it authors a DVD: while a title
// converts, while the menu movie gets its music, while spumux or dvdauthor
// builds the folder, while genisoimage makes the image, while xorriso burns.
// Nothing appears under the chosen name, no tool of the job runs on, and the
// next start removes what the killed run left.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <csignal>

#include "AuthoringJobSupport.h"
#include "AuthoringTestSupport.h"
#include "BurnhollowToolRun.h"
#include "DVDCopyTestEnv.h"
#include "DVDWorkFiles.h"
#include "TestSupport.h"

using authoringjob::entries;
using authoringjob::toolNames;

using ToolRun = dvdtest::BurnhollowToolRun;

TEST(AuthoringKilled, NothingUnderTheNameNoToolAndLeftoversGoAtTheNextStart) {
  const QString clip = authoringtest::clip(QStringLiteral("kill-2s.mp4"), 2);
  ASSERT_FALSE(clip.isEmpty());
  const QString music = testsupport::ffmpegFixture(
      QStringLiteral("kill-music.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=660:duration=20", "-c:a", "aac"});
  ASSERT_FALSE(music.isEmpty());
  const QString out = dvdtest::freshFolder(QStringLiteral("killed"));
  const QString pseudo = testsupport::homeDir() + QStringLiteral("/pseudo-disc.iso");
  struct Case {
    const char* when;
    QString job;        // the tool's job
    QString finalName;  // in out; empty for a disc
    bool menu;          // one menu page with music, else the blank menu
    QString hangs;      // the program that hangs, found running at the kill
    QString hangArgument;
  } const cases[] = {
      {"converting a title", "author-folder", "titles", false, "ffmpeg", clip},
      {"adding the menu's music", "author-folder", "menu", true, "ffmpeg", music},
      {"spumux", "author-folder", "spumux", true, "spumux", {}},
      {"dvdauthor", "author-iso", "authored.iso", false, "dvdauthor", {}},
      {"making the image", "author-iso", "imaged.iso", false, "genisoimage", {}},
      {"burning", "author-disc", {}, false, "xorriso", "cdrecord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    dvdtest::HangProgram hang(c.hangs, c.hangArgument);
    testsupport::EnvGuard pseudoGuard("BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE");
    ::setenv("BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE", QFile::encodeName(pseudo).constData(), 1);
    QFile::remove(pseudo);

    QStringList args{
        c.job,
        c.finalName.isEmpty() ? QStringLiteral("Burned") : out + QLatin1Char('/') + c.finalName,
        clip, clip};
    if (c.menu) args << QStringLiteral("--menu") << music;
    ToolRun run(args);
    const qint64 hung = hang.waitForHangingProcess(300000);
    ASSERT_GT(hung, 0) << run.output().constData();
    // Every tool of the job at the kill: the hung one and those above it.
    std::vector<testsupport::ProcessHandle> children;
    for (const QString& name : toolNames())
      for (testsupport::ProcessHandle& tool : dvdtest::descendantsNamed(run.pid(), name))
        children.push_back(std::move(tool));
    EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                            [&](const testsupport::ProcessHandle& t) { return t.pid() == hung; }));
    run.killHard();

    for (const testsupport::ProcessHandle& child : children)
      EXPECT_TRUE(dvdtest::waitUntilGone(child)) << "process " << child.pid() << " runs on";
    if (!c.finalName.isEmpty()) {
      EXPECT_FALSE(entries(out).contains(c.finalName));
    }
    // What the killed run left: its temporary folder, and a hidden target
    // beside the chosen name.
    const QString tempRoot = DVDWorkFiles::temporaryRoot();
    EXPECT_FALSE(entries(tempRoot).isEmpty());
    if (!c.finalName.isEmpty()) {
      EXPECT_EQ(dvdtest::hiddenTargetsIn(out).size(), 1) << entries(out).join(' ').toStdString();
    }

    ToolRun next({QStringLiteral("start")});
    ASSERT_TRUE(next.waitForLine("started"));
    EXPECT_EQ(entries(out), QStringList());
    EXPECT_EQ(entries(tempRoot), QStringList());
  }
  for (const QString& name : toolNames())
    EXPECT_TRUE(dvdtest::processesNamed(name, testsupport::homeDir().toUtf8()).empty())
        << name.toStdString();
}
