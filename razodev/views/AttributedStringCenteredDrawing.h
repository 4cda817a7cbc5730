#pragma once
// Measuring text and drawing it vertically centred (the attributed-string
// centred-drawing category).
//
// The text is laid out in a box of the width and height given, wrapping at
// the width, with no margins; only lines that fit in the box's height are
// laid out. The size is that of the lines laid out: the widest line's width
// and the height down to the last line, where a trailing empty line (the one
// after a final line break) does not count. Empty text measures 0 x 0.
//
// The text is a QTextDocument (fonts, colours and paragraphs as its formats
// say), an AttributedString of the shell, or a plain string in one font.

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "AttributedString.h"

class QPainter;
class QTextDocument;

// The largest box extent: no limit.
inline constexpr qreal kUnlimitedTextExtent = 3.4028235e38;

QSizeF sizeForWidth(const QTextDocument& text, qreal width, qreal height);
qreal heightForWidth(const QTextDocument& text, qreal width);
qreal widthForHeight(const QTextDocument& text, qreal height);
// Draws the lines that fit in `rect` (Qt coordinates of the painter), the
// block of text centred vertically on the rectangle: its top at
// rect.y + rect.height * 0.5 - heightForWidth(rect.width) * 0.5. Nothing is
// drawn when no line fits.
void drawCenteredVerticallyInRect(const QTextDocument& text, QPainter* painter, const QRectF& rect);

QSizeF sizeForWidth(const AttributedString& text, qreal width, qreal height);
qreal heightForWidth(const AttributedString& text, qreal width);
qreal widthForHeight(const AttributedString& text, qreal height);
void drawCenteredVerticallyInRect(const AttributedString& text, QPainter* painter,
                                  const QRectF& rect);

QSizeF sizeForWidth(const QString& text, const QFont& font, qreal width, qreal height);
qreal heightForWidth(const QString& text, const QFont& font, qreal width);
qreal widthForHeight(const QString& text, const QFont& font, qreal height);
void drawCenteredVerticallyInRect(const QString& text, const QFont& font, QPainter* painter,
                                  const QRectF& rect);
