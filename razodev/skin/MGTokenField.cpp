#include "MGTokenField.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

MGTokenField::MGTokenField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  cell_.setFont(font());
  cell_.setUpFieldEditorAttributes(this);
  connect(this, &QLineEdit::textEdited, this, &MGTokenField::onTextEdited);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { cell_.setText(t); });
  updateEditor();
}

void MGTokenField::setTokens(const QStringList& tokens) {
  if (tokens == cell_.tokens()) return;
  cell_.setTokens(tokens);
  updateEditor();
  update();
  emit tokensChanged(tokens);
}

void MGTokenField::tokenizeText() {
  const QString chars = cell_.tokenizingCharacterSet();
  QStringList parts{QString()};
  for (QChar c : text()) {
    if (chars.contains(c))
      parts.append(QString());
    else
      parts.last().append(c);
  }
  QStringList tokens = cell_.tokens();
  const int before = int(tokens.size());
  for (const QString& part : parts) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) tokens.append(t);
  }
  clear();
  if (tokens.size() != before) setTokens(tokens);
}

void MGTokenField::onTextEdited(const QString& text) {
  const QString chars = cell_.tokenizingCharacterSet();
  for (QChar c : text) {
    if (chars.contains(c)) {
      tokenizeText();
      return;
    }
  }
}

void MGTokenField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    tokenizeText();
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Backspace && text().isEmpty() && !cell_.tokens().isEmpty()) {
    QStringList tokens = cell_.tokens();
    const QString last = tokens.takeLast();
    setTokens(tokens);
    setText(last);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void MGTokenField::focusOutEvent(QFocusEvent* event) {
  tokenizeText();
  QLineEdit::focusOutEvent(event);
}

void MGTokenField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  updateEditor();
}

void MGTokenField::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) {
    cell_.setFont(font());
    cell_.setEnabled(isEnabled());
    updateEditor();
    update();
  }
}

void MGTokenField::updateEditor() {
  const QRectF t = cell_.textRect(QRectF(rect()));
  const int left = int(std::floor(t.left()));
  const int right = std::max(0, int(std::floor(width() - t.right())));
  const QMargins m(left, 0, right, 0);
  if (textMargins() != m) setTextMargins(m);
}

void MGTokenField::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    cell_.textFieldCell()->drawBackgroundWithFrame(&p, QRectF(rect()));
    // The line edit draws the typed text and the insertion point.
    cell_.drawInteriorWithFrame(&p, QRectF(rect()), false);
  }
  QLineEdit::paintEvent(event);
}
