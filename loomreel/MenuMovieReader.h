#pragma once
// Reads the pictures of a movie one after the other for a video element:
// the current picture, scaled to the size the element draws it, and a step
// to the next one. Decoded in process with libavformat/libavcodec, scaled
// with libswscale straight into the element's size. One reader is used by
// one thread at a time.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class MenuMovieReader {
 public:
  MenuMovieReader();
  ~MenuMovieReader();
  MenuMovieReader(const MenuMovieReader&) = delete;
  MenuMovieReader& operator=(const MenuMovieReader&) = delete;

  // Polled while reading, so that a cancel is not held up (may be null).
  void setCancelFlag(const std::atomic<bool>* cancel);

  // Opens the movie's main video stream and decodes its first picture.
  // False (errorString()) when there is no picture to be had. `drawnSize`,
  // when given, is the size the pictures will be asked for: pictures shown
  // at less than half their size in both directions are decoded without the
  // deblocking filter, whose work the scaling would average away.
  bool open(const QString& path, const QSize& drawnSize = QSize());
  bool isOpen() const;

  // The current picture scaled to `size` (RGB32); a null image before
  // open() or for an empty size. The image stays valid until the next call.
  QImage currentImage(const QSize& size);

  // Decodes the next picture. False at the end of the movie (the current
  // picture is kept) or on a read error.
  bool stepForward();
  // Back to the first picture.
  bool rewind();

  QString errorString() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
