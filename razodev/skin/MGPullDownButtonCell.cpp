/*
 * Works out what a pull-down button looks like and paints it. The enabled, pressed and hovered
 * flags become one state, the state picks one of four slice names for background, icon and arrow,
 * and that name with the atlas from imageName() gives the image. The icon style sits in between:
 * the name getters answer fixed names for some styles and the caller's stored names otherwise, so
 * slice names are read through the getters, not the fields. The image sizes then feed
 * componentFrame, which places icon, arrow and title for drawWithFrame. Images are looked up again
 * for each paint, so no cache needs refreshing after a setter.
 */
#include "MGPullDownButtonCell.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

#include "SliceAssistant.h"
#include "UIManager.h"

namespace {

const QString kMainSlice = QStringLiteral("MainSlice");
const QString kDeviceSlice = QStringLiteral("DeviceSlice");

const QColor& kitTextColor() {
  static const QColor c(52, 49, 58);
  return c;
}

// Size in points; zero for no image.
QSizeF imageSize(const QImage& image) {
  // Divides the pixel size by the image's device pixel ratio: a 32 x 32 pixel slice with ratio 2
  // is laid out as 16 x 16 points.
  return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}

// A default-constructed QSizeF is -1 x -1. Clamping each side to 0 makes such a size take no room,
// where a negative width would shift the neighbouring parts.
QSizeF validOrZero(const QSizeF& size) {
  return QSizeF(std::max<qreal>(0, size.width()), std::max<qreal>(0, size.height()));
}

}  // namespace

MGPullDownButtonCell::MGPullDownButtonCell() = default;

qint64 MGPullDownButtonCell::drawMode() const {
  // Styles 4 and 5 only mask the stored mode. setDrawMode still records its value, which applies
  // again once another style is set.
  if (iconStyle_ == 4 || iconStyle_ == 5) return 2;
  return drawMode_;
}

QString MGPullDownButtonCell::imageName() const {
  switch (iconStyle_) {
    case 1:
    case 2:
    case 3:
      return kDeviceSlice;
    case 4:
      return kMainSlice;
    // Style 5 lands here too: its arrow and background names are built in, but they are looked up
    // in the atlas given to setImageName.
    default:
      return imageName_;
  }
}

QString MGPullDownButtonCell::normalIconSliceName() const {
  switch (iconStyle_) {
    case 1:
      return QStringLiteral("device-186_");
    case 2:
      return QStringLiteral("device-186184_");
    case 3:
      return QStringLiteral("device-186185_");
    default:
      return normalIcon_;
  }
}

QString MGPullDownButtonCell::hoveredIconSliceName() const {
  // Style 4 keeps its normal icon under the pointer and ignores the stored hover name. Styles 1 to
  // 3 do use the stored hover name, although their normal and pressed icons are fixed.
  return iconStyle_ == 4 ? normalIcon_ : hoveredIcon_;
}

QString MGPullDownButtonCell::highlightIconSliceName() const {
  switch (iconStyle_) {
    case 1:
      return QStringLiteral("device-186189_");
    case 2:
      return QStringLiteral("device-186190_");
    case 3:
      return QStringLiteral("device-186191_");
    default:
      return highlightIcon_;
  }
}

QString MGPullDownButtonCell::disabledIconSliceName() const { return disabledIcon_; }

QString MGPullDownButtonCell::normalArrowSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-296_");
  if (iconStyle_ == 5) return QStringLiteral("Screen-Recorder-154_");
  return normalArrow_;
}

QString MGPullDownButtonCell::hoveredArrowSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-296_");
  if (iconStyle_ == 5) return QStringLiteral("Screen-Recorder-154_");
  return hoveredArrow_;
}

QString MGPullDownButtonCell::highlightArrowSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-PullDownArrow02");
  if (iconStyle_ == 5) return QStringLiteral("Screen-Recorder-154_");
  return highlightArrow_;
}

// Only style 4 has a fixed arrow for the disabled state. Style 5 takes the stored name here, as it
// does for the disabled background.
QString MGPullDownButtonCell::disabledArrowSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-PullDownArrow03");
  return disabledArrow_;
}

QString MGPullDownButtonCell::normalBGImageSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-613_");
  if (iconStyle_ == 5) return QStringLiteral("Screen-Recorder-152_");
  return normalBG_;
}

QString MGPullDownButtonCell::hoveredBGImageSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-613_");
  if (iconStyle_ == 5) return QStringLiteral("PullDownBtn_Hover");
  return hoveredBG_;
}

QString MGPullDownButtonCell::highlightBGImageSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-615_");
  if (iconStyle_ == 5) return QStringLiteral("PullDownBtn_Hover");
  return highlightBG_;
}

QString MGPullDownButtonCell::disabledBGImageSliceName() const {
  if (iconStyle_ == 4) return QStringLiteral("Slice-picture-613_");
  return disabledBG_;
}

