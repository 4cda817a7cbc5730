/*
 * Draws a category row from an icon label and a title label. Every change of look goes through
 * applyLook(), which records the state and then picks the icon slice and title colour from it, so
 * a new icon name keeps the current look. Selection is read from the parent row, not from the
 * style value passed in.
 */
#include "FormatCategoryTCV.h"

#include "TableRowView.h"
#include "UIManager.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

namespace {

constexpr int kIconSize = 24;
constexpr int kIconLeft = 12;
constexpr int kTitleLeft = kIconLeft + kIconSize + 8;

}  // namespace

QString FormatCategoryTCV::iconSliceName(const QString& iconName, bool selected) {
  return selected ? iconName + QStringLiteral("-Alt") : iconName;
}

// Only the direct parent is examined, so a cell nested deeper counts as outside a row. `inRow`
// separates that case from an unselected row, and may be null.
bool FormatCategoryTCV::rowSelectionOf(const QWidget* cell, bool* inRow) {
  const auto* row = cell ? qobject_cast<const TableRowView*>(cell->parentWidget()) : nullptr;
  if (inRow) *inRow = row != nullptr;
  return row && row->isSelected();
}

void FormatCategoryTCV::colourText(QLabel* label, const QColor& color) {
  // A label in a table draws with the text role of the view it sits on.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  label->setPalette(p);
}

FormatCategoryTCV::FormatCategoryTCV(QWidget* parent) : QWidget(parent) {
  setObjectName(identifier());
  imageView_ = new QLabel(this);
  imageView_->setScaledContents(true);
  textField_ = new QLabel(this);
  QFont f = textField_->font();
  f.setPixelSize(13);
  textField_->setFont(f);
  textField_->setTextFormat(Qt::PlainText);
  applyLook(false);
  resize(148, kRowHeight);
  // A hidden widget gets its resize event only when shown, so the parts are placed here directly.
  layoutParts();
}

FormatCategoryTCV::~FormatCategoryTCV() = default;

void FormatCategoryTCV::setIconName(const QString& name) {
  iconName_ = name;
  applyLook(selectedLook_);
}

void FormatCategoryTCV::setBackgroundStyle(int style) {
  backgroundStyle_ = style;
  bool inRow = false;
  const bool selected = rowSelectionOf(this, &inRow);
  // Outside a row there is no selection to read, so the last look stays.
  if (inRow) applyLook(selected);
}

void FormatCategoryTCV::applyLook(bool selected) {
  selectedLook_ = selected;
  const QImage icon = iconName_.isEmpty() ? QImage()
                                          : UIManager::sliceNamed(iconSliceName(iconName_, selected), iconAtlas());
  imageView_->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
  colourText(textField_, selected ? accentColor() : textColor());
}

void FormatCategoryTCV::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void FormatCategoryTCV::layoutParts() {
  const int h = height();
  imageView_->setGeometry(kIconLeft, (h - kIconSize) / 2, kIconSize, kIconSize);
  // At width 148 the title starts at 12 + 24 + 8 = 44 and gets 98; a cell too narrow for it gets 0
  // instead of a negative width.
  textField_->setGeometry(kTitleLeft, 0, std::max(0, width() - kTitleLeft - 6), h);
}
