#pragma once
// The look of a combo box drawn like the kit's pull-down button: the frame
// and the arrow come from a pull-down button cell (draw mode 1, arrow shown,
// icon style 4, no title), the text is drawn by the cell itself left of the
// arrow. The cell also gives the combo box's drop-down list a white
// background and a scroll bar that shows only its knob.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "MGPullDownButtonCell.h"

class QComboBox;

class MGComboBoxCell {
 public:
  MGComboBoxCell();

  MGPullDownButtonCell* pullDownButtonCell() { return &pullDownButtonCell_; }
  const MGPullDownButtonCell* pullDownButtonCell() const { return &pullDownButtonCell_; }

  // Sets up the drop-down list of `comboBox`: white background and a
  // knob-only vertical scroll bar with a white background. The cell keeps
  // the combo box to answer the list's colour.
  void attachToComboBox(QComboBox* comboBox);

  // Where the text goes: the cell frame moved 2 points down, its width cut
  // to the x of the arrow's frame.
  static QRectF textRect(const QRectF& cellFrame, const QRectF& arrowFrame);
  // The text starts this far into the text rectangle, clear of the frame's
  // left edge.
  static constexpr qreal kTextInset = 4.0;

  // Frame, arrow and then `text` in `textColor`, in a widget's coordinates.
  void drawWithFrame(QPainter* painter, const QRectF& cellFrame, const QString& text,
                     const QFont& font, const QColor& textColor) const;
  // No focus ring is drawn.
  void drawFocusRingMaskWithFrame(QPainter* painter, const QRectF& cellFrame) const;
  bool drawsBackground() const { return false; }

  // Background colour of the drop-down list (invalid without a combo box).
  void setDropDownMenuBGColor(const QColor& color);
  QColor dropDownMenuBGColor() const;

 private:
  MGPullDownButtonCell pullDownButtonCell_;
  QComboBox* comboBox_ = nullptr;
};
