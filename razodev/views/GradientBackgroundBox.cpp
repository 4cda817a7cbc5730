/*
 * Paints the box in one flat colour, with a default when none is set.
 */
#include "GradientBackgroundBox.h"

#include <QPainter>

void GradientBackgroundBox::drawBox(QPainter& painter) {
  painter.fillRect(rect(),
                   backgroundColor().isValid() ? backgroundColor() : defaultGradientColor());
}
