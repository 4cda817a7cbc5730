/*
 * Draws a format row and keeps three separate states: the row's selection, the pointer over the
 * row, and the pointer over each button. Selection sets the icon slice and text colours, the row
 * hover decides whether the delete button shows, and the button hover picks that button's image.
 * Hover over a button arrives through an event filter installed when the button is set, and is
 * worked out afresh from the cursor position when the cell is shown. Replacing a button destroys
 * the old one and resets its hover flag.
 */
#include "FormatDetailTCV.h"

#include "OVHoverButton.h"
#include "UIManager.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

namespace {

constexpr int kIconSize = 32;
constexpr int kIconLeft = 12;
constexpr int kTextLeft = kIconLeft + kIconSize + 10;
constexpr int kRightMargin = 12;
constexpr int kButtonGap = 6;
constexpr int kSizeTextWidth = 130;

QFont pixelFont(const QFont& base, int px) {
  QFont f = base;
  f.setPixelSize(px);
  return f;
}

}  // namespace

FormatDetailTCV::FormatDetailTCV(QWidget* parent) : QWidget(parent) {
  setObjectName(identifier());
  imageView_ = new QLabel(this);
  imageView_->setScaledContents(true);
  textField_ = new QLabel(this);
  textField_->setFont(pixelFont(textField_->font(), 13));
  lblSize_ = new QLabel(this);
  lblSize_->setFont(pixelFont(lblSize_->font(), 11));
  lblAVEncoder_ = new QLabel(this);
  lblAVEncoder_->setFont(pixelFont(lblAVEncoder_->font(), 11));
  for (QLabel* l : {textField_, lblSize_, lblAVEncoder_}) l->setTextFormat(Qt::PlainText);
  // The button setters lay out the cell, which touches all four labels, so the labels must exist
  // by now.
  setBtnModify(new OVHoverButton(this));
  setBtnDelete(new OVHoverButton(this));
  btnModify_->setToolTip(QString());
  resize(400, kRowHeight);
  // During construction a virtual call runs this class's own version, so a subclass's override of
  // the look or layout takes no part here.
  applyLook(false);
  layoutParts();
}

FormatDetailTCV::~FormatDetailTCV() = default;

void FormatDetailTCV::watchButton(OVHoverButton* button) {
  button->setParent(this);
  button->setAlphaValue(1.0);
  button->setFocusPolicy(Qt::NoFocus);
  button->resize(kButtonSize, kButtonSize);
  // Enter and Leave go to the button itself, not to the cell, so the cell has to filter the
  // button's events to see them.
  button->installEventFilter(this);
}

void FormatDetailTCV::setBtnModify(OVHoverButton* button) {
  // Setting the same button again must stop here, or it would be deleted and then used.
  if (button == btnModify_) return;
  delete btnModify_;
  btnModify_ = button;
  if (!button) return;
  watchButton(button);
  button->setImage(UIManager::sliceNamedInMain(modifyNormalSlice()));
  button->setAlternateImage(UIManager::sliceNamedInMain(modifyPressedSlice()));
  mouseInSideModifyBtn_ = false;
  layoutParts();
}

void FormatDetailTCV::setBtnDelete(OVHoverButton* button) {
  if (button == btnDelete_) return;
  delete btnDelete_;
  btnDelete_ = button;
  if (!button) return;
  watchButton(button);
  button->setImage(UIManager::sliceNamedInMain(deleteNormalSlice()));
  button->setAlternateImage(UIManager::sliceNamedInMain(deletePressedSlice()));
  // It stays hidden until setMouseInside() or setShouldHideDeleteBtn() next works out its
  // visibility.
  button->setHidden(true);
  mouseInSideDeleteBtn_ = false;
  layoutParts();
}

void FormatDetailTCV::setIconName(const QString& name) {
  iconName_ = name;
  applyLook(selectedLook_);
}

void FormatDetailTCV::setShouldHideDeleteBtn(bool hide) {
  shouldHideDeleteBtn_ = hide;
  // Same rule as in setMouseInside(), so the two calls may come in either order: with the pointer
  // inside, passing false shows the button at once and passing true hides it.
  if (btnDelete_) btnDelete_->setHidden(!(mouseInside_ && !shouldHideDeleteBtn_));
}

