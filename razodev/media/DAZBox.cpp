/*
 * Draws a titled box and keeps a content widget placed below the title band. The title font sets
 * the height of the band, and the band and the margins set the place of the content, so changes to
 * either go through layoutContent(). Colours, images and option bits are only stored by their
 * setters and take effect in paintEvent(), which each of those setters requests with update().
 */
#include "DAZBox.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>

namespace {

bool isControl(const QWidget* w) {
  // Labels count as controls here, so they grey out together with the fields they describe.
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QLabel*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

}  // namespace

DAZBox::DAZBox(QWidget* parent) : QWidget(parent), contentView_(new QWidget(this)) {
  contentView_->setObjectName(QStringLiteral("DAZBoxContentView"));
  titleFont_ = QApplication::font();
  titleFont_.setPixelSize(12);
  // Needs both the content view and the title font, so it comes last.
  layoutContent();
}

DAZBox::~DAZBox() = default;

// ---- title ------------------------------------------------------------------------

void DAZBox::setTitle(const QString& title) {
  if (title_ == title) return;
  title_ = title;
  update();
}

void DAZBox::setTitleColor(const QColor& color) {
  titleColor_ = color;
  update();
}

void DAZBox::setTitleFont(const QFont& font) {
  titleFont_ = font;
  // A new font changes the height of the band, so the content has to move as well as the title be
  // redrawn.
  layoutContent();
  update();
}

// Rounded up to whole points so that the content below starts clear of the text.
qreal DAZBox::titleBandHeight() const { return std::ceil(QFontMetricsF(titleFont_).height()); }

QRectF DAZBox::titleRect() const {
  const QFontMetricsF fm(titleFont_);
  // The 2 extra points give the text some slack on the right. The offset shifts the title only,
  // not the content.
  return QRectF(titleOffset_, 0, std::ceil(fm.horizontalAdvance(title_)) + 2, titleBandHeight());
}

// ---- content ----------------------------------------------------------------------

void DAZBox::setOffset(const QSizeF& offset) {
  margins_ = offset;
  layoutContent();
}

void DAZBox::layoutContent() {
  const qreal top = titleBandHeight();
  const QRectF area(margins_.width(), top + margins_.height(), width() - 2 * margins_.width(),
                    height() - top - 2 * margins_.height());
  // For a box of 200 by 100, a band of 15 and margins of 10 and 5, the content is at (10, 20) and
  // measures 180 by 75. In a box too small for its margins the size turns negative, and
  // normalized() swaps the edges to make it positive.
  contentView_->setGeometry(area.toRect().normalized());
}

void DAZBox::setGroupControlsEabled(bool enabled) {
  // Looks at direct children only: a plain container is skipped, and so are the controls inside
  // it.
  for (QObject* child : contentView_->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && isControl(w)) w->setEnabled(enabled);
  }
}

// ---- drawing fields ---------------------------------------------------------------

void DAZBox::setTitleOffset(float offset) {
  titleOffset_ = offset;
  update();
}

void DAZBox::setBaselineColor(const QColor& color) {
  baselineColor_ = color;
  update();
}

void DAZBox::setDrawOption(quint32 option) {
  // A set of bits tested one by one in paintEvent(), so several kinds of drawing can be on
  // together.
  drawOption_ = option;
  update();
}

void DAZBox::setFillColor(const QColor& color) {
  fillColor_ = color;
  update();
}

void DAZBox::setPattern(const QImage& pattern) {
  pattern_ = pattern;
  update();
}

void DAZBox::setGradient(const QGradientStops& gradient) {
  gradient_ = gradient;
  update();
}

void DAZBox::setTitleUnderLineGap(float gap) {
  titleUnderLineGap_ = gap;
  update();
}

// ---- drawing ----------------------------------------------------------------------

void DAZBox::drawBaseLineInRect(QPainter& painter, const QRectF& rect) const {
  // A one-point line along the rectangle's bottom edge, its whole width.
  painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1),
                   baselineColor_.isValid() ? baselineColor_ : defaultBaselineColor());
}

void DAZBox::drawTitleUnderLine(QPainter& painter) const {
  // The gap is taken off both ends: width 200 and gap 10 give a line from 10 to 190. A gap of half
  // the width or more leaves nothing to draw.
  const qreal w = width() - 2.0 * titleUnderLineGap_;
  if (w <= 0) return;
  // Measured from the band, so the line moves with the title font and is there even without a
  // title.
  const qreal y = titleRect().bottom() + kUnderlineGap;
  painter.fillRect(QRectF(titleUnderLineGap_, y, w, 1), titleUnderlineColor());
}

void DAZBox::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  const QRectF bounds = rect();
  // The order is the stacking: fill, gradient, pattern, title, then the lines, each over what came
  // before.
  if (drawOption_ & kDrawFillColor) p.fillRect(bounds, fillColor_);
  if ((drawOption_ & kDrawGradient) && !gradient_.isEmpty()) {
    // Runs from top to bottom, so stop 0 is the upper edge and stop 1 the lower.
    QLinearGradient g(bounds.topLeft(), bounds.bottomLeft());
    g.setStops(gradient_);
    p.fillRect(bounds, g);
  }
  // The pattern is stretched to the whole box, not tiled.
  if ((drawOption_ & kDrawPattern) && !pattern_.isNull()) p.drawImage(bounds, pattern_);

  if (!title_.isEmpty()) {
    p.setFont(titleFont_);
    p.setPen(titleColor_.isValid() ? titleColor_ : palette().color(QPalette::WindowText));
    p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
  }
  if (drawOption_ & kDrawBaseline) drawBaseLineInRect(p, bounds);
  if (drawOption_ & kDrawTitleUnderline) drawTitleUnderLine(p);
}

void DAZBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The content view is in no layout, so nothing else would fit it to the new size.
  layoutContent();
}

void DAZBox::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A repaint is enough, because the band is measured with titleFont_ and not with the widget's
  // font.
  if (event->type() == QEvent::FontChange) update();
}
