/*
 * Paints one category row directly in paintEvent: background, icon and label first, then the busy
 * mark and the badge on top. The second constructor calls buildLayers, which makes those overlay
 * elements and the two animations; without it setNumber and showRotationAnimation return at once.
 * The setters change the stored elements and ask for a repaint, while the animations feed
 * rotationAngle_ and drawnFontSize_, which paintEvent reads. Frames are kept with y growing
 * upwards, and toWidget flips them just before drawing.
 */
#include "NSCategoryItemView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ImageNamed.h"
#include "TextFieldFont.h"

namespace {

QImage named(const char* name) { return platform::imageNamed(QString::fromLatin1(name)); }

}  // namespace

// Callers must pass on this same pointer to be recognised as yellow, since recordNumberBgImage
// compares the pointers and not the colour values.
const NSCategoryItemView::SharedColor& NSCategoryItemView::sharedYellowColor() {
  static const SharedColor yellow = std::make_shared<const QColor>(QColor::fromRgbF(1, 1, 0));
  return yellow;
}

NSCategoryItemView::NSCategoryItemView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
}

// The geometry is set before buildLayers because the element frames are worked out there from
// size(). They are not worked out again when the row is resized.
NSCategoryItemView::NSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent)
    : QWidget(parent), label_(label) {
  setGeometry(frame);
  buildLayers();
}

NSCategoryItemView::~NSCategoryItemView() = default;

// The left edge sits 65 in from the right. In a 200 by 30 row a 16 by 16 picture goes to x 135, y
// 7.
QRectF NSCategoryItemView::rotationFrame(const QSizeF& b, const QSizeF& image) {
  return QRectF(QPointF(b.width() - 65, (b.height() - image.height()) * 0.5), image);
}

// Here the right edge is fixed, 15 in from the row's right, so a wider picture grows to the left:
// 30 wide in a 200 wide row starts at x 155.
QRectF NSCategoryItemView::badgeFrame(const QSizeF& b, const QSizeF& image) {
  return QRectF(QPointF(b.width() - 15 - image.width(), (b.height() - image.height()) * 0.5),
                image);
}

// With y upwards, taking 4 off the height lowers the top edge. A badge from 7 to 23 gives a text
// frame from 7 to 19, and the text hangs from that top.
QRectF NSCategoryItemView::badgeTextFrame(const QRectF& badge) {
  return QRectF(badge.x(), badge.y(), badge.width(), badge.height() - 4);
}

QString NSCategoryItemView::badgeText(unsigned number) {
  return number <= 999 ? QString::number(number) : QStringLiteral("...");
}

QRectF NSCategoryItemView::iconRect(const QSizeF& b, const QSizeF& icon) {
  return QRectF(QPointF(15, (b.height() - icon.height()) * 0.5), icon);
}

// The outer limits keep the size from going negative in a tiny row. A 200 wide row with a 16 wide
// icon leaves at most 154 for the label.
QSizeF NSCategoryItemView::measureLabel(const QString& label, const QFont& font, const QSizeF& b,
                                        qreal iconWidth) {
  const QFontMetricsF fm(font);
  const qreal maxWidth = std::max<qreal>(0, b.width() - iconWidth - 30);
  return QSizeF(std::min(fm.horizontalAdvance(label), maxWidth),
                std::min(fm.height(), std::max<qreal>(0, b.height())));
}

// The label starts at x 50 whatever the icon's width; that width counts only in measureLabel.
QRectF NSCategoryItemView::labelRect(const QSizeF& b, qreal, const QSizeF& measured) {
  return QRectF(QPointF(50, (b.height() - measured.height()) * 0.5), measured);
}

QFont NSCategoryItemView::labelFont(bool selected) {
  QFont f = systemFontOfSize(12);
  f.setBold(selected);
  return f;
}

// Selection wins over yellow, so a selected row gets the same badge with either record colour.
QString NSCategoryItemView::recordNumberBgImageName(bool selected, bool sharedYellow) {
  if (selected) return QStringLiteral("RecordCountBgs");
  if (sharedYellow) return QStringLiteral("RecordCountBgDisable");
  return QStringLiteral("RecordCountBg");
}

QImage NSCategoryItemView::recordNumberBgImage() const {
  const bool yellow = recordBackgorundColor_ && recordBackgorundColor_ == sharedYellowColor();
  return platform::imageNamed(recordNumberBgImageName(selected_, yellow));
}

