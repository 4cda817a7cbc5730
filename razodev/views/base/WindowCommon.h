#pragma once
// Window additions: showing and hiding a window's standard buttons (the
// window common category). They act through the window's flags, which the
// window manager honours; a visible window is shown again after the change.

#include <QWidget>

void closeButtonHidden(QWidget* window, bool hidden);
void miniButtonHidden(QWidget* window, bool hidden);
void zoomButtonHidden(QWidget* window, bool hidden);
