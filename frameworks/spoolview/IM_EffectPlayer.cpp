#include "IM_EffectPlayer.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "IM_PlayerCoverView.h"
#include "IM_PlayerPrivate.h"
#include "SpoolSwRenderer.h"
#include "VuvavadorFunctions.h"

namespace {

// Turns that come faster than this are gathered into one update of the
// picture (a mouse drag reports far more often than pictures come).
constexpr int kTurnGatherMs = 15;
// A resize of the view rebuilds the flat view's shape once it settles.
constexpr int kAspectSettleMs = 200;
// Edits that come faster than this (a slider drag) are gathered into one
// new picture of the output pane.
constexpr int kEditGatherMs = 15;

// Where a watermark goes while its record has no place yet: near the top
// left corner, a quarter of the picture wide.
constexpr float kDefaultMarkLeft = 0.05f;
constexpr float kDefaultMarkTop = 0.05f;
constexpr float kDefaultMarkWidth = 0.25f;
constexpr float kDefaultMarkHeight = 0.15f;

bool emptyFRect(const tagFRECT& r) { return !(r.right - r.left > 0) || !(r.bottom - r.top > 0); }

RGBCOLOR rgbColor(const QColor& color) {
  const QColor c = color.toRgb();
  return RGBCOLOR{c.red(), c.green(), c.blue(), c.alpha()};
}

// Style bits of the records: 1 italic, 2 bold.
int fontStyleBits(const QFont& font) { return (font.italic() ? 1 : 0) | (font.bold() ? 2 : 0); }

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

struct IM_EffectPlayer::Edit {
  int cropViewMode = 0;
  int watermarkViewMode = 0;
  QTimer* timer = nullptr;  // gathers record changes into one redraw
  IM_EffectPlayerLoadDelegate* loadDelegate = nullptr;
};

IM_EffectPlayer::IM_EffectPlayer(QObject* parent) : IM_Player(parent), edit_(new Edit) {
  edit_->timer = new QTimer(this);
  edit_->timer->setSingleShot(true);
  edit_->timer->setInterval(kEditGatherMs);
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

// ---------------------------------------------------------------------------
// Editing

void IM_EffectPlayer::editChanged() {
  if (!edit_->timer->isActive()) edit_->timer->start();
}

void IM_EffectPlayer::setCropRectViewMode(int mode) {
  edit_->cropViewMode = mode;
  editChanged();
}

int IM_EffectPlayer::cropRectViewMode() const { return edit_->cropViewMode; }

void IM_EffectPlayer::setCropRect(int left, int top, int right, int bottom) {
  if (!d->item) return;
  const int w = d->item->width();
  const int h = d->item->height();
  if (w > 0 && h > 0) {
    left = std::clamp(left, 0, w);
    right = std::clamp(right, 0, w);
    top = std::clamp(top, 0, h);
    bottom = std::clamp(bottom, 0, h);
  }
  if (right <= left || bottom <= top || left < 0 || top < 0) return;
  *d->item->cropRect() = tagRECT{left, top, right, bottom};
  editChanged();
}

void IM_EffectPlayer::rotateLeft() {
  if (!d->item) return;
  tagRotationData* r = d->item->rotation();
  r->uRotateAngle = (r->uRotateAngle % 360 + 90) % 360;
  r->bChanged = 1;
  editChanged();
}

void IM_EffectPlayer::rotateRight() {
  if (!d->item) return;
  tagRotationData* r = d->item->rotation();
  r->uRotateAngle = (r->uRotateAngle % 360 + 270) % 360;
  r->bChanged = 1;
  editChanged();
}

void IM_EffectPlayer::flipHorizontal() {
  if (!d->item) return;
  tagRotationData* r = d->item->rotation();
  r->nFlip ^= 1;
  r->bChanged = 1;
  editChanged();
}

void IM_EffectPlayer::flipVertical() {
  if (!d->item) return;
  tagRotationData* r = d->item->rotation();
  r->nFlip ^= 2;
  r->bChanged = 1;
  editChanged();
}

void IM_EffectPlayer::resetRotation() {
  if (!d->item) return;
  *d->item->rotation() = tagRotationData{};
  editChanged();
}

void IM_EffectPlayer::setDisplayResizeMethod(int mode) {
  if (!d->item) return;
  d->item->setImageResizeModel(std::clamp(mode, 0, 5));
  editChanged();
}

void IM_EffectPlayer::setBrightness(int value) {
  if (!d->item) return;
  d->item->effect()->nBrightness = std::clamp(value, -100, 100);
  editChanged();
}

void IM_EffectPlayer::setContrast(int value) {
  if (!d->item) return;
  d->item->effect()->nContrast = std::clamp(value, -100, 100);
  editChanged();
}

void IM_EffectPlayer::setSaturation(int value) {
  if (!d->item) return;
  d->item->effect()->nSaturation = std::clamp(value, -100, 100);
  editChanged();
}

void IM_EffectPlayer::setDeintelaceStyle(int style) {
  if (!d->item) return;
  d->item->effect()->nDeinterlaceStyle = std::clamp(style, 0, 4);
  editChanged();
}

void IM_EffectPlayer::setVideoEnchance(bool on) {
  if (!d->item) return;
  d->item->effect()->bEnhance = on ? 1 : 0;
  editChanged();
}

void IM_EffectPlayer::setVideoEffectGUID(const QString& guid) {
  if (!d->item) return;
  StringToWChar(guid, d->item->effect()->szEffectGUID);
  editChanged();
}

void IM_EffectPlayer::setWatermarkType(int type) {
  if (!d->item) return;
  tagWatermarkEffect* w = d->item->watermarkEffect();
  w->bEnable = (type == 1 || type == 2) ? 1 : 0;
  w->bUseImage = type == 1 ? 1 : 0;
  // A watermark turned on gets a place the conversion and the frame share.
  if (w->bEnable) {
    tagFRECT& r = w->bUseImage ? w->rcImage : w->rcText;
    if (emptyFRect(r)) {
      const tagRECT real = rcWatermarkRealRect();
      const QSize out = outputPictureSize();
      if (!out.isEmpty())
        r = tagFRECT{float(real.left) / out.width(), float(real.top) / out.height(),
                     float(real.right) / out.width(), float(real.bottom) / out.height()};
    }
  }
  editChanged();
}

void IM_EffectPlayer::setWatermarkOpacity(int percent) {
  if (!d->item) return;
  d->item->watermarkEffect()->nOpacity = std::clamp(percent, 0, 100);
  editChanged();
}

bool IM_EffectPlayer::setWatermarkImagePath(const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!d->item) return fail(QStringLiteral("There is no video to put the watermark on."));
  const QFileInfo file(path);
  if (path.isEmpty() || !file.exists())
    return fail(QStringLiteral("The watermark image \"%1\" does not exist.").arg(path));
  if (!file.isFile() || !file.isReadable())
    return fail(QStringLiteral("The watermark image \"%1\" cannot be read.").arg(path));
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (!reader.canRead() || size.isEmpty() || reader.read().isNull())
    return fail(QStringLiteral("\"%1\" is not a picture that can be read (damaged or of an unknown "
                               "kind). Choose a BMP, JPEG, PNG, GIF, ICO or TIFF picture.")
                    .arg(file.fileName()));
  StringToWChar(file.absoluteFilePath(), d->item->watermarkEffect()->szImagePath);
  if (error) error->clear();
  editChanged();
  return true;
}

void IM_EffectPlayer::setTextContent(const QString& text) {
  if (!d->item) return;
  StringToWChar(text, d->item->watermarkEffect()->textItem.szText);
  editChanged();
}

void IM_EffectPlayer::setTextFont(const QFont& font) {
  if (!d->item) return;
  TEXTITEM& t = d->item->watermarkEffect()->textItem;
  StringToWChar(font.family(), t.szFontName);
  t.nFontStyle = fontStyleBits(font);
  editChanged();
}

void IM_EffectPlayer::setTextFontSize(int points) {
  if (!d->item || points <= 0) return;
  d->item->watermarkEffect()->textItem.uFontSize = unsigned(std::min(points, 1000));
  editChanged();
}

void IM_EffectPlayer::setTextFontColor(const QColor& color) {
  if (!d->item || !color.isValid()) return;
  d->item->watermarkEffect()->textItem.textColor = rgbColor(color);
  editChanged();
}

void IM_EffectPlayer::setWatermarkRect(int left, int top, int right, int bottom) {
  if (!d->item) return;
  const QSize out = outputPictureSize();
  if (out.isEmpty()) return;
  left = std::clamp(left, 0, out.width());
  right = std::clamp(right, 0, out.width());
  top = std::clamp(top, 0, out.height());
  bottom = std::clamp(bottom, 0, out.height());
  if (right <= left || bottom <= top) return;
  const tagFRECT r{float(left) / out.width(), float(top) / out.height(), float(right) / out.width(),
                   float(bottom) / out.height()};
  tagWatermarkEffect* w = d->item->watermarkEffect();
  // The rectangle of the kind on show; with none on show, both.
  if (!w->bEnable || w->bUseImage) w->rcImage = r;
  if (!w->bEnable || !w->bUseImage) w->rcText = r;
  d->item->mediaInfo()->nOutputWidth = out.width();
  d->item->mediaInfo()->nOutputHeight = out.height();
  editChanged();
}

tagRECT IM_EffectPlayer::rcWatermarkRealRect() const {
  const QSize out = outputPictureSize();
  if (!d->item || out.isEmpty()) return tagRECT{0, 0, 0, 0};
  const tagWatermarkEffect* w = d->item->watermarkEffect();
  tagFRECT r = w->bUseImage ? w->rcImage : w->rcText;
  if (emptyFRect(r)) {
    float height = kDefaultMarkHeight;
    // An image keeps its own shape at its default size.
    if (w->bUseImage) {
      const QSize image =
          QImageReader(WCharToString(w->szImagePath, std::size(w->szImagePath))).size();
      if (!image.isEmpty())
        height = std::min(0.9f, kDefaultMarkWidth * out.width() * image.height() /
                                    (float(image.width()) * out.height()));
    }
    r = tagFRECT{kDefaultMarkLeft, kDefaultMarkTop, kDefaultMarkLeft + kDefaultMarkWidth,
                 kDefaultMarkTop + height};
  }
  auto px = [](float f, int size) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * size)); };
  return tagRECT{px(r.left, out.width()), px(r.top, out.height()), px(r.right, out.width()),
                 px(r.bottom, out.height())};
}

