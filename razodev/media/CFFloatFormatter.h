#pragma once
// Guards a decimal field (the frame rate) of the encoding settings window.
// While the user types, only digits and at most one "." are let in (a
// refused keystroke beeps). When the field is read, a text of digits and
// points whose whole part is above 0 becomes a single-precision number
// clamped to [minimum, maximum]; any other text ("0.5", "0", "") gives no
// number (an invalid QVariant). Install with QLineEdit::setValidator().

#include <QValidator>
#include <QVariant>

class CFFloatFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit CFFloatFormatter(QObject* parent = nullptr);

  // Bounds; both 16.0 until the owner sets them. Nothing checks their order.
  void setMaxMumFloatValue(float value) { fMax_ = value; }
  void setMinMumFloatValue(float value) { fMin_ = value; }
  float maxMumFloatValue() const { return fMax_; }
  float minMumFloatValue() const { return fMin_; }

  QString stringForObjectValue(const QVariant& object) const;
  // Always true; *object is the clamped number (float) or invalid.
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;
  bool isPartialStringValid(const QString& partialString) const;

  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  virtual void beep() const;

 private:
  float fMax_ = 16.0f;
  float fMin_ = 16.0f;
};
