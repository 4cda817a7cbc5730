#pragma once
// Guards a small numeric text field: the text must be empty or one whole
// number within [minimum, maximum] with at most maxLength() characters
// (0: no limit). Anything else is refused with a beep and the field keeps
// its previous text. Install with QLineEdit::setValidator(); format() is the
// zero-padded form the field's owner writes values with ("00": two digits).

#include <QString>
#include <QValidator>
#include <cstdint>

class OnlyIntegerValueFormatter2 : public QValidator {
  Q_OBJECT

 public:
  explicit OnlyIntegerValueFormatter2(QObject* parent = nullptr);

  // Stores a non-zero length; 0 is ignored.
  void setMaxLength(uint32_t length);
  uint32_t maxLength() const { return iMaxLength_; }

  void setMinimum(int value) { minimum_ = value; }
  int minimum() const { return minimum_; }
  void setMaximum(int value) { maximum_ = value; }
  int maximum() const { return maximum_; }

  // "00": values are written with at least two digits.
  void setFormat(const QString& format) { format_ = format; }
  QString format() const { return format_; }
  QString stringForValue(int value) const;

  // Whether the proposed text may stand in the field (no beep).
  bool isPartialStringValid(const QString& text) const;

  // Refuses (with a beep) what isPartialStringValid() does not accept.
  State validate(QString& input, int& pos) const override;

 private:
  uint32_t iMaxLength_ = 0;
  int minimum_ = 0;
  int maximum_ = 2147483647;
  QString format_;
};
