#include "IM_EffectPlayer.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "FFmpegCommand.h"
#include "IM_Logger.h"
#include "IM_PlayerCoverView.h"
#include "IM_PlayerPrivate.h"
#include "MediaProbe.h"
#include "SpoolRenderView.h"
#include "SpoolStillFrame.h"
#include "SpoolSwRenderer.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"
#include "WatermarkTextFont.h"

namespace {

// Turns that come faster than this are gathered into one update of the
// picture (a mouse drag reports far more often than pictures come).
constexpr int kTurnGatherMs = 15;
// A resize of the view rebuilds the flat view's shape once it settles.
constexpr int kAspectSettleMs = 200;
// Edits that come faster than this (a slider drag) are gathered into one
// new picture of the output pane.
constexpr int kEditGatherMs = 15;
// A resize of a pane draws the panes again once it settles.
constexpr int kPaneSettleMs = 100;

// Trims play mode hands the filters the times of the kept sections back to
// back; the conversion's graph (its subtitles) counts in the item's own
// times. `toReal` moves a frame to its time in the item, `toVirtual` back.
// False when the time line is whole, or its sections are not in the
// item's order (then the times are left as they are).
bool trimShifts(const TrimTimeLine& line, QString* toReal, QString* toVirtual) {
  const QList<TrimTimeLine::Part>& parts = line.parts();
  if (line.isWhole() || parts.isEmpty()) return false;
  for (int k = 1; k < parts.size(); ++k)
    if (parts[k].realStart < parts[k - 1].realEnd() - TrimTimeLine::kSeam) return false;
  auto num = [](double v) { return QString::number(v, 'f', 6); };
  QString byVirtual = num(parts.last().realStart - parts.last().virtualStart);
  QString byReal = byVirtual;
  for (int k = int(parts.size()) - 2; k >= 0; --k) {
    const QString shift = num(parts[k].realStart - parts[k].virtualStart);
    byVirtual = QStringLiteral("if(lt(T,%1),%2,%3)")
                    .arg(num(parts[k].virtualEnd() - TrimTimeLine::kSeam), shift, byVirtual);
    byReal = QStringLiteral("if(lt(T,%1),%2,%3)")
                 .arg(num(parts[k].realEnd() - TrimTimeLine::kSeam), shift, byReal);
  }
  *toReal = QStringLiteral(",setpts='(T+%1)/TB'").arg(byVirtual);
  *toVirtual = QStringLiteral(",setpts='(T-%1)/TB'").arg(byReal);
  return true;
}

// A rectangle of device pixels as logical pixels of a widget.
QRect logical(const QRect& r, qreal dpr) {
  if (dpr == 1.0) return r;
  return QRect(qRound(r.x() / dpr), qRound(r.y() / dpr), qRound(r.width() / dpr),
               qRound(r.height() / dpr));
}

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

// A font file at a pixel size (invalid when the file cannot be read); the
// files' bytes are read once. Main thread only.
QRawFont rawFont(const QString& path, int pixelSize) {
  static QHash<QString, QByteArray> files;
  if (path.isEmpty()) return {};
  auto it = files.find(path);
  if (it == files.end()) {
    QFile file(path);
    it = files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
  }
  if (it->isEmpty()) return {};
  return QRawFont(*it, pixelSize);
}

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

