#pragma once
// A text with the attributes the shell's helpers give it: font, colour,
// paragraph alignment and truncation, underline. Labels and text documents
// take it through charFormat()/blockFormat(), toHtml() or applyTo().

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <Qt>

#include <optional>

class QLabel;

// Alignment and truncation of a paragraph.
struct ParagraphStyle {
  Qt::Alignment alignment = Qt::AlignLeft;
  Qt::TextElideMode truncation = Qt::ElideNone;  // Qt::ElideRight: truncate the tail

  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Attributes over a whole text; an unset attribute keeps the viewer's own.
struct TextAttributes {
  std::optional<QFont> font;
  std::optional<QColor> color;
  std::optional<ParagraphStyle> paragraph;
  bool underline = false;
};

struct AttributedString {
  QString text;
  TextAttributes attributes;

  bool isEmpty() const { return text.isEmpty(); }

  // Character attributes (font, colour, underline) for a text document.
  QTextCharFormat charFormat() const;
  // Paragraph attributes (alignment) for a text document.
  QTextBlockFormat blockFormat() const;
  // The text as rich text with the attributes written inline.
  QString toHtml() const;
  // Shows the text in a label: font, colour (palette), alignment and underline;
  // a tail-truncated paragraph is elided to the label's width.
  void applyTo(QLabel* label) const;
};
