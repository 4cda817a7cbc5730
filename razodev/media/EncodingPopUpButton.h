#pragma once
// The text-encoding chooser of the subtitle file dialog: a pop-up button
// whose entries are the encodings of a plain encoding menu
// (subTitleEncodeMenuWithArray), each carrying its encoding number as tag
// (-1 "Automatic"). Selecting by index goes through its cell
// (EncodingPopUpButtonCell), which ignores indices outside the entries.

#include "EncodingPopUpButtonCell.h"

#include <QComboBox>

#include <memory>

class QMenu;

class EncodingPopUpButton : public QComboBox {
  Q_OBJECT

 public:
  explicit EncodingPopUpButton(QWidget* parent = nullptr);
  ~EncodingPopUpButton() override;

  EncodingPopUpButtonCell* cell() const { return cell_.get(); }
  // Replaces the selection rule; a null cell is ignored.
  void setCell(std::unique_ptr<EncodingPopUpButtonCell> cell);

  // Replaces the entries with the menu's actions (title; tag from the
  // action's data; separators skipped) and selects the checked one, else the
  // first. The menu is not kept.
  void setMenu(const QMenu* menu);

  // Selects the entry at the index when the cell takes the request (-1
  // clears the selection).
  void selectItemAtIndex(int index);
  // Selects the first entry with the tag; false (selection unchanged) when
  // none has it.
  bool selectItemWithTag(int tag);
  int indexOfSelectedItem() const { return currentIndex(); }
  int tagOfItemAtIndex(int index) const;
  int indexOfItemWithTag(int tag) const;
  // The selected entry's tag; -1 ("Automatic") without a selection.
  int selectedTag() const;

 private:
  std::unique_ptr<EncodingPopUpButtonCell> cell_;
};
