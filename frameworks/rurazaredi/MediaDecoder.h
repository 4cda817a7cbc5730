#pragma once
// In-process decoding of single pictures and of audio levels for the
// thumbnail, snapshot and waveform services (internal to Rurazaredi).
//
// A decoder opens a media file (a regular file: FIFOs, devices and the like
// are refused at once, never waited on), or a DVD title given as
// "<dvd path>:<n>" (a folder, an image or a drive),
// picks a video and/or audio stream and then either decodes the picture
// nearest a time, scaled to fit a box (display aspect and rotation
// honoured), or the whole audio as mono float samples.
//
// Every blocking step can be interrupted: through a cancel flag shared with
// the owner, and by a time limit per operation. Damaged input ends in a
// failure, never in a hang. One decoder is used by one thread at a time.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class MediaDecoder {
 public:
  MediaDecoder();
  ~MediaDecoder();
  MediaDecoder(const MediaDecoder&) = delete;
  MediaDecoder& operator=(const MediaDecoder&) = delete;

  // The owner's cancel flag (may be null); polled during every blocking call.
  void setCancelFlag(const std::atomic<bool>* cancel);
  // Limit for each of open(), frameAt() and each audio decoding step (ms).
  void setTimeLimit(int ms);
  // Decoder threads per stream; 1 suits many decoders working side by side,
  // 0 lets the codec choose.
  void setThreadCount(int count);
  // Quicker pictures far from a key frame: the frames on the way are decoded
  // roughly and only those others refer to, so the picture may be a few
  // frames later than asked for.
  void setFastSeek(bool fast);

  // Opens the source and reads its stream facts. False (errorString()) when
  // it cannot be read as media.
  bool open(const QString& path);
  void close();
  bool isOpen() const;

  // Picks the video stream with the given id (the stream's index in its
  // source, or its container id), or the main one for -1 or an unknown id.
  // Cover pictures of audio files do not count as video. `pictureHint` is
  // the largest picture that will be asked for; small pictures let codecs
  // that can decode at reduced resolution do so.
  bool openVideo(int streamId = -1, const QSize& pictureHint = QSize());
  // Likewise for audio.
  bool openAudio(int streamId = -1);

  bool hasVideo() const;   // the source holds a video stream (after open())
  bool hasAudio() const;
  double duration() const; // seconds; 0 when unknown
  // Picture size as shown: sample aspect and rotation applied (after openVideo()).
  QSize displaySize() const;
  double frameRate() const;

  // The time of the key frame nearest `seconds` within [from, to] as the
  // source's index lists them (after openVideo()); -1 when it lists none there.
  double keyFrameNear(double seconds, double from, double to) const;

  // The largest size with the display aspect that fits `box`.
  static QSize fitSize(const QSize& source, const QSize& box);

  // The picture shown at `seconds` from the start (the last picture when the
  // time lies past the end), scaled to fit `box`. Null image on failure.
  // `frameSeconds` receives the picture's own time.
  QImage frameAt(double seconds, const QSize& box, double* frameSeconds = nullptr);

  // Decodes the chosen audio stream from the start and hands its levels to
  // `sink`: one value per sample at audioSampleRate(), the largest absolute
  // value over the channels (0..1 for undistorted sound); a stream that
  // starts late is preceded by silence. The sink returns false to stop.
  // True when the stream was decoded to its end.
  using AudioSink = std::function<bool(const float* levels, int count)>;
  bool decodeAudio(const AudioSink& sink);
  int audioSampleRate() const;   // after openAudio()

  QString errorString() const;

  // Pictures decoded by every decoder of the process (diagnostics and tests).
  static quint64 totalFramesMade();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
