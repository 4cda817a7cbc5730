#pragma once
// Draws a core's pictures on the CPU (libmpv's software renderer) into
// memory images on a thread of its own, so that the main thread only paints
// finished images. A new image is made only when the core says a new
// picture (or a redraw) is due, or when the target size changes; the core
// scales the picture into the target keeping its shape, with black bars.
//
// The image format is 32-bit RGB in the layout the screen's backing store
// uses (QImage::Format_RGB32), so painting it is a plain copy.
//
// Made and destroyed by SpoolMpvSession on the main thread; signals reach
// the main thread queued.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

struct mpv_handle;
class QPainter;

class SpoolSwRenderer : public QObject {
  Q_OBJECT

 public:
  // nullptr with a reason when the core refuses a software render context.
  static std::unique_ptr<SpoolSwRenderer> create(mpv_handle* core, QString* error = nullptr);
  // Stops the render thread and frees the render context (before the core).
  ~SpoolSwRenderer() override;

  // Size in device pixels the pictures are made at (the view's size); an
  // empty size keeps the previous one. A change redraws the current picture.
  void setTargetSize(const QSize& size);
  QSize targetSize() const;

  // Asks for one more pass that draws whatever the core shows now (a new
  // picture or the current one again); markerReached(id) follows once that
  // image is finished, so the picture the core had at the time of the call
  // is on the image.
  void requestMarker(quint64 id);

  // Paints the latest image into target, keeping its shape (black bars when
  // the shapes differ). False when there is no image yet.
  bool paint(QPainter* painter, const QRect& target) const;
  // Paints the part `part` of an image laid out as `layout` (the size the
  // image was made for) into target: one pane of a picture made of several
  // side by side. An image of another size (made before the layout changed)
  // has its part scaled. False when there is no image yet.
  bool paintPart(QPainter* painter, const QRect& target, const QRect& part,
                 const QSize& layout) const;
  // A copy of the latest image (null when none).
  QImage currentImage() const;
  // A copy of the part `part` of the latest image laid out as `layout`.
  QImage currentImage(const QRect& part, const QSize& layout) const;
  // Images finished so far.
  quint64 frameCount() const;

  // Frees the images and forgets the picture (the view turns black).
  void clear();

 signals:
  // A new image is ready (queued to the main thread).
  void frameReady();
  void markerReached(quint64 id);

 private:
  SpoolSwRenderer();
  struct Private;
  std::unique_ptr<Private> d;
};
