/*
 * Fills a combo box from a menu and selects entries by index or by integer tag, kept as item data.
 * Selections made here go through selectItemAtIndex, where the cell may refuse them.
 */
#include "EncodingPopUpButton.h"

#include <QAction>
#include <QMenu>

EncodingPopUpButton::EncodingPopUpButton(QWidget* parent)
    : QComboBox(parent), cell_(std::make_unique<EncodingPopUpButtonCell>()) {
  // Sixty encodings: show a long list rather than a short scrolling one.
  setMaxVisibleItems(20);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

EncodingPopUpButton::~EncodingPopUpButton() = default;

// A null cell is ignored, since selectItemAtIndex uses cell_ without a check.
void EncodingPopUpButton::setCell(std::unique_ptr<EncodingPopUpButtonCell> cell) {
  if (cell) cell_ = std::move(cell);
}

void EncodingPopUpButton::setMenu(const QMenu* menu) {
  clear();
  if (!menu) return;
  int checked = -1;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    bool ok = false;
    const int tag = action->data().toInt(&ok);
    addItem(action->text(), ok ? tag : 0);
    // Skipped separators make menu positions and item indexes differ: for A, separator, checked B,
    // this stores 1. The first checked action wins.
    if (action->isChecked() && checked < 0) checked = count() - 1;
  }
  selectItemAtIndex(checked >= 0 ? checked : (count() > 0 ? 0 : -1));
}

void EncodingPopUpButton::selectItemAtIndex(int index) {
  if (!cell_->acceptsSelectionOfItemAtIndex(index, count())) return;
  setCurrentIndex(index);
}

bool EncodingPopUpButton::selectItemWithTag(int tag) {
  const int index = indexOfItemWithTag(tag);
  if (index < 0) return false;
  selectItemAtIndex(index);
  // The cell may have refused, so success is read back from the current index.
  return currentIndex() == index;
}

int EncodingPopUpButton::tagOfItemAtIndex(int index) const {
  if (index < 0 || index >= count()) return -1;
  return itemData(index).toInt();
}

int EncodingPopUpButton::indexOfItemWithTag(int tag) const {
  // With duplicate tags the lowest index wins.
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toInt() == tag) return i;
  return -1;
}

int EncodingPopUpButton::selectedTag() const { return tagOfItemAtIndex(currentIndex()); }
