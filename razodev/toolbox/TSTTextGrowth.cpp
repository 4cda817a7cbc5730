/*
 * Fits a plain-text edit's height to its wrapped text; the scroll bars are off, so the frame
 * itself has to make room. Text set from code enters through setStringValue(), typed text through
 * textDidChange(), which asks the formatter first. Both paths measure the document and end in
 * adjustFrame(), which resizes the widget and reports the difference. lastAccepted_ follows both,
 * so a refused edit can be undone.
 */
#include "TSTTextGrowth.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "MaxLengthFormatter.h"

TSTTextGrowth::TSTTextGrowth(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  originalSize_ = size();
  connect(this, &QTextEdit::textChanged, this, &TSTTextGrowth::textDidChange);
}

void TSTTextGrowth::awakeFromNib() { originalSize_ = size(); }

void TSTTextGrowth::setStringValue(const QString& text) {
  // setPlainText() emits textChanged before it returns; without this flag the new text would go
  // through the formatter and be reported as a user edit.
  settingText_ = true;
  setPlainText(text);
  lastAccepted_ = text;
  settingText_ = false;
  // The size cached during editing was measured on the old text.
  hasLastIntrinsicSize_ = false;
  adjustFrame(intrinsicContentSize1());
}

int TSTTextGrowth::chromeHeight() const {
  const QMargins m = contentsMargins();
  const QMargins vm = viewportMargins();
  return m.top() + m.bottom() + vm.top() + vm.bottom() + 2 * frameWidth();
}

QSize TSTTextGrowth::intrinsicContentSize1() const {
  // The wrapped text at the viewport's width, with no bound on the height.
  QTextDocument* doc = document();
  const qreal textWidth = std::max(1, viewport()->width());
  if (!qFuzzyCompare(doc->textWidth(), textWidth)) doc->setTextWidth(textWidth);
  const int height = int(std::ceil(doc->size().height())) + chromeHeight();
  return {width(), height};
}

QSize TSTTextGrowth::intrinsicContentSize() {
  if (isEditing_) {
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int used = layout ? int(std::ceil(layout->documentSize().height())) : 0;
    lastIntrinsicSize_ = QSize(width(), used + 5 + chromeHeight());
    hasLastIntrinsicSize_ = true;
    return lastIntrinsicSize_;
  }
  if (hasLastIntrinsicSize_) return lastIntrinsicSize_;
  return intrinsicContentSize1();
}

void TSTTextGrowth::adjustFrame(const QSize& measured) {
  // With an original height of 60, a field now 60 high and 85 measured, delta is 25, and in
  // direction 1 a top of 100 moves to 75. If the text then shrinks to 40, the height returns to 60
  // and delta is -25.
  const int newHeight = std::max(originalSize_.height(), measured.height());
  const int delta = newHeight - height();
  if (delta == 0) return;
  QRect frame = geometry();
  if (direction_ == 1)
    frame.setTop(frame.top() - delta);  // the bottom edge stays
  else
    frame.setHeight(newHeight);  // the top edge stays
  setGeometry(frame);
  emit frameHeightChanged(delta);
}

void TSTTextGrowth::textDidChange() {
  if (settingText_) return;
  const QString text = toPlainText();
  if (formatter_ && !formatter_->isPartialStringValid(text)) {
    // Refused: the text stays as it was, the cursor at its end.
    settingText_ = true;
    setPlainText(lastAccepted_);
    moveCursor(QTextCursor::End);
    settingText_ = false;
    return;
  }
  lastAccepted_ = text;
  adjustFrame(intrinsicContentSize());
  emit userTextChanged();
}

void TSTTextGrowth::focusInEvent(QFocusEvent* event) {
  isEditing_ = true;
  QTextEdit::focusInEvent(event);
}

void TSTTextGrowth::focusOutEvent(QFocusEvent* event) {
  isEditing_ = false;
  QTextEdit::focusOutEvent(event);
}
