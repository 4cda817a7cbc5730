/*
 * Overwrites eight foreground roles in three colour groups of a widget's palette and sets the
 * result back, so that a style reading those roles paints in white.
 */
#include "ProgressIndicatorColor.h"

#include <QPalette>
#include <QWidget>

void changeToLightColor(QWidget* indicator) {
  if (!indicator) return;
  // Working on a copy keeps the roles not listed below, such as the window background.
  QPalette palette = indicator->palette();
  const QColor white(255, 255, 255);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Highlight,
                                     QPalette::HighlightedText, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
      palette.setColor(group, role, white);
  }
  indicator->setPalette(palette);
  indicator->update();
}
