/*
 * Draws the face in layers, frame, arrow and text, and dresses the drop-down list of the attached
 * combo box. The list colour lives in the list's own palette, not in the cell, so both colour
 * methods need a combo box attached first.
 */
#include "MGComboBoxCell.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>

#include "KnobOnlyScroller.h"

MGComboBoxCell::MGComboBoxCell() {
  pullDownButtonCell_.setDrawMode(1);
  pullDownButtonCell_.setShowArrow(true);
  pullDownButtonCell_.setIconStyle(4);
}

void MGComboBoxCell::attachToComboBox(QComboBox* comboBox) {
  // Stored before anything else because setDropDownMenuBGColor() below reads it and does nothing
  // while it is null.
  comboBox_ = comboBox;
  if (!comboBox) return;
  QAbstractItemView* list = comboBox->view();
  if (!list) return;
  auto* scroller = new KnobOnlyScroller;
  scroller->setBackgroundColor(Qt::white);
  // The list takes ownership of the scroll bar and deletes the one it had.
  list->setVerticalScrollBar(scroller);
  setDropDownMenuBGColor(Qt::white);
}

QRectF MGComboBoxCell::textRect(const QRectF& f, const QRectF& a) {
  // A frame (0, 0, 120, 24) with the arrow at x 100 gives (0, 2, 100, 24). The arrow's x serves
  // directly as the width, which relies on a frame that starts at x 0, as a widget's rect() does.
  return QRectF(f.x(), f.y() + 2, a.x(), f.height());
}

void MGComboBoxCell::drawWithFrame(QPainter* painter, const QRectF& cellFrame, const QString& text,
                                   const QFont& font, const QColor& textColor) const {
  pullDownButtonCell_.drawBackgroundWithFrame(painter, cellFrame);
  const QRectF arrow = pullDownButtonCell_.frameForComponents(MGPullDownButtonCell::ArrowComponent, cellFrame);
  pullDownButtonCell_.drawArrowWithFrame(painter, arrow);
  const QRectF r = textRect(cellFrame, arrow);
  if (r.width() <= 0 || text.isEmpty()) return;
  painter->save();
  painter->setFont(font);
  painter->setPen(textColor);
  painter->drawText(r.adjusted(kTextInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

void MGComboBoxCell::drawFocusRingMaskWithFrame(QPainter* painter, const QRectF& cellFrame) const {
  (void)painter;
  (void)cellFrame;
}

void MGComboBoxCell::setDropDownMenuBGColor(const QColor& color) {
  if (!comboBox_ || !comboBox_->view()) return;
  QAbstractItemView* list = comboBox_->view();
  QPalette palette = list->palette();
  // Base and Window get the same colour, and the viewport fills itself, so no area of the list
  // shows another background.
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Window, color);
  list->setPalette(palette);
  list->viewport()->setAutoFillBackground(true);
}

QColor MGComboBoxCell::dropDownMenuBGColor() const {
  if (!comboBox_ || !comboBox_->view()) return {};
  return comboBox_->view()->palette().color(QPalette::Base);
}
