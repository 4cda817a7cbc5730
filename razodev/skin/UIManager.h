#pragma once
// The application's front to the slice registry: registers the skin atlases
// (once per process, before the first answer of any operation here), hands
// out slices by atlas, applies styles to hover buttons and cuts images into
// three or nine parts.
//
// Crop rectangles are given with the origin at the image's bottom left
// (x to the right, y upwards), in points (device-independent pixels of the
// image); the functions convert to the image's own rows.

#include "UIStyle.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class MGHoverButton;

class UIManager {
 public:
  UIManager() = delete;

  // The atlases the application registers, in registration order.
  static const QStringList& atlasNames();

  // Registers every atlas of atlasNames() whose description file `pathFor`
  // finds (pathFor(atlas) answers the path of "<atlas>.xml" or ""); the others
  // are skipped with a log line. Answers the paths handed to the registry, in
  // order. The class's own registration calls this once with the main bundle.
  static QStringList registerAtlases(const std::function<QString(const QString& atlas)>& pathFor);

  // Makes sure the one-time registration has run (every operation calls it).
  static void ensureRegistered();

  // The slice `name` of atlas `atlas` from the registry, or a null image.
  static QImage sliceNamed(const QString& name, const QString& atlas);
  static QImage sliceNamedInMain(const QString& name);                 // "MainSlice"
  static QImage sliceNamedInWindow(const QString& name);               // "window"
  static QImage sliceNamedInIllustration(const QString& name);         // "illustration"
  static QImage sliceNamedInDevice(const QString& name);               // "DeviceSlice"
  static QImage sliceNamedInToolbox(const QString& name);              // "ToolboxSlice"
  static QImage sliceNamedInRestore(const QString& name);              // "RestoreSlice"
  static QImage sliceNamedInDeviceThumbnail(const QString& name);      // "DeviseThumbnail"
  static QImage sliceNamedInAnimation(const QString& name);            // "Animation"
  static QImage sliceNamedInAnimation2(const QString& name);           // "Animation2"
  static QImage sliceNamedInAnimation3(const QString& name);           // "Animation3"
  static QImage sliceNamedInAnimation4(const QString& name);           // "Animation4"
  static QImage sliceNamedInAnimation5(const QString& name);           // "Animation5"
  static QImage sliceNamedInSpeedUpAnimation(const QString& name);     // "convertSpeedUp"
  static QImage sliceNamedInTurboModeAnimation(const QString& name);   // "downloadSpeedUp"
  static QImage sliceNamedInGuideMap(const QString& name);             // "Guidancemap"
  static QImage sliceNamedInBurnAnimation(const QString& name);        // "BurnAnimation"

  // Applies a style to a hover button: the four state slices, the atlas, the
  // draw mode; the title, tool tip and normal title colour only when the
  // style has them; then the button is redrawn. Nothing for a null button or
  // style.
  static void setupHoverButtonTheme(MGHoverButton* button, const QString& atlas, const UIStyle* style);
  static void setupHoverButtonTheme(MGHoverButton* button, const QString& atlas, const UIStylePtr& style);
  static void setupHoverButtonThemeInMain(MGHoverButton* button, const UIStylePtr& style);
  // Style from the comma-separated slice names with an empty tool tip.
  static void setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString);
  static void setupHoverButtonThemeInWindow(MGHoverButton* button, const QString& sliceString);

  // A new image of the rectangle's size holding that rectangle of the image
  // (parts outside the image stay transparent); null for a null image.
  static QImage cropImageFromRect(const QImage& image, const QRect& rect);
  // Left, centre, right; right = the rest after L + C when R is 0, else the
  // last R points. Empty for a null image.
  static QVector<QImage> cropThreePartImages(const QImage& image, unsigned leftCapWidth, unsigned centerCapWidth,
                                             unsigned rightCapWidth = 0);
  // Top-left, top-centre, top-right, middle-left, centre, middle-right,
  // bottom-left, bottom-centre, bottom-right; the stretchable centre is the
  // one column x = L and the one row y = H - T - 1. Empty for a null image.
  static QVector<QImage> cropNinePartImages(const QImage& image, unsigned leftCapWidth, unsigned topCapHeight);

  // The rectangles the crops cut (bottom-left origin, points), for a W x H
  // image.
  static QVector<QRect> threePartRects(int width, int height, unsigned leftCapWidth, unsigned centerCapWidth,
                                       unsigned rightCapWidth);
  static QVector<QRect> ninePartRects(int width, int height, unsigned leftCapWidth, unsigned topCapHeight);
};
