/*
 * Draws a player core's pictures into memory on a thread of its own and hands them to painters on
 * other threads. The core's update callback, setTargetSize() and requestMarker() only leave a note
 * under mutex and wake that thread, which renders into the back image and swaps it with the front
 * one. Painting and copying read the front image under imageMutex, so they never see one half
 * drawn. The destructor relies on a fixed order: callback off, thread joined, context freed.
 */
#include "SpoolSwRenderer.h"

#include <QMutexLocker>
#include <QPainter>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "IM_Logger.h"
#include "SpoolLibraries.h"
#include "SpoolSwRenderer.h"

namespace {

// libmpv's functions: loaded, as the core a renderer draws for exists.
const SpoolMpvFunctions& mpvLib() { return *SpoolLibraries::mpv(); }

// The largest picture we draw (an 8K screen); anything larger is a mistake.
constexpr int kMaxSide = 8192;

// An image whose rows start on 64-byte boundaries, as the core's software
// renderer wants them.
QImage alignedImage(const QSize& size) {
  // Rounds the row up to a multiple of 64 bytes: 100 pixels are 400 bytes and get a stride of 448.
  // The total is then a multiple of 64 too, as aligned_alloc() requires.
  const qsizetype stride = (qsizetype(size.width()) * 4 + 63) & ~qsizetype(63);
  void* data = std::aligned_alloc(64, size_t(stride) * size_t(size.height()));
  if (!data) return QImage();
  // QImage does not own memory passed to it; the cleanup function frees the block when the last
  // image sharing it goes.
  QImage image(static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
               [](void* p) { std::free(p); }, data);
  image.fill(Qt::black);
  return image;
}

}  // namespace

// mutex guards the notes to the thread (stop, the pending flags, target, markers) and imageMutex
// guards front. back belongs to the render thread alone, apart from the swap, and needs no lock
// while it is drawn into.
struct SpoolSwRenderer::Private {
  mpv_render_context* context = nullptr;

  // Shared with the render thread.
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool updatePending = false;
  bool redrawPending = false;
  QSize target{64, 64};
  std::deque<quint64> markers;

  // Images: the render thread draws into `back`, then swaps it with
  // `front` under imageMutex; painting reads `front` under the same lock.
  mutable QMutex imageMutex;
  QImage front;
  QImage back;
  std::atomic<quint64> frames{0};

  std::thread thread;
};

SpoolSwRenderer::SpoolSwRenderer() : d(new Private) {}

std::unique_ptr<SpoolSwRenderer> SpoolSwRenderer::create(mpv_handle* core, QString* error) {
  // mpvLib() dereferences the loaded table, so the library is checked here, before its first use.
  if (!core || !SpoolLibraries::mpv()) {
    if (error) *error = QStringLiteral("no player core");
    return nullptr;
  }
  std::unique_ptr<SpoolSwRenderer> r(new SpoolSwRenderer);
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  const int rc = mpvLib().mpv_render_context_create(&r->d->context, core, params);
  if (rc < 0) {
    if (error) *error = QString::fromUtf8(mpvLib().mpv_error_string(rc));
    r->d->context = nullptr;
    return nullptr;
  }
  Private* p = r->d.get();
  // libmpv calls this from any of its threads and forbids calling its API from inside, so it only
  // sets a flag; the render thread asks what changed.
  mpvLib().mpv_render_context_set_update_callback(
      p->context,
      [](void* ctx) {
        auto* priv = static_cast<Private*>(ctx);
        {
          std::lock_guard<std::mutex> lock(priv->mutex);
          priv->updatePending = true;
        }
        priv->wake.notify_one();
      },
      p);
  SpoolSwRenderer* self = r.get();
  p->thread = std::thread([self, p] {
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
      // The condition is tested before sleeping, so a note left while the thread was rendering is
      // not lost.
      p->wake.wait(lock, [p] { return p->stop || p->updatePending || p->redrawPending || !p->markers.empty(); });
      if (p->stop) return;
      const bool update = p->updatePending;
      const bool redraw = p->redrawPending || !p->markers.empty();
      // The notes are taken and cleared together, then the lock is released, so that the core and
      // the main thread do not wait for a rendering. Updates that arrive meanwhile merge into one
      // further round.
      p->updatePending = false;
      p->redrawPending = false;
      std::deque<quint64> markers;
      markers.swap(p->markers);
      const QSize size = p->target;
      lock.unlock();

      bool render = redraw;
      // An update need not mean a new picture; the core's answer tells. A redraw or a marker
      // renders in any case, repeating the current picture if there is no newer one.
      if (update && (mpvLib().mpv_render_context_update(p->context) & MPV_RENDER_UPDATE_FRAME))
        render = true;
      if (render) {
        // After a size change each of the two images is replaced when its turn as back comes, so
        // front keeps the old size until the first new picture is swapped in.
        if (p->back.size() != size) p->back = alignedImage(size);
        if (!p->back.isNull()) {
          int wh[2] = {size.width(), size.height()};
          size_t stride = size_t(p->back.bytesPerLine());
          char format[] = "bgr0";
          mpv_render_param rp[] = {
              {MPV_RENDER_PARAM_SW_SIZE, wh},
              {MPV_RENDER_PARAM_SW_FORMAT, format},
              {MPV_RENDER_PARAM_SW_STRIDE, &stride},
              {MPV_RENDER_PARAM_SW_POINTER, p->back.bits()},
              {MPV_RENDER_PARAM_INVALID, nullptr},
          };
          if (mpvLib().mpv_render_context_render(p->context, rp) >= 0) {
            // The core leaves the padding byte 0; RGB32 wants it 0xff, or
            // the picture is a transparent hole wherever alpha counts.
            for (int y = 0; y < size.height(); ++y) {
              auto* row = reinterpret_cast<quint32*>(p->back.scanLine(y));
              for (int x = 0; x < size.width(); ++x) row[x] |= 0xff000000u;
            }
            {
              // Held for the swap only, so a painter never waits for a rendering.
              QMutexLocker imageLock(&p->imageMutex);
              std::swap(p->front, p->back);
            }
            ++p->frames;
            // Emitted on this thread: receivers living elsewhere need a queued connection.
            emit self->frameReady();
          }
        }
      }
      // Sent after the rendering the markers forced, so a picture drawn after the request is in
      // front by then, if that rendering succeeded.
      for (quint64 id : markers) emit self->markerReached(id);
      lock.lock();
    }
  });
  return r;
}

