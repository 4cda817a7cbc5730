/*
 * Keeps a line edit and its cell in step, and splits the painting between them by focus. syncCell
 * copies text, font, alignment and enabled state to the cell and takes colours and the focus ring
 * setting from it; updateEditor turns the cell's editing frame into text margins. The cell paints
 * the background in both cases, and the text only while the field has no focus. Text, size, focus,
 * font and enabled changes each refresh the part they affect.
 */
#include "SkinTextField.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

SkinTextField::SkinTextField(QWidget* parent) : SkinTextField(std::make_unique<SkinTextFieldCell>(), parent) {}

// A null cell is replaced by the plain one, so the other methods can use cell_ without a check.
SkinTextField::SkinTextField(std::unique_ptr<SkinTextFieldCell> cell, QWidget* parent)
    : QLineEdit(parent), cell_(cell ? std::move(cell) : std::make_unique<SkinTextFieldCell>()) {
  setFrame(false);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    cell_->setStringValue(t);
    updateEditor();
    update();
  });
  syncCell();
  updateEditor();
}

SkinTextField::~SkinTextField() = default;

void SkinTextField::setCell(std::unique_ptr<SkinTextFieldCell> cell) {
  if (!cell) return;
  cell_ = std::move(cell);
  syncCell();
  updateEditor();
  update();
}

void SkinTextField::syncCell() {
  cell_->setStringValue(text());
  // The field's own placeholder wins; only when it is empty and the cell has one does the field
  // take over the cell's.
  if (!placeholderText().isEmpty() || cell_->placeholderString().isEmpty())
    cell_->setPlaceholderString(placeholderText());
  else
    setPlaceholderText(cell_->placeholderString());
  cell_->setFont(font());
  cell_->setAlignment(alignment() & Qt::AlignHorizontal_Mask);
  cell_->setEnabled(isEnabled());
  QPalette pal = palette();
  // With an opaque base the editor would cover the background the cell has just painted.
  pal.setColor(QPalette::Base, Qt::transparent);
  // The line edit draws its insertion point in the text colour.
  pal.setColor(QPalette::Text, cell_->textColor());
  if (cell_->placeholderColor().isValid()) pal.setColor(QPalette::PlaceholderText, cell_->placeholderColor());
  setPalette(pal);
  setAttribute(Qt::WA_MacShowFocusRect, cell_->drawsFocusRing());
}

// A 100 by 30 field with an editing frame at (5, 4) of size 90 by 20 gets margins of 5 left, 4
// top, 5 right and 6 bottom. Fractions are rounded down, and a frame reaching outside the field
// gives 0 on that side.
QMargins SkinTextField::editorMargins(const SkinTextFieldCell& cell, const QSize& size) {
  const QRectF frame(QPointF(0, 0), QSizeF(size));
  const QRectF e = cell.editingFrameForFrame(frame);
  auto clampInt = [](qreal v) { return std::max(0, int(std::floor(v))); };
  return QMargins(clampInt(e.left()), clampInt(e.top()), clampInt(frame.right() - e.right()),
                  clampInt(frame.bottom() - e.bottom()));
}

void SkinTextField::updateEditor() {
  const QMargins m = editorMargins(*cell_, size());
  if (textMargins() != m) setTextMargins(m);
}

void SkinTextField::paintEvent(QPaintEvent* event) {
  {
    // This painter lives in its own block because it must end before QLineEdit opens another one
    // on the same widget.
    QPainter p(this);
    cell_->drawBackgroundWithFrame(&p, QRectF(rect()));
    if (!hasFocus()) cell_->drawInteriorWithFrame(&p, QRectF(rect()));
  }
  if (hasFocus()) QLineEdit::paintEvent(event);
}

void SkinTextField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  updateEditor();
}

void SkinTextField::focusInEvent(QFocusEvent* event) {
  // The cell can be changed through cell() at any time, so its colours and editing frame are read
  // again before editing starts.
  syncCell();
  updateEditor();
  QLineEdit::focusInEvent(event);
}

void SkinTextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Brings back the text as drawn by the cell, now that the editor no longer paints.
  update();
}

void SkinTextField::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
    cell_->setEnabled(isEnabled());
    cell_->setFont(font());
    update();
  }
}
