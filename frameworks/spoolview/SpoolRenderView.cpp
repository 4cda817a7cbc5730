/*
 * Paints one widget from the first source that has something: the message, then the still, then
 * the renderer's latest image, else black. The overlay goes on top of all but the message. The
 * setters only store a value and schedule a repaint; paintEvent() does the choosing. Sizes go the
 * other way, from the widget to the renderer, through pushSize().
 */
#include "SpoolRenderView.h"

#include "SpoolSwRenderer.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

SpoolRenderView::SpoolRenderView(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here: no background fill by Qt first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setMinimumSize(1, 1);
}

SpoolRenderView::~SpoolRenderView() = default;

void SpoolRenderView::setRenderer(SpoolSwRenderer* renderer) {
  if (renderer_ == renderer) return;
  if (renderer_) disconnect(renderer_, nullptr, this, nullptr);
  renderer_ = renderer;
  if (renderer_) {
    // frameReady() is emitted on the renderer's own thread, so the connection is queued: update()
    // must run on the widget's thread.
    connect(renderer_, &SpoolSwRenderer::frameReady, this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    pushSize();
  }
  update();
}

SpoolSwRenderer* SpoolRenderView::renderer() const { return renderer_; }

QSize SpoolRenderView::deviceSize() const {
  const qreal dpr = devicePixelRatioF();
  // A width of 101 at a ratio of 1.5 is 151.5 and becomes 152. The floor of 1 keeps the size from
  // being empty, which setTargetSize() would ignore.
  return QSize(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
}

void SpoolRenderView::pushSize() {
  if (renderer_ && part_.isEmpty()) renderer_->setTargetSize(deviceSize());
}

void SpoolRenderView::setPart(const QRect& part, const QSize& layout) {
  if (part == part_ && layout == layout_) return;
  part_ = part;
  layout_ = layout;
  pushSize();
  update();
}

void SpoolRenderView::setStill(const QImage& image) {
  if (image.isNull() && still_.isNull()) return;
  still_ = image;
  update();
}

void SpoolRenderView::setOverlay(std::function<void(QPainter*)> overlay) {
  overlay_ = std::move(overlay);
  update();
}

void SpoolRenderView::setMessage(const QString& text) {
  if (text == message_) return;
  message_ = text;
  update();
}

void SpoolRenderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!message_.isEmpty()) {
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  if (!still_.isNull()) {
    painter.drawImage(rect(), still_);
    if (overlay_) overlay_(&painter);
    return;
  }
  // False also when the renderer has no image yet or the part lies outside it; black is painted
  // then.
  const bool painted =
      renderer_ && (part_.isEmpty() ? renderer_->paint(&painter, rect())
                                    : renderer_->paintPart(&painter, rect(), part_, layout_));
  if (!painted) painter.fillRect(rect(), Qt::black);
  if (overlay_) overlay_(&painter);
}

void SpoolRenderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pushSize();
}

bool SpoolRenderView::event(QEvent* event) {
  if (event->type() == QEvent::ScreenChangeInternal) pushSize();
  return QWidget::event(event);
}
