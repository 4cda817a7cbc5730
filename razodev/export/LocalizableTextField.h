#pragma once
// A text label that translates its text through the main bundle's table
// (the text itself being the key and the fallback) and grows to fit a text
// that does not fit its frame.

#include <QLabel>
#include <QString>

#include "AttributedString.h"

class LocalizableTextField : public QLabel {
  Q_OBJECT

 public:
  explicit LocalizableTextField(QWidget* parent = nullptr);

  // Sets the text it was built with again (translated and fitted).
  void awakeFromNib();

  QString stringValue() const { return text(); }
  void setStringValue(const QString& text);
  // Shown as given (not translated), then fitted.
  void setAttributedStringValue(const AttributedString& text);
  // When the text is wider or taller than the frame the label is fitted to
  // it; otherwise the frame stays.
  void autoAdjustSizeToFitStringValue();
};
