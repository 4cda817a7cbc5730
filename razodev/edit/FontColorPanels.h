#pragma once
// The application's font and colour panels: one non-modal QFontDialog and
// one non-modal QColorDialog, shared by every window that styles text (the
// edit window's Watermark and Subtitle tabs). They are created on first use
// and go away with the application or with the window they were last shown
// for. The owner of the moment connects to their currentFontChanged /
// currentColorChanged signals and disconnects when it no longer shows them.
// Main thread only.
//
// A panel shown for a window belongs to that window (a tool window of it):
// it stays in front of it and takes clicks and keys while that window runs
// modally, which blocks every other window. It stands beside the window on
// the window's screen, clear of the part the caller names (the controls the
// user works with), and closes with Escape, its close box or its "Close"
// button. The font panel's "Colours…" button opens the colour panel, as the
// text's colour is chosen there.

#include <QColor>
#include <QFont>
#include <QRect>

class QColorDialog;
class QFontDialog;
class QWidget;

class FontColorPanels {
 public:
  // The shared panels (created on first use; hidden until shown).
  static QFontDialog* fontPanel();
  static QColorDialog* colorPanel();
  // Whether a panel exists now (without creating it).
  static bool hasFontPanel();
  static bool hasColorPanel();

  // Shows the font panel with `font` selected, beside the window of `over`
  // (or centred on the screen) and in front; also sets the colour panel's
  // colour when `color` is valid. `keepClear` (global coordinates, may be
  // empty) is the part of the window the panel should not cover.
  static void showFontPanel(const QFont& font, const QColor& color, QWidget* over = nullptr,
                            const QRect& keepClear = QRect());
  // Shows the colour panel with `color`, beside the window of `over` and in
  // front.
  static void showColorPanel(const QColor& color, QWidget* over = nullptr,
                             const QRect& keepClear = QRect());

  // Hides both panels (those that exist).
  static void hideFontAndColorPanel();

  // Where a panel whose frame has `size` goes (its frame's top left corner)
  // beside a window whose frame is `owner`, inside `available` (the
  // screen's available area): to the right of the window, else to its left,
  // below or above it; where none of these fits, where it covers the least
  // of `keepClear` (then of the window).
  static QPoint placeBeside(const QSize& size, const QRect& owner, const QRect& keepClear,
                            const QRect& available);
};
