#pragma once
// Shared helpers of the metadata editor tests: media files to tag (copies of
// ffmpeg-made fixtures in a temporary folder), the tags ffprobe reads back,
// media items for media-item mode and a conversion-list stand-in that
// accepts every name a row proposes.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "IM_MediaItem.h"
#include "MediaFixtures.h"
#include "MediaItemViewCtr.h"
#include "MediaItemViewCtrDelegate.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"

namespace metatest {

// A fresh copy of a small generated file with the given extension (mp3, m4a,
// mp4, flac, wav) inside `dir`.
inline QString mediaCopy(const QTemporaryDir& dir, const QString& ext) {
  QString source;
  const QStringList tone{"-f",  "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                         "-ac", "2"};
  if (ext == QLatin1String("mp3"))
    source = testsupport::ffmpegFixture(QStringLiteral("meta-tone.mp3"),
                                        tone + QStringList{"-c:a", "libmp3lame", "-b:a", "64k"});
  else if (ext == QLatin1String("m4a"))
    source = testsupport::ffmpegFixture(QStringLiteral("meta-tone.m4a"),
                                        tone + QStringList{"-c:a", "aac", "-b:a", "64k"});
  else if (ext == QLatin1String("flac"))
    source = testsupport::ffmpegFixture(QStringLiteral("meta-tone.flac"),
                                        tone + QStringList{"-c:a", "flac"});
  else if (ext == QLatin1String("mp4"))
    source = testsupport::fixtureMp4();
  if (source.isEmpty()) return {};
  const QString target = dir.filePath(QStringLiteral("song.") + ext);
  QFile::remove(target);
  if (!QFile::copy(source, target)) return {};
  QFile::setPermissions(target,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return target;
}

// The container's tags as ffprobe reads them (keys lower-cased).
inline QMap<QString, QString> ffprobeTags(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
  probe.waitForFinished(30000);
  const QJsonObject tags = QJsonDocument::fromJson(probe.readAllStandardOutput())
                               .object()
                               .value("format")
                               .toObject()
                               .value("tags")
                               .toObject();
  QMap<QString, QString> out;
  for (auto it = tags.begin(); it != tags.end(); ++it)
    out.insert(it.key().toLower(), it.value().toString());
  return out;
}

// A media item of a video file (1920x1080 source) at `path`.
inline IM_MediaItemPtr makeVideoItem(const QString& path, const QString& title) {
  auto program = std::make_shared<ProgramInfo>();
  program->setID(1);
  program->setMediaLength(10);
  auto v = std::make_shared<IM_VideoStreamInfo>();
  v->setID(0);
  v->setCodecName(QStringLiteral("h264"));
  v->setVideoSrcInfo({1920, 1080, 25.0});
  program->videoStreamInfos().append(v);
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(path);
  info->setValid(true);
  info->setDuration(10);
  info->setFileSize(1000);
  IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(program, info);
  if (item) {
    item->setDstTitle(title);
    item->setDisplayName(title);
  }
  return item;
}

// A conversion list that accepts every title a row proposes.
class AcceptingList : public MediaItemViewCtrDelegate {
 public:
  std::optional<bool> mediaitemDidChange(MediaItemViewCtr* row, const QString& name) override {
    (void)row;
    names.append(name);
    return true;
  }
  QStringList names;
};

}  // namespace metatest
