/*
 * Supplies the default colours as fixed red, green and blue values; nothing is stored, so a
 * subclass can override one without affecting the others.
 */
#include "Theme.h"

QColor Theme::headerBackgroundColor() const { return QColor(55, 51, 52); }
QColor Theme::toolBarSelectedColor() const { return QColor(51, 213, 87); }
QColor Theme::hoverButtonStrokeNormalTextColor() const { return QColor(218, 218, 218); }
QColor Theme::hoverButtonStrokeOverTextColor() const { return QColor(218, 218, 218); }
QColor Theme::hoverButtonStrokeDownTextColor() const { return QColor(47, 43, 44); }
QColor Theme::hoverButtonStrokeDisableTextColor() const { return QColor(169, 168, 168); }
// The four fill colours equal the four stroke colours but are separate operations, so a change to
// one group does not reach the other.
QColor Theme::hoverButtonFillNormalTextColor() const { return QColor(218, 218, 218); }
QColor Theme::hoverButtonFillOverTextColor() const { return QColor(218, 218, 218); }
QColor Theme::hoverButtonFillDownTextColor() const { return QColor(47, 43, 44); }
QColor Theme::hoverButtonFillDisableTextColor() const { return QColor(169, 168, 168); }
QColor Theme::textFieldColor() const { return QColor(177, 177, 177); }
QColor Theme::textFieldHighlightColor() const { return QColor(249, 116, 95); }
