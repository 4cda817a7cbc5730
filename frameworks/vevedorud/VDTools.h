#pragma once
// The programs the engine runs, found from its preferences.

#include <QString>
#include <QVariantMap>

class VDTools {
 public:
  // "download-ytdlp", else yt-dlp on PATH.
  static QString ytdlp(const QVariantMap& preferences);
  // "download-ffmpeg", else the ffmpeg beside the executable, else on PATH.
  static QString ffmpeg(const QVariantMap& preferences);
  // The ffprobe beside the chosen ffmpeg, else on PATH.
  static QString ffprobe(const QVariantMap& preferences);
};
