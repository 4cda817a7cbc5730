#pragma once
// What a row of the conversion list converts with and shows, taken whole so
// that two moments can be compared: the format, the encode record byte for
// byte, the automatic fields Smart-Fit has fitted, the stream-copy decision,
// the output name, the stream-copy badge, the row's state with its task, the
// texts of its target and status, and the ffmpeg arguments the engine makes
// of it. And what ffprobe reads of a converted file, to compare two
// conversions.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "FFmpegCommand.h"
#include "IM_ConvertTaskManager.h"
#include "MediaItemViewCtr.h"
#include "TestSupport.h"

namespace rowencoding {

struct RowEncoding {
  int formatID = -1;
  QByteArray record;
  int fittedAutoMask = 0;
  int videoCopied = 0;
  int audioCopied = 0;
  QString dstName, dstTitle;
  bool smart = false;
  int status = 0;
  const IM_ConvertTask* task = nullptr;
  bool taskInManager = false;
  QString title, targetSize, targetFormat, targetResolution, statusText;
  QStringList arguments;
};

// The arguments of the item's conversion into one fixed place, its work
// files in `workFolder` (removed again).
inline QStringList conversionArguments(const IM_MediaItem& item, const QString& workFolder) {
  QDir().mkpath(workFolder);
  ConversionOptions options;
  options.temporaryFolder = workFolder;
  const FFmpegJob job =
      BuildConversionJob(item, QDir(workFolder).filePath(QStringLiteral("out.part")), options);
  QStringList arguments = job.arguments;
  // Work files get new random names each time: they count by their place.
  for (int i = 0; i < job.temporaryFiles.size(); ++i) {
    QFile::remove(job.temporaryFiles[i]);
    arguments.replaceInStrings(job.temporaryFiles[i], QStringLiteral("<work file %1>").arg(i));
  }
  if (!job.error.isEmpty()) arguments << QStringLiteral("error: ") + job.error;
  return arguments;
}

inline RowEncoding rowEncoding(const MediaItemViewCtr& row, const IM_ConvertTaskManager* manager,
                               const QString& workFolder) {
  RowEncoding e;
  const IM_MediaItemPtr item = row.mediaItem();
  if (!item) return e;
  e.formatID = item->formatId();
  if (const tagEncodeParamEx* p = item->encodeParam())
    e.record = QByteArray(reinterpret_cast<const char*>(p), sizeof *p);
  e.fittedAutoMask = item->fittedAutoMask();
  e.videoCopied = item->mediaInfo()->bDecVideoStreamLossless;
  e.audioCopied = item->mediaInfo()->bDecAudioStreamLossless;
  e.dstName = item->dstName();
  e.dstTitle = item->dstTitle();
  e.smart = row.isSmartCovert();
  e.status = row.converterStatus();
  const IM_ConvertTaskPtr task = row.converterItem();
  e.task = task.get();
  e.taskInManager = task && manager && manager->indexOfTask(task) >= 0;
  const MediaItemViewState& s = row.viewState();
  e.title = s.title;
  e.targetSize = s.targetSize.text;
  e.targetFormat = s.targetFormat.text;
  e.targetResolution = s.targetResolution.text;
  e.statusText = s.statusText;
  e.arguments = conversionArguments(*item, workFolder);
  return e;
}

// Every part of `now` is what it was in `before`.
inline void expectSameEncoding(const RowEncoding& before, const RowEncoding& now) {
  EXPECT_EQ(now.formatID, before.formatID);
  EXPECT_TRUE(now.record == before.record) << "the encode record differs";
  EXPECT_EQ(now.fittedAutoMask, before.fittedAutoMask) << "the fields Smart-Fit fitted";
  EXPECT_EQ(now.videoCopied, before.videoCopied);
  EXPECT_EQ(now.audioCopied, before.audioCopied);
  EXPECT_EQ(now.dstName.toStdString(), before.dstName.toStdString());
  EXPECT_EQ(now.dstTitle.toStdString(), before.dstTitle.toStdString());
  EXPECT_EQ(now.smart, before.smart);
  EXPECT_EQ(now.status, before.status);
  EXPECT_EQ(now.task, before.task) << "the row's own conversion";
  EXPECT_EQ(now.taskInManager, before.taskInManager);
  EXPECT_EQ(now.title.toStdString(), before.title.toStdString());
  EXPECT_EQ(now.targetSize.toStdString(), before.targetSize.toStdString());
  EXPECT_EQ(now.targetFormat.toStdString(), before.targetFormat.toStdString());
  EXPECT_EQ(now.targetResolution.toStdString(), before.targetResolution.toStdString());
  EXPECT_EQ(now.statusText.toStdString(), before.statusText.toStdString());
  EXPECT_EQ(now.arguments.join(QLatin1Char(' ')).toStdString(),
            before.arguments.join(QLatin1Char(' ')).toStdString());
}

// What ffprobe reads of a converted file: per stream its codec and shape
// (which must match exactly) and its bit rate, and the file's size.
struct OutputFacts {
  QStringList streams;     // "h264 320x180", "aac 44100Hz 2ch"
  QList<double> bitRates;  // bits per second, per stream
  qint64 size = -1;
};

inline OutputFacts outputFacts(const QString& path) {
  OutputFacts facts;
  QByteArray out;
  testsupport::runProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-show_entries",
       "stream=codec_type,codec_name,width,height,sample_rate,channels,bit_rate", "-of", "json",
       path},
      &out);
  const QJsonArray streams =
      QJsonDocument::fromJson(out).object().value(QStringLiteral("streams")).toArray();
  for (const QJsonValue& value : streams) {
    const QJsonObject s = value.toObject();
    const QString codec = s.value(QStringLiteral("codec_name")).toString();
    if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
      facts.streams << QStringLiteral("%1 %2x%3")
                           .arg(codec)
                           .arg(s.value(QStringLiteral("width")).toInt())
                           .arg(s.value(QStringLiteral("height")).toInt());
    else
      facts.streams << QStringLiteral("%1 %2Hz %3ch")
                           .arg(codec, s.value(QStringLiteral("sample_rate")).toString())
                           .arg(s.value(QStringLiteral("channels")).toInt());
    facts.bitRates << s.value(QStringLiteral("bit_rate")).toString().toDouble();
  }
  facts.size = QFileInfo(path).size();
  return facts;
}

// Two conversions with the same arguments: the same streams, and bit rates
// and sizes within what two runs of an encoder (with other thread counts)
// differ by.
inline void expectSameOutput(const OutputFacts& reference, const OutputFacts& now) {
  ASSERT_FALSE(reference.streams.isEmpty());
  EXPECT_EQ(now.streams, reference.streams);
  ASSERT_EQ(now.bitRates.size(), reference.bitRates.size());
  for (int i = 0; i < now.bitRates.size(); ++i)
    EXPECT_NEAR(now.bitRates[i], reference.bitRates[i], 0.05 * reference.bitRates[i] + 2000)
        << now.streams.value(i).toStdString();
  EXPECT_NEAR(double(now.size), double(reference.size), 0.05 * double(reference.size) + 4096);
}

}  // namespace rowencoding
