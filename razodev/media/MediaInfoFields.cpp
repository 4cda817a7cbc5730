/*
 * Builds the two widgets of an information row and turns a filled row back into a line of text.
 * Both makers place their widget at fixed columns of the parent and colour it through one palette
 * helper, so a label and a value line up when they get the same y.
 */
#include "MediaInfoFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace {

// A QLabel paints with WindowText and a QLineEdit with Text over Base, so one palette serves both.
// The transparent Base lets the parent's background show through the value field.
void useTextColor(QWidget* field) {
  QPalette p = field->palette();
  p.setColor(QPalette::WindowText, kMediaInfoTextColor);
  p.setColor(QPalette::Text, kMediaInfoTextColor);
  p.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(p);
}

}  // namespace

QLabel* makeMediaInfoLabel(QWidget* parent, const QString& text, int y) {
  auto* label = new QLabel(parent);
  // Plain text keeps Qt from reading markup into a translated label.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(kMediaInfoLabelX, y, kMediaInfoLabelWidth, kMediaInfoRowHeight);
  useTextColor(label);
  return label;
}

QLineEdit* makeMediaInfoValue(QWidget* parent, int y, int width) {
  auto* value = new QLineEdit(parent);
  value->setReadOnly(true);
  value->setFrame(false);
  value->setFocusPolicy(Qt::ClickFocus);
  value->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Leaves the label's left margin free on the right as well: a width of 465 gives 465 - 156 - 16
  // = 293. A very narrow parent still gets a field of 40.
  value->setGeometry(kMediaInfoValueX, y, std::max(40, width - kMediaInfoValueX - kMediaInfoLabelX),
                     kMediaInfoRowHeight);
  useTextColor(value);
  return value;
}

void setMediaInfoValue(QLineEdit* field, const QString& text) {
  if (!field) return;
  field->setText(text);
  // setText leaves the cursor at the end, which would scroll a long text to its tail.
  field->setCursorPosition(0);
  field->setToolTip(text);
}

QString mediaInfoLine(const QLabel* label, const QLineEdit* value) {
  return QStringLiteral("%1 %2\n").arg(label ? label->text() : QString(),
                                       value ? value->text() : QString());
}
