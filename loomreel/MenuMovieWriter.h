#pragma once
// Writes the frames of a menu movie: MPEG-4 part 2 video ("mp4v") in a
// QuickTime (MOV) file, time scale 30000, at a fixed quantiser that follows
// QuickTime's quality scale (0..1024). Encoded in process with libavcodec
// and libavformat, on a thread of the writer's own: writeFrame() converts
// the picture and hands it over (it waits only while two pictures are
// waiting), so the next frame can be drawn meanwhile. An encoding or
// writing error shows at a later writeFrame() or at finish(). One writer is
// used by one thread at a time.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class MenuMovieWriter {
 public:
  // Units of the movie's time: 1/30000 s.
  static constexpr int kTimeScale = 30000;
  // QuickTime's "high" quality.
  static constexpr int kHighQuality = 768;

  MenuMovieWriter();
  // An open writer is abandoned (abort()).
  ~MenuMovieWriter();
  MenuMovieWriter(const MenuMovieWriter&) = delete;
  MenuMovieWriter& operator=(const MenuMovieWriter&) = delete;

  // Starts a movie at `path` (an existing file there is overwritten) with
  // pictures of `size` (even width and height) lasting `frameDuration` each,
  // `totalDuration` in all (the last picture lasts what is left).
  bool open(const QString& path, const QSize& size, int frameDuration, int64_t totalDuration,
            int quality = kHighQuality);
  // Adds the picture shown from `time` on (RGB32 or ARGB32, of the movie's
  // size; the picture is free again when the call returns). Times go up by
  // the frame duration.
  bool writeFrame(const QImage& picture, int64_t time);
  // Writes the last pictures and the movie's index and closes the file.
  bool finish();
  // Closes the file without completing it (the caller removes it).
  void abort();

  QString errorString() const;

  // The MPEG-4 quantiser (1 finest .. 31 coarsest) for a QuickTime quality.
  static int qscaleForQuality(int quality);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
