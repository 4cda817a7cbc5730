// Reasons for paths that cannot be used: each errno names its own cause,
// and probing a media file passes the cause on instead of "does not exist".

#include "DVDReadSupport.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OVMediaFileInfo.h"
#include "OVVOBRepair.h"
#include "PathProblem.h"
#include "SubtitleText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PathProblem, EachErrnoNamesItsCause) {
  // The flag says at which step the error came. EACCES shows why it is needed: while reaching the
  // path it blames a folder on the way, while opening it blames the file itself.
  const struct {
    int err;
    bool opening;
    const char* sentence;
  } rows[] = {
      {ENOENT, false, "The source file does not exist"},
      {ELOOP, false, "The source file cannot be reached: its path is a loop of symbolic links"},
      {ELOOP, true, "The source file cannot be reached: its path is a loop of symbolic links"},
      {ENOTDIR, false, "The source file cannot be reached: a part of its path is a file, not a folder"},
      {ENAMETOOLONG, false, "The source file cannot be reached: its path or one of its names is too long"},
      {EACCES, false, "The source file cannot be reached: permission to open a folder on its path is denied"},
      {EACCES, true, "The source file cannot be read: permission denied"},
      {EPERM, true, "The source file cannot be read: permission denied"},
      {EIO, true, "The source file cannot be read: the disk reported an input/output error"},
      {EISDIR, true, "The source file is a folder"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.err);
    // The sentence has no full stop at its end, so callers can add one or go on with more text.
    // Comparing standard strings keeps failure messages readable.
    EXPECT_EQ(PathErrorSentence(r.err, QStringLiteral("source file"), r.opening).toStdString(), r.sentence);
  }
  // Anything else still says what the system said.
  EXPECT_EQ(PathErrorSentence(EMFILE, QStringLiteral("file"), true),
            QStringLiteral("The file cannot be read: ") + QString::fromLocal8Bit(std::strerror(EMFILE)));
}

