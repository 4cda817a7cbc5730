/*
 * Both setters replace the label's text and then check the fit; only the plain one translates. The
 * label is resized just when the new text doesn't fit, so a short text leaves the frame as it was
 * laid out.
 */
#include "LocalizableTextField.h"

#include <QFontMetrics>

#include "Bundle.h"
#include "IM_Logger.h"

LocalizableTextField::LocalizableTextField(QWidget* parent) : QLabel(parent) {}

void LocalizableTextField::awakeFromNib() { setStringValue(text()); }

void LocalizableTextField::setStringValue(const QString& text) {
  setText(platform::LocalizedString(text));
  autoAdjustSizeToFitStringValue();
}

void LocalizableTextField::setAttributedStringValue(const AttributedString& text) {
  text.applyTo(this);
  autoAdjustSizeToFitStringValue();
}

void LocalizableTextField::autoAdjustSizeToFitStringValue() {
  const QSize needed = fontMetrics().size(Qt::TextSingleLine, text());
  // The area inside the label's margins is compared, not the whole frame, since that is where the
  // text goes.
  const QRect inside = contentsRect();
  if (needed.width() <= inside.width() && needed.height() <= inside.height()) return;
  adjustSize();
  IM_Logger::share().info(
      QStringLiteral("------One TextField controller change frame, button title is:%1------")
          .arg(text()));
}
