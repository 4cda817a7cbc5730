/*
 * Draws a menu row from a few state flags and sends its action on a mouse press. Setters, hover
 * and press only change the flags and ask for a repaint; paintEvent derives the background, icon
 * and title position from them each time. The static geometry functions measure y from the bottom,
 * so their rectangles must go through toWidget before they are drawn.
 */
#include "MenuItemView.h"

#include <QMouseEvent>
#include <QPainter>

#include "MenuTitleText.h"
#include "TextFieldFont.h"

MenuItemView::MenuItemView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

MenuItemView::MenuItemView(const QRect& frame, QWidget* parent) : MenuItemView(parent) {
  setGeometry(frame);
}

MenuItemView::~MenuItemView() = default;

void MenuItemView::setTitle(const QString& title) {
  title_ = title;
  update();
}

void MenuItemView::setIcon(const QImage& icon) {
  icon_ = icon;
  update();
}

void MenuItemView::setAlterIcon(const QImage& icon) {
  alterIcon_ = icon;
  update();
}

void MenuItemView::setIsSelected(bool selected) {
  selected_ = selected;
  update();
}

void MenuItemView::setIsEnable(bool enable) {
  enabled_ = enable;
  update();
}

void MenuItemView::sendTargetAction() {
  // target_ is a QPointer, so it turns null by itself when the target is destroyed.
  if (!enabled_ || !target_ || !selector_) return;
  selector_(this);
}

QColor MenuItemView::backgroundColor(bool enabled, bool selected, bool hovered) {
  if (enabled && (selected || hovered)) return QColor(9, 141, 255);
  return QColor::fromRgbF(221 / 255.0, 221 / 255.0, 221 / 255.0);
}

QColor MenuItemView::titleColor() { return QColor(52, 49, 58); }

QSizeF MenuItemView::measureTitle(const QString& title) {
  // The limit also bounds the painted title: text that needs more than 200 by 26 is cut to that
  // box when drawn.
  return MenuTitleText::boundingSize(title, systemFontOfSize(11), QSizeF(200, 26));
}

QRectF MenuItemView::iconRect(qreal rowHeight, const QSizeF& iconSize) {
  return QRectF(QPointF(10, (rowHeight - iconSize.height()) / 2), iconSize);
}

QRectF MenuItemView::titleRect(qreal rowHeight, qreal normalIconWidth, const QSizeF& textSize) {
  // A margin of 10, the icon and a gap of 6: an icon 16 wide puts the title at x 32, no icon at x
  // 16.
  return QRectF(QPointF(normalIconWidth + 6 + 10, (rowHeight - textSize.height()) / 2), textSize);
}

QRectF MenuItemView::toWidget(const QRectF& r) const {
  // Turns the bottom-up y into a top-down one: in a row 26 high, a rectangle at y 5 with height 10
  // moves to 11.
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void MenuItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Overwritten on every paint, so a colour given to setBgColor lasts only until the next one.
  bgColor_ = backgroundColor(enabled_, selected_, hover_);
  p.fillRect(rect(), bgColor_);

  const QImage& shown = (selected_ || hover_) ? alterIcon_ : icon_;
  if (!shown.isNull()) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(toWidget(iconRect(height(), shown.deviceIndependentSize())), shown);
    p.restore();
  }
  if (!title_.isEmpty()) {
    // Uses the normal icon's width even while the other icon is shown, so the title does not jump
    // on hover.
    const qreal iconWidth = icon_.isNull() ? 0 : icon_.deviceIndependentSize().width();
    const QRectF r = titleRect(height(), iconWidth, measureTitle(title_));
    MenuTitleText::draw(&p, toWidget(r), title_, systemFontOfSize(11), titleColor());
  }
}

void MenuItemView::mousePressEvent(QMouseEvent* event) {
  // The action goes out on the press, not on the release.
  setIsSelected(true);
  // The action may delete this row, for instance by closing its menu, so no member may be touched
  // afterwards unless the guard is still set.
  QPointer<MenuItemView> self(this);
  sendTargetAction();
  if (!self) return;
  QWidget::mousePressEvent(event);
  update();
}

void MenuItemView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!enabled_) return;
  hover_ = true;
  // repaint() draws at once, where update() would wait for the event loop.
  repaint();
}

void MenuItemView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!enabled_) return;
  hover_ = false;
  repaint();
}