// Paths made on disk for the causes a test can produce (as root no
// permission is ever denied, so EACCES is covered above only).
class BadPaths : public ::testing::Test {
 protected:
  // Each test gets a new folder with its own links. A link may be made before its target exists,
  // so loop-a can point to loop-b one line before that is there.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QByteArray d = QFile::encodeName(dir_.path());
    ASSERT_EQ(::symlink((d + "/loop-b").constData(), (d + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink((d + "/loop-a").constData(), (d + "/loop-b").constData()), 0);
    // The shortest loop is a link that names itself.
    ASSERT_EQ(::symlink((d + "/self").constData(), (d + "/self").constData()), 0);
    // The link itself exists but its target does not. Opening it fails with the same ENOENT as a
    // missing file, so telling the two apart takes a look at the link.
    ASSERT_EQ(::symlink((d + "/nowhere.mp4").constData(), (d + "/dangling.mp4").constData()), 0);
    // This ordinary file stands where a folder should be in "plain/clip.mp4", which gives ENOTDIR.
    ASSERT_TRUE(testsupport::writeFile(dir_.filePath("plain"), "x"));
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

TEST_F(BadPaths, ProbeNamesTheRealCause) {
  // The third row has the loop in the middle of the path, not at its end, and must give the same
  // sentence. The name of 300 letters is over the 255 bytes that common file systems allow for one
  // name.
  const struct {
    QString path;
    const char* error;
  } rows[] = {
      {path("loop-a"), "The file cannot be reached: its path is a loop of symbolic links."},
      {path("self"), "The file cannot be reached: its path is a loop of symbolic links."},
      {path("loop-a/clip.mp4"), "The file cannot be reached: its path is a loop of symbolic links."},
      {path("plain/clip.mp4"), "The file cannot be reached: a part of its path is a file, not a folder."},
      {path(QString(300, QLatin1Char('n')) + ".mp4"),
       "The file cannot be reached: its path or one of its names is too long."},
      {path("dangling.mp4"), "The file is a symbolic link to something that does not exist."},
      {path("missing.mp4"), "The file does not exist."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path.toStdString());
    const OVMediaFileInfoPtr info = ProbeMediaFile(r.path);
    EXPECT_FALSE(info->isValid());
    // The probe's sentences end with a full stop, unlike those the path functions return.
    EXPECT_EQ(info->errorString().toStdString(), r.error);
  }
  // A link to a real file is followed as before.
  const QString link = path("link.mp4");
  // A dangling link is refused above, so this checks that links as such are not.
  ASSERT_TRUE(QFile::link(testsupport::fixtureMp4(), link));
  EXPECT_TRUE(ProbeMediaFile(link)->isValid());
}

TEST_F(BadPaths, ReachAndReadChecksGiveTheSentenceOrNothing) {
  // The struct starts zeroed, so the regular-file check below can only succeed if the call filled
  // it in.
  struct stat st {};
  // An empty string means no problem. The struct is optional, and later calls leave it out.
  EXPECT_EQ(PathReachProblem(path("plain"), QStringLiteral("file"), &st), QString());
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(PathReadProblem(path("plain"), QStringLiteral("file")), QString());
  EXPECT_EQ(PathReachProblem(QString(), QStringLiteral("file")), QStringLiteral("The file does not exist"));
  // The caller's own noun is placed in the sentence, so one function serves files, folders and
  // discs.
  EXPECT_EQ(PathReachProblem(path("self"), QStringLiteral("output folder")),
            QStringLiteral("The output folder cannot be reached: its path is a loop of symbolic links"));
  // A read check reports a path it cannot reach in the same words as the reach check, and says
  // "cannot be read" only for a later failure.
  EXPECT_EQ(PathReadProblem(path("loop-b"), QStringLiteral("file")),
            QStringLiteral("The file cannot be reached: its path is a loop of symbolic links"));
  EXPECT_EQ(PathReadProblem(path("gone"), QStringLiteral("file")), QStringLiteral("The file does not exist"));
  // A pipe with no writer does not hold the check.
  const QString fifo = path("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(PathReadProblem(fifo, QStringLiteral("file")), QString());
}

// The other readers of user paths say a link loop the same way and keep
// their own sentence for a missing file.
TEST_F(BadPaths, LoadersNameALinkLoopAndKeepTheirMissingSentence) {
  auto subtitle = [](const QString& p) { return SubtitleText::loadFile(p, QString()).error; };
  // The repair runs on its own, so the lambda waits up to 10 seconds before asking for the reason.
  // A repair that was not created, did not start or did not finish gives a text that matches no
  // expected sentence.
  auto vobRepair = [this](const QString& p) {
    auto repair = OVVOBRepair::initVobRepairWithSrcFileName(p, path("repaired.vob"));
    if (!repair || !repair->startRepair() || !repair->waitForFinished(10000)) return QStringLiteral("(did not run)");
    return repair->errorString();
  };
  auto dvd = [](const QString& p) {
    // Resolving is supposed to fail here, so success returns a marker that fails the checks.
    DVDReadSource source;
    QString error;
    return DVDReadResolveSource(p, &source, &error) ? QStringLiteral("(resolved)") : error;
  };
  // The lambdas have different types and one of them captures the fixture, so std::function is
  // needed to keep them in one table.
  const struct {
    const char* reader;
    std::function<QString(const QString&)> load;
    const char* loop;
    const char* missing;
  } rows[] = {
      {"subtitle", subtitle, "The subtitle file cannot be reached: its path is a loop of symbolic links",
       "does not exist"},
      {"VOB repair", vobRepair, "The file cannot be reached: its path is a loop of symbolic links", "does not exist"},
      {"DVD", dvd, "The DVD cannot be reached: its path is a loop of symbolic links", "does not exist"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reader);
    const QString loop = r.load(path("loop-a"));
    // Only the beginning is compared, because the readers may add more after it. The next check
    // asks for the path to be somewhere in that text.
    EXPECT_TRUE(loop.startsWith(QLatin1String(r.loop))) << loop.toStdString();
    EXPECT_TRUE(loop.contains(path("loop-a"))) << loop.toStdString();
    const QString missing = r.load(path("missing.srt"));
    EXPECT_TRUE(missing.contains(QLatin1String(r.missing))) << missing.toStdString();
  }
}

}  // namespace
