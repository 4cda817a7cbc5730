/*
 * Combines a QLineEdit, which edits and draws the text, with a cell that draws the background and
 * the search and cancel buttons. Text changes are copied to the cell, and text margins keep the
 * editor clear of the buttons. A press on a button is held in pressed_ until release and kept from
 * the line edit. Return, a search click and a cancel click all end in sendAction.
 */
#include "MGSearchField.h"

#include <QMouseEvent>
#include <QPainter>

MGSearchField::MGSearchField(QWidget* parent) : QLineEdit(parent), cell_(std::make_unique<MGSearchFieldCell>()) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette pal = palette();
  // The line edit paints after the cell, so an opaque base colour would cover the background and
  // the buttons.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, cell_->textColor());
  pal.setColor(QPalette::PlaceholderText, cell_->placeholderColor());
  setPalette(pal);
  setPlaceholderText(cell_->placeholderString());
  // Without tracking, move events come only while a button is held, and the cursor would not
  // change on hover.
  setMouseTracking(true);
  connect(this, &QLineEdit::returnPressed, this, [this] { sendAction(); });
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    cell_->setStringValue(t);
    update();
  });
  updateMargins();
}

MGSearchField::~MGSearchField() = default;

void MGSearchField::updateMargins() {
  const QRectF b = QRectF(rect());
  const QRectF t = MGSearchFieldCell::searchTextRectForBounds(b);
  // Margins are distances from each edge: a text rectangle from 24 to 180 in a field 200 wide
  // gives 24 and 20. QRectF is used because its right() is the true edge, while QRect's is one
  // less.
  setTextMargins(int(t.left() - b.left()), 0, int(b.right() - t.right()), 0);
}

void MGSearchField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  updateMargins();
}

void MGSearchField::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class opens its own; Qt allows one active
    // painter per widget.
    QPainter p(this);
    const QRectF frame = QRectF(rect());
    cell_->backgroundCell()->drawBackgroundWithFrame(&p, frame);
    // Only the buttons: the line edit draws the text and the placeholder.
    cell_->drawButtonsWithFrame(&p, frame);
  }
  QLineEdit::paintEvent(event);
}

void MGSearchField::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const QRectF b = QRectF(rect());
  if (event->button() == Qt::LeftButton) {
    // Cancel is tested first and only while it is shown, so a hidden cancel button lets the click
    // through to the text.
    if (cell_->showsCancelButton() && MGSearchFieldCell::cancelButtonRectForBounds(b).contains(pos)) {
      pressed_ = Pressed::Cancel;
      cell_->setCancelButtonPressed(true);
      update();
      return;
    }
    if (MGSearchFieldCell::searchButtonRectForBounds(b).contains(pos)) {
      pressed_ = Pressed::Search;
      cell_->setSearchButtonPressed(true);
      update();
      return;
    }
  }
  QLineEdit::mousePressEvent(event);
}

void MGSearchField::mouseMoveEvent(QMouseEvent* event) {
  const QRectF b = QRectF(rect());
  const QPointF pos = event->position();
  if (pressed_ == Pressed::Cancel) {
    // Dragging off the button releases its look and dragging back presses it again; pressed_
    // remembers which button owns the drag.
    cell_->setCancelButtonPressed(MGSearchFieldCell::cancelButtonRectForBounds(b).contains(pos));
    update();
    return;
  }
  if (pressed_ == Pressed::Search) {
    cell_->setSearchButtonPressed(MGSearchFieldCell::searchButtonRectForBounds(b).contains(pos));
    update();
    return;
  }
  const bool overButton = MGSearchFieldCell::searchButtonRectForBounds(b).contains(pos) ||
                          (cell_->showsCancelButton() && MGSearchFieldCell::cancelButtonRectForBounds(b).contains(pos));
  setCursor(overButton ? Qt::ArrowCursor : Qt::IBeamCursor);
  QLineEdit::mouseMoveEvent(event);
}

void MGSearchField::mouseReleaseEvent(QMouseEvent* event) {
  const Pressed was = pressed_;
  // Cleared before the action runs, so a handler that causes further mouse events finds no press
  // pending.
  pressed_ = Pressed::None;
  const QRectF b = QRectF(rect());
  const QPointF pos = event->position();
  if (was == Pressed::Cancel) {
    cell_->setCancelButtonPressed(false);
    update();
    if (MGSearchFieldCell::cancelButtonRectForBounds(b).contains(pos)) {
      // The text is cleared first. textChanged runs at once and updates the cell, so the action
      // already sees an empty field.
      clear();
      sendAction();
    }
    return;
  }
  if (was == Pressed::Search) {
    cell_->setSearchButtonPressed(false);
    update();
    if (MGSearchFieldCell::searchButtonRectForBounds(b).contains(pos)) sendAction();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void MGSearchField::sendAction() {
  if (action_) action_(this);
}