void NSCategoryItemView::buildLayers() {
  hasLayers_ = true;
  const QSizeF bounds(size());

  rotationLayer_.contents = named("rotation");
  rotationLayer_.frame = rotationFrame(bounds, rotationLayer_.contents.deviceIndependentSize());
  rotationLayer_.hidden = true;
  // One turn a second, for ever.
  rotationAnimation_ = new QVariantAnimation(this);
  rotationAnimation_->setStartValue(0.0);
  rotationAnimation_->setEndValue(2 * M_PI);
  rotationAnimation_->setDuration(1000);
  rotationAnimation_->setLoopCount(-1);
  // The turn goes on while the mark is hidden, but then asks for no repaint. The 4 extra pixels
  // cover corners that swing outside the frame: a 16 point square turned by 45 degrees reaches
  // about 3.3 beyond each side.
  connect(rotationAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    rotationAngle_ = v.toReal();
    if (!rotationLayer_.hidden)
      update(toWidget(rotationLayer_.frame).toAlignedRect().adjusted(-4, -4, 4, 4));
  });
  rotationAnimation_->start();

  // The badge frame takes its size from this picture. The pictures that setSelected puts in later
  // are stretched into the same frame.
  recordBackground_.contents = named("RecordCountBg");
  recordBackground_.frame = badgeFrame(bounds, recordBackground_.contents.deviceIndependentSize());
  recordBackground_.hidden = true;

  recordLayer_.frame = badgeTextFrame(recordBackground_.frame);
  recordLayer_.fontSize = 12;
  recordLayer_.hidden = true;
  drawnFontSize_ = 12;

  // The count's pulse: 12 to 15 points and back.
  fontSizeAnimation_ = new QVariantAnimation(this);
  fontSizeAnimation_->setDuration(500);
  fontSizeAnimation_->setKeyValueAt(0, 12.0);
  fontSizeAnimation_->setKeyValueAt(0.5, 15.0);
  fontSizeAnimation_->setKeyValueAt(1, 12.0);
  connect(fontSizeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    drawnFontSize_ = v.toReal();
    update();
  });
  // A pulse cut short by stop() does not get here; one that runs to its end puts the drawn size
  // back to the model value.
  connect(fontSizeAnimation_, &QVariantAnimation::finished, this, [this] {
    drawnFontSize_ = recordLayer_.fontSize;
    update();
  });
}

// selected_ must be stored first, because recordNumberBgImage reads it. The badge picture is
// chosen again here, so a newly set record colour shows after the next call.
void NSCategoryItemView::setSelected(bool selected) {
  selected_ = selected;
  if (hasLayers_) {
    rotationLayer_.contents = named(selected ? "refresh" : "rotation");
    recordBackground_.contents = recordNumberBgImage();
    recordLayer_.color = selected ? QColor::fromRgbF(0.2196, 0.4471, 0.749) : QColor(Qt::white);
  }
  update();
}

void NSCategoryItemView::setNumber(unsigned number) {
  if (!hasLayers_) return;
  if (number == 0) {
    recordBackground_.hidden = true;
    recordLayer_.hidden = true;
    update();
    return;
  }
  recordBackground_.hidden = false;
  recordLayer_.hidden = false;
  recordLayer_.text = badgeText(number);
  // Stopping first makes a pulse that is still running begin again from 12 points, so a call with
  // the same number pulses too.
  fontSizeAnimation_->stop();
  fontSizeAnimation_->start();
  update();
}

// Just the visibility changes; the animation keeps running, so the mark reappears at whatever
// angle it has reached.
void NSCategoryItemView::showRotationAnimation(bool show) {
  if (!hasLayers_) return;
  rotationLayer_.hidden = !show;
  update();
}

// In a 30 high row, a frame at y 0 and 10 high moves to y 20. Only the position is flipped, so
// pictures are not drawn upside down.
QRectF NSCategoryItemView::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void NSCategoryItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF bounds(size());

  QImage icon;
  if (selected_) {
    const QImage background = named("menu_over");
    if (!background.isNull()) p.drawImage(QRectF(rect()), background);
    icon = icon4Selected_;
  } else {
    icon = icon4Normal_;
  }
  const QColor textColor =
      palette().color(selected_ ? QPalette::HighlightedText : QPalette::ButtonText);
  if (!icon.isNull()) p.drawImage(toWidget(iconRect(bounds, icon.deviceIndependentSize())), icon);
  if (!label_.isEmpty()) {
    const QFont font = labelFont(selected_);
    const qreal iconWidth = icon.isNull() ? 0 : icon.deviceIndependentSize().width();
    const QRectF r =
        toWidget(labelRect(bounds, iconWidth, measureLabel(label_, font, bounds, iconWidth)));
    p.save();
    p.setFont(font);
    p.setPen(textColor);
    // The clip cuts a label that is too long at the measured width, without an ellipsis.
    p.setClipRect(r);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label_);
    p.restore();
  }
  if (!hasLayers_) return;

  // The elements over the row, in the order they were made.
  if (!rotationLayer_.hidden && !rotationLayer_.contents.isNull()) {
    const QRectF r = toWidget(rotationLayer_.frame);
    p.save();
    // Moving the origin to the centre makes the picture turn about its middle instead of the row's
    // corner.
    p.translate(r.center());
    p.rotate(-rotationAngle_ * 180 / M_PI);  // counter-clockwise on screen
    p.drawImage(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()),
                rotationLayer_.contents);
    p.restore();
  }
  if (!recordBackground_.hidden && !recordBackground_.contents.isNull())
    p.drawImage(toWidget(recordBackground_.frame), recordBackground_.contents);
  if (!recordLayer_.hidden && !recordLayer_.text.isEmpty()) {
    const QRectF r = toWidget(recordLayer_.frame);
    p.save();
    p.setPen(recordLayer_.color);
    // The first line hangs from the element's top edge: its baseline one
    // ascender (0.77 em, whatever the font's own line spacing) below it,
    // centred across the element and not clipped to it.
    const QFont font = systemFontOfSize(drawnFontSize_);
    p.setFont(font);
    const qreal w = QFontMetricsF(font).horizontalAdvance(recordLayer_.text);
    // drawText takes the baseline here. It lies 9.24 below the top at 12 points and 11.55 at 15,
    // so the digits grow mostly downwards during the pulse.
    p.drawText(QPointF(r.center().x() - w / 2, r.top() + 0.77 * drawnFontSize_), recordLayer_.text);
    p.restore();
  }
}