QColor MGPullDownButtonCell::titleColor() const {
  return iconStyle_ == 4 ? kitTextColor() : titleColor_;
}
QColor MGPullDownButtonCell::highlightTitleColor() const {
  return iconStyle_ == 4 ? kitTextColor() : highlightTitleColor_;
}
QColor MGPullDownButtonCell::disabledTitleColor() const {
  return iconStyle_ == 4 ? kitTextColor() : disabledTitleColor_;
}

MGPullDownButtonCell::State MGPullDownButtonCell::stateFor(bool enabled, bool highlighted,
                                                           bool hovered) {
  // The flags can be set together, so the order matters: a button held down usually has the
  // pointer over it as well, and testing hovered first would hide the pressed look.
  if (!enabled) return State::Disabled;
  if (highlighted) return State::Pressed;
  if (hovered) return State::Hovered;
  return State::Normal;
}

QString MGPullDownButtonCell::nameForState(State state, const QString& normal,
                                           const QString& hovered, const QString& highlight,
                                           const QString& disabled) {
  switch (state) {
    case State::Disabled:
      return disabled;
    case State::Pressed:
      return highlight;
    case State::Hovered:
      return hovered;
    case State::Normal:
      break;
  }
  // An empty name for a state is returned as it is, with no fallback to the normal one. The part
  // is then left undrawn in that state, which is how a caller can drop a slice.
  return normal;
}

QString MGPullDownButtonCell::currentIconSliceName() const {
  return nameForState(state(), normalIconSliceName(), hoveredIconSliceName(),
                      highlightIconSliceName(), disabledIconSliceName());
}

QString MGPullDownButtonCell::currentArrowSliceName() const {
  return nameForState(state(), normalArrowSliceName(), hoveredArrowSliceName(),
                      highlightArrowSliceName(), disabledArrowSliceName());
}

QString MGPullDownButtonCell::currentBGImageSliceName() const {
  return nameForState(state(), normalBGImageSliceName(), hoveredBGImageSliceName(),
                      highlightBGImageSliceName(), disabledBGImageSliceName());
}

QImage MGPullDownButtonCell::sliceImage(const QString& sliceName, const QString& imageName) {
  // An empty name means "no image", so the registry is not asked. Callers test the result with
  // isNull().
  if (sliceName.isEmpty() || imageName.isEmpty()) return QImage();
  return UIManager::sliceNamed(sliceName, imageName);
}

QImage MGPullDownButtonCell::currentIconImage() const {
  return sliceImage(currentIconSliceName(), imageName());
}

// Does not look at showArrow_: the image is returned even for a hidden arrow, and drawWithFrame
// decides whether to paint it.
QImage MGPullDownButtonCell::currentArrowImage() const {
  return sliceImage(currentArrowSliceName(), imageName());
}

QColor MGPullDownButtonCell::titleColorFor(State state, const QColor& normal,
                                           const QColor& highlight, const QColor& disabled) {
  QColor chosen;
  switch (state) {
    case State::Disabled:
      chosen = disabled;
      break;
    case State::Pressed:
      chosen = highlight;
      break;
    // There is no separate hover colour; a hovered title keeps the normal one.
    case State::Hovered:
    case State::Normal:
      chosen = normal;
      break;
  }
  return chosen.isValid() ? chosen : QColor(255, 255, 255);
}

QColor MGPullDownButtonCell::currentTitleColor() const {
  return titleColorFor(state(), titleColor(), highlightTitleColor(), disabledTitleColor());
}

// Lays out from both edges inwards: the icon starts 8 from the left, the arrow ends 5 from the
// right, and the title takes the space between with a gap of 2 on each side. For a 120 x 24 frame
// at (0, 0), a 16 x 16 icon and a 10 x 6 arrow, the icon is at (8, 4), the arrow at (105, 9), and
// the title runs from x 26 with width 105 - 24 - 4 = 77.
QRectF MGPullDownButtonCell::componentFrame(int component, const QRectF& cellFrame,
                                            const QSizeF& iconSizeIn, const QSizeF& arrowSizeIn,
                                            bool showArrow) {
  const QSizeF iconSize = validOrZero(iconSizeIn);
  const QSizeF arrowSize = validOrZero(arrowSizeIn);
  const qreal w = cellFrame.width();
  const qreal h = cellFrame.height();
  const QRectF icon(8, (h - iconSize.height()) * 0.5, iconSize.width(), iconSize.height());
  // A hidden arrow is put at the right edge, so the title grows into its place whatever the
  // arrow's size. In the example above the title width becomes 120 - 24 - 4 = 92.
  const qreal arrowX = showArrow ? w - 5 - arrowSize.width() : cellFrame.x() + w;
  const QRectF arrow(arrowX, (h - arrowSize.height()) * 0.5, arrowSize.width(), arrowSize.height());
  switch (component) {
    case IconComponent:
      return icon;
    case ArrowComponent:
      return arrow;
    case TitleComponent: {
      const qreal left = icon.x() + icon.width();
      return QRectF(left + 2, 0, arrow.x() - left - 4, h);
    }
    default:
      return QRectF();
  }
}