  // Shows `part` of pictures laid out as `layout` (empty: whole pictures).
  void setPart(const QRect& part, const QSize& layout) {
    if (part == part_ && layout == layout_) return;
    part_ = part;
    layout_ = layout;
    update();
  }
  QSize deviceSize() const {
    const qreal dpr = devicePixelRatioF();
    return QSize(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    SpoolSwRenderer* r = watched_.data();
    const bool painted = r && (part_.isEmpty() ? r->paint(&painter, rect())
                                               : r->paintPart(&painter, rect(), part_, layout_));
    if (!painted) painter.fillRect(rect(), Qt::black);
  }

 private:
  std::function<SpoolSwRenderer*()> renderer_;
  QPointer<SpoolSwRenderer> watched_;
  QRect part_;
  QSize layout_;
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

// Where a picture of `picture` size is drawn in `area`, keeping its shape,
// centred. The scaled side is rounded, not cut down: a picture whose shape
// is the area's within a pixel fills it (no one-pixel bar on one side), and
// the bars are shared between both sides.
QRect fitted(const QSize& picture, const QRect& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  const double scale =
      std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
  const int w = std::clamp(int(std::lround(picture.width() * scale)), 1, area.width());
  const int h = std::clamp(int(std::lround(picture.height() * scale)), 1, area.height());
  return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

}  // namespace

struct IM_EffectPlayer::Edit {
  int cropViewMode = 0;
  int watermarkViewMode = 0;
  QTimer* timer = nullptr;        // gathers record changes into one redraw
  QTimer* settleTimer = nullptr;  // rebuilds the panes once a resize settles
  QPointer<QObject> paneWatcher;

  // The two panes' picture: the source scaled into the source pane's size
  // and the output into the output pane's, side by side (device pixels).
  QSize layout;            // the whole picture
  QRect sourcePart;        // the source pane's part of it
  QRect outputPart;        // the output pane's part (its left at the source part's right)
  QRect sourceImage;       // where the source picture lies in its part
  QRect outputImage;       // where the output picture lies in its part
  QSize outputSize;        // of the output picture the conversion writes
  QString graph;           // the conversion's preview graph the output pane shows
  QStringList graphFiles;  // files that graph reads
  std::unique_ptr<QTemporaryDir> folder;
  QString audioFilter;  // the "af" value the core has

  // Replacement sound.
  IM_EffectPlayerLoadDelegate* loadDelegate = nullptr;
  QPointer<SpoolMpvSession> hooked;  // the core whose replies are watched
  quint64 loadId = 0;                // the load in progress (its command); 0 none
  bool loadStarted = false;          // a load is in progress (its command may wait for the file)
  QString loadPath;
  QString audioPath;          // the replacement heard (added again to every new load)
  QSet<quint64> silentLoads;  // loads whose outcome is of no interest any more
  IM_MediaItem* itemSeen = nullptr;

  // The paused picture, decoded once and filtered again for each change.
  SpoolStillFrame* still = nullptr;
  double stillAt = -1;    // where the shown still picture is from; -1 none
  bool stillDue = false;  // a change waits for the held picture
};

IM_EffectPlayer::IM_EffectPlayer(QObject* parent) : IM_Player(parent), edit_(new Edit) {
  edit_->timer = new QTimer(this);
  edit_->timer->setSingleShot(true);
  edit_->timer->setInterval(kEditGatherMs);
  connect(edit_->timer, &QTimer::timeout, this, [this] { rebuildPanes(); });
  edit_->settleTimer = new QTimer(this);
  edit_->settleTimer->setSingleShot(true);
  edit_->settleTimer->setInterval(kPaneSettleMs);
  connect(edit_->settleTimer, &QTimer::timeout, this, [this] { rebuildPanes(); });
  d->fileLoadedHook = [this] { onFileLoaded(); };
  d->pausedHook = [this] { requestStill(); };
  edit_->still = new SpoolStillFrame(this);
  connect(edit_->still, &SpoolStillFrame::ready, this, [this] {
    if (edit_->stillDue) showStill();
  });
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
  endLoad(QStringLiteral("The player was closed before the new sound was loaded."));
  edit_->loadDelegate = nullptr;
  d->fileLoadedHook = nullptr;
  d->pausedHook = nullptr;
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
  // Both panes are drawn as one picture: its layout follows their sizes.
  if (!edit_->paneWatcher)
    edit_->paneWatcher = new GeometryWatcher(this, [this] { edit_->settleTimer->start(); });
  sourceView_->installEventFilter(edit_->paneWatcher);
  if (QWidget* v = playerView()) {
    v->installEventFilter(edit_->paneWatcher);
    if (auto* view = qobject_cast<SpoolRenderView*>(v))
      view->setOverlay([this](QPainter* painter) { paintWatermarkFrame(painter); });
  }
  if (SpoolSwRenderer* r = d->session ? d->session->renderer() : nullptr)
    connect(
        r, &SpoolSwRenderer::frameReady, this, [this] { onFrameReady(); }, Qt::QueuedConnection);
  rebuildPanes();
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
  if (edit_->itemSeen != d->item.get()) {
    edit_->itemSeen = d->item.get();
    endLoad(QStringLiteral("Another video was chosen before the new sound was loaded."));
    edit_->audioPath.clear();
    edit_->still->clear();
    edit_->stillAt = -1;
    edit_->stillDue = false;
    if (auto* pane = qobject_cast<SpoolRenderView*>(playerView())) pane->setStill({});
  }
  if (sourceView_) {
    static_cast<SourcePictureView*>(sourceView_.data())->watch();
    rebuildPanes();
    // The two panes show the item's picture at once, paused where playback
    // will start; playing stays the caller's to start.
    if (d->item && d->item->hasVideo() && d->decodeVideo) restOnPicture();
  }
  if (!coverView_) return;
  coverView_->setMediaItem(d->item);
  placeCoverView();
}

QRect IM_EffectPlayer::getImageDisplayRegion(int which) const {
  QWidget* view = which == 1 ? sourceView_.data() : playerView();
  if (!view || !d->item || !d->item->hasVideo() || !d->decodeVideo) return {};
  if (sourceView_) {
    // The two panes: where the pictures are drawn in their parts.
    const QRect r = which == 1 ? edit_->sourceImage : edit_->outputImage;
    if (!r.isEmpty()) return logical(r, view->devicePixelRatioF());
    if (which == 0) {
      const QSize out = outputPictureSize();
      if (!out.isEmpty()) return fitted(out, view->rect());
    }
  }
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
    if (!w->bUseImage) fitTextWatermarkRect();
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
  fitTextWatermarkRect();
  editChanged();
}

void IM_EffectPlayer::setTextFont(const QFont& font) {
  if (!d->item) return;
  TEXTITEM& t = d->item->watermarkEffect()->textItem;
  StringToWChar(font.family(), t.szFontName);
  t.nFontStyle = fontStyleBits(font);
  fitTextWatermarkRect();
  editChanged();
}

void IM_EffectPlayer::setTextFontSize(int points) {
  if (!d->item || points <= 0) return;
  d->item->watermarkEffect()->textItem.uFontSize = unsigned(std::min(points, 1000));
  // The size chosen is the size in the picture on show.
  const QSize out = outputPictureSize();
  if (!out.isEmpty()) {
    d->item->mediaInfo()->nOutputWidth = out.width();
    d->item->mediaInfo()->nOutputHeight = out.height();
  }
  fitTextWatermarkRect();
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
  tagWatermarkEffect* w = d->item->watermarkEffect();
  const QRect frame(QPoint(left, top), QPoint(right - 1, bottom - 1));
  // A text watermark takes the frame as it is and the largest size at which
  // its text fits in it.
  if (w->bEnable && !w->bUseImage && !d->item->watermarkText().isEmpty()) {
    storeTextWatermark(frame, textWatermarkSizeFitting(QSizeF(frame.size())), out);
    editChanged();
    return;
  }
  const tagFRECT r{float(left) / out.width(), float(top) / out.height(), float(right) / out.width(),
                   float(bottom) / out.height()};
  // The rectangle of the kind on show; with none on show, both.
  if (!w->bEnable || w->bUseImage) w->rcImage = r;
  if (!w->bEnable || !w->bUseImage) w->rcText = r;
  d->item->mediaInfo()->nOutputWidth = out.width();
  d->item->mediaInfo()->nOutputHeight = out.height();
  editChanged();
}

tagRECT IM_EffectPlayer::rcWatermarkRealRect() const {
  return watermarkRectIn(outputPictureSize());
}

tagRECT IM_EffectPlayer::watermarkRectIn(const QSize& out) const {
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

QSizeF IM_EffectPlayer::textWatermarkExtent(int pixelSize) const {
  if (!d->item) return {};
  const QString text = d->item->watermarkText();
  if (text.isEmpty()) return {};
  const TEXTITEM& t = d->item->watermarkEffect()->textItem;
  const int size = std::clamp(pixelSize, 1, 1000);
  const QStringList lines = text.split(QLatin1Char('\n'));
  double width = 0, height = 0;
  // The font file the conversion draws with, measured as its renderer lays
  // the letters out: each advance and each kerning step in whole pixels.
  const WatermarkFontFile file =
      WatermarkTextFontFile(d->item->watermarkTextFontName(), t.nFontStyle);
  const QRawFont raw = rawFont(file.path, size);
  if (raw.isValid()) {
    for (const QString& line : lines) {
      const QList<quint32> glyphs = raw.glyphIndexesForString(line);
      const QList<QPointF> plain = raw.advancesForGlyphIndexes(glyphs);
      const QList<QPointF> kerned =
          raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
      double x = 0;
      for (qsizetype i = 0; i < plain.size(); ++i) {
        x += std::round(plain.at(i).x());
        if (i < kerned.size()) x += std::round(kerned.at(i).x() - plain.at(i).x());
      }
      width = std::max(width, x);
    }
    height = (std::ceil(raw.ascent()) + std::ceil(raw.descent())) * lines.size();
  } else {
    // No file found: the desktop's font of the family, as near as it gets.
    QFont font(d->item->watermarkTextFontName().trimmed().isEmpty()
                   ? QStringLiteral("Sans")
                   : d->item->watermarkTextFontName().trimmed());
    font.setPixelSize(size);
    font.setBold(t.nFontStyle & 2);
    font.setItalic(t.nFontStyle & 1);
    const QFontMetricsF metrics(font);
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    height = metrics.height() * lines.size();
  }
  const double border =
      (t.bOutline && t.nOutlineWidth > 0) ? 2.0 * std::min(t.nOutlineWidth, 50) : 0;
  // The margin to the frame's edges on every side (as the conversion
  // places the text).
  const double margin = 2.0 * WatermarkTextMargin(size);
  return QSizeF(width + border + margin, height + border + margin);
}

int IM_EffectPlayer::textWatermarkSizeFitting(const QSizeF& room) const {
  const auto fits = [&](int size) {
    const QSizeF extent = textWatermarkExtent(size);
    return !extent.isEmpty() && std::ceil(extent.width()) <= room.width() &&
           std::ceil(extent.height()) <= room.height();
  };
  // The extent grows with the size (in whole pixels, not strictly).
  int low = 1, high = 1000;
  if (!fits(low)) return 1;
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    if (fits(mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

void IM_EffectPlayer::storeTextWatermark(const QRect& frame, int pixelSize, const QSize& out) {
  tagWatermarkEffect* w = d->item->watermarkEffect();
  w->rcText = tagFRECT{float(double(frame.left()) / out.width()),
                       float(double(frame.top()) / out.height()),
                       float(double(frame.right() + 1) / out.width()),
                       float(double(frame.bottom() + 1) / out.height())};
  w->textItem.uFontSize = unsigned(std::clamp(pixelSize, 1, 1000));
  // The size is in pixels of this picture.
  d->item->mediaInfo()->nOutputWidth = out.width();
  d->item->mediaInfo()->nOutputHeight = out.height();
}

void IM_EffectPlayer::fitTextWatermarkRect() {
  if (!d->item) return;
  tagWatermarkEffect* w = d->item->watermarkEffect();
  if (!w->bEnable || w->bUseImage) return;
  const QSize out = outputPictureSize();
  if (out.isEmpty()) return;
  int size = WatermarkTextPixelSize(*d->item, out.height());
  QSizeF extent = textWatermarkExtent(size);
  if (extent.isEmpty()) return;
  // Never larger than the picture.
  if (std::ceil(extent.width()) > out.width() || std::ceil(extent.height()) > out.height()) {
    size = textWatermarkSizeFitting(QSizeF(out));
    extent = textWatermarkExtent(size);
  }
  const int width = std::min(int(std::ceil(extent.width())), out.width());
  const int height = std::min(int(std::ceil(extent.height())), out.height());
  // The place the conversion draws from stays: the top, and the left, the
  // centre or the right as the text is aligned; the frame stays inside the
  // picture.
  const tagRECT now = watermarkRectIn(out);
  double left = now.left;
  if (w->textItem.nAlignment == 1)
    left = (now.left + now.right) / 2.0 - width / 2.0;
  else if (w->textItem.nAlignment == 2)
    left = now.right - width;
  const int x = std::clamp(int(std::lround(left)), 0, out.width() - width);
  const int y = std::clamp(int(now.top), 0, out.height() - height);
  storeTextWatermark(QRect(x, y, width, height), size, out);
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
  applyAudioFilter();
}

QSize IM_EffectPlayer::outputPictureSize() const {
  if (!d->item || !d->item->hasVideo()) return {};
  // The size of the picture the conversion makes (it follows the crop, the
  // turns, the aspect mode and the encode record's size).
  const PreviewFilterGraph graph = BuildPreviewFilterGraph(*d->item, QString());
  for (const QString& file : graph.temporaryFiles) QFile::remove(file);
  if (graph.outputSize.isValid() && !graph.outputSize.isEmpty()) return graph.outputSize;
  // No output format chosen yet: the cropped, turned picture.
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

// ---------------------------------------------------------------------------
// The two panes

void IM_EffectPlayer::rebuildPanes() {
  edit_->timer->stop();
  edit_->settleTimer->stop();
  applyAudioFilter();
  auto* sourcePane = static_cast<SourcePictureView*>(sourceView_.data());
  auto* outputPane = qobject_cast<SpoolRenderView*>(playerView());
  if (!sourcePane || !outputPane) return;  // one pane: the picture as it is
  const QStringList oldFiles = edit_->graphFiles;
  edit_->graphFiles.clear();
  const bool picture = d->item && d->item->hasVideo() && d->decodeVideo && d->session;
  QString filter;
  if (picture) {
    if (!edit_->folder) edit_->folder = std::make_unique<QTemporaryDir>();
    const PreviewFilterGraph preview = BuildPreviewFilterGraph(
        *d->item, edit_->folder->isValid() ? edit_->folder->path() : QString());
    edit_->graphFiles = preview.temporaryFiles;
    QString inner = preview.graph;
    if (!preview.error.isEmpty()) {
      IM_Logger::share().error("IM_EffectPlayer: no preview of the edits: %s",
                               qPrintable(preview.error));
      inner.clear();
    }
    // The core hands the filters the picture as stored; the conversion's
    // graph (like ffmpeg) takes it upright: it is turned first.
    const int turn = displayRotation();
    QSize source(d->item->width(), d->item->height());
    if (turn % 180 == 90) source.transpose();
    edit_->outputSize = preview.outputSize.isEmpty() ? source : preview.outputSize;
    edit_->graph = inner;
    if (inner.isEmpty()) inner = QStringLiteral("[vin]null[vout]");
    inner.replace(QLatin1String("[vin]"), QLatin1String("[eo]"));
    inner.replace(QLatin1String("[vout]"), QLatin1String("[eg]"));

    const QSize sp = sourcePane->deviceSize();
    const QSize op = outputPane->deviceSize();
    const int height = std::max(sp.height(), op.height());
    edit_->sourcePart = QRect(0, 0, sp.width(), sp.height());
    edit_->outputPart = QRect(sp.width(), 0, op.width(), op.height());
    edit_->layout = QSize(sp.width() + op.width(), height);
    edit_->sourceImage = fitted(source, QRect(QPoint(0, 0), sp));
    edit_->outputImage = fitted(edit_->outputSize, QRect(QPoint(0, 0), op));
    // One decoded picture, split: as it is into the source pane's part, and
    // through the conversion's graph into the output pane's part. Both are
    // made in the renderer's own pixel format (the core then only copies).
    // Each scaler works on one thread: a pane's picture is small, and
    // libswscale's slices on every core of the machine cost more in waking
    // and waiting than they save (a fifth of the preview's processor time
    // on 8 cores, measured); one thread scales even a 4K picture into a
    // pane in 3 ms.
    auto place = [height](const QRect& image, int paneWidth) {
      return QStringLiteral(
                 "scale=w=%1:h=%2:flags=bilinear:threads=1,format=bgr0,pad=w=%3:h=%4:x=%5:y=%6:"
                 "color=black,setsar=1")
          .arg(image.width())
          .arg(image.height())
          .arg(paneWidth)
          .arg(height)
          .arg(image.x())
          .arg(image.y());
    };
    // Frames reach the graph with the picture's own pixel shape stated
    // once: a shape that differs from the link's makes every scaler set
    // itself up again for each frame (slow to show, costly to play).
    QString toReal, toVirtual;
    if (!edit_->graph.isEmpty()) trimShifts(d->timeLine, &toReal, &toVirtual);
    const QString graph =
        QStringLiteral("[vin]%1setsar=sar=%2%3,split=2[es][eo];[es]")
            .arg(uprightFilter().isEmpty() ? QString() : uprightFilter() + QLatin1Char(','),
                 pixelAspect(), toReal) +
        place(edit_->sourceImage, sp.width()) + QStringLiteral("[ep];") + inner +
        QStringLiteral(";[eg]") + place(edit_->outputImage, op.width()) +
        QStringLiteral("[fp];[ep][fp]hstack=inputs=2%1[vout]").arg(toVirtual);
    filter = QStringLiteral("@edit:") + PreviewGraphMpvFilter(graph);
  } else {
    edit_->layout = QSize();
    edit_->sourcePart = edit_->outputPart = edit_->sourceImage = edit_->outputImage = QRect();
    edit_->graph.clear();
  }
  if (picture) {
    if (SpoolSwRenderer* r = d->session->renderer()) r->setTargetSize(edit_->layout);
    sourcePane->setPart(edit_->sourcePart, edit_->layout);
    outputPane->setPart(edit_->outputPart, edit_->layout);
  } else {
    sourcePane->setPart({}, {});
    outputPane->setPart({}, {});
  }
  // Paused: the held picture through the new graph first, at once.
  if (stillWanted()) {
    edit_->stillDue = true;
    requestStill();
    showStill();
  } else {
    outputPane->setStill({});
    edit_->stillAt = -1;
  }
  if (filter != d->editFilter) {
    // The core turns pictures by their display rotation after the filters:
    // the side-by-side picture is already upright.
    // Subtitles are drawn by the conversion's graph into the output pane
    // only, not by the core over both panes.
    // The graph's pictures come in the renderer's format and size, so the
    // renderer only copies them: libswscale copies them row by row, while
    // libmpv's zimg path unpacks each picture into planes and packs it back
    // on worker threads (5% of the preview's processor time, measured).
    if (d->session && filter.isEmpty() != d->editFilter.isEmpty()) {
      d->session->setProperty(QStringLiteral("video-rotate"),
                              filter.isEmpty() ? QStringLiteral("0") : QStringLiteral("no"));
      d->session->setProperty(QStringLiteral("sub-visibility"), filter.isEmpty());
      d->session->setProperty(QStringLiteral("sws-allow-zimg"), filter.isEmpty());
    }
    // An empty value must still replace a two-pane graph in the core.
    d->editFilter = filter;
    if (d->session) d->applyFilterOption(true);
  }
  outputPane->update();
  for (const QString& file : oldFiles)
    if (!edit_->graphFiles.contains(file)) QFile::remove(file);
}

int IM_EffectPlayer::displayRotation() const {
  const int turn = ((d->item->videoInfo()->nRotation % 360) + 360) % 360;
  return turn % 90 == 0 ? turn : 0;
}

QString IM_EffectPlayer::uprightFilter() const {
  switch (displayRotation()) {
    case 90:
      return QStringLiteral("transpose=clock");
    case 180:
      return QStringLiteral("hflip,vflip");
    case 270:
      return QStringLiteral("transpose=cclock");
    default:
      return {};
  }
}

QString IM_EffectPlayer::pixelAspect() const {
  // From the display aspect ratio the source states, else square pixels.
  const tagVideoInfo* v = d->item->videoInfo();
  const int w = d->item->width(), h = d->item->height();
  if (v->nAspectNum > 0 && v->nAspectDen > 0 && w > 0 && h > 0) {
    const qint64 num = qint64(v->nAspectNum) * h, den = qint64(v->nAspectDen) * w;
    const qint64 g = std::gcd(num, den);
    if (g > 0 && num / g < 10000 && den / g < 10000)
      return QStringLiteral("%1/%2").arg(num / g).arg(den / g);
  }
  return QStringLiteral("1");
}

void IM_EffectPlayer::paintWatermarkFrame(QPainter* painter) {
  if (edit_->watermarkViewMode != 1 || !d->item || !d->item->enableWatermark()) return;
  const QRect image = getImageDisplayRegion(0);
  const QSize out = edit_->outputSize.isEmpty() ? outputPictureSize() : edit_->outputSize;
  if (image.isEmpty() || out.isEmpty()) return;
  const tagRECT r = watermarkRectIn(out);
  const double fx = double(image.width()) / out.width();
  const double fy = double(image.height()) / out.height();
  const QRectF frame(image.x() + r.left * fx, image.y() + r.top * fy, (r.right - r.left) * fx,
                     (r.bottom - r.top) * fy);
  painter->save();
  painter->setPen(QPen(QColor(255, 255, 255), 1));
  painter->drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
  painter->restore();
}

bool IM_EffectPlayer::stillWanted() const {
  // During an exact seek the picture it lands on is known already: the core
  // may take long to show it (at the very end of a clip the core can rest
  // seconds without reporting the seek done).
  const bool placeKnown =
      !d->seekUnderWay() || (d->seekTarget >= 0 && d->approxTarget < 0 && d->loadStart < 0);
  return sourceView_ && d->item && d->item->hasVideo() && d->decodeVideo && d->loaded &&
         (d->state == Private::State::Paused ||
          (d->state == Private::State::Stopped && d->restLoad)) &&
         placeKnown && !d->isDVD() && !edit_->layout.isEmpty();
}

void IM_EffectPlayer::requestStill() {
  if (!stillWanted()) return;
  edit_->still->request(d->item->mediaPath(), realProgressTime());
}

void IM_EffectPlayer::showStill() {
  auto* pane = qobject_cast<SpoolRenderView*>(playerView());
  if (!pane || !stillWanted()) return;
  const double at = realProgressTime();
  if (!edit_->still->holds(d->item->mediaPath(), at)) return;  // shown once it is decoded
  edit_->stillDue = false;
  QString error;
  const QImage image = edit_->still->filtered(edit_->graph, uprightFilter(), pixelAspect(),
                                              edit_->outputImage, edit_->outputPart.size(), &error);
  if (image.isNull()) {
    // The core's own picture follows with the new graph.
    IM_Logger::share().debug("IM_EffectPlayer: no still preview: %s", qPrintable(error));
    edit_->stillAt = -1;
    pane->setStill({});
    return;
  }
  edit_->stillAt = at;
  pane->setStill(image);
}

void IM_EffectPlayer::onFrameReady() {
  if (edit_->stillAt < 0) return;
  // Pictures flow again, or the player shows another place: the core's
  // pictures are shown again.
  if (stillWanted() && std::abs(realProgressTime() - edit_->stillAt) < 0.001) return;
  edit_->stillAt = -1;
  edit_->stillDue = false;
  if (auto* pane = qobject_cast<SpoolRenderView*>(playerView())) pane->setStill({});
  requestStill();
}

QImage IM_EffectPlayer::outputImage() const {
  if (!d->session || !d->item || !d->item->hasVideo()) return {};
  if (auto* pane = qobject_cast<SpoolRenderView*>(playerView()); pane && !pane->still().isNull())
    return pane->still();
  SpoolSwRenderer* r = d->session->renderer();
  if (!r) return {};
  if (!sourceView_ || edit_->layout.isEmpty()) return r->currentImage();
  return r->currentImage(edit_->outputPart, edit_->layout);
}

// ---------------------------------------------------------------------------
// Sound

void IM_EffectPlayer::applyAudioFilter() {
  if (!d->session) return;
  QString filter;
  // The volume the conversion's own filter gives the sound.
  if (sourceView_ && d->item && d->item->effect()->nVolume != 100)
    filter = QStringLiteral("@editvolume:lavfi=[volume=%1]")
                 .arg(QString::number(std::max(0, d->item->effect()->nVolume) / 100.0, 'f', 4));
  if (filter == edit_->audioFilter) return;
  if (d->session->setProperty(QStringLiteral("af"), filter))
    edit_->audioFilter = filter;
  else
    IM_Logger::share().error("IM_EffectPlayer: the sound filter %s was refused",
                             qPrintable(filter));
}

void IM_EffectPlayer::hookSession() {
  if (!d->session || edit_->hooked == d->session.get()) return;
  edit_->hooked = d->session.get();
  connect(d->session.get(), &SpoolMpvSession::commandReplied, this,
          [this](quint64 id, int error) { onAudioAdded(id, error); });
}

bool IM_EffectPlayer::changedAudioFile(const QString& path) {
  if (!d->item || path.isEmpty() || !d->ensureSession()) return false;
  hookSession();
  // A load still in progress is replaced: it ends with its report first.
  endLoad(QStringLiteral("Another sound file was chosen before this one was loaded."));
  edit_->loadStarted = true;
  edit_->loadPath = QFileInfo(path).absoluteFilePath();
  edit_->loadId = 0;
  // What cannot be heard is refused before the core is asked.
  QString error;
  if (!QFileInfo(path).isFile()) {
    error = QStringLiteral("The sound file \"%1\" does not exist.").arg(path);
  } else {
    const OVMediaFileInfoPtr info = ProbeMediaFile(path);
    bool audio = false;
    if (info && info->isValid())
      for (int i = 0; i < info->programInfos().count() && !audio; ++i)
        audio = info->programInfos().itemAtIndex(i)->audioStreamInfos().count() > 0;
    if (!audio)
      error = QStringLiteral("\"%1\" has no sound that can be played: choose an audio file.")
                  .arg(QFileInfo(path).fileName());
  }
  if (error.isEmpty() && d->loaded && d->fileReady) {
    addAudioTrack();  // the core reports the end of the load
    return true;
  }
  if (error.isEmpty()) edit_->audioPath = edit_->loadPath;  // added when the file loads
  // Reported like every load: after this call returns, on the main thread.
  const QString wanted = edit_->loadPath;
  QMetaObject::invokeMethod(
      this,
      [this, wanted, error] {
        if (edit_->loadStarted && edit_->loadId == 0 && edit_->loadPath == wanted) endLoad(error);
      },
      Qt::QueuedConnection);
  return true;
}

void IM_EffectPlayer::addAudioTrack() {
  removeAddedAudio();
  edit_->loadId = d->session->commandAsync(
      {QStringLiteral("audio-add"), edit_->loadPath, QStringLiteral("select")});
  if (edit_->loadId == 0) endLoad(QStringLiteral("The player refused the sound file."));
}

void IM_EffectPlayer::onFileLoaded() {
  hookSession();
  applyAudioFilter();
  if (!edit_->audioPath.isEmpty()) {
    // A new load of the item (a play, new trims): the replacement again.
    const quint64 id = d->session->commandAsync(
        {QStringLiteral("audio-add"), edit_->audioPath, QStringLiteral("select")});
    if (id) edit_->silentLoads.insert(id);
  }
}

void IM_EffectPlayer::onAudioAdded(quint64 id, int error) {
  if (edit_->silentLoads.remove(id)) {
    // A load whose report was given already: its track goes again unless
    // it is the one wanted.
    if (error >= 0 && edit_->audioPath.isEmpty() && !(edit_->loadStarted && edit_->loadId))
      removeAddedAudio();
    return;
  }
  if (id == 0 || id != edit_->loadId || !edit_->loadStarted) return;
  if (error < 0) {
    endLoad(QStringLiteral("\"%1\" has no sound that can be played: choose an audio file.")
                .arg(QFileInfo(edit_->loadPath).fileName()));
    return;
  }
  edit_->audioPath = edit_->loadPath;
  endLoad(QString());
}

void IM_EffectPlayer::endLoad(const QString& error) {
  if (!edit_->loadStarted) return;
  edit_->loadStarted = false;
  // A reply still to come is of no interest now.
  if (edit_->loadId && !error.isEmpty()) edit_->silentLoads.insert(edit_->loadId);
  edit_->loadId = 0;
  edit_->loadPath.clear();
  if (IM_EffectPlayerLoadDelegate* delegate = edit_->loadDelegate)
    delegate->playerDidLoadFile(this, error);
}

void IM_EffectPlayer::removeAddedAudio() {
  if (!d->session || !d->loaded) return;
  const QVariantList tracks = d->session->property(QStringLiteral("track-list")).toList();
  bool removed = false;
  for (const QVariant& t : tracks) {
    const QVariantMap track = t.toMap();
    if (track.value(QStringLiteral("type")).toString() == QLatin1String("audio") &&
        track.value(QStringLiteral("external")).toBool()) {
      d->session->command(
          {QStringLiteral("audio-remove"), track.value(QStringLiteral("id")).toString()});
      removed = true;
    }
  }
  if (removed)
    d->session->setProperty(QStringLiteral("aid"),
                            d->decodeAudio ? QStringLiteral("auto") : QStringLiteral("no"));
}

void IM_EffectPlayer::clearAudioFile() {
  endLoad(QStringLiteral("The new sound was cleared before it was loaded."));
  edit_->audioPath.clear();
  removeAddedAudio();
}

void IM_EffectPlayer::setLoadDelegate(IM_EffectPlayerLoadDelegate* delegate) {
  edit_->loadDelegate = delegate;
}

IM_EffectPlayerLoadDelegate* IM_EffectPlayer::loadDelegate() const { return edit_->loadDelegate; }

// ---------------------------------------------------------------------------
// Snapshots

bool IM_EffectPlayer::snapToFile(const QString& path, int format) {
  if (!sourceView_ || edit_->graph.isEmpty() || d->isDVD())
    return IM_Player::snapToFile(path, format);
  if (path.isEmpty() || (format != 1 && format != 2)) return false;
  if (!d->loaded || !d->item || !d->item->hasVideo() || !d->decodeVideo) return false;
  const QFileInfo target(path);
  if (target.exists() || target.isSymLink()) {
    IM_Logger::share().error("IM_EffectPlayer: snapshot %s exists; not replaced", qPrintable(path));
    return false;
  }
  if (!target.absoluteDir().exists()) return false;
  // The output picture at the conversion's size: the same graph on the
  // frame on show, by ffmpeg, into a private file beside the target. The
  // frames keep their places on the file's time line (its first stamp 0),
  // as the graph's subtitles expect.
  QTemporaryDir scratch(target.absoluteDir().absoluteFilePath(QStringLiteral(".snapshot-XXXXXX")));
  if (!scratch.isValid()) return false;
  const PreviewFilterGraph preview = BuildPreviewFilterGraph(*d->item, scratch.path());
  if (preview.graph.isEmpty() || !preview.error.isEmpty()) return false;
  QString graph = preview.graph;
  graph.replace(QLatin1String("[vin]"), QLatin1String("[0:v:0]"));
  const QString temp =
      scratch.filePath(format == 1 ? QStringLiteral("snap.jpg") : QStringLiteral("snap.png"));
  const double at = std::max(0.0, realProgressTime());
  QStringList args{QStringLiteral("-nostdin"),
                   QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-ss"),
                   QString::number(at, 'f', 3),
                   QStringLiteral("-copyts"),
                   QStringLiteral("-start_at_zero"),
                   QStringLiteral("-i"),
                   d->item->mediaPath(),
                   QStringLiteral("-filter_complex"),
                   graph,
                   QStringLiteral("-map"),
                   QStringLiteral("[vout]"),
                   QStringLiteral("-frames:v"),
                   QStringLiteral("1")};
  if (format == 1) args << QStringLiteral("-q:v") << QStringLiteral("2");
  args << QStringLiteral("-y") << temp;
  QProcess ffmpeg;
  ffmpeg.start(Vododeveda::ffmpegProgram(), args);
  const bool finished = ffmpeg.waitForFinished(30000);
  if (!finished) {
    ffmpeg.kill();
    ffmpeg.waitForFinished(1000);
  }
  if (!finished || ffmpeg.exitCode() != 0 || QFileInfo(temp).size() <= 0) {
    IM_Logger::share().error("IM_EffectPlayer: no picture for snapshot %s: %s", qPrintable(path),
                             ffmpeg.readAllStandardError().constData());
    return false;
  }
  QString error;
  if (!LinkWithoutReplacing(temp, target.absoluteFilePath(), &error)) {
    IM_Logger::share().error("IM_EffectPlayer: snapshot %s cannot be written: %s", qPrintable(path),
                             qPrintable(error));
    return false;
  }
  return true;
}
