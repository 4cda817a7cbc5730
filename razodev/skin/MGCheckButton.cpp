/*
 * Keeps two records of the check state in step: the cell's, which can also be mixed, and
 * QAbstractButton's checked flag, which can't. The cell leads: clicks and setState() change it
 * first and syncChecked() copies the result to the flag, while setChecked() from outside comes
 * back to the cell through checkStateSet(). Pointer and enable events set flags on the cell and
 * schedule a repaint. paintEvent() then lets the cell draw itself, or the widget style when the
 * plain look is on.
 */
#include "MGCheckButton.h"

#include "UIManager.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

MGCheckButton::MGCheckButton(QWidget* parent)
    : QAbstractButton(parent), checkCell_(std::make_unique<MGCheckBoxCell>()) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, true);
  // QAbstractButton emits clicked after nextCheckState(), so the action already sees the new
  // state. setState() and setChecked() don't emit it and therefore never run the action.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
  // tracking_ starts false; without this call enterEvent() and leaveEvent() would leave the cell
  // alone until the first enable change.
  updateTrackingAreas();
}

MGCheckButton::~MGCheckButton() = default;

// Flips a flag and nothing else: the skinned cell stays alive with its state, title and images, so
// switching back restores the earlier look.
void MGCheckButton::setPlainCell(bool plain) {
  plainCell_ = plain;
  update();
}

void MGCheckButton::setCheckBoxStyle(int style) {
  MGCheckBoxCell* c = checkBoxCell();
  if (!c) return;
  if (style == 1) {
    c->setNormalImageOnState(UIManager::sliceNamedInMain("Radio_Checked_Normal"));
    c->setHoverImageOnState(UIManager::sliceNamedInMain("Radio_Checked_Normal"));
    // In radio style the alter image is the normal image of the opposite state; in style 0 both
    // states share one alter image.
    c->setAlterImageOnState(UIManager::sliceNamedInMain("Radio_Unchecked_Normal"));
    c->setDisableImageOnState(UIManager::sliceNamedInMain("Radio_Checked_Disabled"));
    c->setNormalImageOffState(UIManager::sliceNamedInMain("Radio_Unchecked_Normal"));
    c->setHoverImageOffState(UIManager::sliceNamedInMain("Radio_Unchecked_Hover"));
    c->setAlterImageOffState(UIManager::sliceNamedInMain("Radio_Checked_Normal"));
    c->setDisableImageOffState(UIManager::sliceNamedInMain("Radio_Unchecked_Disabled"));
  } else if (style == 0) {
    c->setNormalImageOnState(UIManager::sliceNamedInMain("Slice-picture-113_"));
    c->setHoverImageOnState(UIManager::sliceNamedInMain("Slice-picture-113_"));
    c->setAlterImageOnState(UIManager::sliceNamedInMain("Slice-picture-111_"));
    c->setDisableImageOnState(UIManager::sliceNamedInMain("CheckBox_Checked_Disabled"));
    c->setNormalImageOffState(UIManager::sliceNamedInMain("Slice-picture-109_"));
    c->setHoverImageOffState(UIManager::sliceNamedInMain("Slice-picture-115_"));
    c->setAlterImageOffState(UIManager::sliceNamedInMain("Slice-picture-111_"));
    c->setDisableImageOffState(UIManager::sliceNamedInMain("Slice-picture-117_"));
  } else {
    return;
  }
  update();
}

int MGCheckButton::state() const { return checkCell_->state(); }

void MGCheckButton::setState(int state) {
  checkCell_->setState(state);
  syncChecked();
  update();
}

// The guard matters for the mixed state. Mixed gives setChecked(false), and Qt calls
// checkStateSet() even when the flag doesn't change; unguarded, that would write OffState to the
// cell and lose the mixed state.
void MGCheckButton::syncChecked() {
  syncing_ = true;
  setChecked(checkCell_->state() == MGCheckBoxCell::OnState);
  syncing_ = false;
}

// Replaces Qt's plain toggle so that the cell decides what follows. No update() is needed because
// QAbstractButton repaints once the click has moved the state.
void MGCheckButton::nextCheckState() {
  checkCell_->setState(checkCell_->nextState());
  syncChecked();
}

void MGCheckButton::checkStateSet() {
  // setChecked() from outside the button: follow it.
  if (syncing_) return;
  checkCell_->setState(isChecked() ? MGCheckBoxCell::OnState : MGCheckBoxCell::OffState);
  update();
}

void MGCheckButton::setTitle(const QString& title) {
  checkCell_->setTitle(title);
  // The text is stored in the button as well because sizeHint() and the plain look read text(),
  // not the cell's title.
  setText(title);
  update();
}