QRectF MGPullDownButtonCell::frameForComponents(int component, const QRectF& cellFrame) const {
  // Both images are looked up on each call, whichever component is asked for, because the title
  // depends on both sizes.
  const QImage icon = currentIconImage();
  const QImage arrow = currentArrowImage();
  return componentFrame(component, cellFrame, imageSize(icon), imageSize(arrow), showArrow_);
}

void MGPullDownButtonCell::drawBackgroundWithSliceName(QPainter* painter, const QString& sliceName,
                                                       const QString& imageName,
                                                       const QRectF& frame) const {
  if (!painter || sliceName.isEmpty() || frame.isEmpty()) return;
  UIManager::ensureRegistered();
  const qint64 mode = drawMode();
  // Mode 0 is painted here by stretching one image. The other modes hand the slice and atlas names
  // to SliceAssistant, and any value but 0 and 1, negative ones included, ends in the nine-part
  // branch.
  if (mode == 0) {
    const QImage image = sliceImage(sliceName, imageName);
    if (image.isNull()) return;
    // The composition mode is changed only between save and restore, so the caller's painter keeps
    // its own.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(frame, image);
    painter->restore();
  } else if (mode == 1) {
    SliceAssistant::draw3PartImage(painter, frame, sliceName, imageName, 2, 1.0, true);
  } else {
    SliceAssistant::draw9PartImage(painter, frame, sliceName, imageName, 2, 1.0, true);
  }
}

void MGPullDownButtonCell::drawBackgroundWithFrame(QPainter* painter,
                                                   const QRectF& cellFrame) const {
  drawBackgroundWithSliceName(painter, currentBGImageSliceName(), imageName(), cellFrame);
}

void MGPullDownButtonCell::drawIconWithFrame(QPainter* painter, const QRectF& iconFrame) const {
  const QImage icon = currentIconImage();
  if (!painter || icon.isNull() || iconFrame.isEmpty()) return;
  painter->drawImage(iconFrame, icon);
}

// Stretches the arrow to the given rectangle and does not check showArrow_, so a caller that
// paints parts singly must check it first.
void MGPullDownButtonCell::drawArrowWithFrame(QPainter* painter, const QRectF& arrowFrame) const {
  const QImage arrow = currentArrowImage();
  if (!painter || arrow.isNull() || arrowFrame.isEmpty()) return;
  painter->drawImage(arrowFrame, arrow);
}

void MGPullDownButtonCell::drawTitleWithFrame(QPainter* painter, const QRectF& titleFrame) const {
  // The width can be negative in a narrow cell. With a 20-wide frame, a 16-wide icon and a 10-wide
  // arrow it is 5 - 24 - 4 = -23, and no title is drawn.
  if (!painter || title_.isEmpty() || titleFrame.width() <= 0 || titleFrame.height() <= 0) return;
  const QFontMetricsF fm(font_);
  // Shortened with the same font that is set on the painter below; measuring with another one
  // would cut the text at the wrong place.
  const QString shown = fm.elidedText(title_, Qt::ElideRight, titleFrame.width());
  if (shown.isEmpty()) return;
  painter->save();
  painter->setFont(font_);
  painter->setPen(currentTitleColor());
  QTextOption option(alignment_);
  // Keeps the title on one line, since the elided text was measured as a single line.
  option.setWrapMode(QTextOption::NoWrap);
  painter->drawText(titleFrame, shown, option);
  painter->restore();
}

void MGPullDownButtonCell::drawWithFrame(QPainter* painter, const QRectF& cellFrame) const {
  if (!painter) return;
  // Set before the first part is painted, so that background, icon, arrow and title all fade
  // alike.
  if (!enabled_) painter->setOpacity(0.5);
  drawBackgroundWithFrame(painter, cellFrame);
  // Fetched once and reused for sizes and painting; going through frameForComponents would repeat
  // both lookups for each rectangle.
  const QImage icon = currentIconImage();
  const QImage arrow = currentArrowImage();
  const QSizeF iconSize = imageSize(icon);
  const QSizeF arrowSize = imageSize(arrow);
  const QRectF iconRect = componentFrame(IconComponent, cellFrame, iconSize, arrowSize, showArrow_);
  const QRectF arrowRect =
      componentFrame(ArrowComponent, cellFrame, iconSize, arrowSize, showArrow_);
  if (!icon.isNull()) painter->drawImage(iconRect, icon);
  if (showArrow_ && !arrow.isNull()) painter->drawImage(arrowRect, arrow);
  // Only the title is skipped for an icon-only cell. The icon stays at its place 8 from the left,
  // and the arrow is still painted if shown.
  if (!iconOnly_) {
    const QRectF titleRect =
        componentFrame(TitleComponent, cellFrame, iconSize, arrowSize, showArrow_);
    drawTitleWithFrame(painter, titleRect);
  }
}
