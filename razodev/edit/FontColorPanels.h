#pragma once
// The application's font and colour panels: one non-modal QFontDialog and
// one non-modal QColorDialog, shared by every window that styles text (the
// edit window's Watermark and Subtitle tabs). They are created on first use
// and go away with the application. The owner of the moment connects to
// their currentFontChanged / currentColorChanged signals and disconnects
// when it no longer shows them. Main thread only.

#include <QColor>
#include <QFont>

class QColorDialog;
class QFontDialog;

class FontColorPanels {
 public:
  // The shared panels (created on first use; hidden until shown).
  static QFontDialog* fontPanel();
  static QColorDialog* colorPanel();
  // Whether a panel exists now (without creating it).
  static bool hasFontPanel();
  static bool hasColorPanel();

  // Shows the font panel with `font` selected, centred over `over` (or the
  // screen) and in front; also sets the colour panel's colour when `color`
  // is valid.
  static void showFontPanel(const QFont& font, const QColor& color, QWidget* over = nullptr);
  // Shows the colour panel with `color`, centred and in front.
  static void showColorPanel(const QColor& color, QWidget* over = nullptr);

  // Hides both panels (those that exist).
  static void hideFontAndColorPanel();
};
