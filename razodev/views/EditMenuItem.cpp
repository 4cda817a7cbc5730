/*
 * Paints one menu row from its state and sends its action. Setters and hover handlers store a
 * value and ask for a repaint; paintEvent then works out colours, check image and title position
 * afresh. Rectangles are kept with y growing upwards and flipped by toWidget just before drawing.
 * Pointer events reach the same mouseEntered and mouseExited that other code can call directly.
 */
#include "EditMenuItem.h"

#include <QPainter>
#include <QResizeEvent>

#include "EditMenu.h"
#include "MenuTitleText.h"
#include "TextFieldFont.h"
#include "UIManager.h"

EditMenuItem* EditMenuItem::initWithTitle(const QString& title, QObject* target, SkinAction action,
                                          QWidget* parent) {
  // Only a null title is refused; an empty one makes a row that draws no text.
  if (title.isNull()) return nullptr;
  return new EditMenuItem(title, target, std::move(action), false, parent);
}

EditMenuItem* EditMenuItem::initSeparator(QWidget* parent) {
  return new EditMenuItem(QString(), nullptr, SkinAction(), true, parent);
}

EditMenuItem::EditMenuItem(const QString& title, QObject* target, SkinAction action, bool separator,
                           QWidget* parent)
    : QWidget(parent),
      title_(title),
      target_(target),
      action_(std::move(action)),
      separator_(separator),
      titleFont_(systemFontOfSize(13)),
      titleColor_(QColor::fromRgbF(87 / 255.0, 87 / 255.0, 87 / 255.0)) {
  setFocusPolicy(Qt::ClickFocus);
  if (separator_) {
    titleRect_ = QRectF(kTitleLeft, -1, 0, 25);
    resize(57, int(kSeparatorHeight));
    seenWidth_ = 57;
    return;
  }
  const QSizeF measured = measureTitle(title_);
  titleRect_ = QRectF(kTitleLeft, -1, measured.width(), 25);
  // A title measured 40.4 wide gives 57.4, so the row is 57 wide.
  resize(qRound(measured.width() + 17), int(kRowHeight));
  // Qt holds back the resize event of a hidden widget until it is shown. Recording the width now
  // keeps that first event from counting as growth when the size has not changed since.
  seenWidth_ = width();
}

EditMenuItem::~EditMenuItem() = default;

QSizeF EditMenuItem::measureTitle(const QString& title) {
  return MenuTitleText::boundingSize(title, systemFontOfSize(11), QSizeF(200, 25));
}

void EditMenuItem::setTitle(const QString& title) {
  title_ = title;
  update();
}

void EditMenuItem::setIsEnable(bool enable) {
  enabled_ = enable;
  update();
}

void EditMenuItem::setIsSelected(bool selected) {
  selected_ = selected;
  update();
}

void EditMenuItem::setTitleFont(const std::optional<QFont>& font, const QColor& color) {
  titleFont_ = font;
  titleColor_ = color;
  update();
}

void EditMenuItem::setSelectImage(const QImage& image) {
  selectImage_ = image;
  update();
}

void EditMenuItem::setHightlightSelectImage(const QImage& image) {
  hightlightSelectImage_ = image;
  update();
}

void EditMenuItem::highlight() {
  mouseIn_ = true;
  update();
}

void EditMenuItem::mouseEntered() {
  mouseIn_ = true;
  update();
}

void EditMenuItem::mouseExited() {
  mouseIn_ = false;
  update();
}

void EditMenuItem::sendTargetAction() {
  // The target is held in a QPointer, which turns null once the object is destroyed, so a stale
  // row sends nothing.
  if (!enabled_ || !target_ || !action_) return;
  action_(this);
}

EditMenuItem::Look EditMenuItem::rowLook(bool enabled, bool hovered, bool separator,
                                         const QColor& titleColor) {
  // Tested before hover, so a disabled row looks the same with or without the pointer over it.
  if (!enabled)
    return {separator ? editmenu::colorWithHexString(QStringLiteral("#e6ecf2")) : QColor(Qt::white),
            editmenu::colorWithHexString(QStringLiteral("#ccd5de"))};
  // A separator ignores hover and stays white while enabled.
  if (!hovered || separator) return {QColor(Qt::white), titleColor};
  return {editmenu::selectionBlue(), QColor(Qt::white)};
}

QRectF EditMenuItem::checkImageRect(qreal rowHeight, const QSizeF& imageSize) {
  // Centres the image vertically: one 12 high in a 30-point row gets y (30 - 12) / 2 = 9.
  return QRectF(QPointF(kTitleLeft, (rowHeight - imageSize.height()) / 2), imageSize);
}

QImage EditMenuItem::checkImage(bool hovered) const {
  if (hovered && !separator_)
    return hightlightSelectImage_.isNull()
               ? UIManager::sliceNamedInMain(QStringLiteral("Guidancemap-127"))
               : hightlightSelectImage_;
  return selectImage_.isNull() ? UIManager::sliceNamedInMain(QStringLiteral("Guidancemap-125"))
                               : selectImage_;
}

QRectF EditMenuItem::toWidget(const QRectF& r) const {
  // The distance from the top is the height minus the rectangle's upper edge. The title's y -1 and
  // height 25 in a 30-point row give 30 + 1 - 25 = 6.
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void EditMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Look look = rowLook(enabled_, mouseIn_, separator_,
                            titleColor_.isValid() ? titleColor_ : QColor(Qt::black));
  p.fillRect(rect(), look.background);

  const QImage image = checkImage(mouseIn_);
  // The size in logical units: an image 24 pixels wide with pixel ratio 2 counts as 12.
  const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize();
  if (selected_ && !image.isNull()) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(toWidget(checkImageRect(height(), imageSize)), image);
    p.restore();
  }
  // Done whether or not the row is selected, so the title does not shift when the check mark
  // appears. A 12-wide image puts it at 12 + 8.5 + 5 = 25.5.
  titleRect_.moveLeft(titleXAfterImage(imageSize.width()));
  if (!title_.isEmpty()) {
    QFont font = titleFont_.value_or(systemFontOfSize(12));
    MenuTitleText::draw(&p, toWidget(titleRect_), title_, font, look.text);
  }
}

void EditMenuItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only a row that grows widens its title (the size last seen counts, so
  // sizes set while the row was hidden are compared too).
  if (event->size().width() > seenWidth_) titleRect_.setWidth(event->size().width() - 17);
  // Updated on shrinking too, so growth is judged from the latest width. Going from 100 to 60
  // leaves the title's width alone; going on to 80 sets it to 63.
  seenWidth_ = event->size().width();
}

void EditMenuItem::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  mouseEntered();
}

void EditMenuItem::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  mouseExited();
}
