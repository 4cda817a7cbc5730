/*
 * Extends the base cell with a check box and a play button and passes clicks on them to the
 * delegate. Enter, move and leave events feed one flag, mouseInside_, and the play button is shown
 * or hidden only when that flag changes. reset() returns the cell to its starting state, and
 * layoutSubviews() places the children around the picture that the base class has laid out.
 */
#include "MTMediaBrowserItemView.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>

#include "HoverButton.h"
#include "ImageNamed.h"
#include "MTMediaBrowserViewCellDelegate.h"

MTMediaBrowserItemView::MTMediaBrowserItemView(QWidget* parent)
    : MTMediaBrowserItemView(0, defaultReuseIdentifier(), parent) {}

MTMediaBrowserItemView::MTMediaBrowserItemView(int style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : MTMediaBrowserViewCell(style, reuseIdentifier, parent) {
  init();
}

MTMediaBrowserItemView::~MTMediaBrowserItemView() = default;

void MTMediaBrowserItemView::init() {
  textLabel()->hide();
  checkbox_ = new QCheckBox(this);
  QFont font = checkbox_->font();
  font.setPointSizeF(12);
  checkbox_->setFont(font);
  checkbox_->setFocusPolicy(Qt::NoFocus);
  // Only a click by the user is reported, not a state set by the program.
  connect(checkbox_, &QCheckBox::clicked, this, [this] { checkBoxStateChanged(); });

  playButton_ = new HoverButton(this);
  playButton_->setImage(platform::imageNamed(QStringLiteral("Con_playbtn_normal")));
  playButton_->setAlternateImage(platform::imageNamed(QStringLiteral("Con_playbtn_down")));
  playButton_->setFocusPolicy(Qt::NoFocus);
  connect(playButton_, &HoverButton::clicked, this, [this] { playButtonClicked(); });

  // Without tracking, move events arrive only while a mouse button is held, and the play button
  // would not follow the pointer.
  setMouseTracking(true);
  reset();
  layoutSubviews();
}

void MTMediaBrowserItemView::reset() {
  MTMediaBrowserViewCell::reset();
  if (!checkbox_) return;
  checkbox_->setText(QString());
  // Setting the state in code does not emit clicked(), so a reset is not reported to the delegate.
  checkbox_->setCheckState(Qt::Checked);
  playButton_->hide();
  mouseInside_ = false;
}

QRect MTMediaBrowserItemView::checkBoxFrame() const { return QRect(0, height() - 19, width(), 19); }

QRect MTMediaBrowserItemView::playButtonFrame() const {
  const QRect image = imageView()->geometry();
  // For a 160 x 120 picture at (0, 0) the button lands at (54, 32), as 65 / 2 is rounded down.
  return QRect(image.x() + (image.width() - 52) / 2, image.y() + (image.height() - 55) / 2, 52, 55);
}

void MTMediaBrowserItemView::layoutSubviews() {
  // The base layout goes first because playButtonFrame() reads the picture's geometry.
  MTMediaBrowserViewCell::layoutSubviews();
  textLabel()->hide();
  if (!checkbox_) return;
  checkbox_->setGeometry(checkBoxFrame());
  playButton_->setGeometry(playButtonFrame());
  playButton_->raise();
}

void MTMediaBrowserItemView::checkBoxStateChanged() {
  if (delegate())
    delegate()->mediaBrowserViewCellDidChangedCheckboxState(this, checkbox_->checkState());
}

void MTMediaBrowserItemView::playButtonClicked() {
  // mouseInside_ stays true, so the button remains hidden until the pointer leaves the picture and
  // comes back.
  playButton_->hide();
  if (delegate()) delegate()->mediaBrowserViewCellDidClickedPlayButton(this);
}

void MTMediaBrowserItemView::setMouseInside(bool inside) {
  if (inside == mouseInside_) return;
  mouseInside_ = inside;
  playButton_->setVisible(inside);
}

// Entering the cell is not enough: over the check box strip, outside the picture, the pointer
// counts as outside.
void MTMediaBrowserItemView::trackPointer(const QPointF& position) {
  setMouseInside(imageView()->geometry().contains(position.toPoint()));
}

void MTMediaBrowserItemView::enterEvent(QEnterEvent* event) {
  MTMediaBrowserViewCell::enterEvent(event);
  trackPointer(event->position());
}

void MTMediaBrowserItemView::leaveEvent(QEvent* event) {
  MTMediaBrowserViewCell::leaveEvent(event);
  setMouseInside(false);
}

void MTMediaBrowserItemView::mouseMoveEvent(QMouseEvent* event) {
  MTMediaBrowserViewCell::mouseMoveEvent(event);
  trackPointer(event->position());
}
