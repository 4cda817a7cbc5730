#include "IM_EffectPlayer.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>

#include "IM_PlayerCoverView.h"
#include "IM_PlayerPrivate.h"
#include "SpoolSwRenderer.h"

namespace {

// Turns that come faster than this are gathered into one update of the
// picture (a mouse drag reports far more often than pictures come).
constexpr int kTurnGatherMs = 15;
// A resize of the view rebuilds the flat view's shape once it settles.
constexpr int kAspectSettleMs = 200;

// The source pane of the editing windows: the picture as decoded, painted
// from the core's latest image (scaled to this view, keeping its shape).
class SourcePictureView : public QWidget {
 public:
  SourcePictureView(QWidget* parent, std::function<SpoolSwRenderer*()> renderer)
      : QWidget(parent), renderer_(std::move(renderer)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    watch();
  }
  void watch() {
    SpoolSwRenderer* r = renderer_();
    if (r == watched_) return;
    if (watched_) disconnect(watched_, nullptr, this, nullptr);
    watched_ = r;
    if (r)
      connect(r, &SpoolSwRenderer::frameReady, this, qOverload<>(&QWidget::update),
              Qt::QueuedConnection);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    SpoolSwRenderer* r = watched_.data();
    if (!r || !r->paint(&painter, rect())) painter.fillRect(rect(), Qt::black);
  }

