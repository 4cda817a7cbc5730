/*
 * Shows one picture in a widget and keeps track of where it came from. setImagePath() decides
 * between nothing, a local file, a cached copy and a download; a download answers later through
 * the three imageDownloader callbacks, which drop answers for an address that is no longer
 * _imagePath. Drops and pastes go through takeUserImage(), whose userImage_ flag stops a late
 * download from replacing the user's picture. Every change of picture runs through setImage() and
 * so reaches the delegate, except the swap in setDefaultImage(). saveImage() turns what is shown
 * into a path that can be stored.
 */
#include "MTWebImageView.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

#include "IM_Logger.h"
#include "MTImageDownloaderCenter.h"
#include "SimpleHUDView.h"

namespace {

// The picture a drag or the clipboard carries: image data, else the first
// local file that loads as a picture.
QImage imageFromMime(const QMimeData* mime) {
  if (!mime) return {};
  if (mime->hasImage()) {
    // The data can announce an image and still convert to a null one, so a null result goes on to
    // the file list instead of ending the search.
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) return image;
  }
  if (mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (!url.isLocalFile()) continue;
      const QImage image(url.toLocalFile());
      if (!image.isNull()) return image;
    }
  }
  return {};
}

// Looks at the kind of data and decodes nothing, as it runs on each drag move. A local file that
// is no picture passes here and is turned down by dropEvent().
bool mayCarryImage(const QMimeData* mime) {
  if (!mime) return false;
  if (mime->hasImage()) return true;
  if (!mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return true;
  return false;
}

// The bitmap type a cache file of ours is written in, after its extension.
QByteArray typeForPath(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "JPEG";
  if (ext == QLatin1String("png")) return "PNG";
  if (ext == QLatin1String("bmp")) return "BMP";
  if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return "TIFF";
  // An empty type tells saveImage() to leave the file as it is and write a new one.
  return QByteArray();
}

}  // namespace

MTWebImageView::MTWebImageView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  // Paste and Delete arrive as key presses, so the well must be able to take the focus by click
  // and by Tab.
  setFocusPolicy(Qt::StrongFocus);
}

// The center may still hold this view as the receiver of a running download, so the view has to
// leave before it is gone.
MTWebImageView::~MTWebImageView() { MTImageDownloaderCenter::shareInstance().removeDelegate(this); }

QUrl MTWebImageView::imageURL() const {
  if (_imagePath.isEmpty()) return QUrl();
  if (MTImageDownloaderCenter::isLocalFile(_imagePath)) return QUrl::fromLocalFile(_imagePath);
  return QUrl(_imagePath);
}

bool MTWebImageView::showsDefaultImage() const {
  if (image_.isNull()) return true;
  // cacheKey() compares shared image data, not pixels: a copy of _defaultImage matches, while the
  // same picture loaded a second time counts as a picture of its own.
  return !_defaultImage.isNull() && image_.cacheKey() == _defaultImage.cacheKey();
}

void MTWebImageView::setDefaultImage(const QImage& image) {
  // Asked before _defaultImage is replaced, because the test compares image_ with the old default.
  const bool showingDefault = showsDefaultImage();
  _defaultImage = image;
  if (showingDefault) {
    image_ = image;
    update();
  }
}

void MTWebImageView::showDefaultImage() { setImage(_defaultImage); }

void MTWebImageView::setPlaceholderText(const QString& text) {
  placeholderText_ = text;
  update();
}

void MTWebImageView::setImage(const QImage& image) {
  image_ = image;
  update();
  if (_delegate) _delegate->imageDidLoaded(image_);
}

void MTWebImageView::queueDownload(const QString& url) {
  MTImageDownloaderCenter::shareInstance().addToImageDownloadQueue(url, this);
}

