#pragma once
// Shared helpers of the conversion task and manager tests: target records,
// items for fixture files, ffprobe facts of outputs, recording delegates,
// the ffmpeg children of this process.

#include "IM_ConvertTask.h"
#include "IM_ConvertTaskManager.h"
#include "IM_MediaItem.h"
#include "MainThread.h"
#include "MediaFixtures.h"
#include "OVMediaFileInfo.h"
#include "TestSupport.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

namespace convtest {

inline uint32_t fcc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// One output format, and what ffprobe must find in its result.
struct Target {
  const char* name;
  const char* container;
  const char* videoCodec;  // nullptr: no video
  int width, height;
  double fps;
  int videoBitrate;        // bits per second
  const char* audioCodec;
  int sampleRate, channels, audioBitrate;
  // expected
  const char* extension;
  const char* formatName;  // one of ffprobe's format names
  const char* videoName;   // ffprobe codec_name; nullptr: no video stream
  const char* audioName;
};

inline std::unique_ptr<tagEncodeParamEx> makeRecord(const Target& t) {
  auto r = std::make_unique<tagEncodeParamEx>();  // zeroed
  r->dwFourCC = fcc(t.container);
  if (t.videoCodec) {
    r->video.dwFourCC = fcc(t.videoCodec);
    r->video.nWidth = t.width;
    r->video.nHeight = t.height;
    r->video.dFrameRate = t.fps;
    r->video.nBitrate = t.videoBitrate;
    r->video.nMaxBitrate = t.videoBitrate * 2;
    r->video.nResizeStyle = 1;
  } else {
    r->bVideoDisable = 1;
  }
  r->audio.dwFourCC = fcc(t.audioCodec);
  r->audio.nSampleRate = t.sampleRate;
  r->audio.nChannels = t.channels;
  r->audio.nBitrate = t.audioBitrate;
  r->audio.nBitsPerSample = 16;
  return r;
}

// MP4 H.264/AAC at the fixture's own size and rate.
inline Target mp4Target(int width = 320, int height = 240, double fps = 25) {
  return {"mp4", "MMP4", "H264", width, height, fps, 800000, "AAC ", 44100, 2, 128000,
          ".mp4", "mp4", "h264", "aac"};
}

// An item for the first program of a media file; nullptr when unreadable.
inline IM_MediaItemPtr itemForFile(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

inline IM_MediaItemPtr itemWithRecord(const QString& path, const Target& target) {
  IM_MediaItemPtr item = itemForFile(path);
  if (item) item->setEncodeParam(makeRecord(target).get());
  return item;
}

// A clip long enough to pause and cancel in the middle of its conversion.
inline QString longFixture() {
  return testsupport::ffmpegFixture(
      QStringLiteral("convert-long-640x360.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=40", "-f", "lavfi", "-i",
       "sine=frequency=330:sample_rate=44100:duration=40", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A 1 s clip with the same stream layout as fixtureMp4(), another picture.
inline QString shortFixture() {
  return testsupport::ffmpegFixture(
      QStringLiteral("convert-short-1s.mp4"),
      {"-f", "lavfi", "-i", "smptebars=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=880:sample_rate=44100:duration=1", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A 6 s clip for the manager tests, whose conversions should overlap.
inline QString mediumFixture() {
  return testsupport::ffmpegFixture(
      QStringLiteral("convert-medium-6s.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-f", "lavfi", "-i",
       "sine=frequency=550:sample_rate=44100:duration=6", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// ---- ffprobe ----------------------------------------------------------------

struct ProbedStream {
  QString type, codec;
  int width = 0, height = 0;
  double fps = 0;
  int sampleRate = 0, channels = 0;
  QString profile;
  int frames = -1;  // decoded frames, when counted
};

struct Probed {
  bool ok = false;
  QStringList formatNames;
  double duration = 0;
  QList<ProbedStream> streams;
  int chapters = 0;
  const ProbedStream* stream(const QString& type) const {
    for (const ProbedStream& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};

inline double rational(const QString& text) {
  const QStringList p = text.split(QLatin1Char('/'));
  if (p.size() != 2 || p[1].toDouble() == 0) return text.toDouble();
  return p[0].toDouble() / p[1].toDouble();
}

// Container and stream facts; with countFrames the frames are decoded and counted.
inline Probed ffprobe(const QString& path, bool countFrames = false) {
  Probed r;
  QByteArray out;
  QStringList args = {"-v", "error", "-show_format", "-show_streams", "-show_chapters", "-of", "json"};
  if (countFrames) args << QStringLiteral("-count_frames");
  if (testsupport::runProgram(QStringLiteral("ffprobe"), args << path, &out, nullptr, 120000) != 0) return r;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  const QJsonObject format = root.value(QLatin1String("format")).toObject();
  r.formatNames = format.value(QLatin1String("format_name")).toString().split(QLatin1Char(','));
  r.duration = format.value(QLatin1String("duration")).toString().toDouble();
  for (const QJsonValue& v : root.value(QLatin1String("streams")).toArray()) {
    const QJsonObject o = v.toObject();
    ProbedStream s;
    s.type = o.value(QLatin1String("codec_type")).toString();
    s.codec = o.value(QLatin1String("codec_name")).toString();
    s.width = o.value(QLatin1String("width")).toInt();
    s.height = o.value(QLatin1String("height")).toInt();
    s.fps = rational(o.value(QLatin1String("r_frame_rate")).toString());
    s.sampleRate = o.value(QLatin1String("sample_rate")).toString().toInt();
    s.channels = o.value(QLatin1String("channels")).toInt();
    s.profile = o.value(QLatin1String("profile")).toString();
    if (o.contains(QLatin1String("nb_read_frames")))
      s.frames = o.value(QLatin1String("nb_read_frames")).toString().toInt();
    r.streams.append(s);
  }
  r.chapters = int(root.value(QLatin1String("chapters")).toArray().size());
  r.ok = true;
  return r;
}

// ---- recording delegates --------------------------------------------------------

struct TaskEvent {
  QString name;
  bool mainThread;
  unsigned state;
  int percent;
  unsigned remain;
};

class Recorder : public IM_ConvertTaskDelegate {
 public:
  QList<TaskEvent> events;
  std::function<void(IM_ConvertTask*, const QString&)> hook;

  void mediaConvertStartTask(IM_ConvertTask* t) override { record(t, QStringLiteral("start")); }
  void mediaConvertProgressTask(IM_ConvertTask* t) override { record(t, QStringLiteral("progress")); }
  void mediaConvertWillExportChapters(IM_ConvertTask* t) override { record(t, QStringLiteral("chapters")); }
  void mediaConvertWillExportToiTunes(IM_ConvertTask* t) override { record(t, QStringLiteral("itunes")); }
  void mediaConvertWillPauseTask(IM_ConvertTask* t) override { record(t, QStringLiteral("willPause")); }
  void mediaConvertFinishOneFile(IM_ConvertTask* t) override { record(t, QStringLiteral("finishOne")); }
  void mediaConvertEndTask(IM_ConvertTask* t) override { record(t, QStringLiteral("end")); }

  int count(const QString& name) const {
    int n = 0;
    for (const TaskEvent& e : events) n += e.name == name;
    return n;
  }
  QStringList names() const {
    QStringList n;
    for (const TaskEvent& e : events)
      if (n.isEmpty() || n.last() != e.name || e.name != QLatin1String("progress")) n << e.name;
    return n;  // runs of progress reports folded into one
  }
  bool allOnMainThread() const {
    for (const TaskEvent& e : events)
      if (!e.mainThread) return false;
    return true;
  }

 private:
  void record(IM_ConvertTask* t, const QString& name) {
    events.append({name, platform::MainThread::isMainThread(), t->state(), t->progressPercent(), t->tmRemain()});
    if (hook) hook(t, name);
  }
};

// Converts `item` into `output` with the engine and waits for its end (a
// failure is reported); the output's path, "" unless the run succeeded.
inline QString convertItem(const IM_MediaItemPtr& item, const QString& output) {
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, &rec, true);
  if (!task) return {};
  task->start();
  if (!task->waitForFinished(180000)) return {};
  EXPECT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  return task->state() == 7u ? output : QString();
}

// ---- processes and files -----------------------------------------------------------

// Process ids of the ffmpeg children of this test process.
inline QList<qint64> ffmpegChildren() {
  QList<qint64> pids;
  const QString self = QString::number(::getpid());
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& e : entries) {
    bool ok = false;
    const qint64 pid = e.toLongLong(&ok);
    if (!ok) continue;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = f.readAll();
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    const QByteArray comm = stat.mid(open + 1, close - open - 1);
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (comm == "ffmpeg" && rest.size() > 1 && rest[1] == self.toLatin1() && rest[0] != "Z") pids << pid;
  }
  return pids;
}

// (state letter, user + system clock ticks) of a process; ('?', -1) when gone.
inline std::pair<char, qint64> processCpu(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {'?', -1};
  const QByteArray stat = f.readAll();
  const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (rest.size() < 13) return {'?', -1};
  return {rest[0].isEmpty() ? '?' : rest[0].at(0), rest[11].toLongLong() + rest[12].toLongLong()};
}

// Every entry of a folder, hidden ones too.
inline QStringList folderEntries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Copies a folder with everything in it; false when anything fails.
inline bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
    if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target)) return false;
  }
  return true;
}

// Lets the event loop run for a while.
inline void spin(int ms) {
  testsupport::waitFor([] { return false; }, ms);
}

// Mounts a small tmpfs (tests run as root); "" when mounting is refused.
inline bool mountTmpfs(const QString& dir, const QString& options) {
  QByteArray err;
  return testsupport::runProgram(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", dir}, nullptr,
                                 &err) == 0;
}

inline void unmount(const QString& dir) {
  testsupport::runProgram(QStringLiteral("umount"), {"-l", dir});
}

}  // namespace convtest
