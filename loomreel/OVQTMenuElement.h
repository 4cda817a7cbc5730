#pragma once
// A picture element of a menu: a movie (type 0) whose pictures follow one
// another frame by frame, looping from its beginning at its end, or a still
// picture (type 1). The file is opened when the element is first drawn; a
// file that cannot be read draws nothing (logged once).
//
// A movie steps on a thread of the element's own: stepForward() hands the
// step (decoding the next picture and scaling it to the size last drawn) to
// that thread and returns, and the next fetchCurrentImage() waits for it.
// So the elements of a menu decode side by side while the frame before is
// being finished. The element itself is used by one thread at a time.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

 private:
  bool ensureOpen();
  void waitForStep();
  void stepWorker();

  const QString strPath_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool openTried_ = false;
  std::unique_ptr<MenuMovieReader> theMovie_;  // type 0
  QImage theImage_;                            // type 1, as loaded
  QImage scaledImage_;                         // type 1 at the last size drawn

  // The movie's stepping thread.
  std::thread stepper_;
  std::mutex stepLock_;
  std::condition_variable stepChanged_;
  bool stepPending_ = false;
  bool stepperQuit_ = false;
  QSize drawnSize_;  // the size the stepping thread scales to
};
