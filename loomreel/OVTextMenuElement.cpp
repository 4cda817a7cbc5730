/*
 * Paints a title into its frame with the font and colour from the attribute map, and ignores the
 * step request.
 */
#include "OVTextMenuElement.h"

#include <QColor>
#include <QFont>
#include <QPainter>

OVTextMenuElement::OVTextMenuElement(const QString& title, int type)
    : OVMenuElementBase(type), strTitle_(title) {}

void OVTextMenuElement::drawInBackgroundImage(QPainter& background, bool forward) {
  (void)forward;
  if (strTitle_.isEmpty() || !background.device()) return;
  const QRect area = pictureRect(background.device()->height());
  if (area.isEmpty()) return;
  // The font, pen, clip and hint set below must not carry over to whatever is painted next.
  background.save();
  const QVariant font = dicTitleAttrs_.value(QStringLiteral("font"));
  // Without a usable font entry the painter's current font stays.
  if (font.canConvert<QFont>()) background.setFont(font.value<QFont>());
  const QVariant color = dicTitleAttrs_.value(QStringLiteral("color"));
  const QColor pen = color.canConvert<QColor>() ? color.value<QColor>() : QColor(Qt::white);
  // A colour that converts but is invalid also falls back to white.
  background.setPen(pen.isValid() ? pen : QColor(Qt::white));
  background.setClipRect(area);
  background.setRenderHint(QPainter::TextAntialiasing, true);
  background.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, strTitle_);
  background.restore();
}
