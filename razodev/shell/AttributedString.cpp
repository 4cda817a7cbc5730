/*
 * Renders one text with one set of attributes in three ways: as Qt document formats, as an HTML
 * fragment, or directly on a label. Attributes that are not set, and invalid colours, are left
 * out, so the target's own font, colour or alignment stays in force. Only the label path shortens
 * the text, as it has a width to fit.
 */
#include "AttributedString.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

namespace {

// Underline is only ever added: when it is off, an underline the chosen font already has stays.
QFont effectiveFont(const TextAttributes& a, const QFont& base) {
  QFont f = a.font ? *a.font : base;
  if (a.underline) f.setUnderline(true);
  return f;
}

}  // namespace

QTextCharFormat AttributedString::charFormat() const {
  QTextCharFormat fmt;
  if (attributes.font) fmt.setFont(*attributes.font);
  if (attributes.color && attributes.color->isValid()) fmt.setForeground(*attributes.color);
  if (attributes.underline) {
    fmt.setFontUnderline(true);
    fmt.setUnderlineStyle(QTextCharFormat::SingleUnderline);
  }
  return fmt;
}

QTextBlockFormat AttributedString::blockFormat() const {
  QTextBlockFormat fmt;
  if (attributes.paragraph) fmt.setAlignment(attributes.paragraph->alignment);
  return fmt;
}

QString AttributedString::toHtml() const {
  QStringList style;
  if (attributes.font) {
    const QFont& f = *attributes.font;
    style << QStringLiteral("font-family:'%1'").arg(f.family().toHtmlEscaped());
    // A QFont is sized in pixels or in points and reports -1 for the other, so the positive one is
    // written.
    if (f.pixelSize() > 0)
      style << QStringLiteral("font-size:%1px").arg(f.pixelSize());
    else if (f.pointSizeF() > 0)
      style << QStringLiteral("font-size:%1pt").arg(f.pointSizeF());
    if (f.bold()) style << QStringLiteral("font-weight:bold");
    if (f.italic()) style << QStringLiteral("font-style:italic");
  }
  if (attributes.color && attributes.color->isValid())
    style << QStringLiteral("color:%1").arg(attributes.color->name(QColor::HexRgb));
  if (attributes.underline) style << QStringLiteral("text-decoration:underline");

  // Escaping comes before the line breaks are replaced; the other way round, the inserted tags
  // would be escaped and shown as text.
  QString body = text.toHtmlEscaped();
  body.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
  // Both values go into one arg() call, so a %1 or %2 inside the text is not taken for a
  // placeholder.
  QString span = style.isEmpty() ? body
                                 : QStringLiteral("<span style=\"%1\">%2</span>")
                                       .arg(style.join(QLatin1Char(';')), body);
  if (!attributes.paragraph) return span;
  const Qt::Alignment h = attributes.paragraph->alignment & Qt::AlignHorizontal_Mask;
  QString align = QStringLiteral("left");
  if (h & Qt::AlignHCenter) align = QStringLiteral("center");
  else if (h & Qt::AlignRight) align = QStringLiteral("right");
  else if (h & Qt::AlignJustify) align = QStringLiteral("justify");
  return QStringLiteral("<div align=\"%1\">%2</div>").arg(align, span);
}

void AttributedString::applyTo(QLabel* label) const {
  if (!label) return;
  const QFont font = effectiveFont(attributes, label->font());
  label->setFont(font);
  if (attributes.color && attributes.color->isValid()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, *attributes.color);
    pal.setColor(QPalette::Text, *attributes.color);
    label->setPalette(pal);
  }
  if (attributes.paragraph) label->setAlignment(attributes.paragraph->alignment);
  QString shown = text;
  // Fitted to the width at this moment: the label stores the shortened string, so a later change
  // of width needs another call. At width 0 the full text is set.
  if (attributes.paragraph && attributes.paragraph->truncation != Qt::ElideNone &&
      label->width() > 0) {
    shown = QFontMetrics(font).elidedText(text, attributes.paragraph->truncation, label->width());
  }
  // Keeps the label from reading tags in the text as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
}
