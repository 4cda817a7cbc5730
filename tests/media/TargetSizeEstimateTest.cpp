// The target size a row shows against the file a real conversion makes: a
// DVD title (its audio copied, its picture encoded at the title's rate) and
// a plain file (both streams copied), set up with the catalogue's default
// format as the conversion list sets up a new row.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "EncFormatMgr.h"
#include "FormatItem.h"
#include "IM_ConvertTask.h"
#include "MediaFixtures.h"
#include "MediaItemExtended.h"
#include "OVIFOFileInfo.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"
#include "TestSupport.h"
#include "Vododeveda.h"

namespace {

EncFormatMgr& realCatalogue() {
  return EncFormatMgr::sharedManager(
      testsupport::sourceDir() + QStringLiteral("/resources/Format.pro"),
      testsupport::homeDir() + QStringLiteral("/CustomFormat2.pro"));
}

// A DVD folder of 6 s whose picture the encoder cannot shrink much, as a
// film's (the fixture DVD's test picture compresses far below any rate).
QString noisyDvdFolder(const QTemporaryDir& dir) {
  const QString mpg = testsupport::ffmpegFixture(
      QStringLiteral("estimate-noisy-dvd.mpg"),
      {"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001:duration=6", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=6", "-vf", "noise=alls=30:allf=t",
       "-target", "ntsc-dvd", "-b:v", "4000k", "-ac", "2"});
  if (mpg.isEmpty()) return {};
  const QString folder = dir.filePath(QStringLiteral("DVD"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
  for (const QStringList& args : {QStringList{"-o", folder, "-t", mpg}, QStringList{"-o", folder, "-T"}}) {
    QProcess author;
    author.setProcessEnvironment(env);
    author.start(QStringLiteral("dvdauthor"), args);
    if (!author.waitForFinished(60000) || author.exitCode() != 0) return {};
  }
  return folder;
}

IM_MediaItemPtr dvdTitle(const QString& folder) {
  if (folder.isEmpty()) return nullptr;
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(folder);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
}

IM_MediaItemPtr fileItem(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// The default format on the item, fitted to it, as a new row gets it.
bool applyDefaultFormat(IM_MediaItem& item) {
  const FormatItemPtr format = realCatalogue().formatItemForID(EncFormatMgr::kDefaultVideoFormatID);
  if (!format) return false;
  tagEncodeParamEx record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  format->getDefaultSettings(&record);
  item.setFormatId(format->iD());
  item.setEncodeParam(&record);
  isMediaItemLossless(item, true);
  return true;
}

qint64 convertedSize(const IM_MediaItemPtr& item, const QString& output) {
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr);
  if (!task) return -1;
  task->start();
  if (!task->waitForFinished(120000) || task->state() != 7u) {
    ADD_FAILURE() << qPrintable(task->lastErrorString());
    return -1;
  }
  return QFileInfo(output).size();
}

TEST(TargetSizeEstimate, RowsShowAboutTheSizeTheConversionMakes) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  // A picture the encoder cannot shrink much, as a film has.
  const QString noisy = testsupport::ffmpegFixture(
      QStringLiteral("estimate-noisy-640x360.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-f", "lavfi", "-i",
       "sine=frequency=500:sample_rate=48000:duration=4", "-vf", "noise=alls=40:allf=t",
       "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "3M", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "128k", "-shortest"});
  ASSERT_FALSE(noisy.isEmpty());
  struct Case {
    const char* name;
    IM_MediaItemPtr item;
  } cases[] = {{"DVD title", dvdTitle(noisyDvdFolder(out))}, {"file", fileItem(noisy)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.item);
    ASSERT_TRUE(applyDefaultFormat(*c.item));
    const double estimate = estimatedSize(*c.item) * 1048576.0;  // bytes
    const qint64 made =
        convertedSize(c.item, out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp4")));
    ASSERT_GT(made, 0);
    // Within a quarter of the file made (container overhead and the
    // encoder's own rate control aside).
    EXPECT_NEAR(estimate / double(made), 1.0, 0.25)
        << "estimate " << estimate << " bytes, made " << made << " bytes (" << qPrintable(dstSize(*c.item))
        << ")";
  }
}

}  // namespace
