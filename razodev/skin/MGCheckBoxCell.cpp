#include "MGCheckBoxCell.h"

#include "UIManager.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cmath>

MGCheckBoxCell::MGCheckBoxCell() { initDefaultImages(); }

void MGCheckBoxCell::initDefaultImages() {
  setNormalImageOnState(UIManager::sliceNamedInMain("Slice-picture-113_"));
  setHoverImageOnState(UIManager::sliceNamedInMain("Slice-picture-113_"));
  setAlterImageOnState(UIManager::sliceNamedInMain("Slice-picture-111_"));
  setDisableImageOnState(UIManager::sliceNamedInMain("CheckBox_Checked_Disabled"));
  setNormalImageOffState(UIManager::sliceNamedInMain("Slice-picture-109_"));
  setHoverImageOffState(UIManager::sliceNamedInMain("Slice-picture-115_"));
  setAlterImageOffState(UIManager::sliceNamedInMain("Slice-picture-111_"));
  setDisableImageOffState(UIManager::sliceNamedInMain("Slice-picture-117_"));
  setNormalImageMixState(UIManager::sliceNamedInMain("mainform-287"));
  setHoverImageMixState(UIManager::sliceNamedInMain("mainform-288"));
  setAlterImageMixState(UIManager::sliceNamedInMain("mainform-289"));
  setDisableImageMixState(UIManager::sliceNamedInMain("mainform-290"));
}

void MGCheckBoxCell::setTitle(const QString& title) { attributedTitle_.text = title; }

QFont MGCheckBoxCell::font() const { return font_ ? *font_ : QApplication::font(); }

QImage MGCheckBoxCell::currentImage() const {
  auto pick = [this](const QImage& on, const QImage& mixed, const QImage& off) -> QImage {
    switch (state_) {
      case OnState: return on;
      case MixedState: return mixed;
      case OffState: return off;
      default: return QImage();
    }
  };
  if (!enabled_) return pick(disableImageOnState_, disableImageMixState_, disableImageOffState_);
  if (mouseOver_) return pick(hoverImageOnState_, hoverImageMixState_, hoverImageOffState_);
  if (mouseDown_) return pick(alterImageOnState_, alterImageMixState_, alterImageOffState_);
  return pick(normalImageOnState_, normalImageMixState_, normalImageOffState_);
}

MGCheckBoxCell::Layout MGCheckBoxCell::layoutInFrame(const QRectF& frame, const QSizeF& imageSize, int imagePosition) {
  const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
  const qreal iw = imageSize.width(), ih = imageSize.height();
  const qreal dx = std::trunc((w - iw) * 0.5);
  const qreal dy = std::trunc((h - ih) * 0.5);
  Layout layout;
  switch (imagePosition) {
    case NoImage:
      layout.title = frame;
      break;
    case ImageOnly:
      layout.image = QRectF(x + dx, y + dy, iw, ih);
      break;
    case ImageRight:
      layout.image = QRectF(x + w - iw, y + dy, iw, ih);
      layout.title = QRectF(x, y, w - iw - 1, h);
      break;
    case ImageBelow:
      layout.image = QRectF(x + dx, y + dy, iw, ih);
      layout.title = frame;
      break;
    default:
      layout.image = QRectF(x, y + dy, iw, ih);
      layout.title = QRectF(x + iw + 1, y, w - iw - 1, h);
      break;
  }
  return layout;
}

QRectF MGCheckBoxCell::narrowedTitleRect(const QRectF& rect) {
  if (rect.width() > 4) return QRectF(rect.x() + 2, rect.y(), rect.width() - 4, rect.height());
  return rect;
}

QRectF MGCheckBoxCell::titleDrawingRect(const QRectF& narrowed, const QSizeF& boundingSize) {
  return QRectF(narrowed.x() + 3, narrowed.y() + narrowed.height() * 0.5 - boundingSize.height() * 0.5,
                boundingSize.width(), boundingSize.height());
}

void MGCheckBoxCell::drawStandard(QPainter* painter, const QRectF& frame, const QWidget* view) const {
  QStyleOptionButton option;
  if (view) option.initFrom(view);
  option.rect = frame.toRect();
  option.text = title();
  option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
  option.state |= state_ == OnState ? QStyle::State_On : state_ == MixedState ? QStyle::State_NoChange : QStyle::State_Off;
  if (enabled_) option.state |= QStyle::State_Enabled;
  else option.state &= ~QStyle::State_Enabled;
  if (mouseOver_) option.state |= QStyle::State_MouseOver;
  if (mouseDown_) option.state |= QStyle::State_Sunken;
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawControl(QStyle::CE_CheckBox, &option, painter, view);
}

void MGCheckBoxCell::drawWithFrame(QPainter* painter, const QRectF& frame, const QWidget* view) const {
  const QImage image = currentImage();
  if (image.isNull()) {
    drawStandard(painter, frame, view);
    return;
  }
  if (backgroundColor_.isValid()) painter->fillRect(frame, backgroundColor_);
  const Layout layout = layoutInFrame(frame, image.deviceIndependentSize(), imagePosition_);
  if (layout.image) {
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(*layout.image, image);
    painter->restore();
  }
  if (layout.title && !attributedTitle_.isEmpty()) {
    AttributedString title = attributedTitle_;
    ParagraphStyle paragraph = title.attributes.paragraph.value_or(ParagraphStyle{});
    paragraph.truncation = Qt::ElideRight;
    title.attributes.paragraph = paragraph;
    if (textColor_.isValid()) title.attributes.color = textColor_;
    drawTitle(painter, title, *layout.title, view);
  }
}

QRectF MGCheckBoxCell::drawTitle(QPainter* painter, const AttributedString& title, const QRectF& rect,
                                 const QWidget* view) const {
  const QRectF narrowed = narrowedTitleRect(rect);
  const QFont titleFont = title.attributes.font.value_or(font());
  const QFontMetricsF metrics(titleFont);
  // Truncating the tail keeps the title on one line.
  const qreal width = std::min(metrics.horizontalAdvance(title.text), std::max<qreal>(narrowed.width(), 0));
  const QSizeF bounding(width, metrics.height());
  const QRectF used = titleDrawingRect(narrowed, bounding);
  QColor color = title.attributes.color.value_or(view ? view->palette().color(QPalette::WindowText)
                                                      : QApplication::palette().color(QPalette::WindowText));
  painter->save();
  QFont drawFont = titleFont;
  if (title.attributes.underline) drawFont.setUnderline(true);
  painter->setFont(drawFont);
  painter->setPen(color);
  const QRect integral = used.toAlignedRect();
  const QString text = metrics.elidedText(title.text, Qt::ElideRight, std::max<qreal>(narrowed.width(), 0));
  painter->drawText(integral, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
  return used;
}
