#pragma once
// A pop-up button drawn by CustomPopUpButtonCell: the chosen item's title
// (and image) over a three-part image; the list of items and the choosing
// are the standard combo box's.

#include <QComboBox>
#include <QMenu>
#include <memory>

#include "CustomPopUpButtonCell.h"

class CustomPopUpButton : public QComboBox {
  Q_OBJECT

 public:
  explicit CustomPopUpButton(QWidget* parent = nullptr);
  ~CustomPopUpButton() override;

  CustomPopUpButtonCell* cell() const { return cell_.get(); }
  // Replaces the cell (a subclass with its own drawing); the new cell keeps
  // its own images and settings. A null cell is ignored.
  void setCell(std::unique_ptr<CustomPopUpButtonCell> cell);
  void setLeftImage(const QImage& image);
  void setMiddleImage(const QImage& image);
  void setRightImage(const QImage& image);
  void setTitleImage(const QImage& image);
  // True draws the standard pop-up instead of the three images.
  void setUseSystemDraw(bool use);

  // The standard pop-up operations. setMenu replaces the items with the
  // menu's entries (titles and icons; separators skipped; the menu is not
  // kept). indexOfItemWithTitle answers -1 when no item has that title.
  // The select operations go through the cell, which may refuse; -1 clears
  // the selection.
  void setMenu(const QMenu* menu);
  int indexOfItemWithTitle(const QString& title) const;
  void selectItemAtIndex(int index);
  void selectItemWithTitle(const QString& title);
  int indexOfSelectedItem() const { return currentIndex(); }

  // Brings the cell up to date with the chosen item and the button's state.
  void syncCell();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<CustomPopUpButtonCell> cell_;
};
