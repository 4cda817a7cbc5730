#include "TextFieldFont.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

void systemFontOfSize(QWidget* field, qreal size) {
  if (!field) return;
  QFont font = QApplication::font();
  if (std::isfinite(size) && size > 0)
    font.setPixelSize(std::max(1, int(std::lround(std::min(size, 4096.0)))));
  field->setFont(font);
}
