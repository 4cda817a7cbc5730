#pragma once
// A desktop of the test's own to record: an Xvfb server on a free display,
// a PulseAudio daemon with one null sink (its own runtime folder), a moving
// picture on the screen and a tone playing into the sink. The environment
// of this process (DISPLAY, PULSE_SERVER, ...) points at them while it lives.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class RecordingDesktop {
 public:
  RecordingDesktop();
  ~RecordingDesktop();

  // "" when everything runs; otherwise what is missing or broke.
  QString problem() const { return problem_; }
  QString display() const { return display_; }
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

 private:
  bool startX();
  bool startSound();
  bool startPictureAndTone();
  static void stop(std::unique_ptr<QProcess>& p);

  QString problem_;
  QString display_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> xvfb_, pulse_, picture_, tone_;
};

// ffprobe facts of a recording.
struct RecordingFacts {
  bool readable = false;
  double videoSeconds = -1, audioSeconds = -1, formatSeconds = -1;
  double videoStart = 0, audioStart = 0;  // the streams' first times in the file
  int width = 0, height = 0;
};
RecordingFacts probeRecording(const QString& path);
// The loudest sample of the audio in dBFS (volumedetect); -1000 when unknown.
double maxVolumeDb(const QString& path);
// A tiny grey picture of the frame at `seconds` (negative: from the end).
QByteArray frameThumb(const QString& path, double seconds);
