#pragma once
// Guards the small numeric time fields (minutes, seconds): while the user
// types, the text may hold at most two characters, every character typed
// must be a decimal digit, and the whole text's number must lie within
// [minIntValue, maxIntValue] (0 and 60 until the owner sets them). A refused
// edit beeps and keeps the old text; an empty text is let in while the
// minimum is 0 or less. Install with QLineEdit::setValidator().

#include <QValidator>
#include <QVariant>

class TimeLabelFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit TimeLabelFormatter(QObject* parent = nullptr);

  int minIntValue() const { return minIntValue_; }
  void setMinIntValue(int value) { minIntValue_ = value; }
  int maxIntValue() const { return maxIntValue_; }
  void setMaxIntValue(int value) { maxIntValue_ = value; }

  // The object itself when it is a text; a null string otherwise.
  QString stringForObjectValue(const QVariant& object) const;
  // Hands the text back as the object; always succeeds.
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;

  // The edit check. The characters typed are those of `proposed` from the
  // start of the old selection up to the start of the proposed selection (a
  // deletion, whose proposed selection starts before the old one, types
  // none). `proposedSelStart` and `originalSelStart` are positions in
  // UTF-16 units. A refusal beeps.
  bool isPartialStringValid(const QString& proposed, int proposedSelStart, const QString& original,
                            int originalSelStart, QString* error = nullptr) const;

  // QLineEdit hands over only the proposed text, so every character of it
  // counts as typed (the text of a guarded field only ever holds digits).
  State validate(QString& input, int& pos) const override;

 protected:
  virtual void beep() const;

 private:
  bool accepts(const QString& proposed, qsizetype typedFrom, qsizetype typedTo) const;

  int minIntValue_ = 0;
  int maxIntValue_ = 60;
};
