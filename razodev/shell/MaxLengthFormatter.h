#pragma once
// Limits the length of a text field's text: an edit is accepted only while
// the text has at most maximumLength() UTF-16 units; a longer one is refused
// silently. Install with QLineEdit::setValidator().

#include <QValidator>
#include <QVariant>

class MaxLengthFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit MaxLengthFormatter(QObject* parent = nullptr);

  int maximumLength() const { return maxLength_; }
  void setMaximumLength(int length) { maxLength_ = length; }

  // Whether the proposed text is within the limit.
  bool isPartialStringValid(const QString& proposed) const;
  // Object value and text are the same string.
  QString stringForObjectValue(const QVariant& value) const;
  bool getObjectValue(QVariant* value, const QString& text) const;

  State validate(QString& input, int& pos) const override;

 private:
  int maxLength_ = 2147483647;
};