SpoolSwRenderer::~SpoolSwRenderer() {
  // First the callback is removed, so that no core thread reaches Private any more. Then the
  // thread is joined, as it may still be using the context, which is freed last. Markers still
  // waiting are dropped.
  if (d->context) mpvLib().mpv_render_context_set_update_callback(d->context, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->stop = true;
  }
  d->wake.notify_one();
  if (d->thread.joinable()) d->thread.join();
  if (d->context) mpvLib().mpv_render_context_free(d->context);
}

void SpoolSwRenderer::setTargetSize(const QSize& size) {
  if (size.isEmpty()) return;
  // Each side is limited by itself: 10000x4000 becomes 8192x4000.
  const QSize bounded(qMin(size.width(), kMaxSide), qMin(size.height(), kMaxSide));
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->target == bounded) return;
    d->target = bounded;
    // Before the first picture there is nothing to redraw; it will be made at the new size anyway.
    d->redrawPending = d->frames > 0;
  }
  d->wake.notify_one();
}

QSize SpoolSwRenderer::targetSize() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->target;
}

void SpoolSwRenderer::requestMarker(quint64 id) {
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->markers.push_back(id);
  }
  d->wake.notify_one();
}

bool SpoolSwRenderer::paint(QPainter* painter, const QRect& target) const {
  QMutexLocker lock(&d->imageMutex);
  if (d->front.isNull()) return false;
  const QSize deviceSize = d->front.size();
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QSizeF logical(deviceSize.width() / dpr, deviceSize.height() / dpr);
  // Less than one logical pixel of difference is only rounding: a view 101 wide at a ratio of 1.5
  // gets 152 device pixels, which is 101.33 logical ones. Drawing at that size avoids blurring the
  // picture by rescaling.
  if (qAbs(logical.width() - target.width()) < 1 && qAbs(logical.height() - target.height()) < 1) {
    painter->drawImage(QRectF(target.topLeft(), logical), d->front);
    return true;
  }
  // The view changed size and the next image is not made yet: show this one
  // scaled, keeping its shape.
  QSizeF fitted = logical.scaled(QSizeF(target.size()), Qt::KeepAspectRatio);
  QRectF rect(QPointF(target.x() + (target.width() - fitted.width()) / 2,
                      target.y() + (target.height() - fitted.height()) / 2),
              fitted);
  painter->fillRect(target, Qt::black);
  painter->drawImage(rect, d->front);
  return true;
}

namespace {

// The part of an image of `size` that `part` of `layout` covers.
QRect scaledPart(const QRect& part, const QSize& layout, const QSize& size) {
  // With no layout, or an image made exactly at it, the part is used as it stands, cut to the
  // image.
  if (layout.isEmpty() || size == layout) return part & QRect(QPoint(0, 0), size);
  const double fx = double(size.width()) / layout.width();
  const double fy = double(size.height()) / layout.height();
  // A part at (960,0) of 960x1080 in a 1920x1080 layout becomes (480,0) of 480x540 in a 960x540
  // image. Sides are at least 1, so a thin part does not round away; one outside the image still
  // comes out empty.
  return QRect(qRound(part.x() * fx), qRound(part.y() * fy), qMax(1, qRound(part.width() * fx)),
               qMax(1, qRound(part.height() * fy))) &
         QRect(QPoint(0, 0), size);
}

}  // namespace

bool SpoolSwRenderer::paintPart(QPainter* painter, const QRect& target, const QRect& part,
                                const QSize& layout) const {
  QMutexLocker lock(&d->imageMutex);
  if (d->front.isNull()) return false;
  const QRect from = scaledPart(part, layout, d->front.size());
  if (from.isEmpty()) return false;
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QSizeF logical(from.width() / dpr, from.height() / dpr);
  if (qAbs(logical.width() - target.width()) < 1 && qAbs(logical.height() - target.height()) < 1) {
    painter->drawImage(QRectF(target.topLeft(), logical), d->front, QRectF(from));
    return true;
  }
  // Unlike paint(), this fills the whole target and does not keep the shape.
  painter->drawImage(QRectF(target), d->front, QRectF(from));
  return true;
}

QImage SpoolSwRenderer::currentImage(const QRect& part, const QSize& layout) const {
  QMutexLocker lock(&d->imageMutex);
  if (d->front.isNull()) return {};
  const QRect from = scaledPart(part, layout, d->front.size());
  return from.isEmpty() ? QImage() : d->front.copy(from);
}

QImage SpoolSwRenderer::currentImage() const {
  QMutexLocker lock(&d->imageMutex);
  // A deep copy, so the caller's image does not change when the render thread reuses the buffer.
  return d->front.copy();
}

quint64 SpoolSwRenderer::frameCount() const { return d->frames; }

void SpoolSwRenderer::clear() {
  QMutexLocker lock(&d->imageMutex);
  // Painting reports false from here until the next rendering is swapped in; the frame count is
  // kept.
  d->front = QImage();
}
