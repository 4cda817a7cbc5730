#pragma once
// The pop-up button an MTPopUpButtonCell draws: the standard combo box for
// the list of items and the choosing, painted by its cell, which styles the
// items' titles as the list opens and closes.

#include <QComboBox>
#include <memory>

#include "MTPopUpButtonCell.h"

class MTPopUpButton : public QComboBox {
  Q_OBJECT

 public:
  explicit MTPopUpButton(QWidget* parent = nullptr);
  ~MTPopUpButton() override;

  MTPopUpButtonCell* cell() const { return cell_.get(); }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<MTPopUpButtonCell> cell_;
};
