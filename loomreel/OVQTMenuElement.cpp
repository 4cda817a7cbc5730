#include "OVQTMenuElement.h"

#include <QImageReader>
#include <QPainter>

#include "IM_Logger.h"
#include "MenuMovieReader.h"

OVQTMenuElement::OVQTMenuElement(const QString& path, int type)
    : OVMenuElementBase(type), strPath_(path) {}

OVQTMenuElement::~OVQTMenuElement() = default;

bool OVQTMenuElement::ensureOpen() {
  if (openTried_) return theMovie_ != nullptr || !theImage_.isNull();
  openTried_ = true;
  if (type() == Video) {
    auto reader = std::make_unique<MenuMovieReader>();
    reader->setCancelFlag(cancel_);
    if (!reader->open(strPath_)) {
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
    if (size.isEmpty()) return QImage();
    return theMovie_->currentImage(size);
  }
  if (!size.isValid() || size == theImage_.size()) return theImage_;
  if (size.isEmpty()) return QImage();
  if (scaledImage_.size() != size)
    scaledImage_ = theImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaledImage_;
}

void OVQTMenuElement::stepForward() {
  if (!theMovie_) return;
  if (!theMovie_->stepForward() && !theMovie_->rewind())
    IM_Logger::share().error(QStringLiteral("Loomreel: the menu movie %1 cannot be read on (%2)")
                                 .arg(strPath_, theMovie_->errorString()));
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

qint64 OVQTMenuElement::framesDecoded() const { return theMovie_ ? theMovie_->framesDecoded() : 0; }
