#pragma once
// A font shortcut for text fields (the text field font category).

#include <QFont>
#include <QWidget>

// The application font at `size` logical pixels (rounded; a size that is
// not a positive number keeps the application font's own size).
QFont systemFontOfSize(qreal size);

// Sets the widget's font to systemFontOfSize(size). Nothing for no widget.
void systemFontOfSize(QWidget* field, qreal size);
