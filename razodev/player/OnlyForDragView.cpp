/*
 * Turns Qt drag events into questions for the delegate and paints the image. Each handler reads
 * the local file paths again, so a drag without them, or a view without a delegate, is ignored
 * before the delegate is asked. The action returned for enter and move goes through answer(),
 * while a drop needs only a yes or no.
 */
#include "OnlyForDragView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

// Answers a drag event with a drop action: accepted with it, or refused.
void answer(QDropEvent* event, Qt::DropAction action) {
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  // accept() keeps the action set here; acceptProposedAction() would put the proposed one in its
  // place.
  event->setDropAction(action);
  event->accept();
}

}  // namespace

OnlyForDragView::OnlyForDragView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

OnlyForDragView::~OnlyForDragView() = default;

void OnlyForDragView::setImage(const QImage& image) {
  image_ = image;
  update();
}

QStringList OnlyForDragView::filePaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  }
  return paths;
}

QRectF OnlyForDragView::imageRect(const QSizeF& view, const QSizeF& image) {
  if (image.isEmpty() || view.isEmpty()) return {};
  QSizeF size = image;
  // Only shrinks: a 400x200 image in a 200x200 view becomes 200x100 at (0, 50), while a 100x100
  // one keeps its size at (50, 50).
  if (size.width() > view.width() || size.height() > view.height()) size.scale(view, Qt::KeepAspectRatio);
  return QRectF((view.width() - size.width()) / 2, (view.height() - size.height()) / 2, size.width(), size.height());
}

void OnlyForDragView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  // Image sizes are in device pixels, so 200 pixels at ratio 2 take 100 units of the view.
  const qreal dpr = image_.devicePixelRatio() > 0 ? image_.devicePixelRatio() : 1.0;
  const QRectF target = imageRect(QSizeF(size()), QSizeF(image_.size()) / dpr);
  if (target.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, image_);
}

void OnlyForDragView::dragEnterEvent(QDragEnterEvent* event) {
  if (filePaths(event->mimeData()).isEmpty() || !delegate_) {
    event->ignore();
    return;
  }
  answer(event, delegate_->draggingEntered(this, event));
}

void OnlyForDragView::dragMoveEvent(QDragMoveEvent* event) {
  if (filePaths(event->mimeData()).isEmpty() || !delegate_) {
    event->ignore();
    return;
  }
  answer(event, delegate_->draggingUpdated(this, event));
}

void OnlyForDragView::dropEvent(QDropEvent* event) {
  if (filePaths(event->mimeData()).isEmpty() || !delegate_ || !delegate_->performDragOperation(this, event)) {
    event->ignore();
    return;
  }
  event->accept();
}
