#pragma once
// A picture element of a menu: a movie (type 0) whose pictures follow one
// another frame by frame, looping from its beginning at its end, or a still
// picture (type 1). The file is opened when the element is first drawn; a
// file that cannot be read draws nothing (logged once).

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

#include "OVMenuElementBase.h"

class MenuMovieReader;

class OVQTMenuElement : public OVMenuElementBase {
 public:
  OVQTMenuElement(const QString& path, int type);
  ~OVQTMenuElement() override;

  QString path() const { return strPath_; }

  // Polled while a movie is read (may be null).
  void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  // The current picture, scaled to `size` when it is given (a movie is
  // scaled from its decoded picture, a still picture once per size); null
  // when the file cannot be read or for another type.
  QImage fetchCurrentImage(const QSize& size = QSize());
  // A movie steps to its next picture; after its last one it starts again
  // from its first, so short movies loop. Still pictures do not step.
  void stepForward();

  // The whole current picture into the frame (source over, full opacity),
  // then a step forward when `forward` is true.
  void drawInBackgroundImage(QPainter& background, bool forward) override;

  // Movie pictures decoded so far (0 for a still picture).
  qint64 framesDecoded() const;

 private:
  bool ensureOpen();

  const QString strPath_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool openTried_ = false;
  std::unique_ptr<MenuMovieReader> theMovie_;  // type 0
  QImage theImage_;                            // type 1, as loaded
  QImage scaledImage_;                         // type 1 at the last size drawn
};