void MTWebImageView::setImagePath(const QString& path) {
  // A null and an empty string count as different paths here, although both clear the well.
  const bool changed = path.isNull() != _imagePath.isNull() || path != _imagePath;
  MTImageDownloaderCenter& center = MTImageDownloaderCenter::shareInstance();
  if (path.isEmpty()) {
    _imagePath = QString();
    userImage_ = false;
    showDefaultImage();
  } else if (MTImageDownloaderCenter::isLocalFile(path)) {
    // The path and userImage_ are set before setImage(), which calls the delegate at once; a
    // delegate that calls saveImage() from there must find the new path, not the old one.
    _imagePath = path;
    userImage_ = false;
    const QImage image(path);
    setImage(image.isNull() ? _defaultImage : image);
  } else {
    // Runs for the same address too; the branch below then queues it afresh if no picture of its
    // own is shown.
    if (!_imagePath.isEmpty()) center.cancelImageDownloadPath(_imagePath);
    if (path == _imagePath) {
      // The same address again: fetch it only when nothing of it is shown.
      if (showsDefaultImage()) queueDownload(path);
    } else {
      _imagePath = path;
      userImage_ = false;
      const QString cached = center.getImageSavePathByDownloadPath(path);
      // A cached copy that does not load is treated like a missing one and fetched again.
      const QImage image = cached.isEmpty() ? QImage() : QImage(cached);
      if (!image.isNull()) {
        setImage(image);
      } else {
        showDefaultImage();
        queueDownload(path);
      }
    }
  }
  // Sent last, so the delegate hears of the picture first and of the path second.
  if (changed && _delegate) {
    platform::Notification note;
    note.name = pathDidChangeNotificationName();
    note.object = QVariant::fromValue<QObject*>(this);
    _delegate->imagePathDidChange(note);
  }
}

void MTWebImageView::takeUserImage(const QImage& image) {
  if (image.isNull()) return;
  // Set before setImage() so that the flag already holds when the delegate is called.
  userImage_ = true;
  removeMask();
  setImage(image);
}

SimpleHUDView* MTWebImageView::maskEffectView() const { return _maskEffectView.data(); }

bool MTWebImageView::isMaskShown() const { return _maskEffectView && maskShown_; }

void MTWebImageView::showMask() {
  if (!_maskEffectView) {
    _maskEffectView = new SimpleHUDView(this);
    _maskEffectView->progressIndicator()->setControlSize(
        SpinningProgressIndicator::SmallControlSize);
  }
  _maskEffectView->setGeometry(rect());
  _maskEffectView->progressIndicator();  // centres the spinner in the new bounds
  _maskEffectView->show();
  _maskEffectView->raise();
  _maskEffectView->setFocus();
  _maskEffectView->startAnimation();
  maskShown_ = true;
  // Ties the timer to this showing. If the mask goes and comes back after 20 s, the first timer
  // fires 10 s later with an older number and leaves the new mask alone.
  const int generation = ++maskGeneration_;
  // A download that never answers must not leave the well covered.
  QTimer::singleShot(kMaskTimeoutMs, this, [this, generation] {
    if (generation == maskGeneration_ && maskShown_) removeMask();
  });
}

void MTWebImageView::removeMask() {
  maskShown_ = false;
  if (!_maskEffectView) return;
  _maskEffectView->stopAnimation();
  _maskEffectView->hide();
}

void MTWebImageView::imageDownloaderDidStartDownloadImage(const QString& url) {
  if (url == _imagePath) showMask();
}

void MTWebImageView::imageDownloaderDidSuccessDownloadImageData(const QByteArray& data,
                                                                const QString& url) {
  // The well may have moved on to another path while this download ran; such an answer must touch
  // neither the mask nor the picture.
  if (url != _imagePath) return;
  removeMask();
  if (userImage_) return;  // the user put a picture in meanwhile
  QImage image;
  if (!data.isEmpty()) image.loadFromData(data);
  // Empty or undecodable data ends with the default picture, as a failed download does.
  setImage(image.isNull() ? _defaultImage : image);
}

void MTWebImageView::imageDownloaderDidFailedDownloadImage(const QString& url) {
  if (url != _imagePath) return;
  removeMask();
  if (!userImage_) showDefaultImage();
}

