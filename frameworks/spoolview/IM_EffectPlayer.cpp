#include "IM_EffectPlayer.h"

#include "IM_PlayerPrivate.h"

#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

// Turns that come faster than this are gathered into one update of the
// picture (a mouse drag reports far more often than pictures come).
constexpr int kTurnGatherMs = 15;
// A resize of the view rebuilds the flat view's shape once it settles.
constexpr int kAspectSettleMs = 200;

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

IM_EffectPlayer::~IM_EffectPlayer() = default;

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
