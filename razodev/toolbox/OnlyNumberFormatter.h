#pragma once
// Guards a whole-number field: an edit is accepted when the text is empty or
// reads completely as one integer; any other edit beeps and is refused.
// Install with QLineEdit::setValidator().

#include <QValidator>

class OnlyNumberFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit OnlyNumberFormatter(QObject* parent = nullptr);

  // Whether the text may stand in the field (no beep).
  static bool isPartialStringValid(const QString& partial);

  State validate(QString& input, int& pos) const override;

 protected:
  virtual void beep() const;
};