void MGCheckButton::setAttributedTitle(const AttributedString& title) {
  checkCell_->setAttributedTitle(title);
  setText(title.text);
  update();
}

QColor MGCheckButton::textColor() const { return checkBoxCell() ? checkBoxCell()->textColor() : QColor(); }
void MGCheckButton::setTextColor(const QColor& color) {
  if (MGCheckBoxCell* c = checkBoxCell()) {
    c->setTextColor(color);
    update();
  }
}
QColor MGCheckButton::bgColor() const { return checkCell_->backgroundColor(); }
void MGCheckButton::setBgColor(const QColor& color) {
  checkCell_->setBackgroundColor(color);
  update();
}

// Stamps out one getter and setter pair per image, so that every setter also schedules a repaint.
#define FORWARD_IMAGE(getter, setter)                                      \
  QImage MGCheckButton::getter() const { return checkCell_->getter(); }    \
  void MGCheckButton::setter(const QImage& image) {                        \
    checkCell_->setter(image);                                             \
    update();                                                              \
  }
FORWARD_IMAGE(normalImageOnState, setNormalImageOnState)
FORWARD_IMAGE(normalImageOffState, setNormalImageOffState)
FORWARD_IMAGE(hoverImageOnState, setHoverImageOnState)
FORWARD_IMAGE(hoverImageOffState, setHoverImageOffState)
FORWARD_IMAGE(alterImageOnState, setAlterImageOnState)
FORWARD_IMAGE(alterImageOffState, setAlterImageOffState)
FORWARD_IMAGE(disableImageOnState, setDisableImageOnState)
FORWARD_IMAGE(disableImageOffState, setDisableImageOffState)
#undef FORWARD_IMAGE

void MGCheckButton::updateTrackingAreas() {
  tracking_ = isEnabled();
  setMouseTracking(tracking_);
  // A button disabled under the pointer would otherwise keep its hover or pressed flag.
  if (!tracking_) {
    checkCell_->setMouseOver(false);
    checkCell_->setMouseDown(false);
  }
}

// Image, a 1 pixel gap, then the title plus 8. A 16 x 16 image with a title 40 wide and a font 14
// high gives 65 x 16; without a title the width is 17. A missing image counts as 16 x 16.
QSize MGCheckButton::sizeHint() const {
  const QImage image = checkCell_->currentImage();
  const QSize imageSize = image.isNull() ? QSize(16, 16) : image.deviceIndependentSize().toSize();
  const QFontMetrics metrics(checkCell_->font());
  const int titleWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 8;
  return QSize(imageSize.width() + 1 + titleWidth, std::max(imageSize.height(), metrics.height()));
}

void MGCheckButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  checkCell_->setEnabled(isEnabled());
  if (plainCell_) {
    // A plain button cell: the standard check box without the skin.
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    // initFrom() copies what any widget has, such as enabled and focus, but not the check state. A
    // mixed button shows as off here, since its checked flag is false.
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
    return;
  }
  checkCell_->drawWithFrame(&painter, QRectF(rect()), this);
}

void MGCheckButton::enterEvent(QEnterEvent* event) {
  // Qt still delivers enter and leave events to a disabled widget, so the flag has to be tested
  // here.
  if (tracking_) {
    checkCell_->setMouseDown(false);
    checkCell_->setMouseOver(true);
    update();
  }
  QAbstractButton::enterEvent(event);
}

void MGCheckButton::leaveEvent(QEvent* event) {
  if (tracking_) {
    checkCell_->setMouseOver(false);
    checkCell_->setMouseDown(false);
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void MGCheckButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    checkCell_->setMouseDown(true);
    checkCell_->setMouseOver(false);
    // Paints at once instead of queueing, so the pressed look shows even on a very short click.
    repaint();
  }
  QAbstractButton::mousePressEvent(event);
}

void MGCheckButton::mouseReleaseEvent(QMouseEvent* event) {
  // The base class performs the click, so the state moves and the action runs while the cell still
  // counts as pressed. Over is cleared too, so hover returns only with the next enter event.
  QAbstractButton::mouseReleaseEvent(event);
  checkCell_->setMouseDown(false);
  checkCell_->setMouseOver(false);
  update();
}

void MGCheckButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    checkCell_->setEnabled(isEnabled());
    updateTrackingAreas();
    update();
  }
  QAbstractButton::changeEvent(event);
}

// The whole widget takes clicks, title included. The base class asks this on release as well, so
// letting go outside cancels the click.
bool MGCheckButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }
