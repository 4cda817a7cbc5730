// The reason a failed conversion gives names the real cause: bad source and
// output paths by the errno the system gave, ffmpeg's failures by what its
// messages mean, never with ffmpeg's own bookkeeping lines.

#include "ConvertTaskTestSupport.h"
#include "FFmpegCommand.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace convtest;

namespace {

// Drives conversions that must fail and compares the reason text they report with the cause set up
// for each. The fixture builds a temporary folder of broken paths, and failureOf() runs one whole
// task against it and hands back the reason. Two of the tests are tables run through that helper:
// one varies the paths, the other puts a shell script in ffmpeg's place. The remaining test calls
// BuildConversionJob() directly and reads the error in the job it returns. The configured ffmpeg
// program is shared by the whole process, so the test that changes it sets it back after every
// row.
constexpr int kLong = 120000;

class FailureReasonTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works with a half-built
  // folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(testsupport::fixtureMp4().isEmpty());
    const QByteArray d = QFile::encodeName(dir_.path());
    // symlink() does not check its target, so loop-a can point at loop-b before that exists. The
    // next link closes the circle, and resolving either name then ends in ELOOP.
    ASSERT_EQ(::symlink((d + "/loop-b").constData(), (d + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink((d + "/loop-a").constData(), (d + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink((d + "/nowhere.mp4").constData(), (d + "/dangling.mp4").constData()), 0);
    // A regular file, so that any path going below it, such as plain/clip.mp4, fails with ENOTDIR.
    ASSERT_TRUE(testsupport::writeFile(path("plain"), "x"));
  }
  // Only joins the names: nothing has to exist, and slashes in the name are kept.
  QString path(const QString& name) const { return dir_.filePath(name); }

  // Runs a task converting `source` into `output` and returns its reason.
  QString failureOf(const QString& source, const QString& output) {
    // The item is built from the good fixture and pointed at the source under test afterwards, so
    // it has a usable record even when that source cannot be opened.
    IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
    if (!item) return QStringLiteral("(no item)");
    item->setMediaPath(source);
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr);
    task->start();
    // Trouble in the run itself comes back as text in parentheses. No expected reason starts that
    // way, so the caller's check fails and prints what happened.
    if (!task->waitForFinished(kLong)) return QStringLiteral("(did not end)");
    if (task->state() != 6u) return QStringLiteral("(state %1)").arg(task->state());
    return task->lastErrorString();
  }

  // Each test gets its own fixture object and so its own folder, which is deleted with everything
  // in it when the test ends.
  QTemporaryDir dir_;
};

TEST_F(FailureReasonTest, SourceAndOutputPathsNameTheirCause) {
  const QString good = testsupport::fixtureMp4();
  // Each row breaks one side and keeps the other usable, so the reason can only come from the
  // broken one. The name of 300 letters plus ".mp4" is 304 bytes, over the usual limit of 255 for
  // one name. A dangling link and a missing file both give ENOENT when followed, yet must be told
  // apart.
  const struct {
    QString source;
    QString output;
    const char* reason;
  } rows[] = {
      {path("loop-a"), path("out.mp4"), "The source file cannot be reached: its path is a loop of symbolic links"},
      {path("loop-a/clip.mp4"), path("out.mp4"),
       "The source file cannot be reached: its path is a loop of symbolic links"},
      {path("plain/clip.mp4"), path("out.mp4"),
       "The source file cannot be reached: a part of its path is a file, not a folder"},
      {path(QString(300, QLatin1Char('n')) + ".mp4"), path("out.mp4"),
       "The source file cannot be reached: its path or one of its names is too long"},
      {path("dangling.mp4"), path("out.mp4"), "The source file is a symbolic link to something that does not exist"},
      {path("missing.mp4"), path("out.mp4"), "The source file does not exist"},
      {good, path("loop-a/out.mp4"), "The output folder cannot be reached: its path is a loop of symbolic links"},
      {good, path("plain/sub/out.mp4"),
       "The output folder cannot be reached: a part of its path is a file, not a folder"},
      {good, path("no/such/out.mp4"), "The output folder does not exist"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.source.toStdString() + " -> " + r.output.toStdString());
    const QString reason = failureOf(r.source, r.output);
    // Only the start is compared, so a reason may go on after the cause.
    EXPECT_TRUE(reason.startsWith(QString::fromUtf8(r.reason))) << reason.toStdString();
  }
  // Nothing was written anywhere.
  EXPECT_EQ(folderEntries(dir_.path()),
            (QStringList{"dangling.mp4", "loop-a", "loop-b", "plain"}));
}

TEST_F(FailureReasonTest, CommandBuilderNamesALinkLoop) {
  IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
  ASSERT_TRUE(item);
  item->setMediaPath(path("loop-a"));
  const FFmpegJob job = BuildConversionJob(*item, path("out.part.mp4"), {});
  EXPECT_TRUE(job.error.contains(QLatin1String("loop of symbolic links"))) << job.error.toStdString();
  // The same item is used again, so the second error must follow the new path and not the loop
  // before it.
  item->setMediaPath(path("missing.mp4"));
  EXPECT_TRUE(BuildConversionJob(*item, path("out.part.mp4"), {}).error.contains(QLatin1String("cannot be found")));

  // The files an edit adds: a subtitle file and a watermark picture.
  const struct {
    const char* what;
    // Points an item at the given file and switches its use on; called twice per item, the later
    // path replaces the earlier.
    std::function<void(IM_MediaItem&, const QString&)> use;
    const char* loop;
  } rows[] = {
      {"subtitle",
       [](IM_MediaItem& i, const QString& p) {
         i.setExternalSubtitlePath(p);
         i.setUseExternalSubtitle(true);
       },
       "The subtitle file cannot be reached: its path is a loop of symbolic links"},
      {"watermark",
       [](IM_MediaItem& i, const QString& p) {
         i.setEnableWatermark(true);
         i.setUseImageWatermark(true);
         StringToWChar(p, i.watermarkEffect()->szImagePath);
       },
       "The watermark picture cannot be reached: its path is a loop of symbolic links"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh item for each row: a subtitle left over from the row before could raise its own
    // error ahead of the watermark's. The source stays the good fixture, so the added file is the
    // only thing wrong.
    IM_MediaItemPtr edited = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
    ASSERT_TRUE(edited);
    r.use(*edited, path("loop-a"));
    const QString error = BuildConversionJob(*edited, path("out.part.mp4"), {}).error;
    EXPECT_TRUE(error.startsWith(QLatin1String(r.loop))) << error.toStdString();
    r.use(*edited, path("missing.png"));
    const QString missing = BuildConversionJob(*edited, path("out.part.mp4"), {}).error;
    EXPECT_TRUE(missing.contains(QLatin1String("cannot be found"))) << missing.toStdString();
  }
}

// A fake ffmpeg writes what a real one wrote on its way out; the reason
// must say what it means and must not repeat ffmpeg's bookkeeping.
TEST_F(FailureReasonTest, FFmpegMessagesBecomeTheCauseWithoutItsOwnWording) {
  const struct {
    const char* stderrText;
    int exit;  // -N: ended by signal N
    const char* reasonStart;
    const char* detail;  // "" none
  } rows[] = {
      {"Exiting normally, received signal 15.\n", 255,
       "ffmpeg was stopped by a signal from outside the application (signal 15).", ""},
      {"/media/in.mp4: Immediate exit requested\nConversion failed!\n", 255,
       "ffmpeg was stopped by a signal from outside the application.", ""},
      {"Received > 3 system signals, hard exiting.\n", 255,
       "ffmpeg was stopped by a signal from outside the application.", ""},
      {"", 255, "ffmpeg was stopped by a signal from outside the application.", ""},
      {"[libx264 @ 0x5562a2b82740] Value -5.000000 for parameter 'b' out of range [0 - 9.22337e+18]\n"
       "[libx264 @ 0x5562a2b82740] Error setting option b to value -5.\n"
       "Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - maybe "
       "incorrect parameters such as bit_rate, rate, width or height\n"
       "Conversion failed!\n",
       1, "The encoder did not accept the settings of the chosen format.",
       "[libx264] Error setting option b to value -5."},
      {"[vost#0:0/libx264 @ 0x5603d0] Error while opening encoder - maybe incorrect parameters such as "
       "bit_rate, rate, width or height\n"
       "[vost#0:0/libx264 @ 0x5603d0] Terminating thread with return code -22 (Invalid argument)\n"
       "Conversion failed!\n",
       1, "The encoder did not accept the settings of the chosen format.", "[vost#0:0/libx264] Error while opening"},
      {"[Parsed_scale_0 @ 0x55d1] Invalid argument\nError initializing filter 'scale' with args '-3:-7'\n"
       "Error reinitializing filters!\nFailed to inject frame into filter network: Invalid argument\n"
       "Conversion failed!\n",
       1, "The picture or sound changes of this item could not be applied.", "Error reinitializing filters!"},
      {"/media/in.mp4: Invalid data found when processing input\n", 1, "The source cannot be read or decoded.",
       "Invalid data found when processing input"},
      {"Conversion failed!\n", 1, "The conversion failed. (ffmpeg exit status 1)", ""},
      {"Conversion failed!\n", -9,
       "ffmpeg stopped unexpectedly. (ffmpeg ended by signal 9, SIGKILL)", ""},
      {"", -15, "ffmpeg stopped unexpectedly. (ffmpeg ended by signal 15, SIGTERM)", ""},
  };
  const QString program = path("bin/ffmpeg");
  const QString text = path("stderr.txt");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stderrText);
    ASSERT_TRUE(testsupport::writeFile(text, r.stderrText));
    // The message goes through a file and cat instead of into the script, because texts with
    // quotes, such as 'scale', would otherwise need shell escaping.
    QByteArray script = "#!/bin/sh\ncat '" + QFile::encodeName(text) + "' >&2\n";
    // $$ is the script's own process id, so -9 becomes "kill -9 $$" and the program really dies by
    // SIGKILL, while 255 becomes "exit 255", an ordinary exit.
    script += r.exit < 0 ? "kill -" + QByteArray::number(-r.exit) + " $$\n"
                         : "exit " + QByteArray::number(r.exit) + "\n";
    ASSERT_TRUE(testsupport::writeFile(program, script));
    // Without the execute bit the script could not be started, and the row would report that
    // instead of its message.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Vododeveda::setFFmpegProgram(program);
    const QString reason = failureOf(testsupport::fixtureMp4(), path("out.mp4"));
    // Set back before the checks, so nothing later runs the script.
    Vododeveda::setFFmpegProgram(QString());
    EXPECT_TRUE(reason.startsWith(QString::fromUtf8(r.reasonStart))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QString::fromUtf8(r.detail))) << reason.toStdString();
    // The last two entries are how the addresses in the rows begin: "[libx264 @ 0x5562a2b82740]"
    // has to arrive as "[libx264]".
    for (const char* internal : {"Conversion failed!", "Exiting normally", "Immediate exit requested",
                                 "hard exiting", "Terminating thread", "0x55", "0x56"})
      EXPECT_FALSE(reason.contains(QLatin1String(internal))) << reason.toStdString();
  }
}

}  // namespace
