#include "TWEditTitle.h"

#include "TWEditTitleDelegate.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

TWEditTitle::TWEditTitle(QWidget* parent) : QLineEdit(parent) {
  setIsEditable(false);
}

TWEditTitle::~TWEditTitle() = default;

void TWEditTitle::setIsEditable(bool editable) {
  if (editable) {
    if (!editable_) {
      editable_ = true;
      textAtEditStart_ = text();
      setReadOnly(false);
      setFrame(true);
      QPalette pal = palette();
      pal.setColor(QPalette::Base, Qt::white);
      pal.setColor(QPalette::Text, Qt::black);
      setPalette(pal);
      setFocusPolicy(Qt::StrongFocus);
      selectAll();
      update();
    }
    setFocus(Qt::OtherFocusReason);
    return;
  }
  editable_ = false;
  setReadOnly(true);
  setFrame(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, labelTextColor());
  setPalette(pal);
  deselect();
  setFocusPolicy(Qt::NoFocus);
  if (hasFocus()) {
    // The keyboard goes back to the list the title belongs to.
    QWidget* holder = parentWidget();
    while (holder && !holder->isWindow() && !(holder->focusPolicy() & Qt::ClickFocus))
      holder = holder->parentWidget();
    if (holder && !holder->isWindow())
      holder->setFocus(Qt::OtherFocusReason);
    else
      clearFocus();
  }
  update();
}

TitleFormatter::Range TWEditTitle::selection() const {
  if (hasSelectedText()) return {selectionStart(), selectionLength()};
  return {cursorPosition(), 0};
}

void TWEditTitle::setSelectionRange(const TitleFormatter::Range& range) {
  if (range.length > 0)
    setSelection(range.location, range.length);
  else
    setCursorPosition(range.location);
}

bool TWEditTitle::event(QEvent* event) {
  // The events through which the user changes the text; every change they
  // make is put to the formatter. Escape puts back the text of the edit's
  // start, which is never refused.
  bool guarded = false;
  switch (event->type()) {
    case QEvent::KeyPress:
      guarded = static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape;
      break;
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease:
      guarded = true;
      break;
    default:
      break;
  }
  if (!guarded || !formatter_ || !editable_) return QLineEdit::event(event);
  const QString before = text();
  const TitleFormatter::Range beforeSelection = selection();
  const bool handled = QLineEdit::event(event);
  if (text() != before) {
    QString proposed = text();
    TitleFormatter::Range proposedSelection = selection();
    if (!formatter_->isPartialStringValid(&proposed, &proposedSelection, before, beforeSelection)) {
      setText(proposed);
      setSelectionRange(proposedSelection);
    }
  }
  return handled;
}

void TWEditTitle::mousePressEvent(QMouseEvent* event) {
  // Only the main button edits: the others belong to what lies beneath (a
  // right click opens the row's menu).
  if (!editable_ && event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (delegate_) {
    const std::optional<bool> answer = delegate_->twEditTitleShouldBeginEdit(this);
    if (answer) setIsEditable(*answer);
  }
  if (!editable_) {
    // A label takes no clicks: they go on to the row beneath.
    event->ignore();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TWEditTitle::mouseMoveEvent(QMouseEvent* event) {
  if (!editable_) {
    event->ignore();
    return;
  }
  QLineEdit::mouseMoveEvent(event);
}

void TWEditTitle::mouseReleaseEvent(QMouseEvent* event) {
  if (!editable_) {
    event->ignore();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TWEditTitle::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!editable_) {
    event->ignore();
    return;
  }
  QLineEdit::mouseDoubleClickEvent(event);
}

void TWEditTitle::keyPressEvent(QKeyEvent* event) {
  if (!editable_) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      endEditing();
      event->accept();
      return;
    case Qt::Key_Escape:
      setText(textAtEditStart_);
      endEditing();
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void TWEditTitle::contextMenuEvent(QContextMenuEvent* event) {
  // A label has no menu of its own: the one of what lies beneath opens.
  if (!editable_) {
    event->ignore();
    return;
  }
  QLineEdit::contextMenuEvent(event);
}

void TWEditTitle::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A menu over the field or another window coming to the front leaves the
  // edit running, as it does on every desktop.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  endEditing();
}

void TWEditTitle::endEditing() {
  if (!editable_ || ending_) return;
  ending_ = true;
  if (delegate_)
    delegate_->controlTextDidEndEditing(this);
  else
    setIsEditable(false);
  ending_ = false;
}

void TWEditTitle::paintEvent(QPaintEvent* event) {
  if (editable_) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter p(this);
  const QRect r = contentsRect().adjusted(2, 0, -2, 0);
  p.setFont(font());
  p.setPen(labelTextColor());
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
  p.drawText(r, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown);
}
