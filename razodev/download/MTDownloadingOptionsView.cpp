#include "MTDownloadingOptionsView.h"

#include <QPaintEvent>
#include <QPainter>

#include "ImageNamed.h"

namespace {
const QImage& loaded(const char* name) {
  // One set of pictures for the whole process (read on the first bar made).
  static const QImage left = platform::imageNamed(QStringLiteral("DownloadingBottomLeft"));
  static const QImage right = platform::imageNamed(QStringLiteral("DownloadingBottomRight"));
  static const QImage middle = platform::imageNamed(QStringLiteral("DownloadingBottomMiddle"));
  if (qstrcmp(name, "left") == 0) return left;
  if (qstrcmp(name, "right") == 0) return right;
  return middle;
}
}  // namespace

const QImage& MTDownloadingOptionsView::bottomLeft() { return loaded("left"); }
const QImage& MTDownloadingOptionsView::bottomRight() { return loaded("right"); }
const QImage& MTDownloadingOptionsView::bottomMiddle() { return loaded("middle"); }

MTDownloadingOptionsView::MTDownloadingOptionsView(QWidget* parent) : QWidget(parent) {
  (void)bottomLeft();
}

void MTDownloadingOptionsView::paintEvent(QPaintEvent* event) {
  const QImage& tile = bottomMiddle();
  if (tile.isNull()) return;
  QPainter p(this);
  p.save();
  // Painting is in the bar's own coordinates: the tiles begin at its corner.
  p.setBrushOrigin(0, 0);
  p.fillRect(event->rect(), QBrush(tile));
  p.restore();
}
