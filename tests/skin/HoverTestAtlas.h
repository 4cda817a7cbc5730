#pragma once
// A tiny atlas of solid-colour slices written into a temporary folder and
// registered with the slice registry, so the hover-button tests do not
// depend on the generated art.

#include <QColor>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace hovertest {

struct SolidSlice {
  QString name;
  QColor color;
  int width;
  int height;
};

// Writes "<atlas>.xml" and "<atlas>.png" into dir (slices laid out in one
// row) and answers the description's path ("" on failure).
QString writeAtlas(const QString& dir, const QString& atlas, const std::vector<SolidSlice>& slices);

// The atlas "HoverTest" with the slices
//   "n" red, "h" green, "d" blue, "x" yellow (40 x 20 each),
//   "icon" magenta, "iconH" cyan, "iconD" dark grey, "iconX" orange (16 x 16),
// registered once per process; answers the atlas name.
QString hoverAtlas();

inline const QColor kNormal{220, 0, 0};
inline const QColor kHover{0, 200, 0};
inline const QColor kDown{0, 0, 220};
inline const QColor kDisabled{230, 230, 0};
inline const QColor kIcon{255, 0, 255};
inline const QColor kIconHover{0, 255, 255};
inline const QColor kIconDown{60, 60, 60};
inline const QColor kIconDisabled{255, 128, 0};

// True when the two colours differ by at most tol in every component.
bool near(const QColor& a, const QColor& b, int tol = 3);

}  // namespace hovertest
