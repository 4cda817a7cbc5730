#pragma once
// The group box's theme (the box's theme category): gives the box's labels
// the label colour (61, 57, 58). Only the text fields that cannot be edited
// among the direct children of the box's content view change; anything
// going wrong is logged ("Exception raised when call applyLabelColor") and
// swallowed.

#include <QColor>

class DAZBox;

QColor DAZBoxLabelColor();
void applyLabelColor(DAZBox& box);
