/*
 * Adds a right-aligned category label to the base row by overriding the base's look and layout
 * steps, each of which runs the base version first.
 */
#include "RecentlyTCV.h"

#include "OVHoverButton.h"

#include <QLabel>

RecentlyTCV::RecentlyTCV(QWidget* parent) : FormatDetailTCV(parent) {
  setObjectName(identifier());
  lblCategory_ = new QLabel(this);
  QFont f = lblCategory_->font();
  f.setPixelSize(11);
  lblCategory_->setFont(f);
  lblCategory_->setTextFormat(Qt::PlainText);
  lblCategory_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Virtual calls made during the base constructor cannot reach these overrides, so look and
  // layout are run here, once the label exists.
  applyLook(false);
  layoutParts();
}

RecentlyTCV::~RecentlyTCV() = default;

void RecentlyTCV::applyLook(bool selected) {
  FormatDetailTCV::applyLook(selected);
  if (lblCategory_) colourLabel(lblCategory_, selected);
}

void RecentlyTCV::layoutParts() {
  FormatDetailTCV::layoutParts();
  if (!lblCategory_) return;
  // The sub-category's name takes the right end of the title line.
  const QRect title = textField()->geometry();
  // QRect::right() is left + width - 1, hence the + 1. A title at 60 with width 240 puts the label
  // at 300 - 110 = 190 and keeps 190 - 6 - 60 = 124 pixels; a title narrower than 110 goes wholly
  // to the label.
  const int categoryLeft = std::max(title.left(), title.right() + 1 - kCategoryTextWidth);
  lblCategory_->setGeometry(categoryLeft, title.top(), title.right() + 1 - categoryLeft, title.height());
  textField()->setGeometry(title.left(), title.top(), std::max(0, categoryLeft - 6 - title.left()), title.height());
}
