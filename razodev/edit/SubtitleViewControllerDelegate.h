#pragma once
// What the Subtitle tab asks of its owner (the edit window). Optional; the
// default does nothing. The owner detaches itself before it is destroyed.

#include <QColor>
#include <QFont>

class SubtitleViewControllerDelegate {
 public:
  virtual ~SubtitleViewControllerDelegate() = default;
  // Show the font panel with this font (an empty family: no font) and this
  // colour (invalid: no colour).
  virtual void showFontPanelWithFont(const QFont& font, const QColor& color) {
    (void)font;
    (void)color;
  }
};