void IM_EffectPlayer::setWatermarkRectViewMode(int mode) {
  edit_->watermarkViewMode = mode;
  if (QWidget* view = playerView()) view->update();
}

int IM_EffectPlayer::watermarkRectViewMode() const { return edit_->watermarkViewMode; }

void IM_EffectPlayer::changeSubtitleStream(int index) {
  if (!d->item) return;
  d->item->setIndexOfSelectedSubtitle(index < 0 ? -1 : index);
  editChanged();
}

void IM_EffectPlayer::setExternalSubtitleFont(const QFont& font) {
  if (!d->item) return;
  tagExternalSubtitle* s = d->item->externalSubtitle();
  StringToWChar(font.family(), s->szFontName);
  s->nFontStyle = fontStyleBits(font);
  editChanged();
}

void IM_EffectPlayer::setExternalSubtitleFontSize(int points) {
  if (!d->item || points <= 0) return;
  d->item->externalSubtitle()->nFontSize = std::min(points, 1000);
  editChanged();
}

void IM_EffectPlayer::setExternalSubtitleFontColor(const QColor& color) {
  if (!d->item || !color.isValid()) return;
  d->item->externalSubtitle()->color = rgbColor(color);
  editChanged();
}

void IM_EffectPlayer::setExternalSubtitleTrans(int transparency) {
  if (!d->item) return;
  d->item->externalSubtitle()->nTransparency = std::clamp(transparency, 0, 100);
  editChanged();
}

