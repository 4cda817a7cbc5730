// The reason a failed conversion gives names the real cause: bad source and
// output paths by the errno the system gave, ffmpeg's failures by what its
// messages mean, never with ffmpeg's own bookkeeping lines.

#include "ConvertTaskTestSupport.h"
#include "FFmpegCommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace convtest;

namespace {

constexpr int kLong = 120000;

class FailureReasonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(testsupport::fixtureMp4().isEmpty());
    const QByteArray d = QFile::encodeName(dir_.path());
    ASSERT_EQ(::symlink((d + "/loop-b").constData(), (d + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink((d + "/loop-a").constData(), (d + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink((d + "/nowhere.mp4").constData(), (d + "/dangling.mp4").constData()), 0);
    ASSERT_TRUE(testsupport::writeFile(path("plain"), "x"));
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // Runs a task converting `source` into `output` and returns its reason.
  QString failureOf(const QString& source, const QString& output) {
    IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
    if (!item) return QStringLiteral("(no item)");
    item->setMediaPath(source);
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr);
    task->start();
    if (!task->waitForFinished(kLong)) return QStringLiteral("(did not end)");
    if (task->state() != 6u) return QStringLiteral("(state %1)").arg(task->state());
    return task->lastErrorString();
  }

  QTemporaryDir dir_;
};

TEST_F(FailureReasonTest, SourceAndOutputPathsNameTheirCause) {
  const QString good = testsupport::fixtureMp4();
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
  item->setMediaPath(path("missing.mp4"));
  EXPECT_TRUE(BuildConversionJob(*item, path("out.part.mp4"), {}).error.contains(QLatin1String("cannot be found")));
}

}  // namespace
