/*
 * Turns a button's state flags into pixels: the flags pick a slice name and a title colour, then
 * background, badge, icon and title are painted in that order. drawWithFrame drives this and asks
 * for the slice first, because the same call stores the title colour that drawTitle reads later.
 * The static geometry helpers hold no state, so positions can be worked out without a painter.
 * Slice images come from UIManager by slice and atlas name.
 */
#include "MGHoverButtonCell.h"

#include "SliceAssistant.h"
#include "UIManager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// The platform's control text colour.
QColor controlTextColor() { return QColor(0, 0, 0); }
}  // namespace

QColor MGHoverButtonCell::normalColor() const {
  return normalColor_.isValid() ? normalColor_ : controlTextColor();
}

MGHoverButtonCell::Look MGHoverButtonCell::currentLook() const {
  Look look;
  if (enabled_ && mouseOver_) {
    look.state = SkinCellState::Hover;
    look.titleColor = overTextColor_.isValid() ? overTextColor_ : normalColor();
    look.sliceName = hoverSliceName_;
  } else if (enabled_ && mouseDown_) {
    look.state = SkinCellState::Down;
    look.titleColor = downTextColor_.isValid() ? downTextColor_ : normalColor();
    look.sliceName = downSliceName_;
  } else if (enabled_) {
    look.state = SkinCellState::Normal;
    look.titleColor = normalColor_;  // invalid: the title keeps its colour
    look.sliceName = normalSliceName_;
  } else {
    look.state = SkinCellState::Disabled;
    look.sliceName = disableSliceName_.isEmpty() ? normalSliceName_ : disableSliceName_;
    look.titleColor = disableColor_.isValid() ? disableColor_ : normalColor();
  }
  return look;
}

// Stores the colour in the cell, so it has to run before drawTitle; an invalid colour leaves
// titleColor_ as the last state set it.
QString MGHoverButtonCell::currentSliceNameWithSetTextColor() {
  const Look look = currentLook();
  if (look.titleColor.isValid()) changeTextColor(look.titleColor);
  return look.sliceName;
}

QString MGHoverButtonCell::curIconImageName() const {
  if (!enabled_) return iconSliceName_;
  // Pressed is tested first, unlike in currentLook: with both flags on, a pressed icon can lie on
  // the hover background. Only a null name falls through; an empty one counts as set.
  if (mouseDown_ && !downIconSliceName_.isNull()) return downIconSliceName_;
  if (mouseOver_ && !hoverIconSliceName_.isNull()) return hoverIconSliceName_;
  return iconSliceName_;
}

MGHoverButtonCell::TitleLayout MGHoverButtonCell::titleLayout(const QRectF& frame, const QSizeF& s, bool withIcon,
                                                              const QSizeF& iconSize, unsigned iconTitleSpace,
                                                              const QPointF& iconOffset) {
  TitleLayout layout;
  // A 40 x 16 title in a 100 x 30 frame at 0,0 starts at 30,7; one wider than 100 gets the whole
  // frame, where drawTitle wraps it.
  if (!withIcon) {
    if (s.width() > frame.width()) {
      layout.intoFrame = true;
      layout.titleRect = frame;
    } else {
      layout.titleRect = QRectF(QPointF(frame.x() + (frame.width() - s.width()) * 0.5,
                                        frame.y() + (frame.height() - s.height()) * 0.5),
                                s);
    }
  } else {
    // The icon and its gap are allowed 26 points when the group is centred.
    const qreal g = std::trunc(s.width() + 26);
    // Title 40.5 wide, frame 120 wide at x 0: g is 66 and x0 is 25, so a 16 wide icon and a gap of
    // 4 put the title at 45. iconOffset shifts the icon alone.
    const qreal x0 = frame.x() + (frame.width() - g) * 0.5 - 2;
    const qreal y0 = frame.y() + (frame.height() - s.height()) * 0.5;
    layout.hasIcon = true;
    layout.iconRect = QRectF(std::ceil(x0) + iconOffset.x(),
                             frame.y() + iconOffset.y() + std::ceil((frame.height() - iconSize.height()) * 0.5),
                             iconSize.width(), iconSize.height());
    layout.titleRect = QRectF(QPointF(x0 + iconSize.width() + iconTitleSpace, y0), s);
  }
  layout.answer = QRectF(layout.titleRect.topLeft(), frame.size());
  return layout;
}

// Uses the width without the frame's x, so it suits a frame starting at x 0: 100 x 30 gives 88,5
// flipped and 88,18 otherwise, both 5 below the top edge.
QRectF MGHoverButtonCell::badgeRect(const QRectF& frame, bool flipped) {
  const qreal y = flipped ? frame.y() + 5 : frame.height() - 12;
  return QRectF(frame.width() - 12, y, 7, 7);
}

QSizeF MGHoverButtonCell::titleSize() const {
  if (title_.isEmpty()) return QSizeF(0, 0);
  const QFontMetricsF fm(font_);
  return QSizeF(fm.horizontalAdvance(title_), fm.height());
}

void MGHoverButtonCell::drawWithFrame(QPainter* painter, const QRectF& frame, bool flipped) {
  if (!painter) return;
  UIManager::ensureRegistered();
  const QString slice = currentSliceNameWithSetTextColor();
  painter->save();
  // Multiplies the caller's opacity, so 0.8 becomes 0.4, and dims everything drawn up to
  // restore().
  if (!enabled_) painter->setOpacity(painter->opacity() * 0.5);
  if (bgColor_.isValid()) painter->fillRect(frame, bgColor_);
  if (!slice.isEmpty() && !imageName_.isEmpty()) {
    if (drawMode_ == kHoverDrawThreePart) {
      SliceAssistant::draw3PartImage(painter, frame, slice, imageName_, 2, 1.0, true);
    } else if (drawMode_ == kHoverDrawNinePart) {
      SliceAssistant::draw9PartImage(painter, frame, slice, imageName_, 2, 1.0, true);
    } else {
      const QImage image = UIManager::sliceNamed(slice, imageName_);
      if (!image.isNull()) {
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(frame, image);
      }
    }
  }
  if (drawRedOval_) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(badgeRect(frame, flipped), 3.5, 3.5);
    painter->fillPath(path, badgeColor());
  }
  drawTitle(painter, frame, flipped);
  painter->restore();
}

QRectF MGHoverButtonCell::drawTitle(QPainter* painter, const QRectF& cellFrame, bool /*flipped*/) {
  const QRectF frame = textDrawRect_ ? *textDrawRect_ : cellFrame;
  const QSizeF s = titleSize();
  const QString icon = curIconImageName();
  const bool withIcon = !icon.isNull();
  QImage iconImage;
  if (withIcon && !icon.isEmpty())
    iconImage = UIManager::sliceNamed(icon, iconImageName_.isNull() ? imageName_ : iconImageName_);
  // A named icon with no image counts as 0 x 0, yet the title keeps the icon layout, since
  // withIcon looks at the name only.
  const QSizeF iconSize = iconImage.isNull() ? QSizeF(0, 0) : iconImage.deviceIndependentSize();
  const TitleLayout layout = titleLayout(frame, s, withIcon, iconSize, iconTitleSpace_, iconOffset_);
  // Without a painter the call only measures.
  if (!painter) return layout.answer;
  if (!iconImage.isNull()) painter->drawImage(layout.iconRect, iconImage);
  if (!title_.isEmpty()) {
    painter->setFont(font_);
    painter->setPen(titleColor_.isValid() ? titleColor_ : controlTextColor());
    if (layout.intoFrame)
      painter->drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    else
      painter->drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, title_);
  }
  return layout.answer;
}
