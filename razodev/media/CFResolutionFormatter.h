#pragma once
// Guards a resolution field ("1280*720") of the encoding settings window.
// While the user types, only digits and at most one "*" are let in (a
// refused keystroke beeps). When the field is read, the text itself is the
// value when it has only digits and "*" and its width part is at least 1;
// otherwise there is no value (an invalid QVariant). Install with
// QLineEdit::setValidator().

#include <QValidator>
#include <QVariant>

class CFResolutionFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit CFResolutionFormatter(QObject* parent = nullptr);

  // The object (a text) itself; "" for no object.
  QString stringForObjectValue(const QVariant& object) const;
  // Always true; *object is the text (QString) or invalid.
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;
  bool isPartialStringValid(const QString& partialString) const;

  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  virtual void beep() const;
};