void FormatDetailTCV::setMouseInside(bool inside) {
  mouseInside_ = inside;
  if (btnDelete_) btnDelete_->setHidden(!(inside && !shouldHideDeleteBtn_));
}

void FormatDetailTCV::setMouseInSideModifyBtn(bool inside) {
  mouseInSideModifyBtn_ = inside;
  // Only the normal image is swapped; the pressed image set with the button stays.
  if (btnModify_)
    btnModify_->setImage(UIManager::sliceNamedInMain(inside ? modifyHoverSlice() : modifyNormalSlice()));
}

void FormatDetailTCV::setMouseInSideDeleteBtn(bool inside) {
  mouseInSideDeleteBtn_ = inside;
  if (btnDelete_)
    btnDelete_->setImage(UIManager::sliceNamedInMain(inside ? deleteHoverSlice() : deleteNormalSlice()));
}

// A cell can appear under a resting pointer, so the flags are taken from the cursor position. The
// buttons are children of the cell, so their geometry and the mapped point share its coordinates.
void FormatDetailTCV::updateTrackingAreas() {
  const QPoint p = mapFromGlobal(QCursor::pos());
  setMouseInSideModifyBtn(btnModify_ && btnModify_->geometry().contains(p));
  setMouseInSideDeleteBtn(btnDelete_ && btnDelete_->geometry().contains(p));
}

bool FormatDetailTCV::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::Enter || t == QEvent::Leave) {
    const bool inside = t == QEvent::Enter;
    if (watched == btnModify_) setMouseInSideModifyBtn(inside);
    if (watched == btnDelete_) setMouseInSideDeleteBtn(inside);
  }
  // The event is passed on, so the button still handles its own Enter and Leave.
  return QWidget::eventFilter(watched, event);
}

void FormatDetailTCV::setBackgroundStyle(int style) {
  backgroundStyle_ = style;
  bool inRow = false;
  const bool selected = FormatCategoryTCV::rowSelectionOf(this, &inRow);
  if (inRow) applyLook(selected);
}

void FormatDetailTCV::colourLabel(QLabel* label, bool selected) {
  FormatCategoryTCV::colourText(label, selected ? FormatCategoryTCV::accentColor() : FormatCategoryTCV::textColor());
}

void FormatDetailTCV::applyLook(bool selected) {
  selectedLook_ = selected;
  const QImage icon =
      iconName_.isEmpty()
          ? QImage()
          : UIManager::sliceNamed(FormatCategoryTCV::iconSliceName(iconName_, selected), FormatCategoryTCV::iconAtlas());
  imageView_->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
  for (QLabel* l : {textField_, lblSize_, lblAVEncoder_}) colourLabel(l, selected);
}

void FormatDetailTCV::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void FormatDetailTCV::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateTrackingAreas();
}

void FormatDetailTCV::layoutParts() {
  if (!textField_) return;
  const int w = width();
  const int h = height();
  // At 400 x 50 the buttons sit at y = 15, settings at x = 368 and delete at 342, and the text
  // ends at 336. The delete button's place is kept even while it is hidden, so the texts do not
  // shift on hover.
  const int buttonTop = (h - kButtonSize) / 2;
  const int modifyLeft = w - kRightMargin - kButtonSize;
  const int deleteLeft = modifyLeft - kButtonGap - kButtonSize;
  if (btnModify_) btnModify_->setGeometry(modifyLeft, buttonTop, kButtonSize, kButtonSize);
  if (btnDelete_) btnDelete_->setGeometry(deleteLeft, buttonTop, kButtonSize, kButtonSize);
  const int textRight = deleteLeft - kButtonGap;
  imageView_->setGeometry(kIconLeft, (h - kIconSize) / 2, kIconSize, kIconSize);
  // The text block is 36 high: a title of 18, a gap of 2 and a second line of 16. In a 50 high row
  // it starts at 7.
  const int top = (h - 36) / 2;
  textField_->setGeometry(kTextLeft, top, std::max(0, textRight - kTextLeft), 18);
  lblSize_->setGeometry(kTextLeft, top + 20, kSizeTextWidth, 16);
  // The codec text starts at 54 + 130 + 8 = 192, which leaves it 144 at width 400.
  const int encoderLeft = kTextLeft + kSizeTextWidth + 8;
  lblAVEncoder_->setGeometry(encoderLeft, top + 20, std::max(0, textRight - encoderLeft), 16);
}