void IM_EffectPlayer::setExternalSubtitleVerticalPositionPercent(float fraction) {
  if (!d->item || !std::isfinite(fraction)) return;
  tagExternalSubtitle* s = d->item->externalSubtitle();
  s->fVerticalPosPercent = std::clamp(fraction, 0.0f, 1.0f);
  s->bUseCustomPos = 1;
  editChanged();
}

void IM_EffectPlayer::resetExternelSubtitleYPosition() {
  if (!d->item) return;
  // Back to the style's own place at the bottom.
  tagExternalSubtitle* s = d->item->externalSubtitle();
  s->fVerticalPosPercent = 1.0f;
  s->bUseCustomPos = 0;
  editChanged();
}

void IM_EffectPlayer::setEffectVolume(int percent) {
  if (!d->item) return;
  d->item->effect()->nVolume = std::clamp(percent, 0, 1000);
  editChanged();
}

QSize IM_EffectPlayer::outputPictureSize() const {
  if (!d->item || !d->item->hasVideo()) return {};
  int w = d->item->width(), h = d->item->height();
  if (w <= 0 || h <= 0) return {};
  const tagRECT c = *d->item->cropRect();
  if (c.right > c.left && c.bottom > c.top) {
    w = std::min(c.right, w) - std::max(c.left, 0);
    h = std::min(c.bottom, h) - std::max(c.top, 0);
  }
  if (d->item->rotation()->uRotateAngle % 180 == 90) std::swap(w, h);
  return w > 0 && h > 0 ? QSize(w, h) : QSize();
}

bool IM_EffectPlayer::changedAudioFile(const QString& path) {
  Q_UNUSED(path);
  return false;
}

void IM_EffectPlayer::clearAudioFile() {}

void IM_EffectPlayer::setLoadDelegate(IM_EffectPlayerLoadDelegate* delegate) {
  edit_->loadDelegate = delegate;
}

IM_EffectPlayerLoadDelegate* IM_EffectPlayer::loadDelegate() const { return edit_->loadDelegate; }

QImage IM_EffectPlayer::outputImage() const {
  if (!d->session) return {};
  SpoolSwRenderer* r = d->session->renderer();
  return r ? r->currentImage() : QImage();
}
