#include "TextFieldFont.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

QFont systemFontOfSize(qreal size) {
  QFont font = QApplication::font();
  if (std::isfinite(size) && size > 0)
    font.setPixelSize(std::max(1, int(std::lround(std::min(size, 4096.0)))));
  return font;
}

void systemFontOfSize(QWidget* field, qreal size) {
  if (field) field->setFont(systemFontOfSize(size));
}
