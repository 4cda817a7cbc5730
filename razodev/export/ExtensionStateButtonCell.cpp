/*
 * Draws a title centred on one line: titleForState settles the colour for the state first, then
 * drawTitle fills in a missing font or colour from the fallbacks.
 */
#include "ExtensionStateButtonCell.h"

AttributedString ExtensionStateButtonCell::titleForState(const AttributedString& title,
                                                         bool enabled,
                                                         const QColor& fallbackColor) {
  if (enabled) return title;
  AttributedString dimmed = title;
  QColor color = title.attributes.color.value_or(fallbackColor).toRgb();
  // Replaces the alpha instead of scaling it, so a colour at 0.2 also ends up at 0.5.
  color.setAlphaF(0.5f);
  dimmed.attributes.color = color;
  return dimmed;
}

void ExtensionStateButtonCell::drawTitle(QPainter* painter, const AttributedString& title,
                                         const QRectF& frame, bool enabled,
                                         const QFont& fallbackFont,
                                         const QColor& fallbackColor) const {
  if (!painter || title.text.isEmpty()) return;
  const AttributedString shown = titleForState(title, enabled, fallbackColor);
  painter->save();
  QFont font = shown.attributes.font.value_or(fallbackFont);
  // An underline set in either the attributes or the font is enough.
  font.setUnderline(shown.attributes.underline || font.underline());
  painter->setFont(font);
  painter->setPen(shown.attributes.color.value_or(fallbackColor));
  painter->drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown.text);
  painter->restore();
}
