#pragma once
// Whether a picture makes a usable thumbnail: not mostly black (a fade),
// not mostly white (a flash or title card), not one flat colour. Each
// filter looks at about 400 pixels taken at an even stride.

#include <QImage>
#include <QString>

class MTIntelligentScreenshot {
 public:
  // True when the picture passes the dark, the highlight and the
  // low-colour-difference filter, in that order. False for a file that is
  // not a readable picture.
  static bool ScreenshotRecognitionWithImagePath(const QString& path);
  // The same filters as a score from 0 (unusable) to 1; 0 as soon as one
  // filter fails.
  static double ScoreScreenshotRecognitionWithImagePath(const QString& path);

  static bool passesDarkFilter(const QImage& image);
  static bool passesHighlightFilter(const QImage& image);
  static bool passesColourDifferenceFilter(const QImage& image);
  static double score(const QImage& image);

  static constexpr int kSamples = 400;
  static constexpr int kDarkLimit = 320;       // more dark samples fail
  static constexpr int kDarkLevel = 19;        // every channel at most
  static constexpr int kHighlightLimit = 240;  // more bright samples fail
  static constexpr int kHighlightLevel = 221;  // every channel at least
  static constexpr int kMinimumSpread = 24;    // luminance range of a usable picture
};
