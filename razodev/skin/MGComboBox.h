#pragma once
// A combo box painted through MGComboBoxCell: the kit's
// pull-down frame and arrow, its text left of the arrow, no focus ring, and
// a drop-down list with a white background and a knob-only scroll bar. When
// the box is editable, its line edit takes the text's place (no frame, no
// background of its own) so the pull-down face shows around it. The face
// has no hover or pressed look; a disabled box shows the disabled one.

#include <QComboBox>
#include <QPointer>

#include "MGComboBoxCell.h"

class QLineEdit;

class MGComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit MGComboBox(QWidget* parent = nullptr);

  MGComboBoxCell* cell() { return &cell_; }
  const MGComboBoxCell* cell() const { return &cell_; }

  // Where the text (or the line edit) goes in the box's own coordinates.
  QRect textRect() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeLineEdit();

  MGComboBoxCell cell_;
  QPointer<QLineEdit> watchedEdit_;
};
