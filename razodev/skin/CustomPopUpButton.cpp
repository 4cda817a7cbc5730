/*
 * Connects a combo box to a replaceable cell that does the drawing. The combo box owns items and
 * selection; selection requests made through the select methods are first put to the cell, and
 * each custom paint copies title, icon, enabled state and font into it before drawing.
 */
#include "CustomPopUpButton.h"

#include <QPainter>

CustomPopUpButton::CustomPopUpButton(QWidget* parent)
    : QComboBox(parent), cell_(std::make_unique<CustomPopUpButtonCell>()) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] { update(); });
}

CustomPopUpButton::~CustomPopUpButton() = default;

void CustomPopUpButton::setMenu(const QMenu* menu) {
  clear();
  if (!menu) return;
  for (const QAction* a : menu->actions()) {
    // Skipped separators take no index, so for the entries A, separator, B, item 1 is B although
    // it is the menu's third action.
    if (a->isSeparator()) continue;
    addItem(a->icon(), a->text());
  }
}

int CustomPopUpButton::indexOfItemWithTitle(const QString& title) const {
  for (int i = 0; i < count(); ++i)
    if (itemText(i) == title) return i;
  return -1;
}

void CustomPopUpButton::selectItemAtIndex(int index) {
  if (!cell_->acceptsSelectionOfItemAtIndex(index, count())) return;
  setCurrentIndex(index);
}

void CustomPopUpButton::selectItemWithTitle(const QString& title) {
  // An unknown title becomes -1, which clears the selection if the cell accepts it.
  selectItemAtIndex(indexOfItemWithTitle(title));
}

void CustomPopUpButton::setCell(std::unique_ptr<CustomPopUpButtonCell> cell) {
  // Refusing null keeps cell_ valid at all times; the other methods use it unchecked. Pointers
  // from an earlier cell() call die with the replaced cell.
  if (!cell) return;
  cell_ = std::move(cell);
  update();
}

void CustomPopUpButton::setLeftImage(const QImage& image) {
  cell_->setLeftImage(image);
  update();
}
void CustomPopUpButton::setMiddleImage(const QImage& image) {
  cell_->setMiddleImage(image);
  update();
}
void CustomPopUpButton::setRightImage(const QImage& image) {
  cell_->setRightImage(image);
  update();
}
void CustomPopUpButton::setTitleImage(const QImage& image) {
  cell_->setTitleImage(image);
  update();
}
void CustomPopUpButton::setUseSystemDraw(bool use) {
  cell_->setUseSystemDraw(use);
  update();
}

void CustomPopUpButton::syncCell() {
  cell_->setTitle(currentText());
  const QIcon icon = currentIndex() >= 0 ? itemIcon(currentIndex()) : QIcon();
  cell_->setImage(icon.isNull() ? QImage() : icon.pixmap(iconSize()).toImage());
  cell_->setEnabled(isEnabled());
  cell_->setFont(font());
}

void CustomPopUpButton::paintEvent(QPaintEvent* event) {
  // The standard look bypasses syncCell(), so the cell keeps the values of its last sync.
  if (cell_->useSystemDraw()) {
    QComboBox::paintEvent(event);
    return;
  }
  syncCell();
  QPainter p(this);
  cell_->drawWithFrame(&p, QRectF(rect()));
}
