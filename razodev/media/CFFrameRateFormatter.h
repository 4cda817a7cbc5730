#pragma once
// Guards a frame-rate field that may carry the unit ("29.97" or
// "29.97 fps"). While the user types, digits and at most one "." are let
// in; the suffix " fps" passes only complete (as when pasted), so a blank
// typed right after a number is refused (with a beep). When the field is
// read, the text itself is the value, except that a text reading as a
// negative number (after " fps" is trimmed) gives no value. Install with
// QLineEdit::setValidator().

#include <QValidator>
#include <QVariant>

class CFFrameRateFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit CFFrameRateFormatter(QObject* parent = nullptr);

  QString stringForObjectValue(const QVariant& object) const;
  // Always true; *object is the text (QString) or invalid (a null text
  // gives no value).
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;
  bool isPartialStringValid(const QString& partialString) const;

  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  virtual void beep() const;
};
