/*
 * Leaves the list and the choosing to the combo box and the painting to the cell, which gets the
 * current model again before each restyling.
 */
#include "MTPopUpButton.h"

#include <QPainter>

MTPopUpButton::MTPopUpButton(QWidget* parent)
    : QComboBox(parent), cell_(std::make_unique<MTPopUpButtonCell>()) {
  cell_->setMenu(model());
  connect(this, &QComboBox::currentIndexChanged, this, [this] { update(); });
}

MTPopUpButton::~MTPopUpButton() = default;

void MTPopUpButton::showPopup() {
  cell_->setMenu(model());
  // Restyled before the list is shown, so it opens with black titles already in place.
  cell_->attachPopUpWithFrame(QRectF(rect()), this);
  QComboBox::showPopup();
}

void MTPopUpButton::hidePopup() {
  QComboBox::hidePopup();
  cell_->setMenu(model());
  cell_->dismissPopUp();
  update();
}

void MTPopUpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  cell_->drawWithFrame(&p, QRectF(rect()), this);
}
