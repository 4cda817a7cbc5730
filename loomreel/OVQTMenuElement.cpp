/*
 * Draws a movie or still picture into its frame, opening the file on the first fetch. For a movie,
 * drawing fetches the current picture and then hands the next decode to a worker thread. The
 * reader has no lock of its own here: stepPending_ passes it between the threads, so the caller
 * must go through waitForStep() before touching it.
 */
#include "OVQTMenuElement.h"

#include <QImageReader>
#include <QPainter>

#include "IM_Logger.h"
#include "MenuMovieReader.h"

OVQTMenuElement::OVQTMenuElement(const QString& path, int type)
    : OVMenuElementBase(type), strPath_(path) {}

OVQTMenuElement::~OVQTMenuElement() {
  // The thread must be joined before the members it uses are destroyed. A step under way is
  // finished first; one not yet taken up is dropped.
  if (stepper_.joinable()) {
    {
      std::lock_guard<std::mutex> l(stepLock_);
      stepperQuit_ = true;
    }
    stepChanged_.notify_all();
    stepper_.join();
  }
}

bool OVQTMenuElement::ensureOpen() {
  // One attempt only: a failed file is neither retried nor logged again on later frames.
  if (openTried_) return theMovie_ != nullptr || !theImage_.isNull();
  openTried_ = true;
  if (type() == Video) {
    auto reader = std::make_unique<MenuMovieReader>();
    // The flag is passed on only here, so it has to be set before the first fetch.
    reader->setCancelFlag(cancel_);
    if (!reader->open(strPath_, frame().size().toSize())) {
      IM_Logger::share().error(QStringLiteral("Loomreel: the menu movie %1 cannot be read (%2); "
                                              "it is left out of the menu")
                                   .arg(strPath_, reader->errorString()));
      return false;
    }
    theMovie_ = std::move(reader);
    return true;
  }
  if (type() == StillImage) {
    QImageReader reader(strPath_);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
      IM_Logger::share().error(QStringLiteral("Loomreel: the menu picture %1 cannot be read (%2); "
                                              "it is left out of the menu")
                                   .arg(strPath_, reader.errorString()));
      return false;
    }
    theImage_ = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return true;
  }
  return false;
}

QImage OVQTMenuElement::fetchCurrentImage(const QSize& size) {
  if (!ensureOpen()) return QImage();
  if (theMovie_) {
    // Once this returns the worker is idle, so the reader and drawnSize_ can be used without the
    // lock until the next stepForward().
    waitForStep();
    drawnSize_ = size;
    if (size.isEmpty()) return QImage();
    return theMovie_->currentImage(size);
  }
  // A default QSize() is invalid and yields the still unscaled; a zero width or height yields a
  // null image below.
  if (!size.isValid() || size == theImage_.size()) return theImage_;
  if (size.isEmpty()) return QImage();
  // Keeps one scaled copy, so alternating between two sizes scales anew at each call.
  if (scaledImage_.size() != size)
    scaledImage_ = theImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaledImage_;
}

void OVQTMenuElement::stepForward() {
  // theMovie_ is set by the first fetch, so a step before that does nothing.
  if (!theMovie_) return;
  // stepPending_ holds a single step; without this wait, two quick calls could merge into one.
  waitForStep();
  if (!stepper_.joinable()) stepper_ = std::thread(&OVQTMenuElement::stepWorker, this);
  {
    std::lock_guard<std::mutex> l(stepLock_);
    stepPending_ = true;
  }
  stepChanged_.notify_all();
}

void OVQTMenuElement::waitForStep() {
  std::unique_lock<std::mutex> l(stepLock_);
  stepChanged_.wait(l, [&] { return !stepPending_; });
}

void OVQTMenuElement::stepWorker() {
  for (;;) {
    QSize size;
    {
      std::unique_lock<std::mutex> l(stepLock_);
      stepChanged_.wait(l, [&] { return stepPending_ || stepperQuit_; });
      // Quit is tested before a pending step, so destruction does not start another decode.
      if (stepperQuit_) return;
      size = drawnSize_;
    }
    // At the end of the movie the picture stays the same: start again.
    if (!theMovie_->stepForward() && !theMovie_->rewind())
      IM_Logger::share().error(QStringLiteral("Loomreel: the menu movie %1 cannot be read on (%2)")
                                   .arg(strPath_, theMovie_->errorString()));
    // Scaled here, so that drawing finds the picture ready.
    if (!size.isEmpty()) theMovie_->currentImage(size);
    {
      std::lock_guard<std::mutex> l(stepLock_);
      // Cleared only after decoding and scaling, since this gives the reader back to the waiting
      // caller.
      stepPending_ = false;
    }
    stepChanged_.notify_all();
  }
}

void OVQTMenuElement::drawInBackgroundImage(QPainter& background, bool forward) {
  if (!background.device()) return;
  // Pictures are drawn at the scale 1.0: the menu is a movie, not a screen.
  const QRect area = pictureRect(background.device()->height());
  if (!area.isEmpty()) {
    const QImage picture = fetchCurrentImage(area.size());
    if (!picture.isNull()) background.drawImage(area.topLeft(), picture);
  }
  if (forward) stepForward();
}
