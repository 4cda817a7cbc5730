#pragma once
// What the tag service's tests share: small media files of every format the
// service tags (made with ffmpeg, cached), a delegate that records its
// reports, and ffprobe/ffmpeg read-backs.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <ostream>

#include "MainThread.h"
#include "MediaFileItem.h"
#include "MediaFixtures.h"
#include "MediaMetaManager.h"
#include "TestSupport.h"

namespace tagloomtest {

struct FormatCase {
  const char* name;  // also the file extension
  QStringList args;  // ffmpeg arguments of the fixture
  int fileType;      // 1 audio, 2 video
};

inline QStringList tone() {
  return {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
}
inline QStringList picture() {
  return {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1"};
}

// Every format the service writes.
// The case's name in test output.
inline void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

inline const QList<FormatCase>& formats() {
  static const QList<FormatCase> cases = {
      {"mp3", tone() + QStringList{"-c:a", "libmp3lame", "-b:a", "64k"}, 1},
      {"m4a", tone() + QStringList{"-c:a", "aac", "-f", "mp4"}, 1},
      {"mp4",
       picture() + tone() + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"},
       2},
      {"m4v",
       picture() + tone() +
           QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-f", "mp4"},
       2},
      {"flac", tone() + QStringList{"-c:a", "flac"}, 1},
      {"ogg", tone() + QStringList{"-c:a", "libvorbis"}, 1},
      {"opus", tone() + QStringList{"-c:a", "libopus"}, 1},
      {"wav", tone() + QStringList{"-c:a", "pcm_s16le"}, 1},
      {"aiff", tone() + QStringList{"-c:a", "pcm_s16be"}, 1},
  };
  return cases;
}

inline QString fixtureOf(const FormatCase& c) {
  return testsupport::ffmpegFixture(QStringLiteral("tagloom-%1.%1").arg(QLatin1String(c.name)),
                                    c.args);
}

// A cover picture: "jpg" or "png".
inline QString coverFixture(const QString& ext) {
  return testsupport::ffmpegFixture(QStringLiteral("tagloom-cover.%1").arg(ext),
                                    {"-f", "lavfi", "-i", "testsrc2=size=96x64", "-frames:v", "1"});
}

// A copy of `source` named `name` in `dir` (writable, 0644).
inline QString copyInto(const QTemporaryDir& dir, const QString& source, const QString& name) {
  const QString path = dir.filePath(name);
  QFile::remove(path);
  if (!QFile::copy(source, path)) return QString();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
  return path;
}

// The container's tags as ffprobe reads them, keys lower-cased.
inline QMap<QString, QString> ffprobeTags(const QString& path) {
  QByteArray out;
  QMap<QString, QString> tags;
  if (testsupport::runProgram("ffprobe",
                              {"-v", "error", "-show_entries", "format_tags", "-of", "json", path},
                              &out) != 0)
    return tags;
  const QJsonObject object =
      QJsonDocument::fromJson(out).object()["format"].toObject()["tags"].toObject();
  for (auto it = object.begin(); it != object.end(); ++it)
    tags.insert(it.key().toLower(), it.value().toString());
  return tags;
}

// Checksums of the audio and video streams (attached pictures left out).
inline QByteArray streamHashes(const QString& path) {
  QByteArray out;
  if (testsupport::runProgram("ffmpeg",
                              {"-v", "error", "-nostdin", "-i", path, "-map", "0:a?", "-map",
                               "0:V?", "-c", "copy", "-f", "streamhash", "-"},
                              &out) != 0)
    return QByteArray();
  return out;
}

// Whether ffprobe reads the whole file without complaint.
inline bool ffprobeReads(const QString& path) {
  QByteArray out, err;
  return testsupport::runProgram("ffprobe", {"-v", "error", "-show_format", "-show_streams", path},
                                 &out, &err) == 0 &&
         err.trimmed().isEmpty();
}

// Records a file item's reports and whether they came on the main thread.
struct RecordingDelegate : MediaFileItemDelegate {
  QStringList events;
  MediaFileError error;
  bool offMainThread = false;

  void note(const QString& event) {
    if (!platform::MainThread::isMainThread()) offMainThread = true;
    events << event;
  }
  void mediaFileDidStart(MediaFileItem*) override { note("start"); }
  void mediaFileLoadFinish(MediaFileItem*) override { note("loaded"); }
  void mediaFileSaveFinish(MediaFileItem*) override { note("saved"); }
  void mediaFileDidFailed(MediaFileItem*, const MediaFileError& e) override {
    error = e;
    note(QStringLiteral("failed %1").arg(e.code));
  }
};

// Runs one operation of the item to its end; answers its last report.
inline QString runToEnd(const MediaFileItemPtr& item, RecordingDelegate& delegate, bool save) {
  delegate.events.clear();
  item->setDelegate(&delegate);
  if (!(save ? item->saveMetaInfo() : item->readMetaInfo())) return QStringLiteral("refused");
  if (!testsupport::waitFor([&] { return !item->isBusy() && delegate.events.size() >= 2; }, 30000))
    return QStringLiteral("timeout");
  return delegate.events.last();
}

}  // namespace tagloomtest