bool MTWebImageView::writeImageToFile(const QImage& image, const QString& path, const char* type) {
  if (image.isNull() || path.isEmpty()) return false;
  QImage out = image;
  const QByteArray format = QByteArray(type).toUpper();
  if ((format == "JPEG" || format == "JPG") && out.hasAlphaChannel()) {
    // JPEG keeps no transparency: lay the picture on white.
    QImage flat(out.size(), QImage::Format_RGB32);
    // Gives both images the same logical size. A 200 x 200 picture with ratio 2 draws as 100 x 100
    // units, which would cover a quarter of a flat image with ratio 1.
    flat.setDevicePixelRatio(out.devicePixelRatio());
    // A new QImage has undefined pixels, so it must be filled before a picture with transparent
    // parts is drawn on it.
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, out);
    p.end();
    out = flat;
  }
  // The target changes at commit() and not before, so a failed write leaves an earlier file at
  // that path whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format);
  if (format == "JPEG" || format == "JPG") writer.setQuality(90);
  if (!writer.write(out)) {
    IM_Logger::share().info(
        QStringLiteral("==>> could not write the picture %1: %2").arg(path, writer.errorString()));
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QString MTWebImageView::saveImage() {
  removeMask();
  MTImageDownloaderCenter& center = MTImageDownloaderCenter::shareInstance();
  if (!showsDefaultImage()) {
    // A file the cache made may be written over (in its own type); any
    // other file is the user's and stays as it is: the picture goes into a
    // new file of the cache.
    if (MTImageDownloaderCenter::isLocalFile(_imagePath) && center.isCacheFile(_imagePath)) {
      const QByteArray type = typeForPath(_imagePath);
      if (!type.isEmpty() && writeImageToFile(image_, _imagePath, type.constData()))
        return _imagePath;
    }
    const QString path = center.generateImageSavePathWithJPEGType();
    if (path.isEmpty()) return QString();
    if (!writeImageToFile(image_, path, "JPEG")) return QString();
    return path;
  }
  // With no picture of its own the well has nothing to write. A web address is still worth
  // storing, for instance while its download runs; a local path whose picture did not load is not.
  if (_imagePath.isEmpty() || MTImageDownloaderCenter::isLocalFile(_imagePath)) return QString();
  return _imagePath;
}

void MTWebImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) {
    // Below 20 pixels the insets of 6.5 and 18 on each side leave no useful room. In a 198 x 198
    // well the frame is 185 x 185 and the text gets 162 x 162.
    if (placeholderText_.isEmpty() || width() < 20 || height() < 20) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen frame(QColor(160, 160, 160), 1, Qt::DashLine);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5), 6, 6);
    painter.setPen(QColor(110, 110, 110));
    painter.drawText(rect().adjusted(18, 18, -18, -18), Qt::AlignCenter | Qt::TextWordWrap,
                     placeholderText_);
    return;
  }
  const qreal dpr = image_.devicePixelRatio() > 0 ? image_.devicePixelRatio() : 1.0;
  QSizeF size = QSizeF(image_.size()) / dpr;
  if (size.isEmpty() || width() <= 0 || height() <= 0) return;
  // Scales up as well as down. A 400 x 200 picture in a 198 x 198 well becomes 198 x 99 and starts
  // 49.5 from the top.
  size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
  const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                      size.height());
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, image_);
}

void MTWebImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_maskEffectView) {
    _maskEffectView->setGeometry(rect());
    _maskEffectView->progressIndicator();
  }
}

void MTWebImageView::dragEnterEvent(QDragEnterEvent* event) {
  if (mayCarryImage(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void MTWebImageView::dragMoveEvent(QDragMoveEvent* event) {
  if (mayCarryImage(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void MTWebImageView::dropEvent(QDropEvent* event) {
  const QImage image = imageFromMime(event->mimeData());
  if (image.isNull()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  takeUserImage(image);
}

void MTWebImageView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    const QImage image = imageFromMime(QApplication::clipboard()->mimeData());
    if (!image.isNull()) takeUserImage(image);
    // Accepted even when the clipboard holds no picture, so the key press does not travel on to
    // the parent.
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    // Clearing the well drops the picture and where it came from.
    setImagePath(QString());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MTWebImageView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}