 private:
  std::function<SpoolSwRenderer*()> renderer_;
  QPointer<SpoolSwRenderer> watched_;
};

// Calls back when the watched widget moves or resizes.
class GeometryWatcher : public QObject {
 public:
  GeometryWatcher(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed_(std::move(changed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) changed_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> changed_;
};

// Where a picture of `picture` size is drawn in `area`, keeping its shape.
QRect fitted(const QSize& picture, const QRect& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  const QSize size = picture.scaled(area.size(), Qt::KeepAspectRatio);
  return QRect(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

}  // namespace

IM_EffectPlayer::IM_EffectPlayer(QObject* parent) : IM_Player(parent) {
  d->effects = true;
  d->filterTimer = new QTimer(this);
  d->filterTimer->setSingleShot(true);
  d->filterTimer->setInterval(kTurnGatherMs);
  connect(d->filterTimer, &QTimer::timeout, this, [this] { d->updateFilter(); });
  d->aspectTimer = new QTimer(this);
  d->aspectTimer->setSingleShot(true);
  d->aspectTimer->setInterval(kAspectSettleMs);
  connect(d->aspectTimer, &QTimer::timeout, this, [this] {
    QWidget* view = playerView();
    if (!view || view->width() < 2 || view->height() < 2) return;
    const double aspect = double(view->width()) / double(view->height());
    const double old = d->vr.viewAspect();
    const int width = int(view->width() * view->devicePixelRatioF());
    if (std::abs(aspect - old) < old * 0.02 && std::abs(width - d->vr.viewWidth()) < 32) return;
    d->vr.setViewAspect(aspect);
    d->vr.setViewWidth(width);
    d->updateFilter();
  });
}

IM_EffectPlayer::~IM_EffectPlayer() {
  if (coverView_) coverView_->setPlayer(nullptr);
  delete sourceView_.data();
}

void IM_EffectPlayer::initWithEffectPlayerRect(const QRect& rect, QWidget* view, bool forPlay) {
  createPlayerRect(rect, view);
  if (QWidget* v = playerView(); v && v->width() > 1 && v->height() > 1) {
    d->vr.setViewAspect(double(v->width()) / double(v->height()));
    d->vr.setViewWidth(int(v->width() * v->devicePixelRatioF()));
  }
  // Playing whole items: the time line is the item's own.
  if (forPlay) setTrimsPlayMode(false);
}

QWidget* IM_EffectPlayer::effectPlayerView() const { return playerView(); }

void IM_EffectPlayer::initWithEffectPlayerRect(const QRect& effectRect, QWidget* effectView,
                                               const QRect& sourceRect, QWidget* sourceView) {
  initWithEffectPlayerRect(effectRect, effectView, false);
  setTrimsPlayMode(true);
  if (!sourceView) return;
  if (!sourceView_) {
    sourceView_ = new SourcePictureView(sourceView, [this]() -> SpoolSwRenderer* {
      return d->session ? d->session->renderer() : nullptr;
    });
  }
  sourceView_->setParent(sourceView);
  sourceView_->setGeometry(sourceRect.isValid() ? sourceRect : sourceView->rect());
  sourceView_->show();
}

QWidget* IM_EffectPlayer::sourcePlayerView() const { return sourceView_.data(); }

void IM_EffectPlayer::setEffectPlayerCoverView(IM_PlayerCoverView* view) {
  if (coverView_ == view) return;
  if (coverView_) coverView_->setPlayer(nullptr);
  coverView_ = view;
  if (!view) return;
  view->setPlayer(this);
  if (!coverWatcher_) coverWatcher_ = new GeometryWatcher(this, [this] { placeCoverView(); });
  if (QWidget* picture = playerView()) picture->installEventFilter(coverWatcher_);
  mediaItemChanged();
}

IM_PlayerCoverView* IM_EffectPlayer::effectPlayerCoverView() const { return coverView_.data(); }

void IM_EffectPlayer::placeCoverView() {
  if (!coverView_) return;
  QWidget* picture = playerView();
  if (picture && coverView_->parentWidget() == picture->parentWidget())
    coverView_->setGeometry(picture->geometry());
  // Shown only while there is no picture: it draws over the picture view.
  const bool noPicture = d->item && (!d->item->hasVideo() || !d->decodeVideo);
  coverView_->setVisible(noPicture);
  if (noPicture) coverView_->raise();
}

void IM_EffectPlayer::mediaItemChanged() {
  if (sourceView_) static_cast<SourcePictureView*>(sourceView_.data())->watch();
  if (!coverView_) return;
  coverView_->setMediaItem(d->item);
  placeCoverView();
}

QRect IM_EffectPlayer::getImageDisplayRegion(int which) const {
  QWidget* view = which == 1 ? sourceView_.data() : playerView();
  if (!view || !d->item || !d->item->hasVideo() || !d->decodeVideo) return {};
  return fitted(QSize(d->item->width(), d->item->height()), view->rect());
}

void IM_EffectPlayer::setEffectDelegate(QObject* delegate) { effectDelegate_ = delegate; }
QObject* IM_EffectPlayer::effectDelegate() const { return effectDelegate_.data(); }

void IM_EffectPlayer::setBDisplay3DEffect(bool on) { display3DEffect_ = on; }
bool IM_EffectPlayer::bDisplay3DEffect() const { return display3DEffect_; }

void IM_EffectPlayer::setVRShowMode(int mode) {
  d->vr.setShowMode(mode);
  d->filterTimer->start(kTurnGatherMs);
}

int IM_EffectPlayer::vrShowMode() const { return d->vr.showMode(); }

void IM_EffectPlayer::setVRProjectMode(int mode) {
  d->vr.setProjectMode(mode);
  d->filterTimer->start(kTurnGatherMs);
}

int IM_EffectPlayer::vrProjectMode() const { return d->vr.projectMode(); }

void IM_EffectPlayer::setVRRotateAngle4xDegree(double xDegree, double yDegree, double zDegree) {
  d->vr.rotate(xDegree, yDegree, zDegree);
  if (!d->filterTimer->isActive()) d->filterTimer->start(kTurnGatherMs);
}

double IM_EffectPlayer::getVRShowScale() const { return d->vr.scale(); }

void IM_EffectPlayer::setVRShowScale(double scale) {
  d->vr.setScale(scale);
  if (!d->filterTimer->isActive()) d->filterTimer->start(kTurnGatherMs);
}
