#pragma once
// The slice manifest: the atlases of the skin and, for each slice, its size in
// points and the hints the painter draws it from; and the images the
// application loads by name, each a picture file of its own. The file is JSON
// in which whole lines starting with "//" are comments.

#include <QJsonObject>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>

struct SliceSpec {
  QString name;
  QSize size;           // points
  QString kind;
  QString state;        // normal, hover, down, disabled, selected
  QMargins caps;        // left, top, right, bottom
  bool hasCaps = false;
  QJsonObject hints;    // everything else of the entry (tone, glyph, value, ...)

  QString hint(const QString& key) const { return hints.value(key).toString(); }
};

struct AtlasSpec {
  QString name;
  QList<SliceSpec> slices;
};

class Manifest {
 public:
  // Reads the manifest at `path`; false with `error` set when it cannot.
  bool load(const QString& path, QString* error);
  const QList<AtlasSpec>& atlases() const { return atlases_; }
  // Images written as "<name>.png" and "<name>@2x.png"; sizes in points.
  const QList<SliceSpec>& images() const { return images_; }

 private:
  QList<AtlasSpec> atlases_;
  QList<SliceSpec> images_;
};
