#pragma once
// The programs the engine runs, found from its preferences.

#include <QString>
#include <QVariantMap>
#include <functional>

class QObject;
class QProcess;

class VDTools {
 public:
  // The program started by the process ends when this process does (a
  // crash or a kill leaves no yt-dlp or ffmpeg running on its own).
  static void endWithUs(QProcess* process);
  // Hands then() the yt-dlp to run: "download-ytdlp", else the copy the
  // updater kept when it is newer and answers (VevedorudUpdater::chooseTool),
  // else yt-dlp on PATH. At once, or later on context's thread while the
  // kept copy is being asked; never waits.
  static void ytdlp(const QVariantMap& preferences, QObject* context,
                    std::function<void(const QString& program)> then);
  // "download-ffmpeg", else the ffmpeg beside the executable, else on PATH.
  static QString ffmpeg(const QVariantMap& preferences);
  // The ffprobe beside the chosen ffmpeg, else on PATH.
  static QString ffprobe(const QVariantMap& preferences);
};
