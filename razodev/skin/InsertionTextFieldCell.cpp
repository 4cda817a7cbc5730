#include "InsertionTextFieldCell.h"

#include "SkinTypes.h"

QColor InsertionTextFieldCell::insertionPointColor() const {
  return QColor(kSkinDarkTextRed, kSkinDarkTextGreen, kSkinDarkTextBlue);
}
