/*
 * Shows a cover with its reflection below and the item's name and duration beside it, on black.
 * Painting first asks drawsCover whether the cover applies at all, then builds and measures the
 * two texts, passes the sizes to coverLayout and draws into the rectangles it returns. The layout
 * is plain arithmetic on those sizes, so it can be followed without a painter.
 */
#include "MusicCoverImageView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "Bundle.h"
#include "ImageCanvas.h"
#include "ImageReflectedImage.h"
#include "VuvavadorFunctions.h"

MusicCoverImageView::MusicCoverImageView(QWidget* parent) : IM_PlayerCoverView(parent) {}

void MusicCoverImageView::setMusicCoverImg(const QImage& image) {
  musicCoverImg_ = image;
  // Computed here once for each new cover, so that painting only has to draw it.
  reflection_ = reflectedImage(image, 0.5f);
}

QFont MusicCoverImageView::titleFont() {
  // Works on a copy, so the application's font keeps its size.
  QFont font = QApplication::font();
  font.setPixelSize(18);
  return font;
}

QString MusicCoverImageView::nameText() const {
  const IM_MediaItemPtr item = mediaItem();
  // Without an item the label stands alone, and durationText formats a length of 0.
  return QStringLiteral("%1: ").arg(
             platform::Bundle::main().localizedString(QStringLiteral("Name"))) +
         (item ? item->dstTitle() : QString());
}

QString MusicCoverImageView::durationText() const {
  const IM_MediaItemPtr item = mediaItem();
  return QStringLiteral("%1: %2").arg(
      platform::Bundle::main().localizedString(QStringLiteral("Duration")),
      GetTimeString(item ? item->trimLength() : 0));
}

bool MusicCoverImageView::drawsCover() const {
  // Must stay first: item is dereferenced below without a null check of its own.
  if (!hasContent()) return false;
  const IM_MediaItemPtr item = mediaItem();
  const tagEncodeParamEx* param = item->encodeParam();
  // Without encoding parameters the video counts as kept, so an item with video shows no cover.
  const bool videoLeftOut = param && param->bVideoDisable != 0;
  if (item->hasVideo() && !videoLeftOut) return false;  // the video shows instead
  return !musicCoverImg_.isNull();
}

MusicCoverImageView::Layout MusicCoverImageView::coverLayout(const QSizeF& b, const QSizeF& cover,
                                                             const QSizeF& nameSize,
                                                             const QSizeF& durationSize) {
  Layout l;
  const qreal w = cover.width(), h = cover.height();
  // Both lines share the wider text's width up to the cap; paintEvent shortens whatever is longer.
  l.textWidth = std::min(std::max(nameSize.width(), durationSize.width()), kMaxTextWidth);
  const qreal t = l.textWidth, hn = nameSize.height();
  // The reflection has the cover's size; half of it counts towards centring.
  const qreal x0 = (b.width() - w - t - 40) * 0.5;
  const qreal y0 = ((b.height() - h) - h * 0.5) * 0.5;
  l.cover = QRectF(x0, y0, w, h);
  l.reflection = QRectF(x0, y0 + h, w, h);
  const qreal textX = x0 + w + 40;
  // With the same numbers the name line starts at 240 and the duration line at 300, both at x 445.
  const qreal nameY = (b.height() - hn - durationSize.height() - 80) * 0.5;
  l.nameLine = QRectF(textX, nameY, t, hn);
  l.durationLine = QRectF(textX, nameY + hn + 40, t, hn);
  // Takes in the full reflection, not just the half used for centring: 390 by 400 in the example.
  l.region = QRectF(x0, y0, w + 40 + t, 2 * h);
  return l;
}

void MusicCoverImageView::paintEvent(QPaintEvent*) {
  // Leaves before regionRect_ is reset, so the rectangle of the last drawn cover remains.
  if (!drawsCover()) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  regionRect_ = QRectF();

  const QFont font = titleFont();
  const QFontMetricsF metrics(font);
  const QString name = nameText(), duration = durationText();
  const QSizeF nameSize(metrics.horizontalAdvance(name), metrics.height());
  const QSizeF durationSize(metrics.horizontalAdvance(duration), metrics.height());

  const Layout l =
      coverLayout(size(), imagecanvas::pointSize(musicCoverImg_), nameSize, durationSize);

  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(l.cover, musicCoverImg_);
  painter.drawImage(l.reflection, reflection_);

  painter.setFont(font);
  painter.setPen(Qt::white);
  const Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
  // Cutting in the middle keeps both the label at the start and the end of the text readable.
  painter.drawText(l.nameLine, align, metrics.elidedText(name, Qt::ElideMiddle, l.textWidth));
  painter.drawText(l.durationLine, align,
                   metrics.elidedText(duration, Qt::ElideMiddle, l.textWidth));
  regionRect_ = l.region;
}
