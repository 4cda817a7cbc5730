#pragma once
// Shared pieces of the merge, format and automatic-test tests of the
// conversion list: the shipped format catalogue, short real clips, probed
// items, a recording page and ffprobe.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Bundle.h"
#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "IM_MediaItem.h"
#include "MediaFixtures.h"
#include "OVMediaFileInfo.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace mergetest {

// The shipped catalogue as the shared one (as the application loads it).
inline EncFormatMgr& shippedCatalogue() {
  return EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      testsupport::homeDir() + QStringLiteral("/CustomFormat2.pro"));
}

// A short 320x180 H.264 + AAC stereo clip in MP4 (or another container by
// extension), with its own tone so that clips differ.
inline QString clip(const QString& name, double seconds, int toneHz) {
  const QString d = QString::number(seconds);
  QStringList args = {
      "-f",
      "lavfi",
      "-i",
      QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(d),
      "-f",
      "lavfi",
      "-i",
      QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(toneHz).arg(d),
      "-ac",
      "2",
      "-c:v",
      "libx264",
      "-preset",
      "ultrafast",
      "-pix_fmt",
      "yuv420p",
      "-c:a",
      "aac",
      "-b:a",
      "64k",
      "-shortest"};
  return testsupport::ffmpegFixture(name, args);
}

// 4 s of 640x360 H.264 at about 760 kbit/s (noise keeps the encoder at its
// rate) with AAC stereo at 48 kHz and about 128 kbit/s: a clip that
// "Mobile 360P" copies as it is.
inline QString clip360p() {
  return testsupport::ffmpegFixture(
      QStringLiteral("clip-360p-760k.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4,noise=alls=12:allf=t", "-f",
       "lavfi", "-i", "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=4", "-ac",
       "2", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "760k", "-maxrate", "760k",
       "-bufsize", "760k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest"});
}

// A probed item of the file's first program; nullptr when it cannot be read.
inline IM_MediaItemPtr itemForFile(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid()) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// The duration ffprobe reads from a file's container; -1 when it cannot.
inline double probedDuration(const QString& path) {
  QByteArray out;
  const int rc = testsupport::runProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path}, &out);
  bool ok = false;
  const double d = out.trimmed().toDouble(&ok);
  return rc == 0 && ok ? d : -1;
}

// Codec names of the file's streams, in order ("h264", "aac").
inline QStringList probedCodecs(const QString& path) {
  QByteArray out;
  testsupport::runProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1", path},
      &out);
  return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the list tells its page.
struct RecordingPage : ConvertingViewCtrlDelegate {
  QList<bool> convertStates;
  QList<bool> mergeEnabled;
  QList<std::shared_ptr<IM_ConvertTask>> finished;
  void convertingViewChangeConvertState(ConvertingViewCtrl*, bool converting) override {
    convertStates.append(converting);
  }
  void convertingViewChangeMergeEnabled(ConvertingViewCtrl*, bool enabled) override {
    mergeEnabled.append(enabled);
  }
  void convertingViewConverterFinish(ConvertingViewCtrl*,
                                     const std::shared_ptr<IM_ConvertTask>& task) override {
    finished.append(task);
  }
};

}  // namespace mergetest
