/*
 * Paints one box of a list row: an optional border, a caption, and four values in a two by two
 * grid. The setters store a value and ask for a repaint only when it differs from the one held, so
 * pushing the same state again costs nothing. All geometry is worked out from the current size
 * through iconFrame and textFrame while painting, so a resize needs no layout step.
 */
#include "MediaItemInfoBox.h"

#include "TextFieldFont.h"
#include "UIManager.h"

#include <QPainter>

namespace {
const QColor kDark(52, 49, 58);
constexpr int kCaptionHeight = 18;
constexpr int kIcon = 14;
}  // namespace

MediaItemInfoBox::MediaItemInfoBox(QWidget* parent) : QWidget(parent) {}

MediaItemInfoBox::~MediaItemInfoBox() = default;

void MediaItemInfoBox::setCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  update();
}

void MediaItemInfoBox::setCaptionHidden(bool hidden) {
  if (captionHidden_ == hidden) return;
  captionHidden_ = hidden;
  update();
}

void MediaItemInfoBox::setValue(ValueIndex index, const MediaItemViewState::Value& value) {
  MediaItemViewState::Value& v = values_[index];
  if (v.text == value.text && v.hidden == value.hidden) return;
  v = value;
  update();
}

void MediaItemInfoBox::setDrawsBorder(bool draws) {
  if (drawsBorder_ == draws) return;
  drawsBorder_ = draws;
  update();
}

QString MediaItemInfoBox::iconSliceName(ValueIndex index) {
  switch (index) {
    case Time: return QStringLiteral("Slice-picture-131_");
    case Resolution: return QStringLiteral("Slice-picture-129_");
    case Format: return QStringLiteral("Slice-picture-127_");
    case Size: return QStringLiteral("Slice-picture-133_");
  }
  return QString();
}

QRect MediaItemInfoBox::iconFrame(ValueIndex index) const {
  const int column = index % 2;
  const int line = index / 2;
  const int half = width() / 2;
  const int lineHeight = qMax(16, (height() - kCaptionHeight - 4) / 2);
  const int y = kCaptionHeight + line * lineHeight + (lineHeight - kIcon) / 2;
  return QRect(8 + column * half, y, kIcon, kIcon);
}

QRect MediaItemInfoBox::textFrame(ValueIndex index) const {
  const QRect icon = iconFrame(index);
  const int column = index % 2;
  // QRect::right() is the last pixel inside, so an icon at x 8 ends at 21 and its text starts at
  // 26. In a box 200 wide the left column stops at 96, which leaves 70 for the text; a box too
  // narrow for any text gets width 0, not a negative one.
  const int right = column == 0 ? width() / 2 - 4 : width() - 6;
  return QRect(icon.right() + 5, icon.top() - 2, qMax(0, right - icon.right() - 5), kIcon + 4);
}

void MediaItemInfoBox::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  if (drawsBorder_) {
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inward keeps the right and bottom lines inside the widget, where they would
    // otherwise be clipped.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  p.setPen(kDark);
  if (!captionHidden_ && !caption_.isEmpty()) {
    p.setFont(systemFontOfSize(11));
    p.drawText(QRect(8, 3, width() - 16, kCaptionHeight - 3), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  }
  const QFont valueFont = systemFontOfSize(10);
  p.setFont(valueFont);
  const QFontMetrics fm(valueFont);
  for (int i = 0; i < 4; ++i) {
    const auto index = ValueIndex(i);
    const MediaItemViewState::Value& v = values_[i];
    if (v.hidden) continue;
    const QImage icon = UIManager::sliceNamedInMain(iconSliceName(index));
    if (!icon.isNull()) p.drawImage(QRectF(iconFrame(index)), icon);
    const QRect r = textFrame(index);
    // Eliding in the middle keeps both the start and the end of a long value readable.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(v.text, Qt::ElideMiddle, r.width()));
  }
}
