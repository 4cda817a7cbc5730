#pragma once
// A font shortcut for text fields (the text field font category).

#include <QWidget>

// Sets the widget's font to the application font at `size` logical pixels
// (rounded; a size that is not a positive number keeps the application
// font's own size). Nothing for no widget.
void systemFontOfSize(QWidget* field, qreal size);
