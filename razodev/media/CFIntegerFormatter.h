#pragma once
// Guards a whole-number field (width, height, bit rates in kbit/s) of the
// encoding settings window. While the user types, only decimal digits are
// let in (a refused keystroke beeps). When the field is read, a text of
// digits whose value is above 0 becomes that number clamped to
// [minimum, maximum] (lowered to the maximum first, then raised to the
// minimum); any other text gives no number (an invalid QVariant), never a
// refused edit. Install with QLineEdit::setValidator(); on leaving the field
// fixup() shows the clamped number.

#include <QValidator>
#include <QVariant>

class CFIntegerFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit CFIntegerFormatter(QObject* parent = nullptr);

  // Bounds; both 16 until the owner sets them. Nothing checks their order.
  void setMaxMumValue(int value) { nMax_ = value; }
  void setMinMumValue(int value) { nMin_ = value; }
  int maxMumValue() const { return nMax_; }
  int minMumValue() const { return nMin_; }

  // "" for no object; a number's text; a text object as it is.
  QString stringForObjectValue(const QVariant& object) const;
  // Always true; *object is the clamped number (int) or invalid.
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;
  // The keystroke filter: true when the whole proposed text may stand in
  // the field; a refusal beeps.
  bool isPartialStringValid(const QString& partialString) const;

  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

  // The text of a number object ("29.97" for a float), of a text object
  // itself, or "" for no object; shared by the formatters showing numbers.
  static QString stringValueOfObject(const QVariant& object);

 protected:
  virtual void beep() const;

 private:
  int nMax_ = 16;
  int nMin_ = 16;
};
