#include "ATPopupWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

// The temporary content while zooming: paints the snapshot at its scale,
// with a soft shadow, on a clear background.
class ATPopupWindow::AnimationView : public QWidget {
 public:
  explicit AnimationView(ATPopupWindow* window) : QWidget(window), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QPixmap& snapshot = window_->snapshot_;
    if (snapshot.isNull()) return;
    const QRectF r = scaledSnapshotRect(window_->snapshotFrame_, window_->scale_);
    if (r.width() <= 0 || r.height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Shadow: opacity 0.5 spread over a 4-point radius below the snapshot.
    p.setPen(Qt::NoPen);
    constexpr int kRadius = 4;
    for (int i = kRadius; i >= 1; --i) {
      p.setBrush(QColor(0, 0, 0, int(0.5 * 255 / kRadius)));
      p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), i, i);
    }
    p.drawPixmap(r, snapshot, QRectF(snapshot.rect()));
  }

 private:
  ATPopupWindow* window_;
};

ATPopupWindow::ATPopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* content = new QWidget(this);
  content->setAutoFillBackground(true);
  setContentView(content);
  animation_ = new QVariantAnimation(this);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    scale_ = value.toReal();
    if (animationView_) animationView_->update();
  });
  connect(animation_, &QAbstractAnimation::finished, this, [this] { animationDidStop(true); });
}

ATPopupWindow::~ATPopupWindow() {
  // No stage may end while the children go.
  animation_->disconnect(this);
  animation_->stop();
}

void ATPopupWindow::setContentView(QWidget* view) {
  if (!view || view == content_) return;
  if (stage_ != Stage::Idle) animationDidStop(false);
  QWidget* former = content_;
  content_ = view;
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
  delete former;
}

QTransform ATPopupWindow::transformForScale(qreal scale, qreal h) {
  if (scale == 1.0) return QTransform();
  QTransform t;
  t.scale(scale, scale);
  t *= QTransform::fromTranslate(0, (h - h * scale) / 2);
  return t;
}

QRectF ATPopupWindow::scaledSnapshotRect(const QRectF& frame, qreal scale) {
  const qreal w = frame.width(), h = frame.height();
  // Unflipped, centred on the snapshot; back to window coordinates (y down).
  const QRectF r = transformForScale(scale, h).mapRect(QRectF(-w / 2, -h / 2, w, h));
  const QPointF c = frame.center();
  return QRectF(c.x() + r.x(), c.y() - (r.y() + r.height()), r.width(), r.height());
}

void ATPopupWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (animationView_) animationView_->setGeometry(rect());
  if (stage_ == Stage::Idle && content_) content_->setGeometry(rect());
}

void ATPopupWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (stage_ != Stage::Idle) {
    animation_->stop();
    animationDidStop(false);
  }
}

QPixmap ATPopupWindow::snapshotOfContent() {
  // The content draws its active look: the inactive colours take the active
  // ones while the picture is taken.
  const bool ownPalette = content_->testAttribute(Qt::WA_SetPalette);
  const QPalette original = content_->palette();
  QPalette active = original;
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = QPalette::ColorRole(role);
    active.setBrush(QPalette::Inactive, r, original.brush(QPalette::Active, r));
  }
  content_->setPalette(active);
  const QPixmap picture = content_->grab(content_->rect());
  content_->setPalette(ownPalette ? original : QPalette());
  return picture;
}

void ATPopupWindow::popup() {
  // 1. A zoom still running ends here, the views put back first.
  if (stage_ != Stage::Idle) {
    animation_->stop();
    animationDidStop(false);
  }
  if (isVisible()) hide();

  // 2. Keep the content and the focus; take the snapshot in the active look.
  oldContentView_ = content_;
  oldFirstResponder_ = focusWidget();
  content_->setGeometry(rect());  // a window never shown had no resize event yet
  pretendKeyForDrawing_ = true;
  const QRect visible = content_->rect();
  snapshot_ = snapshotOfContent();
  pretendKeyForDrawing_ = false;

  // 3. Enlarge the window around the snapshot.
  originalWindowFrame_ = geometry();
  const int dx = width() / 2, dy = height() / 2;
  content_->hide();
  animationView_ = new AnimationView(this);
  setGeometry(originalWindowFrame_.adjusted(-dx, -dy, dx, dy));
  animationView_->setGeometry(rect());
  snapshotFrame_ = QRectF(visible.translated(dx, dy));

  // 4., 5. Start from almost nothing and grow.
  scale_ = kStartScale;
  animationView_->show();
  show();
  raise();
  activateWindow();
  setStage(Stage::Growing);
  addAnimationToScale(kGrowScale, kGrowMs);
}

void ATPopupWindow::addAnimationToScale(qreal scale, int durationMs) {
  animation_->stop();
  animation_->setStartValue(scale_);
  animation_->setEndValue(scale);
  animation_->setDuration(durationMs);
  animation_->start();
}

void ATPopupWindow::animationDidStop(bool finished) {
  if (!finished) {
    scale_ = 1.0;
    cleanupAndRestoreViews();
    return;
  }
  switch (stage_) {
    case Stage::Growing:
      setStage(Stage::Shrinking);
      addAnimationToScale(kShrinkScale, kShrinkMs);
      break;
    case Stage::Shrinking:
      setStage(Stage::Settling);
      addAnimationToScale(1.0, kSettleMs);
      break;
    case Stage::Settling:
    case Stage::Idle:
      cleanupAndRestoreViews();
      break;
  }
}

void ATPopupWindow::cleanupAndRestoreViews() {
  if (oldContentView_) {
    setUpdatesEnabled(false);
    delete animationView_;
    animationView_ = nullptr;
    stage_ = Stage::Idle;  // the content follows the window again
    setGeometry(originalWindowFrame_);
    if (content_) {
      content_->setGeometry(rect());
      content_->show();
    }
    if (oldFirstResponder_) oldFirstResponder_->setFocus(Qt::OtherFocusReason);
    setUpdatesEnabled(true);
    snapshot_ = QPixmap();
  }
  oldContentView_ = nullptr;
  oldFirstResponder_ = nullptr;
  scale_ = 1.0;
  setStage(Stage::Idle);
}

void ATPopupWindow::setStage(Stage stage) {
  const bool changed = stage != stage_ || stage == Stage::Idle;
  stage_ = stage;
  if (changed) emit stageChanged(stage);
}
