#pragma once
// Colour helpers for the platform's progress indicators (spinners and bars).

class QWidget;

// Makes the indicator draw white: every foreground role of its palette
// (text, window text, button text, highlight, the spinner's dark shades)
// becomes white in all colour groups, and it is redrawn. Calling it again
// changes nothing more. Nothing for a null indicator.
void changeToLightColor(QWidget* indicator);
