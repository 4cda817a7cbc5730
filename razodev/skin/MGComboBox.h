#pragma once
// A combo box painted through MGComboBoxCell: the kit's
// pull-down frame and arrow, its text left of the arrow, no focus ring, and
// a drop-down list with a white background and a knob-only scroll bar.

#include <QComboBox>

#include "MGComboBoxCell.h"

class MGComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit MGComboBox(QWidget* parent = nullptr);

  MGComboBoxCell* cell() { return &cell_; }
  const MGComboBoxCell* cell() const { return &cell_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  MGComboBoxCell cell_;
};
